// One main menu frame at 1024x768 on the software device with the sample game's content: the
// 3D background (nebula and galaxy particle layers, asteroids, ships, the ring of six items)
// under the open scenario panel with a long catalogue; and the menu as the program opens on it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_folder.h"
#include "keep_frame.h"
#include "played_game/played_game.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/panels.h"
#include "engine3d/models.h"
#include "engine3d/rotate.h"
#include "menu/menu_scene.h"
#include "menu/menu_state.h"
#include "menu/scenarios.h"
#include "platform/display.h"
#include "shell/main.h"

namespace {

// The menu as the program opens on it, its logo gone (played_game.h).
// Registered first: their games run in child processes, which start from this one as it
// was before any other row set up the game's tables.
const bool registered = (played_game::register_drawn_rows("MenuFrame/AsPlayed", "Menu"), true);

std::string sample_folder()
{
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "sample").string();
}

void BM_MenuFrame(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const std::string sample = sample_folder();
    BenchFolder folder("ot2_menu_bench");
    if (!fs::exists(sample + "/vector/main")) return state.SkipWithError("no sample data");
    for (const char* name : {"vector", "textures", "screen", "sounds"}) fs::create_symlink(sample + "/" + name, name);
    if (!set_display_mode(1024, 768, 16)) return state.SkipWithError("no display mode");
    create_root_scene();
    current_screen = SCREEN_MAINMENU;
    menu = MainMenuState{};
    load_main_menu_scene();
    menu.logo_phase = 2;
    menu.scene_brightness = 1;
    menu.menu_motion_value = 1;
    menu.scenario_panel_open = 1;
    menu.scenario_panel_fade = 100;
    scenario_list.built = true;
    for (int i = 0; i < 40; ++i) {
        auto e = std::make_unique<ScenarioEntry>();
        e->title = "Scenario " + std::to_string(i);
        e->description[0] = "A line of description text for the panel";
        scenario_list.entries.push_back(std::move(e));
    }
    reset_panel_set(menu_panels);
    // Ten seconds into the menu: asteroids and ships under way.
    for (int i = 0; i < 1000; ++i) {
        menu.background_clock += 0.1f;
        step_menu_background();
    }
    for (auto _ : state) {
        menu.background_clock += 0.1f;
        step_menu_background();
        render_menu_background();
        draw_menu_panels(0);
        end_scene();
        benchmark::DoNotOptimize(back_buffer->pixels.data());
    }
    keep_frame();
    free_scenario_list();
    free_model_cache();
    release_display_objects(1);
    current_screen = 0;
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond);


} // namespace

BENCHMARK_MAIN();
