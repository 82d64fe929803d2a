// The last step of the star map's frame: everything in the scene that depends on the frame is
// updated, then the scene is rendered. Also the star map's 10 ms input step and the deferred
// screen switch.
#include <algorithm>
#include <cmath>

#include "display/ddutil.h"
#include "display/panels.h"
#include "audio/sound.h"
#include "display/render_state.h"
#include "gamestate/designs.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "info/tutorial.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "base/switches.h"
#include "spacebattle/spacewar.h"
#include "starmap/production_models.h"
#include "starmap/scene.h"
#include "starmap/screen.h"

// Counted up by the input step and cleared by step_zoom_ring, which therefore moves the ring at
// most once in three steps.
int view_step_counter = 0;
float ring_phase = 0;
// The divisor last applied to the ring's point sizes, kept so that the next step can undo it.
float ring_scale = 1;
// Set while the designs view is shown and held through the camera flight that follows, so the
// ring's alpha can follow that flight.
bool ring_flash = false;
int route_mark_phase = 0;
// Counted from 0, -1 for none. The frame that lifts the slot sets it back to -1, so a hover has to
// be set again for each frame.
int production_slot_hover = -1;
// The screen that the next apply_pending_screen_switch call requests, or 0 for none.
int screen_switch_next = 0;
PanelSet transfer_panels;
float transfer_panel_angle = 0;
int design_preview_x = 0, design_preview_y = 0;
TLVertex hud_line_queue[2 * HUD_LINE_SEGMENTS];
int hud_line_count = 0;
uint8_t tutorial_map_drawn = 0;

namespace {

// A picture captured for a transition leaves the HUD out unless capture_keeps_hud is set.
bool hud_visible() { return !transition_capture || capture_keeps_hud; }

bool own_planet(int planet) { return planet_in_table(planet) && Bolygok[planet].pTulaj == EN; }

// The done fraction of the head item of a production line, or -1 when the line builds nothing.
float line_done_fraction(int planet, int line)
{
    if (!planet_in_table(planet)) return -1;
    const BolygoTipus& p = Bolygok[planet];
    // Index 0 is the head of the line's queue; a design number of 0 or less means that nothing is
    // being built.
    const int design = p.gyartas.terv[line][0];
    if (design <= 0) return -1;
    const int owner = p.pTulaj;
    if (owner < 1 || owner > 18 || !Tervek[owner] || design > DesignCount[owner]) return -1;
    const int total = Tervek[owner][design].tGyartasIdo;
    // A design without build time counts as done, which also avoids dividing by zero.
    if (total <= 0) return 1;
    // The stored time is what remains: 30 left of 120 gives 0.75.
    return 1 - float(p.gyartas.ido[line]) / float(total);
}

// Sets the line's load request flag and its progress, and leaves both alone when the line builds
// nothing.
void load_line(int line)
{
    const float done = line_done_fraction(AktPlanet, line);
    if (done < 0) return;
    if (line == 0)
        line_model_load_0 = 1, line_progress_0 = done;
    else
        line_model_load_1 = 1, line_progress_1 = done;
}

// Opening runs up to frame 12 and closing goes on from the current frame to 30, so the two share
// one counter. production_panel_open changes when the animation ends, not when it starts, so code
// that needs a moving panel must test production_panel_animating too.
void step_production_panel()
{
    StarMapUiState& ui = star_map_ui;
    if (!ui.production_panel_animating) return;
    if (ui.production_panel_opening) {
        if (++ui.production_panel_frame >= 12) {
            ui.production_panel_frame = 12;
            ui.production_panel_animating = false;
            production_panel_open = 1;
            load_line(0);
            load_line(1);
        }
    } else if (++ui.production_panel_frame >= 30) {
        ui.production_panel_frame = 30;
        ui.production_panel_animating = false;
        production_panel_open = 0;
        // A model is released only if the line still builds something and its model is present.
        if (line_done_fraction(AktPlanet, 0) >= 0 && line_model_present_0) line_model_release_0 = 1;
        if (line_done_fraction(AktPlanet, 1) >= 0 && line_model_present_1) line_model_release_1 = 1;
    }
}

void step_zoom_ring(int alpha)
{
    if (view_step_counter < 3) return;
    view_step_counter = 0;
    ring_phase += 1;
    // Two bright heads run round the ring 20 points apart. At phase 30 the second is 50 - 40 = 10.
    const int s = int(ring_phase) % 40;
    int e = s + 20;
    if (e >= 40) e -= 40;
    // The minus sign makes the root's argument positive, so this relies on perspective_scale being
    // negative at this eye distance.
    const float k = std::sqrt(-perspective_scale(0.3f, 600 - StarmapZoom));
    const uint32_t rgb = StarmapMode == 1 ? 0x002080ffu : 0x00ffff00u;
    // The argument is inverted here: 255 gives a colour alpha of 0, and 0 gives the full 255.
    const uint32_t a = uint32_t(std::clamp(255 - alpha, 0, 255));
    for (int i = 0; i < ZOOM_RING_POINTS; ++i) {
        ParticlePoint& p = zoom_ring_points[i];
        // Undoes the previous division, so that the size of 2 and the fading by 0.2 down to about
        // 0.5 work on unscaled sizes; without it the zoom correction would pile up.
        p.size = ring_scale * p.size;
        if (i == s || i == e)
            p.size = 2;
        else if (p.size > 0.5f)
            p.size -= 0.2f;
        p.colour = a << 24 | rgb;
        p.size = p.size / k;
    }
    ring_scale = k;
}

// Halves the remaining way on each call, so the flight starts fast and settles softly. A start
// value of 8 gives nine calls, as the flight ends when the counter drops below 0. The view is not
// set to the exact target at the end.
void step_camera_flight()
{
    StarMapUiState& ui = star_map_ui;
    if (!ui.view_flight_active) return;
    StarmapZoom += (ui.view_target_zoom - StarmapZoom) / 2;
    StarmapXStart += (ui.view_target_x - StarmapXStart) / 2;
    StarmapYStart += (ui.view_target_y - StarmapYStart) / 2;
    StarmapRotate += (ui.view_target_rotate - StarmapRotate) / 2;
    StarmapPitch += (ui.view_target_pitch - StarmapPitch) / 2;
    if (--ui.view_flight_steps < 0) {
        ui.view_flight_active = false;
        // The flight held the transition flag; the clock is resynchronised before the flag is
        // cleared.
        resync_game_clock();
        screen_transition_active = 0;
    }
}

void draw_transfer_panels()
{
    static const float boxes[6][4] = {{28, 27, 273, 334}, {338, 27, 273, 334}, {30, 29, 269, 17},
                                      {30, 342, 269, 17}, {340, 29, 269, 17},  {340, 342, 269, 17}};
    auto panel = [](int n, float x, float y, float w, float h) {
        const float b = transfer_panels.brightness[n];
        draw_ui_panel(n, transfer_panels, x, y, w, h, 0, 54 * b, 90 * b, 100, 0, 60 * b, 110 * b, 70, 0, 0.005f,
                      0.005f);
    };
    for (int n = 0; n < 6; ++n) panel(n, boxes[n][0], boxes[n][1], boxes[n][2], boxes[n][3]);
    panel(6, 306, 29, 28, 333);
    const int rows = transfer_row_count;
    int size = 331, offset = 0;
    if (rows > 8) {
        // The thumb shrinks with the row count: 20 rows give a size of 132, and list_scroll 6 an
        // offset of 199 * 6 / 12 = 99.
        size = 2648 / rows;
        offset = (331 - size) * list_scroll / (rows - 8);
    }
    // An odd row count can scroll one past rows - 8. With 9 rows at scroll 2, size 294 and offset
    // 74 overrun the track by 37; taking 18 from each leaves 276 and 56, within a pixel of the
    // end.
    if (size + offset > 331) {
        const int excess = size + offset - 331;
        size -= excess / 2;
        offset -= excess / 2;
    }
    panel(6, 310, float(34 + offset), 20, float(size - 8));
}

} // namespace

// Gives the model index of a design, or -1 after logging when the design does not exist or its
// hull is outside the space base range. Callers must test for -1 before indexing space_base_boxes.
int space_base_model_kind(int owner, int design)
{
    if (owner < 1 || owner > 18 || !Tervek[owner] || design < 1 || design > DesignCount[owner]) {
        log_print(5, "star map: space base design %d of empire %d not found", design, owner);
        return -1;
    }
    // Space base hulls are numbered from 77 on, so hull 77 is kind 0.
    const int kind = Tervek[owner][design].tAlapTalalmany - 77;
    if (kind < 0 || kind >= SPACE_BASE_KINDS) {
        log_print(5, "star map: design %d of empire %d is not a space base (hull %d)", design, owner,
                  Tervek[owner][design].tAlapTalalmany);
        return -1;
    }
    return kind;
}

void place_space_base_models()
{
    // Everything is hidden and disabled first, so each early return below leaves no base or zone
    // of the last frame behind.
    for (int slot = 0; slot < SPACE_BASE_SLOTS; ++slot) {
        disable_mouse_zone(101 + slot);
        for (BoxHandle& b : space_base_boxes[slot]) hide_box(b);
    }
    if (StarmapMode != 1 || !star_map_ui.planet_close_up || !own_planet(AktPlanet)) return;
    const BolygoTipus& p = Bolygok[AktPlanet];
    // The stored count is cut to the number of slots, as it indexes the boxes and the mouse zones.
    const int n = std::clamp(p.pSpBaseHany, 0, SPACE_BASE_SLOTS);
    float f = 2;
    // Between zoom 580 and 600 the factor falls from 2 to 1: the circle shrinks from 300 to 150
    // while the transparency t goes from 1 to 0, so the bases close in as they appear.
    if (StarmapZoom > 580) f = (600 - StarmapZoom) / 20 + 1;
    const float t = std::clamp(f - 1, 0.0f, 1.0f);
    for (int k = 0; k < n; ++k) {
        // The planet's base list starts at 1, the slots at 0.
        const int design = p.pSpBase[k + 1];
        const int m = space_base_model_kind(p.pTulaj, design);
        // A skipped base leaves its gap in the circle, because the angles below are spaced by the
        // full count n.
        if (m < 0) continue;
        const BoxHandle& box = space_base_boxes[k][m];
        set_box_transparency(box, t);
        show_box(box);
        // Spreads the bases evenly, a quarter turn apart for four. light_clock turns the circle
        // slowly, and t adds up to a tenth of a turn during the approach.
        const float phi = (float(k) / float(n) + light_clock / 4 + t / 10) * 6.283f;
        set_box_position(box, 150 * f * std::cos(phi) - 75, 150 * f * std::sin(phi) - 180, -700);
        add_box_rotation(box, 0, 0.01f, 0);
        if (StarmapZoom > 580) {
            Vector3 s;
            project_to_screen(Vector3{150 * f * std::cos(phi) - 75, 150 * f * std::sin(phi) - 180, -700}, s);
            // The projection gives display pixels while mouse zones use the 640 by 480 layout, so
            // the point is scaled back before an 80 by 80 zone is centred on it.
            const int x = int(s.x * 639 / float(display_width - 1)), y = int(s.y * 479 / float(display_height - 1));
            define_mouse_zone(101 + k, 0, x - 40, y - 40, 80, 80, Tervek[p.pTulaj][design].tNev, 0, 0);
            enable_mouse_zone(101 + k);
        }
    }
}

void draw_star_map_view()
{
    StarMapUiState& ui = star_map_ui;
    // 1. Models of the list views.
    refresh_transfer_model_list();
    prepare_item_models();
    draw_unit_view_panels();
    place_transfer_models();
    // 2-3. Production panel.
    step_production_panel();
    if (!hud_visible()) {
        // Frame 0 stands for a hidden panel, so a capture without the HUD also drops the panel's
        // current frame.
        ui.production_panel_frame = 0;
        hide_box(production_panel_box);
    } else if (ui.production_panel_frame != 0) {
        show_box(production_panel_box);
        set_box_frame(production_panel_box, float(ui.production_panel_frame));
    } else {
        hide_box(production_panel_box);
    }
    // State 2 runs the camera button back to frame 0 further down.
    if (mouse_released) ui.camera_button_state = 2;
    // 4. Zoom ring alpha.
    int alpha = 255;
    // Falls from 255 at the return zoom to 0 at 600, slowly at first: half way it is 191. The test
    // for a return zoom below 600 keeps the divisor from being zero.
    if (ui.planet_close_up && StarmapZoom > ui.close_up_return_zoom && ui.close_up_return_zoom < 600) {
        const float z0 = ui.close_up_return_zoom;
        const float q = (StarmapZoom - z0) / (600 - z0);
        alpha = int(255 - q * q * 255);
    }
    if (ring_flash) {
        // Rises as the flight's steps run out, from 41 with 8 left to 225 with none; once the
        // flight is over the flash ends.
        if (ui.view_flight_active)
            alpha = 225 - 23 * ui.view_flight_steps;
        else
            ring_flash = false;
    }
    if (ui.fleet_designs_open && fleet_designs_shown) {
        // Comes last so that the designs view overrides both values above.
        alpha = 64;
        ring_flash = true;
    }
    // 5.
    step_zoom_ring(alpha);
    // 6. Camera request.
    camera_focus[0] = 0, camera_focus[1] = StarmapXStart, camera_focus[2] = -StarmapYStart;
    // The eye distance shrinks to 0 at zoom 600. The camera flight is stepped later in this
    // function, so its new view reaches the camera in the next frame.
    camera_eye[0] = 0, camera_eye[1] = 0, camera_eye[2] = 600 - StarmapZoom;
    camera_angles[0] = StarmapRotate, camera_angles[1] = StarmapPitch, camera_angles[2] = 1.57075f;
    // The view's centre is at 320, 250 of the 640 by 480 layout, scaled to the display.
    screen_center_x = float(display_width - 1) * 320 / 639;
    screen_center_y = float(display_height - 1) * 250 / 479;
    near_distance = 0.4f;
    // 7. Planet spins.
    const int planets = std::clamp(HanyBolygo, 0, MAX_PLANETS);
    const float c = planet_spin_clock;
    for (int i = 1; i <= planets; ++i) {
        const float r = planet_orbits[i - 1].spin_rate;
        // Rotations are set from the clock and not added up, so the frame rate does not change the
        // spin. Planets count from 1, their boxes and orbits from 0.
        set_box_rotation(planet_boxes[i - 1], 0, 0, 6 * c * r);
        set_box_rotation(planet_cloud_boxes_a[i - 1], -2 * c * r, 5, 0);
        set_box_rotation(planet_cloud_boxes_b[i - 1], 3 * c * r, 0, 0);
    }
    // 8. Control panel button.
    if (ui.camera_button_state == 1) ui.camera_button_frame = std::min(ui.camera_button_frame + 5, 10.0f);
    if (ui.camera_button_state == 2) ui.camera_button_frame = std::max(ui.camera_button_frame - 5, 0.0f);
    BoxHandle button;
    if (get_sub_handle(control_panel_box, button, ui.camera_button_box)) set_box_frame(button, ui.camera_button_frame);
    // 9. Route marks (the list stays empty; its blink keeps its phase).
    route_mark_phase = (route_mark_phase + 1) % 10;
    ParticleList& marks = effect_lists[EFFECT_ROUTE_MARKS];
    for (int j = 0; marks.points && j < marks.count; ++j) {
        ParticlePoint& p = marks.points[j];
        if (j % 10 == route_mark_phase)
            p.size = 2.5f;
        else if (p.size > 1.2f)
            p.size -= 0.3f;
    }
    // 10. Additive sprites without depth writes.
    for (int k = 0; k <= 6; ++k) effect_lists[k].blend = 100.0f;
    for (ParticleList& list : star_glow_lists) list.blend = 100.0f;
    // 11.
    if (!hud_visible()) hide_box(control_panel_box);
    // 12. Transfer panels.
    if (ui.fleet_transfer_open && transfer_models_listed && hud_visible()) draw_transfer_panels();
    // 13.
    orbit_star_map_lights();
    // 14. The ring follows the selected fleet.
    if (StarmapMode == 2 && AktFleet >= 1 && AktFleet <= FleetCount)
        for (ParticlePoint& p : zoom_ring_points) p.y += Flottak[AktFleet].fX, p.z += Flottak[AktFleet].fY;
    // 15.
    step_camera_flight();
    // 16.
    prepare_production_model();
    twinkle_star_field();
    pulse_planet_markers();
    // 17. Cloud shells only in the close-up.
    for (int i = 1; i <= planets; ++i) {
        // All shells are hidden first, since the planet shown last frame may not be the current
        // one.
        hide_box(planet_cloud_boxes_a[i - 1]);
        hide_box(planet_cloud_boxes_b[i - 1]);
    }
    if (ui.planet_close_up && planet_in_table(AktPlanet)) {
        show_box(planet_cloud_boxes_a[AktPlanet - 1]);
        show_box(planet_cloud_boxes_b[AktPlanet - 1]);
    }
    // 18. A hovered production slot is lifted for this render.
    const int hover = production_slot_hover;
    // Hover numbers run in pairs and each pair starts a group of four boxes: 0 and 1 stay, 2 and 3
    // become 4 and 5.
    const int lifted = hover >= 0 ? 4 * (hover / 2) + hover % 2 : -1;
    if (lifted >= 0 && lifted < PRODUCTION_SLOTS) move_box(production_slot_boxes[lifted], 0, 0, -40);
    // 19.
    place_selection_markers();
    // 20. The design preview model.
    if (design_preview_shown) {
        // The turn is set outright before the tilt is applied to it, so the tilt does not add up
        // over the frames.
        set_box_rotation(design_preview_box, 0, 0, transfer_panel_angle);
        rotate_box_axis(design_preview_box, Vector3{1, 0, 0}, 1.3f);
        set_box_position(design_preview_box, float(design_preview_x + 150), float(design_preview_y - 150), -600);
    }
    // 21-22.
    place_space_base_models();
    // Draws the boxes, sprites and camera as they stand now; a change made after this call shows
    // in the next frame at the earliest.
    render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
    // 23. The HUD's queued lines.
    if (hud_line_count > 0) draw_line_list(hud_line_queue, std::min(hud_line_count, HUD_LINE_SEGMENTS), 0, 0);
    // Cleared whether or not anything was drawn, so lines have to be queued again for each frame.
    // The draw above is capped at the queue's size.
    hud_line_count = 0;
    // 24.
    if (lifted >= 0 && lifted < PRODUCTION_SLOTS) {
        // Takes the lift back by the same amount, otherwise the box would drift further with each
        // hovered frame.
        move_box(production_slot_boxes[lifted], 0, 0, 40);
        production_slot_hover = -1;
    }
    // 25.
    tutorial_map_drawn = 1;
}

// Runs once per input step, not per drawn frame, so the clocks it advances keep their pace
// whatever the frame rate. Drawing just reads them.
void update_star_map_frame()
{
    if (current_screen != 2) return;
    StarMapUiState& ui = star_map_ui;
    ++view_step_counter;
    // Clouds and effects stand still while a screen is being entered or left.
    if (!screen_entering && !screen_change_pending) {
        drift_nebula_clouds();
        update_star_map_effects();
    }
    if (input_step_counter % 10 == 0) step_star_map_speech_cooldowns();
    // The shared panel set and the preview's angle advance only while one of the list views is on
    // show.
    if ((ui.fleet_designs_open && fleet_designs_shown) ||
        (ui.fleet_transfer_open && transfer_models_listed && hud_visible()) || ui.planet_units_open) {
        step_panel_set(transfer_panels);
        transfer_panel_angle += 0.01f;
    }
    step_panel_set(star_map_panel_set);
    planet_spin_clock += 0.00666667f;
    light_clock += 0.0002f;
    star_map_ticks += 1;
    // Closes the panel when the view leaves the planet mode or the planet is no longer the
    // player's. A panel still opening is included, as production_panel_open is not set until the
    // end.
    if ((production_panel_open || (ui.production_panel_animating && ui.production_panel_opening)) &&
        (StarmapMode != 1 || (!own_planet(AktPlanet) && !cheat_mode)))
        start_production_panel_closing();
    // A battle at the planet ends an open transfer. If a view was saved, the camera flies back to
    // it; the cleanup follows in either case.
    if (ui.fleet_transfer_open && fleet_transfer_shown && planet_in_table(AktPlanet) &&
        Bolygok[AktPlanet].pHarcbanAll) {
        if (ui.saved_view_valid) {
            ui.view_target_x = ui.saved_view_x, ui.view_target_y = ui.saved_view_y;
            ui.view_target_zoom = ui.saved_view_zoom, ui.view_target_rotate = ui.saved_view_rotate;
            ui.view_target_pitch = ui.saved_view_pitch;
            ui.view_flight_active = true;
            ui.view_flight_steps = 8;
            // Used up here, so the same saved view cannot start a second flight.
            ui.saved_view_valid = false;
            // Stays set until step_camera_flight has finished the way back.
            screen_transition_active = 1;
            play_cue(5);
        }
        cleanup_after_fleet_transfer();
    }
    // Clears a transition flag that no running animation accounts for any more, with the same
    // clock resync that ends a flight.
    if (screen_transition_active && !star_map_entering && !ui.view_flight_active && !ui.production_panel_animating &&
        !ui.close_up_animating) {
        resync_game_clock();
        screen_transition_active = 0;
    }
    // The menu's scale moves by 1 per step, so growing from 0 to 50 or shrinking back takes 50
    // steps.
    if (ui.radial_menu_step == 1) ui.radial_menu_scale = std::min(ui.radial_menu_scale + 1, 50.0f);
    if (ui.radial_menu_step == 2) ui.radial_menu_scale = std::max(ui.radial_menu_scale - 1, 0.0f);
    if (notice_fade > 0) --notice_fade;
}

// A switch passes through stages: deferred_screen waits for the animations and open views to
// finish, then moves to screen_switch_next, which the following call turns into requested_screen.
// A screen asked for from the battle enters at the deferred stage.
void apply_pending_screen_switch()
{
    if (current_screen != 2) return;
    StarMapUiState& ui = star_map_ui;
    // A battle the player has entered is left for good only through its end.
    if (battle_screen_open) {
        requested_screen = 11;
        // The waiting requests are dropped too, or one of them would still switch the screen after
        // the battle.
        screen_switch_next = 0;
        ui.deferred_screen = 0;
        battle_exit_screen = 0;
        return;
    }
    // Taken before the animation test, so a switch set directly is not held back by open views.
    if (screen_switch_next != 0) {
        requested_screen = screen_switch_next;
        screen_switch_next = 0;
    }
    const bool animating = ui.view_flight_active || ui.fleet_designs_open || ui.fleet_transfer_open ||
                           production_panel_open || ui.production_panel_animating;
    // The screen asked for from the battle, reached through the star map.
    if (battle_exit_screen != 0 && !animating) {
        ui.deferred_screen = battle_exit_screen;
        battle_exit_screen = 0;
    }
    if (ui.deferred_screen != 0 && !animating) {
        screen_switch_next = ui.deferred_screen;
        ui.deferred_screen = 0;
    }
}

// The options screen hands a return to the space battle over to the star map this way.
void set_star_map_pending_switch(int screen) { screen_switch_next = screen; }

// Replaces the line models with ones at the current progress: a model present is released first,
// then a load is requested. A line that has run empty is released and not loaded again.
void update_planet_progress_bars()
{
    if (!production_panel_open) return;
    if (line_model_present_0) line_model_release_0 = 1;
    if (line_model_present_1) line_model_release_1 = 1;
    load_line(0);
    load_line(1);
}

// Clears the held zoom, rotate and pitch inputs and the zoom pulses, so none of them goes on
// moving the view. The view itself, its flight and the panels' state are left as they are.
void reset_star_map_ui_state()
{
    StarMapUiState& ui = star_map_ui;
    ui.zoom_in_held = ui.zoom_out_held = false;
    ui.zoom_in_pulses = 0;
    ui.zoom_out_pulses = 0;
    ui.rotate_plus_held = ui.rotate_minus_held = false;
    ui.pitch_plus_held = false;
    ui.pitch_minus_held = 0;
}
