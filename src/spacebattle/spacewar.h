// Space battle slots, screen glue and commands.
#pragma once

// Lockstep handler of the space battle commands 110 to 119; last in the order.
void handle_battle_commands();
