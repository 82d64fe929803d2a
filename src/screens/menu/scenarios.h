// Scenario catalogue (".dsc" descriptions) and the per-scenario high-score tables.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int SCENARIO_LIST_MAX = 1000;
constexpr int SCENARIO_DESC_LINES = 10;
constexpr int HIGH_SCORE_PLACES = 10;
// Game date units per day: a stored result is days × 50.
constexpr int HIGH_SCORE_UNITS_PER_DAY = 50;
// The longest player name a table keeps; a longer stored one is read as its first 50.
constexpr int HIGH_SCORE_NAME_LENGTH = 50;

struct ScenarioEntry {
    std::string title;
    std::string map_file; // description path without its extension + ".scn"
    std::string picture;  // "..\scenario\" + "pic" value
    std::string description[SCENARIO_DESC_LINES];
    int difficulty = 0;
    int race = 1;
    std::string name; // base name: key of the high scores and of duplicates
    int high_score_values[HIGH_SCORE_PLACES] = {};
    std::string high_score_names[HIGH_SCORE_PLACES];
    int skirmish = 0;
};

struct ScenarioList {
    std::vector<std::unique_ptr<ScenarioEntry>> entries;
    bool built = false;
    int count() const { return static_cast<int>(entries.size()); }
};
extern ScenarioList scenario_list;

// ---- scenarios.cpp
int build_scenario_list();
void free_scenario_list();
bool add_scenario_from_description(const char* path);
// Applies the lines of a ".dsc" file to an entry; false (and a log line) when the file is
// refused: more than ten "desc" lines.
bool apply_scenario_description(const char* path, const char* text, size_t size, ScenarioEntry& entry);
void read_high_scores(const char* name, ScenarioEntry& entry);
void write_high_scores(const char* name, const ScenarioEntry& entry);
bool is_high_score(const char* name, int value);
void add_high_score(const char* name, const char* player_name, int value);
void destroy_scenario_entry(ScenarioEntry& entry);
// The 24-bit check value stored beside a table.
uint32_t high_score_check_value(const ScenarioEntry& entry);
// The ten description lines joined into one paragraph (at most 10000 characters).
std::string join_scenario_description(const ScenarioEntry& entry);
