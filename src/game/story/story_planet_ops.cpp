// What stories do to planets beyond their identifiers: info texts, flags, colonies, buildings
// placed from the story data or by population and power, moving a planet, morale and an
// aggressive production line.
#include "story/story_world.h"
#include "story/story.h"

#include "colony/colony.h"
#include "empire/diplomac.h"
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/detmath.h"
#include "gamestate/empires.h"
#include "gamestate/galaxy.h"
#include "gamestate/infos.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/lockstep.h"
#include "base/routines.h"
#include "base/strtab.h"

// Applies story effects to planets, mostly by writing straight into Bolygok or by adding buildings
// through build_on_planet_checked. Functions given a story identifier first turn it into a planet
// number, while the others take the number directly; either way story_planet_ok guards the index
// before it is used. Some report a failed lookup through StoryErrorFlag, which they also clear on
// success, so a caller must read it before the next such call. Random choices draw from stream 5,
// so adding, dropping or reordering a draw shifts later results.
void add_planet_info_string(int32_t planet_id, int story)
{
    int p = story_raw_or_story_planet(planet_id);
    if (!story_planet_ok(p)) {
        StoryErrorFlag = 1;
        return;
    }
    reveal_planet_to_all(-p);
    StoryErrorFlag = 0;
    const int local = story_empire(), owner = Bolygok[p].pTulaj;
    if (story_empire_ok(local) && owner != 0 && owner != local && owner <= 18 && !BirodalomIsmeri[local][owner]) {
        // The contact list is the machine's own player's.
        if (local == EN) get_or_add_contact(owner, 1);
        BirodalomIsmeri[local][owner] = 1;
    }
    // Raised only from zero or below, so a higher discovery level is kept.
    if (story_empire_ok(local) && Bolygok[p].pFelderites[local] <= 0) Bolygok[p].pFelderites[local] = 1;
    // The text's id is the negated planet identifier: 1651 looks up -1651. A raw planet number of
    // zero or less has no such text.
    if (planet_id > 0) {
        if (info_string_index(-planet_id))
            BolygoInfoAdd(p, -planet_id, false);
        else
            log_print(5, "InfoString identifier missing: %d", -planet_id);
    }
    if (story == -1) story = planet_id / 10;
    // Planet and identifier share one integer, the planet above the low 16 bits: planet 3 with
    // 1651 gives 196608 + 1651 = 198259. With story -1 the number comes from the identifier, 1651
    // / 10 = 165; story 0 records nothing.
    if (story != 0) add_ozonviz(2, p * 65536 + (planet_id & 0xffff), story);
}

void add_planet_info_by_id(int32_t planet_id, int info, int story)
{
    if (story == -1) story = CurrentStory;
    int p = story_raw_or_story_planet(planet_id);
    if (!story_planet_ok(p)) {
        StoryErrorFlag = 1;
        return;
    }
    StoryErrorFlag = 0;
    // A missing text is only logged and the info is still attached, whereas add_planet_info_string
    // skips it.
    if (!info_string_index(info)) log_print(5, "InfoString identifier missing: %d", info);
    BolygoInfoAdd(p, info, false);
    if (story != 0) add_ozonviz(6, p * 65536 + (info & 0xffff), story);
}

namespace {

// The member pointer selects which byte is written, so the flag setters share one lookup and error
// path. The value keeps only its low 8 bits, and the search result is returned even on failure.
int set_planet_byte(int32_t planet_id, uint8_t BolygoTipus::*field, int value)
{
    int p = st_bSearch(planet_id, 0);
    StoryErrorFlag = story_planet_ok(p) ? 0 : 1;
    if (!StoryErrorFlag) Bolygok[p].*field = static_cast<uint8_t>(value);
    return p;
}

bool developed(int empire, int invention)
{
    return story_empire_ok(empire) && invention >= 1 && invention <= INVENTIONS &&
           Talalmanyok[invention].rProjectAllapot[empire] == STATE_DEVELOPED;
}

// A building kind is unlocked by the invention of its type row.
bool unlocked(int empire, int kind) { return developed(empire, BuildingType[kind].bTypeRow); }

// A kind from lo to hi among the unlocked ones by weight kind - base, `fallback` when none is.
int weighted_unlocked_kind(int empire, int lo, int hi, int base, int fallback)
{
    // One pass with a running total. For kinds 10 to 13 and base 9 the weights are 1, 2, 3, 4;
    // with all unlocked, 13 replaces the earlier choice with chance 4/10. The first unlocked kind
    // is always taken, since its weight equals the total. Base must stay below lo to keep weights
    // positive.
    int total = 0, choice = fallback;
    for (int t = lo; t <= hi; ++t) {
        if (!unlocked(empire, t)) continue;
        total += t - base;
        if (t - base >= random_range(5, 1, total)) choice = t;
    }
    return choice;
}

} // namespace

int set_planet_report_on_discovery(int32_t planet_id, int value)
{
    return set_planet_byte(planet_id, &BolygoTipus::pKellSzolniFelfedezeskor, value);
}

int set_planet_friendly(int32_t planet_id, int value)
{
    return set_planet_byte(planet_id, &BolygoTipus::pBarat, value);
}

void give_planet_colony(int planet, int empire, int race)
{
    if (!story_planet_ok(planet) || !story_empire_ok(empire) || Bolygok[planet].pTulaj == empire) return;
    // Race 0: the empire's own race (an empire number is no race).
    found_colony_with_buildings(planet, empire, race ? race : PlayerFaj[empire], false, false, 0, 0);
}

void place_story_buildings(int32_t planet_id)
{
    int p = st_bSearch(planet_id, 0);
    if (!story_planet_ok(p)) return;
    int population = 3000;
    for (int i = 0; i < StoryBuildingDataMut; ++i) {
        const StoryBuildingEntry& e = StoryBuildingData[i];
        // Condition 0 places the building unconditionally; otherwise that story must be active.
        if (e.planet_id != planet_id || (e.condition != 0 && !is_story_active(e.condition, false))) continue;
        if (!is_real_building_kind(e.type)) continue;
        build_on_planet_checked(p, e.type, true, e.damage);
        population += BuildingType[e.type].bWorkers;
    }
    // Replaces the old population: with 500 workers in total the result lies between 3300 and
    // 4800.
    Bolygok[p].pLakossag = population + RANDOM_RANGE_LOGGED(5, -200, 1300);
}

void build_colony_by_population(int planet)
{
    if (!story_planet_ok(planet)) return;
    // Each group is filled until its capacity reaches P, counting what already stands. With P =
    // 20000 and only kind 2 available, the first loop covers 5000, 12000, 19000, then 26000, so it
    // places three.
    const int P = Bolygok[planet].pLakossag, o = Bolygok[planet].pTulaj;
    int N[15] = {};
    for (int b = 1; b <= BuildingCount[planet] && Buildings[planet]; ++b)
        if (Buildings[planet][b].eTipus >= 1 && Buildings[planet][b].eTipus <= 14) ++N[Buildings[planet][b].eTipus];
    // The tally grows whatever the builder does, which is what lets the loops below end.
    auto place = [&](int kind) {
        build_on_planet_checked(planet, kind, true, 0);
        ++N[kind];
    };
    while (7000 * N[2] + 12000 * N[3] + 5000 < P) place(developed(o, 83) ? RANDOM_RANGE_LOGGED(5, 2, 3) : 2);
    while (9000 * N[4] + 18000 * N[5] + 5000 < P) place(developed(o, 85) ? RANDOM_RANGE_LOGGED(5, 4, 5) : 4);
    while (7500 * N[6] + 7500 < P) place(6);
    while (10000 * N[7] + 10000 < P) place(7);
    if (P > 20000 && N[8] == 0) place(8);
    if (developed(o, 93))
        while (30000 * N[13] + 25000 < P) place(13);
    // Runs after the kind 13 loop because those buildings count here too: at P = 60000 two of them
    // give 63000, so nothing more is added.
    while (4000 * N[10] + 8000 * N[11] + 14000 * N[12] + 30000 * N[13] + 3000 < P)
        place(weighted_unlocked_kind(o, 10, 13, 9, 10));
}

void balance_story_planet_buildings(int planet)
{
    if (!story_planet_ok(planet)) return;
    int balance = 0;
    for (int b = 1; b <= BuildingCount[planet] && Buildings[planet]; ++b) {
        int t = Buildings[planet][b].eTipus;
        if (t < 1 || t > BUILDING_KINDS) continue;
        // Kinds 1 and 52 to 55 supply energy, the rest consume it.
        balance += t == 1 || (t >= 52 && t <= 55) ? 100 * BuildingType[t].bOutput : -BuildingType[t].bEnergy;
    }
    // Ends only because each added producer raises the balance, so kinds 52 to 55 need a positive
    // bOutput.
    while (balance < 0) {
        int t = weighted_unlocked_kind(Bolygok[planet].pTulaj, 52, 55, 51, 52);
        build_on_planet_checked(planet, t, true, 0);
        balance += 100 * BuildingType[t].bOutput;
    }
}

void build_random_military_buildings(int planet)
{
    if (!story_planet_ok(planet)) return;
    const int owner = Bolygok[planet].pTulaj;
    for (int n = RANDOM_RANGE_LOGGED(5, 1, 4); n > 0; --n)
        build_on_planet_checked(planet, weighted_unlocked_kind(owner, 28, 35, 27, 28), true, 0);
    // Must follow the placement, so the new buildings' consumption is counted.
    balance_story_planet_buildings(planet);
}

bool place_planet_near_own_territory(int planet, int distance)
{
    if (!story_planet_ok(planet)) return false;
    if (distance == 0) distance = 40;
    for (int attempt = 0; attempt < 999; ++attempt) {
        int q = st_bSearch(-story_empire(), 1);
        if (!story_planet_ok(q)) return false;
        float R = story_planet_radar_distance(q);
        // The ring starts beyond the radar distance: R = 100 and distance 40 give 128 to 160.
        int r = RANDOM_RANGE_LOGGED(5, static_cast<int>(R + 0.7f * static_cast<float>(distance)),
                                    static_cast<int>(R + 1.5f * static_cast<float>(distance)));
        double a = RANDOM_RANGE_LOGGED(5, 1, 360) * 3.141592 / 180;
        float x = static_cast<float>(Bolygok[q].px + det_cos(a) * r);
        float y = static_cast<float>(Bolygok[q].py + det_sin(a) * r);
        bool clear = true;
        for (int k = 1; k <= HanyBolygo && clear; ++k) {
            int dx = static_cast<int>(Bolygok[k].px - x), dy = static_cast<int>(Bolygok[k].py - y);
            // 400 is 20 squared, the minimum spacing. The planet being moved is tested too, so its
            // present position also blocks nearby points.
            clear = dx * dx + dy * dy >= 400;
        }
        if (!clear || is_point_in_own_radar_range(static_cast<int>(x), static_cast<int>(y), 3)) continue;
        Bolygok[planet].px = x;
        Bolygok[planet].py = y;
        return true;
    }
    story_log("Unable to set b. coord");
    return false;
}

void raise_planet_morale(int planet, int n)
{
    if (!story_planet_ok(planet)) return;
    // The counter runs downwards for better morale: n = 20 subtracts 200, while story 174 passes
    // -4 and adds 40.
    Bolygok[planet].pMoralCSokkentoBarkacs -= 10 * n;
    Bolygok[planet].pMoralCSokkentoBarkacsSebesseg = 6;
}

void raise_global_morale(int n)
{
    MoralPenalty -= 10 * n;
    MoralPenaltyStep = 6;
}

void set_aggressive_production(int32_t planet_id)
{
    int p = story_raw_or_story_planet(planet_id);
    if (!story_planet_ok(p)) {
        story_operation_failed("b");
        return;
    }
    BolygoGyartasTipus& g = Bolygok[p].gyartas;
    const int16_t design[4] = {2, 2, 3, 0};
    const int count[4] = {RANDOM_RANGE_LOGGED(5, 2, 6), 3, 1, 0};
    const uint8_t repeat[4] = {0, 1, 1, 0};
    for (int k = 0; k < 4; ++k) {
        g.terv[0][k] = design[k];
        g.mennyiseg[0][k] = static_cast<uint8_t>(count[k]);
        g.ismetles[0][k] = repeat[k];
    }
    // The build time comes from design 2 because that is what the first slot holds; without a
    // record it is 0.
    const TervTipus* d = design_record(Bolygok[p].pTulaj, 2);
    g.ido[0] = d ? d->tGyartasIdo : 0;
    g.kesz[0] = 0;
    story_log("Set agressziv gyartas: %d (=%d)", planet_id, p);
}

// An unresolved planet also counts as not producing. After set_aggressive_production the first
// slot holds design 2, so the answer is false.
bool story_planet_not_producing(int32_t planet_id)
{
    int p = st_bSearch(planet_id, 0);
    return !story_planet_ok(p) || Bolygok[p].gyartas.terv[0][0] == 0;
}
