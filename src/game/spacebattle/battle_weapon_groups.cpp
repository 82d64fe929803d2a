// The ten weapon groups of the battle screen's bar and the group orders of command 110: a
// group is switched on or off on one ship, or fired once at a chosen ship.
#include "spacebattle/battle_math.h"
#include "spacebattle/battle_private.h"

#include <cstdio>

namespace {

// Written as bit strings, bit 31 first, as the table has always been kept.
constexpr const char* GROUP_BITS[WEAPON_GROUPS] = {
    "00000000000000000000000000011111", "00000000000000000000000111100000", "00000000000000000000001000000000",
    "00000000000000000000010000000000", "00000000000000000000100000000000", "00000000000000000001000000000000",
    "00000000000000001110000000000000", "00000000000000110000000000000000", "00000000000001000000000000000000",
    "00000000000010000000000000000000",
};
constexpr const char* GROUP_NAMES[WEAPON_GROUPS] = {
    "Lasers",  "Guns", "Paralyser", "Ship-manipulator", "Anti-matter ray", "Destructor Ray",
    "Torpedo", "Bomb", "Virus bomb", "Retreat",
};

uint32_t bits_of(const char* s)
{
    uint32_t m = 0;
    for (int i = 0; i < 32 && s[i]; ++i) m = (m << 1) | (s[i] == '1' ? 1u : 0u);
    return m;
}

std::array<WeaponGroup, WEAPON_GROUPS> build_weapon_groups()
{
    std::array<WeaponGroup, WEAPON_GROUPS> out{};
    for (int g = 0; g < WEAPON_GROUPS; ++g) {
        std::snprintf(out[g].name, sizeof out[g].name, "%s", GROUP_NAMES[g]);
        out[g].mask = bits_of(GROUP_BITS[g]);
    }
    return out;
}

// A weapon of the group that may fire at the target now: loaded, switched on and reaching it.
bool ready_to_fire(const BattleEntity& e, const EntityWeapon& w, uint32_t mask, float d)
{
    if (!weapon_switched_on(e, w) || !((mask >> w.type) & 1u)) return false;
    return w.countdown < 0 && static_cast<float>(WeaponTypes[w.type].range) >= d;
}

} // namespace

const std::array<WeaponGroup, WEAPON_GROUPS> WeaponGroups = build_weapon_groups();

bool weapon_group_ready(const SpaceBattle& b, int entity, int group, int target)
{
    if (!valid_entity(b, entity) || !valid_entity(b, target) || group < 0 || group >= WEAPON_GROUPS - 1) return false;
    const BattleEntity& e = b.entities[entity];
    if (!e.active || !b.entities[target].active) return false;
    float d = distance(e.position, b.entities[target].position);
    for (const EntityWeapon& w : e.weapons)
        if (ready_to_fire(e, w, WeaponGroups[group].mask, d)) return true;
    return false;
}

int fire_weapon_group(SpaceBattle& b, int entity, int group, int target)
{
    if (!weapon_group_ready(b, entity, group, target)) return 0;
    const uint32_t mask = WeaponGroups[group].mask;
    float d = distance(b.entities[entity].position, b.entities[target].position);
    int fired = 0;
    for (size_t k = 0; k < b.entities[entity].weapons.size(); ++k) {
        EntityWeapon& w = b.entities[entity].weapons[k];
        if (!ready_to_fire(b.entities[entity], w, mask, d)) continue;
        w.countdown = w.last_reload = random_range_logged(SPACE_BATTLE_STREAM, 2 * w.reload / 3, w.reload - 1, "spwc", __LINE__);
        int type = w.type, count = w.count;
        const BattleEntity& e = b.entities[entity];
        fire_shot(b, e.side, e.position, 0, SHOOTER_ENTITY, entity, target, type, count);
        ++fired;
    }
    return fired;
}

void set_weapon_group_enabled(BattleEntity& e, int group, bool on)
{
    if (group < 0 || group >= WEAPON_GROUPS) return;
    const uint32_t m = WeaponGroups[group].mask;
    e.weapon_mask = on ? (e.weapon_mask | m) : (e.weapon_mask & ~m);
}
