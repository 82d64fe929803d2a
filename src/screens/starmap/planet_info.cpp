// The planet close-up's information panel and the selection box at the bottom left: what the
// local empire may read of the current planet or fleet, in words and numbers.
#include "starmap/planet_panel.h"

#include "colony/colony.h"
#include "colonyscreen/colony_screen.h"
#include "display/grafika.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "base/file.h"
#include "shell/main.h"
#include "base/screen_state.h"
#include "base/strtab.h"
#include "base/switches.h"
#include "base/vocab.h"
#include "spacebattle/spacewar.h"
#include "starmap/scene.h"
#include "starmap/starmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Builds the planet close-up's panel and the selection box as lists of positioned texts, then
// draws them, so the content can be had without drawing. sight_of decides what the local empire
// may read of a planet; for fleets, ownership and the scan level decide. Lines that share one
// place take turns through two rotations, which keep their state here between calls and restart
// when the planet changes. Both panels work on the current selection, AktPlanet or AktFleet.
InfoRotation special_info_rotation;
InfoRotation problem_rotation;

namespace {

constexpr const char* POPULATION_SYMBOL = "\x01";
constexpr const char* ENERGY_SYMBOL = "\x02";
constexpr const char* PRODUCTION_SYMBOL = "\x03";
// Serves both as the length handed to the text drawing and as the limit against which the
// shortened forms are tested.
constexpr int SELECTION_LINE_LENGTH = 19;

// Saved names are fixed fields: a full one has no terminator.
template <size_t N>
std::string fixed_text(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// An entry of a vocabulary list; a number the list does not hold names nothing.
template <size_t N>
const std::string& list_entry(const std::string (&list)[N], int i)
{
    // Static because a reference is returned, and the panel code also keeps its address.
    static const std::string none;
    return i >= 0 && i < int(N) ? list[i] : none;
}

std::string printed(const char* format, int a, int b)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// What the local empire may read of a planet.
struct PlanetSight {
    bool own, known, well_known;
    int satellite; // the local empire's satellite kind there, 0 none
};

// Ownership or cheat mode opens every level, a satellite of kind 1 the known facts, and kind 2 or
// higher the well-known ones too.
PlanetSight sight_of(const BolygoTipus& p)
{
    PlanetSight s{};
    s.own = p.pTulaj == EN || cheat_mode;
    s.satellite = empire_in_range(EN) ? p.pMuholdak[EN] : 0;
    // Empire 7 counts as having a kind 1 satellite everywhere, so the basic facts of every planet
    // are open to it.
    if (EN == 7 && s.satellite == 0) s.satellite = 1;
    s.known = s.own || s.satellite >= 1;
    s.well_known = s.own || s.satellite >= 2;
    return s;
}

// The race whose growth a planet's suitability is told for: its people's, or for an empty
// planet the local empire's.
int suitability_of(const BolygoTipus& p)
{
    const int race = p.pTulaj ? p.pFaj : (empire_in_range(EN) ? PlayerFaj[EN] : 0);
    // Outside the table's range the answer is 0 %; surface kind 9 falls under this.
    if (race < 0 || race > 14 || p.pFelszin > 8) return 0;
    return RaceClassSuitability[race][p.pFelszin];
}

// One name per hundred points, clamped to the ten names: 750 gives name 7, and 1000 or more gives
// name 9.
const std::string& morale_name(const BolygoTipus& p) { return morale_level_names[std::clamp(p.pHangulat / 100, 0, 9)]; }

// The rotation of `r` for `planet` at `tick`, moved on by `step` once per full period since its
// start; a new planet or a clock that went back restarts it at `first`.
template <class Step>
int rotate(InfoRotation& r, int planet, int tick, int first, Step step)
{
    if (r.planet != planet || tick < r.start_tick) r = InfoRotation{planet, tick, first};
    while (tick - r.start_tick >= INFO_ROTATION_TICKS) {
        // Moves on by whole periods instead of jumping to `tick`, so the rest of a period is not
        // lost. After two and a half periods without a call, the value steps twice and half a
        // period is already used up.
        r.start_tick += INFO_ROTATION_TICKS;
        r.current = step(r.current);
    }
    return r.current;
}

int special_info_slot(const BolygoTipus& p)
{
    return rotate(special_info_rotation, AktPlanet, transition_tick_counter, 1, [&](int slot) {
        // Looks for the next filled slot of 1 to 5 with wrap-around: from slot 4 it tries 5, 1, 2,
        // 3 and then 4 again. With no slot filled it stays where it is, so the caller must still
        // check that the slot holds something.
        for (int k = 1; k <= 5; ++k) {
            const int next = (slot + k - 1) % 5 + 1;
            if (p.pSpecials[next]) return next;
        }
        return slot;
    });
}

int problem_index()
{
    // Index 0 stands for the morale line and 1 up to ranked_problem_count for the problems. With 3
    // problems the order is 0, 1, 2, 3, 0.
    const int i = rotate(problem_rotation, AktPlanet, transition_tick_counter, 0,
                         [](int index) { return index >= ranked_problem_count ? 0 : index + 1; });
    // The ranking may have become shorter since the last step; an index past its end then shows
    // the morale line.
    return i <= ranked_problem_count ? i : 0;
}

bool colony_screen_shown() { return current_screen == SCREEN_COLONY; }

// "name - 40%", squeezed to fit the box's line.
std::string progress_text(const std::string& name, int percent)
{
    // Tries the roomier form first. A name of 14 letters at 40 % needs 20 characters with " - ",
    // one too many, but 18 with "-". The last form below is returned even if it is still too long.
    for (const char* format : {"%s - %d%%", "%s-%d%%"}) {
        std::string text = format_game_text(format, {TextArg(name), TextArg(percent)});
        if (int(text.size()) <= SELECTION_LINE_LENGTH) return text;
    }
    return format_game_text("%s%d%%", {TextArg(name), TextArg(percent)});
}

// The head item of the planet's shown production line: line 1 and line 0 take turns when both
// build.
std::string production_line_text(const BolygoTipus& p)
{
    const BolygoGyartasTipus& g = p.gyartas;
    const bool ships = g.terv[0][0] > 0, units = g.terv[1][0] > 0;
    if (!ships && !units) return {};
    const int line =
        ships && units ? ((transition_tick_counter / INFO_ROTATION_TICKS) % 2 == 0 ? 1 : 0) : (units ? 1 : 0);
    const TervTipus* d = design_record(p.pTulaj, g.terv[line][0]);
    if (!d) return {};
    // g.ido is the time left: 10 of 40 remaining gives 100 - 25 = 75 %. The product is 64-bit so
    // that long build times can't overflow, and a design without build time counts as finished.
    const int percent = d->tGyartasIdo > 0 ? 100 - int(int64_t(100) * g.ido[line] / d->tGyartasIdo) : 100;
    return progress_text(fixed_text(d->tNev), percent);
}

void add_planet_lines(std::vector<PanelText>& out, int x, int y, int flags, int d)
{
    const BolygoTipus& p = Bolygok[AktPlanet];
    const PlanetSight s = sight_of(p);
    const int owner = p.pTulaj;
    const int L = SELECTION_LINE_LENGTH;
    out.push_back({x, y + 3, L, 2, flags, 34, fixed_text(p.pNev)});
    if (s.known) {
        out.push_back({x - 42, y + 3 + d, 8, 2, flags, 1, std::string(PRODUCTION_SYMBOL) + ":"});
        out.push_back({x - 32, y + 4 + d, 8, 1, flags, 1, std::to_string(planet_production_capacity(AktPlanet)) + "%"});
        out.push_back({x - 42, y + 42 + d, 8, 2, flags, 1, std::string(POPULATION_SYMBOL) + ":"});
        out.push_back({x - 32, y + 43 + d, 8, 1, flags, 1, std::to_string(suitability_of(p)) + "%"});
    }
    // The satellite's name comes from the invention table, where kind 1 is entry 15. The check
    // against INVENTIONS keeps higher kinds inside the table.
    if (owner != EN && s.satellite >= 1 && 14 + s.satellite <= INVENTIONS)
        out.push_back({x, y + 33 + d, L, 1, flags, 35, fixed_text(Talalmanyok[14 + s.satellite].name)});
    out.push_back({x, y + 15 + d, L, 1, flags, 35, list_entry(empire_names, owner)});
    if (owner && s.known)
        out.push_back({x, y + 24 + d, L, 1, flags, 35,
                       get_text(2, 3, 1) + printed(": %d (%+d)", p.pLakossag, p.pLakossagUtolsoValtozas)});
    // What follows, morale or problems and production, is for the owner; in cheat mode any owned
    // planet shows it.
    if (!(owner == EN || (cheat_mode && owner))) return;
    const int k = problem_index();
    std::string problem;
    if (k == 0) {
        problem = get_text(2, 3, 2) + format_game_text(": %s", {TextArg(morale_name(p))});
    } else {
        const int e = ranked_problems[k];
        // Problem weights are stored as percent times 10000: 250000 is shown as 25 %.
        problem = format_game_text("%d%% %s", {TextArg(p.pProblemak[e] / 10000), TextArg(morale_reason_names[e])});
    }
    out.push_back({x, y + 33 + d, L, 1, flags, 35, std::move(problem)});
    std::string production = production_line_text(p);
    if (!production.empty()) out.push_back({x, y + 42 + d, L, 1, flags, 1, std::move(production)});
}

// Where a fleet is bound: a point, a planet or a fleet.
std::string target_text(const FleetRecord& f)
{
    // For a planet or fleet target fCelX holds its number. A target that no longer exists gives an
    // empty name, while any other target type gets one fixed text.
    const int target = int(f.fCelX);
    if (f.fCelTipus == 1) return planet_in_table(target) ? fixed_text(Bolygok[target].pNev) : std::string();
    if (f.fCelTipus == 2) return fleet_in_use(target) ? fixed_text(Flottak[target].fNev) : std::string();
    return get_text(2, 3, 4);
}

// Ships, fighters and ground units with their room, in the first form that fits the line.
std::string units_text(const FleetRecord& f)
{
    // fShips includes the fighters, so they are subtracted: 20 with 8 fighters is shown as 12 and
    // 8.
    const int ships = f.fShips - f.fFighters;
    const std::vector<TextArg> values = {TextArg(ships), TextArg(f.fFighters), TextArg(f.fGroundUnits),
                                         TextArg(f.fGroundCapacity)};
    // Entries 7 to 9 and 10 to 12 are two sets of labels for the same values. If neither fits the
    // line, the second set is used without the ground capacity.
    for (int first : {7, 10}) {
        std::string text =
            get_text(2, 3, first) + ":%d " + get_text(2, 3, first + 1) + ":%d " + get_text(2, 3, first + 2) + ":%d/%d";
        text = format_game_text(text, values);
        if (int(text.size()) <= SELECTION_LINE_LENGTH) return text;
    }
    const std::string pattern = get_text(2, 3, 10) + ":%d " + get_text(2, 3, 11) + ":%d " + get_text(2, 3, 12) + ":%d";
    return format_game_text(pattern, {values[0], values[1], values[2]});
}

void add_fleet_lines(std::vector<PanelText>& out, int x, int y, int flags, int d, int scan_level)
{
    const FleetRecord& f = Flottak[AktFleet];
    const bool wormhole = f.display_flags & fWormhole, meteor = f.display_flags & fMeteor;
    const int c = wormhole ? 6 : (meteor ? 1 : 33);
    const int name_colour = wormhole ? 6 : (meteor ? 1 : 3);
    const int L = SELECTION_LINE_LENGTH;
    const bool own = f.fTulaj == EN || cheat_mode;
    out.push_back({x, y + 3, L, 2, flags, name_colour, fixed_text(f.fNev)});
    out.push_back({x, y + 15 + d, L, 1, flags, c, list_entry(empire_names, f.fTulaj)});
    // A fleet's orders are for its owner or cheat mode; no scan level opens them. A movement type
    // other than 0, 1 or 2 adds no line.
    if (own) {
        std::string order;
        if (f.fMozgasTipus == 0)
            order = get_text(2, 3, 3);
        else if (f.fMozgasTipus == 1 || f.fMozgasTipus == 2)
            order = get_text(2, 3, f.fMozgasTipus == 1 ? 5 : 6) + ":" + target_text(f);
        if (!order.empty()) out.push_back({x, y + 24 + d, L, 1, flags, c, std::move(order)});
    }
    if ((own || scan_level >= 2) && !wormhole && !meteor) out.push_back({x, y + 33 + d, L, 1, flags, c, units_text(f)});
    // Speed needs scan level 3, one more than the unit counts. Meteors show it although they have
    // no units line; wormholes show neither. The added 0.5 rounds, so a speed of 1.25 reads 125.
    if ((own || scan_level >= 3) && !wormhole)
        out.push_back(
            {x, y + 42 + d, L, 1, flags, c, get_text(2, 3, 13) + ": " + std::to_string(int(f.fSebesseg * 100 + 0.5f))});
}

void draw_texts(const PanelTexts& panel)
{
    // The panel's brightness applies to its own texts only; the old value is put back for whatever
    // is drawn next.
    const int before = intensity_percent;
    intensity_percent = panel.intensity;
    for (const PanelText& t : panel.texts) KiirStr(t.text.c_str(), t.x, t.y, t.length, t.size, t.flags, t.colour);
    intensity_percent = before;
}

} // namespace

PanelTexts planet_info_panel_texts(int x, int y)
{
    PanelTexts panel;
    if (!planet_in_table(AktPlanet)) return panel;
    // The panel never starts to appear below zoom 540; a higher return zoom delays it further.
    const int z0 = int(std::max(star_map_ui.close_up_return_zoom, 540.0f));
    if (colony_screen_shown()) {
        panel.intensity = 100;
    } else {
        if (!(StarmapZoom > float(z0))) return panel;
        // Fades in from 20 % as the camera closes in; a return zoom beyond 600 shows it whole.
        const float f = z0 < 600 ? std::min((StarmapZoom - float(z0)) / float(600 - z0), 1.0f) : 1.0f;
        // The square makes the fade start slowly. With z0 at 540, zoom 570 gives f = 0.5 and 0.25
        // * 80 + 20 = 40 %, and zoom 600 gives 100 %.
        panel.intensity = int(f * f * 80 + 20);
    }
    const BolygoTipus& p = Bolygok[AktPlanet];
    const PlanetSight s = sight_of(p);
    const bool owned = p.pTulaj != 0;
    std::vector<PanelText>& out = panel.texts;
    // The running row offset: label and value write on the same row and the code after them moves
    // it on. A block that is left out therefore leaves no gap.
    int r = 10;
    auto label = [&](int entry, int length = 8) {
        out.push_back({x + 10, y + r, length, 3, 4, 1, get_text(2, 2, entry)});
    };
    auto value = [&](std::string text, int colour = 33, int length = 26) {
        out.push_back({x + 78, y + r, length, 3, 4, colour, std::move(text)});
    };
    label(1);
    value(fixed_text(p.pNev), 3);
    r += 16;
    label(2);
    std::string surface = list_entry(planet_kind_names, p.pFelszin);
    if (s.known) surface += " (" + std::to_string(planet_production_capacity(AktPlanet)) + "% " + production_text + ")";
    value(std::move(surface), 33, 27);
    r += 16;
    if (owned) {
        label(3);
        value(list_entry(empire_names, p.pTulaj));
        r += 16;
    }
    label(4);
    std::string race = owned ? list_entry(race_names, p.pFaj) + " " : std::string();
    if (s.known) race += "(" + std::to_string(suitability_of(p)) + "% " + pop_grow_text + ")";
    value(std::move(race));
    r += 16;
    if (owned && s.known) {
        label(5);
        value(POPULATION_SYMBOL + printed("%d (%+d)", p.pLakossag, p.pLakossagUtolsoValtozas));
        r += 16;
    }
    if (owned && s.own) {
        label(6);
        value(morale_name(p));
        r += 16;
        label(7);
        value("$" + std::to_string(p.pOldTax));
        r += 16;
        // Supply and demand side by side, red while the demand is not met.
        auto balance = [&](int left, int right, const char* symbol, int have, int need) {
            // Exactly meeting the demand is enough for the normal colour. Both numbers share the
            // colour, so a shortage marks the whole row.
            const int colour = have >= need ? 33 : 6;
            label(left);
            value(symbol + std::to_string(have), colour);
            out.push_back({x + 140, y + r, 8, 3, 4, 1, get_text(2, 2, right)});
            out.push_back({x + 208, y + r, 26, 3, 4, colour, symbol + std::to_string(need)});
            r += 16;
        };
        balance(8, 9, POPULATION_SYMBOL, p.pLakossag, p.pEmberIgeny);
        balance(10, 11, ENERGY_SYMBOL, p.pAramTermeles, p.pAramIgeny);
    }
    if (owned && s.well_known) {
        label(12);
        value(std::to_string(p.pTankCount), 33, 8);
        r += 16;
    }
    label(13);
    // The slot is asked for even when nothing may be shown, which keeps the rotation running; an
    // empty slot leaves the label without a value.
    const int slot = special_info_slot(p);
    if (p.pSpecials[slot]) value(info_string_text(p.pSpecials[slot]), 6);
    r += 16;
    if (owned && s.own) {
        label(14, 9);
        if (ranked_problem_count > 0) r += 2;
        for (int k = 1; k <= ranked_problem_count; ++k, r += 12) {
            const int e = ranked_problems[k];
            // Number, percent sign and name are separate texts, so the columns line up whatever
            // the number's width. The ranking is read from index 1.
            out.push_back({x + 86, y + r, 2, 2, 6, 6, std::to_string(p.pProblemak[e] / 10000)});
            out.push_back({x + 99, y + r, 1, 2, 4, 6, "%"});
            out.push_back({x + 112, y + r, 32, 2, 4, 33, morale_reason_names[e]});
        }
    }
    // The settings in the value boxes that the HUD lays behind them; cheat mode alone does not
    // open them.
    if (p.pTulaj == EN) {
        // Taking addresses works because list_entry returns a list element or its static empty
        // string, never a temporary.
        const std::string* values[3] = {&list_entry(tax_level_names, p.pAdo),
                                        &list_entry(autobuild_list_names, p.pAutoBuild),
                                        &list_entry(autobuild_priority_names, p.pPrioritas)};
        for (int k = 0; k < 3; ++k) {
            // These rows sit at fixed offsets, 260, 282 and 304, and do not follow r, because the
            // boxes behind them do not move with the text.
            const int row = y + 260 + 22 * k;
            out.push_back({x + 10, row, 32, 2, 4, 1, get_text(2, 2, 15 + k)});
            out.push_back({x + 82, row, 16, 2, 5, 33, *values[k]});
        }
        for (int k = 0; k < 3; ++k) {
            const int row = y + 258 + 22 * k;
            out.push_back({x + 186, row + 2, 5, 2, 5, 1, get_text(2, 2, 18)});
            // The middle row, the autobuild list, has no minus and plus.
            if (k == 1) continue;
            out.push_back({x + 228, row, 1, 3, 4, 1, "-"});
            out.push_back({x + 254, row, 1, 3, 4, 1, "+"});
        }
    }
    return panel;
}

PanelTexts selection_info_texts(int x, int y, int f)
{
    PanelTexts box;
    // Fades against the battle HUD: a slide of 0.25 leaves 75 %, a slide of 1 leaves nothing.
    box.intensity = int((1 - battle_hud_slide) * 100);
    // The update also returns the scan level, which add_fleet_lines needs to decide on the units
    // and speed lines.
    const int scan_level = update_empire_tech_factors();
    // f goes into the drawing flags and, when it is 1, also moves the rows below the name down by
    // one unit.
    const int flags = 12 + f, d = f == 1 ? 1 : 0;
    if (StarmapMode == 1) {
        if (planet_in_table(AktPlanet)) add_planet_lines(box.texts, x, y, flags, d);
    } else if (AktFleet > 0 && fleet_in_use(AktFleet)) {
        add_fleet_lines(box.texts, x, y, flags, d, scan_level);
    }
    return box;
}

void draw_planet_info_panel(int x, int y)
{
    draw_texts(planet_info_panel_texts(x, y));
    // Ends at full brightness whatever was set before the call, unlike the selection box, which
    // leaves the caller's value in place.
    intensity_percent = 100;
}

void draw_selection_info_texts(int x, int y, int f)
{
    // In battle the ship information is drawn first and the selection lines fade in over it as the
    // HUD slides back; at a slide of 1 they are skipped.
    if (current_screen == SCREEN_BATTLE) {
        show_battle_ship_info(x, y, f);
        if (battle_hud_slide >= 1) return;
    }
    // On the colony screen, panel modes 1 and 2 hand the whole box over to the building
    // information.
    if (colony_screen_shown() && (InfoPanelMode == 1 || InfoPanelMode == 2)) {
        draw_building_info_panel(x, y);
        return;
    }
    draw_texts(selection_info_texts(x, y, f));
}
