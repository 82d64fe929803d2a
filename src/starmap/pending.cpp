// Star map hooks and state whose own files are not built yet.
#include "starmap/scene.h"

// ---- the screen's hooks of the main loop ----
void step_star_map_camera_controls() {}
void scroll_star_map_at_edges() {}
void register_star_map_speech() {}
const char* star_map_fleet_tooltip() { return nullptr; }
void restore_star_map_view() {}
void step_star_map_speech_cooldowns() {}

// Star map state the game-state routines keep up to date, until the star map lands.
int AktFleet = 0;
StarMapPanels star_map_panels = {};
WormholeSwirlEffect* wormhole_effects = nullptr;
int StarmapMode = 1;

uint8_t production_panel_open = 0;
uint8_t line_model_present_0 = 0, line_model_present_1 = 0;
uint8_t line_model_release_0 = 0, line_model_release_1 = 0;
uint8_t line_model_load_0 = 0, line_model_load_1 = 0;
float line_progress_0 = 0, line_progress_1 = 0;

// The fleet order panel is not built: no command is ever hovered.
int hovered_fleet_command = 0;
uint8_t fleet_command_tooltip_shown = 0;

// ---- the screen's selection, view and transient state ----
int AktPlanet = 1;
float StarmapXStart = 0, StarmapYStart = 0, StarmapZoom = 300, StarmapRotate = 0, StarmapPitch = -0.8f;

StarMapUiState initial_star_map_ui_state()
{
    StarMapUiState s{};
    s.selection_marker_visible = true;
    s.production_panel_opening = true;
    s.popup_hover = -1;
    return s;
}
StarMapUiState star_map_ui = initial_star_map_ui_state();
bool star_map_entering = false;

bool transition_capture = false, capture_keeps_hud = false;
float battle_hud_slide = 0;
float star_map_fade = 1;
int notice_fade = 0;
PanelSet transfer_panels;
float transfer_panel_angle = 0;
bool fleet_transfer_shown = false, transfer_models_listed = false, fleet_designs_shown = false;
int transfer_row_count = 0, list_scroll = 0;
bool design_preview_shown = false;
BoxHandle design_preview_box;
int design_preview_x = 0, design_preview_y = 0;
TLVertex hud_line_queue[2 * HUD_LINE_SEGMENTS];
int hud_line_count = 0;
uint8_t tutorial_map_drawn = 0;

// ---- HUD callbacks and list views (not built yet): they draw nothing ----
void draw_planet_overlay_panel(int)
{
    // The placement calls are the first layer's; they run so the scene shows its fleets.
    place_planet_objects();
    place_fleet_route_marks();
    draw_fleet_markers();
    place_moving_fleets();
}
void draw_star_map_buttons(int) {}
void draw_star_map_hud(int) {}
void draw_star_map_menus(int) {}
void refresh_transfer_model_list() {}
void prepare_item_models() {}
void place_transfer_models() {}
void prepare_production_model() {}
void cleanup_after_fleet_transfer() {}
