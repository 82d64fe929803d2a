// Colony screen and colony economy.
#pragma once

// Lockstep handler of the colony commands 31 to 39 and 300 to 399; first in the order.
void handle_colony_commands();


void load_autobuild_lists();
void animate_research_screen();
void animate_designer_screen();
void designer_frame_noop();
void colony_tick_alerts();
void colony_ambience();
void update_colony_scroll();
void simulate_colony(int a, int b);
void simulate_all_colonies();
void tick_colony_caches();

#include <cstdint>

constexpr int BUILDING_KINDS = 100;

// The first fields of a building kind's row: the ones the game state reads.
struct BuildingTypeRow {
    uint8_t technology; // invention number
    int32_t build_time;
    int32_t hit_points;
    int32_t energy;
    int32_t workers;
};
extern BuildingTypeRow BuildingType[BUILDING_KINDS + 1];

// What the colony screen opens on: view mode (2 the ground battle), its sub-mode and planet.
extern int colony_view_mode;
extern int colony_view_submode;
extern int colony_view_planet;

// Building selected on the colony view; 0 none.
extern int colony_selected_building;

// Space and ground defence strength of each planet, kept by the colony economy.
extern int32_t PlanetSpaceDefence[201];
extern int32_t PlanetGroundDefence[201];
// Adds damage to building `building` of the planet (shots of the space battle at its guns).
void damage_building(int planet, int building, int amount);
// Attack and hit points of a defence building kind in an at-once space battle.
void building_combat_values(int kind, int* attack, int* hit_points);
