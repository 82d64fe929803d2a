// Ground battle hooks before subsystem 9 is built: no ground battle runs.
#include "groundbattle/grwar.h"

void init_effect_random_tables() {}
int is_ground_battle_running(int) { return 0; }
void tick_ground_battles() {}
// Stand-ins for the ground battle until it lands: it holds no groups, so there is nothing to
// register, and there is no surface grid to offer a free place on.
#include "groundbattle/grwar.h"

void add_group_on_planet(int, int) {}
void RearrangeTankGroups(int, int) {}
void remove_tank_on_planet(int, int, int) {}
void add_turret_for_building(int, int, int, int, int) {}
void reactivate_turret_of_building(int, int) {}
void remove_turret_of_building(int, int) {}
void forget_group_references(int, int) {}
void forget_kind43_building(int) {}
void hand_over_building_turrets(int, int) {}
void add_turret_for_new_building(int, int, int, int) {}
bool find_free_position(int, int, float*, float*) { return false; }

// No ground battle objects exist yet: no battle runs anywhere, so no planet is marked.
#include "gamestate/planets.h"
#include "shell/routines.h"

void place_all_ground_groups() {}
void update_colony_battle_flags()
{
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj) Bolygok[p].pHarcbanAll = 0;
}
// The troops stay aboard: there is no surface to land on.
void land_fleet_troops(int fleet, int planet, bool) { game_log("land_fleet_troops(%d, %d): no ground battle", fleet, planet); }
void simulate_ground_battle(int) {}
void start_ground_war(int planet) { game_log("!!! Ground war started on planet %d !!!", planet); }
