// The placement search for buildings on a planet surface.
#include "colony_fixture.h"

#include "gamestate/simulation.h"
#include "groundbattle/grwar.h"
#include "surface/building_view.h"
#include "test_support.h"

#include <vector>

using namespace colony_test;

namespace {

std::vector<std::pair<int, int>> probes;
// Calls each cell blocked, so the search has to go through its cells, and probes keeps the order
// it tried them in.
bool record_and_block(int x, int y, int, int)
{
    probes.push_back({x, y});
    return true;
}
bool never_blocked(int, int, int, int) { return false; }

TEST(PlacementSearch, EdgesRingsAndBlockedSurfaces)
{
    int x = -7, y = -7;
    probes.clear();
    // Centres from 10 to 189 are searched: 9 and 190 are turned down before a single cell is
    // probed, while 10 and 189 are accepted at the end of this test.
    EXPECT_FALSE(search_cells_around(record_and_block, 9, 100, &x, &y, 3, 3)) << "too near the edge";
    EXPECT_FALSE(search_cells_around(record_and_block, 100, 190, &x, &y, 3, 3));
    EXPECT_TRUE(probes.empty());
    EXPECT_FALSE(search_cells_around(record_and_block, 100, 100, &x, &y, 3, 3));
    EXPECT_EQ(x, -7) << "out cell untouched";
    ASSERT_GT(probes.size(), 9u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(probes[i], std::make_pair(100, 100)) << "ring 0 is the centre alone";
    EXPECT_EQ(probes[8], std::make_pair(99, 100));
    EXPECT_TRUE(search_cells_around(never_blocked, 10, 189, &x, &y, 1, 1));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 189);
}

TEST(PlacementSearch, FootprintsAndRings)
{
    std::memset(placement_grid, 0, sizeof placement_grid);
    mark_placement_footprint(100, 100, 1, 1, false);
    EXPECT_TRUE(placement_blocked(100, 100, 1, 1));
    EXPECT_FALSE(placement_blocked(101, 100, 1, 1)) << "1 x 1 skips the ring test";
    // A 3 x 3 footprint at 102 covers 101 to 103 and its ring reaches the taken cell 100; at 103
    // the ring ends at 101 and the ground is free.
    EXPECT_TRUE(placement_blocked(102, 100, 3, 3)) << "a larger footprint needs a free ring";
    EXPECT_FALSE(placement_blocked(103, 100, 3, 3));
    // With true a road goes round the footprint: the building covers 118 to 121 along x and the
    // road lies at 122. A 3 x 3 at 124 touches it with its ring alone; one at 123 would stand on
    // it.
    mark_placement_footprint(120, 120, 4, 4, true);
    EXPECT_TRUE(placement_blocked(122, 120, 1, 1)) << "a road is not free ground";
    EXPECT_FALSE(placement_blocked(124, 120, 3, 3)) << "but a ring may lie on a road";
    EXPECT_TRUE(placement_blocked(123, 120, 3, 3));
    // The usable ground is 15..184 on both axes, its edges included.
    struct Edge {
        int x, y;
        bool blocked;
    } edges[] = {{14, 100, true},  {15, 100, false}, {184, 100, false}, {185, 100, true},
                 {100, 14, true},  {100, 15, false}, {100, 184, false}, {100, 185, true}};
    for (const Edge& e : edges) EXPECT_EQ(placement_blocked(e.x, e.y, 1, 1), e.blocked) << e.x << "," << e.y;
}

// Each footprint of the planet, in the cells it covers.
bool overlapping(int planet)
{
    // The result is also true when a footprint reaches outside the 200 x 200 grid, so false means
    // no overlap and no cell off the surface.
    std::vector<uint8_t> used(200 * 200, 0);
    for (int i = 1; i <= BuildingCount[planet]; ++i) {
        const SurfaceBuilding& b = Buildings[planet][i];
        if (!b.eTipus) continue;
        int w = BuildingViewTable[b.eTipus].width, d = BuildingViewTable[b.eTipus].depth;
        int x = static_cast<int>(b.x), y = static_cast<int>(b.y);
        // An odd depth puts its extra cell on the low side, an odd width on the high side: 3 deep
        // at y 100 covers 98 to 100, 3 wide at x 100 covers 99 to 101.
        for (int yy = y - d / 2 - d % 2; yy <= y + d / 2 - 1; ++yy)
            for (int xx = x - w / 2; xx <= x + w / 2 + w % 2 - 1; ++xx) {
                if (xx < 0 || yy < 0 || xx >= 200 || yy >= 200 || used[yy * 200 + xx]) return true;
                used[yy * 200 + xx] = 1;
            }
    }
    return false;
}

TEST_F(ColonyTest, BuildingsFindFreeSitesAroundTheirCentre)
{
    colony(1, OWNER, 1000);
    float x = -1, y = -1;
    ASSERT_TRUE(find_free_position(1, 1, &x, &y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100) << "no buildings: the middle";
    for (int k : {1, 2, 3, 4, 19, 52, 52, 13}) EXPECT_GT(build_on_planet_checked(1, k, true, 0), 0) << k;
    EXPECT_FALSE(overlapping(1));
    x = 40, y = 150;
    ASSERT_TRUE(find_free_position(1, 2, &x, &y));
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 150) << "a free start cell is taken as it is";
    EXPECT_FALSE(find_free_position(0, 1, &x, &y));
}

TEST(PlacementNewGame, NinetyNinePlanetsPlaceEveryStartingBuilding)
{
    ot2test::NewGameTexts texts;
    start_simulation({21, 8, 99});
    int homes = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        // Only owners 1 to 8 count; unowned planets and higher owners are passed over.
        if (!Bolygok[p].pTulaj || Bolygok[p].pTulaj > 8) continue;
        ++homes;
        EXPECT_GE(BuildingUsed[p], 10) << p;
        EXPECT_FALSE(overlapping(p)) << p;
    }
    EXPECT_EQ(homes, 8);
    // The building tables are global and outlive the test, so they are emptied again.
    reset_building_tables();
}

} // namespace
