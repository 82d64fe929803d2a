// Message line of the top bar: queue, log, scrolling and notice.
#include "shell/messageline.h"

#include "audio/sound.h"
#include "display/grafika.h"
#include "gamestate/lockstep.h"
#include "gamestate/save.h"
#include "info/tutorial.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/topbar.h"
#include "base/vocab.h"
#include "story/story.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr float SCROLL_ACCELERATION = 0.0146f;
// Update steps that a line rests in the middle of the window.
constexpr int HOLD_STEPS = 400;

bool line_editor_edits_console() { return text_input_active && text_input_purpose == 1; }

void take_next_message()
{
    if (message_queue_count <= 0) {
        scroll_text[0] = 0;
        return;
    }
    // Copied first, because the shift overwrites slot 1. The queue counts from 1: with three
    // entries, 2 and 3 move to 1 and 2, and slot 3 is cleared.
    const MessageQueueEntry next = message_queue[1];
    for (int i = 1; i < message_queue_count; ++i) message_queue[i] = message_queue[i + 1];
    message_queue[message_queue_count] = {};
    --message_queue_count;

    std::snprintf(scroll_text, sizeof scroll_text, "%.*s", int(strnlen(next.text, sizeof next.text)), next.text);
    float length = static_cast<float>(std::strlen(scroll_text));
    scroll_position = -static_cast<float>(MESSAGE_WINDOW);
    // Positions count characters: at -MESSAGE_WINDOW the text is just out of sight on the right,
    // and the target centres it. The speed is the one that braking at SCROLL_ACCELERATION uses up
    // over that distance, (length + MESSAGE_WINDOW) / 2. A text of 47 in a window of 53 starts at
    // about 1.21 and stops at -3.
    scroll_speed = std::sqrt((length + MESSAGE_WINDOW) * SCROLL_ACCELERATION);
    scroll_target = (length - MESSAGE_WINDOW) / 2;
    scroll_priority = next.priority;

    // The line's voice is a sound of its own, played once: it would otherwise cut a voice
    // message short, and a looping voice would repeat the line for ever.
    char voice[64];
    if (sound_enabled && message_voice_file(next.number, EN, voice, sizeof voice)[0]) play_sound_file(voice, true);
}

} // namespace

const char* message_voice_file(int number, int empire, char* buffer, int size)
{
    if (size <= 0) return "";
    buffer[0] = 0;
    // These messages have no voice, which the empty string tells the caller. Otherwise number 7
    // for empire 5 gives SOUNDS/SCROLL/BRUTAL/0007.WAV.
    if (number == 1 || number == 20 || number == 21 || number == 26) return buffer;
    std::snprintf(buffer, static_cast<size_t>(size),
                  empire == 5 ? "SOUNDS/SCROLL/BRUTAL/%04d.WAV" : "SOUNDS/SCROLL/HUMAN/%04d.WAV", number);
    return buffer;
}

bool scroll_line_waits()
{
    bool single_battle = current_screen == SCREEN_BATTLE && !multiplayer_game;
    // Updating and drawing both ask this, so a waiting line is hidden and frozen together and
    // later goes on from where it stood.
    if (current_screen >= 1 && current_screen <= SCREEN_OPTIONS && current_screen != SCREEN_MESSAGES &&
        current_screen != SCREEN_OPTIONS && !single_battle && has_unread_message() && top_bar_may_switch())
        return true;
    return current_screen == SCREEN_COLONY && story_shows_colony_text();
}

void update_scroll_message()
{
    if (line_editor_edits_console() || screen_entering || screen_change_pending) return;
    // A notice takes precedence and holds the scrolling line still until its steps run out.
    if (notice_text[0]) {
        if (++notice_age > NOTICE_STEPS) notice_text[0] = 0;
        return;
    }
    if (scroll_line_waits()) return;
    if (!scroll_text[0] || scroll_position >= static_cast<float>(std::strlen(scroll_text))) take_next_message();
    if (!scroll_text[0]) return;

    if (scroll_position < scroll_target) {
        scroll_position += scroll_speed;
        // The lower limit keeps the line moving, so rounding cannot leave it short of the target.
        scroll_speed = std::max(scroll_speed - SCROLL_ACCELERATION, 0.02f);
        if (scroll_position >= scroll_target) {
            scroll_position = scroll_target;
            // During the rest scroll_speed serves as the countdown. The position was set to
            // exactly scroll_target, so the equality test below holds.
            scroll_speed = HOLD_STEPS;
        }
    } else if (scroll_position == scroll_target) {
        scroll_speed -= 1;
        if (scroll_speed <= 0) {
            // A nudge off the target selects the last branch from now on, where the line speeds up
            // until it has left the window.
            scroll_position += 0.01f;
            scroll_speed = 0.2f;
        }
    } else {
        scroll_position += scroll_speed;
        scroll_speed += SCROLL_ACCELERATION;
    }
}

ScrollWindow scroll_window()
{
    ScrollWindow w{};
    // Position in whole pixels: the font is 6 units wide, so the text moves one unit at a time.
    double pixels = (static_cast<double>(scroll_position) + MESSAGE_WINDOW) * 6;
    int s = pixels > 0 ? (pixels < 1e6 ? static_cast<int>(pixels) : 1000000) : 0;
    size_t length = strnlen(scroll_text, sizeof scroll_text);
    if (length > 180) length = 180;
    // Whole units of 6 pick the characters and the remainder shifts x. At position -50.5, s is 15,
    // so the window starts at index 1 and x is 264; the first letter, index 53, is then in cell
    // 52.
    int first = s / 6 - 1;
    for (int i = 0; i < 54; ++i) {
        int index = first + i; // into 53 blanks followed by the text
        char c = ' ';
        if (index >= MESSAGE_WINDOW && static_cast<size_t>(index - MESSAGE_WINDOW) < length)
            c = scroll_text[index - MESSAGE_WINDOW];
        w.text[i] = c;
    }
    w.text[54] = 0;
    w.x = 267 - s % 6;
    return w;
}

void draw_scroll_message()
{
    if (line_editor_edits_console()) return;
    const ClipRect saved = clip_rect;
    // The clip cuts off the partly visible characters at both ends; it must be put back afterwards
    // or later drawing would be cut too.
    clip_rect =
        ClipRect{virtual_to_pixel_x(270), virtual_to_pixel_x(593), virtual_to_pixel_y(5), virtual_to_pixel_y(16)};
    apply_clip_viewport();
    if (notice_text[0] && notice_age > 0) {
        // The last argument alternates between 0 and 6 every 20 steps, so the notice blinks.
        KiirStr(notice_text, 268, 7, 54, 2, 5, (notice_age / 20) % 2 ? 6 : 0);
    } else if (!scroll_line_waits() && scroll_text[0]) {
        ScrollWindow w = scroll_window();
        if (scroll_priority) {
            intensity_percent = pulse_300;
            KiirStr(w.text, w.x, 7, 54, 2, 12, 6);
            // Back to full, or whatever is drawn next would pulse as well.
            intensity_percent = 100;
        } else {
            KiirStr(w.text, w.x, 7, 54, 2, 12, 33);
        }
    }
    clip_rect = saved;
    apply_clip_viewport();
}

void draw_message_log()
{
    for (int i = 1; i <= message_log_count && i <= MESSAGE_SLOTS; ++i) {
        const MessageLogLine& line = message_log[i];
        std::string text(line.text, strnlen(line.text, sizeof line.text));
        // Entries count from 1 and lie 10 apart, so the third is at y 46.
        KiirStr(text.c_str(), 268, 26 + 10 * (i - 1), 54, 2, 5, 33);
    }
}
