// Star map hooks and state whose own files are not built yet.
#include "starmap/scene.h"

#include "gamestate/lockstep.h"
#include "shell/main.h"
#include "starmap/screen.h"

// ---- the screen's hooks of the main loop ----
const char* star_map_fleet_tooltip() { return nullptr; }

// Star map state the game-state routines keep up to date, until the star map lands.
int AktFleet = 0;
StarMapPanels star_map_panels = {};
WormholeSwirlEffect* wormhole_effects = nullptr;
int StarmapMode = 1;

uint8_t production_panel_open = 0;

// The fleet order panel is not built: no command is ever hovered.
int hovered_fleet_command = 0;
uint8_t fleet_command_tooltip_shown = 0;

// ---- the list views' state (not built yet) ----
PanelSet transfer_panels;
float transfer_panel_angle = 0;
bool fleet_transfer_shown = false, transfer_models_listed = false, fleet_designs_shown = false;
bool design_preview_shown = false;
BoxHandle design_preview_box;
int design_preview_x = 0, design_preview_y = 0;
TLVertex hud_line_queue[2 * HUD_LINE_SEGMENTS];
int hud_line_count = 0;
uint8_t tutorial_map_drawn = 0;

// ---- the main HUD layer, the pop-up menus and the list views (not built yet) ----
// Of the main HUD layer only the status lines, which scroll while the lockstep runs.
void draw_star_map_hud(int)
{
    if (!star_map_hud_visible()) return;
    if (!lockstep_wait) scroll_status_lines(clock_now);
    draw_status_lines(6);
}
void draw_star_map_menus(int) {}
void refresh_transfer_model_list() {}
void prepare_item_models() {}
void place_transfer_models() {}
void update_planet_unit_models() {}
void rebuild_border_discs() {}
void draw_popup_boxes() {}
// Not known yet which inventions give satellites: none is offered.
bool empire_has_satellite_invention(int, int) { return false; }
bool novabomb_story_switch() { return false; }
int planet_story_identifier(int) { return 0; }
float virus_alert_range(int) { return 0; }
void play_race_start_speech(int) {}
