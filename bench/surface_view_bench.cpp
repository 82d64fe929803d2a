// The colony view at 1024x768 on the software device with the sample's terrain and models: a
// whole colony screen frame over a planet with 50 buildings in the rain (1000 drops), and the
// entry that builds its scene. Run with
// OT2_RASTER_THREADS set to compare thread counts. With OT2_BENCH_PICTURE=FILE the last frame
// is written there (binary PPM) to compare pictures between builds; OT2_BENCH_CAMERA="x y zoom
// pitch heading" moves the camera;
// OT2_BENCH_PLACING=KIND places that building kind with the pointer near the middle.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "bench_folder.h"
#include "keep_frame.h"

#include "../tests/common/planet_fixture.h"
#include "../tests/starmap/starmap_scene.h"
#include "colony/colony.h"
#include "colony/colony_view.h"
#include "colonyscreen/colony_screen.h"
#include "display/ddutil.h"
#include "display/render_state.h"
#include "gamestate/buildings.h"
#include "groundbattle/grwar.h"
#include "shell/main.h"
#include "surface/terrain.h"
#include "surfaceview/surface_view.h"
#include "base/screen_state.h"

namespace {

std::string sample_folder()
{
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "sample").string();
}

// The back buffer as a binary PPM at the path the environment names (32-bit mode).
void write_picture()
{
    const char* path = std::getenv("OT2_BENCH_PICTURE");
    if (!path || !back_buffer || back_buffer->format.bits != 32) return;
    platform::raster_wait_for_surface(back_buffer);
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", back_buffer->width, back_buffer->height);
    for (int y = 0; y < back_buffer->height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(platform::surface_row(back_buffer, y));
        for (int x = 0; x < back_buffer->width; ++x) {
            const uint8_t rgb[3] = {uint8_t(row[x] >> 16), uint8_t(row[x] >> 8), uint8_t(row[x])};
            std::fwrite(rgb, 1, 3, f);
        }
    }
    std::fclose(f);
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
    if (const char* c = std::getenv("OT2_BENCH_CAMERA"))
        std::sscanf(c, "%f %f %f %f %f", &colony_camera.x, &colony_camera.y, &colony_camera.zoom, &colony_camera.pitch,
                    &colony_camera.heading);
    if (const char* k = std::getenv("OT2_BENCH_PLACING")) {
        PlaceType = std::atoi(k);
        colony_screen.PlacingBuilding = true;
        colony_screen.PlacementModelRequest = true;
        mouse_x = 330, mouse_y = 260;
    }
    for (auto _ : state) {
        draw_colony_overlays();
        end_scene();
    }
    write_picture();
    keep_frame();
    leave_colony_view();
    end_scene();
    release_display_objects(1);
    current_screen = 0;
}
BENCHMARK(BM_SurfaceFrame1024)->Unit(benchmark::kMillisecond);

// Entering the view of that planet: the colony screen's entry with the whole scene build.
void BM_EnterColonyView(benchmark::State& state)
{
    BenchFolder folder("ot2_surface_enter_bench");
    if (!set_up_planet()) return state.SkipWithError("no display mode");
    for (auto _ : state) {
        enter_colony_view();
        state.PauseTiming();
        leave_colony_view();
        end_scene();
        state.ResumeTiming();
    }
    release_display_objects(1);
    current_screen = 0;
}
BENCHMARK(BM_EnterColonyView)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
