// Shell services of the options screen that are not built yet: the options screen waits for
// its own issue.
#include "shell/topbar.h"

void options_screen_tick() {}
