/*
 * Defines the date counter, which is 0 at program start.
 */
#include "gamestate/calendar.h"

int32_t GameTime = 0;
