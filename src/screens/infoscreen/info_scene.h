// Screen 9's 3D scene: the frame model with its pressable buttons, the tab pictures and their
// lights, the chart and knob markers, two circling lights and one spinning model per visible
// list row. Everything here is this machine's own view: nothing touches the game state.
#pragma once
#include "engine3d/scene.h"

struct TextureSet;

// One visible list slot's models: a planet model for a planet row, the viewed empire's flag
// for a fleet row.
struct InfoRowObject {
    BoxHandle planet, flag;
    LightHandle light;
    bool light_used = false;
    float spin = 0;
    matrix33 planet_rotation = matrix_identity(), flag_rotation = matrix_identity();
    float position[3] = {}, home[3] = {}, target[3] = {}, velocity[3] = {};
};

struct InfoTabLight {
    BoxHandle picture;
    LightHandle lights[3];
    bool used[3] = {};
};

constexpr int INFO_FRAME_BUTTONS = 19;
constexpr float INFO_ROW_HOME_X = -310, INFO_ROW_HOME_Y = 40, INFO_ROW_HOME_STEP = 59, INFO_ROW_Z = -650;
constexpr float INFO_FLIGHT_TARGET[3] = {-43, 28, -150};
constexpr int INFO_FLIGHT_STEPS = 40;

struct InfoSceneState {
    BoxHandle frame, chart_marker, knob_marker;
    BoxHandle buttons[INFO_FRAME_BUTTONS];
    InfoRowObject rows[4];
    InfoTabLight tabs[8];
    BoxHandle tab_boxes[8];
    LightHandle lights[4];   // point, directional, and the two circling ones
    LightHandle tab_light_slots[8];
    TextureSet* race_textures[8] = {};
    TextureSet* label_textures[8] = {}; // "info_b1" .. "info_b6", "info_ures", "info_j6"
    TextureSet* planet_textures[9] = {};
    int pressed_button = -1; // the button whose press runs
    float press_progress = 0;
    bool press_returning = false;
    int models_empire = 0; // the empire the row models show
    int drawn_list_offset = 0;
    bool flight = false;   // the opened slot's model flies
    float alarm_phase = 0; // the alarm lights' pulse
};
extern InfoSceneState info_scene;

// The frame button's rest depth; button 13's sign is reversed (see press_info_button).
float info_button_rest_z(int button);
// The frame button's sub-box path from the frame's root box; `length` entries.
const int* info_button_path(int button, int& length);
// The frame button of a chart kind: kinds 0..4 buttons 0..4, kinds 5..9 buttons 6..10.
int info_chart_button(int kind);
// Shutter transparency at a slide value; above 0.99 the shutters are hidden.
float info_shutter_transparency(float slide);
// Knob marker transparency at a slide value.
float info_knob_transparency(float slide);

void setup_info_scene();
void load_info_models(int empire);
void draw_info_scene();
void press_info_button(int button, float progress);
bool info_model_hit(const BoxHandle& box, int button);
bool info_model_hover();
void spin_info_rows();
void shift_info_rows(int direction);
// The 10 ms step of the row models: spin, fly toward their targets; true when the opened
// slot's model arrived home (the details close then).
bool step_info_row_flights();
// Starts the opened slot's flight out (true) or home (false).
void fly_info_row(int slot, bool out);
// Puts every row model home at once.
void reset_info_rows();
// The alarm light of a visible planet row's model.
// Call after the row's problems were fetched (`fetch_info_row_data`).
void update_info_alarm_light(int slot, int planet);
void clear_info_alarm_light(int slot);
// The leave step: the rows' lights, then the scene's own lights.
void remove_info_row_lights();
void remove_info_scene_lights();
// The opened slot's flight progress, 0 home to 1 at the target.
float info_flight_progress(const InfoRowObject& r);
// The six page buttons' labels: the statistics page's or the star log's.
void show_info_page_labels(bool star_log);
// The money knob's marker at the knob's virtual position.
void place_info_knob_marker(int x, int y);
// The second row of chart buttons fades while the star log panel slides out.
void fade_chart_buttons(float transparency);
// The projected virtual position of a box, as the last frame drew it.
bool info_box_on_screen(const BoxHandle& box, float& x, float& y);
