// Orders from the battle view's mouse: what a right release sends for the selection, the
// retreat menu, and where drags begin. The orders act when their commands run.
#pragma once
#include "spacebattle/spacewar.h"

// ---- battle_orders_send.cpp -----------------------------------------------------------------

// Cursor kinds of the battle view.
enum BattleCursorKind { CURSOR_NONE = 0, CURSOR_SELECT = 2, CURSOR_ATTACK = 3, CURSOR_FIRE_GROUP = 4 };

struct ViewOrder {
    int cursor = CURSOR_NONE;
    int hover_index = -1;
    int hover_kind = 0; // 1 entity, 2 gun
    float plane_y = 0, plane_z = 0; // the battle-plane point under the mouse
    bool mouse_over_battle = false;
    bool height_drag = false;
    Vec3 drag_target;     // the snapped destination of a height drag
    int fire_group = -1;  // cursor 4: the weapon group chosen
    bool flying = false;  // a camera flight runs
    bool editor_first_only = false;
};
// A right release over the view: 112, 113, 115, 116 or 110 commands for the selection; the
// ships answer with their move or attack voice (battle_voice). True when weapon-group fire
// found a weapon to fire (the fire mode then ends).
bool issue_orders_to_selected_ships(SpaceBattle& battle, int slot, const ViewOrder& order);
// A ship of the local side the player picked answers with its selection voice.
void answer_selection(SpaceBattle& battle, int entity);
// The height drag's destination: the cell of the point, its height cell kept off the grid's
// top and bottom layers, back to the cell's centre.
Vec3 snap_height_target(const SpaceBattle& battle, Vec3 point);
// A left drag becomes a box, and a right drag a height drag, past this many pixels.
constexpr int DRAG_THRESHOLD = 5;
inline bool dragged_past(int from, int to) { return to - from > DRAG_THRESHOLD || from - to > DRAG_THRESHOLD; }
// The retreat menu: row 1 sends command 114 for the local empire, row 2 closes the menu.
bool choose_retreat_menu_row(int slot, int row);
