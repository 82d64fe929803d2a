// Planet surface buildings, the change of a planet's owner and the planet revolt.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int BUILDING_GROWTH = 20;
constexpr uint8_t eAktiv = 0x01;
constexpr uint8_t eRepair = 0x02;
constexpr uint8_t eTooDamaged = 0x04;
constexpr uint8_t eNincsAram = 0x08;
constexpr uint8_t eMaffia = 0x10;
constexpr uint8_t BUILDING_SWITCHED_OFF = 0x20; // by its human owner

struct SurfaceBuilding {
    uint8_t eTipus; // building kind, 0 = free entry
    uint8_t eTulaj;
    uint8_t pad_2[2];
    int32_t eDamage;
    int16_t eEpIdo; // construction time left, 0 = built
    uint8_t planet;
    uint8_t pad_11;
    float x;
    float y;
    float height; // resting height: the terrain under its world point, less 1
    uint8_t eModosito;
    uint8_t flags;
    int16_t eMennyiEnergy;
    int16_t eMennyiEmber;
    int16_t eMennyireMukodik;
};
static_assert(sizeof(SurfaceBuilding) == 32);
static_assert(offsetof(SurfaceBuilding, eDamage) == 4);
static_assert(offsetof(SurfaceBuilding, eEpIdo) == 8);
static_assert(offsetof(SurfaceBuilding, planet) == 10);
static_assert(offsetof(SurfaceBuilding, x) == 12);
static_assert(offsetof(SurfaceBuilding, y) == 16);
static_assert(offsetof(SurfaceBuilding, eModosito) == 24);
static_assert(offsetof(SurfaceBuilding, flags) == 25);
static_assert(offsetof(SurfaceBuilding, eMennyiEnergy) == 26);
static_assert(offsetof(SurfaceBuilding, eMennyireMukodik) == 30);

// Per planet 1..200: entries 1..BuildingCount[p].
extern SurfaceBuilding* Buildings[201];
extern int BuildingCount[201];
extern int BuildingUsed[201];
extern int BuildingCapacity[201];

void reset_building_tables();

int build_on_planet(int planet, int kind, bool instant, float x, float y, int damage_percent);
// Places the kind at a free site found at or near (x, y); x below 0 searches anywhere.
int build_on_planet_checked(int planet, int kind, bool instant, int damage_percent, float x = -1, float y = -1);
void remove_planet_object(int planet, int index);
void damage_planet_object(int planet, int index, int damage, bool no_ground_war, int extra);
int count_planet_objects(int planet, int kind, bool only_active);
void rebuild_planet_objects();
void BolygoElfoglal(int planet, int new_owner);
int planet_event_roll(int planet, int empire, bool no_morale_check);

// ---- buildings.cpp: saved block ---------------------------------------------------------

bool serialise_buildings(int mode);
