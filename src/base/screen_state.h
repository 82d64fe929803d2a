// What the screens share with the layers below them: which screen and planet are shown or
// requested, the pause and transition flags, the latched mouse, and the main loop's services
// that a lower layer calls back into (the shell installs them at start-up).
#pragma once
#include <cstdint>

// ---- screen_state.cpp: the screen state machine's variables (mainloop.cpp runs it) ----------

enum ScreenId : int {
    SCREEN_HELP = 1,
    SCREEN_STARMAP = 2,
    SCREEN_COLONY = 3,
    SCREEN_RESEARCH = 4,
    SCREEN_DESIGN = 5,
    SCREEN_DIPLOMACY = 6,
    SCREEN_SPY = 7,
    SCREEN_TRADE = 8,
    SCREEN_INFO = 9,
    SCREEN_MESSAGES = 10,
    SCREEN_BATTLE = 11,
    SCREEN_OPTIONS = 13,
    SCREEN_SETUP = 14,
    SCREEN_MAINMENU = 15,
    SCREEN_IRC = 16,
};
constexpr int SCREEN_COUNT = 17; // ids 1 to 16 (12 unused)

extern int current_screen;
extern int previous_screen;
extern int requested_screen;
extern int requested_planet;
extern int current_planet;
extern uint8_t screen_change_pending;
extern uint8_t screen_transition_active;
extern uint8_t game_paused;
// Blink phases of the main loop (100, 200 and 300 ms), for what blinks on any layer.
extern uint8_t blink_100, blink_200, blink_300;
// The program clock at this frame and the game tick clock (update.cpp paces them).
extern int clock_now;
extern int game_tick_clock;
// The main loop's counters (update.cpp counts them): 50 ms ticks outside screen changes, which
// the tutorial counts by and the panels rotate by, and 10 ms input steps, which the mouse
// recordings count by. Each new game starts both from 0.
extern int transition_tick_counter;
extern int input_step_counter;

// ---- screen_state.cpp: the mouse as the main loop latched it (mouse.cpp keeps it) ----------

// The mask picture of the current screen: the first byte of a pixel is a zone's colour key.
struct MouseMaskMap {
    const uint8_t* pixels = nullptr;
    int pitch = 0;
    int bytes_per_pixel = 0;
};
extern MouseMaskMap mouse_mask_map; // pixels null: none

// Latched state (once per main-loop pass).
extern int mouse_x, mouse_y;
extern uint8_t mouse_button_down, mouse_left_down, mouse_right_down;
extern uint8_t mouse_buttons_changed, mouse_pressed, mouse_released;
extern uint8_t mouse_left_pressed, mouse_left_released, mouse_right_pressed, mouse_right_released;
extern uint8_t mouse_all_released;

// ---- screen_state.cpp: the shell's services, installed by install_shell_hooks -------------

struct ShellHooks {
    void (*update_game)() = nullptr;       // the per-frame update, guarded against re-entry
    bool (*pump_messages)() = nullptr;     // false on the quit message
    void (*resync_game_clock)() = nullptr; // after a pause in the frame update
    void (*new_game_started)() = nullptr;  // the top bar forgets the last game
    void (*shown_planet_lost)() = nullptr; // the shown planet changed owner: lists close
};
extern ShellHooks shell_hooks;
// Calls to the hooks; an uninstalled one does nothing (and pumping reports no quit).
void run_update_game();
bool run_pump_messages();
void run_resync_game_clock();
void run_new_game_started();
void run_shown_planet_lost();
