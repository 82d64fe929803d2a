// The ship list and the carried-unit list, with the fleet and planet totals they feed.
#pragma once
#include <cstdint>

constexpr int16_t ENTRY_FREE = 0x7fff; // design number of a free ship or unit entry
constexpr int MAX_UNIT_ENTRIES = 1000;
constexpr int SHIP_GROWTH = 100;
constexpr int MAX_SHIPS = 1000000; // ship entries a saved game holds

struct ShipEntry {
    int16_t fleet;
    int16_t design;
    uint8_t battle_value; // 0 when added; the space battle copies it
    uint8_t unused;
};
static_assert(sizeof(ShipEntry) == 6);

struct UnitEntry {
    int16_t place; // a fleet number, or minus a planet number
    int16_t kTerv;
    int32_t count;
};
static_assert(sizeof(UnitEntry) == 8);

extern ShipEntry* ShipList; // indexed from 1
extern int ShipCount;
extern int ShipCapacity;

extern UnitEntry Tankok[MAX_UNIT_ENTRIES + 1]; // 1..1000
extern int TankokCount;

// Empties both lists (room for 100 ships).
void reset_unit_tables();
// A place is a fleet (> 0) or a planet (< 0, its number negated). Places arrive in commands
// and saves, so they are decoded here, never by negating an unchecked int (INT32_MIN has no
// positive twin).
// The planet of the table that a place names; 0 when it names none.
int place_planet(int32_t place);
// Owner of a place (fleet owner, or the owner of planet -place); 0 for an invalid place.
int place_owner(int32_t place);

// The entry's number; 0 (logged) when the fleet is invalid or every one of MAX_SHIPS
// entries is in use.
int add_ship_entry(int fleet, int design);
// After the list was read from a stream: where free entries lie is not known.
void forget_free_ship_entries();
void remove_ship_entry(int index);
void move_ship_entry(int index, int fleet);
void update_fleet_totals(int fleet, int design, int delta);

void TankNew(int place, int design, int count);
void TankDelete(int place, int design, int count);
void TankAtpakol(int from, int to, int design, int count);
int add_units_to_entry(int place, int design, int count);
void take_units(int place, int design, int count);
// Adds n units (negative: removes) of the design to the totals of a fleet or planet; despite
// the name it serves ground units and fighters, on fleets and planets alike.
void add_fighters_to_planet(int place, int design, int n);
void recount_fleet_totals();

// Units of the place and design held in Tankok (0 when none).
int units_at_place(int place, int design);

// ---- units.cpp: saved block -------------------------------------------------------------

bool serialise_units(int mode);
