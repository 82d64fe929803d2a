// Information screen.
#pragma once

// Lockstep handler of the money slider commands 91 to 99; seventh in the order.
void receive_money_slider_command();

// The screens the help and message screens go back to.
extern int help_return_screen;
extern int message_return_screen;
