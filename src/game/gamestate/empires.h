// Per-empire and game-wide state that the game-state routines share (set by new-game set-up,
// the scenario reader and loading).
#pragma once
#include "gamestate/lockstep.h"

#include <cstdint>

constexpr int EMPIRE_TRADERS = 9;
constexpr int EMPIRE_REBELS = 10; // receives planets that rebel without a neighbour to join

extern int32_t ProgramPlayers2; // empires in play (availability pass)
extern int32_t CampaignNumber;  // 1..3 in a campaign, else 0
extern uint8_t PlayerFaj[19];   // race of each empire
extern uint8_t BirodalomEl[19]; // the empire is alive
extern float BirodalomEro[19];  // strength (kept by the computer players)
extern int32_t BirodalomHanyBolygo[19];

// 1..18, the range of every per-empire array.
inline bool empire_in_range(int e) { return e >= 1 && e <= MAX_EMPIRES; }
// A human player's empire. Rules that concern the player at the keyboard but change the
// shared game state (infection of the player's colonies, the notice flags of discoveries)
// hold for every human player, so that every machine of a network game applies them
// alike; in a single-player game that is the local empire alone.
inline bool human_player_empire(int e) { return empire_in_range(e) && PlayerKi[e] == 1; }

// ---- empires.cpp: saved block -----------------------------------------------------------

// Strengths, planet counts, life, countdowns, who has met whom, war delays and situations,
// and the market's story offer countdown.
bool serialise_empire_standings(int mode);
