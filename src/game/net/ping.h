// Ping and game speed levels: the host measures the round trip to every human player's
// machine and steps the lockstep speed (game ticks per exchange) between levels 1 and 6.
// A change travels as command 1027, so every machine changes speed at the same tick.
#pragma once
#include "gamestate/lockstep.h"

#include <cstdint>

constexpr int PING_LEVELS = 6;
constexpr int PING_MISSING = 1000000; // round trip of a missing answer
constexpr int PING_CLAMP = 5000;

extern int32_t PingTimes[MAX_PLAYER_EMPIRES + 1]; // <0 awaited (minus the send clock), else the round trip
extern int32_t ping_current_id;
extern int32_t ping_checked_id;
extern int32_t ping_mean;

// Host: closes the open round (forced) and sends a PING to every human player's machine.
void send_ping();
// A PONG from the machine of the empire (taken from the connection, never from the chunk).
// A bad empire, an old id or a second answer is ignored.
void receive_pong(int empire, int id);
void update_ping_speed(bool forced);
