// Star map hooks and state whose own files are not built yet.
#include "starmap/scene.h"

#include "gamestate/lockstep.h"
#include "shell/main.h"
#include "starmap/screen.h"

// ---- the screen's hooks of the main loop ----
const char* star_map_fleet_tooltip() { return nullptr; }

// The fleet order panel is not built: no command is ever hovered.
int hovered_fleet_command = 0;
uint8_t fleet_command_tooltip_shown = 0;

// ---- the planet panels and the action rows' texts (not built yet) ----
void draw_planet_info_panel(int, int) {}
void draw_selection_info_texts(int, int, int) {}
std::string format_production_item_text(int, int, int) { return {}; }
std::string format_design_item_text(int, int, int) { return {}; }
// Not known yet which inventions give satellites: none is offered.
bool empire_has_satellite_invention(int, int) { return false; }
// The action rows' texts are not built: the lists are as wide as the sell row's default text.
int count_production_options() { return 24; }
int collect_colony_items() { return 24; }
bool novabomb_story_switch() { return false; }
int planet_story_identifier(int) { return 0; }
float virus_alert_range(int) { return 0; }
void play_race_start_speech(int) {}
