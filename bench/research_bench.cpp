// The research screen at 1024x768 on the software device with the sample game's content:
// entering it (scene, console, ball and the models of a category), and a whole frame with
// the 16 invention models of the ground unit category on the ball.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include "bench_folder.h"
#include "keep_frame.h"

#include "../tests/starmap/starmap_scene.h"
#include "gamestate/research.h"
#include "researchscreen/research_screen.h"
#include "shell/main.h"

namespace {

std::string sample_folder()
{
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "sample").string();
}

// A 1024x768 display, the sample's models, empire 1 knowing every invention of category 10.
bool open_research_screen_stage(const std::string& sample)
{
    if (!std::filesystem::exists(sample + "/vector/research")) return false;
    if (!set_display_mode(1024, 768, 16)) return false;
    clip_rect = ClipRect{0, 1023, 0, 767};
    apply_clip_viewport();
    create_root_scene();
    starmap_scene::link_sample(sample);
    EN = 1;
    PlayerFaj[1] = 2;
    for (int n = 1; n <= INVENTIONS; ++n) {
        std::snprintf(Talalmanyok[n].name, sizeof Talalmanyok[n].name, "Invention %d", n);
        Talalmanyok[n].rProjectAllapot[1] = uint8_t(n > 144 && n <= 160 ? STATE_AVAILABLE : STATE_UNAVAILABLE);
        Talalmanyok[n].research_time = 1000;
    }
    for (int c = 1; c <= RESEARCH_CATEGORIES; ++c) category_list_position[c] = 1;
    ResearchTerulet = 10, ResearchMezo = 1, ResearchTalalmany = 145;
    screen_transitions_enabled = 0;
    current_screen = SCREEN_RESEARCH;
    return true;
}

void close_stage()
{
    end_scene();
    free_model_cache();
    release_display_objects(1);
    current_screen = 0;
}

void BM_EnterResearchScreen(benchmark::State& state)
{
    BenchFolder folder("ot2_research_bench");
    if (!open_research_screen_stage(sample_folder())) return state.SkipWithError("no sample data or display");
    for (auto _ : state) {
        enter_research_screen();
        state.PauseTiming();
        release_invention_models();
        state.ResumeTiming();
    }
    close_stage();
}
BENCHMARK(BM_EnterResearchScreen)->Unit(benchmark::kMillisecond);

void BM_ResearchFrame1024(benchmark::State& state)
{
    BenchFolder folder("ot2_research_bench");
    if (!open_research_screen_stage(sample_folder())) return state.SkipWithError("no sample data or display");
    enter_research_screen();
    // The models gather on the ball before the frames are measured.
    for (int i = 0; i < 30; ++i) {
        draw_research_screen();
        animate_research_screen();
        end_scene();
    }
    int models = 0;
    for (int k = 1; k <= RESEARCH_LIST_ROWS; ++k) models += research_screen.slots[k].loaded;
    for (auto _ : state) {
        draw_research_screen();
        end_scene();
    }
    keep_frame();
    state.counters["models"] = models;
    close_stage();
}
BENCHMARK(BM_ResearchFrame1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
