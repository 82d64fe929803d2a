// A simulated game in which fleets fly, fight and produce. The colony economy that would
// give the planets their production capacity is not built yet, so the home planets get
// theirs here; the rest comes from scripted commands.
#pragma once
#include "gamestate/commands.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"

#include <cmath>
#include <string>

struct BusyGame {
    int traveller = 0;   // the human's fleet, sent to a free planet
    int destination = 0; // that planet
    int attacker = 0;    // a computer empire's fleet next to another's home planet
    int attacker_owner = 0;
    int defended = 0; // that home planet, its owner's fleet on it
    int defender = 0;
    int defender_owner = 0;

    // Script lines ("<tick> <type> <empire> <fields>") of the two orders.
    std::string travel(int tick) const { return move(tick, EN, traveller, MOVE_GO, destination); }
    std::string attack(int tick) const { return move(tick, attacker_owner, attacker, MOVE_ATTACK, defended); }
    static std::string move(int tick, int empire, int fleet, int how, int planet)
    {
        return std::to_string(tick) + " " + std::to_string(CMD_MOVE_FLEET) + " " + std::to_string(empire) + " " +
               std::to_string(fleet) + " " + std::to_string(how) + " " + std::to_string(TARGET_PLANET) +
               " f:" + std::to_string(planet) + " f:0\n";
    }
};

inline int first_fleet_of(int empire)
{
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && Flottak[f].fTulaj == empire) return f;
    return 0;
}

inline int home_planet_of(int empire)
{
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == empire) return p;
    return 0;
}

inline int ships_of(int empire)
{
    int n = 0;
    for (int s = 1; s <= ShipCount; ++s) {
        int f = ShipList[s].fleet;
        n += ShipList[s].design != ENTRY_FREE && f >= 1 && f <= FleetCount && Flottak[f].fTulaj == empire;
    }
    return n;
}

// Seed 11, four empires, 60 planets. Every home planet builds destroyers on its first line
// at `capacity`, over and over; the orders of travel() and attack() set things moving.
inline BusyGame start_busy_game(int capacity)
{
    start_simulation({11, 4, 60});
    BusyGame g;
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
        int home = home_planet_of(e);
        if (!home) continue;
        // The colony step gives the home a tenth of its production capacity through its one
        // ship factory: a rich planet keeps the line fast after the first periodic step.
        Bolygok[home].pTermelesKapacitas0 = capacity;
        Bolygok[home].pGazdagsag = capacity * 10;
        empire_money[e].money_balance = 40000000;     // enough for a year of destroyers
        empire_money[e].money_accounts[1] = 40000000; // the production account
        BolygoGyartasTipus& line = Bolygok[home].gyartas;
        line.terv[0][0] = 43;
        line.mennyiseg[0][0] = 2;
        line.ismetles[0][0] = 1;
        line.ido[0] = production_build_time(e, 43);
    }
    g.traveller = first_fleet_of(EN);
    float best = 1e9f;
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (Bolygok[p].pTulaj != 0) continue;
        float d = std::hypot(Bolygok[p].px - Flottak[g.traveller].fX, Bolygok[p].py - Flottak[g.traveller].fY);
        if (d < best) best = d, g.destination = p;
    }
    // The second and third computer empires: one's fleet waits on its home planet, the
    // other's a little beside it.
    int found = 0;
    for (int e = 2; e <= MAX_PLAYER_EMPIRES && found < 2; ++e) {
        if (!home_planet_of(e) || !first_fleet_of(e)) continue;
        if (++found == 1)
            g.attacker_owner = e;
        else
            g.defender_owner = e;
    }
    g.attacker = first_fleet_of(g.attacker_owner);
    g.defender = first_fleet_of(g.defender_owner);
    g.defended = home_planet_of(g.defender_owner);
    Flottak[g.defender].fX = Bolygok[g.defended].px;
    Flottak[g.defender].fY = Bolygok[g.defended].py;
    Flottak[g.attacker].fX = Bolygok[g.defended].px + 1.5f;
    Flottak[g.attacker].fY = Bolygok[g.defended].py;
    return g;
}
