/*
 * Keeps the flags on ships and guns and the counters in `battle_selection` in step. The toggles
 * adjust both for one click, while the bulk paths clear everything first and then rebuild the
 * counters. When nothing is selected, a click may pick something of either side; once a selection
 * exists, toggles accept only the local side's ships and guns. The flags are what a recount starts
 * from, so the counters can be rebuilt from them.
 */
#include "battlescreen/battle_selection.h"

#include <algorithm>

BattleSelection battle_selection;

namespace {

// Guns are judged as a whole by the planet's side, so one test covers the entire gun list.
bool guns_are_local(const SpaceBattle& b) { return b.planet_side == b.local_side; }
bool alive_own(const SpaceBattle& b, const BattleEntity& e)
{
    return e.active && !e.retreating && e.side == b.local_side;
}

// Counts without looking at the old flag, so a ship passed twice would be counted twice. Callers
// start from cleared counters and pass each index once.
void add_entity(SpaceBattle& b, int i)
{
    BattleSelection& s = battle_selection;
    b.entities[static_cast<size_t>(i)].selected = 1;
    s.selection_count++, s.selected_entities++;
    if (b.entities[static_cast<size_t>(i)].side == b.local_side) s.own_selected++;
    s.last_selected = i, s.last_selected_kind = 1;
}

} // namespace

void clear_battle_selection(SpaceBattle& b)
{
    for (BattleEntity& e : b.entities) e.selected = 0;
    for (BattleGun& g : b.guns) g.selected = 0;
    battle_selection = BattleSelection{};
}

void toggle_entity_selection(SpaceBattle& b, int i)
{
    if (i < 0 || i >= entity_limit(b)) return;
    BattleSelection& s = battle_selection;
    BattleEntity& e = b.entities[static_cast<size_t>(i)];
    // Clearing first drops flags the counters no longer cover, such as one left on an inactive
    // ship that a recount passed over.
    if (s.selection_count == 0) {
        clear_battle_selection(b);
        add_entity(b, i);
        battle_selection.own_selected = e.side == b.local_side;
        return;
    }
    // A foreign ship never joins a selection.
    if (e.side != b.local_side) return;
    // Only own ships get this far, so the same +1 or -1 fits all three counters.
    int d = e.selected ? -1 : 1;
    e.selected = !e.selected;
    s.selection_count += d, s.selected_entities += d, s.own_selected += d;
}

void toggle_gun_selection(SpaceBattle& b, int g)
{
    if (g < 0 || g >= static_cast<int>(b.guns.size())) return;
    BattleSelection& s = battle_selection;
    BattleGun& gun = b.guns[static_cast<size_t>(g)];
    if (s.selection_count == 0) {
        clear_battle_selection(b);
        gun.selected = 1;
        s.selection_count = s.selected_guns = 1;
        s.last_selected = g, s.last_selected_kind = 2;
        s.own_selected = guns_are_local(b);
        return;
    }
    if (!guns_are_local(b)) return;
    int d = gun.selected ? -1 : 1;
    gun.selected = !gun.selected;
    s.selection_count += d, s.selected_guns += d, s.own_selected += d;
}

// Inactive ships and guns with `building` 0 are passed over, but their flags stay set. Guns come
// second, so with ships 3 and 8 and gun 2 flagged, `last_selected` ends as 2 with kind 2.
void recount_battle_selection(SpaceBattle& b)
{
    BattleSelection& s = battle_selection;
    s = BattleSelection{};
    for (int i = 0; i < entity_limit(b); ++i)
        if (b.entities[static_cast<size_t>(i)].active && b.entities[static_cast<size_t>(i)].selected) add_entity(b, i);
    for (int g = 0; g < static_cast<int>(b.guns.size()); ++g) {
        if (!b.guns[static_cast<size_t>(g)].selected || b.guns[static_cast<size_t>(g)].building == 0) continue;
        s.selection_count++, s.selected_guns++;
        if (guns_are_local(b)) s.own_selected++;
        s.last_selected = g, s.last_selected_kind = 2;
    }
}

void select_all_own(SpaceBattle& b)
{
    clear_battle_selection(b);
    for (int i = 0; i < entity_limit(b); ++i)
        if (alive_own(b, b.entities[static_cast<size_t>(i)])) b.entities[static_cast<size_t>(i)].selected = 1;
    if (guns_are_local(b))
        for (BattleGun& g : b.guns)
            if (g.building != 0) g.selected = 1;
    // The loops above set bare flags; the counters stay at zero until this recount.
    recount_battle_selection(b);
}

// A ship holds one group number, so storing a ship of group 2 as group 4 takes it out of 2. Guns
// are not grouped.
void assign_selection_to_group(SpaceBattle& b, int group)
{
    if (group < 0 || group > 8 || battle_selection.own_selected == 0) return;
    for (int i = 0; i < entity_limit(b); ++i)
        if (b.entities[static_cast<size_t>(i)].selected) b.entities[static_cast<size_t>(i)].group_number = group;
}

// Ships that died, retreat or changed side keep their number but are filtered out here. An empty
// group leaves nothing selected.
void select_entity_group(SpaceBattle& b, int group)
{
    if (group < 0 || group > 8) return;
    clear_battle_selection(b);
    for (int i = 0; i < entity_limit(b); ++i)
        if (alive_own(b, b.entities[static_cast<size_t>(i)]) && b.entities[static_cast<size_t>(i)].group_number == group)
            add_entity(b, i);
}
