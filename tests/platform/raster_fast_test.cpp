// The fast paths of the rasterizer against its general path: a table of draw calls made
// twice, with and without fast paths, must leave the same bytes in target and depth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/raster.h"
#include "../../bench/raster_workloads.h"
#include "raster_test_support.h"

using namespace platform;

namespace {

using TL = D3DTLVERTEX;

SurfacePtr pattern_texture(int w, int h, PixelFormat f)
{
    std::vector<uint32_t> argb(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = uint32_t(x * 37 + y * 101) * 2654435761u;
            // Every fifth texel black, for the colour key; alpha from the hash.
            argb[size_t(y) * size_t(w) + size_t(x)] = (x + 2 * y) % 5 == 0 ? (v & 0xFF000000u) : v;
        }
    SurfacePtr t(surface_create(w, h, f));
    surface_write_argb(t.get(), 0, 0, w, h, argb.data(), w);
    return t;
}

void quad(RasterDevice& dev, float x, float y, float w, float h, uint32_t c0, uint32_t c1, float u0, float v0, float u1,
          float v1, float z = 0.5f, float rhw = 0.5f)
{
    // Specular colours and fog factors (their alpha) that differ at the corners.
    TL v[4] = {{x, y, z, rhw, c0, 0x20402010u, u0, v0},
               {x + w, y, z, rhw, c1, 0xF0103050u, u1, v0},
               {x, y + h, z, rhw, c1, 0x90605040u, u0, v1},
               {x + w, y + h, z, rhw, c0, 0x20402010u, u1, v1}};
    uint16_t idx[6] = {0, 1, 2, 1, 2, 3};
    dev.draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 4, idx, 6, 0x18);
}

// Quads of many sizes and positions, glyph-like runs, perspective triangles, lines, points.
void scene(RasterDevice& dev)
{
    const float sizes[][2] = {{1, 1}, {2, 3}, {3, 7}, {8, 12}, {17, 5}, {63, 2}, {64, 9}, {65, 4}, {130, 20}};
    float x = -7.0f, y = -5.0f;
    for (const auto& s : sizes) {
        quad(dev, x, y, s[0], s[1], 0xFFFFFFFFu, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f);
        quad(dev, x + 0.25f, y + 30.5f, s[0] + 0.5f, s[1], 0x80FF8040u, 0x20408020u, 0.1f, 0.2f, 2.3f, 1.7f, 0.3f);
        x += s[0] * 0.6f + 11.0f;
        y += 7.0f;
    }
    // A line of glyph cells with the half-texel offset text uses.
    for (int g = 0; g < 30; ++g) {
        float ul = float((g % 16) * 8) / 256.0f + 1.0f / 512, vt = float((g / 16) * 12) / 256.0f + 1.0f / 512;
        quad(dev, 5.0f + 7.0f * float(g), 150.0f, 7.0f, 11.0f, 0xFFC0E0FFu, 0xFFC0E0FFu, ul, vt, ul + 7.0f / 256,
             vt + 11.0f / 256, 0.2f);
    }
    // Clipped at every side of the viewport, and larger than it.
    quad(dev, -40.0f, 100.0f, 80.0f, 30.0f, 0xFFFFFFFFu, 0xFF808080u, 0, 0, 1, 1, 0.4f);
    quad(dev, 230.0f, 180.0f, 60.0f, 60.0f, 0xFF80FFFFu, 0xFFFFFF80u, 0, 0, 3, 3, 0.6f);
    quad(dev, -10.0f, -10.0f, 300.0f, 220.0f, 0x60FFFFFFu, 0x60FFFFFFu, -0.5f, -0.5f, 1.5f, 1.5f, 0.7f);
    // Varying rhw: the perspective path.
    TL t[3] = {{10, 170, 0.1f, 1.0f, 0xFFFF0000u, 0, 0, 0},
               {200, 175, 0.9f, 0.1f, 0xFF00FF00u, 0, 2.0f, 0},
               {40, 235, 0.5f, 0.5f, 0xFF0000FFu, 0, 0, 1.5f}};
    dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, t, 3, 0x18);
    // Large triangles of every attribute varying, at fractions of a pixel: rows of many
    // chunks, each from its own start values.
    for (int k = 0; k < 6; ++k) {
        const float f = float(k);
        TL big[3] = {{-20.0f + 9.3f * f, 12.7f + 3.1f * f, 0.05f + 0.1f * f, 0.9f - 0.1f * f, 0xF0FF2010u,
                      0x30405060u + uint32_t(k), 0.1f * f, 0.3f},
                     {262.4f - 7.9f * f, 30.2f + 11.3f * f, 0.8f - 0.05f * f, 0.15f + 0.05f * f, 0x4010F0A0u,
                      0xC0102030u, 6.7f - 0.4f * f, 0.9f + 0.2f * f},
                     {70.6f + 21.7f * f, 201.3f - 5.9f * f, 0.35f + 0.07f * f, 0.6f, 0xA080FF40u, 0x70A0C0E0u, 1.3f + f,
                      5.1f - 0.3f * f}};
        dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, big, 3, 0x18);
    }
    // Black: with additive blending only the depths count (the frame's depth reset).
    quad(dev, 20.0f, 40.0f, 150.0f, 90.0f, 0xFF000000u, 0x80000000u, 0, 0, 1, 1, 0.45f);
    TL k[3] = {{15, 60, 0.2f, 0.9f, 0xFF000000u, 0, 0, 0},
               {230, 90, 0.8f, 0.2f, 0xFF000000u, 0, 1, 0},
               {60, 170, 0.6f, 0.4f, 0xFF000000u, 0, 0, 1}};
    dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, k, 3, 0x18);
    TL l[4] = {{3, 3, 0.5f, 0.5f, 0xFFFFFFFFu, 0, 0, 0},
               {250, 190, 0.5f, 0.5f, 0xFF102030u, 0, 1, 1},
               {20, 200, 0.2f, 0.5f, 0xFFFF00FFu, 0, 0.5f, 0.5f},
               {120, 9, 0.2f, 0.5f, 0xFFFFFF00u, 0, 0.9f, 0.1f}};
    dev.draw_primitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, l, 4, 0x18);
    dev.draw_primitive(D3DPT_POINTLIST, D3DFVF_TLVERTEX, l, 4, 0x18);
}

using Case = StateCase;

std::vector<Case> cases()
{
    const auto blend = blend_states;
    std::vector<Case> c;
    c.push_back({"replace", [](RasterDevice&) {}});
    c.push_back({"additive", blend(D3DBLEND_ONE, D3DBLEND_ONE)});
    c.push_back({"alpha", blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)});
    c.push_back({"invalpha", blend(D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA)});
    c.push_back({"darken", blend(D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR)});
    c.push_back({"multiply", blend(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR)});
    c.push_back({"colourkey", [](RasterDevice& d) { d.set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1); }});
    c.push_back({"text", [blend](RasterDevice& d) {
                     blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)(d);
                     d.set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1);
                 }});
    c.push_back({"modulatealpha", [blend](RasterDevice& d) {
                     blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)(d);
                     d.set_render_state(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA);
                 }});
    c.push_back({"additive-modulatealpha", [blend](RasterDevice& d) {
                     blend(D3DBLEND_ONE, D3DBLEND_ONE)(d);
                     d.set_render_state(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA);
                 }});
    c.push_back({"alphatest", [](RasterDevice& d) {
                     d.set_render_state(D3DRENDERSTATE_ALPHATESTENABLE, 1);
                     d.set_render_state(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER);
                     d.set_render_state(D3DRENDERSTATE_ALPHAREF, 100);
                 }});
    c.push_back({"bilinear", [](RasterDevice& d) { d.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR); }});
    c.push_back({"clamp", [](RasterDevice& d) {
                     d.set_texture_stage_state(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
                     d.set_texture_stage_state(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
                 }});
    c.push_back({"depth", [](RasterDevice& d) {
                     d.set_render_state(D3DRENDERSTATE_ZENABLE, 1);
                     d.set_render_state(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
                 }});
    c.push_back({"depth-additive-nowrite", [blend](RasterDevice& d) {
                     blend(D3DBLEND_ONE, D3DBLEND_ONE)(d);
                     d.set_render_state(D3DRENDERSTATE_ZENABLE, 1);
                     d.set_render_state(D3DRENDERSTATE_ZWRITEENABLE, 0);
                     d.set_render_state(D3DRENDERSTATE_ZFUNC, D3DCMP_GREATEREQUAL);
                 }});
    c.push_back({"depth-reset", [blend](RasterDevice& d) {
                     blend(D3DBLEND_ONE, D3DBLEND_ONE)(d);
                     d.set_render_state(D3DRENDERSTATE_ZENABLE, 1);
                     d.set_render_state(D3DRENDERSTATE_ZFUNC, D3DCMP_GREATEREQUAL);
                 }});
    c.push_back({"flat", [](RasterDevice& d) { d.set_render_state(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT); }});
    c.push_back({"untextured", [](RasterDevice& d) { d.set_texture(0, nullptr); }});
    c.push_back({"selectdiffuse", [](RasterDevice& d) {
                     d.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
                     d.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
                 }});
    c.push_back({"selecttexture", [blend](RasterDevice& d) {
                     blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)(d);
                     d.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                     d.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
                 }});
    c.push_back({"fog", [](RasterDevice& d) {
                     d.set_render_state(D3DRENDERSTATE_FOGENABLE, 1);
                     d.set_render_state(D3DRENDERSTATE_FOGCOLOR, 0x00336699u);
                 }});
    c.push_back({"specular-fog-additive-depth", [blend](RasterDevice& d) {
                     blend(D3DBLEND_ONE, D3DBLEND_ONE)(d);
                     d.set_render_state(D3DRENDERSTATE_SPECULARENABLE, 1);
                     d.set_render_state(D3DRENDERSTATE_FOGENABLE, 1);
                     d.set_render_state(D3DRENDERSTATE_FOGCOLOR, 0x00C08040u);
                     d.set_render_state(D3DRENDERSTATE_ZENABLE, 1);
                 }});
    c.push_back({"nostages", [](RasterDevice& d) { d.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_DISABLE); }});
    return c;
}

struct Result {
    std::vector<uint8_t> pixels, depth;
};

Result render(const Case& c, PixelFormat target, int tex_w, int tex_h, bool fast, int threads = 1)
{
    raster_set_fast_paths(fast);
    raster_set_thread_count(threads);
    NoisyTarget surfaces(target);
    SurfacePtr &back = surfaces.back, &z = surfaces.z;
    SurfacePtr tex = pattern_texture(tex_w, tex_h, FORMAT_8888);
    RasterDevice dev(back.get(), z.get());
    dev.clear(D3DCLEAR_ZBUFFER, nullptr, 0, 0, 0.55f);
    dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    dev.set_viewport(3, 2, 240, 180);
    dev.set_texture(0, tex.get());
    c.states(dev);
    scene(dev);
    dev.flush();
    return {back->pixels, z->pixels};
}

TEST(RasterFastPaths, SameBytesAsTheGeneralPath)
{
    FastPathsOn restore;
    const PixelFormat targets[] = {FORMAT_565, FORMAT_555, FORMAT_X888};
    // Narrow and small textures too: magnified, a span's pixels share their texels and reach
    // the last column and row.
    const int tex_sizes[][2] = {{256, 256}, {64, 32}, {24, 40}, {4, 4}, {16, 8}};
    for (const Case& c : cases())
        for (PixelFormat f : targets)
            for (const auto& ts : tex_sizes) {
                SCOPED_TRACE(c.name + " bits " + std::to_string(f.bits) + " texture " + std::to_string(ts[0]) + "x" +
                             std::to_string(ts[1]));
                Result fast = render(c, f, ts[0], ts[1], true);
                Result general = render(c, f, ts[0], ts[1], false);
                EXPECT_TRUE(fast.pixels == general.pixels);
                EXPECT_TRUE(fast.depth == general.depth);
            }
}

// Raster workers own stripes of rows; whatever their number, both paths leave the bytes of
// the general path drawn on one thread.
TEST(RasterFastPaths, SameBytesWithAnyNumberOfWorkers)
{
    FastPathsOn restore;
    for (const Case& c : cases()) {
        const Result reference = render(c, FORMAT_565, 64, 32, false, 1);
        for (int threads : {2, 3, 8})
            for (bool fast : {true, false}) {
                SCOPED_TRACE(c.name + " threads " + std::to_string(threads) + (fast ? " fast" : " general"));
                Result r = render(c, FORMAT_565, 64, 32, fast, threads);
                EXPECT_TRUE(r.pixels == reference.pixels);
                EXPECT_TRUE(r.depth == reference.depth);
            }
    }
}

// The comparison means something only if the scene draws: guard against an empty table.
TEST(RasterFastPaths, SceneChangesTheSurface)
{
    FastPathsOn restore;
    Case replace{"replace", [](RasterDevice&) {}};
    Result drawn = render(replace, FORMAT_565, 64, 32, true);
    Result blank = render({"none", [](RasterDevice& d) { d.set_viewport(0, 0, 1, 1); }}, FORMAT_565, 64, 32, true);
    EXPECT_FALSE(drawn.pixels == blank.pixels);
}

// Long spans: the states of the star map's sprites, sky and fills, which the fast paths draw
// a chunk at a time, and states next to them that the fast paths must leave to the general
// path. Dithered, as the game draws.
void rotated_quads(RasterDevice& dev)
{
    // Turned sprites (the texture row changes along a span) with constant rhw, one Gouraud.
    const float c = 0.8f, s = 0.6f;
    const float cx[] = {120.0f, 60.0f, 190.0f}, r[] = {110.0f, 40.0f, 70.0f};
    const uint32_t col[] = {0xFFFFFFFFu, 0x90C0A060u, 0x40FF8020u};
    for (int q = 0; q < 3; ++q) {
        const float dx = r[q] * c, dy = r[q] * s, x = cx[q], y = 95.0f;
        TL v[4] = {{x - dx + dy, y - dy - dx, 0.35f, 0.5f, col[q], 0x30405060u, 0, 0},
                   {x + dx + dy, y + dy - dx, 0.35f, 0.5f, q == 1 ? 0xFF2040FFu : col[q], 0xE0102030u, 1.5f, 0},
                   {x - dx - dy, y - dy + dx, 0.35f, 0.5f, col[q], 0x80706050u, 0, 1.5f},
                   {x + dx - dy, y + dy + dx, 0.35f, 0.5f, col[q], 0x30405060u, 1.5f, 1.5f}};
        uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
        dev.draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 4, idx, 6, 0x18);
    }
    // Depths beyond 0..1 along a span, and none at all.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TL w[6] = {{5, 120, -0.4f, 0.5f, 0xFFFFFFFFu, 0, 0, 0}, {235, 125, 1.6f, 0.5f, 0xFF8080FFu, 0, 1, 0},
               {20, 178, 0.5f, 0.5f, 0xFFFFFF80u, 0, 0, 1}, {150, 140, nan, 0.5f, 0xFFFFFFFFu, 0, 0, 0},
               {238, 150, nan, 0.5f, 0xFFFFFFFFu, 0, 1, 0}, {160, 176, nan, 0.5f, 0xFFFFFFFFu, 0, 0, 1}};
    dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, w, 6, 0x18);
}

std::vector<Case> long_span_cases()
{
    const auto blend = blend_states;
    auto bilinear = [](RasterDevice& d) { d.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR); };
    auto depth = [](uint32_t func, bool write) {
        return [func, write](RasterDevice& d) {
            d.set_render_state(D3DRENDERSTATE_ZENABLE, 1);
            d.set_render_state(D3DRENDERSTATE_ZWRITEENABLE, write ? 1 : 0);
            d.set_render_state(D3DRENDERSTATE_ZFUNC, func);
        };
    };
    auto diffuse_alpha = [](RasterDevice& d) {
        d.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        d.set_texture_stage_state(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    };
    using Step = std::function<void(RasterDevice&)>;
    auto all = [](std::vector<Step> steps) {
        return [steps](RasterDevice& d) {
            d.set_render_state(D3DRENDERSTATE_DITHERENABLE, 1);
            for (const Step& s : steps) s(d);
        };
    };
    const Step untextured = [](RasterDevice& d) { d.set_texture(0, nullptr); };
    const Step fog = [](RasterDevice& d) {
        d.set_render_state(D3DRENDERSTATE_FOGENABLE, 1);
        d.set_render_state(D3DRENDERSTATE_FOGCOLOR, 0x00336699u);
    };
    const Step specular = [](RasterDevice& d) { d.set_render_state(D3DRENDERSTATE_SPECULARENABLE, 1); };
    // A second stage with a texture of its own (another size, texture coordinate set 0), its
    // colour that texture times `other`, one argument or the other.
    auto second_texture = [](bool linear, uint32_t other, bool texture_first) -> Step {
        auto tex = std::make_shared<SurfacePtr>(pattern_texture(40, 24, FORMAT_8888));
        return [tex, linear, other, texture_first](RasterDevice& d) {
            d.set_texture(1, tex->get());
            d.set_texture_stage_state(1, D3DTSS_TEXCOORDINDEX, 0);
            d.set_texture_stage_state(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
            d.set_texture_stage_state(1, D3DTSS_COLORARG1, texture_first ? D3DTA_TEXTURE : other);
            d.set_texture_stage_state(1, D3DTSS_COLORARG2, texture_first ? other : D3DTA_TEXTURE);
            d.set_texture_stage_state(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            d.set_texture_stage_state(1, D3DTSS_MAGFILTER, linear ? D3DTFG_LINEAR : D3DTFG_POINT);
        };
    };
    std::vector<Case> c;
    c.push_back({"fill", all({untextured})});
    c.push_back({"fill-depth", all({untextured, depth(D3DCMP_LESS, true)})});
    c.push_back({"additive-untextured", all({untextured, blend(D3DBLEND_ONE, D3DBLEND_ONE)})});
    c.push_back({"alpha-untextured", all({untextured, blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)})});
    c.push_back(
        {"darken-untextured-specular", all({untextured, blend(D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR), specular})});
    // Untextured stages that multiply the diffuse by itself: not the diffuse alone.
    c.push_back({"untextured-modulate", all({untextured, [](RasterDevice& d) {
                                                 d.set_texture_stage_state(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
                                                 d.set_texture_stage_state(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
                                             }})});
    c.push_back({"untextured-modulate-alpha",
                 all({untextured, blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA), [](RasterDevice& d) {
                          d.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
                          d.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
                          d.set_texture_stage_state(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
                      }})});
    c.push_back({"bilinear-replace", all({bilinear})});
    c.push_back({"clouds", all({bilinear, blend(D3DBLEND_ONE, D3DBLEND_ONE), depth(D3DCMP_LESSEQUAL, false)})});
    c.push_back({"sky", all({bilinear, blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA), diffuse_alpha})});
    c.push_back({"alpha-texture-alpha", all({bilinear, blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)})});
    c.push_back(
        {"alpha-modulate-alpha", all({bilinear, blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA), [](RasterDevice& d) {
                                          d.set_render_state(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA);
                                          d.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
                                      }})});
    c.push_back(
        {"alpha-disabled-clamp", all({bilinear, blend(D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA), [](RasterDevice& d) {
                                          d.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
                                          d.set_texture_stage_state(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
                                      }})});
    c.push_back({"colourkey-depth", all({bilinear, depth(D3DCMP_GREATER, true), [](RasterDevice& d) {
                                             d.set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1);
                                         }})});
    c.push_back({"colourkey-alpha-point", all({blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA), [](RasterDevice& d) {
                                                   d.set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1);
                                               }})});
    c.push_back({"fog", all({bilinear, fog})});
    // The lit, fogged ground of the surface view: specular and fog with the depth test.
    c.push_back({"ground-specular-fog-depth", all({bilinear, fog, specular, depth(D3DCMP_LESSEQUAL, true)})});
    c.push_back({"untextured-specular-fog", all({untextured, fog, specular})});
    // The lit pass's flat cases: the colours of the first vertex (the specular's steps 0), and
    // triangles whose specular adds nothing or whose fog is none or all, over the whole
    // target (a span's last pixels against the row's end), with and without depth writes.
    const Step flat = [](RasterDevice& d) { d.set_render_state(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT); };
    const Step whole_target = [](RasterDevice& d) { d.set_viewport(0, 0, 256, 192); };
    const Step plain_lights = [](RasterDevice& d) {
        const uint32_t speculars[] = {0xFF000000u, 0x00000000u, 0xFF402000u, 0x80000000u};
        for (int k = 0; k < 4; ++k) {
            const float x = 7.0f + 61.0f * float(k), z = 0.2f + 0.1f * float(k);
            const uint32_t s = speculars[k];
            TL t[3] = {{x, 3.0f, z, 0.5f, 0xFFC08040u, s, 0, 0},
                       {x + 190.0f, 40.0f + 9.0f * float(k), z + 0.3f, 0.5f, 0xFF4080C0u, s, 2, 0.5f},
                       {x + 30.0f, 189.0f, z, 0.5f, 0xFF80FF20u, s, 0.5f, 2}};
            d.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, t, 3, 0x18);
        }
    };
    c.push_back(
        {"ground-flat-specular-fog-depth", all({flat, bilinear, fog, specular, depth(D3DCMP_LESSEQUAL, true)})});
    c.push_back({"lit-plain-lights-whole-target",
                 all({whole_target, fog, specular, depth(D3DCMP_LESSEQUAL, true), plain_lights})});
    c.push_back({"lit-flat-plain-lights-whole-target",
                 all({flat, whole_target, bilinear, fog, specular, depth(D3DCMP_LESS, true), plain_lights})});
    c.push_back({"lit-untextured-flat-fog-nowrite",
                 all({untextured, flat, whole_target, fog, depth(D3DCMP_GREATEREQUAL, false), plain_lights})});
    c.push_back({"ground-colourkey-specular-fog-nowrite",
                 all({bilinear, fog, specular, depth(D3DCMP_LESS, false),
                      [](RasterDevice& d) { d.set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1); }})});
    // The textured ground of the battle: two textures, specular and fog with the depth test;
    // and states next to it (the second stage reading the diffuse, a blend, an alpha test)
    // that the fast paths must leave to the general path.
    c.push_back({"ground-two-textures", all({bilinear, fog, specular, depth(D3DCMP_LESSEQUAL, true),
                                             second_texture(true, D3DTA_CURRENT, true)})});
    c.push_back(
        {"ground-two-textures-flat-whole-target", all({flat, whole_target, fog, specular, depth(D3DCMP_LESSEQUAL, true),
                                                       second_texture(false, D3DTA_CURRENT, false), plain_lights})});
    c.push_back({"two-textures-point-colourkey", all({second_texture(false, D3DTA_CURRENT, false), [](RasterDevice& d) {
                                                          d.set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1);
                                                      }})});
    c.push_back({"two-textures-fog-nodither",
                 [bilinear, fog, second = second_texture(true, D3DTA_CURRENT, true)](RasterDevice& d) {
                     bilinear(d);
                     fog(d);
                     second(d);
                 }});
    c.push_back({"two-textures-second-reads-diffuse", all({bilinear, fog, second_texture(true, D3DTA_DIFFUSE, true)})});
    c.push_back({"two-textures-alpha", all({bilinear, blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA),
                                            second_texture(true, D3DTA_CURRENT, true)})});
    c.push_back(
        {"two-textures-alphatest", all({bilinear, second_texture(false, D3DTA_CURRENT, true), [](RasterDevice& d) {
                                            d.set_render_state(D3DRENDERSTATE_ALPHATESTENABLE, 1);
                                            d.set_render_state(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_LESS);
                                            d.set_render_state(D3DRENDERSTATE_ALPHAREF, 140);
                                        }})});
    c.push_back({"colourkey-specular", all({bilinear, specular, [](RasterDevice& d) {
                                                d.set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1);
                                            }})});
    c.push_back({"specular-additive", all({bilinear, blend(D3DBLEND_ONE, D3DBLEND_ONE), specular})});
    c.push_back({"alphatest", all({bilinear, [](RasterDevice& d) {
                                       d.set_render_state(D3DRENDERSTATE_ALPHATESTENABLE, 1);
                                       d.set_render_state(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_LESS);
                                       d.set_render_state(D3DRENDERSTATE_ALPHAREF, 140);
                                   }})});
    c.push_back({"two-stages", all({bilinear, blend(D3DBLEND_ONE, D3DBLEND_ONE), [](RasterDevice& d) {
                                        d.set_texture_stage_state(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
                                        d.set_texture_stage_state(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
                                    }})});
    c.push_back({"select-texture", all({bilinear, blend(D3DBLEND_ONE, D3DBLEND_ONE), [](RasterDevice& d) {
                                            d.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                                        }})});
    c.push_back({"no-dither-additive", [blend, bilinear](RasterDevice& d) {
                     bilinear(d);
                     blend(D3DBLEND_ONE, D3DBLEND_ONE)(d);
                 }});
    return c;
}

Result render_long(const Case& c, PixelFormat target, int tex_w, int tex_h, bool fast, int threads = 1)
{
    Case with_quads{c.name, [&c](RasterDevice& d) {
                        c.states(d);
                        rotated_quads(d);
                    }};
    return render(with_quads, target, tex_w, tex_h, fast, threads);
}

TEST(RasterFastPaths, LongSpansGiveTheGeneralPathsBytes)
{
    FastPathsOn restore;
    const PixelFormat targets[] = {FORMAT_565, FORMAT_555, FORMAT_X888};
    const int tex_sizes[][2] = {{256, 256}, {64, 32}, {24, 40}};
    for (const Case& c : long_span_cases()) {
        for (PixelFormat f : targets)
            for (const auto& ts : tex_sizes) {
                SCOPED_TRACE(c.name + " bits " + std::to_string(f.bits) + " texture " + std::to_string(ts[0]) + "x" +
                             std::to_string(ts[1]));
                Result fast = render_long(c, f, ts[0], ts[1], true);
                Result general = render_long(c, f, ts[0], ts[1], false);
                EXPECT_TRUE(fast.pixels == general.pixels);
                EXPECT_TRUE(fast.depth == general.depth);
            }
        const Result reference = render_long(c, FORMAT_565, 64, 32, false, 1);
        for (int threads : {2, 8}) {
            SCOPED_TRACE(c.name + " threads " + std::to_string(threads));
            Result r = render_long(c, FORMAT_565, 64, 32, true, threads);
            EXPECT_TRUE(r.pixels == reference.pixels);
            EXPECT_TRUE(r.depth == reference.depth);
        }
    }
}

// Turned bilinear quads whose texel row changes along every span, constant rhw and not:
// magnified as far as the star map's sky (eight pixels on one texel and its neighbours) and
// less, shrunk, at negative and huge coordinates, turned by angles small and large so spans of
// every length and start come out, each diffuse alpha opaque or not.
void turned_quads(RasterDevice& dev)
{
    struct Turned {
        float cx, cy, half, angle, u0, v0, size, rhw_far;
        uint32_t colour;
    };
    const Turned quads[] = {
        {120.0f, 90.0f, 170.0f, 0.013f, 0.31f, 0.27f, 0.04f, 0.5f, 0xFF404040u},   // the sky
        {60.0f, 50.0f, 45.0f, 1.37f, 0.71f, 0.05f, 0.11f, 0.5f, 0xFFFFFFFFu},      // still magnified
        {190.0f, 60.0f, 40.0f, 0.52f, -3.26f, 0.3f, 0.3f, 0.5f, 0x80C0A060u},      // negative
        {215.0f, 160.0f, 20.0f, 0.3f, 0.6f, -7.9f, 0.3f, 0.5f, 0xFFC0A060u},       // negative
        {70.0f, 140.0f, 35.0f, 2.61f, 0.1f, 0.2f, 9.7f, 0.5f, 0xFF8040FFu},        // shrunk
        {180.0f, 150.0f, 30.0f, 4.0f, 3.0e5f, -2.5e5f, 5.0f, 0.5f, 0xC0FFFFFFu},   // huge
        {150.0f, 100.0f, 25.0f, 0.9f, 2.0e9f, -3.0e9f, 1.0e8f, 0.5f, 0xFF20FF20u}, // past the limit
        {110.0f, 120.0f, 60.0f, 0.21f, -0.4f, 0.6f, 1.3f, 0.05f, 0xFF606060u},     // perspective
        {30.0f, 170.0f, 50.0f, 5.8f, 0.45f, 0.45f, 0.03f, 0.2f, 0xFFA0A0A0u},      // magnified, perspective
    };
    for (const Turned& q : quads) {
        const float c = std::cos(q.angle) * q.half, s = std::sin(q.angle) * q.half;
        const float x[4] = {q.cx - c + s, q.cx + c + s, q.cx - c - s, q.cx + c - s};
        const float y[4] = {q.cy - s - c, q.cy + s - c, q.cy - s + c, q.cy + s + c};
        const float u[4] = {q.u0, q.u0 + q.size, q.u0, q.u0 + q.size},
                    v[4] = {q.v0, q.v0, q.v0 + q.size, q.v0 + q.size};
        TL t[4];
        for (int k = 0; k < 4; ++k) t[k] = {x[k], y[k], 0.4f, k < 2 ? 0.5f : q.rhw_far, q.colour, 0, u[k], v[k]};
        const uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
        dev.draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, t, 4, idx, 6, 0x18);
    }
}

// `scene` drawn on a noisy target of format f, with the cull off and a pattern texture of
// tex_w x tex_h, through the fast paths and the general path at one thread: the same bytes,
// and not the target's own (something was drawn).
void expect_fast_paths_give_the_general_bytes(PixelFormat f, int tex_w, int tex_h,
                                              const std::function<void(RasterDevice&)>& scene)
{
    auto draw = [&](bool fast) {
        raster_set_fast_paths(fast);
        raster_set_thread_count(1);
        NoisyTarget surfaces(f);
        SurfacePtr tex = pattern_texture(tex_w, tex_h, FORMAT_8888);
        RasterDevice dev(surfaces.back.get(), nullptr);
        dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        dev.set_texture(0, tex.get());
        scene(dev);
        dev.flush();
        return surfaces.back->pixels;
    };
    const std::vector<uint8_t> general = draw(false);
    EXPECT_TRUE(draw(true) == general);
    NoisyTarget untouched(f);
    EXPECT_FALSE(general == untouched.back->pixels);
}

TEST(RasterFastPaths, TurnedBilinearSpansGiveTheGeneralPathsBytes)
{
    FastPathsOn restore;
    auto bilinear = [](RasterDevice& d) { d.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR); };
    auto diffuse_alpha = [](RasterDevice& d) {
        d.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        d.set_texture_stage_state(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    };
    const auto alpha = blend_states(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    const std::vector<Case> states = {
        {"replace", bilinear},
        {"sky", [&](RasterDevice& d) { bilinear(d), alpha(d), diffuse_alpha(d); }},
        {"texture-alpha", [&](RasterDevice& d) { bilinear(d), alpha(d); }},
    };
    // Power-of-two sides wrap with a mask; others by a remainder; or clamped.
    const int tex_sizes[][2] = {{64, 64}, {16, 8}, {256, 2}, {24, 40}};
    const bool avx2 = raster_set_avx2(true);
    for (const Case& c : states)
        for (const auto& ts : tex_sizes)
            for (uint32_t address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP})
                for (bool with_avx2 : {false, true}) {
                    if (with_avx2 && !avx2) continue;
                    SCOPED_TRACE(c.name + " texture " + std::to_string(ts[0]) + "x" + std::to_string(ts[1]) +
                                 (address == D3DTADDRESS_CLAMP ? " clamped" : " wrapped") +
                                 (with_avx2 ? " avx2" : " baseline"));
                    raster_set_avx2(with_avx2);
                    expect_fast_paths_give_the_general_bytes(FORMAT_565, ts[0], ts[1], [&](RasterDevice& dev) {
                        dev.set_render_state(D3DRENDERSTATE_DITHERENABLE, 1);
                        dev.set_viewport(3, 2, 240, 180);
                        dev.set_render_state(D3DRENDERSTATE_TEXTUREADDRESS, address);
                        c.states(dev);
                        turned_quads(dev);
                    });
                }
}

// Where the turned spans land: a texture of red columns then blue ones, magnified so far
// that eight pixels share their texels (the sky's), turned, with constant rhw and with
// perspective, blended opaque onto black without dither: well inside the red half every
// pixel is red, inside the blue half blue, and past the quad's corners nothing is drawn.
TEST(RasterFastPaths, TurnedBilinearSpansShowTheirTexelsWhereTheyFall)
{
    FastPathsOn restore;
    constexpr uint16_t RED = 0xF800, BLUE = 0x001F;
    std::vector<uint32_t> texels(16);
    for (int i = 0; i < 16; ++i) texels[size_t(i)] = (i % 4) < 2 ? 0xFFFF0000u : 0xFF0000FFu;
    SurfacePtr tex(surface_create(4, 4, FORMAT_8888));
    surface_write_argb(tex.get(), 0, 0, 4, 4, texels.data(), 4);
    // Corners 0 (u 0, v 0), 1 (u 1), 2 (v 1), 3 of a square 120 pixels a side turned by 0.3.
    const float cx = 128.0f, cy = 96.0f, c = std::cos(0.3f) * 60.0f, s = std::sin(0.3f) * 60.0f;
    const float x[4] = {cx - c + s, cx + c + s, cx - c - s, cx + c - s};
    const float y[4] = {cy - s - c, cy + s - c, cy - s + c, cy + s + c};
    const bool avx2 = raster_set_avx2(true);
    for (float far_rhw : {0.5f, 0.25f})
        for (bool with_avx2 : {false, true}) {
            if (with_avx2 && !avx2) continue;
            SCOPED_TRACE(std::string(far_rhw == 0.5f ? "constant rhw" : "perspective") +
                         (with_avx2 ? " avx2" : " baseline"));
            raster_set_avx2(with_avx2);
            raster_set_fast_paths(true);
            raster_set_thread_count(1);
            SurfacePtr back(surface_create(256, 192, FORMAT_565));
            const std::vector<uint32_t> black(256 * 192, 0);
            surface_write_argb(back.get(), 0, 0, 256, 192, black.data(), 256);
            RasterDevice dev(back.get(), nullptr);
            dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
            dev.set_render_state(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP);
            dev.set_texture(0, tex.get());
            dev.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
            blend_states(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)(dev);
            dev.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            dev.set_texture_stage_state(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            TL t[4];
            for (int k = 0; k < 4; ++k)
                t[k] = {x[k], y[k], 0.4f, k < 2 ? 0.5f : far_rhw, 0xFFFFFFFFu, 0, float(k & 1), float(k >> 1)};
            const uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
            dev.draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, t, 4, idx, 6, 0x18);
            dev.flush();
            auto pixel = [&](float a_u, float a_v) {
                const int px = int(std::lround(x[0] + a_u * (x[1] - x[0]) + a_v * (x[2] - x[0])));
                const int py = int(std::lround(y[0] + a_u * (y[1] - y[0]) + a_v * (y[2] - y[0])));
                if (px < 0 || px >= 256 || py < 0 || py >= 192) {
                    ADD_FAILURE() << "outside the target: " << px << ", " << py;
                    return uint16_t(0xFFFF);
                }
                uint16_t v;
                std::memcpy(&v, back->pixels.data() + size_t(py) * (back->pixels.size() / 192) + size_t(px) * 2, 2);
                return v;
            };
            // u stays under 0.2 at a_u 0.1 and over 0.8 at 0.9 even with perspective: the red
            // texels end at u 0.375, the blue ones start at 0.625.
            for (float a_v : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
                EXPECT_EQ(pixel(0.1f, a_v), RED) << "v " << a_v;
                EXPECT_EQ(pixel(0.9f, a_v), BLUE) << "v " << a_v;
            }
            EXPECT_EQ(pixel(-0.05f, -0.05f), 0);
            EXPECT_EQ(pixel(1.05f, 1.05f), 0);
        }
}

// Coordinates one step of a float below the first texel's centre: f = c n - 0.5 is -2^-25,
// f - floor f rounds to 1 and the weight to 256, the second neighbour alone. Quads whose v
// sits there on every row (u spread over the texture) and whose u sits there at most pixels
// (slopes of one float step over the quad), upright and turned, into each target, wrapped
// (clamped, both neighbours are the first texel), on power-of-two and other sides: the fast
// paths of both builds give the general path's bytes.
TEST(RasterFastPaths, WeightsOfAWholeTexelGiveTheGeneralPathsBytes)
{
    FastPathsOn restore;
    // The largest coordinate c with c n - 0.5 below 0, and the next one up.
    auto below_centre = [](int n) {
        float c = 0.5f / float(n);
        while (!(c * float(n) - 0.5f < 0.0f)) c = std::nextafter(c, 0.0f);
        return std::pair{c, std::nextafter(c, 1.0f)};
    };
    struct Sprite {
        const char* name;
        float angle;
        bool u_spread; // u from 0 to 1 across the quad, else within one float step of the centre
    };
    const Sprite sprites[] = {{"upright", 0.0f, true},
                              {"upright, u at the centre", 0.0f, false},
                              {"turned", 0.4f, true},
                              {"turned, u at the centre", 0.4f, false}};
    const int tex_sizes[][2] = {{64, 64}, {24, 40}};
    const bool avx2 = raster_set_avx2(true);
    for (const Sprite& q : sprites)
        for (const auto& ts : tex_sizes)
            for (PixelFormat f : {FORMAT_565, FORMAT_X888})
                for (bool with_avx2 : {false, true}) {
                    if (with_avx2 && !avx2) continue;
                    SCOPED_TRACE(std::string(q.name) + " texture " + std::to_string(ts[0]) + "x" +
                                 std::to_string(ts[1]) + " bits " + std::to_string(f.bits) +
                                 (with_avx2 ? " avx2" : " baseline"));
                    raster_set_avx2(with_avx2);
                    const std::pair<float, float> us = below_centre(ts[0]), vs = below_centre(ts[1]);
                    expect_fast_paths_give_the_general_bytes(f, ts[0], ts[1], [&](RasterDevice& dev) {
                        dev.set_render_state(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP);
                        dev.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
                        // Corners 0 (left top), 1 (right), 2 (bottom), 3 of a square 100
                        // pixels a side; rhw 1, so the coordinates are the planes' own.
                        const float cx = 120.0f, cy = 90.0f, c = std::cos(q.angle) * 50.0f,
                                    s = std::sin(q.angle) * 50.0f;
                        const float x[4] = {cx - c + s, cx + c + s, cx - c - s, cx + c - s};
                        const float y[4] = {cy - s - c, cy + s - c, cy - s + c, cy + s + c};
                        TL t[4];
                        for (int k = 0; k < 4; ++k) {
                            const float u = q.u_spread ? float(k & 1) : (k & 1 ? us.second : us.first);
                            // Turned, v changes along the rows too (by one step).
                            const float v = q.angle != 0.0f && (k >> 1) ? vs.second : vs.first;
                            t[k] = {x[k], y[k], 0.4f, 1.0f, 0xFFFFFFFFu, 0, u, v};
                        }
                        const uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
                        dev.draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, t, 4, idx, 6, 0x18);
                    });
                }
}

// The lit spans' colours where they are known, whatever the texture and lights: a triangle
// fogged all the way (specular alpha 0) is the fog colour at every pixel; one without fog
// (alpha 255) and without specular colour, lit white, is its texture; the target beside it is
// left as it was.
TEST(RasterFastPaths, LitSpansDrawTheFogColourAndTheTexture)
{
    FastPathsOn restore;
    raster_set_fast_paths(true);
    raster_set_thread_count(1);
    NoisyTarget surfaces(FORMAT_X888);
    const std::vector<uint8_t> before = surfaces.back->pixels;
    SurfacePtr tex = pattern_texture(64, 32, FORMAT_8888);
    RasterDevice dev(surfaces.back.get(), surfaces.z.get());
    dev.clear(D3DCLEAR_ZBUFFER, nullptr, 0, 0, 1.0f);
    dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    dev.set_viewport(0, 0, 256, 192);
    dev.set_texture(0, tex.get());
    dev.set_render_state(D3DRENDERSTATE_ZENABLE, 1);
    dev.set_render_state(D3DRENDERSTATE_FOGENABLE, 1);
    dev.set_render_state(D3DRENDERSTATE_FOGCOLOR, 0x00336699u);
    dev.set_render_state(D3DRENDERSTATE_SPECULARENABLE, 1);
    // Fogged: the left half of the target's top rows; clear: a square of the texture's texels
    // one to one (point filter), lower down.
    const TL fogged[3] = {{0, 0, 0.5f, 0.5f, 0xFFC08040u, 0x00000000u, 0, 0},
                          {128, 0, 0.5f, 0.5f, 0xFF4080C0u, 0x00000000u, 1, 0},
                          {0, 64, 0.5f, 0.5f, 0xFF80FF20u, 0x00000000u, 0, 1}};
    dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, fogged, 3, 0);
    const TL clear[6] = {{0, 100, 0.5f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, 0, 0},
                         {64, 100, 0.5f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, 1, 0},
                         {0, 132, 0.5f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, 0, 1},
                         {64, 100, 0.5f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, 1, 0},
                         {64, 132, 0.5f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, 1, 1},
                         {0, 132, 0.5f, 1.0f, 0xFFFFFFFFu, 0xFF000000u, 0, 1}};
    dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, clear, 6, 0);
    dev.flush();
    auto pixel = [&](const std::vector<uint8_t>& px, int x, int y) {
        uint32_t v;
        std::memcpy(&v, px.data() + size_t(y) * size_t(surfaces.back->pitch) + 4 * size_t(x), 4);
        return v & 0x00FFFFFFu;
    };
    const std::vector<uint8_t>& after = surfaces.back->pixels;
    for (const auto& at : {std::pair{1, 1}, {60, 20}, {100, 5}, {10, 50}})
        EXPECT_EQ(pixel(after, at.first, at.second), 0x336699u) << at.first << "," << at.second;
    std::vector<uint32_t> texels(64 * 32);
    surface_read_argb(tex.get(), 0, 0, 64, 32, texels.data(), 64);
    for (const auto& at : {std::pair{0, 0}, {17, 5}, {40, 20}, {63, 31}})
        EXPECT_EQ(pixel(after, at.first, 100 + at.second), texels[size_t(at.second) * 64 + size_t(at.first)] & 0x00FFFFFFu)
            << at.first << "," << at.second;
    for (const auto& at : {std::pair{200, 10}, {128, 150}})
        EXPECT_EQ(pixel(after, at.first, at.second), pixel(before, at.first, at.second)) << at.first << "," << at.second;
}

// Spans of one colour with nothing to blend or test: colours between the target's levels, so
// the dither's four columns differ, over spans of many lengths and start columns.
TEST(RasterFastPaths, OneColourSpansKeepTheirDitherColumns)
{
    FastPathsOn restore;
    auto draw = [](PixelFormat f, bool fast) {
        raster_set_fast_paths(fast);
        raster_set_thread_count(1);
        NoisyTarget surfaces(f);
        RasterDevice dev(surfaces.back.get(), surfaces.z.get());
        dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        dev.set_render_state(D3DRENDERSTATE_DITHERENABLE, 1);
        dev.set_texture(0, nullptr);
        const uint32_t colours[] = {0xFF808080u, 0xFF102030u, 0x40FF8020u, 0xFF7F3F1Fu};
        for (int k = 0; k < 26; ++k)
            quad(dev, float(k % 7) + 0.5f * float(k % 3), float(7 * k), float(9 + 5 * k), 6.0f, colours[k % 4],
                 colours[k % 4], 0, 0, 1, 1);
        dev.flush();
        return surfaces.back->pixels;
    };
    for (PixelFormat f : {FORMAT_565, FORMAT_555, FORMAT_X888}) {
        SCOPED_TRACE("bits " + std::to_string(f.bits));
        EXPECT_TRUE(draw(f, true) == draw(f, false));
    }
}

} // namespace

namespace {

// The AVX2 build's bytes of a scene drawn by `draw` against the baseline build's, the
// baseline on one thread and the AVX2 build on one and on eight.
void expect_avx2_gives_the_baselines_bytes(const std::function<std::vector<uint8_t>()>& draw)
{
    raster_set_avx2(false);
    raster_set_thread_count(1);
    const std::vector<uint8_t> baseline = draw();
    for (int threads : {1, 8}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        raster_set_avx2(true);
        raster_set_thread_count(threads);
        EXPECT_TRUE(draw() == baseline);
    }
}

} // namespace

// Every state table case of the fast paths, short and long spans, into each target.
TEST(RasterAvx2, SameBytesAsTheBaselineBuildForEveryStateCase)
{
    FastPathsOn restore;
    if (!raster_set_avx2(true)) GTEST_SKIP() << "no AVX2 on this processor";
    const PixelFormat targets[] = {FORMAT_565, FORMAT_555, FORMAT_X888};
    auto both = [](const Result& r) {
        std::vector<uint8_t> all = r.pixels;
        all.insert(all.end(), r.depth.begin(), r.depth.end());
        return all;
    };
    for (PixelFormat f : targets) {
        for (const Case& c : cases()) {
            SCOPED_TRACE(c.name + " bits " + std::to_string(f.bits));
            expect_avx2_gives_the_baselines_bytes(
                [&] { return both(render(c, f, 64, 32, true, raster_thread_count())); });
        }
        for (const Case& c : long_span_cases()) {
            SCOPED_TRACE(c.name + " long, bits " + std::to_string(f.bits));
            expect_avx2_gives_the_baselines_bytes(
                [&] { return both(render_long(c, f, 24, 40, true, raster_thread_count())); });
        }
    }
}

// The rasterizer benchmark's workloads: full-screen additive quads, point and bilinear, and
// small Gouraud triangles, textured and not, depth-tested.
TEST(RasterAvx2, SameBytesAsTheBaselineBuildForTheBenchmarkWorkloads)
{
    using namespace raster_workloads;
    FastPathsOn restore;
    if (!raster_set_avx2(true)) GTEST_SKIP() << "no AVX2 on this processor";
    for (bool linear : {false, true}) {
        SCOPED_TRACE(linear ? "bilinear quad" : "point quad");
        expect_avx2_gives_the_baselines_bytes([&] {
            SurfacePtr back(surface_create(1024, 768, FORMAT_565)), tex(make_texture(256));
            RasterDevice dev(back.get(), nullptr);
            set_up_quads(dev, tex.get(), linear);
            const std::vector<TL> v = quad_corners(1024, 768);
            for (int k = 0; k < 3; ++k) // additive: later quads read what earlier ones left
                dev.draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 4, QUAD_INDICES, 6, 0x18);
            dev.flush();
            return back->pixels;
        });
    }
    for (bool textured : {false, true}) {
        SCOPED_TRACE(textured ? "textured triangles" : "untextured triangles");
        expect_avx2_gives_the_baselines_bytes([&] {
            SurfacePtr back(surface_create(TRIANGLES_W, TRIANGLES_H, FORMAT_565));
            SurfacePtr z(surface_create(TRIANGLES_W, TRIANGLES_H, FORMAT_Z16));
            SurfacePtr tex(textured ? make_texture(64) : nullptr);
            RasterDevice dev(back.get(), z.get());
            set_up_triangles(dev, tex.get());
            dev.clear(D3DCLEAR_ZBUFFER, nullptr, 0, 0, 1.0f);
            const std::vector<TL> v = small_triangles();
            dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), uint32_t(v.size()), 0x18);
            dev.flush();
            std::vector<uint8_t> all = back->pixels;
            all.insert(all.end(), z->pixels.begin(), z->pixels.end());
            return all;
        });
    }
}
