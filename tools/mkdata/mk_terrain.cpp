// The terrain catalogue "colony/TerepLeiro.txt" and its maps "colony/gen_maps/%d.map", all our
// own: rolling hills, a steep ridge, flats, a lake and cliffs, with a wide gentle middle that
// holds the default cell.
#include "mkdata.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int ENTRIES_PER_KIND = 2;
constexpr int KINDS = 8;

struct Sky {
    const char* model;
    int red, green, blue;
    int classes[2];
};
constexpr Sky SKIES[] = {
    {"sky_day.xvb", 150, 180, 220, {1, 2}},
    {"sky_dusk.xvb", 200, 120, 90, {2, 3}},
    {"sky_dust.xvb", 170, 150, 110, {3, 4}},
};

void set_block(std::vector<uint8_t>& blocks, int bx, int by)
{
    if (bx < 0 || by < 0 || bx >= 50 || by >= 50) return;
    blocks[static_cast<size_t>(by * 13 + bx / 4)] |= static_cast<uint8_t>(3 << (2 * (bx % 4)));
}

// Entry j: gentle hills everywhere, a steep ridge along one side (a cliff: closed to paths and
// building), a flat plateau, and a lake (water: closed to both).
std::string map_file(int j)
{
    std::vector<uint8_t> placement(650, 0), path(650, 0), aux(2500, 0);
    std::vector<int16_t> heights(2500);
    double phase = 0.7 * j;
    int ridge_column = j % 2 == 0 ? 4 : 44;
    for (int v = 0; v < 50; ++v)
        for (int u = 0; u < 50; ++u) {
            double h = 60 * std::sin(u * 0.3 + phase) * std::cos(v * 0.25 - phase);
            if (u >= 30 && u <= 38 && v >= 8 && v <= 16) h = 40; // the flats
            int d = std::abs(u - ridge_column);
            if (d <= 2) h += 500 - 150 * d; // the ridge
            heights[static_cast<size_t>(v * 50 + u)] = static_cast<int16_t>((h + 700) * 16);
            aux[static_cast<size_t>(v * 50 + u)] = static_cast<uint8_t>((u + v + j) & 0xff);
        }
    for (int b = 0; b < 50; ++b)
        for (int dc = -2; dc <= 2; ++dc) {
            set_block(placement, ridge_column + dc, b);
            set_block(path, ridge_column + dc, b);
        }
    int lake_x = 12 + j % 5 * 4, lake_y = j % 2 == 0 ? 38 : 6;
    for (int by = lake_y; by < lake_y + 5; ++by)
        for (int bx = lake_x; bx < lake_x + 6; ++bx) {
            set_block(placement, bx, by);
            set_block(path, bx, by);
        }
    int32_t n = j % 3; // a few values nobody reads, so files of more than one length exist
    std::string out;
    out.append(reinterpret_cast<const char*>(placement.data()), 650);
    out.append(reinterpret_cast<const char*>(path.data()), 650);
    out.append(reinterpret_cast<const char*>(aux.data()), 2500);
    out.append(reinterpret_cast<const char*>(heights.data()), 5000);
    out.append(reinterpret_cast<const char*>(&n), 4);
    for (int32_t k = 0; k < n; ++k) out.append(reinterpret_cast<const char*>(&k), 4);
    float height_value = 90.0f + static_cast<float>(j);
    out.append(reinterpret_cast<const char*>(&height_value), 4);
    return out;
}

} // namespace

MKDATA_WRITER("terrain catalogue", 180)
{
    std::string text = "; Skies and surfaces of the planets\r\n";
    char line[160];
    for (const Sky& s : SKIES) {
        text += "[hatter]\r\n";
        std::snprintf(line, sizeof line, "\"%s\"\r\n%d %d %d\r\n%d %d\r\n0\r\n", s.model, s.red, s.green, s.blue,
                      s.classes[0], s.classes[1]);
        text += line;
    }
    for (int j = 0; j < KINDS * ENTRIES_PER_KIND; ++j) {
        int kind = j % KINDS;
        int sky = 1 + (j % 4); // classes 1..4: each shared with at least one sky
        std::snprintf(line, sizeof line,
                      "[felszin]\r\n%d\r\n%d\r\n\"terrain%d.xvb\"\r\n\"\"\r\n\"\"\r\n\"ground%d.bmp\"\r\n100\r\n"
                      "\"Surface %d\"\r\n\"\"\r\n%d %d\r\n\"\"\r\n",
                      kind, sky, j, kind, j, 96 + j % 4 * 3, 98 + j % 3 * 2);
        text += line;
        char name[64];
        std::snprintf(name, sizeof name, "colony/gen_maps/%d.map", j);
        std::string map = map_file(j);
        out.write_file(name, map.data(), map.size());
    }
    out.write_text("colony/TerepLeiro.txt", text);
}
