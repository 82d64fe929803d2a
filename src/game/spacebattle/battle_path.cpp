// The path grid shared by all battle slots and the search that names the next cell to fly to.
#include "spacebattle/battle_math.h"
#include "spacebattle/battle_private.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Finds routes through a 128 by 128 by 8 cell grid held in one static object that every search
// overwrites. find_battle_path blocks the boxes of other ships, marks the goal area, and lets
// expand and relax spread costs from the start with a binary heap until a target is met or the
// heap runs dry. It then walks the costs back and shortens the result to the farthest cell in a
// clear line. The box and line helpers work on whatever the last fill or search left in the grid,
// so they depend on call order.
constexpr int GX = 128, GY = 128, GZ = 8;
// One 16-bit cell holds either a mark or a path cost. Costs start from START and stay below FREE,
// so a single comparison in relax treats an unvisited cell as one with a very high cost.
constexpr uint16_t FREE = 65000, BLOCKED = 65001, TARGET = 0, START = 1;
constexpr int OPEN_MAX = 1000;

// The key is the cost so far plus the estimate to the goal; the smallest sits at the root of the
// heap.
struct OpenEntry {
    int16_t x, y, z;
    uint16_t key;
};

struct SpacePathGrid {
    uint16_t cells[GX * GY * GZ];
    OpenEntry open[OPEN_MAX + 1]; // 1-based heap
    int open_count = 0;
    int goal[3] = {};
    int best_score = 0;
    int best[3] = {};
    // Set on reaching a target, but also when the heap is empty, so it means that the search is
    // over. widened tells that the goal radius had to grow.
    bool found = false, widened = false;
    int estimate_limit = 0, corridor_limit = 0;
};
SpacePathGrid grid;

bool inside(int x, int y, int z) { return x >= 0 && x < GX && y >= 0 && y < GY && z >= 0 && z < GZ; }
// No range check: callers test inside or clamp first. Cell (2, 3, 4) lies at 2048 + 24 + 4 = 2076.
uint16_t& at(int x, int y, int z) { return grid.cells[x * 1024 + y * 8 + z]; }
void fill_grid() { std::fill(std::begin(grid.cells), std::end(grid.cells), FREE); }

// Deliberately steeper than the step costs: for offsets 3, 1, 0 it gives 2 + 21 = 23, while one
// diagonal and two straight steps cost 16. The search therefore leans toward the goal and may
// settle for a path that is not the cheapest.
int estimate(int x, int y, int z)
{
    int dx = std::abs(x - grid.goal[0]), dy = std::abs(y - grid.goal[1]), dz = std::abs(z - grid.goal[2]);
    int lo = std::min(dx, dy), hi = std::max(dx, dy);
    return 5 * std::max(dz - hi, 0) + 2 * (lo + dz) + 7 * hi;
}

int dist_sq(const int a[3], const int b[3])
{
    int dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Serves both insertion and a lowered key, since an entry improved by relax can move in no
// direction but up.
void sift_up(int pos, OpenEntry e)
{
    while (pos > 1 && grid.open[pos / 2].key > e.key) {
        grid.open[pos] = grid.open[pos / 2];
        pos /= 2;
    }
    grid.open[pos] = e;
}

// Offers a cell a new cost through its neighbour. Blocked cells, cells already as cheap, and cells
// beyond the two limits are refused; the rest get the cost and a place in the heap.
void relax(int x, int y, int z, int parent, int step)
{
    if (!inside(x, y, z)) return;
    uint16_t n = static_cast<uint16_t>(parent + step);
    uint16_t h = at(x, y, z);
    int u = estimate(x, y, z);
    if (h == TARGET) {
        int score = 5 * u + 2 * n;
        // The first target met is accepted unless the radius was widened; in that case, and for
        // further targets of the same expansion, the score has to beat the best one so far.
        if (score < grid.best_score || (!grid.found && !grid.widened))
            grid.best[0] = x, grid.best[1] = y, grid.best[2] = z;
        grid.found = true;
        return;
    }
    // START holds 1, below any cost offered here, so the start cell is not entered again.
    if (grid.found || n >= h || h > FREE) return;
    uint16_t k = static_cast<uint16_t>(u + n);
    if (k > grid.estimate_limit || u > grid.corridor_limit) return;
    // The corridor narrows as the search gets closer, but not below 140. An estimate of 60 lowers
    // a limit of 200 to 155; an estimate of 40 would give 115 and is raised to 140.
    if (2 * u + 35 <= grid.corridor_limit) grid.corridor_limit = 2 * u + 35;
    if (grid.corridor_limit <= 140) grid.corridor_limit = 140;
    // Remembers the most promising cell, which becomes the destination if no target can be
    // reached.
    if (5 * u + 2 * n < grid.best_score) {
        grid.best_score = 5 * u + 2 * n;
        grid.best[0] = x, grid.best[1] = y, grid.best[2] = z;
    }
    int pos = 0;
    // A cell that already has a cost may still be in the heap and then has its entry replaced; if
    // it was expanded before, it is added again.
    if (h != FREE)
        for (int i = 1; i <= grid.open_count && !pos; ++i)
            if (grid.open[i].x == x && grid.open[i].y == y && grid.open[i].z == z) pos = i;
    if (!pos) {
        // When the heap is full the count stays, and the new entry takes over the last slot.
        if (grid.open_count < OPEN_MAX) ++grid.open_count;
        pos = grid.open_count;
    }
    sift_up(pos, OpenEntry{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z), k});
    at(x, y, z) = n;
}

const int ring[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

void expand()
{
    if (grid.open_count == 0) {
        // An empty heap ends the search loop as well; best then still names the closest cell
        // found.
        grid.found = true;
        return;
    }
    if (grid.found) return;
    // Takes the root out and moves the last entry down from the top, pulling up the smaller child
    // until neither child is below it.
    OpenEntry cur = grid.open[1];
    OpenEntry last = grid.open[grid.open_count--];
    int pos = 1;
    while (grid.open_count > 0) {
        int l = 2 * pos, r = l + 1, child = 0;
        bool lsmall = l <= grid.open_count && grid.open[l].key < last.key;
        bool rsmall = r <= grid.open_count && grid.open[r].key < last.key;
        if (lsmall && rsmall)
            child = grid.open[l].key <= grid.open[r].key ? l : r;
        else if (lsmall)
            child = l;
        else if (rsmall)
            child = r;
        if (!child) break;
        grid.open[pos] = grid.open[child];
        pos = child;
    }
    if (grid.open_count > 0) grid.open[pos] = last;
    int x = cur.x, y = cur.y, z = cur.z;
    int p = at(x, y, z);
    // Costs follow the order of ring. On the same level a straight step costs 5 and a diagonal 6;
    // with a change of level they cost 7 and 8, and a purely vertical step costs 5.
    static const int below[8] = {8, 7, 8, 7, 7, 8, 7, 8}, own[8] = {6, 5, 6, 5, 5, 6, 5, 6};
    for (int i = 0; i < 8; ++i) relax(x + ring[i][0], y + ring[i][1], z - 1, p, below[i]);
    for (int i = 0; i < 8; ++i) relax(x + ring[i][0], y + ring[i][1], z, p, own[i]);
    for (int i = 0; i < 8; ++i) relax(x + ring[i][0], y + ring[i][1], z + 1, p, below[i]);
    relax(x, y, z - 1, p, 5);
    relax(x, y, z + 1, p, 5);
}

void clamp_cell(int c[3])
{
    c[0] = std::clamp(c[0], 0, GX - 1);
    c[1] = std::clamp(c[1], 0, GY - 1);
    c[2] = std::clamp(c[2], 0, GZ - 1);
}

} // namespace

namespace {

// Visits every cell of a box clamped into the grid until the visitor answers false.
template <class Visit>
bool visit_box(int x0, int y0, int z0, int x1, int y1, int z1, Visit visit)
{
    // Both ends are clamped separately, so a box wholly outside the grid collapses onto the
    // nearest edge layer instead of vanishing.
    x0 = std::clamp(x0, 0, GX - 1), x1 = std::clamp(x1, 0, GX - 1);
    y0 = std::clamp(y0, 0, GY - 1), y1 = std::clamp(y1, 0, GY - 1);
    z0 = std::clamp(z0, 0, GZ - 1), z1 = std::clamp(z1, 0, GZ - 1);
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            for (int z = z0; z <= z1; ++z)
                if (!visit(at(x, y, z))) return false;
    return true;
}

} // namespace

void block_grid_box(int x0, int y0, int z0, int x1, int y1, int z1)
{
    visit_box(x0, y0, z0, x1, y1, z1, [](uint16_t& c) { return c = BLOCKED, true; });
}

// Just the BLOCKED mark counts as occupied; costs and target marks from an earlier search pass as
// free.
bool grid_box_is_free(int x0, int y0, int z0, int x1, int y1, int z1)
{
    return visit_box(x0, y0, z0, x1, y1, z1, [](uint16_t& c) { return c != BLOCKED; });
}

bool grid_line_is_clear(const int a[3], const int b[3])
{
    int n = std::max({std::abs(b[0] - a[0]), std::abs(b[1] - a[1]), std::abs(b[2] - a[2])});
    // Samples one more point than the longest axis difference and leaves out the start. From x = 0
    // to x = 3 the step is 0.25 and the cells tested are 1, 2, 2 and 3.
    float step = 1.0f / static_cast<float>(n + 1);
    // The margin above 1 keeps accumulated rounding from skipping the end cell.
    for (float t = step; t <= 1.001f; t += step) {
        int c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = static_cast<int>(static_cast<float>(a[k]) + static_cast<float>(b[k] - a[k]) * t + 0.5f);
        if (inside(c[0], c[1], c[2]) && at(c[0], c[1], c[2]) == BLOCKED) return false;
    }
    return true;
}

// Rebuilds the grid with the other active ships blocked and tells whether ship i has room where it
// stands. The grid stays filled for later box queries. An invalid index gives false and an empty
// grid.
bool clear_battle_grid(int i, const std::vector<BattleEntity>& table, int count)
{
    fill_grid();
    if (i < 0 || i >= static_cast<int>(table.size())) return false;
    const BattleEntity& me = table[i];
    const BattleModelRow& mm = model_of(me);
    for (int k = 0; k < count && k < static_cast<int>(table.size()); ++k) {
        const BattleEntity& e = table[k];
        if (k == i || !e.active) continue;
        const BattleModelRow& m = model_of(e);
        // Growing each obstacle by the searcher's own extent lets the searcher be treated as a
        // single cell. Extents 1 and 1 block one cell, 3 and 2 block three cells to either side.
        int a = m.extent_xy + mm.extent_xy - 2, h = m.extent_z + mm.extent_z - 2;
        block_grid_box(e.cell[0] - a, e.cell[1] - a, e.cell[2] - h, e.cell[0] + a, e.cell[1] + a, e.cell[2] + h);
    }
    if (!me.active) return true;
    int a = 2 * mm.extent_xy - 2, h = 2 * mm.extent_z - 2;
    return grid_box_is_free(me.cell[0] - a, me.cell[1] - a, me.cell[2] - h, me.cell[0] + a, me.cell[1] + a,
                            me.cell[2] + h);
}

// Returns the cell to fly to next, with stay set when there is nothing to gain by moving and
// one_step when the destination is a neighbour of the start. Coordinates outside the grid are
// clamped, and a radius below 1 counts as 1, meaning the goal cell alone.
PathResult find_battle_path(const int start_in[3], const int goal_in[3], int r, int searcher,
                            const std::vector<BattleEntity>& table, int count)
{
    PathResult res;
    int S[3] = {start_in[0], start_in[1], start_in[2]}, G[3] = {goal_in[0], goal_in[1], goal_in[2]};
    clamp_cell(S);
    clamp_cell(G);
    // Starting with next at the start cell makes each early return a valid answer.
    for (int k = 0; k < 3; ++k) grid.goal[k] = G[k], grid.best[k] = S[k], res.next[k] = S[k];
    grid.best_score = 500000;
    grid.widened = false;
    grid.found = false;
    if (r < 1) r = 1;
    if (dist_sq(S, G) < r * r) {
        res.stay = true;
        return res;
    }
    fill_grid();
    grid.open_count = 1;
    grid.open[1] = {static_cast<int16_t>(S[0]), static_cast<int16_t>(S[1]), static_cast<int16_t>(S[2]), 50000};
    at(G[0], G[1], G[2]) = TARGET;
    at(S[0], S[1], S[2]) = START;
    if (S[0] == G[0] && S[1] == G[1] && S[2] == G[2]) {
        res.stay = true;
        return res;
    }
    int h0 = estimate(S[0], S[1], S[2]);
    // For a goal ten cells away along one axis the estimate is 70, which gives limits of 210 and
    // 175.
    grid.estimate_limit = std::max(2 * h0 + 70, 112);
    grid.corridor_limit = std::max(2 * h0 + 35, 140);
    grid.best_score = 5 * h0 + 2;

    const BattleEntity* me = searcher >= 0 && searcher < static_cast<int>(table.size()) ? &table[searcher] : nullptr;
    int my_xy = me ? model_of(*me).extent_xy : 1, my_z = me ? model_of(*me).extent_z : 1;
    for (int k = 0; k < count && k < static_cast<int>(table.size()); ++k) {
        const BattleEntity& e = table[k];
        if (k == searcher || !e.active) continue;
        // A cloaked ship of another side is no obstacle, so the route may lead through it.
        if (e.cloaked && me && e.side != me->side) continue;
        const BattleModelRow& m = model_of(e);
        // A ship with an extent of 1 is blocked where it is heading, a larger one where it is now.
        const int* c = m.extent_xy > 1 ? e.cell : e.next_cell;
        int a = m.extent_xy + my_xy - 2, h = m.extent_z + my_z - 2;
        int lo[3] = {c[0] - a, c[1] - a, c[2] - h}, hi[3] = {c[0] + a, c[1] + a, c[2] + h};
        bool in_box = true;
        for (int q = 0; q < 3; ++q) in_box &= S[q] >= lo[q] && S[q] <= hi[q];
        // A start inside a box would be walled in, so the box is cut back along the axis of
        // largest offset. With centre x 10, reach 2 and the start at x 12, hi becomes 11; equal
        // offsets cut several axes.
        if (in_box) {
            int off[3] = {S[0] - c[0], S[1] - c[1], S[2] - c[2]};
            int mx = std::max({std::abs(off[0]), std::abs(off[1]), std::abs(off[2])});
            if (mx == 0) continue; // standing on E's cell: the box is cut away whole
            for (int q = 0; q < 3; ++q) {
                if (std::abs(off[q]) != mx) continue;
                if (off[q] < 0)
                    lo[q] = S[q] + 1;
                else
                    hi[q] = S[q] - 1;
            }
        }
        if (lo[0] > hi[0] || lo[1] > hi[1] || lo[2] > hi[2]) continue;
        block_grid_box(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    }
    if (at(G[0], G[1], G[2]) == FREE) at(G[0], G[1], G[2]) = TARGET;
    // Blocking writes over marks, so the start is set again: expand reads it as the first cost and
    // the walk back ends at it.
    at(S[0], S[1], S[2]) = START;

    // Marks the free cells nearer than r as targets and widens r until there is one. If the goal
    // cell is blocked at r = 1, r = 2 brings in its 26 neighbours.
    for (;;) {
        bool any = at(G[0], G[1], G[2]) == TARGET;
        bool start_inside = false;
        for (int x = G[0] - r; x <= G[0] + r; ++x)
            for (int y = G[1] - r; y <= G[1] + r; ++y)
                for (int z = G[2] - r; z <= G[2] + r; ++z) {
                    if (!inside(x, y, z)) continue;
                    int d[3] = {x, y, z};
                    if (dist_sq(d, G) >= r * r) continue;
                    if (x == S[0] && y == S[1] && z == S[2]) start_inside = true;
                    if (at(x, y, z) == FREE) at(x, y, z) = TARGET;
                    if (at(x, y, z) == TARGET) any = true;
                }
        // Possible after widening, when the ship already stands as close as the new radius asks.
        if (start_inside) {
            res.stay = true;
            return res;
        }
        if (any) break;
        ++r;
        grid.widened = true;
        if (r > 256) { // nothing anywhere to reach
            res.stay = true;
            return res;
        }
    }

    grid.found = false;
    while (!grid.found) expand();
    // A destination no nearer than the start is not worth the flight; falling back to the start
    // yields zero steps and so stay.
    if (dist_sq(grid.best, G) >= dist_sq(S, G)) std::copy(S, S + 3, grid.best);

    std::vector<std::array<int, 3>> path;
    int cur[3] = {grid.best[0], grid.best[1], grid.best[2]};
    int steps = 0;
    auto value = [](int x, int y, int z) -> int {
        uint16_t v = at(x, y, z);
        // Targets keep the mark 0 and have no cost. Reading them as 64000 puts them above the
        // costs, so the walk can descend from the destination, and below free cells.
        return v == TARGET ? 64000 : v;
    };
    for (int guard = 0; guard < GX * GY * GZ; ++guard) {
        path.push_back({cur[0], cur[1], cur[2]});
        int best_v = value(cur[0], cur[1], cur[2]);
        int win[3] = {cur[0], cur[1], cur[2]};
        auto look = [&](int x, int y, int z) {
            if (!inside(x, y, z)) return;
            int v = value(x, y, z);
            if (v != 0 && v < best_v) {
                best_v = v;
                win[0] = x, win[1] = y, win[2] = z;
            }
        };
        for (int dz : {0, -1, 1})
            for (const auto& d : ring) look(cur[0] + d[0], cur[1] + d[1], cur[2] + dz);
        look(cur[0], cur[1], cur[2] - 1);
        look(cur[0], cur[1], cur[2] + 1);
        bool moved = win[0] != cur[0] || win[1] != cur[1] || win[2] != cur[2];
        if (moved) ++steps;
        // Stops before stepping onto the start, so the last entry of path is the first cell to fly
        // to.
        if (!moved || best_v == START) break;
        std::copy(win, win + 3, cur);
    }
    res.one_step = steps == 1;
    res.stay = steps == 0;
    std::copy(path.back().begin(), path.back().end(), res.next);
    int candidate[3] = {-1, -1, -1};
    // Runs from the start's end of the path toward the destination and overwrites candidate each
    // time, so the farthest cell in a clear line wins, even past cells that failed the test.
    for (size_t i = path.size(); i-- > 0;) {
        int c[3] = {path[i][0], path[i][1], path[i][2]};
        if (grid_line_is_clear(S, c)) std::copy(c, c + 3, candidate);
    }
    if (candidate[0] > 0) std::copy(candidate, candidate + 3, res.next);
    if (res.next[0] == S[0] && res.next[1] == S[1] && res.next[2] == S[2]) res.stay = true;
    return res;
}
