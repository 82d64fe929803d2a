// Designer screen.
#pragma once

// Lockstep handler of the design commands 51 to 59; fourth in the order.
void handle_design_commands();
