// A whole colony screen frame at 1024x768 on the software device with the sample game's
// pictures: the building and information panels, the settings panel with its boxes, the
// overview map, the building buttons and the open building menu, over the surface view's
// boxes. Run with OT2_RASTER_THREADS set to compare thread counts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include "bench_folder.h"
#include "keep_frame.h"

#include "../tests/common/planet_fixture.h"
#include "../tests/starmap/starmap_scene.h"
#include "colony/colony.h"
#include "colony/colony_view.h"
#include "colonyscreen/colony_screen.h"
#include "display/render_state.h"
#include "gamestate/buildings.h"
#include "gamestate/research.h"
#include "groundbattle/grwar.h"
#include "shell/main.h"

namespace {

std::string sample_folder()
{
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "sample").string();
}

void BM_ColonyFrame1024(benchmark::State& state)
{
    const std::string sample = sample_folder();
    BenchFolder folder("ot2_colony_bench");
    if (!std::filesystem::exists(sample + "/screen/COLONY_X.BMP")) return state.SkipWithError("no sample data");
    if (!set_display_mode(1024, 768, 16)) return state.SkipWithError("no display mode");
    clip_rect = ClipRect{0, 1023, 0, 767};
    apply_clip_viewport();
    create_root_scene();
    starmap_scene::link_sample(sample);
    ot2test::set_up_ten_planets();
    reset_ground_wars();
    Bolygok[1].pTulaj = 1;
    Bolygok[1].pLakossag = 50000;
    for (int row = 81; row <= 144; ++row) Talalmanyok[row].rProjectAllapot[1] = STATE_DEVELOPED;
    for (int i = 0; i < 12; ++i) build_on_planet(1, 1 + i % 4, true, float(20 + 12 * i), 40, 10 * i);
    current_planet = 1;
    current_screen = SCREEN_COLONY;
    enter_colony_view();
    SelectedBuilding = 1;
    InfoPanelMode = 2;
    colony_screen.SettingsPanelOpen = true;
    colony_screen.BuildMenuOpen = true;
    colony_screen.MenuX = 163, colony_screen.MenuY = 60;
    for (int c = 0; c < 4; ++c) {
        colony_screen.menu_column_count[c] = 16;
        for (int l = 0; l < 16; ++l) colony_screen.menu_columns[c][l] = 81 + 16 * c + l;
    }
    colony_screen.menu_rows = 16;
    for (auto _ : state) {
        draw_colony_overlays();
        end_scene();
    }
    keep_frame();
    leave_colony_view();
    end_scene();
    release_display_objects(1);
    current_screen = 0;
}
BENCHMARK(BM_ColonyFrame1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
