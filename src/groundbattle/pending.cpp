// Ground battle hooks before subsystem 9 is built: no ground battle runs.
#include "groundbattle/grwar.h"

void init_effect_random_tables() {}
int is_ground_battle_running(int) { return 0; }
void tick_ground_battles() {}
// Stand-ins for the ground battle until it lands: it holds no groups, so there is nothing to
// register.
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

// Without ground battle objects a planet has no groups, no attacking fleet and no grid.
void remove_special_groups(int) {}
int ground_battle_attacking_fleet(int) { return 0; }
void return_losing_groups(int, int) {}
void release_surface_grid(int) {}
void clear_retreat_flags(int) {}
void repair_all_groups(int) {}
int selected_live_group_count(int) { return 0; }

// Without ground battle objects no group slot is in use, so group orders never reach these;
// the planet-wide orders have no object to act on.
int ground_group_owner(int, int) { return -1; }
void order_group_move(int, int, int, int) {}
void add_group_waypoint(int, int, int, int) {}
void order_group_attack(int, int, int) {}
void stop_group(int, int) {}
void set_self_destruct_timer(int, int) {}
void detonate_selected_groups(int, int, int) {}
void switch_selected_mines(int, int) {}
void toggle_retreat(int, int) {}
void launch_orbital_strike(int, int, int, int, int) {}
// No ground groups exist yet: there is no group of a design to refit.
void refit_group(int, int, int) {}
void upgrade_design_groups(int, int, int, int) {}
