// The surface's short-lived effects: scorch marks where units died and buildings fell, the
// collapse of a removed building with its rubble, the two flash lights of a collapse, and the
// smoke of working buildings; and the stepping and drawing of the planet's particles. All of it
// is this machine's picture, drawn from the C library generator.
#include "surfaceview/surface_effects.h"

#include <algorithm>
#include <cmath>

#include "colonyscreen/colony_screen.h"
#include "engine3d/models.h"
#include "engine3d/texcache.h"
#include "gamestate/buildings.h"
#include "gamestate/planets.h"
#include "groundbattle/effect_tables.h"
#include "groundbattle/grwar.h"
#include "colony/colony.h"
#include "platform/crt_random.h"
#include "shell/main.h"
#include "base/options.h"
#include "base/screen_state.h"
#include "surface/building_view.h"
#include "surface/colony3d.h"
#include "surface/surface_particles.h"
#include "surface/terrain.h"

// Keeps the effects in three linked lists that own their members: an effect is pushed, updated
// until its update returns true, and then deleted. step_surface_view_effects updates smoke and
// rubble on every fifth step of a viewed colony and also moves debris and particles, while scorch
// marks age through tick_surface_effects. draw_scorch_marks draws the marks, and
// draw_battle_particles the other two lists followed by the particles. create_rubble feeds several
// of these at once when a building falls, adding a mark, flashes and debris, and hands the
// collapse itself back for the caller to push.
SurfaceEffect* surface_scorch_list = nullptr;
// Holds the flash lights of a collapse as well as the rubble.
SurfaceEffect* surface_rubble_list = nullptr;
SurfaceEffect* surface_smoke_list = nullptr;

namespace {

int rnd(int m) { return int(platform::crt_rand() % unsigned(m)); }

bool viewing_surface() { return current_screen == SCREEN_COLONY && !screen_change_pending && !screen_entering; }

// The building's ground point: its grid cell shifted to the middle of an odd footprint.
void building_ground(int kind, float gx, float gy, float& column, float& row)
{
    const BuildingViewRow* v = building_view_row(kind);
    // Matches footprint_vertices: width 3 at 10 has edges 9 and 12, so the middle is 10.5, and
    // depth 3 has edges 8 and 11, so it is 9.5. An unknown kind is not shifted.
    column = gx + (v && v->width % 2 ? 0.5f : 0.0f);
    row = gy - (v && v->depth % 2 ? 0.5f : 0.0f);
}

} // namespace

// The list takes ownership and will delete the effect. New effects go to the front; null is
// ignored.
void push_effect(SurfaceEffect*& list, SurfaceEffect* e)
{
    if (!e) return;
    e->next = list;
    list = e;
}

void update_effect_list(SurfaceEffect*& list)
{
    SurfaceEffect* prev = nullptr;
    for (SurfaceEffect* e = list; e;) {
        // Read before the update, as e may be deleted below. An update must not push onto the list
        // being walked: unlinking the head would then drop the new entry.
        SurfaceEffect* next = e->next;
        if (e->update()) {
            (prev ? prev->next : list) = next;
            delete e;
        } else {
            prev = e;
        }
        e = next;
    }
}

void draw_effect_list(SurfaceEffect* list)
{
    for (SurfaceEffect* e = list; e; e = e->next) e->draw();
}

void clear_effect_list(SurfaceEffect*& list)
{
    while (list) {
        SurfaceEffect* next = list->next;
        delete list;
        list = next;
    }
}

// ---- scorch marks ----

ScorchMark::ScorchMark(float x_, float y_, float height_, float width_, float depth_, TextureSet* texture_)
    : x(x_), y(y_), height(height_), width(width_), depth(depth_), texture(texture_)
{}

bool ScorchMark::update()
{
    // This machine's picture: the C library generator, never a game stream.
    if (rnd(100) < 10) ++fade;
    return fade >= 255;
}

void ScorchMark::draw()
{
    if (texture) set_texture_cached(texture);
    // The fade goes into the top byte while the grey falls: at 55 the grey is 200 in each channel.
    const uint32_t c = uint32_t(fade) << 24 | uint32_t(255 - fade) * 0x010101u;
    const float h = height - 2.0f, x0 = x - width / 2, x1 = x + width / 2, y0 = y - depth / 2, y1 = y + depth / 2;
    auto v = [&](float px, float py, float u, float w) { return TLVertex{h, px, py, 0.5f, c, 0, u, w}; };
    const TLVertex t[6] = {v(x0, y1, 0, 0), v(x1, y1, 1, 0), v(x1, y0, 1, 1),
                           v(x0, y1, 0, 0), v(x0, y0, 0, 1), v(x1, y0, 1, 1)};
    // Darkening: the texture is bright where the ground burnt, and the mark fades with its
    // colour going to black.
    draw_world_triangles(t, 6, 2);
}

void add_unit_scorch_mark(int planet, float h, float x, float y)
{
    if (!surface_view.view_built || planet != VisiblePlanet) return;
    push_effect(surface_scorch_list, new ScorchMark(x, y, h, 80, 80, surface_scene.unit_scorch_texture));
}

// ---- flash lights ----

FlashLight::FlashLight(float h_, float x_, float y_, int kind_) : h(h_), x(x_), y(y_), kind(kind_)
{
    const float at[4] = {h, x, y, 0};
    add_range_light(kind == 0 ? 0x80FFFFFFu : 0xC8009BFFu, at, 50000.0f, surface_scene.object_box, light);
    if (kind == 0) set_light_flag(light, 1);
    set_light_range(light, 50000.0f);
}

FlashLight::~FlashLight()
{
    // When the flash ended by itself, update has already removed the light; alive prevents a
    // second removal.
    if (alive) remove_light(light);
}

bool FlashLight::update()
{
    // Shrinks by a tenth each time, cut to a whole number; a range of 50000 drops below 2000 on
    // the 31st update.
    range = int(float(range) * 0.9f);
    if (range <= 2000) {
        remove_light(light);
        alive = false;
        return true;
    }
    set_light_range(light, float(range));
    return false;
}

// ---- rubble ----

RubbleEffect* create_rubble(int planet, int building, BoxHandle body)
{
    // Checked before anything is created: on null the caller still owns body and has to remove it.
    if (!planet_in_table(planet) || !Buildings[planet] || building < 1 || building > BuildingCount[planet])
        return nullptr;
    const SurfaceBuilding& b = Buildings[planet][building];
    const BuildingViewRow* row = building_view_row(b.eTipus);
    if (!row) return nullptr;
    auto* r = new RubbleEffect;
    r->building_box = body;
    r->kind = b.eTipus;
    const float w = float(row->width), d = float(row->depth);
    add_model_scaled(load_model_by_name("torm_e.xvb", 0), surface_scene.effects, 0.000078125f, r->rubble_box);
    if (box_of(r->rubble_box)) {
        set_box_rotation(r->rubble_box, 0, 1.5707f, 0);
        scale_box_rows(r->rubble_box, d, w, w / 1.5f);
    }
    float column = 0, row_ = 0;
    building_ground(b.eTipus, b.x, b.y, column, row_);
    float x = 0, y = 0;
    building_world_point(0, column, row_, x, y);
    const float ground = column / 4 > 200 || row_ / 4 > 200 ? 0 : terrain_height(column / 4, row_ / 4, planet - 1);
    push_effect(surface_scorch_list,
                new ScorchMark(x, y, ground, w * 40, d * 40, surface_scene.building_scorch_texture));
    // Smaller h is higher, so a wider building gets its rubble lifted further, by 5 per cell of
    // width.
    if (box_of(r->rubble_box)) set_box_position(r->rubble_box, ground - w * 5, x, y);
    if (box_of(body)) clear_box_flags(body, 0x2000);
    r->h = ground, r->x = x, r->y = y;
    r->cell_x = int(column), r->cell_y = int(row_);
    // The flash and the debris come from where the building stands, sunk while it was built.
    float base = b.height;
    // eEpIdo is the time left, 50 to a day. With 10 build days and 200 left, 4 days remain, 60
    // percent is done and base lies 0.4 of the sink depth below b.height. The kind is checked
    // before it indexes the tables, and t before the division.
    if (b.eEpIdo > 0 && b.eTipus <= BUILDING_KINDS) {
        const int t = BuildingType[b.eTipus].bBuildDays;
        if (t > 0) base = b.height + (1 - float((t - b.eEpIdo / 50) * 100 / t) / 100) * BuildingSinkDepth[b.eTipus];
    }
    if (planet == VisiblePlanet && viewing_surface()) {
        if (PlanetParticles* pp = planet_particles(planet))
            add_particle(pp->main, base, x, y, 0, 0, 0, 255, 255, 255, 0, float(100 + rnd(100)), 4);
        if (const GrWar* w = ground_war(planet)) {
            const float at[3] = {base, x, y};
            for (int i = 0; i < 24; ++i) {
                // Speeds run from -4 to -1.1 in h, so each piece starts upwards, and from -3 to
                // 2.9 sideways.
                const float v[3] = {float(rnd(30)) / 10 - 4, float(rnd(60)) / 10 - 3, float(rnd(60)) / 10 - 3};
                spawn_debris(*w, at, v);
            }
        }
    }
    push_effect(surface_rubble_list, new FlashLight(base, x, y, 0));
    push_effect(surface_rubble_list, new FlashLight(base, x, y, 1));
    return r;
}

RubbleEffect::~RubbleEffect()
{
    if (box_of(rubble_box)) remove_box(rubble_box);
    // While collapsing is set, the building's box is still this effect's to remove; afterwards
    // update has done it.
    if (collapsing && box_of(building_box)) remove_box(building_box);
}

// Runs in two stages: the building fades out while the rubble appears, then the rubble fades.
// Returns true only at the end of the second.
bool RubbleEffect::update()
{
    if (rubble_fading_in) {
        rubble_transparency -= 3;
        if (rubble_transparency < 1) rubble_transparency = 1, rubble_fading_in = false;
    }
    if (collapsing) {
        building_fade += 15;
        frame = std::min(frame + 0.1875f, 10.0f);
        // Counted from 0 this happens on the 67th update, at 1005; the value is cut back so that
        // draw gets no fraction above 1.
        if (building_fade > 1000) {
            building_fade = 1000;
            collapsing = false;
            if (box_of(building_box)) remove_box(building_box);
            surface_view.shadow_refresh = true;
        }
        if (PlanetParticles* pp = planet_particles(VisiblePlanet))
            for (int k = 0; k < 2; ++k)
                add_particle(pp->main, h, x, y, 0, float(rnd(100)) / 10 - 5, float(rnd(100)) / 10 - 5, 200, 200, 175,
                             128, 20.0f, 8);
        return false;
    }
    if (!fading_out) {
        fading_out = true;
        rubble_fading_in = false;
        // Starts from nearly solid even if the fade-in had not finished; adding 3 an update, 100
        // is reached on the 33rd.
        rubble_transparency = 1;
    }
    rubble_transparency += 3;
    if (rubble_transparency >= 100) {
        fading_out = false;
        if (current_screen == SCREEN_COLONY && !screen_entering && box_of(rubble_box)) remove_box(rubble_box);
        return true;
    }
    return false;
}

void RubbleEffect::draw()
{
    if (box_of(rubble_box)) set_box_transparency(rubble_box, float(rubble_transparency) / 100);
    if (!collapsing || !box_of(building_box)) return;
    const float fade = float(building_fade) / 1000;
    // Squared, so the building stays solid for longer: half-way through it is only a quarter
    // transparent.
    set_box_transparency(building_box, fade * fade);
    set_box_flags(building_box, 0x4000000);
    // Kinds listed here fade without playing their animation frames.
    static const int still[] = {2, 10, 11, 12, 28, 29, 30, 31, 41, 50, 53, 55};
    if (building_model_detail == 2 && std::find(std::begin(still), std::end(still), kind) == std::end(still) &&
        frame >= 0)
        set_box_frame(building_box, frame);
}

// ---- smoke ----

bool SmokeEffect::update()
{
    const SurfaceScene& s = surface_scene;
    // The effect ends when the building's model is gone. The check after it only pauses: an
    // inactive building returns false and can smoke again later.
    if (building < 1 || size_t(building) > s.buildings.size() || !box_of(s.buildings[size_t(building - 1)].body))
        return true;
    const int planet = VisiblePlanet;
    if (!planet_in_table(planet) || !Buildings[planet] || building > BuildingCount[planet] ||
        !(Buildings[planet][building].flags & eAktiv))
        return false;
    // The size is half of a whole number between 5 and 9, so 2.5 to 4.5; the negative speed sends
    // the smoke up.
    if (PlanetParticles* pp = planet_particles(planet))
        add_particle(pp->main, h, x + float(rnd(5)) - 2.5f, y + float(rnd(5)) - 2.5f,
                     (float(rnd(10)) / 10 + 0.5f) * -5 / 3.5f, 0, 0, 100, 100, 90, 128, float((rnd(10) / 2 + 5)) / 2,
                     10);
    return false;
}

// ---- the lists' owners ----

void tick_surface_effects(int steps)
{
    for (int k = 0; k < steps; ++k) update_effect_list(surface_scorch_list);
}

void clear_surface_effects(bool scorch_only)
{
    if (!scorch_only) {
        clear_effect_list(surface_rubble_list);
        clear_effect_list(surface_smoke_list);
    }
    clear_effect_list(surface_scorch_list);
}

void emit_building_particles(int planet)
{
    PlanetParticles* pp = planet_particles(planet);
    if (!pp || !planet_in_table(planet) || !Buildings[planet]) return;
    auto flame = [pp](float h, float x, float y) {
        // One value shifts both x and y, and one speed drives both below, so flames scatter and
        // drift along a diagonal.
        const float t = next_effect_value(EFFECT_SCATTER);
        const float vh = (next_effect_value(EFFECT_RISE) + 0.5f) * -5;
        const float v = next_effect_value(EFFECT_CROSS_SPEED) - 1;
        const int r = 255 - int(next_effect_value(EFFECT_RED_LOSS));
        const int g = 163 - int(next_effect_value(EFFECT_GREEN_LOSS));
        const int b = int(next_effect_value(EFFECT_BLUE));
        add_particle(pp->main, h, x + t - 10, y + t - 10, vh, v, v, r, g, b, 0, 5 + next_effect_value(EFFECT_SIZE), 3);
    };
    const SurfaceScene& s = surface_scene;
    for (int n = 1; n <= BuildingCount[planet]; ++n) {
        const SurfaceBuilding& b = Buildings[planet][n];
        if (b.eTipus == 0) continue;
        float x = 0, y = 0;
        building_world_point(0, b.x, b.y, x, y);
        if (b.eTipus == 10 && (b.flags & eAktiv) && surface_effects)
            for (int k = 0; k < 3; ++k) flame(b.height - 15, x, y);
        // The view may hold fewer records than the building table, and BUILDING_KINDS bounds the
        // type table.
        if (b.eTipus > BUILDING_KINDS || size_t(n) > s.buildings.size()) continue;
        const int q = BuildingType[b.eTipus].bHitPoints / 4;
        const auto& spots = s.buildings[size_t(n - 1)].emitter_spots;
        // With 400 hit points q is 100: damage 250 exceeds 100 and 200 but not 300, so two spots
        // burn with two flames each.
        for (int k = 0; k < 3; ++k)
            if (b.eDamage > (k + 1) * q)
                for (int j = 0; j < 2; ++j) flame(spots[k][0], spots[k][1], spots[k][2]);
    }
}

void step_surface_view_effects(int step)
{
    const bool colony = current_screen == SCREEN_COLONY;
    if (colony && step % 5 == 0 && viewing_surface()) {
        update_effect_list(surface_smoke_list);
        update_effect_list(surface_rubble_list);
        if (surface_view.view_built) {
            emit_building_particles(VisiblePlanet);
            update_stand_models(VisiblePlanet);
        }
        if (const GrWar* w = surface_view.view_built ? ground_war(VisiblePlanet) : nullptr) {
            emit_damaged_group_flames(*w);
            animate_selection_rings(*w, step / 5);
        }
    }
    if (!colony) return;
    // Debris and particles go on during a screen change; only the block above stops for it.
    if (step % 2 == 0) step_debris();
    // Particles of the other ground war planets age here too, not just those of the viewed one.
    for (int p = 1; p <= GROUND_WARS; ++p) {
        PlanetParticles* pp = planet_particles(p);
        if (!pp) continue;
        if (step % 5 == 0) {
            step_main_particles(pp->main, step);
            step_flash_particles(pp->flash);
        }
    }
}

void draw_battle_particles(int)
{
    if (screen_change_pending) return;
    PlanetParticles* pp = planet_particles(VisiblePlanet);
    if (!pp) return;
    draw_effect_list(surface_rubble_list);
    draw_effect_list(surface_smoke_list);
    TextureSet* cloud = surface_scene.cloud_texture;
    TextureSet* flare = surface_scene.flare_texture;
    for (SurfaceParticleSystem* s : {&pp->trails, &pp->main, &pp->flash}) {
        // Wraps the particles in place, without a copy; flash particles use the flare texture, the
        // rest the cloud.
        ParticleSystem ps{s->items.data(), s->count(), 0, s == &pp->flash ? flare : cloud};
        draw_particle_system(&ps);
    }
}

void draw_scorch_marks() { draw_effect_list(surface_scorch_list); }
