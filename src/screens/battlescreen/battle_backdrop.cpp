#include "battlescreen/battle_backdrop.h"

#include "display/panels.h"
#include "display/render_state.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "gamestate/planets.h"
#include "gamestate/selection.h"
#include "starmap/borders.h"
#include "starmap/scene.h"
#include "starmap/screen.h"

#include <algorithm>
#include <cmath>

BattleBackdrop battle_backdrop;

namespace {

// What the attach changed of the star map's scene, to give back at the detach.
struct StarMapSnapshot {
    Vector3 origin;
    float scale = 1, fade = 1;
    bool overlays_hidden = false;
    // Every galaxy particle list as it was (positions, sizes, colours): the fade works from
    // these colours.
    std::vector<std::vector<ParticlePoint>> lists;
    std::vector<ParticleList*> list_of;
    int zoom_ring_count = 0;
    // The boxes the battle hides or fades, as they were.
    struct Box {
        BoxHandle box;
        uint8_t hidden;
        float transparency;
        uint32_t flags, mask;
    };
    std::vector<Box> boxes;
    Vector3 sphere_position;
    // The engine camera as the screen before the battle left it: the next screen may draw
    // without setting its own (the options screen's sparks).
    float focus[4], eye[4], angles[3], near = 0, centre_x = 0, centre_y = 0;
};
StarMapSnapshot snapshot;

float twinkle_speed[1000];
int twinkle_base[1000];
int twinkle_wave[360];
bool twinkle_ready = false;

void build_twinkle_tables()
{
    for (int i = 0; i < 1000; ++i) {
        twinkle_speed[i] = (std::sin(82.0f * static_cast<float>(i)) / 3 + 1) / 4 * 180 / 3.1415f;
        twinkle_base[i] = static_cast<int>(std::sin(415.0f * static_cast<float>(i)) * 30 + 120);
    }
    for (int k = 0; k < 360; ++k)
        twinkle_wave[k] = static_cast<int>(std::sin(static_cast<float>(k) / 180 * 3.141592f) * 90);
    twinkle_ready = true;
}

int planet_records() { return std::clamp(HanyBolygo2, 0, STAR_MAP_PLANETS); }

template <typename F>
void for_each_planet_box(F f)
{
    for (int i = 0; i < planet_records(); ++i)
        for (BoxHandle* b : {&planet_boxes[i], &planet_cloud_boxes_a[i], &planet_cloud_boxes_b[i]}) f(*b);
}

void scale_galaxy_boxes(float k)
{
    for_each_planet_box([k](BoxHandle& b) { scale_box(b, k, k, k); });
    scale_box(sphere_box, k, k, k);
}

// The galaxy's particle lists: the star map's effect lists and star points.
void snapshot_particle_lists()
{
    snapshot.lists.clear();
    snapshot.list_of.clear();
    auto keep = [](ParticleList& l) {
        if (!l.points || l.count <= 0) return;
        snapshot.list_of.push_back(&l);
        snapshot.lists.emplace_back(l.points, l.points + l.count);
    };
    for (ParticleList& l : effect_lists) keep(l);
    for (ParticleList& l : star_glow_lists) keep(l);
}

void restore_particle_lists()
{
    for (size_t k = 0; k < snapshot.list_of.size(); ++k) {
        ParticleList& l = *snapshot.list_of[k];
        const std::vector<ParticlePoint>& saved = snapshot.lists[k];
        if (l.points)
            std::copy(saved.begin(), saved.begin() + std::min<size_t>(saved.size(), size_t(std::max(0, l.count))),
                      l.points);
    }
    snapshot.lists.clear();
    snapshot.list_of.clear();
}

// Galaxy particles from galaxy units to battle units about the galaxy's origin.
void scale_particle_lists(float k)
{
    for (ParticleList* l : snapshot.list_of)
        for (int i = 0; i < l->count; ++i) {
            ParticlePoint& p = l->points[i];
            p.x *= k, p.y *= k, p.z *= k;
            p.size *= k, p.base_size *= k;
        }
}

void keep_box(const BoxHandle& b)
{
    if (const BoxType* t = box_of(b)) snapshot.boxes.push_back({b, t->hidden, t->transparency, t->flags, t->mask});
}

// The star map's panels, HUD and fleets are not the battle's (its control panel stays: it
// frames the radar and carries the camera buttons); its planets fade.
void hide_star_map_panels()
{
    snapshot.boxes.clear();
    for (const BoxHandle* b :
         {&fleet_container_box, &overlay_box, &production_container_box, &production_panel_box, &buttons_box,
          &hud_box, &menus_box, &race_flag_box, &planet_info_box}) {
        keep_box(*b);
        hide_box(*b);
    }
    for (auto& row : space_base_boxes)
        for (BoxHandle& b : row) keep_box(b), hide_box(b);
    // The planets fade with the galaxy: blended, not opaque.
    for_each_planet_box([](BoxHandle& b) { keep_box(b), clear_box_flags(b, 8); });
    for (const BoxHandle* b : {&sphere_box, &glow_layer_box}) keep_box(*b);
}

void restore_star_map_boxes()
{
    for (const auto& k : snapshot.boxes) {
        k.hidden ? hide_box(k.box) : show_box(k.box);
        set_box_transparency(k.box, k.transparency);
        if (BoxType* t = box_of(k.box)) t->flags = k.flags, t->mask = k.mask;
    }
    snapshot.boxes.clear();
}

void show_planet_boxes(int planet, bool shown)
{
    for (BoxHandle* b :
         {&planet_boxes[planet - 1], &planet_cloud_boxes_a[planet - 1], &planet_cloud_boxes_b[planet - 1]})
        shown ? show_box(*b) : hide_box(*b);
}

// The wormhole swirls and end markers shine by their intensity; faded, they keep their own
// (start) intensity to come back to.
void fade_wormhole_particles(float v)
{
    for (WormholeParticleSystem* s : {&wormhole_swirl_particles, &wormhole_end_particles})
        for (int i = 0; i < s->count; ++i) {
            WormholeParticle& p = s->particles[i];
            if (p.kind == -1 || p.kind == -2) p.intensity = static_cast<int>(v * static_cast<float>(p.start_intensity));
        }
}

uint32_t scaled_rgb(uint32_t c, float v)
{
    auto channel = [&](int shift) { return uint32_t(static_cast<float>((c >> shift) & 255) * v) << shift; };
    return (c & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

// The star map's ring, in its colour, round the battle's place: 40 points 10 galaxy units out
// in the battle plane, their size corrected for the distance as the star map does (the camera
// distance in galaxy units).
void place_battle_ring(float v, float distance)
{
    ParticleList& ring = effect_lists[EFFECT_ZOOM_RING];
    if (ring.points != zoom_ring_points) return;
    ring.count = ZOOM_RING_POINTS;
    const float r = 10 * BATTLE_SCENE_RESCALE;
    const float k = std::sqrt(std::max(1e-6f, -perspective_scale(0.3f, distance)));
    for (int i = 0; i < ZOOM_RING_POINTS; ++i) {
        ParticlePoint& p = zoom_ring_points[i];
        const float a = 0.157075f * static_cast<float>(i);
        p.x = 0, p.y = r * std::cos(a), p.z = r * std::sin(a);
        p.size = p.base_size = 2 / k * BATTLE_SCENE_RESCALE;
        p.colour = scaled_rgb(0x002080ffu, v);
    }
}

} // namespace

float galaxy_visibility_at(float distance, float galaxy_unit)
{
    if (!(distance > 0) || !(galaxy_unit > 0)) return 0;
    return std::clamp(std::log(distance / galaxy_unit) / 3 + 0.4f, 0.0f, 1.0f);
}

Vec3 render_target(const BattleCamera& c)
{
    const float s = c.scale > 0 ? c.scale : 1;
    return {c.target.x / s, c.target.y / s, c.target.z / s};
}

float render_distance(const BattleCamera& c) { return c.distance / (c.scale > 0 ? c.scale : 1); }

void rescale_battle_scene(BattleCamera& c, float factor)
{
    c.distance *= factor;
    c.target = {c.target.x * factor, c.target.y * factor, c.target.z * factor};
    c.scale *= factor;
    // 0.0004 x 2500 is not exactly 1 in floats; the battle scale is.
    if (std::fabs(c.scale - 1) < 1e-4f) c.scale = 1;
    c.pan_goal = c.target;
    battle_backdrop.galaxy_unit *= factor;
    if (std::fabs(battle_backdrop.galaxy_unit - 1) < 1e-4f) battle_backdrop.galaxy_unit = 1;
}

void shift_battle_backdrop(BattleCamera& c, Vec3 offset)
{
    // The offset is in galaxy units; the camera's scene may be at battle scale.
    const float k = battle_backdrop.galaxy_unit;
    c.target = {c.target.x - offset.x * k, c.target.y - offset.y * k, c.target.z - offset.z * k};
    c.pan_goal = {c.pan_goal.x - offset.x * k, c.pan_goal.y - offset.y * k, c.pan_goal.z - offset.z * k};
    battle_backdrop.shift = {battle_backdrop.shift.x + offset.x, battle_backdrop.shift.y + offset.y,
                             battle_backdrop.shift.z + offset.z};
    if (!battle_backdrop.galaxy) return;
    // The star map places its galaxy objects relative to its origin each frame; particles and
    // the nebula sphere are moved here.
    const float d = BATTLE_SCENE_RESCALE;
    galaxy_origin = {galaxy_origin.x + offset.x / snapshot.scale, galaxy_origin.y + offset.y / snapshot.scale,
                     galaxy_origin.z + offset.z / snapshot.scale};
    for (ParticleList* l : snapshot.list_of)
        for (int i = 0; i < l->count; ++i) {
            ParticlePoint& p = l->points[i];
            p.x -= offset.x * d, p.y -= offset.y * d, p.z -= offset.z * d;
        }
    move_box(sphere_box, -offset.x * d, -offset.y * d, -offset.z * d);
}

SavedMapCamera star_map_camera()
{
    SavedMapCamera m;
    m.target = {0, StarmapXStart, -StarmapYStart};
    m.distance = 600 - StarmapZoom;
    m.yaw = StarmapRotate;
    m.pitch = StarmapPitch;
    return m;
}

bool star_map_scene_alive()
{
    return container_alive(fleet_container) && container_alive(battle_container) && box_of(effects_box) != nullptr;
}

XVBStruct* battle_scene_parent() { return star_map_scene_alive() ? battle_container : scene_layer; }

XVBStruct* battle_overlay_parent()
{
    return star_map_scene_alive() && container_alive(final_container) ? final_container : scene_layer;
}

void attach_galaxy_backdrop(BattleCamera& c, Vec3 galaxy_pos)
{
    BattleBackdrop& d = battle_backdrop;
    d = BattleBackdrop{};
    d.galaxy = star_map_scene_alive();
    std::copy(camera_focus, camera_focus + 4, snapshot.focus);
    std::copy(camera_eye, camera_eye + 4, snapshot.eye);
    std::copy(camera_angles, camera_angles + 3, snapshot.angles);
    snapshot.near = near_distance;
    snapshot.centre_x = screen_center_x, snapshot.centre_y = screen_center_y;
    const SavedMapCamera map = star_map_camera();
    c.target = c.pan_goal = map.target;
    c.distance = map.distance;
    c.yaw = map.yaw;
    c.pitch = map.pitch;
    c.scale = GALAXY_SCENE_SCALE;
    battle_hud_slide = 0.001f;
    if (d.galaxy) {
        snapshot.origin = galaxy_origin;
        snapshot.scale = galaxy_scale;
        snapshot.fade = galaxy_fade;
        snapshot.overlays_hidden = galaxy_overlays_hidden;
        snapshot.zoom_ring_count = effect_lists[EFFECT_ZOOM_RING].count;
        get_box_position(sphere_box, snapshot.sphere_position);
        snapshot_particle_lists();
        hide_star_map_panels();
        galaxy_overlays_hidden = true;
        // Battle units a galaxy unit: the galaxy grows by 2500 about its origin.
        galaxy_scale = snapshot.scale * BATTLE_SCENE_RESCALE;
        scale_particle_lists(BATTLE_SCENE_RESCALE);
        scale_galaxy_boxes(BATTLE_SCENE_RESCALE);
        set_box_position(sphere_box, snapshot.sphere_position.x * BATTLE_SCENE_RESCALE,
                         snapshot.sphere_position.y * BATTLE_SCENE_RESCALE,
                         snapshot.sphere_position.z * BATTLE_SCENE_RESCALE);
    }
    shift_battle_backdrop(c, galaxy_pos);
    d.saved_map_camera = SavedMapCamera{c.target, c.yaw, c.pitch, c.distance};
    d.last_visibility = d.visibility = galaxy_visibility_at(c.distance, d.galaxy_unit);
}

void release_galaxy_backdrop(BattleCamera& c)
{
    BattleBackdrop& d = battle_backdrop;
    shift_battle_backdrop(c, Vec3{-d.shift.x, -d.shift.y, -d.shift.z});
    d.shift = {};
    battle_hud_slide = 0;
    std::copy(snapshot.focus, snapshot.focus + 4, camera_focus);
    std::copy(snapshot.eye, snapshot.eye + 4, camera_eye);
    std::copy(snapshot.angles, snapshot.angles + 3, camera_angles);
    near_distance = snapshot.near;
    screen_center_x = snapshot.centre_x, screen_center_y = snapshot.centre_y;
    if (!d.galaxy) return;
    d.galaxy = false;
    restore_particle_lists();
    fade_wormhole_particles(1);
    effect_lists[EFFECT_ZOOM_RING].count = snapshot.zoom_ring_count;
    scale_galaxy_boxes(1 / BATTLE_SCENE_RESCALE);
    set_box_position(sphere_box, snapshot.sphere_position.x, snapshot.sphere_position.y, snapshot.sphere_position.z);
    galaxy_origin = snapshot.origin;
    galaxy_scale = snapshot.scale;
    galaxy_fade = snapshot.fade;
    galaxy_overlays_hidden = snapshot.overlays_hidden;
    // The planets where the star map shows them; it places them again each frame.
    draw_planets_in_orbit();
    restore_star_map_boxes();
}

void update_battle_backdrop(const BattleCamera& c)
{
    BattleBackdrop& d = battle_backdrop;
    d.visibility = galaxy_visibility_at(c.distance, d.galaxy_unit);
    if (!d.galaxy) return;
    star_map_ticks += 1;
    rebuild_border_discs();
    for (BoxHandle* b : {&sphere_box, &glow_layer_box}) d.visibility > 0 ? show_box(*b) : hide_box(*b);
    // A galaxy faded out stays so: its steps would show its planets and stars again.
    if (d.visibility == 0 && d.last_visibility == 0) return;
    draw_planets_in_orbit();
    place_battle_ring(d.visibility, c.distance / d.galaxy_unit);
    twinkle_star_field();
    pulse_planet_markers();
    orbit_star_map_lights();
    fade_galaxy_backdrop(d.visibility);
}

void fade_galaxy_backdrop(float v)
{
    BattleBackdrop& d = battle_backdrop;
    if (v == 0 && d.last_visibility == 0) return;
    d.last_visibility = v;
    // The background stars and border discs fade through the star map's own value.
    galaxy_fade = v;
    for (size_t k = 0; k < snapshot.list_of.size(); ++k) {
        ParticleList& l = *snapshot.list_of[k];
        if (&l == &effect_lists[EFFECT_STARS] || &l == &effect_lists[EFFECT_BORDERS] ||
            &l == &effect_lists[EFFECT_ZOOM_RING])
            continue;
        const std::vector<ParticlePoint>& base = snapshot.lists[k];
        for (int i = 0; i < l.count && i < static_cast<int>(base.size()); ++i)
            l.points[i].colour = scaled_rgb(base[static_cast<size_t>(i)].colour, v);
    }
    fade_wormhole_particles(v);
    for (int j = 1; j <= planet_records(); ++j) {
        if (v == 0 || !star_map_planet_known(j) || j > HanyBolygo) {
            show_planet_boxes(j, false);
            continue;
        }
        show_planet_boxes(j, true);
        set_box_transparency(planet_boxes[j - 1], 1 - v);
        set_box_transparency(planet_cloud_boxes_a[j - 1], 1);
        set_box_transparency(planet_cloud_boxes_b[j - 1], 1);
    }
}

void step_star_map_under_battle()
{
    star_map_ticks += 1;
    update_star_map_effects();
    step_panel_set(star_map_panel_set);
    light_clock += 0.0002f;
}

void count_down_star_map_notice()
{
    if (notice_fade > 0) --notice_fade;
}

// The star map's HUD reads this as its slide-out: its planet lines and minimap give way to the
// battle's panels as the fly-in arrives.
void fade_star_map_for_flight(float value) { battle_hud_slide = value == 0 ? 0.001f : value; }

int twinkle_transparency(int i, int t, float v)
{
    if (!twinkle_ready) build_twinkle_tables();
    i = std::clamp(i, 0, 999);
    const int phase = static_cast<int>(static_cast<float>(t + i) * twinkle_speed[i]) % 360;
    const int w = twinkle_base[i] + twinkle_wave[phase < 0 ? phase + 360 : phase];
    return std::clamp(static_cast<int>(255 - static_cast<float>(255 - w) * (1 - v)), 0, 255);
}

void twinkle_battle_stars(std::vector<ParticlePoint>& stars, int clock_ms, float v)
{
    const int t = clock_ms / 10;
    for (size_t i = 0; i < stars.size() && i < 1000; ++i)
        stars[i].colour = uint32_t(twinkle_transparency(static_cast<int>(i), t, v)) << 24 | 0x646464u;
}
