// Entry, start-up, crash handling, main loop with the screen state machine, frame
// drawing, the per-frame update with its two clocks, and shut-down.
#pragma once
#include <cstdint>
#include <string>

#include "base/screen_state.h"
#include "base/switches.h"
#include "platform/memory.h"

struct CursorRect {
    int left, top, right, bottom;
};

// ---- main.cpp: entry, start-up, crash handling and shut-down

// Runs `game_main` inside the crash frame; returns 0 in every case.
int WinMain(int argc, char** argv);
int game_main(int argc, char** argv);
// The language, data archives, texts, string tables and auto-build lists of the game folder
// in the current directory, after its settings were read.
void load_game_folder_data();
// The text table of the game folder and the texts the subsystems copy out of it.
void load_game_texts();

extern uint8_t window_active;
extern CursorRect saved_cursor_clip;
extern const CursorRect game_cursor_clip; // (0, 0, 637, 475)
extern int start_screen;

// The close and destroy messages of the window (settings saved, cursor clip restored).
void handle_close_message();
void handle_destroy_message();

// Measures memory into free_memory, low_memory and very_low_memory.
void check_free_memory();
// The same from a given status (unknown: nothing is low).
void measure_free_memory(const platform::MemoryStatus* status);
// The lines check_free_memory shows at y 50 and 70 while memory is very low or in cheat mode.
std::string low_memory_text();
std::string free_memory_text();
// The measurement, and the "LOW MEMORY!" box at 100,000,000 bytes or less.
void warn_low_memory();
// The cursor clip: the game's own while active, the system's otherwise.
void clip_cursor(const CursorRect* rect);

// Chooses LanguageId from the "lang" value; "none" (or an unknown code) probes the
// language archives and falls back to ENG.
void choose_language(const char* lang);

// The restart after a crash: the old arguments less those beginning with "load" (any
// case), plus "load23" after a crash save.
#include <string>
#include <vector>
std::vector<std::string> restart_arguments(const std::vector<std::string>& old_args, bool saved);
// Whether the crash handling saves the game: only a whole single-player game that runs.
bool crash_autosave_wanted();
// Restarts in a row are counted in OT2_CRASH_RESTARTS; past the limit none is made.
constexpr int MAX_CRASH_RESTARTS = 1;
// The restarts in a row before this crash: the count the crashed copy inherited, or 0 when
// it ran over a minute (a real session, not a crash loop).
int crash_restarts_in_a_row(const char* inherited, int64_t milliseconds_ran);

// ---- mainloop.cpp: main loop, screen state machine and frame drawing

// What every screen supplies. Enter steps 1 to 3 (the third is also the per-frame update),
// the run step, the leave step and the render step; a missing one does nothing.
// Additions of this program: `key` (code, character, down) receives the keys that the
// keyboard handling passes on, and `escape` acts on Escape and returns true when the
// screen took it (otherwise Escape toggles the options screen).
struct ScreenHandlers {
    void (*enter_load)() = nullptr;
    void (*enter_zones)() = nullptr;
    void (*enter_update)() = nullptr;
    void (*run)() = nullptr;
    void (*leave)() = nullptr;
    void (*render)() = nullptr;
    void (*key)(int code, int character, bool down) = nullptr;
    bool (*escape)() = nullptr;
    // Enter or Escape (virtual-key code) while the text editor is open on this screen for a
    // field of its own; true when handled, otherwise the editor closes.
    bool (*editor_key)(int code) = nullptr;
};
// A screen's subsystem registers its handlers before the main loop runs.
void register_screen(int screen, const ScreenHandlers& handlers);
const ScreenHandlers* screen_handlers(int screen);
// Marks the screens that registered no handlers as not available from the top bar.
void mark_unbuilt_screens_unavailable();

extern uint8_t screen_entering;
extern int force_draw;
extern int clicked_zone;
extern int clicked_local_zone;
extern int hovered_zone;
extern int last_pass_zone;
extern int injected_zone;
extern uint8_t keep_zone;
extern uint8_t zone_hold;
extern uint8_t zone_hold_previous;

extern int pulse_100, pulse_200, pulse_300;
extern int tooltip_x, tooltip_y, tooltip_zone;
extern int last_mouse_move_time;
extern int cursor_frame;

void draw_frame();
// Takes every waiting message; on the quit message takes the quit path and returns false.
bool pump_messages();
// The main loop; returns quit_code.
int run_main_loop();

// ---- update.cpp: per-frame update and the two clocks

extern int input_step_clock;
extern int update_running;
// 1 while draw_frame draws: a picture loaded then must not run game ticks mid-frame.
extern uint8_t frame_rendering;
extern int sound_poll_counter;
extern int cursor_anim_counter;
// transition_tick_counter and input_step_counter: base/screen_state.h (a new game clears them).
extern int paused_colony_counter;

void update_game();
// One 50 ms game tick of the update; false when the lockstep now waits for data. The
// update calls it as its clock allows; headless drivers call it directly.
bool game_tick();
// The shell's view of what is shown, for the game tick (start-up).
void install_tick_view_hook();
void update_game_guarded();
void resync_game_clock();
// Both clocks at the tick count rounded down to a multiple of 50 ms.
void start_game_clocks();
// The hooks of screen_state.h (start-up).
void install_shell_hooks();
