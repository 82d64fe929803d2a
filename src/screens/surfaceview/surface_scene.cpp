// The colony view's set-up: sky, base plate, terrain with its trees, water and lava, the
// buildings and the roads between them, the sun and the weather, and the boxes the colony
// screen hangs its 2D layers on. Only this machine's picture is built; the game is read, never
// written.
#include "base/switches.h"
#include "surfaceview/surface_view.h"
#include "surfaceview/surface_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/sound.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "colony/colony_view.h"
#include "engine3d/models.h"
#include "engine3d/raycast.h"
#include "engine3d/rotate.h"
#include "engine3d/screen_layers.h"
#include "engine3d/texcache.h"
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"
#include "platform/clock.h"
#include "platform/crt_random.h"
#include "base/options.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "shell/topbar.h"
#include "surface/building_view.h"
#include "surface/terrain.h"
#include "surface/surface_particles.h"

// Builds the 3D picture of a planet's surface and decides whether its ground may be drawn before
// the sky. init_colony_view runs the steps in a fixed order: roots and lights, sky, plate,
// terrain, cell grid, buildings, roads, then the screen's layers. surface_scene keeps the handles
// one step leaves for the next, and view_grid carries the taken cells from terrain to buildings to
// roads. Vertex measurements share one global list, filled by collect_box_vertices and emptied by
// release_collected, so only one box's vertices can be held at a time.
SurfaceViewState surface_view;
SurfaceScene surface_scene;
// The ground's horizontal borders in world units; place_terrain sets them again and scales the
// terrain model to fit.
float TEREPMINX = -4096, TEREPMAXX = 4096, TEREPMINY = -4096, TEREPMAXY = 4096, TEREPXSIZE = 8192, TEREPYSIZE = 8192;
// One byte per cell at y * 200 + x. Terrain blocks put in 1, buildings add their footprints,
// values from 32 up count as road, and 8 is a passing mark that its users must take off again.
uint8_t view_grid[200 * 200];

namespace {

constexpr float QUARTER_TURN = 1.57075f;
// Puts one level into all three colour bytes, so grey(50) is 0x323232; v must stay within 0 to
// 255.
constexpr uint32_t grey(int v) { return uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v); }

bool shadow_map_on() { return surface_shadows && shadows_enabled; }

// Every box of the model whose name holds the text (without regard to case), through the
// model's container and its sub-containers.
template <class F>
void for_named_sub_boxes(const BoxHandle& box, const char* text, F visit)
{
    BoxType* b = box_of(box);
    if (!b || !b->model) return;
    for (ModelNode* node = b->model; node; node = get_next_model_node(node)) {
        // Only nodes with obj 0 are containers; the cast below would be wrong for the others.
        if (node->obj != 0) continue;
        auto* c = static_cast<XVBStruct*>(node);
        // The search resumes behind each hit and ends on a negative index, so a container may hold
        // several matches.
        for (int i = find_box_by_name_from(text, c, 0); i >= 0; i = find_box_by_name_from(text, c, i + 1))
            visit(BoxHandle{c, i});
    }
}

// The shadow rule of the ground and the trees.
void shadow_flags(const BoxHandle& h)
{
    if (surface_shadows && shadows_enabled && debug_switches.obstacle_shadows) {
        // The flags change only with all three switches on; otherwise the box keeps what it had.
        clear_box_flags(h, 0x800000);
        set_box_flags(h, 0x400000);
    }
}

void setup_sky(const TerrainBackground* background)
{
    SurfaceScene& s = surface_scene;
    ModelNode* sky = background ? load_model_by_name(background->model_name.c_str(), 0) : nullptr;
    add_model_sized(sky, s.root, 11.0f, s.sky_box);
    // The probe box goes in right after the sky, before the plate. set_up_hidden_layers checks
    // this run of slots and gives up the ground-first order if it is broken.
    add_empty_box(s.root, s.sun_probe_box);
    set_box_draw_callback(s.sun_probe_box, draw_sun_probe, 0);
    if (!s.sky_box.set() || !box_of(s.sky_box)) return;
    scale_box_rows(s.sky_box, 1, 1, 1.1f);
    set_box_rotation(s.sky_box, 0, QUARTER_TURN, 0);
    // SKY_CENTRE repeats this position for the ground-first test, so the two must change together.
    set_box_position(s.sky_box, -3000, 0, 0);
    set_box_flags(s.sky_box, 0x20);
    clear_box_flags(s.sky_box, 0x100 | 1);
}

void setup_base_plate()
{
    SurfaceScene& s = surface_scene;
    add_model_sized(load_model_by_name("fogalap.xvb", 0), s.root, 12.1f, s.plate_box);
    if (!box_of(s.plate_box)) return;
    clear_box_flags(s.plate_box, 1 | 0x100);
    set_box_rotation(s.plate_box, 0, QUARTER_TURN, 0);
    set_box_position(s.plate_box, 1600, 0, 0);
    // Fog is limited per vertex, so the plate's whole vertex list is collected and each entry set
    // to 0.
    collect_box_vertices(s.plate_box);
    for (int i = 0; i < collected_vertex_count; ++i)
        set_vertex_fog_limit(collected_vertices[i].mesh, collected_vertices[i].index, 0);
    release_collected();
    set_box_flags(s.plate_box, 0x2000);
}

// The sky's texture and its "v" twin, the water's overlay.
void take_sky_textures()
{
    SurfaceScene& s = surface_scene;
    s.sky_texture = nullptr;
    s.water_overlay = nullptr;
    BoxHandle sub;
    // Without a sky both textures stay null, which the users of the sky texture and the water
    // overlay check for.
    if (!get_sub_handle(s.sky_box, sub, 0)) return;
    s.sky_texture = GetTexture(sub);
    add_point_light(grey(50), s.sky_box, s.sky_light);
    XVMStruct material{};
    XVMStruct* m = nullptr;
    get_model_material_pointer(sub, m);
    if (!m) return;
    std::memcpy(&material, m, sizeof material);
    // The material's name field is 16 bytes and may fill them all; the 17th byte here keeps the
    // copy terminated.
    char name[17] = {};
    std::memcpy(name, material.texture_name, 16);
    if (name[0] == 0) return;
    // The twin differs in its first letter only: a sky texture abc.bmp leads to vbc.bmp.
    name[0] = 'v';
    s.water_overlay = load_texture(name, 0, 0);
}

// Runs once per matching water box and treats its first two sub-boxes. They are stored in the
// scene by position, so with several matches the last one stays.
void setup_water(const BoxHandle& water, int surface_kind)
{
    SurfaceScene& s = surface_scene;
    BoxType* w = box_of(water);
    if (!w || !w->model || w->model->obj != 0) return;
    const bool calm = surface_kind == 1 || surface_kind == 5;
    float f = 1;
    if (!calm) {
        // Flattening the parent to 0.5 would also move its sub-boxes, so their offsets are
        // stretched by the ratio lost. A scale of 1 gives f = 2: an offset of 3 becomes 6, and 6 *
        // 0.5 is again 3.
        f = w->base.m[2][2] / 0.5f;
        w->base.m[2][2] = 0.5f;
        w->combined.m[2][2] = 0.5f;
    }
    for (int k = 0; k < 2; ++k) {
        BoxHandle sub;
        if (!get_sub_handle(water, sub, k) || !box_of(sub)) continue;
        BoxType& b = *box_of(sub);
        if (calm) {
            if (s.water_overlay) set_box_model_texture2(sub, s.water_overlay);
            set_box_flags(sub, 0xC000);
            set_box_transparency(sub, 0.28f);
            set_box_flags(sub, 8);
            clear_box_flags(sub, 0x2000);
            b.base.m[2][2] = b.combined.m[2][2] = 0.1f;
        } else {
            set_box_transparency(sub, 0.4f);
            b.base.m[2][2] = b.combined.m[2][2] = 0.2f;
            b.position[2] *= f;
        }
        s.water_box[k] = sub;
        get_model_mesh(sub, s.water_vertices[k], s.water_vertex_count[k]);
        // The matrices were written directly, so the model has to be told of the change.
        mark_model_changed(b.model);
    }
}

void setup_terrain(const TerrainMap* map, int surface_kind)
{
    SurfaceScene& s = surface_scene;
    set_model_folder("vector/colony/terrainobj/");
    char folder[64];
    // Each surface kind has its own texture folder: kind 3 reads from
    // textures/colony/terrainmap/3/. Both folders stay switched until place_terrain puts the
    // colony's back.
    std::snprintf(folder, sizeof folder, "textures/colony/terrainmap/%d/", surface_kind);
    set_texture_folder(folder);
    ModelNode* terrain = map ? load_model_by_name(map->model_name.c_str(), 0) : nullptr;
    add_model_sized(terrain, s.root, 1.0f, s.terrain_box);
    if (!box_of(s.terrain_box)) return;
    if (surface_shadows)
        set_box_flags(s.terrain_box, 0x800000);
    else
        clear_box_flags(s.terrain_box, 0x800000);
    for_named_sub_boxes(s.terrain_box, "tt", [](const BoxHandle& h) {
        set_box_flags(h, 0x10000);
        shadow_flags(h);
    });
    for_named_sub_boxes(s.terrain_box, "fak", [](const BoxHandle& h) {
        set_box_flags(h, 0x10000 | 0x200);
        clear_box_flags(h, 1);
        set_box_flags(h, 0x100);
        shadow_flags(h);
        set_box_flags(h, 0x20);
    });
    for_named_sub_boxes(s.terrain_box, "tavak", [surface_kind](const BoxHandle& h) { setup_water(h, surface_kind); });
    bool lava = false;
    for_named_sub_boxes(s.terrain_box, "lava", [&lava](const BoxHandle& h) {
        // Only the first lava box loses flag 8; later matches are left as loaded.
        if (!lava) clear_box_flags(h, 8);
        lava = true;
    });
}

// Steps 12 to 16: the terrain's placing, its lowest vertex, the extent and the border.
void place_terrain(const TerrainMap* map)
{
    SurfaceScene& s = surface_scene;
    // The folders are restored before the test for a missing terrain, so that buildings and roads
    // still load from the right place when the terrain failed.
    set_texture_folder("textures/colony/");
    set_model_folder("vector/colony/");
    if (!box_of(s.terrain_box)) return;
    set_box_flags(s.terrain_box, 0x2000);
    scale_box_rows(s.terrain_box, 4, 4, 4);
    set_box_rotation(s.terrain_box, 0, QUARTER_TURN, 0);
    set_box_flags(s.terrain_box, 0x80);
    set_box_position(s.terrain_box, map ? map->height_offset : 0, 0, 0);
    collect_box_vertices(s.terrain_box);
    // Both searches start at 0. Heights grow downwards, so the smallest x is the topmost vertex,
    // and the stored value cannot rise above 0.
    float lowest = 0, widest = 0;
    for (int i = 0; i < collected_vertex_count; ++i) {
        const CollectedVertex& v = collected_vertices[i];
        lowest = std::min(lowest, v.x);
        // The farthest reach along either horizontal axis sets one common scale: a model reaching
        // 5000 is shrunk by 4096 / 5000 = 0.8192, keeping its proportions.
        widest = std::max({widest, std::fabs(v.y), std::fabs(v.z)});
    }
    release_collected();
    s.terrain_lowest_vertex = lowest;
    TEREPMAXX = TEREPMAXY = 4096;
    TEREPMINX = TEREPMINY = -4096;
    OT2_ASSERT(std::fabs(TEREPXSIZE - (TEREPMAXX - TEREPMINX)) < 1);
    OT2_ASSERT(std::fabs(TEREPYSIZE - (TEREPMAXY - TEREPMINY)) < 1);
    TEREPXSIZE = TEREPMAXX - TEREPMINX;
    TEREPYSIZE = TEREPMAXY - TEREPMINY;
    // The model spans the terrain's extent exactly.
    if (widest > 0) scale_box_rows(s.terrain_box, TEREPMAXX / widest, TEREPMAXX / widest, TEREPMAXX / widest);
    set_box_rotation(s.terrain_box, 0, QUARTER_TURN, 0);
    // Must come after the scaling, because it compares the vertices' final positions with the
    // borders.
    fade_terrain_border(s.terrain_box);
}

} // namespace

// The collected vertices of one box, freed by the caller through `release_collected`.
void collect_box_vertices(const BoxHandle& h)
{
    // The flag picks the box for the collector and is taken off afterwards, else the next
    // collection would include this box too.
    set_box_flags(h, 0x400);
    // Any earlier list is freed here, so pointers into it die with the next collection. Functions
    // that collect for themselves must not be called while a caller still reads its own list.
    std::free(collected_vertices);
    collected_vertices = nullptr;
    collected_vertex_count = 0;
    collect_flagged_vertices();
    clear_box_flags(h, 0x400);
}

void release_collected()
{
    // A second call does nothing, since freeing a null pointer has no effect.
    std::free(collected_vertices);
    collected_vertices = nullptr;
    collected_vertex_count = 0;
}

// Sub-box names choose the surface treatment: _A_ is see-through, _B_ carries the sky's texture,
// _C_ has both, and +r follows the shadow setting. A box whose name holds several of these texts
// gets each treatment in turn.
void mark_building_sub_boxes(const BoxHandle& body)
{
    for_named_sub_boxes(body, "_A_", [](const BoxHandle& h) {
        set_box_transparency(h, 0.6f);
        set_box_flags(h, 8);
    });
    for_named_sub_boxes(body, "_B_", [](const BoxHandle& h) {
        // Needs take_sky_textures to have run; without a sky texture the box keeps its own but
        // still gets the flags.
        if (surface_scene.sky_texture) set_box_model_texture(h, surface_scene.sky_texture);
        set_box_flags(h, 0xC000);
    });
    for_named_sub_boxes(body, "_C_", [](const BoxHandle& h) {
        if (surface_scene.sky_texture) set_box_model_texture(h, surface_scene.sky_texture);
        set_box_flags(h, 0xC000);
        set_box_transparency(h, 0.6f);
        set_box_flags(h, 8);
    });
    for_named_sub_boxes(body, "+r", [](const BoxHandle& h) {
        if (shadow_map_on()) {
            set_box_flags(h, 0x800000);
            clear_box_flags(h, 0x400000);
        } else {
            clear_box_flags(h, 0x800000);
        }
    });
}

namespace {

void add_sun_sprites()
{
    SurfaceScene& s = surface_scene;
    add_empty_box(s.root, s.sun_box);
    const char* names[2] = {"sun.bmp", "sunaura.bmp"};
    for (int k = 0; k < 2; ++k) {
        s.sun_points[k] = ParticlePoint{};
        s.sun_points[k].size = s.sun_points[k].base_size = 100;
        s.sun_lists[k] = ParticleList{};
        // The list only points at the scene's own sprite point and does not own it, so
        // surface_scene must outlive the box these lists are attached to.
        s.sun_lists[k].points = &s.sun_points[k];
        s.sun_lists[k].sprite = load_texture(names[k], 0, 0);
        s.sun_lists[k].count = 1;
        s.sun_lists[k].blend = 100;
    }
}

void place_rain()
{
    SurfaceWeather& w = surface_weather_state;
    // Gives a whole number from 0 to m - 1; a range under 1 gives 0, which also avoids a modulo by
    // zero.
    auto r = [](float range) {
        const int m = int(range);
        return m < 1 ? 0.0f : float(platform::crt_rand() % m);
    };
    for (int i = 0; i < w.rain_drop_count; ++i) {
        float* d = w.drops[i];
        // Drops start at or above height 0, up being negative. With an extent of 8192 the heights
        // run from 0 to -818 and both horizontal positions from about -819 to 818, a block around
        // the origin.
        d[0] = -r(TEREPXSIZE / 10);
        d[1] = r(TEREPXSIZE / 5) - TEREPXSIZE / 10;
        d[2] = r(TEREPYSIZE / 5) - TEREPYSIZE / 10;
        d[3] = 51, d[4] = 17, d[5] = 0;
    }
}

// After the building preview; the info picture's pass (which runs the callbacks of its hidden
// boxes too) keeps its own rectangle.
void end_preview_clip(int)
{
    if (inset_view_active) return;
    set_whole_display_clip();
    // The rasterizer moves its dither pattern on with every draw call of a scene: a new scene
    // here keeps the panels and the top bar after the preview rounded alike whatever the
    // preview (or the surface before it) drew.
    end_scene();
    begin_scene_once();
}

// Step 21: the boxes of the screen's layers, the shared layers and the top bar, in drawing order.
void add_layer_boxes()
{
    SurfaceScene& s = surface_scene;
    BoxHandle* lb = surface_view.overlay_boxes;
    add_empty_box(s.root, lb[0]);
    s.effects = create_container();
    add_model_sized(s.effects, s.root, 1.0f, s.effect_box);
    set_box_flags(s.effect_box, 0x10000);
    add_empty_box(s.effects, s.battle_box);
    set_box_draw_callback(s.battle_box, draw_battle_particles, 0);
    add_empty_box(s.root, lb[1]);
    // This global names the container for the shared layers, so it has to be switched before each
    // group of them: first the surface root, then the front overlay, and null once all are added.
    screen_layer_parent = s.root;
    install_top_bar_buttons();
    create_background_layer();
    add_empty_box(s.overlay_back, lb[2]);
    BoxHandle widen;
    add_empty_box(s.overlay_front, widen);
    // This box sits ahead of the front overlay's other layers, so the whole-display clip is back
    // before they are drawn.
    set_box_draw_callback(widen, end_preview_clip, 0);
    add_empty_box(s.overlay_front, lb[3]);
    screen_layer_parent = s.overlay_front;
    // The shared layers' sprite sheet is the star map's.
    const std::string folder = set_texture_folder("textures/starmap/");
    create_middle_layer();
    add_empty_box(s.overlay_front, lb[4]);
    s.preview = create_container();
    add_model_sized(s.preview, s.overlay_front, 1.0f, s.preview_box);
    set_box_flags(s.preview_box, 0x10000);
    LightHandle preview_light;
    add_point_light(grey(75), s.preview_box, preview_light);
    install_top_bar_display();
    create_front_layer();
    set_texture_folder(folder.c_str());
    screen_layer_parent = nullptr;
}

} // namespace

float building_marker_height(int planet, int number)
{
    // Building numbers start at 1 while the records start at 0; number must be at least 1.
    const BuildingViewRecord& r = surface_scene.buildings[size_t(number - 1)];
    // The model's top, raised by the kind's own amount.
    collect_box_vertices(r.body);
    // Up is negative, so the top is the smallest x. The first vertex replaces the starting 0,
    // which therefore remains only when the body has no vertices.
    float top = 0;
    for (int i = 0; i < collected_vertex_count; ++i)
        top = i == 0 ? collected_vertices[i].x : std::min(top, collected_vertices[i].x);
    release_collected();
    const int kind = Buildings[planet][number].eTipus;
    // The raise table is read for kinds 0 to 60 only. A top of -80 with a raise of 20 gives -100,
    // and add_building_markers lifts its markers 30 more, to -130.
    if (kind >= 0 && kind <= 60) top -= BuildingMarkerRaise[kind];
    return top;
}

void add_building_markers(int planet, int number)
{
    BuildingViewRecord& r = surface_scene.buildings[size_t(number - 1)];
    // Empty places and models that failed to load have no body and so get no markers.
    if (!box_of(r.body)) return;
    const SurfaceBuilding& b = Buildings[planet][number];
    float x = 0, z = 0;
    building_world_point(b.eTipus, b.x, b.y, x, z);
    const float h = building_marker_height(planet, number) - 30;
    static const char* const MODELS[3] = {"villam.xvb", "ember.xvb", "kereszt.xvb"};
    for (int k = 0; k < 3; ++k) {
        BoxHandle& m = r.markers[k];
        // An old marker goes first, so calling this again for the same building does not stack
        // them.
        if (box_of(m)) remove_box(m);
        add_model_sized(load_model_by_name(MODELS[k], 0), surface_scene.objects, 0.025f, m);
        if (!box_of(m)) continue;
        clear_box_flags(m, 8 | 1);
        if (k < 2) set_box_rotation(m, 0, QUARTER_TURN, 0);
        set_box_position(m, h, x, z);
        // Markers start hidden; update_building_markers decides which one appears.
        hide_box(m);
    }
}

void update_building_markers(int planet, int number, float t)
{
    BuildingViewRecord& r = surface_scene.buildings[size_t(number - 1)];
    const SurfaceBuilding& b = Buildings[planet][number];
    const bool own = planet_in_table(planet) && Bolygok[planet].pTulaj == EN;
    const bool complete = b.eEpIdo <= 0;
    const uint8_t f = b.flags;
    // At most one marker shows: flag 0x20 rules out the first two, and those differ in eNincsAram,
    // which the first needs set and the second needs clear.
    const bool shown[3] = {own && complete && (f & eNincsAram) && !(f & 0x20),
                           own && complete && !(f & (eAktiv | eTooDamaged | eNincsAram | 0x20)) && (f & 0x40),
                           own && (f & 0x20)};
    // Gives each building its own phase, so neighbours do not turn in step: number 1 starts at 0,
    // number 5 four radians ahead.
    const float i = float(number - 1);
    for (int k = 0; k < 3; ++k) {
        const BoxHandle& m = r.markers[k];
        if (!box_of(m)) continue;
        if (!shown[k]) {
            hide_box(m);
            continue;
        }
        show_box(m);
        // Worker and lightning turn upright about the vertical; the cross spins on its own.
        if (k < 2) {
            // The base rotation is set afresh on each call because the turn below is an absolute
            // angle from t; without it the turns would add up.
            set_box_rotation(m, 0, QUARTER_TURN, 0);
            rotate_box_axis(m, Vector3{1, 0, 0}, t / 55 + i);
        } else {
            set_box_rotation(m, t / 55 + i, 0, 0);
        }
    }
}

void setup_building_effects(int planet, int number)
{
    BuildingViewRecord& r = surface_scene.buildings[size_t(number - 1)];
    const SurfaceBuilding& b = Buildings[planet][number];
    // The fire spots: the model's top over three points around its middle.
    float x = 0, z = 0;
    building_world_point(0, b.x, b.y, x, z);
    // The body already stands at its site, so the top is a world height and can be stored with the
    // world x and z.
    collect_box_vertices(r.body);
    float top = 0;
    for (int i = 0; i < collected_vertex_count; ++i)
        top = i == 0 ? collected_vertices[i].x : std::min(top, collected_vertices[i].x);
    release_collected();
    const float around[3][2] = {{30, -25}, {-30, 30}, {-30, -30}};
    for (int k = 0; k < 3; ++k) {
        r.emitter_spots[k][0] = top;
        r.emitter_spots[k][1] = x + around[k][0];
        r.emitter_spots[k][2] = z + around[k][1];
    }
    // The spots above are filled in even with effects switched off; only the smoke sources are
    // skipped.
    if (!surface_effects) return;
    // Smoke sources are named fust1, fust2 and so on, and the first missing number ends the
    // search: with fust1 and fust3 only the first is found.
    for (int n = 1;; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "fust%d", n);
        BoxHandle spot;
        if (!find_box_handle(name, r.body, spot)) break;
        collect_box_vertices(spot);
        if (collected_vertex_count > 0) {
            auto* smoke = new SmokeEffect;
            // Adding each vertex divided by the count yields the mean: heights -10, -20 and -30
            // give -20.
            for (int i = 0; i < collected_vertex_count; ++i) {
                smoke->h += collected_vertices[i].x / float(collected_vertex_count);
                smoke->x += collected_vertices[i].y / float(collected_vertex_count);
                smoke->y += collected_vertices[i].z / float(collected_vertex_count);
            }
            smoke->building = number;
            // The effect is created with new and handed to the list; nothing here frees it.
            push_effect(surface_smoke_list, smoke);
        }
        release_collected();
    }
}

void emit_building_burst(int planet, int number, float h, float x, float y)
{
    if (!surface_effects || !planet_in_table(planet)) return;
    const GrWar* w = ground_war(planet);
    // Sparks and lights are made only for a planet the local empire owns or has forces on, and EN
    // is range-checked before it indexes the presence array.
    const bool seen = Bolygok[planet].pTulaj == EN || (w && EN >= 1 && EN <= GROUND_EMPIRES && w->present[EN]);
    PlanetParticles* pp = planet_particles(planet);
    if (!seen || !pp) return;
    auto r = [] { return platform::crt_rand(); };
    switch (Buildings[planet][number].eTipus) {
    case 52: // the fusion plant's sparks
        for (int i = 0; i < 32; ++i) {
            // The factor runs from 0.5 to 1.4, so the speed lies between -2.5 and -7, which is
            // upwards.
            const float vh = -5 * (float(r() % 10) / 10 + 0.5f);
            const float vx = float(r() % 20) / 10 - 1, vy = float(r() % 20) / 10 - 1;
            const int red = 255 - r() % 100, green = 163 - r() % 130, blue = r() % 50;
            // The inner division is on whole numbers, so the size is one of 10, 12, 14, 16 or 18.
            const float size = float(2 * ((r() % 10) / 2) + 10);
            add_screen_particle(pp->main, h - 100, x, y, vh, vx, vy, red, green, blue, 0, size, 11, number);
        }
        break;
    case 53: // the solar plant's glow and the lights circling it
        add_screen_particle(pp->flash, h - 30, x, y, 0, 0, 0, 255, 255, 255, 0, float(10 + r() % 20), 12, number);
        for (int i = 0; i < 16; ++i)
            add_screen_particle(pp->main, h - 30, x, y, 0, 0, 0, 18, 99, 139, 64, float(5 + r() % 2), 13, number);
        break;
    default: break;
    }
}

void place_view_building(int planet, int number, BuildingTimes& times, bool marks)
{
    SurfaceScene& s = surface_scene;
    BuildingViewRecord& r = s.buildings[size_t(number - 1)];
    // The record is cleared before any early return, so a place without a building is left with an
    // empty body, which the marker functions test for.
    r = BuildingViewRecord{};
    const SurfaceBuilding& b = Buildings[planet][number];
    const BuildingViewRow* row = building_view_row(b.eTipus);
    if (b.eTipus == 0 || !row) return;
    uint32_t t = platform::tick_count();
    // Placed from the cursor while the view is open: the cursor's model (with its marks) stays.
    const bool taken = !marks && take_over_placement_model(b.eTipus, r.body);
    if (!taken) {
        ModelNode* model = load_model_by_name_lod(row->model, 0);
        times.load += int(platform::tick_count() - t);
        t = platform::tick_count();
        add_model_scaled(model, s.objects, row->size / 1024 / 1000, r.body);
        times.add += int(platform::tick_count() - t);
    }
    t = platform::tick_count();
    if (!box_of(r.body)) {
        r.body = BoxHandle{};
        return;
    }
    clear_box_flags(r.body, 0x10000);
    set_box_flags(r.body, 0x2000 | 0x10000000 | 0x80);
    if (shadow_map_on()) set_box_flags(r.body, 0x400000);
    if (marks) mark_building_sub_boxes(r.body);
    // The body is measured at the origin with its final rotation, because ground_fit_height adds
    // the site to each vertex itself. Moving it to the site before the collection would count the
    // site twice.
    set_box_position(r.body, 0, 0, 0);
    set_box_rotation(r.body, 0, QUARTER_TURN, 0);
    if (b.eTipus == 10) {
        set_box_flags(r.body, 0x100);
        clear_box_flags(r.body, 1);
        set_box_flags(r.body, 0x200);
    }
    collect_box_vertices(r.body);
    float x = 0, y = 0;
    building_world_point(b.eTipus, b.x, b.y, x, y);
    const float h = ground_fit_height(x, y, planet - 1);
    release_collected();
    // Enters the building in the cell grid, which both the placement test and place_roads read.
    mark_footprint(view_grid, int(b.x), int(b.y), row->width, row->depth, true);
    // The extra -1 lifts the body one unit above the fitted height.
    set_box_position(r.body, h - 1, x, y);
    // Effects and markers measure the body again in world space, so they have to follow the final
    // positioning.
    setup_building_effects(planet, number);
    add_building_markers(planet, number);
    emit_building_burst(planet, number, h, x, y);
    r.stand_step = -1;
    times.rest += int(platform::tick_count() - t);
}

// Works on the vertices the caller has collected, which must belong to a body standing at the
// origin. Returns the height at which the body's base meets the ground below it.
float ground_fit_height(float x, float y, int planet_index)
{
    if (collected_vertex_count <= 0) return 0;
    float least = 0, greatest = 0;
    for (int i = 0; i < collected_vertex_count; ++i) {
        // Both limits start from 0, so the measured span includes the model's origin.
        least = std::min(least, collected_vertices[i].x);
        greatest = std::max(greatest, collected_vertices[i].x);
    }
    // A body without a base vertex gets this starting value back.
    float best = -100000;
    for (int i = 0; i < collected_vertex_count; ++i) {
        const CollectedVertex& c = collected_vertices[i];
        // A model without height extent has no base: the ratio is no number and counts as not above.
        if (!((c.x - least) / (greatest - least) > 0.995f)) continue;
        float u = 0, v = 0;
        world_to_height_grid(x + c.y, y + c.z, u, v);
        // Points outside the 49 x 49 height grid count as ground at height 0.
        const float t = u >= 0 && u < 49 && v >= 0 && v < 49 ? terrain_height(u, v, planet_index) : 0;
        // The largest value is the lowest ground, since heights grow downwards. With base vertices
        // at 0 over ground at -40 and -30 the result is -30: no corner hangs in the air, and the
        // other one sinks 10 deep.
        best = std::max(best, t - c.x);
    }
    return best;
}

void fill_view_grid(int planet)
{
    const TerrainMap* map = planet_terrain(planet);
    // Overwrites the whole grid, buildings and roads included, so it must run before they are
    // placed. A planet without a terrain map starts with every cell free.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) view_grid[y * 200 + x] = map && block_set(map->placement_blocks, x, y) ? 1 : 0;
}

void fade_terrain_border(const BoxHandle& box)
{
    collect_box_vertices(box);
    auto outside = [](float p, float q, float f) {
        return p < f * TEREPMINX || p > f * TEREPMAXX || q < f * TEREPMINY || q > f * TEREPMAXY;
    };
    for (int i = 0; i < collected_vertex_count; ++i) {
        const CollectedVertex& c = collected_vertices[i];
        // The order matters, as the outer band also passes this wider test. With borders at 4096
        // the limits are about 3891 and 4055: a vertex at 4000 keeps 0.5, one at 4090 gets 0.5 and
        // then 0.
        if (outside(c.y, c.z, 0.95f)) set_vertex_fog_limit(c.mesh, c.index, 0.5f);
        if (outside(c.y, c.z, 0.99f)) set_vertex_fog_limit(c.mesh, c.index, 0);
    }
    release_collected();
}

void place_road_segment(int line, int start, int end, bool vertical)
{
    // The longest road model covers 9 cells, so longer runs are cut: 0 to 20 becomes 0-9, 9-18 and
    // 18-20. The end cell is not part of a run.
    if (end - start > 9) {
        for (int a = start; a < end; a += 9) place_road_segment(line, a, std::min(a + 9, end), vertical);
        return;
    }
    // Horizontal pieces mark their cells with 8 so that the vertical pass skips them. Cells with
    // bit 128 stay unmarked and may be laid in both directions.
    if (!vertical)
        for (int c = start; c < end; ++c)
            if (!(view_grid[line * 200 + c] & 128)) view_grid[line * 200 + c] |= 8;
    const int n = end - start;
    // Trimming at crossings can leave a run empty; there is no model to add for it.
    if (n < 1) return;
    // Indexed by length in cells, so entry 0 is only a filler.
    static const float SIZES[10] = {0, 0.0225f, 0.043f, 0.0635f, 0.0839f, 0.1044f, 0.1249f, 0.1453f, 0.1658f, 0.1863f};
    char name[24];
    std::snprintf(name, sizeof name, "ut%d.xvb", n);
    BoxHandle h;
    add_model_sized(load_model_by_name(name, 0), surface_scene.objects, SIZES[n], h);
    if (!box_of(h)) return;
    float cx = 0, cy = 0, u = 0, v = 0;
    if (!vertical) {
        cx = float(start + end) / 2, cy = float(line) + 0.5f;
        // One height grid step spans four cells, so the run's centre (start + end) / 2 is divided
        // by 4 more: cells 8 to 16 centre on 12 and read the height at u = 3.
        u = float(start + end) / 8, v = (float(line) + 0.5f) / 4;
        set_box_rotation(h, 0, QUARTER_TURN, 0);
        rotate_box_axis(h, Vector3{1, 0, 0}, QUARTER_TURN);
    } else {
        cx = float(line) + 0.5f, cy = float(start + end) / 2;
        u = (float(line) + 0.5f) / 4, v = float(start + end) / 8;
        set_box_rotation(h, 0, QUARTER_TURN, 0);
    }
    const float height = terrain_height(u, v, VisiblePlanet - 1);
    // Columns run against world x and rows along world y: cell corner (0, 0) lies at x 4096, y
    // -4096.
    const float x = -(TEREPXSIZE * ((cx / 2) / 99 * 100) / 99 - TEREPXSIZE / 2);
    const float y = TEREPYSIZE * ((cy / 2) / 99 * 100) / 99 - TEREPYSIZE / 2;
    // Lifted 2.5 units, as up is negative, to keep the strip above the ground it is laid on.
    set_box_position(h, height - 2.5f, x, y);
    set_box_flags(h, 0x2000);
    if (surface_shadows)
        set_box_flags(h, 0x800000);
    else
        clear_box_flags(h, 0x800000);
    // Kept so that place_roads can take the piece away when it lays the roads again.
    surface_scene.roads.push_back(h);
}

void place_roads()
{
    if (!surface_roads) return;
    for (int n = 0; n <= 9; ++n) {
        char key[80];
        std::snprintf(key, sizeof key, "%sut%d.xvb", model_folder, n);
        release_model_by_name(key);
    }
    // Roads are laid again from nothing on each call, so the former pieces must go first or they
    // would pile up.
    for (BoxHandle& h : surface_scene.roads)
        if (box_of(h)) remove_box(h);
    surface_scene.roads.clear();
    // Only bits from 32 up make a road; terrain blocks and the passing mark 8 stay below that.
    auto road = [](int x, int y) { return view_grid[y * 200 + x] >= 32; };
    for (int row = 0; row < 200; ++row) {
        for (int x = 0; x < 200;) {
            if (!road(x, row)) {
                ++x;
                continue;
            }
            int start = x;
            while (x < 200 && road(x, row)) ++x;
            int end = x;
            // Runs of up to three cells are left unmarked for the vertical pass, so the width of a
            // vertical road is not laid as short cross pieces.
            if (end - start <= 3) continue;
            // Both neighbours across the run are road: a crossing the vertical pass lays.
            auto crossing = [row, &road](int c) {
                return row > 0 && row < 199 && road(c, row - 1) && road(c, row + 1);
            };
            // An end cell with road on both sides belongs to a vertical road and is given up. A
            // run over cells 10 to 19 whose cell 10 is such a crossing is laid from 11.
            if (crossing(end - 1)) --end;
            if (crossing(start)) ++start;
            place_road_segment(row, start, end, false);
        }
    }
    // A vertical run takes in only road cells the horizontal pass did not mark, and unlike there
    // even a single cell gets a piece.
    auto open = [&road](int x, int y) { return road(x, y) && !(view_grid[y * 200 + x] & 8); };
    for (int col = 0; col < 200; ++col)
        for (int y = 0; y < 200;) {
            if (!open(col, y)) {
                ++y;
                continue;
            }
            const int start = y;
            while (y < 200 && open(col, y)) ++y;
            place_road_segment(col, start, y, true);
        }
    // The marks must not outlive this function: 8 lies in the low five bits that grid_site_blocked
    // tests around a site, so it would bar larger buildings from standing beside these roads.
    for (uint8_t& c : view_grid) c &= uint8_t(~8);
}

// The battle's drawing box takes its particle lists; the landing zones', footprints' and lens
// flare's textures.
void load_battle_graphics()
{
    SurfaceScene& s = surface_scene;
    // Stars, trails and explosion points; only the explosions are filled (every frame).
    const char* sprites[3] = {"star.bmp", "rcloud.bmp", nullptr};
    for (int k = 0; k < 3; ++k) {
        s.battle_lists[k] = ParticleList{};
        s.battle_lists[k].sprite = sprites[k] ? load_texture(sprites[k], 0, 0) : load_texture_flags("robbanas.bmp", 25);
        s.battle_lists[k].blend = 100;
    }
    // The box is given the scene's own three lists, still without points, so they must stay where
    // they are while the box exists.
    attach_box_particles(s.battle_box, s.battle_lists, 3);
    load_landing_zone_textures();
    load_footprint_textures();
    s.lens_textures[0] = load_texture("lens/flare.bmp", 0, 0);
    for (int k = 1; k < 8; ++k)
        s.lens_textures[k] = load_texture(("lens/sec" + std::to_string(k) + ".bmp").c_str(), 0, 0);
}

void init_colony_view()
{
    const uint32_t started = platform::tick_count();
    SurfaceScene& s = surface_scene;
    const int planet = current_planet;
    // 1.
    model_detail_level = building_model_detail;
    // Set before any loading, because place_road_segment reads the terrain height for
    // VisiblePlanet rather than for a passed planet.
    VisiblePlanet = planet;
    // Must come before the sky and the rain, which take the background number and the drop count
    // from the weather state.
    set_planet_weather();
    // 2. The colony screen has purged the cache and made new roots.
    set_model_folder("vector/colony/");
    set_texture_folder("textures/colony/");
    const uint32_t t_free = platform::tick_count();
    // 3.
    set_texture_folder("textures/design/screen/");
    load_texture("dt.bmp", 0, 0);
    set_texture_folder("textures/colony/");
    load_texture("epkij.bmp", 0, 0);
    set_fog_parameters(2000, 2200);
    // 4. Scorch marks of an earlier visit go; the effects' sprites come with the view.
    clear_surface_effects(true);
    release_unit_models(false);
    forget_battle_models();
    clear_stands(false);
    reset_battle_textures();
    // Drops all handles of the former scene at once without removing their boxes, so the clean-up
    // calls stand before it. Anything stored in the scene earlier in this function would be lost
    // here.
    s = SurfaceScene{};
    s.cloud_texture = load_texture("rcloud.bmp", 0, 0);
    s.flare_texture = load_texture("flare.bmp", 0, 0);
    s.unit_scorch_texture = load_texture("tankkosz.bmp", 0, 0);
    s.building_scorch_texture = load_texture("epuletkosz.bmp", 0, 0);
    forget_colony_outlines();
    s.root = create_container();
    s.overlay_back = create_container();
    s.overlay_front = create_container();
    add_model_sized(s.root, scene_layer, 1.0f, s.root_box);
    add_model_sized(s.overlay_back, scene_layer, 1.0f, s.overlay_back_box);
    add_model_sized(s.overlay_front, scene_layer, 1.0f, s.overlay_front_box);
    for (const BoxHandle& h : {s.root_box, s.overlay_back_box, s.overlay_front_box}) set_box_flags(h, 0x10000);
    add_point_light(grey(150), s.root_box, s.root_light);
    add_point_light(grey(64), s.overlay_back_box, s.back_light);
    add_directional_light(0, Vector3{1, 1, 0}, s.root_box, s.lightning_light);
    set_light_flag(s.lightning_light, 1);
    // Created now but hung under the root only after the terrain, so it does not break the run of
    // sky, probe, plate and ground slots.
    s.objects = create_container();
    // 5. - 7.
    const SurfaceWeather& w = surface_weather_state;
    const TerrainBackground* background = w.background >= 0 && size_t(w.background) < terrain_backgrounds.size()
                                              ? &terrain_backgrounds[size_t(w.background)]
                                              : nullptr;
    setup_sky(background);
    setup_base_plate();
    take_sky_textures();
    for (const BoxHandle& h : {s.root_box, s.overlay_back_box, s.overlay_front_box}) {
        LightHandle l;
        add_directional_light(0xFFFFFF, Vector3{10, 10, -10}, h, l);
    }
    // 8. - 11.
    const uint32_t t_terrain = platform::tick_count();
    const TerrainMap* map = planet_terrain(planet);
    const int surface_kind = planet_in_table(planet) ? Bolygok[planet].pFelszin : 0;
    setup_terrain(map, surface_kind);
    const uint32_t t_terrain_done = platform::tick_count();
    // 12. - 17.
    place_terrain(map);
    // Measures finished positions, so it needs the terrain scaled and the sky and plate in place.
    set_up_hidden_layers();
    add_sun_sprites();
    // Has to precede the buildings, whose footprints are added on top of these values.
    fill_view_grid(planet);
    const uint32_t t_vertices = platform::tick_count();
    // 18.
    const int count = planet_in_table(planet) && Buildings[planet] ? BuildingCount[planet] : 0;
    // All records must exist before the loop, as place_view_building indexes them by number - 1.
    s.buildings.assign(size_t(count), BuildingViewRecord{});
    add_model_sized(s.objects, s.root, 1.0f, s.object_box);
    set_box_flags(s.object_box, 0x10000);
    BuildingTimes times;
    // The last argument makes each body get its sub-box marks and keeps the loading from taking
    // over a cursor model.
    for (int n = 1; n <= count; ++n) place_view_building(planet, n, times, true);
    const uint32_t t_buildings = platform::tick_count();
    // 19.
    attach_box_particles(s.sun_box, s.sun_lists, 2);
    create_snowflakes();
    place_rain();
    // 20.
    apply_clip_viewport();
    // Roads are read from the cell grid, so every building must have entered its footprint by now.
    place_roads();
    const uint32_t t_roads = platform::tick_count();
    // 21.
    add_layer_boxes();
    // 22.
    load_battle_graphics();
    // 23.
    const uint32_t t_viz = platform::tick_count();
    bool viz = false;
    for_named_sub_boxes(s.terrain_box, "VIZ", [&viz](const BoxHandle& h) {
        // Only the first match is changed, though the search visits them all.
        if (viz) return;
        viz = true;
        set_box_flags(h, 0xC008);
        clear_box_flags(h, 0x2000);
        set_box_transparency(h, 0.63f);
    });
    // 24.
    shadow_map_texture = load_texture("shadowmap.bmp", 0, 0);
    // Set once the scene is complete, since the info model and the cursor turning test it before
    // they use the scene.
    surface_view.view_built = true;
    surface_view.first_frame = true;
    surface_view.shadow_map_fresh = false;
    surface_view.placement_valid = false;
    surface_view.group_under_cursor = surface_view.building_under_cursor = -1;
    surface_view.rotation_armed = true;
    // 25.
    const uint32_t done = platform::tick_count();
    sys_log("INIT3DCOLONYIDOMERO_FREEXVB: %d", int(t_free - started));
    sys_log("INIT3DCOLONYIDOMERO_TEREPLOAD: %d", int(t_terrain_done - t_terrain));
    sys_log("INIT3DCOLONYIDOMERO_HTEREPLOAD: %d", 0);
    sys_log("INIT3DCOLONYIDOMERO_HTEREPDUMPVERTEXLIST: %d", int(t_vertices - t_terrain_done));
    sys_log("INIT3DCOLONYIDOMERO_LOADBUILDINGS: %d", int(t_buildings - t_vertices));
    sys_log("INIT3DCOLONYIDOMERO_LOADBUILDING_LOADBOX1: %d", times.load);
    sys_log("INIT3DCOLONYIDOMERO_LOADBUILDING_ADDTOSCENE1: %d", times.add);
    sys_log("INIT3DCOLONYIDOMERO_LOADBUILDING_EGYEB1: %d", times.rest);
    sys_log("INIT3DCOLONYIDOMERO_LOADROADS: %d", int(t_roads - t_buildings));
    sys_log("INIT3DCOLONYIDOMERO_JAMMERRANDOM: %d", 0);
    sys_log("INIT3DCOLONYIDOMERO_KITUDJA: %d", 0);
    sys_log("INIT3DCOLONYIDOMERO_INITVIZ: %d", int(done - t_viz));
}

void set_whole_display_clip(int)
{
    // The clip edges are inclusive, so the centre falls between pixels: a width of 800 gives (0 +
    // 799) / 2 = 399.5.
    clip_rect = ClipRect{0, display_width - 1, 0, display_height - 1};
    screen_center_x = float(clip_rect.left + clip_rect.right) / 2;
    screen_center_y = float(clip_rect.top + clip_rect.bottom) / 2;
    apply_clip_viewport();
}

// With this off, hidden_layers_behind_ground refuses at once and the drawing order stays as built.
bool ground_before_hidden_layers = true;

namespace {
// The sky's centre, where its box stands (its turn each frame keeps every distance from it).
constexpr float SKY_CENTRE[3] = {-3000, 0, 0};

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The collected vertices of a box by mesh, where the scene puts them.
std::vector<std::pair<const XVOStruct*, std::vector<Vector3>>> box_meshes(const BoxHandle& h)
{
    std::vector<std::pair<const XVOStruct*, std::vector<Vector3>>> out;
    collect_box_vertices(h);
    for (int i = 0; i < collected_vertex_count; ++i) {
        const CollectedVertex& v = collected_vertices[i];
        // Relies on the vertices of one mesh following each other; if a mesh came back after
        // another, its vertices would be split over two entries.
        if (out.empty() || out.back().first != v.mesh)
            out.emplace_back(v.mesh, std::vector<Vector3>(size_t(v.mesh->hp)));
        // Stored under the mesh's own index, so that the face tables can look their corners up
        // directly.
        if (v.index >= 0 && v.index < v.mesh->hp) out.back().second[size_t(v.index)] = {v.x, v.y, v.z};
    }
    release_collected();
    return out;
}

// Each face's plane (unit normal n, offset c: n.p = c), none for a face without area.
template <class F>
void for_face_planes(const std::vector<std::pair<const XVOStruct*, std::vector<Vector3>>>& meshes, F visit)
{
    for (const auto& [mesh, at] : meshes)
        for (int f = 0; f < mesh->hf; ++f) {
            const Vector3& a = at[mesh->faces[f].vertex[0]];
            const Vector3& b = at[mesh->faces[f].vertex[1]];
            const Vector3& c = at[mesh->faces[f].vertex[2]];
            const double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
            const double w[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
            // The cross product of two edges, in double precision. Corners (0,0,0), (1,0,0) and
            // (0,1,0) give the normal (0,0,1) and the offset 0.
            const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // Written as a negated comparison so that a length that is no number is skipped as
            // well.
            if (!(len > 1e-6)) continue;
            const float unit[3] = {float(n[0] / len), float(n[1] / len), float(n[2] / len)};
            const float p[3] = {a.x, a.y, a.z};
            visit(unit, dot3(unit, p));
        }
}
} // namespace

// The ground drawn before the sky and the plate leaves every pixel as it was when each ray
// from the eye meets a ground point before any sky or plate point, with a depth gap the 16-bit
// depth buffer keeps. A ray meets a face's plane once at most: when the eye and the ground lie
// on one side of every sky and plate face plane, the ground comes first on every ray. The sky
// faces' planes all lie `sky_inner` or more from its centre, the ground within `terrain_reach`.
void set_up_hidden_layers()
{
    SurfaceScene& s = surface_scene;
    s.sky_inner = s.terrain_reach = 0;
    s.plate_faces.clear();
    // Refused from the start: each early return below leaves it false, and only the last line
    // allows the ground-first order.
    s.ground_first = false;
    const BoxType* terrain = box_of(s.terrain_box);
    if (!box_of(s.sky_box) || !box_of(s.plate_box) || !terrain || !terrain->model || terrain->model->obj != 0 ||
        get_next_model_node(terrain->model))
        return;
    // The boxes come one after another in the root: sky, sun probe, plate, ground.
    const BoxHandle order[4] = {s.sky_box, s.sun_probe_box, s.plate_box, s.terrain_box};
    for (int k = 0; k < 4; ++k)
        if (order[k].xvbp != s.root || order[k].mb != s.sky_box.mb + k) return;
    // The ground tiles, the terrain's first box, opaque: no transparency of the box or material.
    const auto* ground = static_cast<const XVBStruct*>(terrain->model);
    // Index 0 is required: the tiles must be the terrain's very first box, not merely present.
    if (find_box_by_name_from("tt", ground, 0) != 0) return;
    BoxHandle tiles;
    if (!get_sub_handle(s.terrain_box, tiles, 0) || !box_of(tiles) || box_of(tiles)->transparency != 0) return;
    XVMStruct* material = nullptr;
    get_model_material_pointer(tiles, material);
    if (!material || material->transparency != 0) return;

    const auto terrain_meshes = box_meshes(s.terrain_box);
    // Radius around the sky's centre that holds every ground vertex, and with them the flat faces
    // between them.
    float reach = 0;
    for (const auto& [mesh, at] : terrain_meshes)
        for (const Vector3& v : at) {
            const float d[3] = {v.x - SKY_CENTRE[0], v.y - SKY_CENTRE[1], v.z - SKY_CENTRE[2]};
            reach = std::max(reach, std::sqrt(dot3(d, d)));
        }
    float inner = 1e30f;
    for_face_planes(box_meshes(s.sky_box),
                    [&](const float* n, float c) { inner = std::min(inner, std::fabs(c - dot3(n, SKY_CENTRE))); });
    for_face_planes(box_meshes(s.plate_box), [&](const float* n, float c) {
        float lo = 1e30f, hi = -1e30f;
        for (const auto& [mesh, at] : terrain_meshes)
            for (const Vector3& v : at) {
                const float p[3] = {v.x, v.y, v.z};
                // The signed distance of a ground vertex from the plate's plane. If all lie
                // between -90 and -20, the plane is stored turned round with a clearance of 20; if
                // they lie on both sides, the clearance is 0 and the later test refuses.
                const float g = dot3(n, p) - c;
                lo = std::min(lo, g), hi = std::max(hi, g);
            }
        // The ground on the positive side of the plane.
        if (lo > 0)
            s.plate_faces.push_back({{n[0], n[1], n[2]}, c, lo});
        else if (hi < 0)
            s.plate_faces.push_back({{-n[0], -n[1], -n[2]}, -c, -hi});
        else
            s.plate_faces.push_back({{0, 0, 0}, 1, 0});
    });
    // A sky without usable faces gives 0, which no eye distance is below, so the later test fails.
    s.sky_inner = inner < 1e30f ? inner : 0;
    s.terrain_reach = reach;
    s.ground_first = true;
}

bool hidden_layers_behind_ground()
{
    SurfaceScene& s = surface_scene;
    // Cleared first, so a refusal does not leave an earlier answer standing.
    s.ground_drawn_first = false;
    if (!ground_before_hidden_layers || !s.ground_first) return false;
    // The dither of a 16-bit screen moves with every dithered draw: there the order stays.
    if (!back_buffer || back_buffer->format.bits != 32) return false;
    // The probe dot, drawn before the ground, must stay under it.
    float x = 0, y = 0;
    if (sun_probe_spot(x, y)) return false;
    const float eye[3] = {camera_eye[0], camera_eye[1], camera_eye[2]};
    const float d[3] = {eye[0] - SKY_CENTRE[0], eye[1] - SKY_CENTRE[1], eye[2] - SKY_CENTRE[2]};
    const float e = std::sqrt(dot3(d, d));
    // Eye and ground must both lie inside the sphere that no sky plane enters; then every ray from
    // the eye to the ground ends before the sky.
    if (!(e < s.sky_inner && s.terrain_reach < s.sky_inner)) return false;
    // On each ray, 1 - (ground depth / layer depth) is at least `share`: for a face plane, the
    // ground's distance from it over the eye's.
    float share = (s.sky_inner - s.terrain_reach) / (s.sky_inner + e);
    for (const SurfaceScene::PlateFace& f : s.plate_faces) {
        const float g = dot3(f.n, eye) - f.c;
        // The eye must be on the ground's side of the plane. With the eye 400 away and a clearance
        // of 100 the share is 0.25: on any ray the ground is at most three quarters as far as the
        // plate.
        if (!(f.clearance > 0 && g > 0)) return false;
        share = std::min(share, f.clearance / g);
    }
    // The ground lies within e + reach of the eye; depth is 1 - near / z, kept in 16 bits: four
    // steps apart, rounding and interpolation cannot bring the two together.
    const float farthest = e + s.terrain_reach;
    // The depth gap is at least near * share / farthest. With near 10, share 0.1 and farthest
    // 10000 it is about 6.5 steps and passes; a share of 0.05 gives about 3.3 and is refused.
    s.ground_drawn_first = 65535.0f * near_distance * share / farthest >= 4.0f;
    return s.ground_drawn_first;
}
