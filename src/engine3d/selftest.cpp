// Render path tests: small test pictures drawn into the back buffer at engine set-up and read
// back, so the rendering paths follow what the device really does rather than what it claims.
// On our deterministic rasterizer the answers are fixed.
#include <cstdlib>
#include <string>

#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/rotate.h"
#include "engine3d/selftest.h"
#include "engine3d/texcache.h"

using namespace platform;

namespace {

// Draws small pictures with known bright and dark spots, reads a few pixels back and turns them
// into rendering flags, offsets or texture stage settings. A test clears its area, loads its
// picture, sets the render states, draws and compares pixels with thresholds. `run_render_tests`
// fixes the order, which matters: the colour key result decides whether the vertex alpha test
// runs, and the two-texture result decides whether the shadow pass is tested. Device states carry
// over from one test to the next.
constexpr int BLACK = 0, WHITE = 2;

// The vertex of the two-texture draws.
struct DualVertex {
    float sx, sy, sz, rhw;
    uint32_t diffuse, specular;
    float tu, tv, tu2, tv2;
};
// Four position floats, two colours and two texture coordinate pairs: 16 + 8 + 16 = 40 bytes, in
// the order that DUAL_FVF tells the device to read. Change the two together.
static_assert(sizeof(DualVertex) == 40);
constexpr uint32_t DUAL_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;

// Empties the texture cache (the beam textures come back) and loads a test picture.
TextureSet* fresh_test_texture(const char* name, int stage)
{
    // Every TextureSet pointer from an earlier test is dead after this.
    free_all_textures();
    const std::string saved = set_texture_folder("textures/spacewar/");
    TextureSet* set = load_texture(name, 0, stage);
    set_texture_folder(saved.c_str());
    return set;
}

// Loads beside what is already cached. The two-texture test takes its second picture this way,
// because `fresh_test_texture` would free the first.
TextureSet* load_test_texture(const char* name, int stage)
{
    const std::string saved = set_texture_folder("textures/spacewar/");
    TextureSet* set = load_texture(name, 0, stage);
    set_texture_folder(saved.c_str());
    return set;
}

void clear_area(int x, int y, int w, int h, int colour) { fill_rect_wrapper(x, y, w, h, colour, 1); }

// The tests differ in the blend factors. ONE, ONE over black gives the drawn colour itself;
// SRCALPHA, INVSRCALPHA mixes by alpha; ZERO, INVSRCCOLOR multiplies what is there by one minus
// the drawn colour.
void common_states(uint32_t src, uint32_t dest, uint32_t colour_key)
{
    set_render_state_cached(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_FOGENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 0);
    set_stage0_state_cached(D3DTSS_MINFILTER, D3DTFN_LINEAR);
    set_stage0_state_cached(D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    set_stage0_state_cached(D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    set_render_state_cached(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, src);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, dest);
    set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, colour_key);
}

// Goes straight to the device, past the cached setters, and stays in force after the test that
// called it.
void stage0_alpha(uint32_t arg1, uint32_t arg2, uint32_t op)
{
    d3d_device->set_texture_stage_state(0, D3DTSS_ALPHAARG1, arg1);
    d3d_device->set_texture_stage_state(0, D3DTSS_ALPHAARG2, arg2);
    d3d_device->set_texture_stage_state(0, D3DTSS_ALPHAOP, op);
}

// All corners share the same rhw, so texture coordinates run linearly across the screen and a
// pixel's texel can be worked out by simple proportion.
TLVertex tl(float x, float y, uint32_t colour, float u, float v) { return TLVertex{x, y, 0.5f, 0.5f, colour, 0, u, v}; }

// `line` only labels the draw for `check_dd_result`; it has no effect on the picture.
void draw_triangles(const TLVertex* v, int count, int line)
{
    check_dd_result(d3d_device->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, uint32_t(count), DRAW_FLAGS),
                    "rotate", line);
}

// The low bytes of the pixels at the given points.
template <size_t N>
void read_pixels(const int (&at)[N][2], int (&out)[N])
{
    // When the lock fails all points read 0, and the tests still draw their conclusions from that:
    // the colour key setting stays, while two-texture drawing and tested shadows are turned off.
    const bool locked = lock_back_buffer();
    for (size_t i = 0; i < N; ++i) out[i] = locked ? int(read_screen_pixel(at[i][0], at[i][1]) & 255) : 0;
    if (locked) unlock_back_buffer();
}

// The colour key test (test2.bmp is black where pixel (120, 20) samples it): a device that
// draws the key colour gets alpha-channel textures instead.
void test_colour_key()
{
    clear_area(0, 0, display_width, display_height, WHITE);
    TextureSet* t = fresh_test_texture("test2.bmp", 0);
    common_states(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1);
    set_texture_level_cached(t, 0);
    // With keying on, the texture's alpha is left out: the vertex alpha of 255 makes texels
    // opaque, so only the key can make one vanish.
    if (colour_key_textures) stage0_alpha(D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2);
    const TLVertex v[3] = {tl(0, 0, 0xFFFFFFFFu, 0, 0), tl(160, 0, 0xFFFFFFFFu, 1, 0), tl(0, 160, 0xFFFFFFFFu, 0, 1)};
    draw_triangles(v, 3, 11547);
    int p[2];
    // The triangle spans 160 pixels for a coordinate range of 1, so (120, 20) samples u = 0.75, v
    // = 0.125. A working key leaves the white background there. The bright pixel at (40, 40) is
    // required too, so a failed read (0, 0) changes nothing.
    read_pixels({{40, 40}, {120, 20}}, p);
    if (p[0] > 128 && p[1] < 128) {
        colour_key_textures = 0;
        prefer_16bit_textures = 0;
        choose_texture_format(d3d_device, 0, &texture_pixel_format);
        stage0_alpha(D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE);
    }
}

// Vertex alpha 128 over black: a device that ignores it takes the alpha from the vertex alone.
void test_vertex_alpha()
{
    clear_area(0, 0, display_width, display_height, BLACK);
    TextureSet* t = fresh_test_texture("test2.bmp", 0);
    common_states(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0);
    set_texture_level_cached(t, 0);
    const TLVertex v[3] = {tl(0, 0, 0x80FFFFFFu, 0, 0), tl(160, 0, 0x80FFFFFFu, 1, 0), tl(0, 160, 0x80FFFFFFu, 0, 1)};
    draw_triangles(v, 3, 11631);
    int p[1];
    read_pixels({{40, 40}}, p);
    // A white texel at alpha 128 over black gives about 128, and 255 if the alpha is ignored; 192
    // lies midway between them.
    if (p[0] > 192) stage0_alpha(D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_SELECTARG1);
}

// Half a texel of testpic.bmp (one-texel stripes): neighbouring pixels differ when texels map
// exactly onto pixels with that offset.
void test_texel_alignment()
{
    clear_area(0, 0, 16, 16, BLACK);
    TextureSet* t = fresh_test_texture("testpic.bmp", 0);
    common_states(D3DBLEND_ONE, D3DBLEND_ONE, 0);
    set_texture_level_cached(t, 0);
    // 1/32 is half of 1/16, and the triangle maps 16 pixels to a range of 1. Pixel 1 then samples
    // u = 1/16 + 1/32, which is 1.5 texels, the middle of a stripe, and pixel 2 the middle of the
    // next. Off the middle, linear filtering mixes neighbouring stripes and the difference
    // shrinks.
    const float h = 0.03125f;
    const TLVertex v[3] = {tl(0, 0, 0xFFFFFFFFu, h, h), tl(16, 0, 0xFFFFFFFFu, 1 + h, h),
                           tl(0, 16, 0xFFFFFFFFu, h, 1 + h)};
    draw_triangles(v, 3, 11706);
    int p[2];
    read_pixels({{1, 1}, {2, 1}}, p);
    half_texel_offset = std::abs(p[0] - p[1]) > 128 ? 1 : 0;
}

// Tries to multiply two textures and the vertex colour in one draw. The first picture is sampled
// from 0.25 to 0.75 and the second from 0 to 1, so the same pixel reads a different place in each.
void test_dual_texture()
{
    TextureSet* first = fresh_test_texture("test2.bmp", 0);
    TextureSet* second = load_test_texture("pixel.bmp", 1);
    clear_area(0, 0, 160, 160, BLACK);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    set_render_state_cached(D3DRENDERSTATE_FOGENABLE, 1);
    set_render_state_cached(D3DRENDERSTATE_FOGCOLOR, fog_colour);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS);
    set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, 0);
    set_texture_level_cached(first, 0);
    set_stage1_texture_cached(second ? second->levels[0].texture : nullptr);
    set_stage1_state_cached(D3DTSS_TEXCOORDINDEX, 1);
    set_stage1_state_cached(D3DTSS_COLORARG1, D3DTA_TEXTURE);
    set_stage1_state_cached(D3DTSS_COLORARG2, D3DTA_CURRENT);
    set_stage1_state_cached(D3DTSS_COLOROP, D3DTOP_MODULATE);
    set_stage1_state_cached(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    set_stage1_state_cached(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    // The alpha of the specular colour is the fog factor for transformed vertices: 0xFF means no
    // fog, so `fog_colour` should not show although fog is on. The diffuse 0x40 dims a white
    // result to about 64.
    const uint32_t d = 0xFF404040u, s = 0xFF000000u;
    const DualVertex v[3] = {{0, 0, 0.5f, 0.5f, d, s, 0.25f, 0.25f, 0, 0},
                             {160, 0, 0.5f, 0.5f, d, s, 0.75f, 0.25f, 1, 0},
                             {0, 160, 0.5f, 0.5f, d, s, 0.25f, 0.75f, 0, 1}};
    check_dd_result(d3d_device->draw_primitive(D3DPT_TRIANGLELIST, DUAL_FVF, v, 3, DRAW_FLAGS), "rotate", 11789);
    // Stage 1 is switched off before the results are judged, so both ways out leave single-texture
    // drawing for the following tests.
    set_stage1_state_cached(D3DTSS_COLOROP, D3DTOP_DISABLE);
    set_stage1_state_cached(D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    int p[3];
    read_pixels({{5, 5}, {120, 5}, {5, 120}}, p);
    // The lower limit of 32 lets the expected dim 64 pass as lit, while a black pixel, or a failed
    // read, rejects the single-pass path.
    if (p[0] < 32 || p[1] > 128 || p[2] > 128) {
        single_pass_dual_texture = 0;
        return;
    }
    int q[1];
    read_pixels({{10, 10}}, q);
    // Above 128 the diffuse 0x40 was not applied, since it would have given about 64. A third
    // stage, if the device has one, then multiplies it in.
    if (q[0] > 128 && d3d_device->caps().max_texture_blend_stages > 2) {
        // These settings are left on the device. They have no effect while stage 1 is disabled,
        // because a disabled stage ends the chain.
        d3d_device->set_texture_stage_state(2, D3DTSS_COLORARG1, D3DTA_CURRENT);
        d3d_device->set_texture_stage_state(2, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d3d_device->set_texture_stage_state(2, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d3d_device->set_texture_stage_state(2, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        d3d_device->set_texture_stage_state(2, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    }
}

// A quad a hundredth of a pixel inside the display: whether row 0 and column 0 are lit
// tells which way the projection centre must lean.
void test_projection_centre()
{
    clear_area(0, 0, display_width, display_height, BLACK);
    TextureSet* t = fresh_test_texture("pixel.bmp", 1);
    common_states(D3DBLEND_ONE, D3DBLEND_ONE, 0);
    set_texture_level_cached(t, 0);
    const float l = 0.01f, r = float(display_width) + 0.01f, b = float(display_height) + 0.01f;
    const uint32_t c = 0xFFFFFFFFu;
    const TLVertex v[6] = {tl(l, l, c, 0, 0), tl(r, l, c, 0, 0), tl(l, b, c, 0, 0),
                           tl(r, l, c, 0, 0), tl(l, b, c, 0, 0), tl(r, b, c, 0, 0)};
    draw_triangles(v, 6, 11912);
    int p[2];
    // The first point lies in row 0 and decides the y offset, the second in column 0 and decides
    // x. If pixels are sampled at whole coordinates, row 0 lies above the top edge at 0.01, stays
    // dark and gives -0.01; if sampled at their middles, it is lit and gives +0.01.
    read_pixels({{100, 0}, {0, 100}}, p);
    screen_center_offset_y = p[0] < 128 ? -0.01f : 0.01f;
    screen_center_offset_x = p[1] < 128 ? -0.01f : 0.01f;
}

// The smallest side of the one-pixel triangles that lights its pixel.
void test_point_size()
{
    clear_area(0, 0, display_width, display_height, BLACK);
    free_all_textures();
    common_states(D3DBLEND_ONE, D3DBLEND_ONE, 0);
    set_texture_surface_cached(nullptr);
    // The loop counter is the global itself, so the break leaves the first size that worked. If
    // none lights the pixel, it ends at the first step not below 2.0.
    for (point_size = 1.0f; point_size < 2.0f; point_size += 0.1f) {
        const float s = point_size;
        const TLVertex v[3] = {tl(10, 10, 0xFFFFFFFFu, 0, 0), tl(10 + s, 10, 0xFFFFFFFFu, 0, 0),
                               tl(10, 10 + s, 0xFFFFFFFFu, 0, 0)};
        draw_triangles(v, 3, 12048);
        int p[1];
        read_pixels({{10, 10}}, p);
        if (p[0] >= 192) break;
    }
}

// The shadow pass darkens the white display by test2.bmp: bright texels make dark pixels.
void test_shadow_pass()
{
    // Provisional; the pixels read at the end replace it.
    shadows_enabled = 1;
    clear_area(0, 0, display_width, display_height, WHITE);
    TextureSet* t = fresh_test_texture("test2.bmp", 1);
    common_states(D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0);
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 1);
    // Stage 0 reads the second coordinate pair for this draw and must go back to pair 0
    // afterwards, or later single-texture draws would use the wrong pair.
    set_stage0_state_cached(D3DTSS_TEXCOORDINDEX, 1);
    set_texture_level_cached(t, 0);
    const DualVertex v[3] = {{0, 0, 0.5f, 0.5f, 0xFFFFFFFFu, 0, 0, 0, 0, 0},
                             {640, 0, 0.5f, 0.5f, 0xFFFFFFFFu, 0, 1, 0, 1, 0},
                             {0, 480, 0.5f, 0.5f, 0xFFFFFFFFu, 0, 0, 1, 0, 1}};
    d3d_device->draw_primitive(D3DPT_TRIANGLELIST, DUAL_FVF, v, 3, DRAW_FLAGS);
    set_stage0_state_cached(D3DTSS_TEXCOORDINDEX, 0);
    int p[3];
    // The triangle is 640 by 480 whatever the display size, so (160, 120) samples u = 0.25, v =
    // 0.25. A white texel there turns 255 into 255 × (1 - 1) = 0, while black texels at the other
    // two points leave them white. A failed read gives zeros and turns shadows off.
    read_pixels({{160, 120}, {440, 100}, {120, 340}}, p);
    shadows_enabled = p[0] < 128 && p[1] > 128 && p[2] > 128;
}

} // namespace

void run_render_tests()
{
    // Without a device or back buffer, all settings keep the values they had.
    if (!d3d_device || !back_buffer) return;
    begin_scene_once();
    test_colour_key();
    if (colour_key_textures) test_vertex_alpha();
    test_texel_alignment();
    if (single_pass_dual_texture) test_dual_texture();
    test_projection_centre();
    test_point_size();
    if (!single_pass_dual_texture)
        test_shadow_pass();
    else
        shadows_enabled = 1;
    // The draws of all the tests share one scene, and the pixels are read back before it ends.
    end_scene();
    // Drops the last test picture, so that none stays in the cache.
    free_all_textures();
}
