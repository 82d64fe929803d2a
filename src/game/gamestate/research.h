// Inventions, research progress and the research commands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int INVENTIONS = 192;
constexpr int STATE_UNAVAILABLE = 1;
constexpr int STATE_PREREQUISITE_SEEN = 2;
constexpr int STATE_AVAILABLE = 3;
constexpr int STATE_IN_PROGRESS = 4;
constexpr int STATE_DEVELOPED = 5;

struct InventionRecord {
    char name[20];
    int32_t unit_cost;
    int32_t unit_build_time;
    uint8_t hit_points;
    uint8_t most_per_slot;
    uint8_t ground_units_carried;
    uint8_t design_flag;
    int32_t design_flags;
    uint8_t prerequisites[4]; // 1..3, 0 none
    uint8_t lab_levels[4];    // 1..3: required level of laboratory kinds 1..3, 0 none
    int32_t money_cost;
    int32_t research_time;
    uint8_t preference[9]; // races 1..8
    uint8_t rProjectAllapot[19];
    int32_t rKutatasAktIdo[19];
    uint8_t rNeededNullazva[19];
    uint8_t rKemkedeshezIsmeri[81]; // 9 x 9: row the knowing empire, column the owner
    uint8_t building_type;          // building kind a building invention stands for
    uint8_t fixed_hull;             // designs of this hull may not be copied, modified or sold
    uint8_t reserved[14];
};
static_assert(sizeof(InventionRecord) == 272);
static_assert(offsetof(InventionRecord, unit_cost) == 20);
static_assert(offsetof(InventionRecord, rKutatasAktIdo) == 80);

// Inventions 1..192; record 0 is no invention.
extern InventionRecord Talalmanyok[INVENTIONS + 1];
// An invention's name, empty outside the table (a record's name may fill its field).
std::string invention_name(int n);

extern int32_t ResearchAktFejlesztett[19]; // invention in progress, 0 none
extern uint8_t KutatasSurgos[19];          // urgent research: double rate at double cost
extern int32_t LaborSzint[19][4];          // laboratory levels of kinds 1..3
extern uint8_t availability_cheat;         // console switch: every invention becomes available

// Race factor of the research time and money cost.
float research_race_factor(int race);
// Research factor of an empire without a human player.
float research_difficulty_factor(int difficulty);

// Per game tick: research progress of every empire.
// The empire's laboratory levels meet the invention's requirements; in scenario editing mode
// ("scenedit") the local empire passes them.
bool labs_allow_research(int e, const InventionRecord& inv);
// The developer option "scenedit" is this machine's own: it acts in a single-player game
// only, since in a network game it would change the shared state on one machine alone.
bool scenario_editing();
// The same for an invention number; false for an empire or invention out of range.
bool invention_labs_met(int empire, int invention);
void update_research();
void invention_developed(int empire, int invention);
void update_invention_availability();
// Lockstep handler of the research commands 41 to 49; second in the order.
void handle_research_commands();

// ---- research.cpp: saved blocks ---------------------------------------------------------

bool serialise_inventions(int mode);
bool serialise_research(int mode);
