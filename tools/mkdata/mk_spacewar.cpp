// Formation files of the space battle: "SPACEWAR/felallas0" to "felallas9", of our own design.
// Slots lie on the near half of the battle grid; a side facing the other way gets them turned.
#include "mkdata.h"
#include "story_data_lines.h"
#include "spacebattle/spacewar.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

BattleLayoutRecord slot(int x, int y, int z, int model)
{
    BattleLayoutRecord r{};
    r.x = x, r.y = y, r.z = z, r.model = model;
    r.waypoint_count = 1;
    r.waypoints[0][0] = x, r.waypoints[0][1] = y, r.waypoints[0][2] = z;
    return r;
}

std::string layout_file(const std::vector<BattleLayoutRecord>& records)
{
    std::string out(4, '\0');
    int32_t n = static_cast<int32_t>(records.size());
    std::memcpy(out.data(), &n, 4);
    out.append(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(BattleLayoutRecord));
    return out;
}

// A small group: a flagship behind two cruisers and three escorts.
std::vector<BattleLayoutRecord> small_group()
{
    return {slot(64, 36, 5, 3), slot(56, 44, 5, 2), slot(72, 44, 5, 2),
            slot(48, 52, 5, 1), slot(64, 52, 5, 0), slot(80, 52, 5, 1)};
}

// Eight space bases far enough apart that each keeps its slot, behind the ships.
void add_bases(std::vector<BattleLayoutRecord>& r)
{
    for (int i = 0; i < 8; ++i) r.push_back(slot(8 + 16 * i, 18, 5, 11));
}

// Formation n of the larger fleets: 24 ship slots laid out by a pattern, then the bases.
std::vector<BattleLayoutRecord> fleet_formation(int n)
{
    std::vector<BattleLayoutRecord> r;
    for (int i = 0; i < 24; ++i) {
        int row = i / 8, col = i % 8;
        int x = 36 + 8 * col, y = 52 - 8 * row, z = 5;
        switch (n % 5) {
        case 1: // wedge: the middle columns lead
            y += 4 - (col < 4 ? col : 7 - col) * 2;
            break;
        case 2: // stacked: rows on different heights
            z = 3 + 2 * row;
            break;
        case 3: // wide line
            x = 8 + 5 * i, y = 48, z = 4 + (i % 3);
            if (x > 120) x = 120 - (x - 120);
            break;
        case 4: // two wings
            x = col < 4 ? 20 + 8 * col : 76 + 8 * (col - 4);
            break;
        default: break;
        }
        r.push_back(slot(x, y, z, 3 - row - (col % 2)));
    }
    for (auto& s : r)
        if (s.model < 0) s.model = 0;
    add_bases(r);
    return r;
}

} // namespace

MKDATA_WRITER("space battle formations", 170)
{
    out.make_folder("SPACEWAR");
    for (int n = 0; n <= 9; ++n) {
        std::vector<BattleLayoutRecord> records = n == 0 ? small_group() : fleet_formation(n);
        std::string bytes = layout_file(records);
        char name[32];
        std::snprintf(name, sizeof name, "SPACEWAR/felallas%d", n);
        out.write_file(name, bytes.data(), bytes.size());
    }
}

// The colour of slot 7's lightning design, which its ships glow in during the battle.
MKDATA_WRITER("space battle glow colour", 171)
{
    char line[64];
    std::snprintf(line, sizeof line, "C%d %d %d %d\r\n", SAMPLE_GLOW_STORY_ID, SAMPLE_GLOW_COLOUR >> 16 & 255,
                  SAMPLE_GLOW_COLOUR >> 8 & 255, SAMPLE_GLOW_COLOUR & 255);
    mkdata::append_to_sample_file(out, "text/designs.txt", line);
}
