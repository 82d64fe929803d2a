// The money slider command handler is not built yet: its commands are taken and dropped
// with a log line, so that no machine acts on them.
#include "gamestate/lockstep.h"
#include "info/info.h"

void receive_money_slider_command() { discard_commands(91, 99, "receive_money_slider_command"); }

#include "info/tutorial.h"

// No tutorial runs in this build.
uint8_t tutorial_script_running = 0;
uint8_t tutorial_guided_running = 0;
