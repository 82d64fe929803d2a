// The small submitters of the engine: points, 3D lines, segments, circles, box corners and
// textured world triangles, each one device call with its states set through the cache.
#include <cmath>
#include <cstring>
#include <vector>

#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "engine3d/rotate.h"
#include "base/screen_state.h"
#include "base/switches.h"

using namespace platform;

// "dt.bmp", which the screens load when they are entered; a purge forgets it.
TextureSet* default_2d_texture = nullptr;

namespace {

// The field order must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE, since the device reads the array by
// that format with a stride of 20 bytes.
struct XyzrhwDiffuse {
    float x, y, z, rhw;
    uint32_t colour;
};
static_assert(sizeof(XyzrhwDiffuse) == 20);

// Leaves the alpha blending switch alone: the factors set here take effect only if the caller or
// an earlier draw has turned blending on.
void set_basic_states(uint32_t z_enable, uint32_t z_write, uint32_t src, uint32_t dest)
{
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, z_enable);
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, z_write);
    set_render_state_cached(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, src);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, dest);
}

void fog_specular_off()
{
    set_render_state_cached(D3DRENDERSTATE_FOGENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 0);
}

// Screen position and depth terms with the epsilon form of the projection.
void project_epsilon(TLVertex& v)
{
    // View space looks along negative z, so points in front get a positive scale. Depth runs from
    // 0 at the near distance towards 1 far away: leaving the epsilon aside, near 10 and z -40 give
    // depth 0.75 and rhw 0.25. Callers clip first, because a z close to zero would blow up the
    // division.
    const float z = v.sz + projection_epsilon;
    const float s = -focal_length / z;
    v.sx = screen_center_x + s * v.sx;
    v.sy = screen_center_y + s * v.sy;
    v.sz = 1.0f + near_distance / z;
    v.rhw = 1.0f - v.sz;
}

// Expects the caller to have checked the device and begun the scene. The line argument only labels
// the error check.
void draw(uint32_t type, uint32_t fvf, const void* v, int n, int line)
{
    check_dd_result(d3d_device->draw_primitive(type, fvf, v, uint32_t(n), DRAW_FLAGS), "rotate", line);
}

// Both ends behind the near plane: false. Otherwise the end behind it is moved onto it.
bool clip_line_at_near_plane(TLVertex& a, TLVertex& b)
{
    if (a.sz > near_clip_z && b.sz > near_clip_z) return false;
    // The moved end is also the output argument, so it is overwritten in place while the other end
    // stays as it was.
    if (a.sz > near_clip_z)
        clip_lerp_vertex(a, b, a);
    else if (b.sz > near_clip_z)
        clip_lerp_vertex(a, b, b);
    return true;
}

// Changes the two vertices in place, from view space to screen space. Clipping has to come before
// projection, as an end behind the eye would be mirrored to the wrong side of the screen.
void draw_view_line(TLVertex v[2], uint32_t z_write, int line)
{
    if (!clip_line_at_near_plane(v[0], v[1])) return;
    set_basic_states(1, z_write, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    set_texture_surface_cached(nullptr);
    project_epsilon(v[0]);
    project_epsilon(v[1]);
    draw(D3DPT_LINELIST, D3DFVF_TLVERTEX, v, 2, line);
}

} // namespace

// Draws each point as a small right-angled triangle whose legs are point_size long, placed on
// whole pixels.
void draw_pixel_points(const TLVertex* points, int count)
{
    if (!d3d_device) return;
    begin_scene_once();
    set_basic_states(0, 0, D3DBLEND_ONE, D3DBLEND_ONE);
    fog_specular_off();
    set_texture_surface_cached(nullptr);
    frame_stats.other_faces += count > 0 ? count : 0;
    // The states are already set by now, so an empty call still changes them. It leaves before the
    // arena push.
    if (count <= 0) return;
    auto* v = static_cast<XyzrhwDiffuse*>(arena_push(size_t(count) * 3 * sizeof(XyzrhwDiffuse)));
    for (int i = 0; i < count; ++i) {
        const TLVertex& p = points[i];
        const float x = float(int(p.sx)), y = float(int(p.sy));
        const uint32_t c = p.color | 0xFF000000u;
        // With point_size 2, a point at (10.7, 5.2) is cut to (10, 5) and gives the corners (10,
        // 5), (12, 5) and (10, 7).
        v[3 * i] = {x, y, p.sz, p.rhw, c};
        v[3 * i + 1] = {x + point_size, y, p.sz, p.rhw, c};
        v[3 * i + 2] = {x, y + point_size, p.sz, p.rhw, c};
    }
    draw(D3DPT_TRIANGLELIST, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, v, count * 3, 2043);
    arena_pop();
}

// Takes view space ends. The zero rhw is a placeholder that the projection fills in, and the line
// writes depth as well as testing it.
void draw_line_3d(const Vector3& p0, const Vector3& p1, uint32_t colour)
{
    if (!d3d_device) return;
    begin_scene_once();
    TLVertex v[2] = {{p0.x, p0.y, p0.z, 0, colour, 0, 0, 0}, {p1.x, p1.y, p1.z, 0, colour, 0, 0, 0}};
    draw_view_line(v, 1, 2159);
}

void draw_line_3d_gradient(const ColoredPoint& p0, const ColoredPoint& p1)
{
    if (!d3d_device) return;
    begin_scene_once();
    TLVertex v[2] = {{p0.x, p0.y, p0.z, 0, p0.colour, 0, 0, 0}, {p1.x, p1.y, p1.z, 0, p1.colour, 0, 0, 0}};
    // Tested here as well as in draw_view_line, so that a line wholly behind the near plane leaves
    // the render states untouched.
    if (v[0].sz > near_clip_z && v[1].sz > near_clip_z) return;
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    fog_specular_off();
    set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, 0);
    // Depth is tested but not written, so this blended line does not hide what is drawn after it.
    draw_view_line(v, 0, 2228);
}

// Here x and y are already screen pixels and only z is a view depth, used for the depth terms.
// Nothing is clipped, so z must be non-zero and in front of the near distance to give a depth
// between 0 and 1.
void draw_segment_3d(const Vector3& p0, const Vector3& p1, uint32_t colour)
{
    if (!d3d_device) return;
    begin_scene_once();
    set_basic_states(0, 0, D3DBLEND_ONE, D3DBLEND_ONE);
    set_texture_surface_cached(nullptr);
    // Both blend factors are one, so alpha can have an effect only by being worked into the colour
    // beforehand.
    const uint32_t c = premultiply_transparency(colour);
    TLVertex v[2] = {{p0.x, p0.y, 1.0f + near_distance / p0.z, 0, c, 0, 0, 0},
                     {p1.x, p1.y, 1.0f + near_distance / p1.z, 0, c, 0, 0, 0}};
    v[0].rhw = 1.0f - v[0].sz;
    v[1].rhw = 1.0f - v[1].sz;
    draw(D3DPT_LINELIST, D3DFVF_TLVERTEX, v, 2, 2284);
}

// The count is in triangles. The caller's vertices are changed: their alpha is inverted in place,
// so submitting the same array twice would turn it back.
void draw_screen_triangles(TLVertex* vertices, int count)
{
    if (!d3d_device) return;
    begin_scene_once();
    set_basic_states(0, 0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    fog_specular_off();
    set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, 0);
    set_stage0_state_cached(D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    // Turns transparency into the opacity the blend expects: 0x40 becomes 0xBF.
    for (int i = 0; i < count * 3; ++i) vertices[i].color ^= 0xFF000000u; // alpha is a transparency
    set_texture_level_cached(default_2d_texture, 0);
    if (cheat_mode)
        for (int i = 0; i < count; ++i) {
            const TLVertex* t = vertices + 3 * i;
            frame_stats.quad_area += triangle_area_2d(t[0].sx, t[0].sy, t[1].sx, t[1].sy, t[2].sx, t[2].sy);
        }
    if (count <= 0) return;
    draw(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, vertices, count * 3, 2493);
}

// The count is in vertices, three per triangle. Positions are in world space, and the caller must
// have set the texture, as none is chosen here. Mode 2 darkens the picture; the others add to it.
void draw_world_triangles(const TLVertex* vertices, int count, int mode)
{
    if (!d3d_device) return;
    // 16-bit indices: 12,000 triangles and their clipped corners stay below 65,536 vertices.
    if (count > 36000) {
        // 36,000 is a multiple of three, so the split never cuts through a triangle.
        draw_world_triangles(vertices, 36000, mode);
        return draw_world_triangles(vertices + 36000, count - 36000, mode);
    }
    begin_scene_once();
    const int triangles = count / 3;
    // Kept from call to call: the device copies what it records, and a fresh pair every frame
    // cost page faults and clearing.
    static std::vector<TLVertex> v;
    static std::vector<uint16_t> out;
    // Room for the worst case, two new corners per triangle, is made before clipping starts. The
    // append helper takes references into this array, so it must not grow while they are in use. A
    // full batch needs 36,000 + 24,000 = 60,000 vertices.
    v.resize(size_t(count) + size_t(triangles) * 2);
    out.clear();
    for (int i = 0; i < count; ++i) {
        v[size_t(i)] = vertices[i];
        Vector3 p{vertices[i].sx, vertices[i].sy, vertices[i].sz}, q;
        world_to_view(p, q);
        v[size_t(i)].sx = q.x, v[size_t(i)].sy = q.y, v[size_t(i)].sz = q.z;
    }
    int appended = count;
    auto append = [&](const TLVertex& a, const TLVertex& b) {
        clip_lerp_vertex(a, b, v[size_t(appended)]);
        return appended++;
    };
    for (int t = 0; t < triangles; ++t) {
        const int c[3] = {3 * t, 3 * t + 1, 3 * t + 2};
        int behind = 0, mask = 0;
        // Bit k of the mask marks corner k as behind the near plane.
        for (int k = 0; k < 3; ++k)
            if (v[size_t(c[k])].sz > near_clip_z) ++behind, mask |= 1 << k;
        if (behind == 3) continue;
        if (behind == 0) {
            for (int k : c) out.push_back(uint16_t(k));
        } else if (behind == 1) {
            // Finds the one corner behind. The two edges leaving it are cut, which leaves a
            // four-sided piece.
            const int i = mask == 1 ? 0 : mask == 2 ? 1 : 2;
            const int ci = c[i], cj = c[(i + 1) % 3], ck = c[(i + 2) % 3];
            const int p = append(v[size_t(ci)], v[size_t(cj)]);
            const int q = append(v[size_t(ci)], v[size_t(ck)]);
            // Splits that piece into two triangles with the winding kept. With mask 2, corner 1 is
            // replaced by p towards corner 2 and q towards corner 0.
            for (int k : {p, cj, ck, ck, q, p}) out.push_back(uint16_t(k));
        } else {
            // Finds the one corner in front: mask 6 leaves bit 0, so f is 0. The other two are
            // replaced by points on their edges to it, keeping their slots and so the winding.
            const int f = (~mask & 7) == 1 ? 0 : (~mask & 7) == 2 ? 1 : 2;
            int idx[3] = {c[0], c[1], c[2]};
            for (int k = 0; k < 3; ++k)
                if (k != f) idx[k] = append(v[size_t(c[f])], v[size_t(c[k])]);
            for (int k : idx) out.push_back(uint16_t(k));
        }
    }
    // Projection waits until clipping is finished, because the cuts are made in view space.
    // Corners behind the plane are projected too, but no index refers to them.
    for (int i = 0; i < appended; ++i) {
        TLVertex& x = v[size_t(i)];
        project_epsilon(x);
        uint32_t col = x.color;
        if (mode == 3)
            col = premultiply_opacity(col);
        else if (mode == 1 || mode == 2)
            col |= 0xFF000000u;
        x.color = col;
    }
    // Mode 2 multiplies the picture by one minus the source colour: a source of 0.25 leaves 0.75
    // of what was there. Depth is tested but not written.
    set_basic_states(1, 0, mode == 2 ? D3DBLEND_ZERO : D3DBLEND_ONE, mode == 2 ? D3DBLEND_INVSRCCOLOR : D3DBLEND_ONE);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    fog_specular_off();
    set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, 0);
    set_stage0_state_cached(D3DTSS_MINFILTER, D3DTFN_LINEAR);
    set_stage0_state_cached(D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    set_stage0_state_cached(D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    frame_stats.other_faces += int(out.size() / 3);
    if (out.empty()) return;
    check_dd_result(d3d_device->draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(),
                                                       uint32_t(appended), out.data(), uint32_t(out.size()),
                                                       DRAW_FLAGS),
                    "rotate", 2828);
}

// t is not clamped: 0 gives a, 1 gives b, and values outside that range extend the line.
void lerp_point(const Vector3& a, const Vector3& b, Vector3& out, float t)
{
    out = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Draws only the first 15 percent of each edge from both ends, 24 short lines in all. The corners
// start at plus and minus 1, so the matrix must carry the box's half sizes.
void draw_box_corners(const matrix33& m, const Vector3& position, uint32_t colour)
{
    Vector3 corner[8];
    for (int i = 0; i < 8; ++i) {
        // Face z = +1 first (corners 0-3), then z = -1 (4-7), each going round.
        const float x = (i & 3) == 1 || (i & 3) == 2 ? 1.0f : -1.0f;
        const float y = (i & 3) >= 2 ? 1.0f : -1.0f;
        const float z = i < 4 ? 1.0f : -1.0f;
        Vector3 c{x, y, z}, r;
        matrix_transform_vector(c, r, m);
        corner[i] = {r.x + position.x, r.y + position.y, r.z + position.z};
    }
    // Relies on the corner numbering above: a ring round each face, then the four edges joining
    // corner i to i + 4.
    static const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : edges) {
        Vector3 a = corner[e[0]], b = corner[e[1]], p;
        lerp_point(a, b, p, 0.15f);
        draw_line_3d(a, p, colour);
        lerp_point(b, a, p, 0.15f);
        draw_line_3d(b, p, colour);
    }
}

// Built on draw_segment_3d, so the centre and radius are in screen pixels and only z is a view
// depth. Angle 0 lies at +y; a count of 4 gives steps of about 1.571 radians.
void draw_circle_3d(const Vector3& centre, float radius, int count, uint32_t colour)
{
    if (count <= 0) return;
    auto point = [&](int i) {
        const float angle = float(i) * 6.283f / float(count);
        return Vector3{centre.x + radius * std::sin(angle), centre.y + radius * std::cos(angle), centre.z};
    };
    for (int i = 0; i < count; ++i) draw_segment_3d(point(i), point(i + 1), colour);
}
