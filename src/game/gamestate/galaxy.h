// Galaxy model and galaxy step: generation, the per-tick step (movement, arrival, sensors,
// encounters, production), the star map command handler and the synchronisation check.
//
// The game's tables keep their Hungarian names, built from these word stems (a one-letter
// prefix names the record: p planet, f fleet, t design, r invention, v relation, k unit,
// e building; a flag bit is named like a field of its record):
//   Bolygo planet        Flotta fleet          Terv design           Tank ground unit
//   Talalmany invention  Birodalom empire      Tulaj owner           Hany count, how many
//   Hanyas which one     Ido time, tick        Ar price              Ero strength
//   Tipus kind           Nev name              Allapot state         Gyartas production
//   Mennyiseg quantity   Ismetles repeat       Orbitba into orbit    Kesz finished
//   Lakossag population  Hangulat mood         Ado tax               Prioritas priority
//   Felderites scouting  Muhold satellite      Urbazis space base    Viszony relation
//   Ismeri has met       El alive              Kutatas research      Fejlesztes development
//   Surgos urgent        Kell needed           Lathato visible       Mindig always
//   Sebesseg speed       Nehezseg difficulty   Ki controller         Kliens client
//   Osszhossz length     Jatekos player        Gepi computer         Mozgas movement
//   Cel target           Azonosito identity    Hova destination      Honnet origin
//   Eredeti original     Aktiv switched on     Nincs Aram no power   Barat friendly
//   Neve Latszik named   Villogas blinking     Eltunes vanishing     Atiranyitott redirected
//   Kolonizalo colonising  Terraformalo terraforming  Kell Szolni Felfedezeskor report on discovery
#pragma once
#include <cstdint>
#include <string>

// ---- galaxy.cpp: generation and planet operations ---------------------------------------

constexpr float MIN_PLANET_DISTANCE = 20.0f;
constexpr int MAX_CLUSTERS = 15;
constexpr int MAX_CLUSTER_MEMBERS = 20;
constexpr int CLUSTER_STORY_ID_BASE = 500; // cluster k's planet gets 500 + k - 1
constexpr int STORY_VALUE_CLUSTER_COUNT = 500;

// Disc radius and coordinate bound of a galaxy of n planets.
int galaxy_disc_radius(int planets);
int galaxy_coordinate_bound(int planets);
int galaxy_cluster_count(int planets);

void generate_galaxy();
void place_galaxy_planets();
void form_planet_clusters();
void choose_home_planets();
void roll_planet_attributes(int planet, int keep_owner);
void init_colony_record(int planet, int owner, int race, bool home);
void found_colony_with_buildings(int planet, int owner, int race, bool already_built, bool home, int lowest_damage,
                                 int highest_damage);
int give_player_start_planet(int empire);

// The game's diplomacy, trade and espionage permission flags.
extern uint8_t diplomacy_allowed;
extern uint8_t trade_allowed;
extern uint8_t espionage_allowed;
// The three flags, a byte each.
bool serialise_rule_flags(int mode);

// ---- galaxy_step.cpp: the galaxy tick ----------------------------------------------------

extern int32_t GameTickCount;                 // game ticks since the game started
// The saved game's tick count (from version 110); an older file starts it again at 0.
bool serialise_galaxy_tick_count(int mode, int version);
extern float StarmapPlanetKering;             // orbit clock of the star map
extern int32_t EmpireOtherIncomeThisYear[19]; // money the roaming traders brought each empire

void step_galaxy_tick();
// Race number of an empire (0 when unknown).
int empire_race(int empire);
// The fleet part of the tick (movement, arrival, traders, empty fleets).
void step_fleets();

// ---- sensors.cpp: the sensor pass every tenth tick ---------------------------------------

extern int32_t story_scout_fleet; // a fleet that sees for the story's player; 0 none
// The empire the scout fleet sees for: the story's player (the local one in a single-player
// game), the same on every machine; 0 without a scout fleet.
int story_scout_viewer();

void run_sensor_pass();

// ---- encounters.cpp ----------------------------------------------------------------------

extern int32_t battles_won[19];         // battles won per empire
extern std::string last_battle_report; // the last at-once battle's report text

void start_fleet_battle(int attacker, int defender, int planet);
void start_ground_invasion(int fleet, int planet);
int auto_resolve_space_battle(int attacker, int defender, int planet);

// ---- production.cpp, starmap_commands.cpp ------------------------------------------------

extern int32_t PlanetProductionFleet[201];
bool serialise_production_fleets(int mode);
// The production reserve of each empire, rebuilt every tick.
extern double ProductionReserve[19];
// Production speed of computer empires by difficulty 1..4.
double production_difficulty_factor(int difficulty);

void step_production();
void register_produced_units(int empire, int planet, int fleet, int design, int count, int redirect, bool to_orbit,
                             int design_type, bool fighter, bool space_base, bool mobile_base, bool delivered);
void move_fleet_toward_empire_point(int fleet);
// Moves the head item of a production line out of the queue (and back in when it repeats).
void advance_production_queue(int planet, int line);
struct BolygoGyartasTipus;
// Slot i of the line takes the item of slot i + 1 for i = from..2 (identities travel with
// their items); slot 3 is left empty.
void shift_production_slots(BolygoGyartasTipus& block, int line, int from);
// Build time of the owner's design; 0 for no design.
int production_build_time(int owner, int design);
// Resale value of a design: its price over its build divisor; 0 for designs a story gave.
int design_refund_value(int empire, int design);

// ---- starmap_commands.cpp: lockstep handler of the star map and network commands ---------

constexpr int SATELLITE_PRICE = 3000;
constexpr int MAX_SPACE_BASES = 10;

// Local star map state that the handler updates on the machine of the empire concerned.
extern int32_t pending_split_count;
extern uint8_t colonise_order_pending;
extern uint8_t satellite_order_pending;

void run_star_map_commands();

// ---- synch.cpp: synchronisation check ----------------------------------------------------

struct SynchRecord {
    int32_t version;
    int32_t game_time;
    int32_t random_states[20];   // streams 1..20
    int32_t planet_sums[9];      // pLakossag + pHangulat of the empire's planets
    int32_t fleet_sums[9];       // ships + ground strength + ground units + attack
    float position_sums[9];      // x + y of the empire's fleets
    int32_t design_checksums[9]; // 9999 for an empire that is not alive
    float money[9];
};
static_assert(sizeof(SynchRecord) == 268);

extern SynchRecord local_synch_record;
extern int32_t last_synch_request_time;
extern uint8_t desync_detected;  // empire whose synchronisation record failed; 0 none
extern std::string synch_report; // names of the machines that matched this tick
extern bool synch_compared_this_tick;

void send_synch_request();
// Command 1026: fill the local record.
void fill_synch_record(SynchRecord& record);
// Command 1025 from empire `sender`: compare with the local record.
void compare_synch_record(int sender, const SynchRecord& received);
bool synch_records_match(const SynchRecord& local, const SynchRecord& received);
// After all commands of a tick.
void finish_synch_report();
std::string format_synch_header(const SynchRecord& record);
std::string format_synch_counts(const SynchRecord& record);
std::string format_synch_fleet_positions(const SynchRecord& record);
