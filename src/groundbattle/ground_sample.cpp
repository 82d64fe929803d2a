// The invasion that the sample folder's ground battle save, its end-to-end run and the headless
// invasion tests share, so that they fight the same battle.
#include "groundbattle/grwar.h"

#include "gamestate/commands.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"

#include <string>

bool set_up_sample_invasion(SampleInvasion& out, int garrison, float distance)
{
    out = {};
    for (int f = 1; f <= FleetCount && !out.fleet; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == EN && Flottak[f].fGroundUnits > 0) out.fleet = f;
    for (int p = 1; p <= HanyBolygo && !out.target; ++p)
        if (Bolygok[p].pTulaj != 0 && Bolygok[p].pTulaj != EN) out.target = p;
    if (!out.fleet || !out.target) return false;
    out.defender = Bolygok[out.target].pTulaj;
    if (garrison > 0) TankNew(-out.target, SAMPLE_TANK_DESIGN, garrison);
    Flottak[out.fleet].fX = Bolygok[out.target].px + distance;
    Flottak[out.fleet].fY = Bolygok[out.target].py;
    return true;
}

std::string sample_invasion_order(const SampleInvasion& s, int tick)
{
    return std::to_string(tick) + " " + std::to_string(CMD_MOVE_FLEET) + " " + std::to_string(EN) + " " +
           std::to_string(s.fleet) + " " + std::to_string(MOVE_ATTACK) + " " + std::to_string(TARGET_PLANET) +
           " f:" + std::to_string(s.target) + " f:0\n";
}
