// The per-planet grids of the ground battle: reachability by slope limit, the building
// proximity grid, terrain blocks, and the periodic trimming of the group table.
#include "groundbattle/grwar.h"

#include "gamestate/buildings.h"
#include "gamestate/planets.h"
#include "surface/building_view.h"
#include "surface/terrain.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstring>

// One record per planet, at index planet - 1. ensure_distance_map must come before any reading of
// the grids, because age_distance_maps empties those left unused.
GroundDistanceMap ground_distance_maps[GROUND_WARS];
SurfaceGridRecord surface_grids[GROUND_WARS];
// While this is null, is_cell_blocked finds no cell inside the map blocked. Its cells run y * 200
// + x.
const uint8_t* blocked_cell_grid = nullptr;

namespace {

constexpr uint16_t REACHABLE = 65000;
constexpr uint16_t UNREACHABLE = 65001;
constexpr int SLOPE_LIMIT[4] = {5, 7, 100, 9};
constexpr int MIN_REGION = 7000;
// Neighbours k = 0..7: (x-1,y-1) (x,y-1) (x+1,y-1) (x-1,y) (x+1,y) (x-1,y+1) (x,y+1) (x+1,y+1).
constexpr int NX[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int NY[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// Distance grids and slopes keep x as the major index, whereas the proximity and occupancy grids
// use y * 200 + x. Mixing the two mirrors the map.
int at(int x, int y) { return x * 200 + y; }

// Searches square rings outwards from the four middle cells for the nearest value of 1. The last
// ring runs from 1 to 198, so the border is never tried. On failure sx and sy stay as they were.
bool start_cell(const std::vector<uint16_t>& g, int& sx, int& sy)
{
    for (int i = 0; i <= 98; ++i) {
        int lo = 99 - i, hi = 100 + i;
        for (int line = 0; line < 4; ++line)
            for (int c = lo; c <= hi; ++c) {
                int x = line < 2 ? c : (line == 2 ? lo : hi);
                int y = line < 2 ? (line == 0 ? lo : hi) : c;
                if (g[static_cast<size_t>(at(x, y))] == 1) {
                    sx = x;
                    sy = y;
                    return true;
                }
            }
    }
    return false;
}

// Marks the region joined to the start cell and returns its size. Cells found but not yet expanded
// hold d, which must differ from both the region's old value and the mark.
int flood(std::vector<uint16_t>& g, const std::vector<int8_t>& slopes, uint16_t mark, int sx, int sy, int limit)
{
    uint16_t c = g[static_cast<size_t>(at(sx, sy))];
    uint16_t d = static_cast<uint16_t>(c + 1 == mark ? c + 2 : c + 1);
    g[static_cast<size_t>(at(sx, sy))] = d;
    int count = 0;
    // Only the four straight neighbours spread the flood; two cells touching at a corner are not
    // joined.
    static const int K[4] = {3, 1, 6, 4};
    auto visit = [&](int x, int y, bool& changed) {
        uint16_t& cell = g[static_cast<size_t>(at(x, y))];
        if (cell != d) return;
        for (int k : K) {
            int nx = x + NX[k], ny = y + NY[k];
            if (nx < 0 || ny < 0 || nx > 199 || ny > 199) continue;
            uint16_t& n = g[static_cast<size_t>(at(nx, ny))];
            int s = slopes[static_cast<size_t>(at(x, y) * 8 + k)];
            if (n == c && (s < 0 ? -s : s) <= limit) {
                n = d;
                changed = true;
            }
        }
        // Marked only after its neighbours were tried, so each cell is expanded and counted once.
        cell = mark;
        ++count;
        changed = true;
    };
    // Sweeping forwards and then backwards lets a region grow far in either direction within one
    // round, without a queue. A round that expands nothing ends it.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < 40000; ++i) visit(i / 200, i % 200, changed);
        for (int i = 39999; i >= 0; --i) visit(i / 200, i % 200, changed);
    }
    return count;
}

} // namespace

int32_t distance_map_build_ms = 0;

// Here q counts planets from 0, while planet_terrain counts from 1.
void build_distance_map(GroundDistanceMap& m, int q)
{
    const uint32_t started = platform::tick_count();
    std::vector<float> H(40000);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 200; ++y)
            H[static_cast<size_t>(at(x, y))] =
                terrain_height((static_cast<float>(x) + 0.5f) / 4, (static_cast<float>(y) + 0.5f) / 4, q);
    std::vector<int8_t> slopes(40000 * 8, 0);
    // The outermost cells are left out so that all eight neighbours exist. They never become open
    // below.
    for (int x = 1; x <= 198; ++x)
        for (int y = 1; y <= 198; ++y)
            for (int k = 0; k < 8; ++k) {
                float s =
                    (H[static_cast<size_t>(at(x + NX[k], y + NY[k]))] - H[static_cast<size_t>(at(x, y))]) * 0.0488f;
                // Clamped before the cast, as a steep cliff would not fit in eight bits.
                s = std::clamp(s, -2.9f, 2.9f) * 10;
                slopes[static_cast<size_t>(at(x, y) * 8 + k)] = static_cast<int8_t>(s);
            }
    const TerrainMap* map = planet_terrain(q + 1);
    int sx = 100, sy = 100;
    for (int u = 0; u < 4; ++u) {
        std::vector<uint16_t>& g = m.grids[u];
        g.assign(40000, UNREACHABLE);
        int T = SLOPE_LIMIT[u];
        for (int x = 1; x <= 198; ++x)
            for (int y = 1; y <= 198; ++y) {
                bool open = u == 2;
                if (!open) {
                    const int8_t* s = &slopes[static_cast<size_t>(at(x, y) * 8)];
                    auto gentle = [&](int k) { return (s[k] < 0 ? -s[k] : s[k]) <= T; };
                    int n = gentle(1) + gentle(3) + gentle(4) + gentle(6);
                    // Two gentle sides are enough only if they meet at a corner. Gentle towards
                    // x-1 and y-1 opens the cell; gentle towards y-1 and y+1 alone does not.
                    open = n >= 3 || (n == 2 && !(gentle(1) && gentle(6)) && !(gentle(3) && gentle(4)));
                }
                if (open) g[static_cast<size_t>(at(x, y))] = 1;
            }
        if (u == 0) {
            if (!start_cell(g, sx, sy)) sx = sy = 100;
            // The largest region wins when none reaches the size: keep the best flood and
            // stop once no start cell is left.
            int best = 0, best_x = sx, best_y = sy;
            // Kept unflooded, so that the best region can be flooded again on a clean grid if none
            // reaches MIN_REGION.
            std::vector<uint16_t> seed = g;
            for (;;) {
                int n = flood(g, slopes, REACHABLE, sx, sy, T);
                if (n > best) {
                    best = n;
                    best_x = sx;
                    best_y = sy;
                }
                if (n >= MIN_REGION) break;
                // A region that is too small becomes 20, which start_cell passes over, so the next
                // search finds another region.
                for (uint16_t& c : g)
                    if (c == REACHABLE) c = 20;
                if (!start_cell(g, sx, sy)) {
                    g = seed;
                    sx = best_x;
                    sy = best_y;
                    if (best > 0) flood(g, slopes, REACHABLE, sx, sy, T);
                    break;
                }
            }
        } else {
            // Starts from the cell grid 0 settled on. The limits here are looser, so a cell open
            // there is open here too.
            flood(g, slopes, REACHABLE, sx, sy, T);
        }
        for (uint16_t& c : g)
            if (c == 1 || c == 20 || (c != REACHABLE && c != UNREACHABLE)) c = UNREACHABLE;
        // Applied after the flood, so a block removes its own cells but does not cut off the
        // ground behind it.
        if (map)
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x)
                    if (block_set(map->path_blocks, x, y)) g[static_cast<size_t>(at(x, y))] = UNREACHABLE;
    }
    m.built = 1;
    distance_map_build_ms = static_cast<int32_t>(platform::tick_count() - started);
}

void ensure_distance_map(int planet)
{
    if (planet < 1 || planet > GROUND_WARS) return;
    GroundDistanceMap& m = ground_distance_maps[planet - 1];
    if (!m.built) build_distance_map(m, planet - 1);
    m.idle_ticks = 0;
}

// The 600th call in a row without ensure_distance_map frees a map. Swapping with an empty vector
// gives the memory back, which clear() would not.
void age_distance_maps()
{
    for (GroundDistanceMap& m : ground_distance_maps) {
        if (!m.built || ++m.idle_ticks < 600) continue;
        // Built from the terrain alone, so a rebuild gives the same map back.
        for (auto& g : m.grids) std::vector<uint16_t>().swap(g);
        m.built = 0;
        m.idle_ticks = 0;
    }
}

void forget_surface_grid(int planet)
{
    if (planet < 1 || planet > GROUND_WARS) return;
    SurfaceGridRecord& r = surface_grids[planet - 1];
    r.proximity.clear();
    r.proximity_built = 0;
}

// Reads r.planet, which must be set beforehand. Levels rise from 1 at the outer edge to 12 on the
// building itself, and where buildings overlap the higher level stays.
void build_occupancy_grid(SurfaceGridRecord& r)
{
    r.proximity.assign(40000, 0);
    r.proximity_built = 1;
    int p = r.planet;
    if (p < 1 || p >= PLANET_TABLE_SIZE || !Buildings[p]) return;
    for (int k = 1; k <= BuildingCount[p]; ++k) {
        const SurfaceBuilding& b = Buildings[p][k];
        if (b.eTipus == 0 || b.eTipus > 60) continue;
        int cx = surface_cell(b.x), cy = surface_cell(b.y);
        if (cx < -100 || cy < -100) continue;
        int w = BuildingViewTable[b.eTipus].width, d = BuildingViewTable[b.eTipus].depth;
        for (int i = 1; i <= 12; ++i) {
            // Each level is one cell narrower on every side. A width of 4 spans 26 cells at level
            // 1, from cx - 13 to cx + 12, and 4 at level 12. An odd size puts its extra cell on
            // the high side in x and the low side in y.
            int W = w + 22 - 2 * (i - 1), D = d + 22 - 2 * (i - 1);
            for (int y = cy - D / 2 - D % 2; y <= cy + D / 2 - 1; ++y)
                for (int x = cx - W / 2; x <= cx + W / 2 + W % 2 - 1; ++x) {
                    // On the footprint's own rows, and never wrapped into the next row: a
                    // footprint cell is level 12 as the grid means.
                    if (x < 0 || y < 0 || x >= 200 || y >= 200) continue;
                    uint8_t& c = r.proximity[static_cast<size_t>(y * 200 + x)];
                    c = std::max<uint8_t>(c, static_cast<uint8_t>(i));
                }
        }
    }
}

// Overwrites all 40000 cells of grid, with 0 throughout if the map number is unknown. With
// proximity, any level above 0 blocks, so buildings keep a margin of 11 cells.
void fill_occupancy_grid_from_terrain(int map, uint8_t* grid, bool with_proximity, int planet)
{
    const TerrainMap* m =
        map >= 0 && static_cast<size_t>(map) < terrain_maps.size() ? &terrain_maps[static_cast<size_t>(map)] : nullptr;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) grid[y * 200 + x] = m && block_set(m->placement_blocks, x, y) ? 1 : 0;
    if (!with_proximity || planet < 1 || planet > GROUND_WARS) return;
    SurfaceGridRecord& r = surface_grids[planet - 1];
    r.planet = planet;
    // Buildings come and go between searches: the levels are made afresh.
    build_occupancy_grid(r);
    for (int i = 0; i < 40000; ++i)
        if (r.proximity[static_cast<size_t>(i)] > 0) grid[i] = 1;
}

bool is_cell_blocked(int x, int y, int, int)
{
    if (x < 0 || y < 0 || x >= 200 || y >= 200) return true;
    return blocked_cell_grid && blocked_cell_grid[y * 200 + x] != 0;
}

// Only unused slots at the end go, because groups refer to each other by slot number: with slots 0
// and 2 in use out of five, three remain and slot 1 stays empty.
void trim_ground_tables(GrWar& w)
{
    int last = w.hanytank() - 1;
    while (last >= 0 && !w.Used[static_cast<size_t>(last)]) --last;
    // Tanks holds owning raw pointers, so they are deleted before the resize drops them.
    for (int s = last + 1; s < w.hanytank(); ++s) delete w.Tanks[static_cast<size_t>(s)];
    w.Used.resize(static_cast<size_t>(last + 1));
    w.Tanks.resize(static_cast<size_t>(last + 1));
    for (auto* list : {&w.rockets, &w.heavy_shots, &w.shots})
        while (!list->empty() && list->back().empty()) list->pop_back();
}
