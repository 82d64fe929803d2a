// The effects of the shown battles: five ring pools of engine particles per battle slot,
// written by the emitters of the weapons, hits and engines. Cosmetic: only the C library
// generator is drawn from, never a lockstep stream.
#pragma once
#include "engine3d/rotate.h"
#include "spacebattle/spacewar.h"

#include <vector>

// ---- battle_particles.cpp -------------------------------------------------------------------

constexpr int PARTICLE_POOLS = 5;
constexpr int PARTICLE_POOL_SIZES[PARTICLE_POOLS] = {100, 100, 100, 1000, 300};

struct BattleParticlePools {
    std::vector<ParticlePoint> pool[PARTICLE_POOLS];
    int ring[PARTICLE_POOLS] = {};
    float scale = 0.0004f; // the battle scene's size unit
};

void init_particle_pools(BattleParticlePools& pools);
void emit_sparks(BattleParticlePools& pools, int count, float size, Vec3 point);
void emit_sparks2(BattleParticlePools& pools, int count, float size, Vec3 point);
void emit_smoke(BattleParticlePools& pools, int count, float size, Vec3 point);
void emit_glow(BattleParticlePools& pools, int count, float size, Vec3 point);
void emit_coloured_glow(BattleParticlePools& pools, int count, float size, Vec3 point, int level);
// Engine exhaust: particles strung behind point along direction (battle units per update).
void emit_random_spread(BattleParticlePools& pools, int count, float size, Vec3 point, Vec3 direction);
void emit_flash(BattleParticlePools& pools, int pool, float size, Vec3 point);
// n particles: trunc(n * fire) fire, then sparks up to trunc(n * sparks), then embers.
void emit_explosion(BattleParticlePools& pools, int total, float size, float fire, float sparks, Vec3 point);
