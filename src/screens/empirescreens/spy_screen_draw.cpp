// Screen 7's drawing: the ring of agents, the agent panel, the mission or report panel and the
// pop-up lists.
#include "empirescreens/spy_screen.h"

#include "empirescreens/screen_common.h"

#include "audio/sound.h"
#include "colony/colony.h"
#include "display/anim.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/layers.h"
#include "empire/spy.h"
#include "engine3d/models.h"
#include "engine3d/rotate.h"
#include "engine3d/screen_layers.h"
#include "engine3d/texcache.h"
#include "gamestate/empires.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "base/file.h"
#include "shell/main.h"
#include "shell/topbar.h"
#include "base/vocab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int FONT = 2;

// The panels are drawn twice a frame: their boxes are queued before the scene is rendered, their
// texts are written by the scene's callback after it.
bool boxes_pass = false;

// The ring's centre and tilt in the scene, where y grows downward. RING_TILT turns the ring model
// in load_spy_scene and also places the squares in spy_ring_position, so both have to use the same
// value or the squares leave the ring.
constexpr float RING_Y = -110, RING_Z = -720, RING_TILT = -0.55f;

// Writes only outside the boxes pass, and frame() only inside it. That lets one panel function run
// unchanged in both passes and keep its boxes and captions side by side in the code.
void text(const std::string& t, int x, int y, int colour, int length = 0, int flags = 4)
{
    if (!boxes_pass) KiirStr(t.c_str(), x, y, length, FONT, flags, colour);
}

void number(int64_t n, int x, int y, int colour, int length = 8)
{
    // draw_number is given an int, so a larger amount is pinned to the int range instead of
    // wrapping to a wrong sign.
    if (!boxes_pass)
        draw_number(static_cast<int>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX)), x, y, length, FONT, 4, colour);
}

// Two colours follow the rectangle, each with its own transparency, where 0 is opaque and 255
// invisible.
void frame(float x, float y, float w, float h, int r, int g, int b, int a, int br, int bg, int bb, int ba)
{
    if (boxes_pass) draw_panel_box(x, y, w, h, r, g, b, a, br, bg, bb, ba, 0, 1, 1, 0, 0);
}

// A name may fill its whole array without a terminating zero, so its length is bounded by the
// array's size.
std::string code_name(const KemTipus& k) { return std::string(k.sNev, strnlen(k.sNev, sizeof k.sNev)); }

// The agent in the selected slot, or null when the local empire is outside 1 to 8, the slot is out
// of range or the slot is free. Callers have to test the result before using it.
const KemTipus* shown_agent()
{
    const int s = spy_screen.slot;
    if (EN < 1 || EN > 8 || s < 1 || s > spy_slot_count[EN] || s > SPY_SLOTS) return nullptr;
    const KemTipus& k = spy_table[EN][s];
    return k.sStatusz == SPY_FREE ? nullptr : &k;
}

std::string level_name(int level) { return level >= 0 && level <= 20 ? level_names[level] : ""; }

std::string empire_name(int e) { return e >= 0 && e <= MAX_EMPIRES ? empire_names[e] : ""; }

std::string mission_name(int m) { return m >= 0 && m <= SPY_MISSIONS ? spy_mission_names[m] : ""; }

// A text of the table used as a format, filled by our own code.
std::string game_text(int section, int entry, const std::vector<TextArg>& values = {})
{
    // The screen's own texts all sit in section group 7 of the text table; callers name just the
    // section and the entry.
    return format_game_text(get_text(7, section, entry), values);
}

// The code names under the squares, at their projected places.
void draw_ring_names()
{
    SpyScreenState& s = spy_screen;
    int slots[12];
    const int n = spy_ring_slots(slots);
    for (int i = 0; i < n; ++i) {
        float a = 0, x = 0, y = 0, z = 0;
        // Names are left out once a square is well behind the ring: a cosine below -0.2 is more
        // than about 101 degrees from the front.
        if (!spy_ring_angle(slots[i], a) || std::cos(a) < -0.2f) continue;
        spy_ring_position(a, x, y, z);
        Vector3 at;
        project_to_screen(Vector3{x, y + 34, z}, at);
        // The projection gives real display pixels, while texts are placed on a 640 by 480 grid.
        // On a display 1280 wide, 800 becomes 400. The max keeps a zero display size from
        // dividing.
        const int vx = static_cast<int>(at.x * 640 / float(std::max(display_width, 1)));
        const int vy = static_cast<int>(at.y * 480 / float(std::max(display_height, 1)));
        const KemTipus& k = spy_table[EN][slots[i]];
        text(code_name(k), vx, vy, slots[i] == s.slot ? 2 : 1, 16, 7);
    }
}

// The squares follow the ring; each shows its race's face and its status or mission frame.
void place_ring()
{
    SpyScreenState& s = spy_screen;
    int slots[12];
    const int n = EN >= 1 && EN <= 8 ? spy_ring_slots(slots) : 0;
    // The ring comes down from above as the screen opens: 200 units up at slide 0, 100 at slide
    // 25, in place at 50.
    const float lift = (1 - s.slide / 50) * 200;
    if (s.ring_box.set()) set_box_position(s.ring_box, 0, RING_Y - lift, RING_Z);
    for (int i = 0; i < 12; ++i) {
        const BoxHandle& square = s.squares[i];
        if (!square.set()) continue;
        // A square belongs to a place on the ring, not to a slot. With slots 1, 3 and 4 occupied,
        // squares 0 to 2 are used and the other nine are hidden. Since a square's agent can
        // change, its pictures are chosen anew at each call.
        if (i >= n) {
            hide_box(square);
            continue;
        }
        show_box(square);
        float a = 0, x = 0, y = 0, z = 0;
        // The result needs no test, because the slot comes from the same spy_ring_slots list that
        // spy_ring_angle searches.
        spy_ring_angle(slots[i], a);
        spy_ring_position(a, x, y, z);
        set_box_position(square, x, y - lift, z);
        const KemTipus& k = spy_table[EN][slots[i]];
        if (s.faces[i].set()) {
            // Pictures are stored from 0 while races count from 1, hence the -1 below. A race
            // outside 1 to 14 hides the face box, so no picture of an earlier agent stays on it.
            const bool known = k.sFaj >= 1 && k.sFaj <= 14;
            (known ? show_box : hide_box)(s.faces[i]);
            if (known && s.face_pictures[k.sFaj - 1]) set_box_model_texture(s.faces[i], s.face_pictures[k.sFaj - 1]);
        }
        if (s.statuses[i].set()) {
            TextureSet* status = nullptr;
            if (k.sStatusz == SPY_READY) status = s.status_pictures[0];
            if (k.sStatusz == SPY_WOUNDED) status = s.status_pictures[1];
            if (k.sStatusz == SPY_MISSING) status = s.status_pictures[2];
            if (k.sStatusz == SPY_ON_MISSION)
                status = s.mission_pictures[std::clamp(static_cast<int>(s.mission_frame), 0, 31)];
            if (status) set_box_model_texture(s.statuses[i], status);
        }
        // The selected agent stands out; the others dim toward the back of the ring.
        const float back = (1 - std::cos(a)) / 2;
        // An unselected square has transparency 0.15 in front, 0.45 at the sides and 0.75 at the
        // very back.
        set_box_transparency(square, slots[i] == s.slot ? 0 : std::min(0.15f + 0.6f * back, 0.9f));
    }
}

// The labels are drawn even with no agent to show; the values beside them need one. The last line
// counts the whole empire's hired agents against its capacity, so it depends on the empire alone.
void draw_left_panel()
{
    const KemTipus* k = shown_agent();
    const int rows[4] = {256, 272, 288, 304};
    text(get_text(7, 5, 1), 12, rows[0], 1);
    text(get_text(7, 5, 2), 12, rows[1], 1);
    text(get_text(7, 5, 3), 12, rows[2], 1);
    text(get_text(7, 5, 4), 12, rows[3], 1);
    text(get_text(7, 5, 10), 12, 240, 1);
    if (k) {
        text(code_name(*k), 59, rows[0], 2, 16);
        text(k->sFaj <= 14 ? race_names[std::min<int>(k->sFaj, 14)] : "", 59, rows[1], 2, 16);
        number(k->sXP, 59, rows[2], 2);
        text(level_name(k->sRang), 59, rows[3], 2, 16);
        text(k->sStatusz >= 0 && k->sStatusz <= 4 ? spy_status_names[k->sStatusz] : "", 59, 240, 2, 16);
        for (int i = 0; i < 4; ++i) {
            text(get_text(7, 5, 11 + i), 12, 322 + 16 * i, 1);
            // sTudas is read from index 1 to 4, so row i takes entry i + 1.
            number(k->sTudas[i + 1], 101, 322 + 16 * i, 2, 3);
            if (k->sStatusz >= 1 && k->sStatusz <= 3 && k->sSzetoszthato > 0) text("+", 112, 322 + 16 * i, 2);
        }
        if (k->sStatusz >= 1 && k->sStatusz <= 3) number(k->sSzetoszthato, 142, 370, 2, 3);
    }
    if (EN >= 1 && EN <= 8) {
        char line[160];
        std::snprintf(line, sizeof line, "%s %d %s %d", get_text(7, 5, 15).c_str(), hired_spy_count[EN],
                      get_text(7, 5, 16).c_str(), spy_capacity[EN]);
        text(line, 12, 447, 1);
    }
}

// A mission's target with its kind's label: "- choose -" until chosen, the catch-all's text for 0.
void draw_mission_target(int kind, int value, int y)
{
    // A kind outside 1 to 5 means the mission has no such target, and its line stays blank.
    if (kind < 1 || kind > 5) return;
    text(spy_target_labels[kind], 470, y, 1);
    // A negative value keeps this text: nothing has been chosen yet. Zero is a real choice, the
    // catch-all row, and so has a text of its own.
    std::string v = get_text(7, 5, 18);
    if (value == 0) v = get_text(7, 5, 7);
    if (value > 0) {
        if (kind == SPY_TARGET_PLANET && value <= HanyBolygo)
            v = std::string(Bolygok[value].pNev, strnlen(Bolygok[value].pNev, sizeof Bolygok[value].pNev));
        else if (kind == SPY_TARGET_LEVEL)
            v = value <= 5 ? spy_training_level_names[value] : "";
        else if (value <= INVENTIONS)
            v = std::string(Talalmanyok[value].name, strnlen(Talalmanyok[value].name, 20));
    }
    text(v, 530, y, 2, 18);
}

// Outside mission mode the panel reports the running mission from the agent's own record. In
// mission mode it shows the choice being put together in spy_screen, with its estimate and price.
void draw_mission_panel()
{
    const SpyScreenState& s = spy_screen;
    const KemTipus* k = shown_agent();
    if (!k) return;
    if (!s.mission_mode) {
        if (k->sStatusz != SPY_ON_MISSION) return;
        const int m = k->sKuldetes;
        text(get_text(7, 5, 5), 470, 256, 1);
        text(mission_name(m), 478, 273, 2, 20);
        if (m >= 1 && m <= SPY_MISSIONS && spy_missions[m].mDetectable) {
            text(get_text(7, 5, 6), 470, 290, 1);
            text(empire_name(k->sCelFaj), 478, 307, 2, 20);
        }
        if (m >= 1 && m <= SPY_MISSIONS) {
            draw_mission_target(spy_missions[m].mTargetKind, k->sCel, 324);
            draw_mission_target(spy_missions[m].mTarget2Kind, k->sCel2, 341);
        }
        if (m >= 1 && m <= SPY_MISSIONS && !spy_missions[m].mOpenEnded) {
            text(get_text(7, 5, 8), 470, 358, 1);
            // Remaining time is kept in fiftieths of a day and rounded up: 1 and 50 both show 1
            // day, 51 shows 2, and 0 shows 0.
            text(std::to_string((k->sIdoHatra + 49) / 50) + get_text(7, 5, 9), 530, 358, 2);
        }
        text(get_text(7, 5, 28), 507, 433, 2, 0, 7);
        return;
    }
    text(get_text(7, 5, 17), 470, 256, 1);
    // Mission 0 means none is chosen. Past this block s.mission is used directly as an index into
    // spy_missions, so whatever sets it has to keep it within 1 to SPY_MISSIONS.
    if (s.mission == 0) {
        text(get_text(7, 5, 18), 478, 273, 2);
        if (k->sStatusz == SPY_READY || k->sStatusz == SPY_WOUNDED) text(get_text(7, 5, 27), 507, 433, 2, 0, 7);
        return;
    }
    const SpyMissionType& mt = spy_missions[s.mission];
    text(mission_name(s.mission), 478, 273, 2, 20);
    if (mt.mDetectable) {
        text(get_text(7, 5, 19), 470, 290, 1);
        text(s.target_empire >= 1 ? empire_name(s.target_empire) : get_text(7, 5, 18), 478, 307, 2, 20);
    } else {
        text("----", 478, 307, 2);
    }
    draw_mission_target(mt.mTargetKind, s.target1, 324);
    draw_mission_target(mt.mTarget2Kind, s.target2, 341);
    if (!mt.mOpenEnded) {
        text(get_text(7, 5, 21), 470, 358, 1);
        text(std::to_string(s.days) + get_text(7, 5, 9), 560, 358, 2);
        text(get_text(7, 5, 22), 470, 375, 1);
        // Both percentages must come true, so they are multiplied: 80 and 70 give 56%. The
        // division drops fractions, so 9 and 10 give 0, which is shown as dashes. Story missions
        // hide the figure.
        const int chance = s.success * s.escape / 100;
        text(mt.mStory ? "???" : chance < 1 ? "---" : std::to_string(chance) + "%", 560, 375, 2);
        text(get_text(7, 5, 23), 470, 392, 1);
        text(s.cost < 1 ? "---" : "$" + std::to_string(s.cost), 560, 392, 2);
    }
    // Button captions stand centred on their buttons, as the report's do.
    text(get_text(7, 5, 24), 507, 433, 2, 0, 7);
    // The caption depends on whether the available money covers the cost; a cost equal to the
    // money still counts as affordable.
    text(get_text(7, 5, available_money(EN, 0) >= s.cost ? 25 : 26), 597, 433, 2, 0, 7);
}

void draw_report_panel()
{
    const SpyScreenState& s = spy_screen;
    if (KemHanyBeszolas <= 0) return;
    // The oldest report stands at index 0, and it is the one shown until it is removed.
    const KemBeszolasTipus& r = spy_reports[0];
    // The kind is taken from the screen state and not from the report, because after a fate
    // decision s.report holds the result code while the same report is still first in the queue.
    const int kind = s.report;
    if (kind == 1 || kind == 7) {
        text(spy_report_title(r, kind), 470, 256, 2, 28);
        text(get_text(7, 2, 7), 470, 273, 1);
        text(mission_name(r.Kuldetes), 478, 290, 2, 20);
        if (r.Kuldetes >= 1 && r.Kuldetes <= SPY_MISSIONS && spy_missions[r.Kuldetes].mDetectable) {
            text(get_text(7, 2, 8), 470, 307, 1);
            text(empire_name(r.CelBirodalom), 478, 324, 2, 20);
        }
        const bool detectable = r.Kuldetes >= 1 && r.Kuldetes <= SPY_MISSIONS && spy_missions[r.Kuldetes].mDetectable;
        // 997 replaces the result lines with two fixed texts at fixed heights.
        if (r.BeszolasParam5 == 997) {
            text(game_text(2, 9), 470, 341, 2, 28);
            text(game_text(2, 10), 470, 358, 2, 28);
        } else {
            // The results start below the target empire's two lines (307 and 324) when those are
            // shown, and otherwise take their place.
            int y = detectable ? 341 : 307;
            for (const std::string& line : spy_report_result_lines(r)) {
                text(line, 470, y, 2, 28);
                y += 17;
            }
        }
    } else {
        int y = 256;
        for (const std::string& line : spy_report_kind_lines(r, kind)) {
            text(line, 470, y, 2, 28);
            y += 17;
        }
    }
    if (kind == 2) {
        // The applicant's own two lines end at 273, so the price takes the next row, 17 lower.
        text(game_text(3, 22) + " " + std::to_string(spy_hire_cost(EN, r.Kem)), 470, 290, 2, 28);
        const bool room = hired_spy_count[EN] < spy_capacity[EN];
        // Room is tested before anything else: a full roster gets its own caption even when the
        // hire would be impossible for another reason too.
        text(get_text(7, 4, !room ? 24 : spy_hire_possible(r.Kem) ? 25 : 26), 550, 307, 2, 0, 7);
        text(get_text(7, 4, 27), 550, 341, 2, 0, 7);
        text(get_text(7, 4, 28), 550, 375, 2, 0, 7);
        for (int i = 0; i < 3; ++i)
            frame(475, float(298 + 34 * i), 150, 25, 20, 60, 80, 120, 90, 170, 220, 160);
    } else if (kind == 3) {
        for (int i = 0; i < 4; ++i) {
            // The buttons are 34 apart with tops at 298, 332, 366 and 400; each caption sits 9
            // below its button's top. Frame and caption are skipped in opposite passes, so both
            // stay in one loop.
            frame(475, float(298 + 34 * i), 150, 25, 20, 60, 80, 120, 90, 170, 220, 160);
            text(get_text(7, 4, 29 + i), 550, 307 + 34 * i, 2, 0, 7);
        }
    } else if (kind != 0) {
        frame(565, 424, 60, 25, 20, 60, 80, 120, 90, 170, 220, 160);
        text(get_text(7, 4, 34), 597, 433, 2, 0, 7);
        if (kind == 1 && spy_repeat_possible()) {
            frame(475, 424, 60, 25, 20, 60, 80, 120, 90, 170, 220, 160);
            text(get_text(7, 4, 33), 507, 433, 2, 0, 7);
        }
    }
}

void draw_pop_up_list()
{
    const SpyScreenState& s = spy_screen;
    if (s.open_list == SPY_LIST_NONE) return;
    // Rows per column, rounded up: 25 rows in 2 columns give 13. At least 1, because the row loop
    // divides by it.
    const int per_column = std::max((int(s.rows.size()) + s.list_columns - 1) / std::max(s.list_columns, 1), 1);
    // The game's pop-up backing (transparencies 60 and 30), in the middle layer: over the
    // panel texts, under the rows.
    const int layer_before = quad_layer;
    // quad_layer is shared by all drawing, so it is put back right after the backing; otherwise
    // later boxes would land in the middle layer too.
    quad_layer = 2;
    frame(float(s.list_x - 3), float(s.list_y - 2), float(s.list_columns * s.list_width + 6),
                   float(per_column * 13 + 4), 0, 10, 0, 60, 0, 5, 0, 30);
    quad_layer = layer_before;
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const SpyListRow& r = s.rows[i];
        const bool hovered = int(i) == s.list_hover;
        // A row's own colour wins over everything. Without one, hovering picks 6 or 37 and the
        // resting state 3 or 12, the second of each pair for a row that may not be chosen.
        int colour = r.colour ? r.colour : hovered ? (r.allowed ? 6 : 37) : (r.allowed ? 3 : 12);
        // Rows fill a column downward before the next one starts. With 13 per column, row 14 is in
        // the second column, one line down: x + list_width, y + 13.
        const int x = s.list_x + int(i) / per_column * s.list_width, y = s.list_y + int(i) % per_column * 13;
        // About 6 units are allowed for each character, so the default width of 136 cuts the text
        // at 22.
        text(r.text, x, y + 2, colour, std::max(1, s.list_width / 6), 12);
    }
}

void draw_spy_panels(int)
{
    const SpyScreenState& s = spy_screen;
    const int saved = intensity_percent;
    // The texts brighten with the slide, reaching 100% at slide 50. The intensity is global, so
    // the value found on entry is restored at the end.
    intensity_percent = static_cast<int>(std::clamp(s.slide * 2, 0.0f, 100.0f));
    draw_ring_names();
    draw_left_panel();
    if (s.report != 0)
        draw_report_panel();
    else
        draw_mission_panel();
    if (cheat_mode && !multiplayer_game && EN >= 1 && EN <= 8) {
        number(s.slot, 100, 100, 6, 3);
        number(spy_slot_count[EN], 100, 120, 6, 3);
    }
    intensity_percent = saved;
}

// The open list's rows, drawn after the middle layer that holds its backing.
void draw_spy_popups(int) { draw_pop_up_list(); }

} // namespace

// Each line is a consecutive entry of the text table: kind 19 gives section 4, entries 21 to 23.
// The first line gets no value; those after it get the name. Kinds without an entry, such as 7,
// give an empty list.
std::vector<std::string> spy_report_kind_lines(const KemBeszolasTipus& r, int kind)
{
    // The first text of each kind and how many follow in order; an applicant's cost line is
    // written with its number by the panel.
    static const int texts[20][3] = {{0, 0, 0},  {0, 0, 0},  {3, 20, 2}, {3, 26, 2}, {3, 28, 2}, {3, 30, 2}, {3, 32, 2},
                                     {0, 0, 0},  {4, 2, 1},  {4, 3, 2},  {4, 5, 1},  {4, 6, 2},  {4, 8, 2},  {4, 10, 2},
                                     {4, 12, 1}, {4, 13, 2}, {4, 15, 2}, {4, 17, 2}, {4, 19, 2}, {4, 21, 3}};
    std::vector<std::string> lines;
    if (kind < 2 || kind > 19 || !texts[kind][0]) return lines;
    // The text the arguments look at lives as long as the lines are made.
    const std::string name = kind == 12 ? std::string(level_name(r.Cel)) : std::string(code_name(spy_table[EN][std::clamp(r.Kem, 0, 12)]));
    const std::vector<TextArg> value = {TextArg(name)};
    for (int i = 0; i < texts[kind][2]; ++i)
        lines.push_back(game_text(texts[kind][0], texts[kind][1] + i, i == 0 ? std::vector<TextArg>{} : value));
    return lines;
}

// Kind 7 has just two titles, by success. For the rest MitSzolBe picks the title, except that 4
// splits into 4 for success and 5 for failure; above 5 the title is empty.
std::string spy_report_title(const KemBeszolasTipus& r, int kind)
{
    if (kind == 7) return game_text(2, 3 + (r.Sikeres ? 1 : 0));
    if (r.MitSzolBe == 4) return spy_result_names[r.Sikeres ? 4 : 5];
    return r.MitSzolBe <= 5 ? spy_result_names[r.MitSzolBe] : "";
}

void follow_spy_agent_head()
{
    SpyScreenState& s = spy_screen;
    const KemTipus* k = shown_agent();
    const int want = k ? s.slot : 0;
    // This runs with each refresh, so the animation file is opened only when the slot differs from
    // the one already playing. Want is 0 when there is no agent, which also counts as a change.
    if (want == s.head_slot) return;
    // The scene's first head comes with the screen's own opening cue.
    if (s.head_slot != -2) play_sound_cue(spy_screen_cues[2], false);
    s.head_slot = want;
    // The previous head is closed first, since the panel plays one animation at a time.
    close_anim();
    open_anim((std::string("anim/fejek/") + spy_head_file(k ? k->sFaj : 0)).c_str(), 1, 0, 25, 0);
}

const char* spy_head_file(int race)
{
    static const char* const files[15] = {"ures.ani",     "human.ani",    "ufo.ani",    "politikus.ani",
                                          "radioaktiv.ani", "brutal.ani", "dyno.ani",   "lamer.ani",
                                          "tremor.ani",   "keresk.ani",   "keresk.ani", "kaloz.ani",
                                          "harrowan.ani", "harrowan.ani", "b5.ani"};
    // Index 0 is the empty head, used for any race outside 1 to 14. Races 9 and 10 share a file,
    // as do 12 and 13.
    return files[race >= 1 && race <= 14 ? race : 0];
}

// Returns how many entries were filled; the rest of the array is left untouched, so callers must
// not read past the count. It is 0 for an empire outside 1 to 8.
int spy_ring_slots(int (&slots)[12])
{
    int n = 0;
    if (EN < 1 || EN > 8) return 0;
    const int count = std::min(spy_slot_count[EN], SPY_SLOTS);
    for (int j = 1; j <= count && n < 12; ++j)
        if (spy_table[EN][j].sStatusz != SPY_FREE) slots[n++] = j;
    return n;
}

bool spy_ring_angle(int slot, float& angle)
{
    int slots[12];
    const int n = spy_ring_slots(slots);
    for (int i = 0; i < n; ++i)
        if (slots[i] == slot) {
            // Agents are spread evenly, but never more than 60 degrees apart: three agents stand
            // at 0, 60 and 120 degrees, twelve are 30 apart. The ring's current turn is added to
            // each.
            angle = float(i) * 6.2831853f / float(std::max(n, 6)) + spy_screen.ring_angle;
            return true;
        }
    return false;
}

void spy_ring_position(float angle, float& x, float& y, float& z)
{
    // On the tipped ring, a little above it.
    const float depth = 120 * std::cos(angle);
    x = 230 * std::sin(angle);
    y = RING_Y - depth * std::sin(RING_TILT) - 24;
    z = RING_Z + depth * std::cos(RING_TILT);
}

float spy_ring_speed_to_front(float angle)
{
    // Behind the ring the square counts as at the edge it is nearer to.
    const float s = std::sin(angle), c = std::cos(angle);
    // An estimate on a 640-wide screen, not a true projection. A square behind the ring gets the
    // full speed of 0.1, however near the middle it would appear.
    const float x = c >= 0 ? 320 + 320 * s : (s >= 0 ? 640.0f : 0.0f);
    if (std::fabs(x - 320) < 4) return 0;
    // The sign is opposite to the side the square is on. At 30 degrees x is 480, which gives
    // -0.05, and the speed shrinks as the square nears the middle.
    return (x > 320 ? -1.0f : 1.0f) * std::fabs(x - 320) / 320 * 0.1f;
}

void load_spy_scene()
{
    SpyScreenState& s = spy_screen;
    start_screen_scene();
    set_model_folder("vector/spy/");
    set_texture_folder("textures/spy/");
    auto place = [](const char* name, float size, BoxHandle& out) {
        // The handle is cleared before loading, so a model that fails to load leaves it unset. The
        // drawing code tests set() before it touches a box.
        out = {};
        if (ModelNode* m = load_model_by_name(name, 0)) add_model_sized(m, scene_layer, size, out);
        if (out.set()) set_box_relative(out, 0);
    };
    place("spybck2.xvb", 1.1f, s.backdrop);
    place("spybck2a.xvb", 0.119f, s.left_frame);
    place("spybck2b.xvb", 0.11f, s.right_frame);
    place("kor.xvb", 0.245f, s.ring_box);
    // Tipped toward the viewer, so that the ring reads as an ellipse.
    if (s.ring_box.set()) set_box_rotation(s.ring_box, RING_TILT, 0, 0);
    // One character for each of the twelve square models, negyzet0.xvb to negyzetb.xvb.
    const char* names = "0123456789ab";
    for (int i = 0; i < 12; ++i) {
        const std::string name = std::string("negyzet") + names[i] + ".xvb";
        place(name.c_str(), 0.03f, s.squares[i]);
        // The inner handles are cleared even when the square is missing, so none from an earlier
        // visit can be used by mistake.
        s.faces[i] = s.statuses[i] = {};
        if (!s.squares[i].set()) continue;
        // Squares start hidden; place_ring shows those that have an agent.
        hide_box(s.squares[i]);
        get_sub_handle(s.squares[i], s.faces[i], 0);
        get_sub_handle(s.squares[i], s.statuses[i], 1);
    }
    for (int r = 0; r < 16; ++r) s.face_pictures[r] = load_texture((std::to_string(r + 1) + "_a.bmp").c_str(), 0, 0);
    // The order must match status_pictures: ready, wounded, missing. The numbers in the file names
    // are not the array's indices.
    const char* status[3] = {"spy_status_0.bmp", "spy_status_2.bmp", "spy_status_3.bmp"};
    for (int i = 0; i < 3; ++i) s.status_pictures[i] = load_texture(status[i], 0, 0);
    for (int f = 0; f < 32; ++f) {
        char name[16];
        std::snprintf(name, sizeof name, "0100%02d.bmp", f);
        s.mission_pictures[f] = load_texture(name, 0, 0);
    }
    add_directional_light(0x9a9a9a, Vector3{0, 0, -10}, scene_layer_handle, s.light);
    // The model and texture folders are shared settings, so they go back to their general values
    // once this screen's files are loaded.
    set_model_folder("vector/");
    set_texture_folder("textures/");
    // The layers call these two functions while the scene is rendered: the panel texts first, then
    // the list's rows over the middle layer.
    build_screen_layers(s.boxes, draw_spy_panels, draw_spy_popups);
    // -2 marks a fresh scene: follow_spy_agent_head then opens a head whatever the slot, and
    // without the selection cue.
    s.head_slot = -2;
}

void release_spy_scene()
{
    close_anim();
    SpyScreenState& s = spy_screen;
    s.head_slot = -2;
    // The light is removed only while the container it belongs to still exists. Clearing the
    // handle afterwards makes a second release skip this step.
    if (s.light.xvbp && container_alive(s.light.xvbp)) remove_light(s.light);
    s.light = {};
    release_screen_layers();
    remove_top_bar();
}

void refresh_spy_screen()
{
    const SpyScreenState& s = spy_screen;
    // The frames of the two side panels slide in from the sides.
    const float k = s.slide / 50;
    if (s.backdrop.set()) {
        set_box_position(s.backdrop, 0, 0, -950);
        set_box_transparency(s.backdrop, std::clamp(1 - 2 * k, 0.0f, 1.0f));
    }
    if (s.left_frame.set()) set_box_position(s.left_frame, -214 - 420 * (1 - k), 107, -655);
    if (s.right_frame.set()) set_box_position(s.right_frame, 229 + 420 * (1 - k), 115, -655);
    place_ring();
    // In this pass the panel functions only queue their boxes. The flag has to be false again
    // before render_3d_scene, whose callbacks run the same functions for the texts.
    boxes_pass = true;
    // Their boxes grow solid as the screen opens (alpha is the transparency, 0 opaque).
    frame(6, 234, 200, 226, 10, 30, 40, int(255 - 200 * k), 60, 140, 190, int(255 - 220 * k));
    // At k = 0 both transparencies are 255, so nothing shows; at k = 1 they are 55 and 35.
    frame(464, 250, 170, 210, 10, 30, 40, int(255 - 200 * k), 60, 140, 190, int(255 - 220 * k));
    draw_spy_panels(0);
    draw_pop_up_list();
    boxes_pass = false;
    draw_status_line();
    render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    // The head comes after the render, so it is drawn on the finished scene; it is switched first
    // so that the update already plays the selected agent's file.
    follow_spy_agent_head();
    update_anim(256, 284);
}
