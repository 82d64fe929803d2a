// The top bar's message line: the queue of numbered messages that scroll through the middle
// of the strip, the log of the last ten posted lines, and the blinking notice.
#pragma once
#include <cstdint>
#include <string_view>

constexpr int MESSAGE_SLOTS = 10;    // records 1..10; record 0 is never filled
constexpr int MESSAGE_TEXT_MAX = 53; // characters of a posted text
constexpr int MESSAGE_WINDOW = 53;   // columns of the scrolling window
constexpr int NOTICE_STEPS = 300;    // input steps a notice shows

// Raw 64-byte records: the saved game keeps them as they are.
struct MessageLogLine {
    char text[60];
    uint8_t priority;
    uint8_t reserved[3];
};
static_assert(sizeof(MessageLogLine) == 64);

struct MessageQueueEntry {
    char text[56];
    int32_t number;
    uint8_t priority;
    uint8_t reserved[3];
};
static_assert(sizeof(MessageQueueEntry) == 64);

extern MessageLogLine message_log[MESSAGE_SLOTS + 1];
extern int message_log_count;
extern MessageQueueEntry message_queue[MESSAGE_SLOTS + 1];
extern int message_queue_count;

// The scrolling line. `position` is in characters: the text's first character stands at
// column 1 - position of the window.
extern char scroll_text[MESSAGE_TEXT_MAX + 1];
extern uint8_t scroll_priority;
extern float scroll_position;
extern float scroll_speed;
extern float scroll_target;

extern char notice_text[MESSAGE_TEXT_MAX + 1];
extern int notice_age; // input steps

void post_numbered_message(int number, const char* text, int priority, int cut_current);
void post_numbered_message2(int number, const char* text1, const char* text2, int priority, int cut_current);
void add_log_message(const char* text, int number, int priority, int cut_current);
void set_scroll_message(const char* text);
void update_scroll_message();
// Draws the notice or the scrolling line into the middle of the strip, clipped to it.
void draw_scroll_message();
// Draws the log lines below the strip (the top bar draws the panel behind them).
void draw_message_log();
// The 54 columns of the scrolling line drawn at `x` for the current position: the window's
// text and its left edge (267 less the pixel phase of the position).
struct ScrollWindow {
    char text[55];
    int x;
};
ScrollWindow scroll_window();
// Empties the log, the queue, the current line and the notice (new game, network game start).
void clear_message_line();
// The saved game's blocks: the two counts, then queue records 0..count and log records
// 0..count. A load checks the counts against the tables; false when the stream failed.
bool serialise_message_line(int mode);

// The scrolling line waits while the top bar announces an unread message.
bool scroll_line_waits();
// The voice file of a message number, or an empty text for the numbers that have none.
const char* message_voice_file(int number, int empire, char* buffer, int size);
