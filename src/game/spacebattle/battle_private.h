// Helpers shared by the files of the space battle and nothing else.
#pragma once
#include "spacebattle/spacewar.h"

// Makes a slot current for the lifetime of the object and restores the previous one.
struct CurrentBattleScope {
    SpaceBattle* saved_battle;
    int saved_index;
    explicit CurrentBattleScope(int slot);
    ~CurrentBattleScope();
};

// The side is planned by the battle's computer player: a computer side, and a human player's
// side while the viewer has no screen to command it from.
bool side_is_planned(const SpaceBattle& b, int side);
// A human player commands the side's empire. Every machine knows this, unlike which empire is
// its own: rules that favour or bind the player key on it, so all machines fight alike.
bool human_side(int side);
// Worth of a colony building kind (its technology's unit price).
int building_type_value(int kind);
// Turns a stopped entity toward what it looks at.
void sync_entity_object(SpaceBattle& b, int entity);
// Hostility as every rule reads it: exactly the value 1.
inline bool hostile(const SpaceBattle& b, int a, int c)
{
    return a >= 0 && a < BATTLE_SIDES && c >= 0 && c < BATTLE_SIDES && b.relation[a][c] == 1;
}
inline const BattleModelRow& model_of(const BattleEntity& e) { return BattleModels[12 * e.model_group + e.model_row]; }
inline bool valid_entity(const SpaceBattle& b, int i)
{
    return i >= 0 && i < b.entity_count && i < static_cast<int>(b.entities.size());
}
// The entity's weapon-group mask lets the weapon fire.
inline bool weapon_switched_on(const BattleEntity& e, const EntityWeapon& w)
{
    return w.type >= 0 && w.type < 32 && ((e.weapon_mask >> w.type) & 1u);
}
// Takes a ship or gun out of the selection (its `selected` byte); the shown battle's screen
// counts its selection again.
void drop_from_selection(SpaceBattle& b, uint8_t& selected);
// Ends a shot: the record is free again.
void end_shot(SpaceBattle& b, BattleShot& s);
