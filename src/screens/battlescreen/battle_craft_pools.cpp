/*
 * Mirrors the battle's craft groups into engine particles, with one pool and one particle list per
 * kind. A build starts from empty pools; each later sync first adds particles for new groups, then
 * refreshes them all. Group i is found through kind[i] and particle[i], so the group table may
 * grow but not be reordered without a rebuild.
 */
#include "battlescreen/battle_craft_pools.h"

#include <algorithm>

namespace {

// Clamped to stay a valid pool index: kind 7 gives pool 3, kind -2 gives pool 0.
int kind_of(const BattleCraftGroup& g) { return std::clamp(g.kind, 0, CRAFT_POOLS - 1); }

// The lists hold raw pointers into the vectors, which push_back may reallocate, so this must
// follow every addition.
void point_lists_at_pools(CraftPools& pools)
{
    for (int k = 0; k < CRAFT_POOLS; ++k) {
        pools.lists[k].points = pools.pool[k].data();
        pools.lists[k].count = static_cast<int32_t>(pools.pool[k].size());
    }
}

// Particles for the groups from `first` on.
void add_groups(const SpaceBattle& b, CraftPools& pools, size_t first)
{
    for (size_t i = first; i < b.craft_groups.size(); ++i) {
        const BattleCraftGroup& g = b.craft_groups[i];
        const int k = kind_of(g);
        ParticlePoint p{};
        p.x = g.position.x, p.y = g.position.y, p.z = g.position.z;
        p.colour = CRAFT_PARTICLE_COLOUR;
        p.base_size = p.size = 1.0f;
        p.vx = g.velocity.x, p.vy = g.velocity.y, p.vz = g.velocity.z;
        p.fade = 1;
        pools.kind.push_back(k);
        pools.particle.push_back(static_cast<int>(pools.pool[k].size()));
        pools.pool[k].push_back(p);
    }
    point_lists_at_pools(pools);
}

} // namespace

void build_craft_pools(const SpaceBattle& b, CraftPools& pools, ModelNode* model)
{
    for (auto& p : pools.pool) p.clear();
    pools.kind.clear();
    pools.particle.clear();
    // Reset before add_groups, which then fills in points and counts.
    for (ParticleList& l : pools.lists) l = ParticleList{nullptr, nullptr, model, 1, 0, 100.0f};
    add_groups(b, pools, 0);
}

void sync_craft_group_objects(const SpaceBattle& b, CraftPools& pools, float scale, int followed_craft_ready)
{
    if (pools.particle.size() < b.craft_groups.size()) add_groups(b, pools, pools.particle.size());
    for (size_t i = 0; i < b.craft_groups.size(); ++i) {
        const BattleCraftGroup& g = b.craft_groups[i];
        ParticlePoint& p = pools.pool[pools.kind[i]][static_cast<size_t>(pools.particle[i])];
        if (!g.active || static_cast<int>(i) == followed_craft_ready) {
            // base_size is kept, so the craft can reappear at its size.
            p.size = 0;
            continue;
        }
        p.x = g.position.x * scale, p.y = g.position.y * scale, p.z = g.position.z * scale;
        p.vx = g.direction.x, p.vy = g.direction.y, p.vz = g.direction.z;
        p.age = 0;
        p.size = p.base_size * scale;
    }
}
