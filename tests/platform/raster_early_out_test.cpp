// Triangle spans dropped because no pixel of them can pass the depth test: a scene of layers
// behind, level with and in front of what is drawn first, drawn with every depth function the
// device takes, must leave the same bytes in every target and depth surface with the drop on
// and off, at one, two and eight drawing threads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/raster.h"
#include "platform/raster/depth_early_out.h"
#include "raster_test_support.h"

using namespace platform;

namespace {

using TL = D3DTLVERTEX;

SurfacePtr checker_texture()
{
    std::vector<uint32_t> argb(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) argb[size_t(y) * 64 + size_t(x)] = uint32_t(x * 977 + y * 131) * 2654435761u;
    SurfacePtr t(surface_create(64, 64, FORMAT_8888));
    surface_write_argb(t.get(), 0, 0, 64, 64, argb.data(), 64);
    return t;
}

void triangle(RasterDevice& dev, float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
              float z2, uint32_t colour)
{
    TL v[3] = {{x0, y0, z0, 0.5f, colour, 0x40201008u, 0.0f, 0.0f},
               {x1, y1, z1, 0.9f, colour ^ 0x00FF00FFu, 0xC0102030u, 1.7f, 0.2f},
               {x2, y2, z2, 0.2f, colour ^ 0x0000FF00u, 0x80302010u, 0.4f, 2.1f}};
    dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0);
}

// What is drawn first: a jittered mesh over the lower part whose depth falls toward the
// bottom, and a flat-depth band (depth exactly 0.5) that later layers meet level.
void occluders(RasterDevice& dev, float w, float h)
{
    dev.set_render_state(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    dev.set_render_state(D3DRENDERSTATE_ZWRITEENABLE, 1);
    const int cols = 7, rows = 5;
    auto at = [&](int i, int j, float& x, float& y, float& z) {
        x = w * float(i) / cols + float((i * 7 + j * 3) % 5) - 2.0f;
        y = h * 0.35f + h * 0.65f * float(j) / rows + float((i * 5 + j) % 3) - 1.0f;
        z = 0.6f - 0.4f * float(j) / rows + 0.01f * float(i % 3);
    };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            float x[4], y[4], z[4];
            at(i, j, x[0], y[0], z[0]), at(i + 1, j, x[1], y[1], z[1]);
            at(i, j + 1, x[2], y[2], z[2]), at(i + 1, j + 1, x[3], y[3], z[3]);
            triangle(dev, x[0], y[0], z[0], x[1], y[1], z[1], x[2], y[2], z[2], 0xFF40A040u);
            triangle(dev, x[1], y[1], z[1], x[3], y[3], z[3], x[2], y[2], z[2], 0xFF308030u);
        }
    triangle(dev, 10, 20, 0.5f, w - 10, 24, 0.5f, 12, 60, 0.5f, 0xFF8080FFu);
}

// Layers tested against them: wholly behind (a dome), half behind, sloped through the
// occluders, level with the flat band, in front, reaching outside 0..1, a depth that is not
// a number, long and one-pixel spans.
void layers(RasterDevice& dev, float w, float h)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    triangle(dev, -20, h * 0.3f, 0.95f, w + 20, h * 0.3f, 0.9f, w * 0.5f, h + 30, 0.97f, 0xFF2040FFu);
    triangle(dev, 0, 0, 0.99f, w, 0, 0.99f, 0, h, 0.99f, 0xFF6080C0u);
    triangle(dev, 5, h * 0.5f, 0.1f, w - 5, h * 0.6f, 0.9f, w * 0.3f, h - 2, 0.7f, 0xFFFF8000u);
    triangle(dev, w - 3, h * 0.45f, 0.05f, 4, h * 0.55f, 0.95f, w * 0.6f, h - 1, 0.99f, 0xFFFFC000u);
    triangle(dev, 12, 22, 0.5f, w - 30, 26, 0.5f, 14, 58, 0.5f, 0xFFFF00FFu);
    triangle(dev, 30, 40, 0.5f, 90, 40, 0.5f + 1.0f / 65535.0f, 30, 55, 0.5f, 0xFF00FFFFu);
    triangle(dev, 40, h * 0.8f, 0.02f, 80, h * 0.7f, 0.03f, 60, h - 3, 0.01f, 0xFFFFFFFFu);
    triangle(dev, 0, h * 0.6f, -0.5f, w, h * 0.65f, 1.5f, w * 0.5f, h, 2.0f, 0xFF804020u);
    triangle(dev, 50, h * 0.5f, nan, 120, h * 0.55f, 0.9f, 70, h * 0.9f, 0.9f, 0xFF102030u);
    // Depths beyond a float's range: steps of infinity, starts of infinity.
    triangle(dev, 30, h * 0.07f, 3.0e38f, w - 40, h * 0.12f, -3.0e38f, 60, h * 0.28f, 3.0e38f, 0xFFC02020u);
    triangle(dev, 100, 40, 3.0e38f, 100.5f, 40, -3.0e38f, 60, 80, 3.0e38f, 0xFF2020C0u);
    triangle(dev, 150, 40, -3.0e38f, 150.5f, 40, 3.0e38f, 110, 80, -3.0e38f, 0xFF20C0C0u);
    for (int k = 0; k < 40; ++k) {
        const float x = float((k * 37) % int(w)), y = h * 0.4f + float((k * 53) % int(h * 0.6f));
        const float z = 0.3f + 0.017f * float(k % 40);
        triangle(dev, x, y, z, x + 1.5f + float(k % 4), y + 0.5f, z + 0.01f, x + 0.5f, y + 1.0f + float(k % 3), z,
                 0xFF000000u | uint32_t(k * 0x050301));
    }
}

struct LayerStates {
    std::string name;
    std::function<void(RasterDevice&)> states;
};

std::vector<LayerStates> layer_states()
{
    return {
        {"textured", [](RasterDevice&) {}},
        {"nowrite", [](RasterDevice& d) { d.set_render_state(D3DRENDERSTATE_ZWRITEENABLE, 0); }},
        {"bilinear-fog",
         [](RasterDevice& d) {
             d.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
             d.set_render_state(D3DRENDERSTATE_FOGENABLE, 1);
             d.set_render_state(D3DRENDERSTATE_FOGCOLOR, 0x00336699u);
         }},
        {"additive", blend_states(D3DBLEND_ONE, D3DBLEND_ONE)},
        {"untextured", [](RasterDevice& d) { d.set_texture(0, nullptr); }},
    };
}

const uint32_t ZFUNCS[] = {D3DCMP_NEVER,   D3DCMP_LESS,     D3DCMP_EQUAL,        D3DCMP_LESSEQUAL,
                           D3DCMP_GREATER, D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};

struct Bytes {
    std::vector<uint8_t> back, z, other, other_z;
    int other_z_pitch = 0;
    // The depth the slit wall's scene left at (x, y).
    int slit_depth(int x, int y) const
    {
        const uint8_t* at = other_z.data() + size_t(y) * size_t(other_z_pitch) + 2 * size_t(x);
        return at[0] | at[1] << 8;
    }
    bool operator==(const Bytes&) const = default;
};

Bytes render(const LayerStates& s, uint32_t zfunc, PixelFormat format, int threads, bool early_out)
{
    raster_set_depth_early_out(early_out);
    raster_set_thread_count(threads);
    NoisyTarget main(format), other(format);
    SurfacePtr tex = checker_texture();
    const float w = 256, h = 192;
    RasterDevice dev(main.back.get(), main.z.get());
    dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    dev.set_render_state(D3DRENDERSTATE_ZENABLE, 1);
    dev.set_texture(0, tex.get());
    auto pass = [&](float pw, float ph) {
        occluders(dev, pw, ph);
        s.states(dev);
        dev.set_render_state(D3DRENDERSTATE_ZFUNC, zfunc);
        layers(dev, pw, ph);
        dev.set_render_state(D3DRENDERSTATE_ZWRITEENABLE, 1);
    };
    dev.clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, nullptr, 0, 0xFF000000u, 1.0f);
    pass(w, h);
    // A cleared rectangle between layers: the same layers again over it.
    const Rect cleared{40, 30, 200, 150};
    dev.clear(D3DCLEAR_ZBUFFER, &cleared, 1, 0, 0.75f);
    dev.set_render_state(D3DRENDERSTATE_ZFUNC, zfunc);
    layers(dev, w, h);
    // A smaller viewport.
    dev.set_viewport(20, 10, 150, 120);
    pass(w, h);
    // Into another target and depth surface, then back onto the first with what it holds.
    dev.set_render_target(other.back.get(), other.z.get());
    dev.clear(D3DCLEAR_ZBUFFER, nullptr, 0, 0, 0.3f);
    pass(w * 0.7f, h * 0.8f);
    dev.set_render_target(main.back.get(), main.z.get());
    dev.set_render_state(D3DRENDERSTATE_ZFUNC, zfunc);
    layers(dev, w, h);
    // A near wall with one-pixel slits, one a chunk, and behind it a layer whose rows end at
    // every column: a slit anywhere in a chunk, its last pixels too, shows the layer.
    dev.set_render_target(other.back.get(), other.z.get());
    dev.clear(D3DCLEAR_ZBUFFER, nullptr, 0, 0, 1.0f);
    dev.set_render_state(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    const float slits[] = {40, 64 + 53, 128 + 9, 192 + 25};
    float from = 0;
    for (float slit : slits) {
        triangle(dev, from, 0, 0.2f, slit, 0, 0.2f, from, h, 0.2f, 0xFFC0C0C0u);
        triangle(dev, slit, 0, 0.2f, slit, h, 0.2f, from, h, 0.2f, 0xFFA0A0A0u);
        from = slit + 1;
    }
    triangle(dev, from, 0, 0.2f, w, 0, 0.2f, from, h, 0.2f, 0xFFC0C0C0u);
    triangle(dev, w, 0, 0.2f, w, h, 0.2f, from, h, 0.2f, 0xFFA0A0A0u);
    s.states(dev);
    dev.set_render_state(D3DRENDERSTATE_ZFUNC, zfunc);
    triangle(dev, 0, 0, 0.8f, w, 0, 0.8f, 0, w, 0.8f, 0xFF20C020u);
    dev.flush();
    return {main.back->pixels, main.z->pixels, other.back->pixels, other.z->pixels, other.z->pitch};
}

struct EarlyOutOn {
    ~EarlyOutOn() { raster_set_depth_early_out(true); }
};

TEST(RasterDepthEarlyOut, SameBytesWithAndWithoutForEveryDepthFunctionAndThreadCount)
{
    FastPathsOn restore;
    EarlyOutOn restore_early_out;
    // The baseline build and, where the processor has it, the AVX2 build (each its own
    // maximum of the stored depths).
    for (bool avx2 : {false, true})
        for (const LayerStates& s : layer_states())
            for (uint32_t zfunc : ZFUNCS)
                for (PixelFormat f : {FORMAT_565, FORMAT_X888}) {
                    raster_set_avx2(avx2);
                    const Bytes without = render(s, zfunc, f, 1, false);
                    for (int threads : {1, 2, 8}) {
                        SCOPED_TRACE(s.name + " zfunc " + std::to_string(zfunc) + " bits " + std::to_string(f.bits) +
                                     " threads " + std::to_string(threads) + (avx2 ? " avx2" : " baseline"));
                        const Bytes with = render(s, zfunc, f, threads, true);
                        EXPECT_TRUE(with.back == without.back);
                        EXPECT_TRUE(with.z == without.z);
                        EXPECT_TRUE(with.other == without.other);
                        EXPECT_TRUE(with.other_z == without.other_z);
                        if (zfunc == D3DCMP_LESSEQUAL && s.name != "nowrite") {
                            // The layer at depth 0.8 shows through the slit at x 40 and stays
                            // behind the wall (0.2) beside it.
                            EXPECT_EQ(with.slit_depth(40, 100), 52428);
                            EXPECT_EQ(with.slit_depth(39, 100), 13107);
                        }
                    }
                }
}

} // namespace
