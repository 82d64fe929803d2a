// Start-up switches, music with cross-fades, fallbacks and ducking, voice messages, the
// tutorial voice and the speech banks.
#include "audio/sound.h"
#include "audio/speech.h"
#include "audio_fixtures.h"
#include "gamestate/lockstep.h"
#include "mp2_fixtures.h"
#include "platform/crt_random.h"
#include "platform/fs.h"
#include "platform/sound.h"
#include "shell/main.h"
#include "base/vocab.h"
#include "base/options.h"
#include "base/routines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

using namespace ot2test;

namespace {

// Drives the sound front end through its public calls and reads the results back from its globals,
// the engine's streams and the log. Small MPEG and wave files are written to a temporary folder
// under the names the front end looks for, so a test controls which sounds exist. Nothing moves by
// itself: fades and ducking advance with update_music, cooldowns with age_speech_cooldowns, and
// playback with the captured engine's advance. The globals outlive a test, so the fixtures set
// what they need at the start and put most of it back at the end.
void write_mpeg(const std::string& path, int frames)
{
    std::string bytes;
    for (int i = 0; i < frames; ++i) {
        auto f = layer2_frame(true);
        bytes.append(f.begin(), f.end());
    }
    write_file(path, bytes);
}

// Gives the attenuation set on the stream's buffer, where -10000 is silence. The handle must name
// an open stream.
int stream_volume(SoundHandle h) { return sound_engine_stream(h)->buffer->volume(); }

class SoundSetup : public ::testing::Test {
protected:
    TempDir dir;
    // Starts from a front end without settings or device, with the output captured; TearDown
    // repeats this so later tests don't inherit a device or switch.
    void SetUp() override
    {
        reset_sound_front_end_for_tests();
        platform::sound_capture_enable(true);
        config_strings = ConfigStringList{};
        setup_config = SetupConfig{};
    }
    void TearDown() override
    {
        reset_sound_front_end_for_tests();
        platform::sound_capture_enable(false);
        config_strings = ConfigStringList{};
        setup_config = SetupConfig{};
    }
    // Name and value belong together by index, so the count goes up only after both are stored.
    void set(const char* name, const char* value)
    {
        config_strings.names[config_strings.count] = name;
        config_strings.values[config_strings.count++] = value;
    }
};

TEST_F(SoundSetup, SwitchesFromSettingsAndDevice)
{
    // An empty sound or music string means the setting is left out altogether, not set to an empty
    // value.
    struct Case {
        const char* sound;
        const char* music;
        const char* device;
        bool sound_on, music_on;
        int video;
        // clang-format off
    } cases[] = {
        {"", "", "Orvandel Software Mixer", true, true, 32768},
        {"0", "", "Orvandel Software Mixer", false, false, 32768},
        {"1", "0", "Orvandel Software Mixer", true, false, 32768},
        {"", "", "No sound", false, false, 0},
        {"", "", "nO SOUND", false, false, 0},
        {"", "", "", false, false, 32768}, // no device named: sound off without a message
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each case needs a clean start, or the engine opened by the case before would still be
        // there.
        reset_sound_front_end_for_tests();
        config_strings = ConfigStringList{};
        if (*c.sound) set("sound", c.sound);
        if (*c.music) set("music", c.music);
        std::snprintf(setup_config.sound_device, sizeof setup_config.sound_device, "%s", c.device);
        init_sound();
        EXPECT_EQ(sound_enabled, c.sound_on) << c.sound << "/" << c.music << "/" << c.device;
        EXPECT_EQ(music_enabled, c.music_on) << c.sound << "/" << c.music << "/" << c.device;
        EXPECT_EQ(video_volume, c.video) << c.device;
        EXPECT_EQ(SoundEngine.directsound != nullptr, c.sound_on);
        for (const SoundCue& cue : global_cues) EXPECT_EQ(cue.handle, -1); // none preloaded
    }
}

TEST_F(SoundSetup, UnknownDeviceIsFatal)
{
    std::snprintf(setup_config.sound_device, sizeof setup_config.sound_device, "Sound Blaster 16");
    CatchFatalErrors fatal;
    // FAIL is reached only if init_sound returns, so a silent start with an unknown device also
    // fails the test.
    try {
        init_sound();
        FAIL();
    } catch (const FatalErrorException& e) {
        EXPECT_EQ(e.message, "Could not initialize SoundCard. Please re-run SETUP!");
    }
}

TEST_F(SoundSetup, SoundOffOpensNothing)
{
    set("sound", "0");
    init_sound();
    play_cue(0); // the file does not exist: with sound on this would be fatal
    play_voice_message("0001_01.mp2", false);
    EXPECT_EQ(global_cues[0].handle, -1);
    // Neither call may have loaded anything, even though both return normally.
    EXPECT_EQ(SoundEngine.static_count, 0);
}

// ---- music ----

class Music : public ::testing::Test {
protected:
    TempDir dir;
    // Declared after the folder, so it is destroyed first and the engine is gone before the files
    // it plays from.
    CapturedEngine engine;
    // Only two track files exist. The menu music resolves to brutal1 and the battle music to
    // gwar1, so the file name shows which one is playing.
    void SetUp() override
    {
        platform::make_directories("data/mfx");
        write_mpeg("data/mfx/brutal1.mfx", 60);
        write_mpeg("data/mfx/gwar1.mfx", 60);
        music_volume = 100;
    }
    void TearDown() override { music_volume = 100; }
};

TEST_F(Music, CrossFadeTakesHundredStepsEachWay)
{
    play_menu_music(true);
    EXPECT_EQ(current_music_track, 12);
    EXPECT_STREQ(music_cue.file, "data/mfx/brutal1.mfx");
    SoundHandle first = music_cue.handle;
    ASSERT_NE(first, -1);
    EXPECT_EQ(stream_volume(first), -607);

    play_space_battle_music(false);
    // The track number changes at the request, while the old file still plays and fades out.
    EXPECT_EQ(current_music_track, 16);
    EXPECT_EQ(music_fade_target, 0);
    int down = 0;
    // The bound of 1000 makes a fade that never ends fail on the count instead of hanging the
    // test.
    while (std::strcmp(music_cue.file, "data/mfx/gwar1.mfx") != 0 && down < 1000) {
        update_music();
        ++down;
        if (down == 50) {
            // Halfway down the fade stands at 50, and music plays at nine tenths of its level: 0.9
            // * 50 = 45 is what gets converted.
            EXPECT_EQ(stream_volume(first), volume_to_attenuation(0.9 * 50));
        }
    }
    EXPECT_EQ(down, 100);
    EXPECT_EQ(music_fade, 0);
    EXPECT_EQ(stream_volume(music_cue.handle), -10000); // the new track starts silent
    int up = 0;
    while (music_fade < 100 && up < 1000) {
        update_music();
        ++up;
    }
    EXPECT_EQ(up, 100);
    EXPECT_EQ(stream_volume(music_cue.handle), -607);
}

TEST_F(Music, RequestDuringFadeOutReplacesThePendingTrack)
{
    play_menu_music(true);
    play_space_battle_music(false);
    for (int i = 0; i < 30; ++i) update_music();
    play_ground_battle_music(false);
    // The second request carries on with the running fade: 30 steps from 100 leave 70, not a fresh
    // 100.
    EXPECT_EQ(music_fade, 70);
    EXPECT_EQ(pending_music_file, "data/mfx/gwar1.mfx");
    // Both battle tracks use the same file here, so the track number is what shows that the second
    // request replaced the first.
    EXPECT_EQ(current_music_track, 13);
}

TEST_F(Music, MissingTrackFallsBackToARotatedInGameTrack)
{
    unlink("data/mfx/gwar1.mfx");
    platform::crt_srand(7);
    // Repeats the front end's choice: a first draw divisible by 3 gives 0, otherwise a second draw
    // gives 1 when even and 2 when odd. Draws of 10 and 5 give 2, so track 5.
    int rotation = platform::crt_rand() % 3 == 0 ? 0 : (platform::crt_rand() % 2 == 0 ? 1 : 2);
    // Seeded again so that select_music_track draws the same numbers as the line above.
    platform::crt_srand(7);
    select_music_track(0, true, false);
    EXPECT_EQ(current_music_track, 3 + rotation);
    EXPECT_STREQ(music_cue.file, "data/mfx/brutal1.mfx");
    // A missing in-game track takes the first available of its group.
    select_music_track(7, true, false);
    EXPECT_EQ(current_music_track, 7);
}

TEST_F(Music, NothingAvailableKeepsTheCurrentMusic)
{
    play_menu_music(true);
    SoundHandle playing = music_cue.handle;
    unlink("data/mfx/gwar1.mfx");
    unlink("data/mfx/brutal1.mfx");
    select_music_track(12, true, true);
    // The track asked for is the one already current, so its number alone would prove little; the
    // unchanged handle shows that the old stream was kept.
    EXPECT_EQ(music_cue.handle, playing);
    EXPECT_EQ(current_music_track, 12);
}

TEST_F(Music, DuckingMovesHalfAPointPerStep)
{
    play_menu_music(true);
    music_duck_target = 33;
    int steps = 0;
    // Half steps are exact in binary floating point, so the ducking lands on 33 and the comparison
    // can end the loop.
    while (music_duck != 33 && steps < 1000) {
        update_music();
        ++steps;
    }
    EXPECT_EQ(steps, 66);
    // Ducking is subtracted from the full level: 100 - 33 = 67, then the usual nine tenths.
    EXPECT_EQ(stream_volume(music_cue.handle), volume_to_attenuation(0.9 * 67));
    music_duck_target = 0;
    for (int i = 0; i < 66; ++i) update_music();
    EXPECT_EQ(music_duck, 0);
}

TEST_F(Music, VolumeSliderAndVideoVolume)
{
    play_menu_music(true);
    set_music_volume(0);
    EXPECT_EQ(stream_volume(music_cue.handle), -10000);
    EXPECT_EQ(video_volume, 0);
    set_music_volume(50);
    // The slider scales the video's full volume of 32768, so 50 of 100 gives 16384.
    EXPECT_EQ(video_volume, 16384);
}

TEST_F(Music, VideoStopsMusicAndFrameBringsInGameMusicBack)
{
    play_menu_music(true);
    stop_music_for_video();
    EXPECT_EQ(music_stopped_for_video, 1);
    int status = 0;
    sound_engine_get_status(music_cue.handle, status);
    // Status 1 is a stopped stream and 2, further down, a playing one.
    EXPECT_EQ(status, 1);
    update_frame_sound_handles();
    // The in-game track is picked by the random rotation, so any of 3 to 5 is right.
    EXPECT_GE(current_music_track, 3);
    EXPECT_LE(current_music_track, 5);
    sound_engine_get_status(music_cue.handle, status);
    EXPECT_EQ(status, 2);
    // Cleared once the music is back, so that later frames don't start it anew.
    EXPECT_EQ(music_stopped_for_video, 0);
}

// ---- voice messages ----

class Voice : public ::testing::Test {
protected:
    TempDir dir;
    CapturedEngine engine;
    // Language 1 is English, the one in which the voice messages below play.
    void SetUp() override
    {
        platform::make_directories("sounds/messages");
        write_mpeg("sounds/messages/0001_01.mp2", 20);
        LanguageId = 1;
        music_volume = 100;
        speech_enabled = 1;
    }
    // The CD drives, language and volume are globals that a test here may have changed, and later
    // tests must not see them.
    void TearDown() override
    {
        LanguageId = 0;
        music_volume = 100;
        set_cdrom_drives_for_tests({});
    }
};

TEST_F(Voice, PlaysOnlyInEnglish)
{
    LanguageId = 3;
    play_voice_message("0001_01.mp2", false);
    EXPECT_EQ(voice_cue.handle, -1);
    // A refused message must not lower the music either, since no voice would end to bring it
    // back.
    EXPECT_EQ(music_duck_target, 0);
    LanguageId = 1;
    play_voice_message("0001_01.mp2", false);
    ASSERT_NE(voice_cue.handle, -1);
    EXPECT_TRUE(is_voice_playing());
    EXPECT_EQ(voice_location, 0);
    EXPECT_EQ(music_duck_target, 33);
    LanguageId = 3;
    stop_voice_message(); // not in English: nothing happens
    EXPECT_NE(voice_cue.handle, -1);
    LanguageId = 1;
    stop_voice_message();
    EXPECT_EQ(voice_cue.handle, -1);
}

TEST_F(Voice, DuckTargetIsAThirdOfTheMusicVolume)
{
    music_volume = 50;
    play_voice_message("0001_01.mp2", true);
    // Whole-number division: 50 / 3 gives 16. The second argument true asks for looping, which the
    // flags then show.
    EXPECT_EQ(music_duck_target, 16);
    EXPECT_EQ(voice_cue.flags, SOUND_STREAM | SOUND_LOOP);
}

// The race start speech: a voice file named as it stands, the music down to 60 percent while
// it plays and back when it ends; no file or sound off plays nothing and leaves the music.
TEST_F(Voice, AVoiceFileLowersTheMusicUntilItEnds)
{
    platform::make_directories("sounds/start");
    // 2205 samples at 22050 per second last 100 ms, so the advance of 400 ms below is sure to pass
    // the end.
    write_file("sounds/start/faj2start.wav", make_wave(1, 22050, 16, std::vector<int16_t>(2205, 1000)));
    music_volume = 80;
    EXPECT_EQ(play_voice_file_loop("SOUNDS/START/faj7start.WAV", false), -1) << "missing file";
    duck_music_while_voice_plays(60);
    EXPECT_EQ(music_duck_target, 0) << "no voice plays";
    sound_enabled = 0;
    EXPECT_EQ(play_voice_file_loop("SOUNDS/START/faj2start.WAV", false), -1) << "sound off";
    sound_enabled = 1;
    // The name differs in case from the file written above and must still be found.
    const SoundHandle h = play_voice_file_loop("SOUNDS/START/faj2start.WAV", false);
    ASSERT_NE(h, -1);
    EXPECT_EQ(voice_cue.handle, h) << "kept as the playing voice";
    EXPECT_EQ(voice_cue.flags, SOUND_STREAM);
    duck_music_while_voice_plays(60);
    // The target is the amount taken off, not the level left: 60 percent of 80 is 48, so 32 goes.
    EXPECT_EQ(music_duck_target, 32);
    update_frame_sound_handles();
    EXPECT_EQ(music_duck_target, 32) << "still speaking";
    engine.advance(400);
    ASSERT_FALSE(is_voice_playing());
    // The end of the speech is noticed by the frame update, so the target returns to 0 only after
    // this call.
    update_frame_sound_handles();
    EXPECT_EQ(music_duck_target, 0) << "the speech ended";
}

TEST_F(Voice, LocationIsLearntFromTheFirstMessage)
{
    platform::make_directories("cd/sounds/messages");
    write_mpeg("cd/sounds/messages/0002_01.mp2", 5);
    set_cdrom_drives_for_tests({dir.path() + "/cd/"});
    play_voice_message("0001_01.mp2", false);
    EXPECT_EQ(voice_location, 0);
    SoundHandle first = voice_cue.handle;
    play_voice_message("0002_01.mp2", false); // only on the CD: not looked for there
    // A message that can't be found leaves the voice already playing in place.
    EXPECT_EQ(voice_cue.handle, first);
    play_voice_message("0009_01.mp2", false); // nowhere
    EXPECT_EQ(voice_cue.handle, first);
}

TEST_F(Voice, TutorialVoiceKeepsThePlayersVolume)
{
    platform::make_directories("data/mfx/tutorial");
    write_mpeg("data/mfx/tutorial/t1.mp2", 20);
    // An unusual value, so that a volume of 100 left behind by play_voice_stream would show.
    sound_volume = 37;
    play_voice_stream("data/mfx/tutorial/missing.mp2", 100); // silently nothing
    EXPECT_FALSE(is_tutorial_voice_playing());
    play_voice_stream("data/mfx/tutorial/t1.mp2", 100);
    EXPECT_EQ(sound_volume, 37);
    ASSERT_TRUE(is_tutorial_voice_playing());
    // The stream gets the volume passed in, not the player's 37. It is the first stream opened
    // here, so it has the first stream handle.
    EXPECT_EQ(stream_volume(STREAM_HANDLE_BASE), volume_to_attenuation(100));
    stop_tutorial_voice();
    // Longer than the file: 20 frames of 1152 samples last 1.44 s even at 16000 per second. A
    // voice that had merely run out would have been released.
    engine.advance(2000);
    EXPECT_TRUE(is_tutorial_voice_playing()); // stopped on request: kept
    resume_tutorial_voice();
    int status = 0;
    sound_engine_get_status(STREAM_HANDLE_BASE, status);
    EXPECT_EQ(status, 2);
    remove_tutorial_voice();
    EXPECT_FALSE(is_tutorial_voice_playing());
    // The fixture doesn't reset this volume, so the test does it.
    sound_volume = 100;
}

TEST_F(Voice, PlaySoundFileGivesTheHandleOrMinusOne)
{
    write_file("beep.wav", make_wave(1, 22050, 16, std::vector<int16_t>(2205, 100)));
    EXPECT_EQ(play_sound_file("nothing.wav", false), -1);
    SoundHandle h = play_sound_file("beep.wav", false);
    ASSERT_GE(h, 0);
    int status = 0;
    sound_engine_get_status(h, status);
    EXPECT_EQ(status, 2);
    speech_enabled = 0;
    // The second argument marks the sound as speech, which the speech switch silences although the
    // file exists.
    EXPECT_EQ(play_sound_file("beep.wav", true), -1);
}

// A screen's preloaded cue after the screen released it: playing it again finds no handle
// (nothing plays, nothing fails), where a kept handle named a released sound.
TEST_F(Voice, ACueReleasedWithItsScreenPlaysNothing)
{
    platform::make_directories("sounds/screens");
    write_file("sounds/screens/thunder.wav", make_wave(1, 22050, 16, std::vector<int16_t>(2205, 100)));
    SoundCue cues[1] = {{"screens/thunder.wav", -1, 0, -1, -1, 75, 1}};
    load_screen_cues(cues, 1);
    ASSERT_GE(cues[0].handle, 0);
    EXPECT_EQ(play_sound_cue(cues[0], false), 0);
    release_screen_cues(cues, 1);
    // The cleared handle is the real proof, because play_sound_cue returns 0 both before and after
    // the release.
    EXPECT_EQ(cues[0].handle, -1);
    EXPECT_EQ(play_sound_cue(cues[0], false), 0);
}

// ---- speech banks ----

class Speech : public ::testing::Test {
protected:
    TempDir dir;
    CapturedEngine engine;
    SpeechBank bank;
    void SetUp() override
    {
        speech_enabled = 1;
        LanguageId = 1;
        EN = 1;
        // The bank reads the empire through this pointer, so a test switches voice sets just by
        // changing EN. TearDown clears the pointer again.
        speech_local_empire = &EN;
        write_file("s8.wav", make_wave(1, 22050, 16, std::vector<int16_t>(100, 5)));
        write_file("s2.wav", make_wave(1, 22050, 16, std::vector<int16_t>(100, 5)));
        // The numbers are the sample's key and its category. Empire 1 uses key 2 for speaker 2,
        // and empire 7 uses key 8.
        add_speech_sample(bank, "s2.wav", 2, 0);
        add_speech_sample(bank, "s8.wav", 8, 0);
        add_speech_sample(bank, "s2.wav", 2, 5);
    }
    void TearDown() override
    {
        EN = 0;
        speech_local_empire = nullptr;
        LanguageId = 0;
    }
    int sounds_in_use()
    {
        int n = 0;
        for (uint8_t u : SoundEngine.static_used) n += u;
        return n;
    }
};

TEST_F(Speech, CooldownPerSpeakerAndCategory)
{
    EXPECT_EQ(play_speech(bank, 2, 0), 0);
    EXPECT_EQ(sounds_in_use(), 1);
    // A positive result here is the cooldown left, and the line isn't spoken. The refused call
    // doesn't restart it: one ageing step later 9 remain.
    EXPECT_EQ(play_speech(bank, 2, 0), 10);
    EXPECT_EQ(play_speech(bank, 2, 5), 0); // another category speaks
    age_speech_cooldowns(bank);
    EXPECT_EQ(play_speech(bank, 2, 0), 9);
    // More steps than the 9 left, so a counter running below 0 would show up in the next call.
    for (int i = 0; i < 20; ++i) age_speech_cooldowns(bank); // never below 0
    EXPECT_EQ(play_speech(bank, 2, 0), 0);
}

// The engine's record of what it started: a spoken line with its file and the volume the bank
// gave it right after the start, a cue with the volume it started at; the poll writes both to
// the system log once.
TEST_F(Speech, TheEngineRecordsEachStartWithItsFileAndVolume)
{
    const int saved_volume = sound_volume;
    const int saved_log[3] = {nolog, singlelog, loglevel};
    // The log settings must be in place before the log files are opened.
    nolog = 0, singlelog = 1, loglevel = 3;
    open_log_files();
    clear_started_sounds();
    sound_volume = 50;
    ASSERT_EQ(play_speech(bank, 2, 5), 0);
    SoundHandle cue = -1;
    ASSERT_EQ(sound_engine_load("s8.wav", 0, cue), 0);
    sound_engine_set_volume(cue, -700);
    ASSERT_EQ(sound_engine_play(cue, 0), 0);
    sound_engine_set_volume(cue, -300);
    // The first poll after a start fixes the recorded volume, so the cue counts with -300 and not
    // with the -700 set before it played.
    sound_engine_poll(0);
    sound_engine_set_volume(cue, -100); // after the poll: a change of a sound that plays
    sound_engine_poll(0);
    // Closed before the file is read back, so that all its lines are on disk.
    close_log_files();
    // Restored before the checks, because a failing ASSERT leaves the test at once.
    nolog = saved_log[0], singlelog = saved_log[1], loglevel = saved_log[2];
    sound_volume = saved_volume;
    ASSERT_EQ(started_sounds().size(), 2u);
    EXPECT_EQ(started_sounds()[0].file, "s2.wav");
    EXPECT_EQ(started_sounds()[0].volume, volume_to_attenuation(50));
    EXPECT_EQ(started_sounds()[1].file, "s8.wav");
    EXPECT_EQ(started_sounds()[1].handle, cue);
    EXPECT_EQ(started_sounds()[1].volume, -300) << "set right after the start, before the poll";
    const std::string log = read_file("syslog.!");
    const std::string line = "Sound started: s2.wav, volume " + std::to_string(volume_to_attenuation(50));
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_NE(log.find("Sound started: s8.wav, volume -300"), std::string::npos) << log;
    // The cue's line is the last one expected, so another start found after it would be a
    // duplicate.
    EXPECT_EQ(log.find("Sound started", log.find("Sound started: s8.wav") + 1), std::string::npos)
        << "each start logged once\n"
        << log;
}

TEST_F(Speech, EmpireSelectsTheVoiceSet)
{
    unlink("s2.wav");
    EN = 7;
    EXPECT_EQ(play_speech(bank, 2, 0), 0); // key 8
    EXPECT_EQ(sounds_in_use(), 1);
    EN = 1;
    // The 5 comes from the failed load. It isn't a cooldown, which would be 10 straight after a
    // spoken line.
    EXPECT_EQ(play_speech(bank, 2, 0), 5); // key 2: its file is gone
}

TEST_F(Speech, GermanIsSilentAndKeepsCooldowns)
{
    LanguageId = 3;
    EXPECT_EQ(play_speech(bank, 2, 0), 0);
    LanguageId = 1;
    // If the silent German call had started a cooldown, this would return 10 instead of speaking.
    EXPECT_EQ(play_speech(bank, 2, 0), 0); // no cooldown had started
    EXPECT_EQ(sounds_in_use(), 1);
}

TEST_F(Speech, SpeechOffStillCoolsDown)
{
    speech_enabled = 0;
    EXPECT_EQ(play_speech(bank, 2, 0), 0);
    EXPECT_EQ(sounds_in_use(), 0);
    // With speech off the line counts as spoken: the first call returned 0 and started the full
    // cooldown without using a sound.
    EXPECT_EQ(play_speech(bank, 2, 0), 10);
}

TEST_F(Speech, UnknownSpeakerIsFatal)
{
    CatchFatalErrors fatal;
    try {
        play_speech(bank, 3, 0);
        FAIL();
    } catch (const FatalErrorException& e) {
        EXPECT_EQ(e.message, "Assertion failed in file speech at line 52 (s!=NULL).");
    }
    // Speaker 2 exists but has no sample in category 9, which is just as fatal as an unknown
    // speaker. The guard above must still be alive for the error to arrive as an exception.
    EXPECT_THROW(play_speech(bank, 2, 9), FatalErrorException);
}

} // namespace
