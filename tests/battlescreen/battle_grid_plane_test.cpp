// The battle's grid is its floor, one view unit down the height axis where the ships' marker
// lines end, and the mouse points at that floor: a line of the grid is drawn where its cells
// project, and the point under the foot of a marker line is the ship's own place in the plane.
#include "battle_frame_fixture.h"
#include "battlescreen/battle_view.h"
#include "engine3d/3drout.h"
#include "engine3d/rotate.h"

#include <cmath>
#include <vector>

using namespace battletest;

namespace {

class BattleGridPlane : public BattleDrawWorld {};

TEST_F(BattleGridPlane, TheGridIsTheFloorTheMousePointsAt)
{
    SpaceBattle& b = show_sides_one_and_two(90);
    ASSERT_FALSE(HasFailure());
    const std::vector<uint32_t> px = starmap_scene::back_buffer_pixels();

    // The grid line through the cells next to the middle along the first axis: its points on
    // the floor show the grid's blue.
    const float line_y = b.cell_size[0] / 2;
    int on_line = 0, samples = 0;
    for (float z = -40; z <= 40; z += 4) {
        float x = 0, y = 0;
        if (!battle_point_on_screen(Vec3{BATTLE_VIEW_UNIT, line_y, z}, x, y)) continue;
        const int ix = int(x + 0.5f), iy = int(y + 0.5f);
        if (ix < 1 || iy < 1 || ix > 638 || iy > 470) continue;
        ++samples;
        bool blue = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const uint32_t p = px[size_t(iy + dy) * 640 + size_t(ix + dx)];
                const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), bl = int(p & 255);
                blue |= bl >= 6 && bl > g && g >= r;
            }
        on_line += blue;
    }
    ASSERT_GE(samples, 10);
    EXPECT_GE(on_line, samples * 8 / 10) << "the grid's line lies on the floor";

    // The foot of each ship's marker line: the mouse there points at the ship's place.
    for (int i = 0; i < entity_limit(b); ++i) {
        const BattleEntity& e = b.entities[size_t(i)];
        if (!e.active) continue;
        const float foot = float(b.cells[2] / 2 + 1) * b.cell_size[2];
        float x = 0, y = 0;
        ASSERT_TRUE(battle_point_on_screen(Vec3{foot, e.position.y, e.position.z}, x, y));
        const Vec3 p = battle_plane_point(int(std::lround(x)), int(std::lround(y)));
        EXPECT_NEAR(p.y, e.position.y, 1.0f) << "entity " << i;
        EXPECT_NEAR(p.z, e.position.z, 1.0f) << "entity " << i;
    }
}

} // namespace
