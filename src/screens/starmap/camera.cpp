// The star map camera: its zones, the keys, the held controls, edge scrolling and the view
// placements (fit, reset, centre).
#include "starmap/screen.h"

#include "audio/sound.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "shell/topbar.h"
#include "starmap/starmap.h"

#include <cmath>
#include <cstring>

// Turns keys, held on-screen buttons and the mouse at the screen edge into changes of the star map
// view. Keys and camera zones mostly set held flags and pulse counters in the shared UI state;
// step_star_map_camera_controls then turns these into zoom, rotation and pitch, a small step per
// call. Fitting, resetting and minimap clicks instead fill a target view and mark a flight towards
// it as active. The key handler also moves the planet or fleet selection, and sends its orders and
// edits as commands rather than writing the planet records.
float star_map_fit_zoom = 0;

namespace {

StarMapUiState& ui = star_map_ui;
StarMapScreenState& scr = star_map_screen;

constexpr int VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
constexpr int VK_ADD = 0x6B, VK_SUBTRACT = 0x6D;
constexpr int COLONISE_BLOCKING_INFO = -8340;

bool planet_valid(int planet) { return planet >= 1 && planet <= HanyBolygo; }

// A fiftieth of the distance to 640, so zooming slows as the value grows: 12.76 at zoom 2, 1.2 at
// 580. It is not zero at either end of the range, which is why callers clamp to 2..580.
float zoom_step() { return (640 - StarmapZoom) / 10 / 5; }

float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Values past the limit land just inside it, at 299.9, so a centre picked on the minimap stays
// within the bounds that scroll_by enforces. Exactly 300 passes unchanged.
float clamp_minimap(float v) { return v > 300 ? 299.9f : (v < -300 ? -299.9f : v); }

void press_camera_button(int button)
{
    ui.camera_button_box = button;
    ui.camera_button_state = 1;
    ui.camera_button_frame = 0;
}

// A bounding box of the planets the local empire knows, from the given start values.
struct Bounds {
    float min_x, max_x, min_y, max_y;
    // Stays false when no planet qualifies. The box is then still inside out (min = start, max =
    // -start), so callers test this before using it.
    bool any = false;
};
Bounds known_planet_bounds(float start)
{
    // Starts inside out so that the first planet found sets all four sides; this needs coordinates
    // within -start..start.
    Bounds b{start, -start, start, -start};
    for (int p = 1; p <= HanyBolygo; ++p) {
        const BolygoTipus& r = Bolygok[p];
        // A planet counts once it is explored or owned. empire_ok comes first because EN indexes
        // pFelderites.
        if (!(empire_ok(EN) && (r.pFelderites[EN] > 0 || r.pTulaj == EN))) continue;
        b.any = true;
        if (r.px > b.max_x) b.max_x = r.px;
        if (r.px < b.min_x) b.min_x = r.px;
        if (r.py > b.max_y) b.max_y = r.py;
        if (r.py < b.min_y) b.min_y = r.py;
    }
    return b;
}

// The zoom at which the box fills the view, before its final divisor.
float bounds_zoom(const Bounds& b)
{
    // Whole-number arithmetic: a box 320 wide gives 160 * 600 / 320 = 300, which is 300 short of
    // 600; a box 240 high gives the same. Up to 640 by 480 a larger box means a smaller zoom, so
    // the smaller of the two values is the one that fits both axes.
    int ex = static_cast<int>(b.max_x - b.min_x), ey = static_cast<int>(b.max_y - b.min_y);
    int zx = std::abs(static_cast<int>((std::abs(ex) / 2) * 600 / 320 - 600));
    int zy = std::abs(static_cast<int>((std::abs(ey) / 2) * 600 / 240 - 600));
    return static_cast<float>(zx < zy ? zx : zy);
}

void aim_at_bounds(const Bounds& b)
{
    ui.view_target_x = (b.min_x + b.max_x) / 2;
    // The view's y runs against planet y, hence the minus; x keeps its sign.
    ui.view_target_y = -(b.min_y + b.max_y) / 2;
}

// One move of the view centre by d steps along (dx, dy), shortened until it stays on the map.
void scroll_by(float s, float dx, float dy, int d)
{
    // Each try starts again from this saved position with d one nearer to zero: 6, 5, 4 and so on.
    // At 0 the old position is restored and the loop ends, even if that position is itself off the
    // map.
    const float x0 = StarmapXStart, y0 = StarmapYStart;
    for (;;) {
        StarmapXStart = x0 - s * dx * d;
        StarmapYStart = y0 - s * dy * d;
        if (std::fabs(StarmapXStart) <= 300 && std::fabs(StarmapYStart) <= 300) return;
        StarmapXStart = x0;
        StarmapYStart = y0;
        if (d == 0) return;
        d += d > 0 ? -1 : 1;
    }
}

void step_planet_selection(bool forward)
{
    const int count = HanyBolygo;
    bool own_any = false;
    for (int p = 1; p <= count; ++p) own_any |= Bolygok[p].pTulaj == EN;
    if (count < 1 || (!own_any && !shift_down)) return;
    // An open close-up holds its planet's glow at 0 and the real value in close_up_planet_glow. It
    // must go back before AktPlanet changes, or the old planet would stay at 0 and its value be
    // overwritten below.
    if (ui.planet_close_up) planet_glow(AktPlanet) = ui.close_up_planet_glow;
    int p = planet_valid(AktPlanet) ? AktPlanet : 1;
    for (int i = 0; i < count; ++i) {
        // Wraps within 1..count. With 5 planets, forward from 5 gives 10 % 5 + 1 = 1 and backward
        // from 1 gives 4 % 5 + 1 = 5. After count steps the search is back at its start, so
        // without a match the selection stays.
        p = forward ? (count + p) % count + 1 : (count + p - 2) % count + 1;
        // Shift widens the search to planets of any owner; they must still be explored unless
        // cheat mode is on.
        bool owner_ok = shift_down || Bolygok[p].pTulaj == EN;
        bool explored = cheat_mode || (empire_ok(EN) && Bolygok[p].pFelderites[EN] > 0);
        if (owner_ok && explored) {
            AktPlanet = p;
            break;
        }
    }
    if (ui.planet_close_up) {
        ui.close_up_planet_glow = planet_glow(AktPlanet);
        planet_glow(AktPlanet) = 0;
    }
    StarmapMode = 1;
    update_planet_progress_bars();
    start_view_flight(Bolygok[AktPlanet].px, Bolygok[AktPlanet].py, 8);
    forget_planet_lists();
    reset_top_bar_state();
}

void step_fleet_selection(bool forward)
{
    const int count = FleetCount;
    bool own_any = false;
    for (int f = 1; f <= count; ++f) own_any |= fleet_in_use(f) && Flottak[f].fTulaj == EN;
    // The search below takes f as the loop leaves it, so at least one own fleet must exist. With a
    // single one selected, the loop comes round to it again.
    if (!own_any) return;
    int f = AktFleet >= 1 && AktFleet <= count ? AktFleet : 1;
    for (int i = 0; i < count; ++i) {
        f = forward ? (count + f) % count + 1 : (count + f - 2) % count + 1;
        if (fleet_in_use(f) && Flottak[f].fTulaj == EN) break;
    }
    AktFleet = f;
    StarmapMode = 2;
    start_view_flight(Flottak[f].fX, Flottak[f].fY, 8);
    reset_top_bar_state();
}

// Home in cheat mode: the current planet's production goes to the own planets with empty lines.
void copy_production_to_own_planets()
{
    if (!planet_valid(AktPlanet) || Bolygok[AktPlanet].pTulaj != EN) return;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (p == AktPlanet || Bolygok[p].pTulaj != EN) continue;
        const BolygoGyartasTipus& own = Bolygok[p].gyartas;
        // An entry at the head of either line is enough to leave the planet alone.
        if (own.terv[0][0] != 0 || own.terv[1][0] != 0) continue;
        BolygoGyartasTipus copy = Bolygok[AktPlanet].gyartas;
        // The source's lines may be partly built, so each copied line gets its design's full
        // production time again.
        for (int line = 0; line < 2; ++line)
            if (const TervTipus* d = copy.terv[line][0] ? design_record(EN, copy.terv[line][0]) : nullptr)
                copy.ido[line] = d->tGyartasIdo;
        // The source may redirect to the very planet that receives the copy; a planet must not
        // redirect to itself.
        if (copy.redirect_planet == p) copy.redirect_planet = 0;
        int32_t planet = p;
        Multi_Send(CMD_PRODUCTION_BLOCK, EN, {cmd_field(planet), cmd_bytes(&copy, sizeof copy)});
    }
}

// Developer and editor changes of shared state: single-player commands, refused in a
// network game before they are sent.
bool single_player_edit(const char* what)
{
    // Callers put this last in their conditions, so a refusal is logged only for an edit that
    // would otherwise have been sent.
    if (!multiplayer_game) return true;
    game_log("Star map: %s refused in a network game", what);
    return false;
}

// Only a move carries the offsets; for other types dx and dy are ignored and callers pass 0.
void send_planet_edit(int type, int dx, int dy)
{
    int32_t planet = AktPlanet, x = dx, y = dy;
    if (type == CMD_MOVE_PLANET)
        Multi_Send(type, EN, {cmd_field(planet), cmd_field(x), cmd_field(y)});
    else
        Multi_Send(type, EN, {cmd_field(planet)});
}

} // namespace

void step_star_map_camera_controls()
{
    // Pulses zoom for a counted number of calls without a held key. Zooming in wins if both
    // counters run, yet both count down.
    if (ui.zoom_in_pulses != 0) {
        StarmapZoom = clamp(StarmapZoom + zoom_step(), 2, 580);
    } else if (ui.zoom_out_pulses != 0) {
        StarmapZoom = clamp(StarmapZoom - zoom_step(), 2, 580);
    }
    if (ui.zoom_in_pulses != 0) --ui.zoom_in_pulses;
    if (ui.zoom_out_pulses != 0) --ui.zoom_out_pulses;
    if (ui.zoom_in_held)
        StarmapZoom = clamp(StarmapZoom + zoom_step(), 2, 580);
    else if (ui.zoom_out_held)
        StarmapZoom = clamp(StarmapZoom - zoom_step(), 2, 580);

    bool turned = true;
    if (ui.rotate_minus_held)
        StarmapRotate -= 0.02f;
    else if (ui.rotate_plus_held)
        StarmapRotate += 0.02f;
    else
        turned = false;
    // A call turns by 0.02 at most, so one added turn is enough to lift a negative angle before
    // fmod, which would keep the sign.
    if (turned) {
        if (StarmapRotate < 0) StarmapRotate += STARMAP_TURN;
        StarmapRotate = std::fmod(StarmapRotate, STARMAP_TURN);
    }

    constexpr float tilt = 0.00628318f;
    // With both directions held, plus wins, unlike rotation, where minus wins.
    if (ui.pitch_minus_held)
        StarmapPitch += ui.pitch_plus_held ? tilt : -tilt;
    else if (ui.pitch_plus_held)
        StarmapPitch += tilt;
    if (ui.pitch_minus_held || ui.pitch_plus_held)
        StarmapPitch = clamp(StarmapPitch, STARMAP_PITCH_DOWN, STARMAP_PITCH_UP);
}

void edge_scroll_target(int x, int y, int& tx, int& ty)
{
    tx = ty = 0;
    const bool side = x <= 0 || x >= 636, rim = y <= 0 || y >= 474;
    // On the left and right edges the vertical pull fades over the 70 pixels next to a corner: y =
    // 0 gives -30, y = 35 gives -15, y = 70 gives 0. The next three lines do the same for the
    // other corners.
    if (side && y <= 70) ty = (30 * y - 2100) / 70;
    if (side && y >= 410) ty = (30 * y - 12300) / 70;
    if (rim && x <= 70) tx = (30 * x - 2100) / 70;
    if (rim && x >= 570) tx = (30 * x - 17100) / 70;
    if (x <= 0) tx = -30;
    if (x >= 636) tx = 30;
    if (y <= 0) ty = -30;
    if (y >= 474) ty = 30;
    if (tx != 0 || ty != 0) {
        tx = static_cast<int>(tx * 30 / std::sqrt(float(tx * tx + ty * ty)));
        ty = static_cast<int>(ty * 30 / std::sqrt(float(tx * tx + ty * ty)));
    }
}

void scroll_star_map_at_edges()
{
    if (current_screen != SCREEN_STARMAP || ui.planet_close_up || ui.saved_view_valid || screen_change_pending ||
        screen_entering)
        return;
    int tx = 0, ty = 0;
    // A pressed button leaves the target at 0, so a running scroll slows down instead of stopping
    // dead.
    if (!mouse_button_down) edge_scroll_target(mouse_x, mouse_y, tx, ty);
    // Speeds follow their targets by 5 per call. A target between two steps makes the speed swing
    // around it, 20 and 25 for a target of 21.
    for (auto [target, v] : {std::pair<int, int*>{tx, &scr.scroll_vx}, {ty, &scr.scroll_vy}}) {
        if (target > *v) *v += 5;
        if (target < *v) *v -= 5;
    }
    if (scr.scroll_vx == 0 && scr.scroll_vy == 0) return;
    // Scrolling gets finer as the zoom value rises: factor 0.85 near zoom 0, 0.425 at 300.
    const float s = (600 - StarmapZoom) / 600 * 0.85f, turn = StarmapRotate;
    // The two moves run along the screen axes turned by the map's rotation. Shortening them
    // separately lets the view slide along a map border that blocks only one of them.
    scroll_by(s, std::cos(turn), std::sin(turn), scr.scroll_vx / 5);
    scroll_by(s, -std::sin(turn), std::cos(turn), scr.scroll_vy / 5);
}

void fit_star_map_to_known_planets()
{
    ui.view_target_rotate = 0;
    ui.view_target_pitch = STARMAP_PITCH_DOWN;
    Bounds b = known_planet_bounds(1000);
    if (b.any) {
        ui.view_flight_steps = 8;
        ui.view_flight_active = true;
        aim_at_bounds(b);
        ui.view_target_zoom = bounds_zoom(b) / 1.7f;
    }
    // Without a known planet no flight starts, and this records whatever target zoom was there
    // before.
    star_map_fit_zoom = ui.view_target_zoom;
}

void reset_star_map_view()
{
    // Only sets targets; the caller starts the flight or copies them. With no known planet the
    // zoom stays as it is and the target centre is untouched.
    ui.view_target_zoom = StarmapZoom;
    ui.view_target_rotate = 0;
    ui.view_target_pitch = -0.95f;
    Bounds b = known_planet_bounds(300);
    if (b.any) {
        aim_at_bounds(b);
        ui.view_target_zoom = bounds_zoom(b) / 1.5f;
        star_map_fit_zoom = ui.view_target_zoom;
    }
}

void reset_star_map_view_at_once()
{
    reset_star_map_view();
    // Nothing of the last game's camera: no flight under way and no focus to return to.
    ui.view_flight_active = false;
    ui.saved_view_valid = false;
    StarmapXStart = ui.view_target_x;
    StarmapYStart = ui.view_target_y;
    StarmapZoom = ui.view_target_zoom;
    StarmapRotate = ui.view_target_rotate;
    StarmapPitch = ui.view_target_pitch;
    ui.saved_view_x = StarmapXStart;
    ui.saved_view_y = StarmapYStart;
    ui.saved_view_zoom = StarmapZoom;
    ui.saved_view_rotate = StarmapRotate;
    ui.saved_view_pitch = StarmapPitch;
}

void center_star_map_view(float x, float y) { start_view_flight(x, y, 8); }

void run_star_map_camera_zone(int zone)
{
    const bool release = mouse_released;
    if (!release && zone <= 6) {
        // Maps the zone number to the box of its button: zone 1 lights box 4, zone 6 box 3. A
        // release skips this, so it does not restart the press animation.
        static const int buttons[7] = {0, 4, 5, 2, 1, 0, 3};
        press_camera_button(buttons[zone]);
    }
    switch (zone) {
    case 1:
        if (mouse_pressed) {
            play_cue(0);
            fit_star_map_to_known_planets();
        }
        break;
    case 4:
        if (mouse_pressed) {
            play_cue(0);
            ui.view_flight_steps = 8;
            ui.view_flight_active = true;
            reset_star_map_view();
        }
        break;
    case 2:
    case 3:
        if (mouse_pressed) play_cue(0);
        // Both flags are written together, so a release, or a change to the other zone, clears the
        // opposite direction too.
        ui.rotate_plus_held = !release && zone == 2;
        ui.rotate_minus_held = !release && zone == 3;
        keep_zone = 1;
        break;
    case 5:
        if (mouse_pressed) play_cue(0);
        // One button serves both directions, left mouse for in and right for out; zone 6 splits
        // pitch the same way.
        ui.zoom_in_held = !release && mouse_left_down;
        ui.zoom_out_held = !release && mouse_right_down;
        keep_zone = 1;
        break;
    case 6:
        if (mouse_pressed) play_cue(0);
        ui.pitch_minus_held = !release && mouse_left_down;
        ui.pitch_plus_held = !release && mouse_right_down;
        keep_zone = 1;
        break;
    case 7:
        if (release) break;
        if (mouse_pressed) play_cue(0);
        // The minimap box starts at (274, 388) and is 92 by 65 pixels. Its left edge gives (0 -
        // 0.5) * -600 = 300, its middle at x = 320 gives 0 and its right edge -300.
        ui.view_target_x = clamp_minimap(((mouse_x - 274) / 92.0f - 0.5f) * -600);
        ui.view_target_y = clamp_minimap(((mouse_y - 388) / 65.0f - 0.5f) * -600);
        // Taking the current zoom and angles as targets makes the flight move the centre alone.
        ui.view_target_zoom = StarmapZoom;
        ui.view_target_rotate = StarmapRotate;
        ui.view_target_pitch = StarmapPitch;
        ui.view_flight_steps = 4;
        ui.view_flight_active = true;
        keep_zone = 1;
        break;
    default: break;
    }
}

void handle_star_map_key(int code, int character, bool down)
{
    const bool camera_keys = !ui.planet_close_up && !ui.saved_view_valid && !ui.fleet_designs_open;
    const bool arrow = code == VK_LEFT || code == VK_RIGHT || code == VK_UP || code == VK_DOWN;
    if (camera_keys) {
        if (code == VK_ADD) ui.zoom_in_held = down, ui.zoom_in_pulses = 0;
        if (code == VK_SUBTRACT) ui.zoom_out_held = down, ui.zoom_out_pulses = 0;
        if (code == VK_LEFT) ui.rotate_minus_held = down;
        if (code == VK_RIGHT) ui.rotate_plus_held = down;
        if (code == VK_UP) ui.pitch_minus_held = down;
        if (code == VK_DOWN) ui.pitch_plus_held = down;
        // 20 pulses move the zoom about a third of the way to 640, from 300 to roughly 413. A
        // release cuts them short, and a held zoom key suppresses them so the two do not add up.
        if (character == '=' && !ui.zoom_in_held) ui.zoom_in_pulses = down ? 20 : 0;
        if (character == '-' && !ui.zoom_out_held) ui.zoom_out_pulses = down ? 20 : 0;
    }
    if (init_scenedit && arrow && down) {
        // In the scenario editor arrows move the planet, so the camera flags set just above are
        // taken back.
        ui.rotate_minus_held = ui.rotate_plus_held = false;
        ui.pitch_minus_held = 0;
        ui.pitch_plus_held = false;
        if (planet_valid(AktPlanet) && single_player_edit("moving a planet")) {
            // The signs follow the view: x grows to the left, and up is towards smaller planet y.
            int dx = code == VK_LEFT ? 5 : (code == VK_RIGHT ? -5 : 0);
            int dy = code == VK_UP ? -5 : (code == VK_DOWN ? 5 : 0);
            send_planet_edit(CMD_MOVE_PLANET, dx, dy);
        }
    }
    // Releases matter only for the held flags above; what follows acts once per key-down.
    if (!down) return;
    if (arrow) designs_view_arrow_key(code);

    const bool menus_closed =
        !ui.tax_menu_open && !ui.economy_menu_open && !ui.priority_menu_open && !ui.sell_menu_open;
    if ((code == VK_PRIOR || code == VK_NEXT) && menus_closed && !ui.close_up_animating && !ui.fleet_transfer_open &&
        !ui.fleet_designs_open) {
        if (StarmapMode == 2)
            step_fleet_selection(code == VK_NEXT);
        else
            step_planet_selection(code == VK_NEXT);
    }
    if (cheat_mode && code == VK_HOME) copy_production_to_own_planets();
    if (cheat_mode && code == VK_END && planet_valid(AktPlanet) && Bolygok[AktPlanet].pTulaj != 0 &&
        single_player_edit("clearing buildings"))
        send_planet_edit(CMD_CLEAR_BUILDINGS, 0, 0);
    if ((character == 'c' || character == 'C') && StarmapMode == 1 && planet_valid(AktPlanet)) {
        const BolygoTipus& p = Bolygok[AktPlanet];
        // The planet must be unowned, a free colony ship must exist, and neither a fleet found
        // there for EN nor the blocking info may stand in the way.
        if (p.pTulaj == 0 && !colonise_order_pending && empire_ok(EN) && FreeColonyShips[EN] > 0 &&
            !fleet_at_position(EN, AktPlanet) && !planet_has_info(AktPlanet, COLONISE_BLOCKING_INFO)) {
            int32_t planet = AktPlanet, kind = 1;
            Multi_Send(CMD_COLONISE_OR_TERRAFORM, EN, {cmd_field(planet), cmd_field(kind)});
            // Set at once, so that a second key press does not send the order again while this one
            // is pending.
            colonise_order_pending = 1;
        }
    }
    if (cheat_mode && (character == 'l' || character == 'L') && planet_valid(AktPlanet) &&
        Bolygok[AktPlanet].pTulaj != 0 && single_player_edit("adding population"))
        send_planet_edit(CMD_GROW_POPULATION, 0, 0);
}
