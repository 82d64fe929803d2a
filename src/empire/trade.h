// Design market.
#pragma once

// Lockstep handler of the trade command 81; ninth in the order.
void run_trade_commands();

struct TervTipus;
// The market's record of a design number; nullptr when the market holds none.
TervTipus* market_design_record(int number);
