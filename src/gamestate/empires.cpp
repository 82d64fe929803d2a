/*
 * Defines the per-empire tables, indexed from 1, and a race lookup that checks its index.
 */
#include "gamestate/empires.h"

int32_t ProgramPlayers2 = 18;
int32_t CampaignNumber = 0;
uint8_t PlayerFaj[19] = {};
uint8_t BirodalomEl[19] = {};
float BirodalomEro[19] = {};
int32_t BirodalomHanyBolygo[19] = {};

#include "gamestate/galaxy.h"

int empire_race(int empire) { return empire_in_range(empire) ? PlayerFaj[empire] : 0; }
