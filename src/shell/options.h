// Registry settings, the option table and the options screen.
#pragma once
#include <cstdint>

extern uint8_t autosave_enabled; // "OptionsKellAutoSave"

// Copies the game texts (13, 2, row) into the rows of the option table.
void load_option_texts();
