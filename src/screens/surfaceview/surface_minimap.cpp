// The minimap of the colony view in the lower right panel: buildings, units as coloured dots
// and the part of the ground the camera sees.
#include "surfaceview/surface_view.h"

#include "colony/colony_view.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "engine3d/rotate.h"
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"
#include "shell/main.h"
#include "surface/building_view.h"

namespace {

// Draws the colony minimap, a 100 x 100 square at (522, 362) of the 640 x 480 layout with two
// surface cells to a pixel. A jammer in another empire's live group blanks buildings and units
// alike, but the outline of the camera's ground is still drawn. Buildings come first, then unit
// dots, then the outline under a temporary clip.
bool live_group(const TankGroup& g) { return !(g.flags & (TG_DEAD | TG_REMOVED)); }

// The building the colony screen shows: the selected one, else the first selected group's.
int highlighted_building(const GrWar* w)
{
    if (SelectedBuilding > 0) return SelectedBuilding;
    if (w)
        for (int s = 0; s < w->hanytank(); ++s)
            if (const TankGroup* g = w->group(s); g && (g->flags & TG_SELECTED)) return g->building;
    return 0;
}

} // namespace

bool minimap_jammed(const GrWar& w)
{
    // The range test must come first, as EN indexes the sensor array; an own sensor cancels all
    // jamming.
    if (EN < 1 || EN > GROUND_EMPIRES || w.sensor[EN]) return false;
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* g = w.group(s); g && live_group(*g) && g->owner != EN && (g->flags & TG_MAP_JAMMER))
            return true;
    return false;
}


void minimap_point_of_world(float x, float z, float& mx, float& my)
{
    // World x runs against the minimap's x while z runs with its y: x 4096 lands on 522 and -4096
    // on 620, and the world's middle lands on (571, 411).
    mx = (49 - (4096 + x) / 8192 * 49) * 2 + 522;
    my = ((4096 + z) / 8192 * 49) * 2 + 362;
}

void draw_surface_minimap()
{
    const int planet = VisiblePlanet;
    if (!planet_in_table(planet)) return;
    const GrWar* w = ground_war(planet);
    const bool jammed = w && minimap_jammed(*w);
    if (!jammed && Buildings[planet]) {
        const int shown = highlighted_building(w);
        for (int n = 1; n <= BuildingCount[planet]; ++n) {
            const SurfaceBuilding& b = Buildings[planet][n];
            // Kinds 32 to 35 show only while under construction; with no build time left they drop
            // off the map.
            if (b.eTipus == 0 || (b.eEpIdo <= 0 && b.eTipus >= 32 && b.eTipus <= 35)) continue;
            intensity_percent = n == shown ? pulse_200 : 100;
            fill_rect_wrapper(522 + int(b.x) / 2, 362 + int(b.y) / 2, 2, 2, (b.flags & eAktiv) ? 2 : 1, 0);
        }
        intensity_percent = 100;
    }
    const BolygoTipus& p = Bolygok[planet];
    // Units need more than a view of the planet: pBarat at 2, ownership, or the local empire's
    // presence in the ground war.
    const bool sees_units = p.pBarat == 2 || p.pTulaj == EN || (w && EN >= 0 && EN <= GROUND_EMPIRES && w->present[EN]);
    if (!jammed && w && sees_units)
        for (int s = 0; s < w->hanytank(); ++s) {
            const TankGroup* g = w->group(s);
            if (!g || !live_group(*g) || (g->flags2 & TG2_INACTIVE)) continue;
            const int c = (g->flags & TG_SELECTED) ? pulse_200 : 100;
            const int v = c * 255 / 100;
            if (g->owner == EN)
                draw_point_simple(522 + g->cell_x / 2, 362 + g->cell_y / 2, 0, v, 0);
            else
                draw_point_simple(522 + g->cell_x / 2, 362 + g->cell_y / 2, v, 0, 0);
        }
    // The ground the camera sees, cut to the minimap.
    const float corners[4][2] = {{0, 20}, {640, 20}, {640, 480}, {0, 480}};
    float mx[4], my[4];
    for (int k = 0; k < 4; ++k) {
        Vector3 ground{};
        // The hit point comes back as (height, x, y), so its second and third parts are the
        // horizontal ones.
        screen_to_world_plane(corners[k], 0, ground);
        minimap_point_of_world(ground.y, ground.z, mx[k], my[k]);
    }
    const ClipRect saved = clip_rect;
    const float sx = float(display_width - 1) / 639, sy = float(display_height - 1) / 479;
    // The clip is in display pixels while the lines stay in layout units, hence the scaling: at
    // width 1280 the left edge 522 becomes 1044.
    clip_rect = ClipRect{int(522 * sx), int(621 * sx), int(362 * sy), int(461 * sy)};
    apply_clip_viewport();
    for (int k = 0; k < 4; ++k) {
        const int j = (k + 1) % 4;
        draw_line_dimmed(int(mx[k]), int(my[k]), int(mx[j]), int(my[j]), 1, 255);
    }
    clip_rect = saved;
    apply_clip_viewport();
}
