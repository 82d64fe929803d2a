// The per-tick housekeeping of what the colony view and the ground battle keep between ticks.
#include "colony/colony.h"

#include "groundbattle/grwar.h"
#include "surface/colony3d.h"

void tick_colony_caches()
{
    age_distance_maps();
    age_line_effects();
    // The colony view's periodic smoke emitters have nothing to step: no part of the view
    // creates one, so their list stays empty.
    // The surface's scorch marks fade with the ground battle's steps.
    if (surface_view_hooks.effects_tick) surface_view_hooks.effects_tick(battle_steps_per_tick());
}
