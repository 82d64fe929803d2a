// The craft groups (fighters) of the shown battle: each is one engine particle drawn as the
// fighter model, in the pool of its kind. View only: read from the battle, never written back.
#pragma once
#include "engine3d/rotate.h"
#include "spacebattle/spacewar.h"

#include <vector>

// ---- battle_craft_pools.cpp -----------------------------------------------------------------

constexpr int CRAFT_POOLS = 4;
constexpr uint32_t CRAFT_PARTICLE_COLOUR = 0x2c2c2c;

struct CraftPools {
    std::vector<ParticlePoint> pool[CRAFT_POOLS];
    // Per craft group in table order: the pool of its kind and its particle there.
    std::vector<int> kind, particle;
    // The engine's lists, one per pool; their point arrays follow the pools.
    ParticleList lists[CRAFT_POOLS]{};
};

// One particle per craft group in the pool of its kind, in
// table order: at the group's position, colour 0x2c2c2c, base and drawn size 1, moving with
// the group's velocity. The lists draw each particle as `model` (null: nothing is drawn).
void build_craft_pools(const SpaceBattle& battle, CraftPools& pools, ModelNode* model);
// Keeps every group's particle in step with it: a live group that the camera does not ride
// stands at its position times the scene scale, faces along its direction and is drawn at
// its base size times the scale; any other is not drawn. Groups that came after the pools
// were built get their particles first.
void sync_craft_group_objects(const SpaceBattle& battle, CraftPools& pools, float scale, int followed_craft_ready);
