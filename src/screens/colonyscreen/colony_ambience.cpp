// The colony screen's input-step work: edge scrolling, the camera keys, the battle music,
// the building menu button's animation, ambient sounds and the selection pulse. The camera
// is this machine's view, never shared state.
#include "colonyscreen/colony_screen.h"

#include "colony/colony_view.h"
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"
#include "platform/crt_random.h"
#include "shell/main.h"
#include "surface/soldier_speech.h"
#include "shell/mouse.h"
#include "base/switches.h"
#include "surfaceview/surface_effects.h"
#include "surfaceview/surface_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Scroll and camera speeds, the step counter and the pulse live here between calls, so each step
// carries on from what the last one left.
ColonyScreenState& cs = colony_screen;

// The first draw passes when its remainder is below the chance, so 4 passes for 0 to 3. The second
// picks a cue from `first` to `last` inclusive, so `last` must not be below `first`.
void random_cue(int chance_in_1000, int first, int last)
{
    if (platform::crt_rand() % 1000 >= chance_in_1000) return;
    const int n = first + platform::crt_rand() % (last - first + 1);
    play_sound_cue(colony_cues[n], false);
}

float limit(float v, float most) { return std::clamp(v, -most, most); }

} // namespace

// At an edge the speed along it ramps up over the last 70 units before a corner: a cursor at (0,
// 35) gives sy = (105 - 210) * 10 / 70 = -15 and sx = -30. The four full-speed lines come last
// because they overwrite the ramp.
void colony_scroll_target(int cx, int cy, int& sx, int& sy)
{
    sx = sy = 0;
    const bool side = cx <= 0 || cx >= 636, top_bottom = cy <= 0 || cy >= 474;
    if (side && cy <= 70) sy = (3 * cy - 210) * 10 / 70;
    if (side && cy >= 410) sy = (3 * cy - 1230) * 10 / 70;
    if (top_bottom && cx <= 70) sx = (3 * cx - 210) * 10 / 70;
    if (top_bottom && cx >= 570) sx = (3 * cx - 1710) * 10 / 70;
    if (cx <= 0) sx = -30;
    if (cx >= 636) sx = 30;
    if (cy <= 0) sy = -30;
    if (cy >= 474) sy = 30;
}

// Speeds start at 0 and move by 5, so they stay multiples of 5. They settle at or just below the
// target: 28 ends at 25, -28 at -30.
int colony_scroll_step(int speed, int target)
{
    if (target - speed >= 5) return speed + 5;
    if (target < speed) return speed - 5;
    return speed;
}

// Turns a screen step into a surface step by the camera's heading. The factor k is 800 - zoom, so
// a larger zoom moves less; at zoom 200 one unit is 0.85.
void move_colony_camera(int dx, int dy)
{
    const float h = colony_camera.heading, k = 600 - colony_camera.zoom + 200;
    if (dx == 0 && dy == 0) return;
    colony_camera.x -= k * (std::cos(h) * dx - std::sin(h) * dy) / 600 * 0.85f;
    colony_camera.y -= k * (std::sin(h) * dx + std::cos(h) * dy) / 600 * 0.85f;
}

void update_colony_scroll()
{
    // Clearing the speeds here keeps an old scroll from resuming when the screen is next ready.
    if (current_screen != SCREEN_COLONY || screen_change_pending || screen_entering) {
        cs.scroll_x = cs.scroll_y = 0;
        return;
    }
    int sx = 0, sy = 0;
    if (!raw_button_down) colony_scroll_target(mouse_x, mouse_y, sx, sy);
    // Scales the direction to length 30, so a corner is no faster than an edge: (-30, -30) becomes
    // (-21, -21).
    if (sx != 0 || sy != 0) {
        const double length = std::sqrt(double(sx) * sx + double(sy) * sy);
        const int ux = sx, uy = sy;
        sx = static_cast<int>(30 * ux / length);
        sy = static_cast<int>(30 * uy / length);
    }
    cs.scroll_x = colony_scroll_step(cs.scroll_x, sx);
    cs.scroll_y = colony_scroll_step(cs.scroll_y, sy);
    if (cs.scroll_x == 0 && cs.scroll_y == 0) return;
    // A pending jump (-1 in both means none) is completed at once, so the scroll starts from its
    // destination and the jump cannot pull the camera back.
    if (surface_view.jump_x != -1.0f || surface_view.jump_y != -1.0f) {
        colony_camera.x = surface_view.jump_x;
        colony_camera.y = surface_view.jump_y;
        surface_view.jump_x = surface_view.jump_y = -1.0f;
    }
    move_colony_camera(cs.scroll_x / 5, cs.scroll_y / 5);
}

void colony_ambience()
{
    const bool shown = current_screen == SCREEN_COLONY;
    const int P = current_planet;
    // 1.
    if (shown) {
        const bool running = planet_in_table(P) && is_ground_battle_running(P);
        // Music changes only when the battle state flips; demo mode skips the music, but the state
        // is still recorded below.
        if (!demo_mode && running != cs.battle_running) {
            if (running)
                play_ground_battle_music(false);
            else
                play_ingame_music(false);
        }
        cs.battle_running = running;
        // Sampled before the countdown drops, so a countdown of 1 still shows its message for this
        // step.
        cs.status_shown = ground_war_message_countdown > 0;
        if (cs.status_shown) --ground_war_message_countdown;
        if (static_cast<int>(cs.frame_counter) % 3 == 0 && surface_view.sun_value != -1.0f)
            surface_view.sun_value = std::max(1.0f, surface_view.sun_value + 40 * surface_view.sun_rate);
    }
    // 2.
    cs.frame_counter += 1;
    const int step = static_cast<int>(cs.frame_counter);
    // 3. Soldiers who spoke may speak again once their cool-down has run out.
    if (step % 10 == 0) age_speech_cooldowns(ground_speech);
    step_surface_view_effects(step);
    // 5. The building menu button.
    if (step % 2 == 0) {
        // While placing, the counter climbs to 39, then the frame swings between 0 and 9.
        // Afterwards the frame falls to -1 first, and only then does the counter run back down.
        if (cs.PlacingBuilding) {
            if (cs.button_counter < 39) ++cs.button_counter;
            if (cs.button_counter >= 39 && step % 6 == 0) {
                cs.button_frame += cs.button_direction;
                if (cs.button_frame > 9) cs.button_frame = 9, cs.button_direction = -1;
                if (cs.button_frame < 0) cs.button_frame = 0, cs.button_direction = 1;
            }
        } else if (cs.button_frame < 0) {
            cs.button_frame = -1;
            cs.button_direction = 1;
            cs.button_counter = std::max(0, cs.button_counter - 1);
        } else if (step % 10 == 0) {
            --cs.button_frame;
        }
    }
    // 6. The camera keys.
    const uint8_t* k = cs.camera_keys;
    // Keys add speed, which is capped, applied and then damped. With a key value of 1, heading
    // would level off near 0.035 without its cap of 0.02.
    cs.heading_speed += 0.0035f * k[1] - 0.0035f * k[0];
    cs.zoom_speed += 1.7f * k[4] - 1.7f * k[5];
    cs.pitch_speed += 0.0025f * k[3] - 0.0025f * k[2];
    cs.heading_speed = limit(cs.heading_speed, 0.02f);
    cs.pitch_speed = limit(cs.pitch_speed, 0.02f);
    cs.zoom_speed = limit(cs.zoom_speed, 17.0f);
    colony_camera.heading += cs.heading_speed;
    colony_camera.pitch += cs.pitch_speed;
    colony_camera.zoom += cs.zoom_speed;
    cs.heading_speed *= 0.9f;
    cs.zoom_speed *= 0.85f;
    cs.pitch_speed *= 0.79f;
    colony_camera.pitch = std::clamp(colony_camera.pitch, COLONY_PITCH_MIN, COLONY_PITCH_MAX);
    colony_camera.zoom = std::clamp(colony_camera.zoom, COLONY_ZOOM_MIN, COLONY_ZOOM_MAX);
    // 8. Ambient sounds by surface kind.
    if (shown && !screen_change_pending && !screen_entering && planet_in_table(P) && step % 5 == 0 &&
        colony_cues[0].handle != -1) {
        switch (Bolygok[P].pFelszin) {
        case 2:
        case 8:
        case 9: random_cue(4, 49, 52); break;
        case 3:
        case 6:
            // This draw only chooses the cue range; random_cue then applies the 4 in 1000 chance.
            if (platform::crt_rand() % 2)
                random_cue(4, 8, 8);
            else
                random_cue(4, 9, 11);
            break;
        case 7:
            if (platform::crt_rand() % 2)
                random_cue(4, 3, 7);
            else
                random_cue(4, 44, 46);
            break;
        default: break;
        }
    }
    if (shown && !screen_change_pending && !screen_entering) turn_cursor_models();
    // 10. The selection pulse.
    if (shown) {
        // A new selection restarts the pulse as a wide, invisible ring that closes in on the
        // building.
        if (SelectedBuilding != cs.pulse_building) {
            cs.pulse_building = SelectedBuilding;
            cs.pulse_radius = 300.0f, cs.pulse_state = -1, cs.pulse_alpha = 0;
        }
        // Swings between 0 and 6, repeating about every 188 steps.
        const float t = (std::sin(cs.frame_counter / 30) + 1) * 3;
        // The ring shrinks 5% a step and stays at alpha 0 until its radius is below 258; once it
        // meets t, the steady pulse takes over.
        if (cs.pulse_state == -1) {
            cs.pulse_radius *= 0.95f;
            cs.pulse_alpha = std::clamp(static_cast<int>((255 - (cs.pulse_radius - 3)) / 3), 0, 255);
            if (cs.pulse_radius <= t) cs.pulse_state = 0;
        } else {
            cs.pulse_radius = t;
            // Runs against the radius: 64 at the widest, 192 at the narrowest.
            cs.pulse_alpha = static_cast<int>(std::sin(cs.frame_counter / 30) * -64 + 128);
        }
    }
}
