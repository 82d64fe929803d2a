// Screen quads of the polygon batch: where each corner's colour lands and how the two
// blending modes treat the alpha byte.
#include "../display/display_support.h"

#include <gtest/gtest.h>

namespace {

TLVertex corner(float x, float y, uint32_t colour) { return TLVertex{x, y, -1.0f, 0.5f, colour, 0, 0, 0}; }

} // namespace

TEST(PolygonBatch, EachCornersColourLandsAtTheOtherCornersSide)
{
    TestDisplay d(640, 480, 32);
    ASSERT_TRUE(d.ok);
    TestDisplay::clear(0);
    // Corner A red at x 100, corner B blue at x 200 (alpha 0: the whole colour).
    TLVertex q[2] = {corner(100, 50, 0x00FF0000u), corner(200, 60, 0x000000FFu)};
    draw_polygon_batch(q, nullptr, 1, 0, 1);
    const uint32_t near_a = TestDisplay::px(101, 55), near_b = TestDisplay::px(198, 55);
    EXPECT_GT(near_a & 0xFF, near_a >> 16 & 0xFF) << "blue at A's side";
    EXPECT_GT(near_b >> 16 & 0xFF, near_b & 0xFF) << "red at B's side";
    EXPECT_EQ(TestDisplay::px(150, 62), 0u) << "nothing below the quad";
}

TEST(PolygonBatch, AlphaIsATransparencyInBothModes)
{
    TestDisplay d(640, 480, 32);
    ASSERT_TRUE(d.ok);
    struct Case {
        int additive;
        uint32_t alpha;
        bool lights;
    } cases[] = {{1, 0, true}, {1, 255, false}, {0, 0, true}, {0, 255, false}};
    for (const Case& c : cases) {
        TestDisplay::clear(0);
        TLVertex q[2] = {corner(10, 10, c.alpha << 24 | 0xFFFFFFu), corner(40, 20, c.alpha << 24 | 0xFFFFFFu)};
        draw_polygon_batch(q, nullptr, 1, 0, c.additive);
        EXPECT_EQ(TestDisplay::px(25, 15) != 0, c.lights) << "additive " << c.additive << " alpha " << c.alpha;
    }
    TestDisplay::clear(0);
    int before = frame_stats.other_faces;
    draw_polygon_batch(nullptr, nullptr, 0, 0, 1);
    EXPECT_EQ(frame_stats.other_faces, before) << "an empty batch draws nothing";
}
