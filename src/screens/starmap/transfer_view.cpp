// Input of the three list views of the star map: the transfer view moves units between its
// two parties (command 28), the fleet designs and planet units views pick a design and sell
// or upgrade its units (commands 52 and 53); the scroll bar and the designs view's arrow keys.
#include "starmap/screen.h"

#include "audio/sound.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "info/tutorial.h"
#include "platform/events.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/switches.h"
#include "starmap/starmap.h"
#include "story/story.h"

#include <algorithm>

namespace {

StarMapUiState& ui = star_map_ui;

// The held transfer press: its step number and the cell it holds.
int transfer_press_step = 0, transfer_press_position = 0;
// Together with the position this names the held cell; a change in either one restarts the step
// count at 1.
bool transfer_press_right = false;
// The open action list of the designs or units view.
int action_rows = 0, action_width = 0;

// Only lists of two, three or five values are sent; any other length falls to the default case and
// sends nothing, so a command with another number of fields needs its own case here.
void send_ints(int type, std::initializer_list<int32_t> values)
{
    std::vector<int32_t> fields(values);
    switch (fields.size()) {
    case 2: Multi_Send(type, EN, {cmd_field(fields[0]), cmd_field(fields[1])}); break;
    case 3: Multi_Send(type, EN, {cmd_field(fields[0]), cmd_field(fields[1]), cmd_field(fields[2])}); break;
    case 5:
        Multi_Send(type, EN,
                   {cmd_field(fields[0]), cmd_field(fields[1]), cmd_field(fields[2]), cmd_field(fields[3]),
                    cmd_field(fields[4])});
        break;
    default: break;
    }
}

// The action row under the cursor (1 or 2), or 0.
int hovered_action_row()
{
    // Rows are 13 pixels high and half open at the bottom, so popup_y + 13 already belongs to row
    // 2. The row count and width are those left by the last open_action_list call.
    for (int r = 1; r <= action_rows; ++r)
        if (mouse_x >= ui.popup_x && mouse_x < ui.popup_x + action_width && mouse_y >= ui.popup_y + 13 * (r - 1) &&
            mouse_y < ui.popup_y + 13 * r)
            return r;
    return 0;
}

// Runs on each step while the list is held open. The place is taken from the cursor on the first
// call alone, so the list stands still while the cursor moves over its rows.
void open_action_list(bool& open, const TervTipus& d, int width_chars)
{
    action_rows = d.tUpgradeMire > 0 ? 2 : 1;
    action_width = width_chars * 6;
    if (!open) {
        ui.popup_x = mouse_x + 14;
        ui.popup_y = mouse_y - 6;
        // Keeps the right edge on the 640 wide layout: with the cursor at 600 and 20 characters,
        // 614 + 120 + 4 passes 640, so the list starts at 516.
        if (ui.popup_x + action_width + 4 >= 640) ui.popup_x = 636 - action_width;
    }
    open = true;
    // Needs the row count, width and position set above, so it comes last.
    ui.popup_hover = hovered_action_row();
}

// Sell (row 1) or upgrade (row 2) the units of a design at a place (a fleet, or minus a planet).
// A story's design in a fleet is the story's to act on; at a planet it takes no action.
void send_action(int row, int owner, int design, int place)
{
    if (design_build_divisor(owner, design) < 0) {
        if (place > 0) raise_story_special_event(25, place, design, 0, 0, 0, 0, 0);
        return;
    }
    if (row == 1) send_ints(CMD_DESIGN_DELETED, {design, 2, place});
    if (row == 2) send_ints(CMD_DESIGN_REFIT, {design, place});
}

// A press or drag selects the row, holding opens the action list, and the release takes the
// hovered action. Selecting and previewing work for any shown fleet; the ownership and tutorial
// checks below stop just the actions.
void run_designs_cell(int p)
{
    fleet_designs_pick = p;
    const int row = list_scroll + p;
    // A cell past the end of the list keeps the old selection.
    if (row < fleet_design_group_count && row != fleet_designs_selected) {
        fleet_designs_selected = row;
        show_design_preview(row);
    }
    // Pressing the row that is already selected shows its preview again, which the change test
    // above would skip.
    if (mouse_pressed) {
        play_cue(0);
        show_design_preview(fleet_designs_selected);
    }
    if (!fleet_in_use(AktFleet) || (Flottak[AktFleet].fTulaj != EN && !cheat_mode)) return;
    if (tutorial_locks.ship_sale) return;
    if (fleet_designs_selected < 0 || fleet_designs_selected >= fleet_design_group_count) return;
    // The owner comes from the fleet and not from EN, because cheat mode lets another empire's
    // fleet through.
    const int owner = Flottak[AktFleet].fTulaj, design = fleet_design_groups[fleet_designs_selected].design;
    const TervTipus* d = design_record(owner, design);
    if (!d) return;
    if (mouse_released) {
        const int r = hovered_action_row();
        // The open flag is tested because the row's geometry outlives a closed list. A release
        // outside the rows gives 0 and just closes the list.
        if (ui.fleet_designs_options_open && r >= 1 && can_afford_item(r, owner, design))
            send_action(r, owner, design, AktFleet);
        ui.fleet_designs_options_open = false;
    } else {
        open_action_list(ui.fleet_designs_options_open, *d, count_production_options());
    }
}

// Follows the same press, hold and release sequence as run_designs_cell, for the units stationed
// at AktPlanet. The place is passed as the negated planet number, which send_action tells from a
// fleet by its sign.
void run_units_cell(int p)
{
    if (unit_list_scroll + p < unit_list_count) unit_list_selected = unit_list_scroll + p;
    if (mouse_pressed) play_cue(0);
    if (!planet_in_table(AktPlanet) || (Bolygok[AktPlanet].pTulaj != EN && !cheat_mode)) return;
    if (tutorial_locks.ship_sale) return;
    // The selection counts the planet's own entries, so it has to be turned into an index of
    // Tankok first; 0 means the row has no entry.
    const int entry = stationed_unit_entry(unit_list_selected);
    if (!entry) return;
    const int owner = Bolygok[AktPlanet].pTulaj, design = Tankok[entry].kTerv;
    const TervTipus* d = design_record(owner, design);
    if (!d) return;
    if (mouse_released) {
        const int r = hovered_action_row();
        if (ui.planet_units_options_open && r >= 1 && can_afford_item(r, owner, design))
            send_action(r, owner, design, -AktPlanet);
        ui.planet_units_options_open = false;
    } else {
        open_action_list(ui.planet_units_options_open, *d, collect_colony_items());
    }
}

void run_transfer_cell(int z)
{
    if (tutorial_waited_event == 5) tutorial_split_flag = 1;
    // Two zones make one row, the odd offset being the right cell. Zone 70 has offset 3, so it is
    // the right cell of p = 1; with list_scroll 4 that is position 6, counted from 1.
    const int p = (z - 67) / 2, position = list_scroll + p + 1;
    const bool right = (z - 67) % 2 == 1;
    // Sliding onto another cell counts as a new press, so the first unit moves at once there and
    // the repeat delay starts over.
    if (mouse_pressed || position != transfer_press_position || right != transfer_press_right)
        transfer_press_step = 1;
    else
        ++transfer_press_step;
    transfer_press_position = position;
    transfer_press_right = right;
    if (!transfer_step_moves(transfer_press_step)) return;
    const int amount = transfer_amount(transfer_press_step, mouse_left_down != 0);
    const StarMapPanels& panels = star_map_panels;
    const int a = panels.transfer_fleets[0], b = panels.transfer_fleets[1];
    // The pressed side receives: the right cell moves units from party a to party b, the left cell
    // from b to a.
    const int from = right ? a : b, to = right ? b : a;
    // Looked up anew on each moving step, since the list can change while the button is held. Past
    // the end it is 0 and nothing is sent.
    const int design = transfer_design_at(position);
    if (design > 0) send_ints(CMD_MOVE_SHIPS, {from, to, design, 0, amount});
}

// Zone 87: the offset of a list of `rows` for the cursor's height.
int scroll_offset_for_cursor(int rows) { return list_scroll_for_cursor(rows, mouse_y); }

} // namespace

// Adds to the arrays without clearing them, so the caller must zero them first. Both must hold
// TRANSFER_MODEL_CAPACITY counts, indexed by design number.
void count_transfer_parties(int* counts_a, int* counts_b)
{
    const StarMapPanels& p = star_map_panels;
    const int a = p.transfer_fleets[0], b = p.transfer_fleets[1];
    auto add = [](int* counts, int design, int n) {
        if (design >= 1 && design < TRANSFER_MODEL_CAPACITY) counts[design] += n;
    };
    for (int i = 1; i <= ShipCount; ++i) {
        const ShipEntry& s = ShipList[i];
        if (s.design == ENTRY_FREE) continue;
        if (s.fleet == b) add(counts_b, s.design, 1);
        if (s.fleet == a) add(counts_a, s.design, 1);
    }
    for (int i = 1; i <= TankokCount && i <= MAX_UNIT_ENTRIES; ++i) {
        const UnitEntry& u = Tankok[i];
        if (u.kTerv == ENTRY_FREE) continue;
        // A unit entry stands for a stack and adds its count, while each ship entry above adds
        // one.
        if (u.place == b) add(counts_b, u.kTerv, u.count);
        if (u.place == a) add(counts_a, u.kTerv, u.count);
    }
}

// Step 1 moves at once, steps 2 to 7 do nothing, and from step 8 on each step moves again, so a
// short click moves a single amount.
bool transfer_step_moves(int step) { return step == 1 || step >= 8; }

// Steps 1 to 15 give 1, step 16 gives 2 and step 24 gives 3. Without the left button the whole
// stock is asked for at once.
int transfer_amount(int step, bool left_button)
{
    if (!left_button) return TRANSFER_ALL;
    // Grows by one every 8 steps; held for days it still stays a count the command accepts.
    return std::clamp((step - 8) / 8 + 1, 1, TRANSFER_ALL);
}

// Centres the thumb on the cursor and rounds to the nearest offset. With 20 rows and cursor_y 210
// the thumb is 131 and the track 198, so (12 * 115 + 99) / 198 gives 7, which becomes 8.
int list_scroll_for_cursor(int rows, int cursor_y)
{
    // Eight entries fit without scrolling. The return also keeps the division below from a zero
    // track, which exactly 8 rows would give.
    if (rows <= 8) return 0;
    const int thumb = 2632 / rows, track = 329 - thumb;
    int offset = ((rows - 8) * (cursor_y - thumb / 2 - 30) + track / 2) / track;
    offset = std::clamp(offset, 0, rows - 8);
    // Entries lie two to a line, so the offset is rounded up to an even number. With an odd count
    // it can end one past rows - 8: 9 rows scroll to 2.
    return (offset + 1) / 2 * 2;
}

// Takes n from 0 and counts just the used entries at AktPlanet. Entries start at 1, so 0 is free
// to mean none.
int stationed_unit_entry(int n)
{
    if (n < 0) return 0;
    for (int i = 1; i <= TankokCount && i <= MAX_UNIT_ENTRIES; ++i) {
        if (Tankok[i].kTerv == ENTRY_FREE || Tankok[i].place != -AktPlanet) continue;
        if (n-- == 0) return i;
    }
    return 0;
}

int transfer_design_at(int position)
{
    static int counts_a[TRANSFER_MODEL_CAPACITY], counts_b[TRANSFER_MODEL_CAPACITY];
    // The arrays are static and count_transfer_parties only adds, so counts of the previous call
    // must be cleared here.
    std::fill(counts_a, counts_a + TRANSFER_MODEL_CAPACITY, 0);
    std::fill(counts_b, counts_b + TRANSFER_MODEL_CAPACITY, 0);
    count_transfer_parties(counts_a, counts_b);
    int designs[TRANSFER_MODEL_CAPACITY];
    const int n = list_transfer_designs(counts_a, counts_b, ui.transfer_with_planet, designs, TRANSFER_MODEL_CAPACITY);
    // The count is cut to the array's capacity before it bounds the index; a position outside the
    // list gives 0.
    return position >= 1 && position <= std::min(n, TRANSFER_MODEL_CAPACITY) ? designs[position - 1] : 0;
}

void run_list_view_zones(int z)
{
    if (z >= 67 && z <= 82) {
        const int p = (z - 67) / 2;
        // The release is let in because it chooses the action, and an open list keeps the cell
        // running so that its hovered row stays current.
        if (ui.fleet_designs_open && (mouse_button_down || mouse_released || ui.fleet_designs_options_open)) {
            run_designs_cell(p);
            keep_zone = 1;
        } else if (ui.planet_units_open && (mouse_button_down || mouse_released || ui.planet_units_options_open)) {
            run_units_cell(p);
            keep_zone = 1;
        } else if (ui.fleet_transfer_open && mouse_button_down && !mouse_released) {
            run_transfer_cell(z);
            keep_zone = 1;
        }
    }
    // The units view has a scroll of its own, while the designs and transfer views share
    // list_scroll, each with its own row count.
    if (z == 87 && mouse_button_down) {
        if (ui.fleet_designs_open)
            list_scroll = scroll_offset_for_cursor(fleet_design_group_count);
        else if (ui.planet_units_open)
            unit_list_scroll = scroll_offset_for_cursor(unit_list_count);
        else
            list_scroll = scroll_offset_for_cursor(transfer_row_count);
        keep_zone = 1;
    }
}

void designs_view_arrow_key(int code)
{
    if (!ui.fleet_designs_open || fleet_design_group_count <= 0) return;
    int delta = 0;
    // Up and down step by 2 because the entries lie in two columns.
    if (code == platform::VK_UP) delta = -2;
    if (code == platform::VK_DOWN) delta = 2;
    if (code == platform::VK_LEFT) delta = -1;
    if (code == platform::VK_RIGHT) delta = 1;
    if (delta == 0) return;
    const int row = std::clamp(fleet_designs_selected + delta, 0, fleet_design_group_count - 1);
    // Scrolls by one line of two when the new row leaves the eight shown. From row 7 at scroll 0,
    // down leads to row 9 and scroll 2.
    const int scroll = row < list_scroll ? list_scroll - 2 : (row >= list_scroll + 8 ? list_scroll + 2 : list_scroll);
    // At either end of the list the clamp can leave all as it was; the preview is then not loaded
    // again.
    if (row == fleet_designs_selected && scroll == list_scroll) return;
    fleet_designs_selected = fleet_designs_detail_row = row;
    list_scroll = std::max(scroll, 0);
    show_design_preview(row);
}
