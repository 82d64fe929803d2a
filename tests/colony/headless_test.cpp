// Whole games without a screen: colonies grow, build and revolt, queued ships are built, and
// the same seed gives the same game.
#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "test_support.h"

#include "../gamestate/sample_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

namespace {

// Sums taken before and after a run, so that a test can compare growth instead of fixed figures.
struct Totals {
    long long population = 0;
    int buildings = 0;
    int ships_of_en = 0;
};

// Over the player empires' planets but one.
Totals totals(int skip)
{
    Totals t;
    for (int p = 1; p <= HanyBolygo; ++p) {
        // Planets without an owner and owners above 8 are left out. skip is a planet number, so
        // the same planet stays out of both sums even after it changes hands.
        if (p == skip || Bolygok[p].pTulaj < 1 || Bolygok[p].pTulaj > 8) continue;
        t.population += Bolygok[p].pLakossag;
        t.buildings += BuildingUsed[p];
    }
    for (int s = 1; s <= ShipCount; ++s) {
        int f = ShipList[s].fleet;
        // The comparison adds 1 or 0. The fleet number is checked against 1..FleetCount before it
        // indexes Flottak, so the order of the conditions matters. Unlike the planet sums, this
        // one takes no notice of skip.
        t.ships_of_en += ShipList[s].design != ENTRY_FREE && f >= 1 && f <= FleetCount && Flottak[f].fTulaj == EN;
    }
    return t;
}

// Gives the lowest-numbered planet of the empire, or 0 when it has none; planets count from 1, so
// 0 can't be mistaken for one.
int home_of(int empire)
{
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == empire) return p;
    return 0;
}

TEST(HeadlessColonies, AYearOfColonies)
{
    InSampleFolder sample;
    start_simulation({17, 4, 60});
    int home = home_of(EN);
    ASSERT_GT(home, 0);
    EXPECT_EQ(Bolygok[home].pTermelesKapacitas0, 0);
    // One ship of design 43 goes into the first place of the home planet's queue, for the ship
    // count at the end.
    BolygoGyartasTipus& g = Bolygok[home].gyartas;
    g.terv[0][0] = 43;
    g.mennyiseg[0][0] = 1;
    // A computer colony taxed to the limit loses its people's patience.
    int taxed = 0;
    for (int p = 1; p <= HanyBolygo && !taxed; ++p)
        if (Bolygok[p].pTulaj >= 2 && Bolygok[p].pTulaj <= 8) taxed = p;
    ASSERT_GT(taxed, 0);
    int taxed_owner = Bolygok[taxed].pTulaj;
    Totals start = totals(taxed);
    int first_periodic = 0;
    for (int day = 0; day < 360; ++day) {
        // Set again before each day's 50 ticks, so a change of the tax during the run lasts no
        // longer than that day.
        Bolygok[taxed].pAdo = 7;
        run_simulation_ticks(50, nullptr);
        // The home planet's capacity was 0 at the start, so the first day that ends with a
        // positive value marks the first periodic step; later days leave it alone.
        if (!first_periodic && Bolygok[home].pTermelesKapacitas0 > 0) first_periodic = game_day;
    }
    EXPECT_EQ(first_periodic, 13) << "capacity from the first periodic step (day 13)";
    Totals end = totals(taxed);
    EXPECT_GT(end.population, start.population) << "colonies grow";
    EXPECT_GT(end.buildings, start.buildings + 4) << "the auto-build builds";
    EXPECT_GT(end.ships_of_en, start.ships_of_en) << "the queued destroyer was built";
    EXPECT_NE(Bolygok[taxed].pTulaj, taxed_owner) << "the overtaxed colony revolted";
}

TEST(HeadlessColonies, TheSameSeedGivesTheSameYear)
{
    InSampleFolder sample;
    uint64_t hashes[2];
    // Both rounds run in one process, for 360 x 50 = 18000 ticks each. Anything left over from the
    // first game could show up as a different second hash.
    for (uint64_t& h : hashes) {
        start_simulation({23, 5, 50});
        run_simulation_ticks(360 * 50, nullptr);
        h = game_state_hash();
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST(HeadlessColonies, SimrunReportsEveryEmpireAlive)
{
    ot2test::TempDir dir;
    auto out = ot2test::run_process(
        {std::string(OT2_TOOLS_DIR) + "/simrun", "--seed", "3", "--players", "3", "--planets", "30", "--ticks", "3000"},
        dir.path());
    ASSERT_EQ(out.exit_code, 0) << out.output;
    std::istringstream lines(out.output);
    std::string line;
    std::vector<int> empires;
    const std::regex empire_line(
        "empire (\\d+) computer ([01]) planets \\d+ fleets \\d+ ships \\d+ units \\d+ buildings \\d+ "
        "money -?\\d+\\.\\d\\d population \\d+ designs (\\d+) market_bought \\d+ treaties (\\d+) "
        "spies \\d+ missions \\d+ colonised \\d+");
    // The report opens with the state line and then the time line; rfind with position 0 matches
    // only at the start of the line.
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("state ", 0), 0u);
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("ms_per_tick ", 0), 0u);
    while (std::getline(lines, line)) {
        // Other report lines (battles, ...) are keyed by their first word.
        if (line.rfind("empire ", 0) != 0) continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, empire_line)) << line;
        empires.push_back(std::stoi(m[1]));
        // Empire 1 alone must be reported with computer 0.
        EXPECT_EQ(m[2] == "0", empires.back() == 1) << line;
        if (empires.back() <= 3) {
            EXPECT_GT(std::stoi(m[3]), 40) << "the set-up's designs: " << line;
            EXPECT_EQ(std::stoi(m[4]), 2) << "at peace with the two other players: " << line;
        }
    }
    ASSERT_EQ(empires.size(), 5u) << "three players, the traders and the rebels";
    EXPECT_EQ(empires.front(), 1);
    EXPECT_TRUE(std::is_sorted(empires.begin(), empires.end()));
    EXPECT_EQ(empires[3], 9);
    EXPECT_EQ(empires[4], 10);
    // A data folder that doesn't exist must end the tool with exit code 1.
    auto missing = ot2test::run_process({std::string(OT2_TOOLS_DIR) + "/simrun", "--seed", "3", "--players", "3",
                                         "--planets", "30", "--ticks", "1", "--data", "/nonexistent"},
                                        dir.path());
    EXPECT_EQ(missing.exit_code, 1);
}

} // namespace
