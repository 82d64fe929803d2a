// The real program (its start-up and main loop, unchanged) on a scratch copy of the sample game,
// run in a child process of its own up to one screen as the player meets it: a saved game of
// the sample's slots or the main menu, the player's input at given frames, a virtual clock
// (OT2_CLOCK_STEP_MS=16: a frame at 60 a second moves the game on as a real clock would, and
// the run repeats itself) and a renderer that does not wait for the display. Once the screen
// is up and running the child times frames of it and sends each one's times to the parent
// through a pipe:
// - played frames: from one presented frame to the next, everything the main loop does once
//   (the game step, the scene, the rasterizer, the top bar and cursor, the hand-over);
// - drawn frames: the screen's own steps (its update and render step and the scene's end)
//   again and again on the game as it stands (the clock stands still, no game tick runs), the
//   frame a screen benchmark times; with played frames too, a block of them after every block
//   of those (which then start after them). Without played frames the same picture every time,
//   so builds compare; OT2_KEEP_FRAME=FILE writes the first one's back buffer there (the first
//   played frame's where there are played frames).
// Programs that use it link with --wrap for the present and its clock step (bench/CMakeLists.txt).
#pragma once
#include <benchmark/benchmark.h>

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace played_game {

// Screens of the sample game (StarMap, StarMap9, Menu, GroundBattleOpening, GroundBattle,
// SpaceBattle); null for another name.
struct Screen;
const Screen* screen_named(const char* name);
const char* const* screen_names(); // null-terminated

enum class FrameKind : int32_t { PLAYED, DRAWN };

struct FrameRecord {
    FrameKind kind;
    int64_t wall_ns;
    int64_t cpu_ns;     // every thread of the game's process
    int64_t present_ns; // in display_present: the flip's copy, the conversion, the hand-over
    int64_t screen_ns;  // in the screen's update and render steps and the scene's end after them
};

struct Run {
    const Screen* screen = nullptr;
    int threads = 0; // raster threads; 0: the raster's own count (OT2_RASTER_THREADS, else every core)
    int width = 1024, height = 768;
    int played = 0, drawn = 0; // frames of each kind timed
};

// The game of one run in its child process; killed when this goes.
class Game {
public:
    // An empty error: started.
    explicit Game(const Run& run);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    const std::string& error() const { return error_; }
    // The next frame's times; false when the game ended or left the screen before it.
    bool next(FrameRecord& r);

private:
    std::string error_;
    std::string folder_;
    pid_t pid_ = -1;
    int fd_ = -1;
};

// A screen benchmark's row: the screen's drawn frames as manual time, the processor time of
// every thread in them (cpu_ms) and the fastest frame (best_ms).
void drawn_frames(benchmark::State& state, const char* screen, int threads, int width, int height);

// Rows "<prefix>/<W>x<H>" of drawn_frames for the screen at 1024x768 and 1280x1024, at the
// raster's own thread count.
void register_drawn_rows(const char* prefix, const char* screen);

} // namespace played_game
