// The star map screen's shared state, its enter and leave steps, the camera flights and the
// planet close-up.
#include "starmap/screen.h"

#include "audio/sound.h"
#include "audio/soundenginemain.h"
#include "display/blend.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/screen_layers.h"
#include "display/panels.h"
#include "engine3d/models.h"
#include "engine3d/rotate.h"
#include "engine3d/texcache.h"
#include "colony/colony_view.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "info/tutorial.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "shell/topbar.h"
#include "spacebattle/spacewar.h"
#include "starmap/scene.h"
#include "starmap/production_models.h"
#include "starmap/starmap.h"
#include "tutorialguide/tutorial_guide.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// The empty braces set the remaining fields to zero or false. Both the static start-up value and
// enter_star_map_screen use this function, so every visit to the screen begins from the same
// state.
StarMapUiState initial_star_map_ui_state()
{
    StarMapUiState s{};
    s.selection_marker_visible = true;
    s.production_panel_opening = true;
    s.popup_hover = -1;
    return s;
}
StarMapUiState star_map_ui = initial_star_map_ui_state();
StarMapScreenState star_map_screen;
bool star_map_entering = false;
// draw_capture gives these two opposite values for one captured frame, and leave_star_map_screen
// clears both afterwards so that later frames are drawn normally.
bool transition_capture = false, capture_keeps_hud = false;
float battle_hud_slide = 0;
// 1 away from the close-up; fade_for_zoom brings it down to 0 as the camera reaches the planet.
float star_map_fade = 1;
int notice_fade = 0;
int transfer_row_count = 0, list_scroll = 0;
PanelSet star_map_panel_set;
int pending_race_speech = 0;
ModelNode* planet_info_model = nullptr;

namespace {

// A reference, not a copy: assigning a whole state to `ui` overwrites star_map_ui itself, which
// other files read.
StarMapUiState& ui = star_map_ui;

// The turning planet beside the selection's name: its model sits in its own box, hidden
// until a planet is selected.
void load_planet_info_model()
{
    set_model_folder("vector/info/");
    set_texture_folder("textures/info/");
    char name[24];
    std::snprintf(name, sizeof name, "bolygo_%d.xvb", 1);
    planet_info_model = load_model_by_name(name, 0);
    if (planet_info_model) add_model_sized(planet_info_model, scene_layer, 0.029f, planet_info_box);
    // If the model did not load, an empty box takes its place, so the placing calls below still
    // have a box to work on.
    if (!planet_info_box.set()) add_empty_box(scene_layer, planet_info_box);
    set_box_relative(planet_info_box, 0);
    set_box_rotation(planet_info_box, 1.57075f, 0, 0);
    set_box_position(planet_info_box, -545, 365, -1100);
    set_box_flags(planet_info_box, 0x2000000);
    clear_box_flags(planet_info_box, 2);
    hide_box(planet_info_box);
    // Read after the rotation is set, so the matrix holds the box's tilted starting position,
    // about a quarter turn around the first axis.
    get_box_rotation_matrix(planet_info_box, planet_info_rotation);
}

StarMapScreenState& scr = star_map_screen;

// Turns the fixed offset (0.35, 0.12) by the map's current rotation, so the planet keeps its place
// on the screen however the map is turned. With no rotation the result is (0.35, 0.12); after a
// quarter turn it is (-0.12, 0.35).
void close_up_offset(float& k1, float& k2)
{
    float t = StarmapRotate;
    k1 = std::cos(t) * 0.35f - std::sin(t) * 0.12f;
    k2 = std::sin(t) * 0.35f + std::cos(t) * 0.12f;
}

// Full strength up to zoom 580, then a straight fall to 0 at `top`. With top 600, zoom 590 gives
// 0.5; with top 599, the zoom the close-up stops at gives exactly 0.
float fade_for_zoom(float zoom, float top) { return zoom > 580 ? (top - zoom) / 20 : 1; }

void release_held_controls()
{
    ui.zoom_in_held = ui.zoom_out_held = false;
    ui.zoom_in_pulses = 0;
    ui.zoom_out_pulses = 0;
    ui.rotate_plus_held = ui.rotate_minus_held = false;
    ui.pitch_minus_held = 0;
    ui.pitch_plus_held = false;
}

void close_popup_menus()
{
    ui.planet_list_menu_open = ui.sell_menu_open = ui.tax_menu_open = ui.economy_menu_open = false;
    ui.priority_menu_open = ui.design_menu_open = ui.fleet_designs_options_open = false;
    ui.planet_units_options_open = false;
}

void finish_close_up_animation()
{
    clicked_zone = 0;
    // Local zone numbers are the global ones minus 30, as star_map_escape shows, so -30 is the
    // local form of "no zone clicked".
    clicked_local_zone = -30;
    resync_game_clock();
    screen_transition_active = 0;
}

// Planet numbers start at 1, so 0 and negative values mean no planet; tables counted from 0 take
// planet - 1.
bool valid_planet(int planet) { return planet >= 1 && planet <= HanyBolygo; }

// The sub-view that refuses a screen change: keep the star map, take the screen later.
// The race whose flag the HUD shows: the selected fleet's owner, else the local empire's.
int flag_race()
{
    int owner = EN;
    flag_fleet = -1;
    // Wormholes and meteors sit in the fleet table too but have no flag to show, so selecting one
    // leaves the local empire's flag and flag_fleet at -1.
    if (StarmapMode == 2 && fleet_in_use(AktFleet) && !(Flottak[AktFleet].display_flags & (fWormhole | fMeteor))) {
        owner = Flottak[AktFleet].fTulaj;
        flag_fleet = AktFleet;
    }
    // An owner outside the empire tables, or one without a race, falls back to race 1, so the flag
    // loader always gets a number of at least 1.
    int race = empire_ok(owner) ? PlayerFaj[owner] : 0;
    return race > 0 ? race : 1;
}

// When the leave step runs, current_screen already names the requested screen. It is parked in
// deferred_screen, and both change flags are cleared so that the switch does not go on.
void keep_star_map()
{
    ui.deferred_screen = current_screen;
    screen_change_pending = 0;
    screen_entering = 0;
    current_screen = SCREEN_STARMAP;
}

void draw_capture(int surface, bool keeps_hud)
{
    // Both flags have to be set before the overlays are refreshed, because they decide whether the
    // HUD appears in the picture that create_work_surface then takes.
    capture_keeps_hud = keeps_hud;
    transition_capture = !keeps_hud;
    refresh_star_map_overlays();
    create_work_surface(surface);
}

// The shared layers, the top bar and the two HUD boxes leave the star map's scene together.
void release_star_map_layers()
{
    overlay_restack_before();
    release_screen_layers();
    remove_top_bar();
}

// An eight-step flight back to the view saved before a focus flight.
void fly_to_saved_view()
{
    // Only sets the targets; the camera itself does not move here. Clearing saved_view_valid at
    // the end uses up the saved view, so the next focus flight saves a new one.
    ui.view_target_x = ui.saved_view_x;
    ui.view_target_y = ui.saved_view_y;
    ui.view_target_zoom = ui.saved_view_zoom;
    ui.view_target_rotate = ui.saved_view_rotate;
    ui.view_target_pitch = ui.saved_view_pitch;
    ui.view_flight_steps = 8;
    ui.view_flight_active = true;
    ui.saved_view_valid = false;
}

} // namespace

// Returns a reference so that callers can fade the glow in place. An invalid number gets a shared
// scratch value, so a write after the planet has left play does not touch the table.
float& planet_glow(int planet)
{
    static float none = 0;
    return valid_planet(planet) ? planet_glow_size[planet - 1] : none;
}

void sync_fleet_views()
{
    // Game state opens and closes the transfer and designs views through star_map_panels;
    // the screen through its own flags. The side that changed since the last look wins.
    static bool transfer_seen = false, designs_seen = false;
    StarMapPanels& p = star_map_panels;
    // If both sides changed since the last look, the game state's flag wins, because it is
    // compared first.
    if (p.transfer_panel_open != transfer_seen) {
        ui.fleet_transfer_open = p.transfer_panel_open;
        // Opened by an executed split: a fresh view between two fleets.
        if (ui.fleet_transfer_open) {
            ui.transfer_with_planet = false;
            transfer_row_count = list_scroll = 0;
            fleet_transfer_shown = transfer_models_listed = false;
        }
    } else
        p.transfer_panel_open = ui.fleet_transfer_open;
    if (p.fleet_panel_open != designs_seen)
        ui.fleet_designs_open = p.fleet_panel_open;
    else
        p.fleet_panel_open = ui.fleet_designs_open;
    // Remembered after the copying, so a change that came from the screen's own flag is not taken
    // for a game state change on the next call.
    transfer_seen = p.transfer_panel_open;
    designs_seen = p.fleet_panel_open;
}

void start_view_flight(float x, float y, int steps)
{
    ui.view_target_x = x;
    // StarmapYStart holds the negated map y, so map point (100, 50) becomes the target (100, -50).
    ui.view_target_y = -y;
    ui.view_target_zoom = StarmapZoom;
    ui.view_target_rotate = StarmapRotate;
    ui.view_target_pitch = StarmapPitch;
    ui.view_flight_steps = steps;
    ui.view_flight_active = true;
}

void start_focus_flight(float x, float y)
{
    // Only the first focus flight saves the view and plays the cue. Further flights from one focus
    // to another keep that first view, so restoring goes back to where the player was before all
    // of them.
    if (!ui.saved_view_valid) {
        ui.saved_view_x = StarmapXStart;
        ui.saved_view_y = StarmapYStart;
        ui.saved_view_zoom = StarmapZoom;
        ui.saved_view_rotate = StarmapRotate;
        ui.saved_view_pitch = StarmapPitch;
        screen_transition_active = 1;
        play_cue(5);
    }
    start_view_flight(x, y, 8);
    // Has to follow start_view_flight, which sets the target zoom to the current one.
    ui.view_target_zoom = 590;
    ui.saved_view_valid = true;
}

void restore_star_map_view()
{
    if (!ui.saved_view_valid) return;
    // Taken before fly_to_saved_view overwrites the target zoom with the saved one.
    ui.view_flight_start_zoom = ui.view_target_zoom;
    fly_to_saved_view();
    screen_transition_active = 1;
    play_cue(5);
}

// Runs the whole flight here, updating the game and drawing a frame on each pass, and returns only
// when the camera has arrived or the program is quitting. The return view and the planet's glow
// are stored first, because the loop changes both the view and the glow.
void enter_planet_close_up()
{
    if (!valid_planet(AktPlanet)) return;
    production_panel_open = 0;
    if (ui.fleet_transfer_open) cleanup_after_fleet_transfer();
    ui.close_up_return_x = StarmapXStart;
    ui.close_up_return_y = StarmapYStart;
    ui.close_up_return_zoom = StarmapZoom;
    ui.close_up_planet_glow = planet_glow(AktPlanet);
    release_held_controls();
    ui.planet_close_up = ui.close_up_animating = true;

    float k1 = 0, k2 = 0;
    close_up_offset(k1, k2);
    const float start_x = StarmapXStart, start_y = StarmapYStart, start_zoom = StarmapZoom;
    while (StarmapZoom < 599 && !quit_requested) {
        star_map_fade = fade_for_zoom(StarmapZoom, 599);
        update_game_guarded();
        // Each pass covers half the remaining distance to 600, for example 500, 550, 575. Halving
        // alone would never arrive, so the next line stops it at 599.
        StarmapZoom += (600 - StarmapZoom) / 2;
        if (StarmapZoom > 599) StarmapZoom = 599;
        float ox = 0, oy = 0;
        // Asked again on every pass, because the planet can move along its orbit while the game is
        // updated between frames.
        planet_orbit_position(AktPlanet, ox, oy);
        float px = ox - k1 / 1.3f, py = -oy - k2 / 1.3f;
        // Share of the flight done, by zoom: starting at 500, zoom 550 gives 50 / 99, about 0.51.
        // The position moves by this share and the glow shrinks by it. The divisor cannot be 0,
        // since the loop does not run when the zoom starts at 599.
        float f = (StarmapZoom - start_zoom) / (599 - start_zoom);
        StarmapXStart = start_x + (px - start_x) * f;
        StarmapYStart = start_y + (py - start_y) * f;
        planet_glow(AktPlanet) = (1 - f) * ui.close_up_planet_glow;
        draw_frame();
    }
    star_map_fade = fade_for_zoom(StarmapZoom, 599);
    ui.selection_marker_visible = false;
    ui.close_up_animating = false;
    // If a focus flight came before the close-up, the return goes to the view from before that
    // flight, not to the focused one. The saved view is used up, so it is not flown to a second
    // time.
    if (ui.saved_view_valid) {
        ui.close_up_return_x = ui.saved_view_x;
        ui.close_up_return_y = ui.saved_view_y;
        ui.close_up_return_zoom = ui.saved_view_zoom;
        ui.saved_view_valid = false;
    }
    finish_close_up_animation();
}

// The reverse of enter_planet_close_up, also run to its end here. It relies on the return view and
// glow stored on entering. The loop also stops if AktPlanet becomes invalid, and the lines after
// it set the final zoom, fade, flags and glow without animation.
void leave_planet_close_up()
{
    ui.close_up_animating = true;
    ui.selection_marker_visible = true;
    float k1 = 0, k2 = 0;
    close_up_offset(k1, k2);
    const float start_zoom = StarmapZoom, back = ui.close_up_return_zoom;
    while (StarmapZoom > back && valid_planet(AktPlanet) && !quit_requested) {
        star_map_fade = fade_for_zoom(StarmapZoom, 600);
        update_game_guarded();
        // The distance from 600 grows by half on each pass: 1, 1.5, 2.25 and so on from zoom 599.
        // At exactly 600 the step would be 0 and the loop would not end, which is why the close-up
        // stops at 599.
        StarmapZoom -= (600 - StarmapZoom) / 2;
        if (StarmapZoom < back) StarmapZoom = back;
        float ox = 0, oy = 0;
        planet_orbit_position(AktPlanet, ox, oy);
        float qx = ox - k1, qy = -oy - k2;
        // Runs from 0 to 1 as the zoom falls: from 599 back to 500, zoom 549.5 gives 0.5. The loop
        // condition keeps the start above `back`, so the divisor is not 0.
        float f = (StarmapZoom - start_zoom) / (back - start_zoom);
        StarmapXStart = qx + (ui.close_up_return_x - qx) * f;
        StarmapYStart = qy + (ui.close_up_return_y - qy) * f;
        planet_glow(AktPlanet) = (1 - (StarmapZoom - back) / (start_zoom - back)) * ui.close_up_planet_glow;
        draw_frame();
    }
    if (StarmapZoom > back) StarmapZoom = back; // the planet left play: no animation
    star_map_fade = fade_for_zoom(StarmapZoom, 600);
    ui.planet_close_up = ui.close_up_animating = false;
    planet_glow(AktPlanet) = ui.close_up_planet_glow;
    finish_close_up_animation();
}

// Leaves the camera where it is and turns the close-up's return view into a saved view, so a later
// restore_star_map_view flies back to it. Rotation and tilt take their current values, because the
// close-up stores none of its own.
void end_planet_close_up_at_once()
{
    if (!ui.planet_close_up) return;
    planet_glow(AktPlanet) = ui.close_up_planet_glow;
    ui.selection_marker_visible = true;
    ui.planet_close_up = ui.close_up_animating = false;
    ui.saved_view_x = ui.close_up_return_x;
    ui.saved_view_y = ui.close_up_return_y;
    ui.saved_view_zoom = ui.close_up_return_zoom;
    ui.saved_view_rotate = StarmapRotate;
    ui.saved_view_pitch = StarmapPitch;
    ui.saved_view_valid = true;
}

void cleanup_after_fleet_transfer()
{
    StarMapPanels& p = star_map_panels;
    if (!ui.fleet_transfer_open) return;
    // Cleared first, so a second call returns at once; several paths may close the same transfer.
    ui.fleet_transfer_open = false;
    p.transfer_rebuild = true;
    fleet_transfer_shown = transfer_models_listed = false;
    const int a = p.transfer_fleets[0], b = p.transfer_fleets[1];
    // A fleet no longer in use counts as empty too, so the selection also moves off a fleet that
    // has already gone.
    auto empty = [](int fleet) {
        return !fleet_in_use(fleet) || (Flottak[fleet].fShips == 0 && Flottak[fleet].fGroundUnits == 0);
    };
    // If the transfer emptied the selected fleet, the selection passes to the other party,
    // provided there is one.
    if (AktFleet == a && b > 0 && empty(AktFleet)) AktFleet = b;
    if (AktFleet == b && a > 0 && empty(AktFleet)) AktFleet = a;
    // Transfers with a planet and multiplayer games stop here: the selection may have moved, but
    // no tutorial event is sent and no fleet is removed.
    if (ui.transfer_with_planet || multiplayer_game) return;
    if (tutorial_split_flag) signal_tutorial_event(5);
    // Only the local empire's emptied fleets go, and never a planet party.
    for (int fleet : {b, a})
        if (fleet > 0 && fleet_in_use(fleet) && Flottak[fleet].fTulaj == EN && empty(fleet)) remove_fleet_units(fleet);
}

// Picks a replacement among the planets whose pFelderites entry for the local empire is above
// zero: the highest-numbered own planet, or the first one found if none is owned. Leaving planet 4
// with 2 foreign and 5 and 7 owned, the choice goes 2, 5, 7. With no candidate the selection stays
// where it is.
void move_selection_off_planet(int planet)
{
    int choice = AktPlanet;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (p == planet || !empire_ok(EN) || Bolygok[p].pFelderites[EN] <= 0) continue;
        if (choice == planet)
            choice = p;
        else if (Bolygok[p].pTulaj == EN)
            choice = p;
    }
    // Another planet is selected, so there is nothing to move and the choice is dropped.
    if (AktPlanet != planet) return;
    reset_top_bar_state();
    if (ui.fleet_transfer_open && ui.transfer_with_planet) {
        restore_star_map_view();
        cleanup_after_fleet_transfer();
    }
    if (ui.planet_close_up) {
        // The close-up carries on at the new planet: the old one gets its glow back, then the new
        // one's glow is stored and set to 0, so that leaving the close-up restores the right
        // value.
        planet_glow(AktPlanet) = ui.close_up_planet_glow;
        AktPlanet = choice;
        ui.close_up_planet_glow = planet_glow(AktPlanet);
        planet_glow(AktPlanet) = 0;
    } else {
        AktPlanet = choice;
    }
    update_planet_progress_bars();
    forget_planet_lists();
}

void forget_planet_lists()
{
    unit_list_scroll = unit_list_selected = 0;
    SelectedBuilding = 0;
}

void start_production_panel_closing()
{
    ui.production_panel_frame = 17;
    ui.production_panel_animating = true;
    // With this and production_panel_open cleared, star_map_escape no longer counts the panel as
    // open, and a repeated leave step is not held back by it again.
    ui.production_panel_opening = false;
    production_panel_open = 0;
    screen_transition_active = 1;
    if (line_model_present_0) line_model_release_0 = 1;
    if (line_model_present_1) line_model_release_1 = 1;
}

// The player's race greets the new game; the music steps back to 60 percent while it speaks.
void play_race_start_speech(int race)
{
    char file[64];
    std::snprintf(file, sizeof file, "SOUNDS/START/faj%dstart.WAV", race);
    // A result of -1 means the speech did not start, and then the music keeps its volume. Race 3
    // plays faj3start.WAV.
    if (play_voice_file_loop(file, false) != -1) duck_music_while_voice_plays(60);
}

bool space_battle_waits_to_be_shown()
{
    return battle_screen_open || screen_switch_next == SCREEN_BATTLE;
}

void enter_star_map_screen()
{
    // Back from a battle, which drew this scene behind its own: its layers go before the build.
    if (previous_screen == SCREEN_BATTLE) release_star_map_layers();
    poll_sound(1);
    ui = initial_star_map_ui_state();
    scr = StarMapScreenState{};
    pending_split_count = 0;
    colonise_order_pending = satellite_order_pending = 0;
    reset_production_line_models();
    // Comes after the reset above, so the closed flags are passed on to star_map_panels, unless
    // game state changed its own flag since the last look; in that case the view opens with the
    // screen.
    sync_fleet_views();
    signal_tutorial_event(26);
    screen_transition_active = 1;
    star_map_entering = true;

    // Away from the edges, so that edge scrolling does not start at once.
    int x = mouse_x, y = mouse_y;
    // Pulls the cursor two percent towards the centre: x 639 becomes 632 and x 0 becomes 6.
    if (x < 1 || x > 635) x = static_cast<int>((x - 320) * 0.98 + 320);
    if (y < 1 || y > 473) y = static_cast<int>((y - 240) * 0.98 + 240);
    set_mouse_position(x, y, true);

    // The galaxy's own music comes back, unless the map only passes the player on to a battle.
    if (!space_battle_waits_to_be_shown()) play_ingame_music(false);
    // The HUD's pictures, the marker sheet and the mask map of the keyed zones.
    current_sprite_table = star_map_sprites;
    for (int slot = 28; slot <= 31; ++slot) load_image(slot);
    select_image_target(31);
    clip_rect = ClipRect{0, display_width - 1, 0, display_height - 1};

    reset_list_view_models();
    build_star_map_scene();
    load_ground_unit_models();
    close_popup_menus();
    resync_game_clock();
    screen_transition_active = 0;
    star_map_entering = false;
    lod_base_threshold = 1600;
    load_race_flag_model(flag_race());
    load_planet_info_model();

    // load_planet_info_model left the folders on the info models, so they are set back before the
    // star map textures are loaded.
    set_model_folder("vector/starmap/");
    set_texture_folder("textures/starmap/");
    load_starmap_textures();
    star_map_fade = 1;
    reset_panel_set(star_map_panel_set);
    reset_panel_set(transfer_panels);
    set_model_folder("vector/starmap/");
    set_texture_folder("textures/starmap/");
    for (int i = 0; i < 6; ++i) {
        BoxHandle part;
        if (get_sub_handle(sphere_box, part, i)) set_box_frame(part, 0);
    }

    view_step_counter = route_mark_phase = 0;
    if (pending_race_speech > 0) {
        // The start speech of the player's race; the music steps back while it plays.
        play_race_start_speech(pending_race_speech);
        // Cleared so that later returns to the map do not repeat the greeting.
        pending_race_speech = 0;
    }
    // Leaving for a battle does not close the guide, so it is opened only when coming from another
    // screen.
    if (previous_screen != SCREEN_BATTLE) open_tutorial_guide(true);
}

// May refuse the change. A close-up is flown out of first and leaving continues; an open transfer,
// designs view or production panel is closed instead, the requested screen is deferred and the
// function returns with the scene still in place. Only when none of these is open is the scene
// taken down.
void leave_star_map_screen()
{
    close_popup_menus();
    poll_sound(1);
    for (int& kind : unit_row_kinds) kind = -1;
    selected_unit_kind = -1;
    unit_models_active = false;

    if (ui.planet_close_up) {
        // The pending change is set aside while the flight out draws its frames, so that they run
        // as ordinary star map frames, and is put back afterwards.
        uint8_t pending = screen_change_pending, entering = screen_entering;
        int next = current_screen;
        current_screen = SCREEN_STARMAP;
        screen_change_pending = 0;
        screen_entering = 0;
        screen_transition_active = 1;
        // Tested before leave_planet_close_up, which resets the clicked zone when it finishes.
        if (clicked_local_zone == 11) {
            ui.production_panel_animating = true;
            ui.production_panel_opening = true;
            ui.production_panel_frame = 0;
        }
        release_held_controls();
        leave_planet_close_up();
        screen_change_pending = pending;
        screen_entering = entering;
        current_screen = next;
    }

    if (ui.fleet_transfer_open) {
        keep_star_map();
        restore_star_map_view();
        cleanup_after_fleet_transfer();
        return;
    }
    if (ui.fleet_designs_open) {
        keep_star_map();
        ui.fleet_designs_open = false;
        restore_star_map_view();
        return;
    }
    if (production_panel_open) {
        keep_star_map();
        start_production_panel_closing();
        return;
    }

    screen_transition_active = 1;
    const int next = current_screen;
    if (next != SCREEN_BATTLE) close_tutorial_guide(SCREEN_STARMAP);
    // These three screens get two captures, one with the HUD on surface 2 and then one without it
    // on surface 1. Other screens get only the second, and a battle gets neither.
    if (next == SCREEN_OPTIONS || next == SCREEN_MESSAGES || next == SCREEN_HELP) draw_capture(2, true);
    if (next != SCREEN_BATTLE) draw_capture(1, false);
    capture_keeps_hud = transition_capture = false;

    clear_mouse_mask_map();
    if (ui.saved_view_valid) {
        fly_to_saved_view();
    } else {
        ui.view_flight_active = false;
    }
    set_model_folder("vector/");
    set_texture_folder("textures/");
    resync_game_clock();
    screen_transition_active = 0;
    // The production slots' own materials go back to their meshes before the boxes go; a
    // battle builds its own scene, which purges the star map's models too.
    restore_production_slot_materials();
    // For a battle the layers stay; enter_star_map_screen releases them on the way back.
    if (next != SCREEN_BATTLE) release_star_map_layers();
    scr.list_panel_was_open = 0;
    ui.radial_menu_open = false;
}

void install_star_map_screen_hooks()
{
    star_map_hooks.restore_view = restore_star_map_view;
    star_map_hooks.new_game = [] { star_field_generated = false; };
    star_map_hooks.reset_view = reset_star_map_view_at_once;
    star_map_hooks.move_selection_off_planet = move_selection_off_planet;
    star_map_hooks.planet_classes_changed = planet_classes_changed;
    // The planet and fleet name entries (21 and 22) close with the selection they name.
    star_map_hooks.selection_moved = [] {
        if (text_input_active && text_input_purpose >= 20 && text_input_purpose <= 29) text_input_active = 0;
    };
    tutorial_hooks.center_view = center_star_map_view;
}

// Escape clicks the back zone (9) while a close-up, the production panel or a fleet view is open
// (the states in which that zone is offered); otherwise the shell opens the options screen.
bool star_map_escape()
{
    const StarMapUiState& ui = star_map_ui;
    // A panel that is opening counts as open, but one that is closing does not, so Escape then
    // goes on to the shell.
    const bool production_moving =
        production_panel_open || (ui.production_panel_animating && ui.production_panel_opening);
    if (!(ui.planet_close_up || production_moving || ui.fleet_transfer_open || ui.fleet_designs_open ||
          ui.planet_units_open))
        return false;
    // Injected as a click, so Escape takes the same path as the back zone itself. Returning true
    // tells the caller that the key was used.
    injected_zone = 30 + 9;
    return true;
}

void register_star_map_screen()
{
    add_top_bar_reset(reset_star_map_ui_state);
    // The leave handler can put current_screen back to the star map, so a requested change is not
    // certain to happen in the same step. The hooks of install_star_map_screen_hooks are not set
    // here.
    register_screen(SCREEN_STARMAP, {.enter_load = enter_star_map_screen,
                                     .enter_zones = define_star_map_hot_zones,
                                     .enter_update = define_star_map_buttons,
                                     .run = run_star_map_screen,
                                     .leave = leave_star_map_screen,
                                     .render = refresh_star_map_overlays,
                                     .key = handle_star_map_key,
                                     .escape = star_map_escape,
                                     .editor_key = star_map_editor_key});
}
