// The rasterizer's benchmark workloads, shared by its own benchmark and the side-by-side one
// with Mesa's llvmpipe: full-screen additive quads of a 256x256 texture, and 10,000 small
// Gouraud triangles (optionally textured 64x64, bilinear) with a 16-bit depth buffer, into a
// 16-bit back surface as the game draws.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/raster.h"

namespace raster_workloads {

using TL = platform::D3DTLVERTEX;

inline std::vector<uint32_t> texture_argb(int size)
{
    std::vector<uint32_t> argb(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            argb[size_t(y) * size + x] = 0xFF000000u | uint32_t(x * 7) << 16 | uint32_t(y * 3) << 8 | uint32_t(x ^ y);
    return argb;
}

inline platform::Surface* make_texture(int size)
{
    platform::Surface* t = platform::surface_create(size, size, platform::FORMAT_565);
    const std::vector<uint32_t> argb = texture_argb(size);
    platform::surface_write_argb(t, 0, 0, size, size, argb.data(), size);
    return t;
}

constexpr uint32_t QUAD_COLOUR = 0xFF404040;

// The quad's four corners (drawn as triangles 0 1 2 and 1 2 3), texture 0..1 over the screen.
inline std::vector<TL> quad_corners(int w, int h)
{
    const float fw = float(w), fh = float(h);
    return {{0, 0, 0.5f, 0.5f, QUAD_COLOUR, 0, 0, 0},
            {fw, 0, 0.5f, 0.5f, QUAD_COLOUR, 0, 1, 0},
            {0, fh, 0.5f, 0.5f, QUAD_COLOUR, 0, 0, 1},
            {fw, fh, 0.5f, 0.5f, QUAD_COLOUR, 0, 1, 1}};
}
constexpr uint16_t QUAD_INDICES[6] = {0, 1, 2, 1, 2, 3};

constexpr int TRIANGLES_W = 640, TRIANGLES_H = 480, TRIANGLE_COUNT = 10000;

// Small triangles of red, green and blue corners at random places and depths (rhw 1 - z).
inline std::vector<TL> small_triangles()
{
    std::vector<TL> v;
    uint32_t seed = 12345;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int i = 0; i < TRIANGLE_COUNT; ++i) {
        const float x = float(rnd() % 620), y = float(rnd() % 460), zz = float(rnd()) / 65536.0f;
        v.push_back({x, y, zz, 1 - zz, 0xFFFF0000u, 0, 0, 0});
        v.push_back({x + 12.5f, y + 3.25f, zz, 1 - zz, 0xFF00FF00u, 0, 1, 0});
        v.push_back({x + 4.75f, y + 14.5f, zz, 1 - zz, 0xFF0000FFu, 0, 0, 1});
    }
    return v;
}

// A device drawing the quads: additive, texture times diffuse, point or bilinear.
inline void set_up_quads(platform::RasterDevice& dev, platform::Surface* tex, bool linear)
{
    using namespace platform;
    dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    dev.set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    dev.set_render_state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    dev.set_render_state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    dev.set_texture(0, tex);
    dev.set_texture_stage_state(0, D3DTSS_MAGFILTER, linear ? D3DTFG_LINEAR : D3DTFG_POINT);
}

// A device drawing the triangles: depth-tested and written, textured (bilinear) or not.
inline void set_up_triangles(platform::RasterDevice& dev, platform::Surface* tex)
{
    using namespace platform;
    dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    dev.set_render_state(D3DRENDERSTATE_ZENABLE, 1);
    dev.set_render_state(D3DRENDERSTATE_ZWRITEENABLE, 1);
    dev.set_texture(0, tex);
    if (tex) dev.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
}

} // namespace raster_workloads
