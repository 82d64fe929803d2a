// The start routines: equal "rnd" options give equal campaigns; the scenario start writes the
// star log's first entry; a custom game's difficulty 3 plays as 4.
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/lockstep.h"
#include "gamestate/simulation.h"
#include "info/starlog.h"
#include "menu/game_start.h"
#include "menu/menu_state.h"
#include "menu/scenarios.h"
#include "shell/routines.h"
#include "story/story.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using ot2test::TempDir;
using ot2test::write_file;

namespace {

uint64_t campaign_stream(int rnd, int item, int difficulty_item)
{
    write_file("init/init", "rnd=" + std::to_string(rnd) + "\n");
    campaign = CampaignState{};
    campaign.campaign_start_requested = 1;
    campaign.campaign_zoom = 100;
    campaign.selected_campaign = item;
    campaign.campaign_difficulty_index = difficulty_item;
    start_campaign_game();
    run_simulation_ticks(40, nullptr);
    return shared_state_hash();
}

} // namespace

TEST(GameStart, CampaignsWithTheSameRndOptionGiveTheSameGame)
{
    TempDir dir;
    ot2test::write_new_game_texts(dir.path());
    std::filesystem::create_directories("init");
    uint64_t first = campaign_stream(4242, 1, 2);
    EXPECT_EQ(EN, 3);
    EXPECT_EQ(Nehezseg, 2);
    EXPECT_EQ(PlayerKi[3], 1);
    EXPECT_EQ(PlayerKi[1], 2);
    EXPECT_EQ(PlayerFaj[16], 3);
    EXPECT_EQ(PlayerFaj[17], 1);
    EXPECT_EQ(campaign_stream(4242, 1, 2), first);
    EXPECT_NE(campaign_stream(4243, 1, 2), first);
    campaign_stream(7, 2, 1);
    EXPECT_EQ(EN, 5);
    EXPECT_EQ(Nehezseg, 4);
    init_rnd = 0;
}

TEST(GameStart, CustomDifficultyThreePlaysAsFour)
{
    TempDir dir;
    ot2test::write_new_game_texts(dir.path());
    start_custom_game(4, 2, 1, 20, 25000, 3, 0);
    EXPECT_EQ(Nehezseg, 4);
    EXPECT_EQ(EN, 4);
    EXPECT_EQ(PlayerKi[4], 1);
    EXPECT_EQ(game_running, 1);
}

TEST(GameStart, TheScenarioDescriptionBecomesTheFirstStarLogEntry)
{
    clear_star_log();
    ScenarioEntry e;
    e.name = "gap";
    e.description[0] = "Two empires meet ";
    e.description[1] = "across a gap";
    e.description[3] = std::string(40, 'w') + " end";
    GameTime = 1234;
    finish_scenario_start(e);
    std::string joined = join_scenario_description(e);
    EXPECT_EQ(joined, "Two empires meet across a gap " + std::string(40, 'w') + " end ");
    EXPECT_EQ(star_log_entries, 1);
    // A blank line, the header, then the text wrapped at 33 with the long word broken.
    EXPECT_EQ(star_log_count, 2 + 3);
    std::string text;
    for (int i = STAR_LOG_LINES - 3; i < STAR_LOG_LINES; ++i) text += star_log_lines[i].text;
    EXPECT_EQ(text, joined);
    EXPECT_EQ(star_log_lines[STAR_LOG_LINES - 3].colour, 2);
    EXPECT_EQ(std::string(star_log_lines[STAR_LOG_LINES - 2].text), std::string(33, 'w'));
    EXPECT_STREQ(ScoreScenario, "gap");
    EXPECT_EQ(ScoreStartTime, 1234);
}
