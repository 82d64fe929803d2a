/*
 * Does vector and 3x3 matrix arithmetic and builds the geometric tests on it. Distances feed
 * Heron's formula, whose areas give the point-to-line distance, while cross products give plane
 * normals and the axes of rotation frames. The 3D triangle test drops one coordinate and passes
 * the rest to the 2D test. Results go to references or buffers supplied by the caller.
 */
#include "engine3d/3drout.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

matrix33 matrix_identity() { return matrix_diagonal(1, 1, 1); }

matrix33 matrix_diagonal(float x, float y, float z)
{
    // A new matrix33 is all zeros, so setting the diagonal is enough.
    matrix33 m;
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    return m;
}

void vector_subtract(const Vector3& a, const Vector3& b, Vector3& out) { out = {b.x - a.x, b.y - a.y, b.z - a.z}; }
void vector_difference_rev(const Vector3& a, const Vector3& b, Vector3& out) { vector_subtract(a, b, out); }
void vector_difference(const Vector3& a, const Vector3& b, Vector3& out) { out = {a.x - b.x, a.y - b.y, a.z - b.z}; }

void vector_add_to(const Vector3& a, Vector3& b)
{
    b.x += a.x;
    b.y += a.y;
    b.z += a.z;
}

void vector_sub_from(const Vector3& a, Vector3& b)
{
    b.x -= a.x;
    b.y -= a.y;
    b.z -= a.z;
}

Vector3& vector_scale(Vector3& v, float s)
{
    v.x *= s;
    v.y *= s;
    v.z *= s;
    return v;
}

void vector_cross(const Vector3& a, const Vector3& b, Vector3& out)
{
    out = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float vector_length_squared(const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float vector_length(const Vector3& v) { return std::sqrt(vector_length_squared(v)); }

float vector_normalize(Vector3& v)
{
    const float l = vector_length(v);
    if (l != 0) {
        v.x /= l;
        v.y /= l;
        v.z /= l;
    }
    return l;
}

// Expects src to have a non-zero length, since the division is unconditional; vector_normalize is
// the variant that accepts a zero vector.
void normalize_vector(const Vector3& src, Vector3& dst)
{
    const float l = std::sqrt(std::fmax(vector_length_squared(src), 0.0f));
    dst = {src.x / l, src.y / l, src.z / l};
}

float vector_distance_squared(const Vector3& a, const Vector3& b)
{
    Vector3 d;
    vector_subtract(a, b, d);
    return vector_length_squared(d);
}

float vector_distance(const Vector3& a, const Vector3& b) { return std::sqrt(vector_distance_squared(a, b)); }

float distance_xy(const Vector3& a, const Vector3& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

float point_distance(float x1, float y1, float z1, float x2, float y2, float z2)
{
    return vector_distance({x1, y1, z1}, {x2, y2, z2});
}

float vector_angle(const Vector3& a, const Vector3& b)
{
    // On the unit circle the chord of an angle t is 2·sin(t/2), which is inverted here.
    // Perpendicular vectors have a chord of 1.414, and 2·asin(0.707) is a quarter turn.
    float c = vector_distance(a, b);
    // Rounding can put the chord of opposite vectors just above 2, where asin would return NaN.
    if (c > 2) c = 2;
    return 2 * std::asin(c / 2);
}

void matrix_transform_vector(const Vector3& v, Vector3& out, const matrix33& m)
{
    // The input is read from a copy, so out may be the same object as v.
    const Vector3 in = v;
    out = {m.m[0][0] * in.x + m.m[0][1] * in.y + m.m[0][2] * in.z,
           m.m[1][0] * in.x + m.m[1][1] * in.y + m.m[1][2] * in.z,
           m.m[2][0] * in.x + m.m[2][1] * in.y + m.m[2][2] * in.z};
}

void matrix_multiply(const matrix33& first, const matrix33& second, matrix33& out)
{
    matrix33 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] =
                second.m[i][0] * first.m[0][j] + second.m[i][1] * first.m[1][j] + second.m[i][2] * first.m[2][j];
    out = r;
}

void matrix_transpose(const matrix33& src, matrix33& dst)
{
    // Built in a local so that dst may be src; writing in place would overwrite elements still to
    // be read.
    matrix33 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = src.m[j][i];
    dst = r;
}

void matrix_invert(const matrix33& src, matrix33& out)
{
    const auto& m = src.m;
    float det = m[1][0] * m[2][1] * m[0][2] + m[2][0] * m[1][2] * m[0][1] + m[2][2] * m[1][1] * m[0][0] -
                m[2][0] * m[1][1] * m[0][2] - m[2][2] * m[1][0] * m[0][1] - m[2][1] * m[1][2] * m[0][0];
    // Dividing by the substitute scales the cofactors of a singular matrix by about a million. The
    // result is then usable as numbers but is not an inverse.
    if (det == 0) det = 1e-6f;
    const float k = 1 / det;
    matrix33 r;
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * k;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * k;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
    out = r;
}

// Ry' turns the opposite way to the usual y rotation: with a = c = 0 and b a quarter turn, the x
// axis maps to +z.
void matrix_from_euler(float a, float b, float c, matrix33& out)
{
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c),
                cc = std::cos(c);
    out.m[0][0] = cc * cb;
    out.m[0][1] = -cc * sb * sa - sc * ca;
    out.m[0][2] = sc * sa - cc * sb * ca;
    out.m[1][0] = sc * cb;
    out.m[1][1] = cc * ca - sc * sb * sa;
    out.m[1][2] = -sc * sb * ca - cc * sa;
    out.m[2][0] = sb;
    out.m[2][1] = cb * sa;
    out.m[2][2] = cb * ca;
}

void matrix_from_axis_angle(const Vector3& axis, float angle, matrix33& out)
{
    // (x, y, z, c) is the quaternion of the rotation, hence the half angle. A quarter turn about z
    // gives z = c = 0.707, so m[0][1] is -1 and m[1][0] is 1: the x axis goes to y. An axis that
    // is not of unit length would not give a rotation.
    const float s = std::sin(angle / 2), c = std::cos(angle / 2);
    const float x = s * axis.x, y = s * axis.y, z = s * axis.z;
    out.m[0][0] = 1 - 2 * (y * y + z * z);
    out.m[0][1] = 2 * x * y - 2 * z * c;
    out.m[0][2] = 2 * x * z + 2 * y * c;
    out.m[1][0] = 2 * x * y + 2 * z * c;
    out.m[1][1] = 1 - 2 * (x * x + z * z);
    out.m[1][2] = 2 * y * z - 2 * x * c;
    out.m[2][0] = 2 * x * z - 2 * y * c;
    out.m[2][1] = 2 * y * z + 2 * x * c;
    out.m[2][2] = 1 - 2 * (x * x + y * y);
}

void matrix_rotate_by_offset(const matrix33& m, matrix33& out, float a, float b)
{
    const float angle = std::sqrt(a * a + b * b);
    Vector3 axis{b, -a, 0};
    // A zero offset has no axis. Any unit vector will do, because the angle is then 0 and r
    // becomes the identity.
    if (vector_normalize(axis) == 0) axis = {1, 0, 0};
    matrix33 r;
    matrix_from_axis_angle(axis, angle, r);
    matrix_multiply(m, r, out);
}

namespace {

// Columns -d, -v, -u.
void frame_from_columns(const Vector3& d, const Vector3& v, const Vector3& u, matrix33& out)
{
    // Reads each vector as an array starting at its x, so Vector3 must keep x, y and z adjacent
    // and in that order.
    const float* cols[3] = {&d.x, &v.x, &u.x};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out.m[r][c] = -cols[c][r];
}

} // namespace

// Same frame as matrix_look_at with up = (sin angle, cos angle, 0); the first u below is that
// cross product written out. d goes into the matrix unscaled, so it must be a unit vector, and it
// must not be parallel to that up.
void matrix_from_direction(const Vector3& d, float angle, matrix33& out)
{
    const float s = std::sin(angle), c = std::cos(angle);
    Vector3 u{-c * d.z, s * d.z, c * d.x - s * d.y};
    vector_normalize(u);
    Vector3 v;
    vector_cross(d, u, v);
    vector_normalize(v);
    frame_from_columns(d, v, u, out);
}

// u is normal to forward and up, and v = forward x u points away from up, so the column -v is the
// part of up perpendicular to forward. forward must be of unit length; up need not be. If the two
// are parallel, u and v stay zero and so do their columns.
void matrix_look_at(const Vector3& forward, const Vector3& up, matrix33& out)
{
    Vector3 u, v;
    vector_cross(forward, up, u);
    vector_normalize(u);
    vector_cross(forward, u, v);
    vector_normalize(v);
    frame_from_columns(forward, v, u, out);
}

namespace {

// Heron's formula before the root, the squared area: sides 3, 4, 5 give s = 6 and 6·3·2·1 = 36, an
// area of 6.
float heron_product(float la, float lb, float lc)
{
    const float s = (la + lb + lc) / 2;
    return s * (s - la) * (s - lb) * (s - lc);
}

} // namespace

float triangle_area_2d(float x0, float y0, float x1, float y1, float x2, float y2)
{
    const float la = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    const float lb = std::sqrt((x2 - x0) * (x2 - x0) + (y2 - y0) * (y2 - y0));
    const float lc = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    const float p = heron_product(la, lb, lc);
    return p > 0 ? std::sqrt(p) : 0;
}

float triangle_area_3d(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy, float cz)
{
    const Vector3 a{ax, ay, az}, b{bx, by, bz}, c{cx, cy, cz};
    const float p = heron_product(vector_distance(a, b), vector_distance(a, c), vector_distance(b, c));
    // A degenerate triangle may give a slightly negative product: its area is 0.
    return p > 0 ? std::sqrt(p) : 0;
}

// Height of the triangle a, b, p over its base a-b, so the distance is to the endless line, not to
// the segment. With a = (0,0,0), b = (4,0,0), p = (0,3,0) the area is 6 and the result 2·6/4 = 3.
// When a and b coincide the result is 0 wherever p lies.
float point_line_distance(const Vector3& a, const Vector3& b, const Vector3& p)
{
    const float l = vector_distance(a, b);
    if (!(l > 0)) return 0;
    return 2 * triangle_area_3d(a.x, a.y, a.z, b.x, b.y, b.z, p.x, p.y, p.z) / l;
}

bool point_in_triangle_2d(float x0, float y0, float x1, float y1, float x2, float y2, float px, float py)
{
    // Twice the signed area; its sign is the winding of the triangle. The tests below put the
    // point in place of one corner at a time, and inside the triangle all three keep that sign. A
    // point exactly on an edge gives 0, which counts as not positive: outside when d > 0, inside
    // when d < 0.
    const float d = (y2 - y1) * (x0 - x1) - (x2 - x1) * (y0 - y1);
    if (d == 0) return false;
    const bool positive = d > 0;
    if (((py - y1) * (x0 - x1) - (px - x1) * (y0 - y1) > 0) != positive) return false;
    if (((y2 - py) * (x0 - px) - (x2 - px) * (y0 - py) > 0) != positive) return false;
    return ((px - x1) * (y2 - y1) - (py - y1) * (x2 - x1) > 0) == positive;
}

bool point_in_triangle_3d(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& q)
{
    // Per axis, the sum of the side extents. The axis with the smallest sum is dropped, which
    // keeps the projection from collapsing to a line. The dropped coordinate of q is not looked
    // at, so q must already lie in the triangle's plane, as a result of solve_line_plane does.
    const float sx = std::fabs(p2.x - p0.x) + std::fabs(p1.x - p0.x) + std::fabs(p2.x - p1.x);
    const float sy = std::fabs(p2.y - p0.y) + std::fabs(p1.y - p0.y) + std::fabs(p2.y - p1.y);
    const float sz = std::fabs(p2.z - p0.z) + std::fabs(p1.z - p0.z) + std::fabs(p2.z - p1.z);
    if (sx <= sy && sx <= sz) return point_in_triangle_2d(p0.y, p0.z, p1.y, p1.z, p2.y, p2.z, q.y, q.z);
    if (sy <= sx && sy <= sz) return point_in_triangle_2d(p0.x, p0.z, p1.x, p1.z, p2.x, p2.z, q.x, q.z);
    if (sz <= sx && sz <= sy) return point_in_triangle_2d(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, q.x, q.y);
    // Reached when a NaN sum makes the comparisons fail.
    return false;
}

bool solve_line_plane(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& a, const Vector3& b,
                      Vector3& out)
{
    Vector3 e1, e2, n, d, ap;
    vector_difference(p1, p0, e1);
    vector_difference(p2, p0, e2);
    vector_cross(e1, e2, n);
    vector_difference(b, a, d);
    const float det = n.x * d.x + n.y * d.y + n.z * d.z;
    // Also 0 when p0, p1, p2 are collinear or a equals b.
    if (det == 0) return false;
    vector_difference(p0, a, ap);
    // t is 0 at a and 1 at b but is not limited to that range: heights 3 and 1 above the plane
    // give t = 1.5, a hit beyond b.
    const float t = (n.x * ap.x + n.y * ap.y + n.z * ap.z) / det;
    out = {a.x + d.x * t, a.y + d.y * t, a.z + d.z * t};
    return true;
}

void resample_spline_path(const float* p, int n, int count, float* out, int* out_count)
{
    *out_count = 0;
    if (n < 3 || count < 1) return;
    std::vector<float> t(std::size_t(n) * 4, 0.0f);
    for (int i = 1; i <= n - 2; ++i)
        for (int c = 0; c < 3; ++c) t[std::size_t(i) * 4 + c] = (p[(i + 1) * 4 + c] - p[(i - 1) * 4 + c]) / 2;
    for (int c = 0; c < 3; ++c) {
        // End tangents make the second derivative zero at the path's ends. They use the
        // neighbouring inner tangent, so the loop above must run first. For points 0, 1, 2 the
        // inner tangent is 1 and the first is 1.5 - 0.5 = 1.
        t[c] = 1.5f * (p[4 + c] - p[c]) - 0.5f * t[4 + c];
        const std::size_t last = std::size_t(n - 1) * 4, before = std::size_t(n - 2) * 4;
        t[last + c] = 1.5f * (p[last + c] - p[before + c]) - 0.5f * t[before + c];
    }
    for (int i = 0; i <= n - 2; ++i)
        for (int k = 0; k < count; ++k) {
            // s stops short of 1, so a point shared by two segments is written once, at s = 0 of
            // the later one.
            const float s = float(k) / float(count), s2 = s * s, s3 = s2 * s;
            const float h00 = 2 * s3 - 3 * s2 + 1, h01 = 3 * s2 - 2 * s3, h10 = s3 - 2 * s2 + s, h11 = s3 - s2;
            float* o = out + std::size_t(*out_count) * 4;
            for (int c = 0; c < 3; ++c)
                o[c] = h00 * p[i * 4 + c] + h01 * p[(i + 1) * 4 + c] + h10 * t[std::size_t(i) * 4 + c] +
                       h11 * t[std::size_t(i + 1) * 4 + c];
            // w is not interpolated; samples carry that of their segment's first point.
            o[3] = p[i * 4 + 3];
            ++*out_count;
        }
    for (int c = 0; c < 4; ++c) out[std::size_t(*out_count) * 4 + c] = p[(n - 1) * 4 + c];
    ++*out_count;
}

// Two parabolas that meet at x = 0.5 with value 0.5 and slope 2. Expects x >= 0; above 1 the
// result stays 1.
float ease_in_out(float x)
{
    if (x > 1) return 1;
    if (x >= 0.5f) return 1 - 2 * (1 - x) * (1 - x);
    return 2 * x * x;
}

// The line continues the parabola at x = 1 with the same value 1 and slope 2.
float ease_in_then_linear(float x) { return x < 1 ? x * x : 2 * x - 1; }

int float_to_int_fast(float x)
{
    // From 8388608 (2 to the 23rd) up to twice that, floats are 1 apart, so the addition rounds to
    // a whole number and leaves it in the low 23 bits. 2.5 gives 2 and 3.5 gives 4.
    const volatile float shifted = x + 8388608.0f; // stored as a float: rounding to nearest
    const float f = shifted;
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return int(bits & 0x7FFFFF);
}

// Largest k up to 8 with 4^k <= x after rounding: 100 lies between 64 and 256 and gives 3, while
// 3.6 rounds to 4 and gives 1.
int float_level_log4(float x)
{
    if (x >= 65536) return 8;
    const int v = float_to_int_fast(x);
    // Repeated after the conversion because 65535.5 passes the first test and rounds up to 65536.
    if (v >= 65536) return 8;
    for (int k = 7; k >= 1; --k)
        if (v >= (1 << (2 * k))) return k;
    return 0;
}

void add_rgb_saturated(uint8_t* acc, uint32_t colour)
{
    const uint32_t channels[3] = {colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF};
    for (int i = 0; i < 3; ++i) {
        // Summed in 32 bits, so 200 + 100 is seen as 300 and clamped instead of wrapping to 44.
        const uint32_t sum = acc[i] + channels[i];
        acc[i] = uint8_t(sum > 255 ? 255 : sum);
    }
}
