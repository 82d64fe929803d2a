// The shown battle's 3D scene and its draw step: entity models, the grid as lines, shots as
// their models, explosions as particles, the star field; the overlays, radar, button bar and panels; and
// the mouse in the 3D view. Nothing here changes a battle: orders leave as commands.
#include "battlescreen/battle_screen.h"

#include "battlescreen/battle_backdrop.h"
#include "battlescreen/battle_beams.h"
#include "battlescreen/battle_camera.h"
#include "battlescreen/battle_controls.h"
#include "battlescreen/battle_scene_assets.h"
#include "battlescreen/battle_effects.h"
#include "battlescreen/battle_panels.h"
#include "battlescreen/battle_particles.h"
#include "battlescreen/battle_scene.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_shot_sound.h"
#include "battlescreen/battle_shots.h"
#include "battlescreen/battle_view.h"
#include "battlescreen/battle_weapon_bar.h"
#include "base/options.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "engine3d/3drout.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "engine3d/texcache.h"
#include "gamestate/calendar.h"
#include "gamestate/planets.h"
#include "gamestate/buildings.h"
#include "colony/colony.h"
#include "platform/clock.h"
#include "platform/crt_random.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "shell/topbar.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "starmap/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

BattleSceneState battle_scene;

namespace {

struct SceneObjects {
    // The battle's root container in the scene, and its lights.
    XVBStruct* root = nullptr;
    BoxHandle root_box;
    LightHandle lights[2];
    std::vector<BoxHandle> entity_boxes;
    std::vector<int> explosion_seen;
    BoxHandle planet_box, star_box, effects_box, lines_box, radar_box;
    std::vector<ParticlePoint> stars;
    ParticleList star_list{};
    BattleParticlePools pools;
    ParticleList pool_lists[PARTICLE_POOLS]{};
    CraftPools craft;
    BoxHandle craft_boxes[CRAFT_POOLS];
    BoxHandle shell_boxes[2], height_rings[2];
    ShotBoxes shots;
    ShotSounds shot_sounds;
    LightningBeams lightning;
    std::vector<float> base_spin; // per entity: the turn of a space base about its axis
    // Per entity: its model's frame, kept from step to step so that it turns and banks smoothly.
    // The view's own: the battle neither saves nor reads it.
    std::vector<matrix33> frames;
    std::vector<WorldLine> lines;
    BattleEffects fx;
    BoxHandle debris_boxes[DEBRIS_PIECES], mark_boxes[HIT_MARKS];
    float debris_box_scale[DEBRIS_PIECES] = {};
    std::vector<int> gun_marker_ms;
    SelectionTimers selection_timers;
    std::vector<uint8_t> gun_seen_revealed;
    // The ship-info panel's turning model and the key it was loaded for (-2 none yet).
    BoxHandle preview_box;
    int preview_key = -2;
    float preview_turn = 0;
};
SceneObjects scene;

// Debris and hit marks as they are placed before their first use; a mark's facing turn then
// works from its load turn.
constexpr float DEBRIS_LOAD_SIZE = 0.0015f, HIT_MARK_SIZE = 0.05f;
constexpr float HIT_MARK_LOAD_TURN[3] = {1.57075f, 1.57075f, 0};

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

BattleCamera& camera_of(int slot) { return battle_screen.cameras[slot >= 0 && slot < BATTLE_SLOTS ? slot : 0]; }

const BattleModelRow& model_row_of(const BattleEntity& e)
{
    const int k = 12 * std::clamp(e.model_group, 0, 18) + std::clamp(e.model_row, 0, 11);
    return BattleModels[k];
}

// The entity's on-screen size unit: its model row's scale in battle units.
float entity_size(const BattleEntity& e) { return std::max(0.5f, model_row_of(e).size * 1000); }

uint32_t argb(int a, int r, int g, int bl)
{
    return uint32_t(a & 255) << 24 | uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(bl & 255);
}
// World lines and particles carry a transparency in the top byte.
uint32_t line_colour(int alpha, int r, int g, int bl) { return argb(255 - alpha, r, g, bl); }

// The grid on the battle plane, the floor one view unit under the battle's middle where the
// ships' marker lines end: lines fade out towards the bounds and in the middle half.
void draw_battle_grid(const SpaceBattle& b, std::vector<WorldLine>& out)
{
    const int n = b.cells[0], m = b.cells[1];
    const float cs1 = b.cell_size[0], cs2 = b.cell_size[1];
    const float h = BATTLE_VIEW_UNIT;
    const int a0 = 48;
    auto family = [&](int count, float cs, bool along_z) {
        const int half = count / 2, quarter = std::max(1, half / 2);
        for (int i = 0; i < count; i += 2) {
            const int k = (half - std::abs(i - half)) / quarter;
            const int alpha = k <= 1 ? 160 - k * (160 - a0) : a0;
            const float at = (static_cast<float>(i - half) * cs + cs / 2);
            const float e0 = along_z ? b.bounds[2] : b.bounds[0], e1 = along_z ? b.bounds[3] : b.bounds[1];
            const float pts[4] = {e0, e0 / 2, e1 / 2, e1};
            for (int s = 0; s < 3; ++s) {
                WorldLine l{};
                const uint32_t c0 = s == 0 ? 0x01000000u : line_colour(alpha, 0, 64, 128);
                const uint32_t c1 = s == 2 ? 0x01000000u : line_colour(alpha, 0, 64, 128);
                if (along_z)
                    l = {h, at, pts[s], c0 | 1, h, at, pts[s + 1], c1 | 1};
                else
                    l = {h, pts[s], at, c0 | 1, h, pts[s + 1], at, c1 | 1};
                // An outer end fades to nothing: full transparency, still drawn.
                if (s == 0) l.colour1 = 0xFF000001u;
                if (s == 2) l.colour2 = 0xFF000001u;
                out.push_back(l);
            }
        }
    };
    family(n, cs1, true);
    family(m, cs2, false);
}

// Explosions start when an entity's explosion counter starts; cosmetic only.
void emit_new_explosions(const SpaceBattle& b)
{
    const int n = entity_limit(b);
    if (static_cast<int>(scene.explosion_seen.size()) < n) scene.explosion_seen.resize(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        int& seen = scene.explosion_seen[static_cast<size_t>(i)];
        if (e.explosion_counter > 0 && seen == 0)
            emit_explosion(scene.pools, 60, model_row_of(e).size * 150, 0.5f, 0.8f, e.position);
        seen = e.explosion_counter;
    }
}

// The ship-info panel's model: the selection's largest hull, the selected gun's building, or
// the empty panel's picture; loaded again only when the choice changes, turning every frame.
void update_preview_model(const SpaceBattle& b)
{
    const int key = battle_editor_mode ? 223 : selection_model_key(b);
    if (key != scene.preview_key) {
        if (scene.preview_box.set()) remove_box(scene.preview_box);
        scene.preview_box = BoxHandle{};
        scene.preview_key = key;
        scene.preview_turn = 0;
        bool battle_folders = true;
        const std::string name = preview_model_name(b, key, battle_folders);
        if (!name.empty()) {
            set_model_folder(battle_folders ? "vector/spacewar/" : "vector/talalmanyok/");
            set_texture_folder(battle_folders ? "textures/spacewar/" : "textures/talalmanyok/");
            if (ModelNode* m = load_model_by_name(name.c_str(), 0)) {
                add_model_sized(m, scene_layer, 0.03f, scene.preview_box);
                set_box_flags(scene.preview_box, 0x2000000);
                set_box_relative(scene.preview_box, 0);
                set_box_position(scene.preview_box, -545, 365, -1100);
                show_box(scene.preview_box);
            }
        }
    }
    if (!scene.preview_box.set()) return;
    scene.preview_turn += 0.05f;
    set_box_rotation(scene.preview_box, 1.57075f, scene.preview_turn, 0);
    set_box_transparency(scene.preview_box, 0);
}

// The world direction towards the viewer: along it the explosion flashes stand out of the hull.
Vec3 towards_viewer()
{
    Vector3 o, v[3];
    world_to_view(Vector3{0, 0, 0}, o);
    world_to_view(Vector3{1, 0, 0}, v[0]);
    world_to_view(Vector3{0, 1, 0}, v[1]);
    world_to_view(Vector3{0, 0, 1}, v[2]);
    // The view looks down -z: a step towards the eye raises the view depth.
    Vec3 d{v[0].z - o.z, v[1].z - o.z, v[2].z - o.z};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return l > 1e-6f ? Vec3{d.x / l, d.y / l, d.z / l} : Vec3{1, 0, 0};
}

// One step of a ship's model frame; a space base adds its turn about its axis to its spin.
void turn_entity_frame(const SpaceBattle& b, int i)
{
    const BattleEntity& e = b.entities[static_cast<size_t>(i)];
    if (!e.active || e.side == 0) return;
    Vec3 spin = e.spin;
    spin.y += scene.base_spin[static_cast<size_t>(i)];
    turn_ship_frame(e, spin, model_row_of(e).turn_rate != 0, scene.frames[static_cast<size_t>(i)]);
}

// The battle's step for its scene: explosion sequences, exhaust, debris and hit marks move
// with the battle's steps, not with the frames.
void scene_step(SpaceBattle& b, bool simulated)
{
    if (!battle_scene.attached || battle_scene.slot < 0 || &b != &space_battles[battle_scene.slot]) return;
    const Vec3 viewer = towards_viewer();
    for (int i = 0; i < entity_limit(b); ++i) {
        const int cue = play_explosion_step(b.entities[static_cast<size_t>(i)], scene.fx, scene.pools, viewer);
        if (cue >= 0) play_battle_cue(cue, 55);
    }
    for (int i = 0; i < std::min(entity_limit(b), static_cast<int>(scene.base_spin.size())); ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        if (e.active) scene.base_spin[static_cast<size_t>(i)] += space_base_turn_rate(e.model_row);
    }
    if (simulated) {
        // The frames follow the entities' motion, which a paused battle does not make.
        for (int i = 0; i < std::min(entity_limit(b), static_cast<int>(scene.frames.size())); ++i) turn_entity_frame(b, i);
        emit_engine_exhaust(b, scene.frames, scene.pools);
        update_debris_pieces(scene.fx);
    }
    for (int row = 0; row < SHOT_ROWS; ++row) emit_shot_trails(b, row, scene.pools);
    sync_shot_boxes(b, scene.shots);
    step_lightning_beams(b, scene.lightning);
    sync_craft_group_objects(b, scene.craft, camera_of(battle_scene.slot).scale, battle_scene.follow.ready());
    for (auto& pool : scene.pools.pool) update_particles(pool.data(), static_cast<int>(pool.size()));
    if (b.planet_side != -1) animate_hit_marks(scene.fx, b.step_count);
}

bool scene_shows(const SpaceBattle& b)
{
    return battle_scene.attached && battle_scene.slot >= 0 && &b == &space_battles[battle_scene.slot];
}

void scene_gun_hit(SpaceBattle& b, const Vec3& hit, const Vec3& shooter)
{
    if (!scene_shows(b)) return;
    spawn_hit_mark(scene.fx, b.step_count, hit, shooter);
}

void scene_impact_flash(SpaceBattle& b, int entity)
{
    if (!scene_shows(b) || entity < 0 || entity >= entity_limit(b)) return;
    emit_impact_flash(b.entities[static_cast<size_t>(entity)], scene.pools, towards_viewer());
}

void scene_flash(SpaceBattle& b, const Vec3& at, float size)
{
    if (scene_shows(b)) emit_flash(scene.pools, platform::crt_rand() % 3, size, at);
}

void scene_cue(SpaceBattle& b, int cue, int volume)
{
    if (scene_shows(b)) play_battle_cue(cue, volume);
}

bool scene_flight_under_way(const SpaceBattle& b)
{
    return scene_shows(b) && battle_scene.flight.ease > 0 && battle_scene.flight.ease < 1;
}

void scene_selection_changed(SpaceBattle& b)
{
    if (scene_shows(b)) recount_battle_selection(b);
}

// Every entity of the table gets the model of its row, from the frame it is created with.
void load_entity_objects(const SpaceBattle& b)
{
    const size_t n = static_cast<size_t>(std::max(0, entity_limit(b)));
    scene.entity_boxes.resize(n);
    scene.explosion_seen.assign(n, 0);
    scene.base_spin.assign(n, 0);
    scene.frames.assign(n, matrix33{});
    for (int i = 0; i < static_cast<int>(n); ++i) {
        // At once along its heading.
        scene.frames[static_cast<size_t>(i)] = entity_start_frame(b.entities[static_cast<size_t>(i)]);
        turn_entity_frame(b, i);
        load_entity_model(b, i);
        scene.explosion_seen[static_cast<size_t>(i)] = b.entities[static_cast<size_t>(i)].explosion_counter;
    }
}

void scene_entities_replaced(SpaceBattle& b)
{
    if (!scene_shows(b)) return;
    load_entity_objects(b);
    // The editor picks its objects itself; a placed side has every own ship picked.
    if (battle_editor_mode)
        recount_battle_selection(b);
    else
        select_all_own(b);
}

void scene_rebuild(SpaceBattle& b)
{
    if (!scene_shows(b)) return;
    const int slot = battle_scene.slot;
    detach_battle_scene(b);
    load_space_battle_assets(b, slot);
}

void sync_effect_boxes()
{
    for (int i = 0; i < DEBRIS_PIECES; ++i) {
        const DebrisPiece& d = scene.fx.debris[i];
        const BoxHandle& h = scene.debris_boxes[i];
        if (!h.set()) continue;
        if (d.age == 0) {
            hide_box(h);
            continue;
        }
        if (scene.debris_box_scale[i] != d.scale) {
            scene.debris_box_scale[i] = d.scale;
            set_box_scale(h, d.scale);
        }
        show_box(h);
        set_box_position(h, d.position.x, d.position.y, d.position.z);
        set_box_rotation(h, d.angles.x, d.angles.y, d.angles.z);
        set_box_transparency(h, debris_transparency(d.age));
    }
    for (int i = 0; i < HIT_MARKS; ++i) {
        const HitMark& m = scene.fx.marks[i];
        const BoxHandle& h = scene.mark_boxes[i];
        if (!h.set()) continue;
        if (m.active == 0) {
            hide_box(h);
            continue;
        }
        show_box(h);
        set_box_position(h, m.position.x, m.position.y, m.position.z);
        // The facing turn works on the box's current turn: from the load turn each time, or the
        // ring would tumble frame by frame.
        set_box_rotation(h, HIT_MARK_LOAD_TURN[0], HIT_MARK_LOAD_TURN[1], HIT_MARK_LOAD_TURN[2]);
        orient_box_to_direction(h, Vector3{m.facing.x, m.facing.y, m.facing.z}, 0);
        set_box_frame(h, m.frame);
        set_box_transparency(h, m.frame / HIT_MARK_LAST_FRAME);
    }
}

void sync_entity_boxes(const SpaceBattle& b)
{
    const int n = std::min(entity_limit(b), static_cast<int>(scene.entity_boxes.size()));
    for (int i = 0; i < n; ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        const BoxHandle& h = scene.entity_boxes[static_cast<size_t>(i)];
        if (!h.set()) continue;
        const bool exploding = e.explosion_counter > 0 && e.explosion_counter < 42 && !e.retreating;
        const bool hidden = e.cloaked && e.side != b.local_side;
        if ((!e.active && !exploding) || hidden) {
            hide_box(h);
            continue;
        }
        show_box(h);
        set_box_transparency(h, battle_editor_mode ? 0.5f : (e.cloaked ? 0.6f : 0.01f));
        set_box_position(h, e.position.x, e.position.y, e.position.z);
        if (e.side == 0)
            set_box_rotation(h, e.angles.x, e.angles.y + 3.1415f, e.angles.z);
        else if (i < static_cast<int>(scene.frames.size()))
            set_box_rotation_matrix(h, scene.frames[static_cast<size_t>(i)]);
    }
}

// The engine's screen centre in display pixels for the camera's centre in virtual ones.
float engine_centre_x(const BattleCamera& c) { return static_cast<float>(display_width - 1) * c.centre_x / 639; }

// The camera the battle is drawn from: the orbit camera itself during a flight, the followed
// craft once the eye rides it, else the gliding view. Picking reads what is drawn: the engine
// keeps this view until the next frame.
void set_render_camera(const SpaceBattle& b, const BattleCamera& c)
{
    Vec3 eye = battle_screen.view.view_eye, look = battle_screen.view.view_look;
    int group = -1;
    if (battle_scene.flight.flying) {
        eye = orbit_eye(c), look = render_target(c);
    } else if (battle_scene.follow.ready() >= 0 && craft_follow_goal(b, group, eye, look)) {
        // The eye rides the craft (already there).
    }
    camera_eye[0] = eye.x, camera_eye[1] = eye.y, camera_eye[2] = eye.z;
    camera_focus[0] = look.x, camera_focus[1] = look.y, camera_focus[2] = look.z;
    screen_center_x = engine_centre_x(c);
    screen_center_y = static_cast<float>(display_height - 1) * 250 / 479;
    const float dx = look.x - eye.x, dy = look.y - eye.y, dz = look.z - eye.z;
    near_distance = std::max(0.05f, std::sqrt(dx * dx + dy * dy + dz * dz) / 6);
}

// After the render the engine's camera globals hold the orbit camera again; its view matrix
// stays the drawn one.
void restore_engine_camera(const BattleCamera& c)
{
    const Vec3 target = render_target(c);
    camera_focus[0] = target.x, camera_focus[1] = target.y, camera_focus[2] = target.z;
    camera_eye[0] = 0, camera_eye[1] = 0, camera_eye[2] = render_distance(c);
    camera_angles[0] = c.yaw, camera_angles[1] = c.pitch, camera_angles[2] = 1.57075f;
}

float yaw_towards_local_side(const SpaceBattle& b)
{
    if (b.planet_side != -1) return 3.1415f;
    Vec3 sum;
    int n = 0;
    for (int i = 0; i < entity_limit(b); ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        if (!e.active || e.side != b.local_side) continue;
        sum.y += e.position.y, sum.z += e.position.z, ++n;
    }
    if (n == 0) return 0;
    float y = sum.y / static_cast<float>(n), z = -sum.z / static_cast<float>(n);
    const float l = std::sqrt(y * y + z * z);
    if (l < 1e-6f) return 0;
    y /= l, z /= l;
    return z < 0 ? std::asin(y) : 3.1415f - std::asin(y);
}

void begin_flight(SpaceBattle& b, float yaw, float pitch, float distance, Vec3 target, int duration)
{
    BattleFlight& f = battle_scene.flight;
    const BattleCamera& c = camera_of(battle_scene.slot);
    // Every flight at its own pace; the fly-in and fly-out of the options screen speed up after.
    f.speed = 1.0f;
    f.flying = 1;
    f.returning = f.may_toggle = f.ship_view = 0;
    f.tracked.clear();
    f.from_centre_x = c.centre_x;
    f.to_centre_x = 320;
    f.from_yaw = c.yaw - std::floor(c.yaw / 6.283f) * 6.283f;
    f.from_pitch = c.pitch;
    f.from_distance = std::max(FLIGHT_NEAREST * c.scale, c.distance);
    f.from_target = c.target;
    f.to_yaw = yaw;
    shorter_yaw(f.from_yaw, f.to_yaw);
    f.to_pitch = pitch;
    f.to_distance = std::max(FLIGHT_NEAREST * c.scale, distance);
    f.to_target = target;
    f.duration = duration;
    f.from_time = static_cast<int>(platform::tick_count());
    (void)b;
}

// ---- overlays ----

void corner_brackets(float x, float y, float a, float len, uint32_t colour)
{
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            const float cx = x + static_cast<float>(sx) * a, cy = y + static_cast<float>(sy) * a;
            draw_line(int(cx), int(cy), int(cx - static_cast<float>(sx) * len), int(cy), colour, 0);
            draw_line(int(cx), int(cy), int(cx), int(cy - static_cast<float>(sy) * len), colour, 0);
        }
}

// A gun's building damage against its kind's hit points.
float gun_damage_share(const SpaceBattle& b, const BattleGun& gun)
{
    const int p = b.planet;
    if (!planet_in_table(p) || !Buildings[p] || gun.building < 1 || gun.building > BuildingCount[p]) return 0;
    const SurfaceBuilding& e = Buildings[p][gun.building];
    if (e.eTipus < 1 || e.eTipus > BUILDING_KINDS || BuildingType[e.eTipus].bHitPoints <= 0) return 0;
    return static_cast<float>(e.eDamage) / static_cast<float>(BuildingType[e.eTipus].bHitPoints);
}

// A bar of u r each side of x, w r / 5 high, its top at the given height; the share from the
// left in red, the rest in the second colour.
void damage_bar(float x, float top, float r, const SelectionMarks& m, float share, uint32_t rest)
{
    const int w = std::max(1, static_cast<int>(2 * m.u * r)), h = std::max(1, static_cast<int>(m.w * r / 5));
    const int left = static_cast<int>(x - m.u * r);
    const int red = static_cast<int>(clampf(share, 0, 1) * static_cast<float>(w));
    if (red > 0) fill_rect_argb(left, int(top), red, h, argb(220, 255, 64, 64), 0, 0);
    if (w - red > 0) fill_rect_argb(left + red, int(top), w - red, h, rest, 0, 0);
}

// The marks of one object at (x, y) of radius r: its damage bars, the selection brackets
// that close in as it is picked and open as it is dropped, the target cross of what an own
// selected ship attacks.
void selection_marks_at(float x, float y, float r, const SelectionMarks& m, float hull, float shield, bool own)
{
    const float top = y - 1.2f * m.w * r - 1;
    damage_bar(x, top, r, m, hull, argb(220, 64, 255, 64));
    if (shield >= 0) damage_bar(x, top + m.w * r / 5 + 1, r, m, shield, argb(220, 64, 160, 255));
    if (m.brackets)
        corner_brackets(x, y, m.bracket_reach, m.bracket_stroke, own ? argb(255, 255, 255, 255) : argb(255, 255, 64, 64));
    if (m.target) {
        const float a = m.target_reach, len = a / 2;
        const uint32_t red = argb(255, 255, 0, 0);
        draw_line(int(x + a), int(y), int(x + a + len), int(y), red, 0);
        draw_line(int(x - a), int(y), int(x - a - len), int(y), red, 0);
        draw_line(int(x), int(y + a), int(x), int(y + a + len), red, 0);
        draw_line(int(x), int(y - a), int(x), int(y - a - len), red, 0);
    }
}

void draw_selection_overlay(const SpaceBattle& b)
{
    const SelectionTimers& t = scene.selection_timers;
    for (int i = 0; i < entity_limit(b) && size_t(i) < t.entities.size(); ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        if (!e.active) continue;
        if (!selection_marks(t.entities[size_t(i)], 0).shown) continue;
        float x, y;
        if (!battle_point_on_screen(e.position, x, y)) continue;
        Vector3 v;
        world_to_view(Vector3{e.position.x, e.position.y, e.position.z}, v);
        const float r = std::clamp(perspective_scale(entity_size(e), v.z) * 640 / static_cast<float>(display_width), 4.0f, 60.0f);
        const SelectionMarks m = selection_marks(t.entities[size_t(i)], r);
        const float hull = e.hit_points > 0 ? static_cast<float>(e.damage) / static_cast<float>(e.hit_points) : 0;
        const float shield =
            e.shield > 0 && e.shield_damage < e.shield ? static_cast<float>(e.shield_damage) / static_cast<float>(e.shield) : -1;
        selection_marks_at(x, y, r, m, hull, shield, e.side == b.local_side);
        if (e.selected && battle_editor_mode)
            draw_number(i, int(x + r - 5), int(y + r - 7), 3, 2, 3, 12);
        else if (e.selected && e.stack_count > 1)
            draw_number(e.stack_count, int(x + r - 5), int(y + r - 7), 3, 2, 3, 12);
        if (e.selected && e.jammed) {
            const std::string text = get_text(11, 1, 29);
            KiirStr(text.c_str(), int(x - r + 1), int(y + r + 2), 20, 2, 6, 12);
        }
    }
    for (size_t g = 0; g < b.guns.size() && g < t.guns.size(); ++g) {
        const BattleGun& gun = b.guns[g];
        if (!gun.live || gun.building == 0) continue;
        const SelectionMarks m = selection_marks(t.guns[g], 20);
        float x, y;
        if (!m.shown || !battle_point_on_screen(gun.position, x, y)) continue;
        selection_marks_at(x, y, 20, m, gun_damage_share(b, gun), -1, b.planet_side == b.local_side);
    }
}

// Brackets that close in on a planetary gun once it has given itself away by a hit; a circle
// while the mouse is on it.
void draw_gun_markers(const SpaceBattle& b)
{
    const uint32_t colour = b.planet_side == b.local_side ? argb(255, 255, 255, 255) : argb(255, 255, 0, 0);
    for (size_t g = 0; g < b.guns.size() && g < scene.gun_marker_ms.size(); ++g) {
        const BattleGun& gun = b.guns[g];
        const int m = scene.gun_marker_ms[g];
        float x, y;
        if (!gun.live || gun.building == 0 || m == 0 || !battle_point_on_screen(gun.position, x, y)) continue;
        const bool blink = battle_scene.mouse.hover_kind == 2 && battle_scene.mouse.hover_index == static_cast<int>(g);
        if (blink) {
            for (int k = 0; k < 10; ++k) {
                const float a0 = 6.2831853f * static_cast<float>(k) / 10, a1 = 6.2831853f * static_cast<float>(k + 1) / 10;
                draw_line(int(x + 12 * std::cos(a0)), int(y + 12 * std::sin(a0)), int(x + 12 * std::cos(a1)),
                          int(y + 12 * std::sin(a1)), colour, 0);
            }
            continue;
        }
        const float a = gun_marker_reach(m);
        if (a > 2000) continue; // still far off screen
        corner_brackets(x, y, a, 10, colour);
    }
}

// The battle a draw callback registered with `slot` draws, while it is the one shown.
const SpaceBattle* shown_battle(int slot)
{
    if (!battle_scene.attached || slot != battle_scene.slot || slot < 0 || slot >= BATTLE_SLOTS) return nullptr;
    const SpaceBattle& b = space_battles[slot];
    return b.active && b.scene_attached ? &b : nullptr;
}

// The outer planet shell's draw callback: the markers are drawn in the 3D pass, with the
// planet, under what lies in front of it.
void draw_gun_markers_of_slot(int slot)
{
    if (const SpaceBattle* b = shown_battle(slot)) draw_gun_markers(*b);
}

// The chain lightnings' beams, with the battle's camera of this frame.
void draw_beam_effects() { draw_lightning_beams(scene.lightning); }

void draw_radar(const SpaceBattle& b)
{
    const int x0 = RADAR_LEFT, y0 = RADAR_TOP, w = RADAR_WIDTH, h = RADAR_HEIGHT;
    fill_rect_argb(x0, y0, w, h, argb(140, 0, 20, 40), 0, 0);
    const uint32_t frame = argb(255, 40, 120, 200);
    draw_line(x0, y0, x0 + w, y0, frame, 0);
    draw_line(x0, y0 + h, x0 + w, y0 + h, frame, 0);
    draw_line(x0, y0, x0, y0 + h, frame, 0);
    draw_line(x0 + w, y0, x0 + w, y0 + h, frame, 0);
    const BattleCamera& c = camera_of(battle_scene.slot);
    const RadarMap map = radar_map(b, c.yaw_snap);
    const float e = flight_ease(clampf(static_cast<float>(battle_scene.radar_opening) / 100, 0, 1));

    // The camera's footprint on the battle plane; the fly-out keeps the last one before it.
    if (!battle_scene.flight.leaving) {
        // The radar is drawn after the star map's buttons, which put the engine's centre back in
        // the screen's middle; the footprint is the view's, whose centre moves aside in the ship view.
        const float centre = screen_center_x;
        screen_center_x = engine_centre_x(c);
        static const float corners[4][2] = {{640, 0}, {0, 480}, {640, 480}, {0, 0}};
        for (int k = 0; k < 4; ++k) {
            const Vec3 p = battle_plane_point(static_cast<int>(corners[k][0]), static_cast<int>(corners[k][1]));
            float rx, ry;
            radar_from_plane(map, p.y, p.z, (1 - e) * 6 + 1, rx, ry);
            battle_scene.footprint[k][0] = rx, battle_scene.footprint[k][1] = ry;
        }
        screen_center_x = centre;
    }
    // Top right, bottom left, bottom right, top left: the sides join them in turn round.
    static const int sides[4][2] = {{3, 0}, {0, 2}, {2, 1}, {1, 3}};
    const uint32_t outline = 0xFF000000u | palette_rgb(2);
    for (const auto& sd : sides) {
        float ax = battle_scene.footprint[sd[0]][0], ay = battle_scene.footprint[sd[0]][1];
        float bx = battle_scene.footprint[sd[1]][0], by = battle_scene.footprint[sd[1]][1];
        if (clip_segment(ax, ay, bx, by, static_cast<float>(x0 + 1), static_cast<float>(y0 + 1),
                         static_cast<float>(x0 + w - 1), static_cast<float>(y0 + h - 1)))
            draw_line(int(ax), int(ay), int(bx), int(by), outline, 0);
    }

    const float f = 9 * (1 - e) + 1;
    for (int i = 0; i < entity_limit(b); ++i) {
        const BattleEntity& en = b.entities[static_cast<size_t>(i)];
        if (!en.active) continue;
        const bool own = en.side == b.local_side;
        if (!own && en.cloaked) continue;
        float rx, ry;
        radar_from_plane(map, en.position.y, en.position.z, f, rx, ry);
        const int px = static_cast<int>(rx), py = static_cast<int>(ry);
        if (px <= x0 || px >= x0 + w || py <= y0 || py >= y0 + h) continue;
        fill_rect_argb(px - 1, py - 1, 2, 2, own ? argb(220, 0, 255, 0) : argb(220, 255, 0, 0), 0, 0);
    }
    // The view's centre.
    float tx, ty;
    radar_from_plane(map, c.target.y, c.target.z, 1, tx, ty);
    const int vx = static_cast<int>(tx), vy = static_cast<int>(ty);
    if (vx > x0 && vx < x0 + w && vy > y0 && vy < y0 + h) {
        draw_line(vx - 3, vy, vx + 3, vy, argb(255, 255, 255, 0), 0);
        draw_line(vx, vy - 3, vx, vy + 3, argb(255, 255, 255, 0), 0);
    }
}

// The effects box's draw callback: brackets, bars and beams in the 3D pass, so that the star
// map's panels and the top bar drawn after the battle stay on top of them.
void draw_battle_overlay(int slot)
{
    if (const SpaceBattle* b = shown_battle(slot)) {
        // Its counts and texts fade in and out with the flights, as the panels do.
        const int before = intensity_percent;
        intensity_percent = static_cast<int>(battle_hud_slide * 100);
        draw_selection_overlay(*b);
        draw_beam_effects();
        intensity_percent = before;
    }
}

// The radar's draw callback, in the screen's last container: over the control panel.
void draw_radar_of_slot(int slot)
{
    if (const SpaceBattle* b = shown_battle(slot)) draw_radar(*b);
}

void draw_status_lines(const SpaceBattle& b)
{
    int y = 30;
    // A side that ordered its retreat keeps its line for the rest of the battle, also once its
    // ships are gone and when only its craft flew off.
    const bool local_retreats = b.retreat_flags[0] != 0, other_retreats = b.retreat_flags[1] != 0;
    auto line = [&](int entry) {
        const std::string t = get_text(11, 1, entry);
        KiirStr(t.c_str(), 200, y, 70, 2, 6, 2);
        y += 10;
    };
    if (local_retreats) line(2);
    if (other_retreats) line(3);
    if (b.local_side >= 0 && b.local_side < BATTLE_SIDES && b.sides[b.local_side].computer_controlled) {
        // The auto-battle line comes and goes with the first button of the bar.
        const int before = intensity_percent;
        intensity_percent = 2 * weapon_group_bar.buttons[0].slide;
        line(4);
        intensity_percent = before;
    }
}

void draw_retreat_menu(SpaceBattle& b, int slot)
{
    BattleViewMouse& m = battle_scene.mouse;
    if (!m.retreat_menu_open) return;
    const std::string title = get_text(11, 1, 1);
    const int width = static_cast<int>(title.size()) + 2;
    const int x0 = 400, x1 = 400 + 6 * width;
    const int row = mouse_x > x0 && mouse_x < x1 ? (mouse_y > 393 && mouse_y < 407 ? 1 : (mouse_y > 407 && mouse_y < 421 ? 2 : 0)) : 0;
    if (mouse_left_down) {
        draw_panel_box(x0, 380, static_cast<float>(6 * width), 44, 0, 0, 0, 200, 40, 120, 200, 255, 0, 1, 1, 0, 0);
        KiirStr(title.c_str(), x0, 383, width, 2, 5, 2);
        const std::string a = get_text(3, 4, 2), c = get_text(3, 4, 3);
        KiirStr(a.c_str(), x0 + 3 * width, 395, width, 3, 7, row == 1 ? 2 : 1);
        KiirStr(c.c_str(), x0 + 3 * width, 409, width, 3, 7, row == 2 ? 2 : 1);
        return;
    }
    choose_retreat_menu_row(slot, row);
    m.retreat_menu_open = false;
    (void)b;
}

} // namespace

bool battle_waits_for_start(const SpaceBattle& b) { return !b.formation_mode && game_paused && !b.finished; }

void load_entity_model(const SpaceBattle& b, int i)
{
    if (!battle_scene.attached || battle_scene.slot < 0 || &b != &space_battles[battle_scene.slot]) return;
    if (i < 0 || i >= static_cast<int>(scene.entity_boxes.size())) return;
    // The slot may have been given another record or row: its old model goes.
    BoxHandle& box = scene.entity_boxes[static_cast<size_t>(i)];
    if (box.set()) remove_box(box);
    box = BoxHandle{};
    const BattleEntity& e = b.entities[static_cast<size_t>(i)];
    const BattleModelRow& row = model_row_of(e);
    // The layout editor shows every object as its block, at the size of a ship of its row.
    const bool inventions = e.model_row >= 8 && !battle_editor_mode;
    const std::string models = set_model_folder(inventions ? "vector/talalmanyok/" : "vector/spacewar/");
    const std::string textures = set_texture_folder(inventions ? "textures/talalmanyok/" : "textures/spacewar/");
    const std::string name = field_name(battle_editor_mode ? BattleModels[12 * 18 + 7].name : row.name);
    const float size = battle_editor_mode ? BattleModels[12 * 1 + std::clamp(e.model_row, 0, 11)].size : row.size;
    ModelNode* model = name.empty() ? nullptr : load_model_by_name(name.c_str(), 0);
    if (model) add_model_sized(model, scene.root, size, box);
    if (box.set()) {
        // A design of its own colour glows in it, red and blue exchanged as it always has.
        if (e.glow_colour != 0) {
            const uint32_t c = static_cast<uint32_t>(e.glow_colour);
            LightHandle light;
            add_point_light((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF), box, light);
        }
        // The graphics detail setting limits the model's detail.
        set_box_flags(box, 0x10000000);
    }
    set_model_folder(models.c_str());
    set_texture_folder(textures.c_str());
}

const BoxType* battle_entity_box(int i)
{
    if (i < 0 || i >= static_cast<int>(scene.entity_boxes.size())) return nullptr;
    return box_of(scene.entity_boxes[static_cast<size_t>(i)]);
}

bool battle_point_on_screen(const Vec3& p, float& x, float& y)
{
    Vector3 s;
    world_to_screen(Vector3{p.x, p.y, p.z}, s);
    if (s.z >= -0.01f) return false;
    x = s.x * 639 / static_cast<float>(std::max(1, display_width - 1));
    y = s.y * 479 / static_cast<float>(std::max(1, display_height - 1));
    return true;
}

int pick_battle_object(const SpaceBattle& b, int mx, int my, int& index)
{
    index = -1;
    float best = 1e9f;
    int kind = 0;
    for (int i = 0; i < entity_limit(b); ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        if (!e.active || (e.cloaked && e.side != b.local_side)) continue;
        float x, y;
        if (!battle_point_on_screen(e.position, x, y)) continue;
        Vector3 v;
        world_to_view(Vector3{e.position.x, e.position.y, e.position.z}, v);
        const float r = std::max(10.0f, perspective_scale(entity_size(e), v.z) * 640 / static_cast<float>(display_width));
        const float d = std::hypot(x - static_cast<float>(mx), y - static_cast<float>(my));
        if (d < r && d < best) best = d, index = i, kind = 1;
    }
    for (size_t g = 0; g < b.guns.size(); ++g) {
        const BattleGun& gun = b.guns[g];
        if (!gun.live || gun.building == 0) continue;
        float x, y;
        if (!battle_point_on_screen(gun.position, x, y)) continue;
        const float d = std::hypot(x - static_cast<float>(mx), y - static_cast<float>(my));
        if (d < 10 && d < best) best = d, index = static_cast<int>(g), kind = 2;
    }
    return kind;
}

Vec3 battle_plane_point(int x, int y)
{
    const float sp[2] = {static_cast<float>(x), static_cast<float>(y)};
    Vector3 out;
    // The grid's plane: what the mouse points at there is where the grid shows it.
    const int slot = battle_scene.slot >= 0 && battle_scene.slot < BATTLE_SLOTS ? battle_scene.slot : 0;
    screen_to_world_plane(sp, BATTLE_VIEW_UNIT * battle_screen.cameras[slot].scale, out);
    return {out.x, out.y, out.z};
}

BoxHandle battle_root_box() { return scene.root_box; }

void load_space_battle_assets(SpaceBattle& b, int slot)
{
    if (!b.active || b.scene_attached) return;
    b.scene_attached = 1;
    battle_scene.attached = true;
    model_detail_level = model_detail;
    battle_scene.slot = slot;
    battle_scene.radar_opening = 0;
    battle_scene.mouse = BattleViewMouse{};
    // The star map's galaxy stays behind the battle; without it the scene starts afresh.
    if (!star_map_scene_alive()) {
        purge_model_cache();
        reset_root_scene();
    }
    // A sun from above one side and a dim fill, so that hulls show their shape (a point light
    // would show its flare in the middle of the battle).
    add_directional_light(0xC0C0B0, Vector3{10, 10, -10}, scene_layer_handle, scene.lights[0]);
    add_directional_light(0x303850, Vector3{-10, -5, 10}, scene_layer_handle, scene.lights[1]);
    scene.root = create_container();
    add_model_sized(scene.root, battle_scene_parent(), 1, scene.root_box);
    set_box_flags(scene.root_box, 0x10000);
    set_model_folder("vector/spacewar/");
    set_texture_folder("textures/spacewar/");

    // The star field, far around the battle.
    scene.stars.clear();
    for (const BattleStar& s : make_battle_star_field()) {
        // A star whose random direction came out as zero would sit in the middle of the battle.
        if (std::fabs(s.position.x) + std::fabs(s.position.y) + std::fabs(s.position.z) < 1) continue;
        ParticlePoint p{};
        // A box's particles are in world units: far beyond the battle and every camera distance
        // (they stood two units around its centre).
        p.x = s.position.x * 20, p.y = s.position.y * 20, p.z = s.position.z * 20;
        p.colour = s.colour;
        p.base_size = p.size = s.size;
        scene.stars.push_back(p);
    }
    scene.star_list = ParticleList{scene.stars.data(), nullptr, nullptr, 0, static_cast<int32_t>(scene.stars.size()), 100.0f};
    add_empty_box(scene.root, scene.star_box);
    attach_box_particles(scene.star_box, &scene.star_list, 1);

    // The planet the battle is fought at.
    scene.planet_box = BoxHandle{};
    if (b.planet_side != -1 && b.planet >= 1 && b.planet <= HanyBolygo) {
        set_model_folder("vector/starmap/");
        set_texture_folder("textures/starmap/");
        const std::string name = battle_planet_model_name(Bolygok[b.planet].pFelszin);
        if (ModelNode* m = load_model_by_name(name.c_str(), 0)) {
            add_model_sized(m, scene.root, static_cast<float>(b.planet_radius) * 1.16f, scene.planet_box);
            set_box_rotation(scene.planet_box, 1.57075f, 1.57075f, 0);
            set_box_position(scene.planet_box, static_cast<float>(b.planet_pos[0]), static_cast<float>(b.planet_pos[1]),
                             static_cast<float>(b.planet_pos[2]));
        }
        set_model_folder("vector/spacewar/");
        set_texture_folder("textures/spacewar/");
        add_planet_shells(b, scene.root, scene.shell_boxes);
        if (scene.shell_boxes[1].set()) set_box_draw_callback(scene.shell_boxes[1], draw_gun_markers_of_slot, slot);
    }

    scene.entity_boxes.clear();
    load_entity_objects(b);

    // Effects: the particle pools, sprites of the engine glow.
    init_particle_pools(scene.pools);
    // The engine places a box's particles in world units, as the battle's own.
    scene.pools.scale = 1.0f;
    set_texture_folder("textures/spacewar/");
    for (int k = 0; k < PARTICLE_POOLS; ++k)
        scene.pool_lists[k] = ParticleList{scene.pools.pool[k].data(), load_particle_pool_texture(k), nullptr, 0,
                                           static_cast<int32_t>(scene.pools.pool[k].size()), 100.0f};
    // The grid and marker lines go with a box of their own, ahead of the bar's icons (which
    // test no depth): the icons then cover the lines.
    add_empty_box(scene.root, scene.lines_box);
    add_empty_box(scene.root, scene.effects_box);
    attach_box_particles(scene.effects_box, scene.pool_lists, PARTICLE_POOLS);
    set_box_draw_callback(scene.effects_box, draw_battle_overlay, slot);
    add_empty_box(battle_overlay_parent(), scene.radar_box);
    set_box_draw_callback(scene.radar_box, draw_radar_of_slot, slot);
    set_model_folder("vector/spacewar/");
    attach_craft_pools(b, scene.craft, scene.craft_boxes, scene.root, camera_of(slot).scale);
    load_shot_models(scene.shots, scene.root);
    // Debris and hit marks: placed once, hidden until thrown or struck.
    scene.fx = BattleEffects{};
    scene.gun_marker_ms.clear();
    scene.selection_timers = SelectionTimers{};
    scene.preview_box = BoxHandle{};
    scene.preview_key = -2;
    scene.gun_seen_revealed.clear();
    set_texture_folder("textures/spacewar/");
    for (int i = 0; i < DEBRIS_PIECES; ++i) {
        scene.debris_boxes[i] = BoxHandle{};
        scene.debris_box_scale[i] = 0;
        // Each piece keeps one of the three shapes, drawn from the effects generator.
        const int shape = platform::crt_rand() % 3;
        scene.fx.debris[i].model = shape;
        const std::string name = "darab" + std::to_string(shape + 1) + ".xvb";
        if (ModelNode* m = load_model_by_name(name.c_str(), 0)) {
            add_model_sized(m, scene.root, DEBRIS_LOAD_SIZE, scene.debris_boxes[i]);
            hide_box(scene.debris_boxes[i]);
        }
    }
    for (BoxHandle& h : scene.mark_boxes) {
        h = BoxHandle{};
        if (ModelNode* m = load_model_by_name("karika.xvb", 0)) {
            add_model_sized(m, scene.root, HIT_MARK_SIZE, h);
            // Unlit, added to what lies behind, leaving the depth alone: a glow on the armour.
            clear_box_flags(h, 0x1 | 0xC);
            set_box_rotation(h, HIT_MARK_LOAD_TURN[0], HIT_MARK_LOAD_TURN[1], HIT_MARK_LOAD_TURN[2]);
            hide_box(h);
        }
    }
    add_height_rings(scene.root, scene.height_rings);
    load_weapon_group_bar(b, scene.root);
    battle_scene_hooks.step = scene_step;
    battle_scene_hooks.gun_hit = scene_gun_hit;
    battle_scene_hooks.impact_flash = scene_impact_flash;
    battle_scene_hooks.flash = scene_flash;
    battle_scene_hooks.cue = scene_cue;
    battle_scene_hooks.selection_changed = scene_selection_changed;
    battle_scene_hooks.entities_replaced = scene_entities_replaced;
    battle_scene_hooks.rebuild = scene_rebuild;
    battle_scene_hooks.flight_under_way = scene_flight_under_way;
    set_model_folder("vector/");
    set_texture_folder("textures/");

    select_all_own(b);
    battle_screen.aggression.attach(b);
    battle_screen.fighter_aggression_setting =
        b.local_side >= 0 && b.local_side < BATTLE_SIDES ? b.sides[b.local_side].fighter_aggression : 50;

    // The fly-in: from the star map camera, the battle at galaxy scale, down to the overview.
    BattleCamera& c = camera_of(slot);
    attach_galaxy_backdrop(c, b.galaxy_pos);
    const float radius = fly_in_radius(b);
    const float yaw = yaw_towards_local_side(b);
    c.centre_x = 320;
    c.yaw_speed = c.pitch_speed = c.zoom_speed = 0;
    const float speed = battle_scene.flight.speed;
    battle_scene.flight = BattleFlight{};
    begin_flight(b, yaw, -0.8f, radius * c.scale, Vec3{}, 80);
    battle_scene.flight.speed = speed;
    battle_scene.flight.arriving = 1;
    battle_scene.flight.overview_pending = 1;
    battle_screen.view.camera_snap = 1;
    lock_all_screens();
    c.yaw_snap = snap_yaw(yaw);
    battle_screen.panel_countdown = 0;
}

void detach_battle_scene(SpaceBattle& b)
{
    if (!b.scene_attached) return;
    release_shot_sounds(scene.shot_sounds);
    const bool galaxy = battle_backdrop.galaxy;
    release_galaxy_backdrop(camera_of(battle_scene.slot));
    b.scene_attached = 0;
    battle_scene.attached = false;
    battle_scene.flight = BattleFlight{};
    battle_scene.mouse = BattleViewMouse{};
    for (BoxHandle& h : scene.entity_boxes) h = BoxHandle{};
    scene.entity_boxes.clear();
    scene.frames.clear();
    for (BoxHandle& h : scene.debris_boxes) h = BoxHandle{};
    for (BoxHandle& h : scene.mark_boxes) h = BoxHandle{};
    release_shot_boxes(scene.shots);
    release_lightning_beams(scene.lightning);
    if (scene.preview_box.set()) remove_box(scene.preview_box);
    scene.preview_key = -2;
    scene.fx = BattleEffects{};
    scene.planet_box = scene.star_box = scene.effects_box = scene.lines_box = BoxHandle{};
    for (BoxHandle& h : scene.craft_boxes) h = BoxHandle{};
    for (BoxHandle& h : scene.shell_boxes) h = BoxHandle{};
    for (BoxHandle& h : scene.height_rings) h = BoxHandle{};
    release_weapon_group_bar();
    set_global_line_list(nullptr, 0);
    // The battle leaves the star map's scene as it found it; a scene of its own goes.
    if (scene.root_box.set()) remove_box(scene.root_box);
    if (scene.radar_box.set()) remove_box(scene.radar_box);
    for (LightHandle& l : scene.lights) {
        if (l.xvbp) remove_light(l);
        l = LightHandle{};
    }
    scene.root = nullptr;
    if (!galaxy) reset_root_scene();
}

bool craft_follow_goal(const SpaceBattle& b, int& group, Vec3& eye, Vec3& look)
{
    for (size_t g = 0; g < b.craft_groups.size(); ++g) {
        const BattleCraftGroup& cg = b.craft_groups[g];
        if (!cg.active) continue;
        group = static_cast<int>(g);
        eye = cg.position;
        Vec3 d = cg.velocity;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-8f) d = cg.direction;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-8f) d = {0, 1, 0};
        look = {eye.x + 10 * d.x, eye.y + 10 * d.y, eye.z + 10 * d.z};
        return true;
    }
    return false;
}

void begin_overview_flight(SpaceBattle& b, float pitch)
{
    begin_flight(b, 0, pitch, 200 * camera_of(battle_scene.slot).scale, Vec3{}, 40);
}

bool tracking_ships(const BattleFlight& f) { return f.ship_view && !f.tracked.empty() && !f.returning; }

void toggle_ship_view(SpaceBattle& b)
{
    BattleFlight& f = battle_scene.flight;
    if (!f.may_toggle || ship_view_panel_sliding_out()) return;
    if (f.flying) {
        // The ship view runs: back to where it began.
        f.duration = 20;
        begin_camera_return(b);
        battle_scene.ship_view = 0;
        return;
    }
    std::vector<int> tracked;
    for (int i = 0; i < entity_limit(b); ++i)
        if (b.entities[static_cast<size_t>(i)].active && b.entities[static_cast<size_t>(i)].selected) tracked.push_back(i);
    if (tracked.empty()) return;
    Vec3 centre;
    float distance = 40;
    compute_tracked_view(b, tracked, centre, distance);
    const BattleCamera& c = camera_of(battle_scene.slot);
    begin_flight(b, c.yaw, -0.8f, distance, centre, 20);
    f.to_yaw = f.from_yaw;
    f.to_centre_x = 160;
    f.ship_view = 1;
    f.tracked = std::move(tracked);
    battle_scene.ship_view = 1;
}

void begin_camera_return(SpaceBattle& b)
{
    BattleFlight& f = battle_scene.flight;
    const BattleCamera& c = camera_of(battle_scene.slot);
    f.to_yaw = f.from_yaw, f.to_pitch = f.from_pitch, f.to_distance = f.from_distance;
    f.to_centre_x = f.from_centre_x, f.to_target = f.from_target;
    f.from_yaw = c.yaw - std::floor(c.yaw / 6.283f) * 6.283f;
    f.from_pitch = c.pitch;
    f.from_distance = std::max(FLIGHT_NEAREST, c.distance);
    f.from_centre_x = c.centre_x;
    f.from_target = c.target;
    shorter_yaw(f.from_yaw, f.to_yaw);
    f.from_time = static_cast<int>(platform::tick_count());
    f.flying = 1;
    f.returning = 1;
    f.may_toggle = 0;
    (void)b;
}

void begin_leave_flight(SpaceBattle& b, int next_screen)
{
    BattleCamera& c = camera_of(battle_scene.slot);
    b.leaving = 1;
    battle_scene.ship_view = 0;
    slide_ship_view_panel_out();
    // Back to galaxy scale (unless the fly-in has not got there yet) and to the star map camera.
    if (c.scale == 1) rescale_battle_scene(c, GALAXY_SCENE_SCALE);
    const SavedMapCamera& to = battle_backdrop.saved_map_camera;
    begin_flight(b, to.yaw, to.pitch, to.distance, to.target, 80);
    battle_scene.flight.leaving = 1;
    battle_scene.flight.arriving = 0;
    battle_scene.flight.speed = next_screen == SCREEN_OPTIONS ? 5.0f : 1.0f;
}

void step_camera_flight(SpaceBattle& b)
{
    BattleFlight& f = battle_scene.flight;
    if (!f.flying) return;
    BattleCamera& c = camera_of(battle_scene.slot);
    const int now = static_cast<int>(platform::tick_count());
    const float a = static_cast<float>(now - f.from_time) / static_cast<float>(f.duration) * f.speed / 50;
    // The ship view follows its ships as they move.
    bool none_left = false;
    if (tracking_ships(f)) {
        Vec3 centre;
        float distance = 40;
        none_left = compute_tracked_view(b, f.tracked, centre, distance);
        f.to_target = centre;
        f.to_distance = distance;
    }
    const float e = flight_ease(a);
    f.ease = e;
    if (f.ship_view && !f.returning)
        c.yaw = f.from_yaw + ease_in_then_linear(a / 2);
    else
        c.yaw = f.from_yaw + (f.to_yaw - f.from_yaw) * e;
    c.pitch = f.from_pitch + (f.to_pitch - f.from_pitch) * e;
    c.centre_x = f.from_centre_x + (f.to_centre_x - f.from_centre_x) * e;
    const float nearest = FLIGHT_NEAREST * c.scale;
    const float from_d = std::max(nearest, f.from_distance), to_d = std::max(nearest, f.to_distance);
    c.distance = flight_distance(from_d, to_d, e, nearest);
    // The target keeps pace with the distance while that changes much; else with the time.
    const float m = std::fabs(std::log(from_d / to_d)) > 0.1f ? 1 - (to_d - c.distance) / (to_d - from_d) : e;
    c.target = {f.from_target.x + (f.to_target.x - f.from_target.x) * m,
                f.from_target.y + (f.to_target.y - f.from_target.y) * m,
                f.from_target.z + (f.to_target.z - f.from_target.z) * m};
    c.pan_goal = c.target;
    c.flying = 1;
    if (f.arriving || f.leaving) fade_star_map_for_flight(f.arriving ? e : 1 - e);
    if (e >= 1) {
        f.may_toggle = 1;
        if (f.returning || !f.ship_view) {
            f.flying = 0;
            c.flying = 0;
            f.returning = f.ship_view = 0;
            f.tracked.clear();
        }
        // The speed is the player's again, and the options screen opens again once he sees the battle.
        unlock_options_after_flight();
        if (f.arriving) {
            f.arriving = 0;
            rescale_battle_scene(c, BATTLE_SCENE_RESCALE);
            fade_star_map_for_flight(1);
        }
        if (f.leaving) fade_star_map_for_flight(0);
        if (f.leaving) requested_screen = battle_exit_screen == 0 ? SCREEN_STARMAP : battle_exit_screen;
    }
    if (none_left) toggle_ship_view(b);
}

namespace {

// Virtual screen y of a world point, with its view depth.
float screen_y_of(const Vector3& p, float& depth)
{
    Vector3 s;
    world_to_screen(p, s);
    depth = s.z;
    return s.y * 479 / static_cast<float>(std::max(1, display_height - 1));
}

} // namespace

namespace {

// The picks of the box from the left press to the mouse: every own ship inside it that is not
// flying off (and the guns, when they are ours), added with Shift to the own objects picked
// before the box began; a foreign pick goes. A ship newly in the box answers.
void apply_selection_box(SpaceBattle& b, const BattleViewMouse& m)
{
    const bool own_guns = b.planet_side == b.local_side;
    const std::vector<uint8_t> before = [&] {
        std::vector<uint8_t> v(b.entities.size());
        for (size_t i = 0; i < v.size(); ++i) v[i] = b.entities[i].selected;
        return v;
    }();
    for (size_t i = 0; i < b.entities.size(); ++i)
        b.entities[i].selected = shift_down && b.entities[i].side == b.local_side && i < m.box_saved_entities.size() &&
                                 m.box_saved_entities[i];
    for (size_t g = 0; g < b.guns.size(); ++g)
        b.guns[g].selected = shift_down && own_guns && g < m.box_saved_guns.size() && m.box_saved_guns[g];
    const float x0 = static_cast<float>(std::min(m.left_x, mouse_x)), x1 = static_cast<float>(std::max(m.left_x, mouse_x));
    const float y0 = static_cast<float>(std::min(m.left_y, mouse_y)), y1 = static_cast<float>(std::max(m.left_y, mouse_y));
    const auto inside = [&](const Vec3& p) {
        float x, y;
        return battle_point_on_screen(p, x, y) && x > x0 && x < x1 && y > y0 && y < y1;
    };
    for (int i = 0; i < entity_limit(b); ++i) {
        BattleEntity& e = b.entities[static_cast<size_t>(i)];
        if (!e.active || e.retreating || e.side != b.local_side || e.selected || !inside(e.position)) continue;
        e.selected = 1;
        if (!before[static_cast<size_t>(i)]) answer_selection(b, i);
    }
    if (own_guns)
        for (BattleGun& g : b.guns)
            if (g.live && g.building != 0 && !g.selected && inside(g.position)) g.selected = 1;
    recount_battle_selection(b);
}

} // namespace

// Once the right button has dragged up or down over nothing, with an own ship picked that can
// move, and until it is let go: the point of the vertical guide line above the pressed point
// that shows at the mouse's height on the screen, snapped to its cell.
bool height_drag_target(const SpaceBattle& b, Vec3& target, Vec3& foot)
{
    BattleViewMouse& m = battle_scene.mouse;
    if (!m.height_drag) {
        if (!dragged_past(m.right_y, mouse_y) || m.hover_kind != 0 || m.cursor == CURSOR_FIRE_GROUP) return false;
        bool movable = false;
        for (int i = 0; i < entity_limit(b) && !movable; ++i) {
            const BattleEntity& e = b.entities[static_cast<size_t>(i)];
            movable = e.active && e.selected && e.side == b.local_side && model_row_of(e).max_speed > 0.01f;
        }
        if (!movable) return false;
        m.height_drag = true;
    }
    const Vec3 base = battle_plane_point(m.right_x, m.right_y);
    foot = base;
    const float cells = static_cast<float>(b.cells[2]), sz = b.cell_size[2];
    float h1 = -(cells / 2 - 1 + 0.2f) * sz, h2 = (cells / 2 + 1) * sz;
    // An end behind the eye would project mirrored: cut the line just in front of it.
    Vector3 v1, v2;
    world_to_view(Vector3{h1, base.y, base.z}, v1);
    world_to_view(Vector3{h2, base.y, base.z}, v2);
    constexpr float NEAR_Z = -1;
    if (v1.z > NEAR_Z && v2.z > NEAR_Z) return false;
    if (v1.z > NEAR_Z) h1 += (h2 - h1) * (v1.z - NEAR_Z) / (v1.z - v2.z);
    if (v2.z > NEAR_Z) h2 += (h1 - h2) * (v2.z - NEAR_Z) / (v2.z - v1.z);
    float z1, z2;
    const float y1 = screen_y_of(Vector3{h1, base.y, base.z}, z1);
    const float y2 = screen_y_of(Vector3{h2, base.y, base.z}, z2);
    if (std::fabs(y1 - y2) < 1e-3f) return false;
    // Past the line's ends the snap lands on the lowest or highest cell anyway.
    const float t = std::clamp((y1 - static_cast<float>(mouse_y)) / (y1 - y2), 0.0f, 1.0f);
    const float u = std::fabs(z2 - z1) < 1e-4f ? t : depth_interpolate(z1, z2, t);
    target = snap_height_target(b, Vec3{h1 + (h2 - h1) * u, base.y, base.z});
    return true;
}

void handle_battle_view_mouse(SpaceBattle& b, int slot)
{
    BattleViewMouse& m = battle_scene.mouse;
    // The layout editor always has an object to work on: the first, while none is picked.
    if (battle_editor_mode && battle_selection.selection_count == 0)
        for (int i = 0; i < entity_limit(b); ++i)
            if (b.entities[static_cast<size_t>(i)].active) {
                toggle_entity_selection(b, i);
                break;
            }
    const bool over_view = hovered_zone == 76 || clicked_zone == 76;
    m.hover_kind = over_view ? pick_battle_object(b, mouse_x, mouse_y, m.hover_index) : 0;
    if (m.hover_kind == 0) m.hover_index = -1;
    // The editor's objects are its own.
    const bool hover_foreign = !battle_editor_mode &&
        ((m.hover_kind == 1 && b.entities[static_cast<size_t>(m.hover_index)].side != b.local_side) ||
        (m.hover_kind == 2 && b.planet_side != b.local_side));
    // A picked ship of the local side's enemies is no one to attack with.
    bool enemy_picked = false;
    for (int i = 0; i < entity_limit(b); ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        enemy_picked |= e.active && e.selected && e.side >= 0 && e.side < BATTLE_SIDES && b.local_side >= 0 &&
                        b.local_side < BATTLE_SIDES && b.relation[b.local_side][e.side] == 1;
    }
    if (m.fire_group >= 0)
        m.cursor = CURSOR_FIRE_GROUP;
    else if (m.hover_kind == 0)
        m.cursor = CURSOR_NONE;
    else if (hover_foreign && battle_selection.selection_count > 0 && !enemy_picked)
        m.cursor = CURSOR_ATTACK;
    else
        m.cursor = CURSOR_SELECT;
    const bool flying = battle_scene.flight.flying != 0;
    const auto end_fire_mode = [&m] {
        m.fire_group = -1;
        m.cursor = CURSOR_NONE;
    };

    // Both buttons held: turn and tilt the camera by the mouse.
    if (m.left_down && m.right_down) m.rotating = true;
    if (m.rotating && !flying) {
        BattleCamera& c = camera_of(slot);
        c.yaw -= static_cast<float>(mouse_x - m.last_x) / 100;
        c.pitch = clamp_pitch(c.pitch - static_cast<float>(mouse_y - m.last_y) / 200);
    }
    // A left drag draws the box, which picks as it goes; a right press puts the picks from before
    // it back.
    if (!m.boxing && m.left_down && !m.right_down && !m.rotating && !flying &&
        (dragged_past(m.left_x, mouse_x) || dragged_past(m.left_y, mouse_y))) {
        m.boxing = true;
        m.box_saved_entities.assign(b.entities.size(), 0);
        m.box_saved_guns.assign(b.guns.size(), 0);
        for (size_t i = 0; i < b.entities.size(); ++i) m.box_saved_entities[i] = b.entities[i].selected;
        for (size_t g = 0; g < b.guns.size(); ++g) m.box_saved_guns[g] = b.guns[g].selected;
    }
    if (m.boxing && m.rotating) {
        for (size_t i = 0; i < b.entities.size(); ++i)
            b.entities[i].selected = i < m.box_saved_entities.size() && m.box_saved_entities[i];
        for (size_t g = 0; g < b.guns.size(); ++g) b.guns[g].selected = g < m.box_saved_guns.size() && m.box_saved_guns[g];
        recount_battle_selection(b);
        m.boxing = false;
    }
    if (m.boxing) apply_selection_box(b, m);
    if (m.left_down && !mouse_left_down) {
        m.left_down = false;
        if (!flying && !m.right_down && !m.rotating) {
            const bool boxed = m.boxing;
            // A click picks (with its click) and a box's end leaves the weapon group's fire mode.
            if (boxed ? m.cursor == CURSOR_FIRE_GROUP : !b.finished && !b.leaving) end_fire_mode();
            if (!boxed && !b.finished && !b.leaving) play_cue(0);
            if (boxed) {
                // The box's picks were made as it was drawn.
            } else if (b.finished || b.leaving) {
                // The battle ends: nothing is picked any more.
            } else if (m.hover_kind == 1) {
                // A ship on its way out is no one to pick: the click leaves the selection as it is.
                if (!b.entities[static_cast<size_t>(m.hover_index)].retreating) {
                    if (!shift_down) clear_battle_selection(b);
                    toggle_entity_selection(b, m.hover_index);
                    answer_selection(b, m.hover_index);
                }
            } else if (m.hover_kind == 2) {
                if (!shift_down) clear_battle_selection(b);
                toggle_gun_selection(b, m.hover_index);
            } else if (!shift_down) {
                clear_battle_selection(b);
            }
        }
    }
    if (m.right_down && !mouse_right_down && m.rotating) m.right_down = false;
    if (m.right_down && !mouse_right_down) {
        m.right_down = false;
        ViewOrder o;
        o.cursor = m.cursor;
        o.hover_index = m.hover_index;
        o.hover_kind = m.hover_kind;
        o.fire_group = m.fire_group;
        o.flying = flying;
        o.ctrl = ctrl_down != 0;
        o.shift = shift_down != 0;
        Vec3 foot;
        if (height_drag_target(b, o.drag_target, foot)) {
            o.height_drag = true;
        } else {
            const Vec3 p = battle_plane_point(mouse_x, mouse_y);
            o.plane_y = p.y, o.plane_z = p.z;
            o.mouse_over_battle = p.y >= b.bounds[0] && p.y <= b.bounds[1] && p.z >= b.bounds[2] && p.z <= b.bounds[3];
        }
        if (issue_orders_to_selected_ships(b, slot, o)) {
            m.fire_group = -1;
            m.cursor = CURSOR_NONE;
        }
    }
    if (!m.left_down) m.boxing = false;
    if (!m.left_down && !m.right_down) m.rotating = false;
    if (!m.right_down || m.rotating) m.height_drag = false;
    m.last_x = mouse_x, m.last_y = mouse_y;
}

void draw_space_battles()
{
    const int slot = battle_scene.slot;
    if (!battle_scene.attached || slot < 0 || slot >= BATTLE_SLOTS) return;
    SpaceBattle& b = space_battles[slot];
    if (!b.active || !b.scene_attached) return;
    BattleCamera& c = camera_of(slot);
    battle_scene.now_ms = static_cast<int>(platform::tick_count());
    battle_scene.frame_ms = battle_scene.now_ms - battle_scene.last_ms;
    battle_scene.last_ms = battle_scene.now_ms;

    update_preview_model(b);
    step_camera_flight(b);
    update_battle_backdrop(c);
    twinkle_battle_stars(scene.stars, battle_scene.now_ms, battle_backdrop.visibility);
    sync_entity_boxes(b);
    emit_new_explosions(b);
    sync_effect_boxes();
    scene.lines.clear();
    draw_battle_grid(b, scene.lines);
    update_entity_markers(b, scene.lines);
    add_route_lines(b, scene.lines);
    Vec3 drag_target, drag_foot;
    const bool height_drag =
        battle_scene.mouse.right_down && !battle_scene.mouse.rotating && height_drag_target(b, drag_target, drag_foot);
    update_height_marker(b, scene.height_rings, height_drag, drag_foot, drag_target, scene.lines);
    // The tooltip's box and the top bar's frames, queued for the render below.
    draw_status_line();
    attach_box_lines(scene.lines_box, scene.lines.data(), static_cast<int>(scene.lines.size()));
    update_weapon_group_bar(b, c.centre_x);

    update_gun_markers(b, scene.gun_marker_ms, scene.gun_seen_revealed, battle_scene.frame_ms);
    update_selection_timers(b, scene.selection_timers, battle_scene.frame_ms);
    // The first frame of a shown battle: the view starts where the camera is.
    if (battle_scene.flight.overview_pending) {
        battle_scene.flight.overview_pending = 0;
        update_battle_frame(b, slot);
    }
    set_render_camera(b, c);
    clip_rect = ClipRect{0, display_width - 1, 0, display_height - 1};
    render_3d_scene(0, nullptr, nullptr, nullptr, 1);
    restore_engine_camera(c);
    update_shot_sounds(b, scene.shot_sounds, battle_cue_table(), b.scene_attached != 0);

    if (!screen_entering && !screen_change_pending) handle_battle_view_mouse(b, slot);
    // The box being dragged.
    const BattleViewMouse& m = battle_scene.mouse;
    if (m.left_down && !m.right_down && !m.rotating && (dragged_past(m.left_x, mouse_x) || dragged_past(m.left_y, mouse_y))) {
        const uint32_t w = argb(255, 120, 255, 120);
        draw_line(m.left_x, m.left_y, mouse_x, m.left_y, w, 0);
        draw_line(m.left_x, mouse_y, mouse_x, mouse_y, w, 0);
        draw_line(m.left_x, m.left_y, m.left_x, mouse_y, w, 0);
        draw_line(mouse_x, m.left_y, mouse_x, mouse_y, w, 0);
    }
    static const int cursor_pictures[5] = {1, 1, 5, 7, 6};
    if (m.cursor >= 0 && m.cursor <= 4 && m.cursor != 1) cursor_frame = cursor_pictures[m.cursor];

    draw_status_lines(b);
    draw_ship_view_frame();
    draw_retreat_menu(b, slot);
}
