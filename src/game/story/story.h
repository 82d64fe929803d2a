// Story engine: the story tables, start and end with undo, counters, flags and values,
// events, the dispatcher with its block frame, and the story data files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the story record is saved as it lies in memory");

// ---- story_state.cpp: the tables -----------------------------------------------------------

// Number of the story whose block or operation is running (prefix of the story log lines).
extern int32_t current_story_number;
inline int32_t& CurrentStory = current_story_number;

extern int32_t Nehezseg; // difficulty 1..4, used by the stories and the computer players

// (key, value) pairs in the order added; keys may repeat and every search finds the first.
struct StoryKeyList {
    std::vector<int32_t> keys;
    std::vector<int32_t> values;
    int count() const { return static_cast<int>(keys.size()); }
    void clear()
    {
        keys.clear();
        values.clear();
    }
};
void story_list_append(StoryKeyList& list, int32_t key, int32_t value);
bool story_list_contains(const StoryKeyList& list, int32_t key);
int32_t story_list_lookup(const StoryKeyList& list, int32_t key);
void story_list_remove_at(StoryKeyList& list, int index);

constexpr int STORY_BUCKETS = 256;
constexpr int STORY_VALUE_CAPACITY = 500;
constexpr int STORY_COUNTER_CAPACITY = 300;
constexpr int STORY_FLAG_CAPACITY = 150;
constexpr int PLANET_STORY_ID_CAPACITY = 300;
constexpr int OZONVIZ_SLOTS = 300;
constexpr int OZONVIZ_LIMIT = 299; // add_ozonviz refuses from this count on

// Story N lives in bucket N & 0xff, its value its start flag.
extern StoryKeyList ActiveStoryTable[STORY_BUCKETS];
extern StoryKeyList StorySignalList;       // (story, signal), oldest first
extern StoryKeyList FinishedStoryList;     // (story, GameTime at its end)
extern StoryKeyList PendingStoryStartList; // (story, 0), queued starts
extern StoryKeyList GrantedTechnologyQueue; // (empire, technology)
extern StoryKeyList ViewedMessageList;     // (message id, 0)

struct StoryIdValue {
    int32_t id;
    int32_t value;
};
static_assert(sizeof(StoryIdValue) == 8);
struct StoryFlagEntry {
    int32_t id;
    uint8_t value;
    uint8_t reserved[3];
};
static_assert(sizeof(StoryFlagEntry) == 8);
struct PlanetStoryIdEntry {
    int32_t id;
    uint8_t planet;
    uint8_t reserved[3];
};
static_assert(sizeof(PlanetStoryIdEntry) == 8);
struct OzonvizSlot {
    int32_t type;
    int32_t data;
    int32_t story;
};
static_assert(sizeof(OzonvizSlot) == 12);

// Entry 0 of each holds nothing; entries 1..count are used.
template <class Entry, int N>
struct StoryTable {
    int32_t count;
    Entry entries[N + 1];
};
extern StoryTable<StoryIdValue, STORY_VALUE_CAPACITY> StoryValueTable;
extern StoryTable<StoryIdValue, STORY_COUNTER_CAPACITY> StoryCounterTable; // value: time, -1 stopped
extern StoryTable<StoryFlagEntry, STORY_FLAG_CAPACITY> StoryFlagTable;
extern StoryTable<PlanetStoryIdEntry, PLANET_STORY_ID_CAPACITY> PlanetStoryIdTable;
extern OzonvizSlot Ozonviz[OZONVIZ_SLOTS];
extern int32_t OzonvizCount; // high-water mark of the used slots

// The 296-byte story record: switches that stories set and other subsystems read.
struct StoryAdatRecord {
    int32_t TriangleOn;              // 0x00: story 815's triangle is drawn on the star map
    int32_t TriangleSecond;          // 0x04
    float TriangleX[3];              // 0x08
    float TriangleY[3];              // 0x14
    int32_t unused_20;
    int32_t LabPartnerEmpire;        // 0x24: that empire's laboratories count for the local player too
    int32_t RadarFleet;              // 0x28: that fleet's radar counts as the local player's
    int32_t FoodExportTally;         // 0x2c: food exported by planets with infos 200 to 204
    int32_t VanVirus;                // 0x30: a virus outbreak is under way
    int32_t unused_34;
    int32_t TechLevelBonus;          // 0x38: the local empire's technology level counts one higher
    int32_t Story801EmptyTransport;  // 0x3c
    int32_t StoryBattlePlanet;       // 0x40: the planet whose ground battle a story governs
    int32_t Story402Word;            // 0x44: master story 402 waits for its event
    int32_t FoodHalvedPlanet;        // 0x48
    int32_t QuietCapturePlanet;      // 0x4c
    int32_t unused_50;
    int32_t GroundBattleHold;        // 0x54: the ground-battle-started event is ignored
    int32_t Story814Answered;        // 0x58
    int32_t unused_5c;
    int32_t PriceDiscountCount;      // 0x60
    int32_t Story801LoadedTransport; // 0x64
    int32_t unused_68;
    int32_t ResearchBonus;           // 0x6c: percent added to the local player's research
    int32_t GroundDamageBonus;       // 0x70
    int32_t GroundDamageBonus2;      // 0x74: added too; nothing writes it
    int32_t PermanentHitBonus;       // 0x78
    int32_t BattleHitBonus;          // 0x7c: this battle only
    int32_t PermanentDamageBonus;    // 0x80
    int32_t BattleDamageBonus;       // 0x84: this battle only
    int32_t NoWarDeclaration;        // 0x88: the next battle or invasion declares no war
    int32_t unused_8c[2];
    int32_t EnemyNoRetreat;          // 0x94
    int32_t PlayerNoRetreat;         // 0x98
    int32_t ExtraLabs[3];            // 0x9c: laboratories of kinds 1..3 added for the local player
    int32_t unused_a8;
    int32_t DestroyerBuildFlag;      // 0xac: the player's own hull-5 designs build at half
    int32_t unused_b0;
    int32_t RebellionBanner;         // 0xb4: the top bar shows story text 8541 on the colony screen
    int32_t SpareEmpire1;            // 0xb8: computer players spare empire 1's planets
    int32_t SpareEmpire5;            // 0xbc: the same for empire 5
    int32_t unused_c0[2];
    int32_t SurrenderOfferHold;      // 0xc8: the victory test offers no surrender
    int32_t MegadasBirodalom;        // 0xcc: the empire the player may surrender to
    int32_t unused_d0;
    int32_t EmpireStoryCount[8];     // 0xd4: running stories of empires 1..8
    int32_t GroundBattleOwner;       // 0xf4: the planet's owner when its ground battle started
    int32_t unused_f8[12];
};
static_assert(sizeof(StoryAdatRecord) == 296);
static_assert(offsetof(StoryAdatRecord, TriangleSecond) == 0x04);
static_assert(offsetof(StoryAdatRecord, TriangleX) == 0x08);
static_assert(offsetof(StoryAdatRecord, TriangleY) == 0x14);
static_assert(offsetof(StoryAdatRecord, LabPartnerEmpire) == 0x24);
static_assert(offsetof(StoryAdatRecord, RadarFleet) == 0x28);
static_assert(offsetof(StoryAdatRecord, FoodExportTally) == 0x2c);
static_assert(offsetof(StoryAdatRecord, VanVirus) == 0x30);
static_assert(offsetof(StoryAdatRecord, TechLevelBonus) == 0x38);
static_assert(offsetof(StoryAdatRecord, Story801EmptyTransport) == 0x3c);
static_assert(offsetof(StoryAdatRecord, StoryBattlePlanet) == 0x40);
static_assert(offsetof(StoryAdatRecord, Story402Word) == 0x44);
static_assert(offsetof(StoryAdatRecord, FoodHalvedPlanet) == 0x48);
static_assert(offsetof(StoryAdatRecord, QuietCapturePlanet) == 0x4c);
static_assert(offsetof(StoryAdatRecord, GroundBattleHold) == 0x54);
static_assert(offsetof(StoryAdatRecord, Story814Answered) == 0x58);
static_assert(offsetof(StoryAdatRecord, PriceDiscountCount) == 0x60);
static_assert(offsetof(StoryAdatRecord, Story801LoadedTransport) == 0x64);
static_assert(offsetof(StoryAdatRecord, ResearchBonus) == 0x6c);
static_assert(offsetof(StoryAdatRecord, GroundDamageBonus) == 0x70);
static_assert(offsetof(StoryAdatRecord, PermanentHitBonus) == 0x78);
static_assert(offsetof(StoryAdatRecord, BattleHitBonus) == 0x7c);
static_assert(offsetof(StoryAdatRecord, PermanentDamageBonus) == 0x80);
static_assert(offsetof(StoryAdatRecord, BattleDamageBonus) == 0x84);
static_assert(offsetof(StoryAdatRecord, NoWarDeclaration) == 0x88);
static_assert(offsetof(StoryAdatRecord, EnemyNoRetreat) == 0x94);
static_assert(offsetof(StoryAdatRecord, PlayerNoRetreat) == 0x98);
static_assert(offsetof(StoryAdatRecord, ExtraLabs) == 0x9c);
static_assert(offsetof(StoryAdatRecord, DestroyerBuildFlag) == 0xac);
static_assert(offsetof(StoryAdatRecord, RebellionBanner) == 0xb4);
static_assert(offsetof(StoryAdatRecord, SpareEmpire1) == 0xb8);
static_assert(offsetof(StoryAdatRecord, SpareEmpire5) == 0xbc);
static_assert(offsetof(StoryAdatRecord, SurrenderOfferHold) == 0xc8);
static_assert(offsetof(StoryAdatRecord, MegadasBirodalom) == 0xcc);
static_assert(offsetof(StoryAdatRecord, EmpireStoryCount) == 0xd4);
static_assert(offsetof(StoryAdatRecord, GroundBattleOwner) == 0xf4);
extern StoryAdatRecord StoryAdat;

extern int32_t StoryErrorFlag;        // 1 after an operation that did not find its id or had no room
extern int32_t StoryAllFleetsVisible; // the star map shows every fleet
extern int32_t CampaignNumber;
inline int32_t& CAMP = CampaignNumber; // campaign 1..3, 0 in any other game
// The campaign's storyline and scenario, derived from story values 4003 and 4002 after a load.
extern int32_t CampaignStoryLine;
extern int32_t CampaignScenario;
// Two saved words the event reset sets to 0 and 30.
extern int32_t StoryReservedWord;
extern int32_t StoryReservedWord30;

// New game: the tables emptied and the data files read; false with story_data_error set when
// a data file is missing or broken (the new game is then refused).
bool reset_story_state();
// Empties the active stories and the lists, the record again (the campaign start's part).
void clear_story_lists();

// ---- story_state.cpp: saved blocks -------------------------------------------------------

// Story lists in the stream hold at most this many entries.
constexpr int STORY_LIST_LIMIT = 100000;
enum class StoryListKind { active, finished, pending, viewed };
// One key list row of the stream: a count, then {key, value} pairs.
bool serialise_story_key_list(int mode, StoryListKind which);
// The undo records, the record, the campaign and the id tables, in their stream order.
bool serialise_story_state(int mode);

// ---- story_engine.cpp: start and end, undo, values, counters, flags ----------------------

// Thrown by a failed check to end the story that is current at the catch.
struct CStoryWinException {
    int32_t story;
};
static_assert(sizeof(CStoryWinException) == 4);

// Story starts and ends of this program run (a report figure; not game state).
struct StoryRunCountsRecord {
    int64_t started, ended;
};
extern StoryRunCountsRecord StoryRunCounts;
bool is_story_active(int32_t story, bool make_current);
bool story_just_started(int32_t story);
bool start_story(int32_t story, bool immediate);
bool end_story(int32_t story, bool finished);
void end_current_story();
void add_ozonviz(int32_t type, int32_t data, int32_t story);
void SendSingal(int32_t story, int32_t signal);
void remove_story_message(int32_t message);
// A failed check inside a story block: logged, and the story ends at the block's catch.
[[noreturn]] void story_check_failed(const char* file, int line, const char* expression);

int find_story_counter(int32_t id);
int find_story_flag(int32_t id);
int find_story_value(int32_t id);
int find_or_add_story_counter(int32_t id);
int find_or_add_story_value(int32_t id);
int find_or_add_story_flag(int32_t id);
int story_counter_days_left(int32_t id);
int start_story_counter(int32_t id, int32_t days);
int stop_story_counter(int32_t id);
bool is_story_counter_running(int32_t id);
bool story_counter_exists(int32_t id);
int set_story_flag(int32_t id);
int clear_story_flag(int32_t id);
uint8_t get_story_flag(int32_t id);
bool is_story_flag_set(int32_t id);
bool is_story_flag_clear(int32_t id);
int set_story_value(int32_t id, int32_t value);
int32_t st_vGet(int32_t id);
void increment_story_value(int32_t id);
int decrement_story_value(int32_t id);
int add_to_story_value(int32_t id, int32_t n);
int subtract_from_story_value(int32_t id, int32_t n);
bool story_value_equals(int32_t id, int32_t n);
bool story_value_at_least(int32_t id, int32_t n);
bool story_value_at_most(int32_t id, int32_t n);

// Per game tick: the story counters and the new day.
void tick_story_counters();
extern int32_t LastDayTime;
// The day clock in a snapshot; a slot file leaves it out and its load starts the days again.
bool serialise_story_day_clock(int mode);

// ---- story_events.cpp: events, their entry points and predicates -------------------------

enum StoryEvent {
    EV_FLEET_ARRIVED,
    EV_SPACE_WAR_STARTING,
    EV_GROUND_BATTLE_STARTED,
    EV_SPACE_WAR_ENDED,
    EV_GROUND_BATTLE_FINISHED,
    EV_COUNTER_STOPPED,
    EV_MESSAGE_SELECTED,
    EV_MESSAGE_EXPIRED,
    EV_MESSAGE_EVENT,
    EV_MESSAGE_VIEWED,
    EV_FLEET_IN_RADAR,
    EV_PLANET_IN_RADAR,
    EV_SIGNAL,
    EV_DIPLOMACY_ANSWER,
    EV_SPECIAL,
    EV_SPY,
    EV_NEW_DAY,
    STORY_EVENT_COUNT
};
struct BattleFleetEntry;
// The flags and the data words of the last event of each kind.
struct StoryEventData {
    uint8_t flags[STORY_EVENT_COUNT];
    int32_t ArrivedFleet, ArrivedFleetId, ArrivedTargetKind, ArrivedTarget, ArrivedTargetFleetId;
    int32_t GroundFleet, GroundFleetId, GroundFleetOwner, GroundPlanet, GroundPlanetOwner;
    uint8_t GroundWin, GroundLost;
    int32_t StoppedCounter;
    int32_t MessageId, MessageAnswer;
    int32_t RadarEventFleet, RadarEventPlanet;
    int32_t SignalStory, SignalType;
    int32_t DiplomacySpecialId, DiplomacyEmpire, DiplomacyAnswer;
    int32_t SpecialType, SpecialData[8]; // SpecialData[1..7]
    int32_t SpyEventKind, SpyAnswer, SpyMissionId, SpyOwner, Spy, SpyTargetEmpire, SpyTarget, SpyTarget2;
};
extern StoryEventData StoryEventFlags;
// The last space battle's participants (a copy: the battle's own array goes away).
extern BattleFleetEntry SpaceWarParticipants[30];
extern int32_t SpaceWarParticipantCount;
extern uint8_t SpaceWarLocalTookPart;
// Per battle, cleared at every space war start: the local player's story allies (1).
extern int32_t StoryBattleAlly[19];
// Per battle, cleared at every space war start: an empire the story keeps from fighting
// empire 9 in it (0 none); set when empire 9's trader joins the player's battle.
extern int32_t story_battle_truce_empire;
// The battle just starting was turned into a fleet arrival: it is not fought.
extern uint8_t SpaceWarTurnedArrival;
// 1 while a story planet's ground battle must be fought on screen.
extern uint8_t StoryPlanetBattle;

void reset_story_events();
void on_fleet_arrived(int fleet, int kind, int target);
void dispatch_fleet_arrival();
void on_space_war_starting(int fleet, int other);
// A story brings one more fleet into the battle about to start, on the first fleet's side.
void add_fleet_to_space_war(int fleet);
void on_space_war_ended(const BattleFleetEntry* fleets, int count, int raise);
void dispatch_space_war_event();
void check_story_ground_battle_planet(int fleet, int planet);
void on_ground_battle_started(int fleet, int planet);
void on_ground_battle_finished(int fleet, int planet, bool win);
void dispatch_ground_battle_result();
void on_message_selected(int id, int answer);
void on_message_expired(int id);
void on_message_event(int id, int value);
void on_message_viewed(int id);
void Story_ArrivedToRadarRangeFleet(int empire, int fleet);
void Story_ArrivedToRadarRangeBolygo(int empire, int planet);
// Special events with up to seven data words (those left out are 0).
int raise_story_special_event(int type, int d1, int d2, int d3 = 0, int d4 = 0, int d5 = 0, int d6 = 0, int d7 = 0);
void StoryDiplomaciaValasz(int special_id, int empire);
// A spy report was added (last_spy_event); the stories read it.
void on_spy_event();
// Whether the running stories catch an agent on a story mission, or let it succeed.
uint8_t ask_story_spy_caught(int owner, int spy, int mission, int target_empire, int target, int target2);
uint8_t ask_story_spy_success(int owner, int spy, int mission, int target_empire, int target, int target2);
// The story mission identifier of spy missions 14..25; 0 for any other.
int story_spy_mission_id(int mission);
// The planets (and one fleet) a message's map shows; entries left 0 are empty.
void story_message_planet(int message, int planets[5], int values[5]);
// The story's text for a design that a story gave.
std::string get_story_design_text(int owner, int design, int flag);

bool fleet_arrived_at_planet_matches(int32_t fleet_id, int32_t planet_id);
bool fleet_arrived_at_fleet_matches(int32_t fleet_id, int32_t target_fleet_id);
bool space_war_start_has_story_fleet(int32_t id);
bool space_war_start_has_fleet(int fleet);
bool space_war_start_has_empire(int empire);
int space_war_slot_of_story_fleet(int32_t id);
int space_war_slot_of_fleet(int fleet);
int space_war_slot_of_empire(int empire);
bool space_war_won_by_story_fleet(int32_t id);
bool space_war_lost_by_story_fleet(int32_t id);
bool ground_battle_started_matches(int32_t fleet_id, int32_t planet_id);
bool ground_battle_finished_matches(int32_t fleet_id, int32_t planet_id);
bool special_event_matches(int type, int d1, int d2, int d3);

// The star map's nova bomb waits for master story 402's event.
bool novabomb_story_switch();
// The story identifier of a planet; 0 none.
int planet_story_identifier(int planet);
// The story has asked the colony screen's top bar to show its own text.
bool story_shows_colony_text();

// ---- story_ground.cpp: ground groups under a story's command ---------------------------

struct GrWar;
// Each frame, for a group with the story mark: a group of the local empire now and then takes
// a target of its own (a group or a building of the planet), or runs its normal update (the
// caller's, given here). Draws on the story stream.
void story_ground_battle_tick(GrWar& w, int slot, void (*normal_update)(GrWar&, int));

// ---- story_quake.cpp: the story's earthquake, a thing of the local view -----------------

constexpr int EARTHQUAKE_TICKS = 200; // 10 s of game ticks from the first frame that shows it
extern int32_t StoryEarthquakePlanet; // the shaking planet, 0 none
extern int32_t EarthquakeSeenPlanet;  // the quake the view has begun to show, 0 not yet
extern int32_t EarthquakeTicksLeft;
// Sends the player to the planet's colony screen and starts its quake.
void start_planet_earthquake(int planet);
void clear_story_earthquake();
// Each frame of the surface view: true while the shown planet shakes; its first frame starts
// the quake's clock.
bool earthquake_frame(int shown_planet);
// Per game tick (with the story counters): ends a quake that has been shown long enough.
void tick_story_earthquake();

// ---- story_dispatch.cpp: the dispatcher and the block frame ------------------------------

extern int32_t DispatchGuard;
extern int32_t StorylineTrigger; // the console's storyline trigger; cleared by every pass

// One story block: its story and its body, run only while the story is active. A body
// learns whether this is its first pass from the argument.
struct StoryBlock {
    int32_t story;
    void (*body)(bool just_started);
};
using StoryBlockTable = std::vector<StoryBlock>;
// The seven script files (single-player only), the game-mode stories and the master stories,
// in the order a pass runs them. Empty until their stories are written; tests install their own.
enum StoryScript {
    SCRIPT_OPENING,
    SCRIPT_RANDOM,
    SCRIPT_RANDOM_B,
    SCRIPT_TOLVANE,
    SCRIPT_SCENARIO,
    SCRIPT_STORYLINE,
    SCRIPT_ELEMENT,
    SCRIPT_GAME_MODE,
    SCRIPT_MASTER,
    STORY_SCRIPT_COUNT
};
extern StoryBlockTable story_scripts[STORY_SCRIPT_COUNT];
void run_opening_stories();
void run_random_stories();
void run_random_stories_b();
void run_tolvane_stories();
void run_scenario_stories();
void run_storyline_stories();
void run_element_stories();
void run_game_mode_stories();
// Runs one block: the active test, the catch, the set-up flag.
void run_story_block(const StoryBlock& block);
void run_story_blocks(const StoryBlockTable& blocks);

void run_story_dispatcher(bool top);
// Lockstep handler of the story commands 101 to 109; eighth in the order.
void handle_story_net_messages();
// The host's start of the lobby's story, and a game-mode story's special event 15.
void send_story_start(int32_t story);
void send_story_special(int32_t value);

// Every new game: empties the story lists and the record again; a campaign (game type 0)
// also loads its map (story_world.h). False when the campaign start was refused.
bool start_campaign(int game_type);

// ---- story_data.cpp: the story data files ------------------------------------------------

constexpr int MAX_StoryFlottaDataMut = 400;
constexpr int MAX_StoryDesignDataMut = 500;
constexpr int MAX_StoryDesignColorDataMut = 200;
constexpr int MAX_StoryBuildingDataMut = 300;
constexpr int MAX_StoryValueDataMut = 100;
constexpr int MAXHANYPOD = 12;
constexpr int STORY_DESIGN_FIRST_ID = 10000;

struct StoryFlottaEntry {
    int32_t condition;
    int32_t key;
    int32_t design;
    int16_t db[4][9];
};
static_assert(sizeof(StoryFlottaEntry) == 84);
struct StoryDesignEntry {
    int32_t id;
    char name[21];
    int32_t visible;
    int32_t original_owner;
    int32_t hull;
    int32_t hanypod;
    int32_t count[13];
    int32_t invention[13];
};
static_assert(sizeof(StoryDesignEntry) == 148);
struct StoryDesignColorEntry {
    int32_t id, red, green, blue;
};
struct StoryBuildingEntry {
    int32_t condition, planet_id, type, damage;
};
extern StoryFlottaEntry StoryFlottaData[MAX_StoryFlottaDataMut];
extern int32_t StoryFlottaDataMut;
extern StoryDesignEntry StoryDesignData[MAX_StoryDesignDataMut];
extern int32_t StoryDesignDataMut;
extern StoryDesignColorEntry StoryDesignColorData[MAX_StoryDesignColorDataMut];
extern int32_t StoryDesignColorDataMut;
extern StoryBuildingEntry StoryBuildingData[MAX_StoryBuildingDataMut];
extern int32_t StoryBuildingDataMut;
extern StoryIdValue StoryValueData[MAX_StoryValueDataMut];
extern int32_t StoryValueDataMut;
extern int32_t StoryDesignElsoTerv;
extern int32_t akt_flotta_level;
// Why the last reading of the data files failed: text, file and line ("" when it did not).
extern std::string story_data_error;

void clear_story_data();
// Each reads its file and appends to its tables; false with story_data_error set.
bool load_story_fleets();
bool load_story_values();
bool load_story_buildings();
bool load_story_designs();
// Reads the four files from their text ("fleet.txt" and so on) instead of the game folder.
bool read_story_data_text(const char* file, const std::string& text);
// One line each; false with story_data_error set when the line breaks the file's rules.
bool parse_story_fleet_line(const std::string& line);
bool parse_story_design_line(const std::string& line);
bool parse_story_design_color_line(const std::string& line);
bool parse_story_building_line(const std::string& line);
bool parse_story_value_line(const std::string& line);
// The level and difficulty gaps of the fleet templates filled (after fleet.txt).
bool fill_story_fleet_levels();

int empire_level_by_planets();
int get_story_value_scaled(int32_t key);
int32_t get_story_design_color(int32_t id);
void set_story_design_color(int32_t id, int red, int green, int blue);
int pick_random_story_design(int* hull);
void log_story_design(int empire, int slot);

// ---- story_planets.cpp: planet identifiers and searches ---------------------------------

// Empties the planet identifiers and the story values (the galaxy fills them before the stories run).
void reset_story_planet_ids();

// Gives the planet a story identifier (taken from the planet that had it).
void st_bAddNewAzonosito(int planet, int32_t identifier);
// The planet of a story identifier; 0 or -e: a random planet of empire e (mode 1 quiet,
// mode 2 draws on stream 2, else stream 5). 0 when none.
int st_bSearch(int32_t id, int mode);
// The planet of the owner (-1 any) nearest to the point; 0 when none.
int st_bGetNearest(int x, int y, int owner);
// A uniform pick (on the stream) among the owner's buildings on its own planets, only on the
// planet when it is not 0 and only of the building that the invention provides when that is
// not 0: the planet (0 none), with the building's index in *index.
int pick_random_building(int stream, int owner, int planet, int invention, int* out_planet, int* index);

// ---- story_world.cpp: the story-world operations other subsystems call ------------------

// The empire's copy of a story design (made once); the default slot when the design is unknown.
int give_story_design(int empire, int id, int default_slot);
// A market offer made while a story discount runs is cut too: its new price, 0 when none runs.
int apply_story_design_discount(int slot);
bool disable_story_spy_mission(int32_t mission);
void hide_empire_design(int empire, int design);
// Planet id: above 0 a story planet, else minus a planet number; registers its undo.
void set_planet_story_mark(int planet, int value);
