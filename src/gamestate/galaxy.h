// Galaxy model and galaxy step.
#pragma once

// Lockstep handler of the star map and network-game commands 1 to 9, 20 to 29, 1020 to
// 1029 and 2000; third in the order.
void run_star_map_commands();
