// The fleet table, routes of waypoints, wormholes and the fleet searches.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint8_t FLEET_FREE = 255; // owner byte of a free slot
constexpr int FLEET_GROWTH = 100;
// Fleet and waypoint numbers are stored in 16 bits (ship entries, units, routes) and a
// saved game holds at most this many: creation stops there.
constexpr int MAX_FLEETS = 32000;
constexpr int MAX_WAYPOINTS = 32000;
// What a player's own commands may hold of the shared tables, per empire: far beyond what a
// game needs, and all empires together stay below the tables' limits, so one player cannot
// fill them for everyone (and production always finds a fleet for its ships).
constexpr int FLEET_QUOTA = 1000;
constexpr int WAYPOINT_QUOTA = 1000;
// A network player's fleet left without ships is removed after this many ticks on every
// machine (its owner's machine asks for it at once, unless the player still moves ships into it).
constexpr int EMPTY_FLEET_TICKS = 1200;

// Byte 24.
constexpr uint8_t fHidden = 0x01;
constexpr uint8_t fEltunes = 0x02;
// Special flags, byte 82.
constexpr uint8_t FSPEC_MARKED = 0x01; // set by the galaxy step
constexpr uint8_t fLoopRoute = 0x02;
constexpr uint8_t fSpecVirus = 0x04;
constexpr uint8_t fSpecKolonizalo = 0x08;
constexpr uint8_t fSpecTerraformalo = 0x10;
constexpr uint8_t fSpecAtiranyitott = 0x20;
constexpr uint8_t fKellSzolniFelfedezeskor = 0x40;
constexpr uint8_t fVillogas = 0x80;
// Display flags, byte 83.
constexpr uint8_t fMindigLathato = 0x01;
constexpr uint8_t fBarat = 0x02;
constexpr uint8_t fWormhole = 0x04;
constexpr uint8_t fNeveLatszik = 0x08;
constexpr uint8_t fCloaking = 0x10;
constexpr uint8_t fSpecWormholeDeploy = 0x20;
constexpr uint8_t fMeteor = 0x40;

// Move types stored in fMozgasTipus, and the two route requests of order_fleet_move.
constexpr int MOVE_STAND = 0;
constexpr int MOVE_GO = 1;
constexpr int MOVE_ATTACK = 2;
constexpr int MOVE_ADD_WAYPOINT = 13;
constexpr int MOVE_ADD_WAYPOINT_LOOP = 14;
// Target kinds.
constexpr int TARGET_POINT = 0;
constexpr int TARGET_PLANET = 1;
constexpr int TARGET_FLEET = 2;

struct FleetRecord {
    char fNev[21];
    uint8_t fTulaj;
    int16_t fAzonosito;
    uint8_t flags;
    uint8_t fLathato[19];
    int16_t fHovaVonulVissza;
    int16_t empty_ticks; // ticks a player's fleet has been without ships
    float fX;
    float fY;
    float fSebesseg;
    float fAbszolutSebesseg;
    int16_t fMozgasTipus;
    int16_t fCelTipus;
    float fCelX;
    float fCelY;
    int16_t fColonyShips;
    int16_t fTerraformers;
    int16_t fWaypointHead;
    uint8_t special_flags;
    uint8_t display_flags;
    int32_t fShips;
    int32_t fFighters;
    int32_t fGroundUnits;
    int32_t fAttack;
    int32_t fFighterAttack;
    int32_t fGroundStrength;
    int32_t fHitPoints;
    int32_t fFighterHitPoints;
    int32_t unused_116;
    int32_t fGroundCapacity;
    float fRadar;
};
static_assert(sizeof(FleetRecord) == 128);
static_assert(offsetof(FleetRecord, fTulaj) == 21);
static_assert(offsetof(FleetRecord, fAzonosito) == 22);
static_assert(offsetof(FleetRecord, flags) == 24);
static_assert(offsetof(FleetRecord, fLathato) == 25);
static_assert(offsetof(FleetRecord, fHovaVonulVissza) == 44);
static_assert(offsetof(FleetRecord, fX) == 48);
static_assert(offsetof(FleetRecord, fSebesseg) == 56);
static_assert(offsetof(FleetRecord, fAbszolutSebesseg) == 60);
static_assert(offsetof(FleetRecord, fMozgasTipus) == 64);
static_assert(offsetof(FleetRecord, fCelTipus) == 66);
static_assert(offsetof(FleetRecord, fCelX) == 68);
static_assert(offsetof(FleetRecord, fCelY) == 72);
static_assert(offsetof(FleetRecord, fColonyShips) == 76);
static_assert(offsetof(FleetRecord, fTerraformers) == 78);
static_assert(offsetof(FleetRecord, fWaypointHead) == 80);
static_assert(offsetof(FleetRecord, special_flags) == 82);
static_assert(offsetof(FleetRecord, display_flags) == 83);
static_assert(offsetof(FleetRecord, fShips) == 84);
static_assert(offsetof(FleetRecord, fGroundUnits) == 92);
static_assert(offsetof(FleetRecord, fGroundStrength) == 104);
static_assert(offsetof(FleetRecord, fHitPoints) == 108);
static_assert(offsetof(FleetRecord, fGroundCapacity) == 120);
static_assert(offsetof(FleetRecord, fRadar) == 124);

// fLathato[0] belongs to no empire: the story radar keeps there the buyers (empires 1 to 8)
// that its last daily pass showed the fleet to. The record is shared state, so every machine
// holds the marks alike, and each shows the fleet to its own player only. Empire e has bit
// e mod 8: empires 1 to 7 keep the bits saved games give them, and empire 8 takes bit 0,
// which no empire had.
constexpr int FLEET_RADAR_MARKS = 0;
inline uint8_t radar_mark_bit(int empire) { return static_cast<uint8_t>(1u << (empire % 8)); }
inline bool radar_shows_fleet_to(const FleetRecord& f, int empire)
{
    return empire >= 1 && empire <= 8 && (f.fLathato[FLEET_RADAR_MARKS] & radar_mark_bit(empire)) != 0;
}

struct WaypointRecord {
    float x;
    float y;
    int16_t next; // -1 free, 0 end of the route, else the following element
    uint8_t unused[2];
};
static_assert(sizeof(WaypointRecord) == 12);

struct WormholeEnd {
    float x;
    float y;
    uint8_t zero;
    uint8_t pad;
    int16_t fleet;
};
struct WormholeRecord {
    WormholeEnd ends[2];
    uint8_t red, green, blue;
    uint8_t pad;
};
static_assert(sizeof(WormholeEnd) == 12);
static_assert(sizeof(WormholeRecord) == 28);
constexpr int MAX_WORMHOLES = 5;
static_assert(sizeof(WormholeRecord) * (MAX_WORMHOLES + 1) == 168, "saved wormhole table");

// Fleets 1..FleetCount; element 0 unused; the table never shrinks.
extern FleetRecord* Flottak;
extern int FleetCount;
extern int FleetCapacity;

extern WaypointRecord* Waypoints; // pool indexed from 1
extern int WaypointUsed;
extern int WaypointCapacity;

extern WormholeRecord Wormholes[MAX_WORMHOLES + 1]; // 1..5 used
extern int WormholeCount;

extern int32_t FleetsPerEmpire[19];
extern int32_t FreeColonyShips[19];
extern int32_t FreeTerraformers[19];

// Empties the fleet table, the waypoint pool and the wormholes (room for 100 fleets).
void reset_fleet_tables();
// Zeroes the ship and unit totals (offsets 84 to 120).
void clear_fleet_totals(FleetRecord& f);
// A fleet number 1..FleetCount whose slot is in use.
bool fleet_in_use(int fleet);

int create_fleet(const char* name, int owner, int story_id, float x, float y, float speed);
void remove_fleet_units(int fleet);
// True while remove_fleet_units is emptying this fleet.
bool fleet_removal_under_way(int fleet);
void merge_fleets(int into, int from);

// What the screen that shows fleets (the star map) hears of them. Game state never reads
// screen state: the screen installs these; a hook left empty does nothing.
struct FleetViewHooks {
    void (*fleet_deleted)(int fleet) = nullptr;          // whatever shows the fleet closes
    void (*fleets_merged)(int into, int from) = nullptr; // what showed `from` shows `into`
    void (*fleet_changed)(int fleet) = nullptr;          // its ships or units changed
    void (*ship_moved)(int from, int to) = nullptr;      // one ship entry changed fleet
    void (*units_moved)(int from, int to) = nullptr;     // ground units changed place
    // True while the local player has the fleet open to split it: emptied, it is kept.
    bool (*fleet_held_open)(int fleet) = nullptr;
    void (*wormhole_created)(int wormhole) = nullptr; // its ends start to swirl
    // The wormhole table was replaced (a load, a new game): the effects of the wormholes
    // before go and those of the table's are made.
    void (*wormholes_replaced)() = nullptr;
};
extern FleetViewHooks fleet_view_hooks;
void order_fleet_move(int fleet, int move_type, int target_kind, float target_x, float target_y);
void order_fleet_move_if_idle(int fleet, int move_type, int target_kind, float target_x, float target_y);

void FlottaAddWaypoint(int fleet, float x, float y);
void advance_fleet_waypoint(int fleet);
// Takes the first element off the route (a looping route puts it back at the end).
void clear_fleet_waypoints(int fleet);
int alloc_waypoint();
void free_waypoint_chain(int element);

int colonise_planet(int fleet, int planet);
int terraform_planet(int fleet, int planet);
// True when a fleet of owner is already on its way to colonise or terraform the planet.
bool fleet_at_position(int owner, int planet);

int nearest_planet_to_fleet(int fleet, float max_distance, bool same_owner, bool skip_battle);
// Fleets in use of the owner, and the waypoints of their routes.
int fleets_of_empire(int owner);
int waypoints_of_empire(int owner);
int fleet_at_planet(int planet, float max_distance, bool same_owner_as_planet, bool only_idle, bool needs_room,
                    bool skip_marked, int preferred_fleet);
int nearest_fleet(int x, int y, int owner);
int nearest_fleet_alt(int x, int y, int owner);

int create_wormhole(int x1, int y1, int x2, int y2);
// Tells the screens that the wormhole table was replaced.
void wormholes_replaced();

// ---- fleets.cpp: saved blocks -----------------------------------------------------------

// Fleet records and the fleets per empire.
bool serialise_fleets(int mode);
// The wormhole count and the whole wormhole table.
bool serialise_wormholes(int mode);
bool serialise_waypoints(int mode);
