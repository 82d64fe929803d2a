// The computer player of the viewed planet's ground battle: it sorts its groups into squads,
// moves a front point towards the enemy, lines the squads up around it and sends them in, and
// calls orbital strikes at full charge. It only gives the orders a player could give.
#include "groundbattle/grwar.h"

#include "gamestate/buildings.h"
#include "gamestate/detmath.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Squads 1 to 4 are formed for a task; squad 0 holds the groups that got none.
constexpr int SQUADS = 5;
// Every random draw of this AI goes through this stream, so adding, dropping or reordering a draw
// changes all later decisions.
constexpr int AI_STREAM = 13;
constexpr float AI_PI = 3.1415f;

struct Point {
    float x = 0, y = 0;
};

// A PlayerKi of 1 marks an empire the computer leaves alone, unless it is the local one and
// ground_ai_plays_local is set. The range check comes first because e indexes PlayerKi.
bool computer_played(int e)
{
    return e >= 1 && e <= GROUND_EMPIRES && (PlayerKi[e] != 1 || (ground_ai_plays_local && e == EN));
}

// The behaviour field of a group holds its squad number.
bool is_member(const GrWar& w, int slot, int e, int s)
{
    const TankGroup* g = w.group(slot);
    return g && is_group_active(w, slot) && g->owner == e && g->behaviour == s;
}

// Members of squad s of empire e in slot order, without mines (and turrets when `movers`).
std::vector<int> squad_members(const GrWar& w, int e, int s, bool movers)
{
    std::vector<int> out;
    for (int k = 0; k < w.hanytank(); ++k) {
        if (!is_member(w, k, e, s)) continue;
        const uint32_t skip = movers ? (TG_MINE | TG_TURRET) : TG_MINE;
        if (!(w.group(k)->flags & skip)) out.push_back(k);
    }
    return out;
}

float cell_distance(int ax, int ay, int bx, int by)
{
    const float dx = static_cast<float>(ax - bx), dy = static_cast<float>(ay - by);
    return std::sqrt(dx * dx + dy * dy);
}

// A used group that is neither dead nor removed, not inactive and not the empire's.
bool enemy_group(const GrWar& w, int slot, int e)
{
    const TankGroup* g = w.group(slot);
    return g && is_group_active(w, slot) && g->owner != e;
}

// Buildings count from 1, and a planet may have no building list. Callers pass negated squad goals
// here, so 0 and negative numbers must fail.
bool building_ok(int planet, int b)
{
    return planet >= 1 && planet < PLANET_TABLE_SIZE && Buildings[planet] && b >= 1 && b <= BuildingCount[planet];
}

// The turret posts of the planet: the first four standing defence buildings.
std::vector<int> turret_posts(int planet)
{
    std::vector<int> posts;
    for (int b = 1; building_ok(planet, b) && posts.size() < 4; ++b) {
        const SurfaceBuilding& sb = Buildings[planet][b];
        if (sb.eTipus >= 32 && sb.eTipus <= 35 && sb.eEpIdo == 0) posts.push_back(b);
    }
    return posts;
}

// The first match wins, so the order of the tests is a ranking: bits 0x11 give class 6, not 1.
// Only classes 1 and 2 are told apart by assign_ai_squads.
int weapon_class(uint32_t bits)
{
    if (bits & 0x10) return 6;
    if (bits & 0x2001) return 1;
    if (bits & 0xf02) return 2;
    if (bits & 0x4) return 3;
    if (bits & 0x1000) return 4;
    if (bits & 0xc0) return 5;
    return 7;
}

// Moves p so that its larger coordinate changes by k: from (10, 10) towards (30, 20) with k = 3 it
// goes to (13, 11.5). A negative k backs away, and a k larger than the gap carries p past q.
void move_towards(Point& p, Point q, float k)
{
    float dx = q.x - p.x;
    const float dy = q.y - p.y;
    // Less than a cell apart on both axes there is no direction and the divisor would be 0, so p
    // moves along x instead.
    if (std::fabs(std::trunc(dx)) + std::fabs(std::trunc(dy)) < 0.1f) dx = 1;
    const float m = std::max(std::fabs(std::trunc(dx)), std::fabs(std::trunc(dy)));
    p.x += dx * k / m;
    p.y += dy * k / m;
}

float squared_distance(Point a, Point b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// The cell at angle a (0 looks at the enemy centre) and distance d from the front point.
Point formation_point(Point front, Point enemy, float a, float d)
{
    float vx = enemy.x - front.x, vy = enemy.y - front.y;
    float len = std::sqrt(vx * vx + vy * vy);
    // With the front on the enemy centre no direction exists; facing along x avoids dividing by 0.
    if (len < 0.05f) vx = 1, vy = 0, len = 1;
    const float t = vx * d / len, u = vy * d / len;
    // Turns the offset by the angle: for an enemy straight along x and d = 10, the offset (10, 0)
    // becomes about (0, 10) after a quarter turn. The caller gets whole cells.
    const float c = static_cast<float>(det_cos(a)), s = static_cast<float>(det_sin(a));
    return {std::trunc(front.x + c * t - s * u), std::trunc(front.y + s * t + c * u)};
}

// Turrets count towards the number and the centre but not towards mobile. The centre of no groups
// is (0, 0), so check count before using it.
struct Figures {
    int count = 0, mobile = 0;
    float sum_x = 0, sum_y = 0;
    Point centre() const
    {
        return count > 0 ? Point{sum_x / static_cast<float>(count), sum_y / static_cast<float>(count)} : Point{};
    }
};

struct BattleFigures {
    Figures own[GROUND_EMPIRES + 1], enemy[GROUND_EMPIRES + 1];
};

// One pass gathers the figures for all empires; mines are left out.
BattleFigures count_battle(const GrWar& w)
{
    BattleFigures f;
    for (int k = 0; k < w.hanytank(); ++k) {
        const TankGroup* g = w.group(k);
        if (!g || !is_group_active(w, k) || (g->flags & TG_MINE)) continue;
        const bool mobile = !(g->flags & TG_TURRET);
        auto add = [&](Figures& t) {
            ++t.count;
            t.mobile += mobile ? 1 : 0;
            t.sum_x += static_cast<float>(g->cell_x);
            t.sum_y += static_cast<float>(g->cell_y);
        };
        if (g->owner >= 1 && g->owner <= GROUND_EMPIRES) add(f.own[g->owner]);
        // Everything not owned by j is its enemy, so a group whose owner is outside the empire
        // range counts against all of them.
        for (int j = 1; j <= GROUND_EMPIRES; ++j)
            if (j != g->owner) add(f.enemy[j]);
    }
    return f;
}

// Tells whether a mobile group is still at least a cell from where it was sent; a negative s asks
// for all squads. The plan waits for this before it moves a line again, so that the squads can
// close up.
bool squad_busy(const GrWar& w, int e, int s)
{
    for (int k = 0; k < w.hanytank(); ++k) {
        const TankGroup* g = w.group(k);
        if (!g || !is_group_active(w, k) || g->owner != e || (g->flags & (TG_TURRET | TG_MINE))) continue;
        if (s >= 0 && g->behaviour != s) continue;
        if (!(g->flags & (TG_ATTACK | TG_MOVING))) continue;
        if (std::trunc(cell_distance(g->move_x, g->move_y, g->cell_x, g->cell_y)) >= 1) return true;
    }
    return false;
}

// Works on squared distances. With limits 625 and 1225 (25 and 35 cells) a gap of 30 cells, 900,
// gives the middle step.
int step_by_distance(float d2, int near, int mid, int far, float mid_from, float far_from)
{
    return d2 > far_from ? far : (d2 > mid_from ? mid : near);
}

// The phase logic of one empire; the front points move here.
void advance_plan(GrWar& w, int e, GroundAiRecord& r, const Figures& own, const Figures& enemy, bool busy)
{
    // Phase 1 approaches, phase 2 holds the formation and phase 3 attacks. The distance d2 is
    // taken once, before the front moves, so all tests in this call see the same gap.
    const Point target = enemy.centre();
    Point front{r.front_x, r.front_y}, rear{r.rear_x, r.rear_y};
    const float d2 = squared_distance(front, target);
    // Steps for the front and the rear point, carried out at the end; 0 leaves the point where it
    // is.
    int p = r.phase, s1 = 0, s2 = 0;
    auto hit = [&](std::initializer_list<int> squads) {
        bool any = false;
        // The call stands before the test of any, so every squad is asked even after a hit. Asking
        // also clears the markers, and a skipped squad would report its old hit in a later call.
        for (int s : squads) any = squad_hit_marker(w, e, s, 10000) != 0 || any;
        return any;
    };
    // The approach of modes 1 and 3: deploy near the enemy, attack when the deployment timer
    // runs out, when the front is close or when a front squad is hit.
    auto approach = [&](int near, int mid, int far, bool jump) {
        if (p == 1 && !busy) {
            // Deploys within 15 cells and holds while the timer of 140 steps runs. Variant 3, an
            // invader facing no mobile defenders, skips the wait.
            if (d2 <= 225) {
                p = 2;
                r.step_timer = 140;
                if (jump && r.variant == 3) p = 3;
            } else {
                s1 = step_by_distance(d2, near, mid, far, 625, 1225);
            }
        }
        if (p == 2) {
            // Falls back to the approach only beyond 16 cells, one more than is needed to deploy,
            // so a small shift of the enemy centre does not make the phase flip.
            if (d2 > 256)
                p = 1;
            else if (r.variant == 1 && r.step_timer <= 0)
                p = 3;
        }
        // Within 11 cells, or once hit, the squads attack from whichever phase they are in, even
        // if still on the move.
        if (d2 <= 121) p = 3;
        if (hit({1, 2})) p = 3;
    };
    if (r.mode == 1 || r.mode == 3) approach(3, 6, 10, true);
    // Mode 3 has been through the approach once already. With more than twice the enemy's mobile
    // groups it attacks at once (9 against 4, but not 8); otherwise the second pass replaces the
    // step chosen above with a longer one.
    if (r.mode == 3) {
        if ((p == 1 || p == 2) && own.mobile > 2 * enemy.mobile)
            p = 3;
        else
            approach(5, 7, 10, false);
    }
    if (r.mode == 2) {
        if (p == 1) {
            if (!busy) {
                // Mode 2 stops its front 22 cells out and leaves the closing in to the rear squad,
                // which has its own point.
                if (d2 <= 484) {
                    p = 2;
                } else {
                    s1 = s2 = step_by_distance(d2, 3, 6, 10, 900, 1600);
                    // A timer of 0 lets the front move in this very call, so it keeps pace with
                    // the rear, which has no timer.
                    r.step_timer = 0;
                }
            }
            if (hit({1, 2})) p = 3;
        }
        // The rear squad closes in by one cell while over 12 cells away and not recently hit, and
        // backs off by three when under 9 cells away or just hit. The decay of 100 makes a hit of
        // 10000 hold up the advance for 100 calls, while only a fresh one causes the retreat.
        if ((p == 2 || p == 3) && !squad_busy(w, e, 3)) {
            const float e2 = squared_distance(rear, target);
            const int h = squad_hit_marker(w, e, 3, 100);
            if (e2 > 144 && h == 0) s2 = 1;
            if (e2 < 81 || h == 10000) s2 = -3;
        }
        if (p == 2) {
            const bool rear_empty = squad_members(w, e, 3, false).empty();
            // With no rear squad left there is nothing to wait for, so the front attacks.
            if (hit({1, 2}) || d2 <= 81 || rear_empty) p = 3;
        }
    }
    if (r.mode == 4 || r.mode == 5) {
        if (p == 1 && !busy) {
            if (d2 <= 225) {
                p = 2;
                r.sweep = 0;
            } else {
                s1 = step_by_distance(d2, 3, 6, 10, 625, 1225);
            }
        }
        // The sweep counter advances only when all groups have arrived, so every flank position is
        // reached before the next is ordered. Values 1 to 10 give positions and 11 starts the
        // attack.
        if (p == 2 && !busy && ++r.sweep > 10) p = 3;
        if (d2 <= 64) p = 3;
        if (hit({1, 2, 3, 4})) p = 3;
    }
    if (r.mode == 6)
        for (int s = 1; s < SQUADS; ++s) {
            const int a = squad_attacker(w, e, s, 10000);
            // The first attacker is kept until give_orders drops it, so a second one does not pull
            // the squad away.
            if (a != NO_TARGET && r.squad_target[s] == NO_TARGET) r.squad_target[s] = a;
        }
    // The timer goes from -1 to 0 in one call and the front moves in the next, which sets it back
    // to -1: one step every second call. While a deployment time is still running the front stays
    // put.
    if (s1 != 0) {
        if (r.step_timer == -1) {
            r.step_timer = 0;
        } else if (r.step_timer == 0) {
            move_towards(front, target, static_cast<float>(s1));
            r.step_timer = -1;
        }
    }
    if (s2 != 0) move_towards(rear, target, static_cast<float>(s2));
    r.front_x = front.x, r.front_y = front.y, r.rear_x = rear.x, r.rear_y = rear.y;
    r.phase = p;
}

float degrees(float d) { return d * AI_PI / 180; }

// Turns mode and phase into orders for the squads. It runs on every call, so the orders are
// renewed even when the plan did not change.
void give_orders(GrWar& w, int e, GroundAiRecord& r, Point target)
{
    const Point front{r.front_x, r.front_y}, rear{r.rear_x, r.rear_y};
    auto line_at = [&](int s, float angle, float d) {
        const Point p = formation_point(front, target, angle, d);
        order_squad_line(w, e, s, p.x, p.y, target.x, target.y);
    };
    auto line_on = [&](int s, Point p) { order_squad_line(w, e, s, p.x, p.y, target.x, target.y); };
    // With NO_TARGET every group picks its own enemy. Squad 0, which has no place in the
    // formations, joins in here.
    auto attack = [&](int last) {
        for (int s = 0; s <= last; ++s) order_squad_attack(w, e, s, NO_TARGET);
    };
    const float c = static_cast<float>(r.sweep);
    // Phase 1 keeps the flank squads 80 degrees to either side at 18 cells. In phase 2 each sweep
    // step turns them 5 degrees inwards and one cell further out: at step 10 they stand at 30
    // degrees and 28 cells, closing around the enemy.
    auto flanks = [&] {
        if (r.phase == 1) {
            line_at(3, 1.3962f, 18);
            line_at(4, -1.3962f, 18);
        } else {
            line_at(3, degrees((16 - c) * 5), c + 18);
            line_at(4, degrees(5 * c - 80), c + 18);
        }
    };
    switch (r.mode) {
    case 1:
    case 2:
    case 4:
        if (r.phase == 3) {
            attack(r.mode == 1 ? 2 : (r.mode == 2 ? 3 : 4));
            break;
        }
        // Squads 1 and 2 stand 10 cells to either side of the front point, across the line to the
        // enemy.
        line_at(1, 1.5708f, 10);
        line_at(2, -1.5708f, 10);
        if (r.mode == 2) line_on(3, rear);
        if (r.mode == 4) flanks();
        break;
    case 3:
    case 5:
        if (r.phase == 3) {
            attack(r.mode == 3 ? 2 : 4);
            break;
        }
        // Here the squads stand in depth: squad 2 on the front point and squad 1 three cells
        // behind it, away from the enemy.
        line_at(1, AI_PI, 3);
        line_on(2, front);
        if (r.mode == 5) flanks();
        break;
    case 6:
        // Mode 6 defends the turret posts. A squad that still has a turret holds its post and
        // leaves it only for an attacker near that turret; once the turret is gone the squad
        // attacks freely.
        for (int s = 1; s < SQUADS; ++s) {
            const std::vector<int> all = squad_members(w, e, s, false);
            const bool guard = std::any_of(all.begin(), all.end(), [&](int k) { return w.group(k)->flags & TG_TURRET; });
            if (!guard) {
                order_squad_attack(w, e, s, NO_TARGET);
                continue;
            }
            // A reference into the record, so clearing it below is kept when the caller stores the
            // record.
            int& t = r.squad_target[s];
            if (t == NO_TARGET) {
                send_squad_to_goals(w, e, s);
            } else if (t == 0) {
                order_squad_attack(w, e, s, 0);
            } else if (!is_group_active(w, t)) {
                send_squad_to_goals(w, e, s);
                t = NO_TARGET;
            } else if (squad_turret_threatened(w, e, s, t, 2, true)) {
                order_squad_attack(w, e, s, t);
            } else {
                send_squad_to_goals(w, e, s);
                t = NO_TARGET;
            }
        }
        order_squad_attack(w, e, 0, NO_TARGET);
        break;
    default:
        break;
    }
}

// A full charge alone is not enough for a strike: a group with the matching weapon and charges
// left must still be there.
bool has_support_group(const GrWar& w, int e, uint32_t bit)
{
    for (int k = 0; k < w.hanytank(); ++k)
        if (const TankGroup* g = w.group(k); g && g->owner == e && !(g->flags & TG_DEAD) && (g->weapons & bit) && g->charges > 0)
            return true;
    return false;
}

void call_strike(GrWar& w, int e)
{
    int kind = -1;
    if (w.charge_a[e] == 200 && has_support_group(w, e, 0x20)) kind = 0;
    // Tested second, so the strike of kind 1 is preferred when both are ready.
    if (w.charge_b[e] == 300 && has_support_group(w, e, 0x8)) kind = 1;
    if (kind < 0) return;
    const StrikeCell c = best_strike_cell(w, e, kind == 0 ? 8.0f : 5.0f);
    // A score of 0 or less would cost the empire at least as much as the enemy, so the charge is
    // kept.
    if (c.score > 0) launch_orbital_strike(w, c.x, c.y, kind, e);
}

} // namespace

// Non-zero lets the computer also play the local empire.
uint8_t ground_ai_plays_local = 0;

// Gives a copy out of the raw bytes in ai_state. Changes last only after store_ai_record, and e is
// not checked, so it must be a valid empire number.
GroundAiRecord load_ai_record(const GrWar& w, int e)
{
    GroundAiRecord r;
    std::memcpy(&r, w.ai_state + sizeof r * static_cast<size_t>(e), sizeof r);
    return r;
}

void store_ai_record(GrWar& w, int e, const GroundAiRecord& r)
{
    std::memcpy(w.ai_state + sizeof r * static_cast<size_t>(e), &r, sizeof r);
}

// Finds the cell where a strike of radius R does the most good. A group at distance r weighs R -
// r, and an own group counts three times against the cell: with R = 8 an enemy at the centre adds
// 8, an own group 3 cells away takes off 15, leaving -7.
StrikeCell best_strike_cell(const GrWar& w, int e, float R)
{
    // Each cell adds the groups in slot order (the sum is truncated after every group), so the
    // groups are visited outermost and each touches only the cells within R.
    std::vector<int32_t> score(GRID_SIZE * GRID_SIZE, 0);
    const int reach = static_cast<int>(R);
    for (int k = 0; k < w.hanytank(); ++k) {
        const TankGroup* g = w.group(k);
        if (!g || !is_group_active(w, k) || (g->flags & TG_MINE)) continue;
        const bool own = g->owner == e;
        for (int x = std::max(0, g->cell_x - reach); x <= std::min(GRID_SIZE - 1, g->cell_x + reach); ++x)
            for (int y = std::max(0, g->cell_y - reach); y <= std::min(GRID_SIZE - 1, g->cell_y + reach); ++y) {
                const float r = cell_distance(x, y, g->cell_x, g->cell_y);
                if (r > R) continue;
                int32_t& s = score[x * GRID_SIZE + y];
                const float v = static_cast<float>(s) + (own ? -3 * (R - r) : R - r);
                s = static_cast<int32_t>(std::trunc(v));
            }
    }
    StrikeCell best{0, 0, score[0]};
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y)
            if (score[x * GRID_SIZE + y] > best.score) best = {x, y, score[x * GRID_SIZE + y]};
    return best;
}

// The lowest score wins, and among equals the lowest slot. The score starts as a distance in cells
// and is then weighed by strength, habit and reach.
int find_nearest_enemy_group(const GrWar& w, int slot)
{
    const TankGroup* g = w.group(slot);
    // Also guards the division by mennyi below.
    if (!g || g->mennyi <= 0) return NO_TARGET;
    const bool sensor = g->owner >= 1 && g->owner <= GROUND_EMPIRES && w.sensor[g->owner];
    int best = NO_TARGET;
    float best_score = 0;
    for (int k = 0; k < w.hanytank(); ++k) {
        if (!enemy_group(w, k, g->owner)) continue;
        const TankGroup* q = w.group(k);
        // A mine that cannot be targeted is passed over unless the empire has its sensor.
        if ((q->flags & TG_MINE) && q->targetable == 0 && !sensor) continue;
        // All targets within weapon range count as equally far, so between them hit points decide.
        const float e = std::max(cell_distance(g->cell_x, g->cell_y, q->cell_x, q->cell_y), g->weapon_range);
        // The target's mean hit points per unit weigh it (a few cells per 500 points).
        int64_t total = 0;
        for (int i = 0; i < q->mennyi && i < static_cast<int>(q->hp.size()); ++i) total += q->hp[static_cast<size_t>(i)];
        const int64_t mean = q->mennyi > 0 ? total / q->mennyi : 0;
        // Shared among the attacking units: a mean of 6000 against 4 units adds 6000 / 4 / 500 = 3
        // cells.
        float score = e + static_cast<float>(mean / g->mennyi / 500);
        // Halving the score of the current target keeps the group from switching between nearly
        // equal enemies.
        if (k == g->attack_target) score /= 2;
        if (q->flags & TG_TURRET) {
            const int b = q->building;
            // A turret whose building is not working is no threat; it is chosen only when hardly
            // anything else is left.
            if (!building_ok(w.planet, b) || !(Buildings[w.planet][b].flags & eAktiv) ||
                (Buildings[w.planet][b].flags & BUILDING_SWITCHED_OFF))
                score *= 1000;
        }
        // Exact equality holds whenever the maximum above returned the range itself, so it marks
        // targets in reach. With range 5, one at 3 cells that adds 3 for hit points scores 8 / 3 =
        // 2.67 and beats a weak one at 7 cells.
        if (e == g->weapon_range) score /= 3;
        if (best == NO_TARGET || score < best_score) best = k, best_score = score;
    }
    return best;
}

// Gives a squad to every group of a computer player that is still in squad 0, following the mode
// in that empire's stored record. That record must be written before the call.
void assign_ai_squads(GrWar& w)
{
    const int planet = w.planet;
    const std::vector<int> posts = turret_posts(planet);
    // Position in the list of posts counted from 1, so it doubles as a squad number; 0 means no
    // posts. The highest eTipus wins, the first one on a tie.
    int best_post = 0;
    for (size_t i = 0; i < posts.size(); ++i)
        if (best_post == 0 || Buildings[planet][posts[i]].eTipus > Buildings[planet][posts[best_post - 1]].eTipus)
            best_post = static_cast<int>(i) + 1;
    const bool concentrate = RANDOM_RANGE_LOGGED(AI_STREAM, 0, 1) == 1 && best_post > 0;
    const int owner = planet >= 1 && planet < PLANET_TABLE_SIZE ? Bolygok[planet].pTulaj : 0;
    // Mode 6 needs posts to hold. The change goes to the stored record only, so a caller with its
    // own copy must load it again.
    if (posts.empty() && owner >= 1 && owner <= GROUND_EMPIRES) {
        GroundAiRecord r = load_ai_record(w, owner);
        if (r.mode == 6) {
            r.mode = 1;
            store_ai_record(w, owner, r);
        }
    }
    // Groups already in squads are counted too, so new ones fill the smallest squad.
    int counts[GROUND_EMPIRES + 1][SQUADS] = {};
    for (int k = 0; k < w.hanytank(); ++k)
        if (const TankGroup* g = w.group(k); g && is_group_active(w, k) && g->owner >= 1 && g->owner <= GROUND_EMPIRES &&
                                             g->behaviour >= 1 && g->behaviour < SQUADS)
            ++counts[g->owner][g->behaviour];
    bool first[GROUND_EMPIRES + 1];
    std::fill(std::begin(first), std::end(first), true);
    for (int k = 0; k < w.hanytank(); ++k) {
        TankGroup* g = w.group(k);
        if (!g || !is_group_active(w, k) || g->behaviour != 0 || (g->flags & (TG_TURRET | TG_MINE | TG_COMPANION)))
            continue;
        const int o = g->owner;
        if (!computer_played(o)) continue;
        const int* C = counts[o];
        const int cls = weapon_class(g->weapons);
        int squad = 0;
        switch (load_ai_record(w, o).mode) {
        case 1:
        case 3:
            squad = cls == 1 ? 1 : (cls == 2 ? 2 : 0);
            break;
        case 2:
            // The first group forms the rear squad and the others even out the front: 3, 2, 1, 2,
            // 1.
            squad = first[o] ? 3 : (C[1] < C[2] ? 1 : 2);
            first[o] = false;
            break;
        case 4:
        case 5: {
            // Picks the smallest of the four squads, the lower number on a tie, so empty squads
            // fill as 1, 2, 3, 4.
            int b = C[2] < C[1] ? 2 : 1;
            if (C[3] < C[b]) b = 3;
            squad = C[4] < C[b] ? 4 : b;
            break;
        }
        case 6:
            if (posts.empty()) break;
            if (concentrate) {
                squad = best_post;
            } else {
                squad = 1;
                for (int i = 2; i <= static_cast<int>(posts.size()); ++i)
                    if (C[i] < C[squad]) squad = i;
            }
            // A negated building number, which send_squad_to_goals tells from a group slot by its
            // sign. There are at most four posts, so they match squads 1 to 4.
            g->squad_goal = -posts[static_cast<size_t>(squad - 1)];
            break;
        default:
            break;
        }
        g->behaviour = squad;
        ++counts[o][squad];
    }
    // Turrets follow the squad of the post they stand on, which is how give_orders finds the
    // squads with something to guard. One on a building outside the posts stays in squad 0 without
    // a goal.
    for (int k = 0; k < w.hanytank(); ++k) {
        TankGroup* g = w.group(k);
        if (!g || !is_group_active(w, k) || g->behaviour != 0 || !(g->flags & TG_TURRET)) continue;
        const int o = g->owner;
        if (!computer_played(o) || load_ai_record(w, o).mode != 6) continue;
        const auto at = std::find(posts.begin(), posts.end(), g->building);
        const int post = at == posts.end() ? 0 : static_cast<int>(at - posts.begin()) + 1;
        g->behaviour = post;
        g->squad_goal = post ? -g->building : 0;
        ++counts[o][post];
    }
}

// Lines the mobile groups up around (cx, cy), across the direction to (fx, fy) and 2 cells apart
// along the larger axis. Around (40, 40) facing (60, 40), the groups go in slot order to y = 40,
// 38, 42, 36, 44.
void order_squad_line(GrWar& w, int e, int s, float cx, float cy, float fx, float fy)
{
    float px = fy - cy;
    const float py = cx - fx;
    // Centre and facing point in the same cell give no direction, so the line runs along x and the
    // division is spared a 0.
    if (std::fabs(std::trunc(px)) + std::fabs(std::trunc(py)) < 0.1f) px = 1;
    const float m = std::max(std::fabs(std::trunc(px)), std::fabs(std::trunc(py)));
    const float sx = 2 * px / m, sy = 2 * py / m;
    int n = 0;
    for (int k : squad_members(w, e, s, true)) {
        ++n;
        const float half = static_cast<float>(n / 2), sign = n % 2 ? -1.0f : 1.0f;
        set_move_target(*w.group(k), static_cast<int>(std::trunc(cx + sign * sx * half)),
                        static_cast<int>(std::trunc(cy + sign * sy * half)));
    }
}

// A given target that is no longer an active enemy leaves the squad's earlier orders in place.
void order_squad_attack(GrWar& w, int e, int s, int target)
{
    if (target != NO_TARGET && !enemy_group(w, target, e)) return;
    for (int k : squad_members(w, e, s, true))
        set_group_target(w, k, target == NO_TARGET ? find_nearest_enemy_group(w, k) : target);
}

void send_squad_to_goals(GrWar& w, int e, int s)
{
    for (int k : squad_members(w, e, s, true)) {
        TankGroup& g = *w.group(k);
        // Values below 1 are negated building numbers; 0 means no goal and fails in building_ok. A
        // positive goal is the slot of a group to follow.
        if (g.squad_goal < 1) {
            if (!building_ok(w.planet, -g.squad_goal)) continue;
            const SurfaceBuilding& b = Buildings[w.planet][-g.squad_goal];
            set_move_target(g, static_cast<int>(b.x), static_cast<int>(b.y));
        } else if (const TankGroup* goal = w.group(g.squad_goal)) {
            set_move_target(g, goal->cell_x, goal->cell_y);
        }
    }
}

// Returns the highest marker before the decay. Markers of 10000 and 300 with a decay of 100 give
// 10000 and leave 9900 and 200. Reading uses up the information: last_attacker is cleared as well,
// so a squad_attacker call after it finds no one.
int squad_hit_marker(GrWar& w, int e, int s, int decay)
{
    int result = 0;
    for (int k : squad_members(w, e, s, false)) {
        TankGroup& g = *w.group(k);
        result = std::max(result, g.hit_marker);
        g.hit_marker = std::max(0, g.hit_marker - decay);
        g.last_attacker = NO_TARGET;
    }
    return result;
}

int squad_attacker(GrWar& w, int e, int s, int decay)
{
    int result = NO_TARGET;
    for (int k : squad_members(w, e, s, false)) {
        TankGroup& g = *w.group(k);
        // Only a marker of exactly 10000 is a fresh hit. If several members were hit, the last one
        // in slot order decides.
        if (g.hit_marker == 10000 && enemy_group(w, g.last_attacker, e)) result = g.last_attacker;
        g.hit_marker = std::max(0, g.hit_marker - decay);
        g.last_attacker = NO_TARGET;
    }
    return result;
}

// True when the target stands within its own weapon range, cut to whole cells, plus the margin of
// a member: a range of 6.7 and a margin of 2 reach 8 cells.
bool squad_turret_threatened(const GrWar& w, int e, int s, int target, int margin, bool turrets_only)
{
    const TankGroup* t = w.group(target);
    if (target == NO_TARGET || !t) return false;
    const float reach = static_cast<float>(margin) + std::trunc(t->weapon_range);
    for (int k : squad_members(w, e, s, false)) {
        const TankGroup& g = *w.group(k);
        if (turrets_only && !(g.flags & TG_TURRET)) continue;
        if (cell_distance(g.cell_x, g.cell_y, t->cell_x, t->cell_y) <= reach) return true;
    }
    return false;
}

// One turn of the AI: each computer player with groups and an enemy left starts or advances its
// plan, gives its orders and stores its record.
void run_ground_battle_ai(GrWar& w)
{
    const int planet = w.planet;
    if (planet < 1 || planet >= PLANET_TABLE_SIZE) return;
    // Counted once before any orders, so all empires decide on the same picture.
    const BattleFigures f = count_battle(w);
    const int owner = Bolygok[planet].pTulaj;
    for (int e = 1; e <= GROUND_EMPIRES; ++e) {
        GroundAiRecord r = load_ai_record(w, e);
        if (!computer_played(e) || f.own[e].count == 0 || f.enemy[e].count == 0) {
            // Mode 0 means no plan, so an empire that gets back into the battle later starts
            // afresh.
            if (r.mode != 0) {
                r.mode = 0;
                store_ai_record(w, e, r);
            }
            continue;
        }
        const Point own = f.own[e].centre(), enemy = f.enemy[e].centre();
        const bool starting = r.mode == 0;
        if (starting) {
            r.variant = 1;
            // A planet owner with more mobile groups than the enemy picks an open mode. Otherwise
            // it holds its posts in mode 6, except for a one in three chance of an open mode.
            if (e == owner) {
                r.mode = 6;
                if (f.own[e].mobile > f.enemy[e].mobile)
                    r.mode = RANDOM_RANGE_LOGGED(AI_STREAM, 1, 5);
                else if (RANDOM_RANGE_LOGGED(AI_STREAM, 1, 3) == 1)
                    r.mode = RANDOM_RANGE_LOGGED(AI_STREAM, 1, 5);
            } else {
                r.mode = RANDOM_RANGE_LOGGED(AI_STREAM, 1, 5);
                // Invaders do not use mode 2. Against an owner without mobile groups they take
                // mode 3 in variant 3, which attacks without waiting to deploy.
                if (r.mode == 2) r.mode = 3;
                if (owner < 1 || owner > GROUND_EMPIRES || f.own[owner].mobile == 0) r.mode = 3, r.variant = 3;
            }
            r.phase = 1;
            r.front_x = r.rear_x = own.x;
            r.front_y = r.rear_y = own.y;
            r.start_enemy_x = enemy.x;
            r.start_enemy_y = enemy.y;
            r.step_timer = -1;
            r.sweep = 0;
            std::fill(std::begin(r.squad_target), std::end(r.squad_target), NO_TARGET);
            // Stored early because assign_ai_squads reads the mode from the stored record.
            store_ai_record(w, e, r);
            // This clears the squads of all empires, not just of e; the call below deals them out
            // again to each computer player by its stored mode.
            for (int k = 0; k < w.hanytank(); ++k)
                if (TankGroup* g = w.group(k); g && is_group_active(w, k)) {
                    g->behaviour = 0;
                    g->hit_marker = 0;
                    g->last_attacker = NO_TARGET;
                }
            assign_ai_squads(w);
            r = load_ai_record(w, e); // the squads may turn a defence without posts into mode 1
        }
        // Asked before new orders go out, since those would set new move targets.
        const bool busy = squad_busy(w, e, -1);
        // Only a running time is counted down; -1 and 0 belong to the stepping of the front.
        if (r.step_timer > 0) r.step_timer = std::max(0, r.step_timer - battle_steps_per_tick());
        // A new plan gives its first orders from the starting point and advances from the next
        // call on.
        if (!starting) advance_plan(w, e, r, f.own[e], f.enemy[e], busy);
        give_orders(w, e, r, enemy);
        store_ai_record(w, e, r);
        // The planet's owner never calls strikes here, only its opponents do.
        if (e != owner) call_strike(w, e);
    }
}
