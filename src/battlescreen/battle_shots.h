// The shown battle's shot trails: each live shot record writes its row's trail effect into
// the particle pools once per battle step. Cosmetic: the battle never reads any of it.
#pragma once
#include "battlescreen/battle_particles.h"
#include "spacebattle/spacewar.h"

// One battle step of one shot row: the row's emitter (smoke, sparks, glow, explosion) at each
// live shot.
void emit_shot_trails(const SpaceBattle& battle, int row, BattleParticlePools& pools);
