// Screen 9's panels, tabs, list and details, chart, summary, star log, money sliders and the
// old relation page.
#include "infoscreen/info_screen.h"
#include "infoscreen/info_scene.h"

#include "colony/colony.h"
#include "display/grafika.h"
#include "display/layers.h"
#include "empire/diplomac.h"
#include "engine3d/rotate.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/selection.h"
#include "gamestate/units.h"
#include "info/info.h"
#include "info/starlog.h"
#include "info/tutorial.h"
#include "net/multipl.h"
#include "base/file.h"
#include "shell/main.h"
#include "base/strtab.h"
#include "base/switches.h"
#include "base/vocab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Turns the game state and info_screen into the flat picture of screen 9. draw_info_2d refreshes
// the row list, draws the panels and then the scene, whose two callbacks, draw_info_overlay and
// draw_relation_debug, put lines and text over it. slide decides how far panels, chart and star
// log have come in, and text_intensity how bright the text is, through the shared
// intensity_percent. The cycling texts keep their position in static variables, so drawing them
// also moves them on.
std::string info_production_line_text(const BolygoTipus& b, int step)
{
    const BolygoGyartasTipus& g = b.gyartas;
    const bool busy[2] = {g.terv[0][0] != 0, g.terv[1][0] != 0};
    const int line = busy[0] && busy[1] ? step % 2 : busy[0] ? 0 : busy[1] ? 1 : -1;
    if (line < 0 || g.terv[line][0] < 0) return {};
    const TervTipus* t = design_record(b.pTulaj, g.terv[line][0]);
    if (!t) return {};
    // ido counts down, so 30 left of 50 gives 100 - 60 = 40%. The 64-bit product cannot overflow,
    // and a design without build time counts as finished.
    const int done = t->tGyartasIdo > 0 ? 100 - static_cast<int>(int64_t(g.ido[line]) * 100 / t->tGyartasIdo) : 100;
    const std::string name = std::string(t->tNev, strnlen(t->tNev, sizeof t->tNev));
    char out[80];
    // Tries ever tighter layouts and stops at the first that fits. A 14 letter name at 40% needs
    // 20 characters in the first form but 18 in the second. The last form is kept even if it is
    // still too long.
    for (const char* f : {"%s - %d%%", "%s-%d%%", "%s%d%%"}) {
        std::snprintf(out, sizeof out, f, name.c_str(), done);
        if (std::strlen(out) <= 19) break;
    }
    return out;
}

std::string info_special_info_text(int p)
{
    static int planet_shown = -1, slot = 1, started = 0;
    const BolygoTipus& b = Bolygok[p];
    // The clock goes back to 0 when the screen is entered again, so a smaller value than the
    // stored start also restarts the cycle.
    if (p != planet_shown || info_screen.cycle_clock < started) planet_shown = p, slot = 1, started = info_screen.cycle_clock;
    // A loop rather than a test, so that several missed periods of 150 steps are made up in one
    // call and the rhythm is kept.
    while (info_screen.cycle_clock - started >= 150) {
        started += 150;
        // Looks from the slot after the current one, wrapping from the last slot to 1, and tries
        // the current slot last. If no slot is in use the position does not change and the text is
        // empty.
        for (int k = 1; k <= PLANET_INFO_SLOTS; ++k) {
            const int next = (slot + k - 1) % PLANET_INFO_SLOTS + 1;
            if (b.pSpecials[next]) {
                slot = next;
                break;
            }
        }
    }
    return b.pSpecials[slot] ? info_string_text(b.pSpecials[slot]) : std::string();
}

namespace {

bool local_valid() { return EN >= 1 && EN <= 18; }

// The order differs from KiirStr: here the colour comes before size and flags, so that the last
// two can be left out.
void text(const std::string& t, int x, int y, int length, int colour, int size = 2, int flags = 4)
{
    KiirStr(t.c_str(), x, y, length, size, flags, colour);
}

// The format must hold exactly one int conversion, and a percent sign meant as text has to be
// doubled. Results are cut at 159 characters.
std::string format(const char* f, int a)
{
    char line[160];
    std::snprintf(line, sizeof line, f, a);
    return line;
}

// A name that fills its whole field may have no terminating zero, so the length is bounded by the
// field size.
std::string name_of(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// An index outside the list gives an empty text, so an odd value in the game data draws nothing
// instead of reading past the list.
std::string list_entry(const std::string* list, int count, int n)
{
    return n >= 0 && n < count ? list[n] : std::string();
}

// Contents appear only once the panels have fully opened and vanish as soon as closing starts.
bool shown() { return info_screen.panels_open && !info_screen.leaving; }

// b has to lie between 0 and 1, since a larger factor could carry one channel into the next.
// Fractions are cut off, and the result is opaque.
uint32_t scaled(uint32_t rgb, float b)
{
    const uint32_t r = static_cast<uint32_t>(static_cast<float>(rgb >> 16 & 255) * b);
    const uint32_t g = static_cast<uint32_t>(static_cast<float>(rgb >> 8 & 255) * b);
    const uint32_t bl = static_cast<uint32_t>(static_cast<float>(rgb & 255) * b);
    return 0xFF000000u | r << 16 | g << 8 | bl;
}

// The parts are not masked, so each must already be within 0 to 255.
uint32_t argb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// The planet's ground units: the carried-unit entries whose place is minus the planet.
int planet_ground_units(int p)
{
    int n = 0;
    for (int i = 1; i <= TankokCount && i <= MAX_UNIT_ENTRIES; ++i)
        if (Tankok[i].place == -p) n += Tankok[i].count;
    return n;
}

bool population_visible(const BolygoTipus& b)
{
    // Empire 7 sees the population of any planet, and so does cheat mode; others need to own it or
    // have at least one entry in pMuholdak.
    return b.pTulaj == EN || EN == 7 || b.pMuholdak[EN] >= 1 || cheat_mode;
}

// The cycling lines' step: every 30 game ticks (150 screen steps), counted from the last change
// of the current planet.
int cycle_step()
{
    // Follows the current planet rather than the row being drawn, so the rows on screen share one
    // step and change together.
    static int planet_seen = -1, restart = 0;
    if (AktPlanet != planet_seen || info_screen.cycle_clock < restart)
        planet_seen = AktPlanet, restart = info_screen.cycle_clock;
    return (info_screen.cycle_clock - restart) / 150;
}

} // namespace

int info_problem_line_index(int step, int problems_now, int row_problems)
{
    // The first row drawn in a new step moves the shared index; later rows find at_step already
    // caught up and only read it. With 2 problems it runs 0, 1, 2, 0.
    static int index = 0, at_step = 0;
    if (step < at_step) index = 0, at_step = step; // the cycle restarted
    for (; at_step < step; ++at_step) index = index + 1 > problems_now ? 0 : index + 1;
    return index <= row_problems ? index : 0;
}

namespace {

void draw_planet_row(int x, int y, int p)
{
    const BolygoTipus& b = Bolygok[p];
    if (cheat_mode && b.pVirusIdo > 0) text(format("%d", b.pVirusIdo), x, y - 6, 0, 35, 1, 12);
    text(name_of(b.pNev, sizeof b.pNev), x, y + 3, 0, 34, 2, 12);
    text(b.pTulaj ? list_entry(empire_names, 19, b.pTulaj) : "", x, y + 15, 0, 35, 1, 12);
    // An owned planet shows its population only to those allowed to see it, and otherwise leaves
    // the line blank. A free planet shows how well its race and surface suit each other.
    if (b.pTulaj && population_visible(b)) {
        char line[120];
        std::snprintf(line, sizeof line, "%s: %d (%+d)", get_text(2, 3, 1).c_str(), b.pLakossag,
                      b.pLakossagUtolsoValtozas);
        text(line, x, y + 24, 0, 35, 1, 12);
    } else if (!b.pTulaj) {
        // Race and surface are both checked because they index the suitability table; values
        // outside it show as 0%.
        const int growth = b.pFaj >= 1 && b.pFaj < 15 && b.pFelszin < 9 ? RaceClassSuitability[b.pFaj][b.pFelszin] : 0;
        text(format("%d", growth) + "% " + pop_grow_text, x, y + 24, 0, 35, 1, 12);
    }
    if (b.pTulaj == EN || (cheat_mode && b.pTulaj)) {
        // Fills planet_problem_list and planet_problem_count, which are shared by all rows, so it
        // must run for this planet just before they are read.
        fetch_info_row_data(p);
        const int index = info_problem_line_index(cycle_step(), planet_problem_count, planet_problem_count);
        char line[120];
        if (index == 0) {
            std::snprintf(line, sizeof line, "%s: %s", get_text(2, 3, 2).c_str(),
                          list_entry(morale_level_names, 10, b.pHangulat / 100).c_str());
        } else {
            const int problem = planet_problem_list[index - 1];
            std::snprintf(line, sizeof line, "%d%% %s", b.pProblemak[problem] / 10000,
                          list_entry(morale_reason_names, 20, problem).c_str());
        }
        text(line, x, y + 33, 0, 35, 1, 12);
        text(info_production_line_text(b, cycle_step()), x, y + 42, 0, 35, 1, 12);
    }
}

void draw_fleet_row(int x, int y, int f)
{
    const FleetRecord& r = Flottak[f];
    int name_colour = 3, colour = 33;
    // The wormhole flag is tested first and wins if both are set.
    if (r.display_flags & fWormhole)
        name_colour = colour = 6;
    else if (r.display_flags & fMeteor)
        name_colour = colour = 1;
    text(name_of(r.fNev, sizeof r.fNev), x, y + 3, 0, name_colour, 2, 12);
    text(list_entry(empire_names, 19, r.fTulaj), x, y + 15, 0, colour, 1, 12);
    // What is shown depends on knowledge: the destination only for own fleets, the counts from
    // information level 2 and the speed from level 3. Cheat mode counts as owning the fleet.
    const bool own = r.fTulaj == EN || cheat_mode;
    const int level = empire_information_level(EN);
    if (own) {
        std::string where;
        if (r.fMozgasTipus == 0) {
            where = get_text(2, 3, 3);
        } else {
            std::string target = get_text(2, 3, 4);
            // For target types 1 and 2, fCelX carries a planet or fleet number instead of a
            // coordinate. If the number is out of range the general text from above stays.
            const int n = static_cast<int>(r.fCelX);
            if (r.fCelTipus == 1 && n >= 1 && n <= HanyBolygo && n < PLANET_TABLE_SIZE)
                target = name_of(Bolygok[n].pNev, sizeof Bolygok[n].pNev);
            if (r.fCelTipus == 2 && n >= 1 && n <= FleetCount) target = name_of(Flottak[n].fNev, sizeof Flottak[n].fNev);
            where = get_text(2, 3, r.fMozgasTipus == 1 ? 5 : 6) + ":" + target;
        }
        text(where, x, y + 24, 0, colour, 1, 12);
    }
    if (own || level >= 2) {
        char line[160];
        std::snprintf(line, sizeof line, "%s:%d %s:%d %s:%d/%d", get_text(2, 3, 7).c_str(), r.fShips,
                      get_text(2, 3, 8).c_str(), r.fFighters, get_text(2, 3, 9).c_str(), r.fGroundUnits,
                      r.fGroundCapacity);
        // Lines over 19 characters are first rebuilt with other captions and then, if still too
        // long, without the ground capacity.
        if (std::strlen(line) > 19)
            std::snprintf(line, sizeof line, "%s:%d %s:%d %s:%d/%d", get_text(2, 3, 10).c_str(), r.fShips,
                          get_text(2, 3, 11).c_str(), r.fFighters, get_text(2, 3, 12).c_str(), r.fGroundUnits,
                          r.fGroundCapacity);
        if (std::strlen(line) > 19)
            std::snprintf(line, sizeof line, "%s:%d %s:%d %s:%d", get_text(2, 3, 10).c_str(), r.fShips,
                          get_text(2, 3, 11).c_str(), r.fFighters, get_text(2, 3, 12).c_str(), r.fGroundUnits);
        text(line, x, y + 33, 0, colour, 1, 12);
    }
    // The half added before the cut rounds to the nearest whole: a speed of 1.256 shows as 126.
    if (own || level >= 3)
        text(get_text(2, 3, 13) + format(": %d", static_cast<int>(r.fSebesseg * 100 + 0.5f)), x, y + 42, 0, colour, 1,
             12);
}

// y is passed by reference and moves down 13 pixels, so lines that are left out cause no gap.
void detail_line(int x, int& y, const std::string& label, const std::string& value, int colour = 33)
{
    text(label, x, y, 11, 1);
    text(value, x + 70, y, 26, colour);
    y += 13;
}

// Lines appear according to what the local empire may know, each taking the next free position.
void draw_planet_details(int x, int y, int p)
{
    const BolygoTipus& b = Bolygok[p];
    const bool own = b.pTulaj == EN || cheat_mode;
    char line[120];
    detail_line(x, y, get_text(2, 2, 1), name_of(b.pNev, sizeof b.pNev), 3);
    std::snprintf(line, sizeof line, "%s (%d%% %s)", list_entry(planet_kind_names, 9, b.pFelszin).c_str(),
                  planet_production_capacity(p), production_text.c_str());
    detail_line(x, y, get_text(2, 2, 2), line);
    if (b.pTulaj && population_visible(b)) {
        std::snprintf(line, sizeof line, "%d (%+d)", b.pLakossag, b.pLakossagUtolsoValtozas);
        detail_line(x, y, get_text(2, 2, 5), line);
    }
    if (own) {
        detail_line(x, y, get_text(2, 2, 6), list_entry(morale_level_names, 10, b.pHangulat / 100));
        detail_line(x, y, get_text(2, 2, 7), format("%d", b.pOldTax));
        // Workers and power: short of what is needed shows in colour 6.
        auto pair = [&](int label1, int label2, int have, int need) {
            text(get_text(2, 2, label1), x, y, 11, 1);
            text(format("%d", have), x + 70, y, 8, have >= need ? 33 : 6);
            text(get_text(2, 2, label2), x + 110, y, 11, 1);
            text(format("%d", need), x + 170, y, 8, have >= need ? 33 : 6);
            y += 13;
        };
        pair(8, 9, b.pLakossag, b.pEmberIgeny);
        pair(10, 11, b.pAramTermeles, b.pAramIgeny);
    }
    // Ground units ask for two in pMuholdak, one more than the population does.
    if (b.pTulaj && (b.pTulaj == EN || b.pMuholdak[EN] >= 2 || cheat_mode))
        detail_line(x, y, get_text(2, 2, 12), format("%d", planet_ground_units(p)));
    if (own) {
        // These three lie on the pop-up menus' buttons.
        text(get_text(2, 2, 15), x, y, 32, 1);
        text(list_entry(tax_level_names, 8, b.pAdo), x + 70, y, 16, 33);
        y += 13;
        text(get_text(2, 2, 16), x, y, 32, 1);
        text(list_entry(autobuild_list_names, 11, b.pAutoBuild), x + 70, y, 16, 33);
        y += 13;
        text(get_text(2, 2, 17), x, y, 32, 1);
        text(list_entry(autobuild_priority_names, 4, b.pPrioritas), x + 70, y, 16, 33);
        y += 13;
    }
    detail_line(x, y, get_text(2, 2, 13), info_special_info_text(p));
    if (own) {
        // Here each listed problem gets its own line, without the cycling used in the rows, and
        // the list must again be fetched for this planet first.
        fetch_info_row_data(p);
        for (int k = 0; k < planet_problem_count; ++k) {
            const int problem = planet_problem_list[k];
            std::snprintf(line, sizeof line, "%d%% %s", b.pProblemak[problem] / 10000,
                          list_entry(morale_reason_names, 20, problem).c_str());
            detail_line(x, y, get_text(2, 2, 14), line, 6);
        }
    }
}

void draw_fleet_details(int x, int y, int f)
{
    const FleetRecord& r = Flottak[f];
    const bool own = r.fTulaj == EN || cheat_mode;
    const int level = empire_information_level(EN);
    auto line = [&](int label, const std::string& value, int length = 8) {
        text(get_text(9, 2, label), x, y, 12, 1);
        text(value, x + 76, y, length, 2);
        y += 13;
    };
    line(1, name_of(r.fNev, sizeof r.fNev), 20);
    if (own || level >= 2) {
        line(2, format("%d", r.fShips));
        line(3, format("%d", r.fGroundUnits));
    }
    if (own || level >= 3) line(4, format("%d", static_cast<int>(r.fSebesseg * 100 + 0.5f)));
    // Reset before the early return, so that a foreign fleet does not keep the line count of the
    // fleet shown before it.
    info_details_lines = 0;
    // Cheat mode is not enough from here on: strength, target and designs are shown for the local
    // empire's own fleets only.
    if (r.fTulaj != EN) return;
    line(5, format("%d", compute_fleet_strength(f)));
    if (r.fMozgasTipus != 0) {
        const int n = static_cast<int>(r.fCelX);
        std::string where = get_text(9, 2, 8);
        if (r.fCelTipus == 1 && n >= 1 && n <= HanyBolygo && n < PLANET_TABLE_SIZE)
            where = format_game_text(get_text(9, 2, 9), {name_of(Bolygok[n].pNev, sizeof Bolygok[n].pNev)});
        else if (r.fCelTipus == 2 && n >= 1 && n <= FleetCount)
            where = format_game_text(get_text(9, 2, 10), {name_of(Flottak[n].fNev, sizeof Flottak[n].fNev)});
        line(6, where, 30);
    }
    text(get_text(9, 2, 7), x, y, 12, 1);
    y += 13;
    const std::vector<std::string> designs = fleet_design_lines(f);
    // Holds the full number of designs, not the nine that fit, so that the window below can be
    // moved over them. With offset 3 and 15 designs it shows numbers 3 to 11.
    info_details_lines = static_cast<int>(designs.size());
    for (int k = info_details_offset; k < info_details_lines && k < info_details_offset + 9; ++k) {
        text(designs[static_cast<size_t>(k)], x + 76, y, 30, 2);
        y += 13;
    }
}

void draw_info_rows(int x, int y)
{
    if (!shown()) return;
    const int saved = intensity_percent;
    // Sets the brightness for the rows drawn below; the old value is put back at the end.
    intensity_percent = static_cast<int>(info_screen.text_intensity);
    if (info_details_open) {
        // The selected index may be out of date after the list was rebuilt, in which case nothing
        // is drawn.
        if (info_selected_row >= 0 && info_selected_row < static_cast<int>(info_rows.size())) {
            const InfoListRow r = info_rows[static_cast<size_t>(info_selected_row)];
            if (r.kind == 0)
                draw_planet_details(61, 253, r.number);
            else
                draw_fleet_details(61, 253, r.number);
        }
    } else {
        for (int k = 0; k < INFO_VISIBLE_ROWS; ++k) {
            const int row = info_list_offset + k;
            // An empty slot must also put out its alarm light, or the light of a row that was
            // there before would stay on.
            if (row >= info_row_count) {
                clear_info_alarm_light(k);
                continue;
            }
            const InfoListRow r = info_rows[static_cast<size_t>(row)];
            if (r.kind == 0) {
                // Rows are 56 pixels apart, the same as the row zones in define_info_zones.
                draw_planet_row(x, y + 56 * k, r.number);
                // The alarm reads the problems the row lists, so it shows where they show.
                const int owner = Bolygok[r.number].pTulaj;
                if (owner == EN || (cheat_mode && owner))
                    update_info_alarm_light(k, r.number);
                else
                    clear_info_alarm_light(k);
            } else {
                draw_fleet_row(x, y + 56 * k, r.number);
                clear_info_alarm_light(k);
            }
        }
    }
    intensity_percent = saved;
}

void draw_star_log()
{
    const InfoScreenState& s = info_screen;
    if (!info_star_log_page) return;
    int length = STARLOGWIDTH;
    int intensity = static_cast<int>(s.text_intensity);
    if (s.panels_open) {
        // The chart fades out between 45 and 60, and the log comes in only after that, so the two
        // never overlap.
        if (s.slide < 60) return;
        if (s.slide < 75) {
            // Lines grow while they brighten: at slide 67.5 they are 16 characters long and at
            // half intensity.
            length = static_cast<int>((s.slide - 60) * 33 / 15);
            intensity = static_cast<int>(s.text_intensity / 100 * static_cast<int>((s.slide - 60) * 100 / 15));
        }
    }
    const int saved = intensity_percent;
    intensity_percent = intensity;
    for (int i = 0; i < 16; ++i) {
        const int line = 184 + i - star_log_view_offset;
        if (line < 0 || line >= STAR_LOG_LINES) continue;
        const StarLogLine& l = star_log_lines[line];
        KiirStr(name_of(l.text, sizeof l.text).c_str(), 410, 275 + 11 * i, length, 2, 4, l.colour);
    }
    intensity_percent = saved;
}

void draw_info_chart(int kind)
{
    const InfoScreenState& s = info_screen;
    if (!shown()) return;
    // The exact comparison works because animate_info_scene clamps slide to 45 when the statistics
    // page has come to rest.
    const bool resting = s.slide == 45 && info_statistics_page;
    const bool fading = s.slide > 45 && s.slide < 60;
    if (!resting && !fading) return;
    int points = 50;
    int intensity = static_cast<int>(s.text_intensity);
    if (fading) {
        // Falls from 1 to 0 as slide goes from 45 to 60, shortening and dimming the lines
        // together. At slide 50 it is about 0.67, which leaves 33 points.
        const float g = 1 - (s.slide - 45) / 15;
        points = static_cast<int>(50 * g);
        intensity = static_cast<int>(s.text_intensity / 100 * static_cast<int>(100 * g));
    }
    const int saved = intensity_percent;
    intensity_percent = intensity;
    float peak = 0;
    for (const ChartSegment& c : info_chart_segments(kind, points, peak)) {
        // A segment is brightest where the sweep stands and darkens with distance: 10 samples away
        // gives 1 - 30 / 55, about 0.45. From 17 samples on, the lower limit of 0.1 holds.
        float b = 1 - static_cast<float>(std::abs(static_cast<int>(s.chart_sweep[c.empire_index] - c.sample))) / 55 * 3;
        b = std::clamp(b, 0.1f, 1.0f);
        const uint32_t colour = scaled(palette_rgb(16 + c.empire_index), b);
        draw_line(c.x1, c.y1, c.x2, c.y2, colour, 0);
    }
    // The statistics cover eight empires, so a higher local number must not be used as an index
    // here.
    if (cheat_mode && local_valid() && EN <= 8) {
        text("Peak:", 385, 248, 8, 1);
        text(format("%d", static_cast<int>(peak)), 425, 248, 8, 2);
        text("Yours:", 385, 261, 8, 1);
        text(format("%d", static_cast<int>(statistics_raw[statistic_index(kind, EN - 1, 54)])), 425, 261, 8, 2);
    }
    intensity_percent = static_cast<int>(s.text_intensity);
    (void)saved;
}

void draw_empire_summary()
{
    if (!shown() || !local_valid()) return;
    const int v = info_viewed_empire;
    text(get_text(9, 3, 2) + ":", 180, 150, 10, 1);
    text(list_entry(empire_names, 19, v), 240, 150, 20, 2);
    int planets = 0, fleets = 0;
    const bool tutorial = tutorial_script_running || tutorial_guided_running;
    // Counts only planets the local empire has explored, except while a tutorial runs. The true or
    // false result is added as 1 or 0.
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p)
        planets += Bolygok[p].pTulaj == v && (Bolygok[p].pFelderites[EN] > 0 || tutorial);
    for (int f = 1; f <= FleetCount; ++f) fleets += Flottak[f].fTulaj == v && (Flottak[f].fLathato[EN] || tutorial);
    text(get_text(9, 3, 5) + ":", 180, 165, 10, 1);
    char line[200];
    // The format itself comes from the text file, so that text has to take exactly two whole
    // numbers, planets first.
    std::snprintf(line, sizeof line, get_text(9, 3, 9).c_str(), planets, fleets);
    text(line, 240, 165, 0, 2);
    // Income and tax are shown for the local empire alone.
    if (v != EN) return;
    text(get_text(9, 3, 3) + ":", 180, 180, 10, 1);
    std::snprintf(line, sizeof line, "%s: %d - %s, %d - %s", get_text(9, 3, 6).c_str(), EmpireOtherIncomeLastYear[EN],
                  get_text(9, 3, 7).c_str(), EmpireTaxLastYear[EN], get_text(9, 3, 8).c_str());
    text(line, 240, 180, 0, 2);
    int tax = 0;
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p)
        if (Bolygok[p].pTulaj == EN) tax += Bolygok[p].pOldTax;
    text(get_text(9, 3, 4) + format(": %d", tax), 240, 195, 0, 2);
}

void draw_info_decor_lines()
{
    const InfoScreenState& s = info_screen;
    if (s.leaving && s.slide < 30) return;
    float f = s.text_intensity / 100;
    // While leaving, the lines fade as slide falls from 45 to 30: at 36 the factor is 0.4 of the
    // way up, 6 / 15. Below 30 nothing is drawn.
    if (s.leaving && s.slide >= 30 && s.slide <= 45) f = 1 - (s.slide - 30) / 15;
    const uint32_t colour = argb(0, static_cast<int>(34 * f), static_cast<int>(50 * f));
    if (info_details_open) {
        draw_line(29, 249, 260, 249, colour, 0);
        draw_line(29, 466, 260, 466, colour, 0);
    } else {
        for (int k = 0; k < 4; ++k) {
            const int y = 249 + 55 * k;
            draw_line(29, y, 260, y, colour, 0);
            draw_line(29, y + 52, 260, y + 52, colour, 0);
        }
    }
    if (s.text_intensity > 0)
        for (int e = 1; e <= 8; ++e) {
            const int x = INFO_TAB_X[e - 1];
            const uint32_t c = scaled(palette_rgb(15 + e), s.text_intensity / 100);
            draw_line(x, 107, x + 27, 107, c, 0);
            draw_line(x + 27, 107, x + 54, 107, c, 0);
        }
    // The ripple after a knob release: six triangles start 8 steps apart and live 50 steps each.
    // The last one ends at 90, so the effect is over before money_glow reaches its resting value
    // of 100.
    if (s.money_glow < 100)
        for (int k = 0; k < 6; ++k) {
            const float t = s.money_glow - 8 * k;
            if (t < 0 || t > 50) continue;
            // At 0 the three corners lie on the knob and at 1 on the outer triangle, so each
            // outline grows outwards from the knob.
            const float u = t / 50;
            auto corner = [&](float tx, float ty, int& x, int& y) {
                x = static_cast<int>(u * tx + (1 - u) * money_knob_x);
                y = static_cast<int>(u * ty + (1 - u) * money_knob_y);
            };
            int x1, y1, x2, y2, x3, y3;
            corner(265, 48, x1, y1);
            corner(376, 48, x2, y2);
            corner(320, 111, x3, y3);
            // Later triangles are dimmer; the fourth, with k 3, has half the brightness of the
            // first.
            const uint32_t c = argb(0, static_cast<int>(100 * (1 - k / 6.0f)), static_cast<int>(200 * (1 - k / 6.0f)));
            draw_line(x1, y1, x2, y2, c, 0);
            draw_line(x2, y2, x3, y3, c, 0);
            draw_line(x3, y3, x1, y1, c, 0);
        }
}

void draw_money_triangle()
{
    if (!shown() || !local_valid()) return;
    // The triangle's artwork and its knob.
    const uint32_t edge = argb(40, 90, 120);
    draw_line(272, 50, 366, 50, edge, 0);
    draw_line(366, 50, 319, 101, edge, 0);
    draw_line(319, 101, 272, 50, edge, 0);
    // The offset of 2 centres the 5 pixel square on the knob position.
    fill_rect(money_knob_x - 2, money_knob_y - 2, 5, 5, 2, 0);
    text(get_text(9, 3, 10), 290, 127, 20, 2, 1);
    text(get_text(9, 3, 11), 269, 40, 20, 2, 1);
    text(get_text(9, 3, 12), 325, 40, 20, 2, 1);
    const int saved = intensity_percent;
    // The percentages pulse for as long as the ripple runs.
    if (info_screen.money_glow < 100) intensity_percent = pulse_100;
    const EmpireMoney& m = empire_money[EN];
    // Shares are fractions and are cut, not rounded, so three equal shares show 33% each and add
    // up to 99.
    auto percent = [&](int area) { return format("%d%%", static_cast<int>(m.money_shares[area] * 100)); };
    text(percent(1), 310, 118, 5, 2, 1);
    text(percent(2), 243, 40, 20, 2, 1);
    text(percent(3), 380, 40, 20, 2, 1);
    intensity_percent = saved;
}

void draw_money_reserve()
{
    if (!shown() || !local_valid() || info_viewed_empire != EN) return;
    const double reserve = empire_money[EN].money_reserved[0];
    text(get_text(9, 3, 1) + ":", 180, 210, 18, 1);
    text("$" + format("%d", static_cast<int>(reserve)), 386, 210, 8, 2);
    // The bar is logarithmic, to leave room for small sums: a reserve of 10500 gives ln 2 / 3,
    // about 0.231, and so p = 23. An empty reserve gives 0, and about 200000 gives 100.
    const int p = static_cast<int>(std::log(reserve / 10500 + 1) / 3 * 200000) / 2000;
    // Draws 48 ticks, those below p in the bright colour: p = 23 lights the 11 ticks from 1 to 21.
    // The first and last tick are shorter.
    for (int i = 1; i <= 95; i += 2) {
        const bool end = i == 1 || i == 95;
        const uint32_t c = palette_rgb(i < p ? 37 : 12) | 0xFF000000u;
        draw_line(282 + i, end ? 212 : 210, 282 + i, end ? 213 : 215, c, 0);
    }
}

void draw_tab_labels()
{
    const InfoScreenState& s = info_screen;
    if (!s.panels_open || s.leaving || !local_valid()) return;
    const int v = info_viewed_empire;
    for (int e = 1; e <= 8; ++e) {
        const int x = INFO_TAB_X[e - 1];
        // Race names appear only for empires the local one has met.
        if (BirodalomIsmeri[EN][e]) {
            int colour = 1;
            // The colour shows the relation of the viewed empire, not the local one, to each tab's
            // empire, so the colours change with the chosen tab.
            switch (Viszony[v][e].vSzovetsegiAllapot) {
            case 1: colour = 6; break;
            case 2: colour = 3; break;
            case 4: colour = 41; break;
            case 5: colour = 7; break;
            default: break;
            }
            if (e == v) {
                colour = 2;
                draw_highlight_bar(x - 5, 114, 54, 12, 2);
            }
            // Set last so that a dead empire keeps colour 12 even when its tab is the viewed one.
            if (!BirodalomEl[e]) colour = 12;
            text(list_entry(race_names, 15, PlayerFaj[e]), x, 117, 39, colour);
        }
        // Does not depend on having met the empire. The server's empire is picked out in colour 7.
        if ((multiplayer_game && PlayerKi[e] == 1) || cheat_mode)
            text(name_of(PlayerNames[e], sizeof PlayerNames[e]), INFO_TAB_NAME_X[e - 1] - 40, 97, 10,
                 e == ServerBirodalom ? 7 : 1, 2, 5);
    }
}

void draw_popup_menu()
{
    const InfoScreenState& s = info_screen;
    if (s.menu == 0) return;
    // This empty range makes the loop below draw nothing unless info_menu_items fills it in.
    int first = 0, last = -1;
    info_menu_items(s.menu, EN >= 1 && EN <= 18 ? PlayerFaj[EN] : 0, first, last);
    // Each height is 13 pixels per line plus 4: 108 for 8 lines, 43 for 3, 95 for 7 and 121 for 9.
    // A menu that gets more items needs a new height here.
    const int height = s.menu == 8 ? 108 : s.menu == 10 ? 43 : (last == 6 ? 95 : 121);
    draw_panel_box(float(s.menu_x - 6), float(s.menu_y - 2), 130, float(height), 20, 30, 44, 200, 30, 45, 66, 220, 0,
                   1, 1, 0, 0);
    for (int i = first; i <= last; ++i) {
        std::string name = s.menu == 8    ? list_entry(tax_level_names, 8, i)
                           : s.menu == 9 ? list_entry(autobuild_list_names, 11, i)
                                         : list_entry(autobuild_priority_names, 4, i);
        text(name, s.menu_x, s.menu_y + 3 + 13 * (i - first), 20, i == s.menu_item ? 6 : 3);
    }
}

void draw_old_page()
{
    if (!local_valid()) return;
    const int saved = intensity_percent;
    intensity_percent = static_cast<int>(info_screen.text_intensity);
    const EmpireMoney& m = empire_money[EN];
    for (int k = 1; k <= 2; ++k) {
        const int y = 235 + 22 * (k - 1);
        text(list_entry(money_slider_captions, 6, k) + ": ", 160, y, 12, 6);
        text(format("%d", static_cast<int>(m.money_shares[k] * 100)) + "%", 244, y, 4, 3);
        // The frame matches the slider zones at y 229 and 251 from define_old_zones; the fill lies
        // 2 pixels inside it.
        draw_rect_outline(278, y - 6, 104, 20, 39);
        fill_rect(280, y - 4, static_cast<int>(m.money_sliders[k]), 16, 12, 0);
    }
    // Clamped because both are global variables used directly as table indices.
    const int row = std::clamp(relation_row, 1, 18), column = std::clamp(relation_column, 1, 18);
    const RelationRecord& r = Viszony[row][column];
    const std::pair<const char*, int> fields[11] = {
        {"vViszony:", r.vViszony},
        {"vMegbizhatatlan:", r.vMegbizhatatlan},
        {"vLebukottKemek:", r.vLebukottKemek},
        {"vRegiHaboruk:", r.vRegiHaboruk},
        {"vDiplomTulSokszorZavartal:", r.vDiplomTulSokszorZavartal},
        {"vStoryViszony:", r.vStoryViszony},
        {"vDiplomViszony:", r.vDiplomViszony},
        {"vEroviszony:", r.vEroviszony},
        {"vSzovetsegiRendszer:", r.vSzovetsegiRendszer},
        {"vTavolsag:", r.vTavolsag},
        {"vSzovetsegiAllapot:", r.vSzovetsegiAllapot},
    };
    for (int j = 0; j < 11; ++j) {
        text(fields[j].first, 30, 250 + 20 * j, 30, 3);
        text(format("%d", fields[j].second), 210, 250 + 20 * j, 6, 3);
    }
    const int p = std::clamp(static_cast<int>(ProgramPlayers), 0, 18);
    const uint32_t grid = palette_rgb(12) | 0xFF000000u;
    for (int i = 0; i <= p; ++i) {
        draw_line(425 + 20 * i, 295, 425 + 20 * i, 295 + 20 * p, grid, 0);
        draw_line(425, 295 + 20 * i, 425 + 20 * p, 295 + 20 * i, grid, 0);
    }
    for (int e = 1; e <= p; ++e) {
        text(format("%d", e), 309, 302 + 20 * (e - 1), 16, 6);
        text(list_entry(empire_names, 19, e), 321, 302 + 20 * (e - 1), 16, e + 15);
        fill_rect(427 + 20 * (e - 1), 275, 16, 16, e + 15, 0);
        text(format("%d", e), 433 + 20 * (e - 1), 280, 1, 0);
    }
    // For row 1 and column 1 this starts at (425, 295), the corner of the grid.
    draw_rect_outline(405 + 20 * column, 275 + 20 * row, 21, 21, 3);
    static const int state_colours[6] = {0, 6, 40, 3, 37, 2};
    for (int a = 1; a <= p; ++a)
        for (int b = 1; b <= p; ++b) {
            // Dead empires leave their cells empty.
            if (!BirodalomEl[a] || !BirodalomEl[b]) continue;
            const int x = 426 + 20 * (a - 1), y = 296 + 20 * (b - 1);
            const int state = Viszony[a][b].vSzovetsegiAllapot;
            // States outside the six listed ones get colour 0 rather than reading past the table.
            text(format("%d", state), x + 7, y + 6, 1, state >= 0 && state <= 5 ? state_colours[state] : 0);
            if (BirodalomIsmeri[a][b]) draw_rect_outline(x, y, 19, 19, 1);
        }
    intensity_percent = saved;
}

void draw_info_panels()
{
    const InfoScreenState& s = info_screen;
    if (s.slide < 30) return;
    // Opacity follows slide up to 45: 133 at 30, where the panels first appear, and 200 from 45
    // on.
    const int a = static_cast<int>(std::min(s.slide, 45.0f) / 45 * 200);
    // Between 45 and 75 the chart panel shrinks to make way for the star log: at slide 60 it is
    // 113 wide, at 75 it is gone.
    const float width = info_star_log_page ? std::max(226 - (s.slide - 45) / 30 * 226, 0.0f) : 226;
    draw_panel_box(387, 271, width, 183, 20, 30, 44, a, 30, 45, 66, a, 0, 1, 1, 0, 0);
    if (info_star_log_page && s.slide > 45)
        draw_panel_box(400, 268, 236, 186, 12, 20, 30, a, 24, 36, 52, a, 0, 1, 1, 0, 0);
    for (int k = 0; k < 4; ++k) draw_panel_box(55, float(248 + 55 * k), 210, 53, 20, 30, 44, a, 30, 45, 66, a, 0, 1, 1, 0, 0);
    draw_panel_box(157, 146, 330, 83, 20, 30, 44, a, 30, 45, 66, a, 0, 1, 1, 0, 0);
    draw_panel_box(295, 267, 10, 180, 12, 18, 26, a, 20, 30, 44, a, 0, 1, 1, 0, 0);
    // With four rows or fewer there is nothing to scroll, and the test also keeps the division
    // below from dividing by zero.
    if (info_row_count > 4) {
        // The knob takes the visible share of the 180 pixel track: 12 rows give 60 pixels. At
        // offset 4 of 8 it stands halfway down the remaining 120, so at 60.
        const float knob = 720.0f / float(info_row_count);
        const float at = float(info_list_offset) / float(info_row_count - 4) * (180 - knob);
        draw_panel_box(295, 267 + at, 10, knob, 44, 54, 52, a, 60, 80, 90, a, 0, 1, 1, 0, 0);
    }
    // The same condition as own_planet_details, so the buttons are drawn exactly when their menus
    // can be opened.
    if (info_details_open && info_viewed_empire == EN && info_selected_row >= 0 &&
        info_selected_row < static_cast<int>(info_rows.size()) && info_rows[size_t(info_selected_row)].kind == 0) {
        for (int k = 0; k < 3; ++k)
            draw_panel_box(133, float(354 + 14 * k), 100, 13, 30, 45, 66, a, 44, 60, 80, a, 0, 1, 1, 0, 0);
    }
    if (info_viewed_empire == EN) {
        const int glow = static_cast<int>(s.text_intensity);
        draw_panel_box(280, 209, 100, 8, 20, 30 + glow / 4, 44 + glow / 3, a, 30, 45, 66, a, 0, 1, 1, 0, 0);
    }
}

} // namespace

std::vector<ChartSegment> info_chart_segments(int kind, int points, float& peak)
{
    std::vector<ChartSegment> out;
    peak = 0;
    if (kind < 0 || kind >= STATISTIC_KINDS || !local_valid()) return out;
    for (int i = 0; i < 8; ++i) {
        if (!BirodalomIsmeri[EN][i + 1]) continue;
        // The peak is taken up to sample 50 whatever points is, so the scale holds still while the
        // lines shorten.
        for (int k = 4; k <= 50; ++k) peak = std::max(peak, statistics_smoothed[statistic_index(kind, i, k)]);
    }
    // Fits the peak into 153 pixels above y 426: a peak of 306 gives scale 2, and a value of 100
    // lies at 376. If the peak is 0 the scale is 1, which avoids dividing by zero.
    const float scale = peak / 153 != 0 ? peak / 153 : 1;
    auto value = [&](int i, int k) {
        // The scrolled position is held inside the stored samples, so beyond the ends a line
        // repeats its last value.
        const int sample = std::clamp(k + chart_offset, 0, STATISTIC_SAMPLES - 1);
        return statistics_smoothed[statistic_index(kind, i, sample)];
    };
    for (int i = 0; i < 8; ++i) {
        if (!BirodalomIsmeri[EN][i + 1]) continue;
        // Each segment joins samples k and k + 1, so 50 points end at x 585, and with 4 or fewer
        // there are no segments.
        for (int k = 4; k <= points - 1; ++k)
            out.push_back({385 + 4 * k, static_cast<int>(426 - value(i, k) / scale), 385 + 4 * (k + 1),
                           static_cast<int>(426 - value(i, k + 1) / scale), i, k});
    }
    return out;
}

void draw_info_overlay(int)
{
    intensity_percent = 100;
    if (!info_old_mode()) {
        draw_info_rows(70, 249);
        draw_star_log();
        draw_info_chart(chart_kind);
        draw_empire_summary();
        draw_info_decor_lines();
    }
    // Set again because draw_info_chart returns with the text intensity still in force. The
    // reserve and the triangle are drawn in the old mode too.
    intensity_percent = 100;
    draw_money_reserve();
    draw_money_triangle();
    intensity_percent = 100;
}

void draw_relation_debug(int)
{
    if (info_old_mode()) {
        draw_old_page();
    } else {
        draw_tab_labels();
        // Drawn after the tab labels so that an open menu lies on top of them.
        draw_popup_menu();
    }
}

void draw_info_2d()
{
    // Rebuilding the list on each draw keeps it in step with the game, but it also means that a
    // row index is only good until the next draw.
    list_empire_planets();
    // The panels go first, since the scene's callbacks write their text over them.
    draw_info_panels();
    draw_info_scene();
    intensity_percent = 100;
}
