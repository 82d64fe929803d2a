// Border discs of one frame: 99 radar planets and 200 radar fleets of the local empire spread
// over the map, with range rings on.
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "starmap/borders.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Sets up the global tables once, outside the timed loop, and then rebuilds the discs from
// unchanged input in each iteration.
void BM_rebuild_border_discs(benchmark::State& state)
{
    uint32_t x = 4711;
    // Gives whole numbers from 0 to span - 1 as floats. It holds x by reference, so each call
    // moves the sequence on, and the fixed start value repeats it in every run.
    auto next = [&x](int span) {
        x = x * 1103515245u + 12345u;
        return float(int((x >> 16) % uint32_t(span)));
    };
    std::memset(Bolygok, 0, sizeof Bolygok);
    EN = 1;
    ProgramPlayers2 = 8;
    Talalmanyok[34].rProjectAllapot[1] = STATE_DEVELOPED; // radar 40
    HanyBolygo = HanyBolygo2 = 99;
    for (int i = 1; i <= 99; ++i) {
        Bolygok[i].pTulaj = 1;
        Bolygok[i].pRadarRange = 1;
        // Coordinates run from -250 to 249, centred on the map's origin.
        Bolygok[i].px = next(500) - 250;
        Bolygok[i].py = next(500) - 250;
    }
    reset_fleet_tables();
    for (int i = 0; i < 200; ++i) {
        const int f = create_fleet("Bench", 1, 0, next(500) - 250, next(500) - 250, 1);
        Flottak[f].fRadar = 10 + next(70);
    }
    // The ring boxes hang in this container, which must outlive the loop because the view refers
    // to them; it is freed at the end.
    XVBStruct* rings = new_empty_container();
    BoxHandle boxes[RANGE_RING_LIMIT];
    for (BoxHandle& h : boxes) add_empty_box(rings, h);
    BorderDiscView view;
    view.range_ring_boxes = boxes;
    view.show_range_rings = true;
    view.zoom = 300;
    for (auto _ : state) {
        rebuild_border_discs(view);
        benchmark::DoNotOptimize(border_sprite_count);
    }
    // Read after the loop, so these are the counts of the last rebuild.
    state.counters["discs"] = border_disc_count;
    state.counters["points"] = rim_point_count;
    state.counters["sprites"] = border_sprite_count;
    free_model_tree(rings, true);
}
BENCHMARK(BM_rebuild_border_discs)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
