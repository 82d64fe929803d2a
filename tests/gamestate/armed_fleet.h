// A fleet of alike armed ships for the battle tests: one plain design of the owner's (a hull of
// 20 hit points with two weapons of invention 17), so that a fleet's strength is its ship count.
#pragma once
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/units.h"

// `attack` is the design's attack figure (tEro), which the at-once battles weigh.
inline int armed_fleet(int owner, int ships, float x, float y, int attack = 0)
{
    const int d = new_design(owner, 0);
    TervTipus& t = Tervek[owner][d];
    t.tTipus = 1;
    t.tEro = attack;
    t.tHP = 20;
    t.tAr = 100;
    t.tAlap = 5;
    t.tHanyPod = 1;
    t.tPodTalalmany[1] = 17;
    t.tPodDarab[1] = 2;
    const int f = create_fleet("Meeting", owner, 0, x, y, 0);
    for (int i = 0; i < ships; ++i) add_ship_entry(f, d);
    return f;
}
