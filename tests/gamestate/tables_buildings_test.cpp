/*
 * Checks the list of buildings on a planet's surface and what happens to a planet when it changes
 * hands by capture or revolt. The tests write straight into the global game tables, call one or
 * two functions and read the tables back, so they rely on the fixture to put planet 1 under empire
 * 2 before each test. Captures go through BolygoElfoglal, which touches technology, garrison,
 * production, fleets and contacts between empires. Revolts go through planet_event_roll, whose
 * result is checked together with the planet's new owner.
 */
#include "tables_fixture.h"

#include "colony/colony.h"
#include "colony/colony_view.h"
#include "empire/diplomac.h"
#include "gamestate/buildings.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/random.h"
#include "gamestate/research.h"

#include <cstring>
#include <vector>

using namespace tables_test;

namespace {

class BuildingsTest : public TablesTest {
protected:
    void SetUp() override
    {
        // The shared set-up comes first; the lines after it add the values these tests count on,
        // such as owner 2 and surface 1 for planet 1.
        TablesTest::SetUp();
        reset_building_tables();
        std::memset(Talalmanyok, 0, sizeof Talalmanyok);
        std::memset(BirodalomIsmeri, 0, sizeof BirodalomIsmeri);
        multiplayer_game = 0;
        ProgramPlayers2 = 18;
        Bolygok[1].pTulaj = 2;
        Bolygok[1].pFelszin = 1;
    }
};

TEST_F(BuildingsTest, PlacingFillsTheEntry)
{
    // The first building gets entry 1, not 0. The damage of 25 is stored as 2500, in hundredths,
    // and the false leaves the building unfinished with its full building time; the true further
    // down gives a building time of 0.
    int i = build_on_planet(1, 5, false, 3, 4, 25);
    ASSERT_EQ(i, 1);
    const SurfaceBuilding& b = Buildings[1][i];
    EXPECT_EQ(b.eTipus, 5);
    EXPECT_EQ(b.eTulaj, 2);
    EXPECT_EQ(b.eDamage, 2500);
    EXPECT_EQ(b.eEpIdo, 12500);
    EXPECT_EQ(b.planet, 1);
    EXPECT_EQ(b.eModosito, 100);
    EXPECT_EQ(b.eMennyiEnergy, 450);
    EXPECT_EQ(b.eMennyiEmber, 400);
    EXPECT_EQ(b.eMennyireMukodik, 256);
    EXPECT_EQ(build_on_planet(1, 5, true, 0, 0, 0), 2);
    EXPECT_EQ(Buildings[1][2].eEpIdo, 0);
    PlayerFaj[2] = 4;
    // 12500 / 1.5 is 8333.3, cut to 8333.
    EXPECT_EQ(Buildings[1][build_on_planet(1, 5, false, 0, 0, 0)].eEpIdo, 8333) << "race 4 builds 1.5 times faster";
}

TEST_F(BuildingsTest, ListGrowsByTwentyAndReusesFreedEntries)
{
    // Forty-five buildings need three steps of twenty, so the capacity is 60. The kinds run from 1
    // to 9 and start again.
    for (int k = 0; k < 45; ++k) build_on_planet(1, 1 + k % 9, true, 0, 0, 0);
    EXPECT_EQ(BuildingCapacity[1], 60);
    EXPECT_EQ(BuildingCount[1], 45);
    remove_planet_object(1, 7);
    remove_planet_object(1, 7); // already free: nothing more
    // Freeing an entry lowers the used number but not BuildingCount, which still spans the hole.
    // The second removal of entry 7 must not lower it again to 43.
    EXPECT_EQ(BuildingUsed[1], 44);
    // The next building takes the hole at 7 rather than entry 46, so the count stays at 45.
    EXPECT_EQ(build_on_planet(1, 9, true, 0, 0, 0), 7);
    EXPECT_EQ(BuildingUsed[1], 45);
    EXPECT_EQ(BuildingCount[1], 45);
}

TEST_F(BuildingsTest, ModifiersFromInfosAndSurface)
{
    // The surface gives the base, as 150 for kind 53 on surface 3, and the planet's special may
    // scale it or bring it to 0. Both together are cut to a whole number: 150 * 133 / 100 is 199.5
    // and gives 199. A special leaves other kinds alone, as 1641 does with kind 25.
    struct Case {
        int kind;
        int surface;
        int16_t info;
        int expected;
    } cases[] = {
        {53, 1, 0, 100},    {53, 3, 0, 150},    {53, 3, 1561, 0},  {54, 4, 0, 150},    {54, 1, 1611, 133},
        {54, 4, 1611, 199}, {20, 1, 1641, 120}, {20, 1, -1651, 0}, {25, 1, 1641, 100}, {53, 1, 1531, 0},
    };
    for (const auto& c : cases) {
        Bolygok[1].pFelszin = static_cast<uint8_t>(c.surface);
        Bolygok[1].pSpecials[1] = c.info;
        // The buildings of earlier cases stay on the planet, so the entry is read by the index
        // returned here. Surface and special must be set before the placing.
        int i = build_on_planet(1, c.kind, true, 0, 0, 0);
        EXPECT_EQ(Buildings[1][i].eModosito, c.expected) << "kind " << c.kind << " info " << c.info;
    }
}

TEST_F(BuildingsTest, CountingAndDamage)
{
    int a = build_on_planet(1, 8, true, 0, 0, 0);
    build_on_planet(1, 8, false, 0, 0, 0);
    build_on_planet(1, 8, true, 0, 0, 0);
    Buildings[1][a].flags |= eAktiv;
    // The unfinished building is left out, so two of the three count; with true, a finished one
    // must also have the eAktiv flag, which has been set on the first alone.
    EXPECT_EQ(count_planet_objects(1, 8, false), 2);
    EXPECT_EQ(count_planet_objects(1, 8, true), 1);
    EXPECT_EQ(count_planet_objects(1, 0, false), 0);
    damage_planet_object(1, a, 30, true, 0);
    // Repairing more than the damage stops at 0 and does not go negative.
    damage_planet_object(1, a, -100, true, 0);
    EXPECT_EQ(Buildings[1][a].eDamage, 0);
}

TEST_F(BuildingsTest, RebuildKeepsEveryBuilding)
{
    build_on_planet(1, 8, false, 5, 6, 50);
    build_on_planet(1, 9, false, 7, 8, 0);
    // Both buildings were placed unfinished, and unfinished ones are not counted. That each is
    // counted once afterwards shows that the rebuild finishes them as well as clearing the damage
    // of 50.
    rebuild_planet_objects();
    EXPECT_EQ(BuildingUsed[1], 2);
    EXPECT_EQ(count_planet_objects(1, 8, false), 1);
    EXPECT_EQ(count_planet_objects(1, 9, false), 1);
    for (int i = 1; i <= BuildingCount[1]; ++i) EXPECT_EQ(Buildings[1][i].eDamage, 0);
}

TEST_F(BuildingsTest, CaptureGrantsTheBuildingsTechnology)
{
    // Kinds 12 and 13 stand for type rows 92 and 93; row 94 needs 92.
    Talalmanyok[92].research_time = 1000;
    Talalmanyok[92].rProjectAllapot[3] = STATE_IN_PROGRESS;
    Talalmanyok[93].rProjectAllapot[3] = STATE_UNAVAILABLE;
    // Invention 150 is not developed, so the availability pass cannot open row 93. Its state could
    // change only if the unfinished building granted it.
    Talalmanyok[93].prerequisites[1] = 150;
    Talalmanyok[94].prerequisites[1] = 92;
    Talalmanyok[94].rProjectAllapot[3] = STATE_UNAVAILABLE;
    PlayerFaj[3] = 1;
    build_on_planet(1, 12, true, 0, 0, 0);
    build_on_planet(1, 13, false, 0, 0, 0); // not finished: grants nothing
    BolygoElfoglal(1, 3);
    EXPECT_EQ(Talalmanyok[92].rProjectAllapot[3], STATE_DEVELOPED);
    EXPECT_EQ(Talalmanyok[92].rNeededNullazva[3], 1);
    // 700 is 70 percent of the research time of 1000 set above.
    EXPECT_EQ(Talalmanyok[92].rKutatasAktIdo[3], 700);
    EXPECT_EQ(Talalmanyok[93].rProjectAllapot[3], STATE_UNAVAILABLE);
    EXPECT_EQ(Talalmanyok[94].rProjectAllapot[3], STATE_AVAILABLE) << "availability pass ran";
    EXPECT_EQ(Bolygok[1].pTulaj, 3);
}

TEST_F(BuildingsTest, CaptureResetsThePlanetAndItsGarrison)
{
    int tank = make_design(2, {.tipus = 2, .ero = 4, .hp = 9});
    // A negative place stands for a planet: -1 is planet 1, whose garrison must be gone after the
    // capture.
    TankNew(-1, tank, 5);
    Bolygok[2].pTulaj = 2;
    // Planet 2 sends its production to planet 1. The capture has to end this, or empire 2 would go
    // on supplying a planet it has lost.
    Bolygok[2].gyartas.redirect_planet = 1;
    Bolygok[1].gyartas.terv[0][0] = 3;
    Bolygok[1].pHangulat = 100;
    Bolygok[1].pSpBaseHany = 4;
    Bolygok[1].pFelderites[4] = -5;
    // Two fleets of the coming captor head for planet 1. The attack order loses its sense once the
    // planet is taken and becomes MOVE_STAND; the plain move goes on.
    int attacker = create_fleet("A", 4, 0, 0, 0, 0);
    order_fleet_move(attacker, MOVE_ATTACK, TARGET_PLANET, 1, 0);
    int mover = create_fleet("M", 4, 0, 0, 0, 0);
    order_fleet_move(mover, MOVE_GO, TARGET_PLANET, 1, 0);
    BirodalomEl[5] = 1;
    Bolygok[1].pFelderites[5] = 1;
    PlanetProductionFleet[1] = mover;
    PlanetProductionFleet[2] = mover;
    BolygoElfoglal(1, 4);
    EXPECT_EQ(PlanetProductionFleet[1], 0) << "the planet's production fleet";
    EXPECT_EQ(PlanetProductionFleet[2], mover) << "another planet's";
    EXPECT_EQ(Bolygok[1].pTankCount, 0);
    EXPECT_EQ(units_at_place(-1, tank), 0);
    EXPECT_EQ(Bolygok[2].gyartas.redirect_planet, 0);
    EXPECT_EQ(std::memcmp(&Bolygok[1].gyartas, &Bolygok[0].gyartas, 0), 0);
    BolygoGyartasTipus fresh = default_production_block();
    // The comparison covers the whole block byte by byte, so the order put into terv above must be
    // gone too.
    EXPECT_EQ(std::memcmp(&Bolygok[1].gyartas, &fresh, sizeof fresh), 0);
    EXPECT_EQ(Bolygok[1].pHangulat, 500);
    EXPECT_EQ(Bolygok[1].pAdo, 3);
    EXPECT_EQ(Bolygok[1].pSpBaseHany, 0);
    EXPECT_EQ(Bolygok[1].pFelderites[4], 0);
    EXPECT_EQ(Flottak[attacker].fMozgasTipus, MOVE_STAND);
    EXPECT_EQ(Flottak[mover].fMozgasTipus, MOVE_GO);
    EXPECT_EQ(BirodalomIsmeri[5][4], 1) << "an empire that explored the planet meets the captor";
    EXPECT_EQ(BirodalomIsmeri[6][4], 0);
}

// Whatever takes a planet (a revolt, a story, the end of a ground battle) tells the colony
// screen, which stops placing a building there and closes its lists.
TEST_F(BuildingsTest, CaptureTellsTheColonyScreenOfThePlanet)
{
    // The hook's lambda captures nothing, so it reaches the list as a static. A static outlives
    // the test and is cleared first.
    static std::vector<int> told;
    told.clear();
    // The hooks are global; the copy is put back below so that later tests do not call into this
    // one.
    ColonyScreenHooks kept = colony_screen_hooks;
    colony_screen_hooks.planet_handed_over = [](int planet) { told.push_back(planet); };
    BolygoElfoglal(1, 4);
    BolygoElfoglal(0, 4); // no planet: nothing to tell
    colony_screen_hooks = kept;
    EXPECT_EQ(told, std::vector<int>{1});
}

TEST_F(BuildingsTest, CaptureEndsTheVirusOnAForeignPlanet)
{
    Bolygok[1].pVirusIdo = 40;
    Bolygok[1].pSpecials[3] = 100;
    BolygoElfoglal(1, 4);
    EXPECT_EQ(Bolygok[1].pVirusIdo, 0);
    EXPECT_EQ(Bolygok[1].pSpecials[3], 0);
    BolygoElfoglal(0, 4); // ignored
    // Planet numbers outside the galaxy must simply return; nothing is checked after these two
    // calls.
    BolygoElfoglal(500, 4);
}

struct RevoltCase {
    int morale;
    bool no_check;
    int seed;
};

TEST_F(BuildingsTest, RevoltMoraleCheck)
{
    // The morale draw is the first draw of stream 8 after the candidates' picks on stream 1.
    for (int morale : {0, 1000}) {
        for (bool no_check : {false, true}) {
            for (int seed = 0; seed < 40; ++seed) {
                reset_galaxy();
                // GoogleTest calls SetUp once per test, so each round calls it by hand to undo the
                // last round's revolt.
                SetUp();
                reseed_random_streams(seed);
                Bolygok[1].pHangulat = morale;
                reseed_random_streams(seed);
                // Looks ahead at the draw that decides the round. The same seed is then set again,
                // so that the roll meets the same number.
                int first = random_range_logged(8, 1, 100, __FILE__, __LINE__);
                reseed_random_streams(seed);
                int result = planet_event_roll(1, 0, no_check);
                // Morale 1000 gives a limit of 50, so draws 1 to 49 avert the revolt. Morale 0
                // gives a limit of 0, which no draw from 1 to 100 is below, so the planet is lost
                // in every round.
                bool averted = !no_check && first < morale / 20;
                EXPECT_EQ(result == 4, averted) << "morale " << morale << " draw " << first;
                if (averted) {
                    EXPECT_EQ(Bolygok[1].pTulaj, 2);
                    EXPECT_EQ(Bolygok[1].pMoralCSokkentoBarkacs, 400);
                } else {
                    EXPECT_EQ(Bolygok[1].pTulaj, EMPIRE_REBELS) << "no neighbour met: empire 10";
                    EXPECT_EQ(result, 2);
                }
            }
        }
    }
}

TEST_F(BuildingsTest, RevoltGoesToAMetNeighbour)
{
    BirodalomIsmeri[2][5] = 1;
    BirodalomEl[5] = 1;
    Bolygok[3].pTulaj = 5;
    int seen[5] = {};
    for (int seed = 0; seed < 30; ++seed) {
        // A revolt in the round before gave the planet away. Morale 0 keeps the morale check from
        // averting this one.
        Bolygok[1].pTulaj = 2;
        Bolygok[1].pHangulat = 0;
        reseed_random_streams(seed);
        int result = planet_event_roll(1, 0, false);
        ASSERT_GE(result, 1);
        ASSERT_LE(result, 3);
        ++seen[result];
        int expected_owner = result == 2 ? EMPIRE_REBELS : 5;
        EXPECT_EQ(Bolygok[1].pTulaj, expected_owner) << "result " << result;
    }
    // Over the thirty seeds at least one revolt must go to the neighbour, or the owner check above
    // would have tested the rebels alone.
    EXPECT_GT(seen[1] + seen[3], 0);
    Bolygok[1].pTulaj = 2;
    Bolygok[1].pStoryMark[1] = 1;
    // With the morale check switched off by true, the result 4 can come only from the story mark.
    EXPECT_EQ(planet_event_roll(1, 0, true), 4) << "a story planet does not revolt";
}

} // namespace
