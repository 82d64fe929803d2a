// Colony operations whose owners are not built yet.
#include "colony/colony.h"

#include "groundbattle/grwar.h"
#include "surface/colony3d.h"

// The game tick's caches of the surface: the scorch marks fade with the ground battle's steps.
// The ground battle's path-search maps are still to come.
void tick_colony_caches()
{
    if (surface_view_hooks.effects_tick) surface_view_hooks.effects_tick(battle_steps_per_tick());
}
