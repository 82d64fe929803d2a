// The costly steps of the ground battle: the reachability build on a maze of ridges, an
// off-screen battle of 100 groups with logging off, the path search on an open map and through
// the maze, a real-time tick with 100 groups on the move, the strike scoring of 200 groups, and
// a whole colony screen frame of the sample's slot 8 battle at 1024x768.
#include "colonyscreen/colony_screen.h"
#include "display/ddutil.h"
#include "engine3d/scene.h"
#include "gamestate/designs.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "platform/raster.h"
#include "shell/main.h"
#include "base/screen_state.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "groundbattle/grwar.h"
#include "base/routines.h"
#include "surface/terrain.h"

#include <benchmark/benchmark.h>

#include "keep_frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

bool someone_hit(const GrWar& w)
{
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* g = w.group(s); g && g->last_attacker != NO_TARGET) return true;
    return false;
}

int projectiles_in_flight(const GrWar& w)
{
    int n = 0;
    for (const auto* list : {&w.rockets, &w.heavy_shots, &w.shots})
        for (const auto& r : *list) n += !r.empty();
    return n;
}

// The sample's slot 8 played on (the computer commanding both sides) until the landed troops and
// the garrison have fired at each other for a second; the planet, 0 when that fails. Once: the
// benchmark runs its function more than once.
int slot_eight_battle(int& ticks)
{
    static int planet = -1, played = 0;
    if (planet >= 0) return ticks = played, planet;
    planet = 0;
    nolog = 1;
    load_game_folder_data();
    load_terrain_catalogue();
    std::ifstream in("saves/save8.sav", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    start_simulation({1, 3, 30});
    if (!load_game_from_bytes(bytes.data(), bytes.size())) return 0;
    install_headless_ground_viewer(1);
    int fighting = 0, viewed = 0;
    for (; played < 3000 && fighting < 20; ++played) {
        step_headless_ground_viewer();
        run_simulation_tick(nullptr);
        viewed = headless_ground_viewer.planet;
        if (viewed && (fighting || someone_hit(*ground_war(viewed)))) ++fighting;
    }
    tick_view_hook = nullptr;
    ticks = played;
    return planet = fighting ? viewed : 0;
}

// A frame of that battle: the colony screen on the planet drawn again and again at 1024x768
// with the raster's default thread count (every core unless OT2_RASTER_THREADS says otherwise);
// the battle stands still between the frames. OT2_KEEP_FRAME=FILE writes the last frame's raw back
// buffer (1024x768, 32 bits) there, to compare pictures.
void BM_BattleFrame1024(benchmark::State& state)
{
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "sample");
    int ticks = 0;
    const int planet = slot_eight_battle(ticks);
    if (!planet || !set_display_mode(1024, 768, 32)) {
        std::filesystem::current_path(old);
        return state.SkipWithError("no battle, or no display mode");
    }
    clip_rect = ClipRect{0, 1023, 0, 767};
    apply_clip_viewport();
    create_root_scene();
    current_planet = planet;
    current_screen = SCREEN_COLONY;
    enter_colony_view();
    for (auto _ : state) {
        draw_colony_overlays();
        end_scene();
    }
    keep_frame();
    state.SetLabel("tick " + std::to_string(ticks) + ", " + std::to_string(ground_war(planet)->hanytank()) +
                   " groups, " + std::to_string(projectiles_in_flight(*ground_war(planet))) + " projectiles, " +
                   std::to_string(platform::raster_thread_count()) + " raster threads");
    leave_colony_view();
    end_scene();
    release_display_objects(1);
    current_screen = 0;
    std::filesystem::current_path(old);
}
BENCHMARK(BM_BattleFrame1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
