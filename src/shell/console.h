// Developer console and debug overlays.
#pragma once

void run_console_command(const char* line);
void clear_debug_histogram();
void draw_debug_histogram();
