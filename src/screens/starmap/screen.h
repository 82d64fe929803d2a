// The star map screen (screen 2): its shared state, enter and leave, the run step with the
// orders, the hot zones, the camera controls and keys, the voices and the HUD callbacks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "starmap/scene.h"

struct SpeechBank;
struct TervTipus;

// An empire number that indexes the per-empire tables (1 to 18).
inline bool empire_ok(int e) { return e >= 1 && e <= 18; }

// ---- screen.cpp: selection and view (saved with the game), the screen's own state --------

// AktPlanet and the view values (StarmapXStart, StarmapYStart holding the negated map y,
// StarmapZoom, StarmapRotate, StarmapPitch) are declared in gamestate/selection.h.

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
};
extern StarMapScreenState star_map_screen;

extern PanelSet star_map_panel_set;
// Start-of-game race speech: a race number set by the new-game set-up, 0 none.
extern int pending_race_speech;
// Loaded on entering: the selection's turning planet (the ground unit bodies: list_views.cpp).
extern ModelNode* planet_info_model;

// The star map only passes the player on to a battle: entering it leaves the battle's music on.
bool space_battle_waits_to_be_shown();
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
// The production panel starts its closing animation; the line models it shows go with it.
void start_production_panel_closing();
// Another planet became current: the units view's list and the colony view's building
// selection start afresh.
void forget_planet_lists();
// Registers screen 2's handlers with the main loop (start-up).
void register_star_map_screen();
// Glow size of a planet's star sprite (the scene's table), by planet number.
float& planet_glow(int planet);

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
// A selection made outside the map's own press (the tutorial's FIND PLANET and kin) taken as
// one of the map's: an open name edit ends with its old name, a planet's production bars
// show the new planet.
void star_map_selection_made();
// Enter in the planet name entry sends the rename command; Escape drops the copy.
bool star_map_editor_key(int code);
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
// A new game's view: the camera takes what reset_star_map_view aims at, without a flight.
void reset_star_map_view_at_once();
void center_star_map_view(float x, float y);
// The cheat mode's lines under the HUD: virus time, empire level and difficulty, storyline and
// map, active and finished stories, running story counters.
struct HudDebugLine {
    std::string text;
    int x, y, length, colour;
};
std::vector<HudDebugLine> star_map_debug_lines();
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
// The star map's name field while it is edited: its box when asked for, the text, the caret.
void draw_text_entry_line();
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
// The planet list's rows: the local empire's planets in number order, with the widest name and
// the widest progress text among them, in characters.
struct PlanetList {
    std::vector<int> planets;
    int name_chars, progress_chars;
};
PlanetList star_map_planet_list();
// "nn%-design" of the head item of a planet's ship line, or empty.
std::string planet_progress_text(int planet);
// The sell line of the space base whose zone was clicked, or empty.
std::string sell_popup_text();
// The `Tankok` entry of the planet units view's selected row, or 0.
int chosen_stationed_entry();
// What upgrading the units of a stationed entry costs (never below 0).
int upgrade_cost_of_entry(int entry);
// What rebuilding the owner's units of the design at `place` (a fleet, or minus a planet) as
// its successor costs: twice the difference in value, never below 0; -1 without a successor.
int64_t design_upgrade_cost(int owner, int place, int design);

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

// ---- list_views.cpp: the unit models of the planet units view and the transfer view -------

constexpr int GROUND_UNIT_KINDS = 5;
// The five ground unit bodies (hull classes 19 to 23), loaded on entering the star map.
extern ModelNode* ground_unit_models[GROUND_UNIT_KINDS];
// The planet units view: row models and their kinds (-1 none), the selected row's model.
extern BoxHandle unit_row_boxes[8];
extern int unit_row_kinds[8];
extern BoxHandle selected_unit_box;
extern int selected_unit_kind;
extern bool unit_models_active;
extern int unit_list_scroll, unit_list_selected, unit_list_count;

// One listed design of the transfer view: hull class, units of party B and of party A, and
// the look digit of its model (the design's maker).
struct TransferModelEntry {
    int32_t hull_class;
    int32_t units_b;
    int32_t units_a;
    int32_t look;
};
// Designs are numbered below this; it bounds the transfer lists and counts.
constexpr int TRANSFER_MODEL_CAPACITY = 256;
extern TransferModelEntry transfer_models[TRANSFER_MODEL_CAPACITY];
extern int transfer_model_count;
extern BoxHandle transfer_model_boxes[TRANSFER_MODEL_CAPACITY][2]; // left (party B), right (party A)
extern ModelNode* transfer_model_nodes[TRANSFER_MODEL_CAPACITY][2];
extern bool transfer_models_recheck;
// Units of each own design on the two sides of the transfer (hud.cpp recounts them).
extern int transfer_counts_a[TRANSFER_MODEL_CAPACITY], transfer_counts_b[TRANSFER_MODEL_CAPACITY];

// The ground unit kind (0 to 4) of a hull class, -1 for any other class.
int ground_unit_kind(int hull_class);
// The model file of a hull class with its look digit; false for a class without a model row.
bool item_model_file(int hull_class, int look, char (&name)[52]);
// Loads that model from its row's folders (the folders are put back); null when it has none.
ModelNode* load_item_model(int hull_class, int look);
// Sub-box 0 of a placed ground unit model gets its kind's texture for an empire (at most 10).
void set_ground_unit_texture(const BoxHandle& box, int kind, int empire);
// Models added to the scene layer after the HUD: take the HUD off before, put it back after.
void overlay_restack_before();
void overlay_restack_after();
void load_ground_unit_models();
// Entering or leaving the star map: no model of a list view is held.
void reset_list_view_models();
void draw_planet_unit_texts();
void update_planet_unit_models();
// The designs the transfer lists, in row order (ships, fighters, then ground units; ground
// units only with a planet party), each held by a party; writes at most `capacity`, returns all.
int list_transfer_designs(const int* counts_a, const int* counts_b, bool with_planet, int* out, int capacity);

// ---- design_lists.cpp: the fleet designs view's row models and the views' texts ----------

constexpr int DESIGN_ROWS = 200; // rows beyond these show no model
extern bool fleet_designs_recheck, fleet_designs_teardown;
extern BoxHandle design_row_boxes[DESIGN_ROWS];
extern ModelNode* design_row_models[DESIGN_ROWS];
extern float design_row_sizes[DESIGN_ROWS];
extern int design_row_count;
extern int fleet_designs_selected, fleet_designs_detail_row, fleet_designs_pick;
// The scroll thumb of a list of `rows` whose first visible row is `first`.
void list_scroll_thumb(int rows, int first, int& size, int& offset);
// The speed a design's details show (the fleet variant in hundredths).
int design_speed_shown(const TervTipus& d, bool units);
// The preview takes the model of a row (none for a row without one).
void show_design_preview(int row);
void reset_design_list_models();

void draw_fleet_designs_texts();
void draw_unit_design_texts(int entry);

// ---- transfer_view.cpp: input of the transfer, designs and units views --------------------

constexpr int TRANSFER_ALL = 1000000;
// Zones 67 to 82 and 87 of the run step.
void run_list_view_zones(int zone);
void designs_view_arrow_key(int code);
// A held transfer press: step n moves units when it is the press or from step 8 on, this many.
bool transfer_step_moves(int step);
int transfer_amount(int step, bool left_button);
// The scroll offset of a list of `rows` for the cursor at height y (even, 0 for 8 rows or less).
int list_scroll_for_cursor(int rows, int cursor_y);
// The n-th (0-based) unit entry stationed at AktPlanet, or 0.
int stationed_unit_entry(int n);
// The design at row `position` (1-based) of the transfer list as it stands now, or 0.
int transfer_design_at(int position);
// Adds the units of each own design of the two transfer parties to the counts.
void count_transfer_parties(int* counts_a, int* counts_b);
