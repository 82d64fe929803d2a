// Diplomacy.
#pragma once

// Copies the diplomacy texts (text group 6, sections 2 to 6) into the module's text slots.
void load_diplomacy_texts();

// Lockstep handler of the diplomacy commands 61 to 65; fifth in the order.
void handle_diplomacy_commands();

int get_contact_count();
void animate_diplomacy_screen();
void animate_spy_screen();
void animate_exchange_screen();
void update_empire_strengths();
void run_ai_players();
void process_spies();
void computer_diplomacy_tick();
void update_trade_market();
void cancel_invalid_offers();
