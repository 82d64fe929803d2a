#include "played_game/played_game.h"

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
#include <vector>

#include "../keep_frame.h"

#include "base/routines.h"
#include "base/screen_state.h"
#include "display/render_state.h"
#include "platform/events.h"
#include "shell/main.h"

// Under valgrind --tool=callgrind --instr-atstart=no the drawn frames alone are counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace played_game {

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

namespace {

using K = platform::EventKind;
// clang-format off
const Screen SCREENS[] = {
    // Slot 6's star map, the pointer resting in the middle of the view.
    {"StarMap", SCREEN_STARMAP, 6, 60, 30, {{0, K::MouseMove, 320, 240}}},
    // Slot 9's: a smaller game, earlier on.
    {"StarMap9", SCREEN_STARMAP, 9, 60, 30, {{0, K::MouseMove, 320, 240}}},
    // The program's first screen: the logo flies in, holds and flies out (11 s), then the ring
    // of items comes in.
    {"Menu", SCREEN_MAINMENU, 0, 800, 0, {}},
    // Slot 8's ground battle as it opens, before the player does anything: the view over the town.
    {"GroundBattleOpening", SCREEN_COLONY, 8, 30, 30, {}},
    // The landing waits for its units: a click on the overview map brings the view over the
    // landing site, a right click there places them, then speed 3.
    {"GroundBattle", SCREEN_COLONY, 8, 30, 150,
     {{0, K::MouseMove, 578, 406}, {3, K::LeftDown, 578, 406}, {8, K::LeftUp, 578, 406},
      {56, K::MouseMove, 481, 300}, {62, K::RightDown, 481, 300}, {68, K::RightUp, 481, 300},
      {74, K::MouseMove, 320, 200}, {80, K::KeyDown, '3'}, {83, K::KeyUp, '3'}}},
    // Slot 7's space battle: it flew in and waits for "Start battle", its last button; a
    // second after the press the ships fly and fire.
    {"SpaceBattle", SCREEN_BATTLE, 7, 360, 420,
     {{0, K::MouseMove, 330, 200}, {10, K::RightDown, 330, 200}, {14, K::RightUp, 330, 200},
      {20, K::MouseMove, 620, 443}, {50, K::LeftDown, 620, 443}, {54, K::LeftUp, 620, 443},
      {60, K::MouseMove, 300, 200}}},
};
// clang-format on

const char* const NAMES[] = {"StarMap", "StarMap9", "Menu", "GroundBattleOpening", "GroundBattle", "SpaceBattle",
                             nullptr};

int64_t now_ns(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void post(const Step& s)
{
    if (s.kind == K::KeyDown || s.kind == K::KeyUp) return platform::post_event(platform::Event{s.kind, s.x});
    platform::post_event(platform::Event{s.kind, 0, 0, s.x, s.y});
}

// ---- the child: the game with a look at every presented frame

constexpr int PLAYED_BLOCK = 20;

struct Child {
    Run run;
    int out_fd = -1;
    int frames_on_screen = 0;
    bool timing = false;
    int played = 0, drawn = 0;
    int64_t drawing_ns = 0; // in drawn frames so far (they run inside a present)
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

// The render step and the end of the scene it drew (the frame's later 2D drawing opens a
// scene of its own).
void timed_render()
{
    ScreenStepTimer timer;
    if (child.steps.render) child.steps.render();
    end_scene();
}

void send(const FrameRecord& r)
{
    if (::write(child.out_fd, &r, sizeof r) != ssize_t(sizeof r)) ::_exit(0); // the parent has its frames
}

// `count` more of the screen's steps on the game as it stands, from inside a present: the
// clock stands still until the next one, and a present's drawing runs no game tick.
void draw_frames(int count)
{
    CALLGRIND_START_INSTRUMENTATION;
    for (int k = 0; k < count; ++k) {
        const int64_t wall = now_ns(CLOCK_MONOTONIC), cpu = now_ns(CLOCK_PROCESS_CPUTIME_ID);
        if (child.steps.enter_update) child.steps.enter_update();
        if (child.steps.render) child.steps.render();
        end_scene();
        FrameRecord r{FrameKind::DRAWN, 0, 0, 0, 0};
        r.wall_ns = r.screen_ns = now_ns(CLOCK_MONOTONIC) - wall;
        r.cpu_ns = now_ns(CLOCK_PROCESS_CPUTIME_ID) - cpu;
        child.drawing_ns += r.wall_ns;
        if (child.drawn++ == 0 && child.run.played == 0) keep_frame();
        send(r);
    }
    CALLGRIND_STOP_INSTRUMENTATION;
}

void start_timing()
{
    child.timing = true;
    child.steps = *screen_handlers(child.run.screen->screen);
    if (child.run.played == 0) {
        draw_frames(child.run.drawn);
        ::_exit(0);
    }
    keep_frame();
    ScreenHandlers timed = child.steps;
    timed.enter_update = timed_update;
    timed.render = timed_render;
    register_screen(child.run.screen->screen, timed);
    child.last_wall = now_ns(CLOCK_MONOTONIC), child.last_cpu = now_ns(CLOCK_PROCESS_CPUTIME_ID);
    child.frame = FrameRecord{};
}

void on_present()
{
    const Screen& s = *child.run.screen;
    const bool on_screen = current_screen == s.screen && !screen_entering && !screen_change_pending;
    if (!child.timing) {
        child.frames_on_screen = on_screen ? child.frames_on_screen + 1 : 0;
        for (const Step& step : s.input)
            if (child.frames_on_screen == s.settle + step.frame) post(step);
        if (child.frames_on_screen >= s.settle + s.after_input) start_timing();
        return;
    }
    if (!on_screen) ::_exit(0); // the screen was left: the frames would time another one
    const int64_t wall = now_ns(CLOCK_MONOTONIC), cpu = now_ns(CLOCK_PROCESS_CPUTIME_ID);
    child.frame.kind = FrameKind::PLAYED;
    child.frame.wall_ns = wall - child.last_wall;
    child.frame.cpu_ns = cpu - child.last_cpu;
    send(child.frame);
    child.frame = FrameRecord{};
    ++child.played;
    // Drawn frames among the played ones, a block of them after every block of these, so that
    // both meet the machine as it is in the same seconds; the next played frame starts after them.
    const int blocks = (child.run.played + PLAYED_BLOCK - 1) / PLAYED_BLOCK;
    if (child.played % PLAYED_BLOCK == 0 || child.played == child.run.played) {
        const int block = child.played / PLAYED_BLOCK - (child.played % PLAYED_BLOCK == 0 ? 1 : 0);
        const int until = child.run.drawn * (block + 1) / blocks;
        draw_frames(until - child.drawn);
    }
    if (child.played == child.run.played) ::_exit(0);
    child.last_wall = now_ns(CLOCK_MONOTONIC), child.last_cpu = now_ns(CLOCK_PROCESS_CPUTIME_ID);
}

[[noreturn]] void run_game(const Run& run, const fs::path& game, int out_fd)
{
    child.run = run;
    child.out_fd = out_fd;
    fs::current_path(game);
    setenv("OT2_CLOCK_STEP_MS", "16", 1);
    setenv("OT2_REGISTRY", (game / "registry.txt").c_str(), 1);
    setenv("OT2_RUNTIME_DIR", game.c_str(), 1);
    setenv("OT2_CRASH_RESTARTS", "1", 1);
    setenv("SDL_RENDER_VSYNC", "0", 1);
    if (!getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    // All: the raster's own count (OT2_RASTER_THREADS where the caller set it, else every core).
    if (run.threads > 0) setenv("OT2_RASTER_THREADS", std::to_string(run.threads).c_str(), 1);
    const int slot = run.screen->slot;
    std::string load = "load" + std::to_string(slot);
    char* argv[] = {const_cast<char*>("orvandel2"), slot ? load.data() : nullptr, nullptr};
    set_command_line(slot ? 2 : 1, argv);
    game_main(slot ? 2 : 1, argv);
    ::_exit(1); // the game ended before its frames were timed
}

// ---- the parent

fs::path sample_folder() { return fs::canonical("/proc/self/exe").parent_path().parent_path() / "sample"; }

// The sample game folder with its own set-up (the display mode, 16 bits a pixel as the
// sample's), configuration and registry; everything else linked.
void make_game_folder(const fs::path& sample, const fs::path& game, int width, int height)
{
    for (const auto& entry : fs::directory_iterator(sample)) {
        const std::string name = entry.path().filename().string();
        if (name != "zr2.ini" && name != "init") fs::create_symlink(entry.path(), game / name);
    }
    fs::create_directory(game / "init");
    std::ofstream(game / "init" / "config")
        << "startscreen=2\ndebugmode=0\nnolog=1\nsinglelog=0\nloglevel=3\nlang=none\n";
    std::ifstream in(sample / "zr2.ini", std::ios::binary);
    std::ofstream out(game / "zr2.ini", std::ios::binary);
    for (std::string line; std::getline(in, line);)
        out << (line.rfind("Video mode", 0) == 0
                    ? "Video mode : " + std::to_string(width) + " " + std::to_string(height) + " 16\r"
                    : line)
            << "\n";
    std::ofstream(game / "registry.txt") << "Skirmish=1\n";
}

} // namespace

const Screen* screen_named(const char* name)
{
    for (const Screen& s : SCREENS)
        if (std::strcmp(s.name, name) == 0) return &s;
    return nullptr;
}

const char* const* screen_names() { return NAMES; }

Game::Game(const Run& run)
{
    const fs::path sample = sample_folder();
    if (!run.screen) {
        error_ = "no such screen";
        return;
    }
    if (!fs::exists(sample / "zr2.ini")) {
        error_ = "no sample data";
        return;
    }
    folder_ = (fs::temp_directory_path() / ("ot2_played_game_" + std::to_string(getpid()))).string();
    fs::remove_all(folder_);
    const fs::path game = fs::path(folder_) / "game";
    fs::create_directories(game);
    make_game_folder(sample, game, run.width, run.height);
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        error_ = "no pipe";
        return;
    }
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) {
        error_ = "no fork";
        return;
    }
    if (pid_ == 0) {
        ::close(pipe_fds[0]);
        run_game(run, game, pipe_fds[1]);
    }
    ::close(pipe_fds[1]);
    fd_ = pipe_fds[0];
}

Game::~Game()
{
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) fs::remove_all(folder_);
}

bool Game::next(FrameRecord& r)
{
    if (fd_ < 0) return false;
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&r);
    while (got < sizeof r) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 1200000) <= 0) return false; // twenty minutes without a frame (a run under valgrind)
        const ssize_t n = ::read(fd_, bytes + got, sizeof r - got);
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

void drawn_frames(benchmark::State& state, const char* screen, int threads, int width, int height)
{
    Run run;
    run.screen = screen_named(screen);
    run.threads = threads, run.width = width, run.height = height;
    run.drawn = int(state.max_iterations);
    Game game(run);
    if (!game.error().empty()) return state.SkipWithError(game.error().c_str());
    double cpu_ms = 0, best_ms = 0;
    for (auto _ : state) {
        FrameRecord r{};
        if (!game.next(r)) return state.SkipWithError("the game ended or left the screen before its frames were drawn");
        state.SetIterationTime(double(r.wall_ns) * 1e-9);
        cpu_ms += double(r.cpu_ns) * 1e-6;
        const double ms = double(r.wall_ns) * 1e-6;
        if (best_ms == 0 || ms < best_ms) best_ms = ms;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
    // Every frame draws the same picture: the fastest is the frame's cost where the machine
    // has other work besides (which only ever adds time).
    state.counters["best_ms"] = best_ms;
}

void register_drawn_rows(const char* prefix, const char* screen)
{
    for (const auto& m : {std::pair{1024, 768}, std::pair{1280, 1024}}) {
        const std::string name =
            std::string(prefix) + "/" + std::to_string(m.first) + "x" + std::to_string(m.second);
        benchmark::RegisterBenchmark(name.c_str(), drawn_frames, screen, 0, m.first, m.second)
            ->UseManualTime()
            ->Iterations(60)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace played_game

// The time display_present takes, and a look at every presented frame (the programs link with
// --wrap for the present and for its clock step).
namespace platform {
struct Surface;
}
extern "C" void __real__ZN8platform15display_presentEPKNS_7SurfaceEPS0_(const platform::Surface*, platform::Surface*);
extern "C" void __wrap__ZN8platform15display_presentEPKNS_7SurfaceEPS0_(const platform::Surface* back,
                                                                        platform::Surface* keep)
{
    using namespace played_game;
    const int64_t start = now_ns(CLOCK_MONOTONIC), drawing = child.drawing_ns;
    __real__ZN8platform15display_presentEPKNS_7SurfaceEPS0_(back, keep);
    child.frame.present_ns += now_ns(CLOCK_MONOTONIC) - start - (child.drawing_ns - drawing);
}
extern "C" void __real__ZN8platform32advance_virtual_clock_on_presentEv();
extern "C" void __wrap__ZN8platform32advance_virtual_clock_on_presentEv()
{
    __real__ZN8platform32advance_virtual_clock_on_presentEv();
    if (played_game::child.run.screen) played_game::on_present();
}
