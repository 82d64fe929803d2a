// Screen 10: entering and leaving, zones, clicks, keys and the 10 ms step.
#include "messagescreen/message_screen.h"

#include "empirescreens/screen_common.h"

#include "audio/mpeg.h"
#include "audio/sound.h"
#include "display/blend.h"
#include "engine3d/screen_layers.h"
#include "gamestate/calendar.h"
#include "gamestate/lockstep.h"
#include "info/message_conversation.h"
#include "info/message_files.h"
#include "info/messages.h"
#include "info/tutorial.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/options.h"
#include "base/switches.h"
#include "shell/topbar.h"
#include "base/vocab.h"
#include "tutorialguide/tutorial_guide.h"

#include <algorithm>

// Runs screen 10 through the callbacks that register_message_screen installs. Entering resets
// message_screen, builds the scene and prepares either the message list or the single message in
// shown_message_id; the step function then moves the frame and scroll boxes and advances playback
// when speech ends. Clicks and keys scroll, open and answer messages. Leaving is allowed only with
// no answers open and may_leave set, and it stops sound and video before the screen is released.
// message_screen holds the view state, message_session the reading progress.
MessageScreenState message_screen;
SoundCue message_screen_cues[MESSAGE_CUE_COUNT];
int message_return_screen = 0;

namespace {

constexpr int TYPING_CUE = 7;

// True only when the button has just gone down, so holding it does not repeat the action.
bool pressed() { return mouse_button_down && mouse_buttons_changed; }

bool important_pending() { return important_message_id != -1; }

void stop_speech_and_sender()
{
    stop_voice_message();
    stop_sender_sounds();
    // Without this, the step function would take the silence after the stop for the end of the
    // speech and move playback on.
    message_screen.speech_wait = 0;
}

// A newly opened message starts its reveal clock and its playback afresh.
void open_list_message()
{
    MessageScreenState& s = message_screen;
    s.playback_stage = 0;
    s.playback_started = 0;
    s.sender_notice = 0;
    play_cue_if_idle(TYPING_CUE);
    mute_cue(TYPING_CUE);
    show_selected_message();
    message_session.reveal_time = 0;
    s.last_clock = clock_now;
}

void define_message_zones()
{
    mouse_zone_count = MESSAGE_ZONE_COUNT;
    clear_mouse_zones(1, MESSAGE_ZONE_COUNT);
    define_rect_zones({{MESSAGE_ZONE_LIST_UP, 160, 189, 13, 19, 1},
                       {MESSAGE_ZONE_LIST_DOWN, 160, 400, 13, 19, 2},
                       {MESSAGE_ZONE_ROWS, 0, 218, 157, 176, 3},
                       {MESSAGE_ZONE_ANSWERS, 210, 430, 340, 46, 4},
                       {MESSAGE_ZONE_VIDEO, 201, 204, 334, 188, 5},
                       {MESSAGE_ZONE_PAGE, 210, 18, 333, 156, 6},
                       {MESSAGE_ZONE_LEAVE1, 0, 0, 195, 180, 7},
                       {MESSAGE_ZONE_LEAVE2, 586, 0, 54, 392, 7},
                       {MESSAGE_ZONE_LEAVE3, 0, 410, 143, 70, 7},
                       {MESSAGE_ZONE_LEAVE_ALL, 0, 0, 639, 479, 7}},
                      10);
}

void update_message_zone_states()
{
    const MessageScreenState& s = message_screen;
    set_mouse_zone_enabled(MESSAGE_ZONE_ROWS, s.screen_ready);
    // frame_value runs from 0 to 15 while the screen opens and from 15 to 30 once a message is
    // open; answers and page take clicks only at the end.
    set_mouse_zone_enabled(MESSAGE_ZONE_ANSWERS, s.frame_value >= 30);
    set_mouse_zone_enabled(MESSAGE_ZONE_PAGE, s.frame_value >= 30);
    disable_mouse_zone(MESSAGE_ZONE_VIDEO);
    disable_mouse_zone(MESSAGE_ZONE_LEAVE_ALL);
    const bool leave = message_screen_may_leave();
    // The loop relies on the three leave zones having consecutive numbers.
    for (int z = MESSAGE_ZONE_LEAVE1; z <= MESSAGE_ZONE_LEAVE3; ++z) set_mouse_zone_enabled(z, leave);
}

void enter_message_screen()
{
    MessageScreenState& s = message_screen;
    s = MessageScreenState{};
    set_game_speed(1);
    static const char* const cue_files[MESSAGE_CUE_COUNT] = {
        "screens/messages/screen23.wav", "screens/messages/scrn23ki.wav", "screens/messages/messages-end.wav"};
    set_up_screen_cues(message_screen_cues, cue_files, MESSAGE_CUE_COUNT);
    if (previous_screen != SCREEN_HELP && previous_screen != SCREEN_STARMAP) create_work_surface(2);
    // Help and options are looked through to the screen behind them. Coming from help that was
    // opened from options, the result is the screen options would return to. The order of the two
    // tests matters for that chain.
    int back = previous_screen;
    if (back == SCREEN_HELP) back = help_return_screen;
    if (back == SCREEN_OPTIONS) back = options_return_screen;
    // Out of range numbers, options and this screen itself fall back to the star map; otherwise
    // leaving could lead straight back here.
    if (back < 1 || back >= SCREEN_COUNT || back == SCREEN_MESSAGES || back == SCREEN_OPTIONS) back = SCREEN_STARMAP;
    message_return_screen = back;
    if (!multiplayer_game) {
        // The old pause state must be saved before it is overwritten; release_message_screen
        // restores it. Both leave the flag alone in multiplayer.
        s.saved_pause = game_paused;
        game_paused = 1;
    }
    s.animate = screen_transitions_enabled;
    s.screen_ready = !s.animate;
    if (s.animate) screen_transition_active = 1;
    // 15 is where the opening movement ends, so without transitions the frame starts there.
    s.frame_value = s.animate ? 0.0f : 15.0f;
    setup_message_scene();
    reset_message_screen_session();
    message_session.revealed_chars = 0;
    message_session.reveal_time = 0;
    if (selected_index >= 0) load_message_texts();
    // An id of -1 means the list is shown; any other id shows that one message, and leaving stays
    // blocked until may_leave is set again.
    if (shown_message_id == -1) {
        prepare_message_list();
    } else {
        rebuild_shown_message();
        message_session.may_leave = 0;
    }
    s.last_clock = clock_now;
    open_tutorial_guide(false);
    if (!s.animate) play_sound_cue(message_screen_cues[MESSAGE_CUE_OPEN], false);
}

void release_message_screen()
{
    MessageScreenState& s = message_screen;
    if (!multiplayer_game) game_paused = s.saved_pause;
    release_screen_cues(message_screen_cues, MESSAGE_CUE_COUNT);
    release_screen_layers();
    remove_top_bar();
}

void leave_message_screen()
{
    MessageScreenState& s = message_screen;
    // Must be zero before the picture is released, or a draw during the closing frames would see a
    // differing number and build it again.
    message_map_number = 0;
    release_message_map();
    stop_cue(TYPING_CUE);
    stop_speech_and_sender();
    close_video();
    if (s.animate) {
        // Makes update_message_screen run the frame back to 0, which the condition below waits
        // for; in demo mode it also waits for the guide to leave mode 2.
        s.closing = 1;
        if (demo_mode) {
            tutorial_guide_mode = 2;
            show_tutorial_guide();
        }
        play_sound_cue(message_screen_cues[MESSAGE_CUE_CLOSE], false);
        draw_closing_frames(SCREEN_MESSAGES,
                            [] { return message_screen.frame_value <= 0 && (!demo_mode || tutorial_guide_mode != 2); });
    }
    release_message_screen();
    s.closing = 0;
    screen_transition_active = 0;
}

void on_page_area(bool left, bool right)
{
    // Tests the mouse position itself, since handle_message_click calls this before looking at the
    // zone.
    if (mouse_x < 186 || mouse_x > 512 || mouse_y < 1 || mouse_y > 167) return;
    if (!left && !right) return;
    reveal_delay = 0.001f;
    // Either button speeds up the text; only the right one also sets fast_reveal_kept.
    if (right) message_session.fast_reveal_kept = 1;
    stop_speech_and_sender();
}

} // namespace

bool message_screen_may_leave() { return answer_count == 0 && message_session.may_leave; }

void scroll_message_list_up()
{
    MessageSession& m = message_session;
    // Four rows are visible, so with 6 messages the scroll stops at 2.
    if (message_list_scroll + 4 >= message_count) return;
    ++message_list_scroll;
    // The message index is scroll plus row, so the row drops by one to stay on the same message:
    // scroll 0 row 2 becomes scroll 1 row 1. Row 0 moves out of view and becomes -1.
    if (m.list_row >= 0) m.list_row = m.list_row - 1 >= 0 ? m.list_row - 1 : -1;
}

void scroll_message_list_down()
{
    MessageSession& m = message_session;
    if (message_list_scroll <= 0) return;
    --message_list_scroll;
    // The reverse of scrolling up: the row rises by one, and past the last row it becomes -1.
    if (m.list_row >= 0) m.list_row = m.list_row + 1 < MESSAGE_LIST_ROWS ? m.list_row + 1 : -1;
}

int message_list_row_at(int y)
{
    if (y < 218 || y >= 218 + 4 * 44) return -1;
    // Rows are 44 pixels high and count from the bottom: y 230 is row 3, y 350 is row 0.
    return 3 - (y - 218) / 44;
}

int message_answer_row_at(int y)
{
    // Four rows share the zone's 46 pixels.
    if (y < 430) return -1;
    // Multiplying before dividing spreads the uneven height: 430 to 441 give row 0, 442 starts row
    // 1, and 475 is still in row 3.
    const int row = (y - 430) * 4 / 46;
    return row < MESSAGE_ANSWERS ? row : -1;
}

void handle_message_click()
{
    MessageScreenState& s = message_screen;
    MessageSession& m = message_session;
    const int z = clicked_local_zone;
    on_page_area(mouse_left_down, mouse_right_down);
    switch (z) {
    case MESSAGE_ZONE_LIST_UP:
    case MESSAGE_ZONE_LIST_DOWN:
        // list_repeat gains one per step up to 5 and is reset by a scroll, so a held button
        // scrolls about every 50 ms.
        if (!important_pending() && mouse_button_down && s.list_repeat >= 5) {
            s.list_repeat = 0;
            if (z == MESSAGE_ZONE_LIST_UP)
                scroll_message_list_up();
            else
                scroll_message_list_down();
            // Boxes 0 and 3 are the parts place_message_scene moves; the target of 10 starts the
            // push.
            s.scroll_box = z == MESSAGE_ZONE_LIST_UP ? 0 : 3;
            s.scroll_box_target = 10;
        }
        break;
    case MESSAGE_ZONE_ROWS:
        // A row opens only in list mode, after the current message has finished and with no
        // important message waiting.
        if (shown_message_id == -1 && m.message_finished && !important_pending() && pressed()) {
            const int row = message_list_row_at(mouse_y);
            // With fewer messages than rows, an empty row has no message behind it and is ignored.
            if (row >= 0 && message_list_scroll + row < message_count) {
                m.list_row = row;
                list_choice = 1;
                stop_speech_and_sender();
                open_list_message();
            }
        }
        break;
    case MESSAGE_ZONE_ANSWERS:
        if (m.may_leave && pressed()) choose_message_answer(message_answer_row_at(mouse_y));
        break;
    case MESSAGE_ZONE_LEAVE1:
    case MESSAGE_ZONE_LEAVE2:
    case MESSAGE_ZONE_LEAVE3:
    case MESSAGE_ZONE_LEAVE_ALL:
        // Also reached by Escape, which injects zone 7 without a press.
        if (message_screen_may_leave()) {
            screen_change_pending = 1;
            current_screen = message_return_screen;
        }
        break;
    default: break;
    }
    // Runs after every click pass, so an answer chosen above takes effect in the same pass.
    carry_out_answer();
}

void message_screen_key(int code, int character, bool down)
{
    MessageScreenState& s = message_screen;
    if (!down || current_screen != SCREEN_MESSAGES) return;
    (void)code;
    if (message_session.may_leave && character >= 'a' && character <= 'd') {
        const int k = character - 'a';
        // Letters a to d mean answers 0 to 3; a letter beyond the answers offered is ignored.
        if (k < answer_count) {
            choose_message_answer(k);
            carry_out_answer();
        }
    }
    // In cheat mode the letter a also shifts the overlay, so one press may both answer and shift.
    if (!cheat_mode) return;
    switch (character) {
    case 's': s.overlay_u += 0.0005f; break;
    case 'a': s.overlay_u -= 0.0005f; break;
    case 'w': s.overlay_v += 0.0005f; break;
    case 'q': s.overlay_v -= 0.0005f; break;
    default: break;
    }
}

void update_message_screen()
{
    if (current_screen != SCREEN_MESSAGES) return;
    MessageScreenState& s = message_screen;
    MessageSession& m = message_session;
    if (s.screen_ready) {
        s.list_repeat = std::min(s.list_repeat + 1, 5);
        // The checks below run on every eleventh step, about every 110 ms.
        if (++s.step_counter % 11 == 0) {
            const bool speech = message_part_has_speech(message_part_files);
            // Speech that was expected and is no longer playing has ended. This applies only to a
            // single shown message at stage 0: an interactive one goes on to the waiting video,
            // others to the closing one.
            if (sound_enabled && LanguageId == 1 && s.speech_wait && s.playback_stage == 0 && speech &&
                !is_voice_playing() && shown_message_id != -1) {
                s.speech_wait = 0;
                if (find_message_descriptor(shown_message_id).interactive)
                    play_next_message_part();
                else
                    play_message_end_loop();
            }
            if (list_choice == -1 || (replay_started == 1 && m.message_finished)) {
                const int before = selected_index;
                open_important_message();
                // Only when another message was selected or an important one is waiting do the
                // reveal clock and playback start over.
                if (selected_index != before || important_message_id != -1) {
                    s.playback_stage = 0;
                    s.playback_started = 0;
                    m.reveal_time = 0;
                    s.last_clock = clock_now;
                }
            }
        }
    }
    if (s.closing) {
        // Closing takes about 25 steps from 15 and 50 from 30, a quarter to half a second.
        s.frame_value = std::max(s.frame_value - 0.6f, 0.0f);
    } else if (s.animate && s.drawn && s.frame_value < 15) {
        // Waits for drawn to be set; then 15 at a third per step takes about 45 steps.
        s.frame_value = std::min(s.frame_value + 1.0f / 3, 15.0f);
    } else if (s.screen_ready && m.message_opened && s.frame_value < 30) {
        s.frame_value = std::min(s.frame_value + 1.0f / 3, 30.0f);
        // Reached once per opening, since the branch is no longer taken at 30.
        if (s.frame_value >= 30) s.capture_pending = 1;
    }
    // A push to 10 gives 7, then 10; the next step clears the target, and the value falls to 3 and
    // 0.
    if (s.scroll_box_value < s.scroll_box_target)
        s.scroll_box_value = std::min(s.scroll_box_value + 7, s.scroll_box_target);
    else if (s.scroll_box_target > 0)
        s.scroll_box_target = 0;
    else
        s.scroll_box_value = std::max(s.scroll_box_value - 7, 0.0f);
}

// Escape leaves through the first leave zone, when leaving is allowed.
bool message_screen_escape()
{
    // The zone goes in with an offset of 30, so Escape takes the same path as a click and the
    // leave check is made again there.
    if (message_screen_may_leave()) injected_zone = 30 + MESSAGE_ZONE_LEAVE1;
    return true;
}

void register_message_screen()
{
    register_screen(SCREEN_MESSAGES, {.enter_load = enter_message_screen,
                                      .enter_zones = define_message_zones,
                                      .enter_update = update_message_zone_states,
                                      .run = handle_message_click,
                                      .leave = leave_message_screen,
                                      .render = draw_message_screen_2d,
                                      .key = message_screen_key,
                                      .escape = message_screen_escape});
}
