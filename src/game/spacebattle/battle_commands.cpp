// Lockstep commands 110 to 119 of the space battle: every field is checked (slot, indices,
// side, value, point) and the sender must command what it names; bad ones are logged and
// dropped before anything changes.
#include "gamestate/commands.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "base/screen_state.h"
#include "base/routines.h"
#include "spacebattle/battle_math.h"
#include "spacebattle/battle_private.h"

#include <cmath>
#include <cstring>

namespace {

// Travels as a single 30-byte field. Entry 0 is not read: the participants are entries 1 to count,
// which is why count may not exceed 4.
struct ParticipantBlock {
    BattleParticipant entries[5];
};
static_assert(sizeof(ParticipantBlock) == 30);

// Returns void so that a handler can log and leave in one return statement. The type is a plain
// number each caller must give correctly.
void drop(int type, int empire, const char* why)
{
    game_log("Space battle command %d of %d dropped: %s", type, empire, why);
}

// The range is tested before the array is touched, so callers may take space_battles[slot] only
// after this has said yes.
bool active_slot(int32_t slot) { return slot >= 0 && slot < BATTLE_SLOTS && space_battles[slot].active; }

// Goes by the present side, not the home side: a stack taken over by weapon type 10 obeys its new
// side while that lasts.
bool own_live_entity(const SpaceBattle& b, int32_t e, int empire)
{
    return valid_entity(b, e) && b.entities[e].active && b.entities[e].side == empire;
}

bool live_entity(const SpaceBattle& b, int32_t e) { return valid_entity(b, e) && b.entities[e].active; }

// The bounds are ordered y, z, x, each as a lowest and highest value, and both ends count as
// inside.
bool inside_box(const SpaceBattle& b, float x, float y, float z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
    return y >= b.bounds[0] && y <= b.bounds[1] && z >= b.bounds[2] && z <= b.bounds[3] && x >= b.bounds[4] &&
           x <= b.bounds[5];
}

// An empire takes part through a fleet or as the planet's side. The test above 0 keeps a planet of
// side 0 from matching a sender 0.
bool takes_part(const SpaceBattle& b, int empire)
{
    for (int i = 0; i < b.fleet_count; ++i)
        if (b.fleets[i].birodalom == empire) return true;
    return b.planet_side == empire && empire > 0;
}

} // namespace

void battle_start_command()
{
    int empire = 0;
    int32_t count = 0;
    ParticipantBlock block{};
    if (!Multi_Get(CMD_BATTLE_START, &empire, {get_field(count), get_field(block)})) return;
    if (count < 1 || count > 4) return drop(111, empire, "participant count");
    bool owns = false;
    // Every fleet named must be in use, but one belonging to the sender is enough. Nothing is
    // stored until the whole list has passed.
    for (int i = 1; i <= count; ++i) {
        int f = block.entries[i].fleet;
        if (!fleet_in_use(f)) return drop(111, empire, "fleet not in use");
        owns |= Flottak[f].fTulaj == empire;
    }
    if (!owns) return drop(111, empire, "no fleet of the sender");
    game_log("Command arrived: Space battle - start -- ki: %d", empire);
    // Shifts from the block's entries 1 to count to a list that starts at 0.
    for (int i = 0; i < count; ++i) NextBattleParticipants[i] = block.entries[i + 1];
    NextBattleParticipantCount = count;
    // A negative result means no slot, and then no screen is asked for here.
    if (find_battle_slot_for_fleets() >= 0) requested_screen = SCREEN_BATTLE;
}

void battle_move_ship_command()
{
    int empire = 0;
    float x = 0, y = 0, z = 0;
    int32_t e = 0, slot = 0;
    if (!Multi_Get(CMD_BATTLE_MOVE_SHIP, &empire,
                   {get_field(x), get_field(y), get_field(z), get_field(e), get_field(slot)}))
        return;
    // The order of these checks matters: the slot makes the battle reference valid, and the entity
    // check then guards the index that the order uses.
    if (!active_slot(slot)) return drop(112, empire, "battle slot");
    SpaceBattle& b = space_battles[slot];
    if (!own_live_entity(b, e, empire)) return drop(112, empire, "entity");
    if (!inside_box(b, x, y, z)) return drop(112, empire, "point");
    game_log("Command arrived: Space battle - move ship -- ki: %d", empire);
    // The scope object must be opened before the order and lives until the function returns, so
    // the order runs within it.
    CurrentBattleScope scope(slot);
    order_entity_move_to_point(b, x, y, z, e);
}

void battle_attack_ship_command()
{
    int empire = 0;
    int32_t a = 0, t = 0, slot = 0;
    if (!Multi_Get(CMD_BATTLE_ATTACK_SHIP, &empire, {get_field(a), get_field(t), get_field(slot)})) return;
    if (!active_slot(slot)) return drop(113, empire, "battle slot");
    SpaceBattle& b = space_battles[slot];
    // The attacker must be the sender's own, but the target need only be alive; its side is not
    // tested here.
    if (!own_live_entity(b, a, empire) || !live_entity(b, t)) return drop(113, empire, "entity");
    game_log("Command arrived: Space battle - ship attacks ship -- ki: %d", empire);
    CurrentBattleScope scope(slot);
    order_entity_attack_entity(b, a, t);
}

void battle_retreat_command()
{
    int empire = 0;
    int32_t slot = 0;
    if (!Multi_Get(CMD_BATTLE_RETREAT, &empire, {get_field(slot)})) return;
    if (!active_slot(slot)) return drop(114, empire, "battle slot");
    SpaceBattle& b = space_battles[slot];
    // The order moves the whole side, so the sender only has to take part; no single entity is
    // named.
    if (empire < 1 || empire > 18 || !takes_part(b, empire)) return drop(114, empire, "sender not in the battle");
    game_log("Command arrived: Space battle - retreat -- ki: %d", empire);
    CurrentBattleScope scope(slot);
    order_side_retreat(b, empire);
}

void battle_attack_gun_command()
{
    int empire = 0;
    int32_t a = 0, g = 0, slot = 0;
    if (!Multi_Get(CMD_BATTLE_ATTACK_GUN, &empire, {get_field(a), get_field(g), get_field(slot)})) return;
    if (!active_slot(slot)) return drop(115, empire, "battle slot");
    SpaceBattle& b = space_battles[slot];
    if (!own_live_entity(b, a, empire)) return drop(115, empire, "entity");
    // The upper limit is the current size of the gun list, and the index is passed on unchanged.
    if (g < 0 || g >= static_cast<int>(b.guns.size())) return drop(115, empire, "gun");
    game_log("Command arrived: Space battle - ship attacks colonygun -- ki: %d", empire);
    CurrentBattleScope scope(slot);
    order_entity_attack_gun(b, a, g);
}

void battle_gun_attacks_command()
{
    int empire = 0;
    int32_t g = 0, t = 0, slot = 0;
    if (!Multi_Get(CMD_BATTLE_GUN_ATTACKS, &empire, {get_field(g), get_field(t), get_field(slot)})) return;
    if (!active_slot(slot)) return drop(116, empire, "battle slot");
    SpaceBattle& b = space_battles[slot];
    // Guns have no side of their own: whoever is the planet's side commands them all, and the test
    // for empires below 1 shuts out a planet of side 0.
    if (g < 0 || g >= static_cast<int>(b.guns.size()) || b.planet_side != empire || empire < 1)
        return drop(116, empire, "gun");
    if (!live_entity(b, t)) return drop(116, empire, "entity");
    game_log("Command arrived: Space battle - colonygun attacks ship -- ki: %d", empire);
    CurrentBattleScope scope(slot);
    order_gun_attack_entity(b, g, t);
}

// Works across all active battles and names no slot, so the sender's own side is the filter. Each
// of its live entities gets one each of weapon types 0 to 19.
void add_all_weapons_command()
{
    int empire = 0;
    if (!Multi_Get(CMD_ADD_ALL_WEAPONS, &empire)) return;
    game_log("Command arrived: Space battle - added all weapons to %d", empire);
    for (int s = 0; s < BATTLE_SLOTS; ++s) {
        SpaceBattle& b = space_battles[s];
        if (!b.active) continue;
        // add_weapon_to_entity receives an entity index but no battle, so the scope of this slot
        // has to be open before the calls.
        CurrentBattleScope scope(s);
        for (int i = 0; i < b.entity_count; ++i) {
            BattleEntity& e = b.entities[i];
            if (!e.active || e.side != empire) continue;
            // The weapons are credited to the first ship of the stack, or to 0 when the stack
            // lists none.
            int ship = e.ships.empty() ? 0 : e.ships[0];
            for (int w = 0; w < 20; ++w) add_weapon_to_entity(i, w, 1, ship);
        }
    }
}

void battle_destroy_stack_command()
{
    int empire = 0;
    int32_t slot = 0, e = 0;
    if (!Multi_Get(CMD_BATTLE_DESTROY_STACK, &empire, {get_field(slot), get_field(e)})) return;
    if (!active_slot(slot)) return drop(118, empire, "battle slot");
    SpaceBattle& b = space_battles[slot];
    if (!own_live_entity(b, e, empire)) return drop(118, empire, "entity");
    CurrentBattleScope scope(slot);
    // The count is read once, because each call lowers stack_count. Index 0 stays right throughout
    // since the remaining ships move up: a stack of 3 goes to 2, to 1, then inactive.
    int n = b.entities[e].stack_count;
    for (int k = 0; k < n; ++k) destroy_stack_ship(b, e, 0, -1, true, true);
}

void battle_fighter_aggression_command()
{
    int empire = 0;
    int32_t value = 0, side = 0, slot = 0;
    if (!Multi_Get(CMD_BATTLE_FIGHTER_AGGRESSION, &empire, {get_field(value), get_field(side), get_field(slot)}))
        return;
    if (!active_slot(slot)) return drop(119, empire, "battle slot");
    if (side < 1 || side > 18 || side != empire) return drop(119, empire, "side");
    // plan_craft_group compares this with a draw from 0 to 99. At 0 craft always look for other
    // craft first, at 100 always for entities first.
    if (value < 0 || value > 100) return drop(119, empire, "value");
    space_battles[slot].sides[side].fighter_aggression = value;
}

void battle_weapon_group_command()
{
    int empire = 0;
    // value has two meanings: 0 or 1 when a group is switched, the target entity when it fires. It
    // can therefore be checked only once kind is known to be one of the two.
    int32_t kind = 0, e = 0, group = 0, value = 0, slot = 0;
    if (!Multi_Get(CMD_BATTLE_WEAPON_GROUP, &empire,
                   {get_field(kind), get_field(e), get_field(group), get_field(value), get_field(slot)}))
        return;
    if (!active_slot(slot)) return drop(110, empire, "battle slot");
    SpaceBattle& b = space_battles[slot];
    if (!own_live_entity(b, e, empire)) return drop(110, empire, "entity");
    // The last group, WEAPON_GROUPS - 1, cannot be commanded.
    if (group < 0 || group >= WEAPON_GROUPS - 1) return drop(110, empire, "weapon group");
    if (kind != WEAPON_GROUP_ENABLE && kind != WEAPON_GROUP_FIRE) return drop(110, empire, "kind");
    if (kind == WEAPON_GROUP_ENABLE && value != 0 && value != 1) return drop(110, empire, "value");
    // A stack may not fire at itself, but the target's side is not tested here.
    if (kind == WEAPON_GROUP_FIRE && (!live_entity(b, value) || value == e)) return drop(110, empire, "target");
    game_log("Command arrived: Space battle - weapon group -- ki: %d", empire);
    CurrentBattleScope scope(slot);
    if (kind == WEAPON_GROUP_ENABLE)
        set_weapon_group_enabled(b.entities[e], group, value == 1);
    else
        fire_weapon_group(b, e, group, value);
}

// The handlers above write these same numbers literally in their log lines, so a renumbering has
// to change both.
void handle_battle_commands() { dispatch_commands(110, 119); }
