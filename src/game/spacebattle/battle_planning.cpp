// The battle's computer player (side groups, their orders, the retreat rule), who attacks whom,
// and the stealth pass of jammers and cloaks.
#include "info/tutorial.h"
#include "spacebattle/battle_math.h"
#include "spacebattle/battle_private.h"
#include "story/story.h"

#include <cmath>

// Supplies the decisions that the movement and weapon steps act on. form_side_groups splits a side
// into clusters, and plan_side_group_orders first spreads these apart, then sends idle members at
// enemies through the order functions; check_side_retreat may call the whole side off. Both
// planners act for b.planning_side. The remaining passes record who attacks whom and refresh
// jamming and cloaking, which in turn decide who can be targeted and where resting ships look.
void form_side_groups(SpaceBattle& b, int s, int k)
{
    BattleSideRoster& side = b.sides[s];
    side.groups.clear();
    std::vector<int> list;
    for (int i = 0; i < b.entity_count; ++i)
        if (b.entities[i].active && b.entities[i].side == s) list.push_back(i);
    int n = static_cast<int>(list.size());
    if (n == 0 || k < 1) return;
    // Rounds n / k up. Ten ships with k = 3 give m = 4 and groups of 4, 4 and 2; four ships with k
    // = 3 give just two groups.
    int m = (n - 1) / k + 1;
    Vec3 mean;
    for (int i : list) mean = mean + b.entities[i].position;
    mean = mean * (1.0f / static_cast<float>(n));
    Vec3 point;
    // Grouping starts at the ship farthest from the middle, so the first cluster forms at the
    // edge. The -1 lets the first ship win even at distance 0.
    float far = -1;
    for (int i : list) {
        float d = distance_sq(b.entities[i].position, mean);
        if (d > far) far = d, point = b.entities[i].position;
    }
    int counter = 0;
    while (!list.empty()) {
        if (counter == 0) side.groups.push_back(SideGroup{});
        size_t best = 0;
        float best_d = distance_sq(b.entities[list[0]].position, point);
        for (size_t q = 1; q < list.size(); ++q) {
            float d = distance_sq(b.entities[list[q]].position, point);
            if (d < best_d) best = q, best_d = d;
        }
        SideGroup& g = side.groups.back();
        g.members.push_back(list[best]);
        list.erase(list.begin() + static_cast<long>(best));
        if (++counter == m) counter = 0;
        Vec3 c;
        for (int i : g.members) c = c + b.entities[i].position;
        // The next ship is the one nearest to the centre of the current group. After a full group,
        // the same point starts the following one close by.
        point = c * (1.0f / static_cast<float>(g.members.size()));
    }
}

// Returns a position in candidates, not an entity index, or -1 for an empty list.
int find_best_target(SpaceBattle& b, int e, const std::vector<int>& candidates)
{
    int best = -1;
    float best_v = 0;
    const BattleEntity& me = b.entities[e];
    for (size_t i = 0; i < candidates.size(); ++i) {
        float v = std::trunc(distance(me.position, b.entities[candidates[i]].position));
        // Everything within range counts as equally near, and the strict comparison keeps the
        // first. With range_min 50, distances of 30 and 12 both become 50 and the earlier
        // candidate is chosen.
        if (v < me.range_min) v = me.range_min;
        if (best < 0 || v < best_v) best = static_cast<int>(i), best_v = v;
    }
    return best;
}

void check_side_retreat(SpaceBattle& b)
{
    int s = b.planning_side;
    if (s < 1 || s >= BATTLE_SIDES) return;
    if (!human_side(s) && StoryAdat.EnemyNoRetreat) return;
    if (tutorial_script_running || tutorial_guided_running) return;
    int alive = 0;
    for (int i = 0; i < b.entity_count; ++i) alive += b.entities[i].active && b.entities[i].side == s;
    if (alive < 3) return;
    long long v = b.sides[s].value, l = b.sides[s].value_lost, h = 0;
    for (int o = 1; o < BATTLE_SIDES; ++o)
        if (hostile(b, s, o)) h += b.sides[o].value;
    // Two conditions must hold: heavy losses and enemies worth more than twice the side. With 100
    // left, losses of 170 count as 102 and pass, and the enemies must then exceed 200.
    if (static_cast<double>(l) * 0.6 > static_cast<double>(v) && h > 2 * v) order_side_retreat(b, s);
    // Reached whether or not a retreat was ordered; it enables all weapon bits for the side's
    // active ships.
    for (int i = 0; i < b.entity_count; ++i)
        if (b.entities[i].active && b.entities[i].side == s) b.entities[i].weapon_mask = 0xffffffffu;
}

// Runs in two stages by group state: the first call for a group sends it away from the common
// centre, later calls give attack orders to members that have none.
void plan_side_group_orders(SpaceBattle& b)
{
    int s = b.planning_side;
    if (s < 0 || s >= BATTLE_SIDES) return;
    std::vector<SideGroup>& groups = b.sides[s].groups;
    Vec3 c;
    int with_members = 0;
    for (SideGroup& g : groups) {
        if (g.members.empty()) continue;
        Vec3 sum;
        int n = 0;
        for (int i : g.members)
            if (valid_entity(b, i) && b.entities[i].active) sum = sum + b.entities[i].position, ++n;
        g.centre = n ? sum * (1.0f / static_cast<float>(n)) : Vec3{};
        c = c + g.centre;
        ++with_members;
    }
    if (with_members) c = c * (1.0f / static_cast<float>(with_members));
    for (SideGroup& g : groups) {
        if (g.members.empty()) continue;
        if (g.state == 0) {
            Vec3 o = (g.centre - c) * 2;
            // q is squared, so the bounds are distances 3 and 10. A group 2 from the centre moves
            // 3 outward, one at 5 moves 10, and one at 12 moves 10.
            float q = distance_sq(c, g.centre);
            if (q == 0)
                o = {};
            else if (q < 9)
                o = normalised(o) * 3;
            else if (q > 100)
                o = normalised(o) * 10;
            Vec3 p = clamp_into_box(b, g.centre + o);
            for (int i : g.members)
                if (valid_entity(b, i) && b.entities[i].active && b.entities[i].order == 0)
                    order_entity_move_to_point(b, p.x, p.y, p.z, i);
            g.state = 1;
        } else {
            std::vector<int> candidates;
            for (int k = 0; k < b.entity_count; ++k) {
                const BattleEntity& t = b.entities[k];
                if (t.active && !t.cloaked && t.side != 0 && hostile(b, s, t.side)) candidates.push_back(k);
            }
            for (int i : g.members) {
                // Ships still flying their spread move or an attack keep that order and are
                // considered again when it ends.
                if (!valid_entity(b, i) || !b.entities[i].active || b.entities[i].order != 0) continue;
                int pick = find_best_target(b, i, candidates);
                if (pick >= 0) order_entity_attack_entity(b, i, candidates[static_cast<size_t>(pick)]);
            }
        }
    }
}

void update_entity_targets(SpaceBattle& b)
{
    // Cleared for all slots before the scan, since an attacker may update a target in any slot.
    // Distances are squared, and on a tie the lower attacker slot stays.
    for (BattleEntity& e : b.entities) e.nearest_attacker = -1, e.nearest_attacker_distance = 0;
    for (int i = 0; i < b.entity_count; ++i) {
        const BattleEntity& e = b.entities[i];
        int t = e.target_index;
        if (!valid_entity(b, t)) continue;
        BattleEntity& target = b.entities[t];
        float d = distance_sq(e.position, target.position);
        if (target.nearest_attacker < 0 || d < target.nearest_attacker_distance) {
            target.nearest_attacker = i;
            target.nearest_attacker_distance = d;
        }
    }
    for (int i = 0; i < b.entity_count; ++i) {
        const BattleEntity& e = b.entities[i];
        if (e.active && e.order == 3 && e.target_kind == 2 && e.target >= 0 &&
            e.target < static_cast<int>(b.guns.size()))
            b.guns[e.target].last_attacker = i;
    }
}

void decay_entity_flags(SpaceBattle& b)
{
    // Nine calls out of ten end here, so decloak_countdown is counted in passes: a value of 50
    // lasts about 500 calls.
    if (--b.stealth_countdown > 0) return;
    b.stealth_countdown = 10;
    for (int i = 0; i < b.entity_count; ++i) {
        BattleEntity& e = b.entities[i];
        if (!e.active) continue;
        // All flags have to be cleared before the pair loop below, because a jammer can mark ships
        // in later slots.
        e.jammed = e.cloaked = 0;
        if (e.decloak_countdown > 0) e.decloak_countdown--;
    }
    for (int p = 0; p < b.entity_count; ++p) {
        BattleEntity& pe = b.entities[p];
        if (!pe.active || !(pe.abilities & (0x40 | 0x400))) continue;
        for (int q = 0; q < b.entity_count; ++q) {
            BattleEntity& qe = b.entities[q];
            if (!qe.active || !hostile(b, qe.side, pe.side)) continue;
            float d = distance_sq(pe.position, qe.position);
            if (d >= 10000) continue;
            if (pe.abilities & 0x40) qe.jammed = 1;
            // An enemy within 20 starts the countdown just when it has run out. If one is still
            // near at that moment it restarts before the cloaking loop, and the ship stays
            // visible.
            if ((pe.abilities & 0x400) && pe.decloak_countdown == 0 && d < 400) pe.decloak_countdown = 50;
        }
    }
    for (int i = 0; i < b.entity_count; ++i) {
        BattleEntity& e = b.entities[i];
        if (!e.active || !(e.abilities & 0x400) || e.decloak_countdown != 0) continue;
        e.cloaked = 1;
        if (e.side != b.local_side) drop_from_selection(b, e.selected);
    }
    // Lets resting ships turn according to the new cloak flags.
    for (int i = 0; i < b.entity_count; ++i) sync_entity_object(b, i);
}

// Places a ship on a cell with its goal, next cell and first waypoint all equal, so it has nowhere
// left to fly. The cell is not range-checked, and order and speed are left as they are.
void set_entity_grid_position(SpaceBattle& b, float angle, const int c[3], int ei)
{
    if (!valid_entity(b, ei)) return;
    BattleEntity& e = b.entities[ei];
    for (int k = 0; k < 3; ++k) e.cell[k] = e.waypoints[0][k] = e.next_cell[k] = c[k];
    e.position = e.target_point = e.steer_goal = grid_to_world(b, c[0], c[1], c[2]);
    e.angles.x = angle;
    // Ships face the centre of the battle space; at the centre itself that direction does not
    // exist, so a fixed one is used.
    e.heading = is_zero(e.position) ? Vec3{0, 0, -1} : normalised(Vec3{} - e.position);
}
