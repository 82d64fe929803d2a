// The turning unit models beside the rows of the planet units view and the transfer view, and
// the units view's texts. The models are boxes of the scene layer placed in view space; every
// time one is added the HUD boxes and layers are taken off and put back after it, so the HUD
// stays drawn last.
#include "starmap/screen.h"

#include "display/grafika.h"
#include "display/layers.h"
#include "engine3d/models.h"
#include "engine3d/screen_layers.h"
#include "engine3d/texcache.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "shell/main.h"
#include "base/routines.h"
#include "shell/topbar.h"
#include "starmap/starmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Indexed by ground_unit_kind. An entry can be null, so the row and selection code tests it before
// adding a model.
ModelNode* ground_unit_models[GROUND_UNIT_KINDS] = {};

// A handle here counts as held only while the matching entry of unit_row_kinds is not -1; the two
// must change together.
BoxHandle unit_row_boxes[8];
int unit_row_kinds[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
BoxHandle selected_unit_box;
int selected_unit_kind = -1;
bool unit_models_active = false;
// The selection is an index into the whole list, not a row: the row is unit_list_selected -
// unit_list_scroll, so selection 10 at scroll 6 is row 4.
int unit_list_scroll = 0, unit_list_selected = 0, unit_list_count = 0;

TransferModelEntry transfer_models[TRANSFER_MODEL_CAPACITY];
int transfer_model_count = 0;
// Second index: 0 is the left column, showing the b counts, and 1 the right column, showing the a
// counts.
BoxHandle transfer_model_boxes[TRANSFER_MODEL_CAPACITY][2];
ModelNode* transfer_model_nodes[TRANSFER_MODEL_CAPACITY][2] = {};
bool transfer_models_recheck = false;
// Listed means transfer_models has been filled, shown means the boxes exist. place_transfer_models
// needs the first and sets the second.
bool transfer_models_listed = false, fleet_transfer_shown = false;

namespace {

StarMapUiState& ui = star_map_ui;

constexpr float HALF_PI = 1.57075f;
// Used as printf formats with the empire number as the one argument. Order must match the kinds,
// and so the model names in load_ground_unit_models.
const char* const GROUND_UNIT_TEXTURES[GROUND_UNIT_KINDS] = {
    "tankok/kerekes%d.bmp", "tankok/kozep%d.bmp", "tankok/lebeg%d.bmp", "tankok/lanc%d.bmp", "tankok/aknarak%d.bmp"};

bool screen_changing() { return screen_change_pending || screen_entering; }

void remove_if_held(BoxHandle& box)
{
    if (box.xvbp) remove_box(box);
}

// The spin of a list model: about the axis tilted like the models themselves.
void spin(const BoxHandle& box, float angle)
{
    // This axis is the vertical one turned by -0.5 about x, the same tilt the models get, so they
    // turn about their own upright axis instead of wobbling.
    rotate_box_axis(box, Vector3{0, std::cos(-0.5f), std::sin(-0.5f)}, angle);
}

// Upright, in view space, tilted towards the viewer.
void stand_model(const BoxHandle& box, float x, float y)
{
    set_box_rotation(box, HALF_PI, 0, 0);
    set_box_relative(box, 0);
    set_box_position(box, x, y, -600);
    // The tilt is applied on top of the upright rotation, so it has to come after it.
    rotate_box_axis(box, Vector3{1, 0, 0}, -0.5f);
}

// Stationed entries of AktPlanet (a live design, place minus the planet) from entry `after`
// on; 0 when there is none.
int next_stationed_entry(int after)
{
    // Entries count from 1, so 0 serves both as the start value and as "no more". A caller must
    // stop on 0, or the walk begins again from the first entry.
    for (int i = after + 1; i <= TankokCount && i <= MAX_UNIT_ENTRIES; ++i)
        if (Tankok[i].kTerv != ENTRY_FREE && Tankok[i].place == -AktPlanet) return i;
    return 0;
}

// The n-th (0-based) stationed entry, or 0.
int stationed_entry(int n)
{
    int e = next_stationed_entry(0);
    // Testing e ends the walk when fewer than n + 1 entries exist; without it the search would
    // wrap round to the start.
    for (int k = 0; k < n && e; ++k) e = next_stationed_entry(e);
    return e;
}

// The design number is looked up in the designs of the planet's owner. Null when AktPlanet is
// outside the table.
const TervTipus* entry_design(int entry)
{
    if (!planet_in_table(AktPlanet)) return nullptr;
    return design_record(Bolygok[AktPlanet].pTulaj, Tankok[entry].kTerv);
}

// The ground unit kind (0 to 4) of a stationed entry; -1 (logged) when its design is not a
// ground unit with a body model.
int entry_kind(int entry)
{
    const TervTipus* d = entry_design(entry);
    if (!d) return -1;
    const int kind = ground_unit_kind(d->tAlap);
    if (kind < 0) log_print(5, "star map: unit entry %d has hull class %d, no ground unit body", entry, d->tAlap);
    return kind;
}

// Wider than screen_changing: during a transition capture models may still be built and turned,
// but they are not shown.
bool models_hidden() { return screen_changing() || transition_capture; }

// Meant to be called again and again for the same row: the box is rebuilt only when the kind
// changes, otherwise the call just turns it and sets its visibility. An entry of 0 or less empties
// the row.
void set_unit_row_model(int r, int e)
{
    // A reference, so each assignment below updates the table itself.
    int& kind = unit_row_kinds[r];
    if (e <= 0) {
        if (kind != -1) remove_if_held(unit_row_boxes[r]);
        kind = -1;
        return;
    }
    const int k = entry_kind(e);
    if (k < 0) { // nothing to show for this row
        if (kind != -1) remove_if_held(unit_row_boxes[r]);
        kind = -1;
        return;
    }
    // During a screen change the swap is put off. The kind keeps its old value, so a later call
    // sees the difference again and does it then.
    if (!screen_changing() && k != kind && ground_unit_models[k]) {
        overlay_restack_before();
        if (kind != -1) remove_if_held(unit_row_boxes[r]);
        add_model_sized(ground_unit_models[k], scene_layer, 0.04f, unit_row_boxes[r]);
        set_box_rotation(unit_row_boxes[r], HALF_PI, 0, 0);
        set_box_relative(unit_row_boxes[r], 0);
        // Two columns 129 apart and rows 70 apart, the same steps as the texts use. Row 5 gives x
        // = 129 - 229 = -100 and y = 140 - 156 = -16.
        set_box_position(unit_row_boxes[r], float(129 * (r % 2) - 229), float(70 * (r / 2) - 156), -600);
        kind = k;
        rotate_box_axis(unit_row_boxes[r], Vector3{1, 0, 0}, -0.5f);
        set_box_flags(unit_row_boxes[r], 0x1000);
        set_ground_unit_texture(unit_row_boxes[r], k, EN);
        overlay_restack_after();
    }
    // Still -1 when the first model was put off or has no loaded node; there is no box to turn
    // then.
    if (kind == -1) return;
    // The step is per call, not per unit of time: 0.03, 0.06 or 0.09 by row, so neighbours turn at
    // different speeds.
    spin(unit_row_boxes[r], 0.03f * float(r % 3 + 1));
    if (models_hidden())
        hide_box(unit_row_boxes[r]);
    else
        show_box(unit_row_boxes[r]);
}

// Works like the row models, but larger and with one difference: the model is swapped even during
// a screen change.
void set_selected_unit_model(int e)
{
    if (e <= 0 || entry_kind(e) < 0) {
        if (selected_unit_kind != -1) remove_if_held(selected_unit_box);
        selected_unit_kind = -1;
        return;
    }
    const int k = entry_kind(e);
    if (k != selected_unit_kind && ground_unit_models[k]) {
        // During a screen change the box is added without taking the HUD off and putting it back.
        const bool restack = !screen_changing();
        if (restack) overlay_restack_before();
        if (selected_unit_kind != -1) remove_if_held(selected_unit_box);
        add_model_sized(ground_unit_models[k], scene_layer, 0.1f, selected_unit_box);
        set_ground_unit_texture(selected_unit_box, k, EN);
        stand_model(selected_unit_box, 150, -150);
        selected_unit_kind = k;
        if (restack) overlay_restack_after();
    }
    if (selected_unit_kind == -1) return;
    spin(selected_unit_box, 0.03f);
    if (models_hidden())
        hide_box(selected_unit_box);
    else
        show_box(selected_unit_box);
}

// Relies on transfer_model_count still describing the boxes that were built, so it must run before
// the list is filled again.
void release_transfer_models()
{
    const int count = std::min(transfer_model_count, TRANSFER_MODEL_CAPACITY);
    for (int k = 0; k < count; ++k) {
        remove_if_held(transfer_model_boxes[k][0]);
        remove_if_held(transfer_model_boxes[k][1]);
        for (int side = 0; side < 2; ++side) {
            ModelNode* node = transfer_model_nodes[k][side];
            bool shared = false;
            for (int j = 0; j < k && !shared; ++j)
                shared = transfer_model_nodes[j][0] == node || transfer_model_nodes[j][1] == node;
            if (node && !shared) release_model(node);
            transfer_model_nodes[k][side] = nullptr;
        }
    }
}

// One side's model of a transfer entry; the node is the loaded model, null when none loads.
ModelNode* add_transfer_model(const TransferModelEntry& entry, BoxHandle& box)
{
    ModelNode* node = load_item_model(entry.hull_class, entry.look);
    if (!node) return nullptr;
    add_model_sized(node, scene_layer, 0.04f, box);
    const int kind = ground_unit_kind(entry.hull_class);
    // The texture follows the owner of the current fleet, or EN when no fleet is in use.
    const int owner = fleet_in_use(AktFleet) ? Flottak[AktFleet].fTulaj : EN;
    if (kind >= 0) set_ground_unit_texture(box, kind, owner);
    // The position is provisional; place_transfer_models sets the real one for each visible entry.
    stand_model(box, 0, 0);
    return node;
}

} // namespace

// Hull classes 19 to 23 map to kinds 0 to 4, so 21 gives 2; anything else gives -1.
int ground_unit_kind(int hull_class) { return hull_class >= 19 && hull_class <= 23 ? hull_class - 19 : -1; }

bool item_model_file(int hull_class, int look, char (&name)[52])
{
    const StarMapModelRow* row = star_map_model_row(hull_class);
    if (!row) return false;
    // Copies all 52 bytes whatever the name's length, so the row's field must be at least that
    // long; the next line guarantees the terminator.
    std::memcpy(name, row->file, sizeof name);
    name[sizeof name - 1] = 0;
    // The fifth character is replaced by the look digit: look 3 writes '3', look 12 is clamped to
    // '8'. Shorter names are left alone, as there is no character to replace.
    if (row->folder_kind == 1 && hull_class <= 11 && std::strlen(name) > 4)
        name[4] = char('0' + std::clamp(look, 0, 8));
    return true;
}

// Changes the global model and texture folders while loading and puts both back, also when the
// load fails.
ModelNode* load_item_model(int hull_class, int look)
{
    char name[52];
    if (!item_model_file(hull_class, look, name)) return nullptr;
    // Setting a texture folder returns the previous one, which is how it is read here; the next
    // line puts it straight back.
    const std::string models = model_folder, textures = set_texture_folder("");
    set_texture_folder(textures.c_str());
    // The row cannot be null here, because item_model_file has already found it.
    set_model_row_folders(star_map_model_row(hull_class)->folder_kind);
    ModelNode* node = load_model_by_name_b(name, 1);
    if (node && node->chain_next) node->chain_next->chain_value = 0;
    set_model_folder(models.c_str());
    set_texture_folder(textures.c_str());
    return node;
}

// Kind 1 with empire 3 loads tankok/kozep3.bmp below the colony textures. An unknown kind, or a
// texture that does not load, leaves the model as it was.
void set_ground_unit_texture(const BoxHandle& box, int kind, int empire)
{
    if (kind < 0 || kind >= GROUND_UNIT_KINDS) return;
    char name[40];
    std::snprintf(name, sizeof name, GROUND_UNIT_TEXTURES[kind], std::clamp(empire, 0, 10));
    const std::string previous = set_texture_folder("textures/colony/");
    TextureSet* texture = load_texture(name, 1, 0);
    set_texture_folder(previous.c_str());
    BoxHandle mesh;
    // The texture goes on the sub-object at index 0, not on the box passed in.
    if (texture && get_sub_handle(box, mesh, 0)) set_box_model_texture(mesh, texture);
}

// Must be paired with overlay_restack_after, with the models added between the two calls.
void overlay_restack_before()
{
    release_screen_layers_alt();
    remove_top_bar_keep_map();
    remove_if_held(hud_box);
    remove_if_held(menus_box);
}

// The order of the calls is the stacking order: HUD, middle layer, menus, top bar, front layer.
// Moving one changes what covers what.
void overlay_restack_after()
{
    add_empty_box(scene_layer, hud_box);
    set_box_draw_callback(hud_box, draw_star_map_hud, 0);
    create_middle_layer();
    add_empty_box(scene_layer, menus_box);
    set_box_draw_callback(menus_box, draw_star_map_menus, 0);
    install_top_bar_display();
    create_front_layer();
}

void load_ground_unit_models()
{
    static const char* const names[GROUND_UNIT_KINDS] = {"kerekes.xvb", "kozepes.xvb", "lebego.xvb", "lanctalp.xvb",
                                                         "aknarako.xvb"};
    const std::string models = set_model_folder("vector/colony/"), textures = set_texture_folder("textures/colony/");
    // The position in names is the kind: hull class 21 is kind 2 and so gets lebego.xvb.
    for (int k = 0; k < GROUND_UNIT_KINDS; ++k) ground_unit_models[k] = load_model_by_name(names[k], 1);
    set_model_folder(models.c_str());
    set_texture_folder(textures.c_str());
}

// Only forgets the state: the list boxes are not removed here and the transfer nodes are not
// released.
void reset_list_view_models()
{
    for (int& k : unit_row_kinds) k = -1;
    selected_unit_kind = -1;
    unit_models_active = false;
    transfer_model_count = 0;
    transfer_models_recheck = false;
    transfer_models_listed = fleet_transfer_shown = false;
    reset_design_list_models();
}

void update_planet_unit_models()
{
    // On closing, the rows and the selected model are cleared once; unit_models_active then makes
    // further calls return at once.
    if (!ui.planet_units_open) {
        if (unit_models_active) {
            for (int r = 0; r < 8; ++r) set_unit_row_model(r, -1);
            set_selected_unit_model(-1);
        }
        unit_models_active = false;
        return;
    }
    if (!unit_models_active) {
        for (int& k : unit_row_kinds) k = -1;
        unit_models_active = true;
    }
    // A negative scroll, or one past the last entry, gives 0 and so an empty list.
    const int first = unit_list_scroll >= 0 ? stationed_entry(unit_list_scroll) : 0;
    int e = first, r = 0;
    for (; e && r < 8; ++r) {
        set_unit_row_model(r, e);
        // When the selection is scrolled out of the eight rows this never matches, and the
        // selected model is left as it is.
        if (r == unit_list_selected - unit_list_scroll) set_selected_unit_model(e);
        e = next_stationed_entry(e);
    }
    // r carries on from the loop above, so rows beyond the last entry lose their models.
    for (; r < 8; ++r) set_unit_row_model(r, -1);
    int total = 0;
    for (int i = next_stationed_entry(0); i; i = next_stationed_entry(i)) ++total;
    // Counts the whole list, not just the visible rows, but is 0 if the scroll position has no
    // entry.
    unit_list_count = first ? total : 0;
    if (unit_list_count == 0) set_selected_unit_model(-1);
}

void draw_planet_unit_texts()
{
    if (!ui.planet_units_open || !planet_in_table(AktPlanet)) return;
    draw_text(Bolygok[AktPlanet].pNev, 156, 32, 19, 3, 7, 3);
    int e = unit_list_scroll >= 0 ? stationed_entry(unit_list_scroll) : 0;
    // Walks the entries exactly as update_planet_unit_models does, which keeps each text beside
    // its model.
    for (int i = 0; i < 8 && e; ++i, e = next_stationed_entry(e)) {
        const int x = 129 * (i % 2) + 91, y = 70 * (i / 2) + 124;
        const bool selected = i == unit_list_selected - unit_list_scroll;
        const int c = selected ? 2 : 1;
        const TervTipus* d = entry_design(e);
        KiirStr(d ? d->tNev : "", x, y, 25, 2, 7, c);
        draw_number(Tankok[e].count, x + 25, y - 10, 4, 2, 7, c);
        if (selected) draw_unit_design_texts(e);
    }
}

// Returns the number of matching designs even if out is null or too small, so a caller must limit
// the result to its capacity before reading out.
int list_transfer_designs(const int* counts_a, const int* counts_b, bool with_planet, int* out, int capacity)
{
    int rows = 0;
    // The cap keeps d below TRANSFER_MODEL_CAPACITY; the count arrays must reach up to that index.
    const int designs = empire_ok(EN) ? std::min(DesignCount[EN], TRANSFER_MODEL_CAPACITY - 1) : 0;
    // The passes set the order: ships, then fighters, then type 2 designs. With a planet only the
    // last pass lists anything. The conditions exclude each other, so no design appears twice.
    for (int pass = 1; pass <= 3; ++pass)
        for (int d = 1; d <= designs; ++d) {
            const TervTipus* t = design_record(EN, d);
            // Listed if either side has some: counts of 0 and 5 make a row, 0 and 0 do not.
            if (!t || (counts_a[d] == 0 && counts_b[d] == 0)) continue;
            const bool ship = t->tTipus == 1, fighter = t->tVadasz != 0;
            const bool listed = (pass == 1 && ship && !fighter && !with_planet) ||
                                (pass == 2 && ship && fighter && !with_planet) || (pass == 3 && t->tTipus == 2);
            if (!listed) continue;
            if (out && rows < capacity) out[rows] = d;
            ++rows;
        }
    return rows;
}

// Goes before place_transfer_models: it settles whether the old boxes must go and fills the list
// that the placement reads.
void refresh_transfer_model_list()
{
    StarMapPanels& p = star_map_panels;
    int designs[TRANSFER_MODEL_CAPACITY];
    if (transfer_models_recheck) {
        const int n = list_transfer_designs(transfer_counts_a, transfer_counts_b, ui.transfer_with_planet, designs,
                                            TRANSFER_MODEL_CAPACITY);
        // Any difference, a shorter list too, rebuilds: left alone the surplus models stay.
        bool changed = n != transfer_model_count;
        // Compares hull classes position by position, so a changed order also counts as a
        // difference; changed unit counts alone do not.
        for (int k = 0; k < n && k < transfer_model_count && !changed; ++k)
            changed = transfer_models[k].hull_class != design_record(EN, designs[k])->tAlap;
        if (changed) {
            p.transfer_rebuild = true;
            fleet_transfer_shown = transfer_models_listed = false;
        }
        transfer_models_recheck = false;
    }
    // Also acts on a request set elsewhere. It comes before the open check, so models are released
    // for a closed view too, and before the count is overwritten below.
    if (p.transfer_rebuild) {
        release_transfer_models();
        p.transfer_rebuild = false;
        // Still open: the next placement builds them again.
        fleet_transfer_shown = false;
    }
    if (!ui.fleet_transfer_open) return;
    transfer_models_listed = true;
    const int n = std::min(list_transfer_designs(transfer_counts_a, transfer_counts_b, ui.transfer_with_planet, designs,
                                                 TRANSFER_MODEL_CAPACITY),
                           TRANSFER_MODEL_CAPACITY);
    transfer_model_count = 0;
    for (int k = 0; k < n; ++k) {
        const TervTipus* t = design_record(EN, designs[k]);
        transfer_models[transfer_model_count++] = {t->tAlap, transfer_counts_b[designs[k]],
                                                   transfer_counts_a[designs[k]], t->tEredetiTulaj};
    }
}

void place_transfer_models()
{
    if (!ui.fleet_transfer_open || !transfer_models_listed) return;
    // Boxes are built once per listing; later calls only move, turn and fade them.
    if (!fleet_transfer_shown) {
        overlay_restack_before();
        for (int k = 0; k < transfer_model_count; ++k) {
            // Both sides' models are kept, so a rebuild gives both back.
            for (int side = 0; side < 2; ++side)
                transfer_model_nodes[k][side] = add_transfer_model(transfer_models[k], transfer_model_boxes[k][side]);
        }
        set_model_folder("vector/starmap/");
        set_texture_folder("textures/starmap/");
        fleet_transfer_shown = true;
        overlay_restack_after();
    }
    const bool visible = star_map_hud_visible();
    for (int k = 0; k < transfer_model_count; ++k) {
        BoxHandle& left = transfer_model_boxes[k][0];
        BoxHandle& right = transfer_model_boxes[k][1];
        // No box exists when the model failed to load, so the entry is skipped but keeps its place
        // in the grid.
        if (!box_of(left)) continue;
        hide_box(left);
        hide_box(right);
        // Only eight entries from list_scroll on are shown; the rest stay hidden from the calls
        // above.
        if (k < list_scroll || k >= list_scroll + 8 || !visible) continue;
        show_box(left);
        show_box(right);
        // With k = 9 and list_scroll = 4, i is 5: the left model is at x = -100, the right at 228,
        // both at y = -16.
        const int i = k - list_scroll;
        const float y = float(70 * (i / 2) - 156);
        set_box_position(left, float(129 * (i % 2) - 229), y, -600);
        set_box_position(right, float(129 * (i % 2) + 99), y, -600);
        // Uses k, not i, so a model keeps its speed when the list is scrolled.
        spin(left, 0.03f * float(k % 3 + 1));
        spin(right, 0.03f * float(k % 3 + 1));
        // A side with no units of the design still shows its model, but mostly transparent.
        set_box_transparency(left, transfer_models[k].units_b == 0 ? 0.75f : 0);
        set_box_transparency(right, transfer_models[k].units_a == 0 ? 0.75f : 0);
    }
}
