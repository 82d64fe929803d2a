// Story-world operations that only the random stories use, and the meteor's two blows.
#include "story/story_random.h"
#include "story/story.h"
#include "story/story_world.h"

#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/infos.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/units.h"
#include "base/routines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

bool planet_ok(int p) { return p >= 1 && p <= HanyBolygo; }

// Design numbers are looked up per owner, so one means nothing without the fleet it belongs to.
const TervTipus* entry_design(int fleet, int design) { return design_record(Flottak[fleet].fTulaj, design); }

// A design without a record counts as strength 0 instead of failing, so callers need no null
// check.
int design_strength(int fleet, int design)
{
    const TervTipus* d = entry_design(fleet, design);
    return d ? d->tEro : 0;
}

} // namespace

// Weighted pick in one pass: an accepted offer replaces the caller's earlier choice, so the last
// acceptance wins. Weights 1, 1 and 2 are accepted with chances 1/1, 1/2 and 2/4, which leaves the
// candidates final shares of 1/4, 1/4 and 1/2.
bool StoryRandomPicker::offer(int weight)
{
    ++count;
    total += weight;
    return weight >= random_range(stream, 1, total);
}

// The info is not added twice, but the flag is set either way. A planet number out of range
// changes neither.
void mark_planet_virus(int planet)
{
    if (!planet_ok(planet)) return;
    if (!planet_has_info(planet, VIRUS_INFO)) BolygoInfoAdd(planet, VIRUS_INFO, true);
    StoryAdat.VanVirus = 1;
}

// ---- the meteor -------------------------------------------------------------------------------

int meteor_hit_fleet(int fleet, int s, int* ships, int* fighters)
{
    *ships = *fighters = 0;
    // The result is what remains of the meteor: unchanged for a fleet not in use, possibly zero or
    // below after single hits.
    if (!fleet_in_use(fleet)) return s;
    const int w = Flottak[fleet].fAttack;
    if (w < s) {
        // Weaker than what is left of the meteor: gone whole.
        s -= w;
        story_log("Destoryed fleet: ero:%d, maradek: %d", w, s);
        // Both counts stay 0 on this path; they cover only units removed one by one below.
        remove_fleet_units(fleet);
        return s;
    }
    while (s > 0) {
        StoryRandomPicker picker(5);
        int pick = 0;
        bool fighter = false;
        for (int i = 1; i <= ShipCount; ++i) {
            const ShipEntry& e = ShipList[i];
            if (e.design == ENTRY_FREE || e.fleet != fleet) continue;
            // Ships with strength weigh 1 each, however strong. A strengthless ship gets that
            // weight only while nothing is picked, so a fleet of such ships still yields a target.
            if (picker.offer(design_strength(fleet, e.design) != 0 || pick == 0 ? 1 : 0)) pick = i;
        }
        for (int i = 1; i <= TankokCount; ++i) {
            const UnitEntry& u = Tankok[i];
            if (u.kTerv == ENTRY_FREE || u.place != fleet) continue;
            const TervTipus* d = entry_design(fleet, u.kTerv);
            if (d && d->tTipus == 2) continue;
            // Fighters continue the ships' running total but weigh their strength: after three
            // ships of weight 1, a fighter of strength 5 wins on 5 of 8 rolls. The test of pick
            // lets a strengthless fighter be taken when nothing else was.
            if (picker.offer(d ? d->tEro : 0) || pick == 0) pick = i, fighter = true;
        }
        if (pick == 0) break;
        if (fighter) {
            const int design = Tankok[pick].kTerv, w1 = design_strength(fleet, design);
            s -= w1;
            story_log("Found fighter, ero: %d, maradek: %d", w1, s);
            TankDelete(fleet, design, 1);
            ++*fighters;
        } else {
            const int w1 = design_strength(fleet, ShipList[pick].design);
            s -= w1;
            story_log("Found ship, ero: %d, maradek: %d", w1, s);
            // The ship that takes the last of the meteor with much to spare survives.
            if (s < -(w1 / 2)) break;
            // With strength 100, a meteor of 30 drops to -70, past -50, and the ship is spared and
            // not counted; a meteor of 60 drops to -40 and the ship is lost.
            remove_ship_entry(pick);
            ++*ships;
        }
        // Removing the last unit can end the fleet, and then there is nothing left to pick from.
        if (!fleet_in_use(fleet)) break;
    }
    return s;
}

int meteor_planet_defence(int planet)
{
    return 2 * count_planet_objects(planet, 28, true) + 3 * count_planet_objects(planet, 29, true) +
           4 * count_planet_objects(planet, 30, true) + 5 * count_planet_objects(planet, 31, true);
}

MeteorImpact meteor_strike_planet(int planet, int s)
{
    MeteorImpact r{};
    if (!planet_ok(planet)) return r;
    r.defence = meteor_planet_defence(planet);
    if (r.defence >= s) return r;
    // Strength 300 against defence 100 gives 50 percent. An excess below 4 truncates to 0, which
    // no roll from 1 to 100 can meet.
    r.damage_percent = (s - r.defence) * 100 / 400;
    for (int i = 1; Buildings[planet] && i <= BuildingCount[planet]; ++i) {
        SurfaceBuilding& b = Buildings[planet][i];
        if (b.eEpIdo != 0 || b.eTipus == 0) continue;
        // Type 1 skips the destruction roll, so it can be damaged but not removed here.
        if (b.eTipus != 1) {
            if (r.damage_percent >= RANDOM_RANGE_LOGGED(5, 1, 100)) {
                remove_planet_object(planet, i);
                ++r.destroyed;
                continue;
            }
        }
        // A second, independent roll for what still stands: at 50 percent, about half are
        // destroyed, a quarter reach the damage step and a quarter are untouched.
        if (r.damage_percent < RANDOM_RANGE_LOGGED(5, 1, 100)) continue;
        const int hp = BuildingType[b.eTipus].bHitPoints;
        if (hp * RANDOM_RANGE_LOGGED(5, 5, 95) / 100 >= b.eDamage) b.eDamage = hp * RANDOM_RANGE_LOGGED(5, 5, 95) / 100;
        ++r.damaged;
    }
    int32_t& people = Bolygok[planet].pLakossag;
    // The product is taken in 64 bits because 50 percent of 60 million people passes through 3
    // billion, too large for 32.
    r.population_lost = static_cast<int>(static_cast<int64_t>(r.damage_percent) * people / 100);
    people -= r.population_lost;
    return r;
}

int join_nearby_player_fleets(int fleet)
{
    const int x = static_cast<int>(Flottak[fleet].fX), y = static_cast<int>(Flottak[fleet].fY);
    int joined = 0;
    for (int g = 1; g <= FleetCount; ++g) {
        if (!fleet_in_use(g) || Flottak[g].fTulaj != story_empire()) continue;
        const int dx = x - static_cast<int>(Flottak[g].fX), dy = y - static_cast<int>(Flottak[g].fY);
        // The root is truncated before the comparison: offsets 7 and 7 give 9 and join, 6 and 8
        // give exactly 10 and do not.
        if (static_cast<int>(std::sqrt(static_cast<float>(dx * dx + dy * dy))) >= 10) continue;
        add_fleet_to_space_war(g);
        story_log("adding fleet to spwar!");
        ++joined;
    }
    return joined;
}
