// Screen 13: the options and load/save screen (settings pages, save slot list, Load, Save,
// Exit) and its drawing.
#pragma once
#include <cstdint>

#include "display/panels.h"
#include "engine3d/scene.h"
#include "platform/raster.h"

// ---- options_screen.cpp: data, handlers and flows

struct OptionSlider {
    int x, y, width; // virtual units; the caption line is y + 11
    int value;       // 0 to 100
    char labels[6][100];
    char title[50];
    bool continuous;
    bool shown; // belongs to the current page
    bool enabled;
};
constexpr int OPTION_SLIDER_COUNT = 3;
extern OptionSlider option_sliders[OPTION_SLIDER_COUNT]; // music, sound, gamma

struct SaveSlotListEntry {
    bool exists;
    char name[31];
    int year, month, day;
    int empire;   // 1 for saves of version 100 or older
    int campaign; // 1 to 3; 0 no campaign
};
// Indexed by slot 1 to 24; entry 0 unused.
extern SaveSlotListEntry save_slot_list[25];

extern float options_open_progress; // 0 to 100
extern uint8_t options_opening;
extern uint8_t options_closing;
extern int options_close_counter;
extern uint8_t quit_confirm_pending;
extern uint8_t saved_pause_state;
extern int slider_drag_value;
extern int slider_drag_x;
extern BoxHandle options_boxes[3];
extern PanelSet options_panels;

// The screen's own zone numbers.
enum OptionsZone : int {
    OPTIONS_ZONE_LOAD = 1,
    OPTIONS_ZONE_SAVE = 2,
    OPTIONS_ZONE_EXIT = 3,
    OPTIONS_ZONE_SLOTS = 4,
    OPTIONS_ZONE_SLIDER0 = 5,
    OPTIONS_ZONE_BACK = 9,
    // Plus the tutorial offset from here on.
    OPTIONS_ZONE_PAGE0 = 10,
    OPTIONS_ZONE_PRESET_LOW = 13,
    OPTIONS_ZONE_CUSTOM = 16,
    OPTIONS_ZONE_LEFT_PANEL = 17,
    OPTIONS_ZONE_LEFT_HALF = 18,
};
// The text editor purpose of the save name.
constexpr int SAVE_NAME_EDITOR_PURPOSE = 131;

void register_options_screen();

// A tutorial runs outside demonstration mode: zones from 10 on move up by one.
bool options_tutorial_mode();
int options_zone_offset();
// A game runs that the screen was opened from (not the main menu's load).
bool options_game_runs();
bool options_slot_exists(int slot);
// The conditions under which Save is offered for the selected slot.
bool options_save_allowed();
// The conditions under which Load is shown and offered.
bool options_load_allowed();

void enter_options_screen();
void setup_options_buttons();
void update_options_buttons();
void options_screen_frame();
void leave_options_screen();
// Per 10 ms input step; declared with the other loop hooks in shell/topbar.h.
void options_screen_tick();

// All three sliders hidden and enabled, then those of `options_page` shown.
void set_slider_flags_for_page();
// Value of a slider dragged from `start_value` at `start_x` to `mouse` (0 to 100).
int slider_drag(int start_value, int start_x, int mouse, int width);
// The slot list under the mouse while the button is held: sets `save_slot`.
void select_save_slot_row(int y);
// Presets 0 to 2 set the preset-controlled rows; 3 is custom. Saves the settings.
void apply_detail_preset(int preset);
void read_all_save_slot_headers();
// Enter in the save name editor, or the second press on Save: saves and goes back.
void refresh_save_slots();
// Escape in the save name editor: drops the edited name.
void reload_save_slot_headers();
// Goes back to `options_return_screen` (a battle by way of the star map).
void options_go_back();

// ---- options_screen_draw.cpp: what the screen draws

// Fades (0 to 100) of the panels at the current progress, or the close counter while closing.
struct OptionsStageFades {
    float load, save, exit, list, left;
};
OptionsStageFades options_stage_fades();
// Grey of the snapshot behind the panels: 255 closed, 127 fully open.
int options_background_grey();

extern uint8_t options_menu_background_shown;
extern float options_list_fade;
extern float options_left_fade;

constexpr int OPTIONS_LINE_MAX = 500;
extern platform::D3DTLVERTEX options_line_list[2 * OPTIONS_LINE_MAX];
extern int options_line_count;

void options_screen_overlay();
void options_screen_input(int);
void options_screen_draw(int);
void options_list_frame();
// Appends one line, both ends scaled from virtual units to pixels.
void add_scaled_hotspot(platform::D3DTLVERTEX* list, int& count, int x1, int y1, uint32_t colour1, int x2, int y2,
                        uint32_t colour2);
// Appends a slider's bar and its end mark to the line list; returns the bar's line count.
int add_slider_bar(const OptionSlider& slider, float left_fade);
