// The campaign maps of the sample game folder ("scenario/%d.scn", campaign keys only): each
// carries the story planets its campaign's stories need, and planets of the empires the
// stories hand out. Also the star-name list of the clusters and the master stories' texts.
#include "archives.h"
#include "mkdata.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct CampaignMaps {
    std::vector<int> maps;
    std::vector<int> required;
    int player;
};

const CampaignMaps campaigns[3] = {
    {{680, 560, 590}, {11, 61, 8040, 8041, 8042, 8091, 8092, 8093, 8094, 8150, 8151, 8152, 8160, 8200, 8560, 10001}, 1},
    {{530, 550, 640}, {11, 61, 8010, 8011, 8140, 8160, 10001}, 3},
    // 8391 to 8393 side by side and free: the triangle that storyline 720's pirates (839) patrol.
    {{710, 720, 730},
     {8301, 8302, 8040, 8041, 8042, 8150, 8151, 8152, 8160, 8320, 8321, 8322, 8340, 8560, 10001, 8391, 8392, 8393},
     5},
};

constexpr int PLANETS = 60;

std::string fixed2(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Planets on rings round the centre, turned a little per map so the maps differ.
std::string campaign_map(const CampaignMaps& c, int map)
{
    uint32_t state = static_cast<uint32_t>(map) * 2654435761u;
    auto next = [&state](int n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
    };
    // Owners of every fourth planet: the player's second, every empire 1 to 8, then the
    // empires of the stories.
    std::vector<int> owners = {c.player, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 16};
    std::vector<int> ids = c.required;
    for (int id = 11001; id <= 11015; ++id) ids.push_back(id);
    ids.push_back(8044);
    ids.push_back(8622);
    std::string text = "TITLE Campaign map " + std::to_string(map) + "\r\n\r\n";
    int id_index = 0;
    for (int p = 0; p < PLANETS; ++p) {
        // Ring r holds 6 r planets, 24 units apart at least.
        int ring = 1, first = 0;
        while (first + 6 * ring <= p) first += 6 * ring++;
        double angle = 6.283185307179586 * (p - first + 0.1 * (map % 7)) / (6 * ring);
        double radius = 40.0 * ring + next(8);
        double x = radius * std::cos(angle), y = radius * std::sin(angle);
        text += "PLANET\r\n pNev Planet " + std::to_string(p + 1) + "\r\n";
        text += " pFelszin " + std::to_string(1 + next(8)) + "\r\n";
        text += " px " + fixed2(static_cast<int>(x)) + "\r\n py " + fixed2(static_cast<int>(y)) + "\r\n";
        text += " bolygomeret " + std::to_string(next(100)) + "\r\n";
        // Owned planets sit at every fourth place of the rings, so empires are spread out.
        int owner_index = p % 4 == 0 ? p / 4 : -1;
        if (owner_index >= 0 && owner_index < static_cast<int>(owners.size())) {
            int e = owners[static_cast<size_t>(owner_index)];
            int race = (e - 1) % 8 + 1;
            text += " pTulaj " + std::to_string(e) + "\r\n pFaj " + std::to_string(race) + "\r\n";
            text += " pLakossag " + std::to_string(4000 + next(3000)) + "\r\n";
            text += " BUILDING\r\n   eTipus 1\r\n   eTulaj " + std::to_string(e) +
                    "\r\n   ex 10.00\r\n   ey 12.00\r\n   ez 0.00\r\n   eAktiv 1\r\n";
        } else if (id_index < static_cast<int>(ids.size())) {
            text += " pazon " + std::to_string(ids[static_cast<size_t>(id_index++)]) + "\r\n";
        }
        text += "\r\n";
    }
    text += "vSet 4005 " + std::to_string(map) + "\r\n";
    return text;
}

const char* const cluster_names[15] = {"Arvel",  "Brisca", "Corren", "Dalvin", "Esmere", "Falkor", "Galten", "Harrow",
                                       "Istran", "Jorvik", "Kessel", "Lumen",  "Morrow", "Nerith", "Ostara"};

} // namespace

MKDATA_WRITER("campaign maps", 100)
{
    for (const CampaignMaps& c : campaigns)
        for (int map : c.maps) out.write_text("scenario/" + std::to_string(map) + ".scn", campaign_map(c, map));
    for (int k = 0; k < 15; ++k) mkdata::add_string("s_stname.txt", k + 1, cluster_names[k]);
    // Texts of the master stories (group 5) and their video (group 6).
    mkdata::add_string("s_story.txt", 4030, "Pirate guard %s");
    mkdata::add_string("s_story.txt", 4031, "Alpha");
    mkdata::add_string("s_story.txt", 4032, "Beta");
    mkdata::add_string("s_story.txt", 4033, "Gamma");
    mkdata::add_string("s_story.txt", 4034, "Delta");
    mkdata::add_string("s_story.txt", 4041, "Upgrade trader");
    mkdata::add_string("s_story.txt", 8072, "Raiders");
    mkdata::add_string("s_anims.txt", 4021, "misc/planet_destroyed.bik");
}
