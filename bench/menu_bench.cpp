// One main menu frame at 1024x768: the star field, a full ring of items and the open
// scenario panel with a long catalogue. Run it in the sample game folder: the font is read
// from there.
#include <benchmark/benchmark.h>

#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/rotate.h"
#include "menu/menu_state.h"
#include "menu/scenarios.h"
#include "platform/display.h"
#include "shell/main.h"

namespace {

void BM_MenuFrame(benchmark::State& state)
{
    set_display_mode(1024, 768, 16);
    current_screen = SCREEN_MAINMENU;
    menu = MainMenuState{};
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
    reset_menu_draw_panels();
    for (auto _ : state) {
        menu.background_clock += 0.1f;
        draw_menu_panels(0);
        end_scene();
        benchmark::DoNotOptimize(back_buffer->pixels.data());
    }
    free_scenario_list();
    release_display_objects(1);
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
