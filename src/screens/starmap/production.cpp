// The production panel's design menus and the close-up's settings and sell lines. A menu opens
// on a press in its zone, follows the cursor while the button is held (the zone is kept) and
// acts on the release; it closes on every release.
#include "starmap/production.h"

#include "audio/sound.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "info/tutorial.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "starmap/scene.h"
#include "starmap/screen.h"

#include <algorithm>
#include <cstring>

// Turns mouse presses and releases in the production, settings, sell and planet list zones into
// menu state and commands. Each run function is called with the mouse state of the moment: it may
// open its menu, then recomputes popup_hover, and on release acts on that row. Changes to a planet
// are not written here but sent through Multi_Send, while picking from the planet list sets
// AktPlanet directly. The menus share one origin, one hover value and one set of column and row
// counts in ui, which the drawing code reads as well.
std::string SellLineFormat = "-Sell %s. Credits: $%d";

namespace {

StarMapUiState& ui = star_map_ui;

constexpr int ROW_HEIGHT = 13;
constexpr int MENU_ROW_WIDTH = 120;
// Equals (20 + 1) * 6, the column width the menu drawing derives from popup_column_chars. If the
// two differ, the cursor picks another column than the one it is over.
constexpr int DESIGN_COLUMN_STEP = 126;
constexpr int DESIGN_COLUMN_CHARS = 20;
constexpr int ROWS_PER_COLUMN = 32;
constexpr int TEXT_CHAR_WIDTH = 6;

bool planet_valid(int planet) { return planet >= 1 && planet <= HanyBolygo; }
bool local_empire_valid() { return EN >= 1 && EN <= 18; }

void send_production_change(int mode, int line, int slot, int identity, int parameter)
{
    // The planet is AktPlanet at the moment of sending, so callers must have checked it and be
    // working on that same planet.
    int32_t v[6] = {mode, AktPlanet, line, slot, identity, parameter};
    Multi_Send(CMD_PRODUCTION_CHANGE, EN,
               {cmd_field(v[0]), cmd_field(v[1]), cmd_field(v[2]), cmd_field(v[3]), cmd_field(v[4]), cmd_field(v[5])});
}

void send_planet_setting(int setting, int value)
{
    int32_t v[3] = {AktPlanet, setting, value};
    Multi_Send(CMD_PLANET_SETTING, EN, {cmd_field(v[0]), cmd_field(v[1]), cmd_field(v[2])});
}

void send_remove_space_base(int base)
{
    int32_t v[2] = {AktPlanet, base};
    Multi_Send(CMD_REMOVE_SPACE_BASE, EN, {cmd_field(v[0]), cmd_field(v[1])});
}

const TervTipus* table_design(int owner, int design)
{
    // Design 0 gives null here, so the empty choice is never taken for a design.
    return design >= 1 && design_in_table(owner, design) ? design_record(owner, design) : nullptr;
}

// The row of a one-column menu under the cursor: rows first to last from the origin, 120 wide.
int menu_row_at(int first, int last)
{
    const int dx = mouse_x - ui.popup_x, dy = mouse_y - ui.popup_y;
    // A negative dy has to be refused before the division, which rounds towards zero: -5 / 13 is 0
    // and would hit the first row. With first = 1, a dy of 15 gives row 2.
    if (dx < 0 || dx >= MENU_ROW_WIDTH || dy < 0) return -1;
    const int row = first + dy / ROW_HEIGHT;
    return row <= last ? row : -1;
}

// Must stay one less than economy_rows in the menu drawing, which shows 7 or 9 rows.
int economy_last_row() { return local_empire_valid() && PlayerFaj[EN] == 5 ? 6 : 8; }

void open_design_menu(int line, int slot, int entries)
{
    ui.design_menu_open = true;
    ui.popup_column_chars = DESIGN_COLUMN_CHARS;
    // Takes as many columns as 32 rows each require, then spreads the entries evenly: 40 entries
    // give 2 columns of 20 rows, not 32 and 8.
    ui.popup_columns = std::max(1, (entries + ROWS_PER_COLUMN - 1) / ROWS_PER_COLUMN);
    ui.popup_rows = (ui.popup_columns + entries - 1) / ui.popup_columns;
    int x = line == 0 ? mouse_x + 12 : mouse_x - ui.popup_columns * MENU_ROW_WIDTH - 8;
    int y = mouse_y - 14;
    x = std::max(x, 6);
    y = std::max(y, 2);
    // Pulls the menu back inside the right edge. Two columns opened at x = 500 would reach 749, so
    // x becomes 643 - 252 = 391 and the edge lands on 640. The bottom is held at 450 in the same
    // way.
    if (x + ui.popup_columns * DESIGN_COLUMN_STEP - 3 > 640) x = 643 - ui.popup_columns * DESIGN_COLUMN_STEP;
    if (y + ui.popup_rows * ROW_HEIGHT + 2 > 450) y = 448 - ui.popup_rows * ROW_HEIGHT;
    ui.popup_x = x;
    ui.popup_y = y;
    ui.design_menu_line = line;
    // Remembers the queue line by its identity and not by its slot, so that the menu still refers
    // to the same line if the slots shift while the button is held.
    ui.design_menu_identity = Bolygok[AktPlanet].gyartas.azonosito[line][slot];
}

// The entry of the open design menu under the cursor, or -1.
int design_menu_entry_at(int entries)
{
    const int dx = mouse_x - ui.popup_x, dy = mouse_y - ui.popup_y;
    if (dx < 0 || dy < 0 || ui.popup_rows < 1) return -1;
    const int column = dx / DESIGN_COLUMN_STEP, row = dy / ROW_HEIGHT;
    // Refuses the gap between columns and rows below the last one; without the row test, such a
    // row would count as an entry of the next column. With 20 rows, column 1 and row 5 give entry
    // 25.
    if (dx - column * DESIGN_COLUMN_STEP > MENU_ROW_WIDTH || row >= ui.popup_rows) return -1;
    const int entry = column * ui.popup_rows + row;
    return entry < entries ? entry : -1;
}

void choose_design(int planet, int line, int design)
{
    const int slot = ui.design_menu_slot;
    // A negative slot means that the line the menu was opened for is no longer in the queue.
    if (slot < 0) return;
    const BolygoGyartasTipus& g = Bolygok[planet].gyartas;
    // The count includes bases in orbit and those queued in this line. A refused or unchanged
    // choice returns before the sound and the command.
    if (design != 0 && is_space_base_design(EN, design) && space_bases_counted(planet, line) >= SPACE_BASE_CHOICE_LIMIT)
        return;
    if (design == g.terv[line][slot]) return;
    play_cue(0);
    const TervTipus* d = table_design(EN, design);
    if (d && d->tAlapTalalmany == 5) signal_tutorial_event(6);
    send_production_change(4, line, slot, ui.design_menu_identity, design);
}

// The format with its "%s" and "%d" replaced; "%%" gives "%".
std::string fill_sell_format(const std::string& format, const char* name, int credits)
{
    std::string out;
    bool name_done = false, credits_done = false;
    for (size_t i = 0; i < format.size(); ++i) {
        // A '%' at the very end has no letter after it and is copied as it is.
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        const char c = format[i + 1];
        if (c == 's' && !name_done) {
            out += name;
            name_done = true;
        } else if (c == 'd' && !credits_done) {
            out += std::to_string(credits);
            credits_done = true;
        } else if (c == '%') {
            out += '%';
        } else {
            // Copies just the '%' of an unknown or repeated placeholder; the next pass copies its
            // letter. In the handled cases the extra step below skips the letter.
            out += format[i];
            continue;
        }
        ++i;
    }
    return out;
}

void open_planet_list(const PlanetList& list)
{
    const int rows = int(list.planets.size());
    ui.planet_list_menu_open = true;
    // The width per column must match the drawing, which uses name, progress and one spare
    // character. An empty list gives 1 column of 0 rows, which the hit test refuses.
    ui.popup_column_chars = list.name_chars + list.progress_chars;
    ui.popup_columns = std::max(1, (rows + ROWS_PER_COLUMN - 1) / ROWS_PER_COLUMN);
    ui.popup_rows = (ui.popup_columns + rows - 1) / ui.popup_columns;
    const int w = (ui.popup_column_chars + 1) * TEXT_CHAR_WIDTH;
    int x = std::max(mouse_x + 12, 6), y = std::max(mouse_y + 6, 22);
    if (x + ui.popup_columns * w - 3 > 640) x = 643 - ui.popup_columns * w;
    if (y + ui.popup_rows * ROW_HEIGHT + 2 > 480) y = 478 - ui.popup_rows * ROW_HEIGHT;
    ui.popup_x = x;
    ui.popup_y = y;
}

// The planet of the open list under the cursor, or -1.
int planet_list_entry_at(const PlanetList& list)
{
    const int w = (ui.popup_column_chars + 1) * TEXT_CHAR_WIDTH;
    const int dx = mouse_x - ui.popup_x, dy = mouse_y - ui.popup_y;
    if (dx < 0 || dy < 0 || ui.popup_rows < 1 || w <= 0) return -1;
    const int column = dx / w, row = dy / ROW_HEIGHT;
    if (column >= ui.popup_columns || row >= ui.popup_rows) return -1;
    const size_t k = size_t(column * ui.popup_rows + row);
    // The last column may be partly filled, so the index is checked against the list. The result
    // is a planet number, not a position.
    return k < list.planets.size() ? list.planets[k] : -1;
}

} // namespace

bool is_space_base_design(int owner, int design)
{
    const TervTipus* d = table_design(owner, design);
    return d && d->tUrbazis;
}

int design_menu_candidates(int line, int* out, int capacity)
{
    if (capacity < 1) return 0;
    int n = 0;
    // The empty choice always comes first, so entry 0 clears the slot and the returned count is at
    // least 1 for a usable buffer.
    out[n++] = 0;
    if (!local_empire_valid() || !Tervek[EN]) return n;
    const int type = line + 1;
    for (int d = 1; d <= DesignCount[EN] && n < capacity; ++d) {
        const TervTipus& t = Tervek[EN][d];
        if (t.tTipus == type && t.tLathato) out[n++] = d;
    }
    return n;
}

int space_bases_counted(int planet, int line)
{
    if (!planet_valid(planet) || line < 0 || line > 1) return 0;
    const BolygoTipus& p = Bolygok[planet];
    // Bases in orbit plus the slots of one line that hold a space base design; a slot counts once
    // whatever its quantity.
    int count = p.pSpBaseHany;
    for (int c = 0; c < 4; ++c)
        if (is_space_base_design(p.pTulaj, p.gyartas.terv[line][c])) ++count;
    return count;
}

std::string sell_line_text(int planet, int base)
{
    if (!planet_valid(planet) || base < 1 || base > MAX_SPACE_BASES || base > Bolygok[planet].pSpBaseHany) return {};
    const int design = Bolygok[planet].pSpBase[base];
    const TervTipus* d = table_design(EN, design);
    if (!d) return {};
    // One byte longer than the name field and zeroed, so that a name filling the whole field still
    // ends in a terminator.
    char name[sizeof d->tNev + 1] = {};
    std::memcpy(name, d->tNev, sizeof d->tNev);
    return fill_sell_format(SellLineFormat, name, design_refund_value(EN, design));
}

void run_design_menu_zone(int zone)
{
    if (zone < 42 || zone > 49 || !planet_valid(AktPlanet)) return;
    const int line = (zone - 42) / 4, slot = (zone - 42) % 4;
    int candidates[DESIGN_MENU_CAPACITY];
    const int entries = design_menu_candidates(line, candidates, DESIGN_MENU_CAPACITY);
    if (mouse_pressed && !ui.design_menu_open) open_design_menu(line, slot, entries);
    if (!ui.design_menu_open) return;
    const BolygoGyartasTipus& g = Bolygok[AktPlanet].gyartas;
    // Found anew on every call from the remembered identity; -1 stays if the line has left the
    // queue, and choose_design then does nothing.
    ui.design_menu_slot = -1;
    for (int c = 0; c < 4; ++c)
        if (g.azonosito[ui.design_menu_line][c] == ui.design_menu_identity) ui.design_menu_slot = c;
    const int entry = design_menu_entry_at(entries);
    ui.popup_hover = entry >= 0 ? candidates[entry] : -1;
    if (!mouse_released) {
        // Holds the zone while the button is down, since the cursor leaves it to move over the
        // menu and this function must still receive the release.
        keep_zone = 1;
        return;
    }
    if (ui.popup_hover >= 0) choose_design(AktPlanet, ui.design_menu_line, ui.popup_hover);
    ui.design_menu_open = false;
    ui.popup_hover = -1;
}

void run_planet_settings_zone(int zone)
{
    if (!planet_valid(AktPlanet)) return;
    int setting = 0, value = 0;
    if (zone >= 90 && zone <= 99) {
        // Click zones: one setting each, value 0.
        static const int click_settings[10] = {0, 5, 1, 2, 0, 6, 0, 7, 3, 4};
        // The zeros in the table mark the three menu zones. Zone 93, for example, sends setting 2
        // on the press itself, without waiting for a release.
        if (click_settings[zone - 90] != 0) {
            if (mouse_pressed) {
                play_cue(0);
                setting = click_settings[zone - 90];
            }
        } else {
            // Zones 90, 94, 96: the tax, economy and priority menus.
            bool& open = zone == 90 ? ui.tax_menu_open : (zone == 94 ? ui.economy_menu_open : ui.priority_menu_open);
            // The priority menu counts its rows from 1, so the hovered row can be sent as the
            // value without conversion.
            const int first = zone == 96 ? 1 : 0;
            const int last = zone == 90 ? 7 : (zone == 94 ? economy_last_row() : 3);
            if (mouse_pressed && !open) {
                open = true;
                ui.popup_x = mouse_x + 12;
                ui.popup_y = mouse_y - 20;
            }
            if (open) {
                ui.popup_hover = menu_row_at(first, last);
                if (!mouse_released) {
                    keep_zone = 1;
                } else {
                    if (ui.popup_hover >= 0) {
                        play_cue(0);
                        setting = zone == 90 ? 8 : (zone == 94 ? 9 : 10);
                        value = ui.popup_hover;
                    }
                    open = false;
                    ui.popup_hover = -1;
                }
            }
        }
        // Setting 0 means that nothing was chosen, as when the button is released outside the
        // rows.
        if (setting != 0) send_planet_setting(setting, value);
        return;
    }
    if (zone < 101 || zone > 110) return;
    const int base = zone - 100;
    const std::string text = sell_line_text(AktPlanet, base);
    if (mouse_pressed && !ui.sell_menu_open) {
        ui.sell_menu_open = true;
        play_cue(0);
        ui.popup_x = std::max(mouse_x - 12, 6);
        ui.popup_y = mouse_y + 16;
    }
    if (!ui.sell_menu_open) return;
    const int dx = mouse_x - ui.popup_x, dy = mouse_y - ui.popup_y;
    // The row is as wide as its text. If the base slot no longer gives a text, nothing is hit and
    // the release just closes the menu.
    const bool over = !text.empty() && dx >= 0 && dx < int(text.size()) * TEXT_CHAR_WIDTH && dy >= 0 && dy < ROW_HEIGHT;
    ui.popup_hover = over ? 1 : -1;
    if (!mouse_released) {
        keep_zone = 1;
        return;
    }
    if (over) {
        play_cue(0);
        send_remove_space_base(base);
    }
    ui.sell_menu_open = false;
    ui.popup_hover = -1;
}

void run_planet_list_zone()
{
    const PlanetList list = star_map_planet_list();
    if (mouse_pressed && !ui.planet_list_menu_open) open_planet_list(list);
    if (!ui.planet_list_menu_open) return;
    ui.popup_hover = planet_list_entry_at(list);
    if (!mouse_released) {
        keep_zone = 1;
        return;
    }
    // The hover holds a planet number, and -1 for no row fails this test, so a release beside the
    // list closes it without changing the planet.
    if (planet_valid(ui.popup_hover)) {
        AktPlanet = ui.popup_hover;
        // Must be read before it is cleared below: the sound and the transition belong to the case
        // without a saved view. AktPlanet is set first because the flight target is taken from it.
        if (!ui.saved_view_valid) {
            play_cue(5);
            screen_transition_active = 1;
        }
        start_view_flight(Bolygok[AktPlanet].px, Bolygok[AktPlanet].py, 8);
        ui.saved_view_valid = false;
        update_planet_progress_bars();
    }
    ui.planet_list_menu_open = false;
    ui.popup_hover = -1;
}
