// The designer at 1024x768 on the software device with the sample game's content: one frame
// with the part ring of 40 candidates out around the hull, and a change of hull with its model
// load. A few part models of their own sit in the bench's folder; the rest of the ring takes
// the stand-in part.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_folder.h"
#include "keep_frame.h"
#include "colony/colony.h"
#include "colony/design.h"
#include "colony/invention_models.h"
#include "designscreen/designer.h"
#include "display/ddutil.h"
#include "engine3d/models.h"
#include "engine3d/rotate.h"
#include "engine3d/xvwrite.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/research.h"
#include "gamestate/simulation.h"
#include "platform/display.h"
#include "platform/raster.h"
#include "base/file.h"
#include "shell/main.h"

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Found from the program's own path through Linux's /proc, as <build>/sample for a program in
// <build>/<folder>. The result is absolute, so it still holds after BenchFolder has changed the
// working folder.
std::string sample_folder()
{
    return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "sample").string();
}

// The sample folder seen through links, with "vector/talalmanyok/" holding three part models.
bool link_sample(const std::string& sample)
{
    // Returns false before anything is created if the sample is not there, and the caller then
    // skips the benchmark.
    if (!fs::exists(sample + "/vector/design/screen")) return false;
    // Links go into the current folder, so BenchFolder must already have entered it. "vector" is
    // left out because it has to be a real folder here: through a link, the models written below
    // would land in the sample itself.
    for (const auto& e : fs::directory_iterator(sample))
        if (e.path().filename() != "vector") fs::create_symlink(e.path(), e.path().filename());
    fs::create_directories("vector/talalmanyok");
    for (const auto& e : fs::directory_iterator(sample + "/vector"))
        if (e.path().filename() != "talalmanyok") fs::create_symlink(e.path(), fs::path("vector") / e.path().filename());
    // Each package holds a container with one part, "body", a sphere as that part's mesh, and the
    // material "skin" that the mesh names. The entry names are built from the same base, the model
    // name up to its first dot, so the names in the container, the mesh and the package must be
    // changed together.
    for (int invention : {17, 18, 19}) {
        const std::string model(invention_model_name(invention));
        const std::string base = model.substr(0, model.find('.'));
        const auto bytes =
            xvwrite::package({{model, xvwrite::encode(xvwrite::Container{{1, 1, 1}, false, 0, 0, "", {{{0, 0, 0}, 0,
                                                                                                  xvwrite::IDENTITY,
                                                                                                  "body"}},
                                                                       {}})},
                              {base + "-body.xvo", xvwrite::encode(xvwrite::sphere_mesh(12, 6, "skin"))},
                              {base + "-skin.xvm", xvwrite::encode(xvwrite::Material{"", "dhull.bmp", "", 0})}});
        std::ofstream(fs::path("vector/talalmanyok") / (base + ".xv"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return true;
}

// Sets up the designer for one benchmark and takes it down again. `folder` is a member, so it is
// entered before the constructor's body runs and removed only after the destructor's body has
// finished. A caller must check `ready` first, since the constructor returns early when the sample
// or the display mode is missing.
struct DesignerBench {
    BenchFolder folder{"ot2_designer_bench"};
    bool ready = false;
    explicit DesignerBench(benchmark::State& state)
    {
        if (!link_sample(sample_folder())) {
            state.SkipWithError("no sample data");
            return;
        }
        choose_language("none");
        // Needs the links made above, as the archives are looked up from the working folder.
        open_data_archives();
        if (!set_display_mode(1024, 768, 16)) {
            state.SkipWithError("no display mode");
            return;
        }
        create_root_scene();
        start_simulation({17, 4, 40});
        current_screen = SCREEN_DESIGN;
        // Clears what an earlier benchmark left in the global state before the fields are set.
        designer = DesignerState{};
        designer.ScreenReady = 1;
        designer.Mode = DESIGNER_NEW;
        designer.PartsEditable = 1;
        designer.SelectedSlot = 1;
        clear_design(EN, -1);
        ScratchDesign.tAlap = 5;
        ScratchDesign.tEredetiTulaj = PlayerFaj[EN];
        collect_local_designs();
        load_designer_scene();
        designer_preview.Opening = 60;
        ready = true;
    }
    ~DesignerBench()
    {
        // Also runs after an early return from the constructor, when no scene was loaded. The
        // scene is released first and the display objects last.
        release_designer_scene();
        close_data_archives();
        free_model_cache();
        release_display_objects(1);
        current_screen = 0;
    }
};

// Measures a whole frame: animation, drawing and end of scene. The hull's opening steps and the
// loading of the ring stay outside the timing.
void BM_DesignerFrameWithRing(benchmark::State& state)
{
    // 0: every core.
    platform::raster_set_thread_count(int(state.range(0)));
    DesignerBench b(state);
    if (!b.ready) return;
    // The hull in place, the ring of 40 out.
    for (int i = 0; i < 20; ++i) update_designer_preview();
    int inventions[RING_MAX];
    for (int k = 0; k < RING_MAX; ++k) {
        // Inventions count from 1, so slot 0 holds invention 1. Each is marked as developed before
        // the ring is loaded.
        inventions[k] = k + 1;
        Talalmanyok[k + 1].rProjectAllapot[EN] = STATE_DEVELOPED; // every candidate orbits
    }
    load_part_ring(inventions, RING_MAX);
    designer_preview.Recede = 1000;
    designer_preview.RecedeDir = 1;
    for (auto _ : state) {
        animate_designer_screen();
        draw_designer_screen();
        end_scene();
        benchmark::DoNotOptimize(back_buffer->pixels.data());
    }
    keep_frame();
    int shown = 0;
    // Counted apart from the candidates, because a ring entry can be loaded without being shown.
    for (int k = 0; k < designer_preview.ring_count; ++k) shown += designer_preview.ring[k].shown;
    state.counters["candidates"] = designer_preview.ring_count;
    state.counters["shown"] = shown;
    // Reports the count in use, which tells how many threads the argument 0 came to.
    state.counters["raster_threads"] = platform::raster_thread_count();
}
BENCHMARK(BM_DesignerFrameWithRing)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Each iteration loads a hull model and draws one frame, so the time covers both.
void BM_DesignerHullChange(benchmark::State& state)
{
    DesignerBench b(state);
    if (!b.ready) return;
    int row = 5;
    for (auto _ : state) {
        // Starts from 5, the hull the set-up chose, so the first iteration goes to 7 and the next
        // back to 5. The hull asked for is therefore never the one already in place.
        row = row == 5 ? 7 : 5;
        ScratchDesign.tAlap = row;
        load_designer_hull_model(row);
        draw_designer_screen();
        end_scene();
    }
}
BENCHMARK(BM_DesignerHullChange)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
