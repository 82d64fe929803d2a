// Which view planes a box's bounds cross, and the clipping of one triangle of a triangle
// list against one view plane or the floor plane, in the scaled view space of the mesh
// renderer (side planes x = ±z, y = ±z).
#include "engine3d/rotate.h"

// Classifies points and boxes against the view planes and cuts triangles at those planes or at the
// floor. Each vertex carries a mask of the planes it violates; clip_face joins the masks of a
// triangle and cuts it by each plane named there. Cuts rewrite the triangle in place and append a
// second one when a quad remains. New vertices get fresh masks, which are fed back so that later
// planes see them too.
uint32_t vertex_outcode(float x, float y, float z)
{
    const float d = -z;
    uint32_t o = 0;
    if (d < x)
        o |= OUT_RIGHT;
    else if (-x > d)
        o |= OUT_LEFT;
    if (d < y)
        o |= OUT_BOTTOM;
    else if (-y > d)
        o |= OUT_TOP;
    // Once this test passes, d is positive, and a point cannot then be beyond two opposite side
    // planes at once.
    if (d < near_clip_distance) o |= OUT_NEAR;
    return o;
}

void classify_box_view_planes(NodeRenderContext& c)
{
    const matrix33& m = c.model_to_view;
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs of the eight corners of a cube from -1 to 1, which
        // model_to_view stretches to the box's extents.
        const float sx = (i & 1) ? 1.0f : -1.0f, sy = (i & 2) ? 1.0f : -1.0f, sz = (i & 4) ? 1.0f : -1.0f;
        const float x = c.view_translation[0] + sx * m.m[0][0] + sy * m.m[0][1] + sz * m.m[0][2];
        const float y = c.view_translation[1] + sx * m.m[1][0] + sy * m.m[1][1] + sz * m.m[1][2];
        const float d = -(c.view_translation[2] + sx * m.m[2][0] + sy * m.m[2][1] + sz * m.m[2][2]);
        // These coordinates are not yet scaled to the 45-degree planes, so each side applies its
        // own slope.
        if (-x * frustum_slope_left > d) c.plane_mask |= OUT_LEFT, ++n;
        if (x * frustum_slope_right > d) c.plane_mask |= OUT_RIGHT, ++n;
        if (-y * frustum_slope_top > d) c.plane_mask |= OUT_TOP, ++n;
        if (y * frustum_slope_bottom > d) c.plane_mask |= OUT_BOTTOM, ++n;
        if (d < near_clip_distance) c.plane_mask |= OUT_NEAR, ++n;
    }
    // n counts failures per corner and plane, so 8 alone is ambiguous: four corners outside each
    // of two planes also give 8. One single plane bit tells that all eight corners fail the same
    // plane.
    int bits = 0;
    for (int b = 0; b < 6 && bits < 2; ++b)
        if (c.plane_mask & (1u << b)) ++bits;
    if (n == 0) {
        c.clip_test = 0;
        c.culled = 0;
    } else if (n == 8 && bits == 1) {
        c.clip_test = 0;
        c.culled = 1;
    } else {
        // A box wholly outside two planes has n 16 and lands here as well; its triangles are then
        // left to the clipper.
        c.clip_test = 1;
        c.culled = 0;
    }
}

namespace {

uint32_t lerp_colour_256(uint32_t a, uint32_t b, int k)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = int(a >> shift & 255), cb = int(b >> shift & 255);
        // k counts 256ths: from 0 to 200 with k 128 gives 100.
        out |= uint32_t((ca + (cb - ca) * k / 256) & 255) << shift;
    }
    return out;
}

float plane_fraction(const float* a, const float* b, uint32_t plane)
{
    switch (plane) {
    // The distance to the plane x = -z is z + x. For z -10 and x going from 5 to 15 it runs from
    // -5 to 5, giving 0.5. The ends must lie on different sides, or the divisor can be zero.
    case OUT_RIGHT: return (a[2] + a[0]) / ((a[2] + a[0]) - (b[0] + b[2]));
    case OUT_LEFT: return (a[2] - a[0]) / ((a[2] - a[0]) - (b[2] - b[0]));
    case OUT_BOTTOM: return (a[2] + a[1]) / ((a[2] + a[1]) - (b[1] + b[2]));
    case OUT_TOP: return (a[2] - a[1]) / ((a[2] - a[1]) - (b[2] - b[1]));
    default: return (a[2] + near_clip_distance) / (a[2] - b[2]);
    }
}

// Everything but the position; `out` may be `a`, so every field of a is read first.
template <class V>
void lerp_attributes(V& out, const V& a, const V& b, float t, uint32_t& outcode)
{
    const int k = float_to_int_fast(t * 256.0f);
    const uint32_t diffuse = lerp_colour_256(a.diffuse, b.diffuse, k);
    const uint32_t specular = lerp_colour_256(a.specular, b.specular, k);
    const float tu = a.tu + (b.tu - a.tu) * t, tv = a.tv + (b.tv - a.tv) * t;
    // Decided at compile time because the second texture coordinates exist in the dual vertex type
    // alone.
    if constexpr (sizeof(V) == sizeof(ClipVertexDual)) {
        const float tu2 = a.tu2 + (b.tu2 - a.tu2) * t, tv2 = a.tv2 + (b.tv2 - a.tv2) * t;
        out.tu2 = tu2, out.tv2 = tv2;
    }
    out.diffuse = diffuse, out.specular = specular, out.tu = tu, out.tv = tv;
    // The caller must have stored the new position in out already; the mask is computed from it,
    // not interpolated.
    out.outcode = vertex_outcode(out.x, out.y, out.z);
    outcode |= out.outcode;
}

template <class V>
void clip_edge(V& out, const V& a, const V& b, uint32_t plane, uint32_t& outcode)
{
    // Positions are copied and the result is built in r, because out is often the same vertex as
    // a.
    const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    const float t = plane_fraction(pa, pb, plane);
    float x = pa[0] + (pb[0] - pa[0]) * t, y = pa[1] + (pb[1] - pa[1]) * t;
    const float z = plane == OUT_NEAR ? near_clip_z : pa[2] + (pb[2] - pa[2]) * t;
    // The coordinate is snapped onto the plane; a rounding error could otherwise make
    // vertex_outcode report the new vertex as still outside.
    if (plane == OUT_RIGHT) x = -z;
    if (plane == OUT_LEFT) x = z;
    if (plane == OUT_BOTTOM) y = -z;
    if (plane == OUT_TOP) y = z;
    V r = a;
    r.x = x, r.y = y, r.z = z;
    lerp_attributes(r, a, b, t, outcode);
    out = r;
}

float floor_value(const ClipVertex& v)
{
    // The inverse slopes undo the scaling of x and y, then the first row of the inverse rotation
    // gives the component along the world x axis, which the floor level is measured on.
    return inverse_view_matrix.m[0][0] * v.x * frustum_inv_slope_x +
           inverse_view_matrix.m[0][1] * v.y * frustum_inv_slope_y + inverse_view_matrix.m[0][2] * v.z +
           camera_position.x;
}

// The clip table shared by the view planes and the floor plane.
template <class V, class Out, class Cut>
int clip_triangle(V* buf, int slot, int& count, Out is_out, Cut cut)
{
    V* v = buf + slot;
    // One bit per outside vertex. The return value is the number of triangles added, 0 or 1.
    const int mask = (is_out(v[0]) ? 1 : 0) | (is_out(v[1]) ? 2 : 0) | (is_out(v[2]) ? 4 : 0);
    switch (mask) {
    case 0: return 0;
    case 7:
        // A triangle wholly outside shrinks to a single point with an empty mask, so it keeps its
        // slot and later view planes leave it alone.
        for (int i = 0; i < 3; ++i) v[i].x = 0, v[i].y = 0, v[i].z = near_clip_z, v[i].outcode = 0;
        return 0;
    // With one vertex inside, the two outer ones slide along their edges towards it and the
    // triangle stays single.
    case 3: cut(v[0], v[0], v[2]), cut(v[1], v[1], v[2]); return 0;
    case 5: cut(v[0], v[0], v[1]), cut(v[2], v[2], v[1]); return 0;
    case 6: cut(v[2], v[2], v[0]), cut(v[1], v[1], v[0]); return 0;
    default: break;
    }
    // One vertex outside leaves a quad, split into the old slot and three new vertices at the end.
    // The buffer must have room for them.
    V* n = buf + count;
    if (mask == 1) {
        // This cut must come first: the next one overwrites v[0], which both edges start from.
        cut(n[0], v[0], v[1]);
        cut(v[0], v[0], v[2]);
        n[1] = v[0], n[2] = v[1];
    } else if (mask == 2) {
        cut(n[0], v[0], v[1]);
        cut(v[1], v[1], v[2]);
        n[1] = v[1], n[2] = v[0];
    } else {
        cut(n[0], v[0], v[2]);
        cut(v[2], v[2], v[1]);
        n[1] = v[2], n[2] = v[0];
    }
    // count is in vertices, not triangles.
    count += 3;
    return 1;
}

} // namespace

void clip_edge_to_view_plane(ClipVertex& out, const ClipVertex& a, const ClipVertex& b, uint32_t plane,
                             uint32_t& outcode)
{
    clip_edge(out, a, b, plane, outcode);
}

void clip_edge_to_view_plane_dual(ClipVertexDual& out, const ClipVertexDual& a, const ClipVertexDual& b, uint32_t plane,
                                  uint32_t& outcode)
{
    clip_edge(out, a, b, plane, outcode);
}

template <class V>
int clip_transformed_polygon(V* buffer, uint32_t plane, int slot, int& count, uint32_t& outcode)
{
    return clip_triangle(
        buffer, slot, count, [plane](const V& v) { return (v.outcode & plane) != 0; },
        [plane, &outcode](V& out, const V& a, const V& b) { clip_edge(out, a, b, plane, outcode); });
}
template int clip_transformed_polygon<ClipVertex>(ClipVertex*, uint32_t, int, int&, uint32_t&);
template int clip_transformed_polygon<ClipVertexDual>(ClipVertexDual*, uint32_t, int, int&, uint32_t&);

void clip_edge_to_floor_plane(ClipVertex& out, const ClipVertex& a, const ClipVertex& b, float level, uint32_t& outcode)
{
    const float ha = floor_value(a), hb = floor_value(b);
    // With level 10 and end values 4 and 16 the fraction is 0.5.
    const float t = (level - ha) / (hb - ha);
    ClipVertex r = a;
    r.x = a.x + (b.x - a.x) * t, r.y = a.y + (b.y - a.y) * t, r.z = a.z + (b.z - a.z) * t;
    lerp_attributes(r, a, b, t, outcode);
    out = r;
}

int clip_triangle_to_floor_plane(ClipVertex* buffer, int slot, int& count, const NodeRenderContext& context,
                                 uint32_t& outcode)
{
    const float level = context.floor_level;
    return clip_triangle(
        buffer, slot, count, [level](const ClipVertex& v) { return floor_value(v) < level; },
        [level, &outcode](ClipVertex& out, const ClipVertex& a, const ClipVertex& b) {
            clip_edge_to_floor_plane(out, a, b, level, outcode);
        });
}

template <class V>
int clip_face(V* buffer, int s, int& count, const NodeRenderContext* floor_context)
{
    // A local union of the three masks; the cuts add bits to it through the reference.
    uint32_t c = (buffer[s].outcode | buffer[s + 1].outcode | buffer[s + 2].outcode) & 0x3F;
    int n = 1;
    // Floor cuts come first, so the view planes also see the vertices they create.
    if constexpr (sizeof(V) == sizeof(ClipVertex))
        if (floor_context) n = 1 + clip_triangle_to_floor_plane(buffer, s, count, *floor_context, c);
    // The near plane leads because the side tests are unambiguous once the depth is positive.
    for (uint32_t plane :
         {uint32_t(OUT_NEAR), uint32_t(OUT_LEFT), uint32_t(OUT_TOP), uint32_t(OUT_BOTTOM), uint32_t(OUT_RIGHT)}) {
        if (!(c & plane) || n <= 0) continue;
        // The number is fixed before the loop, since triangles added during it already respect
        // this plane.
        const int taken = n;
        // Pieces are expected directly one after another from s, so count must equal s + 3 on
        // entry.
        for (int i = 0; i < taken; ++i) n += clip_transformed_polygon(buffer, plane, s + 3 * i, count, c);
    }
    return n;
}
template int clip_face<ClipVertex>(ClipVertex*, int, int&, const NodeRenderContext*);
template int clip_face<ClipVertexDual>(ClipVertexDual*, int, int&, const NodeRenderContext*);
