// Rule tables of hulls, slots and parts, and what they derive: design statistics, automatic
// fitting, unit prices, production capacity and radar figures.
#pragma once
#include <cstdint>

constexpr int HULL_CLASSES = 24;
constexpr int SLOT_KIND_ROWS = 55;

struct HullClassRecord {
    int16_t unit_kind; // 1 ship, 2 ground unit, 0 none
    uint8_t colony, terraformer, fighter, space_base, mobile_space_base, satellite;
    uint8_t class_number;
    int32_t unit_type; // invention number
    int32_t n;
    uint8_t list[11]; // 1..n, read by the designer, the computer players and the market
};
extern const HullClassRecord HullClass[HULL_CLASSES + 1];

struct SlotKindRecord {
    int32_t id;
    char name[16];
    int32_t accepted[16];
};
extern SlotKindRecord SlotKind[SLOT_KIND_ROWS];
// The rows as built in, before a text table names them (`load_slot_kind_names` renames them).
void reset_slot_kind_table();

struct HullSlot {
    int32_t kind; // slot kind id, 0 = no slot
    int32_t most; // most parts in the slot
};
// [race group 1..8][hull class 0..26][slot 1..12]
extern HullSlot HullSlotLayout[9][27][13];
extern const uint8_t RaceGroup[19];

int32_t unit_attack(int type);         // attack of a unit type 0..192
extern const float GroundUnitSpeed[5]; // unit types 145..149, percent
extern uint8_t alltankinv;             // console switch: tank tower parts fit anywhere

struct TechFactors {
    float f[8]; // f[1] is the radar range
};
extern TechFactors EmpireTechFactors[19];
extern TechFactors EmpireTechFactorsSquared[19];
extern float RadarFactor[19];
extern float RadarFactorSquared[19];
extern const int32_t RadarRangeByLevel[6];

// Alternative fitting preference of part 0..193 for races 1..8.
uint8_t alternative_preference(int part, int race);

void update_design_stats(int owner, int design, bool from_market, bool with_cost);
void check_design_parts(int owner, int design, bool variant);
bool slot_allows_equipment(int hull, int part, int slot, int min_state, int owner, int race);
int count_hull_slots(int race, int hull);
int hull_slot_max_count(int race, int hull, int slot);
const char* design_slot_kind(const struct TervTipus& design, int slot);
int unit_type_cost(int owner, int type);
int unit_type_build_time(int owner, int type);
int planet_production_capacity(int planet);
void unlock_invention_designs(int owner, int invention);
// How much empire e learns of foreign fleets and planets (0..5): the highest of the four
// information inventions it has developed, plus the bonuses; changes nothing.
int empire_information_level(int e);
int update_empire_tech_factors();
