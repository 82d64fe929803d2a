// Story engine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Number of the story whose block is running (prefix of the story log lines); 0 when none.
extern int32_t current_story_number;

// Lockstep handler of the story commands 101 to 109; eighth in the order.
void handle_story_net_messages();

extern int32_t Nehezseg; // difficulty 1..4, used by the stories and the computer players

// Per game tick: the story counters.
void tick_story_counters();

// The 296-byte story state record: switches that stories set and other subsystems read.
struct StoryAdatRecord {
    int32_t words_00[9];
    int32_t LabPartnerEmpire; // 0x24: that empire's laboratories count for the local player too
    int32_t words_28;
    int32_t FoodExportTally; // 0x2c: food exported by planets with infos 200 to 204
    int32_t VanVirus;        // 0x30: a virus outbreak is under way
    int32_t words_34[3];
    int32_t StoryBattlePlanet; // 0x40: the planet whose ground battle a story governs
    int32_t words_44[22];
    int32_t ExtraLabs[3]; // 0x9c: laboratories of kinds 1..3 added for the local player
    int32_t words_a8[32];
};
static_assert(sizeof(StoryAdatRecord) == 296);
static_assert(offsetof(StoryAdatRecord, LabPartnerEmpire) == 0x24);
static_assert(offsetof(StoryAdatRecord, FoodExportTally) == 0x2c);
static_assert(offsetof(StoryAdatRecord, VanVirus) == 0x30);
static_assert(offsetof(StoryAdatRecord, StoryBattlePlanet) == 0x40);
static_assert(offsetof(StoryAdatRecord, ExtraLabs) == 0x9c);
extern StoryAdatRecord StoryAdat;

// ---- story_planets.cpp: planet identifiers, values and searches ---------------------------

// Gives the planet a story identifier (taken from the planet that had it).
void st_bAddNewAzonosito(int planet, int32_t identifier);
void set_story_value(int32_t id, int32_t value);
int32_t get_story_value(int32_t id);
// The planet of a story identifier; 0 or -e: a random planet of empire e (mode 1 quiet,
// mode 2 draws on stream 2, else stream 5). 0 when none.
int st_bSearch(int32_t id, int mode);
// The planet of the owner (-1 any) nearest to the point; 0 when none.
int st_bGetNearest(int x, int y, int owner);
void reset_story_planet_ids();
// A uniform pick (on the stream) among the owner's buildings on its own planets, only on the
// planet when it is not 0 and only of the building that the invention provides when that is
// not 0: the planet (0 none), with the building's index in *index.
int pick_random_building(int stream, int owner, int planet, int invention, int* out_planet, int* index);

// ---- pending.cpp: what the galaxy calls of the story engine -------------------------------

// New-game set-up: the story's tables and data files, its event flags, and the campaign's
// start. Without the story engine there is nothing to reset or start.
void reset_story_state();
void reset_story_events();
void start_campaign(int game_type);

void on_fleet_arrived(int fleet, int kind, int target);
void dispatch_fleet_arrival();
void dispatch_space_war_event();
void dispatch_ground_battle_result();
void on_space_war_starting(int fleet, int other);
// Per-battle values the scripts may set while the battle-start event runs: allies of the
// local player (1) and the empire that keeps a truce with empire 9 (0 none).
extern int32_t story_battle_ally[19];
extern int32_t story_battle_truce_empire;
// 1 forbids the local player, and the other flag the computer sides, to retreat.
extern int32_t story_player_no_retreat;
extern int32_t story_computer_no_retreat;
// The local player's combat bonuses in percent: accuracy pair and damage pair.
extern int32_t story_accuracy_bonus[2];
extern int32_t story_damage_bonus[2];
// End of a space battle: logs the roster, keeps it for the scripts and raises the event.
struct BattleFleetEntry;
void on_space_war_ended(const BattleFleetEntry* fleets, int count, int raise);
// The last roster handed over, for the scripts.
extern BattleFleetEntry story_space_war_fleets[30];
extern int32_t story_space_war_fleet_count;
extern uint8_t story_space_war_local;
extern uint8_t story_space_war_pending;
void check_story_ground_battle_planet(int fleet, int planet);
void on_ground_battle_started(int fleet, int planet);
void on_ground_battle_finished(int fleet, int planet, bool attacker_kept_units);
void Story_ArrivedToRadarRangeFleet(int empire, int fleet);
void Story_ArrivedToRadarRangeBolygo(int empire, int planet);
// The story's text for a design that a story gave.
std::string get_story_design_text(int owner, int design, int flag);
// Special events with up to seven data words (those left out are 0).
void raise_story_special_event(int type, int d1, int d2, int d3 = 0, int d4 = 0, int d5 = 0, int d6 = 0, int d7 = 0);
// Story designs of the market: a random story design id (0 none) and its hull class; the
// design given to an empire (its design number, 0 none); the story's discount on an offer slot.
int pick_random_story_design(int* hull);
int give_story_design(int empire, int id, int flag);
void apply_story_design_discount(int slot);
// A computer empire was asked about a special topic of the story.
void StoryDiplomaciaValasz(int special_id, int empire);

// Battle switches the stories set: suppress the next war declaration, cancel battle starts,
// force a real-time battle; the story's current invasion planet.
extern uint8_t story_suppress_war;
extern uint8_t story_cancel_battle;
extern uint8_t story_force_realtime_battle;
extern int32_t story_invasion_planet;
// When not 0 every fleet counts as visible.
extern int32_t reveal_all_fleets;
// The story has asked the colony screen's top bar to show its own text.
bool story_shows_colony_text();

// The message screen's calls: an answer chosen, a message expired, a conversation node
// reached (the story pushes the answers it blocks with push_message_parameter meanwhile), a
// message viewed. The planets and fleets a message map names (0 an empty entry).
void on_message_selected(int id, int answer);
void on_message_expired(int id);
void on_message_event(int id, int node);
void on_message_viewed(int id);
void story_message_planet(int map, int planets[5], int fleets[5]);

// Espionage services of the story engine.
// A spy report was added (last_spy_event); the stories read it.
void on_spy_event();
// Whether the running stories catch an agent on a story mission, or let it succeed.
bool ask_story_spy_caught(int owner, int slot, int mission, int target, int cel, int cel2);
bool ask_story_spy_success(int owner, int slot, int mission, int target, int cel, int cel2);
// ---- story.cpp: saved blocks -------------------------------------------------------------

// Story lists in the stream hold at most this many entries.
constexpr int STORY_LIST_LIMIT = 100000;
// One of the story's key lists: a count, then {key, value} pairs. No story runs yet, so an
// empty list is written and a stored one read and dropped.
bool serialise_story_key_list(int mode, const char* what);
// The story records and lists (none kept yet), the story switches (not kept: zeros) and the
// campaign being played.
bool serialise_story_state(int mode);
