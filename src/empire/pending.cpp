// Diplomacy, espionage and trade operations whose modules are not built yet.
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/lockstep.h"

// The diplomacy module and its text slots do not exist yet: nothing to copy into.
void load_diplomacy_texts() {}

// Their commands are taken and dropped with a log line, so that no machine acts on them.
void handle_diplomacy_commands() { discard_commands(61, 65, "handle_diplomacy_commands"); }
void handle_spy_command() { discard_commands(71, 79, "handle_spy_command"); }
void run_trade_commands() { discard_commands(81, 81, "run_trade_commands"); }
