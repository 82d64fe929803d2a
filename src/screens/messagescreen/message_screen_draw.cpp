// Screen 10's frame, list, revealed page, answers and the speaker's video.
#include "messagescreen/message_screen.h"

#include "audio/mpeg.h"
#include "audio/sound.h"
#include "display/blend.h"
#include "display/grafika.h"
#include "engine3d/rotate.h"
#include "gamestate/calendar.h"
#include "info/message_conversation.h"
#include "info/message_files.h"
#include "info/messages.h"
#include "base/file.h"
#include "shell/main.h"
#include "base/switches.h"
#include "shell/topbar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Draws one frame of the screen from message_screen and message_session, with
// draw_message_screen_2d in charge. It settles the ready flag and the kept picture, draws the live
// scene or that picture, then adds the list from frame value 15 and the page, answers, video and
// map from 30. Drawing also moves state on: reveal_page advances the reveal position by the clock
// and must run before draw_message_page, which draws up to that position, scrolls and starts the
// playback. In the same way update_answer_hover sets the row that draw_message_answers then
// colours.
constexpr int TYPING_CUE = 7;

const FontSize& font(int size) { return font_sizes[size]; }

// The frame's panels: the list, the page, the video area and the answers.
void draw_message_frame()
{
    const MessageScreenState& s = message_screen;
    // The panels fade in until frame value 15 and then hold: 7.5 gives 80, and 15 or more gives
    // 160.
    const int a = static_cast<int>(std::min(s.frame_value, 15.0f) / 15 * 160);
    draw_panel_box(0, 185, 175, 240, 20, 30, 44, a, 30, 45, 66, a, 0, 1, 1, 0, 0);
    draw_panel_box(205, 14, 342, 166, 20, 30, 44, a, 30, 45, 66, a, 0, 1, 1, 0, 0);
    draw_panel_box(199, 202, 338, 192, 10, 14, 20, a, 20, 30, 44, a, 0, 1, 1, 0, 0);
    draw_panel_box(205, 426, 350, 52, 20, 30, 44, a, 30, 45, 66, a, 0, 1, 1, 0, 0);
    // The scroll boxes of the list sink while pressed.
    const float up = s.scroll_box == 0 ? s.scroll_box_value * 0.3f : 0;
    // Both boxes share one press value and scroll_box picks which of them moves; a value of 10
    // lowers it by 3 pixels.
    const float down = s.scroll_box == 3 ? s.scroll_box_value * 0.3f : 0;
    draw_panel_box(160, 189 + up, 13, 19, 44, 54, 52, a, 60, 80, 90, a, 0, 1, 1, 0, 0);
    draw_panel_box(160, 400 + down, 13, 19, 44, 54, 52, a, 60, 80, 90, a, 0, 1, 1, 0, 0);
    KiirStr("+", 164, 194, 1, 2, 4, 2);
    KiirStr("-", 164, 405, 1, 2, 4, 2);
}

void draw_message_list()
{
    const MessageSession& m = message_session;
    for (int r = 0; r < MESSAGE_LIST_ROWS; ++r) {
        const int slot = message_list_scroll + r;
        const MessageRecord* rec = queued_message(slot);
        if (!rec) continue;
        // Row 0 is the lowest: it gets y = 217 + 3 * 45 = 352 and row 3 gets 217, so higher queue
        // slots stand further up.
        const int y = 217 + (3 - r) * 45;
        const MessageDescriptor& d = find_message_descriptor(rec->id);
        char line[MESSAGE_LIST_TEXT];
        std::snprintf(line, sizeof line, "%s", substitute_message_aliases(d.texts[0], *rec));
        KiirStr(line, 3, y, 19, 3, 4, rec->read ? 1 : 34);
        char date[40];
        std::snprintf(date, sizeof date, "%d.%d.%d", date_year(rec->date), date_month(rec->date), date_day(rec->date));
        KiirStr(date, 3, y + font(3).height, 0, 2, 4, 1);
        for (int k = 1; k < 3; ++k) {
            std::snprintf(line, sizeof line, "%s", substitute_message_aliases(d.texts[k], *rec));
            KiirStr(line, 3, y + (k == 1 ? 23 : 32), 20, 2, 4, 1);
        }
        // list_row counts visible rows, not queue slots, so it is compared with r and has to be
        // moved along whenever the list scrolls.
        const bool running = !m.may_leave || list_choice == 1;
        if (r == m.list_row && running) draw_rect_outline(1, y - 1, 156, 44, 38);
    }
}

int visible_colour(int colour) { return message_display_colour(colour, blink_300 != 0); }

// Reveals what the clock allows, with the typing cue.
void reveal_page()
{
    MessageScreenState& s = message_screen;
    MessageSession& m = message_session;
    // Only the time since the previous call counts, so last_clock moves on at once. A clock behind
    // last_clock gives a negative value, which is clamped to 0 before the reveal.
    const float seconds = static_cast<float>(clock_now - s.last_clock) / 1000.0f;
    s.last_clock = clock_now;
    const int before = m.revealed_chars;
    const bool done = reveal_message_page(std::max(seconds, 0.0f));
    if (m.revealed_chars > before && !done) {
        play_cue_if_idle(TYPING_CUE);
        if (message_typing_audible(m.revealed_chars - 1))
            refresh_cue_volume(TYPING_CUE);
        else
            mute_cue(TYPING_CUE);
    }
    // On a frame where the page is reported done, the steps below run, and they can run again on
    // the next. Clearing closing_video_due before its call keeps the closing video to one start.
    if (!done) return;
    stop_cue(TYPING_CUE);
    if (s.playback_started && s.playback_stage == 0) play_next_message_part();
    if (m.closing_video_due) {
        m.closing_video_due = 0;
        play_message_end_loop();
    }
}

// The page from its first visible line up to the reveal position; the playback starts when
// the reveal reaches the other party's text.
void draw_message_page()
{
    MessageSession& m = message_session;
    const std::string& page = message_page;
    const FontSize& f = font(2);
    int line = 0, column = 0, n = 0;
    size_t i = 0;
    for (; i < page.size() && n < m.first_visible_line; ++i)
        if (page[i] == '\r') ++n;
    // The code that set the current colour may stand in a skipped line, so the starting colour is
    // looked up for the first visible line.
    int colour = parse_message_colour_code(m.first_visible_line);
    // The reveal position counts raw page characters, colour codes included. It is raised to 0
    // before the cast because a negative value would turn into a huge size_t.
    const size_t end = std::min(page.size(), static_cast<size_t>(std::max(m.revealed_chars, 0)));
    char one[2] = {0, 0};
    for (; i < end; ++i) {
        const char c = page[i];
        if (c == '\r') {
            ++line;
            column = 0;
            if (line == MESSAGE_PAGE_LINES) ++m.first_visible_line; // the next frame starts a line lower
            continue;
        }
        // The code takes three characters: two are skipped here and the third by the loop. The
        // bound is the page size, not the reveal position, so a code that is only partly revealed
        // is still consumed whole and never shows as text.
        if (c == '|' && i + 2 < page.size() && page[i + 1] == 'C') {
            colour = page[i + 2];
            i += 2;
            continue;
        }
        if (c == '~' && i + 1 < page.size()) {
            colour = message_colour_of_code(page[i + 1]);
            ++i;
            continue;
        }
        // Text below the last line is dropped, but the loop goes on so that later codes still
        // update colour, which the playback test below reads.
        if (line >= MESSAGE_PAGE_LINES) continue;
        one[0] = c;
        KiirStr(one, 220 + column * f.advance, 22 + line * (f.height + 4), 1, 2, 4, visible_colour(colour));
        ++column;
    }
    // colour is now the one in force at the reveal position, and 2 marks the other party's text.
    // The flag is cleared first so that the playback starts once.
    if (playback_due && colour == 2 && m.revealed_chars > 0) {
        playback_due = 0;
        start_message_playback();
    }
    const bool revealed = m.revealed_chars >= static_cast<int>(page.size());
    // The block cursor blinks where the next character would go. It stays after the full reveal
    // only if there are answers to choose from.
    if ((answer_count > 0 || !revealed) && blink_300 && line < MESSAGE_PAGE_LINES)
        fill_rect(220 + column * f.advance, 22 + line * (f.height + 4), f.advance, f.height, 8, 0);
}

void draw_message_answers()
{
    const MessageSession& m = message_session;
    const MessageRecord* r = queued_message(selected_index);
    if (!r || r->read || !m.may_leave || answer_count == 0) return;
    const FontSize& f = font(2);
    for (int k = 0; k < answer_count; ++k) {
        const MessageAnswer& a = message_answers[k];
        // A skipped answer leaves its row empty; the others keep the position given by k, the
        // index hovered_answer is compared with.
        if (a.answer_part == -1) continue;
        char text[MESSAGE_ANSWER_TEXT];
        const size_t len = strcspn(a.text, "\r\n");
        std::snprintf(text, sizeof text, "%.*s", static_cast<int>(std::min<size_t>(len, 79)), a.text);
        const int colour = a.blocked ? 1 : (k == m.hovered_answer ? 6 : 2);
        KiirStr(text, 220, 434 + k * (f.height + 4), 0, 2, 4, colour);
    }
}

// Per frame while the page shows: the hovered answer, a single answer taken at once and the
// replay of a read conversation.
void update_answer_hover()
{
    MessageSession& m = message_session;
    const MessageRecord* r = queued_message(selected_index);
    m.hovered_answer = -1;
    if (r && !r->read && mouse_x >= 210 && mouse_x <= 549 && mouse_y >= 430) {
        const int row = message_answer_row_at(mouse_y);
        if (row >= 0 && row < answer_count) m.hovered_answer = row;
    }
    step_message_answers();
}

void draw_message_screen(int)
{
    MessageScreenState& s = message_screen;
    if (s.frame_value < 15) return;
    draw_message_list();
    if (s.frame_value >= 30) {
        reveal_page();
        draw_message_page();
        update_answer_hover();
        draw_message_answers();
        if (s.playback_started) play_video(false, true, s.playback_stage == 2);
        draw_message_video_overlay();
    }
}

void draw_message_notices(int)
{
    const MessageScreenState& s = message_screen;
    if (s.sender_notice) KiirStr(get_text(19, 4, 1).c_str(), 1, 40, 0, 3, 4, blink_300 ? 37 : 1);
}

} // namespace

void draw_message_screen_2d()
{
    MessageScreenState& s = message_screen;
    s.drawn = 1;
    // Setting screen_ready makes this a single step: the first frame at 15 or later ends the
    // transition and, if animate is set, plays the opening cue.
    if (!s.screen_ready && s.frame_value >= 15) {
        s.screen_ready = 1;
        screen_transition_active = 0;
        if (s.animate) play_sound_cue(message_screen_cues[MESSAGE_CUE_OPEN], false);
    }
    // Once the page shows, the frame stands still: the first frame at 30 is kept as picture 54
    // and stands in for the scene from then on.
    const bool capture = s.capture_pending;
    s.capture_pending = 0;
    // The capturing frame itself must still draw the live scene, so the kept picture is used from
    // the next frame on, and only while slot 54 is loaded.
    const bool captured = s.frame_value >= 30 && !capture && s.picture_captured && image_slots[54].loaded;
    place_message_scene(!captured);
    const int a = static_cast<int>(195 * std::min(s.frame_value, 15.0f) / 15);
    if (captured) {
        draw_image_fullscreen(54, 0xFFFFFFFFu);
        render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
    } else if (image_slots[53].loaded) {
        // One grey value tints all three channels: 255 at frame value 0 falls to 60 at 15,
        // darkening the background while the panels fade in.
        const uint32_t g = static_cast<uint32_t>(255 - a);
        draw_image_fullscreen(53, 0xFF000000u | g << 16 | g << 8 | g);
        draw_message_frame();
        render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
    } else {
        render_3d_scene(0, nullptr, nullptr, nullptr, 0);
        draw_message_frame();
    }
    if (capture) {
        create_work_surface(3);
        s.picture_captured = 1;
    }
    if (!captured) draw_status_line();
    draw_message_screen(0);
    if (s.frame_value >= 30) draw_message_map_layer();
    draw_message_notices(0);
}
