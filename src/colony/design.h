// Designer screen.
#pragma once

// Lockstep handler of the design commands 51 to 59; fourth in the order.
void handle_design_commands();

// Rebuilds the designer's list of the local empire's buildable designs.
void collect_local_designs();
