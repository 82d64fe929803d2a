// Buildings coming and going while the colony view is open: the game state tells the view, the
// view shows it. Nothing here writes the game.
#include "surfaceview/surface_view.h"
#include "surfaceview/surface_effects.h"

#include "audio/sound.h"
#include "colonyscreen/colony_screen.h"
#include "gamestate/buildings.h"
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"
#include "base/screen_state.h"
#include "shell/main.h"
#include "surface/building_view.h"
#include "engine3d/rotate.h"
#include "base/options.h"
#include "surface/colony3d.h"

namespace {

// The colony screen names its cues when it registers; a view built without it stays silent.
void crack(int cue)
{
    if (colony_cues[cue].file[0]) play_sound_cue(colony_cues[cue], false);
}

void view_building_added(int index)
{
    const int planet = VisiblePlanet;
    if (!surface_view.view_built || !Buildings[planet] || index < 1 || index > BuildingCount[planet]) return;
    crack(COLONY_CUE_CRACKING1);
    SurfaceScene& s = surface_scene;
    if (s.buildings.size() < size_t(BuildingCount[planet])) s.buildings.resize(size_t(BuildingCount[planet]));
    BuildingTimes times;
    place_view_building(planet, index, times, false);
    surface_view.road_rebuild = true;
    surface_view.shadow_refresh = true;
}

void view_building_removed(int index, int kind, int x, int y)
{
    // The building under the cursor may be the one that went: placing goes on from scratch.
    if (colony_screen.PlacingBuilding && current_screen == SCREEN_COLONY && !screen_change_pending &&
        !screen_entering)
        leave_placement_mode();
    SurfaceScene& s = surface_scene;
    if (!surface_view.view_built || index < 1 || size_t(index) > s.buildings.size()) return;
    BuildingViewRecord& r = s.buildings[size_t(index - 1)];
    if (!box_of(r.body)) return;
    // The collapse takes the model over (a building that is no longer listed just goes).
    if (RubbleEffect* rubble = create_rubble(VisiblePlanet, index, r.body))
        push_effect(surface_rubble_list, rubble);
    else
        remove_box(r.body);
    r.body = BoxHandle{};
    if (const BuildingViewRow* row = building_view_row(kind)) clear_footprint(view_grid, x, y, row->width, row->depth, true);
    crack(COLONY_CUE_CRACKING2);
    colony_screen.last_demolished = 0;
    if (planet_in_table(VisiblePlanet) && Bolygok[VisiblePlanet].pHarcbanAll == 0) surface_view.road_rebuild = true;
    // Scaffolding of a building that never got finished tips over with it.
    release_stands_of(index);
    for (BoxHandle& m : r.markers)
        if (box_of(m)) remove_box(m);
    surface_view.shadow_refresh = true;
}

// The finished looks: the materials the set-up gives, shadows, and no construction clip.
void view_building_finished(int planet, int index)
{
    SurfaceScene& s = surface_scene;
    if (!surface_view.view_built || planet != VisiblePlanet || current_screen != SCREEN_COLONY || screen_change_pending)
        return;
    if (index < 1 || size_t(index) > s.buildings.size() || !box_of(s.buildings[size_t(index - 1)].body)) return;
    const BoxHandle& body = s.buildings[size_t(index - 1)].body;
    clear_box_flags(body, 0x40);
    release_stands_of(index);
    if (surface_shadows && shadows_enabled) set_box_flags(body, 0x400000);
    mark_building_sub_boxes(body);
}

} // namespace

void install_surface_view_hooks()
{
    surface_view_hooks.building_finished = view_building_finished;
    surface_view_hooks.effects_tick = tick_surface_effects;
    surface_view_hooks.unit_scorch_mark = add_unit_scorch_mark;
    surface_view_hooks.building_added = view_building_added;
    surface_view_hooks.building_removed = view_building_removed;
    surface_view_hooks.debris = [](int planet, const float at[3], const float velocity[3]) {
        if (const GrWar* w = ground_war(planet)) spawn_debris(*w, at, velocity);
    };
    install_ground_view_hooks();
}
