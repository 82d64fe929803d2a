// The real-time ground battle of the viewed planet, tick by tick: support charges, retreat,
// projectiles, automatic targeting, the movement and fire of every group, and the hand-over
// once the battle is decided; and the carriers' landing motion on every planet.
#include "groundbattle/grwar.h"

#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/detmath.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "platform/crt_random.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "story/story.h"
#include "surface/building_view.h"
#include "surface/colony3d.h"
#include "surface/surface_particles.h"
#include "surface/terrain.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float TWO_PI = 6.283f;
constexpr float PI = 3.1415f;
// TWO_PI / 4.2, about 86 degrees: a group facing at least this far away from its path brakes
// instead of speeding up.
constexpr float BRAKE_TURN = 1.495952380952381f;

void trace(int line) { game_log("Registered number of %s is %d", "ground_update.cpp", line); }

// Sub-steps that move things: none while a single-player game is paused.
float moving_steps(int S) { return (game_paused && !multiplayer_game) ? 0.0f : static_cast<float>(S); }

float sign(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// Signed turn from a to b by the shorter way. From 0.5 to 6.0 the direct difference u is 5.5, its
// counterpart v is 5.5 - 6.283 = -0.783, and the smaller one, v, is returned.
float shortest_turn(float a, float b)
{
    const float u = std::fmod(b, TWO_PI) - std::fmod(a, TWO_PI);
    float v = TWO_PI - std::fabs(u);
    if (u > 0) v = -v;
    return std::fabs(u) > std::fabs(v) ? v : u;
}

float heading_of(float dx, float dy)
{
    const float r = std::min(std::sqrt((1 - dx) * (1 - dx) + dy * dy), 2.0f);
    float a = static_cast<float>(2 * det_asin(r / 2));
    if (dy < 0) a = TWO_PI - a;
    return a;
}

float wrap_angle(float a)
{
    // fmod keeps the sign of its argument, so -0.5 stays -0.5 and needs the full turn added to
    // become 5.783.
    a = std::fmod(a, TWO_PI);
    return a < 0 ? a + TWO_PI : a;
}

// Does what stop_group_record does, but without its exception for held groups.
void stop_rule(TankGroup& g)
{
    g.move_x = g.cell_x, g.move_y = g.cell_y;
    g.path_counter = 0;
    g.goal_radius = -1;
    g.attack_target = NO_TARGET;
    g.flags &= ~(TG_SLIDE | TG_ATTACK | TG_MOVING | TG_CHASING);
}

// The group's slope on the terrain at its position; the view draws it, the tick keeps it. The
// slope sets the top speed: f, the height part of the forward direction, is below 0 uphill. The
// view's frame update would set it again every frame; the tick alone keeps it, with the value
// that update leaves (3 (f + 1)), so that every machine drives alike whatever it draws.
void place_unit_model(GrWar& w, TankGroup& g)
{
    float pos[3];
    orientation_on_terrain(g.world_x, g.world_y, g.heading, w.planet - 1, g.orientation, pos);
    g.world_h = pos[0];
    // On the level f is 0 and the top speed 3; at f = -0.2 it is 2.4.
    if (!(g.flags & (TG_TURRET | TG_MINE))) g.top_speed = 3 * (g.orientation[1] + 1);
    g.flags |= TG_MOVED;
}

// A puff of exhaust behind a moving group now and then (this machine's picture only).
void smoke_puff(const GrWar& w, const TankGroup& g)
{
    if ((g.flags & TG_TURRET) || w.simulating || !battle_on_screen(w) || platform::crt_rand() % 5 != 0) return;
    if (PlanetParticles* pp = planet_particles(w.planet))
        add_particle(pp->main, g.world_h, g.world_x, g.world_y, -0.2f, 0, 0, 100, 100, 75, 160, 4.0f, 6);
}

void recompute_cell(TankGroup& g)
{
    int cx, cy;
    world_to_cell(g.world_x, g.world_y, cx, cy);
    g.cell_x = std::clamp(cx, 0, GRID_SIZE - 1);
    g.cell_y = std::clamp(cy, 0, GRID_SIZE - 1);
}

void coast(GrWar& w, TankGroup& g, int S)
{
    // At speed 2 with factor_c 1 the group slows to 0.5 and then stops, and the loop ends early.
    // The path point travels along, so that distance_to_point is 0 and a later drive plans from
    // where the group really stands.
    for (int k = 0; k < S && g.speed != 0; ++k) {
        g.speed = std::max(0.0f, g.speed - 1.5f * g.factor_c);
        g.world_x += g.heading_vec[0] * g.speed;
        g.world_y += g.heading_vec[1] * g.speed;
        g.path_x = g.world_x, g.path_y = g.world_y;
        place_unit_model(w, g);
        smoke_puff(w, g);
        g.retarget = 1;
        g.flags |= TG_MOVED;
    }
}

float distance_to_point(const TankGroup& g)
{
    const float dx = g.path_x - g.world_x, dy = g.path_y - g.world_y;
    return std::sqrt(dx * dx + dy * dy);
}

void point_heading(TankGroup& g)
{
    float dx = g.path_x - g.world_x, dy = g.path_y - g.world_y;
    float n = std::sqrt(dx * dx + dy * dy);
    if (n == 0) n = 1;
    dx /= n, dy /= n;
    g.desired_heading = heading_of(dx, dy);
}

// Steps 17 and 18 of the movement: along the path to the move target (or the chased target).
// True when the call ends here.
bool drive(GrWar& w, TankGroup& g, int S, bool chasing, bool slid)
{
    const float steps = moving_steps(S);
    // Plans again at the path point or when the countdown, which update_group_movement lowers, has
    // run out; until then the group keeps heading for the cell chosen last.
    if (distance_to_point(g) < 0.001f || g.repath_countdown == 0) {
        g.repath_countdown = 15;
        if (chasing && (g.move_x < 0 || g.move_x > 199 || g.move_y < 0 || g.move_y > 199))
            g.move_x = g.cell_x, g.move_y = g.cell_y;
        // Orders keep move targets on the grid; one off it (only a damaged saved game holds one)
        // is brought onto it instead of stopping the program.
        g.move_x = std::clamp(g.move_x, 0, GRID_SIZE - 1);
        g.move_y = std::clamp(g.move_y, 0, GRID_SIZE - 1);
        recompute_cell(g);
        int radius = 1;
        // A chase may end as soon as the target is in range, so the weapon's reach serves as the
        // goal radius; for a building it includes half the width.
        if (chasing) radius = static_cast<int>(g.attack_target >= 0 ? g.weapon_range : g.range_to_target);
        find_ground_path(g.cell_x, g.cell_y, g.move_x, g.move_y, radius, g.slot, w.planet);
        // The path search leaves its answer in the shared ground_path, so it has to be read before
        // another group's search overwrites it.
        g.next_x = ground_path.best_x, g.next_y = ground_path.best_y;
        if (ground_path.arrived) {
            g.flags &= chasing ? ~TG_CHASING : ~TG_MOVING;
        } else if (g.next_x == g.cell_x && g.next_y == g.cell_y) {
            // There is no other cell to go to for now, so the path point is put on the group
            // itself: it coasts to a halt below and plans again on its next call.
            g.path_x = g.world_x, g.path_y = g.world_y;
        } else {
            float px, py;
            cell_to_world(g.next_x, g.next_y, px, py);
            g.path_x = px, g.path_y = py;
            point_heading(g);
            // Asks for a turn of the body, which update_group_movement carries out before it
            // drives, so the turn begins on the next tick.
            if (g.desired_heading != g.heading) g.flags |= 0x1000;
        }
    }
    if (!(g.flags & (chasing ? TG_CHASING : TG_MOVING))) return false;
    if (distance_to_point(g) < 0.001f) {
        coast(w, g, S);
        return false;
    }
    const float t = shortest_turn(g.heading, g.desired_heading);
    for (int k = 0; k < S; ++k) {
        if (g.turning_in_place || std::fabs(t) >= BRAKE_TURN) {
            g.speed = std::max(0.0f, g.speed - g.factor_c);
        } else {
            const float gain = (chasing ? 2 : 1) * g.factor_b;
            // A chase gains speed twice as fast. After a slide in the same tick a chasing group
            // gains nothing and a moving one loses factor_b.
            g.speed += slid ? (chasing ? 0.0f : -g.factor_b) : gain;
            g.speed = std::clamp(g.speed, 0.0f, g.factor_a);
        }
    }
    if ((!g.turning_in_place && std::fabs(t) < BRAKE_TURN) || g.speed != 0) {
        point_heading(g);
        // Motion follows the present heading, not the desired one, so the group drives a curve
        // while its body is still turning.
        g.heading_vec[0] = static_cast<float>(det_cos(g.heading));
        g.heading_vec[1] = static_cast<float>(det_sin(g.heading));
        g.world_x += g.heading_vec[0] * g.speed * steps;
        g.world_y += g.heading_vec[1] * g.speed * steps;
        place_unit_model(w, g);
        smoke_puff(w, g);
        g.retarget = 1;
        g.flags |= TG_MOVED;
    } else {
        g.turning_in_place = 1;
    }
    // Within one tick's travel the group is put on the point, or it would overshoot: at speed 2
    // and four sub-steps, a distance of 7 is below 8 and snaps.
    if (distance_to_point(g) < static_cast<float>(S) * g.speed) {
        g.world_x = g.path_x, g.world_y = g.path_y;
        place_unit_model(w, g);
        recompute_cell(g);
        g.retarget = 1;
        g.flags |= TG_MOVED;
        return true;
    }
    recompute_cell(g);
    return false;
}

void lay_mine(GrWar& w, TankGroup& g)
{
    // One laying per cell: the request is dropped while the group still stands where it last laid.
    if (g.cell_x == g.mine_cell_x && g.cell_y == g.mine_cell_y) {
        g.mine_switch = 0;
        return;
    }
    g.mine_switch = 0;
    if (g.mines_left > 0) {
        if (!(g.flags & TG_COMPANION)) {
            const GroundWeaponRow& row = (g.flags & TG_TURRET) ? TurretWeaponTable[2] : UnitWeaponTable[2];
            // The value is not used, but the draw moves the random sequence on, and later draws
            // would differ without it.
            RANDOM_RANGE_LOGGED(2, row.min, row.max);
        }
        struct Layer {
            uint32_t bit;
            int hp;
            uint32_t weapons;
        };
        // Each matching bit lays its own mine on this cell, while mines_left falls by one for the
        // whole batch.
        for (Layer l : {Layer{0x4000, 3000, 0x4000}, Layer{0x8000, 5000, 0x8000}, Layer{0x10000, 10000, 0x100},
                        Layer{0x20000, 20000, 2}})
            if (g.weapons & l.bit) add_mine(w, g.cell_x, g.cell_y, g.owner, l.hp, l.weapons);
        ground_sound(w, CUE_MINE_LAID);
        --g.mines_left;
    }
    g.mine_cell_x = g.cell_x, g.mine_cell_y = g.cell_y;
}

// Every weapon whose timer has run full fires; its timer loses the reload (fired or not).
void fire_ready_weapons(GrWar& w, int slot, int target)
{
    for (int i = 0; i < WEAPON_SLOTS; ++i) {
        // Fetched anew for each weapon, and again after firing, in case the shot has removed the
        // shooter.
        TankGroup* me = w.group(slot);
        if (!me || me->timers[i] < me->reload[i]) continue;
        fire_group_weapons_b(w, slot, target, i);
        // Adding 0 to 4 varies the rhythm: a timer at 30 of 30 restarts between 0 and 4, so the
        // next shot is due 26 to 30 sub-steps later.
        if ((me = w.group(slot)) != nullptr)
            me->timers[i] = me->timers[i] - me->reload[i] + static_cast<float>(RANDOM_RANGE_LOGGED(2, 0, 4));
    }
}

// Step 14: aim at the attack target, fire when aligned and in range, else chase it.
void attack(GrWar& w, TankGroup& g, int S)
{
    float th, tx, ty;
    if (!target_point(w, g.attack_target, th, tx, ty)) return;
    int tcx, tcy;
    if (g.attack_target >= 0) {
        const TankGroup* t = w.group(g.attack_target);
        tcx = t->cell_x, tcy = t->cell_y;
    } else {
        const SurfaceBuilding& b = Buildings[w.planet][-g.attack_target];
        tcx = surface_cell(b.x), tcy = surface_cell(b.y);
    }
    // dc counts cells and decides the range; D is in world units and serves the aim.
    const float dcx = static_cast<float>(tcx - g.cell_x), dcy = static_cast<float>(tcy - g.cell_y);
    const float dc = std::sqrt(dcx * dcx + dcy * dcy);
    const float dx = tx - g.world_x, dy = ty - g.world_y;
    const float D = std::sqrt(dx * dx + dy * dy);
    // A target on the group's own point has no direction: the turret stays as it is.
    if (D > 0) {
        // asin covers just the half circle with positive dx, so a target on the other side is
        // mirrored through PI: for dx = -3 and dy = 4 it gives 0.927, which becomes 2.214. The
        // clamp guards against rounding beyond 1.
        g.aim_angle = static_cast<float>(det_asin(std::clamp(dy / D, -1.0f, 1.0f)));
        if (dx / D < 0) g.aim_angle = PI - g.aim_angle;
        const LaunchArc arc = solve_launch_arc(D, std::fabs(th - g.world_h));
        // The barrel's angle over the ground: atan2(vertical, horizontal) of a throw of speed 5.
        if (arc.ok) g.elevation = static_cast<float>(det_asin(arc.vertical / 5)) / 0.785375f * 101;
    }
    if (g.flags & TG_MINE) g.turret_angle = g.aim_angle;
    if (g.aim_angle != g.turret_angle) {
        // Shifts the turret by a full turn when the way round is shorter: turret 6.0 and aim 0.2
        // differ by 5.8, so the turret becomes -0.283 and has 0.483 to go.
        if (std::fabs(g.turret_angle - g.aim_angle) > PI) g.turret_angle += g.turret_angle > g.aim_angle ? -TWO_PI : TWO_PI;
        g.flags |= 0x2000;
    }
    if (g.flags & 0x2000) {
        // Near enough, the turret takes the aim angle outright, since a full step could swing past
        // it. A paused game gives a step of 0.
        if (std::fabs(g.turret_angle - g.aim_angle) >= g.snap_limit / 5 * static_cast<float>(S)) {
            g.turret_angle -= sign(g.turret_angle - g.aim_angle) * g.turn_rate / 5 * moving_steps(S);
        } else {
            g.turret_angle = g.aim_angle;
            g.flags &= ~0x2000u;
        }
        g.flags |= 0x4000 | TG_TURRET_MOVED;
    }
    // Both firing and chasing wait until the turret points at the target to within 0.1 radian.
    if (std::fabs(g.aim_angle - g.turret_angle) >= 0.1f) return;
    const int r = static_cast<int>(g.attack_target >= 0 ? g.weapon_range : g.range_to_target);
    if (dc <= static_cast<float>(r)) {
        fire_ready_weapons(w, g.slot, g.attack_target);
    } else if (!(g.flags & (TG_TURRET | TG_MINE | TG_LANDING))) {
        // A chase takes over from a move: the waypoints go and TG_CHASING replaces TG_MOVING,
        // because the update looks at TG_MOVING first when it drives.
        g.waypoints.clear();
        g.waypoint_next = 0;
        if (tcx != g.move_x || tcy != g.move_y) g.goal_radius = -1;
        g.move_x = tcx, g.move_y = tcy;
        g.flags &= ~TG_MOVING;
        g.flags |= TG_CHASING;
    }
}

void normal_update(GrWar& w, int slot) { update_group_movement(w, slot); }

} // namespace

void ground_blast_effects(const GrWar& w, float h, float x, float y, int flash, int pieces, int spread, float slow)
{
    if (w.simulating || !battle_on_screen(w)) return;
    using platform::crt_rand;
    const float at[3] = {h, x, y};
    if (PlanetParticles* pp = planet_particles(w.planet))
        add_particle(pp->main, at[0], at[1], at[2], 0, 0, 0, 255, 255, 255, 0, float(flash + crt_rand() % spread), 4);
    throw_debris(w, at, pieces, slow);
}

void throw_debris(const GrWar& w, const float at[3], int pieces, float slow)
{
    using platform::crt_rand;
    for (int i = 0; i < pieces; ++i) {
        float v[3];
        // Negative height is up, so the pieces start upward at -4 to -1.1 and sideways between -3
        // and 2.9, each divided by slow.
        v[0] = (float(crt_rand() % 30) / 10 - 4) / slow;
        v[1] = (float(crt_rand() % 60) / 10 - 3) / slow;
        v[2] = (float(crt_rand() % 60) / 10 - 3) / slow;
        surface_debris(w.planet, at, v);
    }
}

int battle_steps_per_tick()
{
    // Multiplayer ignores the speed setting; otherwise 2 and 4 count and other values mean 1.
    if (multiplayer_game) return 1;
    return battle_speed_factor == 2 || battle_speed_factor == 4 ? battle_speed_factor : 1;
}

void update_group_movement(GrWar& w, int slot)
{
    TankGroup* gp = w.group(slot);
    if (!gp) return;
    TankGroup& g = *gp;
    // S counts sub-steps for countdowns and loops even in a paused game; steps is 0 then and
    // freezes reloads, healing, turning and driving.
    const int S = battle_steps_per_tick();
    const float steps = moving_steps(S);
    trace(__LINE__);
    // The tick owns what the view reads: these flags start clean every tick.
    g.flags &= ~(TG_MOVED | TG_TURRET_MOVED | 0x4000u);
    g.retarget = 0;
    g.live_cached = 0;
    if (g.repath_countdown != 0) g.repath_countdown = std::max(0, g.repath_countdown - S);
    if (g.flags & TG_STUNNED) {
        // The tick that ends the stun goes on normally; before that the group returns here, so its
        // weapons do not reload. A stun of 10 at four sub-steps runs 6, 2, -2 and frees the group
        // on the third tick.
        g.stun_countdown -= S;
        if (g.stun_countdown < 1) g.flags &= ~TG_STUNNED;
        if (g.flags & TG_STUNNED) return;
    }
    for (int i = 0; i < WEAPON_SLOTS; ++i)
        if (g.timers[i] < g.reload[i]) g.timers[i] += steps;
    if (g.weapons && g.mine_switch) lay_mine(w, g);
    // The timers are cut back after the sub-steps were added: 29 plus 4 against a reload of 30
    // ends at 30, so no surplus is carried into the next shot.
    for (int i = 0; i < WEAPON_SLOTS; ++i)
        if (g.timers[i] > g.reload[i]) g.timers[i] = g.reload[i];
    if (g.regeneration != 0 && !(g.flags & TG_CONVERTED)) {
        const int half = g.maxhp / 2;
        for (int32_t& hp : g.hp)
            if (hp < half) hp = std::min(half, hp + g.regeneration * static_cast<int>(steps));
    }
    if (!(g.flags & (TG_MOVING | TG_CHASING))) coast(w, g, S);
    // A group with no flag beyond these has no order, turn, slide or chase to work on. The test is
    // for equality, so a new flag that stays set would take idle groups past this point.
    if (g.flags == TG_RECORD || g.flags == (TG_RECORD | TG_TURRET)) return;
    // drive sets turning_in_place to hold the group still until its turn is done, so it ends with
    // the turn flag.
    if (!(g.flags & 0x1000)) g.turning_in_place = 0;
    if (g.flags & TG_CONVERTED) {
        g.conversion_countdown -= S;
        if (g.conversion_countdown < 1) {
            g.flags &= ~TG_CONVERTED;
            // The orders date from the other owner, so they are dropped before the group returns
            // to its side.
            stop_rule(g);
            g.retarget = 1;
            g.owner = g.side;
        }
    }
    if (!(g.flags & TG_MOVING) && !g.waypoints.empty()) {
        // Waypoints lie flat as x, y pairs, so six numbers are three points and point 1 is at
        // indices 2 and 3.
        const int count = static_cast<int>(g.waypoints.size() / 2);
        if (g.waypoint_next >= count) {
            g.waypoints.clear();
            g.waypoint_next = 0;
        } else {
            const int i = g.waypoint_next++;
            if (!(g.flags & TG_DISPLACED))
                set_move_target(g, g.waypoints[static_cast<size_t>(2 * i)], g.waypoints[static_cast<size_t>(2 * i + 1)]);
        }
    }
    if ((g.flags & TG_LOCKED) && !(g.flags & TG_CONVERTED)) {
        story_ground_battle_tick(w, slot, normal_update);
        // The story's tick may have removed the group, and g would then refer to nothing.
        if (!w.group(slot)) return;
    }
    if (g.flags & TG_ATTACK) {
        attack(w, g, S);
        // Firing can end with this slot empty or refilled; g is used further only while the slot
        // still holds the same group.
        if (w.group(slot) != &g) return;
    }
    if (g.flags & 0x1000) {
        const float t = shortest_turn(g.heading, g.desired_heading);
        g.heading = wrap_angle(g.heading);
        // Rewritten as heading plus the short turn, so the plain differences below cannot go the
        // long way round 0; the result may lie outside 0 to TWO_PI until a later wrap.
        g.desired_heading = g.heading + t;
        const bool turret_free = !(g.flags & 0x2000);
        if (std::fabs(t) < 0.01f) {
            g.flags &= ~0x1000u;
            g.turning_in_place = 0;
            g.heading = g.desired_heading;
        } else if (std::fabs(g.heading - g.desired_heading) < g.turn_rate / 5 * static_cast<float>(S)) {
            // A turret that is not aiming turns with the body; one with 0x2000 set keeps its own
            // angle.
            if (turret_free) g.turret_angle = wrap_angle(g.turret_angle + (g.desired_heading - g.heading));
            g.heading = g.desired_heading;
            place_unit_model(w, g);
            g.flags &= ~0x1000u;
            g.turning_in_place = 0;
        } else {
            const float turn = -sign(g.heading - g.desired_heading) * g.turn_rate / 5 * steps;
            g.heading += turn;
            if (turret_free) g.turret_angle = wrap_angle(g.turret_angle + turn);
            place_unit_model(w, g);
        }
        g.flags |= TG_TURRET_MOVED;
    }
    bool slid = false;
    if ((g.flags & TG_SLIDE) && !(g.flags & 0x1000)) {
        if (distance_to_point(g) < static_cast<float>(S) * g.top_speed) {
            g.world_x = g.path_x, g.world_y = g.path_y;
            place_unit_model(w, g);
            g.retarget = 1;
            g.flags &= ~TG_SLIDE;
            g.flags |= TG_MOVED;
            return;
        }
        g.world_x += g.heading_vec[0] * g.top_speed * steps;
        g.world_y += g.heading_vec[1] * g.top_speed * steps;
        place_unit_model(w, g);
        recompute_cell(g);
        smoke_puff(w, g);
        g.retarget = 1;
        g.flags |= TG_MOVED;
        slid = true;
    }
    if (g.flags & TG_MOVING) {
        if (drive(w, g, S, false, slid)) return;
    } else if ((g.flags & TG_CHASING) && !(g.flags & 0x1000)) {
        // A chase waits for the body's turn to finish, whereas a plain move may drive while
        // turning.
        if (drive(w, g, S, true, slid)) return;
    }
    if ((g.flags & TG_MINE) && (g.weapons & (0x4000 | 0x8000))) {
        for (int i = 0; i < w.hanytank(); ++i) {
            const TankGroup* o = w.group(i);
            if (!o || !is_group_active(w, i) || (o->flags & TG_MINE) || o->owner == g.owner) continue;
            const float dx = o->world_x - g.world_x, dy = o->world_y - g.world_y;
            // This is a squared distance, so the trigger radius is about 59 world units.
            if (dx * dx + dy * dy < 3500) {
                remove_tank_group(w, slot);
                forget_group_references(w, slot);
                ground_sound(w, CUE_MINE_BEEP);
                return;
            }
        }
    }
}

void place_group_on_free_cell(GrWar& w, int slot)
{
    TankGroup* g = w.group(slot);
    if (!g || (g->flags & TG_REMOVED)) return;
    SurfaceGridRecord& r = surface_grids[w.planet - 1];
    if (!r.proximity_built) build_occupancy_grid(r);
    // Cell (10, 5) is index 4 * 200 + 10 = 810. A cell_y of 0 gives a negative index, which counts
    // as free.
    const int index = (g->cell_y - 1) * 200 + g->cell_x;
    const bool blocked = index >= 0 && index < 40000 && r.proximity[static_cast<size_t>(index)] != 0;
    if (blocked) {
        if ((g->flags & TG_DISPLACED) && (g->flags & TG_MOVING)) return;
        int x = g->cell_x, y = g->cell_y;
        if (LocateTankSuitablePosition(w.planet, &x, &y, g->cell_x, g->cell_y)) set_move_target(*g, x, y);
        // TG_DISPLACED makes set_group_target refuse orders, so the group is not drawn back into
        // the fight while it looks for room to be picked up.
        g->flags |= TG_DISPLACED;
        return;
    }
    g->flags &= ~(TG_DEAD | TG_SLIDE | TG_ATTACK | TG_MOVING | TG_CHASING);
    g->move_x = g->cell_x, g->move_y = g->cell_y;
    g->path_counter = 0;
    g->goal_radius = -1;
    g->attack_target = NO_TARGET;
    g->landing.state &= ~(0x1u | 0x4u | 0x8u | 0x10u);
    // Sends the carrier down (0x2) for a pick-up (0x40); update_landing_motion takes it from
    // there, and the TG_REMOVED it sets keeps this function from starting again.
    g->landing.state |= 0x2u | 0x40u;
}

// Works on an automatic target without chasing it. A call that swings the turret does not fire,
// even if the turret snaps onto the target; the shot comes on a later call.
void aim_and_fire(GrWar& w, int slot, int target)
{
    TankGroup* g = w.group(slot);
    float th, tx, ty;
    if (!g || !target_point(w, target, th, tx, ty)) return;
    const int S = battle_steps_per_tick();
    const float dx = tx - g->world_x, dy = ty - g->world_y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    if (dist > 0) {
        g->aim_angle = static_cast<float>(det_asin(std::clamp(dy / dist, -1.0f, 1.0f)));
        if (dx / dist < 0) g->aim_angle = PI - g->aim_angle;
    }
    if (std::fabs(g->aim_angle - g->turret_angle) < 0.1f || (g->flags & TG_MINE)) {
        fire_ready_weapons(w, slot, target);
        return;
    }
    if (std::fabs(g->turret_angle - g->aim_angle) > PI) g->turret_angle += g->turret_angle > g->aim_angle ? -TWO_PI : TWO_PI;
    g->flags |= 0x2000;
    if (std::fabs(g->turret_angle - g->aim_angle) < g->snap_limit / 5 * static_cast<float>(S)) {
        g->turret_angle = g->aim_angle;
        g->flags &= ~0x2000u;
        g->flags |= TG_TURRET_MOVED;
    } else {
        g->flags |= TG_TURRET_MOVED;
        g->turret_angle -= sign(g->turret_angle - g->aim_angle) * g->turn_rate / 5 * moving_steps(S);
    }
}

namespace {

// Eighteen flickering pieces between the lightning's target and the firing group (the C
// library's random numbers: only this machine's picture).
void lightning_tracers(const GrWar& w, int t, float h, float x, float y)
{
    using platform::crt_rand;
    float th, tx, ty;
    if (w.simulating || !target_point(w, t, th, tx, ty)) return;
    for (int i = 0; i < 18; ++i) {
        float from[3], to[3];
        from[0] = th;
        from[1] = tx + static_cast<float>(crt_rand() % 6 - 3);
        from[2] = ty + static_cast<float>(crt_rand() % 6 - 3);
        to[0] = h - 15 + static_cast<float>(crt_rand() % 10 - 10);
        to[1] = x + static_cast<float>(crt_rand() % 10 - 5);
        to[2] = y + static_cast<float>(crt_rand() % 10 - 5);
        add_tracer_line(from, to, crt_rand() % 13 + 1);
    }
}

} // namespace

void fire_group_weapons_b(GrWar& w, int slot, int t, int weapon)
{
    TankGroup* gp = w.group(slot);
    if (!gp || weapon < 0 || weapon >= WEAPON_SLOTS) return;
    TankGroup& g = *gp;
    trace(__LINE__);
    if (g.flags & TG_STUNNED) return;
    const int planet = w.planet;
    if (g.flags & TG_TURRET) {
        if (planet < 1 || planet >= PLANET_TABLE_SIZE || !Buildings[planet] || g.building < 1 ||
            g.building > BuildingCount[planet])
            return;
        const SurfaceBuilding& b = Buildings[planet][g.building];
        if (!(b.flags & eAktiv) || (b.flags & BUILDING_SWITCHED_OFF)) return;
    }
    int tcx, tcy, half = 0;
    if (t >= 0) {
        const TankGroup* o = w.group(t);
        if (!o) return;
        tcx = o->cell_x, tcy = o->cell_y;
    } else {
        if (t == NO_TARGET || planet < 1 || planet >= PLANET_TABLE_SIZE || !Buildings[planet] || -t > BuildingCount[planet])
            return;
        const SurfaceBuilding& b = Buildings[planet][-t];
        if (b.eTipus == 0) return;
        tcx = surface_cell(b.x), tcy = surface_cell(b.y);
        half = b.eTipus <= 60 ? BuildingViewTable[b.eTipus].width / 2 : 0;
    }
    const float dx = static_cast<float>(tcx - g.cell_x), dy = static_cast<float>(tcy - g.cell_y);
    const float d = std::sqrt(dx * dx + dy * dy);
    const GroundWeaponRow& row = (g.flags & TG_TURRET) ? TurretWeaponTable[weapon] : UnitWeaponTable[weapon];
    // Measured in cells: a range of 10, the long-range bonus of 2 and a building 8 wide reach 16.
    const int reach = row.range + ((g.flags & TG_LONG_RANGE) ? 2 : 0) + half;
    if (static_cast<float>(reach) < d) return;
    g.targetable = 1;
    if (!(g.weapons & WeaponSlotBit[weapon])) return;
    const bool harmless = g.flags & TG_COMPANION;
    // A companion's roll is 0 and takes no number from the random sequence.
    auto roll = [&] { return harmless ? 0 : RANDOM_RANGE_LOGGED(2, row.min, row.max); };
    const int live = live_count(g);
    const float h = g.world_h, x = g.world_x, y = g.world_y;
    const TankGroup* tg = t >= 0 ? w.group(t) : nullptr;
    // For a group whose sole weapon has nothing more to do: the target is already stunned or
    // converted, so the order is dropped and another target can be found.
    auto give_up = [&] { g.flags &= ~(TG_ATTACK | TG_CHASING); };
    switch (weapon) {
    case 5:
    case 6:
        spawn_beam(w, h, x, y, 300, t, roll() * live, weapon == 5 ? 4 : 5, slot);
        ground_sound(w, CUE_TANK_FIRE, 5);
        break;
    case 0:
    case 1: {
        const int m = roll();
        game_log(weapon == 0 ? "Rocket launch  target: %d z: %.2f x: %.2f y: %.2f tank: %d"
                             : "Missile launch  target: %d z: %.2f x: %.2f y: %.2f tank: %d",
                 t, static_cast<double>(h), static_cast<double>(x), static_cast<double>(y), slot);
        const int j = RANDOM_RANGE_LOGGED(2, 0, 9);
        // With j from 0 to 9 the last argument is true for 2 draws in 10 in slot 0 and for 5 in 10
        // in slot 1.
        spawn_rocket(w, h, x, y, 80, t, 2.0f, m * live, slot, weapon == 0 ? j < 2 : j < 5);
        ground_sound(w, CUE_ROCKET, 3);
        break;
    }
    case 9:
        if (tg && (tg->flags & TG_CONVERTED) && g.weapons == WeaponSlotBit[9]) return give_up();
        // One number carries two values: the hundreds hold the live count, the rest 2 * owner + 1.
        // Owner 3 with 5 live units gives 507; a companion of that size gives 500.
        spawn_shot(w, h, x, y, 300, t, (harmless ? 0 : 2 * g.owner + 1) + 100 * live, slot);
        break;
    case 8:
        spawn_missile(w, h - 15, x, y, 300, t, roll() * live, slot);
        ground_sound(w, CUE_SHOT);
        break;
    case 3:
        if (tg && (tg->flags & TG_STUNNED) && g.weapons == WeaponSlotBit[3]) return give_up();
        spawn_heavy_shot(w, h, x, y, 300, t, (harmless ? 0 : g.owner) + 100 * live);
        ground_sound(w, CUE_TANK_FIRE, 5);
        break;
    case 4:
    case 7: {
        int damage = roll() * live;
        float th = 0, tx = 0, ty = 0;
        const bool aimed = target_point(w, t, th, tx, ty);
        if (weapon == 4) {
            ground_sound(w, CUE_GUN, 4);
            lightning_tracers(w, t, h, x, y);
            if (aimed) ground_flash(w, th, tx, ty, 10, 30);
            ground_sound(w, CUE_BLAST, 6);
            // The live count enters twice for slot 4: a roll of 10 with 5 live units is 250, where
            // slot 7 would deal 50.
            damage *= live;
        } else {
            ground_sound(w, CUE_LASER);
            const float from[3] = {h - 10, x, y}, to[3] = {th, tx, ty};
            if (aimed) {
                float at[3];
                spawn_impact_effect(w, t, from, to, at);
                ground_laser_beam(w, from, at);
            }
        }
        // The direction from shooter to target enters the armour; a building has no tg and keeps
        // the full damage.
        if (tg && aimed) damage = static_cast<int>(static_cast<float>(damage) / armour_factor(*tg, tx - x, ty - y));
        // These two slots hit at once, without a projectile, so a destroyed group has to be
        // removed here.
        if (damage_tank(w, t, damage, slot) && t >= 0) {
            trace(__LINE__);
            remove_tank_group(w, t);
            forget_group_references(w, t);
        }
        break;
    }
    default: break;
    }
}

// True just when the group itself was removed, after which the caller must not use it. State bits
// as used here: 0x1 motion over, 0x2 coming down, 0x4 climbing, 0x8 the group leaves with the
// carrier; 0x10, 0x20 and 0x40 choose what happens on touchdown.
bool update_landing_motion(GrWar& w, int slot)
{
    TankGroup* g = w.group(slot);
    if (!g) return false;
    LandingMotion& m = g->landing;
    if (m.state & 0x1) return false;
    if (!multiplayer_game && (m.state & 0x2)) {
        // The step is the square root of the height, at least 2, so the descent slows near the
        // ground: 20 at -400, 3 at -9, then 2 until touchdown.
        const float d = std::max(std::sqrt(std::max(0.0f, -m.offset_h)), 2.0f);
        m.offset_h += d;
        m.offset_x += d / 3;
        m.offset_y += d / 3;
        if (m.offset_h > 0) {
            m.offset_h = m.offset_x = m.offset_y = 0;
            if (m.state & 0x10) {
                m.state &= ~(0x1u | 0x2u | 0x8u);
                m.state |= 0x4u;
                // The group has been delivered and stays on the ground; the carrier climbs without
                // it.
                g->flags &= ~TG_LANDING;
            } else if (m.state & 0x20) {
                m.state &= ~(0x1u | 0x2u);
                m.state |= 0x4u | 0x8u;
                forget_group_references(w, slot);
                g->flags &= ~(TG_CONVERTED | TG_STUNNED);
                g->flags |= TG_LANDING;
                g->owner = g->side;
            } else if (m.state & 0x40) {
                m.state &= ~(0x1u | 0x2u);
                m.state |= 0x4u | 0x8u;
                g->flags &= ~(TG_CONVERTED | TG_STUNNED | TG_SELECTED);
                g->flags |= TG_REMOVED;
                g->owner = g->side;
                forget_group_references(w, slot);
                // With draws from 0 to 19, 6 in 20 pick-ups end in the loss of the group.
                if (RANDOM_RANGE_LOGGED(2, 0, 19) < 6) {
                    ground_blast_effects(w, g->world_h, g->world_x, g->world_y, 20, 16);
                    trace(__LINE__);
                    remove_tank_group(w, slot);
                    return true;
                }
            } else {
                forget_group_references(w, slot);
                m.state |= 0x8u;
                g->flags &= ~(TG_CONVERTED | TG_STUNNED);
                g->owner = g->side;
            }
        } else if (m.state & 0x8) {
            g->flags |= TG_MOVED;
        }
    }
    // Not an else: a carrier that has just touched down can begin its climb in the same call.
    if (m.state & 0x4) {
        if (m.state & 0x8) g->flags &= ~TG_SELECTED;
        const float d = std::max(std::sqrt(std::max(0.0f, -m.offset_h)), 2.0f);
        m.offset_h -= d;
        m.offset_x += d / 3;
        m.offset_y += d / 3;
        // The engine flame: its draws come from the shared stream, so that every machine's
        // streams stay alike whether it watches the climb or not.
        const int s = RANDOM_RANGE_LOGGED(0, 0, 9), f = RANDOM_RANGE_LOGGED(0, 6, 8);
        const int e = RANDOM_RANGE_LOGGED(0, 0, 2), c = RANDOM_RANGE_LOGGED(0, 0, 2);
        const int b = RANDOM_RANGE_LOGGED(0, 0, 4), a = RANDOM_RANGE_LOGGED(0, 0, 4);
        if (PlanetParticles* pp = battle_on_screen(w) ? planet_particles(w.planet) : nullptr)
            add_particle(pp->main, g->world_h + m.offset_h, g->world_x + m.offset_x + float(a - 2),
                         g->world_y + m.offset_y + float(b - 2), float(c - 1), float(e - 1), float(f), 255, 128, 0, 128,
                         float(s + 10), 0);
        // Past -1400 the climb is over. A group taken along becomes TG_DEAD, which keeps it out of
        // the movement pass, and w.decided is cleared now that a carrier has gone.
        if (m.offset_h < -1400) {
            m.state |= 0x1u;
            if (m.state & 0x8) g->flags |= TG_DEAD;
            const int r = RANDOM_RANGE_LOGGED(0, 0, 499);
            w.decided = 0;
            // Parks the carrier at -1650 plus a draw of 0 to 499, so that later descents start
            // from differing heights.
            m.offset_h = static_cast<float>(r - 1650);
            m.offset_x = m.offset_y = m.offset_h / 3;
        } else if (m.state & 0x8) {
            g->flags |= TG_MOVED;
        }
    }
    return false;
}

void update_ground_battle(GrWar& w)
{
    const int S = battle_steps_per_tick();
    const int planet = w.planet;
    if (planet < 1 || planet >= PLANET_TABLE_SIZE) return;
    trace(__LINE__);
    for (int e = 1; e <= GROUND_EMPIRES; ++e) {
        w.charge_a[e] = std::min(200, w.charge_a[e] + S);
        w.charge_b[e] = std::min(300, w.charge_b[e] + S);
    }
    if (Bolygok[planet].pHarcbanAll)
        for (int s = 0; s < w.hanytank(); ++s) {
            TankGroup* g = w.group(s);
            if (!g) continue;
            // Goes by side, not owner, so a converted group retreats with its original empire.
            if (g->side >= 1 && g->side <= GROUND_EMPIRES && w.retreat[g->side]) {
                place_group_on_free_cell(w, s);
            } else if (g->flags & TG_DISPLACED) {
                // A displaced group whose side is not, or no longer, retreating stops where it is,
                // can take orders again, and its carrier is sent up.
                stop_rule(*g);
                g->landing.state |= 0x4u;
                g->landing.state &= ~(0x1u | 0x2u);
                g->flags &= ~TG_DISPLACED;
            }
        }
    for (int e = 1; e <= GROUND_EMPIRES; ++e) w.not_watching[e] = ColonyViewPlanet[e] != planet;
    const int outcome = check_battle_outcome(w);
    if (outcome == OUTCOME_RUNNING) w.finished = 0;
    step_fighters(w, S);
    step_ground_projectiles(w, S);
    // Fighters and projectiles above are stepped even when the battle is decided; new automatic
    // fire needs it still running.
    if (outcome == OUTCOME_RUNNING)
        for (int s = 0; s < w.hanytank(); ++s) {
            TankGroup* g = w.group(s);
            if (!g || (g->flags & (TG_DEAD | TG_REMOVED)) || (g->flags2 & TG2_INACTIVE)) continue;
            if (((g->flags & TG_ATTACK) && g->attack_target != NO_TARGET) || (g->flags & TG_MOVING)) continue;
            if (g->auto_target != NO_TARGET) {
                const TankGroup* t = w.group(g->auto_target);
                float dist = 1e9f;
                if (t) {
                    const float dx = static_cast<float>(t->cell_x - g->cell_x), dy = static_cast<float>(t->cell_y - g->cell_y);
                    dist = std::sqrt(dx * dx + dy * dy);
                }
                // A target is given up when it is gone, out of range or, for instance after a
                // conversion, under the same owner.
                if (!t || dist >= g->weapon_range || t->owner == g->owner)
                    g->auto_target = NO_TARGET;
                else
                    aim_and_fire(w, s, g->auto_target);
            }
            if (!(g = w.group(s))) continue;
            // Not an else, so a target dropped just above can be replaced in the same tick.
            if (g->auto_target == NO_TARGET) {
                const int t = nearest_visible_group(w, s);
                const TankGroup* o = w.group(t);
                if (o) {
                    const float dx = static_cast<float>(o->cell_x - g->cell_x), dy = static_cast<float>(o->cell_y - g->cell_y);
                    if (std::sqrt(dx * dx + dy * dy) < g->weapon_range) {
                        aim_and_fire(w, s, t);
                        if ((g = w.group(s)) != nullptr) g->auto_target = t;
                    }
                }
            }
        }
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* g = w.group(s); g && !(g->flags & TG_DEAD)) update_group_movement(w, s);
    // The trails and bursts age with the battle's steps (the same rules as the main particles').
    if (current_screen == SCREEN_COLONY)
        if (PlanetParticles* pp = planet_particles(planet))
            for (int k = 0; k < S; ++k) step_main_particles(pp->trails, 0);
    // Asked again because the movement pass may have destroyed groups since the first check; the
    // countdown then works on the fresh state.
    check_battle_outcome(w);
    run_handover_countdown(w);
}
