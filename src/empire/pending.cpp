// Diplomacy, espionage and trade operations whose modules are not built yet.
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/lockstep.h"

// The diplomacy module and its text slots do not exist yet: nothing to copy into.
void load_diplomacy_texts() {}

// Their commands are taken and dropped with a log line, so that no machine acts on them.
void handle_diplomacy_commands() { discard_commands(61, 65, "handle_diplomacy_commands"); }
void run_trade_commands() { discard_commands(81, 81, "run_trade_commands"); }

// No empires meet yet: no contacts, nothing to run.
int get_contact_count() { return 0; }
void animate_diplomacy_screen() {}
void animate_spy_screen() {}
void animate_exchange_screen() {}
#include "gamestate/empires.h"
#include "gamestate/planets.h"
void update_empire_strengths()
{
    for (int e = 1; e <= 18; ++e) BirodalomHanyBolygo[e] = 0;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj >= 1 && Bolygok[p].pTulaj <= 18) ++BirodalomHanyBolygo[Bolygok[p].pTulaj];
}
void computer_diplomacy_tick() {}
void update_trade_market() {}
void cancel_invalid_offers() {}

#include "empire/mi.h"

RelationRecord Viszony[19][19] = {};
uint8_t BirodalomIsmeri[19][19] = {};

// No contact records exist yet.
int get_or_add_contact(int, int) { return 0; }
int find_contact_index(int) { return 0; }
// The market holds no designs yet.
TervTipus* market_design_record(int) { return nullptr; }

#include "shell/routines.h"
// Without the diplomacy module the relation simply becomes war.
void declare_war(int a, int b)
{
    if (a < 1 || a > 18 || b < 1 || b > 18 || a == b) return;
    Viszony[a][b].vSzovetsegiAllapot = 1;
    Viszony[b][a].vSzovetsegiAllapot = 1;
    game_log("declare_war(%d, %d)", a, b);
}

// Computer decisions not built yet: the computer players send no spies, keep their fleets
// where they are and declare no wars.
void plan_ai_spies(int) {}
void send_ai_fleet_to_target(int) {}
void plan_ai_war(int) {}

// Designs and diplomacy (being built beside this work)
// The daily empire step of the diplomacy: the least its callers need, the planet count of
// every empire (new-game set-up retires empires without a planet by it).
int32_t empire_war_situation[19] = {};
int32_t peace_countdown[19][19] = {};
void reset_relations_for_new_game() {}
