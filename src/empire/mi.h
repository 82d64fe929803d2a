// Computer players: the per-empire state and the daily step.
#pragma once
#include <cstdint>

// ---- computer_players.cpp ------------------------------------------------------------------

// One row of the production plan; saved as it lies in memory.
struct AiProductionRow {
    int16_t reserved_0;
    int16_t gTerv1;       // best first-variant design of the row's hull range, 0 none
    int16_t gTerv2;
    int16_t reserved_6[3];
    int32_t gMeglevo1;    // units of gTerv1 the empire owns
    int32_t gMeglevo2;
    int32_t gKivant;      // wanted number (rows 1 to 4)
    int32_t reserved_24;
    int32_t gGyartasban1; // queue entries holding gTerv1
    int32_t gGyartasban2;
};
static_assert(sizeof(AiProductionRow) == 36);

// Per empire slot 0..18.
extern int16_t mTerv1[19][25]; // design kept per hull class 1..24, first variant
extern int16_t mTerv2[19][25];
extern uint8_t mReserved[19][100];
extern int32_t mFoBolygo[19];  // home planet
extern int32_t mFoFlotta[19];  // main fleet
extern uint8_t mTerkep[19][21][21];
extern uint8_t mKolonizal[19];
extern int32_t mElhagyottBolygo[19];
extern int32_t mAtrakasIdo[19];
extern int32_t mInvazioIdo[19];
extern int32_t mTervIdo[19];
extern AiProductionRow mGyartas[19][11];
// Per empire the centroid of its planets, which retreating fleets steer to.
extern int32_t mKozepX[19];
extern int32_t mKozepY[19];
// Per empire a countdown kept by the daily empire standings; the top bar shows the local
// empire's while it holds no planet.
extern int32_t BirodalomVisszaSzamlalas[19];

// Empires 1 to 9 and 12 to 17 may be played by the computer.
bool ai_playable(int empire);
void run_ai_players();
void init_computer_players();
void reset_empire_ai(int empire);
void update_ai_reference_points();
void maintain_ai_designs(int empire, int with_colony_ships);
void plan_ai_production(int empire);
void choose_ai_research(int empire);

// Saved blocks: the designs, reserve, home, main fleet, grid and colonisation flag; the
// timers, plan and centroid (by version); the countdowns of the standings.
bool serialise_computer_players(int mode);
bool serialise_computer_player_timers(int mode, int version);

// ---- pending.cpp: decisions not built yet ----------------------------------------------------
void plan_ai_spies(int empire);
void send_ai_fleet_to_target(int empire);
void plan_ai_war(int empire);
// The countdown before a computer may turn on an empire again: the game state's WarDelay.
extern int32_t (&peace_countdown)[19][19];
