// The star map's 3D galaxy scene: its build and assets (scene.cpp), the cosmetic effects
// (effects.cpp), the per-frame placement of planets, fleets, routes and markers
// (placement.cpp), picking and fleet design groups (picking.cpp), the view drawing and the
// per-step update (view.cpp) and the textured arrows (arrows.cpp). One thread; the scene has
// no owner object: its boxes, lists and model pointers are globals filled by the build.
#pragma once
#include <cstdint>

#include "display/grafika.h"
#include "display/panels.h"
#include "engine3d/scene.h"
#include "gamestate/fleets.h"
#include "starmap/starmap.h"

// ==== scene.cpp: scene build and asset loading =============================================

// Moved by the space battle to show the galaxy behind its view; the star map leaves them at
// their build values.
extern Vector3 galaxy_origin;
extern float galaxy_scale;
extern float galaxy_fade;
extern bool galaxy_overlays_hidden;

struct PlanetOrbit {
    float spin_rate;
    float yaw_term;
    float radius;
    float period;
    float spare;
};

constexpr int STAR_MAP_PLANETS = 200;
constexpr int STAR_POINTS_PER_KIND = 200;
constexpr int RANGE_RING_BOXES = 400;
constexpr int SPACE_BASE_SLOTS = 10;
constexpr int SPACE_BASE_KINDS = 3;
constexpr int PRODUCTION_SLOTS = 32;
constexpr int BACKGROUND_STARS = 2500;
constexpr int CLOUD_POINTS = 105;
constexpr int DUST_POINTS = 300;
constexpr int ZOOM_RING_POINTS = 40;
constexpr int EFFECT_LIST_COUNT = 11;
constexpr int STAR_GLOW_LIST_COUNT = 8;

// Effect lists of `effects_box`, in drawing order.
enum EffectListIndex {
    EFFECT_STARS = 0,
    EFFECT_BORDERS = 2,
    EFFECT_ZOOM_RING = 3,
    EFFECT_ROUTE_MARKS = 6,
    EFFECT_WORMHOLES = 7,
    EFFECT_CLOUDS_1 = 8,
    EFFECT_CLOUDS_2 = 9,
    EFFECT_DUST = 10,
};

// Per planet, index planet number minus one.
extern BoxHandle planet_boxes[STAR_MAP_PLANETS];
extern BoxHandle planet_cloud_boxes_a[STAR_MAP_PLANETS];
extern BoxHandle planet_cloud_boxes_b[STAR_MAP_PLANETS];
extern float planet_height[STAR_MAP_PLANETS];
extern PlanetOrbit planet_orbits[STAR_MAP_PLANETS];
extern int planet_star_index[STAR_MAP_PLANETS];
extern int planet_star_kind[STAR_MAP_PLANETS]; // the list the planet's star point is in
extern float planet_glow_size[STAR_MAP_PLANETS];

extern ModelNode* planet_models[8];
extern ModelNode* planet_cloud_model;
extern ModelNode* space_base_models[SPACE_BASE_SLOTS][SPACE_BASE_KINDS];
extern ModelNode* race_flag_model;
extern ModelNode* control_panel_model;
extern XVBStruct* fleet_container;
// A shown battle's scene hangs here: after the galaxy, before every panel and layer drawn over it.
extern XVBStruct* battle_container;
extern XVBStruct* production_container;
extern XVBStruct* final_container;

extern ParticleList star_glow_lists[STAR_GLOW_LIST_COUNT];
extern ParticleList effect_lists[EFFECT_LIST_COUNT];
extern ParticlePoint background_star_points[BACKGROUND_STARS];
extern ParticlePoint zoom_ring_points[ZOOM_RING_POINTS];
extern ParticlePoint cloud_points_1[CLOUD_POINTS];
extern ParticlePoint cloud_points_2[CLOUD_POINTS];
extern ParticlePoint dust_points[DUST_POINTS];
extern ParticlePoint wormhole_marker_points[2 * MAX_WORMHOLES];
// Effect list 2 shows the border discs' sprites (`border_sprites`, borders.h).
extern int cloud_point_count;

// Boxes of `scene_layer`, in the order they are added.
extern BoxHandle sphere_box;
extern BoxHandle glow_layer_box;
extern BoxHandle star_glow_box;
extern BoxHandle effects_box;
extern BoxHandle fleet_container_box;
extern BoxHandle battle_container_box;
extern BoxHandle overlay_box;
extern BoxHandle range_ring_boxes[RANGE_RING_BOXES];
extern BoxHandle production_container_box;
extern BoxHandle production_panel_box;
extern BoxHandle buttons_box;
extern BoxHandle control_panel_box;
extern BoxHandle space_base_boxes[SPACE_BASE_SLOTS][SPACE_BASE_KINDS];
extern BoxHandle hud_box;
extern BoxHandle menus_box;
extern BoxHandle final_container_box;
// Added by the screen's enter step after the build.
extern BoxHandle race_flag_box;
extern BoxHandle planet_info_box;
extern matrix33 race_flag_rotation;
extern LightHandle panel_lights[2];

extern BoxHandle production_slot_boxes[PRODUCTION_SLOTS];
extern XVMStruct production_slot_materials[PRODUCTION_SLOTS];
extern XVMStruct* production_slot_base_materials[PRODUCTION_SLOTS];

extern TextureSet* design_screen_texture; // "dt.bmp"
extern TextureSet* bermuda_texture;
extern TextureSet* wormhole_texture;
extern TextureSet* production_textures[3];   // "gyart_gr.bmp", "gyart_gr_2.bmp", "gyart_gr_3.bmp"
extern TextureSet* planet_kind_textures[10]; // 1..9

// The star map's sprite table (picture slot 30, "KIJELOL.BMP"): 4 virus, 5 fleet markers by
// owner with the meteor in column 16, 6 special ships, 7 small fleet markers.
constexpr int STAR_MAP_SPRITE_COUNT = 40;
extern SpriteRecord star_map_sprites[STAR_MAP_SPRITE_COUNT];

// The box number of production slot s (4 x row + column) in the production panel model.
int production_slot_box_number(int slot);

void build_star_map_scene();
// A planet changed its surface class: every star point moves to the list of its planet's class,
// and the planets' models follow at the next placement.
void rebuild_star_point_lists();
void planet_classes_changed();
// Puts into each planet's box the model of its surface class where the class changed since the
// scene was built (called by the placement while the star map's scene is drawn).
void refit_planet_models();
void load_space_base_models();
void load_race_flag_model(int race);
void load_starmap_textures();
void bind_production_slot_boxes(const BoxHandle& panel);
// Gives the slot meshes their own materials back (the screen's leave step), so the meshes free
// them with themselves.
void restore_production_slot_materials();

// The model table of fleets and units by hull class (rows 1 to 23): file name and folder kind
// (0 inventions, 1 space war, 2 space bases, 3 colony).
struct StarMapModelRow {
    char file[52];
    int folder_kind;
};
constexpr int STAR_MAP_MODEL_ROWS = 23;
// The row of a hull class, or null (with a log line) for a class outside 1 to 23.
const StarMapModelRow* star_map_model_row(int hull_class);
// Sets the model and texture folders of a folder kind; false for an unknown kind.
bool set_model_row_folders(int folder_kind);

// ==== effects.cpp: cosmetic effects ========================================================

// A particle of the wormhole swirl (kind -1) or an end marker (kind -2).
struct WormholeParticle {
    float x, y, z; // height, map x, map y
    float vx, vy, vz;
    int red, green, blue;
    int intensity;
    int start_intensity;
    float size;
    int kind;
    const WormholeSwirlEffect* owner;
};
struct WormholeParticleSystem {
    WormholeParticle* particles = nullptr; // slots; a free slot has kind 0
    int count = 0;
    int capacity = 0;
    TextureSet* sprite = nullptr;
};
extern WormholeParticleSystem wormhole_swirl_particles;
extern WormholeParticleSystem wormhole_end_particles;


extern float star_map_ticks;
extern float planet_spin_clock;
extern float light_clock;
extern int glow_frame;
extern int effects_step_counter;
extern int cloud_step_counter;
extern uint8_t twinkle_phase;

void update_star_map_effects();
bool update_wormhole_swirl(WormholeSwirlEffect& effect);
void draw_wormhole_particles(int argument);
void drift_nebula_clouds();
void generate_star_field_and_clouds();
void tint_cloud_particles(float x, float y, float z, float exponent, int red, int green, int blue);
void rebuild_wormhole_markers();
void draw_star_map_glow(int argument);
void twinkle_star_field();
void pulse_planet_markers();
void orbit_star_map_lights();
// Adds a particle to a wormhole particle system (growing it); false when it cannot grow.
bool add_wormhole_particle(WormholeParticleSystem& system, const WormholeParticle& particle);
// Frees every effect object and particle (program exit, tests).
void free_star_map_effects();

// ==== placement.cpp: planets, fleets, routes and markers ===================================

extern int route_step_counter;
extern int route_pulse;
extern int flag_fleet;
extern matrix33 planet_info_rotation;

// A used fleet the local empire sees.
bool star_map_fleet_visible(int fleet);
// Whether the local empire knows the planet (or cheat mode is on).
bool star_map_planet_known(int planet);
// Screen position of a galaxy point in virtual 640x480 units; false when it lies at or behind
// the eye.
bool galaxy_point_to_screen(float map_x, float map_y, float& x, float& y);
// Map position of a planet on its orbit.
void planet_orbit_position(int planet, float& x, float& y);

void draw_planets_in_orbit();
void star_map_frame_noop();
void place_planet_objects();
void place_fleet_route_marks();
void draw_fleet_markers();
void place_moving_fleets();
void place_selection_markers();
void draw_fleet_count_label(float x, float y, int fleet);

// ==== picking.cpp: picking and fleet design groups =========================================

// The key of no current selection: above every fleet key, however heavy the fleet.
constexpr int64_t PICK_KEY_NONE = INT64_MAX;
// The ordering key of a pick candidate: own fleets above foreign ones, then the pick weight.
int64_t fleet_pick_key(int fleet);

// kind out: 2 fleet, 1 planet, 0 nothing.
int pick_fleet_at_point(float x, float y, float factor, int current, int& kind, bool skip_selected, bool targets_only);
int pick_planet_at_point(float x, float y, float factor, int& kind);

struct FleetDesignGroup {
    int design;
    int count;
    int* members;
};
extern FleetDesignGroup* fleet_design_groups;
extern int fleet_design_group_count;
extern bool fleet_design_groups_ready;
void build_fleet_design_groups();
void free_fleet_design_groups();
bool compare_design_groups(const FleetDesignGroup& a, const FleetDesignGroup& b);

// ==== view.cpp: view drawing and per-step update ==========================================

extern int view_step_counter;
extern float ring_phase;
extern float ring_scale;
extern bool ring_flash;
extern int route_mark_phase;
extern int production_slot_hover;
extern int screen_switch_next;

void draw_star_map_view();
// update_star_map_frame and apply_pending_screen_switch are declared in starmap.h.
void update_planet_progress_bars();
void reset_star_map_ui_state();
void place_space_base_models();
// The kind (0 to 2) of a space base design of an owner, or -1 (logged) when its hull is not
// one of the three space base models.
int space_base_model_kind(int owner, int design);

// ==== arrows.cpp: textured arrows ==========================================================

extern TextureSet* arrow_shaft_texture;
extern TextureSet* arrow_head_texture;
// Points: x, y, z and a fourth value carried along. Mode 1 galaxy points, 2 world points
// fading out as the galaxy fades in, else world points.
void draw_3d_arrow(const float* start, const float* end, uint32_t colour, float width, int mode);
// Points: display x, y.
void draw_screen_arrow(const float* start, const float* end, uint32_t colour, float width);
void load_arrow_bitmaps();

// ==== screen state the scene reads ===========================================================
// Owned by the screen's own files.

// AktPlanet and the view values: gamestate/selection.h.

struct StarMapUiState {
    // Camera flight.
    bool view_flight_active;
    int view_flight_steps;
    float view_target_x, view_target_y, view_target_zoom, view_target_rotate, view_target_pitch;
    float view_flight_start_zoom;
    // Saved view.
    bool saved_view_valid;
    float saved_view_x, saved_view_y, saved_view_zoom, saved_view_rotate, saved_view_pitch;
    // Held camera controls.
    bool zoom_in_held, zoom_out_held;
    int zoom_in_pulses;
    uint8_t zoom_out_pulses;
    bool rotate_plus_held, rotate_minus_held;
    int pitch_minus_held;
    bool pitch_plus_held;
    // Planet close-up.
    bool planet_close_up;
    bool close_up_animating;
    float close_up_return_x, close_up_return_y, close_up_return_zoom;
    float close_up_planet_glow;
    bool selection_marker_visible;
    // Sub-views.
    bool production_panel_animating;
    bool production_panel_opening;
    int production_panel_frame;
    bool fleet_transfer_open;
    bool transfer_with_planet;
    bool fleet_designs_open;
    bool planet_units_open;
    // Radial order menu.
    bool radial_menu_open;
    float radial_menu_scale;
    int radial_menu_step; // 1 opening, 2 closing
    int radial_menu_x, radial_menu_y;
    int radial_menu_icons[4];
    int radial_menu_hover;
    bool rally_mode;
    // Pop-up menus.
    bool planet_list_menu_open, sell_menu_open, tax_menu_open, economy_menu_open, priority_menu_open, design_menu_open,
        fleet_designs_options_open, planet_units_options_open;
    int popup_hover, popup_x, popup_y;
    // The design menu's layout and the production slot it addresses (by identity, as the
    // queue may move while it is open).
    int popup_rows, popup_columns, popup_column_chars;
    int design_menu_line, design_menu_slot, design_menu_identity;
    int pending_action;
    // Control panel button animation.
    int camera_button_box;
    int camera_button_state;
    float camera_button_frame;
    int pending_move_type;
    // The pending split count and the pending colonise and satellite orders are game state's
    // (`pending_split_count`, `colonise_order_pending`, `satellite_order_pending`): the command
    // handler that carries them out clears them; entering the screen does too.
    int deferred_screen;
};
// Every field cleared, the selection marker shown, the production panel opening.
StarMapUiState initial_star_map_ui_state();
extern StarMapUiState star_map_ui;
extern bool star_map_entering;

// HUD visibility during the capture of a transition picture.
extern bool transition_capture, capture_keeps_hud;
extern float battle_hud_slide;
extern float star_map_fade;
extern int notice_fade;
// The transfer view's models and panels.
extern PanelSet transfer_panels;
extern float transfer_panel_angle;
extern bool fleet_transfer_shown, transfer_models_listed, fleet_designs_shown;
extern int transfer_row_count, list_scroll;
extern bool design_preview_shown;
extern BoxHandle design_preview_box;
extern int design_preview_x, design_preview_y;
// Queued 2D line segments of the HUD (two vertices each), drawn after the scene.
constexpr int HUD_LINE_SEGMENTS = 512;
extern TLVertex hud_line_queue[2 * HUD_LINE_SEGMENTS];
extern int hud_line_count; // segments
// Set after each drawn star map frame; the tutorial clears it.
extern uint8_t tutorial_map_drawn;
// The speech bank's cooldowns, stepped every tenth input step.
void step_star_map_speech_cooldowns();

// Draw callbacks of the HUD boxes and the list views' per-frame steps.
void draw_star_map_hud(int argument);
void draw_star_map_menus(int argument);
void refresh_transfer_model_list();
void prepare_item_models();
void draw_unit_view_panels();
void place_transfer_models();
