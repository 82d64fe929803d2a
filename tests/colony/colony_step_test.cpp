// The colony economy step: which buildings work, power, capacities, construction and the
// statistics of an all-planet evaluation.
#include "colony_fixture.h"

#include "gamestate/selection.h"
#include "groundbattle/grwar.h"
#include "platform/crt_random.h"
#include "base/screen_state.h"
#include "surface/terrain.h"
#include "base/routines.h"
#include "test_support.h"

#include <string>

#include <vector>

using namespace colony_test;

namespace {

// Set by a human owner and respected on his planets; on computer planets the evaluation clears it.
constexpr uint8_t SWITCHED_OFF = 0x20;
// Set by the evaluation on a building that gets no people, and taken off every entry again at the
// next one.
constexpr uint8_t NO_PEOPLE = 0x40;

// People are taken away from the highest category downwards, and within a category from the end of
// the list, until the rest can be staffed. The buildings are put in mixed order so that list order
// alone cannot give the right result.
TEST_F(ColonyTest, ShortPeopleStopTheHighestCategoriesAndTheLaterEntriesFirst)
{
    colony(1, OWNER, 950); // hub 500 + two houses 300 + factory 4000 wanted
    int hub = put(1, 1);
    int house1 = put(1, 2);
    int factory = put(1, 19);
    int house2 = put(1, 2);
    evaluate(1);
    // The full demand, 500 + 150 + 4000 + 150, stays on record even though the factory is stopped.
    // Without the factory 800 are wanted, and 950 cover that.
    EXPECT_EQ(Bolygok[1].pEmberIgeny, 4800);
    EXPECT_TRUE(works(1, hub));
    EXPECT_TRUE(works(1, house1));
    EXPECT_TRUE(works(1, house2));
    EXPECT_FALSE(works(1, factory)) << "category 5 gives up its people before category 1";
    EXPECT_TRUE(at(1, factory).flags & NO_PEOPLE);

    // Exactly the hub's 500 and one house's 150: having just enough people is enough.
    Bolygok[1].pLakossag = 650; // now category 1 is short by one house
    evaluate(1);
    EXPECT_TRUE(works(1, house1));
    EXPECT_FALSE(works(1, house2)) << "the later house of the category stops";
    EXPECT_TRUE(at(1, house2).flags & NO_PEOPLE);
}

TEST_F(ColonyTest, PowerComesFromPlantsAndTheHubWhenTheyHavePeople)
{
    struct Case {
        int people;
        int kinds[3];
        int production;
    } cases[] = {
        {100000, {1, 0, 0}, 600},    // a hub: 50000 hit points, modifier 100, output 6
        {100000, {1, 52, 53}, 2200}, // + fusion 600 + solar 1000
        {0, {1, 52, 0}, 0},          // nobody to run them
    };
    for (const Case& c : cases) {
        // Starts from empty planets, or the plants of the case before would add to this one.
        SetUp();
        colony(1, OWNER, c.people);
        for (int k : c.kinds)
            if (k) put(1, k);
        evaluate(1);
        EXPECT_EQ(Bolygok[1].pAramTermeles, c.production) << c.people << " " << c.kinds[1];
    }
    SetUp();
    colony(1, OWNER, 100000);
    // Output follows the hit points left: 600 * 50% = 300. At 50% damage the plant still runs.
    put(1, 52, 50); // half the hit points left: half the power
    evaluate(1);
    EXPECT_EQ(Bolygok[1].pAramTermeles, 300);
}

TEST_F(ColonyTest, WithoutPowerEveryConsumerStops)
{
    // No hub and no plant, so nothing is produced, while house and hospital together ask for 300.
    // People are plentiful, which leaves power as the one reason to stop.
    colony(1, OWNER, 100000);
    int house = put(1, 2);
    int hospital = put(1, 6);
    int fortress = put(1, 32); // needs no power
    ColonyCapacities c = evaluate(1);
    EXPECT_EQ(Bolygok[1].pAramIgeny, 300);
    EXPECT_EQ(Bolygok[1].pAramTermeles, 0);
    EXPECT_FALSE(works(1, house));
    EXPECT_TRUE(at(1, house).flags & eNincsAram);
    EXPECT_FALSE(works(1, hospital));
    EXPECT_TRUE(works(1, fortress));
    // Capacities are of two sorts: some count finished buildings, others only working ones. A
    // change to the power rules must not move a kind from one sort to the other.
    EXPECT_EQ(c.cap[2], 1) << "a finished house counts while idle";
    EXPECT_EQ(c.cap[6], 0) << "an idle hospital does not";
}

// The limit lies above 50 percent: a house at 50 still counts as sound and one at 51 does not.
// Kinds 28, 36 and 43 are exempt, even with 1 percent of their hit points left.
TEST_F(ColonyTest, DamageStopsBuildingsButNeverDefences)
{
    colony(1, OWNER, 100000);
    put(1, 1);
    struct Case {
        int kind, percent;
        bool too_damaged;
    } cases[] = {{2, 50, false}, {2, 51, true}, {28, 90, false}, {36, 90, false}, {43, 99, false}, {3, 60, true}};
    int index[6];
    for (int i = 0; i < 6; ++i) index[i] = put(1, cases[i].kind, cases[i].percent);
    evaluate(1);
    for (int i = 0; i < 6; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ((at(1, index[i]).flags & eTooDamaged) != 0, c.too_damaged) << c.kind << " " << c.percent;
        // Being sound does not by itself make a building work, as power and people decide too, so
        // nothing is claimed about the others.
        if (c.too_damaged) {
            EXPECT_FALSE(works(1, index[i])) << c.kind;
        }
    }
}

TEST_F(ColonyTest, SwitchedOffWorksAgainOnComputerPlanets)
{
    colony(1, 1, 100000); // the human player's
    colony(2, OWNER, 100000);
    put(1, 1);
    put(2, 1);
    int a = put(1, 52), b = put(2, 52);
    // The same mark goes on the same kind of building on both planets, so the owner alone makes
    // the difference.
    Buildings[1][a].flags |= SWITCHED_OFF;
    Buildings[2][b].flags |= SWITCHED_OFF;
    evaluate(1);
    evaluate(2);
    EXPECT_FALSE(works(1, a));
    EXPECT_TRUE(works(2, b));
}

TEST_F(ColonyTest, ScaledCapacitiesFollowConditionAndModifier)
{
    colony(1, OWNER, 100000);
    put(1, 1);
    put(1, 52);
    put(1, 52);
    int food = put(1, 4, 20); // 80% condition: 204 of 256
    // Halves the usual modifier of 100, so the expected capacity shows that condition and modifier
    // both count.
    Buildings[1][food].eModosito = 50;
    ColonyCapacities c = evaluate(1);
    // Condition is kept in 256ths and cut down: 80% of 256 is 204.8, stored as 204.
    EXPECT_EQ(at(1, food).eMennyireMukodik, 204);
    // Multiplied out first and divided once: 918000 / 256 gives 3585. Dividing before the 90 would
    // give 39 * 90 = 3510.
    EXPECT_EQ(c.cap[4], 204 * 50 * 90 / 256);
    EXPECT_EQ(c.cap[1], 1) << "an unscaled kind counts 1 per building";
}

TEST_F(ColonyTest, HubsSpeedConstructionsAndAFinishedOneIsEvaluatedAtOnce)
{
    struct Case {
        // A step takes 300 off the time left and 900 more for each hub: 300, 1200 and 2100.
        int hubs, after;
    } cases[] = {{0, 7500 - 300}, {1, 7500 - 1200}, {2, 7500 - 2100}};
    for (const Case& c : cases) {
        SetUp();
        colony(1, OWNER, 100000);
        put(1, 52);
        put(1, 52);
        for (int h = 0; h < c.hubs; ++h) put(1, 1);
        // Keeps a third building on the planet when there is no hub.
        if (c.hubs == 0) put(1, 3); // something that stays
        int house = unfinished(1, 2);
        ASSERT_EQ(at(1, house).eEpIdo, 7500);
        simulate_colony(1, 1);
        EXPECT_EQ(at(1, house).eEpIdo, c.after) << c.hubs << " hubs";
    }
    SetUp();
    colony(1, OWNER, 100000);
    put(1, 1);
    put(1, 52);
    int house = unfinished(1, 2);
    // Less than the 1200 one hub takes off in a step, so the time left has to stop at 0 instead of
    // going to -200.
    Buildings[1][house].eEpIdo = 1000;
    simulate_colony(1, 1);
    EXPECT_EQ(at(1, house).eEpIdo, 0);
    // The evaluation has to run again after the construction ends; otherwise the new house would
    // stand idle until the next step.
    EXPECT_TRUE(works(1, house)) << "re-evaluated inside the step";
}

TEST_F(ColonyTest, ProductionCapacityComesFromWorkingFactories)
{
    // Richness 100: a factory gives its output (10 or 20) times its modifier (100) in
    // hundredths, scaled by its condition; kind 25 adds half.
    struct Factory {
        int kind, damage_percent;
    };
    struct Case {
        const char* why;
        std::vector<Factory> factories;
        int ships, units;
    } cases[] = {
        {"the small ship and unit factories", {{19, 0}, {21, 0}}, 1000, 1000},
        {"the large ones give twice as much", {{20, 0}, {22, 0}}, 2000, 2000},
        {"ships only", {{19, 0}, {20, 0}}, 3000, 0},
        {"units only", {{21, 0}, {22, 0}}, 0, 3000},
        {"a factory at half its hit points gives half", {{19, 50}, {22, 0}}, 500, 2000},
        {"kind 25 adds half to both", {{19, 0}, {22, 0}, {25, 0}}, 1500, 3000},
    };
    for (const Case& c : cases) {
        SetUp();
        colony(1, OWNER, 100000);
        put(1, 1);
        // Hub and three plants make 2400 power, so no factory stops for want of it and spoils the
        // figures.
        for (int i = 0; i < 3; ++i) put(1, 52);
        for (const Factory& f : c.factories) put(1, f.kind, f.damage_percent);
        // The second argument picks one planet; 0 there means all of them.
        simulate_colony(0, 1);
        EXPECT_EQ(Bolygok[1].pTermelesKapacitas0, c.ships) << c.why;
        EXPECT_EQ(Bolygok[1].pTermelesKapacitas1, c.units) << c.why;
        TearDown();
    }
    SetUp();
    colony(1, OWNER, 100000);
    put(1, 1);
    for (int i = 0; i < 3; ++i) put(1, 52);
    put(1, 19);
    put(1, 21);
    // The same two factories gave 1000 each in the first case, so only this entry can bring the
    // capacity to 0.
    Bolygok[1].pSpecials[1] = -1651;
    simulate_colony(0, 1);
    EXPECT_EQ(Bolygok[1].pTermelesKapacitas0, 0) << "factories stopped by the special info";
}

TEST_F(ColonyTest, AllPlanetStatistics)
{
    compute_type_row_strengths();
    colony(1, OWNER, 1000000);
    // A million people and 7800 power on each planet keep the long list of buildings working; one
    // idle centre would change the counts.
    colony(2, OWNER, 1000000);
    for (int p : {1, 2}) {
        put(p, 1);
        for (int i = 0; i < 12; ++i) put(p, 52);
    }
    for (int i = 0; i < 12; ++i) put(1, 26); // spy centres
    put(1, 28);
    put(1, 8);
    put(1, 8);
    put(1, 16);
    put(2, 16);
    unfinished(2, 16);
    put(2, 50);
    // Run twice because totals that were added to and not cleared would come out right after one
    // round and doubled after two.
    for (int round = 0; round < 2; ++round) simulate_colony(0, 0);
    // The capacity is capped while the empire's count is not, which is why the next line expects
    // 13.
    EXPECT_EQ(spy_capacity[OWNER], 12) << "never above 12";
    EXPECT_EQ(EmpireSpyCentres[OWNER], 13);
    EXPECT_EQ(EmpirePlanetSpyCentres[OWNER][1], 12) << "rebuilt by each evaluation, not summed up";
    // Strength 774 and attack 60 are those of the single gun, the values the type row test expects
    // for kind 28.
    EXPECT_EQ(PlanetGunPower[1], 774);
    EXPECT_EQ(PlanetDefence[1], 60);
    // A planet without a fire brigade repairs at 1 and each brigade adds 8: two give 17, and
    // planet 2 has none.
    EXPECT_EQ(PlanetRepairRate[1], 17);
    EXPECT_EQ(PlanetRepairRate[2], 1);
    // Two centres work and a third is under construction. The research level takes the working
    // ones, the empire's count takes all three.
    EXPECT_EQ(LaborSzint[OWNER][3], 2) << "working centres";
    EXPECT_EQ(EmpireResearchCentres[OWNER][3], 3) << "built centres, finished or not";
    EXPECT_EQ(EmpireTradePorts[OWNER], 1);
}

TEST_F(ColonyTest, AColonyWithoutBuildingsIsGivenUp)
{
    colony(1, OWNER, 5000);
    int hub = put(1, 1);
    // One hub is enough to keep the colony, so the loss further down comes from the empty list.
    simulate_colony(0, 0);
    EXPECT_EQ(Bolygok[1].pTulaj, OWNER);
    remove_planet_object(1, hub);
    // While a battle is on, the planet keeps its owner even without buildings; once this is 0 the
    // next evaluation gives it up.
    Bolygok[1].pHarcbanAll = 1;
    simulate_colony(0, 0);
    EXPECT_EQ(Bolygok[1].pTulaj, OWNER) << "not during a ground battle";
    Bolygok[1].pHarcbanAll = 0;
    simulate_colony(0, 1);
    EXPECT_EQ(Bolygok[1].pTulaj, 0);
}

// A count out of step with the list (a saved game or a scenario that wrote it) is counted
// anew by the evaluation: abandonment and placement read it.
TEST_F(ColonyTest, TheEvaluationCountsTheTypedEntriesAnew)
{
    struct Case {
        const char* why;
        int stored;
    } cases[] = {{"a count of 0 would give the colony up", 0}, {"a count past the list", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        reset_building_tables();
        colony(1, OWNER, 5000);
        put(1, 1);
        int gone = put(1, 2);
        put(1, 2);
        // Taken from the middle, so the list keeps a hole: three entries but only two with a type.
        remove_planet_object(1, gone);
        // The empty slot keeps the markers of its last evaluation.
        Buildings[1][gone].flags = static_cast<uint8_t>(Buildings[1][gone].flags | eNincsAram | NO_PEOPLE);
        // With 0 stored, the order inside the step shows: the recount has to come before the check
        // that gives up empty colonies, or this one would be lost with two buildings standing.
        BuildingUsed[1] = c.stored;
        simulate_colony(0, 1);
        EXPECT_EQ(BuildingUsed[1], 2);
        EXPECT_EQ(Bolygok[1].pTulaj, OWNER);
        EXPECT_EQ(at(1, gone).flags & (eNincsAram | NO_PEOPLE), 0) << "every entry loses the markers";
    }
}

// Repair runs on every tick, with the rate the last evaluation left behind. The evaluation
// therefore comes first here; without it there would be no rate of 9 to repair by.
TEST_F(ColonyTest, RepairsEveryTickByTheRepairRate)
{
    colony(1, OWNER, 100000);
    put(1, 1);
    put(1, 52);
    put(1, 8);                // a fire brigade: rate 9
    int house = put(1, 2, 1); // 100 damage
    simulate_colony(0, 0);
    ASSERT_EQ(PlanetRepairRate[1], 9);
    IdoSpeed = 2;
    simulate_all_colonies();
    // Rate 9 times game speed 2 takes 18 off in one call.
    EXPECT_EQ(at(1, house).eDamage, 100 - 18);
    // Less than the 18 of one tick, so a plain subtraction would end at -13.
    Buildings[1][house].eDamage = 5;
    simulate_all_colonies();
    EXPECT_EQ(at(1, house).eDamage, 0) << "never below 0";
}

TEST_F(ColonyTest, GunsShootDownSatellites)
{
    colony(1, OWNER, 100000);
    put(1, 1);
    put(1, 52);
    put(1, 52);
    put(1, 31); // level 4: kind-1 satellites fall on a 1 in 5 draw
    Bolygok[1].pMuholdak[3] = 1;
    Bolygok[1].pMuholdak[4] = 2;
    int rounds = 0;
    // The bound ends the loop if the gun never hits. At 1 in 5 a step a hit takes 5 steps on
    // average, and the chance of none in 59 is about 2 in a million, so the limit of 60 below
    // leaves ample room.
    while (Bolygok[1].pMuholdak[3] && rounds < 200) {
        simulate_colony(1, 1);
        ++rounds;
    }
    EXPECT_EQ(Bolygok[1].pMuholdak[3], 0);
    EXPECT_LT(rounds, 60);
}

TEST_F(ColonyTest, APeriodicStepOverUnownedPlanetsLeavesEveryStreamAlone)
{
    // Weather is each machine's own and skips the planet its player has selected: drawn from
    // a shared stream it would part two machines of a network game.
    for (int p = 1; p <= 10; ++p) Bolygok[p].pFelszin = static_cast<uint8_t>(p % 3 == 0 ? 7 : p % 3 == 1 ? 2 : 5);
    // Once with no planet selected and once with planet 4 on show, since a skipped planet changes
    // how many draws are made.
    for (int selected : {0, 4}) {
        SCOPED_TRACE(selected);
        current_planet = selected;
        StarmapMode = 1;
        int32_t streams[RANDOM_STREAM_COUNT];
        std::memcpy(streams, RandomStreams, sizeof streams);
        // A known seed, so the number after the step tells whether the step drew from this
        // generator.
        platform::crt_srand(5);
        simulate_colony(1, 0);
        EXPECT_EQ(std::memcmp(streams, RandomStreams, sizeof streams), 0);
        int next = platform::crt_rand();
        // Seeding again gives the first number of the series. Had the step drawn nothing, the two
        // would be equal.
        platform::crt_srand(5);
        EXPECT_NE(next, platform::crt_rand()) << "the weather was drawn, from the cosmetic generator";
    }
    // These two are globals the fixture does not put back, so later tests would find planet 4
    // still selected.
    current_planet = 0;
    StarmapMode = 0;
}

// The game log is the one two machines of a network game compare line by line: the weather,
// each machine's own and stamped with its clock, goes to the system log.
TEST_F(ColonyTest, TheWeatherRollIsLoggedOnTheSystemLogNotTheGameLog)
{
    ot2test::TempDir dir;
    const int saved[3] = {nolog, singlelog, loglevel};
    // The old settings are kept and restored below, because logging is shared by the whole test
    // program.
    nolog = 0, singlelog = 1, loglevel = 3;
    open_log_files();
    for (int p = 1; p <= 10; ++p) Bolygok[p].pFelszin = 2;
    simulate_colony(1, 0);
    // Closed before reading, so that all lines written are in the files.
    close_log_files();
    nolog = saved[0], singlelog = saved[1], loglevel = saved[2];
    // Both halves are needed: without the system log check a step that logged no weather at all
    // would pass.
    EXPECT_EQ(ot2test::read_file(dir.file("prglog.!")).find("Weather"), std::string::npos);
    EXPECT_NE(ot2test::read_file(dir.file("syslog.!")).find("Weather of planet 1: "), std::string::npos);
}

// What the surface view of each planet shows: rain on kinds 2 and 5 (always with info 1910),
// snow on kind 7, a sky that suits the planet's terrain; the selected planet keeps its own.
TEST_F(ColonyTest, ThePeriodicStepRollsEachPlanetsWeatherAndSkyIntoItsGroundWar)
{
    std::vector<TerrainBackground> saved_backgrounds = terrain_backgrounds;
    std::vector<TerrainMap> saved_maps = terrain_maps;
    terrain_backgrounds.assign(6, TerrainBackground{});
    // The six backgrounds get classes 1, 2, 3, 1, 2, 3. Map 0 wants class 2 and so fits
    // backgrounds 1 and 4; map 1 takes classes 1 and 3 and fits the other four.
    for (size_t b = 0; b < 6; ++b) terrain_backgrounds[b].sky_classes = {uint8_t(b % 3 + 1)};
    terrain_maps.assign(3, TerrainMap{});
    terrain_maps[0].sky_classes = {2};
    terrain_maps[1].sky_classes = {1, 3};
    terrain_maps[2].sky_classes = {9}; // no background has it
    const uint8_t kinds[11] = {0, 2, 5, 7, 1, 2, 5, 7, 3, 2, 8};
    for (int p = 1; p <= 10; ++p) {
        Bolygok[p].pFelszin = kinds[p];
        Bolygok[p].pMap = uint8_t(p % 2);
    }
    Bolygok[10].pMap = 2;
    Bolygok[9].pSpecials[1] = 1910;
    current_planet = 4;
    StarmapMode = 1;
    // Ground wars are counted from 0, so planet 4 has index 3. Its kind 1 brings no snow by
    // itself, so snow seen there later can only be this value.
    ground_wars[3].weather = 1; // the selected planet's, kept while it is shown
    ground_wars[3].sky = 77;
    ground_wars[9].sky = 5;
    int rained[11] = {}, snowed[11] = {}, skies_seen[6] = {};
    // Forty seeds give enough rolls to see both outcomes on each planet with changing weather, and
    // the same rolls on every run.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        platform::crt_srand(seed);
        simulate_colony(1, 0);
        for (int p = 1; p <= 10; ++p) {
            const GrWar& w = ground_wars[p - 1];
            rained[p] += w.weather == 2;
            snowed[p] += w.weather == 1;
            // Planet 4 keeps the sky it is showing and planet 10 has no suitable one, so neither
            // says anything about the choice.
            if (p == 4 || p == 10) continue;
            ASSERT_GE(w.sky, 0);
            ASSERT_LT(w.sky, 6);
            ++skies_seen[w.sky];
            const uint8_t cls = terrain_backgrounds[size_t(w.sky)].sky_classes[0];
            EXPECT_TRUE(p % 2 ? cls == 1 || cls == 3 : cls == 2) << "planet " << p << " sky " << w.sky;
        }
    }
    for (int p : {1, 2, 5, 6}) {
        // Wide bounds: they ask only that rain comes and goes, not for an exact chance.
        EXPECT_GT(rained[p], 5) << p;
        EXPECT_LT(rained[p], 35) << p;
        EXPECT_EQ(snowed[p], 0) << p;
    }
    EXPECT_EQ(rained[9], 40) << "info 1910 always rains";
    for (int p : {3, 7}) {
        EXPECT_GT(snowed[p], 5) << p;
        EXPECT_LT(snowed[p], 35) << p;
        EXPECT_EQ(rained[p], 0) << p;
    }
    for (int p : {8, 10}) EXPECT_EQ(rained[p] + snowed[p], 0) << p;
    EXPECT_EQ(snowed[4], 40) << "the shown planet is skipped";
    EXPECT_EQ(ground_wars[3].sky, 77);
    EXPECT_EQ(ground_wars[9].sky, 5) << "no suitable sky: the last one stays";
    // Planets 2, 6 and 8 share two backgrounds over 120 rolls and five odd planets share four over
    // 200, so an even choice gives each 50 to 60. More than 10 is a mild demand.
    for (int b = 0; b < 6; ++b) EXPECT_GT(skies_seen[b], 10) << "every background gets its turn " << b;

    terrain_backgrounds = saved_backgrounds;
    terrain_maps = saved_maps;
    // The ground wars outlive the test, so the weather and skies rolled here are wiped again.
    for (GrWar& w : ground_wars) w.weather = w.sky = 0;
    current_planet = 0;
    StarmapMode = 0;
}

TEST_F(ColonyTest, TypeRowStrengthsOfTheDefences)
{
    // The strengths are a table filled by this call, so it must come before any of them is read.
    compute_type_row_strengths();
    struct Case {
        int kind, attack, strength;
    } cases[] = {{28, 60, 774}, {31, 600, 6000}, {32, 3, 346}, {35, 15, 1284}, {36, 6, 244}, {2, 0, 0}};
    for (const Case& c : cases) {
        // Preset to a value no case expects, which shows that both outputs are really written.
        int attack = -1, hp = -1;
        building_combat_values(c.kind, &attack, &hp);
        EXPECT_EQ(attack, c.attack) << c.kind;
        EXPECT_EQ(hp, BuildingType[c.kind].bHitPoints) << c.kind;
        EXPECT_EQ(TypeRowStrength[BuildingType[c.kind].bTypeRow], c.strength) << c.kind;
    }
    // For a number that is no building kind both outputs must still be filled in; left alone they
    // would add up to -2.
    int attack = -1, hp = -1;
    building_combat_values(56, &attack, &hp);
    EXPECT_EQ(attack + hp, 0);
}

} // namespace
