// Campaign start: the storyline and the scenario map of the running campaign, the map's
// required story planets, the mirroring, the first buildings and the clusters.
#include "story/story.h"
#include "story/story_world.h"

#include "audio/mpeg.h"
#include "gamestate/buildings.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/notices.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/scenario.h"
#include "base/options.h"
#include "base/routines.h"

#include <cstdio>
#include <cstdlib>
#include <string>

const CampaignTables campaign_tables[3] = {
    {{680, 560},
     {680, 560, 590},
     {11, 61, 8040, 8041, 8042, 8091, 8092, 8093, 8094, 8150, 8151, 8152, 8160, 8200, 8560, 10001}},
    {{550, 530}, {530, 550, 640}, {11, 61, 8010, 8011, 8140, 8160, 10001}},
    {{710, 720},
     {710, 720, 730},
     {8301, 8302, 8040, 8041, 8042, 8150, 8151, 8152, 8160, 8320, 8321, 8322, 8340, 10001}},
};

std::string campaign_start_error;

namespace {

const CampaignTables& tables() { return campaign_tables[CAMP >= 1 && CAMP <= 3 ? CAMP - 1 : 0]; }

int setting_number(const char* name) { return std::atoi(get_config_string(config_strings, name, "0").c_str()); }

// Refuses the campaign: the caller's new game is not started and the player is told why.
void refuse(const std::string& text)
{
    campaign_start_error = text;
    // The menu and simrun refuse a new game on this text, as on the story data's own errors.
    story_data_error = text;
    story_error("%s", text.c_str());
}

int choose_storyline_position()
{
    const int count = static_cast<int>(tables().storylines.size());
    int p = setting_number("storyline");
    if (p == 0) {
        char name[32];
        std::snprintf(name, sizeof name, "Tolvane_%d", CAMP);
        int v = 0;
        if (read_registry_int(name, v) && v != 0) {
            story_log("Last story %d -> %d", CAMP, v);
            p = 3 - v;
        } else {
            p = RANDOM_RANGE_LOGGED(5, 1, count);
        }
    }
    // A position the campaign does not have (an old or edited setting) gets a random one.
    if (p < 1 || p > count) {
        story_error("Storyline position %d outside 1..%d: a random one is taken", p, count);
        p = RANDOM_RANGE_LOGGED(5, 1, count);
    }
    return p;
}

} // namespace

int campaign_storyline(int position)
{
    const auto& lines = tables().storylines;
    return position >= 1 && position <= static_cast<int>(lines.size()) ? lines[static_cast<size_t>(position - 1)] : 0;
}

bool start_campaign(int game_type)
{
    clear_story_lists();
    CampaignStoryLine = CampaignScenario = 0;
    // A message's first viewing is told to the stories once per game: a story of this game that
    // waits for it would wait for ever when an earlier game had shown that message.
    ViewedMessageList = {};
    campaign_start_error.clear();
    // A video the story cannot find is told on the star map's status line.
    video_missing_notice = [](const char* name) {
        push_status_line(("File not found:" + std::string(name)).c_str(), 2);
    };
    if (game_type != 0) return true;

    const int position = choose_storyline_position();
    CampaignStoryLine = campaign_storyline(position);
    story_log("Selecting story %d (pos %d) from campaign %d", CampaignStoryLine, position, CAMP);

    const auto& maps = tables().maps;
    int m = setting_number("storymap");
    if (m == 0) m = RANDOM_RANGE_LOGGED(5, 1, static_cast<int>(maps.size()));
    if (m < 1 || m > static_cast<int>(maps.size())) {
        refuse("Setting storymap " + std::to_string(m) + " outside the maps 1.." + std::to_string(maps.size()) +
               " of campaign " + std::to_string(CAMP));
        return false;
    }
    const int map = maps[static_cast<size_t>(m - 1)];
    const std::string file = "scenario/" + std::to_string(map) + ".scn";
    if (!load_scenario_file(file.c_str(), true)) {
        refuse("Scenario load failed in file " + file + ": " + scenario_error_text);
        return false;
    }
    set_story_value(4001, position);
    set_story_value(4002, map);
    set_story_value(4003, CampaignStoryLine);
    CampaignScenario = map;

    const bool mirror_x = RANDOM_RANGE_LOGGED(5, 0, 1) != 0;
    const bool mirror_y = RANDOM_RANGE_LOGGED(5, 0, 1) != 0;
    for (int id : tables().required_planets)
        if (st_bSearch(id, 0) == 0) {
            refuse("Scenario file " + file + " lacks the story planet " + std::to_string(id));
            return false;
        }
    for (int p = 1; p <= HanyBolygo; ++p) {
        BolygoTipus& b = Bolygok[p];
        if (mirror_x) b.px = -b.px;
        if (mirror_y) b.py = -b.py;
        if (b.pTulaj != EN) continue;
        for (int kind : {2, 6}) build_on_planet_checked(p, kind, true, 0);
        if (CAMP == 2)
            for (int kind : {50, 52}) build_on_planet_checked(p, kind, true, 0);
    }
    form_planet_clusters();
    if (CAMP == 1 || CAMP == 2) StoryAdat.SpareEmpire5 = 1;
    if (CAMP == 2 || CAMP == 3) StoryAdat.SpareEmpire1 = 1;
    return true;
}
