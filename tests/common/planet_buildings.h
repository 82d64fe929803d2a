// What stands on a planet, counted the way the colony's building rules count it.
#pragma once
#include "colony/colony.h"
#include "gamestate/buildings.h"

namespace ot2test {

// Buildings of kinds lo..hi on planet p, finished or not.
inline int buildings_of_kinds(int p, int lo, int hi)
{
    int n = 0;
    for (int b = 1; Buildings[p] && b <= BuildingCount[p]; ++b)
        n += Buildings[p][b].eTipus >= lo && Buildings[p][b].eTipus <= hi;
    return n;
}

// The power the planet's buildings have to spare: the colony hub and the power plants against
// what every other building uses.
inline int spare_power(int p)
{
    int a = 0;
    for (int b = 1; Buildings[p] && b <= BuildingCount[p]; ++b) {
        const int t = Buildings[p][b].eTipus;
        if (t >= 1 && t <= BUILDING_KINDS)
            a += t == 1 || (t >= 52 && t <= 55) ? 100 * BuildingType[t].bOutput : -BuildingType[t].bEnergy;
    }
    return a;
}

} // namespace ot2test
