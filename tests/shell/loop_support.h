// Puts the shell's loop, clocks, input and screen state back to a fresh start.
#pragma once
#include "gamestate/calendar.h"
#include "gamestate/lockstep.h"
#include "platform/clock.h"
#include "platform/event_script.h"
#include "platform/events.h"
#include "platform/window.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "shell/topbar.h"

#include <cstring>

// Meant to run before a case and again after it, because handlers, zones and flags are globals
// that would otherwise carry over into the next case. A test's own variables and environment
// settings are outside its reach.
inline void reset_shell_state()
{
    platform::reset_clock_for_tests();
    platform::reset_events_for_tests();
    platform::reset_event_script_for_tests();
    // Slot 0 is left alone. Empty handlers replace those of an earlier case, which the loop could
    // otherwise still call.
    for (int s = 1; s < SCREEN_COUNT; ++s) register_screen(s, ScreenHandlers{});
    current_screen = SCREEN_MAINMENU;
    previous_screen = requested_screen = requested_planet = current_planet = 0;
    screen_change_pending = screen_entering = screen_transition_active = 0;
    force_draw = clicked_zone = hovered_zone = last_pass_zone = injected_zone = 0;
    // A local zone number is the zone number less 30, so -30 goes with the clicked_zone of 0 set
    // above.
    clicked_local_zone = -30;
    keep_zone = zone_hold = zone_hold_previous = 0;
    game_speed_setting = 1;
    game_speed_locked = 0;
    game_paused = 0;
    quit_requested = 0;
    quit_code = 0;
    window_active = 1;
    update_running = 0;
    sound_poll_counter = input_step_counter = cursor_anim_counter = transition_tick_counter = 0;
    paused_colony_counter = 0;
    game_running = multiplayer_game = lockstep_wait = 0;
    GameTime = 0;
    Multi_ido = 0;
    IdoSpeed = 1;
    debug_mode = 0;
    cheat_mode = 0;
    std::memset(mouse_zones, 0, sizeof mouse_zones);
    mouse_zone_count = 0;
    mouse_mask_enabled = 0;
    clear_mouse_mask_map();
    cursor_x = cursor_y = mouse_x = mouse_y = 0;
    raw_button_down = raw_left_down = raw_right_down = 0;
    mouse_button_down = mouse_left_down = mouse_right_down = 0;
    mouse_buttons_changed = 0;
    button_event_count = 0;
    mouse_recording_active = mouse_playback_active = 0;
    clear_key_queue();
    shift_down = ctrl_down = alt_down = 0;
    text_input_active = 0;
    options_return_screen = 0;
    options_from_menu = options_from_battle = 0;
    std::memset(top_bar_unavailable, 0, sizeof top_bar_unavailable);
    // Must follow the platform clock's reset at the top. The tick and input clocks then start from
    // this same value, so no time from an earlier case is left to work off.
    clock_now = static_cast<int>(platform::tick_count());
    game_tick_clock = input_step_clock = clock_now;
}
