// The rows a level (horizontal) edge lets through, worked out once per triangle, must be the
// rows its per-row test passes: K = edge_k(y) > 0, or K == 0 with B > 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/raster/raster_internal.h"

using namespace platform::raster_detail;

namespace {

// A level edge from (ax, y) to (bx, y), in sixteenths of a pixel, as plan_triangle makes it.
Edge level_edge(int64_t ax, int64_t bx, int64_t y) { return {ax, y, bx, y, 0, 16 * (bx - ax)}; }

bool passes(const Edge& ed, int y)
{
    const int64_t K = edge_k(ed, y);
    return K > 0 || (K == 0 && ed.B > 0);
}

TEST(RasterEdges, LevelEdgeRowsAreThoseItsPerRowTestPasses)
{
    // Edge heights on a row (K == 0 there), between rows, negative and large; pointing right
    // (B > 0: the rows below) and left (B < 0: the rows above); a point (no rows).
    const int64_t HEIGHTS[] = {0, 16, 160, 1, 15, 17, 8, 163, -1, -15, -16, -17, -160, -161, 16 * 700 + 5, 16 * 1000};
    const int64_t ENDS[][2] = {{0, 16}, {16, 0}, {-48, -3}, {-3, -48}, {5, 6}, {6, 5}, {-7, 300}, {300, -7}, {9, 9}};
    for (int64_t h : HEIGHTS)
        for (const auto& ends : ENDS) {
            const Edge ed = level_edge(ends[0], ends[1], h);
            LevelRows level;
            level.keep(ed);
            int through = 0, rows = 0;
            for (int y = -40; y <= 1040; ++y, ++rows) {
                EXPECT_EQ(level.has(y), passes(ed, y))
                    << "edge " << ends[0] << ".." << ends[1] << " at " << h << ", row " << y;
                through += passes(ed, y);
            }
            // The table reaches both sides of every edge it has rows for.
            if (ends[0] != ends[1]) {
                EXPECT_GT(through, 0);
                EXPECT_LT(through, rows);
            }
        }
}

// A triangle's walks (every edge stepped, or only the two that bound the row) give each row
// the columns its edge tests pass at: E = A x + K > 0, or E == 0 on the edges with A > 0, or
// A == 0 and B > 0 (left and top).
TEST(RasterEdges, EdgeWalkRowsAreThosePerPixelTestsCover)
{
    struct Tri {
        int64_t x[3], y[3];
    };
    // Quads' halves (a level, a vertical and a slanted edge) both ways round, at whole and
    // sub-pixel places, negative coordinates; and triangles of no level edge.
    const Tri TRIS[] = {
        {{0, 160, 0}, {0, 0, 160}},           {{160, 160, 0}, {0, 160, 160}},
        {{8, 200, 8}, {-24, -24, 131}},       {{200, 200, 8}, {-24, 131, 131}},
        {{-40, 33, -40}, {5, 5, 77}},         {{33, 33, -40}, {5, 77, 77}},
        {{3, 250, 100}, {-10, 40, 180}},      {{0, 16, 16}, {0, 0, 16}},
        {{-161, -1, -161}, {-161, -161, -1}}, {{-1, -1, -161}, {-161, -1, -1}},
        {{3, 1000, 517}, {-300, 37, 311}},    {{-1500, 77, 1203}, {-5, -299, 290}},
    };
    for (const Tri& tri : TRIS)
        for (int flip = 0; flip < 2; ++flip) {
            // Either winding: the walks take the clockwise one, as plan_triangle orders it.
            int o[3] = {0, 1, 2};
            if (flip) o[1] = 2, o[2] = 1;
            const int64_t area = (tri.x[o[1]] - tri.x[o[0]]) * (tri.y[o[2]] - tri.y[o[0]]) -
                                 (tri.x[o[2]] - tri.x[o[0]]) * (tri.y[o[1]] - tri.y[o[0]]);
            if (area <= 0) continue; // the walk's triangles are clockwise
            Edge e[3];
            for (int k = 0; k < 3; ++k) {
                const int a = o[k], b = o[(k + 1) % 3];
                e[k] = {tri.x[a], tri.y[a], tri.x[b], tri.y[b], -16 * (tri.y[b] - tri.y[a]), 16 * (tri.x[b] - tri.x[a])};
            }
            // Each walk from the first row, and from rows within (a stripe of its rows after a gap).
            for (int from : {-20, -3, 0, 2, 7}) {
                EdgeWalk every;
                every.start(e, from);
                SideWalk side(e);
                side.start(from);
                for (int y = from; y <= 20; ++y) {
                    int64_t want_l = 100, want_r = -100;
                    for (int64_t x = -100; x < 100; ++x) {
                        bool in = true;
                        for (const Edge& ed : e) {
                            const int64_t E = ed.A * x + edge_k(ed, y);
                            in = in && (E > 0 || (E == 0 && (ed.A > 0 || (ed.A == 0 && ed.B > 0))));
                        }
                        if (in) want_l = std::min(want_l, x), want_r = std::max(want_r, x + 1);
                    }
                    int64_t l[2] = {-100, -100}, r[2] = {100, 100};
                    const bool on[2] = {every.row(y, l[0], r[0]), side.row(y, l[1], r[1])};
                    for (int w = 0; w < 2; ++w) {
                        ASSERT_EQ(on[w], want_l < want_r) << (w ? "side" : "every") << " walk, row " << y;
                        if (!on[w]) continue;
                        EXPECT_EQ(l[w], want_l) << (w ? "side" : "every") << " walk, row " << y;
                        EXPECT_EQ(r[w], want_r) << (w ? "side" : "every") << " walk, row " << y;
                    }
                }
            }
        }
}

} // namespace
