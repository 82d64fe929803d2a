// The star map's hot zones, which of them each frame enables, their tooltips, the radial
// menu's slots and the map cursor.
#include "starmap/screen.h"

#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "info/tutorial.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "starmap/starmap.h"
#include "story/story.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Both names are references to shared globals, so a write through them here is at once visible to
// other star map code.
StarMapUiState& ui = star_map_ui;
StarMapScreenState& scr = star_map_screen;

// A planet that carries this info gets neither the colony ship icon nor the terraformer icon in
// planet_slots.
constexpr int COLONISE_BLOCKING_INFO = -8340;

// Planet numbers start at 1, so 0 fails here. Callers test this before indexing Bolygok.
bool planet_valid(int planet) { return planet >= 1 && planet <= HanyBolygo; }
// fleet_in_use comes first, so the owner is read only for a fleet number that has passed it.
bool own_fleet(int fleet) { return fleet_in_use(fleet) && Flottak[fleet].fTulaj == EN; }
bool in_battle(int fleet) { return Flottak[fleet].special_flags & FSPEC_MARKED; }

// Entry 0 means no tooltip: the lookup is skipped and the zone gets an empty text.
void zone(int n, int key, int x, int y, int w, int h, int entry, int kind, int flags)
{
    std::string tip = entry > 0 ? zone_tooltip_text(2, 1, entry) : std::string();
    define_mouse_zone(n, key, x, y, w, h, tip.c_str(), kind, flags);
}

// The mouse service numbers a screen's zones from 1.
void enable(int a, int b) { enable_mouse_zones(a, b); }
void disable(int a, int b) { disable_mouse_zones(a, b); }
void tooltip(int n, int entry) { set_mouse_zone_text(n, zone_tooltip_text(2, 1, entry).c_str()); }
// The cells of the list views tell what a click on them does in the open view.
void list_cell_tooltips(int entry)
{
    // Zones 67 to 82 are the sixteen half-row cells. The text is looked up once and shared by
    // them, whichever cells are enabled this frame.
    const std::string tip = zone_tooltip_text(2, 1, entry);
    for (int n = 67; n <= 82; ++n) set_mouse_zone_text(n, tip.c_str());
}

int fleet_units(const FleetRecord& f) { return f.fShips + f.fGroundUnits; }

} // namespace

bool empire_has_satellite_invention(int empire, int kind)
{
    // The satellite and the spy satellite are inventions 15 and 16.
    if (kind < 1 || kind > 2 || empire < 1 || empire > MAX_EMPIRES) return false;
    // Only project state 5 counts as having the invention. The range test above keeps both indices
    // valid, so callers may pass any empire number.
    return Talalmanyok[14 + kind].rProjectAllapot[empire] == 5;
}

namespace {

// Expects AktPlanet to be valid and the four slots to be zeroed, as fill_radial_slots does. Where
// two tests write the same slot the later one wins, so their order matters.
void planet_slots()
{
    const BolygoTipus& p = Bolygok[AktPlanet];
    ui.radial_menu_icons[1] = 4;
    if (p.pTulaj == EN) ui.radial_menu_icons[3] = 9;
    if (p.pTulaj != 0 && p.pTulaj != EN && empire_ok(EN)) {
        // Kind 1 is offered only while the planet has no satellite of this empire. If kind 2 is
        // also available, the next test replaces icon 5 with 6.
        if (empire_has_satellite_invention(EN, 1) && p.pMuholdak[EN] == 0 && !satellite_order_pending && EN != 7)
            ui.radial_menu_icons[0] = 5;
        // A level below 2 is enough here, so a planet that already has a level 1 satellite can
        // still be offered the second kind.
        if (empire_has_satellite_invention(EN, 2) && p.pMuholdak[EN] < 2 && !satellite_order_pending)
            ui.radial_menu_icons[0] = 6;
        if (p.pTulaj >= 1 && p.pTulaj <= 8 && novabomb_story_switch() && planet_story_identifier(AktPlanet) == 0)
            ui.radial_menu_icons[2] = 18;
    }
    if (p.pTulaj == EN) {
        ui.radial_menu_icons[0] = 2;
        ui.radial_menu_icons[2] = 3;
    }
    // An unowned planet can show both icons at once, since colony ships use slot 3 and
    // terraformers slot 2. A pending colonise order hides both.
    if (p.pTulaj == 0 && !colonise_order_pending && empire_ok(EN) &&
        (FreeColonyShips[EN] > 0 || FreeTerraformers[EN] > 0) && !fleet_at_position(EN, AktPlanet) &&
        !planet_has_info(AktPlanet, COLONISE_BLOCKING_INFO)) {
        if (FreeColonyShips[EN] > 0) ui.radial_menu_icons[3] = 8;
        if (FreeTerraformers[EN] > 0) ui.radial_menu_icons[2] = 7;
    }
    // Rally mode ends as soon as the selected planet is not the player's own. While it lasts,
    // blink_200 makes slot 1 alternate between icons 4 and 3.
    if (ui.rally_mode) {
        if (p.pTulaj != EN)
            ui.rally_mode = false;
        else if (blink_200)
            ui.radial_menu_icons[1] = 3;
    }
}

// Reads scr.join_candidate, so define_star_map_buttons must have searched for it earlier in the
// same frame. A foreign fleet leaves the slots as they were.
void fleet_slots()
{
    const FleetRecord& f = Flottak[AktFleet];
    if (f.fTulaj != EN) return;
    if (fleet_units(f) > 1) ui.radial_menu_icons[0] = 13;
    if (scr.join_candidate) ui.radial_menu_icons[1] = 14;
    if (nearest_planet_to_fleet(AktFleet, 20, true, true)) ui.radial_menu_icons[2] = 1;
    // Written after the nearby planet test, so the wormhole icon takes slot 2 when both apply.
    if (f.display_flags & fSpecWormholeDeploy) ui.radial_menu_icons[2] = 17;
    // A battle withdraws icons 13, 14 and 1. Each slot is compared with its icon first, so the
    // wormhole icon 17 in slot 2 stays.
    if (in_battle(AktFleet)) {
        if (ui.radial_menu_icons[0] == 13) ui.radial_menu_icons[0] = 0;
        if (ui.radial_menu_icons[1] == 14) ui.radial_menu_icons[1] = 0;
        if (ui.radial_menu_icons[2] == 1) ui.radial_menu_icons[2] = 0;
    }
}

// The nearest own fleet to join (|dx| + |dy| below 20), not in battle.
int find_join_candidate()
{
    if (!own_fleet(AktFleet)) return 0;
    const FleetRecord& f = Flottak[AktFleet];
    int best = 0, best_distance = 20;
    for (int i = 1; i <= FleetCount; ++i) {
        if (i == AktFleet || !own_fleet(i) || in_battle(i)) continue;
        // The sum is cut to a whole number, so a distance of 19.9 counts as 19 and still
        // qualifies.
        int d = static_cast<int>(std::fabs(Flottak[i].fX - f.fX) + std::fabs(Flottak[i].fY - f.fY));
        // The strict comparison keeps the lowest fleet number on a tie: with fleets 3 and 7 both
        // at distance 12, fleet 3 is returned.
        if (d < best_distance) best = i, best_distance = d;
    }
    return best;
}

// Rebuilds the text of zone 8 from the current selection and open view. With no usable fleet
// selected in fleet mode the text stays empty.
void zone_8_tooltip()
{
    std::string tip;
    if (StarmapMode == 1) {
        tip = zone_tooltip_text(2, 1, ui.planet_close_up ? 42 : 41);
    } else if (fleet_in_use(AktFleet)) {
        const FleetRecord& f = Flottak[AktFleet];
        if (ui.fleet_designs_open)
            tip = zone_tooltip_text(2, 1, 43);
        else if (f.fTulaj != EN)
            tip.clear();
        else if (ui.fleet_transfer_open)
            tip = zone_tooltip_text(2, 1, 44);
        else
            tip = zone_tooltip_text(2, 1, in_battle(AktFleet) ? 46 : 45);
    }
    // The planet half asks only that the close-up is shut, whoever owns the planet; the fleet half
    // does require ownership.
    bool own = (StarmapMode == 2 && own_fleet(AktFleet)) || (StarmapMode == 1 && !ui.planet_close_up);
    if (!multiplayer_game && own) tip += "  " + zone_tooltip_text(2, 1, 47);
    // The limit of 50 characters applies after the suffix is added, so a long first part can cut
    // the suffix short.
    if (tip.size() > 50) tip.resize(50);
    set_mouse_zone_text(8, tip.c_str());
}

void map_cursor()
{
    // Zone 53 is the full-screen map zone, which is enabled only in the plain map view or under
    // the production panel.
    if (clicked_local_zone != 53) return;
    int kind = 0;
    // The selection goes in as one signed number, a fleet as positive and a planet as negative.
    // The call also fills kind: 1 is handled below as a planet and 2 as a fleet.
    int hit = pick_fleet_at_point(float(mouse_x), float(mouse_y), 1.0f, StarmapMode == 2 ? AktFleet : -AktPlanet, kind,
                                  false, false);
    const bool own_selected = StarmapMode == 2 && own_fleet(AktFleet);
    int cursor = 0;
    if (hit <= 0 || kind == 0) {
        if (own_selected) cursor = 2;
    } else {
        cursor = 5;
        // Over another empire's fleet the attack cursor 6 is the default, and holding Alt turns it
        // back into the plain move cursor 2.
        if (own_selected && kind == 2 && fleet_in_use(hit) && Flottak[hit].fTulaj != EN) cursor = alt_down ? 2 : 6;
        // Cursor 6 over a foreign planet also needs at least one ship or ground unit in the
        // selected fleet; otherwise cursor 2 is shown.
        if (own_selected && kind == 1 && planet_valid(hit) && Bolygok[hit].pTulaj != 0 && Bolygok[hit].pTulaj != EN)
            cursor = (fleet_units(Flottak[AktFleet]) > 0 && !alt_down) ? 6 : 2;
    }
    // Rally mode overrides the choice above: 7 over an own planet, 6 anywhere else.
    if (StarmapMode == 1 && ui.rally_mode)
        cursor = (kind == 1 && planet_valid(hit) && Bolygok[hit].pTulaj == EN) ? 7 : 6;
    // Zero means there is nothing to say, so the frame set elsewhere is left alone.
    if (cursor) cursor_frame = cursor;
}

} // namespace

// Sets the geometry, keys and default texts. The zone numbers are a contract with
// define_star_map_buttons, which switches them by fixed ranges, so renumbering one means changing
// both.
void define_star_map_hot_zones()
{
    mouse_zone_count = STAR_MAP_ZONES;
    mouse_mask_enabled = 1; // the camera buttons and the minimap are keyed
    clear_mouse_zones(1, STAR_MAP_ZONES);
    // Zones 1 to 4 share one rectangle, as do 5 and 6, so their positions cannot tell them apart;
    // the differing keys in the second argument do.
    zone(1, 15, 0, 20, 640, 440, 1, 1, 1);
    zone(2, 16, 0, 20, 640, 440, 2, 0, 1);
    zone(3, 17, 0, 20, 640, 440, 3, 0, 1);
    zone(4, 18, 0, 20, 640, 440, 4, 1, 1);
    zone(5, 11, 212, 377, 40, 32, 5, 0, 1);
    zone(6, 12, 212, 377, 40, 32, 6, 0, 1);
    zone(7, 13, 261, 367, 118, 83, 7, 0, 1);
    zone(8, 0, 0, 424, 166, 56, 8, 0, 1);
    zone(9, 0, 445, 380, 164, 60, 9, 0, 1);
    zone(10, 0, 174, 432, 44, 44, 10, 1, 1);
    zone(11, 0, 422, 432, 44, 44, 11, 1, 1);
    zone(12, 0, 254, 37, 22, 37, 12, 1, 1);
    zone(13, 0, 363, 37, 22, 37, 13, 1, 1);
    static const int line_y[4] = {164, 238, 293, 349};
    // The first four are the left column, the next four the right. For i = 5 this gives zone 19 at
    // x 468, y 238, the second line on the right.
    for (int i = 0; i < 8; ++i) zone(14 + i, 0, i < 4 ? 153 : 468, line_y[i % 4], 21, i % 4 == 0 ? 24 : 21, 14, 1, 1);
    static const int orbit_y[4] = {134, 208, 263, 318};
    for (int i = 0; i < 4; ++i) zone(22 + i, 0, 469, orbit_y[i], 19, i == 0 ? 13 : 14, 15, 1, 1);
    static const int count_x[4] = {135, 450, 163, 478}, count_y[4] = {132, 205, 259, 314};
    // i / 4 picks the column and i % 4 the line: i = 9 is zone 35 at x 163, y 205, with tooltip
    // 17. Columns 0 and 2 belong to the left lines, 1 and 3 to the right.
    for (int i = 0; i < 16; ++i) zone(26 + i, 0, count_x[i / 4], count_y[i % 4], 28, 51, i < 8 ? 16 : 17, 0, 1);
    static const int list_y[4] = {125, 206, 261, 316};
    for (int i = 0; i < 8; ++i) zone(42 + i, 0, i < 4 ? 11 : 511, list_y[i % 4], 120, i % 4 == 0 ? 60 : 50, 18, 0, 1);
    zone(50, 0, 276, 32, 87, 47, 19, 0, 1);
    zone(51, 0, 0, 80, 195, 292, 0, 0, 0);
    zone(52, 0, 445, 80, 195, 292, 0, 0, 0);
    zone(53, 0, 0, 0, 640, 480, 0, 0, 0);
    zone(54, 0, 0, 0, 640, 480, 20, 1, 1);
    static const int cell_x[4] = {28, 338, 152, 487}, cell_w[4] = {124, 139, 139, 121};
    // Even i falls in the left half of the screen and odd i in the right, so a list row owns two
    // neighbouring numbers in each half. For i = 6 this is zone 73 at x 152, y 130.
    for (int i = 0; i < 16; ++i) zone(67 + i, 0, cell_x[i % 4], 60 + 70 * (i / 4), cell_w[i % 4], 70, 21, 0, 1);
    zone(83, 0, 51, 101, 61, 33, 22, 1, 1);
    zone(84, 0, 528, 101, 61, 33, 23, 1, 1);
    zone(85, 0, 51, 135, 61, 33, 22, 1, 1);
    zone(86, 0, 528, 135, 61, 33, 23, 1, 1);
    zone(87, 0, 307, 30, 26, 329, 24, 0, 1);
    zone(88, 0, 24, 24, 313, 339, 0, 0, 0);
    zone(89, 0, 0, 0, 640, 480, 0, 1, 0);
    struct Setting {
        int x, y, w;
    };
    static const Setting settings[10] = {{400, 289, 100}, {506, 289, 30}, {542, 289, 20},  {568, 289, 20},
                                         {400, 311, 100}, {506, 311, 30}, {400, 333, 100}, {506, 333, 30},
                                         {542, 333, 20},  {568, 333, 20}};
    for (int i = 0; i < 10; ++i) {
        const int n = 90 + i;
        // These are the three wide settings, which get kind 0 where the narrow ones get 1.
        const bool held = n == 90 || n == 94 || n == 96;
        zone(n, 0, settings[i].x, settings[i].y, settings[i].w, 16, 25 + i, held ? 0 : 1, 1);
    }
    zone(100, 0, 320, 34, 300, 324, 0, 1, 0);
    for (int k = 0; k < 10; ++k) {
        // A default text, replaced by the design name once the planet shown has a base in that
        // place.
        std::string tip = "Space base " + std::to_string(k + 1);
        define_mouse_zone(101 + k, 0, 0, 40 + 30 * k, 100, 20, tip.c_str(), 0, 1);
    }
    zone(111, 0, 0, 0, 640, 480, 0, 0, 0);
}


// How near the virus carrier must be to its target for its captain to be alerted: the
// empire's radar distance at its information level.
float virus_alert_range(int empire)
{
    // An empire number out of range gives 0, and the strict distance test in fill_radial_slots can
    // then never pass.
    return empire >= 1 && empire <= MAX_EMPIRES ? EmpireTechFactors[empire].f[1] : 0.0f;
}

void fill_radial_slots()
{
    for (int& icon : ui.radial_menu_icons) icon = 0;
    if (StarmapMode == 1 && planet_valid(AktPlanet)) planet_slots();
    if (StarmapMode == 2 && fleet_in_use(AktFleet)) {
        fleet_slots();
        const FleetRecord& f = Flottak[AktFleet];
        // The carrier is a fleet of owner 9 with an identifier from 10000 to 10999, on its way to
        // a planet whose virus time is still running.
        if (f.fTulaj == 9 && StoryAdat.VanVirus != 0 && f.fAzonosito >= 10000 && f.fAzonosito <= 10999 &&
            f.fMozgasTipus == MOVE_GO && f.fCelTipus == TARGET_PLANET) {
            // For a planet target fCelX holds the planet's number, not a coordinate.
            int target = static_cast<int>(f.fCelX);
            if (planet_valid(target) && Bolygok[target].pVirusIdo > 0) {
                float dx = Bolygok[target].px - f.fX, dy = Bolygok[target].py - f.fY;
                float range = virus_alert_range(EN);
                // Squares are compared to spare a square root: dx 30 and dy 30 give 1800, which is
                // inside a range of 50 (2500).
                if (dx * dx + dy * dy < range * range) ui.radial_menu_icons[0] = 16;
            }
        }
        if (f.fTulaj != EN) ui.pending_move_type = 0;
    }
}

// Runs from a clean slate: zones are disabled first, then the open view enables its own. The join
// search must precede fill_radial_slots, and the lit flags must be set before zones 10 and 11 are
// decided.
void define_star_map_buttons()
{
    sync_fleet_views();
    disable(1, STAR_MAP_ZONES);
    const bool camera_free = !ui.planet_close_up && !ui.saved_view_valid;
    scr.left_action_lit = scr.right_action_lit = false;
    scr.join_candidate = 0;
    for (int& icon : ui.radial_menu_icons) icon = 0;
    if (StarmapMode == 2) scr.join_candidate = find_join_candidate();

    // While the tutorial holds the map, only the camera and minimap zones can be enabled and the
    // radial slots stay empty.
    if (tutorial_locks.holds_star_map) {
        if (camera_free) enable(1, 7);
        return;
    }
    zone_8_tooltip();
    if (camera_free) enable(1, 7);
    // A panel sliding open already counts as open here, while one sliding shut does not.
    const bool production_moving =
        production_panel_open || (ui.production_panel_animating && ui.production_panel_opening);
    if (ui.planet_close_up || production_moving || ui.fleet_transfer_open || ui.fleet_designs_open ||
        ui.planet_units_open)
        enable(9, 9);

    if (StarmapMode == 1 && planet_valid(AktPlanet) && (Bolygok[AktPlanet].pTulaj == EN || cheat_mode)) {
        scr.right_action_lit = true;
        // The left action on a planet needs a matching fleet nearby and no fighting there.
        if (fleet_at_planet(AktPlanet, 20, true, false, false, true, 0) && Bolygok[AktPlanet].pHarcbanAll == 0)
            scr.left_action_lit = true;
    } else if (StarmapMode == 2 && own_fleet(AktFleet)) {
        scr.left_action_lit = nearest_planet_to_fleet(AktFleet, 20, true, true) != 0 && !in_battle(AktFleet);
    }
    if (ui.production_panel_animating && ui.production_panel_opening) tooltip(9, 35);

    if (production_panel_open) {
        enable(8, 8);
        // The whole range is enabled first; the loop below then takes out the lines with no design
        // in production.
        enable(12, 54);
        if (planet_valid(AktPlanet)) {
            const BolygoGyartasTipus& g = Bolygok[AktPlanet].gyartas;
            for (int c = 0; c < 4; ++c) {
                if (g.terv[0][c] == 0) {
                    disable(14 + c, 14 + c);
                    disable(26 + c, 26 + c);
                    disable(34 + c, 34 + c);
                }
                // A right line also owns an orbit zone: with terv[1][2] empty, zones 20, 32, 40
                // and 24 go.
                if (g.terv[1][c] == 0) {
                    disable(18 + c, 18 + c);
                    disable(30 + c, 30 + c);
                    disable(38 + c, 38 + c);
                    disable(22 + c, 22 + c);
                }
            }
        }
        tooltip(9, 35);
    } else if (ui.fleet_transfer_open) {
        enable(8, 8);
        int n = transfer_row_count > 8 ? 8 : transfer_row_count;
        // Two zones per row: three rows enable 67 to 72, which is three cells in each half. Zero
        // rows must be skipped.
        if (n > 0) enable(67, 66 + 2 * n);
        enable(87, 89);
        // Zone 88 is widened to span both lists. The single-list branch sets its own width, since
        // the last one set would otherwise remain.
        move_mouse_zone(88, 24, 24, 592, 339);
        tooltip(9, 36);
        list_cell_tooltips(37);
    } else if (ui.fleet_designs_open || ui.planet_units_open) {
        enable(8, 8);
        // The unit list counts only rows from the scroll position on, which the clamp below keeps
        // between 0 and 8.
        int n = ui.fleet_designs_open ? fleet_design_group_count : unit_list_count - unit_list_scroll;
        n = n < 0 ? 0 : (n > 8 ? 8 : n);
        if (n > 0) enable(67, 66 + 2 * n);
        // Even numbers are the right-half cells, and a single list uses the left half only.
        for (int c = 68; c <= 82; c += 2) disable(c, c);
        enable(87, 89);
        move_mouse_zone(88, 24, 24, 313, 339);
        tooltip(9, ui.fleet_designs_open ? 38 : 40);
        list_cell_tooltips(39);
    } else {
        enable(8, 8);
        fill_radial_slots();
        if (!ui.planet_close_up) {
            enable(53, 53);
        } else if (planet_valid(AktPlanet)) {
            if (Bolygok[AktPlanet].pTulaj == EN) enable(90, 99);
            enable(100, 100);
            enable(111, 111);
            tooltip(9, 40);
            int bases = Bolygok[AktPlanet].pSpBaseHany;
            // Limited to ten because zones 101 to 110 are the only ones defined for bases.
            bases = bases < 0 ? 0 : (bases > 10 ? 10 : bases);
            for (int k = 1; k <= bases; ++k) {
                // pSpBase is indexed from 1. A base without a design record keeps the text its
                // zone already has.
                const TervTipus* d = design_record(Bolygok[AktPlanet].pTulaj, Bolygok[AktPlanet].pSpBase[k]);
                if (d) set_mouse_zone_text(100 + k, d->tNev);
            }
            if (bases > 0) enable(101, 100 + bases);
        }
    }
    if (scr.left_action_lit) enable(10, 10);
    if (scr.right_action_lit) enable(11, 11);
    map_cursor();
    if (tutorial_locks.holds_star_map) disable(90, 99);
}
