// The display of the tests that draw the engine's own effects.
#pragma once
#include "render_scene.h"
#include "test_support.h"

namespace render_scene {

// A 640 x 480 display drawn everywhere, the sample's engine textures in "textures/spacewar/"
// of the current folder and an empty texture cache.
inline bool open_engine_display()
{
    ot2test::copy_tree(std::string(OT2_SAMPLE_DIR) + "/textures/spacewar", "textures/spacewar");
    if (!set_display_mode(640, 480, 32)) return false;
    clip_rect = ClipRect{0, 639, 0, 479};
    apply_clip_viewport();
    set_texture_folder("textures/");
    forget_beam_textures();
    return true;
}

} // namespace render_scene
