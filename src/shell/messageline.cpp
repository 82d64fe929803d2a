// Message line of the top bar: queue, log, scrolling and notice.
#include "shell/messageline.h"

#include "audio/sound.h"
#include "display/grafika.h"
#include "gamestate/lockstep.h"
#include "gamestate/save.h"
#include "info/tutorial.h"
#include "shell/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/topbar.h"
#include "shell/vocab.h"
#include "story/story.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Feeds the top bar's one-line display. Posted texts go through add_log_message into the log and,
// unless already waiting or on show, into the queue; update_scroll_message takes the front entry,
// moves it in, holds it centred and moves it out. A notice covers the line and stops its movement
// until it ages out. Both tables use records 1 to count. An empty scroll_text is the sign that the
// next message should be fetched, which is also how a new entry cuts the current one short.
MessageLogLine message_log[MESSAGE_SLOTS + 1] = {};
int message_log_count = 0;
MessageQueueEntry message_queue[MESSAGE_SLOTS + 1] = {};
int message_queue_count = 0;

char scroll_text[MESSAGE_TEXT_MAX + 1] = {};
uint8_t scroll_priority = 0;
float scroll_position = 0;
float scroll_speed = 0;
float scroll_target = 0;

char notice_text[MESSAGE_TEXT_MAX + 1] = {};
int notice_age = 0;

namespace {

constexpr float SCROLL_ACCELERATION = 0.0146f;
constexpr int MESSAGE_FILE_LINE_MAX = 199;
constexpr int HOLD_STEPS = 400;

// Copies at most `size` - 1 bytes and ends the copy with a 0 byte.
void copy_bounded(char* to, size_t size, std::string_view from)
{
    size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

void replace_first(std::string& text, std::string_view marker, std::string_view with)
{
    size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), with);
}

// The text of message `number` in "uzenet.txt" with its markers replaced; false when the
// file has no such line.
bool find_numbered_message(int number, const char* text1, const char* text2, std::string& out)
{
    TextFile tf;
    load_text_file(tf, "uzenet.txt");
    bool found = false;
    char line[MESSAGE_FILE_LINE_MAX + 1];
    while (!text_file_at_end(tf)) {
        text_file_read_line(tf, line, sizeof line);
        if (std::atoi(line) != number) continue;
        // The text follows the first five characters: "0012 Text" matches number 12 and gives
        // "Text". A matching line of five characters or fewer gives an empty text and still counts
        // as found.
        out = std::strlen(line) > 5 ? std::string(line + 5) : std::string();
        replace_first(out, "%1", text1 ? text1 : "");
        if (text2) replace_first(out, "%2", text2);
        found = true;
        break;
    }
    free_text_file(tf);
    return found;
}

bool line_editor_edits_console() { return text_input_active && text_input_purpose == 1; }

void take_next_message()
{
    if (message_queue_count <= 0) {
        scroll_text[0] = 0;
        return;
    }
    const MessageQueueEntry next = message_queue[1];
    for (int i = 1; i < message_queue_count; ++i) message_queue[i] = message_queue[i + 1];
    message_queue[message_queue_count] = {};
    --message_queue_count;

    copy_bounded(scroll_text, sizeof scroll_text, std::string_view(next.text, strnlen(next.text, sizeof next.text)));
    float length = static_cast<float>(std::strlen(scroll_text));
    scroll_position = -static_cast<float>(MESSAGE_WINDOW);
    // Under a constant slowdown a, a distance d needs a starting speed of sqrt(2ad), and the way
    // to the centre is (length + 53) / 2. A text of 27 characters starts at -53 with speed 1.08
    // and has slowed to almost nothing at its target of -13, with 13 blank columns on each side.
    scroll_speed = std::sqrt((length + MESSAGE_WINDOW) * SCROLL_ACCELERATION);
    scroll_target = (length - MESSAGE_WINDOW) / 2;
    scroll_priority = next.priority;

    char voice[64];
    if (sound_enabled && message_voice_file(next.number, EN, voice, sizeof voice)[0]) play_sound_file(voice, true);
}

} // namespace

// Returns buffer, except for a size of 0 or less, when buffer is left alone. Number 7 gives
// "SOUNDS/SCROLL/HUMAN/0007.WAV", or the same name in the BRUTAL folder for empire 5.
const char* message_voice_file(int number, int empire, char* buffer, int size)
{
    if (size <= 0) return "";
    buffer[0] = 0;
    if (number == 1 || number == 20 || number == 21 || number == 26) return buffer;
    std::snprintf(buffer, static_cast<size_t>(size),
                  empire == 5 ? "SOUNDS/SCROLL/BRUTAL/%04d.WAV" : "SOUNDS/SCROLL/HUMAN/%04d.WAV", number);
    return buffer;
}

void post_numbered_message(int number, const char* text, int priority, int cut_current)
{
    std::string message;
    if (find_numbered_message(number, text, nullptr, message))
        add_log_message(message.c_str(), number, priority, cut_current);
}

// A null text2 becomes an empty text here, so the message loses its %2; post_numbered_message
// leaves the marker standing.
void post_numbered_message2(int number, const char* text1, const char* text2, int priority, int cut_current)
{
    std::string message;
    if (find_numbered_message(number, text1, text2 ? text2 : "", message))
        add_log_message(message.c_str(), number, priority, cut_current);
}

// While a tutorial runs nothing is kept, not even in the log. Otherwise the log takes the text
// even when it is a repeat, but the queue refuses one that is scrolling or already waiting.
void add_log_message(const char* text, int number, int priority, int cut_current)
{
    if (tutorial_script_running || tutorial_guided_running) return;
    std::string copy = localized_text_copy(text ? text : "");
    if (copy.size() > MESSAGE_TEXT_MAX) copy.resize(MESSAGE_TEXT_MAX);
    // A text ends at its first 0 byte, as it will when read back.
    copy.resize(std::strlen(copy.c_str()));
    uint8_t priority_byte = static_cast<uint8_t>(priority);

    // A full log drops record 1 and moves the others down, which frees record 10 for the new line.
    if (message_log_count >= MESSAGE_SLOTS) {
        for (int i = 1; i < MESSAGE_SLOTS; ++i) message_log[i] = message_log[i + 1];
        message_log_count = MESSAGE_SLOTS - 1;
    }
    MessageLogLine& line = message_log[++message_log_count];
    line = {};
    copy_bounded(line.text, sizeof line.text, copy);
    line.priority = priority_byte;

    if (copy == scroll_text) return;
    for (int i = 1; i <= message_queue_count; ++i)
        if (copy == message_queue[i].text) return;

    // A full queue refuses an ordinary message; a priority one takes the place of the last record.
    if (message_queue_count >= MESSAGE_SLOTS) {
        if (!priority_byte) return;
        message_queue_count = MESSAGE_SLOTS - 1;
    }
    int slot = message_queue_count + 1;
    if (priority_byte) {
        // Ordinary entries move back one record, so that a priority message goes in front of them
        // but behind earlier priority ones: P, a, b becomes P, new, a, b.
        while (slot > 1 && !message_queue[slot - 1].priority) {
            message_queue[slot] = message_queue[slot - 1];
            --slot;
        }
    }
    ++message_queue_count;
    MessageQueueEntry& entry = message_queue[slot];
    entry = {};
    copy_bounded(entry.text, sizeof entry.text, copy);
    entry.number = number;
    entry.priority = priority_byte;

    // The emptied text makes the update take the front of the queue, which need not be this
    // message.
    if ((!scroll_priority && priority_byte) || cut_current) scroll_text[0] = 0;
}

void set_scroll_message(const char* text)
{
    play_cue(6);
    notice_age = 0;
    copy_bounded(notice_text, sizeof notice_text, text ? text : "");
}

// Asked by both the update and the drawing, so a waiting line neither moves nor shows, and later
// goes on from where it stood.
bool scroll_line_waits()
{
    bool single_battle = current_screen == SCREEN_BATTLE && !multiplayer_game;
    if (current_screen >= 1 && current_screen <= SCREEN_OPTIONS && current_screen != SCREEN_MESSAGES &&
        current_screen != SCREEN_OPTIONS && !single_battle && has_unread_message() && top_bar_may_switch())
        return true;
    return current_screen == SCREEN_COLONY && story_shows_colony_text();
}

void update_scroll_message()
{
    if (line_editor_edits_console() || screen_entering || screen_change_pending) return;
    if (notice_text[0]) {
        if (++notice_age > NOTICE_STEPS) notice_text[0] = 0;
        return;
    }
    if (scroll_line_waits()) return;
    if (!scroll_text[0] || scroll_position >= static_cast<float>(std::strlen(scroll_text))) take_next_message();
    if (!scroll_text[0]) return;

    if (scroll_position < scroll_target) {
        scroll_position += scroll_speed;
        // The lower bound of 0.02 keeps rounding from stopping the text short of its target.
        scroll_speed = std::max(scroll_speed - SCROLL_ACCELERATION, 0.02f);
        if (scroll_position >= scroll_target) {
            // The exact value matters, because the hold below is recognised by ==. From here
            // scroll_speed is no speed but the count of hold steps left, starting at 400.
            scroll_position = scroll_target;
            scroll_speed = HOLD_STEPS;
        }
    } else if (scroll_position == scroll_target) {
        scroll_speed -= 1;
        if (scroll_speed <= 0) {
            // The nudge takes the position past the target, so the next step goes to the branch
            // that moves the text out.
            scroll_position += 0.01f;
            scroll_speed = 0.2f;
        }
    } else {
        scroll_position += scroll_speed;
        scroll_speed += SCROLL_ACCELERATION;
    }
}

void clear_message_line()
{
    for (auto& l : message_log) l = {};
    for (auto& e : message_queue) e = {};
    message_log_count = 0;
    message_queue_count = 0;
    scroll_text[0] = 0;
    scroll_priority = 0;
    scroll_position = scroll_speed = scroll_target = 0;
    notice_text[0] = 0;
    notice_age = 0;
}

bool serialise_message_line(int mode)
{
    int32_t queue = message_queue_count, log = message_log_count;
    if (!serialise_block(&queue, 4, mode) || !serialise_block(&log, 4, mode)) return false;
    if (mode == LOAD_MODE && (queue < 0 || queue > MESSAGE_SLOTS || log < 0 || log > MESSAGE_SLOTS)) {
        fail_stream("message line counts %d and %d outside 0..%d", queue, log, MESSAGE_SLOTS);
        return false;
    }
    // The stream works on zeroed copies, so a failed load leaves the live tables as they were, and
    // after a good one the records above the count are empty. The line now scrolling is not part
    // of the stream.
    MessageQueueEntry queue_records[MESSAGE_SLOTS + 1] = {};
    MessageLogLine log_records[MESSAGE_SLOTS + 1] = {};
    if (mode != LOAD_MODE) {
        std::memcpy(queue_records, message_queue, sizeof queue_records);
        std::memcpy(log_records, message_log, sizeof log_records);
    }
    // Record 0 goes along, so a count of 3 takes 4 * 64 = 256 bytes.
    if (!serialise_block(queue_records, (queue + 1) * 64, mode) || !serialise_block(log_records, (log + 1) * 64, mode))
        return false;
    if (mode != LOAD_MODE) return true;
    // Texts from a file end inside their records, whatever the file holds.
    for (auto& e : queue_records) e.text[sizeof e.text - 1] = 0;
    for (auto& l : log_records) l.text[sizeof l.text - 1] = 0;
    std::memcpy(message_queue, queue_records, sizeof queue_records);
    std::memcpy(message_log, log_records, sizeof log_records);
    message_queue_count = queue;
    message_log_count = log;
    return true;
}

ScrollWindow scroll_window()
{
    ScrollWindow w{};
    // Position in whole pixels: the font is 6 units wide, so the text moves one unit at a time.
    double pixels = (static_cast<double>(scroll_position) + MESSAGE_WINDOW) * 6;
    int s = pixels > 0 ? (pixels < 1e6 ? static_cast<int>(pixels) : 1000000) : 0;
    size_t length = strnlen(scroll_text, sizeof scroll_text);
    if (length > 180) length = 180;
    // At position -12.5 s is 243: first is 39, so the text starts at index 14 of the window, and x
    // is 264, three units further left than at -13.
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
    clip_rect =
        ClipRect{virtual_to_pixel_x(270), virtual_to_pixel_x(593), virtual_to_pixel_y(5), virtual_to_pixel_y(16)};
    apply_clip_viewport();
    // A new notice has age 0 and is drawn only after its first update step; its colour then
    // changes every 20 steps.
    if (notice_text[0] && notice_age > 0) {
        KiirStr(notice_text, 268, 7, 54, 2, 5, (notice_age / 20) % 2 ? 6 : 0);
    } else if (!scroll_line_waits() && scroll_text[0]) {
        ScrollWindow w = scroll_window();
        if (scroll_priority) {
            intensity_percent = pulse_300;
            KiirStr(w.text, w.x, 7, 54, 2, 12, 6);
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
        // The oldest line comes first, ten units apart: record 1 stands at 26 and record 10 at
        // 116.
        KiirStr(text.c_str(), 268, 26 + 10 * (i - 1), 54, 2, 5, 33);
    }
}
