// Motion of the battle entities: planning through the path grid, steering with limited speed,
// acceleration and turn rate, retreat flight, idle bobbing, and the chain lightning's hold.
#include "spacebattle/battle_math.h"
#include "spacebattle/battle_private.h"

#include <algorithm>

namespace {

// Moves the battle's entity slots by one step per call. move_battle_entities asks find_battle_path
// for a new cell when the last plan is stale, passes the resulting steer_goal to steer_entity,
// then adds the velocity that steering set and refreshes the grid cell. Retreating ships skip the
// path grid and fly straight outward. Afterwards each slot gets its idle bob, a resting turn from
// sync_entity_object and any beam damage. Orders reach this code through order, target, waypoints
// and last_plan_step.
float vector_angle(Vec3 a, Vec3 b)
{
    // Both vectors must have unit length: half the chord between them is then the sine of half the
    // angle. For perpendicular vectors the chord is 1.414, h is 0.707 and the result 1.571
    // radians.
    float h = length(a - b) / 2;
    // Rounding can lift the half chord of opposite vectors just above 1, outside the domain of the
    // arcsine.
    if (h > 1) h = 1;
    return 2 * static_cast<float>(det_asin(h));
}

// Turns the heading toward d by at most min(angle / 4, limit).
void turn_heading(BattleEntity& e, Vec3 d, float limit, bool record)
{
    Vec3 f = normalised(e.heading);
    d = normalised(d);
    e.look_dir = normalised((f + d) * 0.5f);
    float a = vector_angle(d, f);
    if (a <= 0.01f) {
        if (record) e.turn = 0;
        return;
    }
    Vec3 axis = cross(f, d);
    // Exactly opposite vectors have a zero cross product, which gives no axis to rotate about, so
    // a fixed one stands in.
    if (is_zero(axis)) axis = {1, 0, 0};
    if (record && a > 3 && e.heading.x < 0.1f) axis = {1, 0, 0};
    axis = normalised(axis);
    float t = std::min(a / 4, limit);
    if (t > a) t = a;
    e.heading = normalised(rotate_about(f, axis, t));
    if (record) e.turn = t;
}

} // namespace

// Changes heading, speed and velocity but not the position, which the caller advances. Returns
// true just when the ship is within 0.1 of a goal it has to stop at; the caller then snaps it into
// place. A model too slow to move returns false with its old velocity untouched.
bool steer_entity(BattleEntity& e, bool boost)
{
    const BattleModelRow& m = model_of(e);
    // Boosted flight, used for retreat, gets ten times the top speed with full acceleration and
    // turn rate; ordinary flight gets each of the three divided by 2.5.
    float cap = boost ? m.max_speed * 10 : m.max_speed / 2.5f;
    float acc = boost ? m.acceleration : m.acceleration / 2.5f;
    float rate = boost ? m.turn_rate : m.turn_rate / 2.5f;
    if (cap < 0.01f) return false;
    Vec3 d = e.steer_goal - e.position;
    float dist = length(d);
    bool replaced = false;
    if (dist < 0.1f) {
        if (e.stop_at_goal) return true;
        // A goal that is only passed through keeps the present heading, because a direction taken
        // over so short a distance would be unreliable.
        d = e.heading;
        replaced = true;
    }
    d = normalised(d);
    Vec3 h = normalised(e.heading);
    e.look_dir = normalised(h + d);
    float a = vector_angle(d, h);
    e.turn = 0;
    if (a > 0.01f && !replaced) {
        Vec3 axis = cross(h, d);
        if (is_zero(axis)) axis = {1, 0, 0};
        if (a > 3 && e.heading.x < 0.1f) axis = {1, 0, 0};
        axis = normalised(axis);
        // A quarter of the remaining angle per step makes the turn ease out, with the turn rate as
        // its upper limit.
        float t = std::min(a / 4, rate);
        e.heading = normalised(rotate_about(h, axis, t));
        e.turn = t;
    }
    // Slows down while the angle, measured before this step's turn, is too wide for the distance
    // left. At distance 3 the limit is 0.4 radians; without this a fast ship could circle its
    // goal.
    if (a >= dist / 7.5f) {
        e.speed = std::max(0.0f, e.speed - acc);
    } else if (!e.stop_at_goal) {
        e.speed += acc;
    } else if (e.speed == 0) {
        if (dist > 0) e.speed += acc;
    } else {
        // Speed squared over twice the distance is the constant deceleration that stops exactly at
        // the goal. At speed 2 and distance 4 it is 0.5: an acceleration of 0.6 still speeds the
        // ship up, one of 0.4 makes it brake to 1.5.
        float need = dist > 0 ? e.speed * e.speed / (2 * dist) : 0;
        if (need < acc)
            e.speed += acc;
        else
            e.speed -= need;
    }
    if (e.speed > cap) e.speed = cap;
    if (e.speed < 0) e.speed = 0;
    e.velocity = e.heading * e.speed;
    return false;
}

// Turns a resting ship toward what concerns it, by at most 0.1 radian per call. The choice falls
// in order on its attack target, its nearest attacker and its target_index; with none of these it
// levels its heading by removing the x part.
void sync_entity_object(SpaceBattle& b, int i)
{
    if (!valid_entity(b, i)) return;
    BattleEntity& e = b.entities[i];
    if (!e.active || e.side == 0) return;
    // The distance is squared, so 0.01 means within 0.1 of the goal. Ships under way are left to
    // steer_entity.
    if (distance_sq(e.position, e.steer_goal) >= 0.01f || e.speed != 0 || model_of(e).turn_rate == 0) return;
    auto visible = [&](int k) { return valid_entity(b, k) && b.entities[k].active && !b.entities[k].cloaked; };
    Vec3 look;
    if (e.order == 3 && e.target_kind == 1 && visible(e.target)) {
        look = b.entities[e.target].position;
    } else if (visible(e.nearest_attacker)) {
        look = b.entities[e.nearest_attacker].position;
    } else if (e.target_index != -1) {
        if (!visible(e.target_index)) return;
        look = b.entities[e.target_index].position;
    } else {
        if (std::fabs(e.heading.x) <= 0.01f) return;
        Vec3 h = e.heading;
        h.x = 0;
        look = e.position + (is_zero(h) ? Vec3{0, 1, 0} : h);
    }
    Vec3 d = look - e.position;
    if (length(d) < 0.1f) return;
    turn_heading(e, d, 0.1f, false);
}

void move_battle_entities(SpaceBattle& b)
{
    for (int i = 0; i < static_cast<int>(b.entities.size()) && i < b.entity_count; ++i) {
        BattleEntity& e = b.entities[i];
        if (e.retreating) {
            Vec3 d = is_zero(e.position) ? Vec3{1, 0, 0} : normalised(e.position);
            // The goal is set anew 300 units further out on each step, so a retreating ship does
            // not arrive and the result of steer_entity can be ignored.
            e.steer_goal = e.position + d * 300;
            steer_entity(e, true);
            e.position = e.position + e.velocity;
            world_to_grid(b, e.position, e.cell);
        } else if (e.active && e.order != 0) {
            float plan_reach = 1.6f * b.cell_size[0];
            // Orders set last_plan_step to -1000 so that this age test forces a plan on the next
            // step.
            if (distance_sq(e.position, e.last_plan_pos) > plan_reach || b.step_count - e.last_plan_step > 50) {
                e.stop_at_goal = 0;
                bool attacking = e.order == 3 && e.target_kind == 1;
                if (attacking && valid_entity(b, e.target)) {
                    const BattleEntity& t = b.entities[e.target];
                    // Reading the target's cell again at each plan lets the attacker follow a
                    // moving ship.
                    e.target_point = clamp_into_box(b, grid_to_world(b, t.cell[0], t.cell[1], t.cell[2]));
                    world_to_grid(b, e.target_point, e.waypoints[0]);
                }
                // A move must reach the goal cell itself, while an attack may end anywhere within
                // range. The division truncates, and find_battle_path raises a result of 0 to 1.
                int radius = e.order == 1 ? 1 : static_cast<int>(e.range_min / b.cell_size[0]);
                int* g = e.waypoints[0];
                g[0] = std::clamp(g[0], 1, 127);
                g[1] = std::clamp(g[1], 1, 127);
                g[2] = std::clamp(g[2], 1, 7);
                int dx = e.cell[0] - e.next_cell[0], dy = e.cell[1] - e.next_cell[1], dz = e.cell[2] - e.next_cell[2];
                PathResult r;
                // With whole cell differences, 2.25 admits a next_cell up to two axes away
                // diagonally. Planning from there continues the hop in progress instead of
                // starting again from the cell being left.
                if (attacking && dx * dx + dy * dy + dz * dz <= 2.25f) {
                    r = find_battle_path(e.next_cell, g, radius, i, b.entities, b.entity_count);
                } else {
                    r = find_battle_path(e.cell, g, radius, i, b.entities, b.entity_count);
                    if (e.order == 1 && (r.one_step || r.stay)) {
                        // The seventh plan in a row that leads no further than one step ends a
                        // move order, so a ship with a blocked goal does not keep trying forever.
                        if (++e.stuck_count > 6) e.order = 0;
                    } else {
                        e.stuck_count = 0;
                    }
                }
                e.stop_at_goal = r.one_step || r.stay;
                std::copy(r.next, r.next + 3, e.next_cell);
                e.steer_goal = grid_to_world(b, r.next[0], r.next[1], r.next[2]);
                e.last_plan_pos = e.position;
                e.last_plan_step = b.step_count;
            }
            if (steer_entity(e, false)) {
                e.position = e.steer_goal;
                std::copy(e.next_cell, e.next_cell + 3, e.cell);
                e.speed = 0;
                e.velocity = {};
                bool at_goal = e.next_cell[0] == e.waypoints[0][0] && e.next_cell[1] == e.waypoints[0][1] &&
                               e.next_cell[2] == e.waypoints[0][2];
                if (e.order == 1 && at_goal) {
                    if (e.waypoint_count > 1) {
                        Vec3 p = grid_to_world(b, e.waypoints[0][0], e.waypoints[0][1], e.waypoints[0][2]);
                        // The order names the point just reached, but it also resets the plan. It
                        // has to come before the shift, since it writes waypoints[0] and would
                        // otherwise overwrite the next waypoint.
                        order_entity_move_to_point(b, p.x, p.y, p.z, i);
                        for (int w = 0; w + 1 < 4; ++w)
                            for (int k = 0; k < 4; ++k) e.waypoints[w][k] = e.waypoints[w + 1][k];
                        e.waypoint_count--;
                    } else {
                        e.order = 0;
                    }
                }
            }
            e.position = e.position + e.velocity;
            world_to_grid(b, e.position, e.cell);
            if (e.order == 3 && e.target_kind == 1 && valid_entity(b, e.target) && b.entities[e.target].cloaked) {
                e.order = 0;
                e.target = -1;
                e.target_kind = 0;
            }
        }
        // Tail, for every slot.
        if (e.side == 0 && !battle_editor_mode) {
            // The rates depend on the slot number alone and draw nothing from the battle's random
            // stream. Slot 1 gains 13/1500 about x per step, and slot 0 does not spin.
            e.spin.x += static_cast<float>(i * 12878943 % 43) / 1500;
            e.spin.y += static_cast<float>(i * 12348943 % 43) / 1500;
            e.spin.z += static_cast<float>(i * 12877648 % 43) / 1500;
        }
        if (e.speed > 0.01f)
            e.idle_count = 0;
        else
            e.idle_count++;
        if (!battle_editor_mode)
            e.position.x += static_cast<float>(det_sin(static_cast<float>(e.idle_count) /
                                                       (static_cast<float>(i * 1498923 % 42) / 4 + 5))) *
                            0.01f;
        sync_entity_object(b, i);
        if (e.beam_shot_row >= 0) {
            const BattleShot* s = e.beam_shot_row < SHOT_ROWS && e.beam_shot >= 0 &&
                                          e.beam_shot < static_cast<int>(b.shots[e.beam_shot_row].size())
                                      ? &b.shots[e.beam_shot_row][e.beam_shot]
                                      : nullptr;
            // The hold ends with the entity or with the shot it refers to; an index out of range
            // counts as a lost shot.
            if (!e.active || !s || s->shooter_kind == SHOOTER_NONE) {
                e.beam_shot_row = e.beam_shot = -1;
            } else {
                int dmg = WeaponTypes[12].damage[e.model_row] / 2;
                int shooter = s->shooter_kind == SHOOTER_ENTITY ? s->shooter : -1;
                // Each stack member takes half the weapon's damage on every step of the hold, from
                // the highest index down, until the entity stops being active.
                for (int j = e.stack_count - 1; j >= 0 && e.active; --j) damage_entity(b, i, j, dmg, shooter);
            }
        }
    }
}
