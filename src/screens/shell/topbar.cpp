// Top bar: the global zones 1 to 9, the strip's drawing (speed buttons, money, date, the
// screen and research lists), the status line, the rule for leaving the current screen, and
// the date advance.
#include "shell/topbar.h"

#include "researchscreen/research_screen.h"
#include "display/grafika.h"
#include "engine3d/screen_layers.h"
#include "empire/mi.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "groundbattle/grwar.h"
#include "info/tutorial.h"
#include "net/multipl.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/messageline.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "base/strtab.h"
#include "base/vocab.h"
#include "starmap/starmap.h"
#include "story/story.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

// Runs the strip along the top of the screen, from mouse zones to drawing. define_top_bar_zones
// registers the zones, update_top_bar_buttons switches on those usable now, and track_top_bar_list
// follows a press on zones 6 to 8, opening a list while the button is held and acting on release
// by requesting a screen or sending a research command. The drawing, split between two box
// callbacks and draw_status_line, takes list position and highlighted entry from what the tracking
// stored, so tracking has to place a list before it is drawn. top_bar_may_switch is the shared
// rule for whether the current screen may be left.
uint8_t screen_list_open = 0;
uint8_t research_list_open = 0;
uint8_t message_log_open = 0;
// Shared by the screen list and the research list: whichever is being followed writes its position
// here, and drawing and hit tests read it back.
TopBarList top_bar_list;
// A screen number while the screen list is open, an invention number while the research list is;
// -1 means nothing under the mouse.
int top_bar_highlight = -1;
BoxHandle top_bar_button_box;
BoxHandle top_bar_display_box;
// This flag hides the whole strip. The partial one leaves the scrolling line and open lists but
// drops buttons, money, date and the status line's frames.
uint8_t top_bar_snapshot = 0;
uint8_t top_bar_snapshot_partial = 0;

// Indexed by screen number, not by row, so the blank entries 11 and 12 must stay for 13 to find
// its label.
const char* const screen_list_labels[14] = {"",    "F1-", "F2-", "F3-", "F4-", "F5-", "F6-",
                                            "F7-", "F8-", "F9-", "F10", "   ", "   ", "o -"};

// Up to two image slots per screen number, with 0 for none: screen 3 uses slot 17 and screen 5
// slot 19.
const int screen_pictures[17][2] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 17}, {0, 0}, {0, 19}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {0, 0}, {0, 0}, {0, 0},  {0, 0}, {0, 0},  {0, 0}, {0, 0},
};

// Numbers go to columns in blocks of 16: 1 to 80 in column 0, 81 to 144 in column 1, 145 to 192 in
// column 2. For 81, 80 / 16 = 5 picks column 1. More than 192 inventions would need a longer
// table.
int invention_list_column(int invention)
{
    static constexpr int columns[12] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2};
    if (invention < 1 || invention > INVENTIONS) return 0;
    return columns[(invention - 1) / 16];
}

namespace {

struct TopBarZone {
    int zone, x, y, width, height, kind, tooltip;
};
// The last value of each row is the tooltip's entry within text group 18, 1. Zones 1 and 9 have no
// row and stay disabled in update_top_bar_buttons.
constexpr TopBarZone top_bar_zone_table[] = {
    {2, 0, 0, 15, 18, 1, 1},   {3, 15, 0, 15, 18, 1, 2},   {4, 30, 0, 20, 18, 1, 3},  {5, 50, 0, 24, 18, 1, 4},
    {6, 619, 0, 21, 20, 0, 5}, {7, 270, 0, 323, 18, 0, 6}, {8, 598, 0, 21, 20, 0, 7},
};
// Zones are given to the zone table as their number minus 30.
constexpr int GLOBAL = -30;

// The screens of the list in row order: 11 and 12 take no row.
constexpr int screen_list_rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13};
constexpr int SCREEN_ROW_HEIGHT = 16;
constexpr int SCREEN_ROW_WIDTH = 126;

// The research list: three columns of 102 units, cells 96 wide and 16 high.
constexpr int RESEARCH_COLUMNS = 3;
constexpr int RESEARCH_COLUMN_STEP = 102;
constexpr int RESEARCH_CELL_WIDTH = 96;
constexpr int RESEARCH_ROW_HEIGHT = 16;

// Guards the arrays indexed by EN; call it before reading them on a path that has not tested the
// empire yet.
bool local_empire_valid() { return empire_in_range(EN); }

// Both bounds are included, so the callers rely on the numeric order of the project states.
bool any_invention_in_states(int lo, int hi)
{
    if (!local_empire_valid()) return false;
    for (int n = 1; n <= INVENTIONS; ++n) {
        int state = Talalmanyok[n].rProjectAllapot[EN];
        if (state >= lo && state <= hi) return true;
    }
    return false;
}

// Returns 0 for no project as well as for a number outside the table, so callers can use the
// result as a yes or no and as an index.
int research_in_progress()
{
    if (!local_empire_valid()) return 0;
    int n = ResearchAktFejlesztett[EN];
    return n >= 1 && n <= INVENTIONS ? n : 0;
}


// A money value as a drawable int.
int clamp_to_int(double v)
{
    if (!(v > INT_MIN)) return INT_MIN; // also NaN
    // Converting a double outside the int range is undefined, so both ends are dealt with before
    // the cast.
    if (v >= INT_MAX) return INT_MAX;
    return static_cast<int>(v);
}

// The right and bottom edges do not count, so neighbouring rows never both match: with rows at 20
// and 36, a mouse at 36 is in the second.
bool mouse_in(int x, int y, int w, int h) { return mouse_x >= x && mouse_x < x + w && mouse_y >= y && mouse_y < y + h; }

// Needs a list placed by lay_out_research_list. The rectangle repeats the one framed in
// draw_status_line: at x 320, y 20 with 10 rows it starts at 563, 196.
bool on_stop_button()
{
    const TopBarList& l = top_bar_list;
    return mouse_in(l.x + RESEARCH_COLUMN_STEP * l.columns - 63, l.y + RESEARCH_ROW_HEIGHT * l.rows + 16, 55, 25);
}

// Places the research list and finds the invention under the mouse; false when no invention
// can be chosen at all.
bool lay_out_research_list()
{
    int counts[RESEARCH_COLUMNS] = {};
    // With no valid empire the counts stay 0 and the function returns below, before the second
    // loop reads states for EN.
    if (local_empire_valid())
        for (int n = 1; n <= INVENTIONS; ++n)
            if (Talalmanyok[n].rProjectAllapot[EN] == STATE_AVAILABLE) ++counts[invention_list_column(n)];
    int rows = std::max({counts[0], counts[1], counts[2]});
    // Reset ahead of the early return, so a release cannot act on an entry from an earlier frame.
    top_bar_highlight = -1;
    if (rows == 0) return false;
    TopBarList& l = top_bar_list;
    l.rows = rows;
    l.columns = RESEARCH_COLUMNS;
    l.x = 320;
    l.y = 20;
    l.row_height = RESEARCH_ROW_HEIGHT;
    // A long list moves up to fit: 28 rows stay at y 20, while 29 need 464 + 22 = 486 units and
    // start at 478 - 464 = 14.
    if (rows * RESEARCH_ROW_HEIGHT + 22 > 480) l.y = 478 - rows * RESEARCH_ROW_HEIGHT;
    int k[RESEARCH_COLUMNS] = {};
    for (int n = 1; n <= INVENTIONS; ++n) {
        if (Talalmanyok[n].rProjectAllapot[EN] != STATE_AVAILABLE) continue;
        int c = invention_list_column(n);
        // Each available invention takes the next free row of its own column. draw_research_list
        // walks the table in the same order, which is what makes the highlighted cell match the
        // text.
        int top = l.y + RESEARCH_ROW_HEIGHT * k[c]++ + 14;
        if (mouse_in(l.x + RESEARCH_COLUMN_STEP * c, top, RESEARCH_CELL_WIDTH, RESEARCH_ROW_HEIGHT))
            top_bar_highlight = n;
    }
    return true;
}

// Starting is refused while another project runs, when the invention is no longer available or
// when its labs are missing. The start goes out as a command; no research state is changed here.
void choose_research(int n)
{
    if (research_in_progress() || Talalmanyok[n].rProjectAllapot[EN] != STATE_AVAILABLE) return;
    if (!invention_labs_met(EN, n)) return;
    research_screen_select(n);
    int32_t invention = n;
    Multi_Send(CMD_RESEARCH_START, EN, {cmd_field(invention)});
}

// A press opens the list, holding keeps it placed, and the release chooses. A button held without
// a press here does nothing as long as the list is shut.
void track_research_list()
{
    if (!mouse_pressed && !research_list_open) return;
    keep_zone = 1;
    // Runs on the release frame too, so the choice goes by where the button was let go.
    bool listed = lay_out_research_list();
    if (!mouse_released) {
        // With no available invention there is nothing to list, and it stays shut even while a
        // project runs.
        research_list_open = listed ? 1 : 0;
        return;
    }
    // A release over a cell tries to start that invention, one over the stop button ends the
    // running project, and one elsewhere just closes the list.
    if (top_bar_highlight > 0) {
        choose_research(top_bar_highlight);
    } else if (int current = research_in_progress(); current && listed && on_stop_button()) {
        int32_t invention = current;
        Multi_Send(CMD_RESEARCH_STOP, EN, {cmd_field(invention)});
    }
    research_list_open = 0;
    top_bar_highlight = -1;
}

bool tutorial_target_is_current_planet()
{
    if (current_planet < 1 || current_planet >= PLANET_TABLE_SIZE) return false;
    const char* name = Bolygok[current_planet].pNev;
    // The length is limited to the field's size, so a name that fills it without a closing zero is
    // not read past its end.
    return std::string(name, strnlen(name, sizeof Bolygok[current_planet].pNev)) == tutorial_target_text();
}

void track_screen_list()
{
    if (!screen_list_open && !mouse_left_down) {
        // A right-button press jumps to the star map.
        if (mouse_pressed && current_screen != SCREEN_STARMAP && !top_bar_unavailable[SCREEN_STARMAP])
            requested_screen = SCREEN_STARMAP;
        return;
    }
    // Ignores a left button that was already down when no list was open.
    if (!screen_list_open && !mouse_pressed) return;
    keep_zone = 1;
    if (!mouse_released) {
        if (!screen_list_open) {
            // Fixed once on opening, so the list does not follow the mouse. The list is 126 wide
            // and starts 129 to the left: a press at 630 gives x 501, with the mouse just outside
            // the rows until it moves.
            top_bar_list.x = mouse_x - 129;
            top_bar_list.y = 20;
        }
        screen_list_open = 1;
        top_bar_highlight = -1;
        int row = 0;
        for (int screen : screen_list_rows) {
            // Counts rows, not screen numbers: screen 13 is the eleventh row and lies at 20 + 160
            // = 180.
            int top = top_bar_list.y + SCREEN_ROW_HEIGHT * row++;
            if (mouse_in(top_bar_list.x, top, SCREEN_ROW_WIDTH, SCREEN_ROW_HEIGHT)) top_bar_highlight = screen;
        }
        return;
    }
    // The highlight is the one found on the last frame the button was held; the release frame does
    // not look again. The current screen and unavailable ones are ignored.
    if (top_bar_highlight > 0 && top_bar_highlight != current_screen && !top_bar_unavailable[top_bar_highlight]) {
        // While event 28 is awaited, the switch is held back if the current planet is the
        // tutorial's target; otherwise the event is signalled and the switch goes ahead. The wait
        // is read once, so a change made by the signal does not affect the second test.
        bool tutorial_waits = tutorial_waited_event == 28;
        if (tutorial_waits && !tutorial_target_is_current_planet()) signal_tutorial_event(28);
        if (!tutorial_waits || !tutorial_target_is_current_planet()) requested_screen = top_bar_highlight;
    }
    screen_list_open = 0;
    top_bar_highlight = -1;
}

void track_message_log()
{
    // While the left button is down a closed log stays closed; another press opens it until the
    // release.
    if (mouse_left_down && !message_log_open) return;
    if (mouse_pressed || message_log_open) message_log_open = !mouse_released;
}

// ---- drawing ----

// Whether the strip's drawing is left out this frame; `partial` also counts the second
// snapshot flag (buttons, money, date and status line).
bool strip_hidden(bool partial)
{
    if (!top_bar_active() || top_bar_snapshot) return true;
    if (current_screen == SCREEN_OPTIONS && demo_mode) return true;
    return partial && top_bar_snapshot_partial;
}

// Draws with the intensity given, then puts it back to full.
template <class Draw>
void with_intensity(int percent, Draw draw)
{
    // Ends at 100 rather than at the earlier value, so nesting two calls would lose the outer
    // intensity.
    intensity_percent = percent;
    draw();
    intensity_percent = 100;
}

void draw_speed_buttons_money_and_date()
{
    // Button 1 stands for pause, the speeds follow: setting 1 lights button 2. The lit sprites are
    // 1008 to 1011, the others 1012 to 1015.
    int selected = game_paused ? 1 : game_speed_setting + 1;
    for (int i = 1; i <= 4; ++i) draw_sprite_keyed(i == selected ? 1007 + i : 1011 + i);
    draw_image_region(14, 1, 1, 74, 1, 524, 18);
    if (local_empire_valid()) {
        // Adding 0.5 and taking the floor rounds to the nearest whole amount, so 1234.5 shows as
        // 1235.
        std::string money = "$" + std::to_string(clamp_to_int(std::floor(available_money(EN, 0) + 0.5)));
        draw_text(money.c_str(), 78, 4, 10, 3, 5, 33);
        if (cheat_mode) {
            for (int i = 1; i <= MONEY_AREAS; ++i) {
                int y = 18 + 10 * (i - 1);
                draw_number(clamp_to_int(money_account(EN, i)), 70, y, 10, 1, 6, 1);
                draw_number(clamp_to_int(empire_money[EN].money_reserved[i]), 120, y, 10, 1, 6, 1);
            }
            if (multiplayer_game) {
                char line[64];
                std::snprintf(line, sizeof line, "mspeed: %d stock: %d", MultiSpeed, count_ready_ticks(Multi_ido));
                draw_text(line, 170, 68, 21, 1, 6, 1);
            }
        }
    }
    draw_number(game_year, 171, 4, 4, 3, 6, 33);
    draw_text(":", 205, 4, 1, 3, 6, 2);
    draw_number(game_month, 215, 4, 2, 3, 6, 33);
    draw_text(":", 233, 4, 1, 3, 6, 2);
    draw_number(game_day, 243, 4, 2, 3, 6, 33);

    if (text_input_active && text_input_purpose == 1 && text_input_buffer) {
        // The size indexes font_sizes, so one outside 1 to 4 falls back to 2.
        int size = text_input_size >= 1 && text_input_size <= 4 ? text_input_size : 2;
        draw_text(text_input_buffer, text_input_x, text_input_y, 0, size, 4, text_input_colour);
        if (blink_200) {
            const FontSize& f = font_sizes[size];
            fill_rect(text_input_x + f.advance * text_input_cursor, text_input_y, 1, f.height, text_input_colour, 0);
        }
    }
}

void draw_screen_list()
{
    const TopBarList& l = top_bar_list;
    int offset = 0;
    for (int screen : screen_list_rows) {
        // The highlight is tested first, so an unavailable screen also lights up under the mouse,
        // though releasing there does nothing.
        int colour = screen == top_bar_highlight ? 6 : top_bar_unavailable[screen] ? 1 : 33;
        KiirStr(screen_list_labels[screen], l.x, l.y + 6 + offset, 13, 1, 4, colour);
        KiirStr(screen_titles[screen].c_str(), l.x + 19, l.y + 3 + offset, 13, 3, 4, colour);
        offset += SCREEN_ROW_HEIGHT;
    }
}

void draw_research_list()
{
    const TopBarList& l = top_bar_list;
    for (int c = 0; c < RESEARCH_COLUMNS; ++c)
        KiirStr(production_kind_names[c + 1].c_str(), l.x + RESEARCH_COLUMN_STEP * c, l.y + 4, 16, 2, 5, 6);
    int current = research_in_progress();
    int k[RESEARCH_COLUMNS] = {};
    for (int n = 1; n <= INVENTIONS; ++n) {
        if (Talalmanyok[n].rProjectAllapot[EN] != STATE_AVAILABLE) continue;
        int c = invention_list_column(n);
        // Later tests override earlier ones: missing labs beat a running project, which beats the
        // highlight. Entries thus do not light up when choose_research would refuse them.
        int colour = n == top_bar_highlight ? 6 : 3;
        if (current) colour = 33;
        if (!invention_labs_met(EN, n)) colour = 1;
        // The text lies 3 units below the top of its hit cell, +17 against +14 in
        // lay_out_research_list, and both use the same row counters.
        KiirStr(invention_name(n).c_str(), l.x + RESEARCH_COLUMN_STEP * c, l.y + RESEARCH_ROW_HEIGHT * k[c]++ + 17, 16,
                2, 4, colour);
    }
    // First text line under the rows: y 20 with 10 rows gives 205. The frame heights in
    // draw_status_line leave room for the lines that follow, so a new line here needs a change
    // there.
    int below = l.y + RESEARCH_ROW_HEIGHT * l.rows + 25;
    if (current) {
        ResearchFigures f = research_list_figures(current);
        std::string line =
            get_text(18, 3, 1) + ":  " + invention_name(current) + "  " + std::to_string(f.percent) + "%";
        KiirStr(line.c_str(), l.x + 9, below, 0, 2, 4, 3);
        KiirStr(get_text(18, 3, 2).c_str(), l.x + RESEARCH_COLUMN_STEP * l.columns - 34, below, 0, 2, 4,
                on_stop_button() ? 6 : 3);
        std::string cost = get_text(18, 3, 3) + "   " + std::to_string(f.remaining_cost);
        KiirStr(cost.c_str(), l.x + 9, below + 20, 0, 2, 4, 3);
    } else if (top_bar_highlight > 0 && invention_labs_met(EN, top_bar_highlight)) {
        std::string cost =
            get_text(18, 3, 4) + ":   " + std::to_string(research_list_figures(top_bar_highlight).remaining_cost);
        KiirStr(cost.c_str(), l.x + 9, below, 0, 2, 4, 3);
    }
}

void draw_empire_warning()
{
    // Shown for an empire that is still alive but has no planets left, together with its
    // countdown.
    if (!local_empire_valid() || !BirodalomEl[EN] || BirodalomHanyBolygo[EN] != 0) return;
    KiirStr(get_text(18, 2, 3).c_str(), 10, 30, 40, 4, 4, 3);
    std::string countdown = format_game_text(get_text(18, 2, 2), {BirodalomVisszaSzamlalas[EN]});
    KiirStr(countdown.c_str(), 10, 50, 48, 4, 4, 3);
}

// A cut-corner frame of the status line in the quad layer given.
void status_frame(int layer, float x, float y, float w, float h, const int fill[4], const int border[4])
{
    // Leaves the layer changed; callers save quad_layer and restore it once their frames are
    // queued.
    quad_layer = layer;
    draw_panel_box(x, y, w, h, fill[0], fill[1], fill[2], fill[3], border[0], border[1], border[2], border[3], 0, 0, 0,
                   0, 0);
}
constexpr int TOOLTIP_FILL[4] = {0, 10, 30, 30}, TOOLTIP_BORDER[4] = {0, 13, 31, 15};

// The width allows 6 units per character plus padding, so 20 characters take 120 units and the
// padding.
void tooltip_frame(const std::string& tip)
{
    status_frame(3, static_cast<float>(tooltip_x + TOOLTIP_BOX_DX), static_cast<float>(tooltip_y - 1),
                 static_cast<float>(6 * static_cast<int>(tip.size()) + TOOLTIP_BOX_PAD), TOOLTIP_BOX_H, TOOLTIP_FILL,
                 TOOLTIP_BORDER);
}
constexpr int LIST_FILL[4] = {0, 10, 0, 60}, LIST_BORDER[4] = {0, 5, 0, 30};

// On the star map a fleet command's name takes precedence over the zone's own text. An empty
// result means there is nothing to show.
std::string hovered_tooltip()
{
    if (current_screen == SCREEN_STARMAP && fleet_command_tooltip_shown && hovered_fleet_command >= 1 &&
        hovered_fleet_command <= 18)
        return fleet_command_names[hovered_fleet_command];
    if (hovered_zone <= 0) return {};
    const MouseZone& z = mouse_zone_record(hovered_zone);
    return std::string(z.tooltip, strnlen(z.tooltip, sizeof z.tooltip));
}

} // namespace

// What the strip shows instead of the scrolling line while a message waits unread.
std::string new_message_text()
{
    if (current_screen == SCREEN_COLONY && story_shows_colony_text()) return get_string_by_id(5, 8541);
    // A single-player battle gets no notice, while a multiplayer one can, since top_bar_may_switch
    // lets the player leave it.
    bool single_battle = current_screen == SCREEN_BATTLE && !multiplayer_game;
    if (current_screen == SCREEN_MESSAGES || current_screen == SCREEN_OPTIONS || single_battle) return {};
    if (has_unread_message() && top_bar_may_switch()) return get_text(18, 2, 1);
    return {};
}

// The race factor enters the cost twice, through the needed time and directly. With research time
// 100, factor 0.5, 20 done and money cost 1000, 50 is needed, the percentage is 40 and the
// remaining cost 30 * 0.5 * 1000 / 50 = 300, or 600 when urgent.
ResearchFigures research_list_figures(int n)
{
    if (!local_empire_valid() || n < 1 || n > INVENTIONS) return {0, 0};
    const InventionRecord& inv = Talalmanyok[n];
    float race = research_race_factor(PlayerFaj[EN]);
    float needed = static_cast<float>(inv.research_time) * race;
    float done = static_cast<float>(inv.rKutatasAktIdo[EN]);
    // An invention needing no time is as good as finished.
    if (!(needed > 0)) return {100, 0};
    int percent = clamp_to_int(std::floor(done * 100.0f / needed + 0.5f));
    double cost = static_cast<double>(needed - done) * race * static_cast<double>(inv.money_cost) / needed;
    int remaining = clamp_to_int(std::trunc(cost));
    // Doubles just what stays within an int; larger amounts, including clamped ones, are left as
    // they are.
    if (KutatasSurgos[EN] && remaining < INT_MAX / 2 && remaining > INT_MIN / 2) remaining *= 2;
    return {percent, remaining};
}

bool top_bar_active()
{
    // The upper limit is excluded, so SCREEN_SETUP and the screens numbered after it have no
    // strip.
    if (current_screen < 1 || current_screen >= SCREEN_SETUP) return false;
    return !(current_screen == SCREEN_OPTIONS && options_from_menu);
}

void define_top_bar_zones()
{
    // Both ends carry the same shift as the single zones: 0 becomes -30, and zone 2 is passed as
    // -28. Leaving GLOBAL out would address other zones.
    clear_mouse_zones(0 + GLOBAL, MOUSE_ZONE_TABLE - 1 + GLOBAL);
    mouse_zone_count = 0;
    for (const TopBarZone& z : top_bar_zone_table) {
        define_mouse_zone(z.zone + GLOBAL, 0, z.x, z.y, z.width, z.height, zone_tooltip_text(18, 1, z.tooltip).c_str(),
                          z.kind, 1);
    }
    screen_list_open = research_list_open = message_log_open = 0;
}

// Everything is switched off first, so on a screen without the strip no zone stays active. Zones 2
// to 5 and 7 then return unconditionally, while 6 and 8 depend on whether the screen may be left.
void update_top_bar_buttons()
{
    disable_mouse_zones(1 + GLOBAL, 9 + GLOBAL);
    if (!top_bar_active()) return;
    bool may_switch = top_bar_may_switch();
    enable_mouse_zones(2 + GLOBAL, 5 + GLOBAL);
    set_mouse_zone_enabled(6 + GLOBAL, may_switch);
    enable_mouse_zone(7 + GLOBAL);
    std::string tooltip = get_text(18, 1, 9);
    if (current_screen != SCREEN_MESSAGES && has_unread_message() && may_switch) tooltip = get_text(18, 1, 8) + tooltip;
    set_mouse_zone_text(7 + GLOBAL, tooltip.c_str()); // cut to the zone's size there
    set_mouse_zone_enabled(8 + GLOBAL, may_switch && any_invention_in_states(STATE_AVAILABLE, STATE_IN_PROGRESS));
    disable_mouse_zone(9 + GLOBAL);
}

void track_top_bar_list()
{
    if (!top_bar_active()) return;
    if (clicked_zone == 6)
        track_screen_list();
    else if (clicked_zone == 7)
        track_message_log();
    else if (clicked_zone == 8)
        track_research_list();
    // Closes the list even when the pressed zone is no longer 8. It has to come after the
    // tracking, which needs the open flag on the release frame to carry out the choice.
    if (!mouse_button_down) research_list_open = 0;
}

// A battle counts as such on its own screen, on the colony screen of a planet with ground fighting
// and in options opened from it; leaving is then allowed just in multiplayer or with cheat_mode.
// The message screen decides for itself.
bool top_bar_may_switch()
{
    if (options_from_menu) return false;
    bool battle = current_screen == SCREEN_BATTLE ||
                  (current_screen == SCREEN_COLONY && is_ground_battle_running(current_planet)) ||
                  (current_screen == SCREEN_OPTIONS && options_from_battle);
    if (battle) return multiplayer_game || cheat_mode;
    if (current_screen == SCREEN_MESSAGES) return message_screen_may_leave();
    return true;
}

void reset_top_bar_state()
{
    // The other screens' half-finished mouse actions join this list as those screens are built.
    screen_list_open = research_list_open = message_log_open = 0;
}

void reset_top_bar_for_new_game()
{
    // Marks of the last game (a race without diplomacy, a scenario without trade) would
    // otherwise stay: the frame update only ever sets most of them.
    for (auto& u : top_bar_unavailable) u = 0;
    reset_top_bar_state();
    // reset_top_bar_state closes the lists but leaves the highlight, so it is cleared separately.
    top_bar_highlight = -1;
}

// ---- drawing boxes ----

namespace {

// The colony view puts the strip into its own containers.
XVBStruct* top_bar_container() { return layer_parent(); }

// An earlier box is removed first, so installing twice does not leave two boxes drawing the strip.
// The callback needs the handle filled by add_empty_box.
void install_box(BoxHandle& handle, BoxDrawCallback callback)
{
    if (handle.set()) remove_box(handle);
    add_empty_box(top_bar_container(), handle);
    set_box_draw_callback(handle, callback, 0);
}

} // namespace

void install_top_bar_buttons() { install_box(top_bar_button_box, update_top_bar_buttons_frame); }
void install_top_bar_display() { install_box(top_bar_display_box, draw_top_bar); }

void remove_top_bar()
{
    if (top_bar_button_box.set()) remove_box(top_bar_button_box);
    if (top_bar_display_box.set()) remove_box(top_bar_display_box);
    top_bar_button_box = top_bar_display_box = BoxHandle{};
}

// On the star map the button box's handle is dropped without removing the box, so remove_top_bar
// passes over it and that box stays in place. After this call the handle here can no longer remove
// it.
void remove_top_bar_keep_map()
{
    if (current_screen == SCREEN_STARMAP) top_bar_button_box = BoxHandle{};
    remove_top_bar();
}

// Pair with free_top_bar_pictures for the same screen number. Slot 0 means no picture and is
// skipped in both.
void load_top_bar_pictures(int screen)
{
    if (screen < 0 || screen >= SCREEN_COUNT) return;
    for (int slot : screen_pictures[screen])
        if (slot > 0) load_image(slot);
}

void free_top_bar_pictures(int screen)
{
    if (screen < 0 || screen >= SCREEN_COUNT) return;
    for (int slot : screen_pictures[screen])
        if (slot > 0) unload_image(slot);
}

void update_top_bar_buttons_frame(int)
{
    if (strip_hidden(true)) return;
    bool may_switch = top_bar_may_switch();
    draw_sprite_frame_keyed(1003, may_switch ? 1 : 2);
    // Sprite 1005 shows frame 3 while a project runs, 1 when one could be chosen and 2 when
    // neither holds or the screen may not be left.
    int frame = 2;
    if (!research_in_progress() && any_invention_in_states(STATE_AVAILABLE, STATE_IN_PROGRESS) && may_switch)
        frame = 1;
    else if (research_in_progress() && may_switch)
        frame = 3;
    draw_sprite_frame_keyed(1005, frame);
}

void draw_top_bar(int)
{
    if (strip_hidden(false)) return;
    if (message_log_open) draw_message_log();
    draw_scroll_message();
    if (!top_bar_snapshot_partial) draw_speed_buttons_money_and_date();
    if (screen_list_open) draw_screen_list();
    if (research_list_open && local_empire_valid()) draw_research_list();
    // A current notice takes precedence over the pulsing new-message text.
    if (!notice_text[0]) {
        std::string text = new_message_text();
        if (!text.empty())
            with_intensity(static_cast<int>((std::sin(clock_now / 100.0) + 1) * 50),
                           [&] { KiirStr(text.c_str(), 268, 7, 54, 2, 5, 6); });
    }
    // Drawn whether or not the partial snapshot is set or a notice is showing.
    draw_empire_warning();
}

// Draws the tooltip's box by itself, which the options screen needs because draw_status_line
// leaves it out there.
void draw_tooltip_box()
{
    if (top_bar_snapshot || top_bar_snapshot_partial) return;
    const int layer_before = quad_layer;
    if (std::string tip = hovered_tooltip(); hovered_zone > 0 && !tip.empty()) tooltip_frame(tip);
    quad_layer = layer_before;
}

void draw_status_line()
{
    if (top_bar_snapshot || top_bar_snapshot_partial) return;
    if (current_screen == SCREEN_OPTIONS && demo_mode) return;
    // The frames below are queued in layers 1 to 3, so the caller's layer is kept and put back at
    // the end.
    int layer_before = quad_layer;
    draw_wait_screen();
    // The options screen draws its status line before its first layer, which empties the
    // queue there: it queues the tooltip's box itself, after its middle layer.
    if (std::string tip = hovered_tooltip(); hovered_zone > 0 && !tip.empty() && current_screen != SCREEN_OPTIONS)
        tooltip_frame(tip);
    if (top_bar_active()) {
        const TopBarList& l = top_bar_list;
        if (screen_list_open) {
            // The 11 rows give a height of 16 * 11 + 4 = 180, and the width of 136 leaves 5 units
            // on both sides of the rows.
            int rows = static_cast<int>(sizeof screen_list_rows / sizeof screen_list_rows[0]);
            status_frame(1, static_cast<float>(l.x - 5), static_cast<float>(l.y - 2), 136,
                         static_cast<float>(SCREEN_ROW_HEIGHT * rows + 4), LIST_FILL, LIST_BORDER);
        } else if (research_list_open) {
            // Follows the lines draw_research_list writes: 10 rows need 178 units, a running
            // project adds 60 for its progress, cost and stop button, and a highlighted invention
            // with its labs met adds 30 for one cost line.
            int height = RESEARCH_ROW_HEIGHT * l.rows + 18;
            int current = research_in_progress();
            if (current)
                height += 60;
            else if (top_bar_highlight > 0 && invention_labs_met(EN, top_bar_highlight))
                height += 30;
            status_frame(1, static_cast<float>(l.x - 3), static_cast<float>(l.y),
                         static_cast<float>(RESEARCH_COLUMN_STEP * l.columns + 3), static_cast<float>(height),
                         LIST_FILL, LIST_BORDER);
            if (current)
                status_frame(1, static_cast<float>(l.x + RESEARCH_COLUMN_STEP * l.columns - 63),
                             static_cast<float>(l.y + RESEARCH_ROW_HEIGHT * l.rows + 16), 55, 25, LIST_FILL,
                             LIST_BORDER);
        }
        // Backings for the strip's texts: the money, the date and the scrolling message line.
        queue_flat_quad(80, 4, 78, 12, 0, 30, 60, 100, 0, 0, 0, 0, 0);
        queue_flat_quad(169, 4, 92, 12, 0, 30, 60, 100, 0, 0, 0, 0, 0);
        queue_flat_quad(272, 4, 323, 12, 0, 30, 60, 100, 0, 0, 0, 0, 0);
    }
    quad_layer = 3;
    draw_tutorial_text_frame();
    // Takes 10 units per message and a margin of 5, so 8 messages give 85.
    if (message_log_open && top_bar_active())
        status_frame(2, 268, 22, 326, static_cast<float>(10 * message_log_count + 5), LIST_FILL, LIST_BORDER);
    quad_layer = layer_before;
}
