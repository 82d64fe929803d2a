// Star map scene operations before their own files land: the least that keeps callers honest.
#include "starmap/scene.h"

// Holds the storage for the star map scene's shared globals and gives its operations neutral
// bodies: the void ones do nothing or zero their outputs, and the others return 0, -1, false or
// null. Globals without an initialiser start zeroed, so pointers are null and counts 0. The HUD's
// frame step and layers call several of these functions and get no drawing from them, while the
// zoom ring points and the orbit table are used directly.
Vector3 galaxy_origin;
// Both start at 1, unlike the zeroed numbers around them, so multiplying by them changes nothing.
float galaxy_scale = 1, galaxy_fade = 1;
bool galaxy_overlays_hidden = false;
BoxHandle planet_boxes[STAR_MAP_PLANETS], planet_cloud_boxes_a[STAR_MAP_PLANETS], planet_cloud_boxes_b[STAR_MAP_PLANETS];
float planet_height[STAR_MAP_PLANETS];
// Indexed by planet number minus 1; the close-up view in refresh_star_map_overlays reads the
// radius and divides by the period.
PlanetOrbit planet_orbits[STAR_MAP_PLANETS];
int planet_star_index[STAR_MAP_PLANETS];
float planet_glow_size[STAR_MAP_PLANETS];
ModelNode* planet_models[8];
ModelNode* planet_cloud_model;
ModelNode* space_base_models[SPACE_BASE_SLOTS][SPACE_BASE_KINDS];
ModelNode* race_flag_model;
ModelNode* control_panel_model;
XVBStruct* fleet_container;
XVBStruct* production_container;
XVBStruct* final_container;
ParticleList star_glow_lists[STAR_GLOW_LIST_COUNT];
ParticleList effect_lists[EFFECT_LIST_COUNT];
ParticlePoint background_star_points[BACKGROUND_STARS];
// Rewritten in full by refresh_star_map_overlays on every call, so values stored here by others do
// not last.
ParticlePoint zoom_ring_points[ZOOM_RING_POINTS];
ParticlePoint cloud_points_1[CLOUD_POINTS], cloud_points_2[CLOUD_POINTS];
ParticlePoint dust_points[DUST_POINTS];
ParticlePoint wormhole_marker_points[2 * MAX_WORMHOLES];
// A pointer, unlike the fixed arrays above, so its length has to travel separately in
// border_point_count.
ParticlePoint* border_points;
int border_point_count, cloud_point_count;
BoxHandle sphere_box, glow_layer_box, star_glow_box, effects_box, fleet_container_box, overlay_box;
BoxHandle range_ring_boxes[RANGE_RING_BOXES];
BoxHandle production_container_box, production_panel_box, buttons_box, control_panel_box;
BoxHandle space_base_boxes[SPACE_BASE_SLOTS][SPACE_BASE_KINDS];
BoxHandle hud_box, menus_box, final_container_box, race_flag_box, planet_info_box;
matrix33 race_flag_rotation;
LightHandle panel_lights[2];
BoxHandle production_slot_boxes[PRODUCTION_SLOTS];
XVMStruct production_slot_materials[PRODUCTION_SLOTS];
XVMStruct* production_slot_base_materials[PRODUCTION_SLOTS];
TextureSet *design_screen_texture, *bermuda_texture, *wormhole_texture, *production_textures[3], *planet_kind_textures[10];
int production_slot_box_number(int) { return 0; }
void build_star_map_scene() {}
void load_space_base_models() {}
void load_race_flag_model(int) {}
void load_starmap_textures() {}
void bind_production_slot_boxes(const BoxHandle&) {}
// Null for every row, so the result needs a check before it is dereferenced.
const StarMapModelRow* star_map_model_row(int) { return nullptr; }
bool set_model_row_folders(int) { return false; }

WormholeParticleSystem wormhole_swirl_particles, wormhole_end_particles;
GlowTriangle glow_triangle;
float star_map_ticks, planet_spin_clock, light_clock;
int glow_frame, effects_step_counter, cloud_step_counter;
uint8_t twinkle_phase;
bool star_field_generated;
void update_star_map_effects() {}
bool update_wormhole_swirl(WormholeSwirlEffect&) { return false; }
void draw_wormhole_particles(int) {}
void drift_nebula_clouds() {}
void generate_star_field_and_clouds() {}
void tint_cloud_particles(float, float, float, float, int, int, int) {}
void rebuild_wormhole_markers() {}
void draw_star_map_glow(int) {}
void twinkle_star_field() {}
void pulse_planet_markers() {}
void orbit_star_map_lights() {}
bool add_wormhole_particle(WormholeParticleSystem&, const WormholeParticle&) { return false; }
void free_star_map_effects() {}

int route_step_counter, route_pulse, flag_fleet;
matrix33 planet_info_rotation;
bool star_map_fleet_visible(int) { return false; }
bool star_map_planet_known(int) { return false; }
// Returns false without writing the two outputs, so a caller must test the result before reading
// them.
bool galaxy_point_to_screen(float, float, float&, float&) { return false; }
// Sets both outputs to 0, because a void function has no other way to tell the caller there is no
// position.
void planet_orbit_position(int, float& x, float& y) { x = y = 0; }
void draw_planets_in_orbit() {}
void star_map_frame_noop() {}
// draw_planet_overlay_panel calls this and the next three in the order they stand here, before it
// draws its panels.
void place_planet_objects() {}
void place_fleet_route_marks() {}
void draw_fleet_markers() {}
void place_moving_fleets() {}
void place_selection_markers() {}
void draw_fleet_count_label(float, float, int) {}

int64_t fleet_pick_key(int) { return 0; }
// Clears kind along with returning 0, so a value from an earlier pick cannot be mistaken for a new
// hit.
int pick_fleet_at_point(float, float, float, int, int& kind, bool, bool) { kind = 0; return 0; }
int pick_planet_at_point(float, float, float, int& kind) { kind = 0; return 0; }
// Null list, zero count and a false ready flag agree with each other: a loop over the count makes
// no pass and never touches the pointer.
FleetDesignGroup* fleet_design_groups;
int fleet_design_group_count;
bool fleet_design_groups_ready;
void build_fleet_design_groups() {}
void free_fleet_design_groups() {}
// False for every pair means no group sorts before another, which is still a valid ordering for a
// standard sort.
bool compare_design_groups(const FleetDesignGroup&, const FleetDesignGroup&) { return false; }

// The initialiser belongs to production_slot_hover alone; -1 keeps it off slot 0, which is a real
// index.
int view_step_counter, route_mark_phase, production_slot_hover = -1, screen_switch_next;
float ring_phase, ring_scale = 1;
bool ring_flash, battle_switch_pending;
// Last call of refresh_star_map_overlays, after the view values have been pinned for a close-up.
void draw_star_map_view() {}
void update_star_map_frame() {}
void apply_pending_screen_switch() {}
void update_planet_progress_bars() {}
void reset_star_map_ui_state() {}
void place_space_base_models() {}
// -1 lies outside the kind dimension of space_base_models, so it must be tested before being used
// as an index.
int space_base_model_kind(int, int) { return -1; }

TextureSet *arrow_shaft_texture, *arrow_head_texture;
void draw_3d_arrow(const float*, const float*, uint32_t, float, int) {}
void draw_screen_arrow(const float*, const float*, uint32_t, float) {}
void load_arrow_bitmaps() {}
