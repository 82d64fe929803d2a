// The star map's frame step before the render, and the first two layers of its HUD: the
// planet backing, the bottom-left box, the notice line, the production panel's side panels
// and the bottom-right panel.
#include "starmap/screen.h"

#include "audio/speech.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/panels.h"
#include "engine3d/rotate.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "shell/topbar.h"
#include "starmap/starmap.h"

#include <cmath>
#include <vector>

namespace {

// Builds two layers of the star map's HUD and the per-frame values they depend on.
// refresh_star_map_overlays syncs the fleet views, rebuilds the zoom ring, pins the view during a
// close-up and then draws the map. The two layer callbacks share scr.hud_slide, which runs from 0
// (bottom-right panel off screen) to 1 (fully in). draw_planet_overlay_panel resets it and sets a
// close-up value, and draw_star_map_buttons may override that before using it, so the overlay
// layer has to run first in a frame.
StarMapUiState& ui = star_map_ui;
StarMapScreenState& scr = star_map_screen;

constexpr float HALF_PI = 1.57075f;

// The animated panels of the HUD share one colour scheme, scaled by each panel's brightness.
void hud_panel(int n, float x, float y, float w, float h)
{
    // Panel numbers can run past the set when the open and animated production panels draw in one
    // frame, so those outside the table get a fixed brightness instead of reading beyond the
    // array.
    const float b = n >= 0 && n < PANEL_COUNT ? star_map_panel_set.brightness[n] : 0.9f;
    draw_ui_panel(n, star_map_panel_set, x, y, w, h, 0, 54 * b, 90 * b, 100, 0, 90 * b, 130 * b, 70, 0, 0.005f, 0.005f);
}

void side_backing(float x, float w) { draw_panel_box(x, 80, w, 292, 0, 20, 20, 200, 0, 15, 15, 150, 0, 1, 1, 0, 0); }

// Units of each own design on the two sides of the transfer, and the rows the lists need.
void count_transfer_units()
{
    StarMapPanels& p = star_map_panels;
    if (p.transfer_dirty) {
        // Cleared before counting, so the scroll position resets once per change and not on every
        // frame.
        p.transfer_dirty = false;
        // The shown models are compared with the new lists in the view drawing.
        if (fleet_transfer_shown && !p.transfer_rebuild) transfer_models_recheck = true;
        list_scroll = 0;
        for (int& c : transfer_counts_a) c = 0;
        for (int& c : transfer_counts_b) c = 0;
        count_transfer_parties(transfer_counts_a, transfer_counts_b);
    }
    // Recomputed on every call, even with unchanged counts, because the result also depends on
    // transfer_with_planet.
    transfer_row_count =
        list_transfer_designs(transfer_counts_a, transfer_counts_b, ui.transfer_with_planet, nullptr, 0);
}

bool valid_planet(int planet) { return planet >= 1 && planet <= HanyBolygo; }

} // namespace

int transfer_counts_a[TRANSFER_MODEL_CAPACITY], transfer_counts_b[TRANSFER_MODEL_CAPACITY];

bool star_map_hud_visible() { return !transition_capture || capture_keeps_hud; }

void refresh_star_map_overlays()
{
    // Comes first because the transfer flag tested below is among those it brings together.
    sync_fleet_views();
    update_planet_unit_models();
    rebuild_border_discs();
    // Ring points lie at radius 10 / s, 0.157075 radians apart, so 40 of them make a full turn.
    // The s > 0 tests also fail for the NaN that a negative root gives, and the points then
    // collapse to the centre.
    const float s = std::sqrt(-perspective_scale(1.0f, 600 - StarmapZoom));
    if (ui.fleet_transfer_open) count_transfer_units();
    for (int k = 0; k < ZOOM_RING_POINTS; ++k) {
        zoom_ring_points[k].x = 0;
        zoom_ring_points[k].y = s > 0 ? 10 * std::cos(k * 0.157075f) / s : 0;
        zoom_ring_points[k].z = s > 0 ? 10 * std::sin(k * 0.157075f) / s : 0;
    }
    draw_planets_in_orbit();
    // The planet moves along its orbit, so a finished close-up recomputes the view every frame to
    // follow it. The range check protects both tables: Bolygok is indexed by planet number,
    // planet_orbits by number minus 1. The fixed offset turns with the map; at rotation 0 it is
    // -0.35 / 1.3 = -0.27 in x and -0.12 / 1.3 = -0.09 in y.
    if (ui.planet_close_up && !ui.close_up_animating && valid_planet(AktPlanet)) {
        const BolygoTipus& p = Bolygok[AktPlanet];
        const PlanetOrbit& o = planet_orbits[AktPlanet - 1];
        const float r = o.radius, a = StarmapPlanetKering / o.period, t = StarmapRotate;
        StarmapZoom = 599;
        StarmapXStart = p.px - r * std::sin(a) - (0.35f * std::cos(t) - 0.12f * std::sin(t)) / 1.3f;
        StarmapYStart = -p.py - r * std::cos(a) - (0.35f * std::sin(t) + 0.12f * std::cos(t)) / 1.3f;
    }
    if (star_map_hud_visible()) draw_status_line();
    draw_star_map_view();
}

void draw_planet_overlay_panel(int)
{
    scr.hud_slide = 0;
    place_planet_objects();
    place_fleet_route_marks();
    draw_fleet_markers();
    place_moving_fleets();
    const bool visible = star_map_hud_visible();
    int p = 0;
    if (visible && ui.planet_close_up) {
        // The backing appears above the return zoom, but not below 540; the inner cast drops the
        // fraction.
        const float z0 =
            static_cast<float>(static_cast<int>(ui.close_up_return_zoom > 540 ? ui.close_up_return_zoom : 540));
        if (StarmapZoom > z0) {
            hud_panel(0, 319, 33, 302, 326);
            p = 1;
            if (valid_planet(AktPlanet) && Bolygok[AktPlanet].pTulaj == EN) {
                // f goes from 0 at z0 to 1 at zoom 600 and lowers both alphas. With z0 = 540 and
                // zoom 570, f is 0.5, fill 205 and border 165.
                const float f = (StarmapZoom - z0) / (600 - z0);
                const int fill = static_cast<int>(255 - 100 * f), border = static_cast<int>(255 - 180 * f);
                for (int y : {288, 310, 332}) {
                    draw_panel_box(399, y, 102, 18, 0, 0, 0, fill, 0, 0, 0, border, 0, 1, 1, 0, 0);
                    draw_panel_box(505, y, 32, 18, 0, 0, 0, fill, 0, 0, 0, border, 0, 1, 1, 0, 0);
                    if (y == 310) continue;
                    draw_panel_box(541, y, 22, 18, 0, 0, 0, fill, 0, 0, 0, border, 0, 1, 1, 0, 0);
                    draw_panel_box(567, y, 22, 18, 0, 0, 0, fill, 0, 0, 0, border, 0, 1, 1, 0, 0);
                }
            }
        }
        scr.hud_slide = (StarmapZoom - ui.close_up_return_zoom) / (600 - ui.close_up_return_zoom);
    }
    // Takes panel number 1 when the close-up backing has used 0, otherwise 0, so its brightness
    // entry changes with the close-up.
    if (visible) hud_panel(p, 5, 423, 162, 52);
    if (visible && !demo_mode) queue_flat_quad(271, 385, 98, 71, 0, 0, 0, 64, 0, 1, 1, 0, 0);
    scr.radial_menu_visible = ui.radial_menu_open && ui.radial_menu_scale >= 30 && mouse_button_down && visible;
    if (notice_fade > 0) {
        // The intensity is global to text drawing, so it must return to 100 or later texts would
        // fade with the notice.
        intensity_percent = notice_fade;
        KiirStr(scr.notice_text.c_str(), 6, 412, 100, 2, 4, scr.notice_kind == 2 ? 6 : 7);
        intensity_percent = 100;
    }
}

void draw_star_map_buttons(int)
{
    const bool visible = star_map_hud_visible();
    int p = 6;
    // Distance still to travel: 200 at slide 0, about 59 at 0.5 and practically 0 at 1, slowing
    // towards the end.
    auto slide_x = [](float slide) { return 200 * (1 - std::sin(slide * HALF_PI)); };
    if (ui.production_panel_animating && visible) {
        const int frame = ui.production_panel_frame;
        // Frames above 12 play the same motion backwards: frame 24 gives t = 6, and frame 30 gives
        // 0.
        const int t = frame > 12 ? 30 - frame : frame;
        static const float row_y[4] = {125, 206, 261, 316}, row_h[4] = {60, 50, 50, 50};
        for (int k = 0; k < 4; ++k) {
            // Each row starts two steps after the one above and takes six. At t = 5, row 1 is
            // halfway and still 92 units out. The two tests below hold it at 130 before its start
            // and at 0 after its end, where the cosine alone would move it early or overshoot.
            float d = 130 * std::cos(((t - 2 * k) / 6.0f) * HALF_PI);
            if (t - 2 * k < 0) d = 130;
            if (t > 6 + 2 * k) d = 0;
            hud_panel(6 + k, 11 - d, row_y[k], 120, row_h[k]);
            hud_panel(10 + k, 511 + d, row_y[k], 120, row_h[k]);
        }
        // The two small panels grow from their middle; at t = 12, g / 13 is 1 and they match the
        // last two entries of the table below.
        const float g = t + 1.0f;
        hud_panel(14, 70 - 38 * g / 13, 103 - 17 * g / 13, 76 * g / 13, 35 * g / 13);
        hud_panel(15, 570 - 38 * g / 13, 103 - 17 * g / 13, 76 * g / 13, 35 * g / 13);
        scr.hud_slide = t / 12.0f;
        side_backing(5 - slide_x(scr.hud_slide), 190);
        side_backing(445 + slide_x(scr.hud_slide), 191);
        p = 16;
    }
    if (production_panel_open && visible) {
        side_backing(5, 190);
        side_backing(445, 191);
        static const float panels[10][4] = {
            {11, 125, 120, 60},  {11, 206, 120, 50},  {11, 261, 120, 50},  {11, 316, 120, 50}, {511, 125, 120, 60},
            {511, 206, 120, 50}, {511, 261, 120, 50}, {511, 316, 120, 50}, {32, 86, 76, 35},   {532, 86, 76, 35}};
        // Starting at 6, this order gives every panel the number it had in the animation, so
        // brightness carries over when the animation ends.
        for (const auto& r : panels) hud_panel(p++, r[0], r[1], r[2], r[3]);
    }
    draw_popup_boxes();

    const bool list_open = ui.fleet_transfer_open || ui.fleet_designs_open;
    // Uses last frame's list state to notice the closing, so it must come before
    // list_panel_was_open is updated. The next test drops the hold at once if no flight or
    // animation is running.
    if (scr.list_panel_was_open == 1 && !list_open) scr.hud_slide_hold = 1;
    const bool opening = ui.production_panel_animating && ui.production_panel_opening;
    if (!ui.view_flight_active && !opening && (!ui.planet_close_up || !ui.close_up_animating)) scr.hud_slide_hold = 0;
    scr.list_panel_was_open = list_open ? 1 : 0;
    const float z1 = ui.view_flight_start_zoom, z2 = ui.view_target_zoom;
    // Ties the slide to the flight's zoom and avoids dividing by zero when the flight keeps its
    // zoom. From 400 to 560, at zoom 440, an open list gives 0.25 and a held panel 0.75.
    if (z2 != z1) {
        if (scr.hud_slide_hold != 0) scr.hud_slide = 1 - (StarmapZoom - z1) / (z2 - z1);
        if (list_open) scr.hud_slide = (StarmapZoom - z1) / (z2 - z1);
    }
    const bool closing = ui.production_panel_animating && !ui.production_panel_opening;
    // Cases where the panel stays fully in, overriding the values computed above.
    if (production_panel_open || (closing && (ui.planet_close_up || ui.fleet_transfer_open)) ||
        (scr.planet_transfer_scale != 0 && ui.fleet_transfer_open) || (ui.planet_close_up && opening) ||
        (scr.hud_slide_hold != 0 && (ui.planet_close_up || opening)))
        scr.hud_slide = 1;
    if (visible && scr.hud_slide > 0) {
        // The width moves one unit per drawn frame towards 187 with the production panel or 166
        // with a list, and the list wins if both are open.
        int target = production_panel_open ? 11 : 0;
        if (list_open) target = -10;
        if (scr.bottom_panel_grow < target) ++scr.bottom_panel_grow;
        if (scr.bottom_panel_grow > target) --scr.bottom_panel_grow;
        hud_panel(p++, 445 + slide_x(scr.hud_slide), 380, 176.0f + scr.bottom_panel_grow, 30);
    }
    if (visible && ui.planet_units_open) hud_panel(p, 445, 380, 176, 30);
    // Scales virtual x 320 of 0 to 639 to pixels: 320 at width 640, about 512.3 at 1024.
    screen_center_x = (display_width - 1) * 320.0f / 639.0f;
}
