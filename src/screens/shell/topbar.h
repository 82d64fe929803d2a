// Top bar: global zones 1 to 30, the speed buttons, money and date, the screen and research
// lists, the status line, the availability of the screens, and the date advance.
#pragma once

#include "info/tutorial.h"

#include <cstdint>
#include <string>

#include "engine3d/scene.h"

// per ScreenId: not available from the top bar (the screen lock table)
inline uint8_t (&top_bar_unavailable)[20] = screen_disabled;
extern uint8_t screen_list_open;
extern uint8_t research_list_open;
extern uint8_t message_log_open;

// The open drop-down list: top-left corner (virtual units), columns, rows, row height.
struct TopBarList {
    int x = 90, y = 28, columns = 1, rows = 28, row_height = 22;
};
extern TopBarList top_bar_list;
extern int top_bar_highlight; // ScreenId or invention under the cursor; -1 none

// Labels drawn before the screen titles of the screen list, per ScreenId 1 to 13.
extern const char* const screen_list_labels[14];
// Per ScreenId the two picture slots loaded while that screen is shown (0 none).
extern const int screen_pictures[17][2];
// The research list column (0 to 2) of invention 1 to 192.
int invention_list_column(int invention);

// The drawing boxes of the strip in the current screen's scene.
extern BoxHandle top_bar_button_box;
extern BoxHandle top_bar_display_box;

void define_top_bar_zones();
// A screen hangs the two drawing boxes of the strip on its scene, and takes them off again.
void install_top_bar_buttons();
void install_top_bar_display();
void remove_top_bar();
// The same, but on the star map the button box stays in the scene (only its handle goes).
void remove_top_bar_keep_map();
// The two drawing callbacks.
void update_top_bar_buttons_frame(int);
void draw_top_bar(int);
// The end of every in-game screen's render step: tooltip, list frames, dark boxes.
void draw_status_line();
// Where the tooltip's box stands: TOOLTIP_BOX_DX right of tooltip_x and a unit above
// tooltip_y, 6 units a character and TOOLTIP_BOX_PAD more wide, TOOLTIP_BOX_H high.
constexpr int TOOLTIP_BOX_DX = 15, TOOLTIP_BOX_PAD = 10, TOOLTIP_BOX_H = 13;
// The tooltip's box, queued for the front layer (the status line queues it on every screen but
// the options screen, which calls this after its middle layer).
void draw_tooltip_box();
// Snapshot flags: while a screen draws its snapshot the strip stays out of it; the partial
// flag leaves out the buttons, money, date and the status line.
extern uint8_t top_bar_snapshot;
extern uint8_t top_bar_snapshot_partial;
void track_top_bar_list();
void load_top_bar_pictures(int screen);
void free_top_bar_pictures(int screen);
void update_top_bar_buttons();
void reset_top_bar_state();
// A new game starts with every screen available again and the lists closed (game state
// empties the message line).
void reset_top_bar_for_new_game();
// Whether the strip is shown and active on the current screen.
bool top_bar_active();
// Whether the player may leave the current screen from the top bar.
bool top_bar_may_switch();
// What the strip shows instead of its scrolling line: a story's banner or the unread-message notice.
std::string new_message_text();
// The research list's figures for the local empire on an invention: progress in percent and
// what the rest of its research costs.
struct ResearchFigures {
    int percent;
    int remaining_cost;
};
ResearchFigures research_list_figures(int invention);
