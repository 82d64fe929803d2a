// Per-empire and game-wide state that the game-state routines share (set by new-game set-up,
// the scenario reader and loading).
#pragma once
#include "gamestate/lockstep.h"

#include <cstdint>

constexpr int EMPIRE_TRADERS = 9;
constexpr int EMPIRE_REBELS = 10; // receives planets that rebel without a neighbour to join

extern int32_t ProgramPlayers2;     // empires in play (availability pass)
extern int32_t CampaignNumber;      // 1..3 in a campaign, else 0
extern uint8_t PlayerFaj[19];       // race of each empire
extern uint8_t BirodalomEl[19];     // the empire is alive
extern float BirodalomEro[19];      // strength (kept by the computer players)
extern int32_t BirodalomHanyBolygo[19];

// 1..18, the range of every per-empire array.
inline bool empire_in_range(int e) { return e >= 1 && e <= MAX_EMPIRES; }
