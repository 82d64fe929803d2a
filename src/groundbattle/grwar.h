// Ground battle hooks of the loop.
#pragma once
#include <cstdint>

void init_effect_random_tables();
int is_ground_battle_running(int planet);
void update_colony_battle_flags();
void tick_ground_battles();
// What the game state tells a planet's ground battle object (GrWar).

void add_group_on_planet(int design, int planet);
void RearrangeTankGroups(int planet, int owner);
void remove_tank_on_planet(int design, int planet, int owner);
void add_turret_for_building(int kind, int percent, int owner, int index, int planet);
void reactivate_turret_of_building(int planet, int index);
void remove_turret_of_building(int planet, int index);
void forget_group_references(int planet, int reference);
// The kind-43 building of the planet's ground battle is forgotten (its index becomes -1).
void forget_kind43_building(int planet);
// The building turret groups of the planet go over to the new owner.
void hand_over_building_turrets(int planet, int new_owner);
// Damage to a defensive building reaches its turret groups (a negative amount repairs).
void add_turret_for_new_building(int planet, int index, int damage, int extra);
// A free building place on the planet for the kind, searched from (*x, *y); false when none.
bool find_free_position(int planet, int kind, float* x, float* y);

// ---- pending.cpp: what the galaxy calls of the ground battle ---------------------------------

void place_all_ground_groups();
void land_fleet_troops(int fleet, int planet, bool at_once);
void simulate_ground_battle(int planet);
void start_ground_war(int planet);

// ---- what the colony hand-over asks of the planet's ground battle object ---------------------

// Drops the mines and reloads the other groups' ammunition (war start and hand-over).
void remove_special_groups(int planet);
// The fleet that started the planet's ground battle; 0 none.
int ground_battle_attacking_fleet(int planet);
// Units of groups whose home empire no longer owns the planet go back to their fleets.
void return_losing_groups(int planet, int owner);
void release_surface_grid(int planet);
void clear_retreat_flags(int planet);
void repair_all_groups(int planet);
// Live selected groups of the planet.
int selected_live_group_count(int planet);

// ---- placement search -----------------------------------------------------------------------

constexpr int GRID_SIZE = 200;
// Scratch grid of the placement searches, cell (x, y) at y * 200 + x.
extern uint8_t placement_grid[GRID_SIZE * GRID_SIZE];
using CellBlocked = bool (*)(int x, int y, int w, int d);
// The first free cell in rings around (x, y); false (out cells untouched) when none.
bool search_cells_around(CellBlocked blocked, int x, int y, int* out_x, int* out_y, int w, int d);
bool placement_blocked(int x, int y, int w, int d);
void mark_placement_footprint(int x, int y, int w, int d, bool ring);

// ---- what the colony commands ask of the planet's ground battle object ----------------------

// Owner of the group in the planet's group table; -1 when the slot is not in use.
int ground_group_owner(int planet, int group);
void order_group_move(int planet, int group, int x, int y);
void add_group_waypoint(int planet, int group, int x, int y);
void order_group_attack(int planet, int group, int target);
void stop_group(int planet, int group);
void set_self_destruct_timer(int planet, int value);
void detonate_selected_groups(int planet, int empire, int kind);
void switch_selected_mines(int planet, int empire);
void toggle_retreat(int planet, int empire);
void launch_orbital_strike(int planet, int x, int y, int kind, int owner);
// Ground groups of the empire's design on the planet are refitted to the design as it now is.
void refit_group(int planet, int empire, int design);
// Ground groups of the empire's design on the planet take the successor design.
void upgrade_design_groups(int planet, int empire, int design, int successor);
