// A fixed 3D scene built from a generated model package, shared by the render tests and the
// frame benchmark: lit, textured, fogged spheres and a cube, an additive sprite list, world
// lines and a 2D callback. Files are written into the current folder.
#pragma once
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/bmp.h"
#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/beams.h"
#include "engine3d/models.h"
#include "engine3d/rotate.h"
#include "engine3d/texcache.h"
#include "engine3d/xvwrite.h"
#include "../common/back_buffer_pixels.h"

namespace render_scene {

using ::back_buffer_pixels;

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A chequered 64x64 texture and a 4x4 sprite sheet of soft dots.
inline void write_textures()
{
    std::filesystem::create_directories("textures");
    std::vector<uint32_t> grid(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) grid[size_t(y * 64 + x)] = ((x / 8 + y / 8) & 1) ? 0xE0C080u : 0x406090u;
    write_bytes("textures/grid.bmp", bmp_encode_rgb24(64, 64, grid.data(), 64));
    std::vector<uint32_t> dots(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int dx = x % 16 - 8, dy = y % 16 - 8, v = std::max(0, 255 - (dx * dx + dy * dy) * 4);
            dots[size_t(y * 64 + x)] = uint32_t(v) << 16 | uint32_t(v * 3 / 4) << 8 | uint32_t(v / 3);
        }
    write_bytes("textures/dots.bmp", bmp_encode_rgb24(64, 64, dots.data(), 64));
}

// vector/<name>.xv: one cube "body" with the base matrix `base` and the material `label` of
// the texture "<label>.bmp".
inline void write_cube_model(const std::string& name, const std::string& label,
                             const xvwrite::Matrix& base = xvwrite::IDENTITY)
{
    using namespace xvwrite;
    std::filesystem::create_directories("vector");
    Container top;
    Box body;
    body.name = "body";
    body.base = base;
    top.boxes = {body};
    Material m;
    m.label = label;
    m.texture = label + ".bmp";
    write_bytes("vector/" + name + ".xv", package({{name + ".xvb", encode(top)},
                                                  {name + "-body.xvo", encode(cube_mesh(label))},
                                                  {name + "-" + label + ".xvm", encode(m)}}));
}

// vector/ball.xv: a sphere of `segments` x `rings`; vector/cube.xv: a cube. Both "grid.bmp".
inline void write_models(int segments, int rings)
{
    using namespace xvwrite;
    std::filesystem::create_directories("vector");
    Container top;
    Box body;
    body.name = "body";
    top.boxes = {body};
    Material grid;
    grid.label = "grid";
    grid.texture = "grid.bmp";
    write_bytes("vector/ball.xv", package({{"ball.xvb", encode(top)},
                                           {"ball-body.xvo", encode(sphere_mesh(segments, rings, "grid"))},
                                           {"ball-grid.xvm", encode(grid)}}));
    write_cube_model("cube", "grid");
}

struct Scene {
    std::vector<BoxHandle> balls;
    BoxHandle cube, effects;
    std::vector<ParticlePoint> points;
    ParticleList sprites{};
    std::vector<WorldLine> lines;
    int callback_runs = 0;
};

inline Scene* current = nullptr;

inline void overlay_callback(int)
{
    ++current->callback_runs;
    fill_rect_translucent(8, 8, 120, 20, 5, 128, 0);
    draw_screen_line(8, 32, 128, 32, 1.0f, 0);
}

// Builds the scene on a fresh root: `grid` x `grid` spheres in rows receding into the fog,
// a cube in front, 64 additive sprites, a ring of world lines and the 2D overlay.
inline void build(Scene& s, int grid, int segments, int rings)
{
    current = &s;
    write_textures();
    write_models(segments, rings);
    set_model_folder("vector/");
    set_texture_folder("textures/");
    purge_model_cache();
    reset_root_scene();
    XVBStruct* world = create_container();
    BoxHandle world_box{scene_root, add_box(matrix_identity(), scene_root, world)};
    LightHandle light;
    add_directional_light(0xFFF0E0, Vector3{-0.5f, -0.6f, -0.6f}, world_box, light);
    add_point_light(0x202830, world_box, light);
    for (int row = 0; row < grid; ++row)
        for (int col = 0; col < grid; ++col) {
            BoxHandle h;
            add_model_sized(load_model_by_name("ball.xvb", 0), world, 0.12f, h);
            set_box_position(h, (float(col) - float(grid - 1) / 2) * 300.0f, (float(row % 3) - 1) * 250.0f,
                             -float(row) * 400.0f);
            set_box_rotation(h, 0.3f * float(col), 0.2f * float(row), 0);
            set_box_flags(h, 0x2000); // fog
            s.balls.push_back(h);
        }
    add_model_sized(load_model_by_name("cube.xvb", 0), world, 0.2f, s.cube);
    set_box_position(s.cube, 0, 0, 900);
    set_box_rotation(s.cube, 0.6f, 0.7f, 0.1f);
    set_box_flags(s.cube, 0x80); // pick target

    s.effects = BoxHandle{world, add_box(matrix_identity(), world, nullptr)};
    s.points.assign(64, ParticlePoint{});
    for (int i = 0; i < 64; ++i) {
        ParticlePoint& p = s.points[size_t(i)];
        p.x = float(i % 8 - 4) * 260.0f, p.y = float(i / 8 - 4) * 160.0f, p.z = 600.0f;
        p.colour = 0x40FFFFFFu;
        p.size = p.base_size = 40.0f;
        p.age = float(i % 16);
        p.fade = 1;
    }
    s.sprites = ParticleList{s.points.data(), load_texture_flags("dots.bmp", 0), nullptr, 0, 64, 100.0f};
    if (s.sprites.sprite) {
        s.sprites.sprite->frame_count = 16;
        s.sprites.sprite->frame_u_step = s.sprites.sprite->frame_v_step = 0.25f;
        s.sprites.sprite->frame_origins.clear();
        for (int i = 0; i < 16; ++i)
            s.sprites.sprite->frame_origins.insert(s.sprites.sprite->frame_origins.end(),
                                                   {float(i % 4) * 0.25f, float(i / 4) * 0.25f});
    }
    attach_box_particles(s.effects, &s.sprites, 1);
    for (int i = 0; i < 24; ++i) {
        const float a0 = float(i) * 0.2618f, a1 = float(i + 1) * 0.2618f;
        s.lines.push_back(WorldLine{1400 * std::cos(a0), 1400 * std::sin(a0), -600, 0x0000FF80u, 1400 * std::cos(a1),
                                    1400 * std::sin(a1), -600, 0x80FF4000u});
    }
    attach_box_lines(s.effects, s.lines.data(), int(s.lines.size()));
    BoxHandle overlay;
    add_empty_box(scene_layer, overlay);
    set_box_draw_callback(overlay, overlay_callback, 0);

    near_distance = 25;
    set_fog_parameters(1500, 1600); // fog from 1500 units, full 3333 units later
    camera_focus[0] = camera_focus[1] = camera_focus[2] = 0;
    camera_eye[0] = 0, camera_eye[1] = 0, camera_eye[2] = 2600;
    camera_angles[0] = -0.25f, camera_angles[1] = 0.15f, camera_angles[2] = 0;
}


inline uint64_t frame_hash()
{
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : back_buffer_pixels())
        for (int b = 0; b < 3; ++b) h = (h ^ ((p >> (8 * b)) & 255)) * 1099511628211ull;
    return h;
}

// Empties the texture cache for good: the beam textures, which survive emptying it, are
// forgotten first (a test that loaded them leaves the cache as it found it).
inline void forget_beam_textures()
{
    beam_strip_texture_1 = beam_flare_texture_1 = beam_strip_texture_2 = beam_flare_texture_2 = nullptr;
    beam_strip_texture = beam_flare_texture = nullptr;
    free_all_textures();
}

inline void save_bmp(const std::string& path)
{
    const std::vector<uint32_t> px = back_buffer_pixels();
    write_bytes(path, bmp_encode_rgb24(display_width, display_height, px.data(), display_width));
}

} // namespace render_scene
