/*
 * Turns the losses of a ground battle into a report window, and draws the small countdown panel.
 * make_battle_report does the counting and builds coloured text lines without drawing;
 * show_battle_statistics draws its totals as bars and its lines as a scrolling list. That function
 * also reads the mouse, so it has to be called repeatedly for the scroll bar to follow a drag.
 * Scroll position and drag state survive between calls in one shared record, which other code can
 * only read.
 */
#include "surfaceview/battle_report.h"

#include "colony/colony.h"
#include "display/grafika.h"
#include "gamestate/designs.h"
#include "gamestate/invention_table.h"
#include "groundbattle/grwar.h"
#include "base/screen_state.h"
#include "base/vocab.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "base/file.h"

#include <algorithm>
#include <cstdio>

namespace {

BattleReportList report_list;

const char* kind_name(int kind)
{
    // Only the row is checked here, so the caller must pass a kind within BuildingType. A row
    // outside the invention table gives an empty name.
    const int row = BuildingType[kind].bTypeRow;
    return row >= 0 && row <= INVENTIONS ? Talalmanyok[row].name : "";
}

std::string formatted(const char* format, const char* name, int count)
{
    char line[80];
    std::snprintf(line, sizeof line, format, name, count);
    return line;
}

} // namespace

const BattleReportList& battle_report_list() { return report_list; }

// The sign of item tells what was lost: negative is a building kind, 0 a mine, positive a design
// number of the owner.
BattleReport make_battle_report(const std::vector<GroundBattleStat>& stats)
{
    BattleReport r;
    for (const GroundBattleStat& s : stats) {
        if (s.item < 0)
            r.buildings += s.count;
        else if (s.owner >= 1 && s.owner <= 18)
            r.lost[s.owner] += s.count;
    }
    for (int e = 1; e <= 18; ++e)
        if (r.lost[e] > 0) ++r.rows, r.most = std::max(r.most, r.lost[e]);
    char head[48];
    std::snprintf(head, sizeof head, "  Buildings destroyed: %d", r.buildings);
    r.lines.push_back({head, 2});
    r.lines.push_back({"", 2});
    for (const GroundBattleStat& s : stats)
        if (s.item < 0 && -s.item <= BUILDING_KINDS)
            r.lines.push_back({formatted("%-17s %d", kind_name(-s.item), s.count), 1});
    r.lines.push_back({"", 2});
    r.lines.push_back({"", 2});
    r.lines.push_back({"  Units destroyed (Detailed):", 2});
    r.lines.push_back({"", 2});
    for (const GroundBattleStat& s : stats) {
        if (s.item < 0 || s.owner < 1 || s.owner > 18) continue;
        const char* name = nullptr;
        if (s.item == 0)
            name = "Mine";
        else if (design_in_table(s.owner, s.item))
            name = design_record(s.owner, s.item)->tNev;
        // The colour matches the empire's row in the bar chart. A design no longer in the table
        // gets no line, though its losses are still in the totals.
        if (name) r.lines.push_back({formatted("%-25s %d", name, s.count), s.owner + 15});
    }
    return r;
}

void show_battle_statistics(const std::vector<GroundBattleStat>& stats)
{
    fill_rect_translucent(220, 130, 240, 230, 0, 90, 0);
    fill_rect_translucent(222, 132, 236, 15, 0, 120, 0);
    KiirStr("Ground Battle Statistics", 220, 133, 30, 3, 5, 2);
    if (stats.empty()) {
        KiirStr(" - nothing happened during the battle - ", 220, 200, 40, 2, 5, 1);
        return;
    }
    const BattleReport r = make_battle_report(stats);
    fill_rect_translucent(222, 153, 236, r.rows * 10 + 14, 0, 120, 0);
    KiirStr("  Units lost:", 220, 155, 40, 2, 4, 2);
    int y = 168;
    for (int e = 1; e <= 18; ++e) {
        if (r.lost[e] <= 0) continue;
        char line[48];
        std::snprintf(line, sizeof line, "%-12s %-5d", empire_names[e].c_str(), r.lost[e]);
        KiirStr(line, 225, y, 40, 1, 4, e + 15);
        // The largest loss fills 123 pixels: 10 lost against a most of 40 gives 30, leaving 93 for
        // the darker rest.
        const int f = r.lost[e] * 123 / r.most;
        for (int k = 0; k < 3; ++k) {
            fill_rect_translucent(327, y + k, f, 6 - 2 * k, 6, 54, 0);
            fill_rect_translucent(327 + f, y + k, 123 - f, 6 - 2 * k, 7, 54, 0);
        }
        y += 10;
    }
    // The list takes the height the bars leave, always ending at y 358. Two rows give rr 3, top
    // 192, height 164 and 20 visible lines.
    const int rr = r.rows + 1;
    fill_rect_translucent(222, 10 * rr + 160, 236, 198 - 10 * rr, 0, 120, 0);
    const int top = 10 * rr + 162, h = 194 - 10 * rr, visible = h / 8;
    const int lines = static_cast<int>(r.lines.size());
    BattleReportList& l = report_list;
    l.top = top, l.height = h, l.visible = visible, l.lines = lines;
    if (lines > visible) {
        l.thumb = static_cast<float>(h * visible / lines);
        const bool inside = mouse_x >= 441 && mouse_x < 456 && mouse_y >= top && mouse_y < top + h;
        // dragging keeps the thumb attached when the pointer leaves the bar with the button still
        // down.
        if (inside || l.dragging) {
            if (mouse_left_down && !mouse_left_released) {
                const float span = static_cast<float>(h) - l.thumb;
                // Position is a percentage of the thumb's travel, with the thumb centred on the
                // pointer. For top 192, height 164 and thumb 82, a mouse at y 274 gives 50.
                l.position = span > 0 ? (static_cast<float>(mouse_y) - (static_cast<float>(top) + l.thumb / 2)) * 100 / span : 0;
                l.position = std::clamp(l.position, 0.0f, 100.0f);
                l.dragging = true;
            } else {
                l.dragging = false;
            }
        }
        fill_rect_translucent(441, top, 15, h, 0, 128, 0);
        fill_rect_translucent(441, static_cast<int>((static_cast<float>(h) - l.thumb) * l.position / 100 + static_cast<float>(top)),
                              15, static_cast<int>(l.thumb), 2, 128, 0);
    } else {
        l.thumb = static_cast<float>(h);
        // A list that fits drops any scroll position kept from a longer one.
        l.position = 0;
    }
    // Centres the view on the scrolled line, then clamps it: with 40 lines and 20 visible,
    // position 50 starts at 10, and 100 starts at 20.
    int b = static_cast<int>(static_cast<float>(lines) * l.position / 100) - visible / 2;
    if (b + visible > lines - 1) b = lines - visible;
    b = std::max(b, 0);
    l.first = b;
    for (int i = b; i < b + visible && i < lines; ++i)
        KiirStr(r.lines[static_cast<size_t>(i)].text.c_str(), 224, top + 8 * (i - b), 29, 2, 4,
                r.lines[static_cast<size_t>(i)].colour);
}

std::vector<BattlePanelText> battle_panel_texts(int countdown, int planet)
{
    std::vector<BattlePanelText> t = {
        {415, 78, 18, 2, 5, 2, get_text(3, 5, 1)},
        {400, 90, 18, 3, 5, 2, get_text(3, 5, 2)},
        {450, 112, 3, 4, 5, 6, std::to_string(countdown / 20)},
    };
    // The third text is for the planet's owner only. Requiring EN to be at least 1 keeps an
    // unowned planet, with owner 0, from matching.
    if (planet_in_table(planet) && EN >= 1 && Bolygok[planet].pTulaj == EN)
        t.push_back({452, 143, 6, 2, 5, 2, get_text(3, 5, 3)});
    return t;
}

void draw_battle_panel(int countdown, int planet)
{
    for (const BattlePanelText& t : battle_panel_texts(countdown, planet))
        draw_text(t.text.c_str(), t.x, t.y, t.length, t.size, t.flags, t.colour);
}
