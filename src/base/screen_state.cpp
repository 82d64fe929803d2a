/*
 * Gives the shared screen, clock and mouse variables their storage and passes calls from lower
 * layers on to the functions stored in shell_hooks. The hook pointers start null and each wrapper
 * tests its own before the call, so the wrappers work at any time.
 */
#include "base/screen_state.h"

// The other screen variables start at 0, which is no ScreenId value.
int current_screen = SCREEN_MAINMENU;
int previous_screen = 0;
int requested_screen = 0;
int requested_planet = 0;
int current_planet = 0;
uint8_t screen_change_pending = 0;
uint8_t screen_transition_active = 0;
uint8_t game_paused = 0;
uint8_t blink_100 = 0, blink_200 = 0, blink_300 = 0;
int clock_now = 0;
int game_tick_clock = 0;
int transition_tick_counter = 0;
int input_step_counter = 0;

MouseMaskMap mouse_mask_map;
int mouse_x = 0, mouse_y = 0;
uint8_t mouse_button_down = 0, mouse_left_down = 0, mouse_right_down = 0;
uint8_t mouse_buttons_changed = 0, mouse_pressed = 0, mouse_released = 0;
uint8_t mouse_left_pressed = 0, mouse_left_released = 0, mouse_right_pressed = 0, mouse_right_released = 0;
uint8_t mouse_all_released = 0;

ShellHooks shell_hooks;

void run_update_game()
{
    if (shell_hooks.update_game) shell_hooks.update_game();
}

// True means carry on, so a missing hook is not taken for a quit.
bool run_pump_messages() { return shell_hooks.pump_messages ? shell_hooks.pump_messages() : true; }

void run_resync_game_clock()
{
    if (shell_hooks.resync_game_clock) shell_hooks.resync_game_clock();
}

void run_new_game_started()
{
    if (shell_hooks.new_game_started) shell_hooks.new_game_started();
}

void run_shown_planet_lost()
{
    if (shell_hooks.shown_planet_lost) shell_hooks.shown_planet_lost();
}
