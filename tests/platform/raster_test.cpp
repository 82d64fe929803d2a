// Conformance of the software rasterizer: coverage rules, interpolation, stage operations,
// blending, fog, colour key, alpha test and depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/raster.h"

using namespace platform;

namespace {

using TL = D3DTLVERTEX;

// The fields follow the order of the raw vertex data that format 0x2C4 describes: position, two
// colours, then two pairs of texture coordinates. Moving a field would still compile but feed
// wrong values to the device.
struct TL2 {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
// Four floats, two colours and four floats make 16 + 8 + 16 = 40 bytes, the size fvf_vertex_size
// gives for 0x2C4. Padding would shift every vertex after the first.
static_assert(sizeof(TL2) == 40);

struct SurfaceDeleter {
    void operator()(Surface* s) const { surface_release(s); }
};
using SurfacePtr = std::unique_ptr<Surface, SurfaceDeleter>;

// The device gets raw pointers to both surfaces, so the member order matters: the surfaces are
// created before dev and, as members die in reverse, dev goes before them.
struct Fixture {
    SurfacePtr target, depth;
    std::unique_ptr<RasterDevice> dev;
    explicit Fixture(int w = 64, int h = 64, PixelFormat f = FORMAT_X888)
        : target(surface_create(w, h, f)), depth(surface_create(w, h, FORMAT_Z16)),
          dev(std::make_unique<RasterDevice>(target.get(), depth.get()))
    {
        // The two triangles of quad() wind opposite ways, so with culling on one half of each
        // rectangle would be missing. CullModes sets its own mode over this.
        dev->set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    }
    // Reads one pixel back as 0xRRGGBB whatever the target format. The top byte is masked off, so
    // expected values in the tests carry no alpha.
    uint32_t px(int x, int y) const
    {
        uint32_t v;
        surface_read_argb(target.get(), x, y, 1, 1, &v, 1);
        return v & 0x00FFFFFFu;
    }
    // Reads the 16-bit depth straight from the surface's memory, so drawing still pending has to
    // be finished by the flush first.
    uint16_t z(int x, int y) const
    {
        dev->flush();
        return reinterpret_cast<const uint16_t*>(surface_row(depth.get(), y))[x];
    }
    // A failed ASSERT in a helper leaves only the helper: the test is marked failed but carries on
    // with its next statement. The same holds for quad().
    void tri(const TL& a, const TL& b, const TL& c)
    {
        TL v[3] = {a, b, c};
        ASSERT_EQ(dev->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0x18), DD_OK);
    }
    // Quad as two triangles of a rectangle (x, y) .. (x + w, y + h).
    void quad(float x, float y, float w, float h, uint32_t colour, float z = 0.5f, uint32_t specular_colour = 0)
    {
        // All four corners have the same rhw, so the perspective division cancels and values run
        // linearly over the rectangle. The texture coordinates go from 0 to 1 across it, which
        // spreads a texture over it exactly once.
        TL v[4] = {{x, y, z, 0.5f, colour, specular_colour, 0, 0},
                   {x + w, y, z, 0.5f, colour, specular_colour, 1, 0},
                   {x, y + h, z, 0.5f, colour, specular_colour, 0, 1},
                   {x + w, y + h, z, 0.5f, colour, specular_colour, 1, 1}};
        // Both triangles use the diagonal between corners 1 and 2. Blended tests rely on the
        // pixels along it being drawn once, not twice.
        uint16_t idx[6] = {0, 1, 2, 1, 2, 3};
        ASSERT_EQ(dev->draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 4, idx, 6, 0x18), DD_OK);
    }
    // The colour is packed into the target's own pixel format first, so callers can give ARGB for
    // an X888 and a 565 target alike.
    void fill(uint32_t argb) { surface_fill(target.get(), nullptr, pack_argb(target->format, argb)); }
    // Sets only the colour half of a stage. Its alpha operation and alpha arguments keep whatever
    // they had.
    void colour_stage(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2)
    {
        dev->set_texture_stage_state(stage, D3DTSS_COLOROP, op);
        dev->set_texture_stage_state(stage, D3DTSS_COLORARG1, arg1);
        dev->set_texture_stage_state(stage, D3DTSS_COLORARG2, arg2);
    }
    // With both factors at one the target becomes a counter: drawing with a colour of 1 per
    // channel leaves the number of times each pixel was hit.
    void additive()
    {
        dev->set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        dev->set_render_state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        dev->set_render_state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    }
};

// The texels are given row by row without gaps, so argb must hold w * h entries. Devices get the
// result as a raw pointer; the tests declare textures before the Fixture so that they outlive its
// device.
SurfacePtr texture_of(int w, int h, const std::vector<uint32_t>& argb, PixelFormat f = FORMAT_8888)
{
    SurfacePtr t(surface_create(w, h, f));
    surface_write_argb(t.get(), 0, 0, w, h, argb.data(), w);
    return t;
}

TEST(Raster, SharedEdgesDrawEveryPixelOnce)
{
    // A jittered 5x5 grid of vertices with fractional positions, cut into triangles both
    // ways; drawn additively with 1 per triangle every covered pixel must read exactly 1.
    Fixture f(80, 80);
    f.additive();
    float gx[5][5], gy[5][5];
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            // The outer vertices stay on the 15 pixel lattice, which keeps the outline an exact
            // square whose pixels can be worked out. Only the nine inner vertices move.
            bool border = i == 0 || j == 0 || i == 4 || j == 4;
            // The shift lies between -1.3 and 1.62 in x and, on the next line, between -1.1 and
            // 1.36 in y, too little to fold a 15 pixel cell. For i = j = 1 the vertex lands at 23
            // - 1.3 = 21.7 and 23 - 0.28 = 22.72.
            gx[j][i] = 8.0f + 15.0f * float(i) + (border ? 0.0f : float((i * 7 + j * 3) % 5) * 0.73f - 1.3f);
            gy[j][i] = 8.0f + 15.0f * float(j) + (border ? 0.0f : float((i * 5 + j * 11) % 7) * 0.41f - 1.1f);
        }
    // Adds 1 to each channel. A gap along a shared edge then reads 0 and an overlap reads
    // 0x020202.
    const uint32_t one = 0xFF010101u;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            TL a{gx[j][i], gy[j][i], 0.5f, 1, one, 0, 0, 0}, b{gx[j][i + 1], gy[j][i + 1], 0.5f, 1, one, 0, 0, 0};
            TL c{gx[j + 1][i], gy[j + 1][i], 0.5f, 1, one, 0, 0, 0};
            TL d{gx[j + 1][i + 1], gy[j + 1][i + 1], 0.5f, 1, one, 0, 0, 0};
            // The diagonal alternates like a chessboard, so shared edges slope both ways.
            // Triangles b, c, d wind the other way from the rest, so the edge rule must not depend
            // on the winding.
            if ((i + j) % 2) {
                f.tri(a, b, d);
                f.tri(a, d, c);
            } else {
                f.tri(a, b, c);
                f.tri(b, c, d);
            }
        }
    // The outline is the square 8..68: pixels 8..67 covered once, the rest untouched.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            // Pixel centres lie on whole coordinates. A left or top edge through a centre takes
            // the pixel, a right or bottom edge does not, so 8 is in and 68 is out.
            bool in = x >= 8 && x < 68 && y >= 8 && y < 68;
            ASSERT_EQ(f.px(x, y), in ? 0x010101u : 0u) << x << "," << y;
        }
}

TEST(Raster, FanAroundFractionalCentreCoversOnce)
{
    Fixture f(64, 64);
    f.additive();
    const uint32_t one = 0xFF010101u;
    TL centre{31.37f, 29.81f, 0.5f, 1, one, 0, 0, 0};
    std::vector<TL> ring;
    // Sixteen points on a circle of radius 20 around (32, 32). The fan's centre is off that point,
    // so its spokes all have different slopes and cross the pixels unevenly.
    for (int k = 0; k < 16; ++k) {
        double a = k * 2.0 * 3.14159265358979 / 16;
        ring.push_back({float(32 + 20 * std::cos(a)), float(32 + 20 * std::sin(a)), 0.5f, 1, one, 0, 0, 0});
    }
    // The remainder closes the fan: the last triangle runs from ring point 15 back to point 0.
    for (int k = 0; k < 16; ++k) f.tri(centre, ring[k], ring[(k + 1) % 16]);
    // Only double drawing is looked for, as the exact outline of the ring is not worked out here.
    // The channels are equal, so a second hit gives 0x020202 and fails the comparison.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_LE(f.px(x, y), 0x010101u) << x << "," << y;
    // An empty target would pass the loop above. This pixel lies right beside the fan's centre and
    // must have been drawn.
    EXPECT_EQ(f.px(31, 30), 0x010101u);
}

TEST(Raster, RectangleCoversItsPixelsExactly)
{
    struct Case {
        float x, y, w, h;
        // For a rectangle from 10 to 15 the last pixel is 14, as the right edge is left out. An
        // end below its start, as in 0 to -1, makes the range empty, so the whole target must stay
        // black.
        int x0, y0, x1, y1; // covered pixels, inclusive
        // clang-format off
    } cases[] = {
        {10, 10, 5, 3, 10, 10, 14, 12},
        {0, 0, 64, 64, 0, 0, 63, 63},
        {10.5f, 10.5f, 2, 2, 11, 11, 12, 12}, // centres at 11 and 12 lie inside
        {10.2f, 3, 0.5f, 2, 0, 0, -1, -1},    // no centre inside: nothing
        {-5, -5, 8, 8, 0, 0, 2, 2},           // clipped at the surface
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new black target for each case, so that pixels of the rectangle before cannot pass for
        // this one's.
        Fixture f(64, 64);
        f.quad(c.x, c.y, c.w, c.h, 0xFFFFFFFFu);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                bool in = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                ASSERT_EQ(f.px(x, y), in ? 0xFFFFFFu : 0u) << c.x << "," << c.y << " at " << x << "," << y;
            }
    }
}

TEST(Raster, ViewportIsAnInclusiveScissor)
{
    Fixture f(64, 64);
    f.dev->set_viewport(10, 20, 5, 3); // pixels 10..14 x 20..22
    // The vertices are already in screen pixels, so the viewport may only cut the quad, not move
    // or scale it. The last column is 10 + 5 - 1 = 14 and the last row 20 + 3 - 1 = 22.
    f.quad(0, 0, 64, 64, 0xFFFFFFFFu);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool in = x >= 10 && x <= 14 && y >= 20 && y <= 22;
            ASSERT_EQ(f.px(x, y), in ? 0xFFFFFFu : 0u) << x << "," << y;
        }
}

TEST(Raster, CullModes)
{
    // The mode names the winding that is dropped, so D3DCULL_CCW leaves the clockwise triangle and
    // D3DCULL_CW the other.
    struct Case {
        uint32_t mode;
        bool cw_drawn, ccw_drawn;
    } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}};
    for (const Case& c : cases) {
        Fixture f;
        f.dev->set_render_state(D3DRENDERSTATE_CULLMODE, c.mode);
        // With y pointing down, going from the corner to the right and then to the bottom is
        // clockwise. Swapping the last two vertices below gives the same triangle with the other
        // winding.
        TL a{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}, b{20, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
            d{0, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0};
        f.tri(a, b, d); // clockwise on the screen
        EXPECT_EQ(f.px(2, 2) != 0, c.cw_drawn) << c.mode;
        // Wipes the first triangle, which covers the same pixels and would otherwise make the
        // second look drawn.
        f.fill(0);
        f.tri(a, d, b);
        EXPECT_EQ(f.px(2, 2) != 0, c.ccw_drawn) << c.mode;
    }
}

TEST(Raster, TextureCoordinatesArePerspectiveCorrect)
{
    // Texel column i holds red = i, so the drawn red is the sampled column.
    const int W = 256;
    std::vector<uint32_t> tex(W * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < W; ++x) tex[y * W + x] = 0xFF000000u | uint32_t(x) << 16;
    SurfacePtr t = texture_of(W, 4, tex);
    Fixture f(128, 64);
    f.dev->set_texture(0, t.get());
    // Argument 1 is not set here, so the test counts on its default being the texture. The red
    // channel is then the column number and nothing else.
    f.dev->set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    TL a{0, 0, 0.1f, 1.0f, 0xFFFFFFFF, 0, 0.0f, 0.0f};
    // The right corner has an eighth of the others' rhw, which bends u strongly along the row.
    // Stopping at 0.99 keeps u short of the point where it would wrap.
    TL b{128, 0, 0.9f, 0.125f, 0xFFFFFFFF, 0, 0.99f, 0.0f};
    TL c{0, 64, 0.1f, 1.0f, 0xFFFFFFFF, 0, 0.0f, 0.99f};
    f.tri(a, b, c);
    // Reference: barycentric weights on the screen, u = sum(w u rhw) / sum(w rhw).
    for (int y : {1, 10, 30}) {
        for (int x : {1, 20, 50, 80}) {
            // This is twice the triangle's area, as are the products divided by it, so the weights
            // come out as x / 128 and y / 64. At (50, 1) they are 0.391 and 0.016, q is 0.658 and
            // u is 0.0734, which gives column 18.
            double area = 128.0 * 64.0;
            double wb = (x * 64.0) / area, wc = (y * 128.0) / area, wa = 1.0 - wb - wc;
            // Some sample points lie beyond the slanted edge and have nothing to compare. At (80,
            // 30) the weights are 0.625 and 0.469, which already exceed 1.
            if (wa < 0) continue;
            double q = wa * 1.0 + wb * 0.125 + wc * 1.0;
            double u = (wb * 0.99 * 0.125) / q;
            int expect = int(std::floor(u * W));
            int got = int(f.px(x, y) >> 16);
            // One column of slack, since a tiny rounding difference in u near a texel border picks
            // the neighbour.
            EXPECT_NEAR(got, expect, 1) << x << "," << y;
        }
    }
    // Affine interpolation would give a very different column at the middle of the top row.
    double affine = 0.99 * 64.0 / 128.0 * W;
    // Linear interpolation gives 126.72 here. The perspective result is u = 0.061875 / 0.5625 =
    // 0.11, column 28, so a margin of 50 tells the two apart without depending on rounding.
    EXPECT_GT(std::fabs(double(f.px(64, 0) >> 16) - affine), 50.0);
}

// Here src is ARGB, and its alpha feeds the factors. The top byte of dst is of no account on an
// X888 target, and expect has none, as px() masks it off.
struct BlendCase {
    const char* name;
    uint32_t src_blend, dst_blend;
    uint32_t src, dst, expect;
};

TEST(Raster, BlendFactorPairs)
{
    // These values must match exactly. In the first row green is 0xC0 + 0x80 = 0x140 and stops at
    // 0xFF; in the second, alpha 0x80 gives red 128 and leaves 255 - 128 = 127 of the blue.
    const BlendCase cases[] = {
        {"one/one adds and saturates", D3DBLEND_ONE, D3DBLEND_ONE, 0xFF80C010, 0x40608000, 0xE0FF10},
        {"srcalpha/invsrcalpha halves", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80FF0000, 0x000000FF, 0x80007F},
        {"srcalpha/invsrcalpha opaque", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFF102030, 0x00FFFFFF, 0x102030},
        {"zero/invsrccolor darkens", D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0xFFFF8000, 0x00FFFFFF, 0x007FFF},
        {"zero/srccolor multiplies", D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0xFF808080, 0x00FF4000, 0x802000},
        {"invsrcalpha/srcalpha", D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 0x40FF0000, 0x000000FF, 0xBF0040},
    };
    for (const BlendCase& c : cases) {
        Fixture f(8, 8);
        f.fill(c.dst);
        f.dev->set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        f.dev->set_render_state(D3DRENDERSTATE_SRCBLEND, c.src_blend);
        f.dev->set_render_state(D3DRENDERSTATE_DESTBLEND, c.dst_blend);
        f.quad(0, 0, 8, 8, c.src);
        EXPECT_EQ(f.px(3, 3), c.expect) << c.name;
    }
}

// Every pair of source and destination factors against the blend equation worked out
// here, on the general path and the fast ones. The target has no alpha: it reads as opaque.
TEST(Raster, EveryBlendFactorPairMatchesTheEquation)
{
    const int sa = 0xA0, sc[3] = {0xC0, 0x60, 0x20}, dc[3] = {0x30, 0x90, 0xF0};
    // Factors are on a scale of 0 to 255, with 255 standing for one, so the sum of both products
    // needs a single division by 255.
    auto factor = [&](uint32_t f, int ch) {
        switch (f) {
        case D3DBLEND_ZERO: return 0;
        case D3DBLEND_ONE: return 255;
        case D3DBLEND_SRCCOLOR: return sc[ch];
        case D3DBLEND_INVSRCCOLOR: return 255 - sc[ch];
        case D3DBLEND_SRCALPHA: return sa;
        case D3DBLEND_INVSRCALPHA: return 255 - sa;
        // An opaque destination has alpha one, so this factor behaves as ONE and its inverse as
        // ZERO.
        case D3DBLEND_DESTALPHA: return 255;
        case D3DBLEND_INVDESTALPHA: return 0;
        case D3DBLEND_DESTCOLOR: return dc[ch];
        case D3DBLEND_INVDESTCOLOR: return 255 - dc[ch];
        }
        return -1;
    };
    const uint32_t src = uint32_t(sa) << 24 | uint32_t(sc[0]) << 16 | uint32_t(sc[1]) << 8 | uint32_t(sc[2]);
    const uint32_t dst = uint32_t(dc[0]) << 16 | uint32_t(dc[1]) << 8 | uint32_t(dc[2]);
    for (bool fast : {false, true}) {
        raster_set_fast_paths(fast);
        // The loops count on the factor constants being consecutive from ZERO to INVDESTCOLOR. The
        // switch above names each of the ten; a value it missed would give -1 and a wrong
        // expectation.
        for (uint32_t sf = D3DBLEND_ZERO; sf <= D3DBLEND_INVDESTCOLOR; ++sf)
            for (uint32_t df = D3DBLEND_ZERO; df <= D3DBLEND_INVDESTCOLOR; ++df) {
                Fixture f(4, 4);
                f.fill(dst);
                f.dev->set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
                f.dev->set_render_state(D3DRENDERSTATE_SRCBLEND, sf);
                f.dev->set_render_state(D3DRENDERSTATE_DESTBLEND, df);
                f.quad(0, 0, 4, 4, src);
                uint32_t got = f.px(1, 2);
                for (int ch = 0; ch < 3; ++ch) {
                    // For red with SRCALPHA and INVSRCALPHA this is (192 * 160 + 48 * 95) / 255 =
                    // 138.35. With ONE and ONE blue would be 32 + 240 = 272, which the minimum
                    // holds at 255.
                    double want = std::min(255.0, (sc[ch] * factor(sf, ch) + dc[ch] * factor(df, ch)) / 255.0);
                    int have = int(got >> (16 - 8 * ch)) & 0xFF;
                    // A tolerance of one allows either path to round or truncate, while a wrong
                    // factor is still noticed in most pairs.
                    EXPECT_NEAR(have, want, 1.0)
                        << "src " << sf << " dst " << df << " channel " << ch << (fast ? " fast" : " general");
                }
            }
    }
    // The switch is not part of a device, so it would carry over into the tests that run after
    // this one.
    raster_set_fast_paths(true);
}

TEST(Raster, BlendingOffReplaces)
{
    Fixture f(8, 8);
    f.fill(0x123456);
    // The factors are set but blending is never enabled, so they must have no effect. If they did,
    // red would be 0x12 + 0x80 = 0x92.
    f.dev->set_render_state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    f.dev->set_render_state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    // The source alpha is 0, which must not make the quad vanish or fade either.
    f.quad(0, 0, 8, 8, 0x00808080);
    EXPECT_EQ(f.px(1, 1), 0x808080u);
}

struct StageCase {
    const char* name;
    uint32_t colour_op, arg1, arg2, alpha_op;
    uint32_t expect_rgb;
    int expect_alpha; // read back through SRCALPHA blending onto black: rgb * a
};

TEST(Raster, StageOperations)
{
    // Texel 0x80FF8040 with diffuse 0xFF808080 (alpha test reads the stage alpha).
    SurfacePtr t = texture_of(1, 1, {0x80FF8040u});
    // In the first row the products over 255 are 0xFF * 0x80 = 0x80, 0x80 * 0x80 = 0x40 and 0x40 *
    // 0x80 = 0x20, and alpha is 0x80 * 0xFF = 0x80.
    const StageCase cases[] = {
        {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, 0x804020, 0x80},
        {"selectarg1 texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, 0xFF8040, 0x80},
        {"selectarg2 diffuse", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, 0x808080, 0xFF},
        {"disable gives diffuse", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0x808080, 0xFF},
    };
    for (const StageCase& c : cases) {
        Fixture f(8, 8);
        f.dev->set_texture(0, t.get());
        f.dev->set_texture_stage_state(0, D3DTSS_COLOROP, c.colour_op);
        f.dev->set_texture_stage_state(0, D3DTSS_COLORARG1, c.arg1);
        f.dev->set_texture_stage_state(0, D3DTSS_COLORARG2, c.arg2);
        // Only the alpha operation is set. The expected values need the default alpha arguments to
        // be the texture first and the diffuse colour second.
        f.dev->set_texture_stage_state(0, D3DTSS_ALPHAOP, c.alpha_op);
        f.quad(0, 0, 8, 8, 0xFF808080);
        EXPECT_EQ(f.px(2, 2), c.expect_rgb) << c.name;
        // Alpha: the pixel survives an alpha test "equal to the expected alpha".
        f.fill(0);
        // The target was wiped just before, because the first draw left the very colour expected
        // now and would hide a pixel that the alpha test rejects.
        f.dev->set_render_state(D3DRENDERSTATE_ALPHATESTENABLE, 1);
        f.dev->set_render_state(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_EQUAL);
        f.dev->set_render_state(D3DRENDERSTATE_ALPHAREF, uint32_t(c.expect_alpha));
        f.quad(0, 0, 8, 8, 0xFF808080);
        EXPECT_EQ(f.px(2, 2), c.expect_rgb) << c.name << " alpha";
    }
}

TEST(Raster, SecondAndThirdStagesCombineCurrent)
{
    SurfacePtr t0 = texture_of(1, 1, {0xFFFFFFFFu});
    SurfacePtr t1 = texture_of(1, 1, {0xFF808080u});
    Fixture f(8, 8);
    f.dev->set_texture(0, t0.get());
    f.dev->set_texture(1, t1.get());
    // Stage 0 is left at its defaults, and stage 2 has no texture bound: it needs none, as both
    // its arguments are colours already at hand.
    f.colour_stage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    f.colour_stage(2, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE);
    TL2 v[3] = {{0, 0, 0.5f, 1, 0xFF808080, 0, 0, 0, 0, 0},
                {16, 0, 0.5f, 1, 0xFF808080, 0, 1, 0, 1, 0},
                {0, 16, 0.5f, 1, 0xFF808080, 0, 0, 1, 0, 1}};
    // The triangle's long edge runs along x + y = 16, outside the 8 x 8 target, so every pixel is
    // covered. Each channel goes 0x80, then 0x80 * 0x80 / 255 = 0x40, then 0x20.
    ASSERT_EQ(f.dev->draw_primitive(D3DPT_TRIANGLELIST, 0x2C4, v, 3, 0x18), DD_OK);
    // white x diffuse (0x80), then x 0x80 texel, then x diffuse again.
    EXPECT_EQ(f.px(1, 1), 0x202020u);
}

// Each stage samples with the coordinate set its index names: stage 0 reads set 1 and stage 1
// set 0, and the sets point at different texels.
TEST(Raster, StagesReadTheirOwnCoordinateSet)
{
    SurfacePtr t0 = texture_of(2, 1, {0xFFFF8040u, 0xFF80C0FFu});
    SurfacePtr t1 = texture_of(2, 1, {0xFF808080u, 0xFF202020u});
    Fixture f(8, 8);
    f.dev->set_texture(0, t0.get());
    f.dev->set_texture(1, t1.get());
    // The indices are crossed on purpose. With stage 0 on set 0 and stage 1 on set 1 the result
    // would be FF8040 times 202020, that is 201008, so ignoring the index shows.
    f.dev->set_texture_stage_state(0, D3DTSS_TEXCOORDINDEX, 1);
    f.dev->set_texture_stage_state(1, D3DTSS_TEXCOORDINDEX, 0);
    f.colour_stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    f.colour_stage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    // Set 0 at u 0.25 (texel 0), set 1 at u 0.75 (texel 1), at every vertex.
    TL2 v[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0.25f, 0.5f, 0.75f, 0.5f},
                {16, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0.25f, 0.5f, 0.75f, 0.5f},
                {0, 16, 0.5f, 1, 0xFFFFFFFF, 0, 0.25f, 0.5f, 0.75f, 0.5f}};
    ASSERT_EQ(f.dev->draw_primitive(D3DPT_TRIANGLELIST, 0x2C4, v, 3, 0x18), DD_OK);
    // t0's texel 1 (80C0FF) times t1's texel 0 (808080); set 0 for both would give 804020.
    EXPECT_EQ(f.px(1, 1), 0x406080u);
}

TEST(Raster, SpecularAddAndFog)
{
    struct Case {
        const char* name;
        bool specular, fog;
        // One value serves both effects: its colour is what specular adds, and its alpha is the
        // fog factor, where 255 means no fog. Half fog gives red 0x40 * 128 / 255 + 0xC0 * 127 /
        // 255 = 127.7, which is 0x80.
        uint32_t specular_colour, expect;
    } cases[] = {
        {"specular adds", true, false, 0xFF102030, 0x506070},
        {"no fog at factor 255", false, true, 0xFF000000, 0x404040},
        {"full fog at factor 0", false, true, 0x00000000, 0xC0B1FF},
        {"half fog", false, true, 0x80000000, 0x80789F},
    };
    for (const Case& c : cases) {
        Fixture f(8, 8);
        f.dev->set_render_state(D3DRENDERSTATE_SPECULARENABLE, c.specular);
        f.dev->set_render_state(D3DRENDERSTATE_FOGENABLE, c.fog);
        f.dev->set_render_state(D3DRENDERSTATE_FOGCOLOR, 0xFFC0B1FF);
        f.quad(0, 0, 8, 8, 0xFF404040, 0.5f, c.specular_colour);
        EXPECT_EQ(f.px(1, 1), c.expect) << c.name;
    }
}

TEST(Raster, ColourKeyDropsBlackTexels)
{
    SurfacePtr t = texture_of(2, 1, {0xFF000000u, 0xFF00FF00u});
    Fixture f(8, 8);
    // Red matches neither texel, so a dropped pixel, a drawn black one and a drawn green one can
    // all be told apart.
    f.fill(0xFF0000);
    f.dev->set_texture(0, t.get());
    // No key colour is given anywhere in the test, so black is dropped by default.
    f.dev->set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1);
    f.quad(0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(f.px(1, 1), 0xFF0000u); // left half: black texel, dropped
    EXPECT_EQ(f.px(6, 1), 0x00FF00u);
    f.dev->set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 0);
    f.quad(0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(f.px(1, 1), 0u); // without the key black is drawn
}

TEST(Raster, AlphaTestFunctions)
{
    // The quad's alpha is 0x80 and stands on the left of the comparison. The references sit at or
    // next to it, so a strict test mistaken for a loose one shows: 0x80 > 0x80 fails, 0x80 > 0x7F
    // passes.
    struct Case {
        uint32_t func;
        uint32_t ref;
        bool drawn;
    } cases[] = {{D3DCMP_GREATER, 0x80, false}, {D3DCMP_GREATER, 0x7F, true}, {D3DCMP_LESS, 0x81, true},
                 {D3DCMP_NEVER, 0, false},      {D3DCMP_ALWAYS, 0, true},     {D3DCMP_NOTEQUAL, 0x80, false}};
    for (const Case& c : cases) {
        Fixture f(8, 8);
        f.dev->set_render_state(D3DRENDERSTATE_ALPHATESTENABLE, 1);
        f.dev->set_render_state(D3DRENDERSTATE_ALPHAFUNC, c.func);
        f.dev->set_render_state(D3DRENDERSTATE_ALPHAREF, c.ref);
        f.quad(0, 0, 8, 8, 0x80FFFFFF);
        EXPECT_EQ(f.px(1, 1) != 0, c.drawn) << c.func << " " << c.ref;
    }
}

TEST(Raster, DepthFunctionsAndWrites)
{
    struct Case {
        uint32_t func;
        float second_z;
        bool second_drawn;
    } cases[] = {{D3DCMP_LESSEQUAL, 0.5f, true},    {D3DCMP_LESSEQUAL, 0.6f, false}, {D3DCMP_LESS, 0.5f, false},
                 {D3DCMP_GREATEREQUAL, 0.6f, true}, {D3DCMP_GREATER, 0.4f, false},   {D3DCMP_EQUAL, 0.5f, true},
                 {D3DCMP_ALWAYS, 0.9f, true},       {D3DCMP_NEVER, 0.1f, false}};
    for (const Case& c : cases) {
        Fixture f(8, 8);
        // Starts from the farthest depth, so the first quad at 0.5 passes LESSEQUAL and leaves a
        // known depth for the second to meet.
        f.dev->clear(D3DCLEAR_ZBUFFER, nullptr, 0, 0, 1.0f);
        f.dev->set_render_state(D3DRENDERSTATE_ZENABLE, 1);
        f.dev->set_render_state(D3DRENDERSTATE_ZWRITEENABLE, 1);
        f.dev->set_render_state(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
        f.quad(0, 0, 8, 8, 0xFF0000FF, 0.5f);
        // 0.5 * 65535 is 32767.5, so the stored depth is rounded, not cut off.
        EXPECT_EQ(f.z(1, 1), 32768);
        // Changed only after the first quad, which has to be drawn in every case. The new depth is
        // on the left: GREATER with 0.4 against 0.5 fails.
        f.dev->set_render_state(D3DRENDERSTATE_ZFUNC, c.func);
        f.quad(0, 0, 8, 8, 0xFF00FF00, c.second_z);
        EXPECT_EQ(f.px(1, 1), c.second_drawn ? 0x00FF00u : 0x0000FFu) << c.func << " " << c.second_z;
    }
    // Depth write off leaves the depth alone; depth test off draws regardless.
    Fixture f(8, 8);
    f.dev->clear(D3DCLEAR_ZBUFFER, nullptr, 0, 0, 1.0f);
    f.dev->set_render_state(D3DRENDERSTATE_ZENABLE, 1);
    f.dev->set_render_state(D3DRENDERSTATE_ZWRITEENABLE, 0);
    f.quad(0, 0, 8, 8, 0xFF0000FF, 0.25f);
    // The full depth of 1.0 is still there, although the quad at 0.25 is nearer.
    EXPECT_EQ(f.z(1, 1), 65535);
    f.dev->set_render_state(D3DRENDERSTATE_ZENABLE, 0);
    f.dev->set_render_state(D3DRENDERSTATE_ZWRITEENABLE, 1);
    f.quad(0, 0, 8, 8, 0xFF00FF00, 0.25f);
    // With the depth test disabled the write switch counts for nothing, so the depth is unchanged
    // even though writes are on.
    EXPECT_EQ(f.z(1, 1), 65535);
}

TEST(Raster, FlatShadingTakesTheFirstVertex)
{
    Fixture f(32, 32);
    f.dev->set_render_state(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    TL a{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0, 0}, b{32, 0, 0.5f, 1, 0xFF00FF00, 0, 0, 0},
        c{0, 32, 0.5f, 1, 0xFF0000FF, 0, 0, 0};
    f.tri(a, b, c);
    // This pixel is nearest the green vertex and the next one nearest the blue, so taking the
    // colour from any vertex but the first would show.
    EXPECT_EQ(f.px(20, 2), 0xFF0000u);
    EXPECT_EQ(f.px(2, 20), 0xFF0000u);
    f.dev->set_render_state(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    f.tri(a, b, c);
    EXPECT_NE(f.px(20, 2), 0xFF0000u);
}

TEST(Raster, FilteringAndAddressing)
{
    // 2x1 texture black | white. Bilinear at the middle is grey; point is one or the other.
    SurfacePtr t = texture_of(2, 1, {0xFF000000u, 0xFFFFFFFFu});
    Fixture f(16, 4);
    f.dev->set_texture(0, t.get());
    f.dev->set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    f.dev->set_texture_stage_state(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    f.quad(0, 0, 16, 4, 0xFFFFFFFF);
    // Pixel 8 has u = 0.5, halfway between the texel centres at 0.25 and 0.75. The wide bounds
    // allow for coarse filter weights but shut out both plain texels.
    uint32_t mid = f.px(8, 1) & 0xFF;
    EXPECT_GT(mid, 0x40u);
    EXPECT_LT(mid, 0xC0u);
    // Wrap: u from 0 to 2 repeats; clamp: u beyond 1 keeps the last texel.
    f.dev->set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    // Along the top row u is x / 8, so pixel 9 has u = 1.125. Wrapped, that is 0.125, the black
    // texel; clamped, it stays on the white one.
    TL v[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
               {16, 0, 0.5f, 1, 0xFFFFFFFF, 0, 2, 0},
               {0, 16, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
    f.dev->set_texture_stage_state(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    ASSERT_EQ(f.dev->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), DD_OK);
    EXPECT_EQ(f.px(9, 0), 0u);
    f.dev->set_texture_stage_state(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    ASSERT_EQ(f.dev->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), DD_OK);
    EXPECT_EQ(f.px(9, 0), 0xFFFFFFu);
}

// A texture of 3 texels a side repeats for negative coordinates too: texel i of a row at
// u = (i + 0.5 + 3k) / 3 for any whole k, on the general and the fast paths.
TEST(Raster, NonPowerOfTwoTexturesWrapBelowZero)
{
    const uint32_t texels[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    SurfacePtr across = texture_of(3, 1, {texels[0], texels[1], texels[2]});
    SurfacePtr down = texture_of(1, 3, {texels[0], texels[1], texels[2]});
    for (bool fast : {false, true}) {
        raster_set_fast_paths(fast);
        for (bool vertical : {false, true}) {
            Fixture f(6, 6);
            f.dev->set_texture(0, vertical ? down.get() : across.get());
            f.dev->set_texture_stage_state(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
            // Pixel k of the six has its coordinate at (k - 5.5) / 3: from -11/6 to -1/6.
            const float lo = -2.0f + 1.0f / 6.0f, hi = 1.0f / 6.0f;
            // Only one axis varies while the other rests at 0.5, the middle of the single texel,
            // so columns and rows are checked apart from each other.
            float u0 = vertical ? 0.5f : lo, u1 = vertical ? 0.5f : hi;
            float v0 = vertical ? lo : 0.5f, v1 = vertical ? hi : 0.5f;
            TL v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, u0, v0},
                       {6, 0, 0.5f, 1, 0xFFFFFFFF, 0, u1, v0},
                       {0, 6, 0.5f, 1, 0xFFFFFFFF, 0, u0, v1},
                       {6, 6, 0.5f, 1, 0xFFFFFFFF, 0, u1, v1}};
            uint16_t idx[6] = {0, 1, 2, 1, 2, 3};
            ASSERT_EQ(f.dev->draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 4, idx, 6, 0), DD_OK);
            for (int k = 0; k < 6; ++k) {
                uint32_t got = vertical ? f.px(2, k) : f.px(k, 2);
                // Pixel 1 has u = -1.5, which is texel floor(-4.5) = -5. The C++ remainder of -5
                // by 3 is -2, so a plain remainder is not enough; the right texel is 1.
                EXPECT_EQ(got, texels[k % 3] & 0xFFFFFFu)
                    << "pixel " << k << (vertical ? " down" : " across") << (fast ? " fast" : " general");
            }
        }
    }
    raster_set_fast_paths(true);
}

// A flat-shaded line takes its first vertex's colour all along; a Gouraud line goes from
// one colour to the other.
TEST(Raster, LineShading)
{
    for (bool fast : {false, true}) {
        raster_set_fast_paths(fast);
        Fixture f(16, 16);
        TL line[2] = {{2, 5, 0.5f, 1, 0xFFFF0000, 0, 0, 0}, {10, 5, 0.5f, 1, 0xFF0000FF, 0, 0, 0}};
        f.dev->set_render_state(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
        ASSERT_EQ(f.dev->draw_primitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, line, 2, 0), DD_OK);
        for (int x = 2; x < 10; ++x) EXPECT_EQ(f.px(x, 5), 0xFF0000u) << "flat, pixel " << x;
        f.dev->set_render_state(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
        ASSERT_EQ(f.dev->draw_primitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, line, 2, 0), DD_OK);
        for (int x = 2; x < 10; ++x) {
            // The end at x = 10 has t = 1 but is not drawn, so the last pixel, 9, has t = 0.875
            // and still holds some red, about 32.
            double t = (x - 2) / 8.0;
            EXPECT_NEAR(int(f.px(x, 5) >> 16), 255 * (1 - t), 1.0) << "gouraud red, pixel " << x;
            EXPECT_NEAR(int(f.px(x, 5) & 0xFF), 255 * t, 1.0) << "gouraud blue, pixel " << x;
        }
    }
    raster_set_fast_paths(true);
}

TEST(Raster, LinesAndPoints)
{
    Fixture f(16, 16);
    TL line[2] = {{2, 5, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}, {10, 5, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
    ASSERT_EQ(f.dev->draw_primitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, line, 2, 0), DD_OK);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(f.px(x, 5) != 0, x >= 2 && x < 10) << x; // last pixel left out
    TL vline[2] = {{7, 1, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}, {7, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
    ASSERT_EQ(f.dev->draw_primitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, vline, 2, 0), DD_OK);
    EXPECT_NE(f.px(7, 1), 0u);
    EXPECT_NE(f.px(7, 3), 0u);
    // A vertex with no specular colour and no texture coordinates: five 4-byte fields make the 20
    // bytes that format 0x44 calls for.
    struct P {
        float x, y, z, rhw;
        uint32_t diffuse;
    } pt{12.4f, 13.6f, 0.5f, 1, 0xFF00FF00};
    static_assert(sizeof(P) == 20);
    ASSERT_EQ(f.dev->draw_primitive(D3DPT_POINTLIST, 0x44, &pt, 1, 0), DD_OK);
    // The point goes to the nearest pixel centre: 12.4 becomes 12 and 13.6 becomes 14.
    EXPECT_EQ(f.px(12, 14), 0x00FF00u);
}

TEST(Raster, RejectsBadFormatsAndIndices)
{
    Fixture f(8, 8);
    TL v[3] = {};
    EXPECT_EQ(f.dev->draw_primitive(D3DPT_TRIANGLELIST, 0x142, v, 3, 0), D3DERR_INVALIDVERTEXFORMAT);
    EXPECT_EQ(f.dev->draw_primitive(9, D3DFVF_TLVERTEX, v, 3, 0), D3DERR_INVALIDPRIMITIVETYPE);
    // There are three vertices, so index 7 points past the array. The call has to refuse it before
    // reading that vertex.
    uint16_t idx[3] = {0, 1, 7};
    EXPECT_EQ(f.dev->draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, idx, 3, 0), DDERR_INVALIDPARAMS);
    // The sizes match the vertices used here: 32 bytes with one coordinate set, 40 for TL2 with
    // two, and 20 for the bare point.
    EXPECT_EQ(fvf_vertex_size(0x1C4), 32);
    EXPECT_EQ(fvf_vertex_size(0x2C4), 40);
    EXPECT_EQ(fvf_vertex_size(0x44), 20);
}

TEST(Raster, HugeAndInvalidCoordinatesAreSafe)
{
    auto lit = [](const Fixture& f) {
        int n = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) n += f.px(x, y) != 0;
        return n;
    };
    // A vertex that is not a number: the triangle and the line are dropped. Far past a
    // million pixels: the triangle still covers what it covers, the 8 x 8 target whole;
    // such a line is dropped.
    float nan = std::nanf("");
    // One set of vertices serves two draws, the line taking the first two and the triangle all
    // three. The count in lit is for the triangle, as the line must leave nothing in either case.
    struct Case {
        TL v[3];
        int lit;
        const char* why;
    } cases[] = {
        {{{nan, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
          {8, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
          {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}},
         0,
         "not a number"},
        {{{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
          {1e30f, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
          {0, 1e30f, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}},
         64,
         "far past the limit"},
    };
    for (const Case& c : cases) {
        Fixture f(8, 8);
        // The line goes first, while the target is black, so its pixels cannot be lost among the
        // triangle's. Dropping a primitive still returns DD_OK.
        EXPECT_EQ(f.dev->draw_primitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, c.v, 2, 0), DD_OK) << c.why;
        EXPECT_EQ(lit(f), 0) << c.why;
        EXPECT_EQ(f.dev->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, c.v, 3, 0), DD_OK) << c.why;
        EXPECT_EQ(lit(f), c.lit) << c.why;
    }
    // Large but inside the limit: the triangle covers the whole target in its colour, and a
    // line across the target draws its row and nothing else.
    Fixture f(8, 8);
    // The long edge runs along x + y = 900000, so the target lies well inside. The three colours
    // are equal, and interpolating over such spans must not shift them even by one.
    TL big[3] = {{-1e5f, -1e5f, 0.5f, 1, 0xFF20A040, 0, 0, 0},
                 {1e6f, -1e5f, 0.5f, 1, 0xFF20A040, 0, 0, 0},
                 {-1e5f, 1e6f, 0.5f, 1, 0xFF20A040, 0, 0, 0}};
    ASSERT_EQ(f.dev->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, big, 3, 0), DD_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(f.px(x, y), 0x20A040u) << x << "," << y;
    Fixture g(8, 8);
    // A million pixels long, with only eight of them on the target: the part in view must keep to
    // row 4 from edge to edge.
    TL across[2] = {{-5e5f, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}, {5e5f, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
    ASSERT_EQ(g.dev->draw_primitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, across, 2, 0), DD_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(g.px(x, y), y == 4 ? 0xFFFFFFu : 0u) << x << "," << y;
}

TEST(Raster, Draws565Targets)
{
    Fixture f(8, 8, FORMAT_565);
    f.quad(0, 0, 8, 8, 0xFFFF8040);
    f.dev->flush();
    // Red 0xFF becomes 31, green 0x80 becomes 32 and blue 0x40 becomes 8, packed as 0xF800 +
    // 0x0400 + 0x08. The row is read from memory directly, hence the flush before it.
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(surface_row(f.target.get(), 1))[1], 0xFC08);
    f.additive();
    f.quad(0, 0, 8, 8, 0xFFFFFFFF);
    // Each channel has to stop at its 5 or 6 bit maximum rather than run over into its neighbour,
    // and that maximum must read back as 255.
    EXPECT_EQ(f.px(1, 1), 0xFFFFFFu); // additive on white stays white
}

} // namespace
