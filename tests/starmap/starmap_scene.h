// A small galaxy on the software device with the sample game's star map content, shared by
// the star map scene tests and the frame benchmark.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "display/bmp.h"
#include "display/ddutil.h"
#include <fstream>
#include <vector>
#include "display/grafika.h"
#include "engine3d/models.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/options.h"
#include "base/switches.h"
#include "starmap/scene.h"
#include "../common/back_buffer_pixels.h"

namespace starmap_scene {

using ::back_buffer_pixels;

// Links the sample game's model and texture folders and pictures into the current folder.
inline void link_sample(const std::string& sample)
{
    namespace fs = std::filesystem;
    for (const char* name : {"vector", "textures", "screen"})
        if (fs::exists(sample + "/" + name) && !fs::exists(name)) fs::create_symlink(sample + "/" + name, name);
}

// `count` planets of every surface kind in turn on a spiral, all known to empire 1, every
// third owned by it.
inline void make_galaxy(int count)
{
    std::memset(Bolygok, 0, sizeof Bolygok);
    HanyBolygo = HanyBolygo2 = count;
    EN = 1;
    for (int i = 1; i <= count; ++i) {
        BolygoTipus& p = Bolygok[i];
        std::snprintf(p.pNev, sizeof p.pNev, "Planet %d", i);
        const float a = float(i) * 0.7f, r = 40.0f + float(i) * 3.5f;
        p.px = r * std::cos(a);
        p.py = r * std::sin(a);
        p.pFelszin = uint8_t((i - 1) % 8 + 1);
        p.pTulaj = uint8_t(i % 3 == 0 ? 1 : (i % 3 == 1 ? 0 : 2));
        p.pFelderites[1] = 1;
        p.szin = int32_t(0x00ffe0c0);
        p.bolygomeret = uint8_t(40 + i % 100);
        p.csillagmeret = uint8_t(6 + i % 5);
        p.SpinSpeed = uint8_t(i % 50);
        p.Yaw = 25;
        p.Dist = uint8_t(20 + i % 60);
        p.Speed = uint8_t(50 + i % 100);
    }
}

inline void set_view(float x, float y, float zoom)
{
    StarmapXStart = x, StarmapYStart = y, StarmapZoom = zoom, StarmapRotate = 0, StarmapPitch = -0.8f;
    camera_focus[0] = 0, camera_focus[1] = StarmapXStart, camera_focus[2] = -StarmapYStart;
    camera_eye[0] = 0, camera_eye[1] = 0, camera_eye[2] = 600 - StarmapZoom;
    camera_angles[0] = StarmapRotate, camera_angles[1] = StarmapPitch, camera_angles[2] = 1.57075f;
    screen_center_x = float(display_width - 1) * 320 / 639;
    screen_center_y = float(display_height - 1) * 250 / 479;
    set_view_volume();
    apply_camera();
}

// A 640x480 software display with a 12-planet galaxy of the sample folder's content, empire 1's
// planet 1 selected, on the star map screen; false when the display cannot be made.
inline bool open_test_galaxy(const std::string& sample)
{
    if (!set_display_mode(640, 480, 32)) return false;
    clip_rect = ClipRect{0, 639, 0, 479};
    apply_clip_viewport();
    create_root_scene();
    link_sample(sample);
    make_galaxy(12);
    reset_fleet_tables();
    cheat_mode = 0;
    show_radar_ranges = 1;
    fog_resolution = 2;
    star_map_ui = initial_star_map_ui_state();
    AktFleet = 0;
    AktPlanet = 1;
    StarmapMode = 1;
    current_screen = 2;
    // Mid-screen: a mouse at an edge scrolls the view while the scene is built.
    mouse_x = 320;
    mouse_y = 240;
    return true;
}

inline void close_test_galaxy()
{
    end_scene();
    restore_production_slot_materials();
    free_model_cache();
    release_display_objects(1);
    current_screen = 0;
}


inline void save_bmp(const std::string& path)
{
    const std::vector<uint32_t> px = back_buffer_pixels();
    const std::vector<uint8_t> bytes = bmp_encode_rgb24(display_width, display_height, px.data(), display_width);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace starmap_scene
