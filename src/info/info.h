// Information screen.
#pragma once

// Lockstep handler of the money slider commands 91 to 99; seventh in the order.
void receive_money_slider_command();
