/*
 * Defines the tick numbers and lockstep flags, all zero at program start.
 */
#include "gamestate/lockstep.h"

int32_t Multi_ido = 0;
int32_t MG_ido = 0;
uint8_t game_running = 0;
uint8_t multiplayer_game = 0;
uint8_t lockstep_active = 0;
uint8_t lockstep_wait = 0;
uint8_t slow_player_wait = 0;
