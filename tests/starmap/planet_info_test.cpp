// The planet close-up's information panel and the selection box: what the local empire may
// read of a planet (own, by satellite kind, as empire 7, in cheat mode) and of a fleet (by scan
// level), the lines that cycle with the game ticks, and the sell and upgrade rows of the
// designs and units views.
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "base/file.h"
#include "shell/main.h"
#include "base/screen_state.h"
#include "base/strtab.h"
#include "base/switches.h"
#include "base/vocab.h"
#include "starmap/planet_panel.h"
#include "starmap/scene.h"
#include "starmap/screen.h"
#include "starmap/starmap.h"
#include "story/story.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Positions in the checks below are written as offsets from these corners, which are passed to the
// drawing functions, so a text is found by its place in the layout.
constexpr int X = 320, Y = 34;   // the panel's corner
constexpr int BX = 50, BY = 424; // the box's corner

// Fixture over the game's global tables. SetUp builds a small world of three planets seen by
// empire 1, a test changes the fields it cares about, and the panel functions return their texts
// as a list with positions, colours and flags that is checked without drawing. Test-table loops
// call SetUp again between cases, so it has to rebuild whatever an earlier case changed.
class PlanetInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_fleet_tables();
        reset_unit_tables();
        reset_design_tables();
        std::memset(Bolygok, 0, sizeof Bolygok);
        std::memcpy(static_cast<void*>(saved_inventions), Talalmanyok, sizeof Talalmanyok);
        std::memset(static_cast<void*>(Talalmanyok), 0, sizeof Talalmanyok);
        // Entries 15 and 16 supply the words the selection box prints for satellite kinds 1 and 2
        // of a foreign planet; the table was zeroed just above, so they have to be named here.
        std::snprintf(Talalmanyok[15].name, sizeof Talalmanyok[15].name, "Satellite");
        std::snprintf(Talalmanyok[16].name, sizeof Talalmanyok[16].name, "Spy satellite");
        HanyBolygo = HanyBolygo2 = 3;
        EN = 1;
        cheat_mode = 0;
        multiplayer_game = 0;
        // Empires up to 14 get the race of their own number, so empire 1 is race 1 and empire 2 is
        // race 2; higher ones fall back to race 0. A test that needs the two numbers to differ
        // overrides this.
        for (int e = 0; e <= MAX_EMPIRES; ++e) PlayerFaj[e] = uint8_t(e <= 14 ? e : 0);
        current_screen = SCREEN_STARMAP;
        star_map_ui = StarMapUiState{};
        // At this zoom the planet panel is at full intensity. At 540 or below it would return no
        // texts on the star map, and the lookups by position would find nothing.
        StarmapZoom = 600;
        battle_hud_slide = 0;
        transition_tick_counter = 0;
        // The rotations remember the planet, slot and tick of the last read, so leftovers from an
        // earlier test would shift the first line shown.
        special_info_rotation = problem_rotation = InfoRotation{};
        AktPlanet = 1;
        AktFleet = 0;
        StarmapMode = 1;
        // Labels carry their own table index, "P13" for entry 13, so a check can tell which entry
        // was drawn and panel_labels can parse the number back out.
        for (int k = 1; k <= 18; ++k) TextTable[2][2][k] = "P" + std::to_string(k);
        for (int k = 1; k <= 13; ++k) TextTable[2][3][k] = "B" + std::to_string(k);
        // A planet's pSpecials hold the first number of such a record, not its place in the array:
        // a slot with 501 reads "Gold".
        info_strings[1] = InfoString{501, 1, "Gold"};
        info_strings[2] = InfoString{502, 1, "Ruins"};
        info_string_count = 3;
        // The planets start out foreign to empire 1, owned by empire 2 with race 2 on surface 3.
        // The morale of 650 reads as level 6, and the population line as 500 with a last change of
        // -12.
        for (int p = 1; p <= 3; ++p) {
            BolygoTipus& b = Bolygok[p];
            std::snprintf(b.pNev, sizeof b.pNev, "World %d", p);
            b.pTulaj = 2;
            b.pFaj = 2;
            b.pFelszin = 3;
            b.pLakossag = 500;
            b.pLakossagUtolsoValtozas = -12;
            b.pHangulat = 650;
        }
    }
    void TearDown() override
    {
        std::memcpy(static_cast<void*>(Talalmanyok), saved_inventions, sizeof Talalmanyok);
        clear_text_table();
        clear_info_strings();
        star_map_ui = initial_star_map_ui_state();
        cheat_mode = 0;
        transition_tick_counter = 0;
        special_info_rotation = problem_rotation = InfoRotation{};
        reset_fleet_tables();
        reset_unit_tables();
        reset_design_tables();
        std::memset(Bolygok, 0, sizeof Bolygok);
        AktPlanet = AktFleet = 0;
        StarmapMode = 1;
    }
    // Returns the design's index in the owner's own table, so the number means something only
    // together with that owner. The price is 100 unless the caller changes it afterwards.
    static int make_design(int owner, const char* name, int build_time)
    {
        const int d = new_design(owner, 0);
        TervTipus& t = Tervek[owner][d];
        std::snprintf(t.tNev, sizeof t.tNev, "%s", name);
        t.tGyartasIdo = build_time;
        t.tAr = 100;
        return d;
    }
    // Planet 1 afresh, of `owner`, with the local empire's satellite of that kind there.
    BolygoTipus& seen_by(int local, bool cheat, int owner, int satellite)
    {
        // The reset must come first: SetUp sets EN back to 1, turns cheat mode off and clears the
        // satellites, so values assigned before it would be lost. The returned reference points
        // into Bolygok and can be edited further by the caller.
        SetUp();
        EN = local;
        cheat_mode = cheat;
        BolygoTipus& p = Bolygok[1];
        p.pTulaj = uint8_t(owner);
        p.pMuholdak[local] = uint8_t(satellite);
        return p;
    }
    static InventionRecord saved_inventions[INVENTIONS + 1];
};
InventionRecord PlanetInfo::saved_inventions[INVENTIONS + 1];

// The text-table labels ("P<n>") the panel draws in its label column, in order.
std::vector<int> panel_labels(const PanelTexts& panel)
{
    // The column test keeps out labels drawn further right, such as P9 at X + 140 and P18 at X +
    // 186, which is why those numbers are absent from the expected lists. The length test keeps a
    // lone "P" from reaching stoi, which throws when there is no number.
    std::vector<int> out;
    for (const PanelText& t : panel.texts)
        if (t.x == X + 10 && t.text.size() > 1 && t.text[0] == 'P') out.push_back(std::stoi(t.text.substr(1)));
    return out;
}

// Matches the exact position and gives the first text there, or null. The pointer refers into the
// panel's own list, so the panel must outlive it; with a temporary panel, use the result within
// the same expression.
const PanelText* text_at(const PanelTexts& panel, int x, int y)
{
    for (const PanelText& t : panel.texts)
        if (t.x == x && t.y == y) return &t;
    return nullptr;
}

// Compares the whole text, so entry 1 does not match "P15", and looks in every column, so labels
// outside the left one are found too.
const PanelText* label(const PanelTexts& panel, int entry)
{
    for (const PanelText& t : panel.texts)
        if (t.text == "P" + std::to_string(entry)) return &t;
    return nullptr;
}

// The value drawn beside a label of the panel, or "" when none.
std::string value_of(const PanelTexts& panel, int entry)
{
    // The value shares its label's y and stands 68 to the right of the label column. A missing
    // label and a missing value both give "", so where the difference matters the checks go
    // through label or text_at. The string is a copy and may outlive the panel.
    const PanelText* l = label(panel, entry);
    const PanelText* v = l ? text_at(panel, X + 78, l->y) : nullptr;
    return v ? v->text : std::string();
}

// The texts of the selection box at (BX, BY), by their y offset from BY and x.
std::vector<std::string> box_lines(const PanelTexts& box, int x_offset = 0)
{
    // One slot per y offset from 0 to 49; an offset with no text stays "". The x must match
    // exactly: offset 0 is the main text column, -42 the symbols and -32 the growth figure. A
    // later text at the same place replaces an earlier one.
    std::vector<std::string> out(50);
    for (const PanelText& t : box.texts)
        if (t.x == BX + x_offset && t.y - BY >= 0 && t.y - BY < 50) out[size_t(t.y - BY)] = t.text;
    return out;
}

// Runs one planet through the combinations of owner, satellite, viewer and cheat mode, and checks
// which rows appear, where they stand and which values carry figures in brackets.
TEST_F(PlanetInfo, PanelRowsFollowOwnershipSatelliteAndCheatMode)
{
    struct Case {
        const char* why;
        int owner, satellite, local;
        bool cheat;
        std::vector<int> labels;
        bool figures; // production capacity and suitability
    };
    // The two full lists differ by 15, 16 and 17, the labels of the settings, which cheat mode
    // does not open on a foreign planet.
    const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 14, 15, 16, 17};
    const std::vector<int> read_all = {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 14};
    const Case cases[] = {
        {"own planet: every row and the settings", 1, 0, 1, false, all, true},
        {"foreign, no satellite", 2, 0, 1, false, {1, 2, 3, 4, 13}, false},
        {"foreign, satellite: population", 2, 1, 1, false, {1, 2, 3, 4, 5, 13}, true},
        {"foreign, spy satellite: ground units", 2, 2, 1, false, {1, 2, 3, 4, 5, 12, 13}, true},
        {"empire 7 counts as having a satellite", 2, 0, 7, false, {1, 2, 3, 4, 5, 13}, true},
        {"empire 7 with a spy satellite", 2, 2, 7, false, {1, 2, 3, 4, 5, 12, 13}, true},
        {"cheat mode reads everything but opens no settings", 2, 0, 1, true, read_all, true},
        {"unowned: no owner row", 0, 0, 1, false, {1, 2, 4, 13}, false},
        {"unowned, spy satellite: figures but no people", 0, 2, 1, false, {1, 2, 4, 13}, true},
        {"unowned in cheat mode", 0, 0, 1, true, {1, 2, 4, 13}, true},
    };
    for (const Case& c : cases) {
        BolygoTipus& p = seen_by(c.local, c.cheat, c.owner, c.satellite);
        // Every case gets a problem, so a missing problem line shows that the viewer may not read
        // it and not that there was none. The ranking has to run after the problem is written and
        // before the panel is built.
        p.pProblemak[4] = 200000;
        rank_planet_problems();
        const PanelTexts panel = planet_info_panel_texts(X, Y);
        EXPECT_EQ(panel_labels(panel), c.labels) << c.why;
        const std::string surface = value_of(panel, 2), race = value_of(panel, 4);
        // rfind with position 0 is a starts-with test. The surface name is expected in every case;
        // the bracketed capacity after it only when the viewer has the figures.
        EXPECT_EQ(surface.rfind(planet_kind_names[3], 0), 0u) << c.why;
        EXPECT_EQ(surface.find(" (") != std::string::npos, c.figures) << c.why << ": " << surface;
        EXPECT_EQ(race.find('(') != std::string::npos, c.figures) << c.why << ": " << race;
        // The race stays 2 whoever owns the planet, since seen_by changes the owner alone. An
        // unowned planet leaves the race name out, so with a spy satellite the value begins with
        // the bracket.
        EXPECT_EQ(race.rfind(race_names[2], 0) == 0, c.owner != 0) << c.why << ": " << race;
        // Rows follow one another 16 apart, the problems line 2 lower.
        const std::vector<int> labels = panel_labels(panel);
        // Hidden rows leave no gap: a foreign planet without a satellite has labels 1, 2, 3, 4, 13
        // at Y + 10, 26, 42, 58 and 74. The loop stops after label 14 because the settings stand
        // at fixed heights.
        for (size_t k = 0; k < labels.size() && labels[k] <= 14; ++k)
            EXPECT_EQ(label(panel, labels[k])->y, Y + 10 + 16 * int(k)) << c.why << " label " << labels[k];
        // When label 14 is shown it follows 13 by 16, and the first problem is 2 lower still,
        // hence 18. Measuring from label 13 also works in the cases where 14 is not drawn.
        EXPECT_EQ(text_at(panel, X + 86, label(panel, 13)->y + 18) != nullptr,
                  c.owner != 0 && (c.owner == c.local || c.cheat))
            << c.why;
        // Four signs are a minus and a plus for two of the three settings, tax and priority; the
        // economy row has none.
        const int settings = int(std::count_if(panel.texts.begin(), panel.texts.end(),
                                               [](const PanelText& t) { return t.text == "+" || t.text == "-"; }));
        EXPECT_EQ(settings, c.owner == c.local ? 4 : 0) << c.why;
    }
}

TEST_F(PlanetInfo, OwnPlanetValuesColoursAndSettings)
{
    BolygoTipus& p = Bolygok[1];
    p.pTulaj = 1;
    p.pFaj = 1;
    // Demand of 400 is below the population of 500, while the energy demand of 20 is above the
    // production of 10. One row thus shows the met colour 33 and the other the shortage colour 6.
    p.pEmberIgeny = 400;
    p.pAramTermeles = 10;
    p.pAramIgeny = 20;
    p.pOldTax = 321;
    p.pTankCount = 7;
    p.pAdo = 3;
    p.pAutoBuild = 5;
    p.pPrioritas = 2;
    // Problem values are shown divided by 10000: 250000 reads as 25 and 480000 as 48. The ranking
    // puts the 48 of entry 2 ahead of the 25 of entry 6.
    p.pProblemak[6] = 250000;
    p.pProblemak[2] = 480000;
    rank_planet_problems();
    const PanelTexts panel = planet_info_panel_texts(X, Y);
    EXPECT_EQ(value_of(panel, 1), "World 1");
    EXPECT_EQ(text_at(panel, X + 78, Y + 10)->colour, 3) << "the name stands out";
    EXPECT_EQ(value_of(panel, 2), planet_kind_names[3] + " (" + std::to_string(planet_production_capacity(1)) + "% " +
                                      production_text + ")");
    EXPECT_EQ(value_of(panel, 4),
              race_names[1] + " (" + std::to_string(RaceClassSuitability[1][3]) + "% " + pop_grow_text + ")");
    // The literal is split because a hex escape takes in every hex digit that follows; written in
    // one piece, the digits of 500 would become part of the escape. The same goes for the two
    // split literals below.
    EXPECT_EQ(value_of(panel, 5), "\x01"
                                  "500 (-12)");
    EXPECT_EQ(value_of(panel, 6), morale_level_names[6]);
    EXPECT_EQ(value_of(panel, 7), "$321");
    EXPECT_EQ(value_of(panel, 12), "7");
    // Workers meet the demand, energy does not.
    const int workers = label(panel, 8)->y, energy = label(panel, 10)->y;
    EXPECT_EQ(text_at(panel, X + 78, workers)->colour, 33);
    EXPECT_EQ(text_at(panel, X + 208, workers)->text, "\x01"
                                                      "400");
    EXPECT_EQ(text_at(panel, X + 208, workers)->colour, 33);
    EXPECT_EQ(text_at(panel, X + 140, workers)->text, "P9");
    EXPECT_EQ(text_at(panel, X + 78, energy)->text, "\x02"
                                                    "10");
    EXPECT_EQ(text_at(panel, X + 78, energy)->colour, 6);
    EXPECT_EQ(text_at(panel, X + 208, energy)->colour, 6);
    // The worst problem first, one line of 12 each.
    const int problems = label(panel, 14)->y + 2;
    // A problem line is drawn in three pieces on one height: the number at X + 86, the percent
    // sign at X + 99 and the reason at X + 112.
    EXPECT_EQ(text_at(panel, X + 86, problems)->text, "48");
    EXPECT_EQ(text_at(panel, X + 112, problems)->text, morale_reason_names[2]);
    EXPECT_EQ(text_at(panel, X + 86, problems + 12)->text, "25");
    EXPECT_EQ(text_at(panel, X + 112, problems + 12)->text, morale_reason_names[6]);
    EXPECT_EQ(text_at(panel, X + 99, problems + 12)->text, "%");
    // The settings at their fixed rows.
    EXPECT_EQ(text_at(panel, X + 10, Y + 260)->text, "P15");
    EXPECT_EQ(text_at(panel, X + 82, Y + 260)->text, tax_level_names[3]);
    EXPECT_EQ(text_at(panel, X + 82, Y + 282)->text, autobuild_list_names[5]);
    EXPECT_EQ(text_at(panel, X + 82, Y + 304)->text, autobuild_priority_names[2]);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(text_at(panel, X + 186, Y + 260 + 22 * k)->text, "P18");
    EXPECT_EQ(text_at(panel, X + 254, Y + 258)->text, "+");
    EXPECT_EQ(text_at(panel, X + 254, Y + 280), nullptr) << "the economy has no -/+";
    EXPECT_EQ(text_at(panel, X + 228, Y + 302)->text, "-");
    // Values out of the lists' range name nothing rather than reading past them.
    p.pAdo = 200;
    p.pFelszin = 77;
    const PanelTexts odd = planet_info_panel_texts(X, Y);
    EXPECT_EQ(text_at(odd, X + 82, Y + 260)->text, "");
    EXPECT_EQ(value_of(odd, 2).rfind(" (", 0), 0u);
}

TEST_F(PlanetInfo, AnEmptyPlanetTellsHowTheLocalRaceWouldGrow)
{
    // Empire 1 of race 3, a desert planet whose last people were of race 2.
    PlayerFaj[1] = 3;
    Bolygok[1].pTulaj = 0;
    Bolygok[1].pMuholdak[1] = 1;
    const std::string growth = std::to_string(RaceClassSuitability[3][3]) + "%";
    EXPECT_EQ(value_of(planet_info_panel_texts(X, Y), 4), "(" + growth + " " + pop_grow_text + ")");
    EXPECT_EQ(box_lines(selection_info_texts(BX, BY, 0), -32)[43], growth);
    // With an owner again, the figure is for the planet's own race 2 on surface 3 and no longer
    // for the local race.
    Bolygok[1].pTulaj = 2;
    EXPECT_EQ(box_lines(selection_info_texts(BX, BY, 0), -32)[43], std::to_string(RaceClassSuitability[2][3]) + "%");
}

// The panel appears above a threshold of 540, or the return zoom if that is higher, and is full at
// 600. The expected values grow with the square of the way covered: 570 is half way from 540 to
// 600, and 20 + 80 * 0.5 * 0.5 = 40. From a threshold of 580, zoom 590 is half way and gives 40
// too.
TEST_F(PlanetInfo, PanelFadesInWithTheZoom)
{
    struct Case {
        const char* why;
        float return_zoom, zoom;
        int screen;
        int intensity; // -1: not drawn
    };
    const Case cases[] = {
        {"at the threshold: hidden", 500, 540, SCREEN_STARMAP, -1},
        {"half way: 20 + 80 / 4", 500, 570, SCREEN_STARMAP, 40},
        {"at 600: full", 500, 600, SCREEN_STARMAP, 100},
        {"a higher return zoom is the threshold", 580, 570, SCREEN_STARMAP, -1},
        {"a higher return zoom, half way", 580, 590, SCREEN_STARMAP, 40},
        {"the colony screen: always full", 500, 100, SCREEN_COLONY, 100},
    };
    for (const Case& c : cases) {
        star_map_ui.close_up_return_zoom = c.return_zoom;
        StarmapZoom = c.zoom;
        current_screen = c.screen;
        const PanelTexts panel = planet_info_panel_texts(X, Y);
        if (c.intensity < 0) {
            EXPECT_TRUE(panel.texts.empty()) << c.why;
        } else {
            EXPECT_FALSE(panel.texts.empty()) << c.why;
            EXPECT_EQ(panel.intensity, c.intensity) << c.why;
        }
    }
}

// Reading the panel moves the rotation on, so the calls depend on their order and on the ticks
// since the last move. The first read starts at slot 1 even though it is empty; after that empty
// slots are skipped, from 2 to 4 and back to 2.
TEST_F(PlanetInfo, SpecialInfoCyclesThroughFilledSlotsEveryThirtyTicks)
{
    Bolygok[1].pSpecials[2] = 501;
    Bolygok[1].pSpecials[4] = 502;
    // Planet 2 has the same specials, so a different line after the switch comes from the rotation
    // starting over and not from the data.
    Bolygok[2] = Bolygok[1];
    auto shown = [](int tick) {
        transition_tick_counter = tick;
        return value_of(planet_info_panel_texts(X, Y), 13);
    };
    EXPECT_EQ(shown(100), "") << "slot 1 is empty";
    EXPECT_EQ(shown(129), "");
    EXPECT_EQ(shown(130), "Gold");
    EXPECT_EQ(shown(160), "Ruins");
    EXPECT_EQ(shown(190), "Gold") << "wraps past slot 5";
    AktPlanet = 2;
    EXPECT_EQ(shown(195), "") << "another planet starts at slot 1";
    // The rotation began at tick 195 on slot 1. By 255 two periods of 30 have passed: the first
    // moves to slot 2, the second past the empty slot 3 to slot 4. The next move is due at 285.
    EXPECT_EQ(shown(255), "Ruins") << "a jump of two periods moves two slots";
    EXPECT_EQ(shown(284), "Ruins");
    EXPECT_EQ(shown(285), "Gold");
    EXPECT_EQ(special_info_rotation.current, 2);
    AktPlanet = 3; // no special info at all: the rotation stays
    EXPECT_EQ(shown(300), "");
    EXPECT_EQ(shown(400), "");
    EXPECT_EQ(special_info_rotation.current, 1);
    EXPECT_EQ(label(planet_info_panel_texts(X, Y), 13)->y, Y + 10 + 16 * 4) << "the label is always drawn";
}

// The box applies the panel's rules of sight in less space: its line at 33 holds either the morale
// and problems or, on a planet whose inner affairs are hidden, the name of the satellite that
// gives the view.
TEST_F(PlanetInfo, SelectionBoxOfAPlanetFollowsTheSameSight)
{
    struct Case {
        const char* why;
        int owner, satellite, local;
        bool cheat;
        bool figures;
        const char* satellite_name; // line y + 33 of a foreign planet
        bool people, problem_and_production;
    };
    const Case cases[] = {
        {"own planet", 1, 0, 1, false, true, "", true, true},
        {"foreign, no satellite", 2, 0, 1, false, false, "", false, false},
        {"foreign, satellite", 2, 1, 1, false, true, "Satellite", true, false},
        {"foreign, spy satellite", 2, 2, 1, false, true, "Spy satellite", true, false},
        {"empire 7 without a satellite", 2, 0, 7, false, true, "Satellite", true, false},
        {"cheat mode on a foreign planet", 2, 0, 1, true, true, "", true, true},
        {"unowned", 0, 0, 1, false, false, "", false, false},
        {"unowned, spy satellite", 0, 2, 1, false, true, "Spy satellite", false, false},
        {"unowned in cheat mode: no owner, no problems", 0, 0, 1, true, true, "", false, false},
    };
    for (const Case& c : cases) {
        BolygoTipus& p = seen_by(c.local, c.cheat, c.owner, c.satellite);
        // The designs come after seen_by, which empties the design tables. Both empires get one
        // because the planet's owner varies and the production line names only an index; the
        // assertion makes sure that index means "Corvette" for either owner.
        const int corvette = make_design(1, "Corvette", 200);
        ASSERT_EQ(make_design(2, "Corvette", 200), corvette);
        p.gyartas.terv[0][0] = int16_t(corvette);
        // 50 of 200 left to build means 150 done, the 75% expected in the production line.
        p.gyartas.ido[0] = 50;
        const PanelTexts box = selection_info_texts(BX, BY, 0);
        const std::vector<std::string> lines = box_lines(box), symbols = box_lines(box, -42);
        EXPECT_EQ(lines[3], "World 1") << c.why;
        EXPECT_EQ(lines[15], empire_names[c.owner]) << c.why;
        EXPECT_EQ(symbols[3], c.figures ? "\x03:" : "") << c.why;
        EXPECT_EQ(symbols[42], c.figures ? "\x01:" : "") << c.why;
        EXPECT_EQ(lines[24], c.people ? "B1: 500 (-12)" : "") << c.why;
        const std::string morale = "B2: " + morale_level_names[6];
        EXPECT_EQ(lines[33], c.problem_and_production ? morale : std::string(c.satellite_name)) << c.why;
        EXPECT_EQ(lines[42], c.problem_and_production ? "Corvette - 75%" : "") << c.why;
    }
}

// The last argument lifts the box's texts: flags go from 12 to 13 and the texts move down by 1,
// except the first one, which keeps its place. The size assertion guards the indexing into both
// lists.
TEST_F(PlanetInfo, SelectionBoxFlagsAndFade)
{
    Bolygok[1].pTulaj = 1;
    const PanelTexts flat = selection_info_texts(BX, BY, 0);
    const PanelTexts lifted = selection_info_texts(BX, BY, 1);
    ASSERT_EQ(flat.texts.size(), lifted.texts.size());
    for (size_t k = 0; k < flat.texts.size(); ++k) {
        EXPECT_EQ(flat.texts[k].flags, 12);
        EXPECT_EQ(lifted.texts[k].flags, 13);
        EXPECT_EQ(lifted.texts[k].y - flat.texts[k].y, k == 0 ? 0 : 1) << flat.texts[k].text;
    }
    // The fade takes the slide off the full intensity: 100 * (1 - 0.25) = 75.
    battle_hud_slide = 0.25f;
    EXPECT_EQ(selection_info_texts(BX, BY, 0).intensity, 75);
}

// The line has one place for the morale followed by the ranked problems, and moves on every 30
// ticks. From tick 10 the moves fall on 40, 70 and 100, where it is back at the morale; the jump
// to 160 is two periods and lands on the second problem.
TEST_F(PlanetInfo, ProblemLineCyclesThroughMoraleAndRankedProblems)
{
    for (int p : {1, 2}) {
        Bolygok[p].pTulaj = 1;
        Bolygok[p].pProblemak[3] = 300000;
        Bolygok[p].pProblemak[5] = 200000;
    }
    const std::string morale = "B2: " + morale_level_names[6];
    auto shown = [](int tick) {
        transition_tick_counter = tick;
        // Ranking again before each read lets the box see problem values changed between calls, as
        // when planet 2 loses its problems below.
        rank_planet_problems();
        return box_lines(selection_info_texts(BX, BY, 0))[33];
    };
    EXPECT_EQ(shown(10), morale);
    EXPECT_EQ(shown(39), morale);
    EXPECT_EQ(shown(40), "30% " + morale_reason_names[3]);
    EXPECT_EQ(shown(70), "20% " + morale_reason_names[5]);
    EXPECT_EQ(shown(100), morale) << "wraps after the last problem";
    EXPECT_EQ(shown(160), "20% " + morale_reason_names[5]) << "two periods at once move two";
    AktPlanet = 2;
    EXPECT_EQ(shown(170), morale) << "a new planet starts at its morale";
    Bolygok[2].pProblemak[3] = Bolygok[2].pProblemak[5] = 0;
    EXPECT_EQ(shown(260), morale) << "without problems the line stays on the morale";
}

// The text loses its separator step by step as the name grows. "Heavy Cruiser - 75%" has 19
// characters and stays whole; one letter more would make 20, so the spaces go. With the 19 letters
// of "Heavy Cruiser Mk II" the dash goes as well.
TEST_F(PlanetInfo, ProductionLineTakesTurnsAndShortensItsText)
{
    BolygoTipus& p = Bolygok[1];
    p.pTulaj = 1;
    struct Case {
        const char* name;
        int time_left;
        const char* text;
    };
    const Case cases[] = {
        {"Corvette", 50, "Corvette - 75%"},           {"Heavy Cruiser", 50, "Heavy Cruiser - 75%"},
        {"Heavy Cruisers", 50, "Heavy Cruisers-75%"}, {"Heavy Cruiser Mk II", 0, "Heavy Cruiser Mk II100%"},
        {"Corvette", 200, "Corvette - 0%"},
    };
    for (const Case& c : cases) {
        reset_design_tables();
        p.gyartas.terv[0][0] = int16_t(make_design(1, c.name, 200));
        p.gyartas.ido[0] = c.time_left;
        EXPECT_EQ(box_lines(selection_info_texts(BX, BY, 0))[42], c.text);
    }
    reset_design_tables();
    p.gyartas.terv[0][0] = int16_t(make_design(1, "Corvette", 200));
    // A build time of 0 leaves nothing to divide by, so the line has to count as finished and read
    // 100%.
    p.gyartas.terv[1][0] = int16_t(make_design(1, "Tank", 0));
    p.gyartas.ido[0] = 50;
    auto line_at = [](int tick) {
        transition_tick_counter = tick;
        return box_lines(selection_info_texts(BX, BY, 0))[42];
    };
    EXPECT_EQ(line_at(0), "Tank - 100%") << "both lines: the ground units first; no build time is done";
    EXPECT_EQ(line_at(30), "Corvette - 75%");
    EXPECT_EQ(line_at(60), "Tank - 100%");
    // Clearing a slot's first design takes that line out of the turns: tick 30, which showed the
    // Corvette a moment ago, now shows the Tank.
    p.gyartas.terv[0][0] = 0;
    EXPECT_EQ(line_at(30), "Tank - 100%") << "only the ground unit line";
    p.gyartas.terv[1][0] = 0;
    EXPECT_EQ(line_at(30), "");
}

// Adds an own and a foreign fleet to the planet fixture and turns the selection box to fleets with
// StarmapMode 2. The fleets are created after the base SetUp, which empties the fleet tables.
class FleetBox : public PlanetInfo {
protected:
    void SetUp() override
    {
        PlanetInfo::SetUp();
        StarmapMode = 2;
        fleet = create_fleet("Vanguard", 1, 0, 100, 100, 0);
        other = create_fleet("Raiders", 2, 0, 300, 100, 0);
        AktFleet = fleet;
        FleetRecord& f = Flottak[fleet];
        // fShips includes the fighters, so 7 with 2 fighters is shown as 5 ships and 2 fighters.
        // The speed is shown times 100 and rounded: 0.125 gives 12.5 and reads 13.
        f.fShips = 7;
        f.fFighters = 2;
        f.fGroundUnits = 3;
        f.fGroundCapacity = 10;
        f.fSebesseg = 0.125f;
        for (int k = 1; k <= 12; ++k) TextTable[2][3][k] = "B" + std::to_string(k);
    }
    // Marks inventions 33 to 36 as developed up to the given level for the local empire and the
    // rest as merely available; level 2 develops 33 and 34, level 0 none. EN must be set before
    // the call.
    void scan_level(int level)
    {
        for (int j = 1; j <= 4; ++j)
            Talalmanyok[32 + j].rProjectAllapot[EN] = uint8_t(j <= level ? STATE_DEVELOPED : STATE_AVAILABLE);
    }
    int fleet = 0, other = 0;
};

TEST_F(FleetBox, LinesFollowOwnershipScanLevelAndKind)
{
    struct Case {
        const char* why;
        int owner, level;
        bool cheat;
        uint8_t flags;
        bool order, units, speed;
        int colour, name_colour;
    };
    const Case cases[] = {
        {"own fleet", 1, 0, false, 0, true, true, true, 33, 3},
        {"foreign, scan level 1", 2, 1, false, 0, false, false, false, 33, 3},
        {"foreign, scan level 2: units", 2, 2, false, 0, false, true, false, 33, 3},
        {"foreign, scan level 3: speed", 2, 3, false, 0, false, true, true, 33, 3},
        {"foreign in cheat mode", 2, 0, true, 0, true, true, true, 33, 3},
        {"meteor: speed but no units", 1, 0, false, fMeteor, true, false, true, 1, 1},
        {"wormhole: neither", 1, 0, false, fWormhole, true, false, false, 6, 6},
        {"wormhole and meteor: a wormhole", 2, 4, false, fWormhole | fMeteor, false, false, false, 6, 6},
    };
    for (const Case& c : cases) {
        // Rebuilds both fleets and refreshes their indices, so the reference to the fleet is taken
        // afterwards. It also clears cheat mode and the inventions, which is why those are set
        // after it.
        SetUp();
        cheat_mode = c.cheat;
        scan_level(c.level);
        FleetRecord& f = Flottak[fleet];
        f.fTulaj = uint8_t(c.owner);
        f.display_flags = c.flags;
        const PanelTexts box = selection_info_texts(BX, BY, 0);
        const std::vector<std::string> lines = box_lines(box);
        EXPECT_EQ(lines[3], "Vanguard") << c.why;
        EXPECT_EQ(lines[15], empire_names[c.owner]) << c.why;
        EXPECT_EQ(lines[24], c.order ? "B3" : "") << c.why;
        EXPECT_EQ(lines[33], c.units ? "B7:5 B8:2 B9:3/10" : "") << c.why;
        EXPECT_EQ(lines[42], c.speed ? "B13: 13" : "") << c.why;
        // The name at offset 3 has a colour of its own; the other texts share one. For meteors and
        // wormholes the two are the same, and the wormhole's wins when both flags are set.
        for (const PanelText& t : box.texts) EXPECT_EQ(t.colour, t.y == BY + 3 ? c.name_colour : c.colour) << c.why;
    }
}

TEST_F(FleetBox, OrderAndUnitTexts)
{
    FleetRecord& f = Flottak[fleet];
    auto line = [](int offset) { return box_lines(selection_info_texts(BX, BY, 0))[size_t(offset)]; };
    struct Case {
        int move, target_kind;
        float target;
        const char* text;
    };
    // Move type 1 gives B5 and type 2 gives B6 before the target; type 0 reads B3 and ignores it.
    // Target kind 0 is B4, kind 1 a planet number and kind 2 a fleet index, both kept in the float
    // fCelX: 2.7 is cut to planet 2. Numbers outside the table, 999 and -4, leave the name empty.
    const Case cases[] = {
        {1, 0, 0, "B5:B4"}, {1, 1, 2.7f, "B5:World 2"}, {2, 2, float(other), "B6:Raiders"},
        {2, 1, 999, "B6:"}, {1, 2, -4, "B5:"},          {0, 1, 2, "B3"},
    };
    for (const Case& c : cases) {
        f.fMozgasTipus = int16_t(c.move);
        f.fCelTipus = int16_t(c.target_kind);
        f.fCelX = c.target;
        EXPECT_EQ(line(24), c.text) << c.move << "/" << c.target_kind << "/" << c.target;
    }
    // With these labels the line would be "Ships:5 Fighters:2 Troops:3/10", 30 characters, so
    // entries 10 to 12 take over as short labels.
    TextTable[2][3][7] = "Ships";
    TextTable[2][3][8] = "Fighters";
    TextTable[2][3][9] = "Troops";
    TextTable[2][3][10] = "S";
    TextTable[2][3][11] = "F";
    TextTable[2][3][12] = "T";
    EXPECT_EQ(line(33), "S:5 F:2 T:3/10") << "the long labels do not fit";
    // The total includes the fighters, so twice 12345 leaves 12345 other ships. Even with short
    // labels the line would have 28 characters, and dropping the capacity brings it to 22.
    f.fShips = 12345 + 12345;
    f.fFighters = 12345;
    f.fGroundUnits = 1234;
    f.fGroundCapacity = 12345;
    EXPECT_EQ(line(33), "S:12345 F:12345 T:1234") << "nor the capacity";
    TextTable[2][3][7] = "Sh";
    TextTable[2][3][8] = "Fi";
    TextTable[2][3][9] = "Tr";
    f.fShips = 3, f.fFighters = 1, f.fGroundUnits = 0, f.fGroundCapacity = 4;
    EXPECT_EQ(line(33), "Sh:2 Fi:1 Tr:0/4");
}

// ---- the action rows of the designs and units views ----

class ActionRows : public PlanetInfo {
protected:
    void SetUp() override
    {
        PlanetInfo::SetUp();
        empire_money[1] = EmpireMoney{};
        Bolygok[1].pTulaj = 1;
        old = make_design(1, "Old", 10);
        successor = make_design(1, "New", 10);
        Tervek[1][old].tUpgradeMire = successor;
        Tervek[1][old].tAr = 100;
        Tervek[1][old].tMaxTank = 2;
        Tervek[1][successor].tAr = 160;
        fleet = create_fleet("Vanguard", 1, 0, 100, 100, 0);
        for (int k = 0; k < 3; ++k) add_ship_entry(fleet, old);
        add_ship_entry(fleet, successor);
        add_units_to_entry(-1, old, 5);
        AktFleet = fleet;
        // The groups are built from the fleet's ships, so this follows the adding. The loop looks
        // up the old design's group because the order of the groups is not assumed.
        build_fleet_design_groups();
        for (int i = 0; i < fleet_design_group_count; ++i)
            if (fleet_design_groups[i].design == old) fleet_designs_selected = i;
        unit_list_selected = 0;
        star_map_ui.fleet_designs_open = true;
        // Known words replace the loaded ones so that the row widths can be counted in characters;
        // TearDown puts the saved ones back.
        std::copy(sell_upgrade_texts, sell_upgrade_texts + 4, saved_texts);
        sell_upgrade_texts[0] = "Sell: ";
        sell_upgrade_texts[1] = "Upgrade: ";
        sell_upgrade_texts[2] = "Too poor: ";
        sell_upgrade_texts[3] = "No room";
        TextTable[2][4][7] = "A story unit";
    }
    void TearDown() override
    {
        free_fleet_design_groups();
        fleet_designs_selected = 0;
        unit_list_selected = 0;
        empire_money[1] = EmpireMoney{};
        std::copy(saved_texts, saved_texts + 4, sell_upgrade_texts);
        PlanetInfo::TearDown();
    }
    void money(double amount) { empire_money[1].money_balance = amount; }
    int old = 0, successor = 0, fleet = 0;
    std::string saved_texts[4];
};

TEST_F(ActionRows, FleetRowsSellUpgradeAndTheirWidth)
{
    // Exactly the room the three old ships bring, 3 * 2, so a single carried unit is enough to
    // block the sale.
    Flottak[fleet].fGroundCapacity = 6;
    money(10000);
    // Three ships worth 100 each, refunded at half; rebuilt at 160: 2 * (480 - 300).
    EXPECT_EQ(format_production_item_text(1, 1, old), "Sell: 150");
    EXPECT_EQ(format_production_item_text(2, 1, old), "Upgrade: 360");
    EXPECT_TRUE(can_afford_item(1, 1, old));
    EXPECT_TRUE(can_afford_item(2, 1, old));
    // The result is the length of the longest row in characters: 12 for "Upgrade: 360" against 9
    // for "Sell: 150". It grows to 13 when the row turns into "Too poor: 360".
    EXPECT_EQ(count_production_options(), int(std::string("Upgrade: 360").size()));
    money(359);
    EXPECT_EQ(format_production_item_text(2, 1, old), "Too poor: 360");
    EXPECT_FALSE(can_afford_item(2, 1, old));
    EXPECT_EQ(count_production_options(), int(std::string("Too poor: 360").size()));
    money(360);
    EXPECT_TRUE(can_afford_item(2, 1, old)) << "exactly enough";
    // The ships' room (2 each, 6 in all) must stay free of carried units.
    Flottak[fleet].fGroundUnits = 1;
    EXPECT_EQ(format_production_item_text(1, 1, old), "No room");
    EXPECT_FALSE(can_afford_item(1, 1, old));
    // No successor: only the sell row, and the width is that row's.
    Tervek[1][old].tUpgradeMire = 0;
    Flottak[fleet].fGroundUnits = 0;
    EXPECT_EQ(format_production_item_text(2, 1, old), "");
    EXPECT_FALSE(can_afford_item(2, 1, old));
    EXPECT_EQ(count_production_options(), int(std::string("Sell: 150").size()));
    // A cheaper successor: the cost is 0 and always affordable.
    Tervek[1][old].tUpgradeMire = successor;
    // At price 50 the sum would be 2 * (150 - 300) = -300; it is held at 0, so an upgrade never
    // pays money out and a balance of 0 covers it.
    Tervek[1][successor].tAr = 50;
    money(0);
    EXPECT_EQ(format_production_item_text(2, 1, old), "Upgrade: 0");
    EXPECT_TRUE(can_afford_item(2, 1, old));
    // A story design is never sold for money: the story tells about it.
    Tervek[1][old].tStoryId = 1750;
    EXPECT_EQ(format_production_item_text(1, 1, old), get_story_design_text(1, old, 1));
    EXPECT_EQ(format_production_item_text(1, 1, 99), "") << "no such design";
    fleet_designs_selected = 40;
    EXPECT_EQ(count_production_options(), 0) << "nothing selected";
}

TEST_F(ActionRows, PlanetRowsCountTheSelectedEntry)
{
    // The open view decides which selection is counted and whether room matters, so the fleet view
    // is closed before the planet's is opened.
    star_map_ui.fleet_designs_open = false;
    star_map_ui.planet_units_open = true;
    money(10000);
    // Five units worth 100, refunded at half; rebuilt at 160: 2 * (800 - 500).
    EXPECT_EQ(format_design_item_text(1, 1, old), "Sell: 250");
    EXPECT_EQ(format_design_item_text(2, 1, old), "Upgrade: 600");
    EXPECT_TRUE(can_afford_item(1, 1, old)) << "a planet has no room to keep";
    EXPECT_EQ(collect_colony_items(), int(std::string("Upgrade: 600").size()));
    money(100);
    EXPECT_EQ(format_design_item_text(2, 1, old), "Too poor: 600");
    EXPECT_FALSE(can_afford_item(2, 1, old));
    Tervek[1][old].tStoryId = 1750;
    EXPECT_EQ(format_design_item_text(1, 1, old), "A story unit");
    // The longest row wins whichever it is: "Too poor: 600" has 13 characters and the story text
    // 12. Without a successor the upgrade row disappears and the story text sets the width.
    EXPECT_EQ(collect_colony_items(), int(std::string("Too poor: 600").size()));
    Tervek[1][old].tUpgradeMire = 0;
    EXPECT_EQ(collect_colony_items(), int(std::string("A story unit").size()));
    unit_list_selected = 1;
    EXPECT_EQ(collect_colony_items(), 0) << "no second entry";
}

} // namespace
