// State of the main menu (screen 15), its campaign selection and its scenario panel.
#pragma once
#include <cstdint>
#include <string>

enum MenuRing : int { TopRing, SinglePlayerRing, MultiplayerRing, TutorialRing, NoRing };

// Motion targets of the ring of items.
constexpr float MOTION_USABLE = 1;
constexpr float MOTION_IDLE = 4;
constexpr float MOTION_RING_CHANGE = 5;
constexpr float MOTION_LEAVING = 6;
constexpr int IDLE_DRIFT_STEPS = 3000;

struct MainMenuState {
    MenuRing menu_ring = TopRing;
    int ring_item_count = 6;
    float menu_motion_target = 1;
    float menu_motion_value = 10;
    int idle_steps = 0;
    int last_mouse_x = 0, last_mouse_y = 0;
    int hovered_item = -1;
    uint8_t join_dialog_open = 0, irc_dialog_open = 0, high_score_entry_open = 0, error_box_open = 0;
    uint8_t scenario_panel_open = 0, scenario_panel_closing = 0;
    float scenario_panel_fade = 0;
    uint8_t tutorial_start_requested = 0;
    int tutorial_part = 1;
    uint8_t scenario_start_requested = 0;
    uint8_t leave_animation_active = 0;
    float leave_animation_value = 0;
    uint8_t first_entry = 1;
    float logo_offset = 600;
    int logo_phase = 0;
    int logo_hold_steps = 0;
    float scene_brightness = 0;
    uint8_t opening_video_played = 0;
    uint8_t menu_background_rendered = 0;
    uint8_t return_to_tutorial_ring = 0;
    float background_clock = 0;
    int loading_texture = 0;
    char join_address[100] = {};
    char irc_server[51] = {};
    char irc_server_backup[51] = {};
    char high_score_name[21] = {};
    std::string race_descriptions[3];
};
extern MainMenuState menu;

constexpr int TYPEWRITER_ROWS = 5;
constexpr int TYPEWRITER_COLUMNS = 50;

struct Typewriter {
    std::string source;
    int remaining = 0;
    char cells[TYPEWRITER_ROWS][TYPEWRITER_COLUMNS];
    float brightness[TYPEWRITER_ROWS][TYPEWRITER_COLUMNS];
    int column = 0;
    int step_counter = 0;
};

struct CampaignState {
    uint8_t campaign_mode = 0;
    float campaign_open_frame = 0;
    uint8_t campaign_opened = 0;
    float campaign_spin = 2.5f;
    float campaign_zoom = 0, campaign_zoom_target = 100;
    int selected_campaign = -1;
    uint8_t difficulty_ring_shown = 0, difficulty_ring_leaving = 0, campaign_closing = 0;
    uint8_t campaign_start_requested = 0;
    int campaign_difficulty_index = 0;
    int described_campaign = -1;
    float campaign_text_offset = 0;
    uint8_t campaign_light_added = 0;
    Typewriter typewriter;
};
extern CampaignState campaign;

struct ScenarioPanelState {
    int selected_scenario = 0;
    int shown_scenario = 0;
    int list_top = 0;
    float picture_fade = 0, picture_fade_target = 100;
    uint8_t high_score_view = 0;
    int custom_empire = 1, custom_computer_players = 3, custom_difficulty = 2, custom_planets_index = 2,
        custom_tech_level = 2, custom_money_index = 2, custom_start_planets = 2;
};
extern ScenarioPanelState scenario_panel;

// The custom settings of the scenario panel: the zone of the down arrow (up is the next zone),
// the value, its range and the arrows' place (virtual units; the up arrow 37 to the right).
struct CustomSettingRow {
    int down_zone;
    int ScenarioPanelState::*value;
    int low, high;
    int x, y;
};
constexpr int CUSTOM_SETTING_ROWS = 7;
extern const CustomSettingRow custom_setting_rows[CUSTOM_SETTING_ROWS];

// ---- campaign.cpp: campaign selection
void open_campaign_selection();
void reset_selection_state();
void choose_campaign(int item);
void choose_campaign_difficulty(int item);
// Esc while the selection runs; false when the state ignores it.
bool campaign_back_step();
void step_campaign_tick();
void start_campaign_description(int item);
void reset_typewriter(Typewriter& t, const std::string& text);
void step_campaign_text(Typewriter& t, bool closing);
// Nehezseg of difficulty item 0 easy, 1 hard, 2 normal.
int campaign_difficulty_level(int index);

// ---- mainmenu.cpp: the state machine
void menu_motion_step(bool campaign_closing);
void close_main_menu_dialog();
void read_race_descriptions();
void parse_race_descriptions(const char* text, size_t size, std::string out[3]);

// ---- mainmenu.cpp: the join address, remembered between runs in "autojoin"
void read_autojoin();
void write_autojoin(const char* address);
// The connection a join commit makes (tests put their own in its place).
extern bool (*menu_join_connect)(const char* address, int& result, int& error);
// The host's listener a host item opens: 0, or the failure's code (tests put their own in).
extern int (*menu_open_host)(int& error);
// The i-th game the LAN search found (its entries with an address, in list order); null for none.
struct LanHostEntry;
const LanHostEntry* found_game(int i);

// ---- mainmenu.cpp: screen handlers and entry points
void enter_main_menu();
void define_main_menu_zones();
void update_main_menu_zones();
void handle_main_menu_click();
void leave_main_menu();
void commit_menu_text_field();
void cancel_menu_text_field();
// The IRC dialog's buttons (1 connect, 2 default server, 3 cancel) under a point; 0 for none.
int irc_dialog_button_at(int x, int y);
void press_irc_dialog_button(int button);
void open_scenario_panel(const char* name);
void select_direct_item(int item);
int ring_item_zone(MenuRing ring, int item);
int menu_error_reason();
// Esc on screen 15 with no text field open.
bool main_menu_escape();
// Names of difficulties 1 to 4, technology levels 0 to 3 and starting-planet modes 0 to 3.
extern char difficulty_names[5][20];
extern char tech_level_names[4][20];
extern char start_planet_names[4][20];

// ---- menu_draw.cpp
// A caret box in virtual units.
struct CaretBox {
    int x, y, w, h;
};
// The caret of the dialog field being edited; false while it is not shown.
bool menu_field_caret(CaretBox& box);
// The caret after the typed campaign description; false while it is not shown.
bool campaign_text_caret(CaretBox& box);
// The menu's animated panels: every box of the panel pass takes the next one.
struct PanelSet;
extern PanelSet menu_panels;
void draw_main_menu_2d();
void draw_menu_panels(int);
void draw_menu_texts(int);
void draw_menu_logo();
// The bar on the selected row of the scenario list, when that row is visible.
void draw_scenario_list_highlight();
void draw_menu_error_box(int);
