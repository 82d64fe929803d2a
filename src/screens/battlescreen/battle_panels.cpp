// The battle screen's two information panels, which the star map draws: the summary in its
// selection box and the ship view beside the 3D view.
#include "battlescreen/battle_panels.h"

#include "battlescreen/battle_controls.h"
#include "battlescreen/battle_screen.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_view.h"
#include "colony/colony.h"
#include "display/grafika.h"
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "base/file.h"
#include "base/vocab.h"
#include "starmap/scene.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::vector<PanelText>* battle_panel_text_log = nullptr;

namespace {

// The title's prefix and what stands for a figure that cannot be given.
const char* const PANEL_PREFIX = "";
const char* const PANEL_BLANK = "";

std::string text_of(int entry) { return get_text(11, 1, entry); }

// A data text is never a printf format.
std::string format_text(int entry, const std::vector<TextArg>& values) { return format_game_text(text_of(entry), values); }

// The range test guards the array, and an empire outside 0 to 18 gives an empty name.
std::string empire_name(int empire) { return empire >= 0 && empire < 19 ? empire_names[empire] : std::string(); }

const TervTipus* entity_design(const BattleEntity& e)
{
    // Numbers from 0x8000 up mark objects without a design. The row is chosen by home_side rather
    // than by the current side, and both indices are checked before Tervek is read, so callers
    // must expect null.
    if (e.design >= 0x8000 || e.home_side < 1 || e.home_side > 18 || !design_in_table(e.home_side, e.design))
        return nullptr;
    return &Tervek[e.home_side][e.design];
}

// The building kind standing behind a gun, 0 when it is gone.
int gun_building_kind(const SpaceBattle& b, const BattleGun& g)
{
    // Building slots count from 1, and the planet's pointer is tested before its count or slots
    // are read. A kind outside the table also gives 0, which callers treat as no building.
    const int p = b.planet;
    if (p < 1 || !Buildings[p] || g.building < 1 || g.building > BuildingCount[p]) return 0;
    const int kind = Buildings[p][g.building].eTipus;
    return kind >= 1 && kind <= BUILDING_KINDS ? kind : 0;
}

// Relies on gun_building_kind having checked the planet and slot, so the array is read only after
// a non-zero kind.
int gun_building_damage(const SpaceBattle& b, const BattleGun& g)
{
    return gun_building_kind(b, g) ? Buildings[b.planet][g.building].eDamage : 0;
}

int building_kind_value(int kind)
{
    // The worth goes from kind to technology row to unit cost. Row 0 stands for no technology and
    // is worth 0, so a gun whose building is gone adds nothing.
    const int tech = kind >= 1 && kind <= BUILDING_KINDS ? BuildingType[kind].bTypeRow : 0;
    return tech >= 1 && tech <= INVENTIONS ? Talalmanyok[tech].unit_cost : 0;
}

// Worth of a stack: the design values of its ships; an object without designs counts its weapons.
int entity_value(const BattleEntity& e)
{
    if (e.design >= 0x8000) {
        int v = 0;
        // Weapon types outside the table are skipped. Three weapons whose damage[4] is 20 add 60.
        for (const EntityWeapon& w : e.weapons)
            if (w.type >= 0 && w.type < WEAPON_TYPES) v += WeaponTypes[w.type].damage[4] * w.count;
        return v;
    }
    const TervTipus* d = entity_design(e);
    // A stack count of 0 still counts as one ship, as it does in the unit totals.
    return d ? d->tAr * std::max(1, e.stack_count) : 0;
}

bool live_gun(const BattleGun& g) { return g.live && g.building != 0; }

// Weapon parts of a design are the ones the battle turns into weapons.
bool weapon_part(int part) { return (part >= 17 && part <= 32) || (part >= 65 && part <= 72); }

// 0 own, 1 enemy, 2 other.
int strength_column(const SpaceBattle& b, int side)
{
    // The local side is matched before the relation table is consulted. Sides outside the table
    // cannot index it and fall into column 2.
    if (side == b.local_side) return 0;
    const bool hostile = b.local_side >= 0 && b.local_side < BATTLE_SIDES && side >= 0 && side < BATTLE_SIDES &&
                         b.relation[b.local_side][side] == 1;
    return hostile ? 1 : 2;
}

// Appends texts to a panel for later drawing. It holds a reference, so the panel must outlive it,
// and this is also why the const call operator can still add to the list.
struct Writer {
    PanelTexts& panel;
    void operator()(int x, int y, int length, int size, int flags, int colour, const std::string& text) const
    {
        panel.texts.push_back({x, y, length, size, flags, colour, text});
    }
};

void draw_panel_texts(const PanelTexts& panel)
{
    // intensity_percent is shared by the drawing code, so it is put back afterwards. Otherwise
    // later texts would take on this panel's fade.
    const int before = intensity_percent;
    intensity_percent = panel.intensity;
    for (const PanelText& t : panel.texts) {
        KiirStr(t.text.c_str(), t.x, t.y, t.length, t.size, t.flags, t.colour);
        if (battle_panel_text_log) battle_panel_text_log->push_back(t);
    }
    intensity_percent = before;
}

} // namespace

// Makes one pass each over entities, craft groups and guns. Every live object adds to the strength
// columns, and the selected ships and guns also add to the sel_ sums that both panels read.
BattlePanelStats battle_panel_stats(const SpaceBattle& b)
{
    BattlePanelStats s;
    for (int i = 0; i < entity_limit(b); ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        if (!e.active) continue;
        const int c = strength_column(b, e.side);
        s.units[c] += std::max(1, e.stack_count);
        const int value = entity_value(e);
        s.values[c] += value;
        // Strengths are already counted at this point; what follows belongs to the selection
        // alone.
        if (!e.selected) continue;
        s.sel_count++;
        s.sel_hull_damage += e.damage, s.sel_hull_max += e.hit_points;
        s.sel_shield_damage += e.shield_damage, s.sel_shield_capacity += e.shield;
        s.sel_value += value;
        // Experience is summed per ship, not per stack, and the first ship replaces the starting
        // -1. A stack of 4 with 80 gives 20, and a single ship with 10 brings the sum to 30.
        // battle_rank_text then divides by the count of 2 and ranks the average of 15.
        const int per_ship = e.experience / std::max(1, e.stack_count);
        s.sel_experience = s.sel_experience < 0 ? per_ship : s.sel_experience + per_ship;
    }
    for (const BattleCraftGroup& g : b.craft_groups) {
        if (!g.active) continue;
        const int c = strength_column(b, g.side);
        // Craft add to the strength but never to the selection sums, since groups are not tested
        // for selection.
        s.craft[c] += g.units;
        s.values[c] += g.unit_cost * g.units;
    }
    for (const BattleGun& g : b.guns) {
        if (!live_gun(g)) continue;
        const int kind = gun_building_kind(b, g);
        // A gun carries no side in this count; it is credited to whoever holds the planet.
        s.values[strength_column(b, b.planet_side)] += building_kind_value(kind);
        if (!g.selected) continue;
        s.sel_count++;
        s.sel_hull_damage += gun_building_damage(b, g);
        // A missing building adds no hull, which also keeps the hull maximum at 0 when it is the
        // only thing selected.
        s.sel_hull_max += kind ? BuildingType[kind].bHitPoints : 0;
        s.sel_value += building_kind_value(kind);
    }
    return s;
}

std::string battle_rank_text(int experience, int count)
{
    // Integer division drops the fraction, so 31 over 2 objects is 15 and still earns text 7,
    // while 32 over 2 is 16 and earns text 8. The max avoids dividing by zero.
    const int r = experience / std::max(1, count);
    if (r < 0) return "-";
    return text_of(r <= 3 ? 6 : r <= 15 ? 7 : r <= 29 ? 8 : r <= 49 ? 9 : 10);
}

// Collects texts and figures without drawing, and show_battle_ship_info draws the result. An empty
// selection gives strengths and the slider; otherwise the last selected object decides between
// ship and gun texts.
BattleSummaryPanel battle_summary_panel(const SpaceBattle& b, int x, int y, int colour_base)
{
    BattleSummaryPanel p;
    // The texts fade with the HUD: a slide of 0.5 gives an intensity of 50.
    p.texts.intensity = static_cast<int>(battle_hud_slide * 100);
    const BattleSelection& sel = battle_selection;
    const BattlePanelStats s = battle_panel_stats(b);
    const Writer put{p.texts};
    const int flags = 4 + colour_base;
    if (sel.selection_count == 0) {
        put(x, y + 3, 19, 2, flags, 34, text_of(16));
        // One unit is chosen from the largest of the three values, so the columns can be compared
        // directly.
        const int unit = strength_unit(std::max({s.values[0], s.values[1], s.values[2]}));
        // The third column appears only if neither own nor enemy forces have something to show in
        // it, be it units, value or craft.
        const bool other = s.units[2] > 0 || s.values[2] > 0 || s.craft[2] > 0;
        const int columns[3] = {42, 66, 90}, colours[3] = {41, 42, 33};
        const int* rows[3] = {s.values, s.units, s.craft};
        for (int r = 0; r < 3; ++r) {
            const int line = y + 14 + 9 * r;
            put(x, line, 19, 1, flags, 35, text_of(17 + r));
            for (int c = 0; c < (other ? 3 : 2); ++c) {
                char n[24];
                std::snprintf(n, sizeof n, "%d", rows[r][c]);
                // Only the first row, the values, uses the shared unit; units and craft are
                // printed as plain numbers.
                put(x + columns[c], line, 19, 1, flags, colours[c], r == 0 ? format_strength(rows[r][c], unit) : n);
            }
        }
        put(x, y + 41, 19, 1, flags, 35, text_of(20));
        p.slider = true;
        p.aggression = battle_screen.fighter_aggression_setting;
        // Returns before the bar fields are set, so the slider and the health bar never appear
        // together.
        return p;
    }
    // The remembered index may lie outside the current lists, so it is checked against them before
    // use.
    const bool ship = sel.last_selected_kind == 1 && sel.last_selected >= 0 && sel.last_selected < entity_limit(b);
    const bool gun = sel.last_selected_kind == 2 && sel.last_selected >= 0 &&
                     sel.last_selected < static_cast<int>(b.guns.size());
    if (sel.selected_entities > 0 && ship) {
        const BattleEntity& e = b.entities[static_cast<size_t>(sel.last_selected)];
        const TervTipus* d = entity_design(e);
        if (sel.selection_count == 1) {
            put(x, y + 3, 19, 2, flags, 34, std::string(PANEL_PREFIX) + (d ? d->tNev : ""));
            if (d) put(x, y + 12, 19, 1, flags, 35, invention_name(d->tAlapTalalmany));
        } else {
            put(x, y + 3, 19, 2, flags, 34, format_text(5, {sel.selection_count}));
        }
        put(x, y + 23, 19, 1, flags, 35, empire_name(e.home_side));
        // The hull maximum sums live objects only. At 0 there is nothing to measure, so the value
        // line and the bar are both left out.
        if (s.sel_hull_max > 0) {
            // The rank is given only when own ships are among the selection; otherwise the blank
            // text takes its place.
            const std::string rank = sel.own_selected > 0 ? battle_rank_text(s.sel_experience, s.sel_count) : PANEL_BLANK;
            put(x, y + 32, 19, 1, flags, 35, format_text(11, {s.sel_value, rank}));
            put(x, y + 41, 19, 1, flags, 35, text_of(12));
            p.health_bar = true;
        }
    } else if (gun) {
        if (sel.selection_count == 1)
            put(x, y + 3, 19, 2, flags, 34,
                invention_name(BuildingType[gun_building_kind(b, b.guns[static_cast<size_t>(sel.last_selected)])].bTypeRow));
        else
            put(x, y + 3, 19, 2, flags, 34, format_text(13, {sel.selection_count}));
        put(x, y + 23, 19, 1, flags, 35, empire_name(b.planet_side));
        if (s.sel_hull_max > 0) {
            put(x, y + 32, 19, 1, flags, 35, format_text(14, {s.sel_value}));
            put(x, y + 41, 19, 1, flags, 35, text_of(15));
            p.health_bar = true;
        }
    }
    // The bar shows hull that remains, not damage taken: 300 damage out of 1200 gives 900.
    p.bar_value = s.sel_hull_max - s.sel_hull_damage;
    p.bar_max = s.sel_hull_max;
    p.bar_x = x + 44, p.bar_y = y + 41;
    return p;
}

void draw_health_bar(int value, int maximum, int x, int y, int width, int alpha)
{
    // The frame comes before the test on maximum, so a maximum of 0 leaves an empty frame instead
    // of dividing by zero.
    fill_rect_translucent(x, y, width, 5, 0, alpha, 0);
    if (maximum <= 0) return;
    const float ratio = std::clamp(static_cast<float>(value) / static_cast<float>(maximum), 0.0f, 1.0f);
    // The limits are exclusive: exactly one half already takes colour 3, and exactly one quarter
    // takes colour 6.
    const int colour = ratio > 0.5f ? 7 : (ratio > 0.25f ? 3 : 6);
    // One pixel on each side is kept for the frame. At width 66 and half health the bar is 32
    // pixels long.
    fill_rect(x + 1, y + 1, static_cast<int>(ratio * static_cast<float>(width - 2)), 3, colour, 0);
}

// Builds the texts in rows of 16 pixels. A single ship gets four identity rows first, then come
// the sums for the whole selection, then the weapons of a single own ship.
PanelTexts ship_view_panel(const SpaceBattle& b, int x_offset, int y, float slide)
{
    PanelTexts p;
    p.intensity = static_cast<int>(slide * 100);
    // Hidden, the texts stand 350 pixels to the right, and at a slide of 0.5 they stand 175 to the
    // right. draw_ship_view_frame uses the same distance, so frame and texts move together.
    const int m = static_cast<int>((1 - slide) * 350) + x_offset;
    const Writer put{p};
    const BattleSelection& sel = battle_selection;
    const BattlePanelStats s = battle_panel_stats(b);
    auto row = [&](int label, int at, const std::string& value) {
        put(m + 10, at, 0, 3, 4, 1, text_of(label));
        put(m + 98, at, 26, 3, 4, 33, value);
    };
    int at = y + 10;
    const BattleEntity* single = nullptr;
    if (sel.selection_count == 1 && sel.last_selected_kind == 1 && sel.last_selected >= 0 &&
        sel.last_selected < entity_limit(b)) {
        const BattleEntity& e = b.entities[static_cast<size_t>(sel.last_selected)];
        // single stays null for several objects, for a gun, and for an entity that is inactive or
        // of side 0. The identity rows and weapon list then drop out.
        if (e.active && e.side != 0) single = &e;
    }
    const TervTipus* design = single ? entity_design(*single) : nullptr;
    if (single) {
        row(21, y + 10, design ? design->tNev : "");
        row(22, y + 26, design ? invention_name(design->tAlapTalalmany) : "");
        const int ship = single->ships.empty() ? 0 : single->ships[0];
        // The stack's first ship stands for all of it. Its number is checked before ShipList is
        // read, and without a fleet in use the empire shown is the planet's holder.
        const int fleet = ship >= 1 && ship <= ShipCount ? ShipList[ship].fleet : 0;
        const bool in_fleet = fleet_in_use(fleet);
        row(23, y + 42, empire_name(in_fleet ? Flottak[fleet].fTulaj : b.planet_side));
        // strnlen stops at the array's size, so a name filling the whole array needs no
        // terminator.
        if (in_fleet && Flottak[fleet].fNev[0])
            row(24, y + 58, std::string(Flottak[fleet].fNev, strnlen(Flottak[fleet].fNev, sizeof Flottak[fleet].fNev)));
        // Leaves room for four rows even when the fleet name is missing, so the rows below do not
        // jump.
        at = y + 74;
    }
    char line[64];
    // The percentage is damage taken, but the points are what remains, divided by 15: 300 damage
    // out of 1200 reads "25%, 60hp". The 64-bit product keeps large sums times 100 from
    // overflowing.
    if (s.sel_hull_max > 0)
        std::snprintf(line, sizeof line, "%d%%, %dhp", static_cast<int>(int64_t(s.sel_hull_damage) * 100 / s.sel_hull_max),
                      (s.sel_hull_max - s.sel_hull_damage) / 15);
    // line has not been written when the hull maximum is 0, so it must not be read in that case.
    row(25, at, s.sel_hull_max > 0 ? line : PANEL_BLANK);
    // Three cases: blank when nothing was counted, a dash when the selection has no shields, else
    // the share left. A shield damage of 50 out of 200 shows 75%.
    if (s.sel_count == 0)
        std::snprintf(line, sizeof line, "%s", PANEL_BLANK);
    else if (s.sel_shield_capacity == 0)
        std::snprintf(line, sizeof line, "-");
    else
        std::snprintf(line, sizeof line, "%d%%",
                      static_cast<int>(100 - int64_t(s.sel_shield_damage) * 100 / s.sel_shield_capacity));
    row(26, at + 16, line);
    std::snprintf(line, sizeof line, "%d", s.sel_value);
    row(27, at + 32, line);
    const bool own = sel.own_selected > 0;
    if (own && s.sel_count > 0) row(28, at + 48, battle_rank_text(s.sel_experience, s.sel_count));
    if (single && own && design) {
        int listed = 0;
        // Design slots count from 1, and the stored count is clamped so that the loop stays within
        // the arrays.
        const int slots = std::clamp(int(design->tHanyPod), 0, DESIGN_SLOTS);
        for (int i = 1; i <= slots && listed < 10; ++i) {
            const int part = design->tPodTalalmany[i], count = design->tPodDarab[i];
            if (!weapon_part(part) || count <= 0) continue;
            // listed grows only for printed parts, so skipped slots leave no gaps. For a single
            // ship the first weapon stands at y + 138 and the second at y + 154.
            const int wy = at + 64 + 16 * listed++;
            put(m + 10, wy, 30, 3, 4, 33, invention_name(part));
            std::snprintf(line, sizeof line, "%d", count);
            put(m + 260, wy, 0, 3, 4, 14, line);
        }
    }
    return p;
}

// Stores the position in panel_slide as well as returning it, so that a later slide-out can start
// where the panel stood. Both the frame and the texts ask here.
bool ship_view_panel_slide(float& slide)
{
    BattleFlight& f = battle_scene.flight;
    if (!f.flying) return false;
    if (ship_view_panel_sliding_out()) {
        // The fly-out's flight has no ship view of its own: the panel goes by its count-down.
        slide = f.panel_slide = f.panel_slide_override;
        // At 0 the panel counts as not shown, though ship_view_panel_sliding_out still holds
        // because 0 lies in its range.
        return slide > 0;
    }
    if (!f.ship_view) return false;
    // On the way back the ease is reversed: 0.25 into the return leaves the panel 0.75 in.
    slide = f.panel_slide = std::clamp(f.returning ? 1 - f.ease : f.ease, 0.0f, 1.0f);
    return true;
}

bool ship_view_panel_sliding_out()
{
    // A value outside 0 to 1 means that no slide-out is running.
    const float o = battle_scene.flight.panel_slide_override;
    return o >= 0 && o <= 1;
}

void slide_ship_view_panel_out()
{
    BattleFlight& f = battle_scene.flight;
    // The test keeps a repeated call from restarting the count-down.
    if (!ship_view_panel_sliding_out()) f.panel_slide_override = f.panel_slide;
}

void step_ship_view_panel_slide()
{
    BattleFlight& f = battle_scene.flight;
    // The floor at 0 matters because a negative value would read as no slide-out. From 0.5 the
    // panel needs about 25 steps.
    if (ship_view_panel_sliding_out()) f.panel_slide_override = std::max(0.0f, f.panel_slide_override - 0.02f);
}

// The summary panel in the star map's selection box: the strengths while nothing is selected
// (with the fighter aggression slider), else the selection.
void show_battle_ship_info(int x, int y, int colour_base)
{
    const SpaceBattle* bp = current_battle;
    if (!bp || !bp->active) return;
    const BattleSummaryPanel p = battle_summary_panel(*bp, x, y, colour_base);
    // Applies the fade to the slider and bar; draw_panel_texts sets and restores the intensity
    // itself.
    const int before = intensity_percent;
    intensity_percent = p.texts.intensity;
    const int alpha = static_cast<int>(battle_hud_slide * 255);
    if (p.slider) {
        const int d = std::clamp(p.aggression, 0, 100);
        // Equal red and green grow brighter with the setting, up to 127. At 50 the shade is 63 and
        // the knob's left edge is x + 55.
        const int shade = 127 * d / 100;
        fill_rect_argb(x, y + 42, 113, 3,
                       uint32_t(alpha & 255) << 24 | uint32_t(shade) << 16 | uint32_t(shade) << 8, 0, 0);
        const int at = x + d * 113 / 100 - 1;
        fill_rect(at, y + 40, 3, 7, 2, 0);
        fill_rect(at, y + 41, 1, 5, 5, 0);
    }
    if (p.health_bar) draw_health_bar(p.bar_value, p.bar_max, p.bar_x, p.bar_y, 66, alpha);
    intensity_percent = before;
    // The slider's label lies on its bar.
    draw_panel_texts(p.texts);
}

void draw_ship_view_frame()
{
    float slide = 0;
    if (!ship_view_panel_slide(slide)) return;
    draw_panel_box((1 - slide) * 350 + 319, 33, 302, 326, 0, 10, 30, 170, 40, 120, 200, 255, 0, 1, 1, 0, 0);
}

// The ship view panel's texts beside the 3D view while it slides in, stays or slides out.
void show_battle_ship_status(int x, int y)
{
    const SpaceBattle* bp = current_battle;
    float slide = 0;
    if (!bp || !bp->active || !ship_view_panel_slide(slide)) return;
    draw_panel_texts(ship_view_panel(*bp, x, y, slide));
}
