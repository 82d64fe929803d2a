// Diplomacy, espionage and trade operations whose modules are not built yet.
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/lockstep.h"

// The diplomacy module and its text slots do not exist yet: nothing to copy into.
void load_diplomacy_texts() {}

// Their commands are taken and dropped with a log line, so that no machine acts on them.
void handle_diplomacy_commands() { discard_commands(61, 65, "handle_diplomacy_commands"); }

// No empires meet yet: no contacts, nothing to run.
int get_contact_count() { return 0; }
void animate_diplomacy_screen() {}
void animate_spy_screen() {}
void animate_exchange_screen() {}
void computer_diplomacy_tick() {}
void cancel_invalid_offers() {}

#include "empire/mi.h"


// No contact records exist yet.
int get_or_add_contact(int, int) { return 0; }
int find_contact_index(int) { return 0; }

// The declaration message of the diplomacy is not built yet: the war begins at once, as it
// does where diplomacy is switched off.
void request_war_declaration(int a, int b) { declare_war(a, b, 1, 0); }
