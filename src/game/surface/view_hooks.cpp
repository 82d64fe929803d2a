// What the game state tells the planet surface view (a higher layer, which installs the hooks).
#include "surface/colony3d.h"

#include "groundbattle/grwar.h"

// Passes game events on to the surface view through optional callbacks, so the game logic runs
// unchanged when no hook is installed.
SurfaceViewHooks surface_view_hooks;

void add_building_to_view(int index, const void*)
{
    if (surface_view_hooks.building_added) surface_view_hooks.building_added(index);
}

void remove_building_from_view(int index, int kind, int x, int y)
{
    if (surface_view_hooks.building_removed) surface_view_hooks.building_removed(index, kind, x, y);
}

void release_building_stands(int planet, int building)
{
    // Runs whether or not a hook is set, and comes before the view hears that the building is
    // finished.
    reactivate_turret_of_building(planet, building);
    if (surface_view_hooks.building_finished) surface_view_hooks.building_finished(planet, building);
}

void surface_scorch_mark(int planet, float h, float x, float y)
{
    if (surface_view_hooks.unit_scorch_mark) surface_view_hooks.unit_scorch_mark(planet, h, x, y);
}

void surface_debris(int planet, const float at[3], const float velocity[3])
{
    if (surface_view_hooks.debris) surface_view_hooks.debris(planet, at, velocity);
}
