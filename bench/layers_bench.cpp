// The shared screen furniture per frame at 640x480 in 16 bits: a full spark table stepped
// and drawn, a highlight bar, a panel glow and a screen of animated panels.
#include <benchmark/benchmark.h>

#include <cstring>

#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/layers.h"
#include "display/panels.h"
#include "engine3d/rotate.h"
#include "platform/display.h"

namespace {

void BM_FullSparkTable(benchmark::State& state)
{
    set_display_mode(640, 480, 16);
    for (auto _ : state) {
        state.PauseTiming();
        // Fresh sparks go in before every frame with the clock paused, so the time covers the
        // step, the draw and the scene's end but not the spawning.
        for (int i = 0; i < SPARK_COUNT / SPARKS_PER_SPAWN; ++i) spawn_sparks(100 + i, 100 + i, 255, 200, 150);
        state.ResumeTiming();
        update_sparks();
        draw_sparks();
        end_scene();
        benchmark::DoNotOptimize(back_buffer->pixels.data());
    }
    // The spark table is global, so it is emptied here to keep these sparks out of the benchmarks
    // that follow.
    std::memset(sparks, 0, sizeof sparks);
    release_display_objects(1);
}
BENCHMARK(BM_FullSparkTable)->Unit(benchmark::kMillisecond);

void BM_HighlightBarAndGlow(benchmark::State& state)
{
    set_display_mode(640, 480, 16);
    for (auto _ : state) {
        draw_highlight_bar(100, 100, 300, 20, 5);
        draw_panel_glow(100, 200, 300, 100, 200, 150, 100, 0.5f);
        end_scene();
        update_fades();
        benchmark::DoNotOptimize(back_buffer->pixels.data());
    }
    std::memset(sparks, 0, sizeof sparks);
    release_display_objects(1);
}
BENCHMARK(BM_HighlightBarAndGlow)->Unit(benchmark::kMillisecond);

void BM_TwentyPanels(benchmark::State& state)
{
    set_display_mode(640, 480, 16);
    static PanelSet set;
    // The set is static and outlives the call, and the library may call this function several
    // times while it settles on an iteration count, so each call starts from a reset set.
    reset_panel_set(set);
    for (auto _ : state) {
        step_panel_set(set);
        // Four columns 160 apart and five rows 96 apart: n = 19 lands at 480, 384 and, at 150 by
        // 90, ends at 630, 474, just inside the 640 by 480 screen.
        for (int n = 0; n < 20; ++n)
            draw_ui_panel(n, set, float(n % 4 * 160), float(n / 4 * 96), 150, 90, 60, 80, 120, 64, 150, 180, 255, 0, 0,
                          0.01f, 0.01f);
        flush_triangles(1); // the panels lie on quad layer 1
        end_scene();
        benchmark::DoNotOptimize(back_buffer->pixels.data());
    }
    release_display_objects(1);
}
BENCHMARK(BM_TwentyPanels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
