// The galaxy tests leave an empty game behind, so that later tests of the binary find the
// tables as a fresh program has them.
#pragma once
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"

#include <cstring>

inline void leave_empty_game()
{
    empty_tick_ring();
    game_running = lockstep_active = 0;
    multiplayer_game = 0;
    reset_fleet_tables();
    reset_unit_tables();
    reset_design_tables();
    reset_building_tables();
    std::memset(Bolygok, 0, sizeof Bolygok);
    HanyBolygo = HanyBolygo2 = 50;
}
