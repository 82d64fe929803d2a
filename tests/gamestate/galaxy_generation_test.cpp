// Galaxy generation: placement in the disc, clusters and their names, home planets.
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/galaxy.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "base/strtab.h"
#include "story/story.h"

#include "galaxy_cleanup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Generates galaxies from fixed seeds and checks the global planet table against the rules of
// placement, naming, colonising and rolled attributes. The fixture first loads these cluster names
// into the string table and resets the building and story tables. Its generate helper then clears
// the planets, sets the player globals, reseeds the random streams and only then runs the
// generator. The tests read the results straight from Bolygok, whose planets count from 1, so
// whatever a test leaves there is cleared again in TearDown.
const char* const CLUSTER_NAMES[15] = {"Arvel",  "Brisa",  "Cendor", "Dathe", "Elmar", "Fenwick Reach Outer",
                                       "Gorse",  "Hallow", "Istrin", "Jorun", "Kessa", "Lumen",
                                       "Morrow", "Nadir",  "Orla"};

class GalaxyGeneration : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear_string_table();
        // The key carries 29 in its upper 16 bits and the cluster number in the lower ones, so
        // cluster 1 has key 1900545. Clusters count from 1 but table slots from 0, hence k - 1.
        for (int k = 1; k <= 15; ++k) StrTab[k - 1] = {29 * 65536 + k, CLUSTER_NAMES[k - 1]};
        StrTabMut = 15;
        reset_building_tables();
        reset_story_planet_ids();
    }
    void TearDown() override
    {
        clear_string_table();
        leave_empty_game();
    }

    // Sets every global the generator depends on, so a test may call it repeatedly without traces
    // of the galaxy before. Empires 1 to players are alive. An empire beyond the end of the race
    // list gets its own number as race: with {8, 6}, empire 1 is race 8, empire 2 is race 6 and
    // empire 3 would be race 3.
    void generate(int seed, int planets, int players, std::vector<int> races = {})
    {
        std::memset(Bolygok, 0, sizeof Bolygok);
        HanyBolygo = HanyBolygo2 = planets;
        ProgramPlayers = players;
        EN = 1;
        for (int e = 1; e <= 18; ++e) {
            BirodalomEl[e] = e <= players;
            PlayerFaj[e] = static_cast<uint8_t>(e <= static_cast<int>(races.size()) ? races[e - 1] : e);
        }
        reset_story_planet_ids();
        // Reseeding comes directly before generating, so the result depends on the seed and not on
        // how many random numbers were drawn earlier.
        reseed_random_streams(seed);
        generate_galaxy();
    }
};

float distance(int a, int b)
{
    float dx = Bolygok[a].px - Bolygok[b].px, dy = Bolygok[a].py - Bolygok[b].py;
    return std::sqrt(dx * dx + dy * dy);
}

// The cases sit on both sides of the step from 30 to 31 planets, where the radius jumps from 100
// to 160. The cluster count does not simply grow with the planets: 50 planets give 7 clusters, but
// 60 give 6, because the disc is larger there.
TEST(GalaxySizes, RadiusBoundAndClustersFollowThePlanetCount)
{
    struct Case {
        int planets, radius, bound, clusters;
    } cases[] = {
        {20, 100, 86, 2},   {30, 100, 86, 4},   {31, 160, 138, 4},   {50, 160, 138, 7},   {60, 230, 199, 6},
        {90, 300, 260, 10}, {99, 300, 260, 11}, {150, 300, 260, 13}, {199, 300, 260, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(galaxy_disc_radius(c.planets), c.radius) << c.planets;
        EXPECT_EQ(galaxy_coordinate_bound(c.planets), c.bound) << c.planets;
        EXPECT_EQ(galaxy_cluster_count(c.planets), c.clusters) << c.planets;
    }
}

TEST_F(GalaxyGeneration, PlanetsLieInTheDiscAtLeastTwentyApart)
{
    generate(12345, 90, 4);
    for (int p = 1; p <= 90; ++p) {
        const BolygoTipus& b = Bolygok[p];
        EXPECT_LE(std::sqrt(b.px * b.px + b.py * b.py), 300.0f) << p;
        // Coordinates are floats but must hold whole numbers.
        EXPECT_EQ(b.px, std::trunc(b.px));
        EXPECT_EQ(b.py, std::trunc(b.py));
        // Taking only q below p checks each pair once.
        for (int q = 1; q < p; ++q) EXPECT_GE(distance(p, q), 20.0f) << p << " " << q;
    }
}

TEST_F(GalaxyGeneration, PlanetTwoIsTheNearestNeighbourOfPlanetOne)
{
    generate(777, 60, 2);
    // Planets 1 and 2 are a pair by construction, so the comparison starts at 3; another planet at
    // the same distance is allowed.
    for (int p = 3; p <= 60; ++p) EXPECT_LE(distance(1, 2), distance(1, p)) << p;
}

TEST_F(GalaxyGeneration, TenNamedClustersWithStoryPlanets)
{
    generate(12345, 90, 4);
    std::map<std::string, std::vector<int>> clusters; // name -> member numbers in the name
    for (int p = 1; p <= 90; ++p) {
        std::string name = Bolygok[p].pNev;
        // The number follows the last blank, since a cluster name may contain blanks itself:
        // "Fenwick Reach Outer 3" splits into "Fenwick Reach Outer" and 3.
        size_t blank = name.rfind(' ');
        ASSERT_NE(blank, std::string::npos) << name;
        clusters[name.substr(0, blank)].push_back(std::stoi(name.substr(blank + 1)));
    }
    ASSERT_EQ(clusters.size(), 10u);
    for (int k = 1; k <= 10; ++k) {
        std::string base = std::string(CLUSTER_NAMES[k - 1]).substr(0, 20);
        ASSERT_TRUE(clusters.count(base)) << base;
        std::vector<int> numbers = clusters[base];
        // Members are collected in table order, which need not be number order. Once sorted they
        // must read 1, 2, 3 and so on, which rules out both gaps and duplicates.
        std::sort(numbers.begin(), numbers.end());
        EXPECT_LE(numbers.size(), 20u);
        for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int>(i + 1)) << base;
        // Cluster k has its story planet under id 499 + k, so the ten clusters use 500 to 509.
        int story_planet = st_bSearch(499 + k, 1);
        ASSERT_GE(story_planet, 1);
        // rfind with position 0 only tests for a prefix. The blank after the base keeps a longer
        // name that merely starts the same way from matching.
        EXPECT_EQ(std::string(Bolygok[story_planet].pNev).rfind(base + " ", 0), 0u) << base;
    }
    EXPECT_EQ(st_vGet(500), 10);
    // The long name is cut at 20 characters and still fits the record with its number.
    EXPECT_EQ(std::string(CLUSTER_NAMES[5]).substr(0, 20).size(), 19u);
}

TEST_F(GalaxyGeneration, HomePlanetsAreColonisedFarApart)
{
    // The races differ from the empire numbers, so mixing up the two would show.
    generate(4242, 90, 4, {1, 8, 6, 3});
    std::vector<int> homes;
    for (int e = 1; e <= 4; ++e) {
        int owned = 0, home = 0;
        for (int p = 1; p <= 90; ++p)
            if (Bolygok[p].pTulaj == e) ++owned, home = p;
        // Exactly one planet per empire also makes home unambiguous, as the loop above keeps the
        // last match.
        ASSERT_EQ(owned, 1) << e;
        const BolygoTipus& h = Bolygok[home];
        EXPECT_EQ(h.pFaj, PlayerFaj[e]);
        EXPECT_EQ(h.pGazdagsag, 100);
        EXPECT_GE(h.pLakossag, 10900);
        EXPECT_LE(h.pLakossag, 11100);
        EXPECT_EQ(h.pFelderites[e], 1000);
        EXPECT_EQ(h.pHangulat, 500);
        EXPECT_EQ(h.pAdo, 3);
        int best = 0;
        for (int k = 1; k <= 8; ++k) best = std::max(best, RaceClassSuitability[PlayerFaj[e]][k]);
        // Compares suitability values rather than class numbers, because several classes can share
        // the top value for a race.
        EXPECT_EQ(RaceClassSuitability[PlayerFaj[e]][h.pFelszin], best) << e;
        EXPECT_GE(h.pMap, 1);
        EXPECT_LE(h.pMap, 6);
        homes.push_back(home);
    }
    // The later homes are chosen to be far from the earlier ones.
    float nearest = 1e9f;
    for (size_t i = 0; i < homes.size(); ++i)
        for (size_t j = 0; j < i; ++j) nearest = std::min(nearest, distance(homes[i], homes[j]));
    // Any two planets are only promised a distance of 20, so more than 100 shows that homes are
    // spread on purpose.
    EXPECT_GT(nearest, 100.0f);
}

TEST_F(GalaxyGeneration, EveryPlanetGetsRolledAttributesAndTheDefaultProductionBlock)
{
    generate(99, 40, 2);
    BolygoGyartasTipus block = default_production_block();
    std::set<int> wealth = {50, 75, 100, 150, 200};
    for (int p = 1; p <= 40; ++p) {
        const BolygoTipus& b = Bolygok[p];
        EXPECT_GE(b.pFelszin, 1);
        EXPECT_LE(b.pFelszin, 8);
        EXPECT_TRUE(wealth.count(b.pGazdagsag)) << b.pGazdagsag;
        EXPECT_EQ(b.reserved_192, -1);
        EXPECT_EQ(std::memcmp(&b.gyartas, &block, sizeof block), 0) << p;
    }
    // Records behind the last planet must stay as the memset in generate left them, with an empty
    // name.
    for (int p = 41; p < PLANET_TABLE_SIZE; ++p) EXPECT_EQ(Bolygok[p].pNev[0], 0);
}

// One galaxy shows only one choice per race, so 40 seeds are collected. For race 8 the set must be
// exact: each of the classes 1, 5 and 8 turns up at least once and no other does.
TEST_F(GalaxyGeneration, EqualTopSuitabilityIsChosenAmongAllTiedClasses)
{
    std::set<int> race8, race6;
    for (int seed = 1; seed <= 40; ++seed) {
        generate(seed, 20, 2, {8, 6});
        for (int p = 1; p <= 20; ++p) {
            if (Bolygok[p].pTulaj == 1) race8.insert(Bolygok[p].pFelszin);
            if (Bolygok[p].pTulaj == 2) race6.insert(Bolygok[p].pFelszin);
        }
    }
    EXPECT_EQ(race8, (std::set<int>{1, 5, 8}));
    EXPECT_GE(race6.size(), 6u);
}

TEST_F(GalaxyGeneration, SameSeedGivesTheSameTableByteForByte)
{
    generate(31337, 99, 8);
    // The table is copied because the next generate call overwrites it in place.
    std::vector<uint8_t> first(reinterpret_cast<uint8_t*>(Bolygok),
                               reinterpret_cast<uint8_t*>(Bolygok) + sizeof Bolygok);
    generate(31337, 99, 8);
    EXPECT_EQ(std::memcmp(first.data(), Bolygok, sizeof Bolygok), 0);
    generate(31338, 99, 8);
    // A neighbouring seed must change something, otherwise a generator that ignored its seed would
    // pass.
    EXPECT_NE(std::memcmp(first.data(), Bolygok, sizeof Bolygok), 0);
}

// Sets the globals by hand, because the generate helper can only make an unbroken run of living
// empires and this case needs a dead one between two living ones.
TEST_F(GalaxyGeneration, DeadEmpiresGetNoHomeColony)
{
    std::memset(Bolygok, 0, sizeof Bolygok);
    HanyBolygo = HanyBolygo2 = 40;
    ProgramPlayers = 3;
    for (int e = 1; e <= 18; ++e) BirodalomEl[e] = e == 1 || e == 3, PlayerFaj[e] = 1;
    reseed_random_streams(5);
    generate_galaxy();
    std::map<int, int> owners;
    // Reading a missing key of the map creates it with 0, so an empire without planets simply
    // counts 0 below.
    for (int p = 1; p <= 40; ++p) ++owners[Bolygok[p].pTulaj];
    EXPECT_EQ(owners[1], 1);
    EXPECT_EQ(owners[2], 0);
    EXPECT_EQ(owners[3], 1);
    EXPECT_EQ(Bolygok[0].pTulaj, 0);
}

TEST_F(GalaxyGeneration, ColonyPopulationsByKind)
{
    std::memset(Bolygok, 0, sizeof Bolygok);
    HanyBolygo = HanyBolygo2 = 10;
    reseed_random_streams(3);
    // The population is rolled within 100 of 11000 or 3000, depending on the last argument, so one
    // call would say little about the limits.
    for (int i = 0; i < 50; ++i) {
        init_colony_record(2, 4, 5, true);
        EXPECT_GE(Bolygok[2].pLakossag, 10900);
        EXPECT_LE(Bolygok[2].pLakossag, 11100);
        init_colony_record(3, 4, 5, false);
        EXPECT_GE(Bolygok[3].pLakossag, 2900);
        EXPECT_LE(Bolygok[3].pLakossag, 3100);
    }
    EXPECT_EQ(Bolygok[3].pTulaj, 4);
    EXPECT_EQ(Bolygok[3].pFaj, 5);
    EXPECT_EQ(Bolygok[3].pAutoBuild, 1);
    EXPECT_EQ(Bolygok[3].pPrioritas, 2);
    EXPECT_EQ(Bolygok[3].pFelderites[4], 1000);
    // Record 0 is the template: it never becomes a colony.
    found_colony_with_buildings(0, 4, 5, true, false, 0, 0);
    EXPECT_EQ(Bolygok[0].pTulaj, 0);
}

} // namespace
