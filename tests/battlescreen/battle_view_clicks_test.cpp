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
        EXPECT_EQ(start({fleet(1, 3), fleet(2, 3)}), 0);
        SpaceBattle& b = show_slot_zero();
        b.local_side = 1;
        BattleCamera& c = battle_screen.cameras[0];
        c.target = c.pan_goal = Vec3{};
        c.yaw = 0.3f, c.pitch = -0.8f, c.distance = 400;
        draw_space_battles();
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

} // namespace
