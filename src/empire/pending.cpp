// Diplomacy, espionage and trade operations whose modules are not built yet.
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"

// The diplomacy screen's text slots do not exist yet: nothing to copy into.
void load_diplomacy_texts() {}

// No screens to animate yet.
void animate_diplomacy_screen() {}
void animate_spy_screen() {}
void animate_exchange_screen() {}

#include "empire/mi.h"

// Computer decisions not built yet: the computer players send no spies, keep their fleets
// where they are and declare no wars.
void plan_ai_spies(int) {}
void send_ai_fleet_to_target(int) {}
void plan_ai_war(int) {}

// War planning helpers not built yet: the empires at war with the empire, and no attack
// target (so no computer counts any empire as the one it means to attack).
int count_wars_of_empire(int empire)
{
    if (!empire_in_range(empire)) return 0;
    int n = 0;
    for (int i = 1; i <= MAX_EMPIRES; ++i)
        if (i != empire && Viszony[empire][i].vSzovetsegiAllapot == STATE_WAR) ++n;
    return n;
}
int choose_ai_attack_target(int) { return 0; }
