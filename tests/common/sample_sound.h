// The sample's sounds through the real sound front end and the captured software mixer, set up
// as the game's configuration would name them: for tests of what a screen plays.
#pragma once

#include "audio/sound.h"
#include "audio/soundenginemain.h"
#include "platform/sound.h"
#include "base/routines.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace ot2test {

// Links the sample's "sounds" into the current folder and opens the mixer; `sound_enabled`
// tells whether it came up.
inline void open_sample_sound()
{
    std::filesystem::create_symlink(std::string(OT2_SAMPLE_DIR) + "/sounds", "sounds");
    reset_sound_front_end_for_tests();
    platform::sound_capture_enable(true);
    config_strings = ConfigStringList{};
    setup_config = SetupConfig{};
    std::snprintf(setup_config.sound_device, sizeof setup_config.sound_device, "%s",
                  platform::SOFTWARE_MIXER_DESCRIPTION);
    init_sound();
}

// Links the sample's music ("data/mfx") into the current folder as well.
inline void open_sample_music()
{
    std::filesystem::create_directories("data");
    std::filesystem::create_symlink(std::string(OT2_SAMPLE_DIR) + "/data/mfx", "data/mfx");
}

// The sound front end and the mixer as they were before open_sample_sound.
inline void close_sample_sound()
{
    reset_sound_front_end_for_tests();
    platform::sound_capture_enable(false);
    setup_config = SetupConfig{};
}

// What the mixer plays as music: the file of the music stream that is playing, "" for none,
// and whether it loops.
struct MixerMusic {
    std::string file;
    bool loops = false;
};
inline MixerMusic mixer_music()
{
    MixerMusic m;
    for (int i = 0; i < SoundEngine.stream_count; ++i) {
        const SoundStream* s = SoundEngine.stream_used[size_t(i)] ? SoundEngine.streams[size_t(i)].get() : nullptr;
        int status = 0;
        if (!s || s->status(status) != 0 || status != 2) continue;
        if (s->name.size() < 4 || s->name.compare(s->name.size() - 4, 4, ".mfx") != 0) continue;
        m.file = s->name;
        m.loops = s->loop != 0;
    }
    return m;
}

// Main-loop input steps of the music (its cross-fades take 100 steps each way), with the mixer
// serviced as the frames do.
inline void run_music_steps(int steps)
{
    for (int i = 0; i < steps; ++i) {
        update_music();
        sound_engine_poll(0);
    }
}

} // namespace ot2test
