// The mouse in the shown battle's 3D view: a left drag boxes the own ships inside it, a click on
// an empty spot drops the selection, both buttons held turn and tilt the camera, and the cursor
// offers an attack while own ships are picked and the mouse is on an enemy.
#include "battle_frame_fixture.h"
#include "battle_sent.h"
#include "battlescreen/battle_camera.h"
#include "gamestate/lockstep.h"
#include "battlescreen/battle_orders_send.h"
#include "battlescreen/battle_screen.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_view.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"

#include <algorithm>
#include <vector>

using namespace battletest;

namespace {

class BattleViewMouseTest : public BattleDrawWorld {
public:
    void TearDown() override
    {
        release_view_mouse();
        clear_sent();
        game_running = 0;
        BattleDrawWorld::TearDown();
    }
    SpaceBattle& shown() { return show_sides_one_and_two(400); }
    // The screen points of the alive entities of a side.
    static std::vector<int> of_side(const SpaceBattle& b, int side)
    {
        std::vector<int> v;
        for (int i = 0; i < entity_limit(b); ++i)
            if (b.entities[size_t(i)].active && b.entities[size_t(i)].side == side) v.push_back(i);
        return v;
    }
};

TEST_F(BattleViewMouseTest, ABoxPicksTheOwnShipsInsideItAndBothButtonsTurnTheCamera)
{
    SpaceBattle& b = shown();
    BattleCamera& c = battle_screen.cameras[0];
    const std::vector<int> own = of_side(b, 1), enemy = of_side(b, 2);
    ASSERT_FALSE(own.empty());
    ASSERT_FALSE(enemy.empty());
    // A box round every ship on the screen: the own ones are picked, the enemy's are not.
    BattleViewMouse& m = battle_scene.mouse;
    clear_battle_selection(b);
    m.left_down = true;
    m.left_x = 1, m.left_y = 1;
    mouse_left_down = 0;
    mouse_x = 638, mouse_y = 478;
    handle_battle_view_mouse(b, 0);
    EXPECT_FALSE(m.left_down);
    int on_screen = 0;
    for (int i : own) {
        float x, y;
        const bool seen = battle_point_on_screen(b.entities[size_t(i)].position, x, y) && x >= 1 && y >= 1 && x <= 638 &&
                          y <= 478;
        on_screen += seen;
        EXPECT_EQ(b.entities[size_t(i)].selected != 0, seen) << i;
    }
    ASSERT_GT(on_screen, 0) << "the camera sees the own ships";
    for (int i : enemy) EXPECT_FALSE(b.entities[size_t(i)].selected) << i;
    EXPECT_EQ(battle_selection.own_selected, on_screen);

    // On an enemy ship with own ships picked, the cursor offers the attack.
    const int foe = enemy[0];
    float fx = 0, fy = 0;
    ASSERT_TRUE(battle_point_on_screen(b.entities[size_t(foe)].position, fx, fy));
    hovered_zone = 76;
    mouse_x = int(fx + 0.5f), mouse_y = int(fy + 0.5f);
    handle_battle_view_mouse(b, 0);
    EXPECT_EQ(m.hover_kind, 1);
    EXPECT_EQ(m.hover_index, foe);
    EXPECT_EQ(m.cursor, CURSOR_ATTACK);

    // A click with nothing under the mouse drops the selection.
    hovered_zone = 0;
    m.left_down = true;
    m.left_x = mouse_x = 5, m.left_y = mouse_y = 5;
    handle_battle_view_mouse(b, 0);
    EXPECT_EQ(battle_selection.own_selected, 0);
    for (int i : own) EXPECT_FALSE(b.entities[size_t(i)].selected) << i;

    // Both buttons held: a hundred pixels right turn the camera by one, forty down tilt it by
    // a fifth (within its limits).
    m.left_down = m.right_down = true;
    mouse_left_down = mouse_right_down = 1;
    m.last_x = 300, m.last_y = 200;
    mouse_x = 400, mouse_y = 240;
    const float yaw = c.yaw, pitch = c.pitch;
    handle_battle_view_mouse(b, 0);
    EXPECT_FLOAT_EQ(c.yaw, yaw - 1.0f);
    EXPECT_FLOAT_EQ(c.pitch, clamp_pitch(pitch - 0.2f));
    EXPECT_EQ(m.last_x, 400);
    EXPECT_EQ(m.last_y, 240);
}

// Once both buttons were held the camera turns until both are up, and neither release picks
// or orders, in whichever order they come; a right press during a box drops the box.
TEST_F(BattleViewMouseTest, ATurnEndsWithoutAPickOrAnOrder)
{
    SpaceBattle& b = shown();
    b.sides[1].computer_controlled = 0;
    BattleCamera& c = battle_screen.cameras[0];
    BattleViewMouse& m = battle_scene.mouse;
    const std::vector<int> own = of_side(b, 1);
    ASSERT_GE(own.size(), 2u);
    hovered_zone = 76;
    // The mouse on the battle's middle, over no ship.
    auto step = [&](bool left, bool right, int x) {
        mouse_left_down = left, mouse_right_down = right;
        mouse_x = x, mouse_y = 240;
        handle_battle_view_mouse(b, 0);
    };
    // A right click alone orders the picked ship there.
    game_running = 1; // the commands are queued
    clear_battle_selection(b);
    toggle_entity_selection(b, own[0]);
    clear_sent();
    m.right_down = true, m.right_x = 340, m.right_y = 240;
    step(false, false, 340);
    ASSERT_EQ(sent().size(), 1u) << "a right click orders";
    struct Case {
        const char* what;
        bool left_first; // which button lets go first
        bool box;        // the left button drew a box before the right one came down
    };
    for (const Case k : {Case{"left up first", true, false}, Case{"right up first", false, false},
                         Case{"a box turned into a turn", false, true}}) {
        clear_battle_selection(b);
        toggle_entity_selection(b, own[0]);
        clear_sent();
        m.left_down = true, m.left_x = 320, m.left_y = 240;
        if (k.box) step(true, false, 420); // a box from the middle to the right
        m.right_down = true, m.right_x = 320, m.right_y = 240;
        step(true, true, 330);
        const float yaw = c.yaw;
        step(!k.left_first, k.left_first, 340);
        EXPECT_FLOAT_EQ(c.yaw, yaw - 0.1f) << k.what << ": one button held still turns";
        step(false, false, 340);
        EXPECT_TRUE(sent().empty()) << k.what << ": no order";
        EXPECT_EQ(battle_selection.selection_count, 1) << k.what << ": the pick stays";
        EXPECT_TRUE(b.entities[size_t(own[0])].selected) << k.what;
        EXPECT_FALSE(m.rotating) << k.what;
        // The next click picks again: a click on empty space drops the selection.
        m.left_down = true, m.left_x = 340, m.left_y = 240;
        step(false, false, 340);
        EXPECT_EQ(battle_selection.selection_count, 0) << k.what << ": clicks pick again";
    }
}

// The box picks as it is drawn: ships that leave it as it shrinks are dropped again, and a right
// press during it brings back the picks from before it.
TEST_F(BattleViewMouseTest, TheBoxPicksAsItIsDrawnAndARightPressBringsBackThePicksBefore)
{
    SpaceBattle& b = shown();
    const std::vector<int> own = of_side(b, 1);
    ASSERT_GE(own.size(), 2u);
    BattleViewMouse& m = battle_scene.mouse;
    hovered_zone = 76;
    clear_battle_selection(b);
    toggle_entity_selection(b, own[0]);
    auto at = [&](int x, int y, bool left, bool right) {
        mouse_x = x, mouse_y = y;
        mouse_left_down = left, mouse_right_down = right;
        handle_battle_view_mouse(b, 0);
    };
    m.left_down = true;
    m.left_x = 1, m.left_y = 1;
    at(638, 478, true, false);
    int on_screen = 0;
    for (int i : own) {
        float x, y;
        on_screen += battle_point_on_screen(b.entities[size_t(i)].position, x, y) && x > 1 && y > 1 && x < 638 && y < 478;
    }
    ASSERT_GE(on_screen, 2);
    EXPECT_EQ(battle_selection.own_selected, on_screen) << "picked while the button is held";
    at(3, 3, true, false);
    EXPECT_EQ(battle_selection.selection_count, 0) << "the ships left the shrunk box";
    at(638, 478, true, false);
    EXPECT_EQ(battle_selection.own_selected, on_screen);
    m.right_down = true;
    m.right_x = 638, m.right_y = 478;
    at(638, 478, true, true);
    EXPECT_EQ(battle_selection.selection_count, 1) << "the pick from before the box";
    EXPECT_TRUE(b.entities[size_t(own[0])].selected);
    at(638, 478, false, false);
    EXPECT_EQ(battle_selection.selection_count, 1) << "the releases pick nothing";
    EXPECT_TRUE(b.entities[size_t(own[0])].selected);
}

} // namespace
