// The shot rows' trail effects, one emitter call per live shot and battle step.
#include "battlescreen/battle_shots.h"

#include "spacebattle/battle_math.h"

#include <algorithm>

namespace {

// The weapon type is clamped before it indexes the table. A shot at target kind 3 lives ten times
// as long, which also stretches the fading of effect 7.
int shot_life(const BattleShot& s)
{
    const int l = WeaponTypes[std::clamp(s.weapon_type, 0, WEAPON_TYPES - 1)].lifetime;
    return s.target_kind == 3 ? 10 * l : l;
}

// Gives false, with `out` untouched, when the shooter kind has no position here or the index lies
// outside its list; the caller then leaves out the glow.
bool shooter_position(const SpaceBattle& b, const BattleShot& s, Vec3& out)
{
    if (s.shooter_kind == SHOOTER_ENTITY && s.shooter >= 0 && s.shooter < static_cast<int>(b.entities.size()))
        return out = b.entities[static_cast<size_t>(s.shooter)].position, true;
    if (s.shooter_kind == SHOOTER_GUN && s.shooter >= 0 && s.shooter < static_cast<int>(b.guns.size()))
        return out = b.guns[static_cast<size_t>(s.shooter)].position, true;
    if (s.shooter_kind == SHOOTER_CRAFT && s.shooter >= 0 && s.shooter < static_cast<int>(b.craft_groups.size()))
        return out = b.craft_groups[static_cast<size_t>(s.shooter)].position, true;
    return false;
}

} // namespace

void emit_shot_trails(const SpaceBattle& b, int row, BattleParticlePools& pools)
{
    // A row without a model name has no trail. The range test comes first because the row indexes
    // both tables.
    if (row < 0 || row >= SHOT_ROWS || !ShotTypes[row].model[0]) return;
    const ShotTypeRow& st = ShotTypes[row];
    for (const BattleShot& s : b.shots[static_cast<size_t>(row)]) {
        if (s.shooter_kind == SHOOTER_NONE) continue;
        switch (st.effect) {
        case 1: emit_explosion(pools, 5, 0.04f, 0.3f, 1.0f, s.position); break;
        case 2: emit_sparks(pools, 3, 0.4f, s.position); break;
        case 3: emit_sparks2(pools, 5, 0.05f, s.position); break;
        case 4: emit_smoke(pools, 5, 0.1f, s.position); break;
        case 5: emit_glow(pools, 1, 0.3f, s.position); break;
        case 6: {
            // Brighter the nearer the shot comes to its target.
            Vec3 from, aim;
            bool alive = false;
            if (s.clinging || !shooter_position(b, s, from) || !shot_target_position(b, s, aim, alive)) break;
            const float d1 = distance(from, aim), d2 = distance(s.position, aim);
            // With shooter and target 100 apart, the value is 50 / (20 + 100), about 0.42, at the
            // shooter and 50 / 20 = 2.5 at the target. The test avoids dividing by zero when all
            // three points coincide.
            if (d1 / 5 + d2 > 0) emit_coloured_glow(pools, 1, 0.5f * d1 / (d1 / 5 + d2), s.position, 255);
            break;
        }
        case 7: {
            // Fading with age.
            const float g = static_cast<float>(s.age) * 255 / static_cast<float>(std::max(1, shot_life(s)));
            // Moves from the row's alpha up to 255, and the call below passes the remainder. With
            // alpha 55 that is 200 at birth, 100 at half life and 0 at the end, while the size
            // grows with `g`. The clamp covers a shot older than its lifetime.
            const int faded = static_cast<int>(g * static_cast<float>(255 - st.alpha) / 255 + static_cast<float>(st.alpha));
            emit_coloured_glow(pools, 1, st.size * g / 36, s.position, std::clamp(255 - faded, 0, 255));
            break;
        }
        default: break;
        }
    }
}
