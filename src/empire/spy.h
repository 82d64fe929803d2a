// Espionage.
#pragma once

// Lockstep handler of the spy commands 71 to 79; sixth in the order.
void handle_spy_command();

#include <cstdint>
// Per empire the family member (1..5) held hostage, and the empire holding him; 0 none.
extern int32_t CsaladtagElrabolvaKi[19];
extern int32_t CsaladtagElrabolvaKiAltal[19];
