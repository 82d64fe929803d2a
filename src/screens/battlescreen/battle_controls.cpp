/*
 * Turns the battle screen's controls into commands and battle values into what its panels show.
 * The senders read the battle as const and issue one command for each ship concerned, so a click
 * shows in the battle's data only after the command has run. The weapon group state worked out
 * here is also the input that decides which way a group's switch goes. The remaining functions map
 * numbers to slider values, button frames and texts.
 */
#include "battlescreen/battle_controls.h"

#include "gamestate/commands.h"
#include "gamestate/lockstep.h"
#include "base/routines.h"
#include "base/switches.h"
#include "starmap/scene.h"

#include <algorithm>
#include <cstdio>

namespace {

bool own_selected_ship(const SpaceBattle& b, int i)
{
    const BattleEntity& e = b.entities[static_cast<size_t>(i)];
    return e.active && e.selected && e.side == b.local_side;
}

} // namespace

// Sums by weapon type first and then by group, so a type that is in several group masks counts in
// each of them. The charge is the best one among the selected own ships, whether the weapon is
// enabled or not.
WeaponGroupStats weapon_group_stats(const SpaceBattle& b)
{
    constexpr int TYPES = 21;
    int count[TYPES] = {}, on[TYPES] = {}, charge[TYPES] = {};
    for (int i = 0; i < entity_limit(b); ++i) {
        if (!own_selected_ship(b, i)) continue;
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        for (const EntityWeapon& w : e.weapons) {
            if (w.type < 0 || w.type >= TYPES) continue;
            count[w.type] += w.count;
            if ((e.weapon_mask >> w.type) & 1u) on[w.type] += w.count;
            // A weapon without a reload time is always loaded.
            const long long c = w.reload > 0 ? 169 - static_cast<long long>(w.countdown) * 170 / w.reload : 170;
            charge[w.type] = std::max(charge[w.type], static_cast<int>(std::clamp(c, 0LL, 170LL)));
        }
    }
    WeaponGroupStats s;
    for (int g = 0; g < WEAPON_GROUPS; ++g) {
        for (int t = 0; t < TYPES; ++t)
            if ((WeaponGroups[g].mask >> t) & 1u)
                s.total[g] += count[t], s.enabled[g] += on[t], s.charge[g] = std::max(s.charge[g], charge[t]);
        // -1 means no such weapons, 7 all enabled, 3 some and 6 none.
        s.state[g] = s.total[g] == 0 ? -1 : (s.enabled[g] == s.total[g] ? 7 : (s.enabled[g] > 0 ? 3 : 6));
    }
    return s;
}

// The switch, the group's shot and the cheat's losses change the battle: they travel as commands
// (110 and 118) like every order, so the battle's state changes only at a tick.
int send_weapon_group_switch(const SpaceBattle& b, int slot, int group, int state)
{
    // The last group cannot be switched, and a state of -1 has no weapons to switch. Only a fully
    // enabled group (7) is turned off; a partly enabled one (3) is first turned on completely.
    if (group < 0 || group >= WEAPON_GROUPS - 1 || state < 0) return 0;
    int32_t kind = WEAPON_GROUP_ENABLE, g = group, value = state == 7 ? 0 : 1, battle = slot;
    int sent = 0;
    for (int i = 0; i < entity_limit(b); ++i) {
        if (!own_selected_ship(b, i)) continue;
        int32_t e = i;
        Multi_Send(CMD_BATTLE_WEAPON_GROUP, EN,
                   {cmd_field(kind), cmd_field(e), cmd_field(g), cmd_field(value), cmd_field(battle)});
        ++sent;
    }
    return sent;
}

bool send_weapon_group_fire(const SpaceBattle& b, int slot, int group, int target)
{
    int32_t kind = WEAPON_GROUP_FIRE, g = group, t = target, battle = slot;
    bool any = false;
    for (int i = 0; i < entity_limit(b); ++i) {
        // Each ship is tested by itself, so those not ready are left out and the others still
        // fire. The result is true when at least one command went out.
        if (!own_selected_ship(b, i) || !weapon_group_ready(b, i, group, target)) continue;
        int32_t e = i;
        Multi_Send(CMD_BATTLE_WEAPON_GROUP, EN, {cmd_field(kind), cmd_field(e), cmd_field(g), cmd_field(t), cmd_field(battle)});
        any = true;
    }
    return any;
}

int send_destroy_selected(const SpaceBattle& b, int slot)
{
    if (!cheat_mode) {
        game_log("Battle key Backspace ignored: cheat mode is off");
        return 0;
    }
    int32_t battle = slot;
    int sent = 0;
    for (int i = 0; i < entity_limit(b); ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        // Takes the active selected ships of whichever side, unlike the weapon group commands,
        // which are limited to the local side.
        if (!e.active || !e.selected) continue;
        int32_t entity = i;
        Multi_Send(CMD_BATTLE_DESTROY_STACK, EN, {cmd_field(battle), cmd_field(entity)});
        ++sent;
    }
    return sent;
}

int fighter_aggression_slider_value(int mouse_x)
{
    // The track starts at pixel 50 and is 113 wide: 50 gives 0, 106 gives 49 and 163 gives 100.
    // Positions beyond the ends are clamped.
    int v = (mouse_x - 50) * 100 / 113;
    return v < 0 ? 0 : (v > 100 ? 100 : v);
}

void FighterAggressionSender::attach(const SpaceBattle& b)
{
    int side = b.local_side;
    // Starting from the side's present value keeps an untouched slider from sending anything.
    // Without a valid side, -1 differs from any slider value, so the first update sends.
    last_sent = side >= 0 && side < BATTLE_SIDES ? b.sides[side].fighter_aggression : -1;
}

bool FighterAggressionSender::update(const SpaceBattle& b, int slot, int setting)
{
    // The side's value changes only when the command runs a tick later: comparing with it
    // would send the same value again at every panel update until then.
    if (setting == last_sent) return false;
    int32_t value = setting, side = b.local_side, battle = slot;
    Multi_Send(CMD_BATTLE_FIGHTER_AGGRESSION, EN, {cmd_field(value), cmd_field(side), cmd_field(battle)});
    last_sent = setting;
    return true;
}

void CameraButtonLight::light(int button, bool pressed)
{
    // A press restarts the light from dark; otherwise it brightens on from its present level.
    if (pressed) camera_button_light = 0;
    camera_button_light_mode = 1;
    camera_button = button;
}

void CameraButtonLight::step(bool button_held)
{
    // Mode 1 brightens and mode 2 dims, by one frame a step between 0 and 10. Releasing the button
    // switches to dimming in the same step, even if full light was not reached.
    if (!button_held) camera_button_light_mode = 2;
    if (camera_button_light_mode == 1) camera_button_light = std::min(camera_button_light + 1, 10.0f);
    if (camera_button_light_mode == 2) camera_button_light = std::max(camera_button_light - 1, 0.0f);
    BoxHandle box;
    if (get_sub_handle(control_panel_box, box, camera_button)) set_box_frame(box, camera_button_light);
}

// The largest value picks one unit for a whole set of numbers, so they can be compared: 25400
// gives 1000 and reads 25K. The division in the formatting cuts off and does not round.
int strength_unit(int largest) { return largest < 10000 ? 1 : (largest < 999001 ? 1000 : 1000000); }

std::string format_strength(int value, int unit)
{
    const char* suffix = unit == 1 ? "" : (unit == 1000 ? "K" : "M");
    char text[24];
    std::snprintf(text, sizeof text, "%d%s", value / (unit > 0 ? unit : 1), suffix);
    return text;
}

std::string battle_planet_model_name(int planet_class)
{
    // The second modulo keeps the result in 0 to 7 for classes below 1 too: class 3 gives b22.xvb,
    // class 9 wraps to b02.xvb and class 0 gives b72.xvb.
    int t = ((planet_class - 1) % 8 + 8) % 8;
    char name[16];
    std::snprintf(name, sizeof name, "b%d2.xvb", t);
    return name;
}
