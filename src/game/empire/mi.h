// Computer players: the per-empire state and the daily step.
#pragma once
#include <cstdint>

#include "gamestate/endgame.h"

// ---- computer_players.cpp, relations.cpp ---------------------------------------------------

// One row of the production plan; saved as it lies in memory.
struct AiProductionRow {
    int16_t reserved_0;
    int16_t gTerv1; // best first-variant design of the row's hull range, 0 none
    int16_t gTerv2;
    int16_t reserved_6[3];
    int32_t gMeglevo1; // units of gTerv1 the empire owns
    int32_t gMeglevo2;
    int32_t gKivant; // wanted number (rows 1 to 4)
    int32_t reserved_24;
    int32_t gGyartasban1; // queue entries holding gTerv1
    int32_t gGyartasban2;
};
static_assert(sizeof(AiProductionRow) == 36);

// Per empire slot 0..18.
extern int16_t mTerv1[19][25]; // design kept per hull class 1..24, first variant
extern int16_t mTerv2[19][25];
extern uint8_t mReserved[19][100];
extern int32_t mFoBolygo[19]; // home planet
extern int32_t mFoFlotta[19]; // main fleet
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
// The colonisation target each empire abandoned, from this file version on (older files: none).
constexpr int ABANDONED_TARGETS_VERSION = 106;
bool serialise_abandoned_colony_targets(int mode, int version);

// ---- ai_spies.cpp ----------------------------------------------------------------------------
void plan_ai_spies(int empire);

// ---- ai_fleets.cpp ---------------------------------------------------------------------------
// 0 safe, 2 danger, 3 danger closing in; the nearest threat's distance and fleet when wanted.
int assess_fleet_threat(int fleet, float x, float y, float radius, int flag, float* distance = nullptr,
                        int* threat = nullptr);
// Degrees at the fleet's position between the directions to a and to b.
double angle_at_fleet(int fleet, double ax, double ay, double bx, double by);
// Safety of a point for a fleet of `own` fleeing from `enemy`: higher is safer.
double score_retreat_point(int fleet, int own, int enemy, double x, double y);
// 0 nothing done or safe, 1 a merge ordered, 2 or 3 danger handled.
int steer_ai_fleet(int fleet, int kind, int target);
void send_ai_fleet_to_target(int empire);
// The computer's move order (counted for the run reports).
void order_ai_fleet(int fleet, int move_type, int target_kind, float x, float y);
double fleet_combat_value(int fleet);
// mFoFlotta when it is still a fleet of the empire, else 0.
int ai_main_fleet(int empire);
int ai_planet_count(int empire);
// Per empire since the program started (simrun reports them): move orders given, colony
// ships sent out.
extern int32_t ai_fleet_orders[19];
extern int32_t ai_colony_ships_sent[19];

// ---- ai_war.cpp ------------------------------------------------------------------------------
void plan_ai_war(int empire);
int count_wars_of_empire(int empire);
int choose_ai_attack_target(int empire);
// Per empire since the program started: wars it asked to declare (simrun reports them).
extern int32_t ai_war_declarations[19];
// Days before a computer empire may turn on another again: the game state's WarDelay
// (defined in relations.cpp).
extern int32_t (&peace_countdown)[19][19];
