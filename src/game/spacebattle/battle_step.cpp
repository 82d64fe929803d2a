// One battle step of a slot in its fixed order, the end test and the side statistics that the
// retreat rule and the experience grant read.
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "base/screen_state.h"
#include "base/routines.h"
#include "spacebattle/battle_math.h"
#include "spacebattle/battle_private.h"

// Advances a battle by one or more steps per call and decides when it is over. Each step reloads
// weapons, lets the planned sides give orders, moves the shots in flight before new ones are
// fired, then recounts the sides and runs the end test. All of it works on the SpaceBattle in the
// slot, and the order matters: the side totals are taken after the step's losses, and the end test
// leaves the unit counts that the troop landing reads. A slot number out of range or an inactive
// battle is ignored.
void step_space_battle_entry(int slot)
{
    if (slot < 0 || slot >= BATTLE_SLOTS) return;
    SpaceBattle& b = space_battles[slot];
    if (!b.active) return;
    // Counted once per call and not per step, so the pause between spoken lines does not depend on
    // the battle speed.
    b.voice_clock++;
    // A network game takes one step per call whatever the local speed factor is. Otherwise the
    // factor is held between 1 and 4, so 0 gives one step and 9 gives four.
    int steps = multiplayer_game ? 1 : battle_speed_factor;
    if (steps < 1) steps = 1;
    if (steps > 4) steps = 4;
    for (int i = 0; i < steps && b.active; ++i) step_space_battle(slot);
}

namespace {

// Worth of a stack: the design values of its ships (space bases count their weapons).
int entity_value(const SpaceBattle& b, const BattleEntity& e)
{
    int v = 0;
    // Design numbers from 0x8000 up are not looked up in Tervek. Weapons with damage[4] of 50 and
    // 30 and counts of 2 and 4 make a value of 220.
    if (e.design >= 0x8000) {
        for (const EntityWeapon& w : e.weapons) v += WeaponTypes[w.type].damage[4] * w.count;
        return v;
    }
    // The design number is an index into the home side's table, so a ship under another side's
    // control is still priced from there.
    int owner = e.home_side;
    if (owner < 1 || owner > 18 || !design_in_table(owner, e.design)) return 0;
    (void)b;
    return Tervek[owner][e.design].tAr * e.stack_count;
}

} // namespace

void update_side_statistics(SpaceBattle& b)
{
    for (BattleSideRoster& s : b.sides) s.value = 0, s.mobile = 0;
    for (int i = 0; i < b.entity_count; ++i) {
        BattleEntity& e = b.entities[i];
        if (!e.active || e.side == 0) continue;
        e.value = entity_value(b, e);
        // Credited to the side in control now, while check_battle_end counts the same ship for its
        // home side.
        b.sides[e.side].value += e.value;
        const BattleModelRow& m = BattleModels[12 * e.model_group + e.model_row];
        if (!e.retreating && e.paralysis == 0 && e.manipulation == 0 && m.max_speed > 0) b.sides[e.side].mobile = 1;
    }
    for (const BattleCraftGroup& g : b.craft_groups) {
        if (!g.active || g.side < 1 || g.side > 18) continue;
        b.sides[g.side].value += g.unit_cost * g.units;
        b.sides[g.side].mobile = 1;
    }
    if (b.planet_side >= 1 && b.planet_side <= 18 && b.planet >= 1) {
        for (const BattleGun& g : b.guns) {
            if (!g.live || g.building == 0) continue;
            // A gun whose building table is absent or too short is priced as kind 0, which keeps
            // the index inside the table.
            int kind = Buildings[b.planet] && g.building <= BuildingCount[b.planet]
                           ? Buildings[b.planet][g.building].eTipus
                           : 0;
            b.sides[b.planet_side].value += building_type_value(kind);
        }
    }
    if (!b.experience_armed) return;
    // Cleared at once, so the ships gain battle_value a single time per arming and not on every
    // step.
    b.experience_armed = 0;
    for (int s = 1; s < BATTLE_SIDES; ++s) {
        bool weaker = false;
        // A side qualifies when it is worth less than three times some side it has relation 1
        // with: 1000 against 400 does, since 1000 < 1200, but 1000 against 300 does not.
        for (int h = 1; h < BATTLE_SIDES; ++h)
            if (b.relation[s][h] == 1 && b.sides[s].value < 3 * b.sides[h].value) weaker = true;
        if (!weaker) continue;
        b.sides[s].earns_experience = 1;
        for (int i = 0; i < b.entity_count; ++i) {
            const BattleEntity& e = b.entities[i];
            if (!e.active || e.side != s) continue;
            for (int ship : e.ships)
                if (ship >= 1 && ship <= ShipCount && ShipList[ship].battle_value < 255) ShipList[ship].battle_value++;
        }
    }
}

bool check_battle_end(SpaceBattle& b)
{
    if (!b.landing) {
        // With an interval of 10 the next ten calls count down from 9 to 0 and return, and the
        // eleventh runs the test. During a landing the countdown is skipped and the test runs on
        // every call.
        if (--b.end_test_countdown >= 0) return false;
        b.end_test_countdown = b.end_test_interval;
    }
    if (b.scene_attached && battle_scene_hooks.flight_under_way && battle_scene_hooks.flight_under_way(b)) return false;
    // One bit per kind of force a side still has: 1 for ships, 2 for craft groups, 4 for guns.
    int masks[BATTLE_SIDES] = {};
    for (int& c : b.side_unit_count) c = 0;
    for (int i = 0; i < b.entity_count; ++i) {
        const BattleEntity& e = b.entities[i];
        if (!e.active || e.side == 0 || e.home_side < 0 || e.home_side >= BATTLE_SIDES) continue;
        b.side_unit_count[e.home_side]++;
        masks[e.home_side] |= 1;
    }
    for (const BattleCraftGroup& g : b.craft_groups) {
        if (!g.active || g.side <= 0 || g.side >= BATTLE_SIDES) continue;
        b.side_unit_count[g.side]++;
        masks[g.side] |= 2;
    }
    if (b.planet_side >= 0 && b.planet_side < BATTLE_SIDES)
        for (const BattleGun& g : b.guns)
            if (g.building != 0) b.side_unit_count[b.planet_side]++, masks[b.planet_side] |= 4;
    // Ships and craft can hurt each other only with a weapon of kind 1 or a craft group.
    bool armed[BATTLE_SIDES] = {};
    for (int i = 0; i < b.entity_count; ++i) {
        const BattleEntity& e = b.entities[i];
        if (!e.active || e.home_side <= 0 || e.home_side >= BATTLE_SIDES) continue;
        for (const EntityWeapon& w : e.weapons)
            if (w.kind == 1 && w.count > 0) armed[e.home_side] = true;
    }
    for (const BattleCraftGroup& g : b.craft_groups)
        if (g.active && g.side > 0 && g.side < BATTLE_SIDES) armed[g.side] = true;
    for (int a = 1; a < BATTLE_SIDES; ++a) {
        for (int c = 1; c < BATTLE_SIDES; ++c) {
            if (a == c || b.side_unit_count[a] <= 0 || b.side_unit_count[c] <= 0 || b.relation[a][c] != 1) continue;
            // Two unarmed fleets do not hold the battle open. Guns do so only against ships: guns
            // (4) facing nothing but craft (2) fail both tests, and the battle can end.
            bool ships_vs_ships = (masks[a] & 3) && (masks[c] & 3) && (armed[a] || armed[c]);
            bool guns = ((masks[a] & 4) && (masks[c] & 1)) || ((masks[c] & 4) && (masks[a] & 1));
            if (ships_vs_ships || guns) return false;
        }
    }
    b.winner = 0;
    // The lowest numbered side with units left wins, even if others at peace with it remain. With
    // nobody left the winner stays 0.
    for (int s = 1; s < BATTLE_SIDES && !b.winner; ++s)
        if (b.side_unit_count[s] > 0) b.winner = s;
    if (b.scene_attached && b.winner && b.planet_side >= 0 && b.relation[b.winner][b.planet_side] != 0 &&
        b.planet_attack) {
        // The start of the end sequence is not timed: no wall clock enters a battle's state.
        b.landing = 1;
        for (int i = 0; i < b.entity_count; ++i) {
            BattleEntity& e = b.entities[i];
            if (!e.active) continue;
            e.target_point = {static_cast<float>(b.planet_pos[0]), static_cast<float>(b.planet_pos[1]),
                              static_cast<float>(b.planet_pos[2])};
            e.order = 1;
            e.order_mark = -1.0f;
            e.stop_at_goal = 0;
            for (int k = 0; k < 3; ++k) e.next_cell[k] = e.cell[k];
            e.steer_goal = e.target_point;
        }
    }
    return true;
}

void step_space_battle(int slot)
{
    // A finished battle steps on until its result is handed back: the winner's ships fly at the
    // planet, the last explosions play out, and the end test keeps sending them there.
    SpaceBattle& b = space_battles[slot];
    if (!b.active) return;
    b.step_count++;
    for (BattleEntity& e : b.entities) {
        if (e.paralysis == 0)
            for (EntityWeapon& w : e.weapons) w.countdown--;
        // A zero radius means not yet worked out, so it is filled from the model once and then
        // kept.
        if (e.active && e.hit_radius == 0) e.hit_radius = BattleModels[12 * e.model_group + e.model_row].size * 1000;
    }
    if (!game_paused) {
        if (b.unstarted) b.formation_closing = 1;
        b.unstarted = 0;
        b.plan_countdown -= 1;
        if (b.plan_countdown < 0) {
            // Planning comes round every eleventh unpaused step, as the countdown has to fall from
            // 10 to below zero.
            b.plan_countdown = 10;
            // The developer switch is one machine's own: a network game plans on all alike.
            if (computer_players_run()) {
                for (int s = 0; s < BATTLE_SIDES; ++s) {
                    if (!side_is_planned(b, s)) continue;
                    // Set before the calls below, because the retreat check and the group orders
                    // are passed no side of their own.
                    b.planning_side = s;
                    if (b.sides[s].grouping_count == 0) {
                        form_side_groups(b, s, 2);
                        b.sides[s].grouping_count++;
                    } else {
                        check_side_retreat(b);
                        plan_side_group_orders(b);
                    }
                }
            }
        }
        update_entity_targets(b);
        update_planetary_guns(b);
        // Gathered once per step and handed to every row, since shots can strike these objects on
        // the way to their real target.
        std::vector<int> sideless;
        for (int i = 0; i < b.entity_count; ++i)
            if (b.entities[i].active && b.entities[i].side == 0) sideless.push_back(i);
        // Shots fly before update_weapon_fire runs, so a new shot makes its first move in the next
        // step. The effects follow the flight because they copy the new position.
        for (int row = 0; row < SHOT_ROWS; ++row) {
            update_shots_of_type(b, row, sideless);
            update_shot_effects(b, row);
        }
        decay_entity_flags(b);
        update_craft_groups(b);
        update_weapon_fire(b);
        move_battle_entities(b);
    }
    // Escapes, doomed losses and craft attrition change the outcome: they run shown or not.
    update_big_explosions(b);
    update_craft_group_attrition(b);
    update_side_statistics(b);
    if (b.scene_attached && battle_scene_hooks.step) battle_scene_hooks.step(b, !game_paused);
    decay_entity_flags(b);
    if (battle_editor_mode || b.leaving) return;
    if (!check_battle_end(b)) return;
    b.finished = 1;
    if (current_screen == SCREEN_BATTLE) {
        if (screen_change_pending) {
            requested_screen = SCREEN_STARMAP;
            return;
        }
        // Only the battle on the screen flies out; one nobody watches ends in its slot.
        if (b.scene_attached) {
            requested_screen = SCREEN_STARMAP;
            reset_game_speed();
        }
    }
    // A battle fought unseen lands its troops as well: what the screen shows decides nothing.
    if (b.planet_attack && !b.invasion_started && b.fleet_count > 0) {
        const BattleFleetEntry& first = b.fleets[0];
        int owner = first.birodalom;
        if (owner >= 0 && owner < BATTLE_SIDES && b.side_unit_count[owner] > 0 && fleet_in_use(first.fleet) &&
            Flottak[first.fleet].fGroundUnits > 0 && b.planet >= 1) {
            // A finished battle keeps stepping and can reach this point again; the flag makes the
            // landing happen once.
            b.invasion_started = 1;
            start_ground_invasion(first.fleet, b.planet);
        }
    }
}
