// The ground path search: an A* over the planet's reachability grid of the group's chassis,
// with other groups and the buildings as obstacles, a goal ring that widens around a blocked
// target, and a straight-line shortcut at the end.
#include "groundbattle/grwar.h"

#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/planets.h"
#include "base/routines.h"
#include "surface/building_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Finds where a tank group should go next and leaves the answer in this one shared object,
// overwriting the previous search. find_ground_path loads the chassis grid, stamps groups,
// buildings, goal ring and start into it, then has expand pop the cheapest cell and relax its
// neighbours until a goal is met or the heap runs dry. The same 16-bit cells hold the path costs,
// which the trace back follows downhill to the start. The group's path_counter and goal_radius
// carry over between calls and decide how often, how loosely and how widely it searches.
GroundPathGrid ground_path;

namespace {

// Marks and path costs share one number range: costs grow from START and stay below OPEN, and the
// three blocked marks lie above it. relax and blocked compare by size, so the order of these
// values matters.
constexpr uint16_t GOAL = 0, START = 1, OPEN = 65000, TERRAIN = 65001, GROUP = 65002, BUILDING = 65003;
constexpr int HEAP_MAX = 1000;

int at(int x, int y) { return x * 200 + y; }

// Steps cost 5 straight and 6 diagonal, so this guess lies above the true cost: 3 across and 1 up
// gives 7 * 3 + 2 * 1 = 23, where the open way costs 16. The search thus presses towards the
// target and may settle for a way that is not the shortest.
int estimate(int ax, int ay, int bx, int by)
{
    int dx = std::abs(ax - bx), dy = std::abs(ay - by);
    return 7 * std::max(dx, dy) + 2 * std::min(dx, dy);
}

bool blocked(uint16_t v) { return v >= TERRAIN && v <= BUILDING; }

uint16_t& cell(int x, int y) { return ground_path.cells[static_cast<size_t>(at(x, y))]; }

// The heap's order: a parent's key not above its children's.
void heap_rise(int i)
{
    auto& h = ground_path.heap;
    while (i > 1 && h[static_cast<size_t>(i / 2)].key > h[static_cast<size_t>(i)].key) {
        std::swap(h[static_cast<size_t>(i / 2)], h[static_cast<size_t>(i)]);
        i /= 2;
    }
}

void heap_insert(int x, int y, int key)
{
    auto& p = ground_path;
    // A full heap gives its last place to the newest cell.
    if (p.heap_count < HEAP_MAX) ++p.heap_count;
    p.heap[static_cast<size_t>(p.heap_count)] = {static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                                                 static_cast<uint16_t>(key)};
    heap_rise(p.heap_count);
}

// Needs at least one entry, which expand checks first. The last entry moves to the root at index 1
// and sinks past its smaller child until neither child is smaller.
GroundPathGrid::HeapEntry heap_pop()
{
    auto& p = ground_path;
    auto& h = p.heap;
    GroundPathGrid::HeapEntry root = h[1];
    h[1] = h[static_cast<size_t>(p.heap_count)];
    --p.heap_count;
    int i = 1;
    for (;;) {
        int l = 2 * i, r = 2 * i + 1, c = i;
        if (l <= p.heap_count && h[static_cast<size_t>(l)].key < h[static_cast<size_t>(c)].key) c = l;
        if (r <= p.heap_count && h[static_cast<size_t>(r)].key < h[static_cast<size_t>(c)].key) c = r;
        if (c == i) break;
        std::swap(h[static_cast<size_t>(c)], h[static_cast<size_t>(i)]);
        i = c;
    }
    return root;
}

struct Search {
    int tx, ty;
    bool reached = false;
};

void relax(Search& s, int nx, int ny, int g, int step)
{
    auto& p = ground_path;
    // Refusing the border keeps the reads of cell() inside the grid even when the start lies on
    // its edge.
    if (nx <= 0 || ny <= 0 || nx > 198 || ny > 198) return;
    const int g2 = g + step;
    uint16_t& v = cell(nx, ny);
    if (v == GOAL) {
        const int f = 5 * estimate(nx, ny, s.tx, s.ty) + 2 * g2;
        // With an unwidened ring the first goal met is taken whatever its score. In a widened ring
        // it must beat the best cell so far, which may be the start itself.
        if (f < p.best_cost || (!s.reached && !p.goal_widened)) {
            p.best_cost = f;
            p.best_x = nx;
            p.best_y = ny;
        }
        s.reached = true;
        // Goals are handled before search_done is tested, so the remaining neighbours of this
        // expansion can still offer a cheaper goal, while ordinary cells are turned away.
        p.search_done = 1;
        return;
    }
    // A cost at the marks' values would read as blocked terrain: such a cell is not taken.
    if (p.search_done || g2 >= v || v > OPEN || g2 >= OPEN) return;
    const int e = estimate(nx, ny, s.tx, s.ty);
    // A strict search gives up on long detours. The limit on the estimate shrinks as the search
    // nears the target: a cell with e = 60 brings it to 155, one with e = 40 would give 115 and is
    // held at 140.
    if (p.strict) {
        if (e + g2 > p.limit_total || e > p.limit_estimate) return;
        p.limit_estimate = std::min(p.limit_estimate, 2 * e + 35);
        if (p.limit_estimate <= 140) p.limit_estimate = 140;
    }
    // Keeps the most promising cell in case no goal can be reached; nearness weighs 5 against 2
    // for the cost already paid.
    if (5 * e + 2 * g2 < p.best_cost) {
        p.best_cost = 5 * e + 2 * g2;
        p.best_x = nx;
        p.best_y = ny;
    }
    const int key = e + g2;
    bool found = false;
    // A cell that already has a cost may still wait in the heap, and then its entry takes the new
    // key. If it was popped before, it goes in again.
    if (v != OPEN)
        for (int i = 1; i <= p.heap_count && !found; ++i)
            if (p.heap[static_cast<size_t>(i)].x == nx && p.heap[static_cast<size_t>(i)].y == ny) {
                p.heap[static_cast<size_t>(i)].key = static_cast<uint16_t>(key);
                found = true;
            }
    if (!found) heap_insert(nx, ny, key);
    v = static_cast<uint16_t>(g2);
}

void expand(Search& s)
{
    auto& p = ground_path;
    if (p.heap_count == 0) {
        p.search_done = 1;
        return;
    }
    const GroundPathGrid::HeapEntry e = heap_pop();
    // The cost comes from the grid, not from the heap's key. The start holds 1, so a cost is one
    // more than the sum of its steps and cannot be mistaken for GOAL's 0.
    const int x = e.x, y = e.y, g = cell(x, y);
    static const int DX[8] = {-1, 0, 1, -1, 1, -1, 0, 1}, DY[8] = {-1, -1, -1, 0, 0, 1, 1, 1},
                     COST[8] = {6, 5, 6, 5, 5, 6, 5, 6};
    for (int k = 0; k < 8; ++k) relax(s, x + DX[k], y + DY[k], g, COST[k]);
}

// The cell a group is heading for: its move target, or its target group's (or building's) cell.
bool group_goal(const GrWar& w, const TankGroup& g, bool need_chase, int& gx, int& gy)
{
    // A move order goes before an attack. On false gx and gy are left alone, which
    // find_ground_path relies on when it presets them.
    if (g.flags & TG_MOVING) {
        gx = g.move_x, gy = g.move_y;
        return true;
    }
    if ((g.flags & TG_ATTACK) && (!need_chase || (g.flags & TG_CHASING))) {
        if (g.attack_target >= 0) {
            if (const TankGroup* t = w.group(g.attack_target)) {
                gx = t->cell_x, gy = t->cell_y;
                return true;
            }
        } else if (g.attack_target != NO_TARGET) {
            // A negative attack target is a building's number with the sign turned: -3 means
            // building 3.
            const int p = w.planet, k = -g.attack_target;
            if (p >= 1 && p < PLANET_TABLE_SIZE && Buildings[p] && k >= 1 && k <= BuildingCount[p]) {
                gx = surface_cell(Buildings[p][k].x), gy = surface_cell(Buildings[p][k].y);
                return true;
            }
        }
    }
    return false;
}

void mark_block(int cx, int cy, int sx, int sy)
{
    // Overwrites whatever the cells held, terrain included, but spares (sx, sy); passing -1 for
    // both spares no cell.
    for (int x = cx - 1; x <= cx + 1; ++x)
        for (int y = cy - 1; y <= cy + 1; ++y)
            if (x >= 1 && y >= 1 && x <= 198 && y <= 198 && !(x == sx && y == sy)) cell(x, y) = GROUP;
}

// One step from (x, y) towards (tx, ty), rounded to the nearest cell.
void step_towards(int x, int y, int tx, int ty, int& ox, int& oy)
{
    const float dx = static_cast<float>(tx - x), dy = static_cast<float>(ty - y);
    // The 0.01 avoids a division by zero when both cells are the same, and tips exact halves
    // downwards: for (2, 1) the shares are 0.995 and 0.4975, so the step is (1, 0).
    const float n = std::max(std::fabs(dx), std::fabs(dy)) + 0.01f;
    ox = x + static_cast<int>(std::lround(dx / n));
    oy = y + static_cast<int>(std::lround(dy / n));
}

bool line_clear(int sx, int sy, int x, int y)
{
    const float dx = static_cast<float>(x - sx), dy = static_cast<float>(y - sy);
    // Takes about one sample per cell along the longer axis; the loop's bound of 1.001 leaves room
    // for rounding at the end point.
    const float step = 1.0f / (std::max(std::fabs(dx), std::fabs(dy)) + 0.01f);
    for (float t = 0; t <= 1.001f; t += step) {
        const int cx = static_cast<int>(std::lround(static_cast<float>(sx) + dx * t));
        const int cy = static_cast<int>(std::lround(static_cast<float>(sy) + dy * t));
        if (cx < 0 || cy < 0 || cx > 199 || cy > 199 || blocked(cell(cx, cy))) return false;
    }
    return true;
}

} // namespace

void find_ground_path(int sx, int sy, int tx, int ty, int radius, int slot, int planet)
{
    auto& p = ground_path;
    // The answer starts as "stay where you are", so the early returns below leave a usable result.
    p.arrived = 0;
    p.no_move = 1;
    p.best_x = sx;
    p.best_y = sy;
    GrWar* w = ground_war(planet);
    TankGroup* g = w ? w->group(slot) : nullptr;
    if (!g) return;
    // Cells come from the group and its orders; a cell off the grid is taken to its edge.
    sx = std::clamp(sx, 0, 199), sy = std::clamp(sy, 0, 199);
    tx = std::clamp(tx, 0, 199), ty = std::clamp(ty, 0, 199);
    p.best_x = sx, p.best_y = sy;
    const TervTipus* d = design_in_table(g->owner, g->design) ? design_record(g->owner, g->design) : nullptr;
    // Chassis kinds 1 to 4 use grids 0 to 3, and kind 5 shares grid 0 with kind 1.
    int kind = d ? d->tAlap - 18 : 0;
    if (g->flags & TG_KIND2) kind = 3;
    if (kind < 1 || kind > 5) {
        game_log("Ground path: group %d of planet %d has no ground chassis", slot, planet);
        return;
    }
    ensure_distance_map(planet);
    const std::vector<uint16_t>& grid = ground_distance_maps[planet - 1].grids[kind == 5 ? 0 : kind - 1];
    if (grid.size() != 40000) return;
    if (radius < 1) radius = 1;
    p.gx = tx, p.gy = ty, p.sx = sx, p.sy = sy;
    p.best_cost = 50000;

    // Calls one to nine after a reset each search; then the counter jumps to 470 and searches come
    // at multiples of 20 and at 501. Skipped calls return with no move. Call 500 is the one that
    // searches without the strict limits.
    if (++g->path_counter == 10) g->path_counter = 470;
    const int c = g->path_counter;
    if (c > 10 && c % 20 != 0 && c != 500 && c != 501) return;
    if ((tx - sx) * (tx - sx) + (ty - sy) * (ty - sy) < radius * radius) {
        p.arrived = 1;
        return;
    }
    p.heap_count = 0;
    heap_insert(sx, sy, 50000);
    p.strict = c != 500;
    const int h0 = estimate(sx, sy, tx, ty);
    p.limit_total = 3 * h0 + 70;
    if (p.limit_total < 281) p.limit_total = 280;
    p.limit_estimate = 2 * h0 + 35;
    if (p.limit_estimate < 141) p.limit_estimate = 140;
    // This is the start's own score, 5 * h0 plus twice its cost of 1, so another cell has to beat
    // standing still.
    p.best_cost = 5 * h0 + 2;
    p.cells = grid;

    // The presets -1 here and -2 below differ on purpose of the test: two groups without a goal do
    // not count as sharing one.
    int own_x = -1, own_y = -1;
    group_goal(*w, *g, false, own_x, own_y);
    for (int t = 0; t < w->hanytank(); ++t) {
        const TankGroup* o = w->group(t);
        if (!o || t == slot || !is_group_active(*w, t) || (o->flags & (TG_TURRET | TG_MINE))) continue;
        int ox = -2, oy = -2;
        group_goal(*w, *o, true, ox, oy);
        // Groups with the same goal are no obstacle to each other while their searches succeed;
        // one whose counter has passed 5 is treated as stuck and blocks.
        if (ox != own_x || oy != own_y || o->path_counter > 5) {
            mark_block(o->cell_x, o->cell_y, sx, sy);
            mark_block(o->next_x, o->next_y, sx, sy);
        }
    }
    if (planet < PLANET_TABLE_SIZE && Buildings[planet])
        for (int k = 1; k <= BuildingCount[planet]; ++k) {
            const SurfaceBuilding& b = Buildings[planet][k];
            if (b.eTipus == 0 || b.eTipus > 60) continue;
            const int cx = surface_cell(b.x), cy = surface_cell(b.y);
            const int bw = BuildingViewTable[b.eTipus].width, bd = BuildingViewTable[b.eTipus].depth;
            // An odd size puts its extra cell on the high side in x and on the low side in y: a 3
            // by 3 building covers cx - 1 to cx + 1 and cy - 2 to cy.
            for (int x = cx - bw / 2; x <= cx + bw / 2 + bw % 2 - 1; ++x)
                for (int y = cy - bd / 2 - bd % 2; y <= cy + bd / 2 - 1; ++y)
                    if (x >= 0 && y >= 0 && x < 200 && y < 200) cell(x, y) = BUILDING;
        }

    if (cell(tx, ty) == OPEN) cell(tx, ty) = GOAL;
    // Written after the obstacles, since a building's footprint may have covered the start.
    cell(sx, sy) = START;
    p.arrived = 0;
    p.no_move = 0;
    p.goal_widened = 0;
    bool crowded = false;
    int crowded_radius = -1;
    int r = radius;
    // Resumes at the ring an earlier search ended with instead of widening again from the
    // beginning.
    if (g->goal_radius >= 0) {
        if (g->goal_radius > radius) p.goal_widened = 1;
        r = g->goal_radius;
    }
    for (;;) {
        bool made = false;
        for (int x = std::max(1, tx - r); x < std::min(198, tx + r); ++x)
            for (int y = std::max(1, ty - r); y < std::min(198, ty + r); ++y) {
                uint16_t& v = cell(x, y);
                // The ring is a filled disc without its rim: with r = 3 the offset (2, 2) counts,
                // as 8 < 9, but (3, 0) does not.
                if (v == TERRAIN || (x - tx) * (x - tx) + (y - ty) * (y - ty) >= r * r) continue;
                if (v == START) {
                    // Groups met in this round do not hold the group back; those of a narrower
                    // ring do.
                    const bool crowded_before = crowded && crowded_radius < r;
                    // The start inside the ring means the group is already as near as it can get.
                    // It waits instead of arriving if groups blocked a narrower ring, until the
                    // counter is past 500.
                    p.arrived = (r == radius || !crowded_before || c > 500) ? 1 : 0;
                    p.no_move = 1;
                    g->goal_radius = crowded ? crowded_radius : r;
                    p.best_x = sx, p.best_y = sy;
                    return;
                }
                if (v == OPEN) {
                    v = GOAL;
                    made = true;
                } else if (v == GROUP && !crowded) {
                    crowded = true;
                    crowded_radius = r;
                }
            }
        if (cell(tx, ty) == GOAL || made) break;
        // The grid is 200 wide: a ring beyond it finds nothing more.
        if (r > 400) break;
        ++r;
        p.goal_widened = 1;
    }
    g->goal_radius = crowded ? crowded_radius : r;

    Search s{tx, ty};
    p.search_done = 0;
    while (!p.search_done) expand(s);

    // No cell beat the start. Without crowding the group counts as arrived once the counter is
    // past 500; a crowded one goes back to 11 and tries at longer intervals.
    if (p.best_x == sx && p.best_y == sy) {
        if (crowded && c > 500) g->path_counter = 11;
        if (!(crowded && c < 701)) p.arrived = c > 500 ? 1 : 0;
    } else if (g->path_counter == 500) {
        // The next call counts up to 500 again, so the loose search repeats while it still makes
        // headway.
        g->path_counter = 499;
    }

    // Trace back to the first step from the start.
    int x = p.best_x, y = p.best_y, first_x = sx, first_y = sy;
    p.path_length = 0;
    bool moved = false;
    static const int TX[8] = {-1, 0, 1, -1, 1, -1, 0, 1}, TY[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    if (!(x == sx && y == sy))
        for (;;) {
            if (p.path_length < 1000) {
                p.path_x[static_cast<size_t>(p.path_length)] = static_cast<uint16_t>(x);
                p.path_y[static_cast<size_t>(p.path_length)] = static_cast<uint16_t>(y);
                ++p.path_length;
            }
            first_x = x, first_y = y;
            moved = true;
            // A goal cell holds 0 and has no cost of its own, so it counts as 64000: above the
            // costed neighbours, below OPEN and the blocked marks. Costs then fall strictly, which
            // ends the walk.
            const int here = cell(x, y) == GOAL ? 64000 : cell(x, y);
            int best = here, bx = -1, by = -1;
            for (int k = 0; k < 8; ++k) {
                const int nx = x + TX[k], ny = y + TY[k];
                if (nx < 0 || ny < 0 || nx > 199 || ny > 199) continue;
                const int v = cell(nx, ny);
                if (v != 0 && v < best) best = v, bx = nx, by = ny;
            }
            if (bx < 0 || best == START) break;
            x = bx, y = by;
        }
    p.best_x = first_x, p.best_y = first_y;
    p.no_move = moved ? 0 : 1;
    // Shortcut: the farthest traced cell in a clear straight line from the start.
    for (int i = p.path_length - 1; i >= 0; --i) {
        // The list runs from the far end back to the start, so going down the index lets the
        // farthest clear cell win, even past a nearer one that is not clear.
        const int px = p.path_x[static_cast<size_t>(i)], py = p.path_y[static_cast<size_t>(i)];
        if (line_clear(sx, sy, px, py)) {
            p.best_x = px, p.best_y = py;
        }
    }
    // The cells the others are about to enter.
    for (int t = 0; t < w->hanytank(); ++t) {
        const TankGroup* o = w->group(t);
        if (!o || t == slot || !is_group_active(*w, t) || (o->flags & (TG_TURRET | TG_MINE))) continue;
        int ex, ey;
        step_towards(o->cell_x, o->cell_y, o->next_x, o->next_y, ex, ey);
        if (ex < 1 || ey < 1 || ex > 198 || ey > 198) continue;
        const bool later = t > slot;
        if (later && ex == sx && ey == sy) continue;
        // A group later in the list blocks just the one cell when it is close, and is ignored if
        // it is heading for this group's own cell. Earlier or more distant ones block the full 3
        // by 3.
        if (later && std::abs(ex - sx) <= 1 && std::abs(ey - sy) <= 1)
            cell(ex, ey) = GROUP;
        else
            mark_block(ex, ey, -1, -1);
    }
    int fx, fy;
    step_towards(sx, sy, p.best_x, p.best_y, fx, fy);
    // best may lie many cells away, so the very next cell is tested. If it is taken, the neighbour
    // nearest to best is tried, and if that is blocked too the group stays put.
    if (fx >= 0 && fy >= 0 && fx <= 199 && fy <= 199 && blocked(cell(fx, fy)) && !(fx == sx && fy == sy)) {
        static const int NX[8] = {-1, -1, -1, 0, 0, 1, 1, 1}, NY[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
        int cx = -1, cy = -1;
        float best = 0;
        for (int k = 0; k < 8; ++k) {
            const int nx = sx + NX[k], ny = sy + NY[k];
            if (nx == fx && ny == fy) continue;
            const float dx = static_cast<float>(p.best_x - nx), dy = static_cast<float>(p.best_y - ny);
            const float dd = std::sqrt(dx * dx + dy * dy);
            if (cx < 0 || dd < best) best = dd, cx = nx, cy = ny;
        }
        if (cx >= 0 && cy >= 0 && cx <= 199 && cy <= 199 && !blocked(cell(cx, cy)))
            p.best_x = cx, p.best_y = cy;
        else
            p.best_x = sx, p.best_y = sy;
    }
    if (p.best_x == sx && p.best_y == sy) p.no_move = 1;
    // A strict search that yields a move clears the count of failed attempts.
    if (p.strict && !p.no_move) g->path_counter = 0;
}
