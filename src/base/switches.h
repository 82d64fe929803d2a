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

// Developer switches that console commands (console.cpp) toggle; the subsystems named read them.
struct DebugSwitches {
    int zone_overlay = 0; // mouse zone overlay of the 3D renderer
    int fleet_route = 0;  // star map fleet placement
    int full_route = 0;
    int unused_spwar = 0;     // toggled, read by nothing
    int fleet_markers = 0;    // star map fleet markers
    int obstacle_shadows = 1; // planet surface view: the terrain's obstacles cast shadows
    int forced_diplomacy = 0; // diplomacy answer: 0 random, 1 no, else yes
    int trade_debug = 0;
    int old_info_view = 0;
    int battle_editor = 0;
    // The diplomacy screen's relation-state and tone overrides ("vo1", "vo2"); -1 off.
    int diplomacy_value1 = -1, diplomacy_value2 = -1;
    // Toggled ("zold"); the colour table has no green set or shade tables for it to switch,
    // so nothing reads it.
    int green_palette = 0;
};
extern DebugSwitches debug_switches;
