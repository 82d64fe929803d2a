// The placement search: a free site near a wanted cell for a building placed by the game
// rules, tested ring by ring on a scratch grid of the planet's buildings.
#include "groundbattle/grwar.h"

#include "gamestate/buildings.h"
#include "gamestate/planets.h"
#include "surface/building_view.h"

#include <cstring>
#include <initializer_list>

uint8_t placement_grid[GRID_SIZE * GRID_SIZE] = {};

namespace {

// The two outer columns and rows of the (w + 2) x (d + 2) rectangle around the footprint
// hold a mark in their low five bits (road counts above them do not count).
bool ring_marked(const uint8_t* grid, int x, int y, int w, int d)
{
    int W = w + 2, D = d + 2;
    if (W == 3 && D == 3) return false;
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

// A stored coordinate as a grid cell. Saves and scenarios are untrusted: a coordinate that is
// not finite or lies far off the grid becomes a cell just outside it, which marks nothing.
int grid_cell(float v)
{
    if (!(v >= 0.0f)) return -1;
    if (v >= static_cast<float>(GRID_SIZE)) return GRID_SIZE;
    return static_cast<int>(v);
}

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
    w = d = 1;
    if (kind >= 1 && kind <= 60) {
        w = BuildingViewTable[kind].width;
        d = BuildingViewTable[kind].depth;
    }
}

} // namespace

bool search_cells_around(CellBlocked blocked, int x, int y, int* out_x, int* out_y, int w, int d)
{
    if (x < 10 || y < 10 || x > 189 || y > 189) return false;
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
    if (x < 15 || y < 15 || x > 184 || y > 184) return true;
    return ring_marked(placement_grid, x, y, w, d) || footprint_used(placement_grid, x, y, w, d);
}

void mark_placement_footprint(int x, int y, int w, int d, bool ring)
{
    if (x < 0 || y < 0 || x >= GRID_SIZE || y >= GRID_SIZE) return;
    int x0 = x - w / 2 - 1, x1 = x + w / 2 + w % 2;
    int y0 = y - d / 2 - d % 2 - 1, y1 = y + d / 2;
    for (int yy = y0; yy <= y1; ++yy)
        for (int xx = x0; xx <= x1; ++xx) {
            if (xx < 0 || yy < 0 || xx >= GRID_SIZE || yy >= GRID_SIZE) continue;
            uint8_t& cell = placement_grid[yy * GRID_SIZE + xx];
            bool edge = xx == x0 || xx == x1 || yy == y0 || yy == y1;
            if (!edge) cell = 1;
            else if (ring) cell = static_cast<uint8_t>(cell + 32);
        }
}

bool find_free_position(int planet, int kind, float* x, float* y)
{
    if (planet < 1 || planet >= PLANET_TABLE_SIZE) return false;
    // No terrain blocks until the terrain catalogue exists: the grid starts free.
    std::memset(placement_grid, 0, sizeof placement_grid);
    long long sum_x = 0, sum_y = 0;
    int count = 0;
    for (int i = 1; Buildings[planet] && i <= BuildingCount[planet]; ++i) {
        const SurfaceBuilding& b = Buildings[planet][i];
        if (b.eTipus == 0) continue;
        int w, d;
        footprint_of(b.eTipus, w, d);
        int bx = grid_cell(b.x), by = grid_cell(b.y);
        mark_placement_footprint(bx, by, w, d, true);
        sum_x += bx;
        sum_y += by;
        ++count;
    }
    int cx = 100, cy = 100;
    if (*x >= 0) {
        cx = grid_cell(*x);
        cy = grid_cell(*y);
    } else if (count > 0) {
        cx = static_cast<int>(sum_x / count);
        cy = static_cast<int>(sum_y / count);
    }
    int w, d, ox = 0, oy = 0;
    footprint_of(kind, w, d);
    if (!search_cells_around(placement_blocked, cx, cy, &ox, &oy, w, d)) return false;
    *x = static_cast<float>(ox);
    *y = static_cast<float>(oy);
    return true;
}
