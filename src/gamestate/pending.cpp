// Command handlers of this subsystem that are not built yet: their commands are taken and
// dropped with a log line, so that no machine acts on them.
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"

void run_star_map_commands()
{
    discard_commands(1, 9, "run_star_map_commands");
    discard_commands(20, 29, "run_star_map_commands");
    discard_commands(1020, 1029, "run_star_map_commands");
    discard_commands(2000, 2000, "run_star_map_commands");
}

// The galaxy step and the synchronisation check are not built yet: a tick changes nothing
// of them.
uint8_t desync_detected = 0;
uint8_t diplomacy_allowed = 1;
uint8_t trade_allowed = 1;
uint8_t espionage_allowed = 1;

void step_galaxy_tick() {}
void send_synch_request() {}
