// The view mouse's cursor and clicks: no cursor kind over empty space, the select cursor over an
// own ship or with nothing picked, the attack cursor over a foreign one while something of ours
// is picked; a click that picks and an order both click, and a click or a group key leaves the
// weapon group's fire mode.
#include "../spacebattle/battle_voice_sound.h"
#include "battle_frame_fixture.h"
#include "battlescreen/battle_orders_send.h"
#include "battlescreen/battle_screen.h"
#include "battlescreen/battle_selection.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace battletest;

namespace {

class BattleViewClicks : public BattleDrawWorld {
public:
    BattleVoiceSound sound;
    std::vector<int> own, enemy;
    void TearDown() override
    {
        mouse_x = mouse_y = 0;
        mouse_left_down = mouse_right_down = 0;
        hovered_zone = clicked_zone = 0;
        ctrl_down = shift_down = 0;
        BattleDrawWorld::TearDown();
        sound.close();
    }
    SpaceBattle& shown()
    {
        sound.open(100);
        SpaceBattle& b = show_sides_one_and_two(400);
        own.clear(), enemy.clear();
        for (int i = 0; i < entity_limit(b); ++i) (b.entities[size_t(i)].side == 1 ? own : enemy).push_back(i);
        return b;
    }
    // The mouse over the entity (or over empty space for -1), no button held.
    void hover(SpaceBattle& b, int entity)
    {
        hovered_zone = 76;
        mouse_x = 5, mouse_y = 5;
        if (entity >= 0) {
            float x = 0, y = 0;
            ASSERT_TRUE(battle_point_on_screen(b.entities[size_t(entity)].position, x, y));
            mouse_x = int(x + 0.5f), mouse_y = int(y + 0.5f);
        }
        handle_battle_view_mouse(b, 0);
    }
    static int clicks()
    {
        int n = 0;
        for (const StartedSound& s : started_sounds()) n += s.file.find("ingame/Click1.wav") != std::string::npos;
        return n;
    }
};

TEST_F(BattleViewClicks, TheCursorFollowsWhatIsUnderItAndWhatIsPicked)
{
    SpaceBattle& b = shown();
    struct Row {
        const char* why;
        int picked; // 0 nothing, 1 all own ships, 2 one enemy ship
        int under;  // 0 nothing, 1 an own ship, 2 an enemy ship
        bool fire_mode;
        int cursor;
    } rows[] = {
        {"empty space with own ships picked", 1, 0, false, CURSOR_NONE},
        {"an own ship", 1, 1, false, CURSOR_SELECT},
        {"an enemy with nothing picked", 0, 2, false, CURSOR_SELECT},
        {"an enemy with own ships picked", 1, 2, false, CURSOR_ATTACK},
        {"an enemy with an enemy picked", 2, 2, false, CURSOR_SELECT},
        {"the weapon group's fire mode", 1, 0, true, CURSOR_FIRE_GROUP},
    };
    for (const Row& r : rows) {
        clear_battle_selection(b);
        if (r.picked == 1) select_all_own(b);
        if (r.picked == 2) toggle_entity_selection(b, enemy[1]);
        battle_scene.mouse.fire_group = r.fire_mode ? 0 : -1;
        hover(b, r.under == 0 ? -1 : (r.under == 1 ? own[0] : enemy[0]));
        EXPECT_EQ(battle_scene.mouse.cursor, r.cursor) << r.why;
    }
}

TEST_F(BattleViewClicks, PicksAndOrdersClickAndLeaveTheFireMode)
{
    SpaceBattle& b = shown();
    BattleViewMouse& m = battle_scene.mouse;
    // A click on an own ship in the fire mode: it is picked, with a click, and the mode ends.
    clear_battle_selection(b);
    m.fire_group = 2;
    clear_started_sounds();
    hover(b, own[1]);
    m.left_down = true;
    m.left_x = mouse_x, m.left_y = mouse_y;
    handle_battle_view_mouse(b, 0);
    EXPECT_EQ(clicks(), 1) << "the pick clicks";
    EXPECT_EQ(m.fire_group, -1);
    EXPECT_TRUE(b.entities[size_t(own[1])].selected);

    // An order to empty battle space clicks too.
    clear_started_sounds();
    ViewOrder o;
    o.cursor = CURSOR_NONE;
    o.mouse_over_battle = true;
    o.plane_y = 10, o.plane_z = 10;
    issue_orders_to_selected_ships(b, 0, o);
    EXPECT_EQ(clicks(), 1) << "the order clicks";

    // A group key leaves the fire mode and picks its group; during a flight it does nothing.
    ctrl_down = 1;
    battle_keyboard('1', '1', true);
    ctrl_down = 0;
    clear_battle_selection(b);
    m.fire_group = 4;
    battle_scene.flight.flying = 1;
    battle_keyboard('1', '1', true);
    EXPECT_EQ(m.fire_group, 4) << "a flight runs";
    EXPECT_EQ(battle_selection.selection_count, 0);
    battle_scene.flight.flying = 0;
    battle_keyboard('1', '1', true);
    EXPECT_EQ(m.fire_group, -1);
    EXPECT_EQ(battle_selection.selection_count, 1);
    EXPECT_TRUE(b.entities[size_t(own[1])].selected);
}

// What the mouse reaches: a ship or gun within ten pixels of its centre however small it
// shows (a gun never farther); a click on a ship flying off leaves the selection as it is.
TEST_F(BattleViewClicks, PicksReachTenPixelsAndAShipFlyingOffIsNotPicked)
{
    SpaceBattle& b = shown();
    BattleCamera& c = battle_screen.cameras[0];
    c.distance = 2000; // every hull a few pixels wide
    draw_space_battles();
    // A ship of ours and a gun of ours, each far from the other ships on the screen.
    const int ship = own[0];
    b.entities[size_t(ship)].position = Vec3{0, 190, -190};
    std::vector<std::pair<float, float>> at(size_t(entity_limit(b)), {-1e6f, -1e6f});
    for (int i = 0; i < entity_limit(b); ++i)
        battle_point_on_screen(b.entities[size_t(i)].position, at[size_t(i)].first, at[size_t(i)].second);
    auto nearest = [&](float x, float y, int skip) {
        float d = 1e9f;
        for (int i = 0; i < entity_limit(b); ++i)
            if (i != skip) d = std::min(d, std::hypot(at[size_t(i)].first - x, at[size_t(i)].second - y));
        return d;
    };
    const float ex = at[size_t(ship)].first, ey = at[size_t(ship)].second;
    ASSERT_GT(nearest(ex, ey, ship), 25) << "a ship on its own";
    b.guns.clear();
    BattleGun gun;
    gun.live = 1, gun.building = 1, gun.index = 0;
    gun.position = Vec3{0, -190, 190};
    b.guns.push_back(gun);
    float gx = 0, gy = 0;
    ASSERT_TRUE(battle_point_on_screen(gun.position, gx, gy));
    ASSERT_GT(nearest(gx, gy, -1), 25) << "the gun stands by a ship";
    struct Case {
        const char* what;
        float x, y;
        int off, kind, index;
    };
    for (const Case k : {Case{"the ship", ex, ey, 9, 1, ship}, Case{"the ship", ex, ey, 11, 0, -1},
                         Case{"the gun", gx, gy, 9, 2, 0}, Case{"the gun", gx, gy, 11, 0, -1}}) {
        int index = -2;
        const int kind = pick_battle_object(b, int(std::lround(k.x)) + k.off, int(std::lround(k.y)), index);
        EXPECT_EQ(kind, k.kind) << k.off << " pixels off " << k.what;
        EXPECT_EQ(index, k.index) << k.off;
    }
    b.guns.clear();

    // A click on an own ship that retreats: the pick stays on the ship picked before.
    c.distance = 400;
    draw_space_battles();
    BattleViewMouse& m = battle_scene.mouse;
    clear_battle_selection(b);
    toggle_entity_selection(b, own[0]);
    b.entities[size_t(own[1])].retreating = 1;
    hover(b, own[1]);
    ASSERT_EQ(m.hover_index, own[1]);
    m.left_down = true;
    m.left_x = mouse_x, m.left_y = mouse_y;
    handle_battle_view_mouse(b, 0);
    EXPECT_TRUE(b.entities[size_t(own[0])].selected);
    EXPECT_FALSE(b.entities[size_t(own[1])].selected);
    EXPECT_EQ(battle_selection.selection_count, 1);
    b.entities[size_t(own[1])].retreating = 0;
}

// A box picks the own ships inside it but not one flying off, and the guns when they are ours;
// with Shift it adds to the own picks and drops a foreign one.
TEST_F(BattleViewClicks, ABoxPicksOwnShipsAndGunsAndShiftKeepsOnlyOwnPicks)
{
    SpaceBattle& b = shown();
    BattleViewMouse& m = battle_scene.mouse;
    b.planet_side = b.local_side;
    b.guns.clear();
    BattleGun gun;
    gun.live = 1, gun.building = 1, gun.index = 0;
    gun.position = b.entities[size_t(own[0])].position;
    b.guns.push_back(gun);
    const int flying_off = own[1];
    b.entities[size_t(flying_off)].retreating = 1;
    auto box = [&](bool shift) {
        shift_down = shift;
        hovered_zone = 76;
        m.left_down = true;
        m.left_x = 1, m.left_y = 1;
        mouse_x = 638, mouse_y = 478;
        mouse_left_down = 0;
        handle_battle_view_mouse(b, 0);
        shift_down = 0;
    };
    clear_battle_selection(b);
    box(false);
    for (int i : own) {
        float x = 0, y = 0;
        const bool seen = battle_point_on_screen(b.entities[size_t(i)].position, x, y) && x > 1 && x < 638 && y > 1 && y < 478;
        EXPECT_EQ(b.entities[size_t(i)].selected != 0, seen && i != flying_off) << i;
    }
    EXPECT_TRUE(b.guns[0].selected) << "the own gun in the box";
    const int picked = battle_selection.selection_count;
    ASSERT_GT(picked, 1);

    // A foreign ship picked alone, then a Shift box: the foreign pick goes, the own ones come.
    clear_battle_selection(b);
    toggle_entity_selection(b, enemy[0]);
    ASSERT_TRUE(b.entities[size_t(enemy[0])].selected);
    box(true);
    EXPECT_FALSE(b.entities[size_t(enemy[0])].selected);
    EXPECT_EQ(battle_selection.selection_count, picked);
    EXPECT_EQ(battle_selection.own_selected, picked);
    b.entities[size_t(flying_off)].retreating = 0;
    b.guns.clear();
}

} // namespace
