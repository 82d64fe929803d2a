// The sample's sounds through the real sound front end and the captured software mixer, set up
// as the game's configuration would name them: for tests of what a screen plays.
#pragma once

#include "audio/sound.h"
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

} // namespace ot2test
