// Device state shared by the 2D drawing and the 3D engine.
#include "display/render_state.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "platform/raster.h"

using namespace platform;

// Tracks what the graphics device has been told and draws flat 2D primitives and batches of
// textured quads through it. The draw calls open the scene on demand, set their states through
// setters that skip values already in force, then submit their vertices. That works only while the
// cache matches the device, so the mirrored states must be changed through these setters, or the
// cache reset afterwards. A stack-like arena supplies temporary vertex and index memory, released
// in the reverse order of its pushes.
bool scene_open = false;
int view_clip_left = 0, view_clip_top = 0, view_clip_right = 0, view_clip_bottom = 0;
float screen_center_x = 320, screen_center_y = 240, projection_zoom = 2.0f;
float near_distance = 100.0f;
// Holds the last value sent for each mirrored state. A direct device call on one of these states
// would leave it stale and cause later requests to be dropped.
RenderStateCache render_state_cache;
Surface* plain_texture = nullptr;
FrameStats frame_stats{};
float point_size = 1.0f;
uint8_t half_texel_offset = 0;
uint8_t use_texture_stage = 0;
int texture_bytes_in_use = 0;
int max_texture_level = 7;
uint8_t gamma_available = 0;
TextureSet* current_2d_texture = nullptr;

// Draw calls can call this freely: the flag lets only the first one since the last end reach the
// device, which keeps begin and end paired.
void begin_scene_once()
{
    if (scene_open || !d3d_device) return;
    d3d_device->begin_scene();
    scene_open = true;
}

void end_scene()
{
    if (scene_open && d3d_device) d3d_device->end_scene();
    // Cleared even when there is no device, so a device that appears later gets its own
    // begin_scene.
    scene_open = false;
}

// Closes the scene through the device's queued variant. It shares the flag with end_scene, so
// whichever runs first closes the scene and the other does nothing.
void end_scene_queued()
{
    if (scene_open && d3d_device) d3d_device->end_scene_queued();
    scene_open = false;
}

void reset_render_state_cache()
{
    // Values no state takes, so the first request of each reaches the device.
    RenderStateCache& c = render_state_cache;
    for (uint32_t* v :
         {&c.zwrite_enable, &c.z_enable, &c.cull_mode, &c.fog_enable, &c.specular_enable, &c.src_blend, &c.dest_blend,
          &c.alpha_blend_enable, &c.colour_key_enable, &c.alpha_test_enable, &c.alpha_func, &c.fog_colour,
          &c.stage0_address, &c.stage0_min_filter, &c.stage0_mag_filter, &c.stage0_texcoord_index})
        *v = 0xFFFFFFFFu;
    for (uint32_t& v : c.stage1) v = 0xFFFFFFFFu;
    // Null is a real request here, meaning no texture, so the unset marker has to be a different
    // pointer. It is only ever compared, not dereferenced.
    c.bound_texture = reinterpret_cast<Surface*>(~uintptr_t(0));
    c.stage1_texture = reinterpret_cast<Surface*>(~uintptr_t(0));
}

namespace {
// Maps a render state to its place in the cache. A state without one yields null, and
// set_render_state_cached then sends it to the device every time.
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
    case D3DRENDERSTATE_FOGCOLOR: return &c.fog_colour;
    default: return nullptr;
    }
}
} // namespace

void set_render_state_cached(uint32_t state, uint32_t value)
{
    // Without a device the cache stays unchanged too, so it does not record a value that was never
    // sent.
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
    // Stage 0 mirrors just these four types; others are passed on unconditionally.
    uint32_t* slot = type == D3DTSS_ADDRESS         ? &c.stage0_address
                     : type == D3DTSS_MINFILTER     ? &c.stage0_min_filter
                     : type == D3DTSS_MAGFILTER     ? &c.stage0_mag_filter
                     : type == D3DTSS_TEXCOORDINDEX ? &c.stage0_texcoord_index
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

void set_stage1_state_cached(uint32_t type, uint32_t value)
{
    // Stage 1 is mirrored by an array indexed by type, so a type beyond its end is dropped rather
    // than passed on as stage 0 would do.
    if (!d3d_device || type >= D3DTSS_COUNT || render_state_cache.stage1[type] == value) return;
    d3d_device->set_texture_stage_state(1, type, value);
    render_state_cache.stage1[type] = value;
}

void set_stage1_texture_cached(Surface* texture)
{
    if (!d3d_device || render_state_cache.stage1_texture == texture) return;
    d3d_device->set_texture(1, texture);
    render_state_cache.stage1_texture = texture;
}

// A missing set falls back to plain_texture, unlike set_texture_level_cached, which unbinds the
// texture.
void set_texture_cached(TextureSet* set) { set_texture_surface_cached(set ? set->levels[8].texture : plain_texture); }

void set_texture_level_cached(TextureSet* set, int level)
{
    // Clamping keeps the index within levels 0 to 15, so a level of 20 uses 15.
    if (level < 0) level = 0;
    if (level > 15) level = 15;
    set_texture_surface_cached(set ? set->levels[level].texture : nullptr);
}

// Here the top byte is transparency, 0 being opaque. Each channel is scaled by what remains and
// alpha becomes 255: 0x40FF8000 keeps 191, giving 190 and 95, so 0xFFBE5F00. This suits additive
// blending, which ignores alpha.
uint32_t premultiply_transparency(uint32_t c)
{
    const uint32_t keep = 255 - (c >> 24);
    return 0xFF000000u | (((c >> 16) & 255) * keep / 256) << 16 | (((c >> 8) & 255) * keep / 256) << 8 |
           ((c & 255) * keep / 256);
}

// The same scaling with the top byte read as opacity: alpha 128 turns a channel of 200 into 100.
// Dividing by 256 makes even full opacity lose a little, 255 becoming 254.
uint32_t premultiply_opacity(uint32_t c)
{
    const uint32_t a = c >> 24;
    return 0xFF000000u | (((c >> 16) & 255) * a / 256) << 16 | (((c >> 8) & 255) * a / 256) << 8 |
           ((c & 255) * a / 256);
}

// ---- vertex arena ----

namespace {
// One allocation used from the bottom up, with top as the offset of its first free byte. The bytes
// are not cleared, so whoever pushes must fill them.
struct ArenaBlock {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0, top = 0;
};
struct Arena {
    std::vector<ArenaBlock> blocks;             // [0] the first 3 MB block, then overflow blocks
    std::vector<std::pair<int, size_t>> pushes; // block and length (with trailer) of each push
    // Block the next push tries first. Blocks above it hold no live pushes.
    int current = 0;
};
Arena arena;
} // namespace

// Returns uninitialised memory that stays valid until its own pop or a reset. Adding blocks does
// not move it, because the vector holds only owning pointers to the bytes.
void* arena_push(size_t n)
{
    // Adds 8 bytes and rounds up to a multiple of 16: 100 becomes 112 and 0 becomes 16. No push
    // has zero length, so a block's top is 0 exactly when it is empty, which arena_pop relies on.
    const size_t need = (n + 8 + 15) & ~size_t(15);
    while (true) {
        if (size_t(arena.current) >= arena.blocks.size()) {
            ArenaBlock b;
            // The first block has the fixed size even if this push is larger; the loop then moves
            // on and creates an overflow block big enough for it.
            b.capacity = arena.blocks.empty() ? VERTEX_ARENA_SIZE : std::max(VERTEX_ARENA_SIZE, need);
            b.bytes.reset(new uint8_t[b.capacity]);
            arena.blocks.push_back(std::move(b));
        }
        ArenaBlock& b = arena.blocks[size_t(arena.current)];
        // Subtracting first avoids overflow in the sum, and top never exceeds capacity.
        if (b.capacity - b.top >= need) {
            void* p = b.bytes.get() + b.top;
            b.top += need;
            arena.pushes.push_back({arena.current, need});
            return p;
        }
        // Too small for this push: later blocks are free (the stack is popped in order), so
        // a block that cannot hold it is replaced by one that can.
        if (size_t(arena.current + 1) < arena.blocks.size() && arena.blocks[size_t(arena.current + 1)].capacity < need)
            arena.blocks.resize(size_t(arena.current + 1));
        ++arena.current;
    }
}

// Releases the most recent push, whichever caller made it, so pushes and pops must nest. With
// nothing pushed it does nothing.
void arena_pop()
{
    if (arena.pushes.empty()) return;
    auto [block, len] = arena.pushes.back();
    arena.pushes.pop_back();
    arena.blocks[size_t(block)].top -= len;
    // Stepping back over empty blocks sends the next push to the lowest block in use. Emptied
    // overflow blocks stay allocated for reuse.
    arena.current = block;
    while (arena.current > 0 && arena.blocks[size_t(arena.current)].top == 0) --arena.current;
}

// Sums the rounded lengths, so the result exceeds what callers asked for.
size_t arena_bytes_in_use()
{
    size_t n = 0;
    for (const auto& p : arena.pushes) n += p.second;
    return n;
}

int arena_block_count() { return int(arena.blocks.size()); }

// Frees the blocks themselves, which invalidates every pointer still held from arena_push.
void arena_reset()
{
    arena.blocks.clear();
    arena.pushes.clear();
    arena.current = 0;
}

namespace {
// Flat 2D drawing: no depth, no culling, blending with the given pair.
void set_flat_blend_states(uint32_t z_enable, uint32_t src, uint32_t dest)
{
    // Depth writes stay off, so flat drawing leaves the depth buffer as it was. Fog and specular
    // are not touched here and keep their last setting.
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, z_enable);
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, src);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, dest);
}
} // namespace

int gamma_applied = -1;

void no_op_callback(const void*, const uint16_t*) {}

void draw_sprite_quads(void* vertices, int triangle_count, int mode)
{
    if (!d3d_device) return;
    begin_scene_once();
    auto* v = static_cast<uint8_t*>(vertices);
    // Vertices are 32 bytes with the colour at offset 16, so byte 19 is its alpha. Mode 0 takes it
    // as transparency and inverts it in the caller's own array; submitting the same array again
    // would flip it back.
    if (mode == 0)
        for (int i = 0; i < triangle_count * 3; ++i) v[i * 32 + 19] = uint8_t(255 - v[i * 32 + 19]);
    set_flat_blend_states(0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    set_texture_cached(current_2d_texture);
    // The check comes after the state changes, so an empty call still opens the scene and leaves
    // these states and the texture set.
    if (triangle_count <= 0) return;
    check_dd_result(d3d_device->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, vertices,
                                               uint32_t(triangle_count * 3),
                                               D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT),
                    "rotate", 2493);
}

// count is in segments, each two vertices. Just z_enable == 1 turns depth testing on; other values
// turn it off.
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
    // Unbinding the texture keeps the last one from tinting the lines. It stays unbound
    // afterwards, so a textured draw must bind its own.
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
    // Works on a copy because the caller's vertices are const. Flipping the alpha bits equals 255
    // - alpha, so 0x40 becomes 0xBF and transparency turns into opacity.
    TLVertex v[3] = {vertices[0], vertices[1], vertices[2]};
    for (TLVertex& t : v) t.color ^= 0xFF000000u;
    set_flat_blend_states(0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    set_texture_surface_cached(plain_texture);
    check_dd_result(d3d_device->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3,
                                               D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT),
                    "rotate", 2210);
}

// Binds no texture of its own, so the caller must have set the one it wants.
void draw_blended_triangles(TLVertex* vertices, int triangle_count, int mode)
{
    if (!d3d_device || triangle_count <= 0) return;
    begin_scene_once();
    uint32_t src = D3DBLEND_SRCALPHA, dest = D3DBLEND_INVSRCALPHA;
    if (mode == 1) {
        // Additive blending ignores alpha, so the colours are scaled by it beforehand. This
        // rewrites the caller's array with alpha 255, and the original opacity is lost.
        for (int i = 0; i < triangle_count * 3; ++i) {
            uint32_t c = vertices[i].color, a = c >> 24;
            uint32_t r = ((c >> 16) & 255) * a / 256, g = ((c >> 8) & 255) * a / 256, b = (c & 255) * a / 256;
            vertices[i].color = 0xFF000000u | r << 16 | g << 8 | b;
        }
        src = D3DBLEND_ONE, dest = D3DBLEND_ONE;
    } else if (mode == 2) {
        // Multiplies the picture by the drawn colour: white leaves it as it is and black turns it
        // black.
        src = D3DBLEND_ZERO, dest = D3DBLEND_SRCCOLOR;
    }
    set_flat_blend_states(1, src, dest);
    check_dd_result(d3d_device->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, vertices,
                                               uint32_t(triangle_count * 3),
                                               D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT),
                    "rotate", 2290);
}

namespace {
void set_depth_terms(TLVertex& v, float view_z)
{
    // view_z is negative in front of the viewer and must not be 0. With near_distance 100, a
    // view_z of -100 gives depth 0 and rhw 1, and -400 gives 0.75 and 0.25.
    v.sz = 1.0f + near_distance / view_z;
    v.rhw = 1.0f - v.sz;
}
} // namespace

// Each quad comes as two opposite corners in consecutive vertices, so quads must hold 2 * count
// entries. In them sz carries the view-space z rather than a depth, the colour's alpha is
// transparency, and the low byte of the whole part of tv flags a rotated texture.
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
    // 16-bit indices reach 16,384 quads: a larger batch is drawn in pieces of that size.
    for (int first = 0; first < count; first += 16384) {
        const int n = std::min(count - first, 16384);
        // Both buffers live in the arena for one piece only. The two pops at the end of the loop
        // match these two pushes.
        auto* vertices = static_cast<TLVertex*>(arena_push(size_t(n) * 4 * sizeof(TLVertex)));
        auto* indices = static_cast<uint16_t*>(arena_push(size_t(n) * 6 * sizeof(uint16_t)));
        for (int j = 0; j < n; ++j) {
            const TLVertex& a = quads[2 * (first + j)];
            const TLVertex& b = quads[2 * (first + j) + 1];
            // Each corner's x carries the other corner's colour: the quad's colours run against
            // the direction of its corners.
            TLVertex* v = &vertices[size_t(j) * 4];
            v[0] = TLVertex{b.sx, a.sy, 0, 0, a.color, 0, b.tu, 0};
            v[1] = TLVertex{b.sx, b.sy, 0, 0, a.color, 0, b.tu, 1};
            v[2] = TLVertex{a.sx, a.sy, 0, 0, b.color, 0, a.tu, 0};
            v[3] = TLVertex{a.sx, b.sy, 0, 0, b.color, 0, a.tu, 1};
            // Depth goes with the corner that supplied x, so each vertical edge has a single depth
            // and the quad can recede from one side to the other.
            set_depth_terms(v[0], b.sz);
            set_depth_terms(v[1], b.sz);
            set_depth_terms(v[2], a.sz);
            set_depth_terms(v[3], a.sz);
            // Turns the texture a quarter: u now runs from a.tu to b.tu along y, and v from 0 to 1
            // across x.
            if (int(a.tv) & 0xFF) { // rotated
                v[0].tu = a.tu, v[0].tv = 0;
                v[1].tu = b.tu, v[1].tv = 0;
                v[2].tu = a.tu, v[2].tv = 1;
                v[3].tu = b.tu, v[3].tv = 1;
            }
            // Transparency is resolved here: additive quads get it multiplied into the colour,
            // blended ones get it inverted into the opacity that source-alpha blending expects.
            for (int k = 0; k < 4; ++k)
                v[k].color = additive ? premultiply_transparency(v[k].color)
                                      : (v[k].color & 0x00FFFFFFu) | (255 - (v[k].color >> 24)) << 24;
            // The triangles 0-1-2 and 1-2-3 wind in opposite directions, which works because
            // culling is off.
            uint16_t* idx = &indices[size_t(j) * 6];
            const uint16_t base = uint16_t(4 * j);
            idx[0] = base, idx[1] = uint16_t(base + 1), idx[2] = uint16_t(base + 2);
            idx[3] = uint16_t(base + 1), idx[4] = uint16_t(base + 2), idx[5] = uint16_t(base + 3);
        }
        frame_stats.other_faces += 2 * n;
        check_dd_result(d3d_device->draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, vertices,
                                                           uint32_t(n * 4), indices, uint32_t(n * 6), DRAW_FLAGS),
                        "rotate", 1977);
        // Popped only after the draw call has been given both buffers, since a later push may
        // reuse the memory.
        arena_pop();
        arena_pop();
    }
}

void set_additive_quad_states(uint32_t z_enable, uint32_t z_write)
{
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, z_write);
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, z_enable);
    set_render_state_cached(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    set_render_state_cached(D3DRENDERSTATE_FOGENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
}

void draw_textured_rect(float x, float y, float w, float h, float depth, int pixel_flag)
{
    if (!d3d_device) return;
    begin_scene_once();
    if (!pixel_flag) {
        // Virtual units are a 640 by 480 screen: at 1280 by 960 every value doubles. The scaling
        // stays in floats, so fractions of a pixel survive.
        const float sx = float(display_width) / 640.0f, sy = float(display_height) / 480.0f;
        x *= sx, w *= sx, y *= sy, h *= sy;
    }
    // Unlike the flat draws above, this one writes depth as well, so it affects what later
    // depth-tested drawing can cover.
    set_additive_quad_states(1, 1);
    set_texture_cached(current_2d_texture);
    set_render_state_cached(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS);
    set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, 0);
    // The depth function is no cached state: set it around the quad.
    d3d_device->set_render_state(D3DRENDERSTATE_ZFUNC, D3DCMP_GREATEREQUAL);
    // The same relation between depth and rhw as in set_depth_terms.
    const float r = x + w, b = y + h, rhw = 1.0f - depth;
    TLVertex v[6] = {{x, y, depth, rhw, 0xFF000000u, 0, 0, 0}, {r, y, depth, rhw, 0xFF000000u, 0, 1, 0},
                     {x, b, depth, rhw, 0xFF000000u, 0, 0, 1}, {r, y, depth, rhw, 0xFF000000u, 0, 1, 0},
                     {x, b, depth, rhw, 0xFF000000u, 0, 0, 1}, {r, b, depth, rhw, 0xFF000000u, 0, 1, 1}};
    check_dd_result(d3d_device->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 6, DRAW_FLAGS), "grafika",
                    __LINE__);
    // Puts back a fixed LESSEQUAL rather than the earlier function. Without it later depth-tested
    // draws would keep the reversed comparison, since no cached setter here changes it back.
    d3d_device->set_render_state(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
}
