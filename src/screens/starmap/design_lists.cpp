// The fleet designs view's row models, preview and texts, and the panels and design details of
// the planet units view.
#include "starmap/screen.h"

#include "display/grafika.h"
#include "display/layers.h"
#include "display/panels.h"
#include "engine3d/models.h"
#include "engine3d/texcache.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "base/file.h"
#include "starmap/starmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

// Shows a fleet's ships grouped by design as turning models in a scrolling grid of two columns and
// four rows, with a larger preview and the details of one design. prepare_item_models drives the
// models: it notes that the view opened or closed, compares or tears down the old rows, builds new
// ones when needed and places those in the scroll window. draw_fleet_designs_texts then writes
// names and counts over the same grid. The flags here carry pending work between these steps, and
// the row arrays run parallel to the design groups. The planet units view shares the panel and
// detail drawing.
bool fleet_designs_shown = false, fleet_designs_recheck = false, fleet_designs_teardown = false;
BoxHandle design_row_boxes[DESIGN_ROWS];
ModelNode* design_row_models[DESIGN_ROWS] = {};
float design_row_sizes[DESIGN_ROWS] = {};
int design_row_count = 0;
bool design_preview_shown = false;
BoxHandle design_preview_box;
// The pick is a cell of the visible window, -1 for none, while the detail row counts from the top
// of the whole list.
int fleet_designs_selected = 0, fleet_designs_detail_row = 0, fleet_designs_pick = -1;

namespace {

StarMapUiState& ui = star_map_ui;

constexpr float HALF_PI = 1.57075f;

// The state at the last call; comparing it with the UI flag reveals a change no matter which code
// made it.
bool designs_view_was_open = false;

// 0 when the selected fleet number is not in use.
int fleet_owner() { return fleet_in_use(AktFleet) ? Flottak[AktFleet].fTulaj : 0; }

const TervTipus* row_design(int row)
{
    // Null for a row outside the groups; callers also expect null when the design has no record.
    if (row < 0 || row >= fleet_design_group_count) return nullptr;
    return design_record(fleet_owner(), fleet_design_groups[row].design);
}

void panel(int n, float x, float y, float w, float h)
{
    // The number n only picks the panel's brightness; numbers outside the table get 0.9 and the
    // panel is still drawn.
    const float b = n >= 0 && n < PANEL_COUNT ? transfer_panels.brightness[n] : 0.9f;
    draw_ui_panel(n, transfer_panels, x, y, w, h, 0, 54 * b, 90 * b, 100, 0, 60 * b, 110 * b, 70, 0, 0.005f, 0.005f);
}

void draw_scroll_bar(int n, int rows, int first)
{
    panel(n, 306, 29, 28, 333);
    int size = 0, offset = 0;
    // The thumb starts 5 pixels below the track's top at 29. At full size 331 it is 323 high and
    // ends at 357, inside the track's 362.
    list_scroll_thumb(rows, first, size, offset);
    panel(n, 310, float(34 + offset), 20, float(size - 8));
}

// The panels both list views share, then the ones where they differ.
void draw_list_panels(bool units_view, int rows, int first)
{
    panel(0, 28, 27, 273, 334);
    panel(1, 338, 186, 273, 175);
    panel(2, 338, 27, 273, 152);
    panel(3, 30, 29, 269, 17);
    if (units_view) {
        panel(4, 340, 188, 269, 17);
        draw_scroll_bar(5, rows, first);
    } else {
        // This extra strip at the bottom of the list takes number 4, so the later panels and the
        // scroll bar move up by one compared with the units view.
        panel(4, 30, 342, 269, 17);
        panel(5, 340, 188, 269, 17);
        draw_scroll_bar(6, rows, first);
    }
}

void remove_preview()
{
    // The flag makes repeated calls harmless: once the preview is gone, the handle is not used
    // again.
    if (design_preview_shown && design_preview_box.xvbp) remove_box(design_preview_box);
    design_preview_shown = false;
}

// The kept groups go back when the fleet's lists differ, so the teardown removes what is shown.
void recheck_groups()
{
    FleetDesignGroup* kept = fleet_design_groups;
    const int kept_count = fleet_design_group_count;
    // The globals are emptied first so that the build makes a new list while the kept one stays
    // alive for comparison.
    fleet_design_groups = nullptr;
    fleet_design_group_count = 0;
    build_fleet_design_groups();
    bool changed = fleet_design_group_count != kept_count;
    // Only the designs and their order count as a change. If just the number of ships in a group
    // differs, the models stay and the new list brings the new counts.
    for (int i = 0; i < kept_count && !changed; ++i) changed = fleet_design_groups[i].design != kept[i].design;
    if (changed) {
        free_fleet_design_groups();
        fleet_design_groups = kept;
        fleet_design_group_count = kept_count;
        // prepare_item_models handles this flag right after the recheck, then builds groups and
        // rows anew in the same call if the view is open.
        fleet_designs_teardown = true;
        fleet_designs_shown = fleet_design_groups_ready = false;
    } else {
        // The old list is no longer reachable through the globals, so its member arrays and then
        // the list itself are freed by hand.
        for (int i = 0; i < kept_count; ++i) std::free(kept[i].members);
        std::free(kept);
        fleet_design_groups_ready = true;
    }
}

void tear_down_rows()
{
    for (int i = 0; i < design_row_count; ++i) {
        // Rows without a design or model never got a box, and their handle is still empty.
        if (design_row_boxes[i].xvbp) remove_box(design_row_boxes[i]);
        bool shared = false;
        for (int j = 0; j < i && !shared; ++j) shared = design_row_models[j] == design_row_models[i];
        if (design_row_models[i] && !shared) release_model(design_row_models[i]);
        design_row_models[i] = nullptr;
    }
    remove_preview();
    design_row_count = 0;
    // Rows and groups go together, because row_design finds a row's design through the groups.
    free_fleet_design_groups();
    fleet_design_groups_ready = false;
}

void build_rows()
{
    fleet_designs_detail_row = fleet_designs_pick = fleet_designs_selected = 0;
    ui.fleet_designs_options_open = false;
    overlay_restack_before();
    const int owner = fleet_owner();
    // There may be more groups than model rows; the surplus has text but no model.
    design_row_count = std::min(fleet_design_group_count, DESIGN_ROWS);
    for (int i = 0; i < design_row_count; ++i) {
        design_row_boxes[i] = {};
        design_row_models[i] = nullptr;
        design_row_sizes[i] = 0.04f;
        const TervTipus* d = row_design(i);
        // A row that fails here or at the model load keeps its place with an empty box, so row
        // numbers still match the groups.
        if (!d) continue;
        design_row_models[i] = load_item_model(d->tAlap, d->tEredetiTulaj);
        if (!design_row_models[i]) continue;
        add_model_sized(design_row_models[i], scene_layer, 0.04f, design_row_boxes[i]);
        set_ground_unit_texture(design_row_boxes[i], ground_unit_kind(d->tAlap), owner);
        set_box_rotation(design_row_boxes[i], HALF_PI, 0, 0);
        set_box_relative(design_row_boxes[i], 0);
        set_box_position(design_row_boxes[i], 0, 0, -600);
        rotate_box_axis(design_row_boxes[i], Vector3{1, 0, 0}, -0.5f);
    }
    // Has to follow the loop, since the preview reuses the first row's model and refuses a row
    // without one.
    if (design_row_count > 0) show_design_preview(0);
    fleet_designs_shown = true;
    // Leaves the star map folders selected for later loads, whatever loading the item models
    // chose.
    set_model_folder("vector/starmap/");
    set_texture_folder("textures/starmap/");
    overlay_restack_after();
}

// Opening and closing the view, whoever does it: closing tears the models down in the next
// frame, opening starts from a fresh list.
void follow_designs_view()
{
    const bool open = ui.fleet_designs_open;
    if (open != designs_view_was_open) {
        if (design_row_count > 0 || fleet_design_groups) fleet_designs_teardown = true;
        fleet_designs_shown = fleet_design_groups_ready = false;
        if (open) list_scroll = 0;
    }
    designs_view_was_open = open;
    // Ships came or went while the rows show: compare at once.
    StarMapPanels& p = star_map_panels;
    if (open && fleet_designs_shown && p.fleet_panel_refresh) {
        // A pending teardown already leads to a fresh list, so a comparison would be wasted.
        if (!fleet_designs_teardown) fleet_designs_recheck = true;
        list_scroll = 0;
    }
    // Cleared even when the view is closed, so an old request does not trigger a recheck after the
    // next opening.
    p.fleet_panel_refresh = false;
}

// The slot rows and values of a design's details; units view variant when `units`.
void draw_design_details(const TervTipus& d, bool units)
{
    // Slots are numbered from 1, and 12 rows at 12 pixels each run from y = 212 to 344.
    const int slots = std::clamp(count_hull_slots(d.tEredetiTulaj, d.tAlap), 0, 12);
    for (int i = 1; i <= slots; ++i) {
        const int y = 212 + 12 * (i - 1);
        const int part = d.tPodTalalmany[i];
        // An empty slot or a number outside the invention table gets a placeholder text and must
        // not reach the Talalmanyok lookups below.
        if (part == 0 || part > INVENTIONS) {
            draw_text(get_text(2, 5, 5).c_str(), 485, y, units ? 5 : 0, 2, 4, 2);
            continue;
        }
        draw_text(Talalmanyok[part].name, 485, y, 16, 2, 4, 3);
        // The smaller of the hull's and the part's limits applies: a slot for 10 with a part
        // allowed 4 times is full at 4, and its count is then drawn in colour 34 instead of 3.
        const int m = std::min(hull_slot_max_count(d.tEredetiTulaj, d.tAlap, i), int(Talalmanyok[part].most_per_slot));
        const int a = d.tPodDarab[i];
        const int x = a < 10 ? 596 : 593;
        if (a > 0)
            draw_number(a, x, y, 2, 2, 4, a >= m ? 34 : 3);
        else
            draw_text("-", x, y, 2, 2, 4, 6);
    }
    std::string name = d.tNev;
    if (d.tUpgradeMire > 0) name += " (" + get_text(2, 4, 5) + ")";
    draw_text(name.c_str(), 472, 193, 31, 2, 7, 2);
    draw_text(get_text(2, 5, 6).c_str(), 420, 212, units ? 15 : 16, 2, 7, 1);
    // Such a design has a fourth line, tMaxTank. The label loop and the last number both test
    // this, so label and value appear together at y = 284.
    const bool carrier = d.tTipus == 1 && d.tVadasz == 0;
    const int label_x = units ? 385 : 340, label_flags = units ? 7 : 4, label_length = units ? 15 : 16;
    for (int k = 0; k < (carrier ? 4 : 3); ++k)
        draw_text(get_text(2, 5, 7 + k).c_str(), label_x, 248 + 12 * k, label_length, 2, label_flags, 1);
    if (d.tAlapTalalmany >= 1 && d.tAlapTalalmany <= INVENTIONS)
        draw_text(Talalmanyok[d.tAlapTalalmany].name, 400, 224, 16, 2, 7, 2);
    const int value_x = units ? 435 : 441;
    draw_number_alt(d.tHP, value_x, 248, 5, 2, 7, 2);
    draw_number_alt(d.tEro, value_x, 260, 5, 2, 7, 2);
    draw_number_alt(design_speed_shown(d, units), value_x, 272, 5, 2, 7, 2);
    if (carrier) draw_number_alt(d.tMaxTank, value_x, 284, 5, 2, 7, 2);
}

} // namespace

void list_scroll_thumb(int rows, int first, int& size, int& offset)
{
    size = 331, offset = 0;
    // 2648 is 8 * 331, so the thumb covers the visible share: 16 rows give 165, and at first = 8
    // an offset of 166, ending exactly at 331. Up to 8 rows it fills the track, which also avoids
    // dividing by zero.
    if (rows > 8) {
        size = 2648 / rows;
        offset = (331 - size) * first / (rows - 8);
    }
    if (size + offset > 331) {
        // Scrolling past the last full window pushes the thumb over the end. With 9 rows and first
        // = 2, 294 + 74 is 37 too long; size and offset each give up 18, leaving one pixel from
        // the rounding.
        const int h = (size + offset - 331) / 2;
        size -= h;
        offset -= h;
    }
}

int design_speed_shown(const TervTipus& d, bool units)
{
    if (units) return int(d.tSebesseg);
    // The designs view shows hundredths, rounded, and a quarter of that when tUrbazisMozgathato is
    // set: 1.25 becomes 125, then 31. The units view shows the whole part of the raw value.
    const int speed = int(d.tSebesseg * 100 + 0.5f);
    return d.tUrbazisMozgathato ? speed / 4 : speed;
}

void show_design_preview(int row)
{
    // There is one preview handle, so the old box has to go before a new one is stored in it.
    remove_preview();
    if (row < 0 || row >= design_row_count || !design_row_models[row]) return;
    add_model_sized(design_row_models[row], scene_layer, 2 * design_row_sizes[row], design_preview_box);
    const TervTipus* d = row_design(row);
    if (d) set_ground_unit_texture(design_preview_box, ground_unit_kind(d->tAlap), fleet_owner());
    design_preview_shown = true;
    set_box_rotation(design_preview_box, HALF_PI, 0, 0);
    set_box_relative(design_preview_box, 0);
    set_box_position(design_preview_box, 150, -150, -600);
    rotate_box_axis(design_preview_box, Vector3{1, 0, 0}, -0.5f);
}

void reset_design_list_models()
{
    // Only forgets the rows, unlike tear_down_rows: no box is removed and no model released. Rows
    // still in the scene would stay there with nothing left to remove them.
    design_row_count = 0;
    design_preview_shown = false;
    fleet_designs_shown = fleet_designs_recheck = fleet_designs_teardown = false;
    designs_view_was_open = false;
    free_fleet_design_groups();
    fleet_design_groups_ready = false;
}

void prepare_item_models()
{
    follow_designs_view();
    if (fleet_designs_recheck) {
        recheck_groups();
        fleet_designs_recheck = false;
    }
    // Comes before the open check below, so that closing the view also removes its models.
    if (fleet_designs_teardown) {
        tear_down_rows();
        fleet_designs_teardown = false;
    }
    if (!ui.fleet_designs_open) return;
    if (!fleet_design_groups_ready) build_fleet_design_groups();
    if (!fleet_designs_shown && fleet_design_groups_ready) build_rows();
    if (!fleet_designs_shown) return;
    const bool visible = star_map_hud_visible();
    for (int i = 0; i < design_row_count; ++i) {
        const BoxHandle& box = design_row_boxes[i];
        if (!box_of(box)) continue;
        // Each row is hidden first and shown again only inside the window of 8, so rows that
        // scrolled out disappear.
        hide_box(box);
        if (i < list_scroll || i >= list_scroll + 8 || !visible) continue;
        show_box(box);
        const int p = i - list_scroll;
        // Cell 3 is column 1, row 1: x = 129 - 229 = -100, y = 70 - 156 = -86. The texts use the
        // same steps of 129 and 70, so change both together.
        set_box_position(box, float(129 * (p % 2) - 229), float(70 * (p / 2) - 156), -600);
        // The axis leans by the same -0.5 as the tilt given in build_rows, so the model turns
        // about its own upright. Rows turn by 0.03, 0.06 or 0.09 per call; hidden ones stand
        // still.
        rotate_box_axis(box, Vector3{0, std::cos(-0.5f), std::sin(-0.5f)}, 0.03f * float(i % 3 + 1));
    }
    if (visible) draw_list_panels(false, fleet_design_group_count, list_scroll);
}

void draw_unit_view_panels()
{
    if (ui.planet_units_open && star_map_hud_visible()) draw_list_panels(true, unit_list_count, unit_list_scroll);
}

void draw_fleet_designs_texts()
{
    const int rows = fleet_design_group_count;
    // Cell 3 with the list scrolled by 4 picks row 7. A click on an empty cell past the last row
    // keeps the current detail row.
    if (fleet_designs_pick != -1 && ui.fleet_designs_open && fleet_designs_pick + list_scroll < rows)
        fleet_designs_detail_row = fleet_designs_pick + list_scroll;
    if (fleet_designs_shown && star_map_hud_visible() && fleet_in_use(AktFleet)) {
        draw_text(Flottak[AktFleet].fNev, 156, 32, 19, 3, 7, 3);
        for (int i = std::max(list_scroll, 0); i < rows && i < list_scroll + 8; ++i) {
            const int p = i - list_scroll, x = 129 * (p % 2), y = 70 * (p / 2);
            const bool detail = i == fleet_designs_detail_row;
            const int c = detail ? 2 : 1;
            const TervTipus* d = row_design(i);
            std::string name = d ? d->tNev : "";
            if (d && d->tUpgradeMire > 0) name += " (" + get_text(2, 4, 1) + ")";
            KiirStr(name.c_str(), x + 91, y + 124, 25, 2, 7, c);
            if (detail) draw_highlight_bar(x + 39, y + 121, 120, 13, 34);
            draw_number_alt(fleet_design_groups[i].count, x + 91, y + 112, 14, 2, 7, c);
        }
        draw_fleet_count_label(110, 347, AktFleet);
        const TervTipus* d = row_design(fleet_designs_detail_row);
        if (rows > 0 && d) draw_design_details(*d, false);
    }
    // Dropped even if nothing was drawn, so a pick counts for one call only.
    fleet_designs_pick = -1;
}

void draw_unit_design_texts(int entry)
{
    // Entries count from 1. The planet is checked before use because its owner decides whose
    // design table is read.
    if (entry < 1 || entry > TankokCount || !planet_in_table(AktPlanet)) return;
    const TervTipus* d = design_record(Bolygok[AktPlanet].pTulaj, Tankok[entry].kTerv);
    if (d) draw_design_details(*d, true);
}
