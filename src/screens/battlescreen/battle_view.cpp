/*
 * Turns camera input into the view's eye and look points. Each input step first moves the orbit
 * camera by zoom, pan and turning, then `update_battle_frame` derives goal points from it, or from
 * a followed craft, and `approach_battle_view` moves the view towards those goals. Mouse scrolling
 * changes the same camera from outside that step. Panels, formations and speech cooldowns are
 * paced by counting input steps, so their speed depends on how often the step is called.
 */
#include "battlescreen/battle_view.h"

#include "battlescreen/battle_backdrop.h"
#include "battlescreen/battle_panels.h"
#include "battlescreen/battle_screen.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_weapon_bar.h"

#include "audio/speech.h"
#include "engine3d/3drout.h"
#include "engine3d/rotate.h"
#include "gamestate/detmath.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/screen_state.h"

#include <algorithm>
#include <cmath>
#include <string>

BattleScreenState battle_screen;

namespace {

// A slot out of range falls back to camera 0, so callers need no check of their own.
BattleCamera& camera_of(int slot) { return battle_screen.cameras[slot >= 0 && slot < BATTLE_SLOTS ? slot : 0]; }

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Zoom, keys and the pan goal move the camera while no flight runs.
void step_camera_controls(const SpaceBattle& b, BattleCamera& c)
{
    // The fly-in and fly-out run at galaxy scale, where the battle's limits do not apply.
    if (c.flying || battle_scene.flight.arriving || battle_scene.flight.leaving) return;
    c.distance = zoom_step(c.distance, c.zoom_speed);
    // Keeps the target two cells inside the battle's bounds. The pairs in `bounds` run y, z, x,
    // and `cell_size` follows the same order.
    c.target.y = clampf(c.target.y, b.bounds[0] + 2 * b.cell_size[0], b.bounds[1] - 2 * b.cell_size[0]);
    c.target.z = clampf(c.target.z, b.bounds[2] + 2 * b.cell_size[1], b.bounds[3] - 2 * b.cell_size[1]);
    c.target.x = clampf(c.target.x, b.bounds[4] + 2 * b.cell_size[2], b.bounds[5] - 2 * b.cell_size[2]);
    Vec3 d{c.pan_goal.x - c.target.x, c.pan_goal.y - c.target.y, c.pan_goal.z - c.target.z};
    // Close enough on all three axes, so the target lands exactly on the goal instead of creeping
    // towards it.
    if (std::fabs(d.x) < 0.01f && std::fabs(d.y) < 0.01f && std::fabs(d.z) < 0.01f) {
        c.target = c.pan_goal;
    } else {
        Vec3 s{d.x / 4, d.y / 4, d.z / 4};
        // Normally a quarter of the remaining way is covered. `l` is a quarter of that step, so
        // the limit of 1.5 caps the step at 6 units: a gap of 100 gives a step of 25, cut to 6,
        // and the cap applies to gaps over 24.
        float l = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z) / 4;
        if (l > 1.5f) s = {s.x * 1.5f / l, s.y * 1.5f / l, s.z * 1.5f / l};
        c.target = {c.target.x + s.x, c.target.y + s.y, c.target.z + s.z};
    }
    c.yaw += c.yaw_speed / 60;
    c.pitch = clamp_pitch(c.pitch + c.pitch_speed / 250);
}

} // namespace

bool pan_battle_camera(float a, float b)
{
    BattleCamera& c = camera_of(current_battle_index);
    // The pan grows with the camera's distance, so a view from far off moves further for the same
    // input.
    float k = (BATTLE_VIEW_UNIT * c.scale + c.distance) / 600 * 0.6f;
    float cs = std::cos(c.yaw), sn = std::sin(c.yaw);
    // Turns the input by the yaw so it follows the view. At yaw 0, `a` moves the target along -y
    // and `b` along +z; after a quarter turn `a` moves it along +z and `b` along +y.
    c.target.y -= k * (cs * a - sn * b);
    c.target.z += k * (sn * a + cs * b);
    // The goal moves along; otherwise the next camera step would pull the target back to the old
    // one.
    c.pan_goal = c.target;
    return true;
}

void battle_mouse_scroll()
{
    if (current_screen != SCREEN_BATTLE || screen_change_pending || screen_entering) return;
    EdgeScroll& s = battle_screen.scroll;
    step_edge_scroll(s, mouse_x, mouse_y, mouse_button_down != 0);
    if (s.vx == 0 && s.vy == 0) return;
    if (s.vx / 5 != 0) pan_battle_camera(static_cast<float>(s.vx) / 5, 0);
    if (s.vy / 5 != 0) pan_battle_camera(0, static_cast<float>(s.vy) / 5);
}

void battle_input_step(SpaceBattle& b, int slot)
{
    if (b.scene_attached) {
        battle_screen.battle_input_steps++;
        // The radar opens and closes by the input steps, a second each way whatever the frame rate.
        if (!battle_scene.flight.arriving)
            battle_scene.radar_opening = battle_scene.flight.leaving ? std::max(0, battle_scene.radar_opening - 1)
                                                                     : std::min(100, battle_scene.radar_opening + 1);
        step_star_map_under_battle();
        battle_screen.menu_blink_counter++;
        // Runs before `update_battle_frame`, so the view's goals are built from this step's
        // camera.
        step_camera_controls(b, camera_of(slot));
        battle_screen.camera_buttons.step(mouse_button_down != 0);
        step_weapon_group_bar(b);
        update_battle_frame(b, slot);
        step_ship_view_panel_slide();
        // The formations: a pick loads at the next step.
        if (b.formation_mode && b.unstarted && b.formation_chosen != b.formation_loaded) {
            // Picks count from 0 and file names from 1, so pick 0 loads "felallas1". Recording the
            // pick afterwards stops it from loading again on every step.
            load_battle_layout(b, "felallas" + std::to_string(b.formation_chosen + 1));
            b.formation_loaded = b.formation_chosen;
        }
        // Counting down from 5 to below 0 makes this run on every sixth attached step.
        if (--battle_screen.panel_countdown < 0) {
            battle_screen.panel_countdown = 5;
            // The aggression slider is offered only while nothing is selected.
            set_mouse_zone_enabled(25, battle_selection.selection_count == 0);
            if (b.active) battle_screen.aggression.update(b, slot, battle_screen.fighter_aggression_setting);
        }
    }
    // Voices cool down in units of 11 input steps, attached or not.
    if (++battle_screen.speech_cooldown_steps > 10) {
        battle_screen.speech_cooldown_steps = 0;
        age_speech_cooldowns(space_battle_speech);
    }
    count_down_star_map_notice();
}

// The eye lies at the render distance from the target, along the third column of the rotation. The
// yaw is negated for this matrix, while `camera_angles` takes it as it is.
Vec3 orbit_eye(const BattleCamera& c)
{
    matrix33 m;
    matrix_from_euler(c.pitch, -c.yaw, 1.57075f, m);
    const Vec3 t = render_target(c);
    const float d = render_distance(c);
    return {t.x + d * m.m[0][2], t.y + d * m.m[1][2], t.z + d * m.m[2][2]};
}

// `arrived` belongs to the caller and carries over between frames. Once set, a followed view sits
// on its goal without lag.
void approach_battle_view(BattleView& v, bool flying, bool following, bool& arrived)
{
    const auto take_goals = [&v] { v.view_eye = v.goal_eye, v.view_look = v.goal_look; };
    // A snap puts the view on its goals for one frame and then clears itself; without the
    // clearing, the view would not ease again.
    if (v.camera_snap) {
        take_goals();
        v.camera_snap = 0;
        return;
    }
    if (following && !arrived) {
        const float dx = v.view_eye.x - v.goal_eye.x, dy = v.view_eye.y - v.goal_eye.y, dz = v.view_eye.z - v.goal_eye.z;
        // Measured before this frame's easing, against the goal just set; under one unit counts as
        // caught up.
        arrived = std::sqrt(dx * dx + dy * dy + dz * dz) < 1.0f;
    }
    if ((following && arrived) || flying) return take_goals();
    const auto ease = [](Vec3& p, const Vec3& goal) {
        // Each call leaves the fraction `VIEW_APPROACH` of the gap, so the view slows as it nears
        // the goal.
        p = {goal.x + (p.x - goal.x) * VIEW_APPROACH, goal.y + (p.y - goal.y) * VIEW_APPROACH,
             goal.z + (p.z - goal.z) * VIEW_APPROACH};
    };
    ease(v.view_eye, v.goal_eye);
    ease(v.view_look, v.goal_look);
}

void update_battle_frame(SpaceBattle& b, int slot)
{
    // The battle's first frame puts the view in place: until then nothing was drawn from it.
    if (battle_scene.flight.overview_pending) return;
    BattleCamera& c = camera_of(slot);
    CraftFollow& follow = battle_scene.follow;
    const bool flying = battle_scene.flight.flying != 0;
    // A camera flight ends the follow mode for good; it does not resume when the flight is over.
    if (follow.on && flying) follow.on = false;
    if (c.pitch < PITCH_DOWN) c.pitch = PITCH_DOWN;
    const Vec3 target = render_target(c);
    // The camera globals describe the orbit camera even while a craft is followed; following
    // replaces only the view's goals.
    camera_focus[0] = target.x, camera_focus[1] = target.y, camera_focus[2] = target.z;
    camera_eye[0] = 0, camera_eye[1] = 0, camera_eye[2] = render_distance(c);
    camera_angles[0] = c.yaw, camera_angles[1] = c.pitch, camera_angles[2] = 1.57075f;
    BattleView& v = battle_screen.view;
    v.goal_eye = orbit_eye(c);
    v.goal_look = target;
    Vec3 eye, look;
    int group = -1;
    const bool following = follow.on && craft_follow_goal(b, group, eye, look);
    if (following) {
        // A change of craft group drops the arrival mark, so the view glides to the new group
        // instead of jumping.
        if (group != follow.group) follow.group = group, follow.arrived = false;
        v.goal_eye = eye, v.goal_look = look;
    } else {
        // Without a craft in flight the follow mode keeps the orbit camera.
        follow.group = -1;
        follow.arrived = false;
    }
    approach_battle_view(v, flying, following, follow.arrived);
}

// The slot passed on is the current battle's index, which picks its camera. Other battles are not
// stepped from here.
void run_active_battle_hook()
{
    if (current_screen != SCREEN_BATTLE || !current_battle) return;
    battle_input_step(*current_battle, current_battle_index);
}
