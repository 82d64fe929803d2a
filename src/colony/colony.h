// Colony screen and colony economy.
#pragma once

// Lockstep handler of the colony commands 31 to 39 and 300 to 399; first in the order.
void handle_colony_commands();
