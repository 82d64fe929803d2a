// Ground battle hooks of the loop.
#pragma once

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
