// The information screen's list of the viewed empire's planets and fleets, its details and
// the pop-up menus of an own planet.
#include "infoscreen/info_screen.h"

#include "empire/diplomac.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "info/info.h"
#include "info/starlog.h"
#include "info/tutorial.h"
#include "base/routines.h"
#include "base/switches.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Builds the information screen's rows for the viewed empire, planets before fleets, and does the
// arithmetic behind its scrolling, menus and details. list_empire_planets refills info_rows and
// sets info_row_count to match; a visible slot becomes a row by adding info_list_offset.
// fetch_info_row_data fills the shared planet_problem_list for one planet, so whoever reads it
// must do so before the next fetch.
std::vector<InfoListRow> info_rows;
int planet_problem_list[4] = {};
int planet_problem_count = 0;

namespace {

bool tutorial_active() { return tutorial_script_running || tutorial_guided_running; }

bool local_empire_valid() { return EN >= 1 && EN <= 18; }

} // namespace

// Ships and units are tallied in two separate lists, so a design number found in both gives two
// lines, the ships' first. A fleet not in use gives no lines.
std::vector<std::string> fleet_design_lines(int fleet)
{
    std::vector<std::string> lines;
    if (!fleet_in_use(fleet)) return lines;
    const int owner = Flottak[fleet].fTulaj;
    // Distinct designs in order of first appearance, with their counts.
    auto add = [](std::vector<std::pair<int, int64_t>>& seen, int design, int64_t n) {
        for (auto& [d, count] : seen)
            if (d == design) {
                count += n;
                return;
            }
        seen.emplace_back(design, n);
    };
    std::vector<std::pair<int, int64_t>> ships, units;
    for (int i = 1; i <= ShipCount; ++i)
        if (ShipList[i].fleet == fleet) add(ships, ShipList[i].design, 1);
    for (int i = 1; i <= TankokCount && i <= MAX_UNIT_ENTRIES; ++i)
        if (Tankok[i].place == fleet && Tankok[i].kTerv > 0) add(units, Tankok[i].kTerv, Tankok[i].count);
    for (const auto* list : {&ships, &units})
        for (const auto& [design, count] : *list) {
            const TervTipus* t = design_record(owner, design);
            char line[64];
            // The precision from strnlen lets a name fill its whole array without a terminating
            // zero; a missing design record prints an empty name.
            std::snprintf(line, sizeof line, "%.*s (%lld)", t ? static_cast<int>(strnlen(t->tNev, sizeof t->tNev)) : 0,
                          t ? t->tNev : "", static_cast<long long>(count));
            lines.emplace_back(line);
        }
    return lines;
}

void list_empire_planets()
{
    const int v = info_viewed_empire;
    info_rows.clear();
    if (!local_empire_valid()) {
        info_row_count = 0;
        return;
    }
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        const BolygoTipus& b = Bolygok[p];
        if (b.pTulaj == v && (v == EN || b.pFelderites[EN] > 0 || tutorial_active())) info_rows.push_back({0, p});
    }
    for (int f = 1; f <= FleetCount; ++f) {
        const FleetRecord& r = Flottak[f];
        if (r.fTulaj == v && !(r.special_flags & fSpecAtiranyitott) && (v == EN || r.fLathato[EN] || tutorial_active()))
            info_rows.push_back({1, f});
    }
    info_row_count = static_cast<int>(info_rows.size());
    // A list that shrank keeps its window inside it.
    info_list_offset = std::clamp(info_list_offset, 0, std::max(info_row_count - INFO_VISIBLE_ROWS, 0));
}

// Keeps the four highest values in descending order by insertion. Values 300000, 500000 and 300000
// at numbers 1, 2 and 3 give the list 2, 1, 3, because an equal value does not pass an earlier
// one.
void fetch_info_row_data(int planet)
{
    planet_problem_count = 0;
    if (planet < 1 || planet >= PLANET_TABLE_SIZE) return;
    const BolygoTipus& b = Bolygok[planet];
    for (int i = 1; i <= 19; ++i) {
        const int value = b.pProblemak[i];
        if (value < 100000 && !cheat_mode) continue;
        int at = planet_problem_count;
        while (at > 0 && b.pProblemak[planet_problem_list[at - 1]] < value) --at;
        if (at >= 4) continue;
        // With four entries stored, shifting starts at index 3, so the lowest one drops out and
        // nothing is written past the array.
        const int last = std::min(planet_problem_count, 3);
        for (int k = last; k > at; --k) planet_problem_list[k] = planet_problem_list[k - 1];
        planet_problem_list[at] = i;
        planet_problem_count = std::min(planet_problem_count + 1, 4);
    }
}

// Adding half the track rounds to the nearest row. With 10 rows the knob is 72 and the track 108,
// so mouse_y 302 gives 0 and 410 gives 6, the last offset. The early return also keeps 4 rows from
// making the divisor 0.
int info_scroll_bar_offset(int rows, int mouse_y)
{
    if (rows < 5) return 0;
    const int span = rows - 4;
    const int knob = 720 / rows;
    const int track = 180 - knob;
    const int offset = (track / 2 + (mouse_y - knob / 2 - 266) * span) / track;
    return std::clamp(offset, 0, span);
}

void scroll_info_list(int direction)
{
    if (info_details_open) {
        info_details_offset = std::clamp(info_details_offset + direction, 0, std::max(info_details_lines - 9, 0));
        return;
    }
    info_list_offset = std::clamp(info_list_offset + direction, 0, std::max(info_row_count - 4, 0));
}

// Other menu numbers leave the range empty, with last below first, so info_menu_item_at returns -1
// for them.
void info_menu_items(int menu, int race, int& first, int& last)
{
    first = 0;
    last = -1;
    if (menu == 8) last = 7;
    if (menu == 9) last = race == 5 ? 6 : 8;
    if (menu == 10) first = 1, last = 3;
}

// Items are 13 high. In menu 10, 14 below the top gives item 2, while 39 below gives 4, past the
// last item, and so -1.
int info_menu_item_at(int menu, int race, int menu_x, int menu_y, int mouse_x, int mouse_y)
{
    int first = 0, last = -1;
    info_menu_items(menu, race, first, last);
    if (mouse_x < menu_x || mouse_x >= menu_x + 120 || mouse_y < menu_y) return -1;
    const int item = first + (mouse_y - menu_y) / 13;
    return item <= last ? item : -1;
}

// The range checks must stay in front, since EN and e index the tables after them.
bool info_tab_enabled(int e)
{
    return local_empire_valid() && e >= 1 && e <= 8 && BirodalomEl[e] && BirodalomIsmeri[EN][e];
}

bool info_has_star_log() { return star_log_entries > 0; }

// With offset 3, slot 2 opens row 5. A slot past the last row changes nothing.
void open_info_details(int slot)
{
    InfoScreenState& s = info_screen;
    const int row = info_list_offset + slot;
    if (row < 0 || row >= info_row_count) return;
    info_selected_row = row;
    s.selected_slot = slot;
    s.remembered_kind = info_rows[static_cast<size_t>(row)].kind;
    s.remembered_number = info_rows[static_cast<size_t>(row)].number;
    info_details_open = 1;
    info_details_offset = 0;
}

void close_info_details()
{
    InfoScreenState& s = info_screen;
    info_details_open = 0;
    s.menu = 0;
    s.menu_item = -1;
}
