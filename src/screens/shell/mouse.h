// Mouse input: raw and latched state, hot zones with tooltips and mask maps, and the
// input recorder of the tutorial.
#pragma once
#include "info/tutorial.h"
#include <cstdint>
#include <initializer_list>
#include <string>

#include "base/screen_state.h"

constexpr int MOUSESZOVEGHOSSZ = 100;
constexpr int MOUSE_ZONE_TABLE = 155; // zones 0 to 154; a screen's zones 1 to 124 are 31 to 154
constexpr int MOUSE_SCREEN_ZONES = 124;

struct MouseZone {
    int32_t x, y, width, height; // virtual 640x480 units
    char tooltip[MOUSESZOVEGHOSSZ];
    uint8_t kind;       // 0: run step on every pass while held and on the release; else once on the press
    int32_t flags;      // 64 and above: disabled; 0 to 9 also the cursor picture
    int32_t colour_key; // 0: hit by the rectangle; else by the mask map's value
};
static_assert(sizeof(MouseZone) == 128, "MouseZone is 128 bytes");

extern MouseZone mouse_zones[MOUSE_ZONE_TABLE];
extern int mouse_zone_count;
extern uint8_t mouse_mask_enabled;

// Raw state (window procedure).
extern int cursor_x, cursor_y;
extern uint8_t raw_button_down, raw_left_down, raw_right_down;
extern int button_event_count;
extern int left_press_x, left_press_y, right_press_x, right_press_y;

void define_mouse_zone(int n, int colour_key, int x, int y, int width, int height, const char* tooltip, int kind,
                       int flags);
// A screen's rectangle zones from a table; each tooltip is entry `tip` of the text group's
// section 1.
struct RectZone {
    int n, x, y, w, h, tip;
};
void define_rect_zones(std::initializer_list<RectZone> zones, int text_group);
void set_mouse_zone_text(int n, const char* text);
// A tooltip from the text table, cut to what a zone holds (texts from data files may be longer).
std::string zone_tooltip_text(int group, int section, int entry);
void move_mouse_zone(int n, int x, int y, int width, int height);
void clear_mouse_zones(int a, int b);
void disable_mouse_zone(int n);
void enable_mouse_zone(int n);
void disable_mouse_zones(int a, int b);
void enable_mouse_zones(int a, int b);
void set_mouse_zone_enabled(int n, bool flag);
bool is_mouse_zone_enabled(int n);
// The zone record of a zone number as the main loop sees it (0 to 154); zone 0 when outside.
const MouseZone& mouse_zone_record(int zone);
int hit_test_mouse_zones();
// The zone overlay of the console's "dmouse" switch, drawn over each 3D frame: the outline
// and number of every enabled rectangle zone, the cursor position, and the centres of the
// zones under the cursor.
void draw_mouse_zones_debug();
void latch_mouse_state();
void set_mouse_position(int x, int y, bool move);
void clear_mouse_mask_map();

// Window messages of the mouse (Part of the window procedure).
void mouse_moved(int x, int y);
void mouse_button(bool left, bool down);

// Input recording and playback, one record per 10 ms input step (the buffer is the tutorial's).
using InputRecord = TutorialMouseEvent;

void step_input_recording();
// The current record while recording or playing back (null otherwise).
InputRecord* current_input_record();
