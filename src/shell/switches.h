// Process-wide switches and status that every layer may read: the quit request, the
// developer and demonstration modes, the memory status, and whether the game state is whole.
#pragma once
#include <cstdint>

// ---- switches.cpp

extern uint8_t quit_requested;
extern int quit_code;
extern int free_memory;
extern uint8_t low_memory;
extern uint8_t very_low_memory;
extern int debug_mode;
extern uint8_t cheat_mode;
extern uint8_t demo_mode;
// Set while a saved game is being read or a new game is being set up: the game state is
// then not whole, and the crash handling saves nothing.
extern uint8_t game_state_loading;
