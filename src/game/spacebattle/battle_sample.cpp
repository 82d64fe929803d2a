// The space battle that the sample folder's slot 7, its end-to-end runs and the sample's own
// test share: the local empire's fleet, with chain-lightning ships added, sent against a
// computer planet that has a gun and an armoured gun.
#include "spacebattle/spacewar.h"

#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"

#include <cstdio>
#include <string>

namespace {

// Pod inventions: 17 + weapon type (weapon type 12 is the chain lightning).
constexpr int LIGHTNING_INVENTION = 17 + 12;

// The design of the fleet's first armed ship; 0 when it has none.
int first_warship_design(int fleet)
{
    const int owner = Flottak[fleet].fTulaj;
    for (int i = 1; i <= ShipCount; ++i) {
        const ShipEntry& s = ShipList[i];
        const TervTipus* d = s.fleet == fleet && s.design != ENTRY_FREE ? design_record(owner, s.design) : nullptr;
        if (d && d->tHanyPod > 0 && !d->tUrbazis && !d->tVadasz) return s.design;
    }
    return 0;
}

} // namespace

bool set_up_sample_space_battle(SampleSpaceBattle& out, float distance)
{
    out = {};
    for (int f = 1; f <= FleetCount && !out.fleet; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == EN && first_warship_design(f)) out.fleet = f;
    for (int p = 1; p <= HanyBolygo && !out.target; ++p)
        if (Bolygok[p].pTulaj != 0 && Bolygok[p].pTulaj != EN) out.target = p;
    if (!out.fleet || !out.target) return false;
    out.defender = Bolygok[out.target].pTulaj;

    // The fleet's own hull with a chain lightning beside its weapons.
    out.design = new_design(EN, EN);
    if (!out.design) return false;
    copy_design(EN, first_warship_design(out.fleet), out.design);
    TervTipus& d = Tervek[EN][out.design];
    std::snprintf(d.tNev, sizeof d.tNev, "%s", "Stormcaller");
    d.tStoryId = SAMPLE_GLOW_STORY_ID;
    if (d.tHanyPod >= DESIGN_SLOTS - 1) return false;
    ++d.tHanyPod;
    d.tPodTalalmany[d.tHanyPod] = LIGHTNING_INVENTION;
    d.tPodDarab[d.tHanyPod] = 1;
    for (int i = 0; i < SAMPLE_LIGHTNING_SHIPS; ++i)
        if (!add_ship_entry(out.fleet, out.design)) return false;

    // A gun that fires (and so is revealed), an armoured one behind it in the gun table (free
    // fire takes the last standing gun), both working, and space bases that outlast the
    // lightning's first reload.
    for (int row : {113, 121}) {
        const int b = build_on_planet_checked(out.target, building_kind_of_row(row), true, 0);
        if (!b) return false;
        Buildings[out.target][b].flags |= eAktiv;
    }
    BolygoTipus& p = Bolygok[out.target];
    int base = 0;
    for (int k = 1; k <= DesignCount[out.defender] && !base; ++k)
        if (Tervek[out.defender][k].tTipus == 1 && Tervek[out.defender][k].tUrbazis) base = k;
    if (!base || p.pSpBaseHany < 0 || p.pSpBaseHany > 8 - SAMPLE_BATTLE_BASES) return false;
    for (int k = 0; k < SAMPLE_BATTLE_BASES; ++k) p.pSpBase[++p.pSpBaseHany] = static_cast<int16_t>(base);

    Flottak[out.fleet].fX = p.px + distance;
    Flottak[out.fleet].fY = p.py;
    return true;
}

std::string sample_space_battle_order(const SampleSpaceBattle& s, int tick)
{
    return std::to_string(tick) + " " + std::to_string(CMD_MOVE_FLEET) + " " + std::to_string(EN) + " " +
           std::to_string(s.fleet) + " " + std::to_string(MOVE_ATTACK) + " " + std::to_string(TARGET_PLANET) +
           " f:" + std::to_string(s.target) + " f:0\n";
}
