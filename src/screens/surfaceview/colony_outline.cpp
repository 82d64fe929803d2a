// The colony outline: translucent tiles laid on the terrain along the edge of every occupied
// part of the surface (the buildings' surroundings and the blocked ground), shown while troops
// wait to land on a foreign planet so that the player sees where they may not come down.
#include "surfaceview/surface_view.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "colony/colony_view.h"
#include "display/render_state.h"
#include "engine3d/rotate.h"
#include "engine3d/texcache.h"
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"
#include "shell/main.h"
#include "base/routines.h"
#include "surface/building_view.h"
#include "surface/terrain.h"

namespace {

// Turns occupied cells into tiles: a cell's eight neighbours form a bit mask, the mask picks a
// tile, and the tile's two triangles join the vertex list of its texture. draw_colony_outline
// keeps one such set per planet and lays it again only when a hash of the buildings differs. The
// second half builds a quad over the cells of a building, for the selected one or for those of a
// foreign planet. The textures are loaded by separate calls that have to come before drawing.
struct ColonyOutline {
    bool built = false;
    // The buildings it was laid for.
    uint64_t buildings_key = 0;
    std::vector<std::array<int32_t, 3>> pieces; // cell x, cell y, piece 0..13
    // Six vertices per tile, grouped by texture so that each texture needs one draw call.
    std::vector<TLVertex> lists[OUTLINE_PIECES];
};
ColonyOutline outlines[GROUND_WARS];
TextureSet* landing_zone_textures[OUTLINE_PIECES] = {};

} // namespace

// Bit k of the mask is neighbour k in GenerateKorvonal, so 1, 4, 16 and 64 are the sides and 2, 8,
// 32 and 128 the corners. Mask 124 lacks just the row at y - 1 and gives 1; 127 lacks only the
// corner (1, -1) and gives 9. 0 means surrounded, and -1 means no tile fits, as with 17, a strip
// one cell wide.
int outline_piece(int mask)
{
    switch (mask) {
    case 124: case 126: case 252: case 254: return 1;
    case 112: case 114: case 115: case 120: case 122: case 240: case 242: case 248: return 2;
    case 241: case 243: case 249: case 251: return 3;
    case 193: case 195: case 201: case 205: case 225: return 4;
    case 199: case 207: case 231: case 239: return 5;
    case 7: case 15: case 39: case 47: case 55: case 135: case 143: case 167: return 6;
    case 31: case 63: case 159: case 191: return 7;
    case 28: case 30: case 60: case 156: case 220: return 8;
    case 127: return 9;
    case 253: return 10;
    case 247: return 11;
    case 223: return 12;
    case 119: return 13;
    case 221: return 14;
    case 255: return 0;
    default: return -1;
    }
}

// Lays the tiles anew and returns how many there are, or 0 for a planet outside 1 to GROUND_WARS.
// Either grid may be null; a cell is occupied when either marks it.
int GenerateKorvonal(int planet, const uint8_t* occupied_grid, const uint8_t* footprint_grid)
{
    if (planet < 1 || planet > GROUND_WARS) return 0;
    ColonyOutline& o = outlines[planet - 1];
    // Clears the stored key along with the old tiles, so the caller has to set the key afterwards.
    o = ColonyOutline{};
    auto occupied = [&](int x, int y) {
        const size_t i = size_t(y) * 200 + size_t(x);
        return (occupied_grid && occupied_grid[i]) || (footprint_grid && footprint_grid[i]);
    };
    // The order fixes the mask bits that outline_piece is written for; changing it means
    // renumbering the cases there.
    static const int NEIGHBOURS[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};
    const float half = 20.89f;
    const uint32_t colour = 0x80FF0000u;
    // The margin keeps the neighbour reads inside the grid; cells in the outer rows and columns
    // get no tile.
    for (int y = 4; y <= 191; ++y)
        for (int x = 4; x <= 191; ++x) {
            if (!occupied(x, y)) continue;
            int mask = 0;
            for (int k = 0; k < 8; ++k)
                if (occupied(x + NEIGHBOURS[k][0], y + NEIGHBOURS[k][1])) mask |= 1 << k;
            const int piece = outline_piece(mask);
            if (piece < 0) {
                log_print(5, "GrWar, GenerateKorvonal tores, irany: %d", mask);
                continue;
            }
            if (piece == 0) continue;
            o.pieces.push_back({x, y, piece - 1});
            float wx = 0, wy = 0;
            cell_to_world(x, y, wx, wy);
            // World x falls as the cell column grows; world y rises with the row.
            auto corner = [&](int dx, int dy, float u, float v) {
                // Terrain is sampled at a quarter of the cell number, so cell 10 reads at 2.5.
                // Smaller heights are higher up, and the 3 lifts the tile clear of the ground.
                const float h = terrain_height(float(x + dx) / 4, float(y + dy) / 4, planet - 1) - 3;
                return TLVertex{h, wx + (dx ? -half : half), wy + (dy ? half : -half), 0.5f, colour, 0, u, v};
            };
            // Texture coordinates stop just short of 0 and 1, which keeps filtering away from the
            // outermost edge.
            const TLVertex a = corner(0, 0, 0.015f, 0.015f), b = corner(1, 0, 0.985f, 0.015f),
                           c = corner(1, 1, 0.985f, 0.985f), d = corner(0, 1, 0.015f, 0.985f);
            for (const TLVertex& v : {a, b, c, a, c, d}) o.lists[piece - 1].push_back(v);
        }
    o.built = true;
    return int(o.pieces.size());
}

int outline_piece_count(int planet, int piece)
{
    if (planet < 1 || planet > GROUND_WARS || piece < 0 || piece >= OUTLINE_PIECES) return 0;
    return int(outlines[planet - 1].lists[piece].size() / 6);
}

void forget_colony_outlines()
{
    for (ColonyOutline& o : outlines) o = ColonyOutline{};
}

void load_landing_zone_textures()
{
    for (int k = 0; k < OUTLINE_PIECES; ++k)
        landing_zone_textures[k] = load_texture(("landz" + std::to_string(k + 1) + ".bmp").c_str(), 1, 0);
}

namespace {

// Mixes in the building count, then kind and position of each building in table order. Positions
// count in sixteenths, so 10.5 becomes 168. Damage and construction progress are left out and
// cause no new outline.
uint64_t buildings_key(int planet)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    if (planet_in_table(planet) && Buildings[planet]) {
        mix(uint64_t(BuildingCount[planet]));
        for (int n = 1; n <= BuildingCount[planet]; ++n) {
            const SurfaceBuilding& b = Buildings[planet][n];
            mix(uint64_t(b.eTipus));
            mix(uint64_t(int64_t(b.x * 16)));
            mix(uint64_t(int64_t(b.y * 16)));
        }
    }
    return h;
}

} // namespace

void draw_colony_outline(int planet)
{
    if (planet < 1 || planet > GROUND_WARS) return;
    ColonyOutline& o = outlines[planet - 1];
    // Laid again when the buildings changed. The occupancy grid is made here for the view
    // alone: the rules build theirs when they need it, and the view must not do it for them.
    const uint64_t key = buildings_key(planet);
    if (!o.built || o.buildings_key != key) {
        SurfaceGridRecord grid;
        grid.planet = planet;
        build_occupancy_grid(grid);
        GenerateKorvonal(planet, grid.proximity.data(), view_grid);
        // Set last, because GenerateKorvonal has just reset the whole record.
        o.buildings_key = key;
    }
    for (int k = 0; k < OUTLINE_PIECES; ++k) {
        if (o.lists[k].empty()) continue;
        set_texture_cached(landing_zone_textures[k]);
        draw_world_triangles(o.lists[k].data(), int(o.lists[k].size()), 3);
    }
}

// ---- building footprints ----

namespace {
TextureSet* footprint_texture = nullptr;
TextureSet* selected_footprint_texture = nullptr;
} // namespace

// Writes two triangles and returns 6, or returns 0 and leaves out untouched for an empty
// footprint. Width 3 at x 10 gives edges 9 and 12, covering cells 9 to 11; depth 3 at y 10 gives
// edges 8 and 11, covering cells 8 to 10.
int footprint_vertices(int x, int y, int width, int depth, uint32_t colour, TLVertex out[6])
{
    if (width <= 0 || depth <= 0) return 0;
    // The cells a footprint covers (odd sizes reach one cell further right and up).
    const int x0 = x - width / 2, x1 = x + width / 2 + width % 2;
    const int y0 = y - depth / 2 - depth % 2, y1 = y + depth / 2;
    auto corner = [&](int cx, int cy, float u, float v) {
        // Cell corners in world units: the cell's centre less half a cell.
        float wx = 0, wy = 0;
        cell_to_world(cx, cy, wx, wy);
        wx += 20.89f, wy -= 20.89f;
        // 200 is allowed because these are corners, one more than the cells; beyond it no terrain
        // is read and the height is 0.
        const bool inside = cx >= 0 && cy >= 0 && cx <= 200 && cy <= 200;
        const float h = inside ? terrain_height(float(cx) / 4, float(cy) / 4, VisiblePlanet - 1) - 2 : 0;
        return TLVertex{h, wx, wy, 0.5f, colour, 0, u, v};
    };
    const TLVertex a = corner(x0, y0, 0, 0), b = corner(x1, y0, 1, 0), c = corner(x1, y1, 1, 1), d = corner(x0, y1, 0, 1);
    const TLVertex v[6] = {a, b, c, a, c, d};
    for (int i = 0; i < 6; ++i) out[i] = v[i];
    return 6;
}

void load_footprint_textures()
{
    footprint_texture = load_texture("hazalap.bmp", 0, 0);
    selected_footprint_texture = load_texture("epkij.bmp", 0, 0);
}

void draw_building_footprint(int x, int y, int width, int depth)
{
    TLVertex v[6];
    const int n = footprint_vertices(x, y, width, depth, 0xFFFFFFFFu, v);
    set_texture_cached(footprint_texture);
    if (n) draw_world_triangles(v, n, 1);
}

void draw_selected_building_footprint()
{
    const int planet = VisiblePlanet;
    const int n = SelectedBuilding;
    if (!planet_in_table(planet) || !Buildings[planet] || n < 1 || n > BuildingCount[planet]) return;
    const SurfaceBuilding& b = Buildings[planet][n];
    const BuildingViewRow* row = building_view_row(b.eTipus);
    if (!b.eTipus || !row) return;
    TLVertex v[6];
    // A pulse of 50 gives level 127, repeated in red, green and blue. Without the clamp a larger
    // level would spill into the next channel.
    const uint32_t level = uint32_t(std::clamp(pulse_200, 0, 100) * 255 / 100);
    const int count = footprint_vertices(int(b.x), int(b.y), row->width, row->depth, level * 0x010101u | 0xFF000000u, v);
    set_texture_cached(selected_footprint_texture);
    if (count) draw_world_triangles(v, count, 1);
}

// True only for a valid viewer who neither owns the planet, nor has an entry in pMuholdak there,
// nor is present in its ground battle. Without a battle the last test passes.
bool foreign_footprints_shown(int planet)
{
    if (!planet_in_table(planet) || EN < 1 || EN >= EMPIRE_SLOTS || EN == 7) return false;
    const BolygoTipus& p = Bolygok[planet];
    if (p.pTulaj == EN || p.pMuholdak[EN] != 0) return false;
    const GrWar* w = ground_war(planet);
    return !(w && EN <= GROUND_EMPIRES && w->present[EN]);
}

void draw_foreign_footprints(int planet)
{
    if (!foreign_footprints_shown(planet) || !Buildings[planet]) return;
    for (int n = 1; n <= BuildingCount[planet]; ++n) {
        const SurfaceBuilding& b = Buildings[planet][n];
        if (const BuildingViewRow* row = b.eTipus ? building_view_row(b.eTipus) : nullptr)
            draw_building_footprint(int(b.x), int(b.y), row->width, row->depth);
    }
}
