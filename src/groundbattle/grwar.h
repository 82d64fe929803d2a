// Ground battle hooks of the loop.
#pragma once

void init_effect_random_tables();
int is_ground_battle_running(int planet);
void update_colony_battle_flags();
void tick_ground_battles();
