// The one camera: world to view to display pixels, a mouse point back onto a world plane,
// and the vertex interpolation that near-plane clipping uses.
#include "display/ddutil.h"
#include "engine3d/rotate.h"

// Holds the camera state and converts points between world, view and screen. A world point is
// moved by the camera position, rotated, then moved by the view offset; visible points have
// negative view z. The same steps run backwards turn a mouse point into a point on a plane of
// constant world x. The interpolators at the end make the new vertices for edges that cross the
// near plane.
Vector3 camera_position;
matrix33 view_matrix = matrix_identity();
matrix33 inverse_view_matrix = matrix_identity();
Vector3 view_offset;
float focal_length = 1200.0f;
float screen_center_offset_x = 0, screen_center_offset_y = 0;
float near_clip_distance = 105.0f;
float near_clip_z = -105.0f;

Vector3& world_to_view(const Vector3& p, Vector3& out)
{
    const Vector3 d{p.x - camera_position.x, p.y - camera_position.y, p.z - camera_position.z};
    Vector3 r;
    matrix_transform_vector(d, r, view_matrix);
    out = {r.x - view_offset.x, r.y - view_offset.y, r.z - view_offset.z};
    return out;
}

void project_to_screen(const Vector3& v, Vector3& out)
{
    // With focal length 1200 and z -600 the scale is 2, so x 50 lands 100 pixels right of the
    // centre. z must not be zero.
    const float s = -focal_length / v.z;
    out.x = screen_center_x + s * v.x;
    out.y = screen_center_y + s * v.y;
}

Vector3& world_to_screen(const Vector3& point, Vector3& out)
{
    Vector3 v;
    world_to_view(point, v);
    project_to_screen(v, out);
    out.z = v.z;
    return out;
}

float perspective_scale(float size, float z) { return -focal_length * size / z; }

// Turns a fraction along the screen into one along view depth, by interpolating 1/z. For depths
// -100 and -300, t 0.5 gives z -150 and so returns 0.25. The two depths must differ.
float depth_interpolate(float z0, float z1, float t)
{
    const float s0 = -focal_length / z0 * 20.0f;
    const float s1 = -focal_length / z1 * 20.0f;
    const float s = s0 + (s1 - s0) * t;
    const float z = -focal_length / (s / 20.0f);
    return (z - z0) / (z1 - z0);
}

void screen_to_world_plane(const float* sp, float plane_x, Vector3& out)
{
    matrix33 to_world;
    // The view matrix is a rotation, so its transpose is its inverse.
    matrix_transpose(view_matrix, to_world);
    // Mouse points come in 640 by 480 coordinates: 639 maps to the last display column.
    const float px = float(display_width - 1) * sp[0] / 639.0f;
    const float py = float(display_height - 1) * sp[1] / 479.0f;
    const float dx = px - screen_center_x, dy = py - screen_center_y;
    // Two points on the line through the eye and the pixel, at view z 1 and 10. The view offset is
    // added back because world_to_view subtracts it after rotating.
    Vector3 p0{-dx / focal_length + view_offset.x, -dy / focal_length + view_offset.y, 1.0f + view_offset.z};
    Vector3 p1{-10.0f * dx / focal_length + view_offset.x, -10.0f * dy / focal_length + view_offset.y,
               10.0f + view_offset.z};
    Vector3 w0, w1;
    matrix_transform_vector(p0, w0, to_world);
    matrix_transform_vector(p1, w1, to_world);
    vector_add_to(camera_position, w0);
    vector_add_to(camera_position, w1);
    float d = w1.x - w0.x;
    if (d > -0.01f) d = -0.01f; // parallel or heading away: the least slope, so the result stays finite
    const float t = (plane_x - w0.x) / d;
    out = {plane_x, w0.y + t * (w1.y - w0.y), w0.z + t * (w1.z - w0.z)};
}

namespace {
uint32_t lerp_colour_65536(uint32_t a, uint32_t b, float t)
{
    const int f = int(t * 65536.0f);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = int(a >> shift & 255), cb = int(b >> shift & 255);
        const int64_t v = ca + int64_t(cb - ca) * f / 65536;
        out |= uint32_t(v & 255) << shift;
    }
    return out;
}
} // namespace

void lerp_vertex(const TLVertex& a, const TLVertex& b, TLVertex& out, float t)
{
    TLVertex r = a; // rhw and specular come from a
    r.sx = a.sx + t * (b.sx - a.sx);
    r.sy = a.sy + t * (b.sy - a.sy);
    r.sz = a.sz + t * (b.sz - a.sz);
    r.tu = a.tu + t * (b.tu - a.tu);
    r.tv = a.tv + t * (b.tv - a.tv);
    r.color = lerp_colour_65536(a.color, b.color, t);
    out = r;
}

void clip_lerp_vertex(const TLVertex& a, const TLVertex& b, TLVertex& out)
{
    // The ends must lie at different depths; with the near plane at -105, ends at -55 and -155
    // give 0.5.
    const float t = (near_clip_z - a.sz) / (b.sz - a.sz);
    lerp_vertex(a, b, out, t);
    // Set exactly, so rounding cannot leave the new vertex slightly off the plane.
    out.sz = near_clip_z;
}
