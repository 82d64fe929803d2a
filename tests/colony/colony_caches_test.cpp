// The per-tick housekeeping of the colony's caches: a planet's distance maps live while they
// are used and go after 600 ticks without a path search.
#include "colony/colony.h"
#include "groundbattle/grwar.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ColonyCaches, ADistanceMapUsedEvery599TicksStaysAndOneIdleFor600TicksGoes)
{
    GroundDistanceMap& m = ground_distance_maps[0];
    m = GroundDistanceMap{};
    ensure_distance_map(1);
    ASSERT_TRUE(m.built);
    const std::vector<uint16_t> first = m.grids[0];
    const uint16_t* kept = m.grids[0].data();
    for (int use = 0; use < 3; ++use) {
        for (int t = 0; t < 599; ++t) tick_colony_caches();
        ASSERT_TRUE(m.built) << "use " << use;
        ensure_distance_map(1);
        EXPECT_EQ(m.grids[0].data(), kept) << "the same map, not built again";
    }
    for (int t = 0; t < 599; ++t) tick_colony_caches();
    EXPECT_TRUE(m.built);
    tick_colony_caches();
    EXPECT_FALSE(m.built) << "600 ticks without a search";
    for (const auto& g : m.grids) EXPECT_EQ(g.capacity(), 0u) << "its memory goes with it";
    // The next search builds the same map again.
    ensure_distance_map(1);
    ASSERT_TRUE(m.built);
    EXPECT_EQ(m.grids[0], first);
    m = GroundDistanceMap{};
}
