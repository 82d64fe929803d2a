// The start routines of single-player games: each prepares the lockstep machinery for one
// machine, fills the empire slots, chooses the seed and sets up the game of its kind.
#include "menu/game_start.h"

#include "audio/mpeg.h"
#include "empire/diplomac.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/lockstep.h"
#include "gamestate/newgame.h"
#include "gamestate/scenario.h"
#include "gamestate/selection.h"
#include "info/starlog.h"
#include "info/tutorial.h"
#include "menu/menu_state.h"
#include "menu/scenarios.h"
#include "net/lobby.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "base/routines.h"
#include "base/vocab.h"
#include "starmap/screen.h"
#include "story/story.h"

#include <cstdio>
#include <cstring>
#include <string>

const int CUSTOM_PLANET_COUNTS[5] = {20, 40, 60, 80, 99};
const int CUSTOM_START_MONEY[6] = {10000, 25000, 50000, 100000, 200000, 500000};

namespace {

void common_set_up(int speed_setting, int local_empire, bool scenario)
{
    ProgramMode = 0; // a network game hosted before this one leaves 1, and games save it
    SingleStartGame();
    set_game_speed(speed_setting);
    ProgramMachines = 1;
    ProgramPlayers = MAX_PLAYER_EMPIRES;
    ProgramPlayers2 = MAX_EMPIRES;
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        PlayerKi[e] = 2;
        int race = e;
        if (e == 15 || e == 18) race = 1;
        if (e == 16) race = 3;
        if (e == 17) race = scenario ? 2 : 1;
        PlayerFaj[e] = static_cast<uint8_t>(race);
        empire_names[e] = race_names[race].substr(0, 10);
    }
    if (local_empire > 0) {
        EN = local_empire;
        PlayerKi[EN] = 1;
    }
    read_init_options();
}

void start_running()
{
    game_running = 1;
    start_game_clocks();
}

// A new game from the menu opens on the star map with the player's race speaking (not a
// tutorial: its guide speaks).
void start_running_with_race_speech()
{
    pending_race_speech = PlayerFaj[EN];
    start_running();
}

void start_option_story()
{
    if (init_story != 0) start_story(init_story, false);
}

// A broken story data file refuses the new game: the player is told the file and line.
bool story_data_refused()
{
    if (story_data_error.empty()) return false;
    game_log("New game refused: %s", story_data_error.c_str());
    platform::message_box("Orvandel2", "Story data error: " + story_data_error, platform::BoxButtons::Ok,
                          platform::BoxIcon::Error);
    game_running = 0;
    return true;
}

} // namespace

int start_seed(bool developer_seed)
{
    if (developer_seed && init_rnd != 0) return init_rnd;
    return static_cast<int>(platform::seed_time_seconds());
}

void start_demo_game()
{
    common_set_up(1, 1, false);
    prepare_new_game(start_seed(true), GAME_DEMO, 0, 0);
    start_option_story();
    options_from_menu = 0;
    start_game_clocks();
    start_tutorial_script("demo", 0);
}

bool start_tutorial_game(int part)
{
    common_set_up(1, 1, false);
    prepare_new_game(start_seed(false), GAME_SCENARIO, 0, 0);
    if (!load_tutorial_scenario(part)) {
        game_running = 0; // the half-read game never runs
        return false;
    }
    reset_view_for_new_game();
    start_option_story();
    start_running();
    return true;
}

bool start_scenario_game(const char* file_name)
{
    char name[260];
    std::snprintf(name, sizeof name, "%s", file_name);
    common_set_up(0, 1, true);
    prepare_new_game(start_seed(false), GAME_SCENARIO, 0, 0);
    if (story_data_refused()) return false;
    // A scenario in the catalogue may be anyone's file: a bad one is reported, not fatal.
    if (!load_scenario_file(name, false)) {
        std::string text = "Scenario load failed:" + scenario_error_text;
        game_log("%s (%s)", text.c_str(), name);
        platform::message_box("Orvandel2", text, platform::BoxButtons::Ok, platform::BoxIcon::Error);
        game_running = 0; // the half-read game never runs
        return false;
    }
    reset_view_for_new_game();
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e)
        if (e != EN && BirodalomIsmeri[EN][e]) get_or_add_contact(e, 0);
    set_game_speed(1);
    start_running_with_race_speech();
    reset_withheld_inventions();
    return true;
}

void start_custom_game(int empire, int computer_players, int tech_level, int planets, int start_money, int difficulty,
                       int start_planets)
{
    common_set_up(1, empire, false);
    HanyGepiJatekos = computer_players;
    StartTechLevel = tech_level;
    PlanetCountSetting = planets;
    StartMoneySetting = start_money;
    StartMode = start_planets;
    Nehezseg = difficulty == 3 ? 4 : difficulty;
    prepare_new_game(start_seed(false), GAME_CUSTOM, 0, Nehezseg);
    if (story_data_refused()) return;
    start_running_with_race_speech();
}

void start_campaign_game()
{
    if (!campaign.campaign_start_requested || campaign.campaign_zoom != 100) return;
    common_set_up(1, 0, false);
    Nehezseg = campaign_difficulty_level(campaign.campaign_difficulty_index);
    prepare_new_game(start_seed(true), GAME_CAMPAIGN, campaign.selected_campaign + 1, Nehezseg);
    if (story_data_refused()) return;
    start_running_with_race_speech();
    if (EN == 1)
        play_story_video("intro_human.bik");
    else if (EN == 3)
        play_story_video("intro_politikus.bik");
    else if (EN == 5)
        play_story_video("intro_brutal.bik");
}

void finish_scenario_start(const ScenarioEntry& entry)
{
    add_star_log_entry(join_scenario_description(entry).c_str(), 2, "", "");
    // The log's text lines, as the information screen will show them.
    std::string logged;
    for (int i = STAR_LOG_LINES - star_log_count + 2; i < STAR_LOG_LINES; ++i) logged += star_log_lines[i].text;
    sys_log("Star log: %s", logged.c_str());
    std::snprintf(ScoreScenario, sizeof ScoreScenario, "%s", entry.name.c_str());
    ScoreStartTime = GameTime;
}
