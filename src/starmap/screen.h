// The star map screen (screen 2): its shared state, enter and leave, the run step with the
// orders, the hot zones, the camera controls and keys, the voices and the HUD callbacks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "starmap/scene.h"

struct SpeechBank;

// An empire number that indexes the per-empire tables (1 to 18).
inline bool empire_ok(int e) { return e >= 1 && e <= 18; }

// ---- screen.cpp: selection and view (saved with the game), the screen's own state --------

// AktPlanet and the view values (StarmapXStart, StarmapYStart holding the negated map y,
// StarmapZoom, StarmapRotate, StarmapPitch) are declared in scene.h.

constexpr float STARMAP_TURN = 6.283f;
constexpr float STARMAP_PITCH_DOWN = -1.560795f;
constexpr float STARMAP_PITCH_UP = -0.2f;

// The screen's own transient state beside StarMapUiState (scene.h), reset on entering too.
struct StarMapScreenState {
    int scroll_vx, scroll_vy; // edge scrolling velocities (screen units)
    int radial_press_time;
    int count_repeat; // steps the count button has been held
    // order feedback line of the HUD (its fade is notice_fade)
    std::string notice_text;
    int notice_kind;
    // bottom bar and the radial menu's join candidate
    bool left_action_lit, right_action_lit;
    int join_candidate;
    float planet_transfer_scale; // 1.0 once a transfer with a planet opened
    // the HUD's frame-to-frame values
    float hud_slide, hud_slide_hold;
    int list_panel_was_open;
    int bottom_panel_grow;
    bool radial_menu_visible;
    int map_cursor_kind;
};
extern StarMapScreenState star_map_screen;

extern PanelSet star_map_panel_set;
// Start-of-game race speech: a race number set by the new-game set-up, 0 none.
extern int pending_race_speech;

void enter_star_map_screen();
void leave_star_map_screen();
void start_focus_flight(float x, float y);
// A flight of `steps` to map point (x, y) keeping zoom, turn and tilt.
void start_view_flight(float x, float y, int steps);

void enter_planet_close_up();
void leave_planet_close_up();
// The close-up ends at once, without its animation (actions 1 and 2).
void end_planet_close_up_at_once();
void cleanup_after_fleet_transfer();
void move_selection_off_planet(int planet);
// Registers screen 2's handlers with the main loop (start-up).
void register_star_map_screen();
// Glow size of a planet's star sprite (the scene's table), by planet number.
float& planet_glow(int planet);

// The five view values as one, for flights and the saved view.
struct StarMapView {
    float x, y, zoom, rotate, pitch;
};
StarMapView current_star_map_view();
// Brings the screen's transfer and designs flags and game state's view of them together.
void sync_fleet_views();

// ---- run_step.cpp: selection, orders, the radial menu and the actions --------------------

void run_star_map_screen();
// A press on the map with a fleet selected: the modifiers, what the target pick found, the
// map point under the cursor and the squared screen distance to the fleet.
struct MapPress {
    bool ctrl = false, alt = false, shift = false;
    int hit = 0, hit_kind = 0;
    float map_x = 0, map_y = 0;
    float screen_distance_squared = 0;
};
// The command 21 fields of the order, or move type -1 when no order is given.
struct MapOrder {
    int move_type;
    int target_kind;
    float x, y;
};
MapOrder decide_map_order(int fleet, const MapPress& press);
// Redirect planet of command 1024 for a press that picked `hit`: 0 for the planet itself,
// -1 when no command is sent.
int redirect_target(int planet, int hit);
// Held count buttons: the amount of step n (1 the press) and whether step n sends.
int count_button_amount(int step);
bool count_button_sends(int step);
void check_star_map_fleet_selection();
void cancel_star_map_name_edit();
// Radial slot under the cursor (last slot within 30 pixels of its centre), or -1.
int radial_slot_at(int origin_x, int origin_y, int cursor_x, int cursor_y);
// A map point scaled back onto the circle of radius 600 around the map centre.
void clamp_to_map(float& x, float& y);

// ---- zones.cpp: hot zones, zone states and the radial slots -------------------------------

constexpr int STAR_MAP_ZONES = 111;
void define_star_map_hot_zones();
void define_star_map_buttons();
// Fills the four radial slots from the selection (the otherwise-branch of the frame step).
void fill_radial_slots();

// ---- camera.cpp: camera zones, keys, held controls, edge scrolling, view fitting ----------

void handle_star_map_key(int code, int character, bool down);
void step_star_map_camera_controls();
void scroll_star_map_at_edges();
// The edge-scroll velocity target for the cursor at (x, y), scaled to length 30.
void edge_scroll_target(int x, int y, int& tx, int& ty);
void fit_star_map_to_known_planets();
void reset_star_map_view();
void center_star_map_view(float x, float y);
// Zones 1 to 7 of the run step.
void run_star_map_camera_zone(int zone);
// The fit zoom the view drawing remembers.
extern float star_map_fit_zoom;

// ---- voices.cpp: the crew voices of the star map ------------------------------------------

extern SpeechBank star_map_speech;
void register_star_map_speech();
// File name of one sample: key 1..9, category 0 move, 1 selection, 2 attack.
std::string star_map_speech_file(int key, int category, int number);

// ---- hud.cpp: the frame step and the first two HUD layers --------------------------------

void refresh_star_map_overlays();
void draw_planet_overlay_panel(int);
void draw_star_map_buttons(int);
// Whether the HUD shows this frame (not during a capture that leaves it out).
bool star_map_hud_visible();
// Width in pixels (0 to 76) of the done part of a production line's progress bar.
int production_bar_width(int time_left, int build_time);

// ---- popups.cpp: the pop-up menus' boxes and rows -----------------------------------------

enum PopupMenu {
    POPUP_DESIGN,
    POPUP_TAX,
    POPUP_ECONOMY,
    POPUP_PRIORITY,
    POPUP_SELL,
    POPUP_PLANET_LIST,
    POPUP_FLEET_OPTIONS,
    POPUP_UNIT_OPTIONS,
};
// One drawn row of an open menu. `value` is what choosing the row stands for: the design, the
// tax level, the economy type, the priority, 1 for the sell line, the planet, the option row.
struct PopupRow {
    PopupMenu menu;
    int value;
    int x, y, length, size, flags, colour;
    std::string text;
};
// The rows of every open menu, in drawing order.
std::vector<PopupRow> star_map_menu_rows();
// The box of a menu (width, height); false when the menu is closed.
bool popup_menu_box(PopupMenu menu, float& w, float& h);
void draw_popup_boxes();
void draw_design_menu_box();
void draw_option_menu_boxes();
bool valid_planet_number(int planet);
// "nn%-design" of the head item of a planet's ship line, or empty.
std::string planet_progress_text(int planet);
// The sell line of the space base whose zone was clicked, or empty.
std::string sell_line_text();
// The `Tankok` entry of the planet units view's selected row, or 0.
int chosen_stationed_entry();
// What upgrading the units of a stationed entry costs (never below 0).
int upgrade_cost_of_entry(int entry);

// ---- minimap.cpp: the minimap ---------------------------------------------------------------

// Minimap position of a map point; false when it falls outside the minimap.
bool minimap_point(float x, float y, float& mx, float& my);
// The map corners of the view's outline (kept while the battle slides the HUD away).
void minimap_view_outline(Vector3 corners[4]);
bool minimap_shown();
void draw_planet_markers();

// ---- status_lines.cpp: scrolling of the status lines --------------------------------------

// Every 100 ms of the clock the lines move up a pixel; at 10 an empty line is pushed.
void scroll_status_lines(int now_ms);
void draw_status_lines(int first_row);
