// The top bar's message line: the queue of numbered messages that scroll through the middle
// of the strip, the log of the last ten posted lines, and the blinking notice. Game state
// posts to them through gamestate/notices.h; this file scrolls and draws them.
#pragma once
#include <cstdint>
#include <string_view>

#include "gamestate/notices.h"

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
// The scrolling line waits while the top bar announces an unread message.
bool scroll_line_waits();
// The voice file of a message number, or an empty text for the numbers that have none.
const char* message_voice_file(int number, int empire, char* buffer, int size);
