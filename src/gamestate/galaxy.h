// Galaxy model and galaxy step.
#pragma once
#include <cstdint>

// Lockstep handler of the star map and network-game commands 1 to 9, 20 to 29, 1020 to
// 1029 and 2000; third in the order.
void run_star_map_commands();

extern uint8_t desync_detected; // a synchronisation record differed
extern uint8_t diplomacy_allowed;
extern uint8_t trade_allowed;
extern uint8_t espionage_allowed;

void step_galaxy_tick();
void send_synch_request();
void check_victory();
// Race number of an empire (0 when unknown).
int empire_race(int empire);
