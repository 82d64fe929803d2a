// Lockstep engine state.
#pragma once
#include <cstdint>

extern int32_t Multi_ido;          // the tick whose commands run next
extern int32_t MG_ido;             // the tick whose handlers run
extern uint8_t game_running;
extern uint8_t multiplayer_game;
extern uint8_t lockstep_active;
extern uint8_t lockstep_wait;
extern uint8_t slow_player_wait;
