// The colony view's frame: the buildings' display, the camera with its drag rotation, glides
// and the story's earthquake shake, the render with the pick at the pointer, the pointer's
// ground cell, and the second pass that draws the screen's panels.
#include "surfaceview/surface_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "colony/colony.h"
#include "colony/colony_view.h"
#include "colonyscreen/colony_screen.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "engine3d/models.h"
#include "engine3d/raycast.h"
#include "engine3d/shadowmap.h"
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"
#include "platform/crt_random.h"
#include "base/options.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "story/story.h"
#include "surface/building_view.h"
#include "surface/terrain.h"
#include "tutorialguide/tutorial_guide.h"

namespace {

constexpr uint32_t grey(int v) { return uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v); }

// Height-grid coordinates of a world point kept within the grid's inner cells.
float grid_height_at(float x, float z, int planet)
{
    float gx = 49 - (4096 + x) / 8192 * 49, gz = (4096 + z) / 8192 * 49;
    gx = std::clamp(gx, 0.6f, 48.9f);
    gz = std::clamp(gz, 0.6f, 48.9f);
    return terrain_height(gx, gz, planet - 1);
}

bool surface_revealed(int planet)
{
    if (!planet_in_table(planet)) return false;
    const BolygoTipus& p = Bolygok[planet];
    if (EN == 7 || p.pTulaj == EN || p.pBarat >= 1) return true;
    const GrWar* w = ground_war(planet);
    return w && EN >= 0 && EN <= GROUND_EMPIRES && w->present[EN];
}

// The construction display, the mafia pulse and the revealed state of every building.
void update_view_buildings(int planet, float t)
{
    SurfaceScene& s = surface_scene;
    const int count = planet_in_table(planet) && Buildings[planet] ? BuildingCount[planet] : 0;
    for (int n = 1; n <= count && size_t(n) <= s.buildings.size(); ++n) {
        BuildingViewRecord& r = s.buildings[size_t(n - 1)];
        if (!box_of(r.body)) continue;
        const SurfaceBuilding& b = Buildings[planet][n];
        if (b.eEpIdo > 0 && b.eTipus >= 1 && b.eTipus <= 60) {
            float total = float(BuildingType[b.eTipus].bBuildDays * 50);
            if (empire_in_range(b.eTulaj) && PlayerFaj[b.eTulaj] == 4) total = float(int(total / 1.5f));
            const float p = total > 0 ? std::max(0.0f, 1 - float(b.eEpIdo) / total) : 1.0f;
            Vector3 at{};
            get_box_position(r.body, at);
            set_box_flags(r.body, 0x1000000);
            set_box_user(r.body, at.x + BuildingSinkDepth[b.eTipus] * (1 - 2.1f * p));
            const int step = int(p * 10);
            if (r.stand_step == -1 || r.stand_step < step) r.stand_step = step;
            place_stand_models(planet, n, std::min(r.stand_step, STAND_STAGES - 1));
        } else {
            set_box_transparency(r.body, (b.flags & eMaffia) ? 0.25f * std::sin(t / 15 + float(n)) + 0.26f : 0.0f);
            clear_box_flags(r.body, 0x1000000);
        }
        update_building_markers(planet, n, t);
        if (surface_view.revealed)
            show_box(r.body);
        else
            hide_box(r.body);
    }
    for (const BoxHandle& h : s.roads) {
        if (surface_view.revealed)
            show_box(h);
        else
            hide_box(h);
    }
}

// Drag rotation: both buttons held turn and tilt the camera.
void rotate_camera()
{
    SurfaceViewState& v = surface_view;
    if (colony_screen.BuildMenuOpen) return;
    const bool both = mouse_left_down && mouse_right_down;
    if (both && v.rotation_armed) {
        v.rotate_start_x = float(mouse_x), v.rotate_start_y = float(mouse_y);
        v.rotate_start_heading = colony_camera.heading, v.rotate_start_pitch = colony_camera.pitch;
        v.rotation_armed = false;
    }
    if (both && !v.rotation_armed) {
        colony_camera.heading = v.rotate_start_heading - (v.rotate_start_x - float(mouse_x)) / 200;
        colony_camera.pitch = std::clamp((v.rotate_start_y - float(mouse_y)) / 200 + v.rotate_start_pitch,
                                         COLONY_PITCH_MIN, COLONY_PITCH_MAX);
    }
    if (!mouse_left_down || !mouse_right_down) v.rotation_armed = true;
}

void glide_camera()
{
    SurfaceViewState& v = surface_view;
    if (v.preset_steps > 0) {
        colony_camera.zoom += (v.preset_zoom - colony_camera.zoom) / 4;
        colony_camera.pitch += (v.preset_pitch - colony_camera.pitch) / 4;
        --v.preset_steps;
    }
    // The colony screen's glide (a click on its overview map, a building to centre): each frame
    // a 1/speed share of the remaining way, until the camera stands on the target.
    ColonyScreenState& cs = colony_screen;
    if (cs.CameraGlide && cs.CameraGlideSpeed >= 1.0f) {
        const float dx = cs.CameraTargetX - colony_camera.x, dy = cs.CameraTargetY - colony_camera.y;
        if (std::fabs(dx) < 1.0f && std::fabs(dy) < 1.0f) {
            colony_camera.x = cs.CameraTargetX, colony_camera.y = cs.CameraTargetY;
            cs.CameraGlide = false;
        } else {
            colony_camera.x += dx / cs.CameraGlideSpeed;
            colony_camera.y += dy / cs.CameraGlideSpeed;
        }
    }
    colony_camera.x = std::clamp(colony_camera.x, -3800.0f, 3800.0f);
    colony_camera.y = std::clamp(colony_camera.y, -3800.0f, 3800.0f);
}

void set_surface_lights()
{
    SurfaceScene& s = surface_scene;
    const SurfaceWeather& w = surface_weather_state;
    set_light_colour(s.root_light, grey(30));
    set_light_colour(s.sky_light, grey(50));
    set_fog_colour(uint32_t(w.fog_red) << 16 | uint32_t(w.fog_green) << 8 | uint32_t(w.fog_blue));
    set_light_colour(s.lightning_light, grey(200));
    const float a = 0.98f;
    for (int k = 0; k < 2; ++k) {
        ParticlePoint& p = s.sun_points[k];
        p.x = -4500 * std::sin(a), p.y = -4500 * std::sin(a), p.z = -4500 * std::cos(a);
        p.colour = 0xFF000000u | 255u << 16 | 220u << 8 | 191u;
        p.size = p.base_size = k == 0 ? 1000.0f : 2000.0f;
    }
    const float d[4] = {std::sin(a), std::sin(a), std::cos(a), 0};
    set_light_vector(s.lightning_light, d);
}

// The building whose body holds the picked mesh; -1 none.
int building_of_mesh(const XVOStruct* mesh)
{
    if (!mesh) return -1;
    int found = -1;
    const SurfaceScene& s = surface_scene;
    for (size_t i = 0; i < s.buildings.size(); ++i) {
        const BoxType* b = box_of(s.buildings[i].body);
        if (!b || !b->model) continue;
        for (const ModelNode* node = mesh; node;) {
            if (node == b->model) found = int(i);
            if (node->obj == 1) {
                const auto* m = static_cast<const XVOStruct*>(node);
                node = m->parent;
            } else {
                node = static_cast<const XVBStruct*>(node)->parent;
            }
        }
    }
    return found;
}

void pointer_from_pick(const PickResult& pick)
{
    SurfaceViewState& v = surface_view;
    float hit[3] = {pick.world[0], pick.world[1], pick.world[2]};
    const bool hit_ground = hit[0] != PICK_NOTHING && hit[1] >= -6000 && hit[1] <= 6000;
    if (!hit_ground) hit[0] = hit[1] = hit[2] = 0;
    v.on_ground = hit_ground;
    const int cell_x = int(std::floor((4096 - hit[1]) * 99 / 8192 / 100 * 198));
    const int cell_y = int(std::floor((4096 + hit[2]) * 99 / 8192 / 100 * 198));
    v.strike_cell_x = cell_x, v.strike_cell_y = cell_y;
    for (int k = 0; k < 3; ++k) v.cursor_point[k] = int32_t(hit[k]);
    v.building_under_cursor = building_of_mesh(pick.mesh);
}

void animate_water_surfaces(int planet, float t)
{
    SurfaceScene& s = surface_scene;
    const TerrainMap* map = planet_terrain(planet);
    if (map && map->model_name.size() >= 5 && map->model_name[0] == 'v' && map->model_name[4] == '6') return;
    const float f = planet_in_table(planet) && Bolygok[planet].pFelszin == 4 ? 4.0f : 2.0f;
    for (int k = 0; k < 2; ++k) {
        if (!s.water_vertices[k] || !box_of(s.water_box[k])) continue;
        for (int i = 0; i < s.water_vertex_count[k]; ++i) {
            // Shimmer is this machine's picture: the C library's generator, never a game stream.
            const float r = float(platform::crt_rand() % 10000);
            s.water_vertices[k][i].z = k == 0 ? std::sin(t / (30 * f) + r) / 36 : std::cos(t / (30 * f) + 2 * r) / 36;
        }
        BoxType* b = box_of(s.water_box[k]);
        mark_model_changed(b->model);
        set_box_transparency(s.water_box[k], (colony_camera.pitch / 1.57075f + 1) / 1.5f);
    }
}

} // namespace

void clamp_eye_to_square(float eye[3], float look[3], float limit)
{
    const float start[3] = {eye[0], eye[1], eye[2]};
    for (int axis = 1; axis <= 2; ++axis) {
        const int other = axis == 1 ? 2 : 1;
        for (float bound : {limit, -limit}) {
            const bool beyond = bound > 0 ? eye[axis] > bound : eye[axis] < bound;
            if (!beyond) continue;
            const float d = look[axis] - eye[axis];
            const float k = d != 0 ? (bound - eye[axis]) / d : 0;
            eye[other] += (look[other] - eye[other]) * k;
            eye[axis] = bound;
        }
    }
    for (int k = 0; k < 3; ++k) look[k] += eye[k] - start[k];
}

void clear_surface_state() { std::memset(colony_screen.camera_keys, 0, sizeof colony_screen.camera_keys); }

namespace {

// The boxes of one pass's container that the other pass draws: hidden, without their callbacks.
struct SetAside {
    size_t index;
    uint8_t hidden;
    BoxDrawCallback callback;
};

std::vector<SetAside> set_aside(XVBStruct* container, size_t from, size_t to)
{
    std::vector<SetAside> kept;
    if (!container) return kept;
    for (size_t i = from; i < std::min(to, container->boxes.size()); ++i) {
        BoxType& b = container->boxes[i];
        kept.push_back({i, b.hidden, b.callback});
        b.hidden = 1, b.callback = nullptr;
    }
    return kept;
}

void put_back(XVBStruct* container, const std::vector<SetAside>& kept)
{
    for (const SetAside& k : kept) {
        BoxType& b = container->boxes[k.index];
        b.hidden = k.hidden, b.callback = k.callback;
    }
}

} // namespace

void draw_surface_view()
{
    SurfaceViewState& v = surface_view;
    SurfaceScene& s = surface_scene;
    const int planet = VisiblePlanet;
    const float t = colony_screen.frame_counter;
    // 2.
    v.revealed = surface_revealed(planet);
    // 3.
    update_info_model();
    GrWar* w = planet_in_table(planet) ? ground_war(planet) : nullptr;
    // 4. - 5. What the colony screen's cursor tells by.
    v.group_under_cursor = -1;
    v.own_selection = false;
    bool first_selected = true;
    for (int s = 0; w && s < w->hanytank(); ++s) {
        const TankGroup* g = w->group(s);
        if (!g) continue;
        if (v.group_under_cursor < 0 && !(g->flags & TG_DEAD) &&
            is_group_under_screen_point(*w, s, float(mouse_x), float(mouse_y), project_group_model))
            v.group_under_cursor = s;
        if (first_selected && (g->flags & TG_SELECTED)) {
            v.own_selection = g->owner == EN;
            first_selected = false;
        }
    }
    // 6.
    animate_water_surfaces(planet, t);
    // 7. A planet the local player neither owns nor fights on keeps no selection.
    if (w && Bolygok[planet].pTulaj != EN && !(EN >= 0 && EN <= GROUND_EMPIRES && w->present[EN])) {
        SelectedBuilding = 0;
        for (int s = 0; s < w->hanytank(); ++s)
            if (TankGroup* g = w->group(s); g && !(g->flags & TG_REMOVED)) g->flags &= ~TG_SELECTED;
    }
    // 8.
    if (v.road_rebuild && planet_in_table(planet) && Bolygok[planet].pHarcbanAll == 0) {
        place_roads();
        v.road_rebuild = false;
    }
    // 9. A building came or went: the shadows are cast anew.
    if (surface_shadows && shadows_enabled && v.shadow_refresh) {
        v.shadow_map_fresh = false;
        v.shadow_refresh = false;
    }
    // 10.
    update_view_buildings(planet, t);
    // 11. The units where the rules put them; the drag frame with the last pick's cell.
    if (w) {
        update_unit_models(*w);
        prepare_battle_draw(*w);
    }
    update_surface_frame_selection();
    // 13.
    update_placement_cursor();
    if (box_of(s.sky_box)) add_box_rotation(s.sky_box, 0.0005f, 0, 0);
    // 14. - 16.
    rotate_camera();
    glide_camera();
    // 17. The story's earthquake shakes the look-at point (this machine's picture only).
    const bool quake = earthquake_frame(planet);
    float s1 = 0, s2 = 0;
    if (quake) {
        s1 = float(platform::crt_rand() % 31 - 15);
        s2 = float(platform::crt_rand() % 31 - 15);
    }
    float look[3] = {0, colony_camera.x + s1, s2 - colony_camera.y};
    look[0] = grid_height_at(look[1], look[2], planet);
    camera_angles[0] = colony_camera.heading, camera_angles[1] = colony_camera.pitch, camera_angles[2] = 1.57075f;
    screen_center_x = float(display_width - 1) * 320 / 639;
    screen_center_y = float(display_height - 1) * 240 / 479;
    // 19.
    near_distance = 25.0f;
    set_surface_lights();
    update_snow(t);
    update_rain();
    // 20.
    look[0] = 0;
    const float reach = colony_camera.zoom - 800;
    float eye[3] = {look[0] + reach * std::cos(colony_camera.pitch),
                    look[1] + reach * std::sin(colony_camera.pitch) * std::sin(colony_camera.heading),
                    look[2] + reach * std::sin(colony_camera.pitch) * std::cos(colony_camera.heading)};
    clamp_eye_to_square(eye, look, 3900);
    const float ground = grid_height_at(eye[1], eye[2], planet) - 100;
    if (eye[0] > ground) {
        look[0] = ground - eye[0];
        eye[0] = ground;
    }
    if (look[1] != colony_camera.x || -look[2] != colony_camera.y) {
        v.jump_x = look[1], v.jump_y = -look[2];
    }
    for (int k = 0; k < 3; ++k) camera_eye[k] = eye[k], camera_focus[k] = look[k];
    // The info picture and the layers after it come in the second pass (step 26).
    // A hidden box's draw callback still runs: those are set aside too.
    const std::vector<SetAside> later =
        box_of(s.preview_box) ? set_aside(s.overlay_front, size_t(s.preview_box.mb), SIZE_MAX) : std::vector<SetAside>{};
    // 22. - 23.
    if (surface_shadows && shadows_enabled && !v.shadow_map_fresh) {
        if (v.first_frame) render_3d_scene(0, nullptr, nullptr, nullptr, 1);
        render_shadow_map();
        v.shadow_map_fresh = true;
    }
    v.first_frame = false;
    v.colony_view_drawn = true;
    const float pointer[3] = {float(mouse_x), float(mouse_y), 0};
    PickResult pick{};
    // The sky, the probe and the plate wait for the ground tiles where these hide them.
    if (surface_scene.ground_first) {
        const SurfaceScene& sc = surface_scene;
        box_deferral = {sc.root, sc.sky_box.mb, sc.plate_box.mb,
                        BoxHandle{static_cast<XVBStruct*>(box_of(sc.terrain_box)->model), 0},
                        hidden_layers_behind_ground};
    }
    render_3d_scene(0, nullptr, pointer, &pick, 1);
    box_deferral = BoxDeferral{};
    v.colony_view_drawn = false;
    put_back(s.overlay_front, later);
    // 24. - 25.
    pointer_from_pick(pick);
    // 26. The screen's panels hang on the overlay roots, which come after the surface in the
    // scene layer: the render above has drawn them over it up to the info picture.
    render_info_picture();
    // 29.
    if (cheat_mode) draw_surface_debug_numbers(planet);
}

void draw_surface_debug_numbers(int planet)
{
    const SurfaceViewState& v = surface_view;
    int y = 40;
    auto line = [&y](int n) {
        draw_number(n, 190, y, 8, 2, 4, 2);
        y += 10;
    };
    if (const TerrainMap* map = planet_terrain(planet)) {
        draw_text(map->model_name.c_str(), 190, y, 30, 2, 4, 2);
        y += 10;
        line(Bolygok[planet].pMap);
    }
    line(distance_map_build_ms);
    line(v.strike_cell_x);
    line(v.strike_cell_y);
    line(int(surface_scene.roads.size()));
    line(v.building_under_cursor);
    line(v.group_under_cursor);
    for (int32_t c : v.cursor_point) line(c);
    // The cursor item's stand height and its footprint marks' scale (in hundredths).
    if (PlaceType >= 1 && PlaceType <= 60) {
        line(int(BuildingStandHeight[PlaceType]));
        line(int(BuildingViewTable[PlaceType].mark_scale * 100));
    }
}

void render_info_picture()
{
    const SurfaceScene& s = surface_scene;
    if (!s.overlay_front || !box_of(s.preview_box)) return;
    // The main render drew everything before the preview container; the rest is drawn here,
    // in the scene's order: the info picture, then the top bar and the front layer over it.
    std::vector<std::pair<BoxType*, uint8_t>> hidden;
    auto hide = [&hidden](BoxType* b) {
        if (!b) return;
        hidden.emplace_back(b, b->hidden);
        b->hidden = 1;
    };
    hide(box_of(s.root_box));
    hide(box_of(s.overlay_back_box));
    const std::vector<SetAside> earlier = set_aside(s.overlay_front, 0, size_t(s.preview_box.mb));
    // The screen centre moves to the middle of the building panel's inset, the picture's origin.
    // The picture is never clipped and lies below the inset, but our rasterizer's viewport
    // would cut it at the clip rectangle: that stays the whole display.
    const float centre_x = screen_center_x, centre_y = screen_center_y;
    screen_center_x = float(18 * (display_width - 1) / 640 + 173 * (display_width - 1) / 640) / 2;
    screen_center_y = float(36 * (display_height - 1) / 480 + 167 * (display_height - 1) / 480) / 2;
    show_box(s.preview_box);
    inset_view_active = 1;
    set_tutorial_guide_pass(true);
    render_3d_scene(-1, nullptr, nullptr, nullptr, 1);
    inset_view_active = 0;
    set_tutorial_guide_pass(false);
    hide_box(s.preview_box);
    for (auto it = hidden.rbegin(); it != hidden.rend(); ++it) it->first->hidden = it->second;
    put_back(s.overlay_front, earlier);
    screen_center_x = centre_x, screen_center_y = centre_y;
}
