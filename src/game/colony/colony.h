// Colony screen and colony economy.
#pragma once
#include <cstddef>
#include <cstdint>

// Lockstep handler of the colony commands 31 to 39 and 300 to 399; first in the order.
void handle_colony_commands();
// The developer keys that command 309 carries besides characters: key "7", Backspace, and
// Shift with Ctrl (the self-destruct countdown).
constexpr int COLONY_KEY_SEVEN = 0x10037, COLONY_KEY_BACKSPACE = 0x10008, COLONY_KEY_COUNTDOWN = 0x10100;

void load_autobuild_lists();
void animate_designer_screen();
void designer_frame_noop();
void colony_tick_alerts();
// One planet (or all planets with 0); `periodic` runs the six-day part as well.
void simulate_colony(int periodic, int planet);
void simulate_all_colonies();
void tick_colony_caches();

// ---- building kinds -------------------------------------------------------------------------

constexpr int BUILDING_KINDS = 55;
constexpr int SPARE_TYPE_ROW = 192;

struct BuildingTypeRecord {
    uint8_t bTypeRow;  // row of the unit and object type table: name, cost, research state
    uint8_t bGroup;    // 1 housing/food/hospital/police, 2 power plant, 3 factory, 0 other
    uint8_t bCategory; // supply category 0..6: shortages hit 6 first
    int32_t bBuildDays;
    int32_t bHitPoints;
    int32_t bEnergy;
    int32_t bWorkers;
    int32_t bOutput;
    uint8_t bScaled;     // contribution scaled by condition, modifier and output
    uint8_t bCountsIdle; // a finished idle building still counts toward capacity
};
// Rows 1..55; row 0 holds placeholder values (type 0 marks an empty slot).
extern const BuildingTypeRecord BuildingType[BUILDING_KINDS + 1];

// A kind that can stand on a planet: 1..55 and not a spare row.
bool is_real_building_kind(int kind);
// The building kind a row of the type table stands for; 0 none.
int building_kind_of_row(int row);
// Static defence strength of a type row (guns, fortresses, shields); 0 for other rows.
int type_row_defence(int row);
// Per type row trunc(sqrt(attack x hit points)), filled by the new-game set-up.
extern int32_t TypeRowStrength[193];
void compute_type_row_strengths();

// Attack and hit points of a defence building kind in an at-once space battle.
void building_combat_values(int kind, int* attack, int* hit_points);

// ---- colony statistics (rebuilt by every all-planet evaluation) -----------------------------

extern int32_t PlanetDefence[201];
extern int32_t PlanetGunPower[201];
extern int32_t PlanetFortressPower[201];
extern int32_t PlanetRepairRate[201];
extern int32_t EmpireResearchCentres[19][4];
extern int32_t spy_capacity[9];
extern int32_t EmpireSpyCentres[9];
extern int32_t EmpirePlanetSpyCentres[9][201];
extern int32_t EmpireTradePorts[9];

extern int32_t PlanetUnrest[201];
extern int32_t PlanetTargetMoral[201];
extern int32_t EmpireMonthGdp[19];
extern int32_t EmpireMonthTax[19];
extern int32_t EmpireTaxThisYear[19];
extern int32_t EmpireTaxLastYear[19];
extern int32_t EmpireOtherIncomeLastYear[19]; // this year's is the galaxy step's EmpireOtherIncomeThisYear
extern uint8_t BuildingKnown[193][9][9];      // [type row][watcher][owner]: the watcher has seen it
extern int32_t MoralPenalty;
extern int32_t MoralPenaltyStep;

extern int32_t EmpirePlanetsConquered[19];
// Per empire the planet its player watches on the colony screen; -1 none.
extern int32_t ColonyViewPlanet[19];

// Zeroes every colony statistic (new game).
void reset_colony_statistics();

// The colony tables in the saved-game stream, each group where the stream keeps it. Read
// into temporaries, checked, then committed; false when the stream failed or a value is out
// of range.
bool serialise_colony_empire_tables(int mode);
bool serialise_colony_spy_tables(int mode);
bool serialise_colony_planet_tables(int mode, int version);
bool serialise_colony_research_centres(int mode);
bool serialise_colony_conquests(int mode);
// The trade ports are not saved: a loaded game counts them from its buildings, as the
// all-planet evaluation that saved it did.
void recount_trade_ports();

// ---- the colony step's parts ----------------------------------------------------------------

// Per-planet capacities of the building kinds, as the last evaluation of the planet left them.
struct ColonyCapacities {
    int32_t cap[BUILDING_KINDS + 1];
    int32_t working[BUILDING_KINDS + 1];
    int32_t idle[BUILDING_KINDS + 1];
    int32_t building[BUILDING_KINDS + 1];
};
// Evaluates one owned planet's buildings (passes 1 to 4 and production capacities).
void evaluate_colony_buildings(int planet, ColonyCapacities& c);

// The saturating need function S(v, c, G) and the morale of a need sum.
struct NeedParameters {
    int32_t g[6];
};
extern NeedParameters NeedGroups[20];
int need_level(double load, double capacity, const NeedParameters& g);
int morale_of_sum(double sum);

// The periodic parts of one planet: unrest, needs and morale, population (monthly), taxes.
void colony_unrest_step(int planet);
void colony_needs_step(int planet, const ColonyCapacities& c, int32_t targets[20]);
void colony_morale_step(int planet, const int32_t targets[20]);
void colony_population_step(int planet, const ColonyCapacities& c);
void colony_tax_step(int planet, bool monthly);
void colony_yearly_tax_step();

// ---- auto-build -----------------------------------------------------------------------------

constexpr int AUTOBUILD_LISTS = 10;
constexpr int AUTOBUILD_ENTRIES = 50;
struct AutoBuildList {
    int32_t NeedThreshold;
    int32_t ListScore;
    int32_t Entries[AUTOBUILD_ENTRIES + 1]; // 1..50, 0 ends the list
};
extern AutoBuildList AutoBuildLists[AUTOBUILD_LISTS + 1];
// Reads one list from the text of its file; false (list left empty) when it is unusable.
bool parse_autobuild_list(const char* text, size_t size, AutoBuildList& list);

struct AutoBuildProposal {
    int type;
    int planet;
    int64_t score;
};
extern AutoBuildProposal AutoBuildProposals[19];
// Previous all-planet values the proposals read.
extern int32_t PreviousResearchCentres[19][4];
extern int32_t PreviousSpyCentres[9];
extern int32_t PreviousTradePorts[9];
void autobuild_proposal(int planet, const ColonyCapacities& c, const int32_t targets[20]);
void autobuild_placement();
// The highest developed type of an auto-build category for the empire, 0 none.
int autobuild_available_type(int empire, int category);

// ---- damage and hand-over -------------------------------------------------------------------

void damage_building(int planet, int index, int amount);
// What repairing a building at once costs the empire: its damage's share of the type's cost.
int immediate_repair_cost(int empire, int planet, int index);
// A fleet of the empire with room for ground units near the planet (sum of the axis
// distances at most 20, the nearest first); 0 none.
int fleet_for_returning_units(int empire, int planet);
// What the colony screen's information panel shows: 1 groups, 2 a building, 0 nothing.
extern int InfoPanelMode;
void hand_over_colony(int planet, int new_owner, bool quiet);
