// Planet surface services called at start-up.
#pragma once
#include "surface/terrain.h"

void register_soldier_speech();
// Planet surface view services used by the game state.

// A building placed on, or removed from, the planet the colony view shows: the view (a
// higher layer) installs the hooks; without them nothing is shown.
void add_building_to_view(int index, const void* entry);
void remove_building_from_view(int index, int kind, int x, int y);
struct SurfaceViewHooks {
    void (*building_added)(int index) = nullptr;
    void (*building_removed)(int index, int kind, int x, int y) = nullptr;
    // A construction finished on the planet: its stands tip, its model takes its finished looks.
    void (*building_finished)(int planet, int index) = nullptr;
    // The scorch marks' fading, steps per game tick; a unit's scorch mark at a ground point.
    void (*effects_tick)(int steps) = nullptr;
    void (*unit_scorch_mark)(int planet, float h, float x, float y) = nullptr;
    void (*debris)(int planet, const float at[3], const float velocity[3]) = nullptr;
};
extern SurfaceViewHooks surface_view_hooks;
// A unit died or a mine went off at the ground point (h, x, y) of the planet: a scorch mark on the viewed
// surface (never for a turret).
void surface_scorch_mark(int planet, float h, float x, float y);
// A piece of a blast flies from the point (h, x, y) of the planet: debris on the viewed surface,
// this machine's picture only.
void surface_debris(int planet, const float at[3], const float velocity[3]);
// A construction is finished: the building's turrets come into the battle (on every machine),
// and on the viewed surface its stands tip over.
void release_building_stands(int planet, int building);

// The model name of a building type: its ordinary model, or its complete one (gun turrets
// with their gun); empty when the type has none.
#include <string_view>
std::string_view building_model_name(int building_type, bool complete);
