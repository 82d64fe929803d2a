// The costly steps of the ground battle: the reachability build on a maze of ridges, an
// off-screen battle of 100 groups with logging off, the path search on an open map and through
// the maze, a real-time tick with 100 groups on the move, the strike scoring of 200 groups, and
// whole colony screen frames of the sample's slot 8 battle as played at 1024x768 and 1280x1024.
#include "colonyscreen/colony_screen.h"
#include "gamestate/designs.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "groundbattle/grwar.h"
#include "base/routines.h"
#include "surface/terrain.h"

#include <benchmark/benchmark.h>

#include "played_game/played_game.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A frame of the sample's slot 8 battle as played (played_game.h), at the game's 16 bits a
// pixel: as it opens, the view over the town; and once the landing units are placed, the game
// at speed 3.
// Registered first: their games run in child processes, which start from this one as it
// was before any other row set up the game's tables.
const bool registered = (played_game::register_drawn_rows("BattleFrame/Slot8Opening", "GroundBattleOpening"),
                         played_game::register_drawn_rows("BattleFrame/Slot8", "GroundBattle"), true);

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

void flat_terrain()
{
    terrain_maps.assign(1, TerrainMap{});
    for (int16_t& h : terrain_maps[0].heights) h = 700 * 16;
}

// The planet of the real-time benches: planet 2 of empire 2 on map 0, no buildings.
GrWar& bench_war()
{
    nolog = 1;
    reset_design_tables();
    reset_ground_wars();
    reseed_random_streams(1);
    std::memset(Bolygok, 0, sizeof Bolygok);
    HanyBolygo = 5;
    Bolygok[2].pTulaj = 2;
    Bolygok[2].pMap = 0;
    return *ground_war(2);
}

// One full search (the group's counter set back so that it is not spaced out) from corner to
// corner: on open ground (typical) and through the maze's winding corridor (worst).
void BM_FindGroundPath(benchmark::State& state)
{
    if (state.range(0)) maze_terrain();
    else flat_terrain();
    GrWar& w = bench_war();
    const int d = unit_design(2, 19, {164});
    const int s = add_tank_group(w, d, 3000, 2, -1, false, 6, 6, 0);
    // A few groups standing about as obstacles.
    for (int i = 0; i < 20; ++i) add_tank_group(w, d, 3000, 2, -1, false, 30 + 7 * i, 100 + (i % 3) * 4, 0);
    ensure_distance_map(2);
    for (auto _ : state) {
        w.group(s)->path_counter = 0;
        find_ground_path(6, 6, 190, 190, 1, s, 2);
        benchmark::DoNotOptimize(ground_path.best_x);
    }
    state.SetLabel(state.range(0) ? "maze" : "open");
    reset_ground_wars();
    terrain_maps.clear();
}
BENCHMARK(BM_FindGroundPath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A viewed battle's tick with 100 groups of one empire crossing the map (no enemy: the time is
// the movement's and the path searches').
void BM_TickHundredMovingGroups(benchmark::State& state)
{
    flat_terrain();
    GrWar& w = bench_war();
    const int d = unit_design(2, 19, {164});
    std::vector<int> slots;
    for (int i = 0; i < 100; ++i)
        slots.push_back(add_tank_group(w, d, 3000, 2, -1, false, 20 + i % 10 * 4, 20 + i / 10 * 4, 0));
    update_colony_battle_flags();
    int ticks = 0;
    for (auto _ : state) {
        if (ticks++ % 200 == 0) {
            state.PauseTiming();
            const bool back = ticks / 200 % 2;
            for (int i = 0; i < 100; ++i)
                if (TankGroup* g = w.group(slots[static_cast<size_t>(i)]))
                    set_move_target(*g, back ? 20 + i % 10 * 4 : 140 + i % 10 * 4, back ? 20 + i / 10 * 4 : 140 + i / 10 * 4);
            state.ResumeTiming();
        }
        update_ground_battle(w);
        benchmark::DoNotOptimize(w.group(slots[0])->cell_x);
    }
    reset_ground_wars();
    terrain_maps.clear();
}
BENCHMARK(BM_TickHundredMovingGroups)->Unit(benchmark::kMillisecond);

// The computer player's strike choice over 200 groups of two empires spread over the map.
void BM_BestStrikeCell(benchmark::State& state)
{
    GrWar& w = bench_war();
    const int a = unit_design(2, 19, {164}), b = unit_design(3, 19, {164});
    for (int i = 0; i < 200; ++i)
        add_tank_group(w, i % 2 ? a : b, 3000, i % 2 ? 2 : 3, -1, false, 15 + i % 20 * 8, 15 + i / 20 * 16, 0);
    for (auto _ : state) {
        StrikeCell c = best_strike_cell(w, 3, 8.0f);
        benchmark::DoNotOptimize(c.score);
    }
    reset_ground_wars();
}
BENCHMARK(BM_BestStrikeCell)->Unit(benchmark::kMillisecond);


} // namespace

BENCHMARK_MAIN();
