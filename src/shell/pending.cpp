// Shell services of the top bar and the options screen that are not built yet: the top bar's
// pictures wait for the display, the options screen for its own issue.
#include "shell/topbar.h"

void load_top_bar_pictures(int) {}
void free_top_bar_pictures(int) {}
void options_screen_tick() {}

#include "shell/console.h"

// The histogram is drawn with the display's number drawing, which is not built yet.
void draw_debug_histogram() {}
