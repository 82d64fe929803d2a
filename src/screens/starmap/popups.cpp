// The star map's pop-up menus: their boxes, drawn by the second and third HUD layers, and
// their rows, drawn by the fourth layer so that they lie over the rest of the HUD. The run
// step opens the menus, positions them and follows the hovered row; this file only draws.
#include "starmap/screen.h"

#include "display/grafika.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/galaxy.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "shell/main.h"
#include "base/vocab.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Works out the box and the text rows of whichever star map menu is open, from the shared ui
// state. popup_menu_box gives a menu's size and whether it is open, and the three box functions
// draw from that; star_map_menu_rows builds a flat list of rows that draw_star_map_menus prints.
// Both sides use the same origin, popup_x and popup_y, and the same row counts, so that a box fits
// its text. A row carries the value that popup_hover is compared with, which for designs and
// planets is their number and not a position.
StarMapUiState& ui = star_map_ui;

constexpr int ROW_HEIGHT = 13;
constexpr int CHAR_WIDTH = 6;

bool own_planet(int p) { return p >= 1 && p <= HanyBolygo && Bolygok[p].pTulaj == EN; }

int highlight(bool hovered) { return hovered ? 6 : 3; }

// Names of the saved records are fixed fields: a full one has no terminator.
std::string name_of(const TervTipus& t) { return std::string(t.tNev, strnlen(t.tNev, sizeof t.tNev)); }
std::string name_of(const BolygoTipus& p) { return std::string(p.pNev, strnlen(p.pNev, sizeof p.pNev)); }

// Race 5 has no use for the spy centre and trade economies.
int economy_rows() { return empire_ok(EN) && PlayerFaj[EN] == 5 ? 7 : 9; }

// Units of the line's slots that are space bases, queued on top of the bases in orbit.
int queued_space_bases(const BolygoTipus& p, int line)
{
    // Counts slots, not the quantity ordered in them. The slot must hold a number above 0, because
    // design 0 also yields a record.
    int n = 0;
    for (int s = 0; s < 4; ++s) {
        const TervTipus* t = design_record(EN, p.gyartas.terv[line][s]);
        if (p.gyartas.terv[line][s] > 0 && t && t->tUrbazis) ++n;
    }
    return n;
}

// The design of the fleet designs view's selected row, or 0.
int selected_fleet_design()
{
    // The selection index may be out of step with the group table, so a missing table, a negative
    // index and one past the end all give 0, which design_has_upgrade takes as no upgrade.
    if (!fleet_design_groups || fleet_designs_selected < 0 || fleet_designs_selected >= fleet_design_group_count)
        return 0;
    return fleet_design_groups[fleet_designs_selected].design;
}

bool design_has_upgrade(int owner, int design)
{
    const TervTipus* t = design > 0 ? design_record(owner, design) : nullptr;
    return t && t->tUpgradeMire > 0;
}

int option_rows_fleet() { return design_has_upgrade(EN, selected_fleet_design()) ? 2 : 1; }

int option_rows_units()
{
    // Two rows when the chosen unit's design has an upgrade, looked up under the planet's owner
    // and not under EN. Without a chosen unit one row remains.
    const int entry = chosen_stationed_entry();
    if (!entry || !valid_planet_number(AktPlanet)) return 1;
    return design_has_upgrade(Bolygok[AktPlanet].pTulaj, Tankok[entry].kTerv) ? 2 : 1;
}

void menu_box(float w, float h)
{
    // The style is a global, so it goes back to 1 after the box; otherwise panels drawn later
    // would keep style 2. The box starts 6 left of and 2 above the origin the rows are placed
    // from.
    panel_box_style = 2;
    draw_panel_box(float(ui.popup_x - 6), float(ui.popup_y - 2), w, h, 0, 10, 0, 60, 0, 5, 0, 30, 0, 1, 1, 0, 0);
    panel_box_style = 1;
}

void box_of(PopupMenu menu)
{
    float w = 0, h = 0;
    if (popup_menu_box(menu, w, h)) menu_box(w, h);
}

} // namespace

bool valid_planet_number(int planet) { return planet >= 1 && planet <= HanyBolygo; }

PlanetList star_map_planet_list()
{
    // Planets come in ascending number. The longest name and the longest progress text set the
    // column widths, and planet_list_entry_at in the production code indexes this same order, so
    // drawing and hit test must both use this list.
    PlanetList list{};
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (!own_planet(p)) continue;
        list.planets.push_back(p);
        list.name_chars = std::max(list.name_chars, int(name_of(Bolygok[p]).size()));
        list.progress_chars = std::max(list.progress_chars, int(planet_progress_text(p).size()));
    }
    return list;
}

std::string planet_progress_text(int planet)
{
    if (!valid_planet_number(planet)) return {};
    const BolygoTipus& p = Bolygok[planet];
    const int design = p.gyartas.terv[0][0];
    const TervTipus* t = design > 0 ? design_record(p.pTulaj, design) : nullptr;
    if (!t) return {};
    // A design without a build time is as good as done; a line asking more than the whole
    // time has not started.
    int done = t->tGyartasIdo > 0 ? 100 - 100 * p.gyartas.ido[0] / t->tGyartasIdo : 99;
    // ido[0] counts down: with a build time of 200, 50 left gives 100 - 25 = 75%, and 300 left
    // gives -50, raised to 0. The cap of 99 keeps the number at two digits, so the name starts at
    // the fifth character.
    done = std::clamp(done, 0, 99);
    char text[64];
    std::snprintf(text, sizeof text, "%2d%%-%s", done, name_of(*t).c_str());
    return text;
}

int chosen_stationed_entry()
{
    if (!valid_planet_number(AktPlanet) || unit_list_selected < 0) return 0;
    // unit_list_selected counts from 0 over the entries stationed at the planet, which are marked
    // by the negated planet number in place. A selection of 2 returns the table index of the third
    // match; 0 means there is no such entry.
    int seen = 0;
    for (int i = 1; i <= TankokCount; ++i) {
        const UnitEntry& u = Tankok[i];
        if (u.kTerv == ENTRY_FREE || u.place != -AktPlanet) continue;
        if (seen++ == unit_list_selected) return i;
    }
    return 0;
}

std::string sell_popup_text()
{
    const int z = clicked_local_zone;
    // Zones 101 to 110 stand for base slots 1 to 10. An empty text means there is nothing to sell.
    if (z < 101 || z > 110 || !valid_planet_number(AktPlanet)) return {};
    const int design = Bolygok[AktPlanet].pSpBase[z - 100];
    const TervTipus* t = design > 0 ? design_record(EN, design) : nullptr;
    if (!t) return {};
    return format_game_text(sell_format[0], {TextArg(name_of(*t)), TextArg(design_refund_value(EN, design))});
}

int upgrade_cost_of_entry(int entry)
{
    if (entry < 1 || entry > TankokCount || !valid_planet_number(AktPlanet)) return 0;
    const int64_t cost = design_upgrade_cost(Bolygok[AktPlanet].pTulaj, -AktPlanet, Tankok[entry].kTerv);
    // The cost is computed in 64 bits and capped at 2000000000, so that the conversion to int
    // cannot overflow.
    return int(std::clamp<int64_t>(cost, 0, 2000000000));
}

bool popup_menu_box(PopupMenu menu, float& w, float& h)
{
    // The size is filled in for a closed menu too; the return value tells whether to draw it.
    // Fixed heights are 13 per row plus 4: 8 tax rows give 108, 7 or 9 economy rows give 95 or
    // 121, and 3 priority rows give 43. A new row needs its height changed here.
    switch (menu) {
    case POPUP_TAX: w = 130, h = 108; return ui.tax_menu_open;
    case POPUP_ECONOMY: w = 130, h = economy_rows() == 7 ? 95 : 121; return ui.economy_menu_open;
    case POPUP_PRIORITY: w = 130, h = 43; return ui.priority_menu_open;
    case POPUP_SELL: w = float(CHAR_WIDTH * int(sell_popup_text().size()) + 10), h = 17; return ui.sell_menu_open;
    case POPUP_PLANET_LIST: {
        const PlanetList list = star_map_planet_list();
        const int n = list.name_chars, m = list.progress_chars;
        // One column is name, progress and one spare character: 10 and 14 characters make 25 * 6 =
        // 150 pixels. The column and row counts were fixed when the menu opened.
        w = float((m + n + 1) * ui.popup_columns * CHAR_WIDTH + 3), h = float(ui.popup_rows * ROW_HEIGHT + 4);
        return ui.planet_list_menu_open;
    }
    case POPUP_DESIGN:
        w = float((ui.popup_column_chars + 1) * ui.popup_columns * CHAR_WIDTH + 3);
        h = float(ui.popup_rows * ROW_HEIGHT + 4);
        return ui.design_menu_open;
    case POPUP_FLEET_OPTIONS:
        w = float(CHAR_WIDTH * count_production_options() + 10), h = float(ROW_HEIGHT * option_rows_fleet() + 4);
        return ui.fleet_designs_options_open;
    case POPUP_UNIT_OPTIONS:
        w = float(CHAR_WIDTH * collect_colony_items() + 10), h = float(ROW_HEIGHT * option_rows_units() + 4);
        return ui.planet_units_options_open;
    }
    return false;
}

void draw_popup_boxes()
{
    for (PopupMenu m : {POPUP_TAX, POPUP_ECONOMY, POPUP_PRIORITY, POPUP_SELL, POPUP_PLANET_LIST}) box_of(m);
}

void draw_design_menu_box() { box_of(POPUP_DESIGN); }

void draw_option_menu_boxes()
{
    box_of(POPUP_FLEET_OPTIONS);
    box_of(POPUP_UNIT_OPTIONS);
}

std::vector<PopupRow> star_map_menu_rows()
{
    std::vector<PopupRow> rows;
    // The text is moved into the row, so a caller that needs its length takes it before the call.
    auto row = [&](PopupMenu menu, int value, int x, int y, std::string text, int length, int colour) {
        rows.push_back(PopupRow{menu, value, x, y, length, 2, 4, colour, std::move(text)});
    };
    const int x0 = ui.popup_x, y0 = ui.popup_y;

    if (ui.design_menu_open && empire_ok(EN)) {
        const int line = ui.design_menu_line == 1 ? 1 : 0;
        // At least 1, since the row count is a divisor below.
        const int per_column = std::max(1, ui.popup_rows);
        const BolygoTipus* planet = valid_planet_number(AktPlanet) ? &Bolygok[AktPlanet] : nullptr;
        const int bases = planet ? planet->pSpBaseHany + queued_space_bases(*planet, line) : 0;
        int i = 0;
        // Visits the empty choice and then the visible designs of the line's type, in the order of
        // design_menu_candidates. The hit test turns a position into an entry of that list, so a
        // filter changed in one place must change in the other.
        for (int d = 0; d <= DesignCount[EN]; ++d) {
            const TervTipus* t = design_record(EN, d);
            if (!t || (d > 0 && (t->tTipus != line + 1 || !t->tLathato))) continue;
            // Fills a column downwards before starting the next. With 20 rows and 20 characters
            // per column, entry 25 is column 1, row 5: x0 + 126 and y0 + 68.
            const int x = x0 + (i / per_column) * (ui.popup_column_chars + 1) * CHAR_WIDTH;
            const int y = y0 + (i % per_column) * ROW_HEIGHT + 3;
            int colour = highlight(d == ui.popup_hover);
            // With 8 or more bases in orbit and queued, space base designs get colour 1, which
            // also overrides the hover colour.
            if (d > 0 && t->tUrbazis && bases > 7) colour = 1;
            // Design 0 reads the designer's scratch record, whose name is not the empty choice's.
            row(POPUP_DESIGN, d, x, y, d > 0 ? name_of(*t) : std::string(), 18, colour);
            ++i;
        }
    }
    if (ui.tax_menu_open)
        for (int i = 0; i <= 7; ++i)
            row(POPUP_TAX, i, x0, y0 + 3 + ROW_HEIGHT * i, tax_level_names[i], 20, highlight(i == ui.popup_hover));
    if (ui.economy_menu_open)
        for (int i = 0; i < economy_rows(); ++i)
            row(POPUP_ECONOMY, i, x0, y0 + 3 + ROW_HEIGHT * i, autobuild_list_names[i], 20,
                highlight(i == ui.popup_hover));
    if (ui.priority_menu_open)
        for (int i = 1; i <= 3; ++i)
            row(POPUP_PRIORITY, i, x0, y0 + ROW_HEIGHT * i - 10, autobuild_priority_names[i], 20,
                highlight(i == ui.popup_hover));
    if (ui.sell_menu_open) {
        std::string text = sell_popup_text();
        // Measured before the move, because the order in which call arguments are evaluated is not
        // fixed.
        const int length = int(text.size());
        row(POPUP_SELL, 1, x0, y0 + 3, std::move(text), length, highlight(ui.popup_hover == 1));
    }
    if (ui.planet_list_menu_open) {
        const PlanetList list = star_map_planet_list();
        const std::vector<int>& planets = list.planets;
        const int n = list.name_chars, m = list.progress_chars, c = m + 1 + n;
        const int per_column = std::max(1, ui.popup_rows);
        for (int k = 0; k < int(planets.size()); ++k) {
            const int p = planets[size_t(k)], column = k / per_column, line = k % per_column;
            row(POPUP_PLANET_LIST, p, x0 + column * c * CHAR_WIDTH, y0 + line * ROW_HEIGHT + 3, name_of(Bolygok[p]), n,
                highlight(p == ui.popup_hover));
            std::string progress = planet_progress_text(p);
            if (progress.empty()) continue;
            // The progress text is added directly because it uses size 1 instead of 2. It starts
            // after the full name width, so the progress texts of a column line up whatever the
            // length of their names.
            rows.push_back(PopupRow{POPUP_PLANET_LIST, p, x0 + 2 + (column * c + n) * CHAR_WIDTH,
                                    y0 + line * ROW_HEIGHT + 4, m, 1, 4, 1, std::move(progress)});
        }
    }
    if (ui.fleet_designs_options_open) {
        const int design = selected_fleet_design();
        for (int i = 1; i <= option_rows_fleet(); ++i) {
            std::string text = format_production_item_text(i, EN, design);
            // An option that cannot be paid for keeps colour 1 even under the cursor.
            const int colour = can_afford_item(i, EN, design) ? highlight(i == ui.popup_hover) : 1;
            const int length = int(text.size());
            row(POPUP_FLEET_OPTIONS, i, x0, y0 + ROW_HEIGHT * i - 10, std::move(text), length, colour);
        }
    }
    if (ui.planet_units_options_open) {
        const int entry = chosen_stationed_entry();
        const int owner = valid_planet_number(AktPlanet) ? Bolygok[AktPlanet].pTulaj : 0;
        const int design = entry ? Tankok[entry].kTerv : 0;
        for (int i = 1; i <= option_rows_units(); ++i) {
            std::string text = format_design_item_text(i, owner, design);
            int colour = highlight(i == ui.popup_hover);
            // The first row has no cost test. For the second, a cost of 0 leaves the normal
            // colour.
            if (i > 1) {
                const int cost = upgrade_cost_of_entry(entry);
                if (cost > 0 && cost > available_money(EN, 0)) colour = 1;
            }
            const int length = int(text.size());
            row(POPUP_UNIT_OPTIONS, i, x0, y0 + ROW_HEIGHT * i - 10, std::move(text), length, colour);
        }
    }
    return rows;
}

void draw_star_map_menus(int)
{
    if (!star_map_hud_visible()) return;
    for (const PopupRow& r : star_map_menu_rows())
        KiirStr(r.text.c_str(), r.x, r.y, r.length, r.size, r.flags, r.colour);
}
