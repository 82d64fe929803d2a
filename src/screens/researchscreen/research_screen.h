// Screen 4, the research console: a 3D console with push buttons for the 12 invention
// categories (five of them on a turning wheel), a start/stop button and a double-money
// switch, a ball carrying the 16 invention models of the current category, and 2D lists and
// texts over it. The screen changes the game only through the research commands 41 to 43.
#pragma once
#include <cstdint>
#include <string>

#include "colony/research_screen.h"
#include "engine3d/scene.h"
#include "display/panels.h"
#include "gamestate/empires.h"

constexpr int RESEARCH_WHEEL_POSITIONS = 5;
constexpr int START_STOP_BUTTON = 204;
constexpr int DOUBLE_MONEY_SWITCH = 201;

struct ResearchWheelPosition {
    int category, button;
};

struct InventionModelSlot {
    ModelNode* model = nullptr;
    BoxHandle box;
    LightHandle light;
    LightHandle moving[2]; // its copies of the scene's two moving lights
    uint8_t light_present = 0, loaded = 0, shown = 0;
    int invention_index = 0;
    float base[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    int zoom_state = 0; // 1 zooming in or zoomed, -1 zooming out
    float zoom = 0, zoom_x = 0, zoom_y = 0, spin = 0;
};

struct ResearchScreenState {
    ResearchWheelPosition wheel[RESEARCH_WHEEL_POSITIONS];
    int wheel_colour[6]; // mask colour per wheel category 1..5
    int ring_index = 2;
    uint8_t double_money_shown = 0;
    int pressed_button = -1;
    uint8_t press_requested = 0, button_ready = 1;
    int press_depth = 0;
    bool press_in = false;
    int marker_x = -1, marker_y = -1;
    bool play_opening = false, screen_opened = false, screen_closing = false, rendered = false;
    float opening_frame = 60;
    float wheel_depths[7] = {};
    int wheel_value = 0, wheel_target = 0;
    bool wheel_turning = false, wheel_backwards = false;
    float idle = 0, pulse_phase = 2, pulse_alpha = 0.85f, light_angle = 0;
    float fade[4] = {1, 1, 1, 1}, fade_target[4] = {1, 1, 1, 1};
    float ball_vx = 0, ball_vy = 0;
    bool ball_drag = false;
    int drag_x = 0, drag_y = 0;
    float console_height = 3;
    int previous_key_down = 0;
    // Lists and texts.
    int info_invention = -1;
    char info[4][180] = {};
    float info_reveal[4] = {};
    int info_start[4] = {0, -20, -40, -60};
    float row_reveal[RESEARCH_LIST_ROWS + 1] = {};
    float rays[10] = {};
    bool ray_burst = false;
    int ray_counter = 0;
    PanelSet panels;
    // Models.
    InventionModelSlot slots[RESEARCH_LIST_ROWS + 1];
    int model_phase = 0; // 1 spreading out, -1 gathering in
    float model_spread = 0;
    int drawn_category = 3;
    bool model_drag = false;
    int model_drag_x = 0;
    matrix33 ball_matrix;
    // Scene.
    BoxHandle console, ball, overlays[3];
    LightHandle moving_lights[2], ball_moving_lights[2];
    TextureSet* textures[5] = {}; // start, stop, neither, double on, double off
    int next_screen = 0;
};
extern ResearchScreenState research_screen;

// The local empire is one of the table's.
inline bool local_empire_ok() { return EN >= 1 && EN <= 18; }

// ---- screen.cpp: handlers and commands --------------------------------------------------

void register_research_screen();
void enter_research_screen();
void define_research_hot_zones();
void update_research_buttons();
void run_research_screen();
void leave_research_screen();
void research_screen_key(int key, int character, bool down);
// Copies the category captions, text (4, 3, k), into their 30-byte slots.
void load_research_category_names();
extern char research_category_names[RESEARCH_CATEGORIES + 1][30];
void research_screen_select(int invention);
void research_screen_tutorial_hook();
// Cues of the screen: 0 opening, 1 models in, 2 models in while the wheel turns, 3 closing.
void play_research_cue(int i);
void research_start_stop_button();
void select_research_category(int category);
void select_wheel_category(int category);
void rotate_category_wheel(int n);
// The CategoryWheel as every enter starts it (category 3 in front).
void restore_category_wheel();
// Page Up / Page Down order: the category at a ring index 0..11, and a category's index.
int research_ring_category(int index);
int research_ring_index(int category);
// Whether invention n (1..192) is shown to the local empire (state 2 or more).
bool invention_visible(int n);
// The start test: nothing in progress, the selected invention available, the labs (or
// "scenedit") allow it.
bool research_start_allowed();
// Zone of a category and the category of a zone (0 none).
int research_category_zone(int category);
int research_zone_category(int zone);
// The mask colour of a zone at the moment (wheel zones follow the wheel).
int research_zone_mask_colour(int zone);

// ---- scene.cpp: the console, its animations, the render and input steps ------------------

void load_research_screen();
// Where a box of the scene showed in the last frame, in pixels of the display.
void research_box_on_screen(const BoxHandle& box, Vector3& out);
// The three overlay boxes, the shared layers and the top bar, in their drawing order.
void attach_research_overlays();
void press_research_button(int id, int depth);
void set_double_money_switch(bool on);
void draw_research_screen();
void animate_research_screen();
// One frame of the press animation; returns the depth shown.
int step_research_press();
// One frame of the wheel turn (render step, opened).
void step_research_wheel();

// ---- models.cpp: the invention models on the ball -----------------------------------------

// The model file and folder of list position k (1..16) of a category; "" for none.
std::string invention_slot_model(int category, int k, std::string* folder);
void load_invention_models(int category);
void release_invention_models();
void apply_invention_states();
void place_invention_models();
bool pick_invention_models();
void step_model_zoom();
void select_research_list_position(int k);
void step_category_transition();

// ---- lists.cpp: the 2D lists, texts and panels ---------------------------------------------

struct ResearchFigure {
    int days, cost;
};
// Days and remaining cost of invention n for the local empire.
ResearchFigure research_figures(int n);
// The list row text of invention n: its name padded to 16, and a percent between 1 and 99.
std::string research_row_text(int n);
// A days line: text `entry` of the screen's labels and the days, with no percent sign after them.
std::string research_days_line(int entry, int days);
// Info line 4: the prerequisites of invention n.
std::string research_prerequisite_line(int n);
void draw_research_lists(int);
void draw_research_back_overlay(int);
void draw_research_panels();
// The scene's four lights on a box of the scene (the moving two into `moving`).
void add_research_scene_lights(const BoxHandle& box, LightHandle moving[2]);
// The animated frames round the list panels (render step, after the scene).
void draw_research_panel_frames();
