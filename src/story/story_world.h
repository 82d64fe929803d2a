// What stories do to the galaxy: searches and picks, story fleets and their orders, story
// planets, empires and relations, spy missions and chances, the campaign start, and the
// master and utility stories that run inside the dispatcher.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// story_error lines of this program run (counted by the shell's log; a report figure).
extern int64_t story_error_count;

// ---- story_campaign.cpp -------------------------------------------------------------------

struct CampaignTables {
    std::vector<int> storylines;       // by position 1, 2
    std::vector<int> maps;             // scenario map numbers, by position
    std::vector<int> required_planets; // planet story ids the map must carry
};
extern const CampaignTables campaign_tables[3];
// Why the last campaign start was refused ("" when it was not).
extern std::string campaign_start_error;
// The campaign's storyline story at a position; 0 outside its row.
int campaign_storyline(int position);

// ---- story_world.cpp: searches and picks ----------------------------------------------------

// The player the stories are about: the local empire; in a network game, on every machine,
// the first human player's empire (a story must do the same on every machine).
int story_empire();
// Story blocks running now: inside one, a search that finds nothing aborts the story.
extern int32_t StoryBlockDepth;
extern int32_t LastNearestPlanet;
// Planet knowledge: the local empire has seen the planet.
bool planet_known(int planet);
int st_fSearch(int32_t id, int mode);
bool planet_has_no_story_id(int planet);
int st_fGetNearest(int x, int y, int owner);
bool is_point_in_own_radar_range(int x, int y, int flags);
int distance_to_empire_planets(int planet, int empire);
// Stream-5 even pick over candidates 1..n: call with each candidate number in turn.
struct StoryEvenPick {
    int n = 0, choice = 0;
    void offer(int candidate);
};

// ---- story fleets -----------------------------------------------------------------------------

struct StoryFleetPlacementRecord {
    int32_t planet, distance, angle, x, y;
};
extern StoryFleetPlacementRecord StoryFleetPlacement;
extern int32_t PendingAutoAddShip;
extern int32_t StoryTemplateFillKey;
int create_story_fleet(const char* name, int owner, int32_t id, float speed, int mode, int data);
int create_story_fleet_at(const char* name, int owner, int32_t id, int x, int y, float speed);
void fill_story_fleet_from_templates(int fleet, int32_t key);
void run_pending_auto_add_ship();
void add_units_to_story_fleet(int32_t id, int slot, int count);
void add_tanks_to_story_fleet(int32_t id, int slot, int count);
int find_story_design(int empire, int32_t id);

// ---- fleet orders and flags -------------------------------------------------------------------

bool delete_story_fleet(int32_t id);
bool move_story_fleet_to_planet(int32_t id, int32_t planet_id);
bool attack_planet_with_story_fleet(int32_t id, int32_t planet_id);
bool attack_fleet_with_story_fleet(int32_t id, int32_t target_id);
void give_story_fleets_to_other_empires(int count);
void tag_fleets_at_story_planet(int32_t planet_id, int32_t value);

// ---- story planets ------------------------------------------------------------------------------

int remove_planet_story_id(int32_t id);
int get_planet_story_mark(int planet_id);
void hide_planet_from_all(int planet_id);
void reveal_planet_to_all(int planet_id);
void SetBolygoTulaj(int planet, int empire, int race);
void destroy_planet(int planet);
void transform_story_planet(int planet);
// The ground invasion's landing on a planet with info -8620: the fleet is lost.
void destroy_fleet_landing_on_story_planet(int fleet);

// ---- empires, relations, technology, infos ----------------------------------------------------

void add_relation(int a, int b, int n);
void set_pair_war(int a, int b);
void set_pair_alliance(int a, int b);
int set_technology_state(int invention, int state, int empire);
void switch_story_price_discount(bool on);
void add_story_game_info(int32_t id, int a1, int a2, int a3, int value, int story);
void remove_story_game_info(int32_t id);
void add_story_diplomacy_special(int32_t id, int empire, int story);

// ---- spies ---------------------------------------------------------------------------------------

extern int32_t StorySpyEmpire, StorySpyIndex, StoryCaughtSpy;
int is_story_spy_mission_enabled(int32_t id);
bool enable_story_spy_mission(int32_t id);
int story_spy_mission_type(int32_t id);
int compute_story_spy_chance(int kind, int divisor, int min, int max, bool roll);
int compute_story_spy_chance_linear(int kind, int base, int per_point, int min, int max, bool roll);
bool try_counter_intelligence(int base);

// ---- story_master.cpp ---------------------------------------------------------------------------

// The master and utility stories, run by every pass after the script files.
void run_master_stories();
