// Start routines of single-player games: demonstration, tutorial, scenario, custom, campaign.
#pragma once

struct ScenarioEntry;

// Planets and starting money of a custom game by the panel's index.
extern const int CUSTOM_PLANET_COUNTS[5];
extern const int CUSTOM_START_MONEY[6];

void start_demo_game();
// False (reported) when the part's scenario cannot be loaded.
bool start_tutorial_game(int part);
// False, after an error box, when the scenario file cannot be read; no game then runs.
bool start_scenario_game(const char* file_name);
void start_custom_game(int empire, int computer_players, int tech_level, int planets, int start_money, int difficulty,
                       int start_planets);
void start_campaign_game();
// After a scenario start: the description becomes the star log's first entry and the
// entry's name is remembered for its high scores.
void finish_scenario_start(const ScenarioEntry& entry);
// "rnd" of the developer options when it is not 0, else the calendar time.
int start_seed(bool developer_seed);
