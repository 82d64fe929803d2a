// 3D math of the engine: single-precision vectors and 3x3 matrices, rotations, the geometric
// tests of picking and ray casting, curves and fast conversions. Pure functions, no state.
// Matrices are row-major and act on column vectors (image of v is M·v).
#pragma once
#include <cstdint>

struct Vector3 {
    float x = 0, y = 0, z = 0;
};

struct matrix33 {
    float m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

matrix33 matrix_identity();
matrix33 matrix_diagonal(float x, float y, float z);

// ---- vectors ----
void vector_subtract(const Vector3& a, const Vector3& b, Vector3& out);       // out = b - a
void vector_difference_rev(const Vector3& a, const Vector3& b, Vector3& out); // out = b - a
void vector_difference(const Vector3& a, const Vector3& b, Vector3& out);     // out = a - b
void vector_add_to(const Vector3& a, Vector3& b);                             // b += a
void vector_sub_from(const Vector3& a, Vector3& b);                           // b -= a
Vector3& vector_scale(Vector3& v, float s);
void vector_cross(const Vector3& a, const Vector3& b, Vector3& out);
float vector_length(const Vector3& v);
float vector_length_squared(const Vector3& v);
// Divides v by its length unless that is 0 (a zero vector stays as it is); returns the length.
float vector_normalize(Vector3& v);
void normalize_vector(const Vector3& src, Vector3& dst);
float vector_distance(const Vector3& a, const Vector3& b);
float vector_distance_squared(const Vector3& a, const Vector3& b);
float distance_xy(const Vector3& a, const Vector3& b);
float point_distance(float x1, float y1, float z1, float x2, float y2, float z2);
// Angle between two unit vectors, from their chord (clamped to 2).
float vector_angle(const Vector3& a, const Vector3& b);

// ---- matrices ----
void matrix_transform_vector(const Vector3& v, Vector3& out, const matrix33& m);
// out = second · first: the transform that applies first, then second. out may alias either.
void matrix_multiply(const matrix33& first, const matrix33& second, matrix33& out);
void matrix_transpose(const matrix33& src, matrix33& dst);
// Cofactor inverse; a zero determinant is taken as 1e-6, so it never fails.
void matrix_invert(const matrix33& src, matrix33& out);
// Rz(c)·Ry'(b)·Rx(a).
void matrix_from_euler(float a, float b, float c, matrix33& out);
// Rotation about a unit axis.
void matrix_from_axis_angle(const Vector3& axis, float angle, matrix33& out);
// out = R·m, R the rotation by sqrt(a² + b²) about (b, -a, 0); out may be m.
void matrix_rotate_by_offset(const matrix33& m, matrix33& out, float a, float b);
void matrix_from_direction(const Vector3& d, float angle, matrix33& out);
void matrix_look_at(const Vector3& forward, const Vector3& up, matrix33& out);

// ---- geometry ----
float triangle_area_2d(float x0, float y0, float x1, float y1, float x2, float y2);
float triangle_area_3d(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy, float cz);
float point_line_distance(const Vector3& a, const Vector3& b, const Vector3& p);
bool point_in_triangle_2d(float x0, float y0, float x1, float y1, float x2, float y2, float px, float py);
// The 2D test on the coordinate plane across which the triangle spreads most.
bool point_in_triangle_3d(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& q);
// Where the line through a and b meets the plane of p0, p1, p2; false (out untouched) when parallel.
bool solve_line_plane(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& a, const Vector3& b,
                      Vector3& out);

// ---- curves and conversions ----
// Cubic Hermite resampling of a path of n points (x, y, z, w; n >= 3) with Catmull-Rom
// tangents inside and extrapolated tangents at the ends: `count` samples per segment, then
// the last point whole. `out` holds (n - 1) * count + 1 points.
void resample_spline_path(const float* points, int n, int count, float* out, int* out_count);
float ease_in_out(float x);
float ease_in_then_linear(float x);
// Nearest integer, ties to even, for 0 <= x < 8388608.
int float_to_int_fast(float x);
int float_level_log4(float x);
// acc: red, green, blue bytes; colour 0x00RRGGBB; each channel saturates at 255.
void add_rgb_saturated(uint8_t* acc, uint32_t colour);
