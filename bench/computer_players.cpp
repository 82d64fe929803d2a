// The daily step of the empires (standings, computer players, spies, computer diplomacy) in a
// crowded galaxy; the steering of every fleet for 100 to 1,000 fleets; the spy step with
// eight full services.
#include "empire/diplomac.h"
#include "empire/mi.h"
#include "empire/spy.h"
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "base/routines.h"

#include <benchmark/benchmark.h>

namespace {

// Shared by the whole program and not reset by crowded_galaxy, so each set-up continues the
// sequence where the last one stopped.
uint32_t seed_state = 12345;
// Returns 0 to span - 1, and span must be above zero. The upper 16 bits are used because the low
// bits of this kind of generator have short periods.
int next(int span)
{
    seed_state = seed_state * 1103515245u + 12345u;
    return static_cast<int>((seed_state >> 16) % static_cast<uint32_t>(span));
}

// Every empire 1..18 alive and run by the computer, the planets shared out among them, and
// `fleets` fleets of `ships_each` ships scattered over the map, all visible to everyone.
void crowded_galaxy(int fleets, int ships_each, int buildings_per_planet)
{
    nolog = 1;
    // Comes before the resets and assignments below, so that those have the last word on the
    // tables they touch.
    start_simulation({99, 8, 199});
    reset_fleet_tables();
    reset_unit_tables();
    ProgramPlayers2 = 18;
    for (int e = 1; e <= MAX_EMPIRES; ++e) BirodalomEl[e] = 1, PlayerKi[e] = 2;
    for (int p = 1; p <= HanyBolygo; ++p) {
        Bolygok[p].pTulaj = static_cast<uint8_t>((p - 1) % MAX_EMPIRES + 1);
        for (int b = 0; b < buildings_per_planet; ++b) build_on_planet_checked(p, 1 + next(60), true, 0);
        for (int e = 1; e <= MAX_EMPIRES; ++e) Bolygok[p].pFelderites[e] = 1;
    }
    for (int a = 1; a <= MAX_EMPIRES; ++a)
        for (int b = 1; b <= MAX_EMPIRES; ++b) {
            BirodalomIsmeri[a][b] = 1;
            // The sum makes relations mutual: empires 1 and 2 are at war in both directions, while
            // 1 and 3 are at peace.
            Viszony[a][b].vSzovetsegiAllapot = (a + b) % 3 == 0 ? STATE_WAR : STATE_PEACE;
        }
    // FleetCount ends the loop, not a count of calls, so it finishes only if create_fleet keeps
    // raising that number up to `fleets`.
    while (FleetCount < fleets) {
        int f = create_fleet("Bench", next(MAX_EMPIRES) + 1, 0, static_cast<float>(next(500) - 250),
                             static_cast<float>(next(500) - 250), 0.05f + next(10) * 0.01f);
        for (int s = 0; s < ships_each; ++s) add_ship_entry(f, 43);
        for (int e = 1; e <= MAX_EMPIRES; ++e) Flottak[f].fLathato[e] = 1;
    }
    // Done once all ships are entered, and before the computer players are reset.
    recount_fleet_totals();
    for (int e = 1; e <= MAX_EMPIRES; ++e) reset_empire_ai(e);
}

// Asks for 500 fleets of 10 ships and up to 150 buildings a planet. The days build on each other
// without a reset, so the counters show the fleets and ships left after the last one.
void BM_daily_empire_step(benchmark::State& state)
{
    crowded_galaxy(500, 10, 150);
    for (auto _ : state) {
        update_empire_strengths();
        run_ai_players();
        process_spies();
        computer_diplomacy_tick();
    }
    state.counters["fleets"] = FleetCount;
    state.counters["ships"] = ShipCount;
}
BENCHMARK(BM_daily_empire_step)->Unit(benchmark::kMillisecond);

void BM_steer_every_fleet(benchmark::State& state)
{
    crowded_galaxy(static_cast<int>(state.range(0)), 2, 0);
    // Prepared once outside the timing; the loop measures the steering alone.
    update_ai_reference_points();
    for (auto _ : state)
        for (int f = 1; f <= FleetCount; ++f) benchmark::DoNotOptimize(steer_ai_fleet(f, TARGET_POINT, 0));
}
BENCHMARK(BM_steer_every_fleet)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// Fills every slot of each player empire's service with a busy spy, so that no slot can be skipped
// as empty.
void BM_process_spies(benchmark::State& state)
{
    crowded_galaxy(50, 2, 0);
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
        spy_slot_count[e] = SPY_SLOTS;
        for (int s = 1; s <= SPY_SLOTS; ++s) {
            KemTipus& k = spy_table[e][s];
            // Copies the whole template, so it must come before the single fields below or it
            // would overwrite them.
            k = spy_race_templates[1];
            k.sStatusz = SPY_ON_MISSION;
            // Missions run from 3 to 10: slot 1 gets 4, slot 7 gets 10 and slot 8 gets 3.
            k.sKuldetes = static_cast<int16_t>(3 + s % 8);
            // The target is the next empire, with 8 going round to 1, so none of the eight spies
            // on itself.
            k.sCelFaj = static_cast<uint8_t>(e % 8 + 1);
            k.sIdo = k.sIdoHatra = 1000000000; // no mission ends while measured
            k.sIdoElkapasEllenorzes = -1000;
        }
    }
    for (auto _ : state) process_spies();
}
BENCHMARK(BM_process_spies)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
