// What the battle's rules take out of the selection leaves the shown battle's counts: a ship
// that retreats, dies, is taken over, comes back from a take-over or hides from view is no
// longer counted, so the cursor, the orders and the weapon bar see only what is still picked.
#include "battle_frame_fixture.h"
#include "battlescreen/battle_selection.h"

#include <vector>

using namespace battletest;

namespace {

struct DroppedCase {
    const char* why;
    bool enemy_picked; // an enemy ship picked alone, else all own ships
    void (*act)(SpaceBattle& b, int own, int enemy);
    int still_selected;
};

const DroppedCase dropped_cases[] = {
    {"the side retreats", false,
     [](SpaceBattle& b, int, int) {
         b.sides[1].mobile = 1;
         order_side_retreat(b, 1);
     },
     0},
    {"a ship dies", false, [](SpaceBattle& b, int own, int) { destroy_stack_ship(b, own, 0, -1, true, true); }, 2},
    {"a ship is taken over", false,
     [](SpaceBattle& b, int own, int enemy) {
         b.entities[size_t(own)].hit_points = 100000;
         BattleShot s;
         s.weapon_type = 10, s.count = 1, s.side = 2;
         s.shooter_kind = SHOOTER_ENTITY, s.shooter = enemy, s.target = own;
         s.direction = {0, 1, 0};
         apply_shot_hit(b, s, own);
     },
     2},
    {"a take-over runs out", false,
     [](SpaceBattle& b, int own, int) {
         b.entities[size_t(own)].manipulation = 1;
         update_weapon_fire(b);
     },
     2},
    {"a picked enemy hides", true,
     [](SpaceBattle& b, int, int enemy) {
         BattleEntity& e = b.entities[size_t(enemy)];
         e.abilities |= 0x400;
         e.decloak_countdown = 0;
         b.stealth_countdown = 1;
         decay_entity_flags(b);
     },
     0},
};

class BattleSelectionKept : public BattleDrawWorld {};

TEST_F(BattleSelectionKept, WhatTheRulesDropIsNoLongerCounted)
{
    for (const DroppedCase& c : dropped_cases) {
        SCOPED_TRACE(c.why);
        release_all_battles();
        ASSERT_EQ(start({fleet(1, 3), fleet(2, 3)}), 0);
        SpaceBattle& b = show_slot_zero();
        b.local_side = 1;
        std::vector<int> own, enemy;
        for (int i = 0; i < entity_limit(b); ++i) (b.entities[size_t(i)].side == 1 ? own : enemy).push_back(i);
        ASSERT_EQ(own.size(), 3u);
        ASSERT_FALSE(enemy.empty());
        clear_battle_selection(b);
        if (c.enemy_picked)
            toggle_entity_selection(b, enemy[0]);
        else
            select_all_own(b);
        ASSERT_EQ(battle_selection.selection_count, c.enemy_picked ? 1 : 3);
        c.act(b, own[0], enemy[0]);
        int flagged = 0, own_flagged = 0;
        for (const BattleEntity& e : b.entities)
            if (e.active && e.selected) ++flagged, own_flagged += e.side == b.local_side;
        EXPECT_EQ(flagged, c.still_selected);
        EXPECT_EQ(battle_selection.selection_count, c.still_selected);
        EXPECT_EQ(battle_selection.selected_entities, c.still_selected);
        EXPECT_EQ(battle_selection.own_selected, own_flagged);
        detach_battle_scene(b);
    }
}

} // namespace
