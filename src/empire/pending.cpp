// Diplomacy, espionage and trade operations whose modules are not built yet.
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/lockstep.h"

// The diplomacy module and its text slots do not exist yet: nothing to copy into.
void load_diplomacy_texts() {}

// Their commands are taken and dropped with a log line, so that no machine acts on them.
void handle_diplomacy_commands() { discard_commands(61, 65, "handle_diplomacy_commands"); }
void handle_spy_command() { discard_commands(71, 79, "handle_spy_command"); }
void run_trade_commands() { discard_commands(81, 81, "run_trade_commands"); }

// No empires meet yet: no contacts, nothing to run.
int get_contact_count() { return 0; }
void animate_diplomacy_screen() {}
void animate_spy_screen() {}
void animate_exchange_screen() {}
void run_ai_players() {}
void process_spies() {}
void computer_diplomacy_tick() {}
void update_trade_market() {}
void cancel_invalid_offers() {}

#include "empire/mi.h"


// No contact records exist yet.
int get_or_add_contact(int, int) { return 0; }
int find_contact_index(int) { return 0; }
// The computer players are not built: they choose no research and keep no design lists.
void choose_ai_research(int) {}
void maintain_ai_designs(int, int) {}
// The market holds no designs yet.
TervTipus* market_design_record(int) { return nullptr; }

int32_t ai_reference_point[19][2] = {};
void reset_empire_ai(int) {}


// Espionage keeps no hostages yet: nobody is held.
int32_t CsaladtagElrabolvaKi[19] = {};
int32_t CsaladtagElrabolvaKiAltal[19] = {};
