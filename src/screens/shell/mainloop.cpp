/*
 * Runs the game as one loop that alternates between waiting and handling. The wait keeps taking
 * messages, updating the game and drawing frames until a click or a screen change turns up; the
 * handling then works the top bar's pause and speed zones, performs a pending screen change (leave
 * step, top bar pictures, enter steps) and calls the current screen's run step. Subsystems plug in
 * through a table of handlers indexed by screen number. requested_screen, screen_change_pending
 * and screen_entering carry a change through its stages, while clicked_zone hands the click from
 * the wait to the run step.
 */
#include "audio/sound.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "gamestate/calendar.h"
#include "gamestate/lockstep.h"
#include "net/multipl.h"
#include "net/waitscreen.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "shell/console.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "shell/topbar.h"
#include "starmap/starmap.h"
#include "tutorialguide/tutorial_guide.h"

#include <cmath>
#include <cstring>

uint8_t screen_entering = 0;
int force_draw = 0;
int clicked_zone = 0;
int clicked_local_zone = -30;
int hovered_zone = 0;
int last_pass_zone = 0;
int injected_zone = 0;
uint8_t keep_zone = 0;
uint8_t zone_hold = 0;
uint8_t zone_hold_previous = 0;

int pulse_100 = 0, pulse_200 = 0, pulse_300 = 0;
int tooltip_x = 0, tooltip_y = 0, tooltip_zone = 0;
int last_mouse_move_time = 0;
int cursor_frame = -1;

namespace {

ScreenHandlers screens[SCREEN_COUNT];

// Leave steps run in this order; dispatch runs the options screen last.
constexpr int kLeaveOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16};
// Dispatch compares with current_screen as it goes, so a run step that sets it to 13 without
// raising screen_change_pending has the options screen run in the same pass. A number in neither
// list, such as 12, gets no enter, run or leave step from the loop.
constexpr int kDispatchOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 13};

int zone_kind(int zone) { return mouse_zone_record(zone).kind; }

void call(void (*f)())
{
    if (f) f();
}

void take_screen_request(bool clear_planet)
{
    // A request waits until no other change is under way. This only names the new screen and
    // raises the pending flag; the main loop performs the leave and enter steps later.
    if (requested_screen > 0 && !screen_change_pending && !screen_entering) {
        current_screen = requested_screen;
        screen_change_pending = 1;
        requested_screen = 0;
        if (requested_planet > 0) current_planet = requested_planet;
        if (clear_planet) requested_planet = 0;
    }
}

// Keeps the game alive for one cycle of a wait; false when the quit message arrived.
bool keep_alive_cycle()
{
    if (!pump_messages() || quit_requested) return false;
    return true;
}

void update_and_draw()
{
    // The flag keeps a nested call, made while an update is still on the stack, from starting a
    // second one; the frame is drawn all the same.
    if (update_running == 0) {
        update_running = 1;
        update_game();
        update_running = 0;
    }
    wait_for_slow_players();
    if (window_active)
        draw_frame();
    else
        platform::sleep_ms(10); // nothing to draw while inactive; do not spin
}

int end_loop(int which)
{
    sys_log("QUIT: KilepesKell %d", which);
    close_log_files();
    return quit_code;
}

void draw_cursor()
{
    int frame = cursor_frame;
    if (frame == -1) {
        int flags = mouse_zone_record(hit_test_mouse_zones()).flags;
        frame = (flags >= 0 && flags <= 9) ? flags : 0;
    }
    if (frame >= 0) {
        // Frames 0 and 1 point with their top left corner, the others with the middle of the 20 x
        // 20 picture. The animation has 40 steps of 5 counts each: a counter of 12 gives step 2.
        int hot = frame <= 1 ? 0 : 10;
        draw_image(91, frame * 20, ((cursor_anim_counter / 5) % 40) * 20, cursor_x - hot, cursor_y - hot, 20, 20, 0, 1,
                   0xFFFFFFFFu);
    }
    // A chosen frame lasts for one drawing; after that the zone under the mouse decides again.
    cursor_frame = -1;
}

} // namespace

void register_screen(int screen, const ScreenHandlers& handlers)
{
    // The handlers are copied, so the caller's struct may be temporary; registering again replaces
    // the whole set.
    if (screen >= 1 && screen < SCREEN_COUNT) screens[screen] = handlers;
}

const ScreenHandlers* screen_handlers(int screen)
{
    if (screen < 1 || screen >= SCREEN_COUNT) return nullptr;
    // Not null for a screen that registered nothing, so callers must still test each handler.
    return &screens[screen];
}

void mark_unbuilt_screens_unavailable()
{
    // A screen that registered nothing cannot open: the top bar, its list and the function
    // keys treat it as they treat any screen not available now.
    for (int s = 1; s < SCREEN_COUNT; ++s)
        if (!screens[s].enter_load && !screens[s].run) top_bar_unavailable[s] = 1;
}

bool pump_messages()
{
    platform::Event e;
    while (platform::poll_event(e)) {
        if (e.kind == platform::EventKind::Quit) {
            sys_log("QUIT: getmessage over, %d", 0);
            close_log_files();
            quit_requested = 1;
            quit_code = e.a;
            return false;
        }
        window_procedure(e);
    }
    return true;
}

void draw_frame()
{
    poll_sound(0);
    top_bar_unavailable[SCREEN_MESSAGES] = 1;
    // No frame is drawn halfway through a screen change unless force_draw is set; sound has been
    // polled by then.
    if ((screen_entering || screen_change_pending) && force_draw == 0) return;
    // Pictures that the drawing loads (render steps, draw callbacks) run no game ticks; a
    // nested draw keeps the flag of the outer one.
    struct Rendering {
        uint8_t was = frame_rendering;
        Rendering() { frame_rendering = 1; }
        ~Rendering() { frame_rendering = was; }
    } rendering;
    update_frame_sound_handles();

    // The blink flags flip every 100, 200 and 300 ms: at 250 ms blink_100 is on and blink_200 off.
    // The pulses are sine waves between 0 and about 100 whose period is twice their number, so
    // pulse_300 repeats every 600 ms.
    blink_100 = (clock_now / 100) % 2 == 0;
    blink_200 = (clock_now / 200) % 2 == 0;
    blink_300 = (clock_now / 300) % 2 == 0;
    pulse_100 = static_cast<int>((std::sin(clock_now * 3.1415 / 100) + 1) * 50);
    pulse_200 = static_cast<int>((std::sin(clock_now * 3.1415 / 200) + 1) * 50);
    pulse_300 = static_cast<int>((std::sin(clock_now * 3.1415 / 300) + 1) * 50);

    draw_wait_screen_texts();
    // Over the wait screen the zones beneath give no tooltips.
    const bool waiting = !not_waiting_for_players();
    if (waiting) hovered_zone = 0;

    const char* fleet_tip = current_screen == SCREEN_STARMAP ? star_map_fleet_tooltip() : nullptr;
    // Resting for over 400 ms opens a tooltip; once open it stays while the mouse moves within the
    // same zone, which tooltip_zone remembers.
    bool rested = clock_now - last_mouse_move_time > 400;
    if ((hovered_zone > 0 && (rested || hovered_zone == tooltip_zone) && !raw_button_down) || fleet_tip) {
        tooltip_y = mouse_y;
        tooltip_x = mouse_x;
        const char* text = fleet_tip ? fleet_tip : mouse_zone_record(hovered_zone).tooltip;
        // The box stays whole inside the window: it reaches a unit further right than the
        // 6 x (length + 4) that the text needs, and 12 below the mouse.
        const int box_right = tooltip_x + TOOLTIP_BOX_DX + 6 * static_cast<int>(std::strlen(text)) + TOOLTIP_BOX_PAD;
        if (box_right > 640) tooltip_x -= box_right - 640;
        if (tooltip_y - 1 + TOOLTIP_BOX_H > 480) tooltip_y = 480 + 1 - TOOLTIP_BOX_H;
        tooltip_zone = hovered_zone;
    } else {
        tooltip_zone = 0;
        // Zeroing hovered_zone also suppresses the tooltip text drawn after the screen. A held
        // button restarts the rest time.
        hovered_zone = 0;
        if (raw_button_down) last_mouse_move_time = clock_now;
    }

    update_top_bar_buttons();
    step_tutorial_guide_frame();
    if (const ScreenHandlers* h = screen_handlers(current_screen)) {
        call(h->enter_update);
        call(h->render);
    }
    check_free_memory();
    // Once more over what the screen drew: the first pass lies under a screen that paints it all.
    draw_wait_screen_texts();

    if (hovered_zone > 0 && current_screen <= 13) {
        const char* text = fleet_tip ? fleet_tip : mouse_zone_record(hovered_zone).tooltip;
        KiirStr(text, tooltip_x + 21, tooltip_y + 2, 99, 26, 12, 2);
    }
    // The wait screen's buttons point as zones do.
    if (waiting) cursor_frame = wait_hover != 0 ? 1 : 0;
    draw_cursor();
    if (cheat_mode && init_measure != 0) draw_debug_histogram();
    flip_screen();
}

int run_main_loop()
{
    for (;;) {
        // Undoes the negation made after a hold, before anything is drawn or dispatched.
        if (current_screen < 0) current_screen = -current_screen;
        bool first = true;
        bool change = false;
        if (screen_change_pending) {
            change = true;
        } else if (!zone_hold) {
            for (;;) {
                // The first cycle skips the exit tests because clicked_zone and the button flags
                // may still describe the press that the last pass handled.
                if (!first) {
                    if (screen_change_pending) {
                        change = true;
                        break;
                    }
                    // A zone of kind 0 ends the wait on every cycle while the button is down, so
                    // its action repeats; other kinds need a fresh press.
                    if (mouse_button_down && clicked_zone > 0 &&
                        (zone_kind(clicked_zone) == 0 || mouse_buttons_changed))
                        break;
                    // A release over the same zone as in the cycle before also gets a pass.
                    if (!mouse_button_down && clicked_zone == last_pass_zone && zone_kind(clicked_zone) == 0 &&
                        mouse_buttons_changed)
                        break;
                }
                first = false;
                if (!keep_alive_cycle()) return end_loop(1);
                last_pass_zone = clicked_zone;
                update_and_draw();
                latch_mouse_state();
                // keep_zone pins the zone while the button stays down, even if the mouse leaves
                // it.
                if (!keep_zone) clicked_zone = hit_test_mouse_zones();
                // An injected zone poses as a fresh press, which passes the exit test for either
                // kind.
                if (injected_zone > 0) {
                    clicked_zone = injected_zone;
                    mouse_button_down = 1;
                    mouse_buttons_changed = 1;
                }
                injected_zone = 0;
                clicked_local_zone = clicked_zone - 30;
                if (!mouse_button_down) keep_zone = 0;
                hovered_zone = clicked_zone;
                take_screen_request(true);
            }
        }
        if (change) {
            clicked_zone = 0;
            clicked_local_zone = -30;
            screen_entering = 1;
        }

        // Handle.
        zone_hold_previous = zone_hold;
        zone_hold = clicked_zone > 0 && !screen_change_pending && zone_kind(clicked_zone) != 0;

        if (zone_hold_previous) {
            // The press on a zone of non-zero kind was handled: keep the game running until release.
            bool first_hold = true;
            while (first_hold ||
                   (mouse_button_down && !screen_change_pending && !screen_entering && requested_screen == 0)) {
                if (first_hold && (screen_entering || requested_screen != 0)) break;
                first_hold = false;
                if (!keep_alive_cycle()) return end_loop(2);
                update_and_draw();
                latch_mouse_state();
                injected_zone = 0;
            }
            // With the zone cleared, the release that ends the hold is not taken for a click on
            // what lies under the mouse.
            clicked_zone = 0;
            clicked_local_zone = -30;
            last_pass_zone = -1;
            hovered_zone = hit_test_mouse_zones();
            take_screen_request(false);
        }

        if (screen_change_pending) {
            clicked_zone = 0;
            clicked_local_zone = -30;
            screen_entering = 1;
            hovered_zone = 0;
            screen_list_open = 0;
            research_list_open = 0;
            message_log_open = 0;
        } else {
            if (screen_entering) input_step_clock = clock_now;
            screen_entering = 0;
            bool global_ok = !multiplayer_game && current_screen != SCREEN_MESSAGES && current_screen < 13;
            if (clicked_zone == 2 && global_ok) game_paused = !game_paused;
            // Zones 3 to 5 stand for speeds 1 to 3. Choosing the current speed does nothing unless
            // the game is paused, when it resumes.
            if (clicked_zone >= 3 && clicked_zone <= 5 && global_ok &&
                (game_paused || game_speed_setting != clicked_zone - 2) && game_speed_locked == 0) {
                play_cue(10);
                set_game_speed(clicked_zone - 2);
                game_paused = 0;
            }
        }

        track_top_bar_list();

        if (screen_entering) {
            mouse_zone_count = 0;
            mouse_mask_enabled = 0;
            clicked_zone = 0;
            if (previous_screen > 0) free_top_bar_pictures(previous_screen);
            text_input_active = 0;
        }

        for (int s : kLeaveOrder) {
            if (!screen_entering || previous_screen != s) continue;
            // The colony screen may be entered from itself, and then still needs its leave step.
            if (current_screen != s || s == SCREEN_COLONY) call(screens[s].leave);
        }

        if (zone_hold_previous && !screen_entering) {
            current_screen = -current_screen; // this pass dispatches nothing
        } else if (screen_entering) {
            load_top_bar_pictures(current_screen);
            // Time spent on the change is dropped instead of being caught up in ticks. With now at
            // 10000 and the clock at 7030, the clock jumps to 9500 and then steps to 9950. This
            // must come before screen_change_pending is cleared, as the test reads it.
            if (game_running && !multiplayer_game && (screen_transition_active || screen_change_pending)) {
                int now = static_cast<int>(platform::tick_count());
                if (game_tick_clock < now - 500) game_tick_clock = now - 500;
                while (now - game_tick_clock > 50) game_tick_clock += 50;
            }
            clicked_zone = 0;
            screen_change_pending = 0;
            input_step_clock = clock_now;
        }

        for (int s : kDispatchOrder) {
            if (s != current_screen) continue;
            if (screen_change_pending) break;
            if (screen_entering) {
                if (s == SCREEN_STARMAP) log_print(1, "Starmap - belep");
                call(screens[s].enter_load);
                call(screens[s].enter_zones);
                call(screens[s].enter_update);
            }
            call(screens[s].run);
        }

        if (screen_entering) {
            // Recorded last, since the leave step and the freeing of pictures on the next change
            // go by it.
            previous_screen = current_screen;
            screen_entering = 0;
            input_step_clock = clock_now;
        }
    }
}
