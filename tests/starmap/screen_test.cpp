// The star map screen's input: which commands a press, a held button or a key sends, the
// camera's held controls and placements, the status lines and the crew voices.
#include "screen_fixture.h"

#include "audio/speech.h"
#include "colony/colony_view.h"
#include "gamestate/buildings.h"
#include "gamestate/commands.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/newgame.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "info/tutorial.h"
#include "platform/events.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/file.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "base/vocab.h"
#include "starmap/scene.h"
#include "starmap/screen.h"
#include "starmap/starmap.h"
#include "story/story.h"
#include "story/story_world.h"
#include "gamestate/selection.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using starmap_test::clear_sent;
using starmap_test::Sent;
using starmap_test::sent_commands;

// Adds a design to empire 1's table and hands back its index, so callers reach it as
// Tervek[1][index]. The design tables are emptied before each test, so the index holds only within
// the test that made it.
int make_design_for_test()
{
    int d = new_design(1, 0);
    Tervek[1][d].tTipus = 1;
    return d;
}

// Puts a small known galaxy on top of the shared set-up: six planets in a row, of which 1 and 2
// belong to empire 1, 3 to empire 2 and 4 to 6 to nobody, and three fleets. Tests drive the screen
// by writing the mouse globals through step() or calling the screen's functions directly, then
// look at the recorded commands and the screen's state.
class StarMapScreen : public starmap_test::StarMapInputTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it empties the planet and fleet tables, and would
        // wipe out whatever had been placed before it.
        StarMapInputTest::SetUp();
        HanyBolygo = HanyBolygo2 = 6;
        // The planets lie at x 50, 100 and so on to 300, with y at 0, so distances between them
        // and to a fleet on the same line are plain differences in x.
        for (int p = 1; p <= HanyBolygo; ++p) Bolygok[p].px = float(p * 50), Bolygok[p].py = 0;
        Bolygok[1].pTulaj = 1;
        Bolygok[2].pTulaj = 1;
        Bolygok[3].pTulaj = 2;
        init_scenedit = 0;
        // The order of creation matters. The map press test names its targets by the literal
        // numbers 2 and 3, meaning the second own fleet and the foreign one, so a fleet created
        // earlier in this list would shift its cases.
        own = create_fleet("Own", 1, 0, 100, 100, 0);
        other_own = create_fleet("Second", 1, 0, 110, 100, 0);
        foreign = create_fleet("Foreign", 2, 0, 200, 100, 0);
        production_panel_open = 0;
        colonise_order_pending = satellite_order_pending = 0;
        // The zoom feeds the expected radius in the map press test, where 300 / 20 squared is 225;
        // another starting zoom could move the border between its two Shift cases.
        StarmapZoom = 300;
        StarmapRotate = 0;
        StarmapPitch = -0.95f;
        StarmapXStart = StarmapYStart = 0;
    }
    void TearDown() override
    {
        // The view is shared by every test of the binary: back to its start.
        StarmapXStart = StarmapYStart = 0;
        StarmapZoom = 300;
        StarmapRotate = 0;
        StarmapPitch = -0.95f;
        // The base class resets star_map_ui but not this second state object, so it is put back
        // here before the base tear-down runs.
        star_map_screen = StarMapScreenState{};
        multiplayer_game = 0;
        init_scenedit = 0;
        StarMapInputTest::TearDown();
    }
    // One run step with the zone and the latched mouse of that step.
    static void step(int zone, bool pressed, bool held, bool released, int x = 320, int y = 240)
    {
        // The globals are written before the run because run_star_map_screen() takes no arguments.
        // A press, a hold and a release are separate flags, so a click held down needs pressed and
        // held together. The right button is left as it was, which lets a test set
        // mouse_right_down itself and still use this helper.
        clicked_local_zone = zone;
        mouse_x = x, mouse_y = y;
        mouse_pressed = pressed;
        mouse_released = released;
        mouse_left_released = released;
        mouse_left_down = mouse_button_down = held;
        run_star_map_screen();
    }
    int own = 0, other_own = 0, foreign = 0;
};

TEST_F(StarMapScreen, MapPressGivesTheOrderOfItsModifiersAndTarget)
{
    // A move of -1 stands for no order. For a fleet or planet target, x carries the target's
    // number and y is 0; for a point, x and y are map coordinates.
    struct Case {
        const char* why;
        MapPress press;
        int move, kind;
        float x, y;
    };
    MapPress own_fleet_hit;
    own_fleet_hit.hit = 2, own_fleet_hit.hit_kind = TARGET_FLEET;
    MapPress ctrl_space;
    ctrl_space.ctrl = true, ctrl_space.map_x = 10, ctrl_space.map_y = 10;
    MapPress shift_near;
    // With a squared radius of 225 a quarter is 56.25, so a squared screen distance of 50 falls
    // inside and makes the route loop, while the 60 of the next case falls outside and only adds a
    // waypoint.
    shift_near.shift = true, shift_near.map_x = 5, shift_near.map_y = 6, shift_near.screen_distance_squared = 50;
    MapPress shift_far = shift_near;
    shift_far.screen_distance_squared = 60;
    MapPress far_point;
    // The length of (540, -720) is 900, so bringing it back to 600 scales both parts by 2/3, which
    // gives (360, -480) and keeps the direction.
    far_point.map_x = 540, far_point.map_y = -720; // 900 from the centre
    MapPress foreign_fleet;
    foreign_fleet.hit = 3, foreign_fleet.hit_kind = TARGET_FLEET;
    // Keeps the hit on the foreign fleet and changes only the modifier and the map position, so
    // the move to (7, 8) instead of an attack can come from Alt alone.
    MapPress foreign_with_alt = foreign_fleet;
    foreign_with_alt.alt = true, foreign_with_alt.map_x = 7, foreign_with_alt.map_y = 8;
    MapPress own_planet;
    own_planet.hit = 2, own_planet.hit_kind = TARGET_PLANET;
    MapPress ctrl_own_planet = own_planet;
    ctrl_own_planet.ctrl = true;
    MapPress ctrl_foreign_planet;
    ctrl_foreign_planet.ctrl = true, ctrl_foreign_planet.hit = 3, ctrl_foreign_planet.hit_kind = TARGET_PLANET;
    const std::vector<Case> cases = {
        {"another own fleet is a move target", own_fleet_hit, MOVE_GO, TARGET_FLEET, 2, 0},
        {"attack needs a foreign target", ctrl_space, -1, 0, 0, 0},
        // r2 = max((300 / 20)^2, 225) = 225: within a quarter of it the route loops.
        {"Shift near the fleet", shift_near, MOVE_ADD_WAYPOINT_LOOP, TARGET_POINT, 5, 6},
        {"Shift away from the fleet", shift_far, MOVE_ADD_WAYPOINT, TARGET_POINT, 5, 6},
        {"a point beyond the map comes back to 600", far_point, MOVE_GO, TARGET_POINT, 360, -480},
        {"a foreign fleet is attacked", foreign_fleet, MOVE_ATTACK, TARGET_FLEET, 3, 0},
        {"Alt turns any target into a point", foreign_with_alt, MOVE_GO, TARGET_POINT, 7, 8},
        {"an own planet is a move target", own_planet, MOVE_GO, TARGET_PLANET, 2, 0},
        {"Ctrl on an own planet gives nothing", ctrl_own_planet, -1, 0, 0, 0},
        {"Ctrl on a foreign planet attacks", ctrl_foreign_planet, MOVE_ATTACK, TARGET_PLANET, 3, 0},
    };
    for (const Case& c : cases) {
        MapOrder o = decide_map_order(own, c.press);
        EXPECT_EQ(o.move_type, c.move) << c.why;
        // Without an order the target fields mean nothing, so only the move type is compared.
        if (c.move < 0) continue;
        EXPECT_EQ(o.target_kind, c.kind) << c.why;
        EXPECT_NEAR(o.x, c.x, 0.01) << c.why;
        EXPECT_NEAR(o.y, c.y, 0.01) << c.why;
    }
    // The fleet itself is never its own target, and a fleet in battle takes no order.
    MapPress self;
    // Uses the number returned by create_fleet rather than a literal, so the hit is the very fleet
    // that is being ordered.
    self.hit = own, self.hit_kind = TARGET_FLEET;
    EXPECT_EQ(decide_map_order(own, self).move_type, -1);
    // The same press on the second own fleet gave MOVE_GO in the table above, so the refusal here
    // is due to the flag and not to the target.
    Flottak[own].special_flags |= FSPEC_MARKED;
    EXPECT_EQ(decide_map_order(own, own_fleet_hit).move_type, -1);
}

TEST_F(StarMapScreen, RedirectGoesOnlyToOwnPlanets)
{
    // The result has three meanings: a planet number sets the redirect, 0 clears it and -1 sends
    // nothing. A caller must therefore not treat 0 as a failure.
    EXPECT_EQ(redirect_target(1, 2), 2);
    EXPECT_EQ(redirect_target(1, 1), 0) << "the planet itself clears the redirect";
    EXPECT_EQ(redirect_target(1, 3), -1) << "a foreign planet sends nothing";
    EXPECT_EQ(redirect_target(1, 0), -1) << "empty space sends nothing";
}

TEST_F(StarMapScreen, RadialActionsOnReleaseSendTheirCommands)
{
    // The last member lists the command's expected fields. The split's entry holds 0 as a
    // placeholder that the loop replaces with the fleet's number.
    struct Case {
        int action, selection_mode, expected_type;
        std::vector<int32_t> fields;
    };
    const std::vector<Case> cases = {
        {5, 1, CMD_PLACE_SATELLITE, {3, 1}},
        {8, 1, CMD_COLONISE_OR_TERRAFORM, {3, 1}},
        {13, 2, CMD_SPLIT_FLEET, {0}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh world by calling the fixture's set-up and tear-down by hand. The
        // framework has already run SetUp once before the body, which does no harm because it
        // rebuilds everything from empty tables.
        SetUp();
        StarmapMode = c.selection_mode;
        AktPlanet = 3;
        AktFleet = own;
        StarMapUiState& ui = star_map_ui;
        ui.radial_menu_open = true;
        // At a scale of 50 the menu accepts a choice; the last part of this test repeats the
        // release at 40 and expects nothing.
        ui.radial_menu_scale = 50;
        ui.radial_menu_x = 100, ui.radial_menu_y = 100;
        ui.radial_menu_icons[2] = c.action;
        // Hover slot 2 (its centre 132, 86 from the origin), then release there.
        step(53, false, true, false, 232, 186);
        // The held step only marks the action under the cursor. The command goes out with the
        // release in the following step, and exactly one is expected for the two steps together.
        EXPECT_EQ(ui.radial_menu_hover, c.action);
        step(53, false, false, true, 232, 186);
        std::vector<Sent> sent = sent_commands();
        ASSERT_EQ(sent.size(), 1u) << "action " << c.action;
        EXPECT_EQ(sent[0].type, c.expected_type) << "action " << c.action;
        std::vector<int32_t> want = c.fields;
        // The fleet is created anew by every SetUp, so its number is read from the fixture at this
        // point instead of being written into the table.
        if (c.action == 13) want[0] = own;
        EXPECT_EQ(sent[0].fields, want) << "action " << c.action;
        EXPECT_FALSE(ui.radial_menu_open);
        TearDown();
    }
    // A release before the menu has fully opened chooses nothing.
    SetUp();
    // This set-up has no tear-down of its own in the body; the framework's call after the test
    // balances it.
    StarmapMode = 1;
    AktPlanet = 3;
    star_map_ui.radial_menu_open = true;
    star_map_ui.radial_menu_scale = 40;
    star_map_ui.radial_menu_x = star_map_ui.radial_menu_y = 100;
    star_map_ui.radial_menu_icons[2] = 5;
    step(53, false, false, true, 232, 186);
    EXPECT_TRUE(sent_commands().empty());
}

// A fleet's name half typed on the star map when the tutorial's script selects a planet: the
// name goes back to what it was and the edit ends, as when the player selects something else
// (the hook the shell installs).
TEST_F(StarMapScreen, ATutorialSelectionEndsTheNameEditWithTheOldName)
{
    // The script finds its planet by name, so planet 2 must be given one: the set-up leaves all
    // names blank.
    std::snprintf(Bolygok[2].pNev, sizeof Bolygok[2].pNev, "Beta");
    StarmapMode = 2;
    AktFleet = own;
    // The rename needs both buttons, and step() sets only the left one, so the right button is
    // pressed here and released again straight after the step.
    mouse_right_down = 1;
    step(8, true, true, false);
    mouse_right_down = 0;
    ASSERT_EQ(text_input_active, 1) << "both buttons on the panel rename the fleet";
    // Stands for the player's typing. A fleet's name is edited in place in its record, so the old
    // name has to be restored when the edit is broken off, unlike a planet's, which is edited in a
    // separate buffer.
    std::snprintf(Flottak[own].fNev, sizeof Flottak[own].fNev, "Half typ");
    // The hooks are cleared and then installed afresh, so that the behaviour checked comes from
    // what install_shell_hooks() sets and not from hooks left by another test.
    tutorial_hooks = TutorialHooks{};
    install_shell_hooks();
    start_tutorial_from_text("test", 1, "<FIND PLANET \"Beta\"><COUNT 999999>");
    step_tutorial();
    end_tutorial(1);
    tutorial_hooks = TutorialHooks{};
    // Mode 1 means that a planet is selected and mode 2 a fleet, so the script has moved the
    // selection from the fleet to planet 2.
    EXPECT_EQ(StarmapMode, 1);
    EXPECT_EQ(AktPlanet, 2);
    EXPECT_EQ(text_input_active, 0);
    EXPECT_STREQ(Flottak[own].fNev, "Own");
}

TEST_F(StarMapScreen, TutorialLocksHoldTheirActionsAndZones)
{
    // The pointer to member picks which lock a case sets, so one loop can serve locks that are
    // separate fields of TutorialLocks.
    struct Case {
        const char* why;
        uint8_t TutorialLocks::*lock;
        int selection_mode, action;
    };
    const Case cases[] = {
        {"split", &TutorialLocks::blocks_split, 2, 13},
        {"production panel", &TutorialLocks::blocks_production_panel, 1, 2},
        {"colony screen", &TutorialLocks::colony_screen, 1, 4},
    };
    for (const Case& c : cases)
        for (bool locked : {false, true}) {
            // Every case runs once free and once locked. The free run shows that the set-up really
            // triggers the action, without which a silent locked run would prove nothing.
            SetUp();
            tutorial_locks = TutorialLocks{};
            tutorial_locks.*c.lock = locked;
            StarmapMode = c.selection_mode;
            AktPlanet = 1;
            AktFleet = own;
            requested_screen = 0;
            star_map_ui.radial_menu_open = true;
            star_map_ui.radial_menu_scale = 50;
            star_map_ui.radial_menu_x = star_map_ui.radial_menu_y = 100;
            star_map_ui.radial_menu_icons[2] = c.action;
            step(53, false, true, false, 232, 186);
            step(53, false, false, true, 232, 186);
            // The three actions show themselves in different ways: the split sends a command, the
            // production panel starts its animation and the colony screen is requested. Any one of
            // them counts as acted.
            const bool acted =
                !sent_commands().empty() || star_map_ui.production_panel_animating || requested_screen == SCREEN_COLONY;
            EXPECT_EQ(acted, !locked) << c.why;
            // The fixture does not reset the requested screen, so it is cleared here to keep one
            // run's request out of the tests that follow.
            requested_screen = 0;
            TearDown();
        }
    // The exit-button lock: the back button (zone 9) leaves the production panel open.
    for (bool locked : {false, true}) {
        SetUp();
        tutorial_locks = TutorialLocks{};
        tutorial_locks.exit_button = locked;
        StarmapMode = 1;
        AktPlanet = 1;
        production_panel_open = 1;
        star_map_ui.production_panel_animating = false;
        step(9, true, true, false);
        // Closing shows as an animation that runs while the opening flag is false; checking the
        // animation alone would also accept a panel that was opening.
        EXPECT_EQ(star_map_ui.production_panel_animating && !star_map_ui.production_panel_opening, !locked)
            << (locked ? "locked" : "free");
        tutorial_locks = TutorialLocks{};
        TearDown();
    }
    // Holding the star map leaves only the camera zones; the settings lock takes zones 90 to 99.
    SetUp();
    StarmapMode = 1;
    AktPlanet = 1;
    // Zones are added to a shared table, so the count goes back to 0 before they are defined. The
    // locks take effect when define_star_map_buttons() runs, which is why it is called again after
    // every change to a lock or to the close-up.
    mouse_zone_count = 0;
    define_star_map_hot_zones();
    tutorial_locks = TutorialLocks{};
    tutorial_locks.holds_star_map = true;
    define_star_map_buttons();
    EXPECT_TRUE(is_mouse_zone_enabled(1));
    EXPECT_FALSE(is_mouse_zone_enabled(8));
    EXPECT_FALSE(is_mouse_zone_enabled(53));
    tutorial_locks = TutorialLocks{};
    star_map_ui.planet_close_up = true;
    define_star_map_buttons();
    // Shows that the settings zone is enabled in the close-up with no lock set, so the disabled
    // result below is the lock's doing.
    EXPECT_TRUE(is_mouse_zone_enabled(90));
    tutorial_locks.holds_star_map = true;
    define_star_map_buttons();
    EXPECT_FALSE(is_mouse_zone_enabled(90));
    EXPECT_FALSE(is_mouse_zone_enabled(99));
    EXPECT_FALSE(is_mouse_zone_enabled(100)) << "the lock holds every zone of the star map";
    tutorial_locks = TutorialLocks{};
}

TEST_F(StarMapScreen, HeldCountButtonRepeatsWithGrowingSteps)
{
    // The slot needs a real design behind it: the last part of the test turns this same design
    // into a space base and expects the button to go dead.
    const int ship = make_design_for_test();
    AktPlanet = 1;
    production_panel_open = 1;
    Bolygok[1].gyartas.terv[0][3] = static_cast<int16_t>(ship);
    Bolygok[1].gyartas.azonosito[0][3] = 4;
    // Zone 29: line 0, slot 3; the cursor right of x 164 raises the count.
    step(29, true, true, false, 170, 300);
    // Only the first step carries a press; the other 39 just hold the button. Steps 2 to 7 are a
    // pause before the repeat starts, which leaves 1 + 33 = 34 commands.
    for (int n = 2; n <= 40; ++n) step(29, false, true, false, 170, 300);
    std::vector<Sent> sent = sent_commands();
    // Steps 1 and 8 to 40 send: 34 commands.
    ASSERT_EQ(sent.size(), 34u);
    for (const Sent& s : sent) {
        EXPECT_EQ(s.type, CMD_PRODUCTION_CHANGE);
        ASSERT_EQ(s.fields.size(), 6u);
        // Field 0 gives the direction, 2 for more and 1 for less, and field 5 the amount, which
        // stays positive in both cases.
        EXPECT_EQ(s.fields[0], 2);
        EXPECT_EQ(s.fields[1], 1);
        EXPECT_EQ(s.fields[2], 0);
        EXPECT_EQ(s.fields[3], 3);
        EXPECT_EQ(s.fields[4], 4);
    }
    // From the second command on, index k belongs to step k + 7: index 8 is step 15, index 9 is
    // step 16 and index 33 is step 40.
    EXPECT_EQ(sent[0].fields[5], 1);
    EXPECT_EQ(sent[1].fields[5], 1) << "step 8";
    EXPECT_EQ(sent[8].fields[5], 1) << "step 15";
    EXPECT_EQ(sent[9].fields[5], 2) << "step 16";
    EXPECT_EQ(sent[33].fields[5], 5) << "step 40";
    // Left of the threshold lowers it; a space base slot sends nothing.
    clear_sent();
    // A new press starts the count of steps again, so it sends at once in spite of the long hold
    // before it.
    step(29, true, true, false, 150, 300);
    ASSERT_EQ(sent_commands().size(), 1u);
    EXPECT_EQ(sent_commands()[0].fields[0], 1);
    clear_sent();
    Tervek[1][ship].tUrbazis = 1;
    step(29, true, true, false, 170, 300);
    EXPECT_TRUE(sent_commands().empty());
}

TEST_F(StarMapScreen, CountButtonAmountsFollowTheStepTable)
{
    // The samples sit on both sides of each change: 7 is still silent and 8 sends, 15 gives 1 and
    // 16 gives 2, 39 gives 4 and 40 gives 5. Step 100 shows that the amount stops growing at 5.
    const int steps[] = {1, 7, 8, 15, 16, 39, 40, 100};
    const int amounts[] = {1, 1, 1, 1, 2, 4, 5, 5};
    const bool sends[] = {true, false, true, true, true, true, true, true};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(count_button_amount(steps[i]), amounts[i]) << "step " << steps[i];
        EXPECT_EQ(count_button_sends(steps[i]), sends[i]) << "step " << steps[i];
    }
}

TEST_F(StarMapScreen, DeveloperKeysAndEditorArrowsSendCommandsOnlyInSinglePlayer)
{
    constexpr int VK_END = 0x23, VK_UP = 0x26;
    StarmapMode = 1;
    AktPlanet = 1;
    for (bool network : {false, true}) {
        clear_sent();
        // Both the cheat mode and the scenario editor stay switched on in the network round, so
        // the refusal can only come from the game being a network one.
        multiplayer_game = network;
        cheat_mode = 1;
        init_scenedit = 1;
        // Remembered before the keys are handled, to show that a key press by itself changes
        // neither the population nor the position.
        const int population = Bolygok[1].pLakossag;
        const float y = Bolygok[1].py;
        handle_star_map_key(VK_END, 0, true);
        handle_star_map_key(0, 'l', true);
        handle_star_map_key(VK_UP, 0, true);
        // The same arrow with the last argument false is a key going up. It adds no command, which
        // is why four calls yield three.
        handle_star_map_key(VK_UP, 0, false);
        // The shared state changes only when the commands run at their tick.
        EXPECT_EQ(Bolygok[1].pLakossag, population);
        EXPECT_EQ(Bolygok[1].py, y);
        std::vector<Sent> sent = sent_commands();
        if (network) {
            EXPECT_TRUE(sent.empty()) << "a network game refuses them";
            continue;
        }
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0].type, CMD_CLEAR_BUILDINGS);
        EXPECT_EQ(sent[1].type, CMD_GROW_POPULATION);
        EXPECT_EQ(sent[2].type, CMD_MOVE_PLANET);
        EXPECT_EQ(sent[2].fields, (std::vector<int32_t>{1, 0, -5}));
    }
}

TEST_F(StarMapScreen, StoryActionsAreCommandsRefusedInANetworkGame)
{
    constexpr int WORMHOLE_SHIP_DESIGN = 28;
    // The action numbers are those of the radial menu's icons. Action 17 appears with and without
    // the ship, as it is the one that depends on what the fleet carries.
    struct Case {
        int action;
        bool wormhole_ship; // the fleet carries the ship that deploys a wormhole
        bool network;
        int sent_type; // 0 nothing sent
    };
    const Case cases[] = {
        {16, false, false, CMD_ALERT_CAPTAIN},   {17, true, false, CMD_DEPLOY_WORMHOLE},
        {17, false, false, 0}, // no wormhole ship: nothing to deploy
        {18, false, false, CMD_USE_NOVABOMB},    {16, false, true, 0},
        {17, true, true, 0},                     {18, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action << " ship " << c.wormhole_ship << " network "
                                        << c.network);
        // The fleet is kept from case to case while its ships are removed, so a wormhole ship
        // added for one case cannot make the next one succeed.
        reset_unit_tables();
        if (c.wormhole_ship) add_ship_entry(own, WORMHOLE_SHIP_DESIGN);
        StarmapMode = c.action == 18 ? 1 : 2;
        AktFleet = own;
        clear_sent();
        multiplayer_game = c.network;
        // A release closes the menu, so it must be opened and brought to full size again for each
        // case.
        star_map_ui.radial_menu_open = true;
        star_map_ui.radial_menu_scale = 50;
        star_map_ui.radial_menu_x = star_map_ui.radial_menu_y = 100;
        star_map_ui.radial_menu_icons[0] = c.action;
        step(53, false, false, true, 129, 186); // slot 0
        std::vector<Sent> sent = sent_commands();
        if (c.sent_type == 0) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].type, c.sent_type);
        }
        // The action only queues a command. Were the fleet's movement changed here directly,
        // machines in a lockstep game could drift apart, so the fleet must still be standing.
        EXPECT_EQ(Flottak[own].fMozgasTipus, MOVE_STAND) << "no order given outside the lockstep";
    }
}

} // namespace

namespace {

TEST_F(StarMapScreen, ZonesOfTheMapAndThePanelsAreHitWhereTheyLie)
{
    // Starts from an empty zone table, since zones left by another test could lie under the cursor
    // and win the hit.
    mouse_zone_count = 0;
    define_star_map_hot_zones();
    StarmapMode = 2;
    AktFleet = own;
    define_star_map_buttons();
    struct Case {
        int x, y, zone;
    };
    // The lowest enabled zone under the cursor wins: the selection box before the map.
    const Case cases[] = {{320, 240, 53}, {60, 450, 8}, {600, 470, 53}};
    for (const Case& c : cases) {
        mouse_x = c.x, mouse_y = c.y;
        // The table numbers the screen's zones 30 higher than the local numbers used here, so 30
        // is taken off the hit. The same offset is added wherever a test reads a zone's record
        // directly.
        EXPECT_EQ(hit_test_mouse_zones() - 30, c.zone) << c.x << "," << c.y;
    }
    // In the close-up the map takes no press.
    star_map_ui.planet_close_up = true;
    StarmapMode = 1;
    AktPlanet = 1;
    define_star_map_buttons();
    mouse_x = 320, mouse_y = 240;
    // The same point gave zone 53 a few lines above, so the difference comes from the close-up.
    EXPECT_NE(hit_test_mouse_zones() - 30, 53);
    EXPECT_TRUE(is_mouse_zone_enabled(90)) << "an own planet's settings";
    mouse_zone_count = 0;
}

// The virus carrier's captain can be alerted while the carrier heads for an infected planet
// within the local empire's radar distance.
TEST_F(StarMapScreen, TheVirusCarrierHeadingForAnInfectedPlanetWithinRadarDistanceOffersTheAlert)
{
    struct Case {
        const char* why;
        float distance; // from the carrier to planet 3
        int story_id;   // the carrier's story identifier
        int virus_days; // planet 3's virus time
        int offered;    // slot 0
    };
    const Case cases[] = {
        {"within the radar distance", 39, 10001, 5, 16},
        {"beyond it", 41, 10001, 5, 0},
        {"not a carrier of the virus story", 39, 9999, 5, 0},
        {"the planet is not infected", 39, 10001, 0, 0},
    };
    // The tech factors and the story data are not part of the fixture's reset, so the old factor
    // is saved here and both are put back at the end.
    const float radar = EmpireTechFactors[EN].f[1];
    EmpireTechFactors[EN].f[1] = 40;
    StoryAdat.VanVirus = 1;
    const int f = create_fleet("Carrier", 9, 0, Bolygok[3].px, Bolygok[3].py, 0);
    ASSERT_GT(f, 0);
    for (const Case& c : cases) {
        // The carrier stands straight to the left of planet 3 at the same y, so its distance is
        // exactly the case's number: 39 is within the radar's 40 and 41 is not.
        Flottak[f].fX = Bolygok[3].px - c.distance;
        Flottak[f].fY = Bolygok[3].py;
        Flottak[f].fAzonosito = static_cast<int16_t>(c.story_id);
        Flottak[f].fMozgasTipus = MOVE_GO;
        Flottak[f].fCelTipus = TARGET_PLANET;
        // For a planet target this coordinate field holds the planet's number, not a position.
        Flottak[f].fCelX = 3;
        Bolygok[3].pVirusIdo = static_cast<int16_t>(c.virus_days);
        StarmapMode = 2;
        AktFleet = f;
        fill_radial_slots();
        EXPECT_EQ(star_map_ui.radial_menu_icons[0], c.offered) << c.why;
    }
    // Empire numbers 0 and 19 lie outside the table and must give a range of 0 instead of reading
    // past its ends.
    EXPECT_EQ(virus_alert_range(0), 0.0f);
    EXPECT_EQ(virus_alert_range(19), 0.0f);
    Bolygok[3].pVirusIdo = 0;
    StoryAdat.VanVirus = 0;
    EmpireTechFactors[EN].f[1] = radar;
    AktFleet = 0;
    StarmapMode = 0;
}

TEST_F(StarMapScreen, AForeignPlanetOffersTheSatelliteTheEmpireHasDeveloped)
{
    // State 5 means developed and 4 does not yet count. The placed value is 0 for none, 1 for the
    // satellite and 2 for the spy satellite; the offered one is the menu's action, 5 or 6 for the
    // same two.
    struct Case {
        const char* why;
        int empire;         // the local empire
        int satellite, spy; // states of inventions 15 and 16
        int placed;         // the empire's satellite at the planet
        bool pending;       // a satellite order on its way
        int offered;        // slot 0
    };
    const Case cases[] = {
        {"nothing developed", 1, 0, 0, 0, false, 0},
        {"researched but not developed", 1, 4, 4, 0, false, 0},
        {"satellite", 1, 5, 0, 0, false, 5},
        {"spy satellite wins the slot", 1, 5, 5, 0, false, 6},
        {"spy satellite alone", 1, 0, 5, 0, false, 6},
        {"a satellite is there: the spy one is still offered", 1, 5, 5, 1, false, 6},
        {"a satellite is there, no spy one developed", 1, 5, 0, 1, false, 0},
        {"the spy satellite is there", 1, 5, 5, 2, false, 0},
        {"an order is on its way", 1, 5, 5, 0, true, 0},
        {"empire 7 is never offered the satellite", 7, 5, 0, 0, false, 0},
        {"empire 7 may place a spy satellite", 7, 5, 5, 0, false, 6},
    };
    const int local = EN;
    for (const Case& c : cases) {
        // The menu is filled for the local empire, so this is switched for the cases of empire 7
        // and restored after the loop.
        EN = c.empire;
        Talalmanyok[15].rProjectAllapot[c.empire] = static_cast<uint8_t>(c.satellite);
        Talalmanyok[16].rProjectAllapot[c.empire] = static_cast<uint8_t>(c.spy);
        Bolygok[3].pMuholdak[c.empire] = static_cast<uint8_t>(c.placed);
        satellite_order_pending = c.pending;
        StarmapMode = 1;
        AktPlanet = 3;
        fill_radial_slots();
        EXPECT_EQ(star_map_ui.radial_menu_icons[0], c.offered) << c.why;
        // Cleared for the case's own empire, because the next case may use another one and would
        // not overwrite these entries.
        Talalmanyok[15].rProjectAllapot[c.empire] = Talalmanyok[16].rProjectAllapot[c.empire] = 0;
        Bolygok[3].pMuholdak[c.empire] = 0;
    }
    EN = local;
    satellite_order_pending = 0;
    // Only the two kinds exist, and only empires of the table.
    Talalmanyok[17].rProjectAllapot[1] = Talalmanyok[14].rProjectAllapot[1] = 5;
    // Kinds 1 and 2 belong to inventions 15 and 16, so kinds 0 and 3 would land on 14 and 17.
    // Those two were just marked as developed, so a lookup without a check of the kind would
    // wrongly answer yes.
    EXPECT_FALSE(empire_has_satellite_invention(1, 0));
    EXPECT_FALSE(empire_has_satellite_invention(1, 3));
    EXPECT_FALSE(empire_has_satellite_invention(0, 1));
    EXPECT_FALSE(empire_has_satellite_invention(19, 1));
    Talalmanyok[17].rProjectAllapot[1] = Talalmanyok[14].rProjectAllapot[1] = 0;
}

} // namespace

// Game state reaches the screen only through the hooks the screen installs: a captured planet
// whose panel is open closes it and flies back to the view saved before the close-up; a new
// game makes the background stars again.
TEST_F(StarMapScreen, GameStateReachesTheScreenThroughItsHooks)
{
    install_star_map_screen_hooks();
    // The capture closes the panel only for the planet being shown, so the current planet must be
    // the one that is taken.
    current_planet = 3;
    star_map_panels.planet_panel_open = true;
    star_map_ui.saved_view_valid = true;
    star_map_ui.saved_view_x = 140, star_map_ui.saved_view_zoom = 420;
    BolygoElfoglal(3, 1);
    EXPECT_FALSE(star_map_panels.planet_panel_open);
    EXPECT_TRUE(star_map_panels.fleet_panel_refresh);
    EXPECT_TRUE(star_map_ui.view_flight_active);
    // The flight aims at the values saved above, 140 and 420, which differ from the fixture's view
    // of 0 and 300 and so cannot match by chance.
    EXPECT_EQ(star_map_ui.view_target_x, 140);
    EXPECT_EQ(star_map_ui.view_target_zoom, 420);
    screen_transition_active = 0;
    current_planet = 0;

    star_field_generated = true;
    {
        // The texts object lives in a block of its own, so it is gone again before the star field
        // is checked.
        ot2test::NewGameTexts texts;
        prepare_new_game(0, GAME_LOADED, 0, 0);
    }
    EXPECT_FALSE(star_field_generated);
}

TEST_F(StarMapScreen, PlanetRenameCommitsThroughTheRenameCommand)
{
    std::strcpy(Bolygok[3].pNev, "Old");
    StarmapMode = 1;
    struct Case {
        const char* why;
        bool multiplayer;
        int planet;
        bool sent;
    };
    const Case cases[] = {
        {"any planet in a single-player game", false, 3, true},
        {"only the owner's in a network game", true, 3, false},
        {"the owner's own planet", true, 1, true},
    };
    for (const Case& c : cases) {
        clear_sent();
        multiplayer_game = c.multiplayer;
        AktPlanet = c.planet;
        text_input_active = 0;
        clicked_local_zone = 8;
        // Both buttons are set by hand instead of through step(), which would leave the right one
        // out.
        mouse_left_down = mouse_right_down = mouse_button_down = 1;
        run_star_map_screen();
        mouse_right_down = 0;
        if (!c.sent) {
            EXPECT_FALSE(text_input_active) << c.why;
            continue;
        }
        ASSERT_TRUE(text_input_active) << c.why;
        // The text goes into the entry's own buffer, so the planet's name must stay unchanged
        // until Return sends the command, and even then only the command is expected here.
        std::strcpy(text_input_buffer, "Nova");
        EXPECT_STRNE(Bolygok[c.planet].pNev, "Nova") << c.why << ": the entry edits a copy";
        EXPECT_TRUE(star_map_editor_key(platform::VK_RETURN)) << c.why;
        const auto got = sent_commands();
        ASSERT_EQ(got.size(), 1u) << c.why;
        EXPECT_EQ(got[0].type, 308) << c.why;
        EXPECT_EQ(got[0].fields, std::vector<int32_t>{c.planet}) << c.why;
    }
    text_input_active = 0;
    mouse_left_down = mouse_button_down = 0;
}

// The selection box's tooltip, made of the sample's texts, is shown whole: what it appends for a
// planet and an own fleet (two blanks and the rename hint) still fits the 50 characters the
// tooltip is cut to.
TEST_F(StarMapScreen, TheSelectionBoxTooltipFitsItsFiftyCharacters)
{
    ot2test::TempDir dir;
    ot2test::copy_tree(OT2_SAMPLE_DIR, dir.path());
    const int language = LanguageId;
    LanguageId = 1; // the sample's English texts
    // The order counts: the archives in use are closed and the old texts dropped before the
    // sample's are opened and loaded, so no text from an earlier set can end up in the expected
    // strings.
    close_data_archives();
    clear_text_table();
    open_data_archives();
    load_game_texts();
    const std::string rename = "  " + get_text(2, 1, 47);
    struct Case {
        const char* why;
        int mode, fleet;
        bool close_up, in_battle;
        std::string whole;
    } cases[] = {
        {"a planet", 1, 0, false, false, get_text(2, 1, 41) + rename},
        {"a planet seen close up", 1, 0, true, false, get_text(2, 1, 42)},
        {"an own fleet", 2, own, false, false, get_text(2, 1, 45) + rename},
        {"an own fleet in battle", 2, own, false, true, get_text(2, 1, 46) + rename},
    };
    mouse_zone_count = 0;
    define_star_map_hot_zones();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        StarmapMode = c.mode;
        AktPlanet = 1;
        AktFleet = c.fleet ? c.fleet : own;
        star_map_ui.planet_close_up = c.close_up;
        // The flag is written in both directions, since the fleet is shared by all the cases and
        // would otherwise stay in battle.
        Flottak[own].special_flags = c.in_battle ? FSPEC_MARKED : 0;
        define_star_map_buttons();
        // Guards against texts that failed to load: for the cases with the hint, the whole is
        // longer than the hint only if the first text is not empty. Without this, two blank
        // strings could match.
        ASSERT_GT(c.whole.size(), rename.size());
        // The expected string is built uncut, so equality shows both the right texts and that
        // nothing was cut off.
        EXPECT_EQ(std::string(mouse_zone_record(8 + 30).tooltip), c.whole);
    }
    star_map_ui.planet_close_up = false;
    Flottak[own].special_flags = 0;
    mouse_zone_count = 0;
    // Undoes the sample's texts for the tests that follow: the table is emptied and the static
    // lists are loaded again before the language goes back.
    close_data_archives();
    clear_text_table();
    load_static_text_lists();
    LanguageId = language;
}

namespace {

// Whatever makes another planet current (a planet leaving play, Page Down) starts the units
// view's list at its top and forgets the building the colony view had selected.
TEST_F(StarMapScreen, ANewCurrentPlanetStartsItsListsAfresh)
{
    install_star_map_screen_hooks();
    for (int p = 1; p <= HanyBolygo; ++p) Bolygok[p].pFelderites[1] = 1;
    struct Case {
        const char* why;
        // A plain function pointer, so each action is a lambda without captures that can reach
        // only global functions and not the fixture's members.
        void (*act)();
        int planet_after;
    };
    const Case cases[] = {
        {"the current planet leaves play", [] { destroy_planet(1); }, 2},
        {"the story moves the selection off it", [] { move_selection_off_planet(1); }, 2},
        {"Page Down steps to the next own planet", [] { handle_star_map_key(0x22, 0, true); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The first action takes planet 1 out of play, so its owner is set again before each case.
        Bolygok[1].pTulaj = 1;
        AktPlanet = 1;
        StarmapMode = 1;
        // Values other than 0 are planted before each action; otherwise the zeros checked
        // afterwards would show nothing.
        unit_list_scroll = 4, unit_list_selected = 5;
        SelectedBuilding = 3;
        c.act();
        EXPECT_EQ(AktPlanet, c.planet_after);
        EXPECT_EQ(unit_list_scroll, 0);
        EXPECT_EQ(unit_list_selected, 0);
        EXPECT_EQ(SelectedBuilding, 0);
    }
    // Another planet leaving play leaves the selection and its lists alone.
    AktPlanet = 2;
    unit_list_scroll = 4;
    // Planet 3 is not the current one, so the scroll position of 4 has to survive: the reset hangs
    // on the selection changing, not on a planet being lost.
    destroy_planet(3);
    EXPECT_EQ(AktPlanet, 2);
    EXPECT_EQ(unit_list_scroll, 4);
    star_map_hooks = StarMapHooks{};
}

// Zone 9 closes the planet units view and, in the same press, the production panel behind it.
TEST_F(StarMapScreen, ZoneNineClosesTheUnitsViewAndTheProductionPanelWithIt)
{
    StarmapMode = 1;
    AktPlanet = 1;
    star_map_ui.planet_units_open = true;
    production_panel_open = 1;
    step(9, true, false, false);
    EXPECT_FALSE(star_map_ui.planet_units_open);
    // The open flag drops with the press itself, while the panel is still moving: open says what
    // the state is, and the animation flags say what is being drawn.
    EXPECT_EQ(production_panel_open, 0);
    EXPECT_TRUE(star_map_ui.production_panel_animating);
    EXPECT_FALSE(star_map_ui.production_panel_opening);
}

// The list cells say what a click does in the open view, and the close-up's space base zones
// name the bases of the planet's owner.
TEST_F(StarMapScreen, ListCellsAndSpaceBaseZonesNameWhatTheyHold)
{
    // The two texts are planted straight into the table, so the test needs no data files; they are
    // cleared again at its end.
    TextTable[2][1][37] = "Move units";
    TextTable[2][1][39] = "Choose a design";
    mouse_zone_count = 0;
    define_star_map_hot_zones();
    struct Case {
        const char* why;
        bool transfer, designs, units;
        const char* tip;
    };
    const Case cases[] = {
        {"the transfer view", true, false, false, "Move units"},
        {"the fleet designs view", false, true, false, "Choose a design"},
        {"the planet units view", false, false, true, "Choose a design"},
    };
    StarmapMode = 2;
    AktFleet = own;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        star_map_ui.fleet_transfer_open = c.transfer;
        star_map_ui.fleet_designs_open = c.designs;
        star_map_ui.planet_units_open = c.units;
        define_star_map_buttons();
        // Three of the list's cells are sampled, and all must carry the same text in a given view.
        for (int zone : {67, 74, 82}) EXPECT_STREQ(mouse_zone_record(zone + 30).tooltip, c.tip) << zone;
    }
    star_map_ui.fleet_transfer_open = star_map_ui.fleet_designs_open = star_map_ui.planet_units_open = false;
    sync_fleet_views();

    // A foreign planet's base is a design of its owner, not of the local empire.
    const int base = new_design(2, 0);
    std::snprintf(Tervek[2][base].tNev, sizeof Tervek[2][base].tNev, "Far Outpost");
    while (DesignCount[1] < base) new_design(1, 0);
    // Empire 1 is first given designs up to the same index, so both tables hold one there under
    // different names. A lookup in the local empire's table would then give "Own Design" and fail,
    // instead of finding an empty entry.
    std::snprintf(Tervek[1][base].tNev, sizeof Tervek[1][base].tNev, "Own Design");
    Bolygok[3].pSpBaseHany = 1;
    // The list of bases counts from 1, and its first entry is the one that zone 101 names.
    Bolygok[3].pSpBase[1] = base;
    StarmapMode = 1;
    AktPlanet = 3;
    star_map_ui.planet_close_up = true;
    define_star_map_buttons();
    EXPECT_TRUE(is_mouse_zone_enabled(101));
    EXPECT_STREQ(mouse_zone_record(101 + 30).tooltip, "Far Outpost");
    star_map_ui.planet_close_up = false;
    mouse_zone_count = 0;
    TextTable[2][1][37].clear();
    TextTable[2][1][39].clear();
}

// The tutorial takes the input back when it resumes: no camera control stays held.
TEST_F(StarMapScreen, TheTutorialResumingReleasesTheHeldCameraControls)
{
    install_shell_hooks();
    // Stops the test here if the hook is not installed, since it is called through the pointer
    // further down.
    ASSERT_NE(tutorial_hooks.reset_interfaces, nullptr);
    star_map_ui.zoom_in_held = star_map_ui.zoom_out_held = true;
    // The pulses are set as well as the held flags: a count left over after the release could keep
    // the zoom going.
    star_map_ui.zoom_in_pulses = 20;
    star_map_ui.zoom_out_pulses = 20;
    star_map_ui.rotate_plus_held = star_map_ui.rotate_minus_held = star_map_ui.pitch_plus_held = true;
    star_map_ui.pitch_minus_held = 1;
    tutorial_hooks.reset_interfaces();
    EXPECT_FALSE(star_map_ui.zoom_in_held || star_map_ui.zoom_out_held || star_map_ui.rotate_plus_held ||
                 star_map_ui.rotate_minus_held || star_map_ui.pitch_plus_held);
    EXPECT_EQ(star_map_ui.pitch_minus_held, 0);
    EXPECT_EQ(star_map_ui.zoom_in_pulses, 0);
    EXPECT_EQ(star_map_ui.zoom_out_pulses, 0);
    const float zoom = StarmapZoom;
    // Runs one real step of the camera after the reset. The zoom is compared exactly, as with
    // nothing held and no pulses left it must not change at all.
    step_star_map_camera_controls();
    EXPECT_EQ(StarmapZoom, zoom) << "nothing zooms on";
}

} // namespace
