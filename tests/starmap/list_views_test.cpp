// The star map's list views: what a press in the transfer, fleet designs and planet units
// views sends and what those commands do when they run, the held-press repeat, the scroll
// bar, and the names and limits of the item models.
#include "../gamestate/lockstep_fixture.h"
#include "screen_fixture.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "info/tutorial.h"
#include "platform/events.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "starmap/screen.h"
#include "starmap/starmap.h"
#include "story/story.h"
#include "base/file.h"
#include "base/strtab.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using starmap_test::clear_sent;
using starmap_test::Sent;
using starmap_test::sent_commands;

// Drives the star map's list views without a real window: each test sets up one fleet, one planet
// and a few designs, then feeds mouse states through step() into run_star_map_screen(). Presses
// only queue commands, which the tests read back with sent_commands() and which change nothing
// until execute_sent() runs them as a tick. The queue keeps growing between calls to clear_sent(),
// so the expected sizes count from the last clear. sync_fleet_views() brings the views in line
// with changed flags and lists, so it follows each direct change a test wants seen there.
class ListViews : public starmap_test::StarMapInputTest {
protected:
    void SetUp() override
    {
        StarMapInputTest::SetUp();
        HanyBolygo = HanyBolygo2 = 4;
        Bolygok[1].pTulaj = 1;
        Bolygok[2].pTulaj = 2;
        cruiser = make_design(1, 5, 0);
        fighter = make_design(1, 1, 1);
        tank = make_design(2, 20, 0);
        fleet = create_fleet("Own", 1, 0, 100, 100, 0);
        // Three cruisers and one fighter, four ships in two design groups. The counts in the
        // transfer tests and the group order in the designs tests depend on exactly this mix.
        for (int k = 0; k < 3; ++k) add_ship_entry(fleet, cruiser);
        add_ship_entry(fleet, fighter);
        star_map_screen = StarMapScreenState{};
        list_scroll = transfer_row_count = 0;
        AktFleet = fleet;
        AktPlanet = 1;
        StarmapMode = 2;
        // Both sides of the view flags closed, as the screen last saw them.
        sync_fleet_views();
        sync_fleet_views();
        // Drops whatever the set-up itself queued, so that each test's first sent_commands() holds
        // only its own presses.
        clear_sent();
    }
    void TearDown() override
    {
        star_map_panels = StarMapPanels{};
        // Runs after every test, including those that never called build_fleet_design_groups().
        free_fleet_design_groups();
        StarMapInputTest::TearDown();
        reset_unit_tables();
        reset_design_tables();
    }
    // Adds a design for empire 1 and returns its index in Tervek[1], the number that fleets, units
    // and commands use for it. Type and hull are stored unchecked, so a test can pass values the
    // views must refuse.
    static int make_design(int type, int hull, int fighter_flag)
    {
        const int d = new_design(1, 1);
        TervTipus& t = Tervek[1][d];
        t.tTipus = int16_t(type);
        t.tAlap = hull;
        t.tVadasz = uint8_t(fighter_flag);
        t.tAr = 100;
        std::snprintf(t.tNev, sizeof t.tNev, "Design %d", d);
        return d;
    }
    // One run step on a zone with the latched mouse of that step.
    static void step(int zone, bool pressed, bool held, bool released, bool left = true, int x = 100, int y = 100)
    {
        // The zone is set directly rather than found from the cursor, so x and y matter only where
        // the screen reads the position itself, as in the popup action lists.
        clicked_local_zone = zone;
        mouse_x = x, mouse_y = y;
        mouse_pressed = pressed;
        mouse_released = released;
        // A right release is the general release flag without the left one, so passing left as
        // false with released as true gives exactly that.
        mouse_left_released = released && left;
        mouse_button_down = held;
        mouse_left_down = held && left;
        mouse_right_down = held && !left;
        run_star_map_screen();
    }
    // Runs what the screen sent as the commands of the next tick, on this machine.
    void execute_sent()
    {
        static int tick = 20; // every test its own ticks
        // The tick is loaded from the queue before the queue is cleared, since it takes its
        // commands from new_data.
        lstest::load_executing_tick(tick++, new_data.data);
        clear_sent();
        run_star_map_commands();
        sync_fleet_views();
        // Cleared a second time after the commands and the view sync have run, so the next count
        // starts at zero even if either of them queued something.
        clear_sent();
    }
    int cruiser = 0, fighter = 0, tank = 0, fleet = 0;
};

TEST_F(ListViews, HeldTransferPressMovesOneThenRepeatsFasterFromStepEight)
{
    // step: the units it moves with the left button (0 none).
    const int expected[] = {0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3};
    for (int step = 1; step <= 24; ++step) {
        const int moved = transfer_step_moves(step) ? transfer_amount(step, true) : 0;
        EXPECT_EQ(moved, expected[step]) << "step " << step;
    }
    EXPECT_EQ(transfer_amount(1, false), TRANSFER_ALL) << "the right button moves everything";
    EXPECT_EQ(transfer_amount(40, false), TRANSFER_ALL);
    // However long the button is held, the count stays one the command accepts.
    EXPECT_EQ(transfer_amount(2000000000, true), TRANSFER_ALL);
}

TEST_F(ListViews, ExecutedSplitOpensTheTransferAndHeldCellsMoveShips)
{
    step(8, false, false, true, false); // a right release on the selection panel splits
    std::vector<Sent> sent = sent_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, CMD_SPLIT_FLEET);
    EXPECT_EQ(sent[0].fields, std::vector<int32_t>{fleet});
    EXPECT_FALSE(star_map_ui.fleet_transfer_open) << "the view waits for the split to run";
    execute_sent();
    // The fleet made by the split is the newest, so its number equals FleetCount.
    const int split = FleetCount;
    ASSERT_TRUE(star_map_ui.fleet_transfer_open) << "the executed split opens the view";
    EXPECT_FALSE(star_map_ui.transfer_with_planet);
    EXPECT_EQ(AktFleet, split);
    // Party 0 is the new, still empty fleet and party 1 the old one. The left cells therefore
    // start with all the ships.
    EXPECT_EQ(star_map_panels.transfer_fleets[0], split);
    EXPECT_EQ(star_map_panels.transfer_fleets[1], fleet);
    EXPECT_EQ(transfer_design_at(1), cruiser) << "ships first";
    EXPECT_EQ(transfer_design_at(2), fighter) << "then fighters";

    // Left cells list party b (the old fleet): a left press on the first cell moves one cruiser.
    step(67, true, true, false);
    sent = sent_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, CMD_MOVE_SHIPS);
    // The fields run source fleet, target fleet, design, a 0, then the amount.
    EXPECT_EQ(sent[0].fields, (std::vector<int32_t>{fleet, split, cruiser, 0, 1}));
    // Held on: nothing until step 8, which moves one more.
    for (int s = 2; s <= 7; ++s) step(67, false, true, false);
    EXPECT_EQ(sent_commands().size(), 1u);
    step(67, false, true, false);
    EXPECT_EQ(sent_commands().size(), 2u);
    step(67, false, false, true);
    EXPECT_EQ(sent_commands().size(), 2u) << "the release moves nothing";
    // Both queued moves of one cruiser run in the same tick: the new fleet goes from 0 to 2 ships
    // and the old one from 4 to 2.
    execute_sent();
    EXPECT_EQ(Flottak[split].fShips, 2) << "two cruisers went over";
    EXPECT_EQ(Flottak[fleet].fShips, 2);

    // A right press on a right cell (party a, the new fleet) sends all of its second row back.
    step(68, true, true, false, false);
    sent = sent_commands();
    ASSERT_EQ(sent.size(), 1u);
    // Zone 68 is the other side of the row that zone 67 acts on, so the design is the same while
    // source and target swap. TRANSFER_ALL stands in for a count and moves the two cruisers that
    // are there.
    EXPECT_EQ(sent[0].fields, (std::vector<int32_t>{split, fleet, cruiser, 0, TRANSFER_ALL}));
    execute_sent();
    // The emptied fleet's record is still readable under its number here and shows zero ships.
    EXPECT_EQ(Flottak[split].fShips, 0);
    EXPECT_EQ(Flottak[fleet].fShips, 4);
    // A cell past the listed rows sends nothing.
    step(71, true, true, false);
    EXPECT_TRUE(sent_commands().empty());
}

TEST_F(ListViews, PlanetTransferListsGroundUnitsOnly)
{
    TankNew(fleet, tank, 4);
    Flottak[fleet].fGroundCapacity = 10; // room for them: no overflow goes along
    star_map_ui.fleet_transfer_open = star_map_ui.transfer_with_planet = true;
    // A negative party is a planet, the number negated: -1 is planet 1. The same form serves as
    // the place in TankNew() and units_at_place().
    star_map_panels.transfer_fleets[0] = -1;
    star_map_panels.transfer_fleets[1] = fleet;
    sync_fleet_views();
    // The fleet still carries its cruisers and the fighter. They are left out because the other
    // party is a planet, which makes the tank the first and only row.
    EXPECT_EQ(transfer_design_at(1), tank) << "no ship design in a planet transfer";
    EXPECT_EQ(transfer_design_at(2), 0);
    step(67, true, true, false);
    std::vector<Sent> sent = sent_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fields, (std::vector<int32_t>{fleet, -1, tank, 0, 1}));
    execute_sent();
    EXPECT_EQ(units_at_place(-1, tank), 1);
    EXPECT_EQ(units_at_place(fleet, tank), 3);
}

TEST_F(ListViews, DesignsViewSellsAndUpgradesThroughTheDesignCommands)
{
    const int better = make_design(1, 6, 0);
    // The upgrade target is a design index of the same empire. Together with the money added below
    // it gives the refit row something to act on.
    Tervek[1][cruiser].tUpgradeMire = better;
    add_money_account(1, 1, 100000);
    star_map_ui.fleet_designs_open = true;
    build_fleet_design_groups();
    ASSERT_EQ(fleet_design_groups[0].design, cruiser);
    // Press on the first cell opens the action list at the cursor; release on a row sends.
    step(67, true, true, false, true, 100, 100);
    EXPECT_TRUE(star_map_ui.fleet_designs_options_open);
    EXPECT_EQ(fleet_designs_selected, 0);
    // Rows of the action list are 13 pixels high, so popup_y + 15 falls in the second row, the
    // refit, and popup_y + 2 in the first, the sale. The button stays held while the cursor moves
    // there, and only the release sends.
    step(67, false, true, false, true, star_map_ui.popup_x + 2, star_map_ui.popup_y + 13 + 2);
    step(67, false, false, true, true, star_map_ui.popup_x + 2, star_map_ui.popup_y + 13 + 2);
    std::vector<Sent> sent = sent_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, CMD_DESIGN_REFIT);
    EXPECT_EQ(sent[0].fields, (std::vector<int32_t>{cruiser, fleet}));
    EXPECT_FALSE(star_map_ui.fleet_designs_options_open);
    clear_sent();
    step(67, true, true, false, true, 100, 100);
    step(67, false, false, true, true, star_map_ui.popup_x + 2, star_map_ui.popup_y + 2);
    sent = sent_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, CMD_DESIGN_DELETED);
    // The sale names the design, a 2 and the place. The planet units view sends the same command
    // with a negated planet number as the place.
    EXPECT_EQ(sent[0].fields, (std::vector<int32_t>{cruiser, 2, fleet}));
    // Another empire's fleet offers nothing.
    clear_sent();
    // Only the owner changes. The same two steps that sold the cruiser a moment ago must now send
    // nothing.
    Flottak[fleet].fTulaj = 2;
    step(67, true, true, false, true, 100, 100);
    step(67, false, false, true, true, star_map_ui.popup_x + 2, star_map_ui.popup_y + 2);
    EXPECT_TRUE(sent_commands().empty());
}

TEST_F(ListViews, UnitsViewSellsTheSelectedEntryAtThePlanet)
{
    TankNew(-1, tank, 5);
    star_map_ui.planet_units_open = true;
    // The count is set by hand because this test never calls refresh_star_map_overlays(), which
    // fills it in the scene tests.
    unit_list_count = 1;
    step(67, true, true, false, true, 100, 100);
    EXPECT_TRUE(star_map_ui.planet_units_options_open);
    step(67, false, false, true, true, star_map_ui.popup_x + 2, star_map_ui.popup_y + 2);
    std::vector<Sent> sent = sent_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, CMD_DESIGN_DELETED);
    EXPECT_EQ(sent[0].fields, (std::vector<int32_t>{tank, 2, -1}));
}

TEST_F(ListViews, TutorialLocksTheActionRowsAndNotesTransfersWhileWaitingForASplit)
{
    // The tutorial globals outlive the test, so a destructor puts them back however the test body
    // ends.
    struct Reset {
        ~Reset()
        {
            tutorial_locks = TutorialLocks{};
            tutorial_waited_event = 0;
            tutorial_split_flag = 0;
        }
    } reset;
    const int better = make_design(1, 6, 0);
    Tervek[1][cruiser].tUpgradeMire = better;
    // Both designs get an upgrade and there is money for it, so the lock is the one thing left
    // that can keep the action lists closed.
    Tervek[1][tank].tUpgradeMire = better;
    add_money_account(1, 1, 100000);
    TankNew(-1, tank, 5);
    tutorial_locks.ship_sale = true;

    star_map_ui.fleet_designs_open = true;
    build_fleet_design_groups();
    step(69, true, true, false, true, 100, 100);
    EXPECT_EQ(fleet_designs_selected, 1) << "the row is still chosen";
    EXPECT_FALSE(star_map_ui.fleet_designs_options_open) << "but offers no action";
    // Had the list opened at the cursor, at 100, 100, this release would land on its first row. It
    // shows that nothing acts behind the missing list.
    step(69, false, false, true, true, 102, 102);
    star_map_ui.fleet_designs_open = false;

    star_map_ui.planet_units_open = true;
    unit_list_count = 1;
    step(67, true, true, false, true, 100, 100);
    EXPECT_FALSE(star_map_ui.planet_units_options_open);
    step(67, false, false, true, true, 102, 102);
    star_map_ui.planet_units_open = false;
    EXPECT_TRUE(sent_commands().empty()) << "neither view sells nor upgrades";

    // The transfer view notes a move only while the tutorial waits for the split (event 5).
    star_map_ui.fleet_transfer_open = true;
    star_map_panels.transfer_fleets[0] = -1;
    star_map_panels.transfer_fleets[1] = fleet;
    tutorial_waited_event = 4;
    step(67, true, true, false);
    EXPECT_EQ(tutorial_split_flag, 0);
    tutorial_waited_event = 5;
    // A fresh press counts as step 1 again and moves one unit, so the two presses send two
    // commands in all, whether or not the tutorial notes them.
    step(67, true, true, false);
    EXPECT_EQ(tutorial_split_flag, 1);
    EXPECT_EQ(sent_commands().size(), 2u) << "the moves themselves are not locked";
}

TEST_F(ListViews, ScrollBarGivesEvenOffsetsWithinTheList)
{
    for (int y : {0, 30, 200, 400}) EXPECT_EQ(list_scroll_for_cursor(8, y), 0) << "8 rows do not scroll";
    // 20 rows: a thumb of 131 pixels, offsets 0 to 12 in steps of 2.
    EXPECT_EQ(list_scroll_for_cursor(20, 0), 0);
    // Eight rows show at once, so the last offset for 20 rows is 20 - 8 = 12. Cursors beyond
    // either end of the bar are held to 0 and 12.
    EXPECT_EQ(list_scroll_for_cursor(20, 500), 12);
    for (int y = 0; y < 480; y += 7) {
        const int o = list_scroll_for_cursor(20, y);
        EXPECT_EQ(o % 2, 0) << y;
        EXPECT_GE(o, 0);
        EXPECT_LE(o, 12);
    }
    int size = 0, offset = 0;
    list_scroll_thumb(5, 0, size, offset);
    // Five rows fit on one page, so the thumb fills the whole bar of 331 pixels.
    EXPECT_EQ(size, 331);
    EXPECT_EQ(offset, 0);
    list_scroll_thumb(20, 12, size, offset);
    // The thumb's share of the bar is 331 * 8 / 20 = 132 pixels. That leaves 331 - 132 = 199
    // pixels of travel, all used up at the last offset, 12.
    EXPECT_EQ(size, 132);
    EXPECT_EQ(offset, 199);
}

TEST_F(ListViews, ItemModelNamesTakeTheLookDigitAndRefuseUnknownHulls)
{
    struct Case {
        int hull, look;
        const char* name;
    };
    // The look is held to a single digit: 12 becomes 8 and -4 becomes 0. Hulls such as 12, 1, 21
    // and 23 have one model each, and their look is ignored.
    const Case cases[] = {{6, 3, "romb30.xvb"}, {6, 12, "romb80.xvb"}, {5, -4, "romb00.xvb"}, {11, 2, "flag20.xvb"},
                          {12, 3, "fenkt.xvb"}, {1, 5, "vad1.xvb"},    {21, 7, "lebego.xvb"}, {23, 1, "aknarako.xvb"}};
    for (const Case& c : cases) {
        char name[52];
        ASSERT_TRUE(item_model_file(c.hull, c.look, name)) << c.hull;
        EXPECT_STREQ(name, c.name) << c.hull << " " << c.look;
    }
    // The values next to the valid range, 0 and 24, are refused as well as those far outside it,
    // and loading such a hull gives a null pointer instead of a model.
    for (int hull : {-1, 0, 24, 70000}) {
        char name[52];
        EXPECT_FALSE(item_model_file(hull, 1, name)) << hull;
        EXPECT_EQ(load_item_model(hull, 1), nullptr) << hull;
    }
    for (int hull : {0, 5, 18, 24, -19}) EXPECT_EQ(ground_unit_kind(hull), -1) << hull;
    // The five ground hulls 19 to 23 map to kinds 0 to 4; the fixture's tank, hull 20, is kind 1.
    // Everything else gives -1, which callers must not use as an index.
    for (int hull = 19; hull <= 23; ++hull) EXPECT_EQ(ground_unit_kind(hull), hull - 19);
}

TEST_F(ListViews, DesignSpeedShownPerView)
{
    TervTipus base{};
    base.tSebesseg = 0.06f;
    base.tUrbazisMozgathato = 1;
    // The speed is shown times 100, and a space base gets a quarter of that: 0.06 gives 6, then 1
    // after the fraction is dropped. With the second argument true the plain speed is cut to a
    // whole number, so 0.06 shows as 0 and 2.5 as 2.
    EXPECT_EQ(design_speed_shown(base, false), 1) << "6 divided by 4";
    EXPECT_EQ(design_speed_shown(base, true), 0);
    base.tUrbazisMozgathato = 0;
    base.tSebesseg = 2.5f;
    EXPECT_EQ(design_speed_shown(base, false), 250);
    EXPECT_EQ(design_speed_shown(base, true), 2);
}

TEST_F(ListViews, ArrowKeysMoveTheSelectedDesignAndScroll)
{
    // Each call makes a new design, and groups go by design, not by hull. Eleven ships with the
    // same hull thus add eleven groups to the fixture's two, 13 in all.
    for (int k = 0; k < 11; ++k) add_ship_entry(fleet, make_design(1, 7, 0));
    star_map_ui.fleet_designs_open = true;
    build_fleet_design_groups();
    ASSERT_EQ(fleet_design_group_count, 13);
    fleet_designs_selected = 0;
    list_scroll = 0;
    handle_star_map_key(platform::VK_UP, 0, true);
    EXPECT_EQ(fleet_designs_selected, 0) << "clamped at the top";
    // Up and down move by two entries, so four presses lead from 0 to 8. A page holds eight rows,
    // so the offset must rise to 2 to bring row 8 into view.
    for (int k = 0; k < 4; ++k) handle_star_map_key(platform::VK_DOWN, 0, true);
    EXPECT_EQ(fleet_designs_selected, 8);
    EXPECT_EQ(fleet_designs_detail_row, 8);
    EXPECT_EQ(list_scroll, 2) << "row 8 is below the first page";
    // One to the right makes 9, and two downs would reach 13, past the last index of 12.
    handle_star_map_key(platform::VK_RIGHT, 0, true);
    handle_star_map_key(platform::VK_DOWN, 0, true);
    handle_star_map_key(platform::VK_DOWN, 0, true);
    EXPECT_EQ(fleet_designs_selected, 12) << "clamped at the last row";
    // The last argument false marks a key up. It must neither move the selection nor reach the
    // camera.
    handle_star_map_key(platform::VK_LEFT, 0, false);
    EXPECT_EQ(fleet_designs_selected, 12) << "only key downs move";
    EXPECT_FALSE(star_map_ui.rotate_minus_held) << "the camera does not turn while the view is open";
}

} // namespace

namespace {

// A transfer view opens with its models still to be listed and built, and closing it lets
// them go, whichever way it opened.
TEST_F(ListViews, TransferViewsOpenWithTheirModelsToBuildAndCloseWithoutThem)
{
    const int other = create_fleet("Other", 1, 0, 105, 100, 0);
    add_ship_entry(other, cruiser);
    struct Case {
        const char* why;
        int action;
        bool with_planet;
    };
    const Case cases[] = {{"transfer tanks with the planet", 1, true}, {"join the nearest own fleet", 14, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        star_map_ui = initial_star_map_ui_state();
        // Lets the views see the closed state before each case, so the opening that follows counts
        // as a change.
        sync_fleet_views();
        AktFleet = fleet;
        StarmapMode = 2;
        star_map_screen.join_candidate = other;
        // Leftovers as from an earlier view. Opening must clear both flags itself, otherwise the
        // new view would be taken as already listed and built.
        fleet_transfer_shown = transfer_models_listed = true;
        transfer_model_count = 3;
        star_map_ui.radial_menu_open = true;
        star_map_ui.radial_menu_scale = 50;
        star_map_ui.radial_menu_x = star_map_ui.radial_menu_y = 100;
        star_map_ui.radial_menu_icons[0] = c.action;
        step(53, false, false, true, true, 129, 186); // released on slot 0
        ASSERT_TRUE(star_map_ui.fleet_transfer_open);
        EXPECT_EQ(star_map_ui.transfer_with_planet, c.with_planet);
        EXPECT_FALSE(fleet_transfer_shown);
        EXPECT_FALSE(transfer_models_listed);
        if (c.action == 14) {
            EXPECT_EQ(transfer_model_count, 0);
        }
        // Set again so that the checks below prove the closing clears them, not the opening before
        // it.
        fleet_transfer_shown = transfer_models_listed = true;
        cleanup_after_fleet_transfer();
        EXPECT_FALSE(star_map_ui.fleet_transfer_open);
        EXPECT_TRUE(star_map_panels.transfer_rebuild);
        EXPECT_FALSE(fleet_transfer_shown) << "closed";
        EXPECT_FALSE(transfer_models_listed) << "closed";
        clear_sent();
    }
}

// A story's own design is the story's to act on in a fleet (story event 25); at a planet its
// rows take no action, and neither sends a command.
TEST_F(ListViews, AStorysDesignActsThroughTheStoryInAFleetOnly)
{
    // A story id on the cruiser and on the tank, so the first row of either view belongs to the
    // story.
    Tervek[1][cruiser].tStoryId = 1800;
    Tervek[1][tank].tStoryId = 1800;
    TankNew(-1, tank, 2);
    // The rows' texts: the story's for a fleet, the text table's for a planet.
    StrTab[0] = StrTabEntry{5 * 65536 + 1802, "-Ask the story"};
    StrTabMut = 1;
    TextTable[2][4][7] = "-A story unit";
    struct Case {
        const char* why;
        bool units_view;
        int special; // the story event raised, 0 none
    };
    const Case cases[] = {{"the fleet designs view", false, 25}, {"the planet units view", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        star_map_ui = initial_star_map_ui_state();
        star_map_ui.fleet_designs_open = !c.units_view;
        star_map_ui.planet_units_open = c.units_view;
        if (c.units_view)
            unit_list_count = 1;
        else
            build_fleet_design_groups();
        // Cleared for each case: the fleet case raises event 25, which would otherwise still be
        // there when the planet case expects none.
        StoryEventFlags.SpecialType = 0;
        step(67, true, true, false, true, 100, 100);
        // The same press and release on the first row that sells an ordinary design. Here the
        // fleet view raises the story event with the fleet number as its data, and the planet view
        // does nothing.
        step(67, false, false, true, true, star_map_ui.popup_x + 2, star_map_ui.popup_y + 2);
        EXPECT_TRUE(sent_commands().empty());
        EXPECT_EQ(StoryEventFlags.SpecialType, c.special);
        if (c.special) {
            EXPECT_EQ(StoryEventFlags.SpecialData[1], fleet);
        }
    }
    // The event, the string table and the text entry are globals that this fixture's own
    // TearDown() does not reset, so they are put back here.
    StoryEventFlags.SpecialType = 0;
    clear_string_table();
    TextTable[2][4][7].clear();
}

} // namespace
