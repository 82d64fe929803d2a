// A screen's scene drawn in a test: a 640x480 software display with an empty scene, in the
// current folder, which links the sample's folders the scene loads from.
#pragma once
#include "build_paths.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/scene.h"

#include <filesystem>
#include <initializer_list>
#include <string>

inline bool open_scene_display(std::initializer_list<const char*> sample_folders)
{
    if (!set_display_mode(640, 480, 32)) return false;
    clip_rect = ClipRect{0, 639, 0, 479};
    apply_clip_viewport();
    create_root_scene();
    for (const char* name : sample_folders)
        std::filesystem::create_symlink(std::string(OT2_SAMPLE_DIR) + "/" + name, name);
    return true;
}
