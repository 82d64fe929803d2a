// What game state tells the local player: the message line's queue and log, and the star
// map's status lines, with their blocks of the game-state stream.
#include "gamestate/notices.h"

#include "audio/sound.h"
#include "gamestate/save.h"
#include "info/tutorial.h"
#include "base/file.h"
#include "base/screen_state.h"
#include "base/vocab.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Lines stand oldest first from record 1 to the count. The count is also the index of the newest
// line.
MessageLogLine message_log[MESSAGE_SLOTS + 1] = {};
int message_log_count = 0;
// Waiting texts in the order they will be taken: add_log_message puts priority entries ahead of
// plain ones, and within each group the earlier post comes first.
MessageQueueEntry message_queue[MESSAGE_SLOTS + 1] = {};
int message_queue_count = 0;

char scroll_text[MESSAGE_TEXT_MAX + 1] = {};
uint8_t scroll_priority = 0;
float scroll_position = 0;
float scroll_speed = 0;
float scroll_target = 0;

char notice_text[MESSAGE_TEXT_MAX + 1] = {};
int notice_age = 0;

char StatusLines[8][128] = {};
int StatusLineColours[8] = {};
int status_line_scroll = 0;
int status_line_step_time = 0;

namespace {

constexpr int MESSAGE_FILE_LINE_MAX = 199;

// Copies at most `size` - 1 bytes and ends the copy with a 0 byte.
void copy_bounded(char* to, size_t size, std::string_view from)
{
    // `size` must be at least 1, because a size of 0 would wrap to a huge limit here.
    size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

// Only the first occurrence changes, and a text without the marker stays as it is.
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
        // atoi reads the digits at the start of the line and stops at the first other character.
        // It gives 0 for a line without a number, so number 0 would match such lines. The first
        // matching line wins.
        if (std::atoi(line) != number) continue;
        // The text begins at the sixth character, so "0012 Hello" gives "Hello" for number 12. A
        // line of five characters or fewer counts as found, with an empty text.
        out = std::strlen(line) > 5 ? std::string(line + 5) : std::string();
        // A null text1 removes the marker, while a null text2 leaves "%2" standing. This is why
        // post_numbered_message2 turns a null second text into an empty one.
        replace_first(out, "%1", text1 ? text1 : "");
        if (text2) replace_first(out, "%2", text2);
        found = true;
        break;
    }
    free_text_file(tf);
    return found;
}

void shift_lines()
{
    std::memmove(StatusLines[0], StatusLines[1], sizeof StatusLines[0] * 7);
    std::memmove(StatusLineColours, StatusLineColours + 1, sizeof StatusLineColours[0] * 7);
    status_line_scroll = 0;
}

} // namespace

// ---- message line ----

void post_numbered_message(int number, const char* text, int priority, int cut_current)
{
    // A number the file does not hold posts nothing, neither to the log nor to the queue.
    std::string message;
    if (find_numbered_message(number, text, nullptr, message))
        add_log_message(message.c_str(), number, priority, cut_current);
}

void post_numbered_message2(int number, const char* text1, const char* text2, int priority, int cut_current)
{
    std::string message;
    if (find_numbered_message(number, text1, text2 ? text2 : "", message))
        add_log_message(message.c_str(), number, priority, cut_current);
}

// Each text that gets past the tutorial check is logged, repeats included. The queue takes it only
// if the same text is neither scrolling nor already waiting.
void add_log_message(const char* text, int number, int priority, int cut_current)
{
    if (tutorial_script_running || tutorial_guided_running) return;
    std::string copy = localized_text_copy(text ? text : "");
    // Cutting comes before the comparisons below: the stored texts were cut to the same 53
    // characters, so a longer text would never match its own earlier copy.
    if (copy.size() > MESSAGE_TEXT_MAX) copy.resize(MESSAGE_TEXT_MAX);
    // A text ends at its first 0 byte, as it will when read back.
    copy.resize(std::strlen(copy.c_str()));
    // Only the low byte counts: a priority of 256 becomes 0 and is treated as plain.
    uint8_t priority_byte = static_cast<uint8_t>(priority);

    // A full log loses its oldest line: records 2..10 move to 1..9, the count drops to 9, and the
    // increment below makes record 10 the new one.
    if (message_log_count >= MESSAGE_SLOTS) {
        for (int i = 1; i < MESSAGE_SLOTS; ++i) message_log[i] = message_log[i + 1];
        message_log_count = MESSAGE_SLOTS - 1;
    }
    MessageLogLine& line = message_log[++message_log_count];
    // Records are saved raw, so the whole record is cleared first and no tail of an older text
    // stays behind the new one.
    line = {};
    copy_bounded(line.text, sizeof line.text, copy);
    line.priority = priority_byte;

    // Returning here also skips the cut at the end, so posting the scrolling text again does not
    // interrupt it, even with cut_current set.
    if (copy == scroll_text) return;
    for (int i = 1; i <= message_queue_count; ++i)
        if (copy == message_queue[i].text) return;

    // With ten texts waiting, a plain one is dropped and remains only in the log. A priority one
    // takes the place of the last entry, whatever that entry's own priority.
    if (message_queue_count >= MESSAGE_SLOTS) {
        if (!priority_byte) return;
        message_queue_count = MESSAGE_SLOTS - 1;
    }
    // A priority text moves up past the plain ones and stops behind the last priority one. With
    // P1, n1, n2 waiting it starts at slot 4, moves n2 to 4 and n1 to 3, and lands in slot 2.
    int slot = message_queue_count + 1;
    if (priority_byte) {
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

    // A priority text cuts off a plain line. A line that itself has priority is cut only when
    // cut_current asks for it.
    if ((!scroll_priority && priority_byte) || cut_current) scroll_text[0] = 0;
}

// A notice goes round both queue and log. A new one replaces the last at once and starts its age
// again from 0.
void set_scroll_message(const char* text)
{
    play_cue(6);
    notice_age = 0;
    copy_bounded(notice_text, sizeof notice_text, text ? text : "");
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

// The scrolling line and the notice are not part of this block. A load works on local copies until
// everything has been read, so a failed stream leaves the running queue and log unchanged.
bool serialise_message_line(int mode)
{
    int32_t queue = message_queue_count, log = message_log_count;
    if (!serialise_block(&queue, 4, mode) || !serialise_block(&log, 4, mode)) return false;
    // The counts must be checked before they set the size of the reads below: a count of 3 reads 4
    // records or 256 bytes, and the local tables end at 11 records.
    if (mode == LOAD_MODE && (queue < 0 || queue > MESSAGE_SLOTS || log < 0 || log > MESSAGE_SLOTS)) {
        fail_stream("message line counts %d and %d outside 0..%d", queue, log, MESSAGE_SLOTS);
        return false;
    }
    // On a load the records above the stored count stay zero, and copying the full tables back
    // then clears the old entries there.
    MessageQueueEntry queue_records[MESSAGE_SLOTS + 1] = {};
    MessageLogLine log_records[MESSAGE_SLOTS + 1] = {};
    if (mode != LOAD_MODE) {
        std::memcpy(queue_records, message_queue, sizeof queue_records);
        std::memcpy(log_records, message_log, sizeof log_records);
    }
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

// ---- status lines ----

void push_status_line(const char* text, int colour)
{
    if (!text) text = "";
    // An empty text always shifts and so leaves a blank bottom line, which the next text fills
    // without another shift.
    if (!text[0] || StatusLines[7][0]) shift_lines();
    // Texts longer than 127 characters are cut to fit the line.
    std::snprintf(StatusLines[7], sizeof StatusLines[7], "%s", text);
    StatusLineColours[7] = colour;
    status_line_step_time = clock_now;
}

void clear_status_lines()
{
    std::memset(StatusLines, 0, sizeof StatusLines);
    std::memset(StatusLineColours, 0, sizeof StatusLineColours);
    status_line_scroll = 0;
    status_line_step_time = 0;
}

// Files before the set-up version hold eight empty lines: read past, the running lines stay.
bool serialise_status_lines(int mode, int version)
{
    char lines[8][128] = {};
    int32_t colours[8] = {};
    int32_t scroll = status_line_scroll, time = status_line_step_time;
    if (mode != LOAD_MODE) {
        std::memcpy(lines, StatusLines, sizeof lines);
        for (int i = 0; i < 8; ++i) colours[i] = StatusLineColours[i];
    }
    for (int i = 0; i < 8; ++i) {
        // Lines are stored as a length and that many bytes, without the closing 0. On a load this
        // value is 0 and is replaced by the stored one.
        int32_t length = static_cast<int32_t>(strnlen(lines[i], sizeof lines[i] - 1));
        if (!serialise_block(&length, 4, mode)) return false;
        // A line longer than the record holds is cut; its bytes are still read past.
        if (mode == LOAD_MODE && (length < 0 || static_cast<size_t>(length) > stream_bytes_left())) {
            fail_stream("status line of %d bytes", length);
            return false;
        }
        // The buffer takes the full stored length, so the stream stays in step with what follows.
        // Of a 200-byte line all 200 bytes are read, 127 are kept and byte 127 becomes 0.
        std::vector<char> bytes(static_cast<size_t>(length));
        if (mode != LOAD_MODE && !bytes.empty()) std::memcpy(bytes.data(), lines[i], bytes.size());
        if (length > 0 && !serialise_block(bytes.data(), length, mode)) return false;
        if (mode == LOAD_MODE) {
            size_t kept = bytes.size() < sizeof lines[i] - 1 ? bytes.size() : sizeof lines[i] - 1;
            if (kept > 0) std::memcpy(lines[i], bytes.data(), kept);
            lines[i][kept] = 0;
        }
        if (!serialise_block(&colours[i], 4, mode)) return false;
    }
    if (!serialise_block(&scroll, 4, mode) || !serialise_block(&time, 4, mode)) return false;
    // This test comes only after the whole block has been read, so that an older file's next block
    // is found in the right place.
    if (mode != LOAD_MODE || version < SAVE_VERSION_SET_UP) return true;
    std::memcpy(StatusLines, lines, sizeof lines);
    for (int i = 0; i < 8; ++i) StatusLineColours[i] = colours[i];
    // An offset outside 0..9, such as 12, is loaded as 0.
    status_line_scroll = scroll >= 0 && scroll <= 9 ? scroll : 0;
    status_line_step_time = time;
    return true;
}
