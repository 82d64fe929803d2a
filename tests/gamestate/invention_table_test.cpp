// The template invention table and what new-game set-up makes of it.
#include "colony/colony.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/calendar.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/invention_table.h"
#include "gamestate/money.h"
#include "gamestate/newgame.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"

#include "galaxy_cleanup.h"
#include "sample_folder.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const InventionRecord& T(int n) { return TemplateInventions[n]; }

// One expected row of the table. The arrays have four places because prerequisites and lab levels
// are counted from 1; place 0 is a filler that is not compared.
struct Shown {
    int n;
    const char* name;
    int cost, build, hp;
    int prereq[4];
    int lab[4];
    int money, time, state1;
};

TEST(InventionTable, ShownRowsAreExact)
{
    // clang-format off
    const Shown rows[] = {
        {1, "-Fighter", 6000, 300000, 1, {0, 0, 0, 0}, {0, 1, 0, 0}, 10000, 6000, 5},
        {2, "Advanced Fighter", 8000, 320000, 2, {0, 1, 0, 0}, {0, 3, 0, 0}, 10000, 10000, 1},
        {5, "-Destroyer", 20000, 400000, 10, {0, 0, 0, 0}, {0, 1, 0, 0}, 10000, 5000, 5},
        {11, "-Battleship", 200000, 3000000, 200, {0, 10, 0, 0}, {0, 16, 0, 0}, 300000, 80000, 1},
        {33, "-Radar array", 1000, 0, 0, {0, 0, 0, 0}, {0, 1, 0, 0}, 5000, 4000, 5},
        {149, "-Mine-layer", 5000, 200000, 20, {0, 146, 0, 0}, {0, 0, 4, 0}, 20000, 10000, 1},
        {170, "-Mine", 1500, 0, 0, {0, 0, 0, 149}, {0, 0, 4, 0}, 50000, 16000, 5},
    };
    // clang-format on
    for (const Shown& r : rows) {
        const InventionRecord& rec = T(r.n);
        EXPECT_STREQ(template_invention_builtin_name(r.n), r.name) << r.n;
        EXPECT_EQ(rec.unit_cost, r.cost) << r.n;
        EXPECT_EQ(rec.unit_build_time, r.build) << r.n;
        EXPECT_EQ(rec.hit_points, r.hp) << r.n;
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(rec.prerequisites[k], r.prereq[k]) << r.n;
            EXPECT_EQ(rec.lab_levels[k], r.lab[k]) << r.n;
        }
        EXPECT_EQ(rec.money_cost, r.money) << r.n;
        EXPECT_EQ(rec.research_time, r.time) << r.n;
        EXPECT_EQ(rec.rProjectAllapot[1], r.state1) << r.n;
    }
    // Race 5 may research neither the mine-layer nor the mine, hence state 0, while race 1 may.
    // The new-game test below checks that an empire of race 5 takes this over.
    EXPECT_EQ(T(149).rProjectAllapot[5], 0);
    EXPECT_EQ(T(170).rProjectAllapot[5], 0);
    EXPECT_STREQ(template_invention_builtin_name(0), "NONE");
}

TEST(InventionTable, LastRowsAreEmpty)
{
    InventionRecord empty{};
    for (int n = 190; n <= 192; ++n) {
        EXPECT_STREQ(T(n).name, "-") << n;
        std::memset(empty.name, 0, sizeof empty.name);
        // Takes over the row's own name with all its bytes, so the comparison of whole records can
        // fail only because of something other than the name.
        std::memcpy(empty.name, T(n).name, sizeof empty.name);
        EXPECT_EQ(std::memcmp(&empty, &T(n), sizeof empty), 0) << n;
    }
}

TEST(InventionTable, NamesFitTheTextWidth)
{
    for (int n = 1; n <= INVENTIONS; ++n) {
        const char* name = template_invention_builtin_name(n);
        // A leading dash is a mark and does not count towards the width, unless it is the whole
        // name. "-Radar array" counts 11, "-" counts 1, and "Advanced Fighter" just fits with 16.
        size_t len = std::strlen(name[0] == '-' && name[1] ? name + 1 : name);
        EXPECT_GE(len, 1u) << n;
        EXPECT_LE(len, 16u) << n;
    }
}

TEST(InventionTable, PrerequisitesExistAndFormNoCycle)
{
    for (int n = 1; n <= INVENTIONS; ++n)
        for (int k = 1; k <= 3; ++k) {
            int p = T(n).prerequisites[k];
            // A 0 means that this place holds no prerequisite.
            if (!p) continue;
            EXPECT_TRUE(p >= 1 && p <= 189) << n << " needs " << p;
        }
    // Depth-first search with colours: a grey node met again is a cycle.
    std::vector<int> colour(INVENTIONS + 1, 0);
    bool cycle = false;
    // A lambda cannot call itself by name, so it receives itself as its first argument. Colour 1
    // marks a node whose prerequisites are still being followed and 2 a finished one.
    auto visit = [&](auto&& self, int n) -> void {
        colour[n] = 1;
        for (int k = 1; k <= 3; ++k) {
            int p = T(n).prerequisites[k];
            if (!p) continue;
            if (colour[p] == 1) {
                cycle = true;
            } else if (colour[p] == 0) {
                self(self, p);
            }
        }
        // A finished node is not entered again, so a prerequisite shared by several inventions is
        // followed once and is not mistaken for a cycle.
        colour[n] = 2;
    };
    for (int n = 1; n <= INVENTIONS; ++n)
        if (!colour[n]) visit(visit, n);
    EXPECT_FALSE(cycle);
}

TEST(InventionTable, EveryRaceCanReachWhatItMayResearch)
{
    for (int race = 1; race <= 14; ++race) {
        std::vector<bool> known(INVENTIONS + 1, false);
        // Starts from what the race has developed at the beginning of a game.
        for (int n = 1; n <= INVENTIONS; ++n) known[n] = T(n).rProjectAllapot[race] == STATE_DEVELOPED;
        // Develop whatever has its prerequisites until nothing changes.
        for (bool changed = true; changed;) {
            // One pass is not enough, as an invention may need one with a higher number that
            // becomes known later in the same pass. The loop ends because known entries are never
            // taken back.
            changed = false;
            for (int n = 1; n <= INVENTIONS; ++n) {
                // State 0 closes an invention to the race, so it never becomes known. Whatever
                // depends on it then stays out of reach and fails the check below.
                if (known[n] || T(n).rProjectAllapot[race] == 0) continue;
                bool ready = true;
                for (int k = 1; k <= 3; ++k)
                    if (int p = T(n).prerequisites[k]; p && !known[p]) ready = false;
                if (ready) known[n] = changed = true;
            }
        }
        for (int n = 1; n <= INVENTIONS; ++n)
            if (T(n).rProjectAllapot[race] != 0) {
                EXPECT_TRUE(known[n]) << "race " << race << " invention " << n;
            }
    }
}

TEST(InventionTable, HullsAndPartsAreRealInventions)
{
    for (int c = 1; c <= HULL_CLASSES; ++c) {
        int t = HullClass[c].unit_type;
        if (t >= 190) continue; // the empty rows stand for no hull
        EXPECT_GT(T(t).unit_cost, 0) << "hull class " << c;
        EXPECT_GT(T(t).unit_build_time, 0) << "hull class " << c;
        EXPECT_EQ(T(t).design_flag, 1) << "hull class " << c;
    }
    for (int i = 0; i < SLOT_KIND_ROWS; ++i)
        for (int32_t p : SlotKind[i].accepted) {
            if (!p) continue;
            EXPECT_TRUE(p >= 1 && p <= 189) << p;
            EXPECT_GT(T(p).most_per_slot, 0) << p;
        }
}

// The research screen shows a building invention by its building's model, and stories pick a
// planet's building by the invention that names its kind.
TEST(InventionTable, BuildingInventionsNameTheirBuildingKind)
{
    for (int t = 1; t <= BUILDING_KINDS; ++t) {
        const int row = BuildingType[t].bTypeRow;
        // Kinds on the spare row have no invention of their own, so there is nothing that could
        // name them.
        if (row == SPARE_TYPE_ROW) continue;
        EXPECT_EQ(TemplateInventions[row].building_type, t) << "invention " << row;
    }
    for (int n = 1; n <= INVENTIONS; ++n) {
        // Building inventions lie in rows 81 to 144; outside them the field must be 0, or a ship
        // part would be taken for a building.
        if (n < 81 || n > 144) {
            EXPECT_EQ(TemplateInventions[n].building_type, 0) << "invention " << n;
        }
    }
}

TEST(InventionTable, TakenOutInventionsAreNeededByNothing)
{
    for (int n = 1; n <= INVENTIONS; ++n)
        for (int k = 1; k <= 3; ++k)
            for (int out : {89, 124, 159}) EXPECT_NE(T(n).prerequisites[k], out) << n;
}

// Fixture for tests that start a whole new game. The game lives in global tables, so TearDown
// empties them for the tests that follow.
class InventionNewGame : public ::testing::Test {
protected:
    void TearDown() override { leave_empty_game(); }
    ot2test::NewGameTexts texts_;
};

TEST_F(InventionNewGame, EmpiresTakeTheirRacesStatesAndDesignsCostSomething)
{
    start_simulation({11, 8, 60});
    for (int e = 1; e <= 8; ++e) {
        if (!BirodalomEl[e]) continue;
        EXPECT_EQ(Talalmanyok[5].rProjectAllapot[e], STATE_DEVELOPED) << e;
        // Race 5 keeps the state 0 that the template gives it for mines; an empire of another race
        // starts with them developed.
        EXPECT_EQ(Talalmanyok[170].rProjectAllapot[e], PlayerFaj[e] == 5 ? 0 : STATE_DEVELOPED) << e;
        for (int k = 41; k <= 46; ++k) {
            const TervTipus* d = design_record(e, k);
            ASSERT_NE(d, nullptr);
            EXPECT_GT(d->tGyartasIdo, 0) << e << " design " << k;
            EXPECT_GT(d->tAr, 0) << e << " design " << k;
            // Bounded by the hull's number of slots and also by the size of the array, so a wrong
            // count cannot lead the loop past its end.
            for (int i = 1; i <= d->tHanyPod && i <= DESIGN_SLOTS; ++i) {
                int p = d->tPodTalalmany[i];
                if (p) {
                    // A starting design may contain only parts its empire has already developed;
                    // an empty slot is skipped.
                    EXPECT_EQ(Talalmanyok[p].rProjectAllapot[e], STATE_DEVELOPED) << e << " design " << k;
                }
            }
        }
        // The destroyer gets its lasers, radar and drive.
        const TervTipus* destroyer = design_record(e, 43);
        int fitted = 0;
        for (int i = 1; i <= destroyer->tHanyPod && i <= DESIGN_SLOTS; ++i) fitted += destroyer->tPodTalalmany[i] != 0;
        EXPECT_GE(fitted, 3) << e;
    }
    EXPECT_STREQ(Talalmanyok[0].name, "NONE");
}

TEST_F(InventionNewGame, AFewMonthsMoveShipsAndBuildTheQueue)
{
    InSampleFolder sample;
    start_simulation({3, 4, 40});
    int home = 0, other = 0;
    // Looks for a planet of the player and for the first one without an owner, which serves as the
    // goal of the fleet.
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj == EN)
            home = p;
        else if (!other && Bolygok[p].pTulaj == 0)
            other = p;
    }
    ASSERT_GT(home, 0);
    ASSERT_GT(other, 0);
    int fleet = 0;
    for (int f = 1; f <= FleetCount && !fleet; ++f)
        if (Flottak[f].fTulaj == EN) fleet = f;
    ASSERT_GT(fleet, 0);
    // The money for all of them.
    empire_money[EN].money_balance = 400000;
    // The balance and the first account are raised together, so the production line finds money to
    // spend.
    empire_money[EN].money_accounts[1] = 400000;
    // Two destroyers on the first line of the home planet, then a hundred more behind them;
    // the starting fleet sent away.
    BolygoGyartasTipus& g = Bolygok[home].gyartas;
    g.terv[0][0] = 43;
    g.mennyiseg[0][0] = 2;
    g.azonosito[0][0] = 1;
    g.terv[0][1] = 43;
    // A hundred more destroyers keep the line busy to the end of the run, so the order in front is
    // still design 43 when it is checked.
    g.mennyiseg[0][1] = 100;
    g.azonosito[0][1] = 2;
    // The queue is written directly, so the line's remaining time has to be set here as well, from
    // the order in front.
    g.ido[0] = production_build_time(EN, 43);
    ASSERT_GT(g.ido[0], 0);
    order_fleet_move(fleet, MOVE_GO, TARGET_PLANET, static_cast<float>(other), 0);
    auto ships_of_empire = [] {
        int n = 0;
        for (int s = 1; s <= ShipCount; ++s) {
            int f = ShipList[s].fleet;
            // The fleet number is checked against the table before it is used as an index; the
            // conditions stop at the first false one, so a number out of range is never looked up.
            n += ShipList[s].design != ENTRY_FREE && f >= 1 && f <= FleetCount && Flottak[f].fTulaj == EN;
        }
        return n;
    };
    int ships = ships_of_empire();
    float x = Flottak[fleet].fX, y = Flottak[fleet].fY;
    // Months counted in a single number, so the comparison also holds when the year changes during
    // the run.
    int month = game_year * 12 + game_month;
    run_simulation_ticks(20000, nullptr);
    EXPECT_GE(game_year * 12 + game_month, month + 2);
    // The home's ship factory gives capacity from the first periodic colony step on: the
    // first destroyers are done, the line still builds.
    EXPECT_GT(ships_of_empire(), ships);
    EXPECT_EQ(g.terv[0][0], 43);
    // A change in either coordinate is enough, as the goal may lie straight along one axis.
    EXPECT_TRUE(Flottak[fleet].fX != x || Flottak[fleet].fY != y);
}

} // namespace
