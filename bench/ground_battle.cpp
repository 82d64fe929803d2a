// The costly steps of the ground battle: the reachability build on a maze of ridges, and an
// off-screen battle of 100 groups with logging off.
#include "gamestate/designs.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "groundbattle/grwar.h"
#include "shell/routines.h"
#include "surface/terrain.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

void maze_terrain()
{
    terrain_maps.assign(1, TerrainMap{});
    for (int v = 0; v < 50; ++v)
        for (int u = 0; u < 50; ++u) {
            // Walls every fourth sample with gaps at alternating ends: one long winding path.
            bool wall = v % 4 == 0 && (v % 8 == 0 ? u < 46 : u > 3);
            terrain_maps[0].heights[v * 50 + u] = static_cast<int16_t>(((wall ? 400 : 0) + 700) * 16);
        }
    std::memset(Bolygok, 0, sizeof Bolygok);
    Bolygok[1].pMap = 0;
}

void BM_BuildDistanceMapMaze(benchmark::State& state)
{
    maze_terrain();
    for (auto _ : state) {
        GroundDistanceMap m;
        build_distance_map(m, 0);
        benchmark::DoNotOptimize(m.grids[0].data());
    }
    terrain_maps.clear();
}
BENCHMARK(BM_BuildDistanceMapMaze)->Unit(benchmark::kMillisecond);

int unit_design(int owner, int hull, std::initializer_list<int> parts)
{
    int d = new_design(owner, owner);
    TervTipus& t = *design_record(owner, d);
    t.tTipus = 2;
    t.tAlap = hull;
    int k = 1;
    for (int p : parts) t.tPodTalalmany[k++] = static_cast<uint8_t>(p);
    return d;
}

void BM_SimulateHundredGroups(benchmark::State& state)
{
    nolog = 1;
    reset_design_tables();
    std::memset(Bolygok, 0, sizeof Bolygok);
    HanyBolygo = 5;
    Bolygok[2].pTulaj = 2;
    int a = unit_design(2, 22, {164, 161}), b = unit_design(3, 22, {166, 163});
    for (auto _ : state) {
        state.PauseTiming();
        reset_ground_wars();
        reseed_random_streams(1);
        Bolygok[2].pTulaj = 2;
        GrWar& w = *ground_war(2);
        for (int i = 0; i < 100; ++i)
            add_tank_group(w, i % 2 ? a : b, 70000, i % 2 ? 2 : 3, -1, false, 20 + i % 50 * 3, 20 + i / 50 * 3, 0);
        state.ResumeTiming();
        simulate_ground_battle(w);
        benchmark::DoNotOptimize(w.outcome);
    }
    reset_ground_wars();
}
BENCHMARK(BM_SimulateHundredGroups)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
