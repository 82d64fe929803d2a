// The two-machine scenario: what happens in the game that the two machines must agree on.
// A feature that changes the shared game state adds its set-up to set_up_scenario and its
// players' commands to queue_scenario_commands, so that the harness keeps it in step.
#include "two_machines.h"

#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/commands.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "story/story.h"

namespace twomachines {

namespace {

int home_planet(int empire)
{
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == empire) return p;
    return 0;
}

// The empire's fleet in use with the lowest number, after skipping `skip` of them.
int fleet_of(int empire, int skip = 0)
{
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == empire && skip-- == 0) return f;
    return 0;
}

// A planet far from the empire's home, chosen by the day so that the fleets roam.
int roaming_target(int empire, int day)
{
    return 1 + (day * 7 + empire * 13) % HanyBolygo;
}

// The ship design quickest to build (fighters are carried units, not ships).
int first_ship_design(int empire)
{
    int best = 0;
    for (int d = 1; d <= DesignCount[empire]; ++d) {
        const TervTipus* t = design_record(empire, d);
        if (t && t->tTipus == 1 && t->tGyartasIdo > 0 && !t->tUrbazis && !t->tVadasz &&
            (!best || t->tGyartasIdo < design_record(empire, best)->tGyartasIdo))
            best = d;
    }
    return best;
}

void move(int empire, int fleet, int kind, float x, float y = 0)
{
    if (!fleet) return;
    int32_t f = fleet, m = MOVE_GO, k = kind;
    Multi_Send(CMD_MOVE_FLEET, empire, {cmd_field(f), cmd_field(m), cmd_field(k), cmd_field(x), cmd_field(y)});
}

void change_production(int empire, int planet, int32_t mode, int32_t line, int32_t q)
{
    if (!planet) return;
    int32_t p = planet, position = 0, id = Bolygok[planet].gyartas.azonosito[line][0];
    Multi_Send(CMD_PRODUCTION_CHANGE, empire,
               {cmd_field(mode), cmd_field(p), cmd_field(line), cmd_field(position), cmd_field(id), cmd_field(q)});
}

// The first invention the empire may start whose laboratory requirements it meets (or,
// with `labs_met` false, does not meet); 0 none.
int research_choice(int empire, bool labs_met)
{
    for (int n = 1; n <= INVENTIONS; ++n) {
        const InventionRecord& inv = Talalmanyok[n];
        if (inv.rProjectAllapot[empire] != STATE_AVAILABLE) continue;
        bool met = true;
        for (int k = 1; k <= 3; ++k)
            if (inv.lab_levels[k] > 0 && LaborSzint[empire][k] < inv.lab_levels[k]) met = false;
        if (met == labs_met) return n;
    }
    return 0;
}

void start_research(int empire, int32_t invention)
{
    if (invention) Multi_Send(CMD_RESEARCH_START, empire, {cmd_field(invention)});
}

int virus_planet = 0;

} // namespace

void set_up_scenario()
{
    // A wormhole from beside the first player's fleet to beside the second's.
    const FleetRecord& a = Flottak[fleet_of(1)];
    const FleetRecord& b = Flottak[fleet_of(2)];
    create_wormhole(static_cast<int>(a.fX) + 5, static_cast<int>(a.fY), static_cast<int>(b.fX) - 5,
                    static_cast<int>(b.fY));
    // Sensors: the first radar invention, radar on the starting ships and a radar level on
    // the homes, so that fleets and planets see and discover.
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
        invention_developed(e, 33);
        if (TervTipus* d = design_record(e, 43)) d->tRadar = 2;
        if (int home = home_planet(e)) {
            Bolygok[home].pRadarRange = 3;
            // Enough capacity for a ship in about 200 ticks; the colony step gives a home a
            // tenth of its richness through its ship factory, so a rich home keeps it.
            if (int d = first_ship_design(e)) {
                int capacity = design_record(e, d)->tGyartasIdo / 48 + 1;
                Bolygok[home].pTermelesKapacitas0 = capacity;
                Bolygok[home].pGazdagsag = capacity * 10;
            }
            empire_money[e].money_balance = 40000000;
            empire_money[e].money_accounts[1] = 40000000; // the production account
        }
    }
    // An outbreak on an ownerless planet that the first player's fleet visits, and the
    // second player's fleet carrying it home.
    for (int p = 1; p <= HanyBolygo && !virus_planet; ++p)
        if (!Bolygok[p].pTulaj) virus_planet = p;
    Bolygok[virus_planet].pVirusIdo = 250;
    StoryAdat.VanVirus = 1;
    if (int f = fleet_of(2)) Flottak[f].special_flags |= fSpecVirus;
    // Discoveries that the story must hear of.
    for (int p = 1; p <= HanyBolygo; p += 5) Bolygok[p].pKellSzolniFelfedezeskor = 1;
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj > 2) Flottak[f].special_flags |= fKellSzolniFelfedezeskor;
}

void queue_scenario_commands(int empire, int day)
{
    int home = home_planet(empire);
    int ship = first_ship_design(empire);
    switch (day) {
    case 1:
        change_production(empire, home, 4, 0, ship);
        change_production(empire, home, 2, 0, 5);
        break;
    case 5:
        // Beyond the laboratories: refused on every machine, whatever its developer options.
        start_research(empire, research_choice(empire, false));
        break;
    case 6:
        start_research(empire, research_choice(empire, true));
        break;
    case 3:
        // Through the wormhole.
        if (WormholeCount >= 1) move(empire, fleet_of(empire), TARGET_FLEET, Wormholes[1].ends[empire - 1].fleet);
        break;
    case 40:
        move(empire, fleet_of(empire), TARGET_PLANET, empire == 1 ? virus_planet : home);
        break;
    case 80:
        move(empire, fleet_of(empire), TARGET_PLANET, home);
        break;
    default:
        // Every fleet of the player roams from day 100 on.
        if (day >= 100 && day % 25 == 0)
            for (int k = 0; k < 4; ++k) move(empire, fleet_of(empire, k), TARGET_PLANET, roaming_target(empire, day + k));
        if (day % 120 == 0) change_production(empire, home, 4, 0, ship);
        break;
    }
}

} // namespace twomachines
