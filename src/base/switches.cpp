/*
 * Gives the process-wide switches their storage; the plain variables all start at zero.
 */
#include "base/switches.h"

uint8_t quit_requested = 0;
int quit_code = 0;
int free_memory = 0;
uint8_t low_memory = 0;
uint8_t very_low_memory = 0;
int debug_mode = 0;
uint8_t cheat_mode = 0;
uint8_t demo_mode = 0;
uint8_t game_state_loading = 0;
DebugSwitches debug_switches;
