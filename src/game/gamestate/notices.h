// What game state tells the local player, and its saved blocks: the top bar's message line
// (queue, log and notice; shell/messageline.cpp scrolls and draws it) and the star map's
// status lines (starmap/status_lines.cpp scrolls and draws them).
#pragma once
#include <cstdint>

// ---- notices.cpp: the message line -------------------------------------------------------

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
// Empties the log, the queue, the current line and the notice (new game, network game start).
void clear_message_line();
// The saved game's blocks: the two counts, then queue records 0..count and log records
// 0..count. A load checks the counts against the tables; false when the stream failed.
bool serialise_message_line(int mode);

// ---- notices.cpp: the star map's eight scrolling status lines, line 7 the newest ----------

extern char StatusLines[8][128];
extern int StatusLineColours[8];
extern int status_line_scroll;    // 0 to 9 pixels moved up since the last shift
extern int status_line_step_time; // clock at the last push or scroll step (ms)
// An empty text, or a full bottom line, moves the list up a line first.
void push_status_line(const char* text, int colour);
// Empties the eight lines (a new game starts without the last one's).
void clear_status_lines();
// The lines' block of the game-state stream (starmap/status_lines.cpp scrolls and draws them).
bool serialise_status_lines(int mode, int version);
