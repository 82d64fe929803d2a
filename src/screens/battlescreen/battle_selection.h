// The player's selection in the shown battle: the `selected` flags of the battle's entities
// and guns with their counters, and the nine number groups. Local to this machine; orders
// made from it travel as commands.
#pragma once
#include "spacebattle/spacewar.h"

// ---- battle_selection.cpp -------------------------------------------------------------------

struct BattleSelection {
    int selection_count = 0;
    int selected_entities = 0;
    int selected_guns = 0;
    int last_selected = -1;
    int last_selected_kind = 0; // 1 entity, 2 gun, 0 none
    int own_selected = 0;
};
extern BattleSelection battle_selection;

void clear_battle_selection(SpaceBattle& battle);
// Shift-click toggles; kind is the hover kind recorded as `last_selected_kind`.
void toggle_entity_selection(SpaceBattle& battle, int entity);
void toggle_gun_selection(SpaceBattle& battle, int gun);
// Counts the flags again after ships died, retreated or changed side.
void recount_battle_selection(SpaceBattle& battle);
// Key A, and after an attach: every alive own ship that does not retreat, and the planet's
// guns when they are the local side's.
void select_all_own(SpaceBattle& battle);
// Ctrl + digit stores the selection as group 0..8; the digit alone selects the group again.
void assign_selection_to_group(SpaceBattle& battle, int group);
void select_entity_group(SpaceBattle& battle, int group);
