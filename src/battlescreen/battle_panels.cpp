// The battle screen's two information panels, which the star map draws: the summary in its
// selection box and the ship view beside the 3D view.
#include "battlescreen/battle_screen.h"

#include "battlescreen/battle_controls.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_view.h"
#include "display/grafika.h"
#include "shell/mouse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The smaller of the battle's own count and the vector's size, so an index below it stays inside
// `entities` even if the count runs ahead of the vector.
int entity_limit(const SpaceBattle& b) { return std::min(b.entity_count, static_cast<int>(b.entities.size())); }

// Twelve rows belong to each model group, so group 2, row 3 reads entry 27. Both parts are clamped
// first, which keeps the index between 0 and 227 whatever the entity holds.
const BattleModelRow& model_row_of(const BattleEntity& e)
{
    const int k = 12 * std::clamp(e.model_group, 0, 18) + std::clamp(e.model_row, 0, 11);
    return BattleModels[k];
}

// Each part is masked to eight bits, so 256 wraps to 0 instead of spilling into the neighbouring
// channel.
uint32_t argb(int a, int r, int g, int bl)
{
    return uint32_t(a & 255) << 24 | uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(bl & 255);
}

} // namespace

// The summary panel at the bottom left: the two sides' strengths and the selection, and the
// fighter aggression slider while nothing is selected.
void show_battle_ship_info(int x, int y, int)
{
    const SpaceBattle* bp = current_battle;
    if (!bp || !bp->active) return;
    const SpaceBattle& b = *bp;
    draw_panel_box(static_cast<float>(x), static_cast<float>(y), 166, 56, 0, 10, 30, 170, 40, 120, 200, 255, 0, 1, 1, 0, 0);
    int own = 0, enemy = 0, own_ships = 0, enemy_ships = 0;
    for (int i = 0; i < entity_limit(b); ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        // Entities of side 0 belong to neither total. In the sums below a stack counts as
        // `stack_count` ships, and at least as one, while its value is added once per entity.
        if (!e.active || e.side == 0) continue;
        if (e.side == b.local_side)
            own += e.value, own_ships += std::max(1, e.stack_count);
        else
            enemy += e.value, enemy_ships += std::max(1, e.stack_count);
    }
    // One unit, taken from the larger total, serves both lines, so the two strengths can be
    // compared directly.
    const int unit = strength_unit(std::max(own, enemy));
    char line[64];
    std::snprintf(line, sizeof line, "%d / %s", own_ships, format_strength(own, unit).c_str());
    KiirStr(line, x + 6, y + 6, 26, 2, 6, 2);
    std::snprintf(line, sizeof line, "%d / %s", enemy_ships, format_strength(enemy, unit).c_str());
    KiirStr(line, x + 90, y + 6, 26, 2, 6, 12);
    std::snprintf(line, sizeof line, "%d", battle_selection.selected_entities);
    KiirStr(line, x + 6, y + 20, 26, 2, 6, 1);
    const bool slider = battle_selection.selection_count == 0;
    // Set on every draw, so the mouse zone follows the selection and does not react where no
    // slider is shown.
    set_mouse_zone_enabled(25, slider);
    if (slider) {
        fill_rect_argb(50, 461, 113, 9, argb(180, 20, 40, 70), 0, 0);
        // Multiplying before dividing keeps the integer result from collapsing to 0: a setting of
        // 50 gives 50 + 5650 / 100 = 106, a filled bar 56 pixels wide.
        const int at = 50 + battle_screen.fighter_aggression_setting * 113 / 100;
        fill_rect_argb(50, 461, at - 50, 9, argb(220, 200, 80, 40), 0, 0);
    }
}

// The ship view panel: the selected ship's hull, shield and weapons.
void show_battle_ship_status(int x, int y)
{
    const SpaceBattle* bp = current_battle;
    if (!bp || !bp->active) return;
    const SpaceBattle& b = *bp;
    // `last_selected` is used as an entity index when the kind is 1; for another kind -1 makes the
    // next test leave the panel undrawn.
    const int i = battle_selection.last_selected_kind == 1 ? battle_selection.last_selected : -1;
    if (i < 0 || i >= entity_limit(b)) return;
    const BattleEntity& e = b.entities[static_cast<size_t>(i)];
    draw_panel_box(static_cast<float>(x + 319), static_cast<float>(y), 302, 120, 0, 10, 30, 170, 40, 120, 200, 255, 0, 1, 1, 0,
                   0);
    char line[80];
    // The name field may fill its whole width without a closing zero, so it is copied into a
    // zeroed buffer that supplies one.
    char name[17] = {};
    std::memcpy(name, model_row_of(e).name, sizeof model_row_of(e).name);
    std::snprintf(line, sizeof line, "%s x%d", name, std::max(1, e.stack_count));
    KiirStr(line, x + 329, y + 8, 40, 2, 6, 2);
    // Damage is stored apart from the full hit points, and the shield below works the same way.
    // 130 damage on 100 hit points shows "0 / 100", not a negative number.
    std::snprintf(line, sizeof line, "%d / %d", std::max(0, e.hit_points - e.damage), e.hit_points);
    KiirStr(line, x + 329, y + 22, 40, 2, 6, 1);
    std::snprintf(line, sizeof line, "%d / %d", std::max(0, e.shield - e.shield_damage), e.shield);
    KiirStr(line, x + 329, y + 34, 40, 2, 6, 1);
    int row = 0;
    for (const EntityWeapon& w : e.weapons) {
        if (row >= 6) break;
        // A clear bit in `weapon_mask` marks the weapon with "-": with mask 5, types 0 and 2 are
        // plain and type 1 gets the dash.
        std::snprintf(line, sizeof line, "%d x%d %s", w.type, w.count, (e.weapon_mask >> w.type) & 1 ? "" : "-");
        KiirStr(line, x + 329, y + 48 + 11 * row++, 40, 2, 6, 1);
    }
}
