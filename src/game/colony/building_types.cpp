// The building kinds, the defence strengths of their type rows and the colony statistic
// tables with their place in the saved game.
#include "colony/colony.h"
#include "empire/spy.h"

#include "gamestate/design_stats.h"
#include "gamestate/galaxy.h"
#include "gamestate/buildings.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/save.h"

#include <cmath>
#include <cstring>

// clang-format off
const BuildingTypeRecord BuildingType[BUILDING_KINDS + 1] = {
    // row  grp cat  days   hp      energy workers output scaled idle
    {0,   0, 0, 100, 10000,  0,    0,    0,  0, 0}, // 0: no building
    {81,  0, 0, 500, 50000,  0,    500,  6,  0, 0}, // colony hub
    {82,  1, 1, 150, 10000,  100,  150,  70, 0, 1},
    {83,  1, 1, 200, 20000,  150,  150,  120, 0, 1},
    {84,  1, 1, 200, 10000,  300,  300,  90, 1, 0},
    {85,  1, 1, 250, 10000,  450,  400,  180, 1, 0},
    {86,  1, 2, 200, 10000,  200,  300,  80, 0, 0},
    {87,  1, 2, 250, 10000,  150,  400,  150, 1, 0},
    {88,  0, 2, 200, 10000,  300,  250,  0,  1, 0},
    {89,  0, 2, 200, 10000,  100,  100,  0,  0, 0},
    {90,  0, 2, 180, 10000,  50,   50,   0,  0, 0}, // 10
    {91,  0, 2, 150, 5000,   50,   100,  0,  0, 0},
    {92,  0, 2, 200, 10000,  150,  350,  0,  0, 0},
    {93,  0, 2, 400, 30000,  450,  600,  0,  0, 0},
    {97,  0, 5, 500, 10000,  450,  2500, 0,  0, 0},
    {98,  0, 5, 500, 10000,  450,  2500, 0,  0, 0},
    {99,  0, 5, 500, 10000,  300,  2500, 0,  0, 0},
    {192, 0, 5, 100, 10000,  0,    0,    0,  0, 0},
    {192, 0, 5, 100, 10000,  0,    0,    0,  0, 0},
    {100, 3, 5, 500, 10000,  300,  4000, 10, 1, 0},
    {101, 3, 5, 600, 10000,  600,  5000, 20, 1, 0}, // 20
    {102, 3, 5, 500, 10000,  250,  4000, 10, 1, 0},
    {103, 3, 5, 600, 10000,  500,  5000, 20, 1, 0},
    {192, 0, 5, 100, 10000,  0,    0,    10, 1, 0},
    {192, 0, 5, 100, 10000,  0,    0,    20, 1, 0},
    {104, 0, 5, 550, 10000,  400,  2000, 0,  0, 0},
    {105, 0, 5, 500, 10000,  250,  100,  0,  0, 0},
    {106, 0, 6, 100, 10000,  0,    0,    0,  0, 0},
    {113, 0, 4, 300, 10000,  400,  1000, 0,  0, 1},
    {114, 0, 4, 350, 20000,  500,  1500, 0,  0, 1},
    {115, 0, 4, 420, 40000,  1000, 2000, 0,  0, 1}, // 30
    {116, 0, 4, 500, 60000,  1200, 2500, 0,  0, 1},
    {117, 0, 3, 300, 40000,  0,    1000, 0,  0, 1},
    {118, 0, 3, 350, 60000,  0,    1500, 0,  0, 1},
    {119, 0, 3, 420, 80000,  0,    2000, 0,  0, 1},
    {120, 0, 3, 500, 110000, 0,    2500, 0,  0, 1},
    {121, 0, 4, 350, 10000,  350,  200,  0,  0, 1},
    {122, 0, 4, 450, 20000,  750,  300,  0,  0, 1},
    {123, 0, 4, 500, 30000,  1200, 400,  0,  0, 1},
    {192, 0, 6, 100, 10000,  0,    0,    0,  0, 0},
    {192, 0, 3, 100, 10000,  0,    0,    0,  0, 0}, // 40
    {124, 0, 6, 300, 50000,  400,  100,  0,  0, 1},
    {125, 0, 6, 350, 10000,  300,  200,  0,  0, 1},
    {126, 0, 3, 150, 5000,   1000, 10,   0,  0, 1},
    {192, 0, 2, 100, 10000,  0,    0,    0,  0, 0},
    {192, 0, 2, 100, 10000,  0,    0,    0,  0, 0},
    {192, 0, 2, 100, 10000,  0,    0,    0,  0, 0},
    {192, 0, 2, 100, 10000,  0,    0,    0,  0, 0},
    {129, 0, 6, 600, 10000,  100,  5000, 0,  0, 0},
    {130, 0, 6, 600, 10000,  100,  3000, 0,  0, 0},
    {131, 0, 6, 300, 10000,  700,  2000, 0,  0, 0}, // 50
    {192, 0, 3, 100, 10000,  0,    0,    0,  0, 0},
    {132, 2, 0, 150, 10000,  0,    300,  6,  1, 0},
    {133, 2, 0, 150, 10000,  0,    400,  10, 1, 0},
    {134, 2, 0, 220, 10000,  0,    500,  15, 1, 0},
    {135, 2, 0, 220, 10000,  0,    600,  20, 1, 0},
};
// clang-format on

bool is_real_building_kind(int kind)
{
    // The range is tested first because kind indexes the table. Kind 0 and the entries on the
    // spare row are refused, so callers may pass a raw value.
    return kind >= 1 && kind <= BUILDING_KINDS && BuildingType[kind].bTypeRow != SPARE_TYPE_ROW;
}

// Relies on guns, fortresses and shields having consecutive rows in ascending strength: row 115
// gives guns[2] = 300. Any other row, such as that of a bunker or a bank, has no defence strength
// and gives 0.
int type_row_defence(int row)
{
    static const int guns[] = {60, 150, 300, 600};
    static const int fortresses[] = {3, 6, 10, 15};
    static const int shields[] = {6, 7, 8};
    if (row >= 113 && row <= 116) return guns[row - 113];
    if (row >= 117 && row <= 120) return fortresses[row - 117];
    if (row >= 121 && row <= 123) return shields[row - 121];
    return 0;
}

// Indexed by type row from 1; filled by compute_type_row_strengths.
int32_t TypeRowStrength[193] = {};

// Reverse of bTypeRow. The spare row is shared by several entries and belongs to no real kind, so
// it gives 0 like an unknown row.
int building_kind_of_row(int row)
{
    for (int k = 1; k <= BUILDING_KINDS; ++k)
        if (is_real_building_kind(k) && BuildingType[k].bTypeRow == row) return k;
    return 0;
}

// Strength is the root of attack × hit points, cut to a whole number. Row 113 has 60 × 10000 =
// 600000, which gives 774. The hit points and attacks of the type rows must be in place before
// this runs.
void compute_type_row_strengths()
{
    for (int row = 1; row <= INVENTIONS; ++row) {
        double hp = Talalmanyok[row].hit_points;
        double attack = unit_attack(row);
        // A building row fights with its defence strength and its kind's hit points.
        for (int k = 1; k <= BUILDING_KINDS; ++k)
            if (BuildingType[k].bTypeRow == row && row != SPARE_TYPE_ROW) {
                // Replaces the values read above, so for buildings the kind table decides. A
                // building without defence strength gets attack 0 and with it strength 0.
                hp = BuildingType[k].bHitPoints;
                attack = type_row_defence(row);
            }
        TypeRowStrength[row] = static_cast<int32_t>(std::sqrt(attack * hp));
    }
}

void building_combat_values(int kind, int* attack, int* hit_points)
{
    *attack = 0;
    *hit_points = 0;
    // Both results are already 0 here, so a bad kind reads as a building with neither attack nor
    // hit points.
    if (kind < 1 || kind > BUILDING_KINDS) return;
    *attack = type_row_defence(BuildingType[kind].bTypeRow);
    *hit_points = BuildingType[kind].bHitPoints;
}

// Sizes tell the index: 201 for planets, 19 for all empires, 9 for player empires. The saved-game
// functions below write whole arrays, so a changed size also changes the saved layout.
int32_t PlanetDefence[201] = {};
int32_t PlanetGunPower[201] = {};
int32_t PlanetFortressPower[201] = {};
int32_t PlanetRepairRate[201] = {};
int32_t EmpireResearchCentres[19][4] = {};
int32_t spy_capacity[9] = {};
int32_t EmpireSpyCentres[9] = {};
int32_t EmpirePlanetSpyCentres[9][201] = {};
int32_t EmpireTradePorts[9] = {};
int32_t PlanetUnrest[201] = {};
int32_t PlanetTargetMoral[201] = {};
int32_t EmpireMonthGdp[19] = {};
int32_t EmpireMonthTax[19] = {};
int32_t EmpireTaxThisYear[19] = {};
int32_t EmpireTaxLastYear[19] = {};
int32_t EmpireOtherIncomeLastYear[19] = {};
int32_t MoralPenalty = 0;
int32_t MoralPenaltyStep = 0;
int32_t EmpirePlanetsConquered[19] = {};
int32_t ColonyViewPlanet[19] = {};

// Brings the tables to their state for a new game. Most go to 0, but repair rate, spy capacity and
// spy centres start at 1 and ColonyViewPlanet at -1, so a plain clear would not do. The Previous
// tables are reset alongside the current ones because autobuild_proposal reads them.
void reset_colony_statistics()
{
    std::memset(PlanetDefence, 0, sizeof PlanetDefence);
    std::memset(PlanetGunPower, 0, sizeof PlanetGunPower);
    std::memset(PlanetFortressPower, 0, sizeof PlanetFortressPower);
    for (int32_t& r : PlanetRepairRate) r = 1;
    std::memset(EmpireResearchCentres, 0, sizeof EmpireResearchCentres);
    for (int32_t& s : spy_capacity) s = 1;
    for (int32_t& s : EmpireSpyCentres) s = 1;
    std::memset(EmpirePlanetSpyCentres, 0, sizeof EmpirePlanetSpyCentres);
    std::memset(EmpireTradePorts, 0, sizeof EmpireTradePorts);
    std::memset(PlanetUnrest, 0, sizeof PlanetUnrest);
    std::memset(PlanetTargetMoral, 0, sizeof PlanetTargetMoral);
    std::memset(EmpireMonthGdp, 0, sizeof EmpireMonthGdp);
    std::memset(EmpireMonthTax, 0, sizeof EmpireMonthTax);
    std::memset(EmpireTaxThisYear, 0, sizeof EmpireTaxThisYear);
    std::memset(EmpireTaxLastYear, 0, sizeof EmpireTaxLastYear);
    std::memset(EmpireOtherIncomeThisYear, 0, sizeof EmpireOtherIncomeThisYear);
    std::memset(EmpireOtherIncomeLastYear, 0, sizeof EmpireOtherIncomeLastYear);
    MoralPenalty = MoralPenaltyStep = 0;
    std::memset(EmpirePlanetsConquered, 0, sizeof EmpirePlanetsConquered);
    for (int32_t& v : ColonyViewPlanet) v = -1;
    std::memset(PreviousResearchCentres, 0, sizeof PreviousResearchCentres);
    for (int32_t& s : PreviousSpyCentres) s = 1;
    std::memset(PreviousTradePorts, 0, sizeof PreviousTradePorts);
}

// Rebuilds the counts from the building lists instead of adjusting them. None of the saved-game
// blocks below carries this table, but it can be derived again from the buildings at any time.
void recount_trade_ports()
{
    std::memset(EmpireTradePorts, 0, sizeof EmpireTradePorts);
    // The second bound keeps the index inside the planet tables whatever HanyBolygo says.
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        int o = Bolygok[p].pTulaj;
        // The count table has room for player empires only, and a planet may have no building
        // list.
        if (o < 1 || o > MAX_PLAYER_EMPIRES || !Buildings[p]) continue;
        // Entries are numbered from 1. The comparison adds 1 or 0, and a port counts whether it
        // works or not.
        for (int i = 1; i <= BuildingCount[p]; ++i) EmpireTradePorts[o] += Buildings[p][i].eTipus == 50;
    }
}

// ---- saved-game blocks ----------------------------------------------------------------------

namespace {

// Tables of one group go through the stream together: read into copies, checked, then
// committed, so a bad stream leaves the game's tables as they were.
template <size_t N>
bool pass_table(int32_t (&live)[N], int32_t (&copy)[N], int mode)
{
    // When loading, copy holds nothing of use until serialise_block has filled it.
    if (mode != LOAD_MODE) std::memcpy(copy, live, sizeof copy);
    return serialise_block(copy, static_cast<int>(sizeof copy), mode);
}

template <size_t N>
bool all_within(const int32_t (&t)[N], size_t first, int32_t lo, int32_t hi, const char* what)
{
    // Starting at first lets a caller leave the unused index 0 out of the check.
    for (size_t i = first; i < N; ++i)
        if (t[i] < lo || t[i] > hi) {
            // Reports the first value out of range through fail_stream; the caller then returns
            // before anything is committed.
            fail_stream("%s %d of %zu outside %d..%d", what, t[i], i, lo, hi);
            return false;
        }
    return true;
}

// Upper limit for counts with no natural maximum; in practice it mostly rejects negative values.
constexpr int32_t BIG = 2000000000;

} // namespace

bool serialise_colony_empire_tables(int mode)
{
    // The order of this array is the order of the blocks in the saved game, so it must not be
    // rearranged.
    int32_t* live[6] = {
        EmpireMonthGdp,           EmpireMonthTax, EmpireTaxThisYear, EmpireTaxLastYear, EmpireOtherIncomeThisYear,
        EmpireOtherIncomeLastYear};
    int32_t copy[6][19];
    for (int t = 0; t < 6; ++t) {
        if (mode != LOAD_MODE) std::memcpy(copy[t], live[t], sizeof copy[t]);
        if (!serialise_block(copy[t], static_cast<int>(sizeof copy[t]), mode)) return false;
    }
    if (mode != LOAD_MODE) return true;
    // Reached only after all six blocks have been read. The values themselves are not checked:
    // income and tax may hold any number.
    for (int t = 0; t < 6; ++t) std::memcpy(live[t], copy[t], sizeof copy[t]);
    return true;
}

bool serialise_colony_spy_tables(int mode)
{
    int32_t capacity[9], centres[9], hired[9], per_planet[9][201];
    // The blocks follow each other as capacity, centres, hired spies and centres per planet;
    // saving and loading share this one order.
    if (!pass_table(spy_capacity, capacity, mode) || !pass_table(EmpireSpyCentres, centres, mode) ||
        !pass_table(hired_spy_count, hired, mode))
        return false;
    if (mode != LOAD_MODE) std::memcpy(per_planet, EmpirePlanetSpyCentres, sizeof per_planet);
    if (!serialise_block(per_planet, static_cast<int>(sizeof per_planet), mode)) return false;
    if (mode != LOAD_MODE) return true;
    // All four blocks have been read by now, and nothing is copied until the last check has
    // passed, so the tables cannot end up half old and half new. Capacity and hired spies may each
    // be 0 to 12.
    if (!all_within(capacity, 1, 0, 12, "spy capacity") || !all_within(centres, 1, 0, BIG, "spy centres") ||
        !all_within(hired, 1, 0, 12, "hired spies"))
        return false;
    // Here index 0 is checked too, for empires and for planets.
    for (auto& row : per_planet)
        if (!all_within(row, 0, 0, BIG, "planet spy centres")) return false;
    std::memcpy(spy_capacity, capacity, sizeof capacity);
    std::memcpy(EmpireSpyCentres, centres, sizeof centres);
    std::memcpy(hired_spy_count, hired, sizeof hired);
    std::memcpy(EmpirePlanetSpyCentres, per_planet, sizeof per_planet);
    return true;
}

bool serialise_colony_planet_tables(int mode, int version)
{
    // Positions matter: index 4 is the unrest that old versions lack, 0 to 3 share one range
    // check, and 5 is the target morale.
    int32_t* live[6] = {PlanetDefence,    PlanetGunPower, PlanetFortressPower,
                        PlanetRepairRate, PlanetUnrest,   PlanetTargetMoral};
    // Static, so the 6 × 201 values stay off the stack; calls must not overlap.
    static int32_t copy[6][201];
    for (int t = 0; t < 6; ++t) {
        // Copied when loading as well, unlike in the other functions. The skipped unrest block
        // would otherwise leave its copy without the live values, and the commit below would write
        // that back.
        std::memcpy(copy[t], live[t], sizeof copy[t]);
        if (t == 4 && version < 89) continue; // older files have no unrest: it stays as it was
        if (!serialise_block(copy[t], static_cast<int>(sizeof copy[t]), mode)) return false;
    }
    if (mode != LOAD_MODE) return true;
    // Unrest, index 4, is accepted as read; target morale has its own limit of 999.
    for (int t = 0; t < 4; ++t)
        if (!all_within(copy[t], 0, 0, BIG, "planet defence value")) return false;
    if (!all_within(copy[5], 0, 0, 999, "target morale")) return false;
    for (int t = 0; t < 6; ++t) std::memcpy(live[t], copy[t], sizeof copy[t]);
    return true;
}

// The table is stored as one block of 19 × 4 numbers. It is checked row by row on loading, and the
// live table changes only when all rows have passed.
bool serialise_colony_research_centres(int mode)
{
    int32_t copy[19][4];
    if (mode != LOAD_MODE) std::memcpy(copy, EmpireResearchCentres, sizeof copy);
    if (!serialise_block(copy, static_cast<int>(sizeof copy), mode)) return false;
    if (mode != LOAD_MODE) return true;
    for (auto& row : copy)
        if (!all_within(row, 0, 0, BIG, "research centres")) return false;
    std::memcpy(EmpireResearchCentres, copy, sizeof copy);
    return true;
}

// Same pattern for a single table: on saving the function ends after the block is written, on
// loading the copy must pass the check before it replaces the live counts.
bool serialise_colony_conquests(int mode)
{
    int32_t copy[19];
    if (!pass_table(EmpirePlanetsConquered, copy, mode)) return false;
    if (mode != LOAD_MODE) return true;
    if (!all_within(copy, 0, 0, BIG, "planets conquered")) return false;
    std::memcpy(EmpirePlanetsConquered, copy, sizeof copy);
    return true;
}
