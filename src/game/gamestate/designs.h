// Per-empire design tables and the operations on whole designs.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int16_t DESIGN_FREE_SLOT = -1; // tTipus of a free slot
// Design numbers live in 16-bit fields (ships, units, bases, production lines) and a saved
// game holds at most this many per empire: the table stops there.
constexpr int MAX_DESIGNS = 32000;
// The most that a player's own design commands fill an empire's table to: far beyond a
// game's hundreds, so that one player cannot slow every machine down with designs.
constexpr int DESIGN_QUOTA = 2000;
constexpr int DESIGN_SLOTS = 12;

struct TervTipus {
    char tNev[22];
    int16_t tTipus; // 1 ship (fighters and space bases too), 2 ground unit, -1 free
    uint8_t tLathato;
    uint8_t tNemLehetModositani;
    uint8_t tEltuntetniHaNincs;
    uint8_t unused_27;
    int32_t tUpgradeMire;
    int32_t tGyartasIdo;
    int32_t tAr;
    uint8_t tMaxTank;
    uint8_t unused_41[3];
    int32_t tEro;
    int32_t tHP;
    uint8_t tKolonizalo;
    uint8_t tTerraformalo;
    uint8_t tVadasz;
    uint8_t tUrbazis;
    uint8_t tUrbazisMozgathato;
    uint8_t tSatellite;
    uint8_t unused_58[2];
    float tSebesseg;
    int16_t tEredetiTulaj;
    uint8_t unused_66[2];
    int32_t tAlap;
    int32_t tAlapTalalmany;
    int32_t tHanyPod;
    uint8_t tPodTalalmany[13];
    uint8_t tPodDarab[13];
    uint8_t tRadar;
    uint8_t tFleetCloaking;
    int32_t tKamuDarab;
    uint8_t tKamuKills;
    uint8_t unused_113[3];
    int32_t tKamuBeadasiEv;
    int32_t tKamuBeadasiHonap;
    int32_t tKamuBeadasiNap;
    int32_t tStoryId;
};
static_assert(sizeof(TervTipus) == 132);
static_assert(offsetof(TervTipus, tTipus) == 22);
static_assert(offsetof(TervTipus, tLathato) == 24);
static_assert(offsetof(TervTipus, tUpgradeMire) == 28);
static_assert(offsetof(TervTipus, tGyartasIdo) == 32);
static_assert(offsetof(TervTipus, tAr) == 36);
static_assert(offsetof(TervTipus, tMaxTank) == 40);
static_assert(offsetof(TervTipus, tEro) == 44);
static_assert(offsetof(TervTipus, tHP) == 48);
static_assert(offsetof(TervTipus, tKolonizalo) == 52);
static_assert(offsetof(TervTipus, tSatellite) == 57);
static_assert(offsetof(TervTipus, tSebesseg) == 60);
static_assert(offsetof(TervTipus, tEredetiTulaj) == 64);
static_assert(offsetof(TervTipus, tAlap) == 68);
static_assert(offsetof(TervTipus, tAlapTalalmany) == 72);
static_assert(offsetof(TervTipus, tHanyPod) == 76);
static_assert(offsetof(TervTipus, tPodTalalmany) == 80);
static_assert(offsetof(TervTipus, tPodDarab) == 93);
static_assert(offsetof(TervTipus, tRadar) == 106);
static_assert(offsetof(TervTipus, tFleetCloaking) == 107);
static_assert(offsetof(TervTipus, tKamuDarab) == 108);
static_assert(offsetof(TervTipus, tKamuKills) == 112);
static_assert(offsetof(TervTipus, tKamuBeadasiEv) == 116);
static_assert(offsetof(TervTipus, tKamuBeadasiNap) == 124);
static_assert(offsetof(TervTipus, tStoryId) == 128);

// Tervek[e][1..DesignCount[e]] for empires 1..18.
extern TervTipus* Tervek[19];
extern int DesignCount[19];
extern int DesignCapacity[19];
// The design being edited in the designer; design numbers 0 or below name it.
extern TervTipus ScratchDesign;
// The designer's three lists of the local empire, sized with Tervek[EN].
extern int32_t* DesignerLists[3];

// Frees every design table (the designer lists too).
void reset_design_tables();
// The owner's design, the scratch design for a number of 0 or below; nullptr for an empire
// or number out of range.
TervTipus* design_record(int owner, int design);
// A design number 1..DesignCount[owner] of a valid empire.
bool design_in_table(int owner, int design);

// 0 (logged) when no slot is free and the table holds `limit` designs.
int new_design(int owner, int first_owner, int limit = MAX_DESIGNS);
void delete_design(int owner, int design, int fleet, bool free_slot);
void grow_design_arrays();
void clear_design(int owner, int design);
void clear_unavailable_design_slots(int owner, int design);
void copy_design(int owner, int from, int to);
void store_design(int owner, const TervTipus& record, int design);
bool compare_designs(const TervTipus& a, const TervTipus& b);
bool compare_design_with_slot(int owner, int design, const TervTipus& record);
bool compare_design_slots(int owner, int a, int b);
int count_design_units(int owner, int fleet, int design);
int64_t total_design_unit_cost(int owner, int fleet, int design);
float design_build_divisor(int owner, int design);
int design_build_time(int owner, int design);
int32_t get_design_derived_value(const TervTipus& record);

// ---- designs.cpp: saved block -----------------------------------------------------------

bool serialise_designs(int mode);
