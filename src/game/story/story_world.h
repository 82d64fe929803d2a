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

// ---- shared by the story-world files -------------------------------------------------------

bool story_planet_ok(int planet);
bool story_empire_ok(int empire);
// A failed check of a story operation: inside a block it ends the story (throws), elsewhere
// it is only logged and the caller goes on with nothing.
void story_operation_failed(const char* expression);
// Squared distance with each coordinate truncated first.
int story_distance2(float x1, float y1, float x2, float y2);
// Squared distance of the coordinate differences, each truncated: the stories' usual measure.
int story_difference_distance2(float x1, float y1, float x2, float y2);
// Above 0 a story planet; 0 or below minus a raw planet number. 0 when none.
int story_raw_or_story_planet(int32_t id);
// Above 0 a story fleet, 0 a random fleet of the story empire, below 0 minus a raw index.
int story_fleet_raw(int32_t id);
// The radar reach of a planet for its owner.
float story_planet_radar_distance(int planet);
void story_angle_point(int px, int py, int distance, int angle, int& x, int& y);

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
// The same from a point (each coordinate truncated): empire -1 is the story empire; 1000000 when none.
int distance_to_empire_planets_from(float x, float y, int empire);
// Stream-5 even pick over candidates 1..n: call with each candidate number in turn.
struct StoryEvenPick {
    int n = 0, choice = 0;
    void offer(int candidate);
};

// ---- story_picks.cpp: more searches and picks ---------------------------------------------

// The story planets 11001-11015 unknown to the story empire: the nearest to its planets' centre
// is revealed to all and returned; none ends the story.
int find_nearest_unknown_story_planet();
int st_GetUnknownPlanet();
void get_empire_planet_centroid(float& x, float& y, int empire);
// The empire (1-8, not the story empire) of the planet nearest to the point; LastNearestPlanet.
int st_GetNearestBir(int x, int y);
int st_GetNearestBirDorrimund();
int get_nearest_nonhostile_empire();
int call_nearest_nonhostile_empire();
int fleet_distance_to_empire_planets(int fleet, int empire);
int pick_free_planet_near_own();
int pick_free_planet_near_distance(int distance, bool only_unexplored);
int pick_planet_between_distances(int mindist, int maxdist);
int pick_planet_50_to_100_away();
int pick_random_other_living_empire(int a, int b, int c);
int pick_random_other_empire(int a, int b, int c);
int pick_random_known_other_empire(int a, int b, int c);
int pick_random_hostile_empire(int a);
int pick_random_peaceful_empire(int a, int b);
// Mode 1: power plants first. The planet (0 none) with the building in *planet and *slot.
int search_empire_building(int owner, int* planet, int* slot, int mode);
int pick_random_building_of_type(int owner, int planet, int object_type, int* out_planet, int* slot);
int pick_random_building_on_planet(int planet, int building_type);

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

// ---- story_fleets.cpp -------------------------------------------------------------------------

extern int32_t TakeOverSourceFleet;
void create_story_fleet_at_planet(const char* name, int owner, int32_t id, int32_t planet_id, int32_t return_planet_id,
                                  float speed);
void create_story_fleet_near_planet(const char* name, int owner, int32_t id, int32_t planet_id, int lo, int hi,
                                    float speed);
// A story planet's garrison from the templates of minus its identifier.
void place_story_units(int32_t planet_id);
// Design: a slot, or above 40 a story design id. The first fleet of the owner with such a ship.
int find_fleet_with_design(int owner, int design);
// A ship of one of the empire's fleets is a colony ship.
bool empire_has_colony_ship(int empire);
// Ships and units of the story designs of group (code / 10) change hands: the new fleet.
int take_over_design_units(int group, int new_owner);
int total_own_ship_attack();
int next_empire9_story_fleet_id();
// The Traders' visible convoy nearest the story empire's planets (the first of equal distances); 0 none.
int nearest_visible_convoy(int& distance);
// A convoy stops for the player under story id `id`: value id keeps its own id, value id + 1 its
// target planet; it shows as friendly, named and always visible.
void hold_convoy(int fleet, int32_t id);
// The held convoy takes its own id back and flies on to its planet; the fleet, 0 when gone.
int release_convoy(int32_t id, int search_mode);
int clear_fleet_story_id(int32_t id);
bool set_fleet_wandering(int32_t id);
void set_fleet_always_visible(int32_t id);
void clear_fleet_always_visible(int32_t id);
void set_fleet_disappearing(int32_t id);
void set_fleet_blinking(int32_t id, int on);
void set_fleet_report_on_discovery(int32_t id, int on);
void set_fleet_friendly(int32_t id, int on);
bool is_fleet_idle(int32_t id);
bool move_story_fleet_to_point(int32_t id, int32_t planet_id);
void move_story_fleet_to_fleet(int32_t id, int32_t target_id);
void merge_colocated_story_fleets(int32_t id);
void story_empty_hook_a(int);
void story_empty_hook_b(int);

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

// ---- story_planet_ops.cpp -----------------------------------------------------------------------

void add_planet_info_string(int32_t planet_id, int story);
void add_planet_info_by_id(int32_t planet_id, int info, int story);
int set_planet_report_on_discovery(int32_t planet_id, int value);
int set_planet_friendly(int32_t planet_id, int value);
void give_planet_colony(int planet, int empire, int race);
void place_story_buildings(int32_t planet_id);
void build_colony_by_population(int planet);
void balance_story_planet_buildings(int planet);
// One to four defence buildings (gun towers and fortresses the owner has unlocked, the stronger
// weighted higher; the first gun tower when none is), then the power plants they need.
void build_random_military_buildings(int planet);
bool place_planet_near_own_territory(int planet, int distance);
void raise_planet_morale(int planet, int n);
void raise_global_morale(int n);
void set_aggressive_production(int32_t planet_id);
bool story_planet_not_producing(int32_t planet_id);

// ---- empires, relations, technology, infos ----------------------------------------------------

void add_relation(int a, int b, int n);
void set_pair_war(int a, int b);
void set_pair_alliance(int a, int b);
int set_technology_state(int invention, int state, int empire);
void switch_story_price_discount(bool on);
void add_story_game_info(int32_t id, int a1, int a2, int a3, int value, int story);
void remove_story_game_info(int32_t id);
void add_story_diplomacy_special(int32_t id, int empire, int story);

// ---- story_empires.cpp ----------------------------------------------------------------------------

void add_relation_of_all_empires(int n);
void raise_empire_story_count(int empire, int story);
void set_pair_state_4(int a, int b);
void set_pair_state_3(int a, int b);
bool relation_below_three(int a, int b);
int strongest_other_empire(int x, int y);
int strongest_known_other_empire(int x, int y);
int strongest_known_empire_except_leader(int x);
void FelfedezBirodalom(int empire);
int pick_random_technology(int empire, int group);
int pick_random_available_technology(int empire);
int get_empire_current_research(int empire);
struct StoryKeyList;
// "(k:v), (k:v)..." up to about 400 characters; the buffer is reused by the next call.
const char* format_story_list(const StoryKeyList& list);

// ---- story_setup.cpp: stages of particular element stories ---------------------------------------

void set_up_story_804_planets();
void set_up_story_809_planets();
void set_up_story_816_planet();
void set_up_triangle_planets();
void set_up_story_801_or_830_planets(bool second_set);
// Best-of lists: the planets (3, or 4 for empire 5), or nullptr while the list is not full.
// The array stays valid until the chooser runs again.
const int* find_top_production_planets();
const int* find_own_planets_nearest_empire(int empire);
const int* find_empire5_planets_nearest();
int find_planet_with_most_buildings(int unused);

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
