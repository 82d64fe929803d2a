// The galaxy tick with 99 planets, 18 empires and 600 fleets, and galaxy generation with
// 99 planets and 8 players.
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "base/routines.h"

#include <benchmark/benchmark.h>

namespace {

// Fleets of every empire scattered over the map, each flying somewhere.
void populate_fleets(int count)
{
    for (int e = 1; e <= 18; ++e) BirodalomEl[e] = 1;
    ProgramPlayers2 = 18;
    uint32_t x = 12345;
    // A fixed-seed linear congruential generator, so each run scatters the same fleets. It drops
    // the weaker low 16 bits of the state and returns 0 to span - 1.
    auto next = [&x](int span) {
        x = x * 1103515245u + 12345u;
        return static_cast<int>((x >> 16) % static_cast<uint32_t>(span));
    };
    // Tops the galaxy up to count: fleets that already exist when this is called are part of the
    // total.
    while (FleetCount < count) {
        int owner = next(18) + 1;
        int f = create_fleet("Bench", owner, 0, static_cast<float>(next(500) - 250),
                             static_cast<float>(next(500) - 250), 0);
        for (int s = 0, n = next(4) + 1; s < n; ++s) add_ship_entry(f, 43);
        // About one fleet in three heads for a planet, numbered 1 to HanyBolygo; the others fly to
        // a point from -250 to 249 on both axes. HanyBolygo must therefore be set before this
        // runs.
        if (next(3) == 0)
            order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(next(HanyBolygo) + 1), 0);
        else
            order_fleet_move(f, MOVE_GO, TARGET_POINT, static_cast<float>(next(500) - 250),
                             static_cast<float>(next(500) - 250));
    }
}

void BM_step_galaxy_tick(benchmark::State& state)
{
    nolog = 1;
    start_simulation({99, 8, 99});
    populate_fleets(600);
    // The ticks follow on from one another in the same galaxy, with nothing put back between
    // iterations.
    for (auto _ : state) step_galaxy_tick();
    state.counters["fleets"] = FleetCount;
}
BENCHMARK(BM_step_galaxy_tick)->Unit(benchmark::kMicrosecond);

void BM_generate_galaxy(benchmark::State& state)
{
    nolog = 1;
    for (int e = 1; e <= 18; ++e) BirodalomEl[e] = e <= 8, PlayerFaj[e] = static_cast<uint8_t>((e - 1) % 8 + 1);
    ProgramPlayers = 8;
    int seed = 1;
    for (auto _ : state) {
        // Set before each generation, so that every iteration asks for 99 planets whatever the
        // last one left. The seed counts up from 1, so the time is an average over differing
        // galaxies.
        HanyBolygo = HanyBolygo2 = 99;
        reseed_random_streams(seed++);
        generate_galaxy();
    }
}
BENCHMARK(BM_generate_galaxy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
