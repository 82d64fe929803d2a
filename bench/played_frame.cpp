// Frames as the player gets them: the real program (its start-up and main loop, unchanged) on
// a scratch copy of the sample game, timed from one presented frame to the next. A frame is
// then everything the main loop does once: the game step, the scene, the rasterizer, the top
// bar and cursor, the conversion to the window's pixels and the hand-over to the window (a
// real one where DISPLAY names a screen, e.g. Xvfb; otherwise the headless twin, which shows
// and converts nothing). Within the same frames the counters give the screen's own steps
// (screen_ms: its update and render step and the scene's end, what the screen benchmarks
// time), display_present (present_ms: the flip's copy of the frame, the conversion and the
// hand-over), the processor time of every thread (cpu_ms), and the frame against the screen's
// steps (vs_screen).
//
// Each benchmark runs the game in a child process of its own (a fresh start, the raster
// threads and window of that run only): the child sends each frame's times through a pipe
// once its screen is up and running, and the parent hands them to the benchmark as manual
// time. The clock is the program's virtual one (OT2_CLOCK_STEP_MS=16: a frame at 60 a second
// moves the game on as a real clock would, and the run repeats itself), and the renderer does
// not wait for the display. OT2_KEEP_FRAME=FILE writes the back buffer of the first timed
// frame there.
//
// The screens: the star map of the sample's slot 6; the main menu, the program's first screen,
// once its logo has gone; slot 8's ground battle as it opens (over the town), and once its
// landing units are placed and the game at speed 3; slot 7's space battle, started once it
// flew in.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "keep_frame.h"

#include "base/routines.h"
#include "base/screen_state.h"
#include "display/render_state.h"
#include "platform/events.h"
#include "shell/main.h"

namespace {

namespace fs = std::filesystem;

// A step of the player's input: an event at a frame counted from when the screen settled.
// Mouse positions are points of the game's 640x480 screen (the game takes the positions it is
// given as such in every display mode); keys a virtual-key code in x.
struct Step {
    int frame;
    platform::EventKind kind;
    int x = 0, y = 0;
};

struct Screen {
    const char* name;
    int screen;      // the screen the frames are timed on
    int slot;        // loaded from the command line; 0: none (the menu)
    int settle;      // frames on the screen before the input
    int after_input; // frames after the input's start before the timing starts
    std::vector<Step> input;
};

using K = platform::EventKind;
// clang-format off
const Screen SCREENS[] = {
    // The star map, the pointer resting in the middle of the view.
    {"StarMap", SCREEN_STARMAP, 6, 60, 30, {{0, K::MouseMove, 320, 240}}},
    // The logo flies in, holds and flies out (11 s), then the ring of items comes in.
    {"Menu", SCREEN_MAINMENU, 0, 800, 0, {}},
    // The battle as it opens, before the player does anything: the view over the town.
    {"GroundBattleOpening", SCREEN_COLONY, 8, 30, 30, {}},
    // The landing waits for its units: a click on the overview map brings the view over the
    // landing site, a right click there places them, then speed 3.
    {"GroundBattle", SCREEN_COLONY, 8, 30, 150,
     {{0, K::MouseMove, 578, 406}, {3, K::LeftDown, 578, 406}, {8, K::LeftUp, 578, 406},
      {56, K::MouseMove, 481, 300}, {62, K::RightDown, 481, 300}, {68, K::RightUp, 481, 300},
      {74, K::MouseMove, 320, 200}, {80, K::KeyDown, '3'}, {83, K::KeyUp, '3'}}},
    // The battle flew in and waits for "Start battle", its last button.
    {"SpaceBattle", SCREEN_BATTLE, 7, 240, 60,
     {{0, K::MouseMove, 620, 443}, {3, K::LeftDown, 620, 443}, {6, K::LeftUp, 620, 443},
      {12, K::MouseMove, 300, 200}}},
};
// clang-format on

int mode_width = 1024, mode_height = 768;

void post(const Step& s)
{
    if (s.kind == K::KeyDown || s.kind == K::KeyUp) return platform::post_event(platform::Event{s.kind, s.x});
    platform::post_event(platform::Event{s.kind, 0, 0, s.x, s.y});
}

struct FrameRecord {
    int64_t wall_ns;
    int64_t cpu_ns;     // every thread of the game's process
    int64_t present_ns; // in display_present: the flip's copy, the conversion, the hand-over
    int64_t screen_ns;  // in the screen's update and render steps and the scene's end after them
};

int64_t now_ns(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// ---- the child: the game with a look at every presented frame

struct Child {
    const Screen* screen = nullptr;
    int out_fd = -1;
    int frames_on_screen = 0;
    bool timing = false;
    int64_t last_wall = 0, last_cpu = 0;
    FrameRecord frame{};
    ScreenHandlers steps{}; // the screen's own handlers, called by the timed ones below
} child;

// Counts its time into the frame's screen steps.
struct ScreenStepTimer {
    int64_t start = now_ns(CLOCK_MONOTONIC);
    ~ScreenStepTimer() { child.frame.screen_ns += now_ns(CLOCK_MONOTONIC) - start; }
};

void timed_update()
{
    ScreenStepTimer timer;
    if (child.steps.enter_update) child.steps.enter_update();
}

// The render step and the end of the scene it drew, as a screen benchmark draws a frame (the
// frame's later 2D drawing opens a scene of its own).
void timed_render()
{
    ScreenStepTimer timer;
    if (child.steps.render) child.steps.render();
    end_scene();
}

void start_timing()
{
    child.timing = true;
    keep_frame();
    child.steps = *screen_handlers(child.screen->screen);
    ScreenHandlers timed = child.steps;
    timed.enter_update = timed_update;
    timed.render = timed_render;
    register_screen(child.screen->screen, timed);
    child.last_wall = now_ns(CLOCK_MONOTONIC), child.last_cpu = now_ns(CLOCK_PROCESS_CPUTIME_ID);
    child.frame = FrameRecord{};
}

void on_present()
{
    const bool on_screen = current_screen == child.screen->screen && !screen_entering && !screen_change_pending;
    if (!child.timing) {
        child.frames_on_screen = on_screen ? child.frames_on_screen + 1 : 0;
        const Screen& s = *child.screen;
        for (const Step& step : s.input)
            if (child.frames_on_screen == s.settle + step.frame) post(step);
        if (child.frames_on_screen >= s.settle + s.after_input) start_timing();
        return;
    }
    if (!on_screen) ::_exit(0); // the screen was left: the frames would time another one
    const int64_t wall = now_ns(CLOCK_MONOTONIC), cpu = now_ns(CLOCK_PROCESS_CPUTIME_ID);
    child.frame.wall_ns = wall - child.last_wall;
    child.frame.cpu_ns = cpu - child.last_cpu;
    if (::write(child.out_fd, &child.frame, sizeof child.frame) != ssize_t(sizeof child.frame))
        ::_exit(0); // the parent has its frames
    child.last_wall = wall, child.last_cpu = cpu;
    child.frame = FrameRecord{};
}

[[noreturn]] void run_game(const Screen& s, const fs::path& game, int out_fd)
{
    child.screen = &s;
    child.out_fd = out_fd;
    fs::current_path(game);
    setenv("OT2_CLOCK_STEP_MS", "16", 1);
    setenv("OT2_REGISTRY", (game / "registry.txt").c_str(), 1);
    setenv("OT2_RUNTIME_DIR", game.c_str(), 1);
    setenv("OT2_CRASH_RESTARTS", "1", 1);
    setenv("SDL_RENDER_VSYNC", "0", 1);
    if (!getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string load = "load" + std::to_string(s.slot);
    char* argv[] = {const_cast<char*>("orvandel2"), s.slot ? load.data() : nullptr, nullptr};
    set_command_line(s.slot ? 2 : 1, argv);
    game_main(s.slot ? 2 : 1, argv);
    ::_exit(1); // the game ended before its frames were timed
}

// ---- the parent

std::string sample_folder()
{
    return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "sample").string();
}

// The sample game folder with its own set-up (the display mode), configuration and registry;
// everything else linked.
void make_game_folder(const fs::path& sample, const fs::path& game)
{
    for (const auto& entry : fs::directory_iterator(sample)) {
        const std::string name = entry.path().filename().string();
        if (name != "zr2.ini" && name != "init") fs::create_symlink(entry.path(), game / name);
    }
    fs::create_directory(game / "init");
    std::ofstream(game / "init" / "config")
        << "startscreen=2\ndebugmode=0\nnolog=1\nsinglelog=0\nloglevel=3\nlang=none\n";
    // The sample's set-up file with the display mode of the run.
    std::ifstream in(sample / "zr2.ini", std::ios::binary);
    std::ofstream out(game / "zr2.ini", std::ios::binary);
    for (std::string line; std::getline(in, line);)
        out << (line.rfind("Video mode", 0) == 0
                    ? "Video mode : " + std::to_string(mode_width) + " " + std::to_string(mode_height) + " 16\r"
                    : line)
            << "\n";
    std::ofstream(game / "registry.txt") << "Skirmish=1\n";
}

bool read_record(int fd, FrameRecord& r)
{
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&r);
    while (got < sizeof r) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 300000) <= 0) return false; // five minutes without a frame
        const ssize_t n = ::read(fd, bytes + got, sizeof r - got);
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

void played_frame(benchmark::State& state, const Screen& s, int threads, int width, int height)
{
    const std::string sample = sample_folder();
    if (!fs::exists(sample + "/zr2.ini")) return state.SkipWithError("no sample data");
    BenchFolder folder("ot2_played_frame");
    mode_width = width, mode_height = height;
    const fs::path game = folder.dir / "game";
    fs::create_directory(game);
    make_game_folder(sample, game);
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return state.SkipWithError("no pipe");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return state.SkipWithError("no fork");
    if (pid == 0) {
        ::close(pipe_fds[0]);
        // All: the raster's own count (OT2_RASTER_THREADS where the caller set it, else every core).
        if (threads > 0) setenv("OT2_RASTER_THREADS", std::to_string(threads).c_str(), 1);
        run_game(s, game, pipe_fds[1]);
    }
    ::close(pipe_fds[1]);
    double wall_ms = 0, cpu_ms = 0, present_ms = 0, screen_ms = 0;
    bool ok = true;
    for (auto _ : state) {
        FrameRecord r{};
        if (!read_record(pipe_fds[0], r)) {
            ok = false;
            break;
        }
        state.SetIterationTime(double(r.wall_ns) * 1e-9);
        wall_ms += double(r.wall_ns) * 1e-6;
        cpu_ms += double(r.cpu_ns) * 1e-6;
        present_ms += double(r.present_ns) * 1e-6;
        screen_ms += double(r.screen_ns) * 1e-6;
    }
    ::close(pipe_fds[0]);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (!ok) return state.SkipWithError("the game ended or left the screen before its frames were timed");
    using C = benchmark::Counter;
    state.counters["screen_ms"] = C(screen_ms, C::kAvgIterations);
    state.counters["present_ms"] = C(present_ms, C::kAvgIterations);
    state.counters["cpu_ms"] = C(cpu_ms, C::kAvgIterations);
    state.counters["vs_screen"] = screen_ms > 0 ? wall_ms / screen_ms : 0;
}

} // namespace

// The time display_present takes (the benchmark links with --wrap for it and for the present's
// clock step).
namespace platform {
struct Surface;
}
extern "C" void __real__ZN8platform15display_presentEPKNS_7SurfaceEPS0_(const platform::Surface*, platform::Surface*);
extern "C" void __wrap__ZN8platform15display_presentEPKNS_7SurfaceEPS0_(const platform::Surface* back,
                                                                        platform::Surface* keep)
{
    const int64_t start = now_ns(CLOCK_MONOTONIC);
    __real__ZN8platform15display_presentEPKNS_7SurfaceEPS0_(back, keep);
    child.frame.present_ns += now_ns(CLOCK_MONOTONIC) - start;
}
extern "C" void __real__ZN8platform32advance_virtual_clock_on_presentEv();
extern "C" void __wrap__ZN8platform32advance_virtual_clock_on_presentEv()
{
    __real__ZN8platform32advance_virtual_clock_on_presentEv();
    if (child.screen) on_present();
}

int main(int argc, char** argv)
{
    const struct {
        int width, height;
    } modes[] = {{1024, 768}, {1280, 1024}};
    for (const auto& m : modes)
        for (const Screen& s : SCREENS)
            for (int threads : {1, 0}) {
                const std::string name = std::string("PlayedFrame/") + s.name + "/" + std::to_string(m.width) + "x" +
                                         std::to_string(m.height) + (threads ? "/threads:1" : "/threads:all");
                benchmark::RegisterBenchmark(name.c_str(), played_frame, s, threads, m.width, m.height)
                    ->UseManualTime()
                    ->Iterations(120)
                    ->Unit(benchmark::kMillisecond);
            }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
