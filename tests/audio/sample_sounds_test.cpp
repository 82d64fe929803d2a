// The sample game folder holds every sound the front end asks for, in forms the engine reads.
#include "audio/sound.h"
#include "audio_fixtures.h"
#include "mp2_fixtures.h"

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
