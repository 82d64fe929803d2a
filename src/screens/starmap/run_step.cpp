// The star map's run step: selection, fleet orders, the radial menu and its actions, the
// bottom-left panel, planet cycling and the production line buttons.
#include "starmap/screen.h"

#include "colony/colony_view.h"
#include "platform/events.h"
#include "audio/sound.h"
#include "audio/speech.h"
#include "display/ddutil.h"
#include "base/file.h"
#include "engine3d/rotate.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "info/tutorial.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "base/strtab.h"
#include "starmap/production.h"
#include "starmap/starmap.h"
#include "story/story.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Turns the clicked zone of the current frame into selections, view changes and lockstep commands.
// run_star_map_screen drives it: zone handlers either act themselves or leave a number in
// pending_action, which run_actions carries out later in the same call. On the map a press selects
// and opens the radial menu, the slot under the cursor becomes the hover, and the release turns
// that hover into the pending action. Fleet moves, splits and production changes go out through
// Multi_Send instead of being written into the records here.
StarMapUiState& ui = star_map_ui;
StarMapScreenState& scr = star_map_screen;
// The name as it was when the edit began; cancelling copies it back into the edited buffer.
char star_map_name_backup[200] = {};
char star_map_rename_buffer[PLANET_NAME_ENTRY] = {};
// 0 means that no planet is being renamed, as planet numbers start at 1.
int star_map_rename_planet = 0;

// Radial slot centres from the menu's origin.
constexpr int kSlotCentre[4][2] = {{29, 86}, {81, 125}, {132, 86}, {81, 49}};

// Planets count from 1 to HanyBolygo inclusive. Test a number here before it indexes Bolygok.
bool planet_valid(int planet) { return planet >= 1 && planet <= HanyBolygo; }
bool own_fleet(int fleet) { return fleet_in_use(fleet) && Flottak[fleet].fTulaj == EN; }
bool fleet_in_battle(int fleet) { return fleet_in_use(fleet) && (Flottak[fleet].special_flags & FSPEC_MARKED); }

// The fleet holds a wormhole ship (design 28), which deploys the wormhole.
bool carries_wormhole_ship(int fleet)
{
    constexpr int WORMHOLE_SHIP_DESIGN = 28;
    for (int i = 1; i <= ShipCount; ++i)
        if (ShipList[i].fleet == fleet && ShipList[i].design == WORMHOLE_SHIP_DESIGN) return true;
    return false;
}

// Walks the planets in a ring and returns the next one of the local empire. With 10 planets, a
// step forward from 10 gives (10 + 10) % 10 + 1 = 1 and a step back from 1 gives (10 + 1 - 2) % 10
// + 1 = 10. The last planet tried is the starting one, and with none owned `from` comes back
// unchanged.
int next_own_planet(int from, int step)
{
    const int count = HanyBolygo;
    if (count < 1) return from;
    int p = planet_valid(from) ? from : 1;
    for (int i = 0; i < count; ++i) {
        p = step < 0 ? (count + p - 2) % count + 1 : (count + p) % count + 1;
        if (Bolygok[p].pTulaj == EN) return p;
    }
    return from;
}

// A panel still sliding open counts as open and can be turned back; one that is closed or already
// closing is left alone.
void close_production_panel()
{
    if (!production_panel_open && !(ui.production_panel_animating && ui.production_panel_opening)) return;
    start_production_panel_closing();
}

// Starts the animation without setting production_panel_open, which is why callers also test for a
// panel that is animating and opening.
void open_production_panel()
{
    ui.production_panel_frame = 0;
    ui.production_panel_opening = true;
    ui.production_panel_animating = true;
}

// For a planet or fleet target x carries its number as a float and y is unused; for a point both
// are map coordinates.
void send_move(int fleet, int move, int kind, float x, float y)
{
    int32_t f = fleet, m = move, k = kind;
    Multi_Send(CMD_MOVE_FLEET, EN, {cmd_field(f), cmd_field(m), cmd_field(k), cmd_field(x), cmd_field(y)});
}

void send_two(int type, int32_t a, int32_t b) { Multi_Send(type, EN, {cmd_field(a), cmd_field(b)}); }

void send_split(int fleet)
{
    int32_t f = fleet;
    // Counted before the command leaves, because the callers refuse another split while this is
    // not zero. A second click would otherwise split the fleet again before the first command is
    // carried out.
    ++pending_split_count;
    Multi_Send(CMD_SPLIT_FLEET, EN, {cmd_field(f)});
}

// Shared state changed by the developer and story actions goes through a command that
// only a single-player game accepts; a network game refuses it here already.
bool single_player_action(const char* what)
{
    if (!multiplayer_game) return true;
    game_log("Star map: %s refused in a network game", what);
    return false;
}

// Pairs a planet with a fleet: in fleet mode the planet is looked up from the fleet, in planet
// mode the fleet from the planet.
void open_planet_transfer()
{
    int party = 0, planet = 0;
    if (StarmapMode == 2) {
        party = AktFleet;
        planet = nearest_planet_to_fleet(AktFleet, 20, true, true);
    } else {
        party = fleet_at_planet(AktPlanet, 20, true, false, false, true, 0);
        planet = AktPlanet;
    }
    StarMapPanels& p = star_map_panels;
    // The sign tells the two kinds apart: planet 12 is stored as -12, a fleet as its positive
    // number.
    p.transfer_fleets[0] = -planet;
    p.transfer_fleets[1] = party;
    ui.fleet_transfer_open = true;
    p.transfer_dirty = true;
    ui.transfer_with_planet = true;
    transfer_models_listed = fleet_transfer_shown = false;
    transfer_row_count = 0;
    list_scroll = 0;
    scr.planet_transfer_scale = 1.0f;
    // The fleet is told to stand so that it does not leave the planet while the transfer is open.
    send_move(party, MOVE_STAND, TARGET_POINT, 0, 0);
}

void action_transfer()
{
    play_cue(0);
    ui.planet_units_open = false;
    close_production_panel();
    // Works as a toggle: with a planet transfer already open, the same action just closes it.
    if (ui.fleet_transfer_open && ui.transfer_with_planet) {
        restore_star_map_view();
        cleanup_after_fleet_transfer();
        return;
    }
    // A new focus flight starts only when neither the designs view nor another transfer was open,
    // since those have already moved the view to their subject.
    if (ui.fleet_designs_open) {
        ui.fleet_designs_open = false;
    } else if (ui.fleet_transfer_open) {
        cleanup_after_fleet_transfer();
    } else if (StarmapMode == 2 && fleet_in_use(AktFleet)) {
        start_focus_flight(Flottak[AktFleet].fX, Flottak[AktFleet].fY);
    } else if (planet_valid(AktPlanet)) {
        start_focus_flight(Bolygok[AktPlanet].px, Bolygok[AktPlanet].py);
    }
    end_planet_close_up_at_once();
    ui.pending_move_type = 0;
    open_planet_transfer();
}

void action_production()
{
    if (tutorial_locks.blocks_production_panel) return;
    ui.planet_units_open = false;
    play_cue(0);
    if (ui.fleet_transfer_open) {
        restore_star_map_view();
        cleanup_after_fleet_transfer();
    }
    // The choice between closing and opening must count a panel that is still opening, or a quick
    // second click would restart its animation.
    if (production_panel_open || (ui.production_panel_animating && ui.production_panel_opening))
        close_production_panel();
    else
        open_production_panel();
    screen_transition_active = 1;
    if (ui.planet_close_up) {
        end_planet_close_up_at_once();
        // The camera stays where it is, and nothing brings it back while the panel is open: a
        // view kept to return to would lock the camera controls at the planet.
        ui.saved_view_valid = false;
    }
}

void open_colony_screen()
{
    if (tutorial_locks.colony_screen) return;
    if (tutorial_waited_event == 28) {
        const char* name = tutorial_target_text();
        if (name && std::strcmp(Bolygok[AktPlanet].pNev, name) == 0) return;
        signal_tutorial_event(28);
    }
    // Only asks for the screen change. AktPlanet must be valid here, since its name may be read
    // above; both callers check that first.
    requested_screen = SCREEN_COLONY;
    requested_planet = AktPlanet;
}

void action_join()
{
    play_cue(0);
    ui.planet_units_open = false;
    if (!fleet_in_use(AktFleet)) return;
    start_focus_flight(Flottak[AktFleet].fX, Flottak[AktFleet].fY);
    ui.pending_move_type = 0;
    StarMapPanels& p = star_map_panels;
    // Two positive numbers here mean fleet against fleet, in contrast to the negated planet of
    // open_planet_transfer.
    p.transfer_fleets[0] = AktFleet;
    p.transfer_fleets[1] = scr.join_candidate;
    ui.fleet_transfer_open = true;
    p.transfer_rebuild = false;
    p.transfer_dirty = true;
    ui.transfer_with_planet = false;
    transfer_models_listed = fleet_transfer_shown = false;
    transfer_model_count = 0;
    transfer_row_count = 0;
    list_scroll = 0;
    // Both fleets get a stand order, or one could fly away from the other during the transfer.
    send_move(AktFleet, MOVE_STAND, TARGET_POINT, 0, 0);
    send_move(scr.join_candidate, MOVE_STAND, TARGET_POINT, 0, 0);
}

// Runs the one action chosen in this frame. The number comes from a radial menu icon or from zones
// 10 and 11, and 0 or an unlisted number does nothing.
void run_actions()
{
    switch (ui.pending_action) {
    case 1: action_transfer(); break;
    case 2: action_production(); break;
    case 3:
        play_cue(0);
        ui.rally_mode = !ui.rally_mode;
        break;
    case 4:
        if (planet_valid(AktPlanet)) open_colony_screen();
        break;
    case 5:
    case 6:
        play_cue(0);
        // Actions 5 and 6 become parameters 1 and 2.
        send_two(CMD_PLACE_SATELLITE, AktPlanet, ui.pending_action - 4);
        signal_tutorial_event(43);
        satellite_order_pending = 1;
        break;
    case 7:
    case 8:
        play_cue(0);
        // The parameter runs against the action number: 7 sends 2 and 8 sends 1.
        send_two(CMD_COLONISE_OR_TERRAFORM, AktPlanet, ui.pending_action == 7 ? 2 : 1);
        colonise_order_pending = 1;
        break;
    case 9:
        play_cue(0);
        ui.planet_units_open = true;
        // The unit list starts at the top with nothing selected; rows left from another planet
        // must not be picked.
        unit_list_scroll = unit_list_selected = unit_list_count = 0;
        for (int& kind : unit_row_kinds) kind = -1;
        selected_unit_kind = -1;
        break;
    case 13:
        // A split still under way blocks the next one, as does the tutorial's lock.
        if (tutorial_locks.blocks_split || pending_split_count != 0 || !fleet_in_use(AktFleet)) break;
        play_cue(0);
        start_focus_flight(Flottak[AktFleet].fX, Flottak[AktFleet].fY);
        send_split(AktFleet);
        break;
    case 14: action_join(); break;
    case 16:
        if (!single_player_action("alert captain")) break;
        play_cue(0);
        {
            int32_t fleet = AktFleet;
            Multi_Send(CMD_ALERT_CAPTAIN, EN, {cmd_field(fleet)});
        }
        break;
    case 17:
        if (!single_player_action("deploy wormhole") || !carries_wormhole_ship(AktFleet)) break;
        play_cue(0);
        {
            int32_t fleet = AktFleet;
            Multi_Send(CMD_DEPLOY_WORMHOLE, EN, {cmd_field(fleet)});
        }
        break;
    case 18:
        if (!single_player_action("novabomb")) break;
        {
            int32_t planet = AktPlanet;
            Multi_Send(CMD_USE_NOVABOMB, EN, {cmd_field(planet)});
        }
        break;
    default: break;
    }
}

// The order text of the HUD's notice line.
std::string order_notice(int fleet, const MapOrder& order)
{
    std::string line = get_text(2, 4, order.move_type == MOVE_ATTACK ? 11 : 10);
    if (order.target_kind == TARGET_POINT) return line + get_text(2, 4, 12);
    // For planet and fleet targets x holds the number of the target, not a coordinate.
    int target = static_cast<int>(order.x);
    if (order.target_kind == TARGET_PLANET && planet_valid(target)) return line + " " + Bolygok[target].pNev;
    if (order.target_kind == TARGET_FLEET && fleet_in_use(target)) {
        bool wormhole = Flottak[target].display_flags & fWormhole;
        return line + " " + Flottak[target].fNev + get_text(2, 4, wormhole ? 13 : 14);
    }
    (void)fleet;
    return line;
}

// The fleet's projected position in virtual coordinates.
void fleet_on_screen(int fleet, float& x, float& y)
{
    Vector3 world{0, Flottak[fleet].fX, Flottak[fleet].fY}, screen;
    world_to_screen(world, screen);
    // Scales display pixels to the 640 by 480 space the cursor is compared in: on a 1280 wide
    // display pixel 1279 becomes 639.
    x = screen.x * 639.0f / float(display_width - 1);
    y = screen.y * 479.0f / float(display_height - 1);
}

void map_point_under_cursor(float& x, float& y)
{
    const float cursor[2] = {float(mouse_x), float(mouse_y)};
    Vector3 out;
    screen_to_world_plane(cursor, 0, out);
    // Map x and y are the world's y and z, the same mapping fleet_on_screen uses the other way
    // round.
    x = out.y;
    y = out.z;
}

void map_press_selects()
{
    // This flag lets a press through once. The zone runs again on later frames while the button is
    // held, and clearing it below stops a second selection.
    if (mouse_all_released) {
        int kind = 0, hit = 0;
        if (production_panel_open)
            hit = pick_planet_at_point(float(mouse_x), float(mouse_y), 1.0f, kind);
        else
            hit = pick_fleet_at_point(float(mouse_x), float(mouse_y), 1.0f, StarmapMode == 2 ? AktFleet : -AktPlanet,
                                      kind, false, false);
        // The pick kinds, 1 for a planet and 2 for a fleet, double as the values of StarmapMode.
        if (hit > 0 && (kind == 1 || kind == 2)) {
            StarmapMode = kind;
            if (kind == 1) {
                AktPlanet = hit;
                update_planet_progress_bars();
            } else {
                AktFleet = hit;
                // Spreads the fleets over three voices: fleet 7 gives 7 % 3 + 1 = 2.
                if (Flottak[hit].fTulaj == EN) play_speech(star_map_speech, hit % 3 + 1, 1);
            }
            ui.radial_menu_open = true;
            ui.radial_menu_scale = 0;
            ui.radial_menu_step = 1;
            scr.radial_press_time = clock_now;
        }
        // Puts the press point at 82, 84 from the menu's origin. The nearest slot centre, 81, 49,
        // is 35 away and a slot reaches 30, so a release without moving chooses nothing.
        ui.radial_menu_x = mouse_x - 82;
        ui.radial_menu_y = mouse_y - 84;
        mouse_all_released = 0;
    }
}

void map_press_orders_fleet()
{
    const FleetRecord& f = Flottak[AktFleet];
    MapPress press;
    press.ctrl = ctrl_down;
    press.alt = alt_down;
    press.shift = shift_down;
    int current = 0;
    // The fleet's current target goes to the picker, a planet as a negative number and a fleet as
    // a positive one. A standing fleet has none.
    if (f.fMozgasTipus != MOVE_STAND && f.fCelTipus == TARGET_PLANET) current = -static_cast<int>(f.fCelX);
    if (f.fMozgasTipus != MOVE_STAND && f.fCelTipus == TARGET_FLEET) current = static_cast<int>(f.fCelX);
    press.hit =
        pick_fleet_at_point(float(mouse_x), float(mouse_y), 0.5f, current, press.hit_kind, true, ctrl_down != 0);
    // Without a hit the kind must be 0 too, so that decide_map_order treats the press as a plain
    // map point.
    if (press.hit <= 0) press.hit_kind = 0;
    map_point_under_cursor(press.map_x, press.map_y);
    float fx = 0, fy = 0;
    fleet_on_screen(AktFleet, fx, fy);
    const float dx = float(mouse_x) - fx, dy = float(mouse_y) - fy;
    press.screen_distance_squared = dx * dx + dy * dy;

    MapOrder order = decide_map_order(AktFleet, press);
    // A negative move type means no order. The press is still used up below, so it is not tried
    // again while the button is held.
    if (order.move_type >= 0) {
        send_move(AktFleet, order.move_type, order.target_kind, order.x, order.y);
        if (f.fTulaj == EN) {
            if (order.move_type == MOVE_ATTACK)
                play_speech(star_map_speech, AktFleet % 3 + 1, 2);
            else if (shift_down)
                play_cue(0);
            else
                play_speech(star_map_speech, AktFleet % 3 + 1, 0);
        }
        scr.notice_text = order_notice(AktFleet, order);
        notice_fade = 100;
        scr.notice_kind = order.move_type;
    }
    ui.pending_move_type = 0;
    mouse_all_released = 0;
}

void map_press_redirects()
{
    play_cue(0);
    int kind = 0;
    int hit = pick_planet_at_point(float(mouse_x), float(mouse_y), 1.0f, kind);
    int target = redirect_target(AktPlanet, hit);
    // 0 is a valid value to send, while -1 means that no planet of the local empire was hit.
    if (target >= 0) send_two(CMD_SET_REDIRECT_PLANET, AktPlanet, target);
    ui.rally_mode = false;
    mouse_all_released = 0;
}

void run_map_zone()
{
    if (mouse_released) {
        if (ui.radial_menu_open) {
            ui.radial_menu_open = false;
            // Takes the hover worked out earlier in the same frame; run_actions carries it out
            // right after this zone. A release outside the slots leaves 0.
            ui.pending_action = ui.radial_menu_hover;
            ui.radial_menu_scale = 0;
            ui.radial_menu_step = 2;
        }
        return;
    }
    // While the menu is open the frame stays on the selecting side, so holding the button cannot
    // turn into a fleet order.
    const bool selecting = (mouse_left_down && ui.pending_move_type == 0 && !ui.rally_mode) || ui.radial_menu_open;
    if (selecting) {
        map_press_selects();
    } else if (StarmapMode == 2 && fleet_in_use(AktFleet) && mouse_all_released &&
               (Flottak[AktFleet].fTulaj == EN || init_scenedit || Flottak[AktFleet].fAzonosito == 8072)) {
        map_press_orders_fleet();
    } else if (StarmapMode == 1 && planet_valid(AktPlanet) && Bolygok[AktPlanet].pTulaj == EN && mouse_all_released &&
               (mouse_right_down || (mouse_left_down && ui.rally_mode))) {
        map_press_redirects();
    }
    // Holds the zone while the button is down, so that the release comes back here and can close
    // the menu.
    keep_zone = 1;
}

// Both buttons on zone 8: rename the planet (a copy, sent as a command on Enter), or the
// fleet of the local empire in place.
void start_name_edit()
{
    char* name = nullptr;
    int limit = 0, kind = 0, colour = 0;
    if (StarmapMode == 1 && planet_valid(AktPlanet)) {
        // The rename command's sender rule: the owner, or anyone in a single-player game.
        if (multiplayer_game && Bolygok[AktPlanet].pTulaj != EN) return;
        copy_planet_name_for_entry(AktPlanet, star_map_rename_buffer);
        star_map_rename_planet = AktPlanet;
        name = star_map_rename_buffer, limit = 15, kind = 21, colour = 34;
    } else if (StarmapMode == 2 && own_fleet(AktFleet)) {
        if (!single_player_action("renaming")) return; // fleet names are shared state
        name = Flottak[AktFleet].fNev, limit = 19, kind = 22, colour = 3;
        Flottak[AktFleet].display_flags |= fNeveLatszik;
    }
    if (!name) return;
    // The copy must be taken before typing starts, since the input field writes straight into the
    // buffer it is given.
    std::snprintf(star_map_name_backup, sizeof star_map_name_backup, "%s", name);
    text_input_active = 1;
    text_input_purpose = kind;
    text_input_buffer = name;
    text_input_max = limit;
    text_input_cursor = static_cast<int>(std::strlen(name));
    text_input_x = 50;
    text_input_y = 427;
    text_input_size = 2;
    text_input_colour = colour;
    text_input_replace = 1;
    mouse_all_released = 0;
}

// Zone 8 on a release: close-up, colony screen, designs view or split.
void run_selection_panel_release()
{
    const bool left = mouse_left_released;
    if (StarmapMode == 1 && planet_valid(AktPlanet)) {
        screen_transition_active = 1;
        ui.planet_units_open = false;
        play_cue(5);
        close_production_panel();
        if (left)
            enter_planet_close_up();
        else
            open_colony_screen();
        return;
    }
    if (StarmapMode != 2 || !fleet_in_use(AktFleet)) return;
    const FleetRecord& f = Flottak[AktFleet];
    if (f.display_flags & (fWormhole | fMeteor)) return;
    play_cue(0);
    ui.planet_units_open = false;
    // transfer_with_planet is saved before the transfer is cleaned up, as the split below still
    // depends on what kind it was.
    bool designs_closed = false, transfer_closed = false, transfer_had_planet = ui.transfer_with_planet;
    if (ui.fleet_designs_open) {
        ui.fleet_designs_open = false;
        designs_closed = true;
        if (left && ui.saved_view_valid) restore_star_map_view();
    }
    if (ui.fleet_transfer_open) {
        if (!left && !ui.transfer_with_planet && ui.saved_view_valid) restore_star_map_view();
        cleanup_after_fleet_transfer();
        transfer_closed = true;
    }
    // The left button toggles the designs view: if it was open, this click only closes it. The
    // other button splits the fleet, but a click that closed a transfer between two fleets does no
    // more than that.
    if (left) {
        if ((f.fTulaj == EN || cheat_mode) && !designs_closed) {
            if (!transfer_closed) start_focus_flight(f.fX, f.fY);
            ui.fleet_designs_open = true;
        }
    } else if (f.fTulaj == EN && !tutorial_locks.blocks_split && !fleet_in_battle(AktFleet) &&
               (!transfer_closed || transfer_had_planet)) {
        start_focus_flight(f.fX, f.fY);
        if (pending_split_count == 0) send_split(AktFleet);
    }
}

// Count buttons, repeat and to-orbit flags of the production lines (command 29).
void run_production_zone(int z)
{
    if (!planet_valid(AktPlanet)) return;
    const BolygoGyartasTipus& g = Bolygok[AktPlanet].gyartas;
    auto send = [&](int mode, int line, int slot, int param) {
        int32_t fields[6] = {mode, AktPlanet, line, slot, g.azonosito[line][slot], param};
        Multi_Send(CMD_PRODUCTION_CHANGE, EN,
                   {cmd_field(fields[0]), cmd_field(fields[1]), cmd_field(fields[2]), cmd_field(fields[3]),
                    cmd_field(fields[4]), cmd_field(fields[5])});
    };
    if (z >= 14 && z <= 21 && mouse_pressed) {
        play_cue(0);
        send(3, (z - 14) / 4, (z - 14) % 4, 0);
    } else if (z >= 22 && z <= 25 && mouse_pressed) {
        play_cue(0);
        send(5, 1, (z - 22) % 4, 0);
    } else if (z >= 26 && z <= 41) {
        keep_zone = 1;
        if (mouse_released) return;
        const int p = (z - 26) % 8, line = p / 4, slot = p % 4;
        production_slot_hover = (z - 26) / 8 + 2 * p; // the view lifts that button
        if (mouse_pressed) {
            play_cue(0);
            scr.count_repeat = 1;
        } else {
            // Counts the frames the button is held; count_button_sends and count_button_amount
            // turn that into a delayed and then growing repeat.
            ++scr.count_repeat;
        }
        const int threshold = line == 0 ? 164 : 479;
        // The side of the threshold the cursor is on picks the mode, not the zone.
        const int mode = mouse_x < threshold ? 1 : 2;
        const int amount = count_button_amount(scr.count_repeat);
        // An empty slot without a design record and a space base send nothing, though the hold
        // goes on counting.
        const TervTipus* d = design_record(EN, g.terv[line][slot]);
        if (count_button_sends(scr.count_repeat) && d && !d->tUrbazis) send(mode, line, slot, amount);
    }
}

} // namespace

// The amount grows by one every 8 steps: steps 1 to 15 give 1, step 16 gives 2, and from step 40
// it stays at 5. Step 1 works because -7 / 8 truncates to 0.
int count_button_amount(int step)
{
    int amount = (step - 8) / 8 + 1;
    return amount > 5 ? 5 : amount;
}

// Step 1 is the click itself. Steps 2 to 7 are silent, so a short press changes the count once,
// and from step 8 each frame sends.
bool count_button_sends(int step) { return step == 1 || step > 7; }

// A slot is hit within 30 of its centre (900 is 30 squared). The centres lie more than 60 apart,
// so at most one can match; -1 means none.
int radial_slot_at(int origin_x, int origin_y, int cursor_x, int cursor_y)
{
    int slot = -1;
    for (int s = 0; s < 4; ++s) {
        int dx = cursor_x - (origin_x + kSlotCentre[s][0]), dy = cursor_y - (origin_y + kSlotCentre[s][1]);
        if (dx * dx + dy * dy <= 900) slot = s;
    }
    return slot;
}

// Pulls a point back onto the circle of radius 600 without changing its direction: 900, 1200 is
// 1500 away and becomes 360, 480. The origin never reaches the division.
void clamp_to_map(float& x, float& y)
{
    const float d = std::sqrt(x * x + y * y);
    if (d > 600) {
        x = x * 600 / d;
        y = y * 600 / d;
    }
}

// Turns a press into an order, or into move type -1 when nothing is to be sent. Alt wins over
// everything and goes to the bare map point, Ctrl asks for an attack, and a plain press attacks
// hostile targets and goes to others. Shift then turns whatever order came out into a waypoint.
MapOrder decide_map_order(int fleet, const MapPress& press)
{
    MapOrder none{-1, 0, 0, 0};
    if (!fleet_in_use(fleet)) return none;
    const FleetRecord& f = Flottak[fleet];
    int move = press.ctrl ? MOVE_ATTACK : 0;
    int hit = press.hit, kind = press.hit_kind;
    if (press.alt) {
        kind = TARGET_POINT;
        move = MOVE_GO;
    }
    if (!press.alt && move == 0) {
        move = MOVE_GO;
        if (kind == TARGET_PLANET && planet_valid(hit)) {
            const BolygoTipus& p = Bolygok[hit];
            // Unowned, own and friendly planets, and those of the fleet's own empire, are visited
            // instead of attacked.
            if (p.pTulaj != 0 && p.pTulaj != EN && p.pTulaj != f.fTulaj && p.pBarat == 0) move = MOVE_ATTACK;
        } else if (kind == TARGET_FLEET && fleet_in_use(hit)) {
            const FleetRecord& t = Flottak[hit];
            if (t.fTulaj != EN && t.fTulaj != f.fTulaj && !(t.display_flags & fBarat)) move = MOVE_ATTACK;
        }
        if (move == MOVE_ATTACK) {
            signal_tutorial_event(17);
            signal_tutorial_event(31);
        }
    }
    if (f.special_flags & FSPEC_MARKED) return none; // in battle
    MapOrder order{move, kind, 0, 0};
    if (move == MOVE_GO) {
        if (kind == TARGET_PLANET && planet_valid(hit)) {
            order.x = float(hit);
        } else if (kind == TARGET_FLEET && fleet_in_use(hit)) {
            // An own fleet cannot be sent to itself.
            if (hit == fleet && f.fTulaj == EN) return none;
            order.x = float(hit);
        } else {
            order.target_kind = TARGET_POINT;
        }
    } else {
        bool foreign_planet =
            kind == TARGET_PLANET && planet_valid(hit) && Bolygok[hit].pTulaj != 0 && Bolygok[hit].pTulaj != EN;
        bool foreign_fleet = kind == TARGET_FLEET && fleet_in_use(hit) && Flottak[hit].fTulaj != EN;
        // An attack needs a target of another empire; Ctrl on empty space, an unowned planet or an
        // own fleet gives no order. Friendship is not tested here, so Ctrl can attack a friend.
        if (!foreign_planet && !foreign_fleet) return none;
        order.x = float(hit);
    }
    if (press.shift) {
        const float r = StarmapZoom / 20;
        // The radius is a twentieth of the zoom but at least 15, and half of it counts. Zoom 400
        // gives r2 = 400 and a limit of 100, so a press within 10 of the fleet closes the loop;
        // zoom 200 gives 7.5.
        const float r2 = r * r > 225 ? r * r : 225;
        order.move_type = press.screen_distance_squared < r2 / 4 ? MOVE_ADD_WAYPOINT_LOOP : MOVE_ADD_WAYPOINT;
        // A waypoint is a place, so a planet or fleet that was hit is dropped and the map point
        // under the cursor used.
        order.target_kind = TARGET_POINT;
    }
    if (order.target_kind == TARGET_POINT) {
        order.x = press.map_x;
        order.y = press.map_y;
        clamp_to_map(order.x, order.y);
    }
    return order;
}

// Returns the planet to redirect to, 0 when the planet itself was hit, and -1 when the hit is no
// planet of the local empire.
int redirect_target(int planet, int hit)
{
    if (!planet_valid(hit) || Bolygok[hit].pTulaj != EN) return -1;
    return hit == planet ? 0 : hit;
}

// Keeps a fleet selection valid after fleets vanish or go out of sight. A fleet that may no longer
// be shown is replaced by another, and without a candidate the screen falls back to planet mode.
void check_star_map_fleet_selection()
{
    if (StarmapMode != 2) return;
    if (fleet_in_use(AktFleet) && (Flottak[AktFleet].display_flags & fWormhole)) return;
    auto visible = [](const FleetRecord& f) {
        return (empire_ok(EN) && f.fLathato[EN] != 0) || (f.display_flags & fMindigLathato) ||
               radar_shows_fleet_to(f, EN) || StoryAllFleetsVisible;
    };
    if (fleet_in_use(AktFleet)) {
        const FleetRecord& f = Flottak[AktFleet];
        // A fleet marked fHidden counts as hidden even when the empire's visibility entry is set;
        // the exceptions below can still keep it selected.
        bool hidden = !empire_ok(EN) || f.fLathato[EN] == 0 || (f.flags & fHidden);
        if (!hidden || cheat_mode || (f.display_flags & fMindigLathato) || radar_shows_fleet_to(f, EN) ||
            StoryAllFleetsVisible)
            return;
    }
    int pick = 0;
    // Three passes by preference: an own fleet that is not hidden, then any own fleet, then any
    // visible one. Within a pass the lowest number wins.
    for (int i = 1; i <= FleetCount && !pick; ++i)
        if (own_fleet(i) && !(Flottak[i].flags & fHidden)) pick = i;
    for (int i = 1; i <= FleetCount && !pick; ++i)
        if (own_fleet(i)) pick = i;
    for (int i = 1; i <= FleetCount && !pick; ++i)
        if (fleet_in_use(i) && visible(Flottak[i])) pick = i;
    if (pick)
        AktFleet = pick;
    else
        StarmapMode = 1;
    // The edited name belongs to the old selection, so the edit ends with it.
    if (text_input_active && (text_input_purpose == 21 || text_input_purpose == 22)) cancel_star_map_name_edit();
}

void star_map_selection_made()
{
    // The name edit belongs to the selection before.
    if (text_input_active && (text_input_purpose == 21 || text_input_purpose == 22)) cancel_star_map_name_edit();
    if (StarmapMode == 1) update_planet_progress_bars();
}

// Handles the keys of a planet name edit; false leaves the key to others. Each code that gets
// through ends the edit, but only Enter with a non-empty name sends the rename.
bool star_map_editor_key(int code)
{
    if (text_input_purpose != 21) return false;
    if (code == platform::VK_RETURN && planet_valid(star_map_rename_planet) && star_map_rename_buffer[0])
        send_planet_rename(star_map_rename_planet, star_map_rename_buffer);
    text_input_active = 0;
    star_map_rename_planet = 0;
    return true;
}

void cancel_star_map_name_edit()
{
    // The backup of the name goes back into the record the field edits.
    if (text_input_buffer && star_map_name_backup[0])
        std::snprintf(text_input_buffer, text_input_max + 1, "%s", star_map_name_backup);
    text_input_active = 0;
}

// Handles one frame. The order matters: the hover is found before the map zone reads it, the map
// zone sets the pending action before run_actions, and the selection is checked after the handlers
// that may change it.
void run_star_map_screen()
{
    sync_fleet_views();
    int z = clicked_local_zone;
    // Cleared each frame, so that an action runs once and an old hover cannot be chosen by a later
    // release.
    ui.pending_action = 0;
    ui.radial_menu_hover = 0;

    if (mouse_pressed && text_input_active && (text_input_purpose == 21 || text_input_purpose == 22)) {
        // A press on the name panel itself ends the edit without restoring the backup; a press
        // elsewhere restores it.
        if (z != 8) cancel_star_map_name_edit();
        text_input_active = 0;
    }
    if (z >= 1 && z <= 7) run_star_map_camera_zone(z);
    if (z == 9 && ui.planet_units_open) ui.planet_units_open = false;
    if (ui.planet_close_up && ((z == 8 && mouse_left_down) || z == 9 || z == 11)) {
        screen_transition_active = 1;
        signal_tutorial_event(22);
        play_cue(5);
        if (z == 11) open_production_panel();
        leave_planet_close_up();
        // The press is spent on leaving the close-up. Without this the same zone would act again
        // below, and zone 11 would toggle the panel it has just started to open.
        z = 0;
    }
    if ((z == 12 || z == 13) && mouse_pressed) {
        play_cue(0);
        AktPlanet = next_own_planet(AktPlanet, z == 12 ? -1 : 1);
        start_view_flight(Bolygok[AktPlanet].px, Bolygok[AktPlanet].py, 8);
        update_planet_progress_bars();
    }
    if (z >= 14 && z <= 41) run_production_zone(z);
    if (z >= 42 && z <= 49) run_design_menu_zone(z);
    if (z == 50) run_planet_list_zone();

    // The slots can be chosen once the menu has grown to a scale of 50, so a very quick click only
    // selects.
    if (ui.radial_menu_open && ui.radial_menu_scale >= 50) {
        int slot = radial_slot_at(ui.radial_menu_x, ui.radial_menu_y, mouse_x, mouse_y);
        if (slot >= 0) ui.radial_menu_hover = ui.radial_menu_icons[slot];
    }
    if (z == 53) run_map_zone();
    if ((z == 10 || z == 11) && mouse_pressed) {
        play_cue(0);
        // Zones 10 and 11 become actions 1 and 2, the transfer and the production panel.
        ui.pending_action = z - 9;
        z = 0;
    }
    run_actions();
    if (z == 8 && mouse_left_down && mouse_right_down && !text_input_active) start_name_edit();
    if (z == 8 && mouse_released) run_selection_panel_release();
    // The back button closes the panel unless the tutorial holds it or the panel.
    if (z == 9 && (production_panel_open || (ui.production_panel_animating && ui.production_panel_opening)) &&
        !tutorial_locks.exit_button && !tutorial_locks.blocks_production_panel)
        close_production_panel();
    run_list_view_zones(z);
    if (z == 9 && (ui.fleet_transfer_open || ui.fleet_designs_open)) {
        play_cue(0);
        restore_star_map_view();
        ui.fleet_designs_open = false;
        cleanup_after_fleet_transfer();
    }
    if ((z >= 90 && z <= 99) || (z >= 101 && z <= 110)) run_planet_settings_zone(z);
    check_star_map_fleet_selection();
    sync_fleet_views();
    // fmod keeps the sign of its argument, so a negative angle is lifted by one turn first. An
    // angle down to minus one turn thus ends up from 0 to below a full turn.
    if (StarmapRotate < 0) StarmapRotate += STARMAP_TURN;
    StarmapRotate = std::fmod(StarmapRotate, STARMAP_TURN);
}
