// Dithering into 16-bit targets: faint sprites added on top of one another keep their sum,
// so a soft texture reads as a smooth falloff instead of a few hard-edged steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/raster.h"

using namespace platform;

namespace {

struct SurfaceDeleter {
    void operator()(Surface* s) const { surface_release(s); }
};
using SurfacePtr = std::unique_ptr<Surface, SurfaceDeleter>;

constexpr int SIZE = 64;

// A radial texture falling off smoothly from 255 at the centre to 0 at the rim.
SurfacePtr soft_texture()
{
    std::vector<uint32_t> argb(size_t(SIZE) * SIZE);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const float dx = (float(x) + 0.5f) / SIZE * 2 - 1, dy = (float(y) + 0.5f) / SIZE * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            const int v = r >= 1 ? 0 : int(255 * (1 - r) * (1 - r));
            argb[size_t(y) * SIZE + size_t(x)] = 0xFF000000u | uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v);
        }
    SurfacePtr t(surface_create(SIZE, SIZE, FORMAT_565));
    surface_write_argb(t.get(), 0, 0, SIZE, SIZE, argb.data(), SIZE);
    return t;
}

// `layers` additive sprites of the texture times a dim grey, on black; the mean red level
// (0..255) of the pixels in each ring of width 4 around the centre.
std::vector<double> ring_means(PixelFormat format, bool dither, int layers, int grey)
{
    SurfacePtr target(surface_create(SIZE, SIZE, format));
    surface_fill(target.get(), nullptr, 0);
    SurfacePtr texture = soft_texture();
    RasterDevice dev(target.get(), nullptr);
    dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    dev.set_render_state(D3DRENDERSTATE_DITHERENABLE, dither ? 1 : 0);
    dev.set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    dev.set_render_state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    dev.set_render_state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    dev.set_texture(0, texture.get());
    dev.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev.set_texture_stage_state(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev.set_texture_stage_state(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    dev.set_texture_stage_state(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    const uint32_t colour = 0xFF000000u | uint32_t(grey) << 16 | uint32_t(grey) << 8 | uint32_t(grey);
    const float s = SIZE;
    D3DTLVERTEX v[4] = {{0, 0, 0.5f, 1, colour, 0, 0, 0},
                        {s, 0, 0.5f, 1, colour, 0, 1, 0},
                        {0, s, 0.5f, 1, colour, 0, 0, 1},
                        {s, s, 0.5f, 1, colour, 0, 1, 1}};
    const uint16_t idx[6] = {0, 1, 2, 1, 2, 3};
    dev.begin_scene();
    for (int i = 0; i < layers; ++i)
        EXPECT_EQ(dev.draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 4, idx, 6, 0), DD_OK);
    dev.end_scene();
    std::vector<uint32_t> pixels(size_t(SIZE) * SIZE);
    surface_read_argb(target.get(), 0, 0, SIZE, SIZE, pixels.data(), SIZE);
    std::vector<double> sum(SIZE / 8, 0), count(SIZE / 8, 0);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const double dx = x + 0.5 - SIZE / 2.0, dy = y + 0.5 - SIZE / 2.0;
            const int ring = int(std::sqrt(dx * dx + dy * dy) / 4);
            if (ring >= SIZE / 8) continue;
            sum[size_t(ring)] += double((pixels[size_t(y) * SIZE + size_t(x)] >> 16) & 255);
            count[size_t(ring)] += 1;
        }
    for (size_t i = 0; i < sum.size(); ++i) sum[i] /= count[i];
    return sum;
}

// What the rings hold when nothing is lost: the texture's ring mean times grey times layers.
double expected_ring(int ring, int layers, int grey)
{
    double sum = 0, n = 0;
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const double dx = x + 0.5 - SIZE / 2.0, dy = y + 0.5 - SIZE / 2.0;
            if (int(std::sqrt(dx * dx + dy * dy) / 4) != ring) continue;
            const double r = std::sqrt(dx * dx + dy * dy) / (SIZE / 2.0);
            sum += r >= 1 ? 0 : 255 * (1 - r) * (1 - r);
            n += 1;
        }
    return sum / n * grey / 255 * layers;
}

TEST(RasterDither, FaintAdditiveSpritesKeepTheirSumAndFallOffSmoothly)
{
    // Twelve sprites whose brightest pixel adds 20, less than three 5-bit steps: without
    // dithering every ring but the centre truncates to black and the rest comes in steps.
    const int layers = 12, grey = 20;
    for (PixelFormat format : {FORMAT_565, FORMAT_555}) {
        SCOPED_TRACE(format.g_mask);
        const std::vector<double> m = ring_means(format, true, layers, grey);
        for (int ring = 0; ring < 7; ++ring) {
            const double want = expected_ring(ring, layers, grey);
            EXPECT_NEAR(m[size_t(ring)], want, 0.15 * want + 6) << "ring " << ring;
            if (ring > 0) {
                EXPECT_LT(m[size_t(ring)], m[size_t(ring - 1)]) << "ring " << ring;
            }
        }
        EXPECT_GT(m[5], 5.0); // the soft edge is still there
    }
}

TEST(RasterDither, ExactLevelsStayAndDitherIsOffWithoutTheState)
{
    // Adding black to any level read back leaves it: dithering never drifts a picture.
    SurfacePtr target(surface_create(32, 32, FORMAT_565));
    std::vector<uint32_t> argb(32 * 32);
    for (int i = 0; i < 32 * 32; ++i) argb[size_t(i)] = 0xFF000000u | uint32_t(i * 2654435761u) >> 8;
    surface_write_argb(target.get(), 0, 0, 32, 32, argb.data(), 32);
    std::vector<uint16_t> before(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            before[size_t(y) * 32 + size_t(x)] = reinterpret_cast<uint16_t*>(surface_row(target.get(), y))[x];
    {
        RasterDevice dev(target.get(), nullptr);
        dev.set_render_state(D3DRENDERSTATE_DITHERENABLE, 1);
        dev.set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        dev.set_render_state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        dev.set_render_state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        for (uint32_t c : {0xFF000000u, 0xFF010101u}) {
            D3DTLVERTEX v[3] = {
                {0, 0, 0.5f, 1, c, 0, 0, 0}, {64, 0, 0.5f, 1, c, 0, 0, 0}, {0, 64, 0.5f, 1, c, 0, 0, 0}};
            EXPECT_EQ(dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), DD_OK);
            dev.flush();
            int changed = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    changed += reinterpret_cast<uint16_t*>(surface_row(target.get(), y))[x] !=
                               before[size_t(y) * 32 + size_t(x)];
            if (c == 0xFF000000u)
                EXPECT_EQ(changed, 0);
            else
                EXPECT_LT(changed, 32 * 32 / 3); // adding 1 moves only some pixels up a level
        }
    }
    // Without the state a faint sprite still truncates as before.
    const std::vector<double> plain = ring_means(FORMAT_565, false, 12, 20);
    EXPECT_LT(plain[5], 1.0);
}

} // namespace

// Half a 5-bit level of red added sixteen times, as sixteen calls of one quad or as one call
// of sixteen shifted quads: every pixel of the common square ends near the true sum. A pattern
// that starts at the same place for every quad rounds the same pixels up every time: a grid
// of bright dots on black.
TEST(RasterDither, PiledQuadsRoundUpAtDifferentPixels)
{
    for (bool one_call : {false, true}) {
        SCOPED_TRACE(one_call ? "one call" : "sixteen calls");
        SurfacePtr target(surface_create(SIZE, SIZE, FORMAT_565));
        surface_fill(target.get(), nullptr, 0);
        RasterDevice dev(target.get(), nullptr);
        dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        dev.set_render_state(D3DRENDERSTATE_DITHERENABLE, 1);
        dev.set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        dev.set_render_state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        dev.set_render_state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        dev.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        dev.set_texture_stage_state(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        const uint32_t colour = 0xFF040000u;
        std::vector<D3DTLVERTEX> v;
        for (int i = 0; i < 16; ++i) {
            const float o = one_call ? float(i) : 0, s = SIZE - 16;
            const D3DTLVERTEX q[6] = {{o, o, 0.5f, 1, colour, 0, 0, 0},     {o + s, o, 0.5f, 1, colour, 0, 0, 0},
                                      {o, o + s, 0.5f, 1, colour, 0, 0, 0}, {o + s, o, 0.5f, 1, colour, 0, 0, 0},
                                      {o, o + s, 0.5f, 1, colour, 0, 0, 0}, {o + s, o + s, 0.5f, 1, colour, 0, 0, 0}};
            v.insert(v.end(), q, q + 6);
        }
        dev.begin_scene();
        if (one_call)
            EXPECT_EQ(dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), uint32_t(v.size()), 0), DD_OK);
        else
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data() + 6 * i, 6, 0), DD_OK);
        dev.end_scene();
        std::vector<uint32_t> pixels(size_t(SIZE) * SIZE);
        surface_read_argb(target.get(), 0, 0, SIZE, SIZE, pixels.data(), SIZE);
        int low = 255, high = 0;
        for (int y = 16; y < SIZE - 16; ++y)
            for (int x = 16; x < SIZE - 16; ++x) {
                const int r = int((pixels[size_t(y) * SIZE + size_t(x)] >> 16) & 255);
                low = std::min(low, r);
                high = std::max(high, r);
            }
        // The true sum is 64; a fixed pattern gives 0 and 128.
        EXPECT_GE(low, 24);
        EXPECT_LE(high, 104);
    }
}
