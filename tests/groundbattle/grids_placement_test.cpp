// Reachability, occupancy grids, the placement of groups and the regrouping of a side.
#include "ground_fixture.h"

#include "surface/building_view.h"

#include <cmath>

using namespace ground_test;

namespace {

// A one-entry catalogue whose samples come from h(u, v); planet PLANET uses it.
void terrain(double (*h)(int u, int v))
{
    terrain_maps.assign(1, TerrainMap{});
    for (int v = 0; v < 50; ++v)
        for (int u = 0; u < 50; ++u) terrain_maps[0].heights[v * 50 + u] = static_cast<int16_t>((h(u, v) + 700) * 16);
    Bolygok[PLANET].pMap = 0;
}

int reachable(const GroundDistanceMap& m, int grid)
{
    int n = 0;
    for (uint16_t c : m.grids[grid]) n += c == 65000;
    return n;
}

} // namespace

TEST_F(GroundTest, FlatGroundIsReachableInsideItsBorder)
{
    terrain([](int, int) { return 0.0; });
    GroundDistanceMap m;
    build_distance_map(m, PLANET - 1);
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(reachable(m, g), 198 * 198) << "grid " << g;
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(m.grids[g][static_cast<size_t>(0 * 200 + i)], 65001);
            EXPECT_EQ(m.grids[g][static_cast<size_t>(199 * 200 + i)], 65001);
            EXPECT_EQ(m.grids[g][static_cast<size_t>(i * 200 + 0)], 65001);
            EXPECT_EQ(m.grids[g][static_cast<size_t>(i * 200 + 199)], 65001);
        }
    }
    // A path block closes its 4 x 4 cells.
    terrain_maps[0].path_blocks[25 * 13 + 6] = 0x03; // row 25, block 24: cells 96..99 x 100..103
    build_distance_map(m, PLANET - 1);
    EXPECT_EQ(m.grids[0][static_cast<size_t>(97 * 200 + 101)], 65001);
    EXPECT_EQ(reachable(m, 0), 198 * 198 - 16);
}

TEST_F(GroundTest, WithoutALargeRegionTheLargestIsKept)
{
    // Steep walls every 10 samples cut the map into pockets of 36 x 36 cells or so, far
    // below 7000: the build ends and keeps one pocket.
    terrain([](int u, int v) { return (u % 10 == 0 || v % 10 == 0) ? 1000.0 : 0.0; });
    GroundDistanceMap m;
    build_distance_map(m, PLANET - 1);
    int n = reachable(m, 0);
    EXPECT_GT(n, 500);
    EXPECT_LT(n, 7000);
    EXPECT_TRUE(m.built);
}

TEST_F(GroundTest, ProximityLevelsSitRowMajor)
{
    int a = building(12, 60, 80); // 4 x 4
    ASSERT_GT(a, 0);
    SurfaceGridRecord& r = surface_grids[PLANET - 1];
    build_occupancy_grid(r);
    ASSERT_EQ(r.proximity.size(), 40000u);
    // The footprint of a 4 x 4 building at (60, 80) covers x 58..61 and y 78..81.
    EXPECT_EQ(r.proximity[80 * 200 + 60], 12);
    EXPECT_EQ(r.proximity[80 * 200 + 58], 12);
    EXPECT_EQ(r.proximity[81 * 200 + 60], 12) << "the last footprint row";
    EXPECT_EQ(r.proximity[78 * 200 + 60], 12) << "the first footprint row";
    EXPECT_EQ(r.proximity[77 * 200 + 60], 11);
    EXPECT_EQ(r.proximity[82 * 200 + 60], 11);
    EXPECT_EQ(r.proximity[80 * 200 + 57], 11);
    EXPECT_EQ(r.proximity[80 * 200 + 47], 1) << "eleven cells out";
    EXPECT_EQ(r.proximity[80 * 200 + 46], 0);
    EXPECT_EQ(r.proximity[60 * 200 + 80], 0) << "not transposed";
    blocked_cell_grid = r.proximity.data();
    EXPECT_TRUE(is_cell_blocked(60, 80, 1, 1));
    EXPECT_FALSE(is_cell_blocked(20, 20, 1, 1));
    EXPECT_TRUE(is_cell_blocked(-1, 20, 1, 1));
}

// The occupancy grid is the rules' and must match the buildings on every machine: a building
// put up or taken down after the grid was made, and a new game, make it again.
TEST_F(GroundTest, TheOccupancyGridFollowsTheBuildingsAndANewGame)
{
    const int d = design(ATTACKER, 19);
    auto displaced_at = [&](int x, int y) {
        const int slot = add_tank_group(war(), d, 1000, ATTACKER, -1, false, x, y + 1, 0);
        war().group(slot)->flags &= ~TG_DISPLACED;
        war().group(slot)->cell_x = x, war().group(slot)->cell_y = y + 1;
        place_group_on_free_cell(war(), slot);
        const bool displaced = war().group(slot)->flags & TG_DISPLACED;
        remove_tank_group(war(), slot);
        return displaced;
    };
    EXPECT_FALSE(displaced_at(60, 80)) << "open ground; the grid is made now";
    const int b = building(12, 60, 80);
    ASSERT_GT(b, 0);
    EXPECT_TRUE(displaced_at(60, 80)) << "the new building stands there";
    remove_planet_object(PLANET, b);
    EXPECT_FALSE(displaced_at(60, 80)) << "the building is gone";
    building(12, 60, 80);
    EXPECT_TRUE(displaced_at(60, 80));
    reset_building_tables();
    reset_ground_wars();
    EXPECT_FALSE(displaced_at(60, 80)) << "a new game's planet has no such building";
}

TEST_F(GroundTest, GroupsStandOffBlocksBuildingsAndEachOther)
{
    terrain([](int, int) { return 0.0; });
    TerrainMap& m = terrain_maps[0];
    m.default_cell_x = 100;
    m.default_cell_y = 100;
    // Block the 4 x 4 block holding the default cell.
    m.placement_blocks[25 * 13 + 6] |= 0x03; // block 24 of row 25
    int x = -1, y = -1;
    ASSERT_TRUE(LocateTankSuitablePosition(PLANET, &x, &y, -1, -1));
    EXPECT_FALSE(x >= 96 && x <= 99 && y >= 100 && y <= 103) << x << "," << y;
    int d = design(DEFENDER, 19);
    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(LocateTankSuitablePosition(PLANET, &x, &y, -1, -1));
        add_tank_group(war(), d, 10000, DEFENDER, -1, false, x, y, 0);
        cells.push_back({x, y});
    }
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = i + 1; j < cells.size(); ++j)
            EXPECT_GE(std::abs(cells[i].first - cells[j].first) + std::abs(cells[i].second - cells[j].second), 2)
                << "groups keep a 3 x 3 room";
    // Buildings placed by the rules avoid blocks too, and a bad wanted cell is no crash.
    float fx = INFINITY, fy = NAN;
    EXPECT_FALSE(find_free_position(PLANET, 1, &fx, &fy)) << "no cell to search around";
    fx = -1;
    ASSERT_TRUE(find_free_position(PLANET, 9, &fx, &fy));
    int cx = static_cast<int>(fx), cy = static_cast<int>(fy);
    for (int yy = cy - 4; yy <= cy + 3; ++yy)
        for (int xx = cx - 4; xx <= cx + 3; ++xx) EXPECT_FALSE(block_set(m.placement_blocks, xx, yy));
}

TEST_F(GroundTest, RegroupingMergesBalancesAndSplits)
{
    int d = design(ATTACKER, 19);
    for (int i = 0; i < 25; ++i)
        add_tank_group(war(), d, 10000, ATTACKER, 5, false, 40 + 3 * (i % 10), 40 + 3 * (i / 10), 0);
    RearrangeTankGroups(war(), ATTACKER);
    int groups = 0, units = 0;
    for (int s = 0; s < war().hanytank(); ++s)
        if (const TankGroup* g = war().group(s)) {
            ++groups;
            units += g->mennyi;
        }
    // The merges bring 25 groups down to 19; one split of a doubled group follows.
    EXPECT_LE(groups, 20);
    EXPECT_GE(groups, 19);
    EXPECT_EQ(units, 25) << "no unit is lost";

    reset_ground_wars();
    int one = add_tank_group(war(), d, 10000, ATTACKER, 5, false, 100, 100, 0);
    for (int i = 1; i < 10; ++i) add_tank_group(war(), d, 10000, ATTACKER, 5, true, 100, 100, 0);
    ASSERT_EQ(war().group(one)->mennyi, 10);
    RearrangeTankGroups(war(), ATTACKER);
    groups = 0;
    for (int s = 0; s < war().hanytank(); ++s)
        if (const TankGroup* g = war().group(s)) {
            ++groups;
            EXPECT_EQ(g->mennyi, 1);
            EXPECT_EQ(g->fleets[0], 5);
        }
    EXPECT_EQ(groups, 10);

    // Two designs keep a group each.
    reset_ground_wars();
    int e = design(ATTACKER, 20);
    for (int i = 0; i < 24; ++i)
        add_tank_group(war(), i < 20 ? d : e, i < 20 ? 10000 : 20000, ATTACKER, 5, false, 30 + 4 * (i % 10),
                       30 + 4 * (i / 10), 0);
    RearrangeTankGroups(war(), ATTACKER);
    bool has_d = false, has_e = false;
    for (int s = 0; s < war().hanytank(); ++s)
        if (const TankGroup* g = war().group(s)) {
            has_d |= g->design == d;
            has_e |= g->design == e;
        }
    EXPECT_TRUE(has_d && has_e);
}
