// Space battle slots, screen glue and commands.
#pragma once

// Lockstep handler of the space battle commands 110 to 119; last in the order.
void handle_battle_commands();


void run_active_battle_hook();
void battle_mouse_scroll();
void step_space_battles();
void register_space_battle_speech();
// True when at least one of the ten battle slots is active.
bool any_space_battle_active();
