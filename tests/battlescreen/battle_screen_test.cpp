// The battle screen's scene: attaching and detaching a battle twice changes nothing more, the
// fly-in starts once, and leaving flies out before the screen really goes.
#include "../spacebattle/battle_fixture.h"
#include "battlescreen/battle_screen.h"
#include "battlescreen/battle_view.h"
#include "engine3d/scene.h"
#include "info/tutorial.h"
#include "shell/screen_state.h"

using namespace battletest;

namespace {

class BattleScreenScene : public BattleWorld {
public:
    void SetUp() override
    {
        BattleWorld::SetUp();
        create_root_scene();
    }
    void TearDown() override
    {
        for (SpaceBattle& b : space_battles) detach_battle_scene(b);
        battle_scene = BattleSceneState{};
        current_screen = 0;
        requested_screen = 0;
        BattleWorld::TearDown();
    }
    SpaceBattle& started()
    {
        int a = fleet(2, 4), d = fleet(1, 3);
        EXPECT_EQ(start({a, d}), 0);
        return space_battles[0];
    }
};

TEST_F(BattleScreenScene, SecondAttachOrDetachIsInert)
{
    SpaceBattle& b = started();
    load_space_battle_assets(b, 0);
    ASSERT_EQ(b.scene_attached, 1);
    EXPECT_EQ(battle_scene.flight.arriving, 1);
    EXPECT_EQ(battle_scene.flight.flying, 1);
    // The player has moved the camera: a second attach must not restart the fly-in.
    battle_screen.cameras[0].distance = 77;
    battle_scene.flight.flying = 0;
    load_space_battle_assets(b, 0);
    EXPECT_EQ(battle_screen.cameras[0].distance, 77);
    EXPECT_EQ(battle_scene.flight.flying, 0);

    detach_battle_scene(b);
    EXPECT_EQ(b.scene_attached, 0);
    EXPECT_FALSE(battle_scene.attached);
    detach_battle_scene(b);
    EXPECT_EQ(b.scene_attached, 0);
    // Attached again after a detach: a fresh fly-in.
    load_space_battle_assets(b, 0);
    EXPECT_EQ(b.scene_attached, 1);
    EXPECT_EQ(battle_scene.flight.arriving, 1);
}

TEST_F(BattleScreenScene, LeavingFliesOutFirstAndHandsTheFinishedBattleBackOnce)
{
    SpaceBattle& b = started();
    current_screen = SCREEN_BATTLE;
    current_battle_index = 0;
    current_battle = &b;
    load_space_battle_assets(b, 0);
    b.finished = 1;
    const int finished_before = space_battle_stats.space_finished;
    // The main loop has switched to the star map: the leave step puts screen 11 back.
    current_screen = SCREEN_STARMAP;
    screen_change_pending = 1;
    leave_space_battle();
    EXPECT_EQ(current_screen, SCREEN_BATTLE);
    EXPECT_EQ(screen_change_pending, 0);
    EXPECT_EQ(battle_scene.flight.leaving, 1);
    EXPECT_EQ(b.active, 1);
    EXPECT_EQ(space_battle_stats.space_finished, finished_before);
    // The fly-out's end asks for the star map; the second leave hands the result back.
    current_screen = SCREEN_STARMAP;
    leave_space_battle();
    EXPECT_EQ(b.active, 0);
    EXPECT_EQ(space_battle_stats.space_finished, finished_before + 1);
    leave_space_battle();
    EXPECT_EQ(space_battle_stats.space_finished, finished_before + 1);
}

} // namespace

namespace {

TEST_F(BattleScreenScene, ShipViewFliesToTheSelectedShipsAndBack)
{
    SpaceBattle& b = started();
    load_space_battle_assets(b, 0);
    battle_scene.flight.flying = 0;
    for (BattleEntity& e : b.entities) e.selected = 0;
    toggle_ship_view(b);
    EXPECT_EQ(battle_scene.ship_view, 0) << "nothing selected: no ship view";
    BattleEntity& one = b.entities[0];
    one.selected = 1;
    toggle_ship_view(b);
    ASSERT_EQ(battle_scene.ship_view, 1);
    EXPECT_EQ(battle_scene.flight.flying, 1);
    EXPECT_FLOAT_EQ(battle_scene.flight.to_target.y, one.position.y);
    EXPECT_FLOAT_EQ(battle_scene.flight.to_target.z, one.position.z);
    toggle_ship_view(b);
    EXPECT_EQ(battle_scene.ship_view, 1) << "not during the flight";
    battle_scene.flight.flying = 0;
    toggle_ship_view(b);
    EXPECT_EQ(battle_scene.ship_view, 0);
    EXPECT_FLOAT_EQ(battle_scene.flight.to_target.y, 0);
}

// A lesson of the tutorial waits on this screen: leaving it ends the wait for the battle's end,
// unless the player only looks at the options, help or messages.
TEST_F(BattleScreenScene, LeavingTheScreenIsTheBattlesEndUnlessOnlyLookingElsewhere)
{
    int a = fleet(2, 4), d = fleet(1, 3);
    ASSERT_EQ(start({a, d}), 0);
    struct Case {
        const char* why;
        int next;
        bool reported;
    };
    const Case cases[] = {
        {"back to the star map", SCREEN_STARMAP, true},
        {"to the colony", SCREEN_COLONY, true},
        {"a look at the options", SCREEN_OPTIONS, false},
        {"a look at the help", SCREEN_HELP, false},
        {"a look at the messages", SCREEN_MESSAGES, false},
    };
    for (const Case& c : cases) {
        current_battle_index = 0;
        current_battle = &space_battles[0];
        tutorial_waited_event = 32;
        current_screen = c.next;
        screen_change_pending = 1;
        leave_space_battle();
        EXPECT_EQ(tutorial_waited_event == 0, c.reported) << c.why;
    }
    tutorial_waited_event = 0;
    screen_change_pending = 0;
}

TEST_F(BattleScreenScene, EnteringTheScreenEndsTheWaitForABattle)
{
    tutorial.wait_battle = 1;
    previous_screen = SCREEN_COLONY; // the screen goes to the star map first
    enter_space_battle();
    EXPECT_EQ(tutorial.wait_battle, 0);
    screen_change_pending = 0;
}

} // namespace
