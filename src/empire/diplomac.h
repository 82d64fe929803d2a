// Diplomacy.
#pragma once

// Copies the diplomacy texts (text group 6, sections 2 to 6) into the module's text slots.
void load_diplomacy_texts();

// Lockstep handler of the diplomacy commands 61 to 65; fifth in the order.
void handle_diplomacy_commands();
