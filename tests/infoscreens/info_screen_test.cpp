// The information screen's list of planets and fleets, its scrolling, the planets' problems,
// the pop-up menus and the chart's lines.
#include "infoscreen/info_screen.h"

#include "empire/diplomac.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "info/info.h"
#include "base/strtab.h"
#include "base/screen_state.h"
#include "shell/main.h"
#include "shell/mouse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Gives each list test the same starting tables and hands the listed rows back in a comparable
// form. SetUp covers the planets, the fleets, the contacts, the local empire and the list offset,
// but not the details or statistics flags, the designs or the info strings. A test that uses those
// sets them itself and puts them back where a later test could trip over them.
class InfoList : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(Bolygok, 0, sizeof Bolygok);
        std::memset(BirodalomIsmeri, 0, sizeof BirodalomIsmeri);
        reset_fleet_tables();
        // Empire 1 is the local one, which is why the tests below set index 1 of pFelderites,
        // fLathato and BirodalomIsmeri.
        EN = 1;
        // The count covers every planet number the tests give an owner, the highest being 7.
        HanyBolygo = 8;
        info_list_offset = 0;
    }
    // Reduces each row to a (kind, number) pair, kind 0 for a planet and 1 for a fleet, so a whole
    // list is checked for content and order in one comparison.
    std::vector<std::pair<int, int>> rows() const
    {
        std::vector<std::pair<int, int>> out;
        for (const InfoListRow& r : info_rows) out.push_back({r.kind, r.number});
        return out;
    }
};

} // namespace

TEST_F(InfoList, OwnObjectsAllForeignOnlyWhatTheLocalEmpireKnows)
{
    // Planets 2, 5 and 7 are empire 2's; the local empire explored 5 only.
    for (int p : {2, 5, 7}) Bolygok[p].pTulaj = 2;
    // Planets 2 and 7 keep 0 here from SetUp, so this flag alone separates 5 from them.
    Bolygok[5].pFelderites[1] = 1;
    Bolygok[3].pTulaj = 1;
    Bolygok[6].pTulaj = 1;
    // The returned numbers are kept because the expected rows are built from them; the test relies
    // on no particular fleet numbering.
    const int seen = create_fleet("Seen", 2, 0, 10, 10, 1);
    const int unseen = create_fleet("Unseen", 2, 0, 10, 10, 1);
    const int steered = create_fleet("Steered", 2, 0, 10, 10, 1);
    const int own = create_fleet("Own", 1, 0, 10, 10, 1);
    // Both foreign fleets are made visible, so when "Steered" is missing from the list only its
    // special flag can be the reason.
    Flottak[seen].fLathato[1] = 1;
    Flottak[steered].fLathato[1] = 1;
    Flottak[steered].special_flags |= fSpecAtiranyitott;
    (void)unseen;

    // The viewed empire equals EN, so the own list is built. Planets 3 and 6 must appear although
    // their pFelderites is still 0: exploration does not filter one's own planets.
    info_viewed_empire = 1;
    list_empire_planets();
    EXPECT_EQ(rows(), (std::vector<std::pair<int, int>>{{0, 3}, {0, 6}, {1, own}})) << "planets first, then fleets";
    EXPECT_EQ(info_row_count, 3);

    // The second listing runs on the same tables without clearing info_rows. Expecting exactly two
    // rows also proves that list_empire_planets replaces the old rows instead of appending to
    // them.
    info_viewed_empire = 2;
    list_empire_planets();
    EXPECT_EQ(rows(), (std::vector<std::pair<int, int>>{{0, 5}, {1, seen}}))
        << "unexplored planets, unseen fleets and fleets steered by a story stay out";
}

// Four rows are visible, so the offset runs from 0 to rows - 4, and to 0 when there are fewer
// rows. One scroll function serves two offsets, chosen by info_details_open.
TEST_F(InfoList, ScrollingKeepsTheOffsetInItsRange)
{
    struct Case {
        const char* why;
        int rows, offset, direction, after;
    };
    const std::vector<Case> cases = {
        {"no rows", 0, 0, 1, 0},     {"exactly four rows cannot scroll", 4, 0, 1, 0},
        {"five rows: 0..1", 5, 0, 1, 1}, {"five rows stop at 1", 5, 1, 1, 1},
        {"up from 0 stays", 5, 0, -1, 0}, {"up", 9, 3, -1, 2},
    };
    // Set explicitly because the flag decides which offset scroll_info_list moves, and SetUp does
    // not reset it.
    info_details_open = 0;
    for (const Case& c : cases) {
        info_row_count = c.rows;
        info_list_offset = c.offset;
        scroll_info_list(c.direction);
        EXPECT_EQ(info_list_offset, c.after) << c.why;
    }
    // With the details open the design lines move instead, within 0..lines - 9.
    info_details_open = 1;
    // Nine rows would let the list offset go from 2 up to 5, so its staying at 2 shows that the
    // list is left alone while the details are open. Eleven detail lines allow at most 11 - 9 = 2,
    // where the design offset already stands.
    info_row_count = 9;
    info_list_offset = 2;
    info_details_lines = 11;
    info_details_offset = 2;
    scroll_info_list(1);
    EXPECT_EQ(info_details_offset, 2);
    EXPECT_EQ(info_list_offset, 2);
    scroll_info_list(-1);
    EXPECT_EQ(info_details_offset, 1);
    info_details_open = 0;

    // A click on the scroll bar: the row count and the mouse's y give the list offset directly,
    // without reading or writing the list's globals.
    struct Bar {
        int rows, y, offset;
    };
    // span = rows - 4, knob = 720 / rows, track = 180 - knob.
    const std::vector<Bar> bars = {{0, 400, 0},  {4, 400, 0},  {5, 266, 0},  {5, 300, 0}, {5, 400, 1},
                                   {10, 266, 0}, {10, 320, 1}, {10, 350, 3}, {10, 360, 3}, {10, 469, 6}, {10, 100, 0}, {20, 400, 13}};
    // The values fit a knob centred on the mouse in a track from y 266, rounded and then clamped.
    // With 10 rows the knob is 72, the track 108 and the span 6; y 350 gives 350 - 266 - 36 = 48,
    // and 48 * 6 / 108 = 2.67 becomes 3. At y 469 the result would pass 6 and is held there. Up to
    // four rows give 0, which also keeps 0 rows away from the division.
    for (const Bar& b : bars) EXPECT_EQ(info_scroll_bar_offset(b.rows, b.y), b.offset) << b.rows << " rows, y " << b.y;
}

// The list holds problem numbers, not their values, sorted by falling value; equal values keep the
// order of their numbers.
TEST_F(InfoList, ProblemsListTheLargestFourOverTheThreshold)
{
    BolygoTipus& b = Bolygok[4];
    b.pProblemak[1] = 99999;  // below the threshold
    b.pProblemak[2] = 300000;
    b.pProblemak[3] = 500000;
    b.pProblemak[5] = 300000; // equal: after the one already there
    b.pProblemak[8] = 100000;
    b.pProblemak[9] = 200000; // the fifth, smaller than four others... but larger than 8
    // The values behind the expected order are 500000, 300000, 300000 and 200000. Number 8 comes
    // before 9 but has only 100000, so it must give way: the first four found are not simply kept.
    fetch_info_row_data(4);
    // Fatal on failure, because the next line reads four entries of the array whatever the count
    // says.
    ASSERT_EQ(planet_problem_count, 4);
    EXPECT_EQ((std::vector<int>(planet_problem_list, planet_problem_list + 4)), (std::vector<int>{3, 2, 5, 9}));
    // A planet without problems, fetched after one with four, must bring the count back to 0;
    // entries left in the array then do not matter.
    fetch_info_row_data(6);
    EXPECT_EQ(planet_problem_count, 0);
}

// The item is (my - top) / 13 inside the menu's 120 pixels of width, and -1 elsewhere. The menu
// number and the race set the number of lines: 8 for tax, 9 for automatic build but 7 for race 5,
// and 3 for priority, whose items count from 1.
TEST_F(InfoList, MenuItemsUnderTheMouse)
{
    struct Case {
        const char* why;
        int menu, race, mx, my, item;
    };
    // A menu opened at (100, 200): lines 13 pixels apart, 120 wide.
    const std::vector<Case> cases = {
        {"tax, first line", 8, 1, 100, 200, 0},      {"tax, last line", 8, 1, 219, 200 + 13 * 7 + 12, 7},
        {"below the tax menu", 8, 1, 150, 200 + 13 * 8, -1}, {"right of it", 8, 1, 220, 210, -1},
        {"above it", 8, 1, 150, 199, -1},            {"automatic build has 9 lines", 9, 1, 150, 200 + 13 * 8, 8},
        {"race 5 has 7", 9, 5, 150, 200 + 13 * 7, -1}, {"race 5's last", 9, 5, 150, 200 + 13 * 6, 6},
        {"priority starts at 1", 10, 1, 150, 200, 1}, {"priority 3", 10, 1, 150, 200 + 26, 3},
        {"no priority 4", 10, 1, 150, 200 + 39, -1},
    };
    // For the last tax line y is 303: 103 / 13 = 7, the last of its eight lines, while y 304 gives
    // 8 and is outside. x 219 is the last column still inside.
    for (const Case& c : cases) EXPECT_EQ(info_menu_item_at(c.menu, c.race, 100, 200, c.mx, c.my), c.item) << c.why;
}

// Segments join neighbouring samples of the chosen statistic for each met empire, and one scale,
// taken from the highest value among them, applies to all the lines.
TEST_F(InfoList, ChartLinesOfMetEmpiresScaledToTheirPeak)
{
    std::memset(statistics_smoothed, 0, sizeof statistics_smoothed);
    // Starts at a value the function cannot leave by accident: the 0 expected below proves that
    // peak is written even when no segment comes back.
    float peak = -1;
    EXPECT_TRUE(info_chart_segments(2, 50, peak).empty()) << "no met empire, no line";
    EXPECT_EQ(peak, 0);

    BirodalomIsmeri[1][1] = 1;
    BirodalomIsmeri[1][3] = 1;
    chart_offset = 0;
    auto segments = info_chart_segments(2, 50, peak);
    // Each segment runs from a sample to the next, so 50 points give the starts 4 to 49, 46 per
    // empire. With 20 points, as at the end of this test, the starts are 4 to 19, hence 16.
    ASSERT_EQ(segments.size(), 2u * 46) << "samples 4..49 of two empires";
    for (const ChartSegment& s : segments) EXPECT_EQ(s.y1, 426) << "all 0: scale 1, every line on y 426";

    // Empire 3 peaks at 306 (twice 153): the scale is 2. Empire 2 was not met: its 9000 does not count.
    statistics_smoothed[statistic_index(2, 2, 10)] = 306;
    // The middle argument counts empires from 0: 2 is empire 3 and 1 is empire 2. BirodalomIsmeri
    // counts from 1.
    statistics_smoothed[statistic_index(2, 2, 11)] = 100;
    statistics_smoothed[statistic_index(2, 1, 20)] = 9000;
    statistics_smoothed[statistic_index(2, 2, 51)] = 10000; // outside samples 4..50
    segments = info_chart_segments(2, 50, peak);
    EXPECT_EQ(peak, 306);
    // Without this flag the checks in the loop would pass silently if the wanted segment were
    // missing.
    bool found = false;
    for (const ChartSegment& s : segments)
        if (s.empire_index == 2 && s.sample == 10) {
            found = true;
            // Samples stand 4 pixels apart from x 385, so sample 10 is at 425. Heights are the
            // value divided by the scale 306 / 153 = 2: 306 rises 153 above y 426 and 100 rises
            // 50.
            EXPECT_EQ(s.x1, 385 + 40);
            EXPECT_EQ(s.y1, 426 - 153);
            EXPECT_EQ(s.x2, 385 + 44);
            EXPECT_EQ(s.y2, 426 - 50);
        }
    EXPECT_TRUE(found);
    // While the page fades only n points are drawn.
    EXPECT_EQ(info_chart_segments(2, 20, peak).size(), 2u * 16);
}

// The values fit cells of 20 pixels from (426, 296), counted from 1: x 585 lies 159 in, 159 / 20 =
// 7, so column 8. The result is then held between 1 and the number of players, and the lower bound
// wins when there are none.
TEST(InfoOldPage, GridClicksSelectACellWithinThePlayers)
{
    struct Case {
        const char* why;
        int x, y, players, row, column;
    };
    const std::vector<Case> cases = {
        {"the first cell", 426, 296, 2, 1, 1},
        {"row 2, column 1", 430, 320, 2, 2, 1},
        {"column 2, row 1", 450, 300, 2, 1, 2},
        {"beyond a 2 by 2 grid is clamped", 520, 390, 2, 2, 2},
        {"before it too", 400, 280, 2, 1, 1},
        {"with 8 players the far cell", 585, 455, 8, 8, 8},
        {"no players still selects 1", 500, 350, 0, 1, 1},
    };
    for (const Case& c : cases) {
        // The cell comes back in the globals relation_row and relation_column, so both are read
        // before the next case overwrites them.
        select_relation_cell(c.x, c.y, c.players);
        EXPECT_EQ(relation_row, c.row) << c.why;
        EXPECT_EQ(relation_column, c.column) << c.why;
    }
}

namespace {

// A design of `owner` with a name and a build time.
int named_design(int owner, const char* name, int build_time)
{
    // Returns the design's number within its owner's row of Tervek. SetUp does not clear designs,
    // so tests must use this number and not assume one.
    const int d = new_design(owner, owner);
    std::snprintf(Tervek[owner][d].tNev, sizeof Tervek[owner][d].tNev, "%s", name);
    Tervek[owner][d].tGyartasIdo = build_time;
    return d;
}

} // namespace

TEST_F(InfoList, FleetDetailsListShipDesignsInListOrderThenCarriedUnitsWithTheirCounts)
{
    // Done before the first named_design, which writes straight into the Tervek entries.
    grow_design_arrays();
    const int cruiser = named_design(1, "Cruiser", 10), scout = named_design(1, "Scout", 10),
              tank = named_design(1, "Tank", 10), trooper = named_design(1, "Trooper", 10);
    const int fleet = create_fleet("Home", 1, 0, 10, 10, 1), other = create_fleet("Other", 1, 0, 10, 10, 1);
    // Scout enters the fleet first although Cruiser has the earlier design, so the expected order
    // shows that lines follow the ship entries and not the design numbers.
    for (int d : {scout, cruiser, scout, scout}) add_ship_entry(fleet, d);
    add_ship_entry(other, cruiser);
    // Trooper is added before tank for the same reason. Entries for the other fleet and for the
    // planet lie in between, and must neither appear nor add to a count.
    TankNew(fleet, trooper, 4);
    TankNew(other, tank, 9);
    TankNew(fleet, tank, 2);
    TankNew(-3, tank, 5); // on a planet, not carried
    EXPECT_EQ(fleet_design_lines(fleet),
              (std::vector<std::string>{"Scout (3)", "Cruiser (1)", "Trooper (4)", "Tank (2)"}));
    // A number past the last fleet gives an empty list, so a caller needs no check of its own.
    EXPECT_TRUE(fleet_design_lines(FleetCount + 1).empty());
}

// The percentage is the finished part of the build time: 200 with 150 left is 50 / 200 = 25%. A
// 15-letter name with " - 70%" needs 21 characters, so the spaces go and 19 remain. With 17
// letters even the bare dash makes 21, so the dash goes too; the name itself stays whole.
TEST_F(InfoList, PlanetRowProductionShowsTheBusyLineAndShortensToNineteenCharacters)
{
    grow_design_arrays();
    const int frigate = named_design(1, "Frigate", 200), walker = named_design(1, "Walker", 50),
              long_name = named_design(1, "Dreadnought Mk2", 100), longer = named_design(1, "Dreadnought Mk II", 100),
              longest = named_design(1, "Dreadnought Mark II", 100), instant = named_design(1, "Instant", 0);
    BolygoTipus& b = Bolygok[2];
    b.pTulaj = 1;
    struct Case {
        // Index 0 of terv and ido is the ship line, index 1 the unit line. The step matters only
        // when both are busy: even shows the ship, odd the unit. A build time of 0 shows 100%
        // instead of dividing by it, and a design number of -1 gives an empty text.
        int ship, unit, ship_left, unit_left, step;
        const char* shown;
    } cases[] = {
        {0, 0, 0, 0, 0, ""},
        {frigate, 0, 150, 0, 1, "Frigate - 25%"},
        {0, walker, 0, 10, 0, "Walker - 80%"},
        {frigate, walker, 150, 10, 0, "Frigate - 25%"}, // both busy: they take turns
        {frigate, walker, 150, 10, 1, "Walker - 80%"},
        {long_name, 0, 30, 0, 0, "Dreadnought Mk2-70%"},
        {longer, 0, 30, 0, 0, "Dreadnought Mk II70%"},
        {longest, 0, 30, 0, 0, "Dreadnought Mark II70%"},
        {instant, 0, 30, 0, 0, "Instant - 100%"},
        {-1, 0, 30, 0, 0, ""},
        {99, 0, 30, 0, 0, ""}, // no such design
    };
    for (const Case& c : cases) {
        b.gyartas.terv[0][0] = static_cast<int16_t>(c.ship);
        b.gyartas.terv[1][0] = static_cast<int16_t>(c.unit);
        b.gyartas.ido[0] = c.ship_left;
        b.gyartas.ido[1] = c.unit_left;
        EXPECT_EQ(info_production_line_text(b, c.step), c.shown) << c.ship << " " << c.unit << " step " << c.step;
    }
}

// The text function remembers the planet, the slot and the time of the last change between calls,
// so the order of the calls and the clock steps below matter.
TEST_F(InfoList, PlanetDetailsSpecialInformationMovesToTheNextSlotInUseAndRestartsForAnotherPlanet)
{
    clear_info_strings();
    info_strings[1] = {3130, 0, "Rich soil"};
    info_strings[2] = {8002, 0, "Old ruins"};
    // Entry 0 is left unused, so the count is 3 for two texts. The numbers 3130 and 8002 link a
    // planet's slots to these entries.
    info_string_count = 3;
    Bolygok[4].pSpecials[1] = 3130;
    Bolygok[4].pSpecials[4] = 8002;
    Bolygok[5].pSpecials[1] = 8002;
    Bolygok[5].pSpecials[4] = 3130;
    info_screen.cycle_clock = 1000;
    EXPECT_EQ(info_special_info_text(4), "Rich soil");
    // The text changes after 150 ticks: at 1149 it still stands, at 1150 it moves on.
    info_screen.cycle_clock += 149;
    EXPECT_EQ(info_special_info_text(4), "Rich soil");
    info_screen.cycle_clock += 1;
    EXPECT_EQ(info_special_info_text(4), "Old ruins") << "slots 2 and 3 are empty: skipped";
    info_screen.cycle_clock += 150;
    EXPECT_EQ(info_special_info_text(4), "Rich soil") << "cyclic";
    info_screen.cycle_clock += 150;
    EXPECT_EQ(info_special_info_text(4), "Old ruins");
    // Asked at the same clock value, 1450. Had slot 4 been carried over from planet 4, planet 5
    // would show "Rich soil"; its own slot 1 gives "Old ruins".
    EXPECT_EQ(info_special_info_text(5), "Old ruins") << "another planet starts at its slot 1";
    info_screen.cycle_clock += 150;
    EXPECT_EQ(info_special_info_text(5), "Rich soil");
    // SetUp leaves the info strings alone, so they are cleared here for the tests that follow.
    clear_info_strings();
}

namespace {

// The information screen's click zones, not only its drawing: the reserve slider only while the
// local empire is viewed (it moves that empire's money), the pop-up menus only in the details
// of a planet of its own, the list rows that hold a row, the chart buttons on the statistics
// page, the tabs of the empires met and alive.
TEST_F(InfoList, ZonesFollowTheViewedEmpireTheDetailsAndThePage)
{
    // The handlers must be registered before screen_handlers can return them; the test then calls
    // them as the shell would, through the table.
    register_info_screen();
    const ScreenHandlers* h = screen_handlers(SCREEN_INFO);
    ASSERT_TRUE(h && h->enter_zones && h->enter_update);
    // Empire 4 is alive but not met, and empire 5 is met but not alive. Each lacks one condition,
    // so only tabs 1 to 3 may be active.
    for (int e = 1; e <= 8; ++e) BirodalomEl[e] = e <= 4;
    BirodalomIsmeri[1][1] = BirodalomIsmeri[1][2] = BirodalomIsmeri[1][3] = 1;
    BirodalomIsmeri[1][5] = 1; // met, but no longer alive
    struct Case {
        const char* why;
        int viewed;
        uint8_t details, statistics;
        int selected_kind; // of the selected row
        int rows;
        bool reserve, menus, charts;
    } cases[] = {
        {"own empire, the list", 1, 0, 0, 0, 2, true, false, false},
        {"another empire, the list", 2, 0, 0, 0, 3, false, false, false},
        {"own planet's details", 1, 1, 0, 0, 2, true, true, false},
        {"own fleet's details", 1, 1, 0, 1, 2, true, false, false},
        {"another empire's planet's details", 3, 1, 0, 0, 2, false, false, false},
        {"own empire, the statistics page", 1, 0, 1, 0, 4, true, false, true},
    };
    for (const Case& c : cases) {
        info_viewed_empire = c.viewed;
        info_details_open = c.details;
        info_statistics_page = c.statistics;
        // All rows of a case share one kind, so the selected row 0 has it. Planet 1 has no owner
        // in the tables: whether the menus appear follows from the viewed empire and the row's
        // kind.
        info_rows.assign(static_cast<size_t>(c.rows), InfoListRow{c.selected_kind, 1});
        info_row_count = c.rows;
        info_selected_row = 0;
        info_list_offset = 0;
        // The zones are set up again for each case on top of those left by the previous one, so a
        // zone that no longer applies has to go off as well.
        h->enter_zones();
        h->enter_update();
        EXPECT_EQ(is_mouse_zone_enabled(INFO_ZONE_RESERVE), c.reserve) << c.why << ": the reserve slider";
        for (int z = INFO_ZONE_TAX; z <= INFO_ZONE_PRIORITY; ++z)
            EXPECT_EQ(is_mouse_zone_enabled(z), c.menus) << c.why << ": menu zone " << z;
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(is_mouse_zone_enabled(INFO_ZONE_CHART1 + k), c.charts) << c.why << ": chart button " << k;
        // With 2 rows only the first two row zones are active; open details switch all four off,
        // whatever the row count.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(is_mouse_zone_enabled(INFO_ZONE_ROW1 + k), !c.details && k < c.rows) << c.why << ": row " << k;
        EXPECT_EQ(is_mouse_zone_enabled(INFO_ZONE_DETAILS), c.details != 0) << c.why;
        for (int e = 1; e <= 8; ++e)
            EXPECT_EQ(is_mouse_zone_enabled(INFO_ZONE_TAB1 + e - 1), e <= 3) << c.why << ": tab " << e;
    }
    // The later tests share these globals, so the list, the page flags and the viewed empire go
    // back to an idle state.
    info_rows.clear();
    info_row_count = 0;
    info_details_open = info_statistics_page = 0;
    info_viewed_empire = 0;
}

} // namespace

namespace {

// The cycling line's index is one for all rows: a row that lists fewer problems than the index
// shows its morale instead of wrapping on its own.
TEST(InfoRows, TheProblemLineIndexIsSharedAndAShortRowShowsItsMorale)
{
    info_problem_line_index(0, 0, 0); // the cycle starts afresh
    struct Case {
        // The step counts up for the whole screen. problems_now belongs to the planet drawn at
        // that moment and decides when the cycle wraps; row_problems belongs to the row asked
        // about and decides only what that row shows.
        int step, problems_now, row_problems, shown;
        const char* why;
    };
    // The cases must run in this order, as the function keeps the step of its last wrap. At step 4
    // the index 4 exceeds 3 and wraps, so step 5 gives 5 - 4 = 1. At step 6 the index 2 exceeds 1
    // and wraps again, so step 7 gives 1.
    const Case cases[] = {
        {0, 3, 3, 0, "the morale first"},
        {1, 3, 3, 1, "the first problem"},
        {1, 3, 1, 1, "a row of one problem shows it too"},
        {2, 3, 3, 2, "the second"},
        {2, 3, 1, 0, "a row of one problem shows its morale, not its first problem again"},
        {3, 3, 3, 3, "the third"},
        {3, 3, 1, 0, "a row of one problem at the third: its morale"},
        {4, 3, 3, 0, "past the count of the row drawn then: back to the morale"},
        {5, 1, 1, 1, "moving on"},
        {6, 1, 1, 0, "wrapping at that row's count"},
        {7, 3, 3, 1, "counted on from the wrap, not from the cycle's start"},
        {0, 2, 2, 0, "a new current planet restarts the cycle"},
    };
    for (const Case& c : cases) EXPECT_EQ(info_problem_line_index(c.step, c.problems_now, c.row_problems), c.shown) << c.why;
}

} // namespace
