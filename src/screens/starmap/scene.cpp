// The star map's galaxy scene, built afresh on each entry into the screen. The order in which
// boxes are added to `scene_layer` is the drawing order, and with it the order of the HUD's
// draw callbacks.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/grafika.h"
#include "engine3d/screen_layers.h"
#include "engine3d/models.h"
#include "gamestate/planets.h"
#include "shell/main.h"
#include "base/options.h"
#include "base/routines.h"
#include "shell/topbar.h"
#include "starmap/scene.h"
#include "starmap/borders.h"
#include "starmap/screen.h"

// Builds the star map's scene in one long ordered pass and keeps its boxes, particle lists, models
// and textures in globals that outlive the call. The build first detaches what the old scene still
// holds, then empties the handles, then adds lights, planets, rings, panels and HUD boxes in turn.
// Smaller loaders add the space bases and the race flag, or map a hull class to its model file and
// folders. When planets change class, their star points move between lists at once, while the
// models are swapped in a later step. Production slot materials are lent to meshes, so binding and
// restoring belong in pairs.
Vector3 galaxy_origin;
float galaxy_scale = 1;
float galaxy_fade = 1;
bool galaxy_overlays_hidden = false;

BoxHandle planet_boxes[STAR_MAP_PLANETS];
BoxHandle planet_cloud_boxes_a[STAR_MAP_PLANETS];
BoxHandle planet_cloud_boxes_b[STAR_MAP_PLANETS];
float planet_height[STAR_MAP_PLANETS];
PlanetOrbit planet_orbits[STAR_MAP_PLANETS];
// Together with planet_star_kind this locates a planet's star point:
// star_glow_lists[kind].points[index]. The two are only valid as a pair and are rewritten together
// whenever a point changes lists.
int planet_star_index[STAR_MAP_PLANETS];
int planet_star_kind[STAR_MAP_PLANETS];
float planet_glow_size[STAR_MAP_PLANETS];

ModelNode* planet_models[8];
ModelNode* planet_cloud_model;
ModelNode* space_base_models[SPACE_BASE_SLOTS][SPACE_BASE_KINDS];
ModelNode* race_flag_model;
ModelNode* control_panel_model;
XVBStruct* fleet_container;
XVBStruct* battle_container;
XVBStruct* production_container;
XVBStruct* final_container;

ParticleList star_glow_lists[STAR_GLOW_LIST_COUNT];
ParticleList effect_lists[EFFECT_LIST_COUNT];
ParticlePoint background_star_points[BACKGROUND_STARS];
ParticlePoint zoom_ring_points[ZOOM_RING_POINTS];
ParticlePoint cloud_points_1[CLOUD_POINTS];
ParticlePoint cloud_points_2[CLOUD_POINTS];
ParticlePoint dust_points[DUST_POINTS];
ParticlePoint wormhole_marker_points[2 * MAX_WORMHOLES];
int cloud_point_count = 0;

BoxHandle sphere_box, glow_layer_box, star_glow_box, effects_box, fleet_container_box, overlay_box;
BoxHandle battle_container_box;
BoxHandle range_ring_boxes[RANGE_RING_BOXES];
BoxHandle production_container_box, production_panel_box, buttons_box, control_panel_box;
BoxHandle space_base_boxes[SPACE_BASE_SLOTS][SPACE_BASE_KINDS];
BoxHandle hud_box, menus_box, final_container_box;
BoxHandle race_flag_box, planet_info_box;
matrix33 race_flag_rotation;
LightHandle panel_lights[2];

BoxHandle production_slot_boxes[PRODUCTION_SLOTS];
// Bound meshes point straight into this array, so an entry must stay in place for as long as its
// mesh uses it.
XVMStruct production_slot_materials[PRODUCTION_SLOTS];
// The mesh's own material while the private copy is bound; null means there is nothing to give
// back for that slot.
XVMStruct* production_slot_base_materials[PRODUCTION_SLOTS];

TextureSet* design_screen_texture;
TextureSet* bermuda_texture;
TextureSet* wormhole_texture;
TextureSet* production_textures[3];
TextureSet* planet_kind_textures[10];

namespace {

// Frames of these sprites lie in a single row, hence the vertical step of 0. For the fleet
// markers, a step of 28 puts column 16, the last of 17, at x 448.
SpriteRecord sheet_sprite(int src_x, int src_y, int width, int height, int step_x, int frames_per_row)
{
    SpriteRecord s{};
    s.src_x = src_x, s.src_y = src_y, s.width = width, s.height = height;
    s.step_x = step_x, s.step_y = 0, s.frames_per_row = frames_per_row, s.slot = 30;
    return s;
}

// The HUD's icons of picture slot 28 ("STAR_PL.BMP"): 3 the wormhole badge, 9 the order icons
// (48x48, ten a row), 11 the meteor badge.
SpriteRecord hud_sprite(int src_x, int src_y, int size, int frames_per_row)
{
    SpriteRecord s{};
    s.src_x = src_x, s.src_y = src_y, s.width = s.height = size;
    s.step_x = s.step_y = size, s.frames_per_row = frames_per_row, s.slot = 28;
    return s;
}

} // namespace

// The entries after index 11 are zero-filled like the empty ones written out here, so the position
// in this list is the sprite's number and a new sprite must go into its own slot.
SpriteRecord star_map_sprites[STAR_MAP_SPRITE_COUNT] = {
    {},
    {},
    {},
    hud_sprite(0, 100, 40, 1),            // 3 wormhole badge
    sheet_sprite(0, 40, 26, 26, 28, 4),   // 4 virus
    sheet_sprite(0, 0, 28, 20, 28, 17),   // 5 fleet markers, meteor in column 16
    sheet_sprite(120, 40, 30, 26, 32, 4), // 6 special ships
    sheet_sprite(0, 24, 14, 10, 14, 16),  // 7 small fleet markers
    {},
    hud_sprite(0, 0, 48, 10), // 9 order icons
    {},
    hud_sprite(48, 100, 40, 1), // 11 meteor badge
};

namespace {

ParticlePoint star_glow_points[STAR_GLOW_LIST_COUNT][STAR_POINTS_PER_KIND];
TextureSet* wormhole_swirl_texture;
TextureSet* wormhole_marker_texture;

// Packs red, green and blue as 0xRRGGBB, so rgb(0, 93, 127) is 0x005D7F. The parts are not masked:
// each must be 0 to 255 or it spills into its neighbour.
constexpr uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// The folders are global state shared by the loaders. Code here that loads space bases or the race
// flag from other folders calls this at its end, so that later loads by bare file name find the
// star map's files again.
void set_star_map_folders()
{
    set_model_folder("vector/starmap/");
    set_texture_folder("textures/starmap/");
}

// Must run before boxes are added: add_scene_model takes a handle that is already set as proof
// that its box exists, so a leftover from the old scene would suppress the empty box of a model
// that failed to load.
void clear_scene_handles()
{
    for (int i = 0; i < STAR_MAP_PLANETS; ++i) planet_boxes[i] = planet_cloud_boxes_a[i] = planet_cloud_boxes_b[i] = {};
    for (auto& b : range_ring_boxes) b = {};
    for (auto& row : space_base_boxes)
        for (auto& b : row) b = {};
    for (auto& b : production_slot_boxes) b = {};
    sphere_box = glow_layer_box = star_glow_box = effects_box = fleet_container_box = overlay_box = {};
    battle_container_box = {};
    production_container_box = production_panel_box = buttons_box = control_panel_box = {};
    hud_box = menus_box = final_container_box = race_flag_box = planet_info_box = {};
    panel_lights[0] = panel_lights[1] = {};
}

// A model that could not be loaded still gets its box (empty), so the drawing order and every
// later box operation on the handle stay as they are.
void add_scene_model(ModelNode* model, XVBStruct* container, float size, BoxHandle& out)
{
    if (model) add_model_sized(model, container, size, out);
    if (!out.set()) add_empty_box(container, out);
}

// Starts from a default list so that nothing from an earlier build survives in the fields not set
// below. The list only refers to the points; they stay in the caller's array.
void set_list(ParticleList& list, ParticlePoint* points, int count, TextureSet* texture)
{
    list = ParticleList{};
    list.points = points;
    list.count = count;
    list.sprite = texture;
    list.model_mode = 0;
}

void add_callback_box(BoxHandle& box, BoxDrawCallback callback)
{
    add_empty_box(scene_layer, box);
    set_box_draw_callback(box, callback, 0);
}

// Reserves a place in the drawing order: the container is added now as a model of its own, and
// contents can be hung into it later without moving the boxes that follow.
void add_container_box(XVBStruct*& container, BoxHandle& box, bool flagged)
{
    container = create_container();
    add_scene_model(container, scene_layer, 1, box);
    if (flagged) set_box_flags(box, 0x10000);
}

void add_range_rings(const char* name, float size, int first, int last)
{
    ModelNode* ring = load_model_by_name(name, 0);
    // With the option off no ring boxes are added, and the handles stay empty as
    // clear_scene_handles left them.
    if (!show_radar_ranges) return;
    for (int k = first; k <= last; ++k) {
        BoxHandle& box = range_ring_boxes[k];
        add_scene_model(ring, scene_layer, size, box);
        // About a quarter turn (half of pi). The rings are created hidden and nearly transparent,
        // so building them shows nothing yet.
        set_box_rotation(box, 0, 1.57075f, 0);
        set_box_transparency(box, 0.1f);
        set_box_flag1(box, 0);
        hide_box(box);
        set_box_flags(box, 0x10);
        clear_box_flags(box, 8);
    }
}

} // namespace

// Slots count left to right in rows of four; the box numbers run from 8 to 39 in four blocks of
// eight. Rows 0 to 3 take the first half of each block and rows 4 to 7 the second, and the lowest
// bit of the column is flipped. Slot 0 gives 8 + 0 + 0 + 1 = 9, slot 1 gives 8, and slot 18 (row
// 4, column 2) gives 8 + 0 + 4 + 3 = 15.
int production_slot_box_number(int slot)
{
    const int row = slot / 4, column = slot % 4;
    return 8 + 8 * (row % 4) + 4 * (row / 4) + (column ^ 1);
}

namespace {
// A class changed after the build: the boxes still hold the models they were built with.
bool planet_models_outdated = false;

// The constant keeps a planet of size 0 from vanishing: a bolygomeret of 2000 gives 0.01 + 0.002 =
// 0.012. Callers divide the result by 8, and the build and the refit must do so alike.
float planet_model_size(const BolygoTipus& p) { return float(p.bolygomeret) / 200000.0f + 0.002f; }
} // namespace

void build_star_map_scene()
{
    // 1. Galaxy transform, folders, cloud density.
    galaxy_fade = galaxy_scale = 1;
    galaxy_origin = Vector3{0, 0, 0};
    galaxy_overlays_hidden = false;
    // The model folder set here stays in force for the whole build up to the space bases; step 3
    // switches only the texture folder and sets it back.
    set_star_map_folders();
    // The registry value is 0 to 2; anything else is held to that.
    cloud_point_count = 50 * std::clamp(fog_resolution, 0, 2);

    // 2. A fresh scene. A slot material still bound belongs to the scene being dropped: its
    // mesh gets its own back first, or the purge would lose it.
    restore_production_slot_materials();
    purge_model_cache();
    reset_root_scene();
    clear_scene_handles();
    // Cleared before the planets are built, so a class change arriving during one of the game
    // updates below still marks the models for a refit.
    planet_models_outdated = false;

    // 3.
    set_texture_folder("textures/design/screen/");
    design_screen_texture = default_2d_texture = load_texture("dt.bmp", 0, 0);
    set_texture_folder("textures/starmap/");

    // 4. Lights of the scene layer.
    LightHandle light;
    add_point_light(rgb(64, 64, 64), scene_layer_handle, light);
    add_directional_light(rgb(128, 128, 128), Vector3{10, 10, -10}, scene_layer_handle, light);

    // 5. The nebula sphere around everything.
    add_scene_model(load_model_by_name("gomb.xvb", 0), scene_layer, 2, sphere_box);
    set_box_flags(sphere_box, 0xc0000);
    clear_box_flags(sphere_box, 6);
    for (int i = 0; i < 2; ++i) {
        BoxHandle sub, inner;
        // Lights are put on the inner box of the sphere's first two parts. A part that is missing,
        // as when the sphere model did not load, is skipped.
        if (get_sub_handle(sphere_box, sub, i) && get_sub_handle(sub, inner, 0))
            add_point_light(rgb(64, 64, 64), inner, light);
    }

    // 6.
    bermuda_texture = load_texture("bermuda.bmp", 0, 0);
    wormhole_texture = load_texture("wormhole.bmp", 0, 0);
    arrow_head_texture = load_texture("nyilhegy.bmp", 0, 0);
    arrow_shaft_texture = load_texture("nyilszar.bmp", 0, 0);
    production_textures[0] = load_texture("gyart_gr.bmp", 0, 0);
    production_textures[1] = load_texture("gyart_gr_2.bmp", 0, 0);
    production_textures[2] = load_texture("gyart_gr_3.bmp", 0, 0);

    // 7. Planet models.
    for (int k = 0; k < 8; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "b%d0.xvb", k);
        planet_models[k] = load_model_by_name(name, 1);
    }
    update_game_guarded();
    planet_cloud_model = load_model_by_name("felhoo_0.xvb", 1);

    // 8. Star point lists, one per surface kind.
    for (int k = 0; k < STAR_GLOW_LIST_COUNT; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "n%d.bmp", k + 1);
        set_list(star_glow_lists[k], star_glow_points[k], 0, load_texture(name, 0, 0));
    }
    set_list(effect_lists[1], nullptr, 0, nullptr);

    // 9. One planet model, two cloud shells and one star point per planet.
    const int records = HanyBolygo2 < 0 ? 0 : (HanyBolygo2 > MAX_PLANETS ? MAX_PLANETS : HanyBolygo2);
    for (int i = 1; i <= records; ++i) {
        update_game_guarded();
        const BolygoTipus& p = Bolygok[i];
        if (p.pFelszin == 0 || p.pFelszin > 8) assertion_failed("star3d", __LINE__, "Bolygok[i+1].pFelszin");
        // Surface classes count from 1, lists and models from 0: class 3 becomes kind 2, which
        // selects the model "b20.xvb" and the star texture "n3.bmp".
        const int kind = p.pFelszin - 1;
        const float size = planet_model_size(p);
        add_scene_model(planet_models[kind], scene_layer, size / 8, planet_boxes[i - 1]);
        // The shells are made slightly larger than the planet, and the second slightly larger than
        // the first, so the three surfaces do not coincide.
        add_scene_model(planet_cloud_model, scene_layer, (size + 0.0001f) / 8, planet_cloud_boxes_a[i - 1]);
        add_scene_model(planet_cloud_model, scene_layer, (size + 0.0002f) / 8, planet_cloud_boxes_b[i - 1]);
        for (BoxHandle* shell : {&planet_cloud_boxes_a[i - 1], &planet_cloud_boxes_b[i - 1]}) {
            clear_box_flags(*shell, 8);
            set_box_transparency(*shell, 0.5f);
        }
        planet_height[i - 1] = 0;
        ParticleList& list = star_glow_lists[kind];
        // A full list hands out its last place again, which keeps the index inside the array; the
        // newer point then replaces the older one.
        const int n = list.count < STAR_POINTS_PER_KIND ? list.count++ : STAR_POINTS_PER_KIND - 1;
        planet_star_index[i - 1] = n;
        planet_star_kind[i - 1] = kind;
        ParticlePoint& point = list.points[n];
        point = ParticlePoint{};
        // The map position goes into y and z; x stays 0, the same as planet_height above.
        point.x = 0, point.y = p.px, point.z = p.py;
        point.colour = uint32_t(p.szin);
        // Holds the point's base colour as well: step 24 and any later reset of the colour depend
        // on it.
        point.phase_range = p.szin;
        point.size = float(p.csillagmeret);
        // The halving comes before the conversion, so with an integer csillagmeret of 5 the result
        // is 2, not 2.5.
        planet_glow_size[i - 1] = float(p.csillagmeret / 2);
        // Turns the stored whole-number settings into orbit terms. SpinSpeed 50, Yaw 75, Dist 40
        // and Speed 20 give 0.5, 0.5, 4 and 0.3. The added 2 and 0.1 keep the radius and the
        // period above zero when Dist and Speed are 0.
        planet_orbits[i - 1] = PlanetOrbit{float(p.SpinSpeed) / 100, float(p.Yaw) / 50 - 1, float(p.Dist) / 20 + 2,
                                           float(p.Speed) / 100 + 0.1f, 0};
    }

    // 10-12.
    add_callback_box(glow_layer_box, draw_star_map_glow);
    add_empty_box(scene_layer, star_glow_box);
    add_empty_box(scene_layer, effects_box);
    add_container_box(fleet_container, fleet_container_box, true);
    add_callback_box(overlay_box, draw_planet_overlay_panel);

    // 13. Range rings of the planets, then of the rest up to 400.
    add_range_rings("rrange.xvb", 0.0495f, 0, records - 1);
    add_range_rings("rrang2.xvb", 0.0295f, records, RANGE_RING_BOXES - 1);

    // The place of a battle shown in the galaxy: a battle's boxes added later would be drawn
    // over the panels, the HUD and the top bar.
    add_container_box(battle_container, battle_container_box, false);

    // 14. Production panel.
    add_container_box(production_container, production_container_box, false);
    add_scene_model(load_model_by_name("gyartas.xvb", 0), scene_layer, 0.6336f, production_panel_box);
    set_box_relative(production_panel_box, 0);
    set_box_position(production_panel_box, 0, -50, -600);
    // Needs the panel box to exist already, since the slot boxes are looked up by name inside it.
    bind_production_slot_boxes(production_panel_box);
    add_point_light(rgb(10, 10, 10), production_panel_box, light);

    // 15-16. Buttons and the control panel.
    add_callback_box(buttons_box, draw_star_map_buttons);
    control_panel_model = load_model_by_name("kezel.xvb", 0);
    add_scene_model(control_panel_model, scene_layer, 0.17f, control_panel_box);
    clear_box_flags(control_panel_box, 6);
    set_box_flags(control_panel_box, 0x80000);
    set_box_relative(control_panel_box, 0);
    set_box_flags(control_panel_box, 0x2000000);
    set_box_position(control_panel_box, 0, 170, -600);
    set_box_rotation(control_panel_box, 0, 0, 0);

    // 17-19. Effect lists.
    set_list(effect_lists[EFFECT_STARS], background_star_points, BACKGROUND_STARS, nullptr);
    // The border count is copied at this moment, so a later change of border_sprite_count does not
    // reach the list by itself.
    set_list(effect_lists[EFFECT_BORDERS], border_sprites, border_sprite_count, load_texture("radar.bmp", 0, 0));
    TextureSet* select = load_texture("select.bmp", 0, 0);
    set_list(effect_lists[EFFECT_ZOOM_RING], zoom_ring_points, ZOOM_RING_POINTS, select);
    // Lists 1, 4 and 5 have no points, but keep their places because the whole array is attached
    // to effects_box and the others are addressed by index.
    set_list(effect_lists[4], nullptr, 0, nullptr);
    set_list(effect_lists[5], nullptr, 0, nullptr);
    set_list(effect_lists[EFFECT_ROUTE_MARKS], nullptr, 0, load_texture("select.bmp", 0, 0));
    set_list(effect_lists[EFFECT_CLOUDS_1], cloud_points_1, cloud_point_count, load_texture("felho3.bmp", 0, 0));
    set_list(effect_lists[EFFECT_CLOUDS_2], cloud_points_2, cloud_point_count, load_texture("felho2.bmp", 0, 0));
    set_list(effect_lists[EFFECT_DUST], dust_points, DUST_POINTS, load_texture("felho2.bmp", 0, 0));
    wormhole_swirl_texture = load_texture("felho2.bmp", 0, 0);
    wormhole_marker_texture = load_texture("select.bmp", 0, 0);
    wormhole_swirl_particles.sprite = wormhole_swirl_texture;
    wormhole_end_particles.sprite = wormhole_marker_texture;
    rebuild_wormhole_markers();
    // The wormhole list is the one effect list not set up through set_list here. Only its sprite
    // and mode are written, so its points and count stay as rebuild_wormhole_markers left them.
    effect_lists[EFFECT_WORMHOLES].sprite = load_texture("wormhole.bmp", 0, 0);
    effect_lists[EFFECT_WORMHOLES].model_mode = 0;
    attach_box_particles(effects_box, effect_lists, EFFECT_LIST_COUNT);
    attach_box_particles(star_glow_box, star_glow_lists, STAR_GLOW_LIST_COUNT);
    set_box_draw_callback(effects_box, draw_wormhole_particles, 0);

    // 20. The background stars, clouds and dust.
    update_game_guarded();
    // Must precede step 24, which takes each point's colour from its phase_range and would
    // otherwise copy values not yet generated.
    generate_star_field_and_clouds();
    update_game_guarded();
    apply_clip_viewport();
    update_game_guarded();

    // 21. Two lights circle the control panel.
    add_directional_light(rgb(0, 93, 127), Vector3{200, 0, 0}, control_panel_box, panel_lights[0]);
    add_directional_light(rgb(127, 78, 0), Vector3{200, 0, 0}, control_panel_box, panel_lights[1]);

    // 22-23. The shared screen layers around the HUD boxes.
    install_top_bar_buttons();
    create_background_layer();
    // Adds its boxes to the scene layer right here, between the background layer and the HUD, so
    // moving this call changes what the bases are drawn over.
    load_space_base_models();
    add_callback_box(hud_box, draw_star_map_hud);
    create_middle_layer();
    add_callback_box(menus_box, draw_star_map_menus);
    install_top_bar_display();
    create_front_layer();

    // 24. Every point starts in its own colour.
    for (auto& list : effect_lists)
        for (int j = 0; list.points && j < list.count; ++j)
            list.points[j].colour = uint32_t(list.points[j].phase_range);
    for (auto& list : star_glow_lists)
        for (int j = 0; j < list.count; ++j) list.points[j].colour = uint32_t(list.points[j].phase_range);

    // 25.
    add_container_box(final_container, final_container_box, true);
}

void planet_classes_changed()
{
    rebuild_star_point_lists();
    planet_models_outdated = true;
}

// Cheap to call every frame: it returns at once unless a class has changed. The cloud shells need
// no refit, as they share one model and their size does not depend on the class.
void refit_planet_models()
{
    if (!planet_models_outdated) return;
    planet_models_outdated = false;
    const int records = HanyBolygo2 < 0 ? 0 : (HanyBolygo2 > MAX_PLANETS ? MAX_PLANETS : HanyBolygo2);
    for (int i = 1; i <= records; ++i) {
        const int kind = Bolygok[i].pFelszin - 1;
        // Planets with a class outside 1 to 8, or whose new model failed to load, keep the model
        // they have.
        if (kind < 0 || kind >= 8 || !planet_models[kind]) continue;
        BoxType* b = box_of(planet_boxes[i - 1]);
        // Boxes that are gone, that were added empty or that already show the right model are left
        // alone.
        if (!b || !b->model || b->model == planet_models[kind]) continue;
        // The box keeps its place, position, turn and visibility: only the model and its scale change.
        float k[3];
        // Each model has its own axis scales, so they are worked out anew for the planet's size;
        // keeping the old ones could show the new model at the wrong size.
        model_axis_scales(planet_models[kind], planet_model_size(Bolygok[i]) / 8, k);
        b->model = planet_models[kind];
        b->base = matrix_diagonal(k[0], k[1], k[2]);
        add_model_refs(b->model);
        set_box_rotation_matrix(planet_boxes[i - 1], b->rotation);
    }
}

// Works in two passes because the lists are refilled in place: all points are copied out first,
// then dealt out by class. Say planets 1 and 2 are in list 0 and planet 3 in list 1, and planet 1
// moves to kind 1. Planet 2 then becomes point 0 of list 0, planet 1 point 0 of list 1, and planet
// 3 point 1 of list 1.
void rebuild_star_point_lists()
{
    const int records = HanyBolygo2 < 0 ? 0 : (HanyBolygo2 > MAX_PLANETS ? MAX_PLANETS : HanyBolygo2);
    // Static, so its contents survive between calls; `listed` starts out false each time and keeps
    // old entries from being read.
    static ParticlePoint points[STAR_MAP_PLANETS];
    bool listed[STAR_MAP_PLANETS] = {};
    for (int i = 1; i <= records; ++i) {
        const ParticleList& old = star_glow_lists[planet_star_kind[i - 1]];
        if (!old.points || planet_star_index[i - 1] >= old.count) continue; // not in the scene built
        points[i - 1] = old.points[planet_star_index[i - 1]];
        listed[i - 1] = true;
    }
    // Only the counts are reset. The point arrays and textures stay, so the lists attached to
    // star_glow_box remain usable.
    for (ParticleList& list : star_glow_lists) list.count = 0;
    for (int i = 1; i <= records; ++i) {
        const int kind = Bolygok[i].pFelszin - 1;
        if (!listed[i - 1] || kind < 0 || kind >= STAR_GLOW_LIST_COUNT || !star_glow_lists[kind].points) continue;
        ParticleList& list = star_glow_lists[kind];
        const int n = list.count < STAR_POINTS_PER_KIND ? list.count++ : STAR_POINTS_PER_KIND - 1;
        list.points[n] = points[i - 1];
        planet_star_index[i - 1] = n;
        planet_star_kind[i - 1] = kind;
    }
}

// Gives every slot a hidden box for each of the three kinds, 30 in all. A slot can then show any
// kind by revealing a box, without adding one later and disturbing the drawing order.
void load_space_base_models()
{
    set_model_folder("vector/talalmanyok/");
    set_texture_folder("textures/talalmanyok/");
    static const char* const names[SPACE_BASE_KINDS] = {"ur_kurbazis.xvb", "ur_urbazis.xvb", "ur_nehezur.xvb"};
    for (int slot = 0; slot < SPACE_BASE_SLOTS; ++slot)
        for (int kind = 0; kind < SPACE_BASE_KINDS; ++kind) {
            space_base_models[slot][kind] = load_model_by_name(names[kind], 0);
            BoxHandle& box = space_base_boxes[slot][kind];
            add_scene_model(space_base_models[slot][kind], scene_layer, 0.04f, box);
            set_box_relative(box, 0);
            set_box_rotation(box, 1.57075f, 0, 0);
            hide_box(box);
        }
    set_star_map_folders();
}

void load_race_flag_model(int race)
{
    if (race <= 0) assertion_failed("star3d", __LINE__, "faj>0");
    // Races above 8 borrow the flag of race 6: race 11 loads "flag60.xvb".
    if (race > 8) race = 6;
    set_model_folder("vector/spacewar/");
    set_texture_folder("textures/spacewar/");
    char name[16];
    std::snprintf(name, sizeof name, "flag%d0.xvb", race);
    race_flag_model = load_model_by_name(name, 0);
    add_scene_model(race_flag_model, scene_layer, 0.03f, race_flag_box);
    set_box_relative(race_flag_box, 0);
    set_box_flags(race_flag_box, 0x2000000);
    set_box_rotation(race_flag_box, 1.57075f, 0, 0);
    set_box_position(race_flag_box, -535, 365, -1100);
    hide_box(race_flag_box);
    // Read after the quarter turn is set, so the stored matrix is the flag's upright starting
    // position, from which further turns can be made.
    get_box_rotation_matrix(race_flag_box, race_flag_rotation);
    set_star_map_folders();
}

void load_starmap_textures()
{
    set_texture_folder("textures/starmap/");
    for (int k = 1; k <= 9; ++k) {
        char name[16];
        // Kind 9 has no picture of its own and shares "p1.bmp" with kind 1. Entry 0 is not filled.
        std::snprintf(name, sizeof name, "p%d.bmp", k == 9 ? 1 : k);
        planet_kind_textures[k] = load_texture(name, 0, 0);
    }
}

// Call it once per panel, with a restore before any second call: binding clears the saved base
// pointers first, so the meshes' own materials could no longer be given back.
void bind_production_slot_boxes(const BoxHandle& panel)
{
    for (int s = 0; s < PRODUCTION_SLOTS; ++s) {
        // Reset before the lookup, so a slot whose box is not found ends up empty instead of
        // keeping the handle of an earlier panel.
        production_slot_boxes[s] = {};
        production_slot_base_materials[s] = nullptr;
        char name[16];
        std::snprintf(name, sizeof name, "Group%02d", production_slot_box_number(s));
        BoxHandle found, mesh_box;
        if (!find_box_handle(name, panel, found)) {
            log_print(5, "star map: production panel has no box %s", name);
            continue;
        }
        // The leaf mesh in box 0 of the found box's model gets a private material copy, so
        // the production lists can change it alone; the copy is never freed with the mesh.
        if (get_sub_handle(found, mesh_box, 0)) {
            XVMStruct* base = nullptr;
            get_model_material_pointer(mesh_box, base);
            if (base) {
                // The copy is taken while the mesh still has its own material; only then is the
                // mesh pointed at the copy.
                get_model_material(mesh_box, production_slot_materials[s]);
                production_slot_materials[s].owned = 0;
                production_slot_base_materials[s] = base;
                set_model_material_pointer(mesh_box, &production_slot_materials[s]);
            }
        }
        // Recorded even when the mesh or its material was not found. The base pointer is then
        // null, and the restore passes over the slot.
        production_slot_boxes[s] = found;
    }
}

// Can be called at any time and repeatedly: slots without a saved base are skipped, and each base
// is forgotten once handled. It therefore does nothing before the first build.
void restore_production_slot_materials()
{
    for (int s = 0; s < PRODUCTION_SLOTS; ++s) {
        BoxHandle mesh_box;
        if (production_slot_base_materials[s] && box_of(production_slot_boxes[s]) &&
            get_sub_handle(production_slot_boxes[s], mesh_box, 0))
            set_model_material_pointer(mesh_box, production_slot_base_materials[s]);
        production_slot_base_materials[s] = nullptr;
    }
}

namespace {

// clang-format off
const StarMapModelRow model_rows[STAR_MAP_MODEL_ROWS] = {
    {"vad1.xvb", 0},        {"vad2.xvb", 0},        {"vad3.xvb", 0},       {"vad4.xvb", 0},
    {"romb70.xvb", 1},      {"romb70.xvb", 1},      {"freg70.xvb", 1},     {"freg70.xvb", 1},
    {"cirk70.xvb", 1},      {"cirk70.xvb", 1},      {"flag70.xvb", 1},     {"fenkt.xvb", 1},
    {"kolonizalo.xvb", 1},  {"terra2.xvb", 1},      {"ur_kurbazis.xvb", 2}, {"ur_urbazis.xvb", 2},
    {"ur_nehezur.xvb", 2},  {"ur_murbazis.xvb", 2}, {"kerekes.xvb", 3},    {"kozepes.xvb", 3},
    {"lebego.xvb", 3},      {"lanctalp.xvb", 3},    {"aknarako.xvb", 3},
};
// clang-format on

} // namespace

// Hull classes count from 1, so class 1 is the first row and class 15 is "ur_kurbazis.xvb". The
// pointer refers to a constant table and must not be freed.
const StarMapModelRow* star_map_model_row(int hull_class)
{
    if (hull_class < 1 || hull_class > STAR_MAP_MODEL_ROWS) {
        log_print(5, "star map: hull class %d has no model", hull_class);
        return nullptr;
    }
    return &model_rows[hull_class - 1];
}

// Kinds 0 and 2 share one folder. An unknown kind leaves the folders untouched. The star map's
// folders are not put back here, so the caller must do that before loading its files again.
bool set_model_row_folders(int folder_kind)
{
    static const char* const folders[4] = {"talalmanyok", "spacewar", "talalmanyok", "colony"};
    if (folder_kind < 0 || folder_kind > 3) return false;
    set_model_folder((std::string("vector/") + folders[folder_kind] + "/").c_str());
    set_texture_folder((std::string("textures/") + folders[folder_kind] + "/").c_str());
    return true;
}
