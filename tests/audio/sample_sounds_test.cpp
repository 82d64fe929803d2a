// The sample game folder holds every sound the front end asks for, in forms the engine reads.
#include "audio/sound.h"
#include "audio_fixtures.h"
#include "mp2_fixtures.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "base/file.h"
#include "base/options.h"
#include "shell/main.h"
#include "shell/messageline.h"
#include "base/routines.h"
#include "surface/colony3d.h"
#include "surface/soldier_speech.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ot2test;

TEST(SampleSounds, GlobalCuesMusicAndVoiceLoad)
{
    TempDir back; // the working folder comes back at the end
    CapturedEngine engine;
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    for (int i = 0; i < GLOBAL_CUE_COUNT; ++i) {
        SoundHandle h = -1;
        EXPECT_EQ(sound_engine_load(std::string("sounds/") + global_cues[i].file, global_cues[i].flags, h), 0)
            << global_cues[i].file;
    }
    for (int track = 0; track < MUSIC_TRACK_COUNT; ++track) EXPECT_TRUE(find_music_track(track)) << track;
    for (const char* file : {"data/mfx/gwar1.mfx", "data/mfx/brutal1.mfx", "sounds/messages/0001_01.mp2"}) {
        std::vector<int16_t> pcm;
        int rate = 0, channels = 0;
        ASSERT_TRUE(decode_file(file, pcm, rate, channels)) << file;
        EXPECT_GT(pcm.size(), size_t(rate)) << file;
        SoundHandle h = -1;
        EXPECT_EQ(sound_engine_load(file, SOUND_STREAM, h), 0) << file;
    }
}

// The soldiers, the top bar's voices and the tutorial speak only when the speech switch is on:
// the ground bank's start-up registration copies it from the sound switch. With sound on, a
// soldier's line is heard from the mixer; with it off, nothing is.
TEST(SampleSounds, SoldiersSpeakOnceTheGroundBankTakesTheSoundSwitch)
{
    TempDir back;
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    ScopedEnv clock("OT2_CLOCK_STEP_MS", "10");
    struct Case {
        const char* sound_setting;
        bool heard;
    } cases[] = {{"0", false}, {"", true}};
    for (const Case& c : cases) {
        platform::reset_clock_for_tests();
        reset_sound_front_end_for_tests();
        platform::sound_capture_enable(true);
        config_strings = ConfigStringList{};
        if (*c.sound_setting) {
            config_strings.names[0] = "sound";
            config_strings.values[0] = c.sound_setting;
            config_strings.count = 1;
        }
        setup_config = SetupConfig{};
        std::snprintf(setup_config.sound_device, sizeof setup_config.sound_device, "%s",
                      platform::SOFTWARE_MIXER_DESCRIPTION);
        init_sound();
        register_soldier_speech();
        EXPECT_EQ(speech_enabled, c.heard ? 1 : 0) << c.sound_setting;
        for (int i = 0; i < SPEECH_COOLDOWN_STEPS; ++i) age_speech_cooldowns(ground_speech);
        EXPECT_EQ(play_speech(ground_speech, 1, 1), 0) << c.sound_setting;
        for (int t = 0; t < 500; t += 10) {
            platform::sleep_ms(10);
            poll_sound(0);
        }
        const std::vector<int16_t> mixed = platform::sound_capture_take();
        const bool loud = std::any_of(mixed.begin(), mixed.end(), [](int16_t v) { return v > 200 || v < -200; });
        EXPECT_EQ(loud, c.heard) << "sound setting \"" << c.sound_setting << "\", " << mixed.size() << " samples";
    }
    reset_sound_front_end_for_tests();
    platform::sound_capture_enable(false);
    platform::reset_clock_for_tests();
    config_strings = ConfigStringList{};
    setup_config = SetupConfig{};
}

// The sample tutorial's speech is a stream the tutorial's voice operations find by its name:
// playing while it speaks, kept while stopped, heard again when resumed, gone once it ended.
TEST(SampleSounds, TheTutorialVoiceIsFoundByItsName)
{
    TempDir back;
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    CapturedEngine engine;
    take_speech_setting();
    ASSERT_EQ(speech_enabled, 1);
    auto heard = [&](int ms) {
        engine.advance(ms);
        const std::vector<int16_t> mixed = engine.take();
        return std::any_of(mixed.begin(), mixed.end(), [](int16_t v) { return v > 200 || v < -200; });
    };
    play_voice_stream("data/mfx/tutorial/tut1_01.mp2");
    EXPECT_TRUE(is_tutorial_voice_playing());
    EXPECT_TRUE(heard(500));
    stop_tutorial_voice();
    EXPECT_FALSE(heard(500));
    EXPECT_TRUE(is_tutorial_voice_playing()) << "a stopped tutorial voice is kept";
    resume_tutorial_voice();
    EXPECT_TRUE(heard(500));
    engine.advance(15000);
    EXPECT_FALSE(is_tutorial_voice_playing()) << "the poll releases the voice once it has ended";
}

// Every numbered message of the sample that the top bar reads out has its voice, for the human
// voice and for empire 5's brutal one, as a sound the engine loads.
TEST(SampleSounds, EveryNumberedMessageHasItsVoice)
{
    TempDir back;
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    CapturedEngine engine;
    choose_language("none");
    open_data_archives();
    TextFile tf;
    load_text_file(tf, "uzenet.txt");
    int spoken = 0;
    char line[200];
    while (!text_file_at_end(tf)) {
        text_file_read_line(tf, line, sizeof line);
        const int number = std::atoi(line);
        for (int empire : {1, 5}) {
            char voice[64];
            if (!message_voice_file(number, empire, voice, sizeof voice)[0]) continue;
            SoundHandle h = -1;
            EXPECT_EQ(sound_engine_load(voice, 0, h), 0) << voice;
            sound_engine_release(h);
            ++spoken;
        }
    }
    free_text_file(tf);
    close_data_archives();
    EXPECT_GT(spoken, 60);
}
