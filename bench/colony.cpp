// The colony step over a crowded galaxy: 18 empires, 199 planets of 150 buildings each; the
// per-tick repairs with every planet damaged; the placement search among 150 buildings.
#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/invention_table.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "groundbattle/grwar.h"
#include "base/routines.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int BUILDINGS = 150;

// Fills one planet's record and then its buildings. Owners 1 to 18 map to races 1 to 9 twice over,
// so owner 10 has race 1 again. The population runs from 60,000 to 79,500 depending on p.
void crowded_planet(int p, int owner)
{
    static const int mix[] = {1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14,
                              15, 16, 19, 21, 25, 26, 28, 32, 36, 52, 53, 54};
    BolygoTipus& b = Bolygok[p];
    b.pTulaj = static_cast<uint8_t>(owner);
    b.pFaj = static_cast<uint8_t>((owner - 1) % 9 + 1);
    b.pFelszin = static_cast<uint8_t>(p % 8 + 1);
    b.pLakossag = 60000 + 500 * (p % 40);
    b.pHangulat = 500;
    b.pAdo = 3;
    b.pAutoBuild = 1;
    b.pPrioritas = 2;
    b.pGazdagsag = 100;
    for (int i = 0; i < BUILDINGS; ++i) {
        // The 25 kinds repeat, so 150 buildings ask for six of each. They stand on a grid 14 wide
        // with a step of 12: building 149 falls in column 9, row 10, at (124, 136).
        int kind = mix[i % (sizeof mix / sizeof mix[0])];
        build_on_planet(p, kind, true, static_cast<float>(16 + 12 * (i % 14)), static_cast<float>(16 + 12 * (i / 14)),
                        i % 7);
    }
}

// Rebuilds the whole global state, so that each benchmark starts from the same galaxy whatever ran
// before it. The tables are cleared before planets and buildings are entered.
void crowded_galaxy()
{
    nolog = 1;
    reset_building_tables();
    std::memset(Bolygok, 0, sizeof Bolygok);
    HanyBolygo = HanyBolygo2 = MAX_PLANETS;
    EN = 1;
    multiplayer_game = 0;
    ProgramPlayers = ProgramPlayers2 = 18;
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        PlayerKi[e] = e == 1 ? 1 : 2;
        PlayerFaj[e] = static_cast<uint8_t>((e - 1) % 9 + 1);
        BirodalomEl[e] = 1;
    }
    copy_template_inventions();
    compute_type_row_strengths();
    reset_colony_statistics();
    AutoBuildList& list = AutoBuildLists[1];
    list = AutoBuildList{};
    list.NeedThreshold = 8;
    list.ListScore = 40;
    for (int k = 1; k <= 16; ++k) list.Entries[k] = k;
    game_year = 2328;
    game_month = 5;
    game_day = 7;
    IdoSpeed = 1;
    reseed_random_streams(5);
    // Planets are dealt out in turn: planet 18 goes to empire 18 and planet 19 to empire 1 again.
    for (int p = 1; p <= MAX_PLANETS; ++p) crowded_planet(p, (p - 1) % 18 + 1);
    // One step runs here, outside the measured loops.
    simulate_colony(0, 0);
}

void BM_simulate_colony_periodic(benchmark::State& state)
{
    crowded_galaxy();
    // The galaxy is not reset between iterations, so each step continues from the state the last
    // one left.
    for (auto _ : state) simulate_colony(1, 0);
}
BENCHMARK(BM_simulate_colony_periodic)->Unit(benchmark::kMillisecond);

void BM_simulate_all_colonies_repairing(benchmark::State& state)
{
    crowded_galaxy();
    for (auto _ : state) {
        state.PauseTiming();
        // The damage is renewed before every step, with the clock stopped, so that there is always
        // something to repair. Every tenth building is hit: 1, 11, 21 and so on, up to 141 on a
        // planet with 150.
        for (int p = 1; p <= MAX_PLANETS; ++p)
            for (int i = 1; i <= BuildingCount[p]; i += 10) Buildings[p][i].eDamage = 500;
        state.ResumeTiming();
        simulate_all_colonies();
    }
}
BENCHMARK(BM_simulate_all_colonies_repairing)->Unit(benchmark::kMillisecond);

void BM_find_free_position(benchmark::State& state)
{
    crowded_galaxy();
    for (auto _ : state) {
        // Set afresh each time, since the search gets pointers to both and may change them.
        float x = -1, y = -1;
        benchmark::DoNotOptimize(find_free_position(1, 2, &x, &y));
    }
}
BENCHMARK(BM_find_free_position)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
