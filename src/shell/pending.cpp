// Shell services of the top bar and the options screen that are not built yet. They change
// nothing, so the loop runs with no top bar.
#include "gamestate/calendar.h"
#include "shell/routines.h"
#include "shell/topbar.h"

uint8_t top_bar_unavailable[17] = {};
uint8_t screen_list_open = 0;
uint8_t research_list_open = 0;
uint8_t message_log_open = 0;

void define_top_bar_zones() {}
void track_top_bar_list() {}
void load_top_bar_pictures(int) {}
void free_top_bar_pictures(int) {}
void update_top_bar_buttons() {}
void reset_top_bar_state() {}
void advance_game_date()
{
    GameTime += IdoSpeed;
    refresh_game_date();
}
void options_screen_tick() {}

#include "shell/console.h"
#include "shell/routines.h"

void run_console_command(const char* line) { sys_log("console: %s (the console is not built yet)", line); }
void clear_debug_histogram() {}
void draw_debug_histogram() {}

#include "shell/messageline.h"

// The message line is not built: the message goes to the game log.
void post_numbered_message(int number, const char* parameter, int, int)
{
    game_log("Message %d: %s", number, parameter ? parameter : "");
}

// The top bar's scrolling message is not built yet: the text goes to the game log.
void set_scroll_message(const char* text) { game_log("Scroll message: %s", text); }
