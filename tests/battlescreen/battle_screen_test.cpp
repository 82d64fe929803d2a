// The battle screen's scene: attaching and detaching a battle twice changes nothing more, the
// fly-in starts once, and leaving flies out before the screen really goes.
#include "../spacebattle/battle_fixture.h"
#include "battlescreen/battle_screen.h"
#include "battlescreen/battle_view.h"
#include "engine3d/rotate.h"
#include "gamestate/calendar.h"
#include "engine3d/scene.h"
#include "info/tutorial.h"
#include "platform/clock.h"
#include "shell/mouse.h"
#include "base/screen_state.h"
#include "starmap/scene.h"

#include <cmath>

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
    EXPECT_EQ(game_speed_locked, 0) << "the battle handed back holds the game's speed";
    leave_space_battle();
    EXPECT_EQ(space_battle_stats.space_finished, finished_before + 1);
}

} // namespace

namespace {

// Puts the running flight `ms` milliseconds further on and steps it.
void flight_after(SpaceBattle& b, int ms)
{
    battle_scene.flight.from_time = static_cast<int>(platform::tick_count()) - ms;
    step_camera_flight(b);
}

TEST_F(BattleScreenScene, ShipViewFollowsAndCirclesTheSelectedShipsUntilToggledOrGone)
{
    SpaceBattle& b = started();
    load_space_battle_assets(b, 0);
    const BattleCamera& c = battle_screen.cameras[0];
    for (BattleEntity& e : b.entities) e.selected = 0;
    BattleEntity& one = b.entities[0];
    one.selected = 1;
    toggle_ship_view(b);
    EXPECT_EQ(battle_scene.ship_view, 0) << "not during the fly-in";
    flight_after(b, 80 * 50);
    ASSERT_EQ(battle_scene.flight.flying, 0);
    const Vec3 overview = c.target;
    const float overview_yaw = c.yaw, overview_distance = c.distance;

    one.selected = 0;
    toggle_ship_view(b);
    EXPECT_EQ(battle_scene.ship_view, 0) << "nothing selected: no ship view";
    one.selected = 1;
    toggle_ship_view(b);
    ASSERT_EQ(battle_scene.ship_view, 1);
    EXPECT_EQ(battle_scene.flight.flying, 1);
    toggle_ship_view(b);
    EXPECT_EQ(battle_scene.ship_view, 1) << "not before the flight has arrived";

    // Arrived, the view keeps following the ship and turning round it, left of the panel.
    flight_after(b, 20 * 50);
    EXPECT_EQ(battle_scene.flight.flying, 1);
    EXPECT_NEAR(c.target.y, one.position.y, 1e-3f);
    EXPECT_FLOAT_EQ(c.centre_x, 160);
    const float yaw_at_arrival = c.yaw;
    one.position.y += 10;
    flight_after(b, 60 * 50);
    EXPECT_NEAR(c.target.y, one.position.y, 1e-3f) << "the view follows the ship";
    EXPECT_NEAR(c.yaw - yaw_at_arrival, 1.75f, 1e-3f) << "easing in, then a radian per 20 steps";

    // Toggled off: back to where the ship view began.
    toggle_ship_view(b);
    EXPECT_EQ(battle_scene.ship_view, 0);
    EXPECT_EQ(battle_scene.flight.returning, 1);
    flight_after(b, 20 * 50);
    EXPECT_EQ(battle_scene.flight.flying, 0);
    EXPECT_NEAR(c.target.y, overview.y, 1e-3f);
    EXPECT_NEAR(c.distance, overview_distance, 1e-2f);
    EXPECT_NEAR(std::remainder(c.yaw - overview_yaw, 6.283f), 0, 1e-3f);
    EXPECT_FLOAT_EQ(c.centre_x, 320);

    // The tracked ship deselected: the view flies back by itself.
    toggle_ship_view(b);
    ASSERT_EQ(battle_scene.ship_view, 1);
    flight_after(b, 20 * 50);
    one.selected = 0;
    flight_after(b, 21 * 50);
    EXPECT_EQ(battle_scene.ship_view, 0);
    EXPECT_EQ(battle_scene.flight.returning, 1);
}

// No enemy left: the shown battle does not end while a camera flight is half way, but once it
// is over (and a battle nobody watches ends whatever the camera does).
TEST_F(BattleScreenScene, TheBattleEndsOnlyOutsideAHalfWayFlight)
{
    SpaceBattle& b = started();
    for (BattleEntity& e : b.entities)
        if (e.side == 2) e.active = 0;
    const auto ends = [&b] {
        b.end_test_countdown = 0; // the test is due
        return check_battle_end(b);
    };
    load_space_battle_assets(b, 0);
    struct Row {
        const char* why;
        int ms; // into the fly-in
        bool attached, ends;
    } rows[] = {
        {"the fly-in begins", 0, true, true},
        {"half way", 40 * 50, true, false},
        {"half way, not shown", 40 * 50, false, true},
        {"arrived", 80 * 50, true, true},
    };
    for (const Row& r : rows) {
        if (r.ms > 0) flight_after(b, r.ms);
        b.scene_attached = r.attached;
        EXPECT_EQ(ends(), r.ends) << r.why;
        b.scene_attached = 1;
    }
}

// The star map's HUD gives way to the battle's panels as the fly-in arrives (its planet lines
// fade out as the battle summary fades in) and comes back with the fly-out and the detach.
TEST_F(BattleScreenScene, StarMapHudGivesWayWhileTheBattleIsShown)
{
    SpaceBattle& b = started();
    battle_hud_slide = 0;
    load_space_battle_assets(b, 0);
    EXPECT_FLOAT_EQ(battle_hud_slide, 0.001f) << "attached, before the fly-in";
    flight_after(b, 40 * 50);
    EXPECT_GT(battle_hud_slide, 0.1f);
    EXPECT_LT(battle_hud_slide, 0.9f);
    flight_after(b, 80 * 50);
    ASSERT_EQ(battle_scene.flight.arriving, 0);
    EXPECT_EQ(battle_hud_slide, 1) << "the battle's own panels only";
    begin_leave_flight(b, 0);
    flight_after(b, 40 * 50);
    EXPECT_LT(battle_hud_slide, 0.9f);
    flight_after(b, 80 * 50);
    EXPECT_FLOAT_EQ(battle_hud_slide, 0.001f) << "flown out, still attached";
    detach_battle_scene(b);
    EXPECT_EQ(battle_hud_slide, 0) << "the star map's own HUD";
    requested_screen = 0;
}

// The fly-out to the options screen runs five times as fast as the one to the star map.
TEST_F(BattleScreenScene, FlyOutToTheOptionsRunsAtFiveTimesTheSpeed)
{
    SpaceBattle& b = started();
    struct Row {
        int next;
        bool over_after_17_steps;
    } rows[] = {{SCREEN_OPTIONS, true}, {SCREEN_STARMAP, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.next);
        load_space_battle_assets(b, 0);
        flight_after(b, 80 * 50);
        ASSERT_EQ(battle_scene.flight.flying, 0);
        begin_leave_flight(b, r.next);
        flight_after(b, 15 * 50);
        EXPECT_EQ(battle_scene.flight.flying, 1) << "80 steps at speed 5 take 16";
        flight_after(b, 17 * 50);
        EXPECT_EQ(battle_scene.flight.flying == 0, r.over_after_17_steps);
        detach_battle_scene(b);
        b.leaving = 0;
    }
    requested_screen = 0;
}

// Only the fly-in from and the fly-out to the options screen run fast: every flight after them
// (the overview presets, the ship view) takes its own time again.
TEST_F(BattleScreenScene, FlightsAfterAFastFlyInRunAtTheirOwnSpeed)
{
    SpaceBattle& b = started();
    battle_scene.flight.speed = 5.0f; // entered from the options screen
    load_space_battle_assets(b, 0);
    flight_after(b, 17 * 50);
    ASSERT_EQ(battle_scene.flight.flying, 0) << "80 steps at speed 5 take 16";
    begin_overview_flight(b, -0.8f);
    flight_after(b, 30 * 50);
    EXPECT_EQ(battle_scene.flight.flying, 1) << "the overview takes its 40 steps";
    flight_after(b, 41 * 50);
    EXPECT_EQ(battle_scene.flight.flying, 0);
}

TEST_F(BattleScreenScene, CraftFollowRidesWithTheFirstLiveGroupAndEndsWithAFlight)
{
    SpaceBattle& b = started();
    current_battle_index = 0;
    current_battle = &b;
    load_space_battle_assets(b, 0);
    flight_after(b, 80 * 50);
    ASSERT_EQ(battle_scene.flight.flying, 0);
    b.craft_groups.assign(2, BattleCraftGroup{});
    b.craft_groups[1].active = 1;
    b.craft_groups[1].position = {3, 40, -20};
    b.craft_groups[1].velocity = {0, 0.5f, 0};
    draw_space_battles(); // the battle's first frame, from the orbit camera
    // The view glides from the orbit camera to the group, then rides it.
    battle_scene.follow.on = true;
    battle_input_step(b, 0);
    EXPECT_EQ(battle_scene.follow.group, 1);
    EXPECT_FALSE(battle_scene.follow.arrived) << "the eye starts far off";
    int steps = 0;
    while (!battle_scene.follow.arrived && steps < 500) battle_input_step(b, 0), ++steps;
    EXPECT_GT(steps, 10);
    ASSERT_TRUE(battle_scene.follow.arrived);
    draw_space_battles();
    EXPECT_NEAR(camera_position.x, 3, 1e-3f);
    EXPECT_NEAR(camera_position.y, 40, 1e-3f);
    EXPECT_NEAR(camera_position.z, -20, 1e-3f);
    // Looking along its flight: a point ahead lies in the middle of the view.
    float x, y;
    ASSERT_TRUE(battle_point_on_screen(Vec3{3, 60, -20}, x, y));
    EXPECT_NEAR(x, 320, 1);
    EXPECT_NEAR(y, 250, 1);
    // No live group: the orbit camera again.
    b.craft_groups[1].active = 0;
    battle_input_step(b, 0);
    draw_space_battles();
    EXPECT_EQ(battle_scene.follow.group, -1);
    EXPECT_GT(std::fabs(camera_position.y - 40) + std::fabs(camera_position.z + 20), 1);
    // A flight switches the mode off.
    b.craft_groups[1].active = 1;
    begin_overview_flight(b, -0.8f);
    battle_input_step(b, 0);
    EXPECT_FALSE(battle_scene.follow.on);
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

// The ten buttons' hover texts are the formations' while they are offered; once "Start battle"
// ends the choice they are the weapon groups' (the last one "Retreat", not "Start battle").
TEST_F(BattleScreenScene, ButtonHoverTextsFollowTheFormationChoice)
{
    SpaceBattle& b = started();
    current_battle_index = 0;
    current_battle = &b;
    load_space_battle_assets(b, 0);
    b.formation_mode = 1;
    define_battle_menu();
    EXPECT_EQ(std::string(mouse_zone_record(30 + 12).tooltip), zone_tooltip_text(11, 3, 20));
    // The test has no text files: a mark of the formation's text shows whether it is replaced.
    set_mouse_zone_text(12, "formation text");
    const std::string retreat_text = zone_tooltip_text(11, 3, 10);
    // The fly-in is over and no button had slid in: the choice ends at the next step.
    battle_scene.flight.arriving = 0;
    b.formation_closing = 1;
    battle_input_step(b, 0);
    EXPECT_EQ(b.formation_mode, 0);
    EXPECT_EQ(std::string(mouse_zone_record(30 + 12).tooltip), retreat_text);
    EXPECT_EQ(std::string(mouse_zone_record(30 + 3).tooltip), zone_tooltip_text(11, 3, 1));
}

} // namespace
