/*
 * Turns a right release, a height drag and the retreat menu into battle commands, sent one per
 * selected ship or gun through Multi_Send, while the chosen ships answer by voice. The cursor kind
 * selects attack, weapon-group fire or movement, and each branch leaves the function before the
 * next can run. Positions and targets are not changed here. Only entities that are active,
 * selected and of the local side receive orders.
 */
#include "battlescreen/battle_orders_send.h"

#include "battlescreen/battle_controls.h"
#include "gamestate/commands.h"
#include "gamestate/lockstep.h"
#include "spacebattle/battle_math.h"

#include <algorithm>

namespace {

bool local_ship(const SpaceBattle& b, const BattleEntity& e) { return e.active && e.selected && e.side == b.local_side; }

// A sender that is a ship (not a base or an object) answers its order.
void answer_order(SpaceBattle& b, int entity, int voice)
{
    if (b.entities[static_cast<size_t>(entity)].model_row < 8) battle_voice(b, crew_voice(entity), voice);
}

} // namespace

void answer_selection(SpaceBattle& b, int i)
{
    if (i < 0 || i >= entity_limit(b)) return;
    const BattleEntity& e = b.entities[static_cast<size_t>(i)];
    if (e.side == b.local_side) answer_order(b, i, VOICE_SELECTION);
}

Vec3 snap_height_target(const SpaceBattle& b, Vec3 p)
{
    int c[3];
    world_to_grid(b, p, c);
    // The inner max keeps the clamp's upper limit from falling below its lower one: 10 layers
    // allow 1 to 8, and a grid of 2 layers allows only 1.
    c[2] = std::clamp(c[2], 1, std::max(1, b.cells[2] - 2));
    return grid_to_world(b, c[0], c[1], c[2]);
}

bool issue_orders_to_selected_ships(SpaceBattle& b, int slot, const ViewOrder& o)
{
    // The range test on local_side must come first, as it guards the index into sides.
    const bool auto_battle = b.local_side >= 0 && b.local_side < BATTLE_SIDES && b.sides[b.local_side].computer_controlled;
    if (auto_battle || b.finished || b.leaving || o.flying) return false;
    const int n = std::min(b.entity_count, static_cast<int>(b.entities.size()));
    int32_t battle = slot;
    if (o.cursor == CURSOR_ATTACK) {
        int32_t target = o.hover_index;
        if (o.hover_kind == 1 && o.hover_index >= 0) {
            for (int i = 0; i < n; ++i) {
                if (!local_ship(b, b.entities[static_cast<size_t>(i)])) continue;
                int32_t e = i;
                Multi_Send(CMD_BATTLE_ATTACK_SHIP, EN, {cmd_field(e), cmd_field(target), cmd_field(battle)});
                answer_order(b, i, VOICE_ATTACK);
            }
            // Guns belong to the planet, so only the side holding it may order them. They send a
            // command but give no voice.
            if (b.planet_side == b.local_side)
                for (int g = 0; g < static_cast<int>(b.guns.size()); ++g) {
                    const BattleGun& gun = b.guns[static_cast<size_t>(g)];
                    if (!gun.selected || gun.building == 0) continue;
                    int32_t gi = g;
                    Multi_Send(CMD_BATTLE_GUN_ATTACKS, EN, {cmd_field(gi), cmd_field(target), cmd_field(battle)});
                }
        } else if (o.hover_kind == 2 && o.hover_index >= 0) {
            for (int i = 0; i < n; ++i) {
                if (!local_ship(b, b.entities[static_cast<size_t>(i)])) continue;
                int32_t e = i;
                Multi_Send(CMD_BATTLE_ATTACK_GUN, EN, {cmd_field(e), cmd_field(target), cmd_field(battle)});
                answer_order(b, i, VOICE_ATTACK);
            }
        }
        // False even when attacks were sent, because true is reserved for weapon-group fire.
        return false;
    }
    if (o.cursor == CURSOR_FIRE_GROUP)
        return o.hover_kind == 1 && send_weapon_group_fire(b, slot, o.fire_group, o.hover_index);
    // A height drag already has its destination, so it may end with the mouse outside the view.
    if (!o.height_drag && !o.mouse_over_battle) return false;
    for (int i = 0; i < n; ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        if (!local_ship(b, e)) continue;
        // A plain move keeps each ship's own x and takes only y and z from the battle plane, while
        // a height drag sends the selected ships to one shared point.
        Vec3 to = o.height_drag ? o.drag_target : Vec3{e.position.x, o.plane_y, o.plane_z};
        to = clamp_into_box(b, to);
        int32_t ei = i;
        Multi_Send(CMD_BATTLE_MOVE_SHIP, EN,
                   {cmd_field(to.x), cmd_field(to.y), cmd_field(to.z), cmd_field(ei), cmd_field(battle)});
        answer_order(b, i, VOICE_MOVE);
        if (o.editor_first_only) break;
    }
    return false;
}

bool choose_retreat_menu_row(int slot, int row)
{
    if (row != 1) return false;
    int32_t battle = slot;
    Multi_Send(CMD_BATTLE_RETREAT, EN, {cmd_field(battle)});
    return true;
}
