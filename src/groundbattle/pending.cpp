// Ground battle hooks before subsystem 9 is built: no ground battle runs.
#include "groundbattle/grwar.h"

void init_effect_random_tables() {}
int is_ground_battle_running(int) { return 0; }
void update_colony_battle_flags() {}
void tick_ground_battles() {}
