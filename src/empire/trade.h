// Design market.
#pragma once

// Lockstep handler of the trade command 81; ninth in the order.
void run_trade_commands();
