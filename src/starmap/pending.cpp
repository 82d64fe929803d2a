// Star map hooks before subsystem 5 is built.
#include "starmap/starmap.h"

#include "audio/speech.h"
#include "display/layers.h"
#include "display/panels.h"
#include "engine3d/models.h"
#include "engine3d/rotate.h"
#include "engine3d/scene.h"
#include "engine3d/texcache.h"
#include "gamestate/lockstep.h"
#include "shell/main.h"
#include "shell/topbar.h"
#include "starmap/screen.h"

void apply_pending_screen_switch() {}
// Until the view's per-step update is built: the HUD's panels flicker and the crew voices
// come back after their pause.
void update_star_map_frame()
{
    if (current_screen != SCREEN_STARMAP) return;
    static int steps = 0;
    if (++steps % 10 == 0) age_speech_cooldowns(star_map_speech);
    step_panel_set(star_map_panel_set);
}
void set_star_map_pending_switch(int) {}
const char* star_map_fleet_tooltip() { return nullptr; }

// Star map state the game-state routines keep up to date, until the star map lands.
int AktFleet = 0;
StarMapPanels star_map_panels = {};
WormholeSwirlEffect* wormhole_effects = nullptr;

int StarmapMode = 1;

uint8_t production_panel_open = 0;
uint8_t line_model_present_0 = 0, line_model_present_1 = 0;
uint8_t line_model_release_0 = 0, line_model_release_1 = 0;
uint8_t line_model_load_0 = 0, line_model_load_1 = 0;
int32_t line_progress_0 = 0, line_progress_1 = 0;

// The fleet order panel is not built: no command is ever hovered.
int hovered_fleet_command = 0;
uint8_t fleet_command_tooltip_shown = 0;

// The galaxy scene is not built: a scene of the 2D part alone, the HUD callbacks and the
// shared layers in their drawing order, so the screen draws its HUD through the renderer.
namespace {
BoxHandle hud_boxes[4];
void hud_box(int n, void (*callback)(int))
{
    add_empty_box(scene_layer, hud_boxes[n]);
    set_box_draw_callback(hud_boxes[n], callback, 0);
}
} // namespace
void build_star_map_scene()
{
    set_model_folder("vector/starmap/");
    set_texture_folder("textures/starmap/");
    purge_model_cache();
    reset_root_scene();
    hud_box(0, draw_planet_overlay_panel);
    hud_box(1, draw_star_map_buttons);
    install_top_bar_buttons();
    create_background_layer();
    hud_box(2, draw_star_map_hud);
    create_middle_layer();
    hud_box(3, draw_star_map_menus);
    install_top_bar_display();
    create_front_layer();
}
void load_starmap_textures() {}
float planet_glow_size[199] = {};
// Nothing is drawn to pick from.
int pick_fleet_at_point(float, float, float, int, int* kind, uint8_t, uint8_t)
{
    if (kind) *kind = 0;
    return 0;
}
int pick_planet_at_point(float, float, float, int* kind)
{
    if (kind) *kind = 0;
    return 0;
}
int fleet_design_group_count = 0;
// Renders the scene's layer with the camera the view would set; no 3D content yet.
void draw_star_map_view()
{
    step_view_flight();
    set_2d_screen_camera();
    render_3d_scene(0, nullptr, nullptr, nullptr, 0);
}
void update_planet_progress_bars() {}
void update_planet_unit_models() {}
void rebuild_border_discs() {}
void draw_planets_in_orbit() {}
void place_planet_objects() {}
void place_fleet_route_marks() {}
void draw_fleet_markers() {}
void place_moving_fleets() {}
void draw_popup_boxes() {}
// Of the main HUD layer only the status lines, which scroll while the lockstep runs.
void draw_star_map_hud(int)
{
    if (!star_map_hud_visible()) return;
    if (!lockstep_wait) scroll_status_lines(clock_now);
    draw_status_lines(6);
}
void draw_star_map_menus(int) {}
// Not known yet which inventions give satellites: none is offered.
bool empire_has_satellite_invention(int, int) { return false; }
bool novabomb_story_switch() { return false; }
int planet_story_identifier(int) { return 0; }
float virus_alert_range(int) { return 0; }
void play_race_start_speech(int) {}
