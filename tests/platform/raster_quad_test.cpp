// Screen-aligned quads (text, sprites) take their own path through the rasterizer: pairs of
// triangles drawn in one pass. A table of states and quads, drawn with that path and with
// the general path on one thread, must leave the same bytes in target and depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/raster.h"
#include "raster_test_support.h"

using namespace platform;

namespace {

using TL = D3DTLVERTEX;

// The corners' order in the index list: each row is two triangles of corners 0 top left,
// 1 top right, 2 bottom left, 3 bottom right. Both diagonals, both windings, other first
// vertices.
constexpr uint16_t ORDERS[][6] = {
    {0, 1, 2, 1, 2, 3}, // text: the diagonal from top right to bottom left
    {0, 2, 1, 1, 2, 3}, // first triangle wound the other way
    {1, 3, 2, 2, 0, 1}, // starting elsewhere
    {0, 1, 3, 0, 3, 2}, // the other diagonal
    {3, 0, 2, 0, 3, 1}, // the other diagonal, the other way round
    {2, 3, 0, 3, 1, 0},
};
constexpr int ORDER_COUNT = int(sizeof ORDERS / sizeof ORDERS[0]);

struct Quad {
    float x, y, w, h;
};

// Sizes 1x1 up to wider than a 64-pixel chunk, at whole, half and odd sub-pixel places;
// partly off every side of the 256x192 target and of the viewport; sub-pixel and empty.
const Quad QUADS[] = {
    {10, 10, 1, 1},
    {14.5f, 10, 1, 1},
    {20.3f, 10.7f, 1, 1},
    {30, 12, 2, 2},
    {40, 12, 3, 5},
    {50.25f, 12.75f, 7, 11},
    {64, 14, 8, 12},
    {80.5f, 9.5f, 12, 12},
    {100.1f, 8.9f, 17, 6},
    {130, 6, 65, 9},
    {3.0f, 30, 130.5f, 21.25f},
    {-5, 60, 20, 9},
    {245, 62, 20, 9},
    {100, -4, 9, 10},
    {120, 186, 9, 10},
    {-30, -20, 320, 240},
    {150.4f, 70.4f, 0.2f, 0.2f},
    {160, 70, 0.05f, 9},
    {170, 70, 9, 0.05f},
    {60.0f, 100.0f, 5.9375f, 4.0625f},
    {2, 150, 40, 40},
    {230, 2, 40, 40},
    // Rows of one or both triangles longer than a chunk, the diagonal crossing chunk
    // boundaries, odd widths, cut by the target's and the viewport's sides.
    {40.5f, 40.25f, 97, 30},
    {190.5f, 120.5f, 77, 25},
    {-20.25f, 90, 151, 13},
};

// How the attributes vary over a quad: not at all but for the texture coordinates (text,
// sprites), from corner to corner, or from its top row to its bottom row only.
enum Mode { UNIFORM, SLOPED, VERTICAL };
const char* const MODE_NAMES[] = {"uniform", "sloped", "vertical"};

// The quad's four corners with colours, texture coordinates, depths and rhw as `mode` says.
void corners(const Quad& q, int k, Mode mode, TL out[4])
{
    const float xs[2] = {q.x, q.x + q.w}, ys[2] = {q.y, q.y + q.h};
    const uint32_t colours[4] = {0xFFFFFFFFu, 0x80FF8040u, 0x20408020u, 0xC0C0E0FFu};
    for (int c = 0; c < 4; ++c) {
        TL& v = out[c];
        // The corner's index, or its row's; top to bottom, one quad in four varies only its
        // depth, one only its alpha, one only its rhw, one all three.
        const int at = mode == VERTICAL ? c >> 1 : c, kind = mode == VERTICAL ? k % 4 : 3;
        v.sx = xs[c & 1];
        v.sy = ys[c >> 1];
        v.sz = mode == UNIFORM || kind == 1 || kind == 2 ? 0.5f : 0.2f + 0.15f * float(at);
        v.rhw = mode == UNIFORM || kind < 2 ? 0.5f : 1.0f / (1.0f + 0.7f * float(at));
        v.color = mode == UNIFORM || kind == 0 || kind == 2 ? 0xFFC0E0FFu
                  : kind == 1                               ? 0xFFC0E0FFu - 0x50000000u * uint32_t(at)
                                                            : colours[(at + k) & 3];
        v.specular = mode == UNIFORM ? 0x40000000u : 0x20402010u + 0x10203040u * uint32_t(at);
        // A glyph cell with the half-texel offset text uses, or a sprite stretched past the texture.
        v.tu = mode != SLOPED ? (float(k % 16) * 8.0f + float(c & 1) * q.w) / 256.0f + 1.0f / 512
                              : -0.3f + 1.7f * float(c & 1) + 0.1f * float(c >> 1);
        v.tv = mode != SLOPED ? (float(k / 16) * 12.0f + float(c >> 1) * q.h) / 256.0f + 1.0f / 512
                              : 0.2f + 1.3f * float(c >> 1) - 0.05f * float(c & 1);
    }
}

// Every quad in every corner order: all in one call (the path pairs the triangles of a
// call), then one call a quad; then a few lists whose triangle pairs are not quads.
void scene(RasterDevice& dev, Mode mode)
{
    std::vector<TL> v;
    std::vector<uint16_t> idx;
    int k = 0;
    for (const Quad& q : QUADS)
        for (int o = 0; o < ORDER_COUNT; ++o, ++k) {
            TL c[4];
            corners(q, k, mode, c);
            for (int i = 0; i < 6; ++i) idx.push_back(uint16_t(v.size() + ORDERS[o][i]));
            v.insert(v.end(), c, c + 4);
        }
    dev.draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), uint32_t(v.size()), idx.data(),
                               uint32_t(idx.size()), 0);
    for (size_t i = 0; i + 6 <= idx.size(); i += 6 * 7) {
        TL six[6];
        for (int j = 0; j < 6; ++j) six[j] = v[idx[i + size_t(j)]];
        for (TL& t : six) t.sx += 3.0f, t.sy += 1.0f;
        dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, six, 6, 0);
    }
    TL c[4];
    corners({40, 120, 30, 20}, 5, mode, c);
    const TL not_quads[][6] = {
        {c[0], c[1], c[2], c[0], c[2], c[3]}, // sharing a side: they overlap
        {c[0], c[1], c[2], c[0], c[1], c[2]}, // the same triangle twice
        {c[0], c[1], c[2], c[1], c[2], {c[3].sx + 0.5f, c[3].sy, c[3].sz, c[3].rhw, c[3].color, 0, 0, 0}},
        {c[0], c[1], c[2], c[1], c[2], {std::numeric_limits<float>::quiet_NaN(), c[3].sy, 0.5f, 0.5f, 0, 0, 0, 0}},
        {c[0], c[0], c[0], c[1], c[2], c[3]}, // a point, then a triangle
    };
    for (const auto& t : not_quads) dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, t, 6, 0);
    // Quads whose two triangles each have a colour, depth, rhw or texel row of their own: a
    // row's two pieces, drawn together, keep them apart; rows within a chunk, then longer.
    for (int kind = 0; kind < 8; ++kind) {
        if (kind < 4)
            corners({10.5f + 60.0f * float(kind), 160.25f, 37, 20}, kind, mode, c);
        else
            corners({5.5f + 40.0f * float(kind - 4), 52.75f + 9.0f * float(kind - 4), 97, 23}, kind, mode, c);
        TL two[6] = {c[0], c[1], c[2], c[1], c[2], c[3]};
        for (int i = 3; i < 6; ++i) {
            if (kind % 4 == 0) two[i].color ^= 0x00305070u;
            if (kind % 4 == 1) two[i].sz = 0.45f;
            if (kind % 4 == 2) two[i].rhw = 0.75f;
            if (kind % 4 == 3) two[i].tv += 3.0f / 32;
        }
        dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, two, 6, 0);
    }
    // One texel column stretched over the quad (the screens' full-screen fade): every pixel of
    // a row reads the same texels; one row in a chunk, and rows of several chunks.
    for (int wide = 0; wide < 2; ++wide) {
        corners({20.5f, 100.25f + 30.0f * float(wide), wide ? 150.0f : 40.0f, 12}, 9 + wide, mode, c);
        for (TL& t : c) t.tu = c[0].tu;
        const TL two[6] = {c[0], c[1], c[2], c[1], c[2], c[3]};
        dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, two, 6, 0);
    }
    // Sprites drawn smaller than their texture (by 1.4, 1.9 and 2.6 times), one mirrored: eight
    // pixels of a row read from within eight or sixteen texels side by side, or from farther apart.
    const float shrunk[][2] = {{0.05f, 0.9f}, {0.02f, 1.2f}, {0.3f, 1.9f}, {0.95f, 0.1f}};
    for (int s = 0; s < 4; ++s) {
        corners({150.5f, 100.25f + 13.0f * float(s), 40, 11}, 20 + s, mode, c);
        for (int i = 0; i < 4; ++i) c[i].tu = shrunk[s][i & 1];
        const TL two[6] = {c[0], c[1], c[2], c[1], c[2], c[3]};
        dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, two, 6, 0);
    }
    // Texture coordinates that run past the sampler's limit partway along the rows, either way.
    for (int s = 0; s < 2; ++s) {
        corners({20.5f, 20.25f + 10.0f * float(s), 150, 9}, 30 + s, mode, c);
        const float sign = s ? -1.0f : 1.0f;
        for (int i = 0; i < 4; ++i) c[i].tu = sign * (i & 1 ? 1.7e6f : 1.5e6f);
        const TL two[6] = {c[0], c[1], c[2], c[1], c[2], c[3]};
        dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, two, 6, 0);
    }
    // An odd count: the last triangle has no partner.
    dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, not_quads[0], 3, 0);
}

using Case = StateCase;

std::vector<Case> cases()
{
    const auto blend = blend_states;
    auto both = [](std::function<void(RasterDevice&)> a, std::function<void(RasterDevice&)> b) {
        return [a, b](RasterDevice& d) { a(d), b(d); };
    };
    auto state = [](uint32_t s, uint32_t v) { return [s, v](RasterDevice& d) { d.set_render_state(s, v); }; };
    auto stage = [](uint32_t t, uint32_t v) { return [t, v](RasterDevice& d) { d.set_texture_stage_state(0, t, v); }; };
    const auto additive = blend(D3DBLEND_ONE, D3DBLEND_ONE), alpha = blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    const auto dither = state(D3DRENDERSTATE_DITHERENABLE, 1), key = state(D3DRENDERSTATE_COLORKEYENABLE, 1);
    const auto bilinear = stage(D3DTSS_MAGFILTER, D3DTFG_LINEAR), clamp = stage(D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    const auto depth = both(state(D3DRENDERSTATE_ZENABLE, 1), state(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS));
    std::vector<Case> c;
    c.push_back({"replace", [](RasterDevice&) {}});
    c.push_back({"text", both(both(alpha, key), clamp)});
    c.push_back({"text-additive", both(both(additive, key), clamp)});
    // Keyed-out texels add nothing either way: only the depths they must not write show them.
    c.push_back({"text-additive-depth", both(both(both(additive, key), bilinear), both(depth, dither))});
    c.push_back({"sprite-additive-bilinear", both(additive, bilinear)});
    c.push_back({"sprite-additive-bilinear-dither", both(both(additive, bilinear), dither)});
    // Mixed by the texels' alpha: the additive quads above leave the target white where the
    // large quads cover it, whatever the texels.
    c.push_back({"sprite-alpha-bilinear", both(alpha, bilinear)});
    c.push_back({"alpha-dither", both(alpha, dither)});
    c.push_back({"modulatealpha", both(alpha, state(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA))});
    c.push_back(
        {"decal-clamp-bilinear", both(both(state(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL), clamp), bilinear)});
    c.push_back(
        {"selectdiffuse", both(stage(D3DTSS_COLOROP, D3DTOP_SELECTARG2), stage(D3DTSS_ALPHAOP, D3DTOP_MODULATE))});
    c.push_back({"alphatest",
                 both(both(state(D3DRENDERSTATE_ALPHATESTENABLE, 1), state(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER)),
                      state(D3DRENDERSTATE_ALPHAREF, 100))});
    c.push_back({"depth-additive", both(depth, additive)});
    c.push_back({"depth-reset", both(both(additive, state(D3DRENDERSTATE_ZENABLE, 1)),
                                     state(D3DRENDERSTATE_ZFUNC, D3DCMP_GREATEREQUAL))});
    c.push_back({"flat-fog-specular",
                 both(both(state(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT), state(D3DRENDERSTATE_FOGENABLE, 1)),
                      state(D3DRENDERSTATE_SPECULARENABLE, 1))});
    // Sprites: the texture's colour times the diffuse, the diffuse's alpha; depth tested, not written.
    const auto diffuse_alpha = both(stage(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2), stage(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE));
    c.push_back({"sprite-depth-nowrite", both(both(both(additive, bilinear), diffuse_alpha),
                                              both(depth, state(D3DRENDERSTATE_ZWRITEENABLE, 0)))});
    c.push_back({"sprite-alpha-diffuse", both(alpha, diffuse_alpha)});
    c.push_back({"alpha-disabled", both(alpha, stage(D3DTSS_ALPHAOP, D3DTOP_DISABLE))});
    c.push_back({"alpha-texture-twice",
                 both(both(alpha, stage(D3DTSS_ALPHAOP, D3DTOP_MODULATE)), stage(D3DTSS_ALPHAARG2, D3DTA_TEXTURE))});
    for (uint32_t f = D3DCMP_NEVER; f <= D3DCMP_ALWAYS; ++f)
        c.push_back({"depth-function-" + std::to_string(f),
                     both(both(additive, state(D3DRENDERSTATE_ZENABLE, 1)), state(D3DRENDERSTATE_ZFUNC, f))});
    c.push_back({"cull-ccw", state(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW)});
    c.push_back({"cull-cw-dither", both(state(D3DRENDERSTATE_CULLMODE, D3DCULL_CW), dither)});
    c.push_back({"untextured-alpha", both(alpha, [](RasterDevice& d) { d.set_texture(0, nullptr); })});
    return c;
}

struct Result {
    std::vector<uint8_t> pixels, depth;
};

// Viewports clipping on every side, and the whole target.
const Rect VIEWPORTS[] = {{0, 0, 256, 192}, {5, 3, 246, 187}};

Result render(const Case& c, PixelFormat target, Mode mode, const Rect& vp, bool quad_path, int threads,
              bool avx2 = true)
{
    raster_set_fast_paths(quad_path);
    raster_set_avx2(avx2);
    raster_set_thread_count(threads);
    NoisyTarget surfaces(target);
    SurfacePtr &back = surfaces.back, &z = surfaces.z;
    std::vector<uint32_t> texels(64 * 32);
    for (size_t i = 0; i < texels.size(); ++i) {
        const uint32_t h = uint32_t(i) * 2654435761u;
        texels[i] = i % 7 == 0 ? (h & 0xFF000000u) : h; // black texels, for the colour key
    }
    SurfacePtr tex(surface_create(64, 32, FORMAT_8888));
    surface_write_argb(tex.get(), 0, 0, 64, 32, texels.data(), 64);
    RasterDevice dev(back.get(), z.get());
    dev.clear(D3DCLEAR_ZBUFFER, nullptr, 0, 0, 0.5f); // the depth of the uniform quads: equal depths count
    dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    dev.set_viewport(vp.left, vp.top, vp.right - vp.left, vp.bottom - vp.top);
    dev.set_texture(0, tex.get());
    c.states(dev);
    scene(dev, mode);
    dev.flush();
    return {back->pixels, z->pixels};
}

TEST(RasterQuads, SameBytesAsTheGeneralPathOnAnyNumberOfThreads)
{
    FastPathsOn restore;
    for (const Case& c : cases())
        for (PixelFormat f : {FORMAT_565, FORMAT_555, FORMAT_X888})
            for (Mode mode : {UNIFORM, SLOPED, VERTICAL})
                for (const Rect& vp : VIEWPORTS) {
                    const Result general = render(c, f, mode, vp, false, 1);
                    // Threads 0: one thread with the baseline build (where the AVX2 one is the default).
                    for (int threads : {1, 2, 8, 0}) {
                        if (threads == 2 && f.bits == 32) continue; // one 16-bit target is enough
                        SCOPED_TRACE(c.name + " bits " + std::to_string(f.bits) + " " + MODE_NAMES[mode] +
                                     " viewport " + std::to_string(vp.left) + " threads " + std::to_string(threads));
                        const Result quads = render(c, f, mode, vp, true, std::max(threads, 1), threads != 0);
                        EXPECT_TRUE(quads.pixels == general.pixels);
                        EXPECT_TRUE(quads.depth == general.depth);
                    }
                }
}

// Sprites over textures of few texels a row (odd counts too, and fewer than a register
// holds), from the row's first texel, wrapping round it, magnified and shrunk up to four
// times, on one texel row and between two: the quad path's rows against the general path's.
TEST(RasterQuads, SpritesAtTheTexelRowsEndsAsTheGeneralPath)
{
    FastPathsOn restore;
    const int widths[] = {5, 7, 9, 16, 17, 64};
    // Texels a pixel (negative: mirrored) and pixels a row: one chunk, the pair path's, several chunks.
    const float ratios[] = {0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, -1.5f};
    const float lengths[] = {9, 24, 77, 150};
    // Where the first pixel's texel place starts: at the first texel's centre, between the last and
    // the first (wrapping, or clamped to the first), and at a third of the way past the first.
    const float starts[] = {0.5f, 0.0f, 0.25f};
    const auto additive = blend_states(D3DBLEND_ONE, D3DBLEND_ONE);
    const auto alpha = blend_states(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    const Case states[] = {{"additive", additive}, {"alpha", alpha}, {"replace", [](RasterDevice&) {}}};
    for (const int width : widths)
        for (const bool clamp : {false, true})
            for (const bool two_rows : {false, true})
                for (const float start : starts) {
                    // A 4-texel-high texture; one row: every pixel's v on the second row's centre.
                    std::vector<uint32_t> texels(size_t(width) * 4);
                    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint32_t(i + 1) * 2654435761u;
                    SurfacePtr tex(surface_create(width, 4, FORMAT_8888));
                    surface_write_argb(tex.get(), 0, 0, width, 4, texels.data(), width);
                    std::vector<TL> v;
                    float y = 1.0f;
                    for (const float ratio : ratios)
                        for (const float length : lengths) {
                            TL c[4];
                            for (int k = 0; k < 4; ++k) {
                                c[k] = {};
                                c[k].sx = 3.0f + length * float(k & 1);
                                c[k].sy = y + 4.0f * float(k >> 1);
                                c[k].sz = 0.5f, c[k].rhw = 0.5f, c[k].color = 0xC0E0C0FFu;
                                c[k].tu = (start + ratio * length * float(k & 1)) / float(width);
                                c[k].tv = two_rows ? 0.2f + 0.6f * float(k >> 1) : 1.5f / 4.0f;
                            }
                            const TL two[6] = {c[0], c[1], c[2], c[1], c[2], c[3]};
                            v.insert(v.end(), two, two + 6);
                            y += 5.0f;
                        }
                    for (const Case& st : states)
                        for (PixelFormat f : {FORMAT_565, FORMAT_X888}) {
                            SCOPED_TRACE(st.name + " bits " + std::to_string(f.bits) + " width " +
                                         std::to_string(width) + (clamp ? " clamp" : " wrap") +
                                         (two_rows ? " two rows" : " one row") + " start " + std::to_string(start));
                            auto render = [&](bool quad_path) {
                                raster_set_fast_paths(quad_path);
                                raster_set_thread_count(1);
                                NoisyTarget target(f);
                                RasterDevice dev(target.back.get(), nullptr);
                                dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
                                dev.set_texture(0, tex.get());
                                dev.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
                                if (clamp) dev.set_texture_stage_state(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
                                st.states(dev);
                                dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), uint32_t(v.size()), 0);
                                dev.flush();
                                return target.back->pixels;
                            };
                            const std::vector<uint8_t> general = render(false), quads = render(true);
                            ASSERT_EQ(quads.size(), general.size());
                            if (st.name == "replace" && f.bits == 32 && width == 64 && !two_rows && start == 0.5f) {
                                // A texel a pixel from the first texel's centre on the second texel row:
                                // pixel k of the sprite (ratio 1, 9 pixels; rows 41-44 from x 3) is texel
                                // k of that row times the diffuse (0xE0, 0xC0, 0xFF).
                                auto times = [](uint32_t t, int shift, int d) {
                                    const int x = int((t >> shift) & 0xFF) * d + 128;
                                    return uint32_t((x + (x >> 8)) >> 8) << shift;
                                };
                                for (int k = 0; k < 9; ++k) {
                                    const uint32_t t = texels[size_t(width) + size_t(k)];
                                    const uint32_t want = times(t, 16, 0xE0) | times(t, 8, 0xC0) | times(t, 0, 0xFF);
                                    uint32_t got;
                                    std::memcpy(&got, quads.data() + 42 * (quads.size() / 192) + size_t(3 + k) * 4, 4);
                                    EXPECT_EQ(got & 0xFFFFFFu, want) << "pixel " << k;
                                }
                            }
                            // The first row that differs names the sprite (five rows each, from row 1).
                            const size_t pitch = quads.size() / 192;
                            for (size_t at = 0; at < quads.size(); ++at)
                                if (quads[at] != general[at]) {
                                    const size_t row = at / pitch;
                                    const size_t sprite = (row - 1) / 5;
                                    ADD_FAILURE() << "row " << row << " x " << (at % pitch) / (f.bits / 8) << " ratio "
                                                  << ratios[sprite / 4] << " length " << lengths[sprite % 4];
                                    break;
                                }
                        }
                }
}

// Rows longer than a chunk show their texels where they fall: a sprite 160 pixels wide over a
// texture of pairs of red, green, blue and white columns, added or blended opaque onto black
// without dither, point-sampled and bilinear, either diagonal: pixels inside each colour's
// stretch (the green one across the left piece's first chunk boundary) are that colour,
// pixels beside the sprite stay black.
TEST(RasterQuads, WideSpriteRowsShowTheirTexelsWhereTheyFall)
{
    FastPathsOn restore;
    constexpr uint32_t COLOURS[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    constexpr uint16_t PACKED[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    std::vector<uint32_t> texels(16);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = COLOURS[(i % 8) / 2];
    SurfacePtr tex(surface_create(8, 2, FORMAT_8888));
    surface_write_argb(tex.get(), 0, 0, 8, 2, texels.data(), 8);
    // Pixels 10..169 (u 20 pixels a texel from x 9.5): each stretch between its pair's texel
    // centres, which bilinear mixes with nothing else.
    const int inside[4][2] = {{12, 35}, {62, 77}, {102, 117}, {142, 167}};
    for (bool linear : {false, true})
        for (bool added : {true, false})
            for (int order : {0, 3})
                for (int threads : {1, 2, 8, 0}) {
                    SCOPED_TRACE(std::string(linear ? "bilinear" : "point") + (added ? " added" : " alpha") +
                                 " order " + std::to_string(order) + " threads " + std::to_string(threads));
                    raster_set_fast_paths(true);
                    raster_set_avx2(threads != 0);
                    raster_set_thread_count(std::max(threads, 1));
                    SurfacePtr back(surface_create(256, 192, FORMAT_565));
                    const std::vector<uint32_t> black(256 * 192, 0);
                    surface_write_argb(back.get(), 0, 0, 256, 192, black.data(), 256);
                    RasterDevice dev(back.get(), nullptr);
                    dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
                    dev.set_texture(0, tex.get());
                    dev.set_texture_stage_state(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
                    if (linear) dev.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
                    blend_states(added ? D3DBLEND_ONE : D3DBLEND_SRCALPHA, added ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA)(dev);
                    const float x0 = 9.5f, x1 = 169.5f, y0 = 39.5f, y1 = 53.5f; // rows 40..53
                    const TL corners[4] = {{x0, y0, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0.0f, 0.25f},
                                           {x1, y0, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 1.0f, 0.25f},
                                           {x0, y1, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0.0f, 0.25f},
                                           {x1, y1, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 1.0f, 0.25f}};
                    TL two[6];
                    for (int i = 0; i < 6; ++i) two[i] = corners[ORDERS[order][i]];
                    dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, two, 6, 0);
                    dev.flush();
                    const size_t pitch = back->pixels.size() / 192;
                    auto pixel = [&](int x, int y) {
                        uint16_t v;
                        std::memcpy(&v, back->pixels.data() + size_t(y) * pitch + size_t(x) * 2, 2);
                        return v;
                    };
                    for (int y = 40; y <= 53; ++y) {
                        for (int c = 0; c < 4; ++c)
                            for (int x : inside[c]) EXPECT_EQ(pixel(x, y), PACKED[c]) << "x " << x << " y " << y;
                        EXPECT_EQ(pixel(9, y), 0) << "y " << y;
                        EXPECT_EQ(pixel(170, y), 0) << "y " << y;
                    }
                    EXPECT_EQ(pixel(80, 39), 0);
                    EXPECT_EQ(pixel(80, 54), 0);
                }
}

// The comparison means something only if the quads draw: each order covers its rectangle.
TEST(RasterQuads, EveryCornerOrderCoversTheRectangleOnce)
{
    FastPathsOn restore;
    for (int o = 0; o < ORDER_COUNT; ++o) {
        SCOPED_TRACE("order " + std::to_string(o));
        SurfacePtr back(surface_create(32, 32, FORMAT_X888));
        RasterDevice dev(back.get(), nullptr);
        dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        dev.set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        dev.set_render_state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        dev.set_render_state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        TL c[4];
        corners({4.5f, 6.5f, 20, 10}, 0, UNIFORM, c);
        for (TL& v : c) v.color = 0xFF101010u;
        uint16_t idx[6];
        for (int i = 0; i < 6; ++i) idx[i] = ORDERS[o][i];
        dev.set_texture(0, nullptr);
        dev.draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, c, 4, idx, 6, 0);
        dev.flush();
        int covered = 0, twice = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                uint32_t px = 0;
                std::memcpy(&px, back->pixels.data() + size_t(y) * size_t(back->pitch) + size_t(x) * 4, 4);
                covered += (px & 0xFF) != 0;
                twice += (px & 0xFF) > 0x10;
                const bool inside = x >= 5 && x < 25 && y >= 7 && y < 17;
                EXPECT_EQ((px & 0xFF) != 0, inside) << x << "," << y;
            }
        EXPECT_EQ(covered, 200);
        EXPECT_EQ(twice, 0);
    }
}

} // namespace

// Sprites whose black texels leave the target as it is (added with no depth to write, or
// keyed out) pass over the black ends of their rows: a glow over a 32x16 texture, black but
// for a disc, two fully black rows at top and bottom and a lone texel at a row's end (whose
// neighbour wraps round), drawn stretched, shrunk, off the texture's edges and wrapping; then
// the texture changed and the same drawn again. The quad path's bytes are the general path's,
// and so are those of the states where black still counts (depth written, alpha not keyed).
TEST(RasterQuads, SpritesOverBlackEndsAsTheGeneralPath)
{
    FastPathsOn restore;
    auto glow = [](float cx) {
        std::vector<uint32_t> texels(32 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const float dx = (float(x) - cx) / 9.0f, dy = (float(y) - 7.5f) / 5.5f;
                const bool lit = y >= 2 && y < 14 && dx * dx + dy * dy < 1.0f;
                // Black with some alpha: where black counts, an alpha blend darkens by it.
                texels[size_t(y) * 32 + size_t(x)] = lit ? 0xC0000000u | uint32_t(x * 8) << 16 | uint32_t(y * 16) << 8 | 0x60u
                                                         : 0x80000000u;
            }
        texels[8 * 32 + 31] = 0xFF30F020u; // the right end of row 8, beside column 0 when wrapping
        return texels;
    };
    struct Sprite {
        float x, y, w, h, u0, u1, v0, v1;
    };
    const Sprite sprites[] = {
        {4.5f, 3.25f, 230, 60, 0.0f, 1.0f, 0.0f, 1.0f},     // stretched: rows wider than a chunk
        {10.0f, 70.5f, 48, 30, 0.0f, 1.0f, 0.0f, 1.0f},     // rows of one chunk, both triangles
        {70.25f, 72.0f, 9, 7, 0.0f, 1.0f, 0.0f, 1.0f},      // shrunk
        {90.0f, 70.0f, 150, 40, -0.4f, 1.3f, -0.2f, 1.1f},  // off the texture's edges: wrapped or clamped
        {20.0f, 120.0f, 200, 50, 0.9f, 1.1f, 0.45f, 0.6f},  // the row end's texel and its wrapped neighbour
        {5.0f, 175.0f, 120, 12, 1.0f, 0.0f, 1.0f, 0.0f},    // mirrored
    };
    std::vector<TL> v;
    for (const Sprite& s : sprites) {
        TL c[4];
        for (int k = 0; k < 4; ++k) {
            c[k] = {};
            c[k].sx = s.x + s.w * float(k & 1), c[k].sy = s.y + s.h * float(k >> 1);
            c[k].sz = 0.4f, c[k].rhw = 0.5f, c[k].color = 0xA0F0D0B0u;
            c[k].tu = k & 1 ? s.u1 : s.u0, c[k].tv = k >> 1 ? s.v1 : s.v0;
        }
        const TL two[6] = {c[0], c[1], c[2], c[1], c[2], c[3]};
        v.insert(v.end(), two, two + 6);
    }
    const auto additive = blend_states(D3DBLEND_ONE, D3DBLEND_ONE);
    const auto alpha = blend_states(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    auto depth = [](uint32_t write) {
        return [write](RasterDevice& d) {
            d.set_render_state(D3DRENDERSTATE_ZENABLE, 1);
            d.set_render_state(D3DRENDERSTATE_ZWRITEENABLE, write);
        };
    };
    auto both = [](auto a, auto b) { return [a, b](RasterDevice& d) { a(d), b(d); }; };
    const auto key = [](RasterDevice& d) { d.set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1); };
    const StateCase states[] = {
        {"added, depth tested", both(additive, depth(0))},
        {"added", additive},
        {"added, depth written: black counts", both(additive, depth(1))},
        {"alpha keyed", both(alpha, key)},
        {"alpha keyed, depth written", both(both(alpha, key), depth(1))},
        {"alpha: black counts", alpha},
    };
    SurfacePtr tex(surface_create(32, 16, FORMAT_8888));
    for (const StateCase& st : states)
        for (bool linear : {true, false})
            for (bool clamp : {false, true})
                for (bool dither : {false, true}) {
                    auto render = [&](bool quad_path, int threads) {
                        raster_set_fast_paths(quad_path);
                        raster_set_thread_count(threads);
                        NoisyTarget target(FORMAT_565);
                        RasterDevice dev(target.back.get(), target.z.get());
                        dev.clear(D3DCLEAR_ZBUFFER, nullptr, 0, 0, 0.6f);
                        dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
                        dev.set_render_state(D3DRENDERSTATE_DITHERENABLE, dither);
                        dev.set_texture(0, tex.get());
                        if (linear) dev.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
                        if (clamp) dev.set_texture_stage_state(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
                        st.states(dev);
                        for (float cx : {15.5f, 23.0f}) { // the disc moved between two draws
                            const std::vector<uint32_t> texels = glow(cx);
                            surface_write_argb(tex.get(), 0, 0, 32, 16, texels.data(), 32);
                            dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), uint32_t(v.size()), 0);
                        }
                        dev.flush();
                        return Result{target.back->pixels, target.z->pixels};
                    };
                    const Result general = render(false, 1);
                    if (std::string(st.name) == "added" && !linear && !clamp && !dither) {
                        // What is drawn where: the second sprite's top rows read only black and
                        // leave the target as it was; its disc adds colour, no channel darker.
                        const NoisyTarget before(FORMAT_565);
                        const auto* was = reinterpret_cast<const uint16_t*>(before.back->pixels.data());
                        const auto* now = reinterpret_cast<const uint16_t*>(general.pixels.data());
                        const int row = before.back->pitch / 2;
                        for (int x = 12; x < 56; ++x) EXPECT_EQ(now[71 * row + x], was[71 * row + x]) << "x " << x;
                        const uint16_t a = was[84 * row + 39], b = now[84 * row + 39];
                        EXPECT_NE(a, b) << "nothing added at the disc";
                        EXPECT_GE(b >> 11, a >> 11);
                        EXPECT_GE((b >> 5) & 63, (a >> 5) & 63);
                        EXPECT_GE(b & 31, a & 31);
                    }
                    for (int threads : {1, 8}) {
                        SCOPED_TRACE(st.name + (linear ? " bilinear" : " point") + (clamp ? " clamp" : " wrap") +
                                     (dither ? " dither" : "") + " threads " + std::to_string(threads));
                        const Result quads = render(true, threads);
                        EXPECT_TRUE(quads.pixels == general.pixels);
                        EXPECT_TRUE(quads.depth == general.depth);
                    }
                }
}
