// The colony view at 1024x768 on the software device with the sample's terrain and models: a
// whole colony screen frame over a planet with 50 buildings in the rain (1000 drops). Run with
// OT2_RASTER_THREADS set to compare thread counts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include "bench_folder.h"

#include "../tests/common/planet_fixture.h"
#include "../tests/starmap/starmap_scene.h"
#include "colony/colony.h"
#include "colony/colony_view.h"
#include "colonyscreen/colony_screen.h"
#include "display/render_state.h"
#include "gamestate/buildings.h"
#include "groundbattle/grwar.h"
#include "shell/main.h"
#include "surface/terrain.h"
#include "surfaceview/surface_view.h"

namespace {

std::string sample_folder()
{
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "sample").string();
}

bool set_up_planet()
{
    if (!set_display_mode(1024, 768, 32)) return false;
    clip_rect = ClipRect{0, 1023, 0, 767};
    apply_clip_viewport();
    create_root_scene();
    starmap_scene::link_sample(sample_folder());
    if (!std::filesystem::exists("colony")) std::filesystem::create_symlink(sample_folder() + "/colony", "colony");
    load_terrain_catalogue();
    ot2test::set_up_ten_planets();
    reset_ground_wars();
    Bolygok[1].pTulaj = 1;
    Bolygok[1].pMap = 0;
    Bolygok[1].pFelszin = 1;
    ground_war(1)->weather = 2;
    for (int i = 0; i < 50; ++i) build_on_planet(1, 2 + i % 3, true, float(30 + 14 * (i % 10)), float(30 + 14 * (i / 10)), 0);
    current_planet = 1;
    current_screen = SCREEN_COLONY;
    colony_camera = {0, 0, -600, -0.9f, 0.5f};
    return true;
}

void BM_SurfaceFrame1024(benchmark::State& state)
{
    BenchFolder folder("ot2_surface_bench");
    if (!set_up_planet()) return state.SkipWithError("no display mode");
    enter_colony_view();
    colony_camera = {0, 0, -600, -0.9f, 0.5f};
    for (auto _ : state) {
        draw_colony_overlays();
        end_scene();
    }
    leave_colony_view();
    end_scene();
    release_display_objects(1);
    current_screen = 0;
}
BENCHMARK(BM_SurfaceFrame1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
