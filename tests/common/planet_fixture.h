// Ten bare planets of one kind and eight empires, the local one human and the rest computers,
// with the template inventions and no galaxy around them: the set-up the colony and ground
// battle fixtures build on.
#pragma once
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/invention_table.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "story/story.h"

#include <cstring>

namespace ot2test {

inline void set_up_ten_planets()
{
    reset_building_tables();
    reset_fleet_tables();
    reset_unit_tables();
    std::memset(Bolygok, 0, sizeof Bolygok);
    HanyBolygo = HanyBolygo2 = 10;
    for (int p = 1; p <= 10; ++p) {
        Bolygok[p].pFelszin = 1;
        Bolygok[p].pFaj = 9;
        Bolygok[p].px = static_cast<float>(p * 100);
    }
    EN = 1;
    multiplayer_game = 0;
    ProgramPlayers = ProgramPlayers2 = 8;
    for (int e = 0; e <= MAX_EMPIRES; ++e) {
        PlayerKi[e] = e == 1 ? 1 : 2;
        PlayerFaj[e] = 9;
        BirodalomEl[e] = e <= 8;
    }
    std::memcpy(static_cast<void*>(Talalmanyok), TemplateInventions, sizeof Talalmanyok);
    std::memset(&StoryAdat, 0, sizeof StoryAdat);
}

} // namespace ot2test
