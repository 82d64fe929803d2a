// New-game set-up of a custom game: empires, galaxy, starting fleets and traders.
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/newgame.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/selection.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "shell/main.h"
#include "starmap/starmap.h"
#include "story/story.h"

#include "galaxy_cleanup.h"

#include "planet_buildings.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Starts complete custom games through start_simulation, whose settings are the seed, the number
// of players and the number of planets, and then checks the global tables of empires, planets,
// fleets and research. Several tests start a second game in the same process, since the globals
// outlive a game and nothing of the earlier one may show through. The fixture leaves the game
// after each test for the same reason.
class NewGame : public ::testing::Test {
protected:
    void TearDown() override { leave_empty_game(); }
    ot2test::NewGameTexts texts_;
    int ships_of(int fleet, int design)
    {
        int n = 0;
        for (int s = 1; s <= ShipCount; ++s) n += ShipList[s].fleet == fleet && ShipList[s].design == design;
        return n;
    }
};

TEST_F(NewGame, CustomGameKeepsTheChosenNumberOfComputerPlayers)
{
    start_simulation({99, 4, 60}); // 3 computer players
    int alive = 0;
    for (int e = 1; e <= 8; ++e) alive += BirodalomEl[e];
    // The 4 in the settings includes the human player, so empire 1 and three computer players are
    // alive.
    EXPECT_EQ(alive, 4);
    EXPECT_TRUE(BirodalomEl[1]);
    EXPECT_TRUE(BirodalomEl[EMPIRE_TRADERS]);
    EXPECT_TRUE(BirodalomEl[EMPIRE_REBELS]);
    EXPECT_EQ(HanyBolygo, 60);
    EXPECT_EQ(GameTime, game_date(2327, 3, 12, 0));
    EXPECT_EQ(Nehezseg, 2);
    EXPECT_DOUBLE_EQ(available_money(1, 0), 50000.0);
    for (int e = 1; e <= 8; ++e) {
        int owned = 0;
        for (int p = 1; p <= HanyBolygo; ++p) owned += Bolygok[p].pTulaj == e;
        // A living empire starts with exactly one planet, and a dead one must own none.
        EXPECT_EQ(owned, BirodalomEl[e] ? 1 : 0) << e;
    }
}

// Every starting planet gets the homes, food, hospitals and police its population needs, and
// power plants enough for all its buildings; also the further starting planets of a start
// with many planets each.
TEST_F(NewGame, StartingPlanetsHaveTheBuildingsTheirPeopleNeedAndThePowerForThem)
{
    for (int mode : {0, 3}) {
        SCOPED_TRACE("start mode " + std::to_string(mode));
        // The first start puts the settings in place; the second one below rebuilds the game from
        // them under the other start mode.
        start_simulation({31, 4, 60});
        StartMode = mode; // a new game with the same settings but this start
        prepare_new_game(31, GAME_CUSTOM, 0, 2);
        // StartMode is a global, so it goes back to 0 before the next game is started.
        StartMode = 0;
        int planets = 0;
        for (int p = 1; p <= HanyBolygo; ++p) {
            const int e = Bolygok[p].pTulaj;
            // Skips planets without an owner and those outside the eight player empires.
            if (e < 1 || e > 8) continue;
            ++planets;
            auto n = [p](int kind) { return ot2test::buildings_of_kinds(p, kind, kind); };
            const int P = Bolygok[p].pLakossag;
            // The constant is what a planet manages without such buildings. With 11000 people one
            // building of kind 2 is enough, as 7000 + 5000 = 12000, while none would leave 6000
            // without homes.
            EXPECT_GE(7000 * n(2) + 12000 * n(3) + 5000, P) << "homes on " << p;
            EXPECT_GE(9000 * n(4) + 18000 * n(5) + 5000, P) << "food on " << p;
            EXPECT_GE(7500 * n(6) + 7500, P) << "hospitals on " << p;
            EXPECT_GE(10000 * n(7) + 10000, P) << "police on " << p;
            EXPECT_GE(ot2test::spare_power(p), 0) << "power on " << p;
        }
        // Works in both directions: mode 3 must give more planets than the four homes, and mode 0
        // must not.
        EXPECT_EQ(planets > 4, mode == 3) << planets;
    }
}

TEST_F(NewGame, StartingFleetsAndTraders)
{
    start_simulation({5, 8, 80});
    int traders = 0;
    for (int f = 1; f <= FleetCount; ++f) {
        const FleetRecord& F = Flottak[f];
        if (F.fTulaj == EMPIRE_TRADERS) {
            ++traders;
            // Trader fleets are numbered in table order from 10001, so the running count predicts
            // each number.
            EXPECT_EQ(F.fAzonosito, 10000 + traders);
            EXPECT_EQ(ships_of(f, 8), 1);
            EXPECT_LE(std::abs(F.fX), 250.0f);
            continue;
        }
        int home = 0;
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == F.fTulaj) home = p;
        ASSERT_GT(home, 0);
        EXPECT_FLOAT_EQ(F.fX, Bolygok[home].px);
        // The fleet waits 15 units off its home planet along y, not on top of it.
        EXPECT_FLOAT_EQ(F.fY, Bolygok[home].py - 15.0f);
        if (F.fTulaj == EN) {
            EXPECT_STREQ(F.fNev, "Conqueror");
            EXPECT_EQ(ships_of(f, 43), 4); // three, and one more at difficulty 2
            EXPECT_EQ(ships_of(f, 44), 1);
            EXPECT_EQ(current_planet, home);
            EXPECT_EQ(AktPlanet, home) << "the star map opens on the home planet";
        } else {
            EXPECT_EQ(ships_of(f, 43), 3);
        }
        // Reached by player and computer fleets alike; trader fleets have already left the loop by
        // continue.
        EXPECT_EQ(units_at_place(f, 42), 8);
        EXPECT_EQ(units_at_place(f, 41), 2);
    }
    EXPECT_EQ(traders, 8);
}

TEST_F(NewGame, SameSeedSameGame)
{
    start_simulation({77, 6, 99});
    uint64_t first = game_state_hash();
    // The second start runs on top of the first game, so an equal hash also shows that no hashed
    // state was carried over.
    start_simulation({77, 6, 99});
    EXPECT_EQ(game_state_hash(), first);
    start_simulation({78, 6, 99});
    EXPECT_NE(game_state_hash(), first);
}

TEST_F(NewGame, ResearchOfTheGameBeforeIsNotCarried)
{
    start_simulation({77, 6, 99});
    int32_t labs[19][4];
    std::memcpy(labs, LaborSzint, sizeof labs);
    // Fills in values a fresh game does not have, such as lab levels 901 to 903, so anything left
    // uncleared is noticed.
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        ResearchAktFejlesztett[e] = 17;
        KutatasSurgos[e] = 1;
        for (int k = 1; k <= 3; ++k) LaborSzint[e][k] = 900 + k;
    }
    // The same seed is needed here, because the lab levels are compared with those saved from the
    // first start.
    start_simulation({77, 6, 99});
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        EXPECT_EQ(ResearchAktFejlesztett[e], 0) << e;
        EXPECT_EQ(KutatasSurgos[e], 0) << e;
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(LaborSzint[e][k], labs[e][k]) << e << " " << k;
    }
}

TEST_F(NewGame, NoWormholeSwirlOfTheGameBefore)
{
    install_star_map_fleet_hooks();
    start_simulation({77, 6, 99});
    ASSERT_EQ(create_wormhole(10, 10, 90, 90), 1);
    // Without an effect in place first, the null check at the end would prove nothing.
    ASSERT_NE(wormhole_effects, nullptr);
    start_simulation({78, 6, 99});
    EXPECT_EQ(WormholeCount, 0);
    EXPECT_EQ(wormhole_effects, nullptr);
}

} // namespace
