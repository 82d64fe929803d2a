// Espionage: the spy service of every player empire, the mission table, the reports, the
// daily spy step and the spy commands.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- spies.cpp: records, tables and the operations on them ----------------------------

constexpr int SPY_SLOTS = 12;    // agents 1..12; slot 0 holds the reserve applicant
constexpr int SPY_MISSIONS = 26; // missions 1..26
constexpr int SPY_REPORTS_MAX = 50;
constexpr int SPY_RACES = 14;
constexpr int SPY_STREAM = 4;
constexpr int SPY_TIME_PER_DAY = 50; // game-time units of a day
constexpr int FIRST_STORY_SPY_MISSION = 14;
constexpr int LAST_STORY_SPY_MISSION = 25;

// Agent status.
constexpr int SPY_FREE = 0;
constexpr int SPY_READY = 1;
constexpr int SPY_WOUNDED = 2;
constexpr int SPY_ON_MISSION = 3;
constexpr int SPY_MISSING = 4;

constexpr int SPY_MISSION_TRAINING = 1;
constexpr int SPY_MISSION_COUNTER = 13; // counter intelligence

// The spy record; the saved game and the scenario files keep this layout.
struct KemTipus {
    char sNev[16];
    int16_t sStatusz;
    uint8_t sFaj;
    uint8_t pad_19;
    int16_t sKep;
    int16_t sUjonnanJelentkezett;
    uint8_t sKinekKettosKem;
    uint8_t pad_25;
    int16_t sKuldetes;
    uint8_t sCelFaj;
    uint8_t pad_29;
    int16_t sCel;
    int16_t sCel2;
    uint8_t pad_34[2];
    int32_t sIdo;
    int32_t sIdoHatra;
    int32_t sIdoElkapasEllenorzes; // -1000 once the capture check ran
    uint8_t sTudas[8];             // 1 operations, 2 counter-intelligence, 3 combat, 4 loyalty
    int32_t sSzetoszthato;
    int32_t sXP;
    uint8_t sRang;
    uint8_t sIsmerik[11]; // entry e: empire e knows the agent
};
static_assert(sizeof(KemTipus) == 76);
static_assert(offsetof(KemTipus, sStatusz) == 16);
static_assert(offsetof(KemTipus, sKinekKettosKem) == 24);
static_assert(offsetof(KemTipus, sCel) == 30);
static_assert(offsetof(KemTipus, sIdo) == 36);
static_assert(offsetof(KemTipus, sTudas) == 48);
static_assert(offsetof(KemTipus, sXP) == 60);
static_assert(offsetof(KemTipus, sIsmerik) == 65);

struct SpyMissionType {
    uint8_t mEnabled;
    uint8_t pad_1[3];
    int32_t mTargetKind;  // SpyTargetKind of sCel
    int32_t mTarget2Kind; // of sCel2
    int32_t mXP;
    int32_t mDays;
    int32_t mCost;
    uint8_t mLevel;
    uint8_t mMinSkill;
    uint8_t mMaxSkill;
    uint8_t mChance;
    uint8_t mDetectable;
    uint8_t mStory;
    uint8_t mOpenEnded;
    uint8_t pad_31;
};
static_assert(sizeof(SpyMissionType) == 32);

// SpyTargetKind
constexpr int SPY_TARGET_PLANET = 1;
constexpr int SPY_TARGET_BUILDING = 2;
constexpr int SPY_TARGET_SHIP = 3;
constexpr int SPY_TARGET_INVENTION = 4;
constexpr int SPY_TARGET_LEVEL = 5;

struct KemBeszolasTipus {
    uint8_t MiTortent; // SpyReportCode
    uint8_t pad_1[3];
    int32_t Kem;
    uint8_t MitSzolBe;
    uint8_t Sikeres;
    uint8_t Statusz;
    uint8_t pad_11;
    int32_t Kuldetes;
    int32_t CelBirodalom;
    int32_t Cel;
    int32_t Cel2;
    int32_t BeszolasParam1;
    int32_t BeszolasParam2;
    int32_t BeszolasParam3;
    int32_t BeszolasParam4;
    int32_t BeszolasParam5; // 997 target gone, 998 hunted agent escaped, 999 no valid target
};
static_assert(sizeof(KemBeszolasTipus) == 48);

// Per empire 0..18 a block of 13 records; only the blocks of empires 1..8 are used.
extern KemTipus spy_table[19][SPY_SLOTS + 1];
extern int32_t spy_slot_count[9]; // highest slot ever taken, 0..12
extern int32_t hired_spy_count[9];
// Per empire the family member (1..5) held hostage, and the empire holding him; 0 none.
extern int32_t CsaladtagElrabolvaKi[19];
extern int32_t CsaladtagElrabolvaKiAltal[19];
extern SpyMissionType spy_missions[SPY_MISSIONS + 1];
// Reports of the local empire, oldest first, entries 0..KemHanyBeszolas-1.
extern KemBeszolasTipus spy_reports[SPY_REPORTS_MAX + 1];
extern int32_t KemHanyBeszolas;
extern KemBeszolasTipus last_spy_event;
// Developer setting of the console (single-player games only): 1 every mission succeeds,
// 2 every capture check catches, 3 an applicant every day.
extern int32_t dkem;

extern const KemTipus spy_race_templates[SPY_RACES + 1];
extern const int32_t spy_level_xp[21];
extern const int32_t spy_training_cost[6];
extern const int32_t spy_training_xp[6];
extern const int32_t spy_training_days[6];
int spy_level_points(int race);

// The mission table as a new game has it.
void reset_spy_missions();
// New game: blocks cleared, one agent for every empire 1..8 not of race 5, story missions off.
void set_up_spies_for_new_game();
// A used empire 1..8 and slot 0..12 within its count.
bool spy_slot_valid(int empire, int slot);
// The development setting in force: 0 in a network game.
int spy_dev_setting();
bool spy_tutorial_running();

int recruit_spy(int empire);
int transfer_spy(int to, int from, int slot);
// Once the applicant in `agent` is answered, his report has nothing left to ask (the screen closes
// it as it sends the answer; an answer that came another way leaves it behind).
void drop_applicant_report(int agent);
void add_spy_report(int what, int agent, int outcome, int success, int status, int mission, int target_empire,
                    int target, int target2, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0, int p5 = 0);
int spy_mission_success_chance(int owner, int slot, int mission, int target);
// Its first steps alone (factors, skill ramp, caps), as the mission's end rolls against it.
int spy_base_success_chance(int owner, int slot, int mission);
int spy_detection_chance(int owner, int slot, int mission, int target, int trials, int stream);
// The same estimate for a screen: drawn from the caller's own generator state, so that no game
// stream moves on one machine only.
int spy_escape_estimate(int owner, int slot, int mission, int target, int trials, uint32_t& generator);
bool check_spy_mission_target(int owner, int slot, int mission, int target, int cel, int cel2);
int rate_spy_mission(int owner, int slot, int mission, int target);
// Cost of a mission for the owner; for training the level is the first target.
int spy_mission_cost(int owner, int mission, int level);
int spy_hire_cost(int owner, int slot);
// Recounts hired_spy_count of the living empires 1..8 not of race 5.
void recount_hired_spies();

// Saved blocks: the reports and the agents; the hostages and the mission table.
bool serialise_spy_agents(int mode);
bool serialise_spy_hostages_and_missions(int mode);
// A record from a file: false when a field lies outside what the spy step may index.
bool spy_record_valid(const KemTipus& k);

// ---- spy_step.cpp: the daily spy step -------------------------------------------------

void process_spies();
// The spy screen brings the oldest report up after the day's step when it is shown and idle; it
// installs this.
extern void (*spy_step_done_hook)();
// Outcome of a fight at the capture check from the agent's share p (percent) of the combat
// rolls and the number of living empires that know it: 1 killed, 2 captured, 3 wounded,
// 4 escaped.
int spy_capture_outcome(int p, int known_by);
void decide_spy_fate(int captor, int decision, int owner, int slot);
// Missions started by each empire's agents since the counter was last cleared (simrun).
extern int32_t spy_missions_started[9];

// ---- spy_commands.cpp: lockstep handler of the spy commands 71 to 79 (rows of the command
// table); sixth in the order.
void handle_spy_command();
// A fate of 2 (turn) or 3 (double agent) that the agent resists becomes 5 (sent back) or 6
// (executed); drawn on the spy stream, so every machine agrees.
int spy_fate_after_resistance(int decision, const KemTipus& k);
// The report code that tells the captor how a fate 1..6 ended: 13, 8, 9, 14, 10, 11.
int spy_fate_result_code(int decision);
// The spy screen learns how the local empire's fate decision ended; it installs this.
extern void (*spy_fate_result_hook)(int result_code);
// The spy screen's mission command came back (carried out or not); it installs this.
extern void (*spy_mission_started_hook)();
