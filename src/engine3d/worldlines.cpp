// World line lists: coloured segments in world coordinates, drawn additively in one call.
#include "display/ddutil.h"
#include "engine3d/rotate.h"

using namespace platform;

namespace {
// Clips to one screen edge: `coord` picks x or y, the edge is kept where inside(v) holds.
template <class Inside>
void clip_edge(TLVertex& a, TLVertex& b, float edge, bool use_x, Inside inside)
{
    const float ca = use_x ? a.sx : a.sy, cb = use_x ? b.sx : b.sy;
    // The predicates are written as negated comparisons, so a NaN coordinate counts as inside.
    const bool ia = inside(ca), ib = inside(cb);
    if (!ia && !ib) {
        // Collapses the line to one point with colour 0, which adds nothing under additive
        // blending. The later edge passes keep it a point.
        for (TLVertex* v : {&a, &b}) *v = TLVertex{0, 0, 0.5f, 0.5f, 0, 0, v->tu, v->tv};
        return;
    }
    if (ia && ib) return;
    // The last argument is the share of the way from the inside end to the edge: with cb 101, ca
    // -99 and edge 1 it is 100 / 200 = 0.5.
    if (!ia)
        lerp_vertex(b, a, a, (cb - edge) / (cb - ca));
    else
        lerp_vertex(a, b, b, (ca - edge) / (ca - cb));
}
} // namespace

void clip_line_left(TLVertex& a, TLVertex& b)
{
    clip_edge(a, b, 1.0f, true, [](float x) { return !(x < 1.0f); });
}
void clip_line_right(TLVertex& a, TLVertex& b)
{
    const float e = float(display_width - 1);
    clip_edge(a, b, e, true, [e](float x) { return !(x > e); });
}
void clip_line_top(TLVertex& a, TLVertex& b)
{
    clip_edge(a, b, 1.0f, false, [](float y) { return !(y < 1.0f); });
}
void clip_line_bottom(TLVertex& a, TLVertex& b)
{
    const float e = float(display_height - 1);
    clip_edge(a, b, e, false, [e](float y) { return !(y > e); });
}

void draw_world_lines(const WorldLine* lines, int count)
{
    if (!d3d_device || count < 0) return;
    // 64 bytes hold the two 32-byte vertices of a line; the extra byte keeps the request above
    // zero when count is 0.
    auto* records = static_cast<TLVertex*>(arena_push(size_t(count) * 64 + 1));
    int n = 0;
    for (int i = 0; lines && i < count; ++i) {
        const WorldLine& l = lines[i];
        // The first colour alone decides: a line with colour1 0 is skipped whatever colour2 holds.
        if (l.colour1 == 0) continue;
        TLVertex v[2];
        const float ends[2][3] = {{l.x1, l.y1, l.z1}, {l.x2, l.y2, l.z2}};
        const uint32_t colours[2] = {l.colour1, l.colour2};
        for (int k = 0; k < 2; ++k) {
            Vector3 p;
            matrix_transform_vector({ends[k][0], ends[k][1], ends[k][2]}, p, view_matrix);
            v[k] = TLVertex{p.x + world_origin_view.x,
                            p.y + world_origin_view.y,
                            p.z + world_origin_view.z,
                            0,
                            premultiply_transparency(colours[k]),
                            0,
                            0,
                            0};
        }
        // View z falls with distance, so ends at or above near_clip_z are behind the near plane.
        // This must precede the projection, which divides by z.
        if (v[0].sz >= near_clip_z && v[1].sz >= near_clip_z) continue;
        if (v[0].sz > near_clip_z)
            clip_lerp_vertex(v[0], v[1], v[0]);
        else if (v[1].sz > near_clip_z)
            clip_lerp_vertex(v[1], v[0], v[1]);
        for (TLVertex& x : v) {
            // Kept in a local because x.sz is overwritten below. With near_distance 2 and z -10,
            // sz becomes 0.8 and rhw 0.2; distance takes sz towards 1.
            const float z = x.sz + projection_epsilon;
            const float k = -(focal_length / z);
            x.sx = k * x.sx + screen_center_x;
            x.sy = k * x.sy + screen_center_y;
            x.sz = 1.0f + near_distance / z;
            x.rhw = 1.0f - x.sz;
        }
        clip_line_left(v[0], v[1]);
        clip_line_right(v[0], v[1]);
        clip_line_top(v[0], v[1]);
        clip_line_bottom(v[0], v[1]);
        // n counts vertices, two per line, as the draw call expects.
        records[n++] = v[0];
        records[n++] = v[1];
    }
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, 1);
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, 1);
    set_texture_surface_cached(nullptr);
    if (n > 0)
        check_dd_result(d3d_device->draw_primitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, records, uint32_t(n), 0x18),
                        "rotate", 3420);
    // The vertices live in the arena, so it is released only after the draw, and also when nothing
    // was drawn.
    arena_pop();
}
