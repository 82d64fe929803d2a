// Screen 9, the information screen: the viewed empire's summary, its planets and fleets with
// their details, the statistics chart or the star log, the money triangle and reserve, and the
// empire tabs; or, with the console's "infoold", the old relation page. The game changes only
// through commands 25, 91 and 92.
#pragma once
#include "engine3d/scene.h"
#include "base/switches.h"

#include <cstdint>
#include <string>
#include <vector>

enum InfoZone {
    INFO_ZONE_TAB1 = 1,
    INFO_ZONE_ROW1 = 9,
    INFO_ZONE_CLOSE = 13,
    INFO_ZONE_STATISTICS = 14,
    INFO_ZONE_STAR_LOG = 15,
    INFO_ZONE_CHART1 = 16,
    INFO_ZONE_TAX = 26,
    INFO_ZONE_AUTOBUILD = 27,
    INFO_ZONE_PRIORITY = 28,
    INFO_ZONE_TRIANGLE = 29,
    INFO_ZONE_UP = 30,
    INFO_ZONE_DOWN = 31,
    INFO_ZONE_RESERVE = 32,
    INFO_ZONE_MODELS = 33,
    INFO_ZONE_SCROLL_BAR = 34,
    INFO_ZONE_LOG_BACK = 35,
    INFO_ZONE_LOG_FORWARD = 36,
    INFO_ZONE_DETAILS = 37,
    INFO_ZONE_COUNT = 37,
    INFO_OLD_ZONE_COUNT = 5
};

constexpr int INFO_TAB_X[8] = {41, 97, 157, 214, 382, 439, 496, 552};
constexpr int INFO_TAB_NAME_X[8] = {67, 125, 181, 239, 415, 477, 537, 594};
constexpr int INFO_VISIBLE_ROWS = 4;

struct InfoListRow {
    int32_t kind; // 0 planet, 1 fleet
    int32_t number;
};
static_assert(sizeof(InfoListRow) == 8);

struct InfoScreenState {
    uint8_t panels_open = 0;
    float slide = 0;
    float text_intensity = 0;
    uint8_t transition = 0;
    uint8_t leaving = 0;
    uint8_t scene_drawn = 0;
    int button_highlight = -1;
    int menu = 0; // the open pop-up menu: 8 tax, 9 automatic build, 10 priority; 0 none
    int menu_x = 0, menu_y = 0;
    int menu_item = -1;
    int menu_chosen = -1; // an item chosen in this step, of this menu:
    int menu_chosen_menu = 0;
    float anim_clock = 0;
    float light_clock = 0;
    uint8_t money_drag = 0;
    float money_glow = 100;
    float chart_sweep[10] = {};
    float chart_sweep_speed[10] = {};
    int selected_slot = 0;
    int remembered_kind = -1, remembered_number = 0;
    int closed_slides = 0; // frames seen at slide 0 while closing
    int cycle_clock = 0;   // game ticks of the cycling row lines
    BoxHandle layer_boxes[3];
};
extern InfoScreenState info_screen;
// The console's "infoold" switch: the old relation page replaces the normal one.
inline bool info_old_mode() { return debug_switches.old_info_view != 0; }
extern int relation_row, relation_column;
extern std::vector<InfoListRow> info_rows;
extern int planet_problem_list[4];
extern int planet_problem_count;

void register_info_screen();
// The old page's grid: the cell under (x, y) selects the breakdown of relation [row][column].
void select_relation_cell(int x, int y, int players);

// ---- info_list.cpp: the list, its details and its menus --------------------------------------

// The viewed empire's planets (first) and fleets as the local empire may see them.
void list_empire_planets();
// The fleet details' design list: the fleet's ship designs in ship-list order, then its
// carried units' designs, each "name (count)".
std::vector<std::string> fleet_design_lines(int fleet);
// A planet row's production line at cycle step `step`: "name - 40%" of the busy line (both
// busy: they take turns), shortened to fit 19 characters; empty when nothing is built.
std::string info_production_line_text(const struct BolygoTipus& b, int step);
// The planet details' special information: the shown slot moves on to the next one in use
// every 30 game ticks of the screen's cycle clock, from slot 1 whenever another planet is shown.
std::string info_special_info_text(int planet);
// The index of a planet row's cycling line (0 the morale, k the k-th listed problem), shared by
// every row: at each new 30-tick step it moves on by one and wraps to 0 past the problem count
// of the row drawn at that moment; a row that lists fewer problems shows its morale.
int info_problem_line_index(int step, int problems_now, int row_problems);
// The planet's problems worth showing, largest first, at most four.
void fetch_info_row_data(int planet);
// The list offset a drag of the scroll bar at mouse y gives.
int info_scroll_bar_offset(int rows, int mouse_y);
// One step of the list (details closed) or of the fleet details' lines (details open).
void scroll_info_list(int direction);
// Items of a pop-up menu (8 tax, 9 automatic build, 10 priority): first and last.
void info_menu_items(int menu, int race, int& first, int& last);
// The highlighted item under the mouse for a menu opened at (x, y); -1 none.
int info_menu_item_at(int menu, int race, int menu_x, int menu_y, int mouse_x, int mouse_y);
// Whether empire e's tab may be chosen: alive and met by the local empire.
bool info_tab_enabled(int e);
// Whether the star log page can be reached (a scenario wrote its description there).
bool info_has_star_log();
void open_info_details(int slot);
void close_info_details();

// ---- info_screen_draw.cpp ---------------------------------------------------------------------

// Chart lines of a kind: for each met empire the segments from sample 4 to n - 1 (points
// 50, or fewer while the page fades), with the scale the peak gives.
struct ChartSegment {
    int x1, y1, x2, y2;
    int empire_index;
    int sample;
};
std::vector<ChartSegment> info_chart_segments(int kind, int points, float& peak);
void draw_info_2d();
// The scene's draw callbacks: the overlay pass and the front pass.
void draw_info_overlay(int);
void draw_relation_debug(int);
