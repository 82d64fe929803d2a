// Screen 7: the pop-up lists, the reports, the clicks and the 10 ms step of the spy screen.
#include "empirescreens/spy_screen.h"

#include "empirescreens/screen_common.h"

#include "audio/sound.h"
#include "display/blend.h"
#include "colony/colony.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/notices.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "info/tutorial.h"
#include "platform/events.h"
#include "base/file.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "shell/topbar.h"
#include "base/options.h"
#include "base/switches.h"
#include "base/vocab.h"
#include "tutorialguide/tutorial_guide.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <string>

// The state shared by the input, the buttons, the 10 ms step and the hooks. A choice from a list
// changes the mission or a target and sets recompute; run_spy_screen then refreshes days, cost and
// chances, and update_spy_screen_buttons derives from the same fields what can be clicked.
SpyScreenState spy_screen;

namespace {

SoundCue spy_cues[3] = {};

// True for the change to "down" and not while the button is merely held, so an action tied to it
// fires once per click.
bool pressed() { return mouse_button_down && mouse_buttons_changed; }
bool released() { return !mouse_button_down && mouse_buttons_changed; }
bool cheat() { return cheat_mode && !multiplayer_game; }
bool own_service() { return EN >= 1 && EN <= MAX_PLAYER_EMPIRES; }

// Slots count from 1. The slot is checked against both the empire's count and the table size, and
// a null result means there is no such slot, so callers test it before reading.
const KemTipus* agent(int slot)
{
    if (!own_service() || slot < 1 || slot > spy_slot_count[EN] || slot > SPY_SLOTS) return nullptr;
    return &spy_table[EN][slot];
}

// An agent whose sUjonnanJelentkezett is still set does not count as ready, even with the status
// SPY_READY.
bool agent_ready(int slot)
{
    const KemTipus* k = agent(slot);
    return k && k->sStatusz == SPY_READY && k->sUjonnanJelentkezett == 0;
}

// Coming from one of these screens skips the opening animation, and leaving for one of them keeps
// a picture of this screen instead of playing the closing one.
bool returns_over(int screen) { return screen == SCREEN_HELP || screen == SCREEN_MESSAGES || screen == SCREEN_OPTIONS; }

// The report queue has its head at index 0. close_spy_report shifts the entries down, so the same
// pointer then shows the next report: read what is needed before closing.
const KemBeszolasTipus* oldest_report() { return KemHanyBeszolas > 0 ? &spy_reports[0] : nullptr; }

// The screen uses this as its test for missions that need a target empire. The range check makes
// it false for mission 0, when none is chosen.
bool mission_detectable(int m) { return m >= 1 && m <= SPY_MISSIONS && spy_missions[m].mDetectable; }

// Mission 0 and targets of -1 mean "not chosen". A target of 0 is a real choice, the catch-all row
// of the target lists.
void clear_choice()
{
    SpyScreenState& s = spy_screen;
    s.mission = 0;
    s.target_empire = s.target1 = s.target2 = -1;
}

std::string planet_name(int p)
{
    if (p < 1 || p > HanyBolygo || p >= PLANET_TABLE_SIZE) return "";
    // strnlen bounds the read, so a name that fills its whole array without a terminator is still
    // copied correctly.
    return std::string(Bolygok[p].pNev, strnlen(Bolygok[p].pNev, sizeof Bolygok[p].pNev));
}


// The local empire knows the empire t to hold the invention n.
bool known_to_hold(int n, int t)
{
    if (n < 1 || n > INVENTIONS || t < 1 || t > 8 || !own_service()) return false;
    // The table is flat with nine entries per empire, indexed by the knowing empire first: EN 2
    // and t 3 read entry 21.
    return Talalmanyok[n].rKemkedeshezIsmeri[EN * 9 + t] != 0;
}

// Places the list left of the cursor and centred on it vertically, then pushes it back inside the
// 640 by 480 screen. The rows are taken over by the screen state, where list_row_at_mouse and
// choose_from_list find them.
void open_list_at_mouse(SpyList list, std::vector<SpyListRow> rows, int width, int columns)
{
    SpyScreenState& s = spy_screen;
    s.open_list = list;
    s.rows = std::move(rows);
    s.list_columns = columns;
    s.list_width = width;
    // Rounds up so that a remainder still gets its row: 41 rows in 2 columns give 21 per column,
    // 273 units high at 13 a row.
    const int per_column = (int(s.rows.size()) + columns - 1) / std::max(columns, 1);
    const int height = std::max(per_column, 1) * 13;
    int x = mouse_x - columns * width - (list == SPY_LIST_MISSIONS || list == SPY_LIST_EMPIRES ? 4 : 3);
    // The dismissal question is placed by its longest text at 6 units a character: 20 characters
    // with the cursor at 500 give 500 - 120 - 12 = 368.
    if (list == SPY_LIST_DISMISS) {
        size_t longest = 0;
        for (const SpyListRow& r : s.rows) longest = std::max(longest, r.text.size());
        x = mouse_x - 6 * int(longest) - 12;
    }
    int y = mouse_y - height / 2;
    x = std::max(x, 6);
    y = std::max(y, 2);
    // The right and bottom limits come after the left and top ones, so they win when both cannot
    // be met.
    if (x + columns * width > 640) x = 640 - columns * width;
    if (y + height > 478) y = 478 - height;
    s.list_x = x;
    s.list_y = y;
    s.list_hover = -1;
    play_cue(0);
}

// Rows run down a column before going on to the next, so per_column must be computed as in
// open_list_at_mouse. With 40 rows in 2 columns, row 3 of column 1 is index 20 + 3 = 23.
int list_row_at_mouse()
{
    const SpyScreenState& s = spy_screen;
    const int per_column = std::max((int(s.rows.size()) + s.list_columns - 1) / std::max(s.list_columns, 1), 1);
    // This test has to precede the divisions: they truncate toward zero, so a cursor 5 units above
    // the list would otherwise count as row 0.
    if (mouse_x < s.list_x || mouse_y < s.list_y) return -1;
    const int column = (mouse_x - s.list_x) / s.list_width;
    const int row = (mouse_y - s.list_y) / 13;
    if (column >= s.list_columns || row >= per_column) return -1;
    const int index = column * per_column + row;
    // The last column may be partly empty; a cursor over its unused places hits nothing.
    return index < int(s.rows.size()) ? index : -1;
}

void choose_from_list(int index)
{
    SpyScreenState& s = spy_screen;
    // A release outside the list arrives as -1. It leaves the choice as it was, as does a row that
    // is not allowed, and run_list_zone closes the list all the same.
    if (index < 0 || index >= int(s.rows.size()) || !s.rows[size_t(index)].allowed) return;
    const int value = s.rows[size_t(index)].value;
    switch (s.open_list) {
    case SPY_LIST_MISSIONS: {
        // The row's allowed flag dates from the moment the list opened, so the money is tested
        // again at the release. With too little, a message appears and the former mission stays
        // chosen.
        const int cost = spy_mission_cost(EN, value, 1);
        if (available_money(EN, 0) < cost) {
            set_scroll_message(get_text(7, 2, 1).c_str());
            return;
        }
        s.mission = value;
        // Targets belong to the mission they were picked for and are dropped with it. Training has
        // no empire to pick and keeps its level in target1, so it starts at level 1.
        s.target_empire = s.target1 = s.target2 = -1;
        if (value == SPY_MISSION_TRAINING) s.target1 = 1;
        s.recompute = true;
        break;
    }
    case SPY_LIST_EMPIRES:
        s.target_empire = value;
        // The planet was picked among the former empire's, so it cannot stand for the new one.
        if (s.mission >= 1 && spy_missions[s.mission].mTargetKind == SPY_TARGET_PLANET) s.target1 = -1;
        s.recompute = true;
        break;
    case SPY_LIST_TARGET1:
        s.target1 = value;
        s.recompute = true;
        break;
    case SPY_LIST_TARGET2:
        s.target2 = value;
        s.recompute = true;
        break;
    case SPY_LIST_DISMISS:
        // Row 1 is the confirmation. The question in row 0 and the blank row 2 are not allowed and
        // have already returned above.
        if (index == 1) Multi_Send(CMD_SPY_DISMISS, EN, {cmd_field(int32_t(s.slot))});
        break;
    default: break;
    }
}

// Press on the zone opens the list, the button held hovers, the release chooses.
void run_list_zone(SpyList list)
{
    // Called on each pass in which this zone is the clicked one: the pass with the press fills the
    // list, later ones follow the cursor, and the one with the release chooses and closes.
    SpyScreenState& s = spy_screen;
    if (pressed()) {
        switch (list) {
        case SPY_LIST_MISSIONS: open_list_at_mouse(list, spy_mission_rows(s.slot), 136, 1); break;
        case SPY_LIST_EMPIRES: open_list_at_mouse(list, spy_empire_rows(), 148, 1); break;
        case SPY_LIST_TARGET1:
        case SPY_LIST_TARGET2: {
            // The first target's kind depends on the chosen mission, while the second list offers
            // buildings whatever the mission.
            const int kind = list == SPY_LIST_TARGET2 ? SPY_TARGET_BUILDING : spy_missions[s.mission].mTargetKind;
            // At most 32 rows go in a column, so 33 rows give (33 + 31) / 32 = 2 columns. The
            // count comes from a second call because rows is moved in the same argument list,
            // where the order of evaluation is not fixed.
            std::vector<SpyListRow> rows = spy_target_rows(kind, s.target_empire);
            open_list_at_mouse(list, std::move(rows), 114,
                               std::max(1, (int(spy_target_rows(kind, s.target_empire).size()) + 31) / 32));
            break;
        }
        case SPY_LIST_DISMISS: {
            // Only the middle row can be chosen. Its built-in "-Yes" gives way to the vocabulary's
            // text when there is one.
            std::vector<SpyListRow> rows = {
                {fire_spy_question[0], 0, false, 2}, {"-Yes", 1, true, 1}, {"", 2, false, 1}};
            if (!fire_spy_question[1].empty()) rows[1].text = fire_spy_question[1];
            open_list_at_mouse(list, std::move(rows), 6 * 40, 1);
            break;
        }
        default: break;
        }
        // run_spy_screen dispatches on the clicked zone, so the zone is held from press to release
        // even though the cursor moves off it onto the list.
        keep_zone = 1;
    }
    // Without this, a release on a zone whose own list is not open would choose from another list
    // or from none.
    if (s.open_list != list) return;
    s.list_hover = list_row_at_mouse();
    if (released()) {
        // The choice has to come before the clearing, since choose_from_list reads both open_list
        // and rows.
        choose_from_list(s.list_hover);
        s.open_list = SPY_LIST_NONE;
        s.rows.clear();
        keep_zone = 0;
    }
}

void send_mission()
{
    SpyScreenState& s = spy_screen;
    if (s.mission == 2 && s.target_empire == 7) signal_tutorial_event(15);
    if (s.mission == SPY_MISSION_COUNTER) signal_tutorial_event(16);
    // The command carries 0 for a target that was not chosen, the same value the catch-all row
    // has; -1 stays inside the screen.
    const int32_t fields[6] = {
        s.slot, s.mission, std::max(s.target_empire, 0), std::max(s.target1, 0), std::max(s.target2, 0), s.days};
    Multi_Send(CMD_SPY_MISSION, EN,
               {cmd_field(fields[0]), cmd_field(fields[1]), cmd_field(fields[2]), cmd_field(fields[3]),
                cmd_field(fields[4]), cmd_field(fields[5])});
    // Stays set until spy_mission_started_hook clears it. Meanwhile animate_spy_screen does not
    // bring mission mode back, although the agent may still count as ready.
    s.mission_pending = true;
    s.mission_mode = false;
    clear_choice();
    // Reports that came in while a mission was being composed had to wait; with the choice cleared
    // the oldest can be shown.
    pop_next_spy_report();
}

// Sends the shown report's mission again with the same targets, at today's price. The mission
// number is used as an index without a check here: the button is enabled on the word of
// spy_repeat_possible, which has tested its range.
void repeat_mission()
{
    const KemBeszolasTipus* r = oldest_report();
    if (!r) return;
    const int m = r->Kuldetes;
    // A training report keeps the level in Cel; for other missions Cel is the target and no level
    // applies.
    const int level = m == SPY_MISSION_TRAINING ? r->Cel : 0;
    const int cost = spy_mission_cost(EN, m, level);
    if (available_money(EN, 0) >= cost) {
        const int days = m == SPY_MISSION_TRAINING ? (level >= 1 && level <= 5 ? spy_training_days[level] : 0)
                                                   : spy_missions[m].mDays;
        const int32_t fields[6] = {spy_screen.slot, m, r->CelBirodalom, r->Cel, r->Cel2, days};
        Multi_Send(CMD_SPY_MISSION, EN,
                   {cmd_field(fields[0]), cmd_field(fields[1]), cmd_field(fields[2]), cmd_field(fields[3]),
                    cmd_field(fields[4]), cmd_field(fields[5])});
        spy_screen.mission_pending = true;
    } else {
        set_scroll_message(get_text(7, 2, 2).c_str());
    }
    // The report is closed whether or not the money sufficed. It comes last because closing shifts
    // the queue under r and can change the slot.
    close_spy_report();
}

void enter_spy_screen()
{
    SpyScreenState& s = spy_screen;
    const int previous = previous_screen;
    for (int i = 1; i <= 5; ++i) {
        (void)get_text(7, 6, i); // level names of training: the target lists take them as they draw
    }
    static const char* const files[3] = {"screens/spy/screen08.wav", "screens/spy/scrn08ki.wav",
                                         "screens/spy/screen21.wav"};
    set_up_screen_cues(spy_cues, files, 3);
    // The mission sent last may not have started yet when the player comes back, so this flag
    // survives the reset of the state.
    const bool pending = s.mission_pending;
    s = SpyScreenState{};
    s.mission_pending = pending;
    // The slot must be set before the report is fetched, since pop_next_spy_report saves it as the
    // one to return to.
    s.slot = s.remembered_slot = 1;
    s.mission_mode = true;
    pop_next_spy_report();
    // Without the animation the screen begins in its final position: slide at its full 50, ring at
    // rest, open at once.
    s.animate = screen_transitions_enabled && !returns_over(previous);
    s.slide = s.animate ? 0.0f : 50.0f;
    s.ring_angle = s.animate ? 1.255f : 0.0f;
    s.opening = s.animate;
    s.open = !s.animate;
    load_spy_scene();
    play_sound_cue(spy_cues[0], false);
    open_tutorial_guide(false);
}

void define_spy_screen_hot_zones()
{
    mouse_zone_count = SPY_ZONE_COUNT;
    clear_mouse_zones(1, SPY_ZONE_COUNT);
    // Dismiss, recall, clear and repeat share one rectangle, as do send and close, and the fate
    // buttons share places with the hiring ones. update_spy_screen_buttons must therefore never
    // enable two that overlap.
    define_rect_zones({{SPY_ZONE_DISMISS, 475, 424, 60, 25, 3},
                       {SPY_ZONE_RECALL, 475, 424, 60, 25, 4},
                       {SPY_ZONE_SEND, 565, 424, 60, 25, 5},
                       {SPY_ZONE_CLEAR, 475, 424, 60, 25, 6},
                       {SPY_ZONE_MISSIONS, 470, 269, 170, 16, 7},
                       {SPY_ZONE_EMPIRES, 470, 303, 170, 16, 8},
                       {SPY_ZONE_TARGET1, 522, 320, 118, 16, 9},
                       {SPY_ZONE_TARGET2, 522, 337, 118, 16, 10},
                       {SPY_ZONE_CLOSE, 565, 424, 60, 25, 15},
                       {SPY_ZONE_REPEAT, 475, 424, 60, 25, 20}},
                      7);
    for (int i = 0; i < 4; ++i) {
        define_mouse_zone(SPY_ZONE_FATE1 + i, 0, 475, 298 + 34 * i, 150, 25, zone_tooltip_text(7, 1, 11 + i).c_str(), 1,
                          1);
        define_mouse_zone(SPY_ZONE_POINT1 + i, 0, 112, 322 + 16 * i, 24, 10, zone_tooltip_text(7, 1, 16).c_str(), 1, 1);
        define_mouse_zone(SPY_ZONE_SKILL1 + i, 0, 12, 320 + 16 * i, 86, 15, zone_tooltip_text(7, 1, 21 + i).c_str(), 0,
                          1);
    }
    for (int i = 0; i < 3; ++i)
        define_mouse_zone(SPY_ZONE_HIRE + i, 0, 475, 298 + 34 * i, 150, 25, zone_tooltip_text(7, 1, 17 + i).c_str(), 1,
                          1);
    // Nothing can be clicked until update_spy_screen_buttons has judged the state.
    disable_mouse_zones(1, SPY_ZONE_COUNT);
}

void leave_spy_screen()
{
    SpyScreenState& s = spy_screen;
    // current_screen already names the screen being entered, which decides between keeping a
    // picture and playing the closing animation.
    const int next = current_screen;
    // The demonstration's guide shrinks away first.
    close_tutorial_guide(SCREEN_SPY);
    if (returns_over(next)) {
        // The backdrop of the next screen, without the top bar: that screen draws its own.
        top_bar_snapshot = 1;
        refresh_spy_screen();
        create_work_surface(2);
        top_bar_snapshot = 0;
    } else if (screen_transitions_enabled) {
        play_sound_cue(spy_cues[1], false);
        // animate_spy_screen lowers slide only while this is set. From 50 at 0.6 a step it reaches
        // 0 after 84 steps, which ends the loop below.
        s.closing = true;
        draw_closing_frames(SCREEN_SPY, [] { return spy_screen.slide <= 0; });
    }
    // The scene is released last because both the picture and the closing frames are still drawn
    // from it.
    release_spy_scene();
    release_screen_cues(spy_cues, 3);
    s.open = s.closing = false;
}

std::string planet_text(int p)
{
    return p >= 1 && p <= HanyBolygo ? std::string(Bolygok[p].pNev, strnlen(Bolygok[p].pNev, sizeof Bolygok[p].pNev))
                                     : "";
}

std::string invention_text(int n)
{
    return n >= 1 && n <= INVENTIONS ? std::string(Talalmanyok[n].name, strnlen(Talalmanyok[n].name, 20)) : "";
}

// Fighters stationed on a planet: its units whose design (in its owner's table) is a fighter.
int64_t fighters_on_planet(int p)
{
    if (p < 1 || p > HanyBolygo) return 0;
    const int owner = Bolygok[p].pTulaj;
    int64_t n = 0;
    for (int u = 1; u <= TankokCount; ++u) {
        const UnitEntry& e = Tankok[u];
        // A unit on a planet has the planet's number negated in place, so planet 12 matches -12.
        // design_in_table has to pass before kTerv may index the owner's designs.
        if (e.place != -p || !design_in_table(owner, e.kTerv)) continue;
        if (Tervek[owner][e.kTerv].tVadasz) n += e.count;
    }
    return n;
}

} // namespace

// Turns a mission's outcome into text lines, chosen by mission number. Most failures give no line
// here; a special code in BeszolasParam5 or a failed mission 11 does.
std::vector<std::string> spy_report_result_lines(const KemBeszolasTipus& r)
{
    std::vector<std::string> out;
    auto line = [&](int section, int entry, const std::vector<TextArg>& values = {}) {
        out.push_back(format_game_text(get_text(7, section, entry), values));
    };
    auto two = [&](int section, int entry) {
        line(section, entry);
        line(section, entry + 1);
    };
    // Where 999 has its own text it is tested before Sikeres, so that text appears whatever the
    // success flag says.
    const int code = r.BeszolasParam5;
    const int p1 = r.BeszolasParam1, p2 = r.BeszolasParam2;
    switch (r.Kuldetes) {
    case 1:
        if (r.Sikeres) line(2, 11);
        break;
    case 2:
        if (!r.Sikeres) break;
        line(2, 12, {p1});
        line(2, 13, {p2});
        line(2, 14, {r.BeszolasParam3});
        line(2, 15, {r.BeszolasParam4});
        break;
    case 3:
        if (code == 999) {
            two(2, 22);
        } else if (r.Sikeres && r.Cel > 0 && r.Cel <= HanyBolygo) {
            // With a definite planet the lines show its state at the time of the call, not figures
            // stored in the report. Without one, the report's own two planet numbers are named, 0
            // meaning none.
            const BolygoTipus& planet = Bolygok[r.Cel];
            line(2, 18, {planet_text(r.Cel)});
            line(2, 19, {planet.pLakossag});
            // Each hundred is one level: 730 gives name 7, and the clamp keeps 1000 and above at
            // name 9.
            line(2, 20, {morale_level_names[std::clamp(planet.pHangulat / 100, 0, 9)]});
            line(2, 21, {fighters_on_planet(r.Cel)});
        } else if (r.Sikeres) {
            if (p1) line(2, 16, {planet_text(p1)});
            if (p2) line(2, 17, {planet_text(p2)});
        }
        break;
    case 4:
        if (code == 999) {
            two(2, 25);
        } else if (r.Sikeres) {
            for (int n : {p1, p2, r.BeszolasParam3})
                if (n) line(2, 24, {invention_text(n)});
        }
        break;
    case 5:
        if (r.Sikeres) line(2, 27, {p1});
        break;
    case 6:
        if (code == 999) two(3, 1);
        else if (r.Sikeres) two(2, 28);
        break;
    case 7:
        if (code == 999) two(3, 4);
        else if (r.Sikeres) line(3, 3);
        break;
    case 8:
        if (code == 999) two(3, 7);
        else if (r.Sikeres) line(3, 6, {invention_text(r.Cel)});
        break;
    case 9:
        if (code == 999) two(3, 10);
        else if (r.Sikeres) line(3, 9, {planet_event_names[std::clamp(p2, 0, 4)]});
        break;
    case 10:
        if (code == 998 || code == 999) {
            two(3, code == 998 ? 12 : 14);
        } else if (r.Sikeres) {
            line(3, 23, {p1 >= 0 && p1 <= 20 ? level_names[p1] : ""});
        }
        break;
    case 11:
        if (r.Sikeres) {
            line(3, 24);
            line(3, 25, {family_member_names[std::clamp(p1, 0, 5)]});
        } else {
            two(3, 16);
        }
        break;
    case 12:
        if (r.Sikeres) two(3, 18);
        break;
    default: break;
    }
    return out;
}

// Missions above the agent's rank are left out, while those too dear are listed but cannot be
// chosen. The price is for level 1, as in choose_from_list. Without an agent the list is empty.
std::vector<SpyListRow> spy_mission_rows(int slot)
{
    std::vector<SpyListRow> rows;
    const KemTipus* k = agent(slot);
    if (!k) return rows;
    for (int m = 1; m <= SPY_MISSIONS; ++m) {
        if (!spy_missions[m].mEnabled) continue;
        // A negative only_spy_mission sets no limit.
        if (only_spy_mission >= 0 && m != only_spy_mission) continue; // the tutorial's lesson
        if (spy_missions[m].mLevel > k->sRang && !cheat()) continue;
        const int cost = spy_mission_cost(EN, m, 1);
        rows.push_back({spy_mission_names[m], m, available_money(EN, 0) >= cost, 0});
    }
    return rows;
}

std::vector<SpyListRow> spy_empire_rows()
{
    std::vector<SpyListRow> rows;
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
        if (e == EN || !BirodalomEl[e]) continue;
        // Empires not yet met are hidden unless cheating; the player's own and the dead ones were
        // skipped before.
        if (!cheat() && !(own_service() && BirodalomIsmeri[EN][e])) continue;
        const bool race5 = PlayerFaj[e] == 5;
        rows.push_back({empire_names[e], e, !race5, race5 ? 1 : 0});
    }
    // An explaining row that cannot be chosen keeps the list from opening empty.
    if (rows.empty()) rows.push_back({get_text(7, 5, 20), -1, false, 1});
    return rows;
}

std::vector<SpyListRow> spy_target_rows(int kind, int t)
{
    std::vector<SpyListRow> rows;
    const bool all = cheat();
    // Value 0 leaves the exact target open. It comes first in four of the five kinds, so those
    // lists have a row to choose even when nothing is known about the empire.
    auto catch_all = [&] { rows.push_back({get_text(7, 5, 7), 0, true, 0}); };
    switch (kind) {
    case SPY_TARGET_PLANET:
        catch_all();
        // A planet is offered if the target empire owns it now and the local empire has explored
        // it, or when cheating.
        for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p)
            if (t >= 1 && Bolygok[p].pTulaj == t && (all || (own_service() && Bolygok[p].pFelderites[EN] > 0)))
                rows.push_back({planet_name(p), p, true, 0});
        break;
    case SPY_TARGET_BUILDING:
        catch_all();
        for (int n = 81; n <= 144; ++n)
            if (all || known_to_hold(n, t)) rows.push_back({invention_name(n), n, true, 0});
        break;
    case SPY_TARGET_SHIP:
        catch_all();
        for (int n = 1; n <= 16; ++n)
            if (all || known_to_hold(n, t)) rows.push_back({invention_name(n), n, true, 0});
        break;
    case SPY_TARGET_INVENTION:
        catch_all();
        // Inventions the local empire has already developed are left out, also when cheating.
        for (int n = 1; n <= INVENTIONS; ++n)
            if ((all || known_to_hold(n, t)) &&
                (!own_service() || Talalmanyok[n].rProjectAllapot[EN] != STATE_DEVELOPED))
                rows.push_back({invention_name(n), n, true, 0});
        break;
    case SPY_TARGET_LEVEL:
        // The row's value is the level and ends up in target1. Each level is priced by itself, so
        // the lower ones may be allowed while the higher are not.
        for (int level = 1; level <= 5; ++level)
            rows.push_back({get_text(7, 6, level), level,
                            available_money(EN, 0) >= spy_mission_cost(EN, SPY_MISSION_TRAINING, level), 0});
        break;
    default: break;
    }
    return rows;
}

bool spy_hire_possible(int slot)
{
    if (!own_service()) return false;
    const int cost = spy_hire_cost(EN, slot);
    // A cost of 0 passes even when the treasury is below zero, but a free place is still needed.
    if ((cost == 0 || available_money(EN, 0) >= cost) && hired_spy_count[EN] < spy_capacity[EN]) return true;
    // Outside multiplayer, dkem at 3 lifts both the money and the capacity condition.
    return !multiplayer_game && dkem == 3;
}

// Money is not tested here: repeat_mission does that and shows a message. These checks ask whether
// the old order still makes sense in the present state of the game.
bool spy_repeat_possible()
{
    const KemBeszolasTipus* r = oldest_report();
    const SpyScreenState& s = spy_screen;
    if (!r || r->MiTortent != 1 || r->MitSzolBe != 4 || r->Kem != s.slot || !agent_ready(s.slot)) return false;
    const int t = r->CelBirodalom, m = r->Kuldetes;
    if (m < 1 || m > SPY_MISSIONS || !spy_missions[m].mEnabled) return false;
    // Target empire 0 means the mission had none and passes; any other must still be alive.
    if (t != 0 && (t < 1 || t > MAX_EMPIRES || !BirodalomEl[t])) return false;
    // The planet may have changed hands since the mission; Cel 0 names no planet and passes.
    if (spy_missions[m].mTargetKind == SPY_TARGET_PLANET && r->Cel > 0 &&
        (r->Cel > HanyBolygo || Bolygok[r->Cel].pTulaj != t))
        return false;
    // Succeeding on one named invention rules out a repeat, but with Cel 0 the mission can be sent
    // again.
    if (spy_missions[m].mTargetKind == SPY_TARGET_INVENTION && r->Sikeres && r->Cel > 0) return false;
    return r->BeszolasParam5 != 999 && r->BeszolasParam5 != 997;
}

// Puts the oldest report on show and leaves it in the queue; close_spy_report removes it. The view
// turns to the report's agent, and the slot shown before is kept for the return.
void pop_next_spy_report()
{
    SpyScreenState& s = spy_screen;
    const KemBeszolasTipus* r = oldest_report();
    if (!r) return;
    s.report = r->MiTortent;
    if (r->Kem >= 1 && r->Kem <= SPY_SLOTS) {
        s.remembered_slot = s.slot;
        s.slot = r->Kem;
    }
}

void close_spy_report()
{
    SpyScreenState& s = spy_screen;
    if (KemHanyBeszolas > 0) {
        // Moves each report down one place: of three, entries 1 and 2 become 0 and 1, and the
        // count falls to 2.
        for (int i = 1; i < KemHanyBeszolas; ++i) spy_reports[i - 1] = spy_reports[i];
        --KemHanyBeszolas;
    }
    s.report = 0;
    // The next report follows at once unless a list is open or a mission is being composed; then
    // the former slot comes back and run_spy_screen shows the report later.
    if (KemHanyBeszolas > 0 && s.open_list == SPY_LIST_NONE && s.mission == 0)
        pop_next_spy_report();
    else
        s.slot = s.remembered_slot;
}

// The decision is 1 to 4, in the order of the buttons. The report is not closed here, because
// spy_fate_decided replaces it with the outcome.
void send_spy_fate(int decision)
{
    const KemBeszolasTipus* r = oldest_report();
    if (!r || decision < 1 || decision > 4) return;
    const int32_t fields[3] = {decision, r->CelBirodalom, r->Cel};
    Multi_Send(CMD_SPY_FATE, EN, {cmd_field(fields[0]), cmd_field(fields[1]), cmd_field(fields[2])});
}

void spy_fate_decided(int result_code)
{
    // The report stays up with the outcome until it is closed.
    if (spy_screen.report == 3) spy_screen.report = result_code;
}

void recompute_spy_mission()
{
    SpyScreenState& s = spy_screen;
    // Cleared before the early return too: an incomplete choice is not retried on each pass, since
    // picking the missing target sets the flag again.
    s.recompute = false;
    const int m = s.mission;
    if (m < 1 || m > SPY_MISSIONS || (mission_detectable(m) && s.target_empire < 1)) return;
    const SpyMissionType& mt = spy_missions[m];
    // Matters for training, where target1 is the level: the clamp keeps the index of
    // spy_training_days within 1 to 5, and an unset -1 counts as level 1.
    const int level = std::clamp(s.target1, 1, 5);
    s.days = m == SPY_MISSION_TRAINING ? spy_training_days[level] : mt.mDays;
    s.cost = spy_mission_cost(EN, m, level);
    const int t = std::max(s.target_empire, 0);
    s.escape = spy_escape_estimate(EN, s.slot, m, t, 1000, s.estimate_generator);
    s.success = spy_mission_success_chance(EN, s.slot, m, t);
}

void keep_spy_slot_occupied()
{
    SpyScreenState& s = spy_screen;
    if (!own_service()) return;
    const int count = spy_slot_count[EN];
    // The inner max keeps the upper bound at 1 or more; with a count of 0 std::clamp would get
    // bounds in the wrong order, which is undefined.
    s.slot = std::clamp(s.slot, 1, std::max(count, 1));
    // Looks upward first, then back down. With 4 slots of which 3 and 4 are free, slot 3 goes up
    // to 4 and then down to 2. If all are free it ends at 1.
    int k = s.slot;
    while (k < count && spy_table[EN][k].sStatusz == SPY_FREE) ++k;
    while (k > 1 && spy_table[EN][k].sStatusz == SPY_FREE) --k;
    s.slot = k;
}

void update_spy_screen_buttons()
{
    SpyScreenState& s = spy_screen;
    // Everything goes off first, so a button that no longer applies cannot stay on from an earlier
    // state.
    disable_mouse_zones(1, 13);
    disable_mouse_zones(25, 29);
    for (int z = 14; z <= SPY_ZONE_COUNT; ++z) disable_mouse_zone(z);
    if (!s.open || s.closing) return;
    const KemTipus* k = agent(s.slot);
    const int status = k ? k->sStatusz : 0;
    // A report takes over the panel: while one is shown, the mission and target buttons remain
    // off.
    if (s.report != 0) {
        if (s.report == 3)
            for (int i = 0; i < 4; ++i) enable_mouse_zone(SPY_ZONE_FATE1 + i);
        else if (s.report == 2) {
            set_mouse_zone_enabled(SPY_ZONE_HIRE, spy_hire_possible(s.slot));
            enable_mouse_zone(SPY_ZONE_HIRE + 1);
            enable_mouse_zone(SPY_ZONE_HIRE + 2);
        } else {
            enable_mouse_zone(SPY_ZONE_CLOSE);
            set_mouse_zone_enabled(SPY_ZONE_REPEAT, s.report == 1 && spy_repeat_possible());
        }
    } else {
        const bool chosen = s.mission != 0;
        set_mouse_zone_enabled(SPY_ZONE_DISMISS,
                               s.mission_mode && !chosen && (status == SPY_READY || status == SPY_WOUNDED));
        set_mouse_zone_enabled(SPY_ZONE_RECALL, !s.mission_mode && status == SPY_ON_MISSION);
        // The empire condition matches the one in recompute_spy_mission, so a mission still
        // lacking its empire, whose cost has not been computed, cannot be sent.
        set_mouse_zone_enabled(SPY_ZONE_SEND, chosen && (s.target_empire >= 1 || !mission_detectable(s.mission)) &&
                                                  available_money(EN, 0) >= s.cost);
        set_mouse_zone_enabled(SPY_ZONE_CLEAR, s.mission_mode && chosen);
        set_mouse_zone_enabled(SPY_ZONE_MISSIONS, s.mission_mode);
        set_mouse_zone_enabled(SPY_ZONE_EMPIRES, s.mission_mode && mission_detectable(s.mission));
        // The first target depends on the empire, except for training, whose levels need none.
        const bool kind1 = chosen && spy_missions[s.mission].mTargetKind != 0;
        set_mouse_zone_enabled(SPY_ZONE_TARGET1,
                               s.mission_mode && kind1 && (s.target_empire >= 1 || s.mission == SPY_MISSION_TRAINING));
        set_mouse_zone_enabled(SPY_ZONE_TARGET2, s.mission_mode && chosen &&
                                                     spy_missions[s.mission].mTarget2Kind != 0 && s.target_empire >= 1);
        if (k && status >= 1 && status <= 3 && k->sSzetoszthato > 0)
            for (int i = 0; i < 4; ++i) enable_mouse_zone(SPY_ZONE_POINT1 + i);
    }
    // The skill zones work for any existing agent, also under a report.
    if (k) enable_mouse_zones(SPY_ZONE_SKILL1, SPY_ZONE_SKILL1 + 3);
}

// Handles the clicked zone, then brings the state into line. The five list zones run on each pass
// because they need the hover and the release; the other buttons act on the press alone.
void run_spy_screen()
{
    SpyScreenState& s = spy_screen;
    const int z = clicked_local_zone;
    switch (z) {
    case SPY_ZONE_DISMISS: run_list_zone(SPY_LIST_DISMISS); break;
    case SPY_ZONE_MISSIONS: run_list_zone(SPY_LIST_MISSIONS); break;
    case SPY_ZONE_EMPIRES: run_list_zone(SPY_LIST_EMPIRES); break;
    case SPY_ZONE_TARGET1: run_list_zone(SPY_LIST_TARGET1); break;
    case SPY_ZONE_TARGET2: run_list_zone(SPY_LIST_TARGET2); break;
    default:
        if (!pressed()) break;
        if (z == SPY_ZONE_RECALL) {
            play_cue(0);
            Multi_Send(CMD_SPY_RECALL, EN, {cmd_field(int32_t(s.slot))});
        } else if (z == SPY_ZONE_SEND) {
            play_cue(0);
            send_mission();
        } else if (z == SPY_ZONE_CLEAR) {
            play_cue(0);
            clear_choice();
        } else if (z >= SPY_ZONE_FATE1 && z < SPY_ZONE_FATE1 + 4 && s.report == 3) {
            play_cue(0);
            send_spy_fate(z - SPY_ZONE_FATE1 + 1);
        } else if (z == SPY_ZONE_CLOSE) {
            play_cue(0);
            close_spy_report();
        } else if (z >= SPY_ZONE_POINT1 && z < SPY_ZONE_POINT1 + 4) {
            play_cue(0);
            const int32_t fields[2] = {s.slot, z - SPY_ZONE_POINT1 + 1};
            Multi_Send(CMD_SPY_POINT, EN, {cmd_field(fields[0]), cmd_field(fields[1])});
        } else if (z >= SPY_ZONE_HIRE && z < SPY_ZONE_HIRE + 3 && s.report == 2) {
            play_cue(0);
            // The applicant's slot is taken from the report before close_spy_report moves the
            // queue on.
            const KemBeszolasTipus* r = oldest_report();
            const int32_t fields[2] = {z - SPY_ZONE_HIRE + 1, r ? r->Kem : s.slot};
            Multi_Send(CMD_SPY_APPLICANT, EN, {cmd_field(fields[0]), cmd_field(fields[1])});
            close_spy_report();
        } else if (z == SPY_ZONE_REPEAT) {
            play_cue(0);
            repeat_mission();
        }
        break;
    }
    // The slot is settled first, since the lines below judge the agent in it.
    keep_spy_slot_occupied();
    if (!agent_ready(s.slot)) s.mission_mode = false;
    if (s.recompute && s.mission != 0) recompute_spy_mission();
    // A report that arrives while a mission is being composed or a list is open waits until both
    // are finished with.
    if (s.mission == 0 && s.report == 0 && s.open_list == SPY_LIST_NONE && KemHanyBeszolas > 0) pop_next_spy_report();
}

void animate_spy_screen()
{
    SpyScreenState& s = spy_screen;
    if (current_screen == SCREEN_SPY) {
        if (s.opening && !s.closing) {
            // One third a step opens the screen in about 150 steps, 1.5 seconds at 10 ms; the
            // buttons work once open is set.
            s.slide = std::min(s.slide + 1.0f / 3, 50.0f);
            if (s.slide >= 50) s.opening = false, s.open = true;
        }
        if (s.closing) s.slide = std::max(s.slide - 0.6f, 0.0f);
        s.fade = s.open ? std::min(s.fade + 1, 100.0f) : std::max(s.fade - 1, 0.0f);
        s.mission_frame += 0.144f;
        if (s.mission_frame >= 32) s.mission_frame -= 32;
        const bool idle = s.report == 0 && s.open_list == SPY_LIST_NONE && s.mission == 0;
        float selected = 0;
        float to_front = 0;
        if (spy_ring_angle(s.slot, selected)) to_front = spy_ring_speed_to_front(selected);
        // At the screen's side edges the cursor spins the ring, which takes precedence over
        // turning the selected agent to the front. With neither, the speed dies away by 8 percent
        // a step.
        if (idle && mouse_y > 50 && mouse_y < 240 && (mouse_x < 5 || mouse_x > 635))
            s.ring_speed = std::clamp(s.ring_speed + (mouse_x < 5 ? -0.006f : 0.006f), -0.1f, 0.1f);
        else if (to_front != 0)
            s.ring_speed = to_front;
        else
            s.ring_speed *= 0.92f;
        s.ring_angle += s.ring_speed / 5;
    }
    // From here on the step also runs while another screen is current, so the choice keeps up with
    // changes in the game.
    keep_spy_slot_occupied();
    // Mission mode returns by itself only when no report is shown or waiting and no sent mission
    // is still to start.
    if (agent_ready(s.slot) && s.report == 0 && KemHanyBeszolas == 0 && !s.mission_pending)
        s.mission_mode = true;
    else if (!agent_ready(s.slot))
        s.mission_mode = false;
    // The chosen empire may die, or the chosen planet change owner, while the mission is being
    // composed; the stale target is dropped before it can be sent.
    if (s.target_empire >= 1 && !BirodalomEl[s.target_empire]) s.target_empire = -1;
    if (s.mission >= 1 && spy_missions[s.mission].mTargetKind == SPY_TARGET_PLANET && s.target1 > 0 &&
        (s.target1 > HanyBolygo || Bolygok[s.target1].pTulaj != s.target_empire))
        s.target1 = -1;
}

// Left goes to higher slot numbers, right to lower, skipping free slots; at the end of the row the
// slot stays. Keys are ignored under a report, because the slot then belongs to its agent.
void handle_spy_screen_key(int code, int, bool down)
{
    SpyScreenState& s = spy_screen;
    if (!down || current_screen != SCREEN_SPY || s.report != 0 || !own_service()) return;
    const int step = code == platform::VK_LEFT ? 1 : code == platform::VK_RIGHT ? -1 : 0;
    if (step == 0) return;
    for (int k = s.slot + step; k >= 1 && k <= spy_slot_count[EN]; k += step)
        if (spy_table[EN][k].sStatusz != SPY_FREE) {
            s.slot = k;
            break;
        }
}

// Connects the screen to the game: the hooks bring back a fate's outcome and the start of a sent
// mission. Without the second, mission_pending would stay set and mission mode would not return.
void register_spy_screen()
{
    spy_fate_result_hook = spy_fate_decided;
    spy_mission_started_hook = [] { spy_screen.mission_pending = false; };
    register_screen(SCREEN_SPY, {.enter_load = enter_spy_screen,
                                 .enter_zones = define_spy_screen_hot_zones,
                                 .enter_update = update_spy_screen_buttons,
                                 .run = run_spy_screen,
                                 .leave = leave_spy_screen,
                                 .render = refresh_spy_screen,
                                 .key = handle_spy_screen_key});
}
