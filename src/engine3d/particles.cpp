// Particle lists on boxes: their per-tick update and the three ways of drawing them
// (one-pixel points, sprites of a sprite sheet, small models).
#include <algorithm>
#include <cmath>

#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "engine3d/rotate.h"
#include "engine3d/scene.h"
#include "platform/crt_random.h"

using namespace platform;

// Moves and fades particles, then projects them to the screen and submits them as models, sprites
// or points. draw_particle_lists picks the form for each list; draw_particle_system has its own
// loop but shares the projection, the quad building and the final submit with sprite mode.
// Vertices are built in arena blocks that are pushed before the loop and popped after the draw
// call, so a function must not return between the two. The counter below is shared by every call
// of update_particles and drives the size pulse.
int particle_pulse_counter = 0;

void update_particles(ParticlePoint* points, int count)
{
    ++particle_pulse_counter;
    for (int i = 0; i < count; ++i) {
        ParticlePoint& p = points[i];
        p.age += 0.7f;
        if (p.colour == 0) continue;
        // The position takes the old velocity before damping shrinks it: with vx 10 and damping
        // 0.9 the first two steps are 10 and 9.
        p.x += p.vx, p.y += p.vy, p.z += p.vz;
        p.vx *= p.damping, p.vy *= p.damping, p.vz *= p.damping;
        p.fade = p.fade * p.fade_factor - p.fade_decrement;
        // The top byte holds transparency, not opacity: fade 1 gives 0, fade 0.5 gives 127 and a
        // fade near 0 gives almost 255.
        p.colour = (p.colour & 0x00FFFFFFu) | uint32_t(int((1.0f - p.fade) * 255.0f) & 255) << 24;
        // Colour 0 marks the slot as spent, which the test at the top of the loop and the sprite
        // drawer rely on.
        if (p.fade < 0.01f) {
            p.fade = 0;
            p.colour = 0;
        }
        // Integer division makes the phase a whole number of radians: a range of 5000 gives 0 to
        // 4, and a range of 1000 or less gives 0. It is drawn anew on each call.
        const int phase = p.phase_range > 0 ? (crt_rand() % p.phase_range) / 1000 : 0;
        // With amplitude 0.5 and base size 4 the size swings between 2 and 6. An amplitude above 1
        // can make it negative, which sprite mode skips.
        p.size = (std::sin(float(phase) + float(particle_pulse_counter) * p.pulse_rate) * p.pulse_amplitude + 1.0f) *
                 p.base_size;
    }
}

namespace {

struct Projected {
    float x, y, z, sx, sy, sz, rhw, s;
};

// Points ahead of the camera have negative z, hence the minus in the scale s, the pixels one unit
// covers. Leaving projection_epsilon out, near_distance 100 and z -200 give sz 0.5 and rhw 0.5.
// Callers must test z against near_clip_z before they use the screen values.
Projected project_particle(const matrix33& m, const float* t, const Vector3& position)
{
    Vector3 v;
    matrix_transform_vector(position, v, m);
    Projected r{v.x + t[0], v.y + t[1], v.z + t[2], 0, 0, 0, 0, 0};
    const float z = r.z + projection_epsilon;
    r.s = -focal_length / z;
    r.sx = screen_center_x + r.s * r.x;
    r.sy = screen_center_y + r.s * r.y;
    r.sz = 1.0f + near_distance / z;
    r.rhw = 1.0f - r.sz;
    return r;
}

// Adds colour to the screen: depth is tested but not written, so overlapping points all contribute
// whatever their order.
void additive_point_states()
{
    set_render_state_cached(D3DRENDERSTATE_FOGENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, 1);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    set_texture_surface_cached(nullptr);
    set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, 0);
    set_stage0_state_cached(D3DTSS_MINFILTER, D3DTFN_POINT);
    set_stage0_state_cached(D3DTSS_MAGFILTER, D3DTFG_POINT);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
}

// Draws each particle as a scaled model turned along its velocity, or as a single point when it is
// too small on screen. The points are gathered during the loop and sent in one call after it.
void draw_model_mode(const ParticleList& list, const matrix33& m, const float* t, uint32_t flags)
{
    auto* points = static_cast<TLVertex*>(arena_push(96 * size_t(list.count)));
    int n = 0;
    for (int i = 0; i < list.count; ++i) {
        const ParticlePoint& p = list.points[i];
        if (p.size == 0) continue;
        const Projected q = project_particle(m, t, {p.x, p.y, p.z});
        if (!(q.z < near_clip_z)) continue; // behind the near plane: never mirrored
        // At 0.5 pixels a unit, size 4 covers 2 pixels and becomes a point, while size 5 goes on
        // to be drawn as a model.
        if (q.s * p.size <= 2.0f) {
            points[n++] = TLVertex{q.sx, q.sy, q.sz, q.rhw, premultiply_transparency(p.colour), 0, 0, 0};
            continue;
        }
        // Each axis as a box of the particle's size would stand: the normalised model's
        // extents keep its proportions (a flat hull stays flat).
        float k[3];
        model_axis_scales(list.model, p.size, k);
        // The largest axis scale serves as the radius of a sphere tested against the four side
        // planes. With slope 1, norm 1.41 and z -100, a radius of 50 keeps x up to about 170.
        const float r = std::max({k[0], k[1], k[2]});
        if (!(-q.x * frustum_slope_left <= r * frustum_norm_left - q.z &&
              q.x * frustum_slope_right <= r * frustum_norm_right - q.z &&
              -q.y * frustum_slope_top <= r * frustum_norm_top - q.z &&
              q.y * frustum_slope_bottom <= r * frustum_norm_bottom - q.z))
            continue;
        NodeRenderContext c{};
        matrix33 direction;
        matrix_from_direction({p.vx, p.vy, p.vz}, p.roll, direction);
        matrix_multiply(direction, view_matrix, c.rotation_to_view);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) c.model_to_view.m[a][b] = c.rotation_to_view.m[a][b] * k[b];
        c.view_translation[0] = q.x, c.view_translation[1] = q.y, c.view_translation[2] = q.z;
        c.model = list.model;
        c.transparency = float(p.colour >> 24) / 256.0f;
        c.frame = int(p.age * 256.0f);
        c.flags = flags | 0x1000;
        c.lights = frame_light_list;
        c.light_count = frame_light_count;
        c.all_planes = 1;
        c.projected_size = 3147076.0f;
        c.box_index = -1;
        render_model_node(c);
    }
    // Set after the loop, since render_model_node may leave other states behind.
    additive_point_states();
    if (n > 0)
        check_dd_result(d3d_device->draw_primitive(D3DPT_POINTLIST, D3DFVF_TLVERTEX, points, uint32_t(n), DRAW_FLAGS),
                        "rotate", 3722);
    arena_pop();
}

// The sprite sheet's frames: table, highest index, frame size.
struct SheetFrames {
    const float* table;
    int highest;
    float du, dv;
};

// Without a table of two floats for each frame, the result is one frame covering the whole
// texture. The table pointer borrows the sprite's own storage, so the result must not outlive the
// sprite or a change of its frames.
SheetFrames sheet_of(const TextureSet* sprite)
{
    static const float origin[2] = {0, 0};
    SheetFrames f{origin, 0, 1, 1};
    if (sprite->frame_count > 0 && sprite->frame_origins.size() >= size_t(sprite->frame_count) * 2) {
        f.table = sprite->frame_origins.data();
        f.highest = sprite->frame_count - 1;
        f.du = sprite->frame_u_step, f.dv = sprite->frame_v_step;
    }
    return f;
}

bool overlaps_viewport(float x, float y, float r)
{
    return x + r >= float(view_clip_left) && x - r < float(view_clip_right) && y + r >= float(view_clip_top) &&
           y - r < float(view_clip_bottom);
}

// Writes quad q as two triangles that share the diagonal from corner 0 to corner 2 and wind in
// opposite directions, so culling must be off. For the last allowed quad, 16383, the base index is
// 65532 and the highest 65535, the limit of 16 bits.
void emit_sprite(TLVertex* v, uint16_t* idx, int q, float x, float y, float r, float sz, float rhw, uint32_t colour,
                 const SheetFrames& f, int frame)
{
    frame = std::clamp(frame, 0, f.highest);
    const float fu = f.table[2 * frame], fv = f.table[2 * frame + 1];
    TLVertex* p = v + 4 * q;
    p[0] = {x - r, y - r, sz, rhw, colour, 0, fu, fv};
    p[1] = {x - r, y + r, sz, rhw, colour, 0, fu, fv + f.dv};
    p[2] = {x + r, y + r, sz, rhw, colour, 0, fu + f.du, fv + f.dv};
    p[3] = {x + r, y - r, sz, rhw, colour, 0, fu + f.du, fv};
    const uint16_t b = uint16_t(4 * q);
    const uint16_t order[6] = {b, uint16_t(b + 2), uint16_t(b + 3), b, uint16_t(b + 2), uint16_t(b + 1)};
    std::copy(order, order + 6, idx + 6 * q);
}

// Everything but the blending of sprite drawing.
void sprite_states()
{
    set_render_state_cached(D3DRENDERSTATE_FOGENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, 0);
    set_stage0_state_cached(D3DTSS_MINFILTER, D3DTFN_LINEAR);
    set_stage0_state_cached(D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    set_stage0_state_cached(D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
}

void blend_states(bool depth_write, uint32_t src, uint32_t dst)
{
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, depth_write ? 1 : 0);
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, 1);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, src);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, dst);
}

// Submits q quads and then releases the caller's two arena blocks, vertices and indices. Both must
// be pushed before the call, and the pops run even when q is 0.
void draw_sprites(TLVertex* v, uint16_t* idx, int q, int line)
{
    frame_stats.other_faces += 2 * q;
    if (q > 0)
        check_dd_result(d3d_device->draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, uint32_t(4 * q), idx,
                                                           uint32_t(6 * q), DRAW_FLAGS),
                        "rotate", line);
    arena_pop();
    arena_pop();
}

void draw_sprite_mode(const ParticleList& list, const matrix33& m, const float* t)
{
    // 16-bit indices: at most 16,384 sprites a call.
    const int count = std::min(list.count, 16384);
    auto* v = static_cast<TLVertex*>(arena_push(128 * size_t(count)));
    auto* idx = static_cast<uint16_t*>(arena_push(12 * size_t(count)));
    const SheetFrames f = sheet_of(list.sprite);
    sprite_states();
    // A blend of exactly 99 selects ordinary alpha blending with depth writes; other values add to
    // the screen and leave depth alone.
    const bool alpha = list.blend == 99.0f;
    blend_states(alpha, alpha ? D3DBLEND_SRCALPHA : D3DBLEND_ONE, alpha ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
    set_texture_level_cached(list.sprite, 2);
    int q = 0;
    for (int i = 0; i < count; ++i) {
        const ParticlePoint& p = list.points[i];
        if (p.colour == 0 || !(p.size > 0)) continue;
        const Projected pr = project_particle(m, t, {p.x, p.y, p.z});
        if (!(pr.z < near_clip_z)) continue; // behind the near plane: never mirrored
        const float r = pr.s * p.size;
        if (!overlaps_viewport(pr.sx, pr.sy, r)) continue;
        emit_sprite(v, idx, q++, pr.sx, pr.sy, r, pr.sz, pr.rhw, premultiply_transparency(p.colour), f, int(p.age));
    }
    draw_sprites(v, idx, q, 3899);
}

// Draws each particle as a right triangle with legs of point_size pixels, three vertices of 20
// bytes each.
void draw_point_mode(const ParticleList& list, const matrix33& m, const float* t)
{
    struct Xyzrhwd {
        float x, y, z, rhw;
        uint32_t colour;
    };
    auto* v = static_cast<Xyzrhwd*>(arena_push(60 * size_t(list.count)));
    int n = 0;
    for (int i = 0; i < list.count; ++i) {
        const ParticlePoint& p = list.points[i];
        const Projected pr = project_particle(m, t, {p.x, p.y, p.z});
        if (!(pr.z < near_clip_z)) continue;
        if (!(pr.sx >= float(view_clip_left) && pr.sx < float(view_clip_right) && pr.sy >= float(view_clip_top) &&
              pr.sy < float(view_clip_bottom)))
            continue;
        const uint32_t c = premultiply_transparency(p.colour);
        // Snapped to a whole pixel, so 100.7 becomes 100 and the small triangle starts at a
        // pixel's corner.
        const float x = float(int(pr.sx)), y = float(int(pr.sy));
        v[n++] = {x, y, pr.sz, pr.rhw, c};
        v[n++] = {x + point_size, y, pr.sz, pr.rhw, c};
        v[n++] = {x, y + point_size, pr.sz, pr.rhw, c};
    }
    additive_point_states();
    frame_stats.vertices_submitted += n;
    if (n > 0)
        check_dd_result(
            d3d_device->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, v, uint32_t(n), DRAW_FLAGS),
            "rotate", 3991);
    arena_pop();
}

} // namespace

// m and t take list positions to view space. In model mode a list without a model draws nothing,
// even if it has a sprite.
void draw_particle_lists(const ParticleList* lists, int list_count, const matrix33& m, const float* t,
                         uint32_t render_flags)
{
    if (!d3d_device) return;
    for (int i = 0; i < list_count; ++i) {
        const ParticleList& list = lists[i];
        if (!list.points || list.count <= 0) continue;
        if (list.model_mode) {
            if (list.model) draw_model_mode(list, m, t, render_flags);
        } else if (list.sprite) {
            draw_sprite_mode(list, m, t);
        } else {
            draw_point_mode(list, m, t);
        }
    }
}

void draw_particle_system(const ParticleSystem* system)
{
    if (!d3d_device || !system || !system->particles || !system->sprite || system->count <= 0) return;
    // 16-bit indices: at most 16,384 sprites a call.
    const int count = std::min(system->count, 16384);
    auto* v = static_cast<TLVertex*>(arena_push(128 * size_t(count)));
    auto* idx = static_cast<uint16_t*>(arena_push(12 * size_t(count)));
    const SheetFrames f = sheet_of(system->sprite);
    const float origin[3] = {world_origin_view.x, world_origin_view.y, world_origin_view.z};
    const int mode = system->blend_mode;
    int q = 0;
    for (int i = 0; i < count; ++i) {
        const Particle* p = system->particles[i];
        if (!p || p->kind == 4 || !(p->size > 0)) continue;
        const Projected pr = project_particle(view_matrix, origin, p->position);
        if (!(pr.z < near_clip_z)) continue; // behind the near plane: never mirrored
        const float r = pr.s * p->size;
        if (!overlaps_viewport(pr.sx, pr.sy, r)) continue;
        // Intensity counts as transparency: 0 leaves see at 255. In modes 0 and 1 the colour is
        // scaled by it, so red 200 at intensity 55 becomes 200 * 200 / 256 = 156.
        const uint32_t see = uint32_t(255 - std::clamp(p->intensity, 0, 255));
        auto channel = [&](int c) { return uint32_t(std::clamp(c, 0, 255)); };
        uint32_t colour;
        if (mode == 0 || mode == 1)
            colour = 0xFF000000u | (channel(p->r) * see / 256) << 16 | (channel(p->g) * see / 256) << 8 |
                     (channel(p->b) * see / 256);
        else // blended by its alpha: the intensity's opacity there, the colour as it is
            colour = see << 24 | channel(p->r) << 16 | channel(p->g) << 8 | channel(p->b);
        emit_sprite(v, idx, q++, pr.sx, pr.sy, r, pr.sz, pr.rhw, colour, f, p->frame);
    }
    sprite_states();
    // Mode 0 adds the colour, mode 1 darkens the screen by it, and mode 2 blends by alpha and
    // writes depth. Another mode keeps the blending set earlier.
    if (mode == 0)
        blend_states(false, D3DBLEND_ONE, D3DBLEND_ONE);
    else if (mode == 1)
        blend_states(false, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
    else if (mode == 2)
        blend_states(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    set_texture_level_cached(system->sprite, 2);
    draw_sprites(v, idx, q, 3563);
}
