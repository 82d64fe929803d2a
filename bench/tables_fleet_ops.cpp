// Fleet and unit list operations at the sizes of a large game: every operation scans the
// lists linearly, so these show what a busy tick costs.
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// 300 fleets of computer empires with 10 ships each, ground units in every third fleet.
void build_galaxy()
{
    reset_fleet_tables();
    reset_unit_tables();
    reset_design_tables();
    std::memset(Bolygok, 0, sizeof Bolygok);
    HanyBolygo = 99;
    for (int e = 2; e <= 7; ++e) {
        for (int k = 0; k < 4; ++k) {
            int d = new_design(e, 0);
            Tervek[e][d].tTipus = static_cast<int16_t>(k == 3 ? 2 : 1);
            Tervek[e][d].tEro = 4;
            Tervek[e][d].tHP = 9;
            Tervek[e][d].tMaxTank = 3;
        }
    }
    for (int f = 0; f < 300; ++f) {
        int owner = 2 + f % 6;
        int fleet = create_fleet("F", owner, 0, static_cast<float>(f), 0, 0);
        for (int s = 0; s < 10; ++s) add_ship_entry(fleet, 1 + s % 3);
        if (f % 3 == 0) TankNew(fleet, 4, 20);
    }
}

void BM_RecountFleetTotals(benchmark::State& state)
{
    build_galaxy();
    for (auto _ : state) recount_fleet_totals();
    state.SetItemsProcessed(state.iterations() * ShipCount);
}
BENCHMARK(BM_RecountFleetTotals);

void BM_MoveShipAndUnitsBetweenFleets(benchmark::State& state)
{
    build_galaxy();
    int a = 1, b = 7; // same owner
    for (auto _ : state) {
        for (int i = 1; i <= ShipCount; ++i) {
            if (ShipList[i].design != ENTRY_FREE && ShipList[i].fleet == a) {
                move_ship_entry(i, b);
                break;
            }
        }
        TankAtpakol(a, b, 4, 1);
        std::swap(a, b);
    }
}
BENCHMARK(BM_MoveShipAndUnitsBetweenFleets);

void BM_CreateAndRemoveFleet(benchmark::State& state)
{
    build_galaxy();
    for (auto _ : state) {
        int f = create_fleet("T", 3, 0, 0, 0, 0);
        add_ship_entry(f, 1);
        TankNew(f, 4, 3);
        remove_fleet_units(f);
    }
}
BENCHMARK(BM_CreateAndRemoveFleet);

} // namespace

BENCHMARK_MAIN();
