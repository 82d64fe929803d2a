// The colony screen (screen 3): one planet's surface with the 2D panels of its colony, where
// the player builds, taxes and defends, and commands the ground battle. It changes the game
// only through lockstep commands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "colony/colony_view.h"
#include "display/grafika.h"
#include "display/panels.h"
#include "starmap/planet_panel.h"
#include "surfaceview/battle_report.h"

struct GrWar;

constexpr int COLONY_ZONES = 31;
constexpr int COLONY_CUES = 58, GROUND_WAR_CUES = 44, THUNDER_CUES = 9;
// A building going up and coming down in the view.
constexpr int COLONY_CUE_CRACKING1 = 3, COLONY_CUE_CRACKING2 = 4;
constexpr int COLONY_SPRITES = 32;
constexpr int MENU_OPEN_DELAY_MS = 300;

struct ColonyScreenState {
    bool PlacingBuilding = false;
    bool PlacementCancelled = false;
    bool PlacementModelRequest = false;
    bool SelectNewBuilding = false;
    bool BuildCommandInFlight = false;
    int PendingBuildCommands = 0;
    bool SettingsPanelOpen = false;
    // The leave step draws the screen once more for the overlay screen that follows.
    bool capturing = false;
    bool BuildMenuOpen = false, TaxListOpen = false, AutoBuildListOpen = false, PriorityListOpen = false;
    int MenuX = 0, MenuY = 0;
    int MenuChoice = -1;
    int MenuPressTime = 0;
    int menu_rows = 0; // the deepest column of the open building menu
    // The listed rows of the open building menu per column.
    int menu_columns[4][16] = {};
    int menu_column_count[4] = {};
    bool RepairBandOpen = false, DemolishBandOpen = false;
    int StrikeMode = 0;
    bool CameraGlide = false;
    float CameraTargetX = 0, CameraTargetY = 0, CameraGlideSpeed = 0;
    bool left_was_held = false;
    int view_preset = 0;
    // Held camera keys: Left, Right, Down, Up, numpad Add, numpad Subtract.
    uint8_t camera_keys[6] = {};
    float heading_speed = 0, zoom_speed = 0, pitch_speed = 0;
    int scroll_x = 0, scroll_y = 0;
    float frame_counter = 0;
    bool battle_running = false;
    bool status_shown = false; // the ground-war status line
    int button_counter = 0, button_frame = -1, button_direction = 1;
    float pulse_radius = 300.0f;
    int pulse_state = -1, pulse_alpha = 0, pulse_building = 0;
    int last_demolished = 0;
    int demolish_label_length = 27, repair_label_length = 27;
    // The rename entry edits this copy; Enter sends it.
    char rename_buffer[PLANET_NAME_ENTRY] = {};
    int rename_planet = 0;
    bool debug_statistics = false;
    // What the options screen's load asks the screen to open on (2: the ground battle).
    int view_mode = 0, view_submode = 0, view_planet = 0;
    PanelSet panels;
};
extern ColonyScreenState colony_screen;

extern SpriteRecord colony_sprites[COLONY_SPRITES];
extern SoundCue colony_cues[COLONY_CUES];
extern SoundCue ground_war_cues[GROUND_WAR_CUES];
extern SoundCue thunder_cues[THUNDER_CUES];

// ---- colony_screen.cpp: handlers, entering and leaving, zones ----

void register_colony_screen();
// The three cue lists' files, flags and volumes.
void fill_colony_cue_tables();
void enter_colony_view();
void define_colony_hot_zones();
void update_colony_screen_zones();
void leave_colony_view();
// Opens the settings panel (the tutorial's script command).
void show_colony_settings_panel();
// The demolish and repair confirmations close unanswered (the tutorial's "CLEARCOLONYPROMPT").
void clear_colony_prompt();
// The planet shown, its owner and state.
bool colony_planet_own();
bool colony_planet_in_battle();
// Some selected group of the local empire carries the weapon bit; some live group of the
// local empire carries it with a charge; the planet has a switched-on self-destruct charge.
bool own_selected_weapon(const GrWar& w, uint32_t bit);
bool own_live_weapon_charged(const GrWar& w, uint32_t bit);
// The selection holds a live group of the local empire; some selected group has a target or
// moves (what the stop button stops).
struct SelectionMotion {
    bool own_live = false, moving = false;
};
SelectionMotion selection_motion(const GrWar& w);
bool planet_has_active_charge(int planet);
// What the pointer is over on the surface, for the cursor's shape.
struct ColonyCursorSituation {
    bool own_selection = false; // the first selected group is the local empire's
    bool over_building = false, over_group = false;
    bool own_planet = false, own_group = false;
    bool ctrl = false, alt = false;
    bool placing = false;
    int strike_mode = 0;
};
// The cursor frame over the surface; `current` when the situation names none.
int colony_cursor_shape(int current, const ColonyCursorSituation& s);
// When every selected live group is a turret of one building, the first selected group's
// building, which the panels and buttons then show; else 0.
int selected_turrets_building(const GrWar& w);
// Placement mode off; `cancelled` tells the surface to drop its placement model.
void leave_placement_mode();

// ---- colony_actions.cpp: the run step and the keys ----

void handle_colony_buttons();
void colony_key_input(int code, int character, bool down);
// The developer's building light marks of a building kind (newest first, one of them current)
// that the cheat keys "~" and "%" add and step through; nothing else reads them.
struct ColonyLightMark {
    float x = 0, y = 0, z = 0;
    bool current = false;
};
std::vector<ColonyLightMark>& colony_light_marks(int kind);
bool colony_editor_key(int code);
// The rename entry on the planet's name; Enter sends it as command 308.
void start_colony_rename();
// The building the buttons act on: the selected one, or the building of the first selected
// group; 0 none.
int colony_action_building();
// The previous or next planet for Page Up / Page Down (0: no change).
int colony_cycle_planet(int from, bool next, bool any_owner);
// A row of the building menu whose kind the tutorial locked; one the planet lets be chosen
// (its colony hub works, or the row is the hub's own).
bool building_row_disabled(int row);
bool building_row_choosable(int row);

// ---- colony_draw.cpp: the render step, its callbacks and the information panel ----

void draw_colony_overlays();
void draw_colony_scene_layer(int);
void draw_colony_surface_overlays(int);
void draw_colony_labels(int);
// The ground-war status line of the planet while it shows; "" when none.
std::string ground_war_status_text(int planet);
void draw_colony_battle_overlay(int);
void draw_colony_text_layer(int);
// The texts of the open building menu (once it shows) and drop-down list, as the text layer
// draws them.
std::vector<PanelText> colony_menu_texts();
// The text layer's notes on the planet: the self-destruct countdown's panel while it runs and
// the story's line while the planet is the story's battle planet.
std::vector<BattlePanelText> colony_text_layer_notes(int planet);
// The selected building's or groups' panel at (x, y): its texts and health bars.
struct InfoPanelBar {
    int x, y;
    float ratio;
};
struct InfoPanel {
    std::vector<PanelText> texts;
    std::vector<InfoPanelBar> bars;
};
InfoPanel building_info_panel(int x, int y);
void draw_building_info_panel(int x, int y);
// The name of the weapon kind the group panel shows for the selection at the colony clock
// (the kinds take turns); empty when the selected groups carry none.
std::string selected_weapon_kind_name(const GrWar& w, float clock);
// The health bar colour of a ratio: 7 above half, 3 above a quarter, else 6.
int health_bar_colour(float ratio);
// The colour of a working condition: 35 at exactly 100 %, else 6.
int condition_colour(int percent);

// ---- colony_ambience.cpp: input-step work ----

void update_colony_scroll();
void colony_ambience();
// The edge-scroll target of a cursor position (before scaling to length 30).
void colony_scroll_target(int cx, int cy, int& sx, int& sy);
// One step of a smoothed scroll speed towards its target.
int colony_scroll_step(int speed, int target);
// Moves the camera by a scroll step in view space.
void move_colony_camera(int dx, int dy);
