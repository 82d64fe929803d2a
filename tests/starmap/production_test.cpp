// The production panel and the close-up's settings: every press, hold and release becomes a
// lockstep command of the local empire (29 production, 25 setting, 23 sell base), and none of
// them changes the planet itself. Also the head item models' file choice and markers.
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/switches.h"
#include "starmap/production.h"
#include "starmap/planet_panel.h"
#include "starmap/production_models.h"
#include "starmap/screen.h"
#include "sent_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using starmap_test::Sent;
using starmap_test::sent_commands;

// Adds a design to empire 1 and returns its index in Tervek[1]. After a table reset the indexes
// depend on the order of the calls, and the expected commands below rely on them: ship 1, hidden
// 2, tank 3, base 4.
int add_design(int type, const char* name, bool visible = true)
{
    const int d = new_design(1, 0);
    TervTipus& t = Tervek[1][d];
    t.tTipus = static_cast<int16_t>(type);
    t.tLathato = visible ? 1 : 0;
    // A name longer than tNev is cut and still ends in a zero byte.
    std::snprintf(t.tNev, sizeof t.tNev, "%s", name);
    return d;
}

// Builds one small empire directly in the global tables and drives the whole screen through
// run_star_map_screen, so a test sees the same path as a real frame. Nothing here applies the
// commands; they are only recorded and read back with sent_commands.
class ProductionInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tables are globals shared by all the tests in the program, so they are emptied
        // before any design or planet is added.
        reset_fleet_tables();
        reset_design_tables();
        std::memset(Bolygok, 0, sizeof Bolygok);
        HanyBolygo = HanyBolygo2 = 3;
        EN = 1;
        game_running = 1;
        multiplayer_game = 0;
        PlayerFaj[1] = 1;
        Bolygok[1].pTulaj = 1;
        // Each slot gets the identity slot + 1, on both lines. Slot 1 thus carries identity 2,
        // which is why the expected fields hold the pair 1, 2.
        for (int line = 0; line < 2; ++line)
            for (int c = 0; c < 4; ++c) Bolygok[1].gyartas.azonosito[line][c] = uint8_t(c + 1);
        ship = add_design(1, "Corvette");
        // The hidden design takes index 2 but no menu row, so rows and design indexes differ from
        // here on: menu row 2 is design 4.
        add_design(1, "Hidden", false);
        tank = add_design(2, "Tank");
        base = add_design(1, "Base");
        // Same type as the ship, so it appears in the ship menu; this flag is what makes it count
        // against the limit on bases.
        Tervek[1][base].tUrbazis = 1;
        Tervek[1][base].tAr = 500;
        Bolygok[1].gyartas.terv[0][0] = int16_t(ship);
        Bolygok[1].gyartas.mennyiseg[0][0] = 1;
        Bolygok[1].gyartas.terv[1][0] = int16_t(tank);
        // Bases are numbered from 1: entries 1 and 2 are filled, and 3 is the first number with no
        // base behind it.
        Bolygok[1].pSpBaseHany = 2;
        Bolygok[1].pSpBase[1] = int16_t(base);
        Bolygok[1].pSpBase[2] = int16_t(base);
        AktPlanet = 1;
        StarmapMode = 1;
        star_map_ui = StarMapUiState{};
        // No choice is under the cursor. Zero would not do, as it stands for the empty choice in
        // the design menu.
        star_map_ui.popup_hover = -1;
        star_map_screen = StarMapScreenState{};
        production_panel_open = 1;
        starmap_test::clear_sent();
    }
    void TearDown() override
    {
        star_map_ui = initial_star_map_ui_state();
        star_map_screen = StarMapScreenState{};
        production_panel_open = 0;
        game_running = 0;
        starmap_test::clear_sent();
        // Input state is global too; a button left down or a kept zone would carry over into the
        // next test.
        mouse_pressed = mouse_released = mouse_left_down = mouse_button_down = 0;
        keep_zone = 0;
        clicked_local_zone = -30;
        reset_design_tables();
        std::memset(Bolygok, 0, sizeof Bolygok);
    }
    // Runs one frame of the screen with the given input. The zone is set directly, so a test must
    // pair it with a sensible cursor position itself: the zone picks the control, while x and y
    // place a popup or pick its row. With pressed and released both false the button counts as
    // held.
    static void step(int zone, bool pressed, bool released, int x, int y)
    {
        clicked_local_zone = zone;
        mouse_x = x, mouse_y = y;
        mouse_pressed = pressed;
        mouse_released = released;
        // A press frame also has the button down; only the release frame has it up.
        mouse_left_down = mouse_button_down = !released;
        run_star_map_screen();
    }
    // A click: press at one point, release at another (a held step between them).
    static void click(int zone, int px, int py, int rx, int ry)
    {
        step(zone, true, false, px, py);
        // The menu gets one frame with the cursor already at the release point before the button
        // goes up.
        step(zone, false, false, rx, ry);
        step(zone, false, true, rx, ry);
    }

public:
    int ship = 0, tank = 0, base = 0;
};

// Runs each case as a full click and compares the recorded command field by field. Cases that send
// nothing matter as much as the others: they cover unchanged choices, releases outside a menu, and
// refused bases.
TEST_F(ProductionInput, EveryInputBecomesItsCommandAndNothingElse)
{
    // Example, "tax menu row 3": the press at (400, 290) opens the menu at y 270, and the release
    // at y 270 + 39 + 5 = 314 lies 44 pixels down. With rows of 13 pixels that is row 3, so the
    // last field is 3. The extra 5 keeps the point inside the row, away from its edges.
    struct Case {
        const char* name;
        std::function<void(ProductionInput&)> setup;
        int zone, px, py, rx, ry;
        int type; // 0: nothing is sent
        std::vector<int32_t> fields;
    };
    auto none = [](ProductionInput&) {};
    // Seven bases built and one queued on the ship line.
    auto eight_bases = [](ProductionInput& t) {
        // Seven standing and one queued in slot 2 make eight, so a base chosen for slot 1 would be
        // the ninth and is refused. A ship chosen for the same slot still goes through.
        Bolygok[1].pSpBaseHany = 7;
        Bolygok[1].gyartas.terv[0][2] = int16_t(t.base);
    };
    // The design menu of a ship slot opens at (cursor x + 12, cursor y - 14): a press at
    // (50, 150) puts row r at y 136 + 13 r from x 62. Row 0 is the empty choice, row 1 the
    // first visible ship design, row 2 the base (the hidden design is not listed).
    // The ground unit menu opens left of the cursor: (520, 150) gives x 392.
    // The tax and economy menus open at (cursor x + 12, cursor y - 20).
    const std::vector<Case> cases = {
        {"repeat flag", none, 15, 160, 240, 160, 240, CMD_PRODUCTION_CHANGE, {3, 1, 0, 1, 2, 0}},
        {"to-orbit flag", none, 23, 470, 210, 470, 210, CMD_PRODUCTION_CHANGE, {5, 1, 1, 1, 2, 0}},
        {"design row 1", none, 43, 50, 150, 70, 136 + 13 + 5, CMD_PRODUCTION_CHANGE, {4, 1, 0, 1, 2, 1}},
        {"empty choice removes", none, 42, 50, 150, 70, 138, CMD_PRODUCTION_CHANGE, {4, 1, 0, 0, 1, 0}},
        {"the same design", none, 42, 50, 150, 70, 136 + 13 + 5, 0, {}},
        {"release off the rows", none, 42, 50, 150, 300, 300, 0, {}},
        {"ground unit row 1", none, 47, 520, 150, 400, 136 + 13 + 5, CMD_PRODUCTION_CHANGE, {4, 1, 1, 1, 2, 3}},
        {"base within the limit", none, 43, 50, 150, 70, 136 + 26 + 5, CMD_PRODUCTION_CHANGE, {4, 1, 0, 1, 2, 4}},
        {"base beyond the limit", eight_bases, 43, 50, 150, 70, 136 + 26 + 5, 0, {}},
        {"ship beyond the base limit",
         eight_bases,
         43,
         50,
         150,
         70,
         136 + 13 + 5,
         CMD_PRODUCTION_CHANGE,
         {4, 1, 0, 1, 2, 1}},
        {"tax down", none, 92, 545, 290, 545, 290, CMD_PLANET_SETTING, {1, 1, 0}},
        {"tax up", none, 93, 570, 290, 570, 290, CMD_PLANET_SETTING, {1, 2, 0}},
        {"priority down", none, 98, 545, 335, 545, 335, CMD_PLANET_SETTING, {1, 3, 0}},
        {"priority up", none, 99, 570, 335, 570, 335, CMD_PLANET_SETTING, {1, 4, 0}},
        {"tax to all", none, 91, 510, 290, 510, 290, CMD_PLANET_SETTING, {1, 5, 0}},
        {"economy to all", none, 95, 510, 312, 510, 312, CMD_PLANET_SETTING, {1, 6, 0}},
        {"priority to all", none, 97, 510, 335, 510, 335, CMD_PLANET_SETTING, {1, 7, 0}},
        {"tax menu row 3", none, 90, 400, 290, 420, 270 + 39 + 5, CMD_PLANET_SETTING, {1, 8, 3}},
        {"tax menu below row 7", none, 90, 400, 290, 420, 270 + 104 + 5, 0, {}},
        {"economy menu row 8", none, 94, 400, 312, 420, 292 + 104 + 5, CMD_PLANET_SETTING, {1, 9, 8}},
        {"economy menu of race 5 ends at row 6",
         [](ProductionInput&) { PlayerFaj[1] = 5; },
         94,
         400,
         312,
         420,
         292 + 104 + 5,
         0,
         {}},
        {"economy menu of race 5 row 6",
         [](ProductionInput&) { PlayerFaj[1] = 5; },
         94,
         400,
         312,
         420,
         292 + 78 + 5,
         CMD_PLANET_SETTING,
         {1, 9, 6}},
        {"priority menu first row is 1", none, 96, 400, 335, 420, 315 + 5, CMD_PLANET_SETTING, {1, 10, 1}},
        {"priority menu row 3", none, 96, 400, 335, 420, 315 + 26 + 5, CMD_PLANET_SETTING, {1, 10, 3}},
        {"priority menu has no row 4", none, 96, 400, 335, 420, 315 + 39 + 5, 0, {}},
        // The sell line opens at (cursor x - 12, cursor y + 16).
        {"sell base 2", none, 102, 50, 70, 45, 90, CMD_REMOVE_SPACE_BASE, {1, 2}},
        {"sell released off its line", none, 102, 50, 70, 45, 120, 0, {}},
        {"sell a base that is not there", none, 103, 50, 100, 45, 120, 0, {}},
    };
    for (const Case& c : cases) {
        // The framework calls SetUp once per test, not per case. Calling it again undoes the last
        // case's changes, such as race 5 or the seven bases, and clears the recorded commands.
        SetUp();
        c.setup(*this);
        // Copied after the case's own setup, so that only changes made by the click itself show up
        // in the byte comparison.
        const BolygoTipus before = Bolygok[1];
        click(c.zone, c.px, c.py, c.rx, c.ry);
        const std::vector<Sent> sent = sent_commands();
        if (c.type == 0) {
            EXPECT_TRUE(sent.empty()) << c.name;
        } else {
            // Fatal on purpose, since the next lines index sent[0].
            ASSERT_EQ(sent.size(), 1u) << c.name;
            EXPECT_EQ(sent[0].type, c.type) << c.name;
            EXPECT_EQ(sent[0].fields, c.fields) << c.name;
        }
        EXPECT_EQ(std::memcmp(&before, &Bolygok[1], sizeof before), 0) << c.name << ": the planet changed";
        // Checked for refused and empty releases as well, not just for those that send a command.
        EXPECT_FALSE(star_map_ui.design_menu_open || star_map_ui.tax_menu_open || star_map_ui.economy_menu_open ||
                     star_map_ui.priority_menu_open || star_map_ui.sell_menu_open)
            << c.name << ": the release closes every menu";
    }
}

// Each slot owns a pair of hover numbers, the even one for decrease and the odd one for increase.
// Zone 29 gives (29 - 26) * 2 = 6, and zone 41 gives (41 - 34) * 2 + 1 = 15.
TEST_F(ProductionInput, HeldCountButtonIsTheOneShownPressed)
{
    // Zones 26 to 33 are the decrease column, 34 to 41 the increase column of the same slots.
    const int cases[][2] = {{26, 0}, {29, 6}, {33, 14}, {34, 1}, {41, 15}};
    for (const auto& c : cases) {
        // Cleared for each case so that the number left by the previous one cannot satisfy the
        // check.
        production_slot_hover = -1;
        step(c[0], true, false, 300, 300);
        EXPECT_EQ(production_slot_hover, c[1]) << "zone " << c[0];
    }
    // TearDown does not touch this global, so the test puts it back itself.
    production_slot_hover = -1;
}

// Press and held frames only: the popup is placed once from the press point, then the hover
// changes with the cursor.
TEST_F(ProductionInput, MenusFollowTheCursorWhileHeld)
{
    step(42, true, false, 50, 150);
    EXPECT_TRUE(star_map_ui.design_menu_open);
    EXPECT_EQ(keep_zone, 1) << "the zone stays with the held button";
    EXPECT_EQ(star_map_ui.popup_x, 62);
    EXPECT_EQ(star_map_ui.popup_y, 136);
    EXPECT_EQ(star_map_ui.popup_columns, 1);
    // The empty choice, the ship and the base; the hidden design has no row and the tank belongs
    // to the other line's menu.
    EXPECT_EQ(star_map_ui.popup_rows, 3);
    step(42, false, false, 70, 136 + 13 + 5);
    // The hover holds the chosen design's index, not the row number.
    EXPECT_EQ(star_map_ui.popup_hover, ship);
    step(42, false, false, 70, 136 + 5);
    EXPECT_EQ(star_map_ui.popup_hover, 0) << "the empty choice";
    // The single column is 126 pixels wide and ends before x 188, so x 250 is outside although y
    // is still on row 0.
    step(42, false, false, 250, 136 + 5);
    EXPECT_EQ(star_map_ui.popup_hover, -1);
    EXPECT_TRUE(sent_commands().empty()) << "nothing is sent before the release";
}

// The menu must remember the item's identity rather than its slot. Otherwise a queue that advances
// while the button is held would send the choice to whichever item has moved into that slot.
TEST_F(ProductionInput, DesignChoiceFollowsItsItemWhenTheQueueMoves)
{
    BolygoGyartasTipus& g = Bolygok[1].gyartas;
    g.terv[0][1] = int16_t(ship);
    // Slot 2 needs a design in it, because picking the empty choice for it has to be a real
    // change; an unchanged choice sends nothing.
    g.terv[0][2] = int16_t(ship);
    step(44, true, false, 50, 270); // slot 2, identity 3
    // The head item is finished: the queue moves up one place, identities with their items.
    shift_production_slots(g, 0, 0);
    // Makes sure the shift really carried identity 3 from slot 2 to slot 1 before the release
    // relies on it.
    ASSERT_EQ(g.azonosito[0][1], 3);
    step(44, false, false, 70, 256 + 5);
    step(44, false, true, 70, 256 + 5);
    const std::vector<Sent> sent = sent_commands();
    ASSERT_EQ(sent.size(), 1u);
    // The slot sent is 1, where the item is now, together with its identity 3. The press was on
    // slot 2.
    EXPECT_EQ(sent[0].fields, (std::vector<int32_t>{4, 1, 0, 1, 3, 0}));
}

TEST_F(ProductionInput, DesignMenuPlacementStaysOnTheScreen)
{
    // 40 choices need two columns of 20 rows.
    for (int i = 0; i < 36; ++i) add_design(1, "More");
    // Unclamped, the menu would open at (642, 456). Two columns of 126 pixels and 20 rows of 13
    // bring it to (391, 188).
    step(45, true, false, 630, 470);
    EXPECT_EQ(star_map_ui.popup_columns, 2);
    EXPECT_EQ(star_map_ui.popup_rows, 20);
    EXPECT_EQ(star_map_ui.popup_x, 643 - 2 * 126) << "x clamped at the right edge";
    EXPECT_EQ(star_map_ui.popup_y, 448 - 20 * 13) << "y clamped at the bottom";
    // Released off the rows, which closes the menu without a choice before the next one is opened.
    step(45, false, true, 0, 0);
    // A ground unit menu near the left edge starts at x 6 and y 2.
    step(46, true, false, 20, 5);
    EXPECT_EQ(star_map_ui.popup_x, 6);
    EXPECT_EQ(star_map_ui.popup_y, 2);
}

TEST_F(ProductionInput, DesignChoicesAreBoundedByTheMenu)
{
    for (int i = 0; i < 250; ++i) add_design(1, "Many");
    // The buffer is longer than the menu and filled with -7, a value no choice has, so a write
    // past the capacity shows up in the first spare element.
    std::vector<int> out(DESIGN_MENU_CAPACITY + 64, -7);
    EXPECT_EQ(design_menu_candidates(0, out.data(), DESIGN_MENU_CAPACITY), DESIGN_MENU_CAPACITY);
    EXPECT_EQ(out[DESIGN_MENU_CAPACITY], -7) << "nothing written past the menu";
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], ship);
    // The whole table still opens a menu whose choices all address designs of the table.
    // Seven columns of 29 rows, pushed left and up to stay on the screen: the last choice lies
    // in column 6, row 25.
    click(42, 50, 150, 643 - 7 * 126 + 6 * 126 + 5, 448 - 29 * 13 + 25 * 13 + 5);
    const std::vector<Sent> sent = sent_commands();
    ASSERT_EQ(sent.size(), 1u);
    // The sixth field is the design, so the screen must have offered the same list that the direct
    // call returned.
    EXPECT_EQ(sent[0].fields[5], out[DESIGN_MENU_CAPACITY - 1]);
}

// The wording is data, so it may hold any percent signs. Only the first %s and the first %d are
// filled, %% becomes a single %, and everything else is copied as it stands.
TEST_F(ProductionInput, SellLineIsFilledWithoutHandingTheWordingToPrintf)
{
    const std::string line = sell_line_text(1, 2);
    EXPECT_EQ(line, "-Sell Base. Credits: $" + std::to_string(design_refund_value(1, base)));
    // The format is a global used by other tests; the checks in between are non-fatal, so the
    // restoring line is reached even when one fails.
    const std::string saved = SellLineFormat;
    SellLineFormat = "%n%s%x %d%% %s %d";
    EXPECT_EQ(sell_line_text(1, 1), "%nBase%x " + std::to_string(design_refund_value(1, base)) + "% %s %d");
    SellLineFormat = saved;
    // Only two bases stand, so 3 and 11 both lie past the count and give an empty text instead of
    // reading an entry.
    EXPECT_EQ(sell_line_text(1, 3), "") << "no third base";
    EXPECT_EQ(sell_line_text(1, 11), "");
}

// Zone 12 steps back and zone 13 forward, skipping planets of others and unowned ones. From 4,
// forward passes the unowned 5 and wraps to 1; from 3, back passes the foreign 2 and lands on 1.
TEST_F(ProductionInput, ArrowsStepToThePreviousAndTheNextOwnPlanet)
{
    // Own planets 1, 3 and 4 of five; the arrows wrap around the table.
    HanyBolygo = HanyBolygo2 = 5;
    for (int p : {3, 4}) Bolygok[p].pTulaj = 1;
    Bolygok[2].pTulaj = 2;
    // A different x for each planet lets the flight target tell which one was chosen.
    for (int p = 1; p <= 5; ++p) Bolygok[p].px = static_cast<float>(100 * p);
    struct Case {
        int from, zone, to;
    } cases[] = {{3, 12, 1}, {3, 13, 4}, {4, 13, 1}, {1, 12, 4}, {1, 13, 3}, {4, 12, 3}};
    for (const Case& c : cases) {
        AktPlanet = c.from;
        step(c.zone, true, false, 300, 300);
        step(0, false, true, 300, 300);
        EXPECT_EQ(AktPlanet, c.to) << "zone " << c.zone << " from planet " << c.from;
        EXPECT_EQ(star_map_ui.view_target_x, Bolygok[c.to].px) << "the view flies there";
    }
    EXPECT_TRUE(sent_commands().empty());
}

// Follows one list from press to release. Selecting is local to this player, unlike the production
// choices, so the whole test expects no command.
TEST_F(ProductionInput, PlanetListSelectsTheReleasedPlanetAndFliesThere)
{
    std::snprintf(Bolygok[1].pNev, sizeof Bolygok[1].pNev, "Tessa");
    std::snprintf(Bolygok[2].pNev, sizeof Bolygok[2].pNev, "Foreign");
    std::snprintf(Bolygok[3].pNev, sizeof Bolygok[3].pNev, "Oro");
    Bolygok[2].pTulaj = 2;
    Bolygok[3].pTulaj = 1;
    Bolygok[3].px = 140, Bolygok[3].py = 75;
    Tervek[1][ship].tGyartasIdo = 100;
    // ido counts down: 95 left of 100 is 5 percent done. The text pads the number to two places,
    // giving 12 characters with the name.
    Bolygok[1].gyartas.ido[0] = 95;
    ASSERT_EQ(planet_progress_text(1), " 5%-Corvette");
    // Set beforehand so that the check after the release can see the flight clear it.
    star_map_ui.saved_view_valid = true;

    step(50, true, false, 300, 40);
    ASSERT_TRUE(star_map_ui.planet_list_menu_open);
    EXPECT_EQ(keep_zone, 1) << "the list follows the held button";
    EXPECT_EQ(star_map_ui.popup_x, 312);
    EXPECT_EQ(star_map_ui.popup_y, 46);
    EXPECT_EQ(star_map_ui.popup_columns, 1);
    EXPECT_EQ(star_map_ui.popup_rows, 2) << "the two own planets, not the foreign one";
    EXPECT_EQ(star_map_ui.popup_column_chars, 5 + 12) << "the longest name and the longest progress text";
    step(50, false, false, 320, 50);
    EXPECT_EQ(star_map_ui.popup_hover, 1);
    // A column is one character wider than its text, at 6 pixels each: (17 + 1) * 6 = 108, so its
    // last pixel is 312 + 107. Row 1 covers y 59 to 71. The hover is planet 3, not row 1, since
    // the foreign planet has no row.
    step(50, false, false, 312 + 18 * 6 - 1, 46 + 13 + 12);
    EXPECT_EQ(star_map_ui.popup_hover, 3) << "the second row, at the column's last pixel";
    step(50, false, false, 312 + 18 * 6, 46 + 13 + 12);
    EXPECT_EQ(star_map_ui.popup_hover, -1) << "right of the column";
    step(50, false, false, 320, 46 + 13 + 2);
    step(50, false, true, 320, 46 + 13 + 2);
    EXPECT_FALSE(star_map_ui.planet_list_menu_open);
    EXPECT_EQ(AktPlanet, 3);
    EXPECT_TRUE(star_map_ui.view_flight_active);
    EXPECT_EQ(star_map_ui.view_flight_steps, 8);
    EXPECT_EQ(star_map_ui.view_target_x, 140);
    // The view's y axis runs opposite to the planet's, so py 75 becomes -75.
    EXPECT_EQ(star_map_ui.view_target_y, -75);
    EXPECT_FALSE(star_map_ui.saved_view_valid) << "the flight replaces the saved view";
    EXPECT_TRUE(sent_commands().empty()) << "selecting a planet changes nothing shared";

    // A release beside the rows only closes the list.
    step(50, true, false, 300, 40);
    step(50, false, true, 10, 10);
    EXPECT_FALSE(star_map_ui.planet_list_menu_open);
    EXPECT_EQ(AktPlanet, 3);
    // Low on the screen the list may run down to the bottom edge before it is moved up.
    step(50, true, false, 300, 440);
    // Two rows from 446 end at 472, within the limit of 478. From 447 the list would start at 453
    // and end at 479, so it is moved up to 452.
    EXPECT_EQ(star_map_ui.popup_y, 446);
    step(50, false, true, 10, 10);
    step(50, true, false, 300, 447);
    EXPECT_EQ(star_map_ui.popup_y, 478 - 2 * 13);
}

TEST_F(ProductionInput, PlanetListPlacementStaysOnTheScreen)
{
    // 40 own planets need two columns of 20 rows.
    HanyBolygo = HanyBolygo2 = 40;
    for (int p = 1; p <= 40; ++p) {
        Bolygok[p].pTulaj = 1;
        std::snprintf(Bolygok[p].pNev, sizeof Bolygok[p].pNev, "P%d", p);
    }
    Bolygok[1].gyartas.terv[0][0] = 0;
    step(50, true, false, 630, 470);
    EXPECT_EQ(star_map_ui.popup_columns, 2);
    EXPECT_EQ(star_map_ui.popup_rows, 20);
    EXPECT_EQ(star_map_ui.popup_column_chars, 3);
    EXPECT_EQ(star_map_ui.popup_x, 643 - 2 * 24) << "x clamped at the right edge";
    EXPECT_EQ(star_map_ui.popup_y, 478 - 20 * 13) << "y clamped at the bottom";
    // The list fills column by column: column 1, row 19 is entry 1 * 20 + 19 = 39 counting from 0,
    // which is planet 40.
    step(50, false, false, 643 - 24 + 1, 478 - 20 * 13 + 19 * 13 + 1);
    EXPECT_EQ(star_map_ui.popup_hover, 40) << "the last row of the second column";
    step(50, false, true, 0, 0);
    step(50, true, false, 0, 0);
    EXPECT_EQ(star_map_ui.popup_x, 12);
    // Cursor y 0 would put the list at 6; it is held at 22 instead.
    EXPECT_EQ(star_map_ui.popup_y, 22) << "kept below the top bar";
}

TEST(ProductionLineModels, FileAndFolderFollowTheHullAndTheRace)
{
    reset_design_tables();
    EN = 1;
    PlayerFaj[1] = 3;
    PlayerFaj[2] = 6;
    TervTipus d{};
    std::string file;
    int kind = -1;
    struct Case {
        int line, hull, maker;
        const char* file; // null: refused
        int kind;
    };
    const Case cases[] = {
        {0, 5, 2, "romb60.xvb", 1}, // the maker's race
        {0, 12, 2, "fenkt.xvb", 1}, // above hull 11 no digit
        {1, 5, 2, "romb30.xvb", 1}, // line 1: the local empire's race
        {0, 1, 2, "vad1.xvb", 0},    {1, 19, 2, "kerekes.xvb", 3}, {1, 23, 2, "aknarako.xvb", 3},
        {0, 7, 40, "freg70.xvb", 1}, // a maker outside the empire table
        {0, 0, 2, nullptr, 0},       {0, 24, 2, nullptr, 0},       {1, -3, 2, nullptr, 0},
    };
    for (const Case& c : cases) {
        d.tAlap = c.hull;
        d.tEredetiTulaj = int16_t(c.maker);
        const bool ok = production_line_model(c.line, d, file, kind);
        ASSERT_EQ(ok, c.file != nullptr) << "hull " << c.hull;
        // After a refusal the file and kind are not looked at, as the call promises nothing about
        // them.
        if (!ok) continue;
        EXPECT_EQ(file, c.file) << "hull " << c.hull;
        EXPECT_EQ(kind, c.kind) << "hull " << c.hull;
    }
    // Race 12 would not fit the single digit in the file name, so it is cut to 8.
    PlayerFaj[2] = 12;
    d.tAlap = 9;
    d.tEredetiTulaj = 2;
    ASSERT_TRUE(production_line_model(0, d, file, kind));
    EXPECT_EQ(file, "cirk80.xvb") << "the digit goes no higher than 8";
}

// Kinds 0 to 4 have a texture and any other gives an empty name. The number after the name stops
// at 10, so 14 ends in "10".
TEST(ProductionLineModels, GroundUnitTexturesOnlyForTheFiveKinds)
{
    EXPECT_EQ(ground_unit_texture_name(0, 3), "tankok/kerekes3.bmp");
    EXPECT_EQ(ground_unit_texture_name(4, 14), "tankok/aknarak10.bmp");
    EXPECT_EQ(ground_unit_texture_name(5, 1), "");
    EXPECT_EQ(ground_unit_texture_name(-1, 1), "");
}

} // namespace

namespace {

// Selects planet 2 while planet 1 stays all zero, so a ranking that read the wrong planet would
// come out empty.
class ProblemRanking : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(Bolygok, 0, sizeof Bolygok);
        HanyBolygo = HanyBolygo2 = 2;
        AktPlanet = 2;
        cheat_mode = 0;
    }
    void TearDown() override
    {
        cheat_mode = 0;
        std::memset(Bolygok, 0, sizeof Bolygok);
    }
    // Ranks afresh on each call and copies the result. The list is filled from element 1, so the
    // copy skips element 0.
    static std::vector<int> ranked()
    {
        rank_planet_problems();
        return std::vector<int>(ranked_problems + 1, ranked_problems + 1 + ranked_problem_count);
    }
};

// The values build up from one check to the next, so the order of the steps matters: each expected
// list depends on all the entries set before it.
TEST_F(ProblemRanking, FourLargestFromTheThresholdTiesKeepTheirOrder)
{
    int32_t* v = Bolygok[2].pProblemak;
    v[3] = 100000;
    v[4] = 99999;
    EXPECT_EQ(ranked(), (std::vector<int>{3})) << "exactly 100000 is shown, 99999 is not";
    v[7] = 300000;
    v[9] = 300000;
    v[12] = 200000;
    EXPECT_EQ(ranked(), (std::vector<int>{7, 9, 12, 3})) << "equal values keep the lower number first";
    EXPECT_EQ(ranked_problems[0], 0);
    v[18] = 500000;
    EXPECT_EQ(ranked(), (std::vector<int>{18, 7, 9, 12})) << "a fifth larger problem pushes the smallest out";
    v[19] = 150000;
    EXPECT_EQ(ranked(), (std::vector<int>{18, 7, 9, 12})) << "a fifth smaller one is dropped";
    v[0] = 900000;
    EXPECT_EQ(ranked(), (std::vector<int>{18, 7, 9, 12})) << "entry 0 is not a problem";
    cheat_mode = 1;
    // The size comes from the array member, because v is only a pointer and sizeof v would clear
    // just a few bytes.
    std::memset(v, 0, sizeof Bolygok[2].pProblemak);
    v[4] = 5;
    v[2] = 9;
    // With the threshold gone, even zeros qualify: 9 and 5 come first, then entries 1 and 3 fill
    // the remaining two places as the lowest numbers among equals.
    EXPECT_EQ(ranked(), (std::vector<int>{2, 4, 1, 3})) << "cheat mode ranks every problem";
}

} // namespace
