// The parts of the 3D engine that the 2D drawing shares: the frame's scene, the render-state
// cache and the submitters of the 2D layers.
#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "engine3d/rotate.h"
#include "engine3d/3drout.h"
#include "shell/options.h"
#include "platform/raster.h"

#include <vector>

using namespace platform;

// Submits already projected geometry to the Direct3D device and remembers the states last sent, so
// that repeated requests cost no device call. Each drawing function here opens the scene if
// needed, sets its blending and depth states through the cached setters and then draws; end_scene
// closes the scene. The cache holds only while changes go through those setters, so code that
// changes a device state directly needs reset_render_state_cache afterwards. The gamma ramp is
// handled apart and sent only when its setting changes.
bool scene_open = false;
int view_clip_left = 0, view_clip_top = 0, view_clip_right = 0, view_clip_bottom = 0;
float screen_centre_x = 0, screen_centre_y = 0, screen_scale = 1.0f;
RenderStateCache render_state_cache;
Surface* plain_texture = nullptr;
int drawn_primitive_count = 0;
float point_size = 1.0f;
uint8_t half_texel_offset = 0;
uint8_t use_texture_stage = 0;
int texture_bytes_in_use = 0;
int max_texture_level = 7;
uint8_t gamma_available = 0;
TextureSet* current_2d_texture = nullptr;

void begin_scene_once()
{
    if (scene_open || !d3d_device) return;
    d3d_device->begin_scene();
    scene_open = true;
}

// The flag is cleared even when the device is gone, so that a new device gets its own begin_scene.
void end_scene()
{
    if (scene_open && d3d_device) d3d_device->end_scene();
    scene_open = false;
}

// The loop walks 14 values in a row from zwrite_enable, so these fields must stay adjacent and of
// type uint32_t. The count matches the eleven slots of cache_slot plus three for stage 0; a new
// cached state needs it raised.
void reset_render_state_cache()
{
    // Values no state takes, so the first request of each reaches the device.
    uint32_t* v = &render_state_cache.zwrite_enable;
    for (int i = 0; i < 14; ++i) v[i] = 0xFFFFFFFFu;
    render_state_cache.bound_texture = reinterpret_cast<Surface*>(~uintptr_t(0));
}

namespace {
// A null result means the state is not remembered, so set_render_state_cached sends it every time.
uint32_t* cache_slot(uint32_t state)
{
    RenderStateCache& c = render_state_cache;
    switch (state) {
    case D3DRENDERSTATE_ZWRITEENABLE: return &c.zwrite_enable;
    case D3DRENDERSTATE_ZENABLE: return &c.z_enable;
    case D3DRENDERSTATE_CULLMODE: return &c.cull_mode;
    case D3DRENDERSTATE_FOGENABLE: return &c.fog_enable;
    case D3DRENDERSTATE_SPECULARENABLE: return &c.specular_enable;
    case D3DRENDERSTATE_SRCBLEND: return &c.src_blend;
    case D3DRENDERSTATE_DESTBLEND: return &c.dest_blend;
    case D3DRENDERSTATE_ALPHABLENDENABLE: return &c.alpha_blend_enable;
    case D3DRENDERSTATE_COLORKEYENABLE: return &c.colour_key_enable;
    case D3DRENDERSTATE_ALPHATESTENABLE: return &c.alpha_test_enable;
    case D3DRENDERSTATE_ALPHAFUNC: return &c.alpha_func;
    default: return nullptr;
    }
}
} // namespace

void set_render_state_cached(uint32_t state, uint32_t value)
{
    if (!d3d_device) return;
    uint32_t* slot = cache_slot(state);
    if (slot && *slot == value) return;
    d3d_device->set_render_state(state, value);
    if (slot) *slot = value;
}

void set_stage0_state_cached(uint32_t type, uint32_t value)
{
    if (!d3d_device) return;
    RenderStateCache& c = render_state_cache;
    uint32_t* slot = type == D3DTSS_ADDRESS     ? &c.stage0_address
                     : type == D3DTSS_MINFILTER ? &c.stage0_min_filter
                     : type == D3DTSS_MAGFILTER ? &c.stage0_mag_filter
                                                : nullptr;
    if (slot && *slot == value) return;
    d3d_device->set_texture_stage_state(0, type, value);
    if (slot) *slot = value;
}

void set_texture_surface_cached(Surface* texture)
{
    if (!d3d_device || render_state_cache.bound_texture == texture) return;
    d3d_device->set_texture(0, texture);
    render_state_cache.bound_texture = texture;
}

void set_texture_cached(TextureSet* set) { set_texture_surface_cached(set ? set->levels[8].texture : plain_texture); }

namespace {
// Flat 2D drawing: no depth, no culling, blending with the given pair.
void set_flat_blend_states(uint32_t z_enable, uint32_t src, uint32_t dest)
{
    // Depth writes are off in every case, but the depth test is the caller's choice. Fog and
    // texture are left as they were.
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, z_enable);
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, src);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, dest);
}
} // namespace

int gamma_applied = -1;

// Builds a curve through (0, 0), (128, m) and (255, 65535) and uses it for red, green and blue
// alike. The remembered setting starts at -1, so a first setting of 0 or more is sent.
void apply_gamma_ramp()
{
    if (!gamma_available || gamma_setting == gamma_applied) return;
    gamma_applied = gamma_setting;
    const int g = gamma_setting;
    // Setting 50 gives the middle value 32767, 75 gives 49151, 100 gives 65535 and 0 gives -1.
    const int m = (g - 50) * 32768 / 50 + 32767;
    const float path[12] = {0, 0, 0, 0, 128, float(m), 0, 0, 255, 65535, 0, 0};
    float samples[257 * 4];
    int n = 0;
    resample_spline_path(path, 3, 128, samples, &n);
    uint16_t ramp[256];
    for (int i = 0; i < 256; ++i) {
        float y = samples[i * 4 + 1];
        // Clamped before the cast, since the middle value can be -1 and a spline can overshoot its
        // points.
        ramp[i] = uint16_t(y < 0 ? 0 : y > 65535 ? 65535 : y);
    }
    platform::display_set_gamma_ramp(ramp, ramp, ramp);
}

void no_op_callback(const void*, const uint16_t*) {}

// Works on raw TLVertex bytes: 32 a vertex, with the colour at 16 and its alpha at 19. Mode 0
// flips that alpha in the caller's own buffer, so 55 becomes 200, and drawing the same buffer
// again flips it back. The states are set even when there is nothing to draw.
void draw_sprite_quads(void* vertices, int triangle_count, int mode)
{
    if (!d3d_device) return;
    begin_scene_once();
    auto* v = static_cast<uint8_t*>(vertices);
    if (mode == 0)
        for (int i = 0; i < triangle_count * 3; ++i) v[i * 32 + 19] = uint8_t(255 - v[i * 32 + 19]);
    set_flat_blend_states(0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    set_texture_cached(current_2d_texture);
    if (triangle_count <= 0) return;
    check_dd_result(d3d_device->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, vertices,
                                               uint32_t(triangle_count * 3), D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT),
                    "rotate", 2493);
}

// Each segment is two TLVertex entries. Only z_enable equal to 1 turns the depth test on, and
// culling is left alone.
void draw_line_list(void* segments, int count, int z_enable, int additive)
{
    if (!d3d_device) return;
    begin_scene_once();
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, uint32_t(z_enable == 1));
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_FOGENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, additive ? D3DBLEND_ONE : D3DBLEND_SRCALPHA);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
    set_texture_surface_cached(nullptr);
    if (count <= 0) return;
    check_dd_result(d3d_device->draw_primitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, segments, uint32_t(count * 2),
                                               D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT),
                    "rotate", 2095);
}

void draw_inverted_triangle(const TLVertex* vertices)
{
    if (!d3d_device) return;
    begin_scene_once();
    // Works on a copy so the caller's vertices keep their alpha; the XOR turns 0x40 into 0xBF, the
    // same as 255 minus it.
    TLVertex v[3] = {vertices[0], vertices[1], vertices[2]};
    for (TLVertex& t : v) t.color ^= 0xFF000000u;
    set_flat_blend_states(0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    set_texture_surface_cached(plain_texture);
    check_dd_result(d3d_device->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3,
                                               D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT),
                    "rotate", 2210);
}

// Draws with whatever texture is bound, so the caller must bind one, or none, first. Mode 1
// rewrites the caller's colours, mode 2 multiplies the screen by the source colour, and other
// modes blend by alpha.
void draw_blended_triangles(TLVertex* vertices, int triangle_count, int mode)
{
    if (!d3d_device || triangle_count <= 0) return;
    begin_scene_once();
    uint32_t src = D3DBLEND_SRCALPHA, dest = D3DBLEND_INVSRCALPHA;
    if (mode == 1) {
        for (int i = 0; i < triangle_count * 3; ++i) {
            // Alpha is folded into the colour, since the additive blend ignores it: 200 at alpha
            // 128 becomes 100.
            uint32_t c = vertices[i].color, a = c >> 24;
            uint32_t r = ((c >> 16) & 255) * a / 256, g = ((c >> 8) & 255) * a / 256, b = (c & 255) * a / 256;
            vertices[i].color = 0xFF000000u | r << 16 | g << 8 | b;
        }
        src = D3DBLEND_ONE, dest = D3DBLEND_ONE;
    } else if (mode == 2) {
        src = D3DBLEND_ZERO, dest = D3DBLEND_SRCCOLOR;
    }
    set_flat_blend_states(1, src, dest);
    check_dd_result(d3d_device->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, vertices,
                                               uint32_t(triangle_count * 3), D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT),
                    "rotate", 2290);
}

float near_distance = 100.0f;

namespace {
std::vector<TLVertex> polygon_arena;
std::vector<uint16_t> polygon_indices;

// view_z is negative ahead of the camera and must not be 0. With near_distance 100, -100 gives sz
// 0 and rhw 1, and -400 gives 0.75 and 0.25.
void set_depth_terms(TLVertex& v, float view_z)
{
    v.sz = 1.0f + near_distance / view_z;
    v.rhw = 1.0f - v.sz;
}
} // namespace

// Expands each pair of vertices, two opposite corners, into a quad. On input sz holds view-space
// z, and tv of the first corner is a flag for a rotated texture. The input stays unchanged, and a
// batch above 16384 quads is dropped whole, after the states are set.
void draw_polygon_batch(const TLVertex* quads, TextureSet* texture, int count, int depth_test, int additive)
{
    if (!d3d_device) return;
    begin_scene_once();
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, uint32_t(depth_test));
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    set_render_state_cached(D3DRENDERSTATE_FOGENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, additive ? D3DBLEND_ONE : D3DBLEND_SRCALPHA);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
    set_texture_surface_cached(texture ? texture->levels[2].texture : nullptr);
    if (count <= 0 || count > 16384) return; // 16-bit indices: at most 65,536 vertices
    polygon_arena.resize(size_t(count) * 4);
    polygon_indices.resize(size_t(count) * 6);
    for (int j = 0; j < count; ++j) {
        const TLVertex& a = quads[2 * j];
        const TLVertex& b = quads[2 * j + 1];
        // Each corner's x carries the other corner's colour: the quad's colours run against
        // the direction of its corners.
        TLVertex* v = &polygon_arena[size_t(j) * 4];
        v[0] = TLVertex{b.sx, a.sy, 0, 0, a.color, 0, b.tu, 0};
        v[1] = TLVertex{b.sx, b.sy, 0, 0, a.color, 0, b.tu, 1};
        v[2] = TLVertex{a.sx, a.sy, 0, 0, b.color, 0, a.tu, 0};
        v[3] = TLVertex{a.sx, b.sy, 0, 0, b.color, 0, a.tu, 1};
        set_depth_terms(v[0], b.sz);
        set_depth_terms(v[1], b.sz);
        set_depth_terms(v[2], a.sz);
        set_depth_terms(v[3], a.sz);
        // Only the low byte of the whole part counts, so 0.5 and 256 both read as not rotated.
        // When rotated, u follows y and v follows x.
        if (int(a.tv) & 0xFF) { // rotated
            v[0].tu = a.tu, v[0].tv = 0;
            v[1].tu = b.tu, v[1].tv = 0;
            v[2].tu = a.tu, v[2].tv = 1;
            v[3].tu = b.tu, v[3].tv = 1;
        }
        for (int k = 0; k < 4; ++k) {
            uint32_t c = v[k].color, alpha = c >> 24;
            if (additive) {
                // Input alpha is transparency: at alpha 55 a red of 200 becomes 200 * 200 / 256 =
                // 156.
                uint32_t keep = 255 - alpha;
                c = 0xFF000000u | (((c >> 16) & 255) * keep / 256) << 16 | (((c >> 8) & 255) * keep / 256) << 8 |
                    ((c & 255) * keep / 256);
            } else {
                // Turns transparency into the opacity that source-alpha blending expects: 55
                // becomes 200.
                c = (c & 0x00FFFFFFu) | (255 - alpha) << 24;
            }
            v[k].color = c;
        }
        uint16_t* idx = &polygon_indices[size_t(j) * 6];
        const uint16_t base = uint16_t(4 * j);
        // The two triangles share the edge between corners 1 and 2 and wind in opposite
        // directions, so they need culling off.
        idx[0] = base, idx[1] = uint16_t(base + 1), idx[2] = uint16_t(base + 2);
        idx[3] = uint16_t(base + 1), idx[4] = uint16_t(base + 2), idx[5] = uint16_t(base + 3);
    }
    drawn_primitive_count += 2 * count;
    check_dd_result(d3d_device->draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, polygon_arena.data(),
                                                       uint32_t(count * 4), polygon_indices.data(),
                                                       uint32_t(count * 6), D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT),
                    "rotate", 1977);
}
