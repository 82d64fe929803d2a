// A full game built through the tables' own operations, for the save tests and the
// save benchmark: planets with owners and buildings, fleets with ships, units, designs.
#pragma once
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"

#include <cstdio>
#include <cstring>

// The values come from the loop indexes alone, so the same two counts describe the same game on
// each call. Planets are written before the buildings and units that depend on their owners, and
// the counts must fit the tables, as nothing here clips them.
inline void build_full_game(int planets, int fleets)
{
    reset_fleet_tables();
    reset_unit_tables();
    reset_design_tables();
    reset_building_tables();
    HanyBolygo = HanyBolygo2 = 0;
    for (int p = 1; p <= planets; ++p) {
        BolygoTipus& b = Bolygok[p];
        std::memset(&b, 0, sizeof b);
        std::snprintf(b.pNev, sizeof b.pNev, "Planet %d", p);
        b.px = static_cast<float>(p * 37 % 1000);
        b.py = static_cast<float>(p * 91 % 1000);
        // Gives 0 to 8. Planets 9, 18 and so on get owner 0 and are passed over by the building
        // and unit loops below.
        b.pTulaj = static_cast<uint8_t>(p % 9);
        b.pFaj = static_cast<uint8_t>(p % 8 + 1);
        b.pFelszin = static_cast<uint8_t>(p % 8 + 1);
        b.pLakossag = p * 1000;
        b.pFelderites[1] = static_cast<int16_t>(p);
        // The count follows the planet just written, and with no planets it stays 0.
        HanyBolygo = HanyBolygo2 = p;
    }
    for (int p = 1; p <= planets; ++p)
        if (Bolygok[p].pTulaj != 0)
            for (int k = 0; k < 8; ++k) build_on_planet(p, 1 + k * 3, true, 10.0f * k, 5.0f * k, 0);
    for (int e = 1; e <= MAX_EMPIRES; ++e)
        for (int d = 0; d < 3; ++d) {
            int n = new_design(e, e);
            std::snprintf(Tervek[e][n].tNev, sizeof Tervek[e][n].tNev, "Design %d", n);
            Tervek[e][n].tTipus = 1;
            Tervek[e][n].tEro = 10 * n;
        }
    for (int f = 1; f <= fleets; ++f) {
        // Owners run from 1 to 8, never 0: fleet 8 goes to owner 1.
        int owner = f % 8 + 1;
        int slot = create_fleet("", owner, 0, static_cast<float>(f % 997), static_cast<float>(f % 463), 1.5f);
        for (int s = 0; s < 3; ++s) add_ship_entry(slot, 1 + s);
    }
    // Ground units stationed on the owned planets.
    for (int p = 1; p <= planets && TankokCount < 400; ++p)
        if (Bolygok[p].pTulaj != 0) Tankok[++TankokCount] = UnitEntry{static_cast<int16_t>(-p), 2, p % 5 + 1};
}
