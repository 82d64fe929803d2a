// Craft groups (the small craft that fleets carry) and the planet's guns, per battle step.
#include "spacebattle/battle_math.h"
#include "spacebattle/battle_private.h"

#include <algorithm>

namespace {

// The lowest score wins: distance plus the percentage of damage, less 40 if the entity's nearest
// attacker is of this group's side. With 30 damage of 120 at distance 100 and that bonus, the
// score is 100 + 25 - 40 = 85, which beats an unharmed entity at 90. Equal scores keep the lower
// index.
int choose_craft_target_entity(SpaceBattle& b, int side, const BattleCraftGroup& g)
{
    int best = -1, best_score = 0;
    for (int i = 0; i < b.entity_count; ++i) {
        const BattleEntity& e = b.entities[i];
        if (!e.active || e.cloaked || e.side != side) continue;
        // The wide product keeps damage times 100 from overflowing, and zero hit points count as 1
        // percent instead of dividing by zero.
        int p = e.hit_points != 0 ? static_cast<int>(static_cast<long long>(e.damage) * 100 / e.hit_points) : 1;
        if (valid_entity(b, e.nearest_attacker) && b.entities[e.nearest_attacker].side == g.side) p -= 40;
        int score = static_cast<int>(distance(e.position, g.position) + static_cast<float>(p));
        // A score can be negative, so an empty best is recognised by its index and not by its
        // score.
        if (best < 0 || score < best_score) best = i, best_score = score;
    }
    return best;
}

int choose_random_craft_group(SpaceBattle& b, int side)
{
    std::vector<int> list;
    for (int i = 0; i < static_cast<int>(b.craft_groups.size()); ++i)
        if (b.craft_groups[i].active && b.craft_groups[i].side == side) list.push_back(i);
    // An empty list returns before the draw, so the number of draws depends on the battle's state.
    // That state must be the same on every machine for the lockstep to hold.
    if (list.empty()) return -1;
    return list[static_cast<size_t>(BATTLE_RANDOM(0, static_cast<int>(list.size()) - 1))];
}

// On false, out is left untouched; steer_craft_group relies on this to keep its stored goal. An
// inactive target still yields its last position.
bool target_point(const SpaceBattle& b, const BattleCraftGroup& g, Vec3& out)
{
    if (g.target_kind == 1 && valid_entity(b, g.target)) {
        out = b.entities[g.target].position;
        return true;
    }
    if (g.target_kind == 2 && g.target >= 0 && g.target < static_cast<int>(b.craft_groups.size())) {
        out = b.craft_groups[static_cast<size_t>(g.target)].position;
        return true;
    }
    return false;
}

// A cycle of three states: 0 flies to a goal and looks for a target when it no longer gets closer,
// 1 heads for the target until within reach, 2 turns away until within 7 of the new goal, then
// back to 0.
void plan_craft_group(SpaceBattle& b, int gi)
{
    BattleCraftGroup& g = b.craft_groups[static_cast<size_t>(gi)];
    // Both distances were written by steer_craft_group in the previous step, so this tells how the
    // last move went.
    bool approaching = g.distance < g.previous_distance;
    if (g.state == 0 && !approaching) {
        int r = BATTLE_RANDOM(0, 99);
        int candidate = -1;
        // The loop does not stop at a match, so the last hostile side in the list is taken.
        for (int i = 0; i < b.present_side_count; ++i)
            if ((b.present_kinds[i] & 3) && hostile(b, g.side, b.present_sides[i])) candidate = b.present_sides[i];
        if (candidate >= 0) {
            int aggression = g.side >= 0 && g.side < BATTLE_SIDES ? b.sides[g.side].fighter_aggression : 50;
            int target = -1, kind = 0;
            // With an aggression of 70, draws 0 to 69 try an entity first and 70 to 99 a craft
            // group. Either choice falls back on the other when it finds nothing.
            if (r < aggression) {
                target = choose_craft_target_entity(b, candidate, g), kind = 1;
                if (target < 0) target = choose_random_craft_group(b, candidate), kind = 2;
            } else {
                target = choose_random_craft_group(b, candidate), kind = 2;
                if (target < 0) target = choose_craft_target_entity(b, candidate, g), kind = 1;
            }
            if (target >= 0) {
                g.target = target;
                g.target_kind = kind;
                target_point(b, g, g.goal);
                g.state = 1;
            }
        }
    } else if (g.state == 1 && approaching) {
        Vec3 t;
        if (target_point(b, g, t)) {
            float reach = g.target_kind == 1 ? model_of(b.entities[g.target]).size * 1024 + 20 : 8.0f;
            if (distance(t, g.position) < reach) {
                // The goal is as far behind the craft as the target is ahead: craft at 10 and
                // target at 4 give 16. The integer division turns each random offset into -1, 0 or
                // 1.
                g.goal = g.position + (g.position - t);
                g.goal.x += static_cast<float>(BATTLE_RANDOM(-100, 100) / 60);
                g.goal.y += static_cast<float>(BATTLE_RANDOM(-100, 100) / 60);
                g.goal.z += static_cast<float>(BATTLE_RANDOM(-100, 100) / 60);
                g.state = 2;
            }
        }
    } else if (g.state == 2 && g.distance < 7) {
        g.state = 0;
        g.target = -1;
        g.target_kind = 0;
    }
    // Runs after the state change, so a retreating entity picked in this very step is dropped
    // again at once. The goal stays, and the group flies on towards it.
    if (g.target_kind == 1 && valid_entity(b, g.target)) {
        const BattleEntity& e = b.entities[g.target];
        if (e.retreating || !e.active || e.cloaked) {
            g.state = 0;
            g.target_kind = 0;
            g.target = -1;
        }
    }
}

void steer_craft_group(SpaceBattle& b, BattleCraftGroup& g)
{
    Vec3 aim = g.goal;
    if (g.state == 1) target_point(b, g, aim);
    // The old distance must be kept before the new one is computed, or the group would never seem
    // to approach.
    g.previous_distance = g.distance;
    g.distance = distance(aim, g.position);
    Vec3 d = normalised(aim - g.position) - g.direction;
    float l = length_sq(d);
    // The turn is a share of the difference, equal to its squared length but at most 8 percent. A
    // difference of 0.5 is cut to 0.08, while 0.1 turns by only 0.01, so the craft settles gently.
    // The direction is brought back to unit length by update_craft_groups.
    if (l != 0) g.direction = g.direction + d * std::min(l, 0.08f);
    g.last_turn = l;
}

void fire_craft_group(SpaceBattle& b, int gi)
{
    BattleCraftGroup& g = b.craft_groups[static_cast<size_t>(gi)];
    int w = 30 + std::clamp(g.craft_class, 0, 5);
    int reload = WeaponTypes[w].reload;
    Vec3 t;
    bool ok = false;
    int kind = 0, count = 1;
    if (g.target_kind == 1 && valid_entity(b, g.target)) {
        const BattleEntity& e = b.entities[g.target];
        ok = e.active && e.side != g.side;
        kind = 1;
        t = e.position;
    } else if (g.target_kind == 2 && g.target >= 0 && g.target < static_cast<int>(b.craft_groups.size())) {
        const BattleCraftGroup& o = b.craft_groups[static_cast<size_t>(g.target)];
        ok = o.active && o.side != g.side;
        kind = 5;
        // Against other craft the shot counts for every unit of the group; against an entity it
        // counts as one.
        count = g.units;
        t = o.position;
    }
    if (!ok) return;
    Vec3 e = t - g.position;
    // Both are unit vectors, so a difference below 0.6 means the target lies within about 35
    // degrees of the nose.
    if (length(e) >= 35 || length(g.direction - normalised(e)) >= 0.6f || g.fire_countdown > 0) return;
    fire_shot(b, g.side, g.position, kind, SHOOTER_CRAFT, gi, g.target, w, count);
    // A reload of 30 gives a wait of 30 to 39 steps, which spreads the groups' fire.
    g.fire_countdown = reload + BATTLE_RANDOM(0, reload / 3 - 1);
}

} // namespace

void update_craft_groups(SpaceBattle& b)
{
    for (int i = 0; i < static_cast<int>(b.craft_groups.size()); ++i) {
        BattleCraftGroup& g = b.craft_groups[static_cast<size_t>(i)];
        if (g.active) {
            // Planning sets the goal, steering turns towards it, and firing uses the new direction
            // before the group moves. A different order would aim with stale values.
            plan_craft_group(b, i);
            steer_craft_group(b, g);
            // The index gives five slightly different speeds from 0.5 to 0.6: group 3 cruises at
            // 0.575, or 4.025 when leaving. Speed approaches that by 0.1 a step without passing
            // it.
            float cruise = 0.5f + static_cast<float>(i % 5) * 0.025f;
            if (g.leaving) cruise *= 7;
            if (g.speed < cruise)
                g.speed = std::min(cruise, g.speed + 0.1f);
            else
                g.speed = std::max(cruise, g.speed - 0.1f);
            g.direction = normalised(g.direction);
            g.velocity = g.direction * g.speed;
            g.step_value = BATTLE_RANDOM(0, 2) + 3;
            if (g.fire_countdown <= 0) fire_craft_group(b, i);
            g.fire_countdown--;
            g.position = g.position + g.velocity;
        }
        // This part also runs for inactive groups, so that their beam link is cleared.
        if (g.beam_shot_row < 0) continue;
        const BattleShot* s = g.beam_shot >= 0 && g.beam_shot < static_cast<int>(b.shots[g.beam_shot_row].size())
                                  ? &b.shots[g.beam_shot_row][g.beam_shot]
                                  : nullptr;
        if (!g.active || !s || s->shooter_kind == SHOOTER_NONE) {
            g.beam_shot_row = g.beam_shot = -1;
            continue;
        }
        int cost = g.unit_cost > 0 ? g.unit_cost : 1;
        // Each step of the beam costs at least one unit. A damage of 80 gives 10, which is 3 units
        // at a cost of 3; at a cost of 20 the division gives 0 and one unit is lost.
        int u = std::max(1, std::max(1, WeaponTypes[12].damage[1] / 8) / cost);
        reduce_craft_group(b, i, std::min(u, g.units), true, true);
    }
}

void update_craft_group_attrition(SpaceBattle& b)
{
    for (int i = 0; i < static_cast<int>(b.craft_groups.size()); ++i) {
        BattleCraftGroup& g = b.craft_groups[static_cast<size_t>(i)];
        if (!g.active || !g.leaving) continue;
        g.leaving_counter++;
        if (g.doomed) {
            // The limit is drawn anew each step: up to a count of 20 the group survives, above 260
            // just the one in six chance remains. Both draws are made before the test, so their
            // number does not depend on the counter.
            int limit = BATTLE_RANDOM(20, 260);
            int chance = BATTLE_RANDOM(0, 5);
            if (g.leaving_counter > limit && chance < 1) {
                reduce_craft_group(b, i, g.units, true, true);
                continue;
            }
        }
        // Beyond 384 from the origin the group has escaped: it leaves the battle but nothing is
        // taken from its fleet.
        if (length(g.position) > 384) reduce_craft_group(b, i, g.units, false, false);
    }
}

void update_planetary_guns(SpaceBattle& b)
{
    for (BattleGun& g : b.guns) {
        if (g.weapon_type == -1) continue;
        if (--g.countdown >= 0) continue;
        // A target set for the gun is kept from shot to shot until it dies or becomes invalid.
        if (g.target != -1 && (!valid_entity(b, g.target) || !b.entities[g.target].active)) g.target = -1;
        // The reload starts again even if no target is found below, so an idle gun searches once
        // per reload and not every step.
        g.countdown = g.last_reload = g.reload + BATTLE_RANDOM(0, g.reload / 3 - 1);
        int target = g.target;
        if (target < 0) {
            // Takes the first suitable entity in list order, not the nearest. The pick is not
            // stored in the gun, so the search is repeated for the next shot.
            for (int i = 0; i < b.entity_count && target < 0; ++i) {
                const BattleEntity& e = b.entities[i];
                if (e.active && !e.cloaked && e.side != 0 && hostile(b, b.planet_side, e.side)) target = i;
            }
        }
        if (target >= 0)
            fire_shot(b, b.planet_side, g.position, 2, SHOOTER_GUN, g.index, target, g.weapon_type, g.count);
    }
}
