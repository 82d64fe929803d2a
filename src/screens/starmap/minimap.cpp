// The minimap in the bottom middle of the star map's HUD: every fleet and explored planet as
// a coloured dot and the outline of the part of the galaxy the view shows. A press on it
// flies the camera there (the camera zones); both use the same map-to-minimap scale.
#include "starmap/screen.h"

#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/rotate.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "info/tutorial.h"
#include "shell/main.h"
#include "base/switches.h"
#include "story/story.h"

namespace {

// The view outline's corners on the map, kept while the battle screen slides the HUD away.
Vector3 outline_corners[4];

bool fleet_on_minimap(int fleet)
{
    const FleetRecord& f = Flottak[fleet];
    if (f.fTulaj == FLEET_FREE) return false;
    if (cheat_mode) return true;
    if (f.flags & fHidden) return false;
    return (f.display_flags & fMindigLathato) || radar_shows_fleet_to(f, EN) || StoryAllFleetsVisible ||
           (empire_ok(EN) && f.fLathato[EN]);
}

} // namespace

bool minimap_point(float x, float y, float& mx, float& my)
{
    const float q = 1 + 8 * battle_hud_slide;
    mx = 320 - ((q * x / 100) / 3) * 92 / 2;
    my = 420 + ((q * y / 100) / 3) * 65 / 2;
    return mx > 274 && mx < 366 && my > 388 && my < 453;
}

void minimap_view_outline(Vector3 corners[4])
{
    if (battle_hud_slide == 0) {
        static const float screen_points[4][2] = {{0, 20}, {640, 20}, {0, 480}, {640, 480}};
        for (int k = 0; k < 4; ++k) screen_to_world_plane(screen_points[k], 0, outline_corners[k]);
    }
    for (int k = 0; k < 4; ++k) corners[k] = outline_corners[k];
}

bool minimap_shown()
{
    if (battle_hud_slide >= 1 || screen_change_pending || screen_entering) return false;
    if (demo_mode && tutorial_guide_mode != 3) return false;
    return true;
}

void draw_planet_markers()
{
    if (!minimap_shown()) return;
    const int alpha = int((1 - battle_hud_slide) * 255);
    float mx, my;
    for (int i = 1; i <= FleetCount; ++i) {
        if (!fleet_on_minimap(i)) continue;
        const FleetRecord& f = Flottak[i];
        if (!minimap_point(f.fX, f.fY, mx, my)) continue;
        int a = alpha;
        if (StarmapMode == 2 && i == AktFleet) a = int((1 - battle_hud_slide) * 255 * float(pulse_100) / 100);
        fill_rect_translucent(int(mx - 1), int(my - 1), 2, 1, f.fTulaj + 15, a, 0);
    }
    for (int i = 1; i <= HanyBolygo; ++i) {
        const BolygoTipus& p = Bolygok[i];
        if (!cheat_mode && !(empire_ok(EN) && p.pFelderites[EN] > 0)) continue;
        if (!minimap_point(p.px, p.py, mx, my)) continue;
        fill_rect_translucent(int(mx - 1), int(my - 1), 2, 2, p.pTulaj == 0 ? 12 : p.pTulaj + 15, alpha, 0);
    }

    Vector3 c[4];
    minimap_view_outline(c);
    float x[4], y[4];
    // The outline runs on past the minimap's edge; the clip rectangle cuts it.
    for (int k = 0; k < 4; ++k) minimap_point(c[k].y, c[k].z, x[k], y[k]);
    const ClipRect whole = clip_rect;
    clip_rect = ClipRect{(display_width - 1) * 274 / 639, (display_width - 1) * 365 / 639,
                         (display_height - 1) * 388 / 479, (display_height - 1) * 452 / 479};
    static const int lines[4][2] = {{0, 1}, {0, 2}, {2, 3}, {1, 3}};
    for (const auto& l : lines) draw_screen_line(x[l[0]], y[l[0]], x[l[1]], y[l[1]], 1.0f, alpha);
    clip_rect = whole;
}
