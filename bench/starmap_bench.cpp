// A whole star map frame at 1024x768 on the software device with the sample game's content:
// 90 planets, 2,500 background stars, 210 cloud and 300 dust sprites, fleets with course
// arrows and labels, the scene's overlay callbacks; and the star maps of the sample's saved
// games as played.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include "bench_folder.h"
#include "keep_frame.h"
#include "played_game/played_game.h"
#include "platform/clock.h"

#include "../tests/starmap/starmap_scene.h"
#include "shell/main.h"

namespace {

// The star maps of the sample's slots 6 and 9 as played (played_game.h).
// Registered first: their games run in child processes, which start from this one as it
// was before any other row set up the game's tables.
const bool registered = (played_game::register_drawn_rows("StarMapFrame/Slot6", "StarMap"),
                         played_game::register_drawn_rows("StarMapFrame/Slot9", "StarMap9"), true);

// The sample game folder beside the benchmark's own folder in the build.
std::string sample_folder()
{
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "sample").string();
}

void BM_StarMapFrame1024(benchmark::State& state)
{
    const std::string sample = sample_folder();
    BenchFolder folder("ot2_starmap_bench");
    if (!std::filesystem::exists(sample + "/vector/starmap")) return state.SkipWithError("no sample data");
    // A clock that stands still without presented frames: building the scene runs the game's
    // update, whose input steps (each one a step of the map's animation) follow the clock, so
    // a wall clock would draw a different frame on every run.
    setenv("OT2_CLOCK_STEP_MS", "10", 1);
    platform::reset_clock_for_tests();
    if (!set_display_mode(1024, 768, 16)) return state.SkipWithError("no display mode");
    clip_rect = ClipRect{0, 1023, 0, 767};
    apply_clip_viewport();
    create_root_scene();
    starmap_scene::link_sample(sample);
    starmap_scene::make_galaxy(90);
    reset_fleet_tables();
    for (int i = 0; i < 30; ++i) {
        const int f = create_fleet("Fleet", 1 + i % 3, 0, Bolygok[i * 3 + 1].px + 4, Bolygok[i * 3 + 1].py, 1);
        Flottak[f].fLathato[1] = 1;
        Flottak[f].display_flags |= fNeveLatszik;
        Flottak[f].fMozgasTipus = 1;
        Flottak[f].fCelX = Bolygok[i * 3 + 2].px, Flottak[f].fCelY = Bolygok[i * 3 + 2].py;
    }
    current_screen = 2;
    fog_resolution = 2;
    star_field_generated = false;
    build_star_map_scene();
    current_sprite_table = star_map_sprites;
    // Every generated cloud point drawn: 105 in each layer.
    effect_lists[EFFECT_CLOUDS_1].count = effect_lists[EFFECT_CLOUDS_2].count = CLOUD_POINTS;
    starmap_scene::set_view(0, 0, 250);
    for (auto _ : state) {
        update_star_map_frame();
        draw_planets_in_orbit();
        draw_star_map_view();
        end_scene();
    }
    keep_frame();
    state.counters["sprites"] =
        effect_lists[EFFECT_CLOUDS_1].count + effect_lists[EFFECT_CLOUDS_2].count + effect_lists[EFFECT_DUST].count;
    end_scene();
    restore_production_slot_materials();
    free_model_cache();
    release_display_objects(1);
    current_screen = 0;
}
BENCHMARK(BM_StarMapFrame1024)->Unit(benchmark::kMillisecond);


} // namespace

BENCHMARK_MAIN();
