// The space battle command handler is not built yet: its commands are taken and dropped
// with a log line, so that no machine acts on them.
#include "gamestate/lockstep.h"
#include "spacebattle/spacewar.h"

void handle_battle_commands() { discard_commands(110, 119, "handle_battle_commands"); }

// No battle slot is ever active yet.
void run_active_battle_hook() {}
void battle_mouse_scroll() {}
void step_space_battles() {}
void register_space_battle_speech() {}
bool any_space_battle_active() { return false; }

BattleParticipant NextBattleParticipants[MAX_BATTLE_PARTICIPANTS] = {};
int NextBattleParticipantCount = 0;

int32_t NextBattlePlanet = 0;
uint8_t NextBattlePlanetFights = 0;
// No battle slot exists yet: none runs and none can be taken.
int find_battle_slot_for_fleets() { return -1; }
bool fleet_has_ship_in_running_battle(int) { return false; }
