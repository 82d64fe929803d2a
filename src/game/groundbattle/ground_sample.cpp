// The invasion that the sample folder's ground battle save, its end-to-end run and the headless
// invasion tests share, so that they fight the same battle.
#include "groundbattle/grwar.h"

#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/commands.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/units.h"

#include <cstdio>
#include <initializer_list>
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

namespace {

// A design of the local empire as its designer stores one: the hull, one part in each slot.
int sample_design(const char* name, int hull, std::initializer_list<int> parts)
{
    const int d = new_design(EN, 0);
    TervTipus* t = design_record(EN, d);
    if (!t) return 0;
    std::snprintf(t->tNev, sizeof t->tNev, "%s", name);
    t->tAlap = hull;
    int k = 1;
    for (int p : parts) {
        t->tPodTalalmany[k] = static_cast<uint8_t>(p);
        t->tPodDarab[k++] = 1;
    }
    update_design_stats(EN, d, false, true);
    return d;
}

} // namespace

bool arm_sample_invasion(const SampleInvasion& s)
{
    // The mine layer's hull brings its mine storage; the hover hull carries the fighters.
    for (int invention : {149, 147, 155, 156}) invention_developed(EN, invention);
    const int layer = sample_design("Minelayer", 23, {170, 155});
    const int carrier = sample_design("Air Support", 21, {156});
    if (!layer || !carrier) return false;
    TankNew(s.fleet, layer, 1);
    TankNew(s.fleet, carrier, 1);
    invention_developed(s.defender, BuildingType[SAMPLE_TOWER].bTypeRow);
    return build_on_planet_checked(s.target, SAMPLE_TOWER, true, 0) > 0;
}

std::string sample_invasion_order(const SampleInvasion& s, int tick)
{
    return std::to_string(tick) + " " + std::to_string(CMD_MOVE_FLEET) + " " + std::to_string(EN) + " " +
           std::to_string(s.fleet) + " " + std::to_string(MOVE_ATTACK) + " " + std::to_string(TARGET_PLANET) +
           " f:" + std::to_string(s.target) + " f:0\n";
}
