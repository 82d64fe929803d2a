// The engine's vector and matrix math, picking geometry, curves and conversions.
#include "engine3d/3drout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Feeds the engine's math functions small inputs whose results can be worked out by hand, and so
// pins down their conventions: argument order, the sense of rotations, which edges count as
// inside, and how values round. Most tests walk a table of cases, each with a text that names the
// failing one. The functions work on their arguments alone, so the tests can run in any order.
// Degenerate input gets as much attention as ordinary input, because callers depend on its exact
// answers.
constexpr float PI = 3.14159265f;

// Compares element by element, and a failure prints the row and column as two digits. A tolerance
// of 0 demands equal values.
void expect_matrix(const matrix33& m, const matrix33& want, float tolerance, const char* why)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], want.m[r][c], tolerance) << why << " at " << r << c;
}

// Takes the nine elements row by row, so a call reads like the matrix on paper.
matrix33 rows(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    matrix33 m;
    m.m[0][0] = a, m.m[0][1] = b, m.m[0][2] = c;
    m.m[1][0] = d, m.m[1][1] = e, m.m[1][2] = f;
    m.m[2][0] = g, m.m[2][1] = h, m.m[2][2] = i;
    return m;
}

} // namespace

TEST(Math, NormalisingReturnsTheLengthAndLeavesZeroAlone)
{
    struct Case {
        Vector3 v;
        float length;
        Vector3 unit;
    } cases[] = {
        {{3, 0, 4}, 5, {0.6f, 0, 0.8f}},
        {{0, 0, -2}, 2, {0, 0, -1}},
        {{0, 0, 0}, 0, {0, 0, 0}}, // a zero vector stays as it was
    };
    for (const Case& c : cases) {
        Vector3 v = c.v;
        // The vector is normalised in place and the length it had before is returned.
        EXPECT_FLOAT_EQ(vector_normalize(v), c.length);
        EXPECT_FLOAT_EQ(v.x, c.unit.x);
        EXPECT_FLOAT_EQ(v.y, c.unit.y);
        EXPECT_FLOAT_EQ(v.z, c.unit.z);
    }
    Vector3 out;
    vector_subtract({1, 2, 3}, {4, 6, 8}, out);
    EXPECT_FLOAT_EQ(out.z, 5) << "subtract gives b - a";
    vector_difference({1, 2, 3}, {4, 6, 8}, out);
    EXPECT_FLOAT_EQ(out.z, -5) << "difference gives a - b";
    EXPECT_FLOAT_EQ(vector_angle({1, 0, 0}, {-1, 0, 0}), PI) << "opposite unit vectors";
    EXPECT_FLOAT_EQ(vector_angle({1, 0, 0}, {-1.0000001f, 0, 0}), PI) << "a chord above 2 is clamped";
}

TEST(Math, MatrixInverseSingularAndMultiplyOrder)
{
    // The 1 off the diagonal makes the matrix unsymmetrical, so an inverse that came out
    // transposed would not give the identity.
    const matrix33 a = rows(2, 0, 0, 0, 4, 0, 1, 0, 1);
    matrix33 inv, product;
    matrix_invert(a, inv);
    matrix_multiply(a, inv, product);
    expect_matrix(product, matrix_identity(), 1e-6f, "A⁻¹·A");

    matrix_invert(matrix33{}, inv);
    // All cofactors of the zero matrix are zero, so the result is zero whatever factor stands in
    // for 1 / det.
    expect_matrix(inv, matrix33{}, 0, "the zero matrix inverts to zero");
    // Rows 1 and 2 equal: det 0, so the adjugate times 1e6 comes out.
    matrix_invert(rows(1, 2, 3, 1, 1, 1, 1, 1, 1), inv);
    // For example, the middle element of the top row is the cofactor -(2 * 1 - 3 * 1) = 1, times
    // 1e6. The tolerance of 1 is one part in a million of that.
    expect_matrix(inv, rows(0, 1e6f, -1e6f, 0, -2e6f, 2e6f, 0, 1e6f, -1e6f), 1, "singular: adjugate × 1e6");

    // first = scale x by 2, second = rotate z by 90°: (1,0,0) -> (2,0,0) -> (0,2,0).
    matrix33 rz;
    matrix_from_euler(0, 0, PI / 2, rz);
    // The first argument is applied first. The other way round, (1,0,0) would turn to (0,1,0) and
    // the x scale would leave it alone, giving y = 1 instead of 2.
    matrix_multiply(matrix_diagonal(2, 1, 1), rz, product);
    Vector3 v;
    matrix_transform_vector({1, 0, 0}, v, product);
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, 2, 1e-6);
}

TEST(Math, RotationsFromAnglesAxesAndDirections)
{
    // Angles are in radians. The last case fixes the order: a takes y to z, which c then leaves
    // alone. With c first, y would go to -x and stay there.
    struct Case {
        const char* why;
        float a, b, c;
        Vector3 in, out;
        // clang-format off
    } cases[] = {
        {"identity", 0, 0, 0, {1, 2, 3}, {1, 2, 3}},
        {"b turns x toward z", 0, PI / 2, 0, {1, 0, 0}, {0, 0, 1}},
        {"a turns y toward z", PI / 2, 0, 0, {0, 1, 0}, {0, 0, 1}},
        {"c turns x toward y", 0, 0, PI / 2, {1, 0, 0}, {0, 1, 0}},
        {"x first, then z", PI / 2, 0, PI / 2, {0, 1, 0}, {0, 0, 1}},
    };
    // clang-format on
    for (const Case& c : cases) {
        matrix33 m;
        matrix_from_euler(c.a, c.b, c.c, m);
        Vector3 v;
        matrix_transform_vector(c.in, v, m);
        EXPECT_NEAR(v.x, c.out.x, 1e-6) << c.why;
        EXPECT_NEAR(v.y, c.out.y, 1e-6) << c.why;
        EXPECT_NEAR(v.z, c.out.z, 1e-6) << c.why;
    }
    matrix33 m;
    matrix_from_axis_angle({0, 0, 1}, 0, m);
    expect_matrix(m, matrix_identity(), 0, "angle 0 about any axis");
    // Ties the sense of the axis rotation to the Euler angles: a positive angle about z turns x
    // toward y in both.
    matrix_from_axis_angle({0, 0, 1}, PI / 2, m);
    matrix33 e;
    matrix_from_euler(0, 0, PI / 2, e);
    expect_matrix(m, e, 1e-6f, "axis z agrees with the Euler c");

    const matrix33 start = rows(1, 2, 3, 4, 5, 6, 7, 8, 9);
    matrix33 out = start;
    // Input and output are the same matrix here, and it is not a rotation, so any hidden clean-up
    // of the rows would show.
    matrix_rotate_by_offset(out, out, 0, 0);
    expect_matrix(out, start, 0, "no offset leaves the matrix, aliasing allowed");
    matrix_rotate_by_offset(matrix_identity(), out, 0.5f, 0);
    matrix_from_axis_angle({0, -1, 0}, 0.5f, m);
    expect_matrix(out, m, 1e-6f, "offset a turns about (0, -a, 0)");

    matrix_from_direction({1, 0, 0}, 0, m);
    EXPECT_NEAR(m.m[0][0], -1, 1e-6) << "first column is -d";
    matrix33 t, check;
    matrix_transpose(m, t);
    // The product with the transpose checks unit lengths and right angles; it says nothing about
    // handedness.
    matrix_multiply(m, t, check);
    expect_matrix(check, matrix_identity(), 1e-6f, "the direction frame is orthonormal");
    matrix_look_at({0, 0, 1}, {0, 1, 0}, m);
    EXPECT_NEAR(m.m[2][0], -1, 1e-6) << "first column is -forward";
    // With forward (0,0,1) and up (0,1,0) the cross product is (-1,0,0), and its negative puts 1
    // at the top of the third column.
    EXPECT_NEAR(m.m[0][2], 1, 1e-6) << "third column is -(forward × up)";
}

TEST(Math, PickingGeometry)
{
    EXPECT_NEAR(triangle_area_2d(0, 0, 4, 0, 0, 3), 6, 1e-5);
    EXPECT_EQ(triangle_area_2d(0, 0, 1, 1, 2, 2), 0) << "collinear: no area";
    EXPECT_NEAR(triangle_area_3d(0, 0, 0, 0, 4, 0, 0, 0, 3), 6, 1e-5);
    EXPECT_NEAR(point_line_distance({0, 0, 0}, {10, 0, 0}, {5, 3, 0}), 3, 1e-5);
    // Two equal points define no line; the answer is then 0, although the third point lies well
    // away from them.
    EXPECT_EQ(point_line_distance({1, 1, 1}, {1, 1, 1}, {5, 3, 0}), 0) << "no line";

    struct Case {
        const char* why;
        float px, py;
        bool inside_ccw, inside_cw;
    } cases[] = {
        {"centre", 1, 1, true, true},
        {"outside", 5, 5, false, false},
        {"on the edge y = 0: inside only where d < 0", 1, 0, true, false},
    };
    for (const Case& c : cases) {
        // Both calls use the same three corners listed in opposite order, so a difference can come
        // only from the winding.
        EXPECT_EQ(point_in_triangle_2d(0, 0, 4, 0, 0, 4, c.px, c.py), c.inside_ccw) << c.why;
        EXPECT_EQ(point_in_triangle_2d(0, 0, 0, 4, 4, 0, c.px, c.py), c.inside_cw) << c.why << " (other winding)";
    }
    // The point is one of the corners, yet a triangle without area contains nothing.
    EXPECT_FALSE(point_in_triangle_2d(0, 0, 1, 1, 2, 2, 1, 1)) << "degenerate triangle";
    // The edge rule of both windings: d < 0 (corners (0,0), (4,0), (0,4)) takes every edge and
    // corner, d > 0 (corners (0,0), (0,4), (4,0)) none of them.
    struct EdgeCase {
        const char* why;
        float px, py;
        bool inside_d_negative, inside_d_positive;
    } edge_cases[] = {
        {"inside", 1, 2, true, true},
        {"outside beyond the slanted edge", 3, 3, false, false},
        {"outside left of x = 0", -0.5f, 1, false, false},
        {"outside below y = 0", 1, -0.5f, false, false},
        {"on the edge x = 0", 0, 2, true, false},
        {"on the edge y = 0", 2, 0, true, false},
        {"on the slanted edge", 2, 2, true, false},
        {"the corner (0, 0)", 0, 0, true, false},
        {"the corner (4, 0)", 4, 0, true, false},
        {"the corner (0, 4)", 0, 4, true, false},
    };
    for (const EdgeCase& c : edge_cases) {
        // Since this winding takes its edges, two neighbours that both have d < 0 both claim a
        // point on their shared edge.
        EXPECT_EQ(point_in_triangle_2d(0, 0, 4, 0, 0, 4, c.px, c.py), c.inside_d_negative) << c.why;
        EXPECT_EQ(point_in_triangle_2d(0, 0, 0, 4, 4, 0, c.px, c.py), c.inside_d_positive) << c.why << " (d > 0)";
    }
    // Covers an outer corner, a point between corners, the middle corner and a point beyond the
    // line's end.
    for (float p : {0.0f, 1.0f, 2.0f, 5.0f})
        EXPECT_FALSE(point_in_triangle_2d(0, 0, 2, 2, 4, 4, p, p)) << "collinear corners: degenerate, " << p;
    EXPECT_FALSE(point_in_triangle_2d(1, 1, 1, 1, 1, 1, 1, 1)) << "one point: degenerate";
    // The point has x = 9, off the plane, and still counts as inside: the test drops one axis and
    // does not check that the point lies in the plane.
    EXPECT_TRUE(point_in_triangle_3d({5, 0, 0}, {5, 4, 0}, {5, 0, 4}, {9, 1, 1})) << "plane x = 5 tests on (y, z)";
    EXPECT_FALSE(point_in_triangle_3d({5, 0, 0}, {5, 4, 0}, {5, 0, 4}, {5, 4, 4}));

    // The sevens are a marker that shows whether the function wrote its output.
    Vector3 hit{7, 7, 7};
    EXPECT_TRUE(solve_line_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 2}, hit))
        << "meets z = 0 outside the segment";
    EXPECT_NEAR(hit.z, 0, 1e-6);
    hit = {7, 7, 7};
    // The line keeps z = 1 and never reaches the plane z = 0, so there is no hit to report.
    EXPECT_FALSE(solve_line_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, hit)) << "parallel";
    EXPECT_EQ(hit.x, 7) << "out untouched";
}

TEST(Math, CurvesAndConversions)
{
    // ease_in_out is 2x² up to the middle and also below 0, so -1 gives 2 rather than being
    // clamped, while values above 1 do stop at 1. ease_in_then_linear is x² up to 1 and 2x - 1
    // beyond, so 3 gives 5; the two pieces meet at 1 with the same slope.
    struct Case {
        const char* why;
        float (*f)(float);
        float x, want;
        // clang-format off
    } cases[] = {
        {"middle", ease_in_out, 0.5f, 0.5f},      {"below 0", ease_in_out, -1, 2},
        {"above 1", ease_in_out, 3, 1},           {"first half", ease_in_out, 0.25f, 0.125f},
        {"at 1", ease_in_then_linear, 1, 1},      {"linear", ease_in_then_linear, 3, 5},
        {"square", ease_in_then_linear, 0.5f, 0.25f},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.f(c.x), c.want) << c.why;

    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The level is the whole part
    // of the base 4 logarithm of that rounded integer, so 3.5 already counts as 4 and has level 1,
    // while 15 is still below 16 and has level 1 too.
    struct Int {
        float x;
        int fast, log4;
    } ints[] = {{2.5f, 2, 0}, {3.5f, 4, 1}, {3.9f, 4, 1}, {15.0f, 15, 1}, {16, 16, 2}, {65535.0f, 65535, 7}};
    for (const Int& c : ints) {
        EXPECT_EQ(float_to_int_fast(c.x), c.fast) << c.x;
        EXPECT_EQ(float_level_log4(c.x), c.log4) << c.x;
    }
    EXPECT_EQ(float_level_log4(65536), 8);
    // Rounding comes before the logarithm: the value is below 4 to the 8th, 65536, but rounds up
    // to it.
    EXPECT_EQ(float_level_log4(65535.7f), 8) << "nearest integer 65536";

    uint8_t acc[3] = {250, 0, 10};
    // The high byte of the colour goes to the first element. 250 + 16 is 266 and stops at 255, 0 +
    // 255 just fits, and 10 + 32 is 42; no overflow carries into a neighbour.
    add_rgb_saturated(acc, 0x10FF20);
    EXPECT_EQ(acc[0], 255);
    EXPECT_EQ(acc[1], 255);
    EXPECT_EQ(acc[2], 42);
}
