// Message line and message log.
#pragma once

// Posts numbered message `number` of the message texts with its parameter.
void post_numbered_message(int number, const char* parameter, int priority, int extra);
// Shows the text as the top bar's scrolling message.
void set_scroll_message(const char* text);
