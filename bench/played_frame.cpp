// Frames as the player gets them: the real program on a scratch copy of the sample game (see
// played_game.h), timed from one presented frame to the next. A frame is then everything the
// main loop does once: the game step, the scene, the rasterizer, the top bar and cursor, the
// conversion to the window's pixels and the hand-over to the window (a real one where DISPLAY
// names a screen, e.g. Xvfb; otherwise the headless twin, which shows and converts nothing).
// Within the same frames the counters give the screen's own steps (screen_ms: its update and
// render step and the scene's end), display_present (present_ms: the flip's copy of the frame,
// the conversion and the hand-over), the processor time of every thread (cpu_ms), and the
// frame against the screen's steps (vs_screen). Among them the same game draws the screen's
// benchmark frames (the screen's steps again and again on the game as it stands, what the
// screen benchmarks time: bench_ms, bench_cpu_ms), a block after every block of played frames
// so that both meet the machine's load of the same seconds, and vs_bench is the played frame
// against that frame: how far the screen benchmark stands from the game as played.
//
// The screens: the star maps of the sample's slots 6 and 9; the main menu, the program's first
// screen, once its logo has gone; slot 8's ground battle as it opens (over the town), and once
// its landing units are placed and the game at speed 3; slot 7's space battle, started once it
// flew in.
#include <benchmark/benchmark.h>

#include <string>

#include "played_game/played_game.h"

namespace {

using namespace played_game;

constexpr int PLAYED = 120, DRAWN = 60;

void played_frame(benchmark::State& state, const char* screen, int threads, int width, int height)
{
    Run run;
    run.screen = screen_named(screen);
    run.threads = threads, run.width = width, run.height = height;
    run.played = int(state.max_iterations), run.drawn = DRAWN;
    Game game(run);
    if (!game.error().empty()) return state.SkipWithError(game.error().c_str());
    double wall_ms = 0, cpu_ms = 0, present_ms = 0, screen_ms = 0, bench_ms = 0, bench_cpu_ms = 0;
    int drawn = 0;
    // The next frame; the benchmark frames among them counted on the way.
    auto next = [&](FrameKind kind, FrameRecord& r) {
        while (game.next(r)) {
            if (r.kind == kind) return true;
            bench_ms += double(r.wall_ns) * 1e-6 / DRAWN;
            bench_cpu_ms += double(r.cpu_ns) * 1e-6 / DRAWN;
            ++drawn;
        }
        return false;
    };
    for (auto _ : state) {
        FrameRecord r{};
        if (!next(FrameKind::PLAYED, r))
            return state.SkipWithError("the game ended or left the screen before its frames were timed");
        state.SetIterationTime(double(r.wall_ns) * 1e-9);
        wall_ms += double(r.wall_ns) * 1e-6;
        cpu_ms += double(r.cpu_ns) * 1e-6;
        present_ms += double(r.present_ns) * 1e-6;
        screen_ms += double(r.screen_ns) * 1e-6;
    }
    FrameRecord last{};
    next(FrameKind::PLAYED, last); // the game ends after its last benchmark frames
    if (drawn != DRAWN) return state.SkipWithError("the game ended before its benchmark frames were drawn");
    using C = benchmark::Counter;
    state.counters["screen_ms"] = C(screen_ms, C::kAvgIterations);
    state.counters["present_ms"] = C(present_ms, C::kAvgIterations);
    state.counters["cpu_ms"] = C(cpu_ms, C::kAvgIterations);
    state.counters["vs_screen"] = screen_ms > 0 ? wall_ms / screen_ms : 0;
    state.counters["bench_ms"] = bench_ms;
    state.counters["bench_cpu_ms"] = bench_cpu_ms;
    state.counters["vs_bench"] = bench_ms > 0 ? wall_ms / double(state.iterations()) / bench_ms : 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (const auto& m : {std::pair{1024, 768}, std::pair{1280, 1024}})
        for (const char* const* s = screen_names(); *s; ++s)
            for (int threads : {1, 0}) {
                const std::string name = std::string("PlayedFrame/") + *s + "/" + std::to_string(m.first) + "x" +
                                         std::to_string(m.second) + (threads ? "/threads:1" : "/threads:all");
                benchmark::RegisterBenchmark(name.c_str(), played_frame, *s, threads, m.first, m.second)
                    ->UseManualTime()
                    ->Iterations(PLAYED)
                    ->Unit(benchmark::kMillisecond);
            }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
