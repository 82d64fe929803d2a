// The building names floating over the buildings of the colony view, fading with distance.
#include "surfaceview/surface_view.h"

#include <cmath>
#include <string>

#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/rotate.h"
#include "gamestate/buildings.h"
#include "gamestate/planets.h"
#include "base/options.h"
#include "base/screen_state.h"
#include "surface/building_view.h"
#include "surface/name_list.h"

// Writes the building names over the colony view, dimmer the farther away they are. Each
// building's spot goes from world to view to screen space, and its view depth sets the intensity:
// 100 above -2300, 50 at -2550, 0 from -2800 on.
int building_label_intensity(float depth)
{
    if (depth > -2300) return 100;
    if (depth < -2800) return 0;
    return int(((depth + 2300) / 500 + 1) * 100);
}

void draw_building_labels()
{
    const int planet = VisiblePlanet;
    if (!show_building_names || !surface_view.revealed || !planet_in_table(planet) || !Buildings[planet]) return;
    for (int n = 1; n <= BuildingCount[planet]; ++n) {
        const SurfaceBuilding& b = Buildings[planet][n];
        if (b.eTipus == 0) continue;
        const std::string label = building_label(planet, n);
        float x = 0, z = 0;
        building_world_point(b.eTipus, b.x, b.y, x, z);
        const Vector3 world{b.height, x, z};
        Vector3 view{};
        world_to_view(world, view);
        // Depth is negative in front of the eye, so points level with it or behind are dropped
        // before projecting.
        if (view.z >= 0) continue;
        Vector3 screen{};
        project_to_screen(view, screen);
        const int intensity = building_label_intensity(view.z);
        if (intensity == 0) continue;
        // Display pixels go back to the 640 x 480 layout: at width 1280, pixel 1279 becomes 639.
        const float vx = screen.x * 639 / float(display_width - 1), vy = screen.y * 479 / float(display_height - 1);
        intensity_percent = intensity;
        draw_text(label.c_str(), int(vx) - 4, int(vy), int(label.size()), 2, 15, 2);
        intensity_percent = 100;
    }
}
