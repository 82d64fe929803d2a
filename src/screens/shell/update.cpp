/*
 * Keeps the program in step with its clock. Each pass of update_game serves the network, then the
 * pending screen switch and the screen locks, and then catches up two clocks: input_step_clock in
 * steps of 10 through input_step, and game_tick_clock in steps of 50 through game_tick. The
 * lockstep code can hold the game ticks through lockstep_wait while the input steps go on. Outside
 * callers come in through update_game_guarded, which refuses nested calls, and through hooks that
 * hand these functions to the tick, tutorial, network and wait screen code.
 */
#include "audio/sound.h"
#include "audio/speech.h"
#include "colony/colony.h"
#include "researchscreen/research_screen.h"
#include "colonyscreen/colony_screen.h"
#include "display/grafika.h"
#include "display/layers.h"
#include "empire/diplomac.h"
#include "empirescreens/spy_screen.h"
#include "empirescreens/trade_screen.h"
#include "engine3d/rotate.h"
#include "gamestate/calendar.h"
#include "gamestate/endgame.h"
#include "gamestate/galaxy.h"
#include "gamestate/research.h"
#include "gamestate/simulation.h"
#include "gamestate/lockstep.h"
#include "groundbattle/grwar.h"
#include "info/tutorial.h"
#include "ircscreen/irc_screen.h"
#include "menu/mainmenu.h"
#include "menu/menu_state.h"
#include "menu/scenarios.h"
#include "net/multipl.h"
#include "net/start.h"
#include "net/waitscreen.h"
#include "platform/clock.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/messageline.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "shell/options_screen.h"
#include "shell/topbar.h"
#include "spacebattle/spacewar.h"
#include "starmap/screen.h"
#include "starmap/starmap.h"
#include "story/story.h"

// The clock time up to which input steps have run. With clock_now at 1000 and this at 965, three
// steps bring it to 995 and the last 5 wait for the next pass.
int input_step_clock = 0;
int update_running = 0;
uint8_t frame_rendering = 0;
int sound_poll_counter = 0;
int cursor_anim_counter = 0;
int paused_colony_counter = 0;

namespace {

// Asked again before each guarded call, so that a screen change begun by one call holds back the
// next.
bool changing_screens() { return screen_entering || screen_change_pending; }

// The program clock as the signed int the main loop's clocks count in.
int read_clock() { return static_cast<int>(platform::tick_count()); }

void input_step()
{
    if (++sound_poll_counter % 10 == 0) poll_sound(1);
    // Moved on before the work: the catch-up loop in update_game ends through this line.
    input_step_clock += 10;
    process_key_events();
    step_input_recording();
    // The calls are not chosen by the screen shown, so each is also reached while another of these
    // screens is current.
    if (current_screen <= 13) {
        animate_research_screen();
        animate_designer_screen();
        animate_help_screen();
        update_message_screen();
        animate_diplomacy_screen();
        animate_spy_screen();
        animate_exchange_screen();
        animate_info_scene();
        update_star_map_frame();
        run_active_battle_hook();
        colony_tick_alerts();
        colony_ambience();
        update_scroll_message();
    }
    count_down_ack_wait();
    step_tutorial();
    // Playback steps on while the script runs; it stands while the player has control.
    if (!tutorial_guided_running) input_step_counter++;
    update_main_menu_tick();
    update_music();
    update_fades();
    options_screen_tick();
    step_star_map_camera_controls();
    if (!changing_screens()) scroll_star_map_at_edges();
    if (!changing_screens()) battle_mouse_scroll();
    if (!changing_screens()) update_colony_scroll();
    cursor_anim_counter++;
}

} // namespace

namespace {

// What the screens show decides a single-player tick: a watched battle stops the world.
TickView shown_tick_view()
{
    // Filled by position, so the order must match the fields of TickView. The planet is passed
    // along even when no colony is shown.
    return {current_screen == SCREEN_BATTLE, current_screen == SCREEN_COLONY, current_planet};
}

} // namespace

void install_tick_view_hook() { tick_view_hook = shown_tick_view; }

namespace {
// A network game began on this machine: its clocks start now; a joining player looks at
// the galaxy the snapshot brought.
void network_game_started(bool joined)
{
    start_game_clocks();
    if (joined) reset_star_map_view_at_once();
}
// One pass of the wait screen's modal loop: the game goes on under it.
bool wait_screen_cycle()
{
    reset_top_bar_state();
    if (!pump_messages()) {
        sys_log("QUIT: KilepesKell %d", 4);
        close_log_files();
        std::exit(quit_code);
    }
    // Because of the guard, a pass made from inside a running update skips the update and just
    // draws.
    update_game_guarded();
    if (window_active) draw_frame();
    latch_mouse_state();
    return true;
}
// While a connect waits for its answer the music plays on and the screen says so.
void connect_wait_frame()
{
    poll_sound(1);
    draw_frame();
}
} // namespace

void install_shell_hooks()
{
    shell_hooks = {update_game_guarded, pump_messages, resync_game_clock, reset_top_bar_for_new_game,
                   reset_top_bar_state};
    // The address is handed over, not the value, so a later change of EN is seen by the speech
    // code.
    speech_local_empire = &EN;
    high_score_check = is_high_score;
    frame_overlay_hook = [] {
        draw_tutorial_text();
        draw_mouse_zones_debug();
    };
    // This counter is stepped in game_tick and stands still during screen transitions.
    tutorial_hooks.tick_counter = [] { return transition_tick_counter; };
    tutorial_hooks.clear_input = [] {
        clear_key_queue();
        shift_down = 0;
    };
    tutorial_hooks.reset_interfaces = [] {
        reset_star_map_ui_state();
        clear_key_queue();
        shift_down = 0;
    };
    tutorial_hooks.research_double_button = research_screen_tutorial_hook;
    tutorial_hooks.select_made = star_map_selection_made;
    tutorial_hooks.clear_colony_prompt = clear_colony_prompt;
    tutorial_hooks.return_to_tutorial_ring = [] { menu.return_to_tutorial_ring = 1; };
    tutorial_hooks.restart_clocks = start_game_clocks;
    tutorial_hooks.forget_menu_options = [] { options_from_menu = 0; };
    net_game_started_hook = network_game_started;
    wait_screen_hooks.cycle = wait_screen_cycle;
    socket_wait_hook = connect_wait_frame;
}

// Runs one tick of 50 clock units. False means that the lockstep has to wait, and the caller must
// then stop ticking.
bool game_tick()
{
    if (GameTime != 0 || Multi_ido != 0) {
        multi_log("Frissites at: %d (multi %d)", GameTime, Multi_ido);
        if (GameTime % 10 == 0)
            game_log("PlayerKi = %d %d %d %d - %d %d %d %d", PlayerKi[1], PlayerKi[2], PlayerKi[3], PlayerKi[4],
                     PlayerKi[5], PlayerKi[6], PlayerKi[7], PlayerKi[8]);
    }
    game_tick_clock += 50;
    if (!screen_transition_active && !screen_change_pending) transition_tick_counter++;
    if (!game_running) return true;

    // Pausing or changing screens stops a single-player world, but a network game ticks on, since
    // one machine stopping alone would fall out of step.
    bool advances = (!game_paused && !screen_transition_active && !screen_change_pending) || multiplayer_game;
    if (advances) {
        run_game_logic_tick();
    } else if (current_screen == SCREEN_COLONY) {
        // Every 60th stopped tick, or 3000 clock units, still gives the colony on show one
        // simulate_colony call.
        paused_colony_counter = (paused_colony_counter + 1) % 60;
        if (paused_colony_counter == 0) simulate_colony(0, 0);
    }

    // IdoSpeed may be 0, and it is a divisor below.
    int speed = IdoSpeed != 0 ? IdoSpeed : 1;
    if (SuperVisor && multiplayer_game && (GameTime / speed) % 111 == 0) {
        send_ping();
        if (cheat_mode) push_status_line("Ping sent", 7);
    }
    // Single player takes the step on each tick. In a network game with speed 2 and MultiSpeed 5,
    // GameTime 20 gives 10 and takes it, while 22 gives 11 and does not. Testing MultiSpeed for 0
    // first avoids a modulo by zero.
    if (!multiplayer_game || MultiSpeed == 0 || (GameTime / speed) % MultiSpeed == 0) {
        multi_log("Multiplayer advance at %d (IdoSpeed %d, MultiSpeed %d)", GameTime, IdoSpeed, MultiSpeed);
        send_synch_request();
        poll_sockets();
        run_lockstep_step();
        if (lockstep_wait) return false;
    }
    return true;
}

void update_game()
{
    poll_sockets();
    if (socket_layer_busy()) return;
    close_all_connections();
    if (!changing_screens()) wait_for_all_acks();
    if (!changing_screens()) update_irc_screen();
    if (!changing_screens()) latch_main_menu_dialog_request();
    update_wait_screen();
    apply_pending_screen_switch();

    clock_now = read_clock();
    // Caps the backlog after a long stall. A lag of 500 still means 9 game ticks and 49 input
    // steps in this pass.
    if (game_tick_clock < clock_now - 500) game_tick_clock = clock_now - 500;
    if (input_step_clock < clock_now - 500) input_step_clock = clock_now - 500;

    // This line can lift the diplomacy lock, so it must come before the rules below, which set
    // locks and do not clear them.
    if (!top_bar_unavailable[SCREEN_STARMAP]) top_bar_unavailable[SCREEN_DIPLOMACY] = get_contact_count() == 0;
    if (empire_race(EN) == 5) top_bar_unavailable[6] = top_bar_unavailable[7] = top_bar_unavailable[8] = 1;
    if (!diplomacy_allowed) top_bar_unavailable[SCREEN_DIPLOMACY] = 1;
    if (!espionage_allowed) top_bar_unavailable[SCREEN_SPY] = 1;
    if (!trade_allowed) top_bar_unavailable[SCREEN_TRADE] = 1;
    mark_unbuilt_screens_unavailable();

    while (clock_now - input_step_clock > 10) input_step();

    // Retries the held lockstep step without ticking. Even if the wait ends here, the ticks resume
    // on the next pass.
    if (lockstep_wait) {
        poll_sockets();
        if (socket_layer_busy()) return;
        close_all_connections();
        run_lockstep_step();
        return;
    }
    while (clock_now - game_tick_clock > 50)
        if (!game_tick()) return;
}

void update_game_guarded()
{
    if (update_running != 0 || frame_rendering) return;
    update_running = 1;
    update_game();
    update_running = 0;
}

void resync_game_clock()
{
    // Drops the time a single-player screen change took instead of playing it back. Whole steps
    // are skipped, so a game clock lag of 130 becomes 30.
    if (!game_running || multiplayer_game || !(screen_transition_active || screen_change_pending)) return;
    clock_now = read_clock();
    if (game_tick_clock < clock_now - 500) game_tick_clock = clock_now - 500;
    while (clock_now - game_tick_clock > 50) game_tick_clock += 50;
    while (clock_now - input_step_clock > 10) input_step_clock += 10;
}

void start_game_clocks()
{
    int now = read_clock();
    // Rounds down to a whole tick, 12345 to 12300, and starts both clocks level.
    now -= now % 50;
    game_tick_clock = now;
    input_step_clock = now;
}
