// Star map hooks before subsystem 5 is built.
#include "starmap/starmap.h"

void apply_pending_screen_switch() {}
void update_star_map_frame() {}
void step_star_map_camera_controls() {}
void scroll_star_map_at_edges() {}
void register_star_map_speech() {}
void set_star_map_pending_switch(int) {}
const char* star_map_fleet_tooltip() { return nullptr; }

// Star map state the game-state routines keep up to date, until the star map lands.
int AktFleet = 0;
StarMapPanels star_map_panels = {};
WormholeSwirlEffect* wormhole_effects = nullptr;

void restore_star_map_view() {}

int StarmapMode = 1;

uint8_t production_panel_open = 0;
uint8_t line_model_present_0 = 0, line_model_present_1 = 0;
uint8_t line_model_release_0 = 0, line_model_release_1 = 0;
uint8_t line_model_load_0 = 0, line_model_load_1 = 0;
int32_t line_progress_0 = 0, line_progress_1 = 0;

// The fleet order panel is not built: no command is ever hovered.
int hovered_fleet_command = 0;
uint8_t fleet_command_tooltip_shown = 0;
