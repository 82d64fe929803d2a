// The placement search: a free site near a wanted cell for a building or a unit group, tested
// ring by ring on a scratch grid of the planet's terrain blocks, buildings and groups; and the
// regrouping of a side's units.
#include "groundbattle/grwar.h"

#include "gamestate/buildings.h"
#include "gamestate/planets.h"
#include "surface/building_view.h"
#include "base/routines.h"
#include "surface/terrain.h"

#include <algorithm>
#include <cmath>

#include <cstring>
#include <initializer_list>

// Finds where a new building or unit group can stand, and evens out a side's units among its
// groups. Each search rebuilds this shared grid from terrain, buildings and active groups, then
// tests cells outward from a start cell until one passes, so two searches can't run at once. In a
// cell the low five bits mean occupied, and each surrounding ring adds 32 on top. Regrouping
// merges same-design groups while there are too many, then alternates balancing with splitting off
// single units, asking the search for a cell for every new group.
uint8_t placement_grid[GRID_SIZE * GRID_SIZE] = {};

namespace {

// The two outer columns and rows of the (w + 2) x (d + 2) rectangle around the footprint
// hold a mark in their low five bits (road counts above them do not count).
bool ring_marked(const uint8_t* grid, int x, int y, int w, int d)
{
    int W = w + 2, D = d + 2;
    // A 1x1 footprint skips the ring test; only its own cell has to be free.
    if (W == 3 && D == 3) return false;
    // These bounds must match the ring drawn by walk_footprint. The anchor is off centre when a
    // side is even, and in y also when it is odd: w = d = 3 at (50, 50) gives a ring over x 48..52
    // and y 47..51.
    int x0 = x - W / 2, x1 = x + W / 2 + W % 2 - 1;
    int y0 = y - D / 2 - D % 2, y1 = y + D / 2 - 1;
    for (int yy = y0; yy <= y1; ++yy)
        for (int xx = x0; xx <= x1; ++xx) {
            bool edge = xx == x0 || xx == x1 || yy == y0 || yy == y1;
            if (!edge || xx < 0 || yy < 0 || xx >= GRID_SIZE || yy >= GRID_SIZE) continue;
            if (grid[yy * GRID_SIZE + xx] & 0x1f) return true;
        }
    return false;
}

// Any nonzero value counts, so a footprint can't lie on another building's ring, though two rings
// may overlap. A cell off the grid counts as used, whereas ring_marked ignores it. With w = d = 1
// the cell tested is (x, y - 1), not (x, y).
bool footprint_used(const uint8_t* grid, int x, int y, int w, int d)
{
    for (int yy = y - d / 2 - d % 2; yy <= y + d / 2 - 1; ++yy)
        for (int xx = x - w / 2; xx <= x + w / 2 + w % 2 - 1; ++xx) {
            if (xx < 0 || yy < 0 || xx >= GRID_SIZE || yy >= GRID_SIZE) return true;
            if (grid[yy * GRID_SIZE + xx]) return true;
        }
    return false;
}

void footprint_of(int kind, int& w, int& d)
{
    // Kinds outside 1..60 keep 1x1, which also keeps the table lookup in range.
    w = d = 1;
    if (kind >= 1 && kind <= 60) {
        w = BuildingViewTable[kind].width;
        d = BuildingViewTable[kind].depth;
    }
}

} // namespace

// Walks square rings of growing radius and returns the first free cell, so the result is nearest
// by the larger of the x and y distances. The outputs are written only on success. The start must
// lie in 10..189 on both axes, otherwise the search fails at once.
bool search_cells_around(CellBlocked blocked, int x, int y, int* out_x, int* out_y, int w, int d)
{
    if (x < 10 || y < 10 || x > 189 || y > 189) return false;
    // Steps available in each direction before the footprint and its ring would leave the 200-cell
    // map. For x = 100 and w = 3, left and right are both 98.
    int left = x - (w / 2 + 1), top = y - (d / 2 + 1);
    int right = 200 - (w / 2 + 1) - x, bottom = 200 - (d / 2 + 1) - y;
    int R = 0;
    for (int v : {left, top, right, bottom})
        if (v > R) R = v;
    auto found = [&](int cx, int cy) {
        if (blocked(cx, cy, w, d)) return false;
        *out_x = cx;
        *out_y = cy;
        return true;
    };
    // r is the ring and j the offset along its sides, running from the middle of each side to the
    // corners. At r = 0 all eight tests hit the start cell itself. The guards drop only the
    // directions that have run out, so the search goes on towards the others when the start is
    // near an edge.
    for (int r = 0; r < R; ++r)
        for (int j = 0; j <= r; ++j) {
            if (left >= r && top >= j && found(x - r, y - j)) return true;
            if (left >= r && bottom >= j && found(x - r, y + j)) return true;
            if (right >= r && top >= j && found(x + r, y - j)) return true;
            if (right >= r && bottom >= j && found(x + r, y + j)) return true;
            if (top >= r && left >= j && found(x - j, y - r)) return true;
            if (top >= r && right >= j && found(x + j, y - r)) return true;
            if (bottom >= r && left >= j && found(x - j, y + r)) return true;
            if (bottom >= r && right >= j && found(x + j, y + r)) return true;
        }
    return false;
}

bool placement_blocked(int x, int y, int w, int d)
{
    // Tighter than the 10..189 accepted as a search start: a search may begin at x = 12, but the
    // answer will have x of at least 15.
    if (x < 15 || y < 15 || x > 184 || y > 184) return true;
    return ring_marked(placement_grid, x, y, w, d) || footprint_used(placement_grid, x, y, w, d);
}

void mark_placement_footprint(int x, int y, int w, int d, bool ring) { mark_footprint(placement_grid, x, y, w, d, ring); }

namespace {

// Marks (or clears) the footprint rectangle's inner cells and walks its ring by +-32.
void walk_footprint(uint8_t* grid, int x, int y, int w, int d, bool ring, bool mark)
{
    // An anchor off the grid marks nothing at all, even if part of its footprint would reach in.
    if (x < 0 || y < 0 || x >= GRID_SIZE || y >= GRID_SIZE) return;
    // The rectangle includes the ring; its inner part is exactly what footprint_used tests. Change
    // the rounding here and there together.
    int x0 = x - w / 2 - 1, x1 = x + w / 2 + w % 2;
    int y0 = y - d / 2 - d % 2 - 1, y1 = y + d / 2;
    for (int yy = y0; yy <= y1; ++yy)
        for (int xx = x0; xx <= x1; ++xx) {
            if (xx < 0 || yy < 0 || xx >= GRID_SIZE || yy >= GRID_SIZE) continue;
            uint8_t& cell = grid[yy * GRID_SIZE + xx];
            bool edge = xx == x0 || xx == x1 || yy == y0 || yy == y1;
            if (!edge)
                cell = mark ? 1 : 0;
            else if (ring)
                cell = static_cast<uint8_t>(mark ? cell + 32 : cell - 32);
        }
}

} // namespace

void mark_footprint(uint8_t* grid, int x, int y, int w, int d, bool ring) { walk_footprint(grid, x, y, w, d, ring, true); }
void clear_footprint(uint8_t* grid, int x, int y, int w, int d, bool ring) { walk_footprint(grid, x, y, w, d, ring, false); }

int surface_cell(float v)
{
    // Far or non-finite coordinates (damaged saves and scenarios) land outside the grid.
    if (!(v > -1000.0f && v < 1000.0f)) return -1000;
    return static_cast<int>(v);
}

namespace {

// Terrain blocks, building footprints (with rings) and the groups standing on the planet;
// the centre of the buildings (or the map's default cell) comes back.
void fill_placement_grid(int planet, bool proximity, int group_size, int& cx, int& cy)
{
    const TerrainMap* map = planet_terrain(planet);
    // Terrain has to come first: both branches set up the whole grid, and the building and group
    // marks are laid over the result.
    if (map)
        fill_occupancy_grid_from_terrain(Bolygok[planet].pMap, placement_grid, proximity, planet);
    else
        std::memset(placement_grid, 0, sizeof placement_grid);
    long long sum_x = 0, sum_y = 0;
    int count = 0;
    // Building slots are numbered from 1, and type 0 marks an empty one.
    for (int i = 1; Buildings[planet] && i <= BuildingCount[planet]; ++i) {
        const SurfaceBuilding& b = Buildings[planet][i];
        if (b.eTipus == 0) continue;
        int w, d;
        footprint_of(b.eTipus, w, d);
        int bx = surface_cell(b.x), by = surface_cell(b.y);
        mark_placement_footprint(bx, by, w, d, true);
        // A building off the grid is left out of the average, since the -1000 from surface_cell
        // would drag the centre away.
        if (bx < 0 || by < 0 || bx >= GRID_SIZE || by >= GRID_SIZE) continue;
        sum_x += bx;
        sum_y += by;
        ++count;
    }
    if (GrWar* war = ground_war(planet))
        for (int s = 0; s < war->hanytank(); ++s)
            if (const TankGroup* g = war->group(s); g && is_group_active(*war, s))
                mark_placement_footprint(g->cell_x, g->cell_y, group_size, group_size, false);
    if (count > 0) {
        cx = static_cast<int>(sum_x / count);
        cy = static_cast<int>(sum_y / count);
    } else {
        cx = map ? map->default_cell_x : 100;
        cy = map ? map->default_cell_y : 100;
    }
}

} // namespace

// Passing cx = -1 starts from the centre of the buildings, or from the map's default cell when
// there are none; cy is then ignored. On failure the outputs stay as they were.
bool LocateTankSuitablePosition(int planet, int* out_x, int* out_y, int cx, int cy)
{
    if (planet < 1 || planet >= PLANET_TABLE_SIZE) return false;
    int mx, my;
    fill_placement_grid(planet, cx != -1, 3, mx, my);
    if (cx == -1) {
        cx = mx;
        cy = my;
    }
    return search_cells_around(placement_blocked, cx, cy, out_x, out_y, 1, 1);
}

bool find_free_position(int planet, int kind, float* x, float* y)
{
    if (planet < 1 || planet >= PLANET_TABLE_SIZE) return false;
    int cx, cy;
    fill_placement_grid(planet, false, 1, cx, cy);
    // x and y are both input and output: a negative x asks for the default centre, and on failure
    // neither is changed. A wanted position far off the map becomes -1000, which the search
    // refuses.
    if (*x >= 0) {
        cx = surface_cell(*x);
        cy = surface_cell(*y);
    }
    int w, d, ox = 0, oy = 0;
    footprint_of(kind, w, d);
    if (!search_cells_around(placement_blocked, cx, cy, &ox, &oy, w, d)) return false;
    *x = static_cast<float>(ox);
    *y = static_cast<float>(oy);
    return true;
}

// ---- regrouping -----------------------------------------------------------------------------

namespace {

bool side_group(const TankGroup* g, int side)
{
    // Companions don't count towards the limit of 20 groups, yet plain_group lets them take part
    // in merging and balancing.
    return g && g->owner == side && !(g->flags & (TG_TURRET | TG_MINE | TG_COMPANION));
}

bool plain_group(const TankGroup* g, int side) { return g && g->owner == side && !(g->flags & (TG_TURRET | TG_MINE)); }

int count_side_groups(const GrWar& w, int side)
{
    int n = 0;
    for (int s = 0; s < w.hanytank(); ++s) n += side_group(w.group(s), side);
    return n;
}

void move_unit(TankGroup& a, TankGroup& b)
{
    // Takes the last unit of a. hp and fleets are parallel arrays with one entry per unit, so both
    // must change together with mennyi.
    if (a.mennyi <= 0) return;
    int32_t hp = a.hp.back(), fleet = a.fleets.back();
    size_t k = 0;
    while (k < b.hp.size() && b.hp[k] >= 1) ++k;
    // A slot in b with hp below 1 is reused before the arrays grow; b.mennyi then stays the same,
    // as the slot was already counted.
    if (k < b.hp.size()) {
        b.hp[k] = hp;
        b.fleets[k] = fleet;
    } else {
        b.hp.push_back(hp);
        b.fleets.push_back(fleet);
        ++b.mennyi;
    }
    a.hp.pop_back();
    a.fleets.pop_back();
    --a.mennyi;
    a.live_cached = b.live_cached = 0;
    // formation is an index into the group's units, so it is dropped once it points past the
    // shortened list.
    if (a.formation != -1 && a.formation >= a.mennyi) a.formation = -1;
}

bool merge_once(GrWar& w, int side)
{
    int from = -1;
    // Picks the smallest group that has another of the same design to join. The strict comparison
    // on a downward scan lets the highest slot win a tie.
    for (int s = w.hanytank() - 1; s >= 0; --s) {
        const TankGroup* g = w.group(s);
        if (!plain_group(g, side)) continue;
        bool partnered = false;
        for (int t = 0; t < w.hanytank() && !partnered; ++t)
            partnered = t != s && plain_group(w.group(t), side) && w.group(t)->design == g->design;
        if (partnered && (from < 0 || g->mennyi < w.group(from)->mennyi)) from = s;
    }
    if (from < 0) return false;
    int to = -1;
    for (int t = w.hanytank() - 1; t >= 0 && to < 0; --t)
        if (t != from && plain_group(w.group(t), side) && w.group(t)->design == w.group(from)->design) to = t;
    game_log("Registered number of %s is %d", "placement.cpp", __LINE__);
    TankGroup& a = *w.group(from);
    TankGroup& b = *w.group(to);
    while (a.mennyi > 0) move_unit(a, b);
    // Removed only after the loop above has emptied it, so no unit is lost with the group;
    // references to its slot are dropped afterwards.
    remove_tank_group(w, from);
    forget_group_references(w, from);
    return true;
}

void balance(GrWar& w, int side)
{
    std::vector<int> designs;
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* g = w.group(s);
            plain_group(g, side) && std::find(designs.begin(), designs.end(), g->design) == designs.end())
            designs.push_back(g->design);
    for (int design : designs) {
        for (;;) {
            int L = -1, S = -1;
            for (int s = 0; s < w.hanytank(); ++s) {
                const TankGroup* g = w.group(s);
                if (!g || g->owner != side || g->design != design) continue;
                if (g->mennyi >= 1 && (L < 0 || g->mennyi > w.group(L)->mennyi)) L = s;
                if (plain_group(g, side) && (S < 0 || g->mennyi < w.group(S)->mennyi)) S = s;
            }
            if (L < 0 || S < 0 || L == S) break;
            TankGroup& l = *w.group(L);
            TankGroup& sm = *w.group(S);
            // Brings the smaller group up to the rounded-down average. For 7 and 2 units, 9 / 2 -
            // 2 = 2 units move, giving 5 and 4; the next round gives 0 and ends the loop. A
            // difference of one is left alone.
            int n = std::min((sm.mennyi + l.mennyi) / 2 - sm.mennyi, l.mennyi);
            if (n < 1) break;
            for (int k = 0; k < n; ++k) move_unit(l, sm);
        }
    }
}

} // namespace

void RearrangeTankGroups(GrWar& w, int side)
{
    // Stays set for the whole run. The loops below leave by break, not return, so the reset at the
    // end is always reached.
    regrouping = 1;
    int planet = w.planet;
    int owner = planet >= 1 && planet < PLANET_TABLE_SIZE ? Bolygok[planet].pTulaj : 0;
    game_log("RearrangeTankGroups  bolygo:%d, tulaj:%d, side:%d", planet, owner, side);
    w.decided = 0;
    // Merges up to three times between counts, so 20 groups may drop to 17. It stops early once no
    // two groups share a design.
    while (count_side_groups(w, side) >= 20) {
        bool merged = true;
        for (int k = 0; k < 3 && merged; ++k) merged = merge_once(w, side);
        if (!merged) break;
    }
    for (;;) {
        // Balancing on every pass feeds the group split off in the previous one: 10 units become 9
        // and 1, then 5 and 5. This repeats until there are 20 groups or no plain group has two
        // units left.
        balance(w, side);
        if (count_side_groups(w, side) >= 20) break;
        int big = -1;
        for (int s = 0; s < w.hanytank(); ++s) {
            const TankGroup* g = w.group(s);
            if (g && g->owner == side && (big < 0 || g->mennyi > w.group(big)->mennyi)) big = s;
        }
        bool splittable = false;
        for (int s = 0; s < w.hanytank(); ++s)
            if (const TankGroup* g = w.group(s); plain_group(g, side) && g->mennyi >= 2) splittable = true;
        if (!splittable || big < 0 || w.group(big)->mennyi < 2) break;
        int x = -1, y = -1;
        bool found;
        // The planet owner's groups start from the centre of the buildings. Other sides try around
        // (120, 120) first and fall back to that centre.
        if (w.group(big)->owner == owner)
            found = LocateTankSuitablePosition(planet, &x, &y, -1, -1);
        else
            found = LocateTankSuitablePosition(planet, &x, &y, 120, 120) ||
                    LocateTankSuitablePosition(planet, &x, &y, -1, -1);
        if (!found) {
            // A surface with no free cell left: the new group shares its group's cell.
            x = w.group(big)->cell_x;
            y = w.group(big)->cell_y;
        }
        TankGroup& old = *w.group(big);
        // The fleet passed is that of the last unit, the same one popped from the source group
        // below.
        int fresh = add_tank_group(w, old.design, old.maxhp, old.owner, old.fleets.back(), false, x, y, old.flags);
        // Both groups are looked up again after the add, so nothing here relies on the group
        // storage staying in place.
        TankGroup& src = *w.group(big);
        TankGroup& g = *w.group(fresh);
        // The model and hidden bits belong to the new group itself; all other flags come from the
        // source.
        uint32_t keep = g.flags & (TG_MODELS | TG_HIDDEN);
        g.flags = (src.flags & ~(TG_MODELS | TG_HIDDEN)) | keep;
        g.flags2 = src.flags2;
        g.landing.state = src.landing.state;
        // The copied flags can carry the source's movement and attack orders. Unless the group is
        // held, they are cleared and its target is set to its own cell, so it starts out standing
        // still.
        if (!(g.flags & TG_HELD)) {
            g.flags &= ~(TG_SLIDE | TG_ATTACK | TG_MOVING | TG_CHASING);
            g.path_counter = 0;
            g.goal_radius = -1;
            g.attack_target = NO_TARGET;
            g.move_x = g.cell_x;
            g.move_y = g.cell_y;
        }
        src.hp.pop_back();
        src.fleets.pop_back();
        --src.mennyi;
        src.live_cached = 0;
        if (src.formation != -1 && src.formation >= src.mennyi) src.formation = -1;
    }
    // Runs over both sides' groups, not just the regrouped one, so every formation index is reset
    // here.
    for (int s = 0; s < w.hanytank(); ++s) {
        TankGroup* g = w.group(s);
        if (!g) continue;
        g->formation = -1;
        if (g->flags2 & TG2_UNPLACED) {
            g->top_speed = 3.0f;
            g->factor_a = 2.5f;
            g->factor_b = 0.15f;
            g->factor_c = 0.3f;
            g->flags2 &= ~TG2_UNPLACED;
        }
    }
    regrouping = 0;
}

// Does nothing when the planet has no ground war.
void RearrangeTankGroups(int planet, int owner)
{
    if (GrWar* w = ground_war(planet)) RearrangeTankGroups(*w, owner);
}

void remove_special_groups(GrWar& w)
{
    game_log("Registered number of %s is %d", "placement.cpp", __LINE__);
    for (int s = 0; s < w.hanytank(); ++s) {
        TankGroup* g = w.group(s);
        if (!g) continue;
        // Mine groups are removed; the rest have their supplies reset from the current unit count.
        // Four units with weapon bit 0x10 get 12 mines, and with 0x8 or 0x20 they get 4 charges.
        if (g->flags & TG_MINE) {
            remove_tank_group(w, s);
            forget_group_references(w, s);
            continue;
        }
        if (g->weapons & 0x10) g->mines_left = 3 * g->mennyi;
        // Without either bit charges drops to 0, whereas mines_left above keeps its old value when
        // its bit is missing.
        g->charges = (g->weapons & (0x8 | 0x20)) ? g->mennyi : 0;
    }
}
