// The space battle command handler is not built yet: its commands are taken and dropped
// with a log line, so that no machine acts on them.
#include "gamestate/lockstep.h"
#include "spacebattle/spacewar.h"

void handle_battle_commands() { discard_commands(110, 119, "handle_battle_commands"); }
