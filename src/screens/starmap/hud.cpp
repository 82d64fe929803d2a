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
#include "gamestate/infos.h"
#include "gamestate/units.h"
#include "info/tutorial.h"
#include "story/story.h"
#include "story/story_modes.h"
#include "shell/keys.h"
#include "base/switches.h"
#include "base/file.h"
#include "spacebattle/spacewar.h"
#include "surface/terrain.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "shell/topbar.h"
#include "base/vocab.h"
#include "starmap/borders.h"
#include "starmap/planet_panel.h"
#include "starmap/starmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

StarMapUiState& ui = star_map_ui;
StarMapScreenState& scr = star_map_screen;

constexpr float HALF_PI = 1.57075f;

// The animated panels of the HUD share one colour scheme, scaled by each panel's brightness.
void hud_panel(int n, float x, float y, float w, float h)
{
    // A panel number outside the set falls back to brightness 0.9 rather than reading past the
    // array.
    const float b = n >= 0 && n < PANEL_COUNT ? star_map_panel_set.brightness[n] : 0.9f;
    draw_ui_panel(n, star_map_panel_set, x, y, w, h, 0, 54 * b, 90 * b, 100, 0, 90 * b, 130 * b, 70, 0, 0.005f, 0.005f);
}

void side_backing(float x, float w) { draw_panel_box(x, 80, w, 292, 0, 20, 20, 200, 0, 15, 15, 150, 0, 1, 1, 0, 0); }

// Units of each own design on the two sides of the transfer, and the rows the lists need.
void count_transfer_units()
{
    StarMapPanels& p = star_map_panels;
    // Units are recounted on request, while the number of rows is worked out on each call.
    if (p.transfer_dirty) {
        p.transfer_dirty = false;
        // The shown models are compared with the new lists in the view drawing.
        if (fleet_transfer_shown && !p.transfer_rebuild) transfer_models_recheck = true;
        // The old scroll position may lie beyond the end of the new list.
        list_scroll = 0;
        for (int& c : transfer_counts_a) c = 0;
        for (int& c : transfer_counts_b) c = 0;
        count_transfer_parties(transfer_counts_a, transfer_counts_b);
    }
    // Called with no output array and capacity 0, just for the row count.
    transfer_row_count =
        list_transfer_designs(transfer_counts_a, transfer_counts_b, ui.transfer_with_planet, nullptr, 0);
}

// Planets are numbered from 1, and 0 or a negative number means none is selected here.
bool valid_planet(int planet) { return planet >= 1 && planet <= HanyBolygo; }

} // namespace

// Indexed by design number, not by list row. Side A is drawn on the right of the transfer screen
// and side B on the left.
int transfer_counts_a[TRANSFER_MODEL_CAPACITY], transfer_counts_b[TRANSFER_MODEL_CAPACITY];

bool star_map_hud_visible() { return !transition_capture || capture_keeps_hud; }

// Prepares models, borders and the zoom ring before drawing the view. The transfer count has to
// come before the drawing, which compares shown models with the new lists.
void refresh_star_map_overlays()
{
    sync_fleet_views();
    update_planet_unit_models();
    rebuild_border_discs();
    // If the scale comes out positive, the root is not a number, the s > 0 tests fail and the ring
    // collapses to the centre.
    const float s = std::sqrt(-perspective_scale(1.0f, 600 - StarmapZoom));
    if (ui.fleet_transfer_open) count_transfer_units();
    // Points are about a fortieth of a turn apart, on a radius of 10 / s.
    for (int k = 0; k < ZOOM_RING_POINTS; ++k) {
        zoom_ring_points[k].x = 0;
        zoom_ring_points[k].y = s > 0 ? 10 * std::cos(k * 0.157075f) / s : 0;
        zoom_ring_points[k].z = s > 0 ? 10 * std::sin(k * 0.157075f) / s : 0;
    }
    draw_planets_in_orbit();
    // Once the flight in has ended, the view is set again on each call so that it follows the
    // planet round its orbit.
    if (ui.planet_close_up && !ui.close_up_animating && valid_planet(AktPlanet)) {
        const BolygoTipus& p = Bolygok[AktPlanet];
        const PlanetOrbit& o = planet_orbits[AktPlanet - 1];
        const float r = o.radius, a = StarmapPlanetKering / o.period, t = StarmapRotate;
        StarmapZoom = 599;
        // The orbit position, less a fixed offset turned by the view's rotation, so the planet
        // keeps the same off-centre place on screen however the map is turned. Without rotation
        // the offset is about 0.27 by 0.09.
        StarmapXStart = p.px - r * std::sin(a) - (0.35f * std::cos(t) - 0.12f * std::sin(t)) / 1.3f;
        StarmapYStart = -p.py - r * std::cos(a) - (0.35f * std::sin(t) + 0.12f * std::cos(t)) / 1.3f;
    }
    if (star_map_hud_visible()) draw_status_line();
    draw_star_map_view();
}

std::vector<HudDebugLine> star_map_debug_lines()
{
    std::vector<HudDebugLine> lines;
    if (StarmapMode == 1 && valid_planet(AktPlanet) && Bolygok[AktPlanet].pVirusIdo != 0)
        lines.push_back({"Virusido:" + std::to_string(Bolygok[AktPlanet].pVirusIdo), 10, 380, 15, 2});
    lines.push_back({std::to_string(empire_level_by_planets()) + " " + std::to_string(Nehezseg), 10, 390, 5, 2});
    if (CampaignStoryLine != 0 || CampaignScenario != 0) {
        std::string text;
        if (CampaignStoryLine != 0) text += "s" + std::to_string(CampaignStoryLine);
        if (CampaignScenario != 0) text += " m" + std::to_string(CampaignScenario);
        lines.push_back({text, 50, 390, 15, 6});
    }
    std::string active, finished;
    for (const StoryKeyList& bucket : ActiveStoryTable)
        for (int32_t story : bucket.keys) active += std::to_string(story) + ", ";
    for (int32_t story : FinishedStoryList.keys) finished += std::to_string(story) + ", ";
    lines.push_back({active, 10, 400, 56, 3});
    lines.push_back({finished, 10, 410, 56, 7});
    int y = 140;
    // Table entries start at 1. A value of -1 marks an entry to leave out, and y advances only for
    // printed lines, so no gaps appear.
    for (int k = 1; k <= StoryCounterTable.count && k <= STORY_COUNTER_CAPACITY; ++k) {
        const StoryIdValue& c = StoryCounterTable.entries[k];
        if (c.value == -1) continue;
        // Shown in units of 50, rounded down: 125 prints as 2.
        lines.push_back({std::to_string(c.id) + " : " + std::to_string(c.value / 50), 540, y, 13, 3});
        y += 10;
    }
    return lines;
}

void draw_planet_overlay_panel(int)
{
    // Reset first, as this layer and draw_star_map_buttons after it work the slide out anew; a
    // stale value would leave the bottom panel on screen.
    scr.hud_slide = 0;
    place_planet_objects();
    place_fleet_route_marks();
    draw_fleet_markers();
    place_moving_fleets();
    const bool visible = star_map_hud_visible();
    int p = 0;
    if (visible && ui.planet_close_up) {
        // Panels appear only above this zoom: the zoom to return to, but at least 540.
        const float z0 =
            static_cast<float>(static_cast<int>(ui.close_up_return_zoom > 540 ? ui.close_up_return_zoom : 540));
        if (StarmapZoom > z0) {
            // Takes panel number 0, so the bottom-left box below moves on to number 1 while this
            // one is shown.
            hud_panel(0, 319, 33, 302, 326);
            p = 1;
            if (valid_planet(AktPlanet) && Bolygok[AktPlanet].pTulaj == EN) {
                // Runs from 0 at z0 to 1 at zoom 600. With z0 at 540 and zoom 570 it is 0.5,
                // giving fill 205 and border 165.
                const float f = (StarmapZoom - z0) / (600 - z0);
                const int fill = static_cast<int>(255 - 100 * f), border = static_cast<int>(255 - 180 * f);
                for (int y : {288, 310, 332}) {
                    draw_panel_box(399, y, 102, 18, 0, 0, 0, fill, 0, 0, 0, border, 0, 1, 1, 0, 0);
                    draw_panel_box(505, y, 32, 18, 0, 0, 0, fill, 0, 0, 0, border, 0, 1, 1, 0, 0);
                    // The middle row has just the first two boxes.
                    if (y == 310) continue;
                    draw_panel_box(541, y, 22, 18, 0, 0, 0, fill, 0, 0, 0, border, 0, 1, 1, 0, 0);
                    draw_panel_box(567, y, 22, 18, 0, 0, 0, fill, 0, 0, 0, border, 0, 1, 1, 0, 0);
                }
            }
        }
        // Share of the zoom flight already covered: returning to 500, a zoom of 550 gives 0.5.
        scr.hud_slide = (StarmapZoom - ui.close_up_return_zoom) / (600 - ui.close_up_return_zoom);
    }
    if (visible) hud_panel(p, 5, 423, 162, 52);
    // The demonstration's minimap backing comes with its guide once that has opened.
    if (visible && (!demo_mode || tutorial_guide_mode == 3))
        queue_flat_quad(271, 385, 98, 71, 0, 0, 0, 64, 0, 1, 1, 0, 0);
    if (visible && cheat_mode)
        for (const HudDebugLine& l : star_map_debug_lines()) KiirStr(l.text.c_str(), l.x, l.y, l.length, 2, 4, l.colour);
    // Worked out here and read later by draw_star_map_hud, so this layer must run first.
    scr.radial_menu_visible = ui.radial_menu_open && ui.radial_menu_scale >= 30 && mouse_button_down && visible;
    if (notice_fade > 0) {
        // A global setting that scales what is drawn next; it has to go back to 100 or the rest of
        // the HUD would fade along with the notice.
        intensity_percent = notice_fade;
        KiirStr(scr.notice_text.c_str(), 6, 412, 100, 2, 4, scr.notice_kind == 2 ? 6 : 7);
        intensity_percent = 100;
    }
}

void draw_star_map_buttons(int)
{
    const bool visible = star_map_hud_visible();
    int p = 6;
    // Offset from the resting place: 200 at slide 0, about 59 at one half, practically 0 at 1. The
    // sine makes the panel slow down as it arrives.
    auto slide_x = [](float slide) { return 200 * (1 - std::sin(slide * HALF_PI)); };
    if (ui.production_panel_animating && visible) {
        const int frame = ui.production_panel_frame;
        // Folds opening and closing into one position: frames 0 to 12 run forwards, while 18 to 30
        // run from 12 back to 0.
        const int t = frame > 12 ? 30 - frame : frame;
        static const float row_y[4] = {125, 206, 261, 316}, row_h[4] = {60, 50, 50, 50};
        for (int k = 0; k < 4; ++k) {
            // Each row starts two frames after the one above and takes six to arrive. Row 1 at t =
            // 5 is halfway through, 92 pixels from its place. The two tests below hold it still
            // outside those six frames.
            float d = 130 * std::cos(((t - 2 * k) / 6.0f) * HALF_PI);
            if (t - 2 * k < 0) d = 130;
            if (t > 6 + 2 * k) d = 0;
            hud_panel(6 + k, 11 - d, row_y[k], 120, row_h[k]);
            hud_panel(10 + k, 511 + d, row_y[k], 120, row_h[k]);
        }
        const float g = t + 1.0f;
        // Grows from its centre at 70, 103 and at t = 12 reaches 32, 86 with size 76 by 35, the
        // same rectangle as in the open panel's table, so the change-over does not jump.
        hud_panel(14, 70 - 38 * g / 13, 103 - 17 * g / 13, 76 * g / 13, 35 * g / 13);
        hud_panel(15, 570 - 38 * g / 13, 103 - 17 * g / 13, 76 * g / 13, 35 * g / 13);
        scr.hud_slide = t / 12.0f;
        side_backing(5 - slide_x(scr.hud_slide), 190);
        side_backing(445 + slide_x(scr.hud_slide), 191);
        // The animation uses panel numbers 6 to 15; what follows must not share them.
        p = 16;
    }
    if (production_panel_open && visible) {
        side_backing(5, 190);
        side_backing(445, 191);
        static const float panels[10][4] = {
            {11, 125, 120, 60},  {11, 206, 120, 50},  {11, 261, 120, 50},  {11, 316, 120, 50}, {511, 125, 120, 60},
            {511, 206, 120, 50}, {511, 261, 120, 50}, {511, 316, 120, 50}, {32, 86, 76, 35},   {532, 86, 76, 35}};
        for (const auto& r : panels) hud_panel(p++, r[0], r[1], r[2], r[3]);
    }
    draw_popup_boxes();

    const bool list_open = ui.fleet_transfer_open || ui.fleet_designs_open;
    // Closing a list starts the view's flight back, and the hold lets the bottom panel follow that
    // flight outwards.
    if (scr.list_panel_was_open == 1 && !list_open) scr.hud_slide_hold = 1;
    const bool opening = ui.production_panel_animating && ui.production_panel_opening;
    // Drops the hold when no flight, opening or close-up animation is left to follow.
    if (!ui.view_flight_active && !opening && (!ui.planet_close_up || !ui.close_up_animating)) scr.hud_slide_hold = 0;
    scr.list_panel_was_open = list_open ? 1 : 0;
    const float z1 = ui.view_flight_start_zoom, z2 = ui.view_target_zoom;
    // Equal zooms mean no flight, and would divide by zero.
    if (z2 != z1) {
        // Flight progress, reversed while holding. From 400 to 600 at zoom 450, a held panel gets
        // 0.75 and an open list 0.25.
        if (scr.hud_slide_hold != 0) scr.hud_slide = 1 - (StarmapZoom - z1) / (z2 - z1);
        if (list_open) scr.hud_slide = (StarmapZoom - z1) / (z2 - z1);
    }
    const bool closing = ui.production_panel_animating && !ui.production_panel_opening;
    // States in which the bottom panel stays fully in, whatever the zoom says; this must come
    // after the calculation above to override it.
    if (production_panel_open || (closing && (ui.planet_close_up || ui.fleet_transfer_open)) ||
        (scr.planet_transfer_scale != 0 && ui.fleet_transfer_open) || (ui.planet_close_up && opening) ||
        (scr.hud_slide_hold != 0 && (ui.planet_close_up || opening)))
        scr.hud_slide = 1;
    if (visible && scr.hud_slide > 0) {
        int target = production_panel_open ? 11 : 0;
        if (list_open) target = -10;
        // Changes the width by one pixel per call, so the panel glides between 166, 176 and 187
        // instead of jumping.
        if (scr.bottom_panel_grow < target) ++scr.bottom_panel_grow;
        if (scr.bottom_panel_grow > target) --scr.bottom_panel_grow;
        hud_panel(p++, 445 + slide_x(scr.hud_slide), 380, 176.0f + scr.bottom_panel_grow, 30);
    }
    if (visible && ui.planet_units_open) hud_panel(p, 445, 380, 176, 30);
    // Scales the centre of the 640-wide layout to the display: 640 gives 320, and 800 gives about
    // 400.
    screen_center_x = (display_width - 1) * 320.0f / 639.0f;
}

// ---- the third layer: the main HUD ---------------------------------------------------------

namespace {

// A transfer side holds a fleet number or a negated planet number, so -side is the planet.
bool planet_side(int side) { return side < 0; }

// Side A's or B's carried ground units fill its fleet.
bool side_full(int side)
{
    // Rejects planets and unused fleet numbers before Flottak is indexed; such sides do not count
    // as full.
    if (side <= 0 || !fleet_in_use(side)) return false;
    const FleetRecord& f = Flottak[side];
    return f.fGroundUnits >= f.fGroundCapacity;
}

// Lists the designs in three passes: ships, fighters, then ground units. The passes exclude one
// another, so a design takes one row. When side A is a planet the two ship passes yield nothing.
void draw_transfer_lists()
{
    StarMapPanels& p = star_map_panels;
    const int a = p.transfer_fleets[0], b = p.transfer_fleets[1];
    const bool shown = fleet_transfer_shown;
    if (shown) {
        if (fleet_in_use(b)) KiirStr(Flottak[b].fNev, 156, 32, 19, 3, 7, 3);
        if (planet_side(a) && valid_planet(-a))
            KiirStr(Bolygok[-a].pNev, 484, 32, 19, 3, 7, 3);
        else if (fleet_in_use(a))
            KiirStr(Flottak[a].fNev, 484, 32, 19, 3, 7, 3);
        if (fleet_in_use(b)) draw_fleet_count_label(110, 347, b);
        if (planet_side(a) && valid_planet(-a)) {
            const std::string label = get_text(2, 5, 4) + " " + std::to_string(Bolygok[-a].pTankCount);
            KiirStr(label.c_str(), 474, 347, 40, 2, 7, 1);
        } else if (fleet_in_use(a)) {
            draw_fleet_count_label(420, 347, a);
        }
    }
    const int designs = empire_ok(EN) ? std::min(DesignCount[EN], 255) : 0;
    int r = 0;
    for (int pass = 1; pass <= 3; ++pass)
        for (int d = 1; d <= designs; ++d) {
            const TervTipus* t = design_record(EN, d);
            if (!t || (transfer_counts_a[d] == 0 && transfer_counts_b[d] == 0)) continue;
            const bool ship = t->tTipus == 1, fighter = t->tVadasz != 0, ground = t->tTipus == 2;
            const bool in_pass = (pass == 1 && ship && !fighter && !planet_side(a)) ||
                                 (pass == 2 && ship && fighter && !planet_side(a)) || (pass == 3 && ground);
            if (!in_pass) continue;
            // Counts the row before testing whether it is visible, so transfer_row_count covers
            // scrolled-off rows and stays right while the lists are hidden.
            const int i = r++ - list_scroll;
            if (!shown || i < 0 || i >= 8) continue;
            const int colour = pass == 1 ? 3 : (pass == 2 ? 7 : 1);
            std::string name = t->tNev;
            if (t->tUpgradeMire > 0) name += " (" + get_text(2, 4, 1) + ")";
            // Two columns of four cells: row 5 lands at dx 129 and y 264.
            const int dx = 129 * (i % 2), y = 124 + 70 * (i / 2);
            KiirStr(name.c_str(), 91 + dx, y, 25, 2, 7, colour);
            KiirStr(name.c_str(), 419 + dx, y, 25, 2, 7, colour);
            // A ground unit's count changes colour when that side's fleet has no room left.
            draw_number_alt(transfer_counts_b[d], 91 + dx, y - 12, 14, 2, 7, pass == 3 && side_full(b) ? 6 : 1);
            draw_number_alt(transfer_counts_a[d], 419 + dx, y - 12, 14, 2, 7, pass == 3 && side_full(a) ? 6 : 1);
        }
    transfer_row_count = r;
}

// The game's information lines, then the status lines below them.
void draw_info_and_status_lines()
{
    const int n = std::clamp(int(GameInfoMut), 0, GAME_INFO_CAPACITY);
    int shown = 0;
    for (int i = 0; i < n; ++i) {
        const ActiveGameInfo& info = active_game_infos[i];
        const int def = info.definition;
        // Lines meant for another empire are skipped without using a row. A definition number
        // outside the table skips this check and the line is shown.
        if (def >= 0 && def < game_info_def_count && !story_game_info_shown_to(game_info_defs[def].azon, EN)) continue;
        KiirStr(info.text.c_str(), 20, 40 + 10 * shown, 80, 2, 4, info.value);
        ++shown;
    }
    // Passing the number of lines shown moves the status lines down as information lines appear.
    draw_status_lines(shown + 5);
}

void draw_production_lines()
{
    if (!valid_planet(AktPlanet)) return;
    const BolygoTipus& p = Bolygok[AktPlanet];
    // Names longer than 12 characters switch to the smaller font to fit the heading.
    if (std::strlen(p.pNev) <= 12)
        KiirStr(p.pNev, 320, 48, 12, 3, 7, 1);
    else
        KiirStr(p.pNev, 320, 50, 20, 2, 7, 1);
    const BolygoGyartasTipus& g = p.gyartas;
    static const int row_y[4] = {141, 214, 271, 326};
    for (int k = 0; k < 2; ++k) {
        // k is the production line, drawn on the left for 0 and on the right for 1.
        const int capacity = k == 0 ? p.pTermelesKapacitas0 : p.pTermelesKapacitas1;
        if (capacity > 0)
            draw_number(capacity, 69 + 500 * k, 105, 8, 3, 7, 1);
        else
            KiirStr(get_text(2, 4, 2).c_str(), 69 + 500 * k, 105, 8, 3, 7, 1);
        KiirStr(get_text(2, 4, 3).c_str(), 41 + 500 * k, 94, 10, 2, 5, 1);
        for (int j = 0; j < 4; ++j) {
            const TervTipus* t = g.terv[k][j] > 0 ? design_record(p.pTulaj, g.terv[k][j]) : nullptr;
            if (!t) continue;
            const int y = row_y[j];
            const bool chosen =
                star_map_ui.design_menu_open && star_map_ui.design_menu_line == k && star_map_ui.design_menu_slot == j;
            KiirStr(t->tNev, 31 + 501 * k, y + 2, 18, 2, 4, chosen ? 6 : 3);
            // Finished pieces are taken off the first slot, the one being built, so it shows what
            // remains.
            const int count = g.mennyiseg[k][j] - (j == 0 ? g.kesz[k] : 0);
            // Fighters are displayed five to a piece, so 3 left reads 15, but the price below is
            // still per piece.
            draw_number(t->tVadasz ? 5 * count : count, 163 + 315 * k, y + 12, 3, 2, 7, 1);
            // Widened before multiplying, so a large order cannot overflow the sum.
            const std::string price = "$" + std::to_string(int64_t(t->tAr) * count);
            KiirStr(price.c_str(), 31 + 501 * k, y + 20 + (k == 0 ? 2 : 0), 10, 2, 4, 1);
        }
        const TervTipus* head = g.terv[k][0] > 0 ? design_record(p.pTulaj, g.terv[k][0]) : nullptr;
        if (!head) continue;
        // The bar describes the first slot alone; an empty or unknown first slot leaves the line
        // without a bar.
        const int w = production_bar_width(g.ido[k], head->tGyartasIdo);
        (k == 0 ? line_progress_0 : line_progress_1) = float(w) / 76;
        fill_rect_wrapper(32 + 500 * k, 152, w, 4, 3, 0);
        // A line without capacity pulses in its unfilled part, to show that the work is standing
        // still. The intensity is restored right after.
        intensity_percent = capacity > 0 ? 0 : pulse_300;
        fill_rect_wrapper(32 + 500 * k + w, 152, 76 - w, 4, 6, 0);
        intensity_percent = 100;
    }
    if (star_map_ui.design_menu_open) draw_design_menu_box();
}

void draw_radial_menu_icons()
{
    // Maps a command number from 1 to 18 to a sprite frame. Entry 0 is a filler, as an empty icon
    // slot is skipped below.
    static const int frames[19] = {0, 13, 9, 10, 8, 1, 2, 6, 7, 5, 0, 0, 0, 3, 4, 0, 11, 12, 14};
    static const int offsets[4][2] = {{5, 62}, {56, 100}, {107, 62}, {56, 24}};
    for (int k = 0; k < 4; ++k) {
        const int v = ui.radial_menu_icons[k];
        if (v <= 0 || v > 18) continue;
        draw_sprite_frame_clipped_keyed(9, frames[v], ui.radial_menu_x + offsets[k][0],
                                        ui.radial_menu_y + offsets[k][1]);
    }
}

} // namespace

// The fleet order panel is named only among the star map's services (its hovered command and
// tooltip flag, which the top bar reads) and has no content of its own: nothing sets them, and
// the top bar's tooltip box stays the hovered zone's.
int hovered_fleet_command = 0;
uint8_t fleet_command_tooltip_shown = 0;

const char* star_map_fleet_tooltip()
{
    // The hovered slot of the open radial menu is named beside the cursor.
    const int action = star_map_ui.radial_menu_hover;
    // The range is tested before the name is looked up. The returned pointer belongs to the name
    // table and lasts as long as that string is unchanged.
    if (!star_map_ui.radial_menu_open || action < 1 || action > 18 || fleet_command_names[action].empty())
        return nullptr;
    return fleet_command_names[action].c_str();
}

void draw_text_entry_line()
{
    // Purposes 20 to 29 belong to this screen; text entry for other purposes is ignored.
    if (!text_input_active || !text_input_buffer || text_input_purpose / 10 != 2) return;
    const int size = std::clamp(text_input_size, 1, 4);
    const FontSize& font = font_sizes[size];
    if (text_input_background) {
        // The background follows the length typed so far and is drawn first, so the text lies on
        // top.
        const int length = int(std::strlen(text_input_buffer));
        fill_rect(text_input_x - 1, text_input_y - 1, length * font.advance + 2, font.height + 2, 39, 0);
    }
    KiirStr(text_input_buffer, text_input_x, text_input_y, text_input_max, size, 4, text_input_colour);
    if (!blink_200) return;
    // Keeps the caret inside the field when the text is full: with room for 12, position 12 is
    // drawn in cell 11.
    const int caret = std::clamp(text_input_cursor, 0, std::max(text_input_max - 1, 0));
    fill_rect(text_input_x + caret * font.advance, text_input_y + font.height, font.advance, 2, 1, 0);
}

int production_bar_width(int time_left, int build_time)
{
    // No build time means nothing is left to build.
    if (build_time <= 0) return 76;
    // With 30 of 40 left, 76 * 30 / 40 is 57, so 19 pixels are filled. The wide product avoids
    // overflow, and the clamp covers a time left above the build time.
    return std::clamp(76 - int(int64_t(76) * time_left / build_time), 0, 76);
}

// Draws in order from back to front over the two earlier layers, whose hud_slide and
// radial_menu_visible it reads.
void draw_star_map_hud(int)
{
    if (!star_map_hud_visible()) return;
    rank_planet_problems();
    if (cheat_mode && valid_planet(AktPlanet))
        if (const TerrainMap* m = planet_terrain(AktPlanet)) KiirStr(m->model_name.c_str(), 350, 60, 15, 2, 9, 6);
    if (current_screen == SCREEN_BATTLE) show_battle_ship_status(320, 34);
    if (ui.planet_close_up) draw_planet_info_panel(320, 34);
    if (StarmapMode != 1 && fleet_in_use(AktFleet)) {
        const FleetRecord& f = Flottak[AktFleet];
        if (f.display_flags & fMeteor)
            draw_sprite_keyed_at(11, 6, 430);
        else if (f.display_flags & fWormhole)
            draw_sprite_keyed_at(3, 6, 429);
    }
    draw_selection_info_texts(50, 424, 0);
    // Moves the lit action buttons down by up to 400 pixels, off the screen, as the battle HUD
    // slides in.
    const int bar_y = 430 + int(400 * battle_hud_slide);
    if (scr.left_action_lit) draw_sprite_frame_clipped_keyed(9, 13, 171, bar_y);
    if (scr.right_action_lit) draw_sprite_frame_clipped_keyed(9, 9, 419, bar_y);
    if (ui.rally_mode && blink_200) draw_sprite_frame_clipped_keyed(9, 10, 471, 430);
    draw_text_entry_line();
    if (ui.fleet_transfer_open) draw_transfer_lists();
    // Status lines hold still while the game waits for the other machines.
    if (!lockstep_wait) scroll_status_lines(clock_now);
    draw_info_and_status_lines();
    if (production_panel_open) draw_production_lines();
    // The flag comes from an earlier layer, so the menu's own state is checked again in case it
    // has closed since.
    if (scr.radial_menu_visible && ui.radial_menu_open && ui.radial_menu_scale >= 30) draw_radial_menu_icons();
    const std::string caption = get_text(2, 4, 4);
    // Uses the same curve as the bottom panel, 30 pixels in from its edge, so the caption travels
    // with it.
    if (scr.hud_slide > 0)
        KiirStr(caption.c_str(), int(475 + 200 * (1 - std::sin(scr.hud_slide * HALF_PI))), 390, 13, 3, 13, 37);
    if (ui.planet_units_open) KiirStr(caption.c_str(), 475, 390, 13, 3, 13, 37);
    draw_option_menu_boxes();
    draw_planet_markers();
    draw_fleet_designs_texts();
    draw_planet_unit_texts();
}
