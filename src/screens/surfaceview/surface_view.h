// The planet surface view as the colony screen drives it: the state the screen reads and
// writes every frame, and the view's set-up, frame and mouse commands. Everything here is this
// machine's own picture of the planet: nothing in it is saved, hashed or sent.
#pragma once
#include <cstdint>
#include <vector>

#include "display/render_state.h"
#include "engine3d/scene.h"
#include "surface/surface_particles.h"

struct SurfaceViewState {
    // Placement cursor: the cell the placement model stands on and whether a build fits there.
    bool placement_valid = false;
    // The pointer is off ground for placing (no hit, or no site near it).
    bool placement_blocked = false;
    // The build command left from the cursor: the next building of its kind takes its model.
    bool placement_takeover = false;
    int32_t placement_cell_x = 0, placement_cell_y = 0;
    // The surface point under the cursor (world units) and its cell, the strike cell.
    int32_t cursor_point[3] = {0, 0, 0};
    int32_t strike_cell_x = 98, strike_cell_y = 98;
    // What the pick found under the cursor; -1 none.
    int32_t group_under_cursor = -1, building_under_cursor = -1;
    // The first selected group belongs to the local empire.
    bool own_selection = false;
    bool drag_selecting = false;
    int32_t drag_start_x = 0, drag_start_y = 0;
    // The drag frame is drawn this frame, up to this pointer point; some live group is selected.
    bool frame_shown = false;
    int32_t frame_end_x = 0, frame_end_y = 0;
    bool any_group_selected = false;
    // A camera jump the scroll step applies; -1.0 none.
    float jump_x = -1.0f, jump_y = -1.0f;
    // The view preset glide: a quarter of the remaining way per step for 15 steps.
    float preset_zoom = 0, preset_pitch = 0;
    int32_t preset_steps = 0;
    bool special_camera = false;
    bool hold = false;
    // The sun: shown, screen position, value and rate.
    bool sun_shown = false;
    float sun_x = 0, sun_y = 0, sun_value = -1.0f, sun_rate = 0;
    // The five boxes whose draw callbacks the colony screen hangs its layers on.
    BoxHandle overlay_boxes[5];
    // The colony view is the 3D scene being drawn.
    bool colony_view_drawn = false;
    bool view_built = false;
    int32_t debug_scale = 0;
    // The pointer is over the ground (a pick that hit the terrain or a model on it).
    bool on_ground = false;
    // The surface may be seen by the local player.
    bool revealed = false;
    bool first_frame = false;
    bool shadow_map_fresh = false;
    bool road_rebuild = false;
    bool shadow_refresh = false;
    // Drag rotation of the camera: armed, and where it started.
    bool rotation_armed = true;
    float rotate_start_x = 0, rotate_start_y = 0, rotate_start_heading = 0, rotate_start_pitch = 0;
};
extern SurfaceViewState surface_view;

// One building of the viewed planet in the view (index building number - 1).
struct BuildingViewRecord {
    BoxHandle body;
    BoxHandle markers[3]; // lightning, worker, cross
    float emitter_spots[3][3] = {};
    int32_t stand_step = -1;
};

// The scene of the view; rebuilt by every `init_colony_view`.
struct SurfaceScene {
    XVBStruct* root = nullptr;
    XVBStruct* overlay_back = nullptr;
    XVBStruct* overlay_front = nullptr;
    XVBStruct* objects = nullptr;
    XVBStruct* effects = nullptr;
    XVBStruct* preview = nullptr;
    BoxHandle root_box, overlay_back_box, overlay_front_box, object_box, effect_box, preview_box;
    BoxHandle sky_box, plate_box, terrain_box, sun_box, snow_box, sun_probe_box;
    TextureSet* sky_texture = nullptr;
    TextureSet* water_overlay = nullptr;
    // The two water meshes and their boxes.
    BoxHandle water_box[2];
    VertType* water_vertices[2] = {nullptr, nullptr};
    int water_vertex_count[2] = {0, 0};
    float terrain_lowest_vertex = 0;
    // What tells, each frame, that the sky and the base plate lie behind every ground pixel
    // (see `set_up_hidden_layers`): the distance of the sky's nearest face plane from its
    // centre, the terrain's farthest vertex from it, and the base plate's face planes (the
    // terrain on their positive side, at least `clearance` from each).
    struct PlateFace {
        float n[3], c, clearance;
    };
    float sky_inner = 0, terrain_reach = 0;
    std::vector<PlateFace> plate_faces;
    bool ground_first = false;
    // This frame's verdict: the ground came before the sky and the plate.
    bool ground_drawn_first = false;
    LightHandle root_light, back_light, lightning_light, sky_light;
    std::vector<BuildingViewRecord> buildings;
    std::vector<BoxHandle> roads;
    // The placement cursor's model and light, and the preview model of the cursor item.
    BoxHandle placement_box;
    LightHandle placement_light;
    bool placement_light_set = false;
    int32_t placement_kind = 0;
    BoxHandle preview_model_box;
    int32_t last_preview_item = -1;
    // The info picture in the colony panel: its box in the preview container, the model it
    // shows, the cursor item it was made for (1000 makes it again), the globe loaded.
    BoxHandle info_box;
    ModelNode* info_model = nullptr;
    int32_t last_info_item = 1000;
    bool info_globe_cached = false;
    // The particles' sprites and the scorch marks' textures.
    TextureSet* cloud_texture = nullptr;
    TextureSet* flare_texture = nullptr;
    TextureSet* unit_scorch_texture = nullptr;
    TextureSet* building_scorch_texture = nullptr;
    // The box whose draw callback draws the effects and the particles.
    BoxHandle battle_box;
    // The sun and its aura: one particle each.
    ParticlePoint sun_points[2] = {};
    ParticleList sun_lists[2] = {};
    // The lens flare's sprites: "lens/flare.bmp", then "lens/sec1.bmp" .. "lens/sec7.bmp".
    TextureSet* lens_textures[8] = {};
    // The battle box's particle lists: 0 stars (empty), 1 trails (empty), 2 the explosion
    // flashes as points of the 25-frame sheet "robbanas.bmp", made anew every frame.
    ParticleList battle_lists[3] = {};
    std::vector<ParticlePoint> explosion_points;
};
extern SurfaceScene surface_scene;

// The terrain extents the view works in.
extern float TEREPMINX, TEREPMAXX, TEREPMINY, TEREPMAXY, TEREPXSIZE, TEREPYSIZE;

// The view grid (cell (x, y) at y * 200 + x): 1 blocked, +32 per road ring, bit 8 a road cell
// laid horizontally.
extern uint8_t view_grid[200 * 200];
void fill_view_grid(int planet);

// The weather of the view: clear sky, rain with lightning, or snow.
struct SurfaceWeather {
    int background = 0;
    int fog_red = 0, fog_green = 0, fog_blue = 0;
    int raining = 0, rain_drop_count = 0, snow_flake_count = 0;
    bool snow_shown = false, clear_sky = true;
    float drops[1000][6] = {}; // h, x, y, vh, vx, vy
    ParticlePoint flakes[1000] = {};
    float flake_velocity[1000][3] = {};
    ParticleList flake_list = {};
};
extern SurfaceWeather surface_weather_state;
void set_planet_weather();
void create_snowflakes();
void update_snow(float t);
void update_rain();
void draw_rain();

// Lets the game state tell the view of buildings placed and removed.
void install_surface_view_hooks();

// Builds the colony view of `current_planet` and sets `VisiblePlanet`.
void init_colony_view();
// Part of the set-up: the battle box's particle lists, the landing zones', footprints' and lens
// flare's textures.
void load_battle_graphics();
// Draws the colony view (its boxes run the screen's callbacks).
void draw_surface_view();
// The clip rectangle back to the whole display, the projection centre in its middle: the
// screen's third callback narrows both to the building panel for the preview model, the box
// after that model widens them again for the rest of the overlays.
void set_whole_display_clip(int = 0);
// Selects units and orders them with the mouse (the battle's commands with this view's pointer
// and projection); the building under the cursor, 0 none.
int handle_unit_commands(float x, float y);

// ---- surface_units.cpp: the ground battle's units in the view ----
struct GrWar;
struct GroupScreenPoint;
struct SurfacePointer;
// The view's models of one group (slot of the viewed battle); the rules never see them.
struct UnitView {
    BoxHandle body, gun;
    // Shown while stunned, while converted, and while the group comes down from orbit.
    BoxHandle cage, conversion, carrier;
    bool made = false, hidden = false, dead_seen = false, turret = false, mine = false;
    // Selection rings 1 (around the group) and 2 (around its target): radius, alpha, state (-1
    // shrinking in, 0 breathing); selected last step.
    float ring_radius = 40;
    int ring_alpha = 128, ring_state = 0;
    float ring2_radius = 50;
    int ring2_alpha = 128, ring2_state = 0;
    bool was_selected = false;
    // The body's orientation (rows), turning towards the slope under it; set at once when new.
    float orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool oriented = false;
    // Halved whenever the selection marker is drawn.
    int32_t marker_word = 0;
    // Whose models these are: a slot freed and taken again between two frames gets new ones.
    int32_t owner = 0, kind = 0, design = 0;
    uint32_t model_flags = 0;
};
// The models of the viewed planet's group, or null when the view made none.
const UnitView* unit_view(int slot);
void load_unit_models(const GrWar& w, int slot);
// Per frame: models made for new groups, dropped for freed slots, placed where the rules put
// the groups, hidden where the local player does not see them.
void update_unit_models(GrWar& w);
// Leaving the view (boxes removed) or building a new scene (the old boxes went with it).
void release_unit_models(bool remove_boxes);
// The number in a body texture's name: the owner, 10 for owners above 10.
int body_texture_number(int owner);
// The gun model row of a turret type (its design), -1 for one outside the rows.
int turret_gun_row(int turret_type);
// The body model of unit kind 0..4 (nothing for other kinds) with its owner's texture on the
// first sub-box; the folders are the caller's.
void add_unit_body_model(int kind, int owner, XVBStruct* parent, float size, BoxHandle& out);
// The gun model row of a design's first two weapon parts.
int unit_gun_row(int design_first_part, int design_second_part);
// The size a unit's gun model of that row is added at, and the render flags it gets beyond
// 0x2000: the strike pods of rows 17 and 18 their own sizes and 0x20.
float unit_gun_size(int row);
uint32_t unit_gun_flags(int row);
// A world point (h, x, y) on screen in virtual units with a pick radius of `radius` world
// units (10 pixels at least); false behind the camera.
bool project_world_point(const float at[3], float radius, GroupScreenPoint& out);
// The battle's projector: the group's model centre (a turret's gun; the rules' position while
// the view has no model).
bool project_group_model(const GrWar& w, int slot, GroupScreenPoint& out);
// The shell's latched mouse and keys with this view's pick, as the battle's commands take them.
SurfacePointer surface_pointer();
// Once per frame: ends the drag frame, runs the battle's frame selection.
void update_surface_frame_selection();
// The drag frame (2D, virtual units), when shown.
void draw_selection_frame();
// The overlay pass of the viewed battle (scene layer, surface camera): group shadows, the
// selection rings, tracers.
void draw_ground_battle_overlays(const GrWar& w);
// The battle's marks hooks (`clear_group_marks`, `release_group_models`) into this view.
void install_ground_view_hooks();
// One group's selection marker, once per frame (the marks hook): ring 1, the target marker once
// per target, the live count and "locked" over the group.
void draw_selection_marker(const GrWar& w, int slot);
// The marks drawn this frame start clean (the marks hook).
void clear_view_marks(const GrWar& w);
// How many target markers this frame has drawn (each target once).
int target_markers_drawn();
// Moves an orientation (rows) towards a target: each row by at most 0.3 per component, then
// renormalised.
void turn_orientation_towards(float orientation[9], const float target[9]);
// Every 50 ms: rings of newly selected groups shrink in from 300, then breathe around 40.
void animate_selection_rings(const GrWar& w, int step);
// Every 50 ms: two flames over each group whose first unit is below half its hit points (not
// mines, not groups riding their carrier), on the viewed planet.
void emit_damaged_group_flames(const GrWar& w);
// A new scene: the battle's textures are loaded again.
void reset_battle_textures();

// ---- surface_battle.cpp: the viewed battle's projectiles, fighters and debris as models ----
// A debris piece lives at most this many debris steps.
constexpr int DEBRIS_STEPS = 200;
// Every frame: models made for new projectile records and dropped for freed ones, all placed
// where the rules fly them (beams spin, the rest point along their way); the fly-by's fighters;
// the debris tumbling and fading.
void prepare_battle_draw(const GrWar& w);
// The explosion flashes (kind 4) of the planet's trails and then its main particles as points of
// the battle box's third list: position, colour with the fade as alpha, size, frame.
void build_explosion_points(int planet);
// Where the line from `from` through `to` first meets the shown model of a target of the viewed
// battle (building -k, a group's body, a turret's gun or else its building's), seen from 20 times
// the way back behind `from`: true with that point in `at` (the battle's impact hook).
bool impact_on_model(const GrWar& w, int target, const float from[3], const float to[3], float at[3]);
// A piece of debris of a blast on the viewed planet (none while its buildings are all being
// destroyed).
void spawn_debris(const GrWar& w, const float at[3], const float velocity[3]);
// Every second colony step: debris falls, sparks, fades, and goes when faded or old.
void step_debris();
int debris_count();
// The model of a projectile record (list 0 rockets, 1 shots, 2 heavy shots) or of fighter k;
// null when the view made none.
const BoxHandle* projectile_model(int list, int slot);
const BoxHandle* fighter_model(int k);
// Leaving the view (boxes removed) or building a new scene (the old boxes went with it).
void release_battle_models();
void forget_battle_models();

// ---- surface_stands.cpp: scaffolding over the buildings going up ----
constexpr int STAND_STAGES = 10;
// The ten stage models ("allvany1.xvb" ..), when the view is entered.
void load_stand_models();
// The highest stage the stand over a footprint cell (column, row from the footprint's corner)
// of a kind reaches.
int stand_pattern(int kind, int column, int row);
// A stand over every footprint cell of a building under construction at its stage (0..9).
void place_stand_models(int planet, int building, int stage);
// Every fifth colony step: stands shown where the local empire sees the planet; released ones
// wait, tip away from the building's centre, fade and go after a quarter turn.
void update_stand_models(int planet);
// The building is done: its stands tip over.
void release_stands_of(int building);
// A building's stands and the highest stage among them (-1 none); how many are hidden.
int stand_count(int building, int* highest_stage);
int stand_hidden_count(int building);
int stand_count_at(int building, int stage);
// Leaving the view (boxes removed) or building a new scene (the old boxes went with it).
void clear_stands(bool remove_boxes);

// Milliseconds the building placing of the set-up took, by phase.
struct BuildingTimes {
    int load = 0, add = 0, rest = 0;
};
// One building of the planet into the view at its stored place; `marks` gives its sub-boxes
// the set-up's looks (glass, sky reflections, shadow receivers).
void place_view_building(int planet, int number, BuildingTimes& times, bool marks);
// The lights of a fusion (52) or solar (53) plant placed in the view at (h, x, y): sparks
// hovering over the fusion plant, a glow and lights circling the solar plant; only with the
// special effects on and the surface seen by the local empire.
void emit_building_burst(int planet, int number, float h, float x, float y);
// The lightning, worker and cross markers over a building (hidden), and per frame which of them
// shows (own planet only: no power, no workers, switched off) and how they turn.
void add_building_markers(int planet, int number);
void update_building_markers(int planet, int number, float t);
// The building's fire spots and its smoke ("fust1", "fust2", ... boxes, special effects on).
void setup_building_effects(int planet, int number);

// The world vertices of one box into the engine's collected list, and that list freed.
void collect_box_vertices(const BoxHandle& h);
void release_collected();
// The "_A_" (glass), "_B_" (shiny) and "_C_" (both) sub-boxes of a building or unit model.
void mark_building_sub_boxes(const BoxHandle& body);

// The placement cursor (frame step): requests of the colony screen, the preview model, the
// cursor snapped to the nearest site of the kind being placed and its light red where blocked.
void update_placement_cursor();
// What the colony panel's info picture shows: 0 the planet's globe, 1 the first selected
// unit, 2 the cursor item's preview model.
extern int32_t InfoMode;
// The model for the info mode (none when there is nothing to show), and the info picture
// made again from it when it or the cursor item changed (every frame).
ModelNode* get_info_model();
void update_info_model();
// The info picture drawn alone into the panel's corner: a second render clipped to it.
void render_info_picture();
// The input step's slow turn of the building panel's preview model and of the placement
// cursor's model, each about its upright axis; none while the hold flag is set. View only.
void turn_cursor_models();
// The cell of a world point (x, z); a miss (0, 0) gives (98, 98).
void placement_cell_of_world(float x, float z, int& cell_x, int& cell_y);
// A building added from the placement cursor takes its model (true); the light goes.
bool take_over_placement_model(int kind, BoxHandle& body);
// The site rule of the placement search on a 200 x 200 grid: out of 15..184, a footprint cell
// taken, or a ring cell with a mark in its low five bits (not for 1 x 1).
bool grid_site_blocked(const uint8_t* grid, int x, int y, int w, int d);
bool is_position_blocked(int x, int y, int w, int d);
// The nearest cell to (x, y) where the placed kind fits, cells with units counting as taken.
bool find_view_building_site(int& x, int& y);
// The cell grid around the pointer (red where taken) and the snapped site's yellow outline as
// world lines; their count (at most `capacity`). Nothing while the pointer is off ground.
int build_placement_grid(WorldLine* out, int capacity);
void draw_placement_grid();

// Roads between the buildings, laid from the view grid.
void place_roads();
void place_road_segment(int line, int start, int end, bool vertical);
// The terrain's rim fades out.
void fade_terrain_border(const BoxHandle& box);
// The height at which the model whose vertices were just collected rests on the terrain.
float ground_fit_height(float x, float y, int planet_index);
// Clamps the eye into the square |x|, |z| <= limit, moving the look-at point along.
void clamp_eye_to_square(float eye[3], float look[3], float limit);
// Clears the colony camera's held keys (the tutorial calls it).
void clear_surface_state();

// The building names over the buildings (option "KellEpuletnevKiiras", revealed surface only);
// the intensity of a label at a view depth: 100 above -2300, 0 below -2800, between a ramp.
void draw_building_labels();
int building_label_intensity(float depth);
// The minimap: buildings, units, the camera's view on the ground; and where a world point
// (x, z) lies on it (virtual pixels).
void draw_surface_minimap();
void minimap_point_of_world(float x, float z, float& mx, float& my);

// ---- surface_flare.cpp: the sun's lens flare ----
// Draw callback of the probe box: where the sun is on screen (pixels; (-1, -1) when it is
// not), marked with a red dot that whatever stands in front of the sun draws over.
void draw_sun_probe(int);
// Where the probe dot goes this frame (display pixels), or false when none is drawn.
bool sun_probe_spot(float& x, float& y);
// The sky, the sun probe and the base plate are drawn after the ground (which then hides them
// from the rasterizer by depth) in frames where that leaves every pixel as it was.
void set_up_hidden_layers();
bool hidden_layers_behind_ground();
// Off: the sky and the plate always come before the ground (tests compare the two orders).
extern bool ground_before_hidden_layers;
// The flare's eight sprites for a sun at (x, y) (virtual units) and an intensity: texture
// (index into `lens_textures`), centre and half size; and the sun's distance from the middle.
struct FlareSprite {
    int texture = 0;
    float x = 0, y = 0, half_size = 0;
};
struct LensFlareLayout {
    float distance = 0;
    FlareSprite sprites[8];
};
LensFlareLayout lens_flare_layout(float sun_x, float sun_y, float intensity);
// Once per frame with the probe's position (pixels): seen or covered sets the flare's rate;
// the flare is drawn while its intensity is above 1.
void draw_lens_flare(float sun_x, float sun_y, float maximum);
// One textured quad (pixels) added over the picture with the alpha.
void draw_flare_sprite(float x, float y, int alpha, float half_size);

// ---- colony_outline.cpp: the edge of the occupied ground, shown to landing troops ----
constexpr int OUTLINE_PIECES = 14;
// The outline piece (1..14) of a cell by its occupied neighbours (bits 1 up, 2 up-left, 4 left,
// 8 down-left, 16 down, 32 down-right, 64 right, 128 up-right); 0 an inner cell; -1 a shape
// that has no piece.
int outline_piece(int mask);
// Lays the planet's outline anew from its occupancy grid and the view's footprint grid (200 x
// 200, y * 200 + x; either may be null); the number of tiles.
int GenerateKorvonal(int planet, const uint8_t* occupied_grid, const uint8_t* footprint_grid);
int outline_piece_count(int planet, int piece);
// Entering or leaving the view: every outline is laid again when next shown.
void forget_colony_outlines();
// "landz1.bmp" .. "landz14.bmp", one per piece.
void load_landing_zone_textures();
// The viewed planet's outline (laid first when it is not, or the buildings changed).
void draw_colony_outline(int planet);

// The building's cells as two triangles on the terrain (corner heights from the terrain),
// textured 0..1 over the square; 0 vertices for an empty footprint.
int footprint_vertices(int x, int y, int width, int depth, uint32_t colour, TLVertex out[6]);
void load_footprint_textures();
// A footprint with the footprint texture ("hazalap.bmp"); the selected building's, pulsing,
// with "epkij.bmp".
void draw_building_footprint(int x, int y, int width, int depth);
void draw_selected_building_footprint();
// A foreign colony that the local empire neither fights on nor watches shows only where its
// buildings stand.
bool foreign_footprints_shown(int planet);
void draw_foreign_footprints(int planet);

// ---- surface_prompts.cpp: the demolish and repair questions ----
// The pointer lies on a prompt's answer row (drawn at `row_y`) within its width in characters.
bool prompt_row_hovered(int x, int width, int row_y);
// Drawn by the colony screen's text layer while the prompt is open; each stores its width.
void draw_demolish_prompt();
void draw_repair_prompt();
// The demolish prompt answered on release: on the confirm row, command 32 for the selected
// building (or the first selected turret's); the prompt closes in any case.
void demolish_selected_building();
