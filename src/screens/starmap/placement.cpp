// Every frame: the planets move on their orbits, what the local empire knows is shown and the
// rest hidden, planets and fleets get their labels and sprites, fleet courses, waypoint
// chains, production redirects and wormhole links get arrows, and the selection markers turn
// in the corner of the view. Only reads the game state, except that a wormhole end becomes
// known when the local empire sees the fleet standing for it.
#include <cmath>
#include <cstdio>
#include <string>

#include "display/ddutil.h"
#include "display/grafika.h"
#include "gamestate/design_stats.h"
#include "gamestate/empires.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "info/tutorial.h"
#include "base/file.h"
#include "shell/main.h"
#include "base/options.h"
#include "base/routines.h"
#include "base/switches.h"
#include "starmap/scene.h"
#include "starmap/borders.h"
#include "story/story.h"

// Converts map positions to world boxes, screen labels and arrows, after asking
// star_map_planet_known or star_map_fleet_visible what may be shown. Map x and y become world y
// and z, world x is the height, and each is taken relative to galaxy_origin and multiplied by
// galaxy_scale. Text brightness travels through the global intensity_percent, which the planet
// pass changes and puts back. galaxy_overlays_hidden turns off names and arrows, while the planet
// models are still placed. The route pulse, the flag's fleet and the marker rotations carry over
// from one call to the next.
int route_step_counter = 0;
int route_pulse = 0;
int flag_fleet = 0;
matrix33 planet_info_rotation = matrix_identity();

namespace {

// Clamped to 0 to MAX_PLANETS, so loops over it stay inside the per-planet arrays.
int planet_count() { return HanyBolygo < 0 ? 0 : (HanyBolygo > MAX_PLANETS ? MAX_PLANETS : HanyBolygo); }

// While a transition picture is captured, names are left out unless the capture asks for the HUD.
bool hud_visible() { return !transition_capture || capture_keeps_hud; }

void galaxy_arrow(float x1, float y1, float x2, float y2, uint32_t colour, float width)
{
    const float a[4] = {0, x1, y1, 0}, b[4] = {0, x2, y2, 0};
    draw_3d_arrow(a, b, colour, width, 1);
}

// pFelszin counts from 1 and the glow lists from 0. Returns null for a kind without a list or a
// list without points, so callers must check the result.
ParticlePoint* star_point(int planet)
{
    const int kind = Bolygok[planet].pFelszin - 1;
    if (kind < 0 || kind >= STAR_GLOW_LIST_COUNT || !star_glow_lists[kind].points) return nullptr;
    return &star_glow_lists[kind].points[planet_star_index[planet - 1]];
}

// The planet and its two cloud boxes change together; hiding just one would leave clouds without a
// planet or the reverse.
void show_planet(int planet, bool shown)
{
    for (BoxHandle* b :
         {&planet_boxes[planet - 1], &planet_cloud_boxes_a[planet - 1], &planet_cloud_boxes_b[planet - 1]})
        shown ? show_box(*b) : hide_box(*b);
}

bool fleet_in_table(int f) { return f >= 1 && f <= FleetCount && Flottak && Flottak[f].fTulaj != FLEET_FREE; }

// The point a fleet's course arrow ends at.
bool course_target(const FleetRecord& f, float& x, float& y)
{
    if (f.fCelTipus == TARGET_POINT) {
        x = f.fCelX, y = f.fCelY;
        return true;
    }
    // fCelX has two meanings: a map coordinate for a point target, the number of the target for a
    // fleet or planet. When nothing matches, x and y keep the caller's values.
    const int n = int(f.fCelX);
    if (f.fCelTipus == TARGET_FLEET && n >= 1 && n <= FleetCount) {
        x = Flottak[n].fX, y = Flottak[n].fY;
        return true;
    }
    if (f.fCelTipus == TARGET_PLANET && planet_in_table(n)) {
        x = Bolygok[n].px, y = Bolygok[n].py;
        return true;
    }
    return false;
}

} // namespace

bool star_map_fleet_visible(int fleet)
{
    if (!fleet_in_table(fleet)) return false;
    const FleetRecord& f = Flottak[fleet];
    // fHidden cancels only the empire's own sighting. fMindigLathato, radar, the story switch and
    // cheat mode below still show the fleet.
    const bool seen = EN >= 0 && EN < 19 && f.fLathato[EN] && !(f.flags & fHidden);
    return seen || (f.display_flags & fMindigLathato) || radar_shows_fleet_to(f, EN) || StoryAllFleetsVisible != 0 ||
           cheat_mode;
}

// Cheat mode reveals every planet in the table, but a number outside the table is unknown even
// then.
bool star_map_planet_known(int planet)
{
    if (!planet_in_table(planet)) return false;
    return cheat_mode || (EN >= 0 && EN < EMPIRE_SLOTS && Bolygok[planet].pFelderites[EN] > 0);
}

bool galaxy_point_to_screen(float map_x, float map_y, float& x, float& y)
{
    // The point is taken at height 0, whatever height the planet model itself is drawn at.
    const Vector3 p{(0 - galaxy_origin.x) * galaxy_scale, (map_x - galaxy_origin.y) * galaxy_scale,
                    (map_y - galaxy_origin.z) * galaxy_scale};
    Vector3 v, s;
    world_to_view(p, v);
    // Points in front of the eye have a negative view z. On false, x and y are not written, so
    // callers must not use them.
    if (!(v.z < 0)) return false;
    project_to_screen(v, s);
    // Scales real pixels to the 640 by 480 layout: on a display 1280 wide, pixel 1279 becomes 639.
    x = s.x * 639.0f / float(display_width - 1);
    y = s.y * 479.0f / float(display_height - 1);
    return true;
}

void planet_orbit_position(int planet, float& x, float& y)
{
    const PlanetOrbit& o = planet_orbits[planet - 1];
    // At angle 0 the planet stands at (px, py + radius); a quarter turn later it is at (px -
    // radius, py). A larger period makes it turn more slowly for the same StarmapPlanetKering.
    const float a = StarmapPlanetKering / o.period;
    x = Bolygok[planet].px - o.radius * std::sin(a);
    y = Bolygok[planet].py + o.radius * std::cos(a);
}

void draw_planets_in_orbit()
{
    refit_planet_models();
    update_empire_tech_factors();
    if (HanyBolygo > HanyBolygo2) assertion_failed("star3d", __LINE__, "HanyBolygo<=HanyBolygo2");
    const int planets = planet_count();
    for (int i = 1; i <= planets; ++i) {
        const BolygoTipus& p = Bolygok[i];
        float x, y;
        planet_orbit_position(i, x, y);
        // The ring is the planet's border disc: the same radius, shown or hidden by the border code.
        const float r = planet_radar_radius(p.pTulaj, p.pRadarRange);
        const float h = planet_height[i - 1];
        if (r > 0 && show_radar_ranges) {
            // The ring is centred on px and py, the middle of the orbit, so it stays still while
            // the planet circles.
            set_box_position(range_ring_boxes[i - 1], (h - galaxy_origin.x) * galaxy_scale,
                             (p.px - galaxy_origin.y) * galaxy_scale, (p.py - galaxy_origin.z) * galaxy_scale);
            // The factor is 0.001 per unit of radius: a radius of 50 gives 0.05 times
            // galaxy_scale.
            const float s = r * 0.05f / 50 * galaxy_scale;
            set_box_axis_scales(range_ring_boxes[i - 1], s, s, s);
        }
        const float px = (h - galaxy_origin.x) * galaxy_scale, py = (x - galaxy_origin.y) * galaxy_scale,
                    pz = (y - galaxy_origin.z) * galaxy_scale;
        set_box_position(planet_boxes[i - 1], px, py, pz);
        set_box_position(planet_cloud_boxes_a[i - 1], px, py, pz);
        set_box_position(planet_cloud_boxes_b[i - 1], px, py, pz);
    }
    const int records = HanyBolygo2 < 0 ? 0 : (HanyBolygo2 > MAX_PLANETS ? MAX_PLANETS : HanyBolygo2);
    // Runs over HanyBolygo2, which may exceed HanyBolygo. Records past the planets in use take the
    // else branch, so their models and glows are put out as well.
    for (int j = 1; j <= records; ++j) {
        ParticlePoint* star = star_point(j);
        if (star_map_planet_known(j) && j <= planets) {
            show_planet(j, true);
            if (star) star->size = galaxy_scale * planet_glow_size[j - 1];
            if (j == AktPlanet && StarmapMode == 1 && star_map_ui.selection_marker_visible)
                for (ParticlePoint& ring : zoom_ring_points) {
                    // The offset is added, not assigned. The ring points must hold positions
                    // relative to the planet when this runs; a second run without resetting them
                    // would shift them twice.
                    ring.y += (Bolygok[j].px - galaxy_origin.y) * galaxy_scale;
                    ring.z += (Bolygok[j].py - galaxy_origin.z) * galaxy_scale;
                }
        } else {
            if (star) star->size = 0;
            show_planet(j, false);
        }
    }
}

void star_map_frame_noop() {}

void place_planet_objects()
{
    // Remembered because the loop changes the brightness per planet; without the restore after it,
    // later text would inherit the last planet's value.
    const int remembered = intensity_percent;
    const int planets = planet_count();
    for (int j = 1; j <= planets; ++j) {
        if (!star_map_planet_known(j)) continue;
        const BolygoTipus& p = Bolygok[j];
        show_planet(j, true);
        float x, y;
        if (!galaxy_point_to_screen(p.px, p.py, x, y)) continue;
        // An unowned planet stays nameless unless a tutorial runs or pVillogas is set.
        const bool labelled = p.pTulaj != 0 || tutorial_script_running || tutorial_guided_running || p.pVillogas != 0;
        intensity_percent = p.pVillogas > 0 ? pulse_100 : remembered;
        // Near the close-up the name fades and this overrides the pulse: zoom 590 gives 100,
        // 594.55 about 50 and 599.1 gives 0.
        if (StarmapZoom >= 590) intensity_percent = int(100 - (StarmapZoom - 590) / 9.1f * 100);
        if (labelled && hud_visible() && !galaxy_overlays_hidden)
            KiirStr(p.pNev, int(x), int(y + int(std::sqrt(StarmapZoom / 5))), 20, 1, 15, p.pTulaj + 15);
        // Steps through frames 1 to 4, one for every 200 units of clock_now.
        if (p.pVirusIdo != 0) draw_sprite_frame_clipped_keyed(4, (clock_now / 200) % 4 + 1, int(x - 13), int(y - 13));
    }
    intensity_percent = remembered;
    if (galaxy_overlays_hidden) return;
    for (int w = 1; w <= WormholeCount && w <= MAX_WORMHOLES; ++w) {
        const WormholeRecord& r = Wormholes[w];
        // An end's `zero` is set once it is known, so the link appears only when both ends are, or
        // in cheat mode. place_moving_fleets sets that flag.
        if (!((r.ends[0].zero && r.ends[1].zero) || cheat_mode)) continue;
        const uint32_t colour = 0x40000000u | uint32_t(r.red) << 16 | uint32_t(r.green) << 8 | r.blue;
        // Drawn once in each direction, which puts an arrow head at both ends.
        galaxy_arrow(r.ends[0].x, r.ends[0].y, r.ends[1].x, r.ends[1].y, colour, 0.7f);
        galaxy_arrow(r.ends[1].x, r.ends[1].y, r.ends[0].x, r.ends[0].y, colour, 0.7f);
    }
}

// Reads no fleets: it draws an arrow from each of the local empire's planets to the planet its
// production is redirected to. Zero or a number outside the table means no redirect.
void place_fleet_route_marks()
{
    if (galaxy_overlays_hidden) return;
    const int planets = planet_count();
    for (int i = 1; i <= planets; ++i) {
        const int t = Bolygok[i].gyartas.redirect_planet;
        if (Bolygok[i].pTulaj != EN || t <= 0 || !planet_in_table(t)) continue;
        galaxy_arrow(Bolygok[i].px, Bolygok[i].py, Bolygok[t].px, Bolygok[t].py, 0x40643287u, 0.7f);
    }
}

void draw_fleet_markers()
{
    const int s = int(star_map_ticks) / 5;
    int k = s % 48 + 5;
    // The phase moves on by 5 per table slot, in the loop header, so skipped fleets count too. A
    // fleet thus keeps its phase when another one appears or vanishes. With star_map_ticks at 100,
    // fleet 1 has k = 25 and fleet 2 has k = 30.
    for (int f = 1; f <= FleetCount; ++f, k += 5) {
        if (!star_map_fleet_visible(f)) continue;
        const FleetRecord& fr = Flottak[f];
        if (fr.display_flags & fWormhole) continue;
        float x, y;
        if (!galaxy_point_to_screen(fr.fX, fr.fY, x, y)) continue;
        const int owner = fr.fTulaj;
        if (!galaxy_overlays_hidden) {
            const int m = k % 48;
            if (fr.display_flags & fMeteor)
                draw_sprite_frame_clipped_keyed(5, 17 * (m + 1), int(x - 14), int(y - 10));
            else if (!(fr.special_flags & fSpecAtiranyitott))
                draw_sprite_frame_clipped_keyed(5, 17 * m + owner, int(x - 14), int(y - 10));
            else
                draw_sprite_frame_clipped_keyed(7, 16 * m + owner, int(x - 7), int(y - 5));
        }
        // In a running multiplayer game the names of other empires' fleets stay hidden, unless
        // cheat mode is on.
        if (hud_visible() && !galaxy_overlays_hidden && (fr.display_flags & fNeveLatszik) &&
            !(running_multiplayer_game() && owner != EN && !cheat_mode)) {
            // Drawn first in colour 0, one unit lower, as a shadow under the coloured name.
            KiirStr(fr.fNev, int(x + 1), int(y + 10), 20, 1, 15, 0);
            KiirStr(fr.fNev, int(x + 1), int(y + 9), 20, 1, 15, owner + 15);
        }
        if (f == AktFleet && StarmapMode == 2 && hud_visible() && cheat_mode) {
            char text[128];
            // n is the length of the prefix; the second snprintf continues from there with the
            // room that is left.
            int n = fr.fAzonosito > 0 ? std::snprintf(text, sizeof text, "%d/%d:", f, fr.fAzonosito)
                                      : std::snprintf(text, sizeof text, "(%d)", f);
            const int dx = int(fr.fX - fr.fCelX), dy = int(fr.fY - fr.fCelY);
            const float d = std::sqrt(float(dx * dx + dy * dy));
            if (debug_switches.fleet_markers)
                std::snprintf(text + n, sizeof text - size_t(n), " !%d! t:%.2f", fr.fShips, double(d));
            else
                std::snprintf(text + n, sizeof text - size_t(n), " %d %d %.2f %.2f", fr.fMozgasTipus, fr.fCelTipus,
                              double(fr.fCelX), double(fr.fCelY));
            KiirStr(text, int(x + 1), int(y + 16), 30, 1, 15, 0);
            KiirStr(text, int(x), int(y + 15), 30, 1, 15, owner + 15);
        }
        if (current_screen == 2 && (fr.special_flags & (fSpecVirus | fVillogas)))
            draw_sprite_frame_clipped_keyed(6, (clock_now / 200) % 4 + 1, int(x - 15), int(y - 13));
    }
}

void place_moving_fleets()
{
    // The pulse advances on every second call. While the overlays are hidden the counter stands
    // still as well, so the pulse resumes where it stopped.
    if (!galaxy_overlays_hidden && ++route_step_counter % 2 == 0) ++route_pulse;
    for (int f = 1; f <= FleetCount; ++f) {
        if (!star_map_fleet_visible(f)) continue;
        const FleetRecord& fr = Flottak[f];
        if (fr.display_flags & (fWormhole | fMeteor)) continue;
        const int owner = fr.fTulaj;
        // The local empire's courses are always eligible. Others need cheat mode plus a debug
        // switch: fleet_route for owners up to 8, full_route above that.
        const bool shown_owner = owner == EN || (owner <= 8 && cheat_mode && debug_switches.fleet_route) ||
                                 (owner > 8 && cheat_mode && debug_switches.full_route);
        if (galaxy_overlays_hidden) continue;
        // Starts at the fleet itself, so if course_target finds nothing the waypoint chain is
        // drawn from the fleet.
        float tx = fr.fX, ty = fr.fY;
        const bool moving = fr.fMozgasTipus > 0 && !(fr.special_flags & fSpecAtiranyitott);
        if ((shown_owner || fr.fAzonosito == 8072) && moving && course_target(fr, tx, ty))
            galaxy_arrow(fr.fX, fr.fY, tx, ty, fr.fMozgasTipus == 2 ? 0x80ff0000u : 0x80464b5fu, 1.5f);
        if (f == AktFleet && StarmapMode == 2 && star_map_ui.selection_marker_visible && shown_owner && moving) {
            float px = tx, py = ty;
            int n = 0;
            // A damaged chain could loop: it is followed at most once per pool element.
            for (int index = fr.fWaypointHead, steps = 0; index > 0 && index <= WaypointUsed && steps < MAX_WAYPOINTS;
                 ++steps, --n) {
                const WaypointRecord& w = Waypoints[index];
                // n falls by one per segment, so the lit segment is the one whose index matches
                // the pulse modulo 15. Pulse 3 lights segment 3 and pulse 4 lights segment 4,
                // counting from 0: the light runs away from the fleet.
                const uint32_t colour = (route_pulse + n) % 15 == 0 ? 0x808c96beu : 0x80464b5fu;
                galaxy_arrow(px, py, w.x, w.y, colour, 1.5f);
                px = w.x, py = w.y;
                index = w.next;
            }
        }
    }
    effect_lists[EFFECT_ROUTE_MARKS].count = 0;
    for (int w = 1; w <= WormholeCount && w <= MAX_WORMHOLES; ++w)
        for (WormholeEnd& end : Wormholes[w].ends) {
            if (end.zero || end.fleet <= 0 || !fleet_in_table(end.fleet)) continue;
            FleetRecord& fr = Flottak[end.fleet];
            // Only the empire's own sighting counts here, not radar or cheat mode. Once seen, the
            // end stays known and fMindigLathato keeps its fleet visible after the sighting is
            // lost.
            if (EN >= 0 && EN < 19 && fr.fLathato[EN]) {
                end.zero = 1;
                fr.display_flags |= fMindigLathato;
            }
        }
}

void place_selection_markers()
{
    // Both markers are hidden first and at most one is shown again below, so an early return
    // leaves none on the screen.
    hide_box(planet_info_box);
    hide_box(race_flag_box);
    if (!(battle_hud_slide < 1) || transition_capture) return;
    // Both come with the screen's enter step; a scene without them shows no marker.
    if (planet_info_box.set()) set_box_transparency(planet_info_box, battle_hud_slide);
    if (race_flag_box.set()) set_box_transparency(race_flag_box, battle_hud_slide);
    if (AktFleet > FleetCount) AktFleet = 1;
    // The flag model is loaded only when the selection moves to another fleet, not on every call;
    // flag_fleet remembers which one it was loaded for. Wormholes and meteors have no flag and
    // leave the old one loaded.
    if (flag_fleet != AktFleet && fleet_in_table(AktFleet) &&
        !(Flottak[AktFleet].display_flags & (fWormhole | fMeteor))) {
        flag_fleet = AktFleet;
        if (race_flag_box.set()) remove_box(race_flag_box);
        const int owner = Flottak[AktFleet].fTulaj;
        const int race = owner < 19 ? PlayerFaj[owner] : 0;
        // An owner outside the table, or one without a race number, gets flag 6.
        load_race_flag_model(race > 0 ? race : 6);
    }
    if (StarmapMode == 1 && planet_in_table(AktPlanet) && planet_info_box.set()) {
        show_box(planet_info_box);
        set_box_rotation_matrix(planet_info_box, planet_info_rotation);
        // The turn is a fixed 0.05 per call, so its speed follows the frame rate. The matrix is
        // kept between calls and turning goes on from where it was.
        matrix_rotate_by_offset(planet_info_rotation, planet_info_rotation, 0.05f, 0);
        BoxHandle mesh;
        const int kind = Bolygok[AktPlanet].pFelszin;
        // The texture is set on the first sub-mesh at each call, so a newly selected planet shows
        // its own surface at once. Kinds outside 1 to 9 keep the previous texture.
        if (get_sub_handle(planet_info_box, mesh, 0) && kind >= 1 && kind <= 9)
            set_box_model_texture(mesh, planet_kind_textures[kind]);
    } else if (StarmapMode == 2 && fleet_in_table(AktFleet) && race_flag_box.set() &&
               !(Flottak[AktFleet].display_flags & (fWormhole | fMeteor))) {
        show_box(race_flag_box);
        set_box_rotation_matrix(race_flag_box, race_flag_rotation);
        matrix_rotate_by_offset(race_flag_rotation, race_flag_rotation, 0.05f, 0);
    }
}

void draw_fleet_count_label(float x, float y, int fleet)
{
    if (!fleet_in_table(fleet)) return;
    const FleetRecord& f = Flottak[fleet];
    std::string text = get_text(2, 5, 2);
    // Any capacity gives numbers, such as " 3/8" for 3 units in room for 8; without capacity a
    // fixed text takes their place.
    if (f.fGroundCapacity != 0) {
        char numbers[48];
        std::snprintf(numbers, sizeof numbers, " %d/%d", f.fGroundUnits, f.fGroundCapacity);
        text += numbers;
    } else {
        text += get_text(2, 5, 3);
    }
    KiirStr(text.c_str(), int(x + 54), int(y), 40, 2, 7, 1);
}
