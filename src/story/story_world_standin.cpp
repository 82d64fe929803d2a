// Stand-ins for story-world operations another branch builds (claimed there); this file goes
// when that branch is merged.
#include "story/story_random.h"
#include "story/story.h"
#include "story/story_world.h"

#include "gamestate/buildings.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"

#include <algorithm>
#include <cmath>

namespace {

bool planet_ok(int p) { return p >= 1 && p <= HanyBolygo; }

// Story fleet id above 0, a random fleet of the player for 0, a raw index below 0.
int resolve_fleet(int32_t id)
{
    if (id >= 0) return st_fSearch(id, 0);
    return fleet_in_use(-id) ? -id : 0;
}

} // namespace

// The change is added to whatever is already pending: n = -2 raises the first field by 20, n = 2
// lowers it by 20. The step is set to 6 each time, whatever it was before.
void raise_planet_morale(int planet, int n)
{
    if (!planet_ok(planet)) return;
    Bolygok[planet].pMoralCSokkentoBarkacs -= 10 * n;
    Bolygok[planet].pMoralCSokkentoBarkacsSebesseg = 6;
}

// Picks in one pass without counting first. The third match rolls 0 to 2 and replaces the earlier
// choice only on 0, a chance of 1 in 3, which leaves all matches equally likely at the end.
int pick_random_building_on_planet(int planet, int type)
{
    int slot = 0, n = 0;
    const int first = planet ? planet : 1, last = planet ? planet : HanyBolygo;
    if (planet && !planet_ok(planet)) return 0;
    for (int p = first; p <= last; ++p) {
        if (!Buildings[p]) continue;
        for (int i = 1; i <= BuildingCount[p]; ++i) {
            const SurfaceBuilding& b = Buildings[p][i];
            if (b.eTipus == 0 || b.eEpIdo != 0 || (type != 0 && b.eTipus != type)) continue;
            if (RANDOM_RANGE_LOGGED(5, 0, n) == 0) slot = i;
            ++n;
        }
    }
    return slot;
}

// Coordinates are cut to whole numbers before the subtraction and the root is cut again, so
// offsets of 1 and 1 give a distance of 1. Planets the local empire has not seen are passed over.
int fleet_distance_to_empire_planets(int fleet, int empire)
{
    if (empire == -1) empire = story_empire();
    int best = 1000000;
    if (!fleet_in_use(fleet)) return best;
    const int fx = static_cast<int>(Flottak[fleet].fX), fy = static_cast<int>(Flottak[fleet].fY);
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != empire || !planet_known(p)) continue;
        int dx = static_cast<int>(Bolygok[p].px) - fx, dy = static_cast<int>(Bolygok[p].py) - fy;
        best = std::min(best, static_cast<int>(std::sqrt(static_cast<float>(dx * dx + dy * dy))));
    }
    return best;
}

// A positive id names a story fleet and a negative one is a raw fleet index; unlike in
// resolve_fleet, 0 finds nothing. A false result means either moving or not found, and
// StoryErrorFlag tells the two apart.
bool is_fleet_idle(int32_t id)
{
    int f = id > 0 ? st_fSearch(id, 0) : (id < 0 && fleet_in_use(-id) ? -id : 0);
    StoryErrorFlag = f ? 0 : 1;
    return f && Flottak[f].fMozgasTipus == 0;
}

// StoryErrorFlag is written on success too, so it describes the latest operation only and must be
// read before the next one.
void set_fleet_always_visible(int32_t id)
{
    int f = st_fSearch(id, 0);
    StoryErrorFlag = f ? 0 : 1;
    if (f) Flottak[f].flags |= fMindigLathato;
}

// Accepts the id forms of resolve_fleet. The complement is computed as an int, hence the cast back
// to the width of the flags; the other bits stay as they are.
void clear_fleet_always_visible(int32_t id)
{
    int f = resolve_fleet(id);
    StoryErrorFlag = f ? 0 : 1;
    if (f) Flottak[f].flags &= static_cast<uint8_t>(~fMindigLathato);
}

