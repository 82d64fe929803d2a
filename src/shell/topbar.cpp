// Top bar: the global zones 1 to 9, the screen list, the message log's button, the rule for
// leaving the current screen, and the date advance.
#include "shell/topbar.h"

#include "gamestate/calendar.h"
#include "gamestate/lockstep.h"
#include "groundbattle/grwar.h"
#include "info/tutorial.h"
#include "shell/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "shell/routines.h"

#include <string>

uint8_t top_bar_unavailable[17] = {};
uint8_t screen_list_open = 0;
uint8_t research_list_open = 0;
uint8_t message_log_open = 0;
int date_advance_count = 0;

namespace {

struct TopBarZone {
    int zone, x, y, width, height, kind, tooltip;
};
constexpr TopBarZone top_bar_zone_table[] = {
    {2, 0, 0, 15, 18, 1, 1},     {3, 15, 0, 15, 18, 1, 2},  {4, 30, 0, 20, 18, 1, 3}, {5, 50, 0, 24, 18, 1, 4},
    {6, 619, 0, 21, 20, 0, 5},   {7, 270, 0, 323, 18, 0, 6}, {8, 598, 0, 21, 20, 0, 7},
};
// Zones are given to the zone table as their number minus 30.
constexpr int GLOBAL = -30;

// The screens of the list in row order: 11 and 12 take no row.
constexpr int screen_list_rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13};

void track_screen_list()
{
    if (!screen_list_open && !mouse_left_down) {
        // A right-button press jumps to the star map.
        if (mouse_pressed && current_screen != SCREEN_STARMAP && !top_bar_unavailable[SCREEN_STARMAP])
            requested_screen = SCREEN_STARMAP;
        return;
    }
    if (!screen_list_open && !mouse_pressed) return;
    keep_zone = 1;
    if (!mouse_released) {
        if (!screen_list_open) {
            top_bar_list.x = mouse_x - 129;
            top_bar_list.y = 20;
        }
        screen_list_open = 1;
        top_bar_highlight = -1;
        int row = 0;
        for (int screen : screen_list_rows) {
            int top = top_bar_list.y + 16 * row++;
            if (mouse_x >= top_bar_list.x && mouse_x < top_bar_list.x + 126 && mouse_y >= top && mouse_y < top + 16)
                top_bar_highlight = screen;
        }
        return;
    }
    if (top_bar_highlight > 0 && top_bar_highlight != current_screen && !top_bar_unavailable[top_bar_highlight]) {
        if (tutorial_waited_event == 28) signal_tutorial_event(28);
        requested_screen = top_bar_highlight;
    }
    screen_list_open = 0;
}

void track_message_log()
{
    if (mouse_left_down && !message_log_open) return;
    if (mouse_pressed || message_log_open) message_log_open = !mouse_released;
}

} // namespace

TopBarList top_bar_list;
int top_bar_highlight = -1;

bool top_bar_active()
{
    if (current_screen < 1 || current_screen >= SCREEN_SETUP) return false;
    return !(current_screen == SCREEN_OPTIONS && options_from_menu);
}

void define_top_bar_zones()
{
    clear_mouse_zones(0 + GLOBAL, MOUSE_ZONE_TABLE - 1 + GLOBAL);
    mouse_zone_count = 0;
    for (const TopBarZone& z : top_bar_zone_table) {
        // A text from the data may be longer than a zone's tooltip.
        std::string tooltip = get_text(18, 1, z.tooltip).substr(0, MOUSESZOVEGHOSSZ - 1);
        define_mouse_zone(z.zone + GLOBAL, 0, z.x, z.y, z.width, z.height, tooltip.c_str(), z.kind, 1);
    }
    screen_list_open = research_list_open = message_log_open = 0;
}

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
    set_mouse_zone_text(7 + GLOBAL, tooltip.c_str());
    // Zone 8 (the research list) waits for the invention table; until then nothing can be chosen.
    disable_mouse_zone(9 + GLOBAL);
}

void track_top_bar_list()
{
    if (!top_bar_active()) return;
    if (clicked_zone == 6) track_screen_list();
    else if (clicked_zone == 7) track_message_log();
    if (!mouse_button_down) research_list_open = 0;
}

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

void advance_game_date()
{
    GameTime += IdoSpeed;
    date_advance_count++;
    if (lockstep_wait) log_print(3, "Datum frissites %d, socketblock: %d", GameTime, lockstep_wait);
    refresh_game_date();
}
