// Defeat, victory and the end videos, peace, invention knowledge and the planet ownership tests.
#pragma once
#include <cstdint>

struct BolygoTipus;

extern int32_t ScoreStartTime; // GameTime when the scored scenario began; 0 = not scored
extern char ScoreScenario[30]; // scored scenario's name; empty = not scored
extern int32_t NewHighScore;
extern int32_t NewHighScorePoints;
// Whether a score enters the scenario's top-10 table: the menu's tables, which the shell
// installs at start-up. Unset, no score is recorded.
extern bool (*high_score_check)(const char* scenario, int score);
extern int32_t WarDelay[19][19];

void empire_defeated(int empire);
void check_victory();
void end_game_video(bool victory);
void set_relation_state(int a, int b);
void exchange_invention_knowledge_of_fleets();
void exchange_invention_knowledge_at_planet(int fleet, int planet);
// Owner 8 or less (nobody included) and the second story mark clear.
bool is_planet_owned_by_empire(const BolygoTipus& planet);
// Owner 8 or less (nobody included) and the first story mark clear.
bool is_planet_owned_by_empire_alt(const BolygoTipus& planet);
void no_op_hook_starmap();

// ---- endgame.cpp: saved block ----------------------------------------------------------

// ScoreStartTime and ScoreScenario.
bool serialise_score_state(int mode);
