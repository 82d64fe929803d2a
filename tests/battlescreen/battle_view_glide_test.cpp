// The shown battle's view glides after the camera: 15 % of the way left closes at each input
// step, a snap or a flight puts it on the camera at once, the follow mode rides a craft once
// the eye has reached it; and a click lands on what is drawn, also half way through a turn.
#include "battle_frame_fixture.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_view.h"
#include "engine3d/rotate.h"
#include "shell/mouse.h"

#include <cmath>
#include <vector>

using namespace battletest;

namespace {

float gap(const Vec3& a, const Vec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
// Where the engine draws from.
Vec3 engine_eye() { return {camera_position.x, camera_position.y, camera_position.z}; }

TEST(BattleViewApproach, TheViewClosesFifteenPercentOfTheGapPerUpdate)
{
    const Vec3 from{100, 0, 0}, goal{0, 0, 0}, look_from{0, 50, 0}, look_goal{0, 0, 10};
    struct Row {
        const char* why;
        bool snap, flying, following;
        float gap_before; // the eye's distance from its goal
        int updates;
        float eye_gap, look_gap; // after the updates, as shares of the first gaps
        bool arrived;
    } rows[] = {
        {"one update", false, false, false, 100, 1, 0.85f, 0.85f, false},
        {"two updates", false, false, false, 100, 2, 0.7225f, 0.7225f, false},
        {"five updates", false, false, false, 100, 5, 0.4437053f, 0.4437053f, false},
        {"a snap", true, false, false, 100, 1, 0, 0, false},
        {"a flight", false, true, false, 100, 1, 0, 0, false},
        {"following, not there yet", false, false, true, 100, 1, 0.85f, 0.85f, false},
        {"following, within one", false, false, true, 0.9f, 1, 0, 0, true},
    };
    for (const Row& r : rows) {
        BattleView v;
        v.view_eye = {r.gap_before, 0, 0}, v.goal_eye = goal;
        v.view_look = look_from, v.goal_look = look_goal;
        v.camera_snap = r.snap;
        bool arrived = false;
        for (int k = 0; k < r.updates; ++k) approach_battle_view(v, r.flying, r.following, arrived);
        EXPECT_NEAR(gap(v.view_eye, goal), r.eye_gap * r.gap_before, 1e-3f) << r.why;
        EXPECT_NEAR(gap(v.view_look, look_goal), r.look_gap * gap(look_from, look_goal), 1e-3f) << r.why;
        EXPECT_EQ(arrived, r.arrived) << r.why;
        EXPECT_EQ(v.camera_snap, 0) << r.why;
    }
    (void)from;
}

class BattleViewGlide : public BattleDrawWorld {
public:
    void TearDown() override
    {
        release_view_mouse();
        BattleDrawWorld::TearDown();
    }
};

// Attached, the battle's first frame puts the view on the camera; a turn then glides: the
// drawn eye closes on the camera's by 0.85 per input step and never jumps there.
TEST_F(BattleViewGlide, TheFirstFrameSnapsAndATurnGlides)
{
    SpaceBattle& b = show_sides_one_and_two(300);
    BattleCamera& c = battle_screen.cameras[0];
    const BattleView& v = battle_screen.view;
    EXPECT_LT(gap(v.view_eye, orbit_eye(c)), 1e-3f) << "the first frame is drawn from the camera";
    EXPECT_NEAR(gap(v.view_eye, v.view_look), 300, 0.05f);
    EXPECT_NEAR(gap(engine_eye(), v.view_eye), 0, 1e-3f) << "and the engine draws from the view";
    c.yaw += 0.6f;
    const float first_gap = gap(v.view_eye, orbit_eye(c));
    ASSERT_GT(first_gap, 100);
    for (int k = 1; k <= 4; ++k) {
        battle_input_step(b, 0);
        EXPECT_NEAR(gap(v.view_eye, v.goal_eye), first_gap * std::pow(0.85f, float(k)), 0.05f) << k << " steps";
    }
    draw_space_battles();
    EXPECT_NEAR(gap(engine_eye(), v.view_eye), 0, 1e-3f) << "the frame shows the view on its way";
    EXPECT_GT(gap(engine_eye(), orbit_eye(c)), 50);
}

// Half way through a turn, the pointer on the pixels that an enemy ship paints: the click picks
// that ship, though the camera the view glides to shows it far from there.
TEST_F(BattleViewGlide, AClickHalfWayThroughATurnPicksTheShipDrawnUnderThePointer)
{
    SpaceBattle& b = show_sides_one_and_two(150);
    BattleCamera& c = battle_screen.cameras[0];
    BattleView& v = battle_screen.view;
    int tested = 0;
    for (int i = 0; i < entity_limit(b) && tested < 2; ++i) {
        BattleEntity& e = b.entities[size_t(i)];
        if (!e.active || e.side == b.local_side) continue;
        // The ship off the middle of a near view; then a turn about the middle, on its way.
        c.target = c.pan_goal = {e.position.x, e.position.y + 12, e.position.z + 6};
        c.distance = 60, c.pitch = -0.8f, c.yaw = 0.3f;
        v.camera_snap = 1;
        battle_input_step(b, 0);
        c.yaw += 0.9f;
        for (int k = 0; k < 3; ++k) battle_input_step(b, 0);
        ASSERT_GT(gap(v.view_eye, orbit_eye(c)), 15) << "the view is still on its way";
        clear_battle_selection(b);
        mouse_x = mouse_y = 5;
        draw_space_battles();
        const std::vector<uint32_t> with = starmap_scene::back_buffer_pixels();
        e.cloaked = 1; // a foreign cloaked ship is not drawn
        draw_space_battles();
        const std::vector<uint32_t> without = starmap_scene::back_buffer_pixels();
        e.cloaked = 0;
        // Where its hull is drawn: the thickest patch of the pixels it paints (its marker line
        // is thin), away from the panels along the bottom.
        const auto differs = [&](int x, int y) {
            return x >= 0 && x < 640 && y >= 40 && y < 380 && with[size_t(y) * 640 + size_t(x)] != without[size_t(y) * 640 + size_t(x)];
        };
        const auto around = [&](int cx, int cy, int r, double& sx, double& sy) {
            int n = 0;
            for (int y = cy - r; y <= cy + r; ++y)
                for (int x = cx - r; x <= cx + r; ++x)
                    if (differs(x, y)) sx += x, sy += y, ++n;
            return n;
        };
        int best = 0, bx = 0, by = 0;
        for (int y = 40; y < 380; ++y)
            for (int x = 0; x < 640; ++x) {
                double ux = 0, uy = 0;
                const int n = differs(x, y) ? around(x, y, 3, ux, uy) : 0;
                if (n > best) best = n, bx = x, by = y;
            }
        ASSERT_GE(best, 30) << "ship " << i << " is drawn";
        double sx = 0, sy = 0;
        const int n = around(bx, by, 8, sx, sy);
        const int px = int(sx / n + 0.5), py = int(sy / n + 0.5);
        draw_space_battles();
        hovered_zone = 76;
        mouse_x = px, mouse_y = py;
        handle_battle_view_mouse(b, 0);
        EXPECT_EQ(battle_scene.mouse.hover_index, i) << "the pointer at " << px << "," << py << " over ship " << i;
        BattleViewMouse& m = battle_scene.mouse;
        m.left_down = true;
        m.left_x = mouse_x, m.left_y = mouse_y;
        handle_battle_view_mouse(b, 0);
        EXPECT_TRUE(e.selected) << "ship " << i;
        // Where the camera itself would show it.
        v.camera_snap = 1;
        battle_input_step(b, 0);
        draw_space_battles();
        float gx = 0, gy = 0;
        ASSERT_TRUE(battle_point_on_screen(e.position, gx, gy));
        EXPECT_GT(std::hypot(gx - float(px), gy - float(py)), 25) << "ship " << i;
        ++tested;
    }
    EXPECT_EQ(tested, 2) << "two enemy ships";
}

} // namespace
