// A right drag up or down chooses a move's height: the guide line stands over the point where
// the button went down, and the destination is read on it at the mouse's height and snapped.
#include "battle_frame_fixture.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_orders_send.h"
#include "battlescreen/battle_scene_assets.h"
#include "battlescreen/battle_screen.h"
#include "battlescreen/battle_view.h"
#include "shell/mouse.h"

#include <cmath>
#include <vector>

using namespace battletest;

namespace {

class HeightDrag : public BattleDrawWorld {
public:
    void TearDown() override
    {
        mouse_x = mouse_y = 0;
        BattleDrawWorld::TearDown();
    }
    // A battle shown under the angled overview, and its camera in the engine.
    SpaceBattle& shown()
    {
        EXPECT_EQ(start({fleet(2, 4), fleet(1, 3)}), 0);
        SpaceBattle& b = show_slot_zero();
        BattleCamera& c = battle_screen.cameras[0];
        c.target = c.pan_goal = Vec3{};
        c.yaw = 0.3f, c.pitch = -0.8f, c.distance = 200;
        draw_space_battles();
        return b;
    }
};

TEST_F(HeightDrag, TheGuideLineStandsOverThePressedPointNotOverTheSnappedCell)
{
    SpaceBattle& b = shown();
    // A press on the battle plane well off its cell's centre, so that the two differ.
    int press_x = -1, press_y = -1;
    float off = 0;
    for (int x = 200; x <= 440 && off < 0.3f; x += 7)
        for (int y = 180; y <= 330 && off < 0.3f; y += 7) {
            const Vec3 p = battle_plane_point(x, y);
            const Vec3 c = snap_height_target(b, p);
            const float d = std::max(std::fabs(p.y - c.y) / b.cell_size[0], std::fabs(p.z - c.z) / b.cell_size[1]);
            if (d > off) off = d, press_x = x, press_y = y;
        }
    ASSERT_GE(off, 0.3f) << "a press a third of a cell off the centre";
    const Vec3 pressed = battle_plane_point(press_x, press_y);

    BattleViewMouse& m = battle_scene.mouse;
    m.right_down = true;
    m.right_x = press_x, m.right_y = press_y;
    m.cursor = CURSOR_SELECT;
    mouse_x = press_x, mouse_y = press_y - 30;
    Vec3 target, foot;
    ASSERT_TRUE(height_drag_target(b, target, foot));
    std::vector<WorldLine> lines;
    BoxHandle rings[2];
    update_height_marker(b, rings, true, foot, target, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FLOAT_EQ(lines[0].y1, pressed.y) << "the line's foot is the pressed point";
    EXPECT_FLOAT_EQ(lines[0].z1, pressed.z);
    EXPECT_FLOAT_EQ(lines[0].y2, pressed.y);
    EXPECT_FLOAT_EQ(lines[0].z2, pressed.z);
    // Drawn, it passes through the pressed point of the battle's floor on the screen.
    float sx = 0, sy = 0;
    ASSERT_TRUE(battle_point_on_screen(Vec3{pressed.x, lines[0].y1, lines[0].z1}, sx, sy));
    EXPECT_NEAR(sx, press_x, 1.5f);
    EXPECT_NEAR(sy, press_y, 1.5f);
    // The destination is the centre of the cell over the pressed point.
    EXPECT_EQ(target.y, snap_height_target(b, pressed).y);
    EXPECT_EQ(target.z, snap_height_target(b, pressed).z);
}

// The right drag chooses a height only over nothing and with an own ship picked that can move.
TEST_F(HeightDrag, OnlyOverNothingWithAnOwnShipThatCanMove)
{
    SpaceBattle& b = shown();
    int own = -1, foreign = -1;
    for (int i = 0; i < entity_limit(b); ++i) {
        const BattleEntity& e = b.entities[size_t(i)];
        if (!e.active) continue;
        if (e.side == b.local_side && own < 0) own = i;
        if (e.side != b.local_side && foreign < 0) foreign = i;
    }
    ASSERT_GE(own, 0);
    ASSERT_GE(foreign, 0);
    BattleEntity& ship = b.entities[size_t(own)];
    ASSERT_GT(BattleModels[12 * ship.model_group + ship.model_row].max_speed, 0.01f);
    const int row = ship.model_row;
    int still_row = -1; // a row of the ship's group that does not move
    for (int r = 0; r < 12 && still_row < 0; ++r)
        if (BattleModels[12 * ship.model_group + r].max_speed <= 0.01f) still_row = r;
    ASSERT_GE(still_row, 0);
    BattleViewMouse& m = battle_scene.mouse;
    struct Case {
        const char* what;
        int picked, hover_kind, model_row;
        bool drags;
    };
    for (const Case k : {Case{"an own ship picked", own, 0, row, true}, Case{"nothing picked", -1, 0, row, false},
                         Case{"a foreign ship picked", foreign, 0, row, false},
                         Case{"over a ship", own, 1, row, false}, Case{"a ship that cannot move", own, 0, still_row, false}}) {
        clear_battle_selection(b);
        if (k.picked >= 0) toggle_entity_selection(b, k.picked);
        ship.model_row = k.model_row;
        m = BattleViewMouse{}; // a new press
        m.right_down = true;
        m.right_x = 320, m.right_y = 260;
        m.hover_kind = k.hover_kind, m.hover_index = k.hover_kind ? foreign : -1;
        m.cursor = CURSOR_NONE;
        mouse_x = 320, mouse_y = 230;
        Vec3 target, foot;
        EXPECT_EQ(height_drag_target(b, target, foot), k.drags) << k.what;
    }
    ship.model_row = row;
    m = BattleViewMouse{};
}

// Once begun, the height drag goes on wherever the mouse goes until the right button is let go;
// a press of the left button turns it into a turn of the camera.
TEST_F(HeightDrag, ADragGoesOnUntilTheRelease)
{
    SpaceBattle& b = shown();
    ASSERT_FALSE(HasFailure());
    BattleViewMouse& m = battle_scene.mouse;
    Vec3 target, foot;
    struct Case {
        const char* what;
        int dx, dy; // from the press, after the drag began 30 pixels up
        bool left;  // the left button comes down too
        bool drags;
    };
    for (const Case k : {Case{"sideways", 60, -30, false, true}, Case{"back to the press", 0, 0, false, true},
                         Case{"far off and down", -80, 40, false, true}, Case{"both buttons", 0, -30, true, false}}) {
        m = BattleViewMouse{};
        m.right_down = true;
        m.right_x = 320, m.right_y = 260;
        mouse_x = 320, mouse_y = 230;
        ASSERT_TRUE(height_drag_target(b, target, foot)) << k.what << ": 30 pixels up begin the drag";
        mouse_x = 320 + k.dx, mouse_y = 260 + k.dy;
        m.hover_kind = 1; // whatever is under the mouse now
        m.left_down = k.left;
        mouse_left_down = k.left, mouse_right_down = 1;
        handle_battle_view_mouse(b, 0);
        EXPECT_EQ(height_drag_target(b, target, foot) && !m.rotating, k.drags) << k.what;
        mouse_left_down = 0, mouse_right_down = 0;
        m.left_down = false;
        handle_battle_view_mouse(b, 0);
        EXPECT_FALSE(m.height_drag) << k.what << ": the release ends it";
    }
    m = BattleViewMouse{};
}

} // namespace
