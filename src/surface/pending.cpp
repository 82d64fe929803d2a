// Planet surface start-up before subsystem 10 is built.
#include "surface/colony3d.h"

void register_soldier_speech() {}
// Stand-ins for the surface view until it lands: nothing is shown.
#include "surface/colony3d.h"

void add_screen_particle(float, float, float, float, float, float, int, int, int, int, float, int, void*) {}
void add_building_to_view(int, const void*) {}
void remove_building_from_view(int, int, int, int) {}
void release_building_stands(int, int) {}

// The building model table comes with the surface view: no building has a model name yet.
std::string_view building_model_name(int, bool) { return {}; }
// ---- the colony view, until the surface view lands ----
#include "surface/surface_view.h"

#include "shell/screen_state.h"
#include "story/story.h"

SurfaceViewState surface_view;
int VisiblePlanet = 0;

// No terrain, models or pick yet: the view is five empty boxes that carry the screen's layers.
void init_colony_view()
{
    for (BoxHandle& b : surface_view.overlay_boxes) {
        b = BoxHandle{};
        add_empty_box(scene_layer, b);
    }
    surface_view.view_built = true;
    surface_view.placement_valid = false;
    surface_view.group_under_cursor = surface_view.building_under_cursor = -1;
    VisiblePlanet = current_planet;
}

void draw_surface_view()
{
    // The shake itself comes with the camera; the quake's clock runs from the first frame.
    earthquake_frame(VisiblePlanet);
    surface_view.colony_view_drawn = true;
    render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    surface_view.colony_view_drawn = false;
}

// No pick: no order is given and nothing lies under the cursor.
int handle_unit_commands(float, float) { return 0; }
