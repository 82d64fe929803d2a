// Shell services of the top bar and the options screen that are not built yet: the top bar's
// pictures wait for the display, the options screen for its own issue.
#include "shell/topbar.h"

void load_top_bar_pictures(int) {}
void free_top_bar_pictures(int) {}
void options_screen_tick() {}

#include "shell/console.h"

// The histogram is drawn with the display's number drawing, which is not built yet.
void draw_debug_histogram() {}

// The strip's drawing boxes: the drawing is being written.
uint8_t top_bar_snapshot = 0;
uint8_t top_bar_snapshot_partial = 0;
void install_top_bar_buttons() {}
void install_top_bar_display() {}
void remove_top_bar() {}
void remove_top_bar_keep_map() {}
void draw_status_line() {}
