// The terrain catalogue and the height over a planet's terrain map.
#include "surface/terrain.h"

#include "gamestate/detmath.h"
#include "gamestate/planets.h"
#include "base/file.h"
#include "base/routines.h"
#include "base/tokenizer.h"
#include "surface/colony3d.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// planet_terrain returns pointers into terrain_maps, so loading the catalogue again makes earlier
// ones invalid. A planet stores its entry's index in pMap, which ties saved indices to the order
// of the entries.
std::vector<TerrainBackground> terrain_backgrounds;
std::vector<TerrainMap> terrain_maps;
// For each kind, the entry at which pick_terrain_map starts its next search.
uint8_t terrain_map_cursors[8] = {};
int32_t sky_background_cursor = 0;

namespace {

// A planet keeps its entry's index in a byte.
constexpr size_t TERRAIN_MAPS_MAX = 255;

// The numbers of the current line, as many as it holds (a byte list keeps the low 8 bits).
std::vector<uint8_t> line_bytes(TextTokenizer& t)
{
    std::vector<uint8_t> out;
    int v = 0;
    for (int n = 0; n < 255 && tokenizer_next_int(t, n, v); ++n) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Texts longer than their field are cut to it.
std::string line_text(TextTokenizer& t, size_t most)
{
    std::string s;
    tokenizer_next_string(t, s);
    if (s.size() > most) s.resize(most);
    return s;
}

int line_int(TextTokenizer& t, int n)
{
    int v = 0;
    tokenizer_next_int(t, n, v);
    return v;
}

// left drops even when the text has no further line; only the return value tells whether there was
// one.
bool next_line(TextTokenizer& t, int& left)
{
    --left;
    return tokenizer_skip_line(t);
}

} // namespace

bool parse_terrain_catalogue(const char* text, int length, std::vector<TerrainBackground>& backgrounds,
                             std::vector<TerrainMap>& maps, std::string& error)
{
    TextTokenizer t;
    tokenizer_open_bytes(t, text, length);
    backgrounds.clear();
    maps.clear();
    while (tokenizer_find_section(t, "hatter")) {
        TerrainBackground b;
        int left = 4;
        b.model_name = line_text(t, 31);
        if (next_line(t, left)) {
            b.fog_red = line_int(t, 0);
            b.fog_green = line_int(t, 1);
            b.fog_blue = line_int(t, 2);
        }
        if (left == 3 && next_line(t, left)) b.sky_classes = line_bytes(t);
        if (left == 2 && next_line(t, left)) b.aux_classes = line_bytes(t);
        if (left == 1) next_line(t, left);
        backgrounds.push_back(std::move(b));
        if (left > 0) break; // the file ended inside the record
    }
    // An entry is large: made in place in room taken once for the section heads the text
    // holds, not copied as the table grows.
    tokenizer_seek_line(t, 0);
    size_t heads = 0;
    while (heads <= TERRAIN_MAPS_MAX && tokenizer_find_section(t, "felszin")) ++heads;
    maps.reserve(heads);
    // The counting pass ran to the end of the text, so the reading pass has to start over from the
    // first line.
    tokenizer_seek_line(t, 0);
    while (tokenizer_find_section(t, "felszin")) {
        if (maps.size() == TERRAIN_MAPS_MAX) {
            error = "more than " + std::to_string(TERRAIN_MAPS_MAX) + " surface entries";
            return false;
        }
        // The reference stays valid while the record is read, since nothing else is added to maps
        // until the next round.
        TerrainMap& m = maps.emplace_back();
        int left = 11;
        bool whole = true;
        for (int line = 1; line <= 11 && whole; ++line) {
            switch (line) {
            case 1: m.kind = static_cast<uint8_t>(line_int(t, 0)); break;
            case 2: m.sky_classes = line_bytes(t); break;
            case 3: m.model_name = line_text(t, 29); break;
            case 4: m.aux_name_a = line_text(t, 29); break;
            case 5: m.aux_name_b = line_text(t, 29); break;
            case 6: m.ground_texture_name = line_text(t, 29); break;
            // Provisional: parse_terrain_map_file replaces it with a value from the entry's own
            // map file.
            case 7: m.height_offset = static_cast<float>(line_int(t, 0)) + 110; break;
            case 8: m.title = line_text(t, 29); break;
            case 10:
                m.default_cell_x = line_int(t, 0);
                m.default_cell_y = line_int(t, 1);
                break;
            default: break;
            }
            whole = next_line(t, left) || line == 11;
        }
        const int index = static_cast<int>(maps.size()) - 1;
        if (!whole) {
            maps.pop_back();
            error = "surface entry " + std::to_string(index) + " is cut short";
            return false;
        }
        // The placement search starts at the default cell; keep it where a search can start.
        if (m.default_cell_x < 15 || m.default_cell_x > 184 || m.default_cell_y < 15 || m.default_cell_y > 184) {
            game_log("Terrain entry %d: default cell (%d, %d) outside the grid, (100, 100) taken", index,
                     m.default_cell_x, m.default_cell_y);
            m.default_cell_x = m.default_cell_y = 100;
        }
    }
    tokenizer_close(t);
    return true;
}

// The layout is the placement blocks at 0, path blocks at 650, aux_grid at 1300, heights at 3800,
// the count n at 8800, n four-byte values from 8804 and a closing float. With n = 2 the float is
// at 8812 and the file needs 8816 bytes. All checks come before the first copy, so m is unchanged
// when false is returned.
bool parse_terrain_map_file(const uint8_t* data, size_t size, TerrainMap& m, std::string& error)
{
    if (!data || size < TERRAIN_MAP_MIN_SIZE) {
        error = "shorter than 8808 bytes";
        return false;
    }
    int32_t n = 0;
    // Copied out instead of read through a cast pointer, because a byte buffer promises no
    // alignment for wider types.
    std::memcpy(&n, data + 8800, 4);
    if (n < 0 || n > TERRAIN_AUX_VALUES_MAX) {
        error = "value count " + std::to_string(n) + " outside 0..256";
        return false;
    }
    if (size < static_cast<size_t>(TERRAIN_MAP_MIN_SIZE) + 4 * static_cast<size_t>(n)) {
        error = "shorter than its " + std::to_string(n) + " values";
        return false;
    }
    float v = 0;
    std::memcpy(&v, data + 8804 + 4 * n, 4);
    // A NaN or infinity would pass through height_offset into every height computed on this map.
    if (!std::isfinite(v)) {
        error = "height value is not a number";
        return false;
    }
    std::memcpy(m.placement_blocks, data, BLOCK_MAP_BYTES);
    std::memcpy(m.path_blocks, data + 650, BLOCK_MAP_BYTES);
    std::memcpy(m.aux_grid, data + 1300, sizeof m.aux_grid);
    std::memcpy(m.heights, data + 3800, sizeof m.heights);
    m.aux_values.resize(static_cast<size_t>(n));
    if (n > 0) std::memcpy(m.aux_values.data(), data + 8804, 4 * static_cast<size_t>(n));
    // A file value of 60 gives an offset of 140, which terrain_height adds to each interpolated
    // height.
    m.height_offset = 200 - v;
    return true;
}

void load_terrain_catalogue()
{
    const char* name = "colony/TerepLeiro.txt";
    DataFile fd;
    if (datafile_open_quiet(fd, name) != 1) assertion_failed(__FILE__, __LINE__, "b");
    std::vector<TerrainBackground> backgrounds;
    std::vector<TerrainMap> maps;
    std::string error;
    // Parsed into local tables; the global ones are replaced only at the end, when all map files
    // have been read and each kind has an entry.
    bool ok = parse_terrain_catalogue(reinterpret_cast<const char*>(fd.data.get()), fd.size, backgrounds, maps, error);
    datafile_close(fd);
    if (!ok) fatal_error("%s: %s", name, error.c_str());
    // The position in the catalogue names the file: entry 12 takes colony/gen_maps/12.map.
    // Inserting an entry therefore shifts the files of all later ones.
    for (size_t j = 0; j < maps.size(); ++j) {
        char path[64];
        std::snprintf(path, sizeof path, "colony/gen_maps/%d.map", static_cast<int>(j));
        DataFile mf;
        if (datafile_open_quiet(mf, path) != 1) fatal_error("%s: not found", path);
        // A negative size is passed as 0, as the cast to size_t would turn it into a huge length
        // that gets past the size checks.
        bool read =
            parse_terrain_map_file(mf.data.get(), static_cast<size_t>(mf.size > 0 ? mf.size : 0), maps[j], error);
        datafile_close(mf);
        if (!read) fatal_error("%s: %s", path, error.c_str());
    }
    // A kind without an entry stops the program here rather than at the first pick of it,
    // which may come in the middle of a game.
    for (int kind = 0; kind < 8; ++kind) {
        bool found = false;
        for (const TerrainMap& m : maps) found = found || m.kind == kind;
        if (!found) fatal_error("%s: no surface entry of kind %d", name, kind);
    }
    terrain_backgrounds = std::move(backgrounds);
    terrain_maps = std::move(maps);
}

int pick_terrain_map(int kind)
{
    int count = static_cast<int>(terrain_maps.size());
    // Headless runs without the game folder's catalogue keep flat, open ground.
    if (count == 0) return 0;
    if (kind < 0 || kind > 7) kind = 0;
    // Entries of a kind are handed out in turn. If kind 2 has entries 3 and 7 of 10, successive
    // picks give 3, 7 and 3 again: the search runs from the cursor to the end, then once from the
    // start.
    int start = terrain_map_cursors[kind] < count ? terrain_map_cursors[kind] : 0;
    int i = start;
    while (i < count && terrain_maps[static_cast<size_t>(i)].kind != kind) ++i;
    if (i >= count)
        for (i = 0; i < count && terrain_maps[static_cast<size_t>(i)].kind != kind; ++i) {}
    if (i >= count) assertion_failed(__FILE__, __LINE__, "i<hanyterep");
    // Fits the byte, because the catalogue holds at most 255 entries and the cursor stays below
    // count.
    terrain_map_cursors[kind] = static_cast<uint8_t>(i + 1 < count ? i + 1 : 0);
    // The cursor is already set from 60, so returning 63 does not disturb the turn: the next
    // search of this kind starts at 61.
    if (i == 60 && count > 63) return 63;
    return i;
}

int next_sky_background(const TerrainMap& map, int steps)
{
    const int count = static_cast<int>(terrain_backgrounds.size());
    // A background suits a map when their class lists share at least one value; an empty list on
    // either side suits nothing.
    auto suits = [&](int b) {
        for (uint8_t c : terrain_backgrounds[static_cast<size_t>(b)].sky_classes)
            for (uint8_t m : map.sky_classes)
                if (c == m) return true;
        return false;
    };
    // Works on a copy, so a failed search leaves sky_background_cursor where it was.
    int cursor = sky_background_cursor >= 0 && sky_background_cursor < count ? sky_background_cursor : 0;
    for (int k = 0; k < steps; ++k) {
        int moved = 0;
        do {
            // Ends the search when no background suits. With an empty table 3 * count is 0, so it
            // returns here before suits can index anything.
            if (moved++ == 3 * count) return -1;
            cursor = cursor + 1 < count ? cursor + 1 : 0;
        } while (!suits(cursor));
    }
    sky_background_cursor = cursor;
    return cursor;
}

void assign_terrain_maps()
{
    // Starting each assignment from zeroed cursors makes the result depend only on the planets and
    // the catalogue, not on earlier picks.
    std::memset(terrain_map_cursors, 0, sizeof terrain_map_cursors);
    if (terrain_maps.empty()) return;
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        // pFelszin counts from 1, so 1..8 become kinds 0..7; anything else is treated as kind 0.
        int kind = Bolygok[p].pFelszin - 1;
        Bolygok[p].pMap = static_cast<uint8_t>(pick_terrain_map(kind >= 0 && kind <= 7 ? kind : 0));
    }
}

const TerrainMap* planet_terrain(int planet)
{
    if (planet < 1 || planet >= PLANET_TABLE_SIZE) return nullptr;
    size_t map = Bolygok[planet].pMap;
    return map < terrain_maps.size() ? &terrain_maps[map] : nullptr;
}

// Two bits cover a block of 4 x 4 cells, and a row of 50 blocks takes 13 bytes. Cell (37, 10) is
// block 9 of row 2: byte 2 * 13 + 2 = 28, shifted by 2. Cells outside the 200 x 200 grid count as
// blocked.
bool block_set(const uint8_t* blocks, int x, int y)
{
    if (x < 0 || y < 0 || x >= 200 || y >= 200) return true;
    int r = y / 4, k = x / 4;
    return ((blocks[r * 13 + k / 4] >> (2 * (k % 4))) & 3) != 0;
}

// planet_index counts from 0, while planet_terrain takes planet numbers from 1. A planet without a
// map has height 0 everywhere.
float terrain_height(float u, float v, int planet_index)
{
    const TerrainMap* m = planet_terrain(planet_index + 1);
    if (!m) return 0;
    // Beyond the last full cell (and for points that are no numbers) the border samples hold.
    if (!(u >= 0)) u = 0;
    if (!(v >= 0)) v = 0;
    // Staying just below 49 keeps i and j at 48 or less, so the samples at i + 1 and j + 1 are
    // still inside the 50 x 50 grid.
    if (u > 48.999f) u = 48.999f;
    if (v > 48.999f) v = 48.999f;
    int i = static_cast<int>(u), j = static_cast<int>(v);
    // Samples are stored in sixteenths above -700: 12800 stands for 800 - 700 = 100.
    auto sample = [&](int a, int b) { return static_cast<double>(m->heights[b * 50 + a]) / 16 - 700; };
    double ha = sample(i, j), hb = sample(i + 1, j), hc = sample(i, j + 1), hd = sample(i + 1, j + 1);
    // Triangle A, B, C or D, B, C; the plane through the three corners at (u, v).
    double h;
    double fu = u - i, fv = v - j;
    // At u = 3.25, v = 5.5 the test is 0.75 > 0.5, so the plane through A, B and C applies. On the
    // diagonal from B to C both formulas give the same height, so the surface has no step there.
    if ((i + 1 - u) > (v - j))
        h = ha + (hb - ha) * fu + (hc - ha) * fv;
    else
        h = hd + (hc - hd) * (1 - fu) + (hb - hd) * (1 - fv);
    return static_cast<float>(h) + m->height_offset;
}

namespace {

// Points on the terrain are held as (height, x, y), in that order.
struct V3 {
    float x, y, z;
};

V3 cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

void normalise(V3& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector is left as it is instead of being divided by zero.
    if (l != 0) v.x /= l, v.y /= l, v.z /= l;
}

float world_height(float x, float y, int planet_index)
{
    const float S = 8192.0f;
    // The 8192 world units span 49 grid cells, with u running against x: x = -4096 gives u = 49, 0
    // gives 24.5 and 4096 gives 0. v rises with y.
    const float u = 49 - (S / 2 + x) / S * 50 * 49 / 50;
    const float v = (S / 2 + y) / S * 50 * 49 / 50;
    return terrain_height(u, v, planet_index);
}

} // namespace

void orientation_on_terrain(float x, float y, float angle, int planet_index, float out[9], float out_pos[3])
{
    const float h0 = world_height(x, y, planet_index);
    if (out_pos) out_pos[0] = h0, out_pos[1] = x, out_pos[2] = y;
    const double a = -static_cast<double>(angle);
    // The division by 100 sets the probe points 0.01 world units from the centre, at right angles
    // to each other: with angle 0, p1 lies towards +y and p2 towards +x. A cell is about 167 units
    // wide, so the probes mostly measure the slope of a single triangle.
    const float s = static_cast<float>(det_sin(a)) / 100, c = static_cast<float>(det_cos(a)) / 100;
    const V3 p0{h0, x, y};
    const V3 p1{world_height(x + s, y + c, planet_index), x + s, y + c};
    const V3 p2{world_height(x + c, y - s, planet_index), x + c, y - s};
    V3 d1{p0.x - p1.x, p0.y - p1.y, p0.z - p1.z}, d2{p0.x - p2.x, p0.y - p2.y, p0.z - p2.z};
    normalise(d1);
    normalise(d2);
    // The engine's look-at frame: forward d2, up d1; columns -forward, -v, -u.
    V3 u = cross(d2, d1);
    normalise(u);
    // On a slope d1 and d2 need not be at right angles. Building v from d2 and u gives a true
    // orthogonal frame that keeps d2 exactly and d1 only approximately.
    V3 v = cross(d2, u);
    normalise(v);
    const V3* cols[3] = {&d2, &v, &u};
    float M[3][3];
    for (int col = 0; col < 3; ++col) {
        // Reads the vector as an array starting at x, so V3 must keep its three floats in this
        // order.
        const float* f = &cols[col]->x;
        for (int r = 0; r < 3; ++r) M[r][col] = -f[r];
    }
    // The quarter turn about the third axis, then the frame (the engine's product order).
    const float q = -1.57075f;
    const float sq = static_cast<float>(det_sin(q)), cq = static_cast<float>(det_cos(q));
    const float R[3][3] = {{cq, -sq, 0}, {sq, cq, 0}, {0, 0, 1}};
    // out is filled row by row. With sq about -1 and cq about 0, its columns come out close to v,
    // -d2 and -u.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i * 3 + j] = M[i][0] * R[0][j] + M[i][1] * R[1][j] + M[i][2] * R[2][j];
}
