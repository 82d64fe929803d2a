// The viewed battle's projectiles, fighters and debris as models. The rules keep the records and
// fly them; this view keeps the models (one per record it has seen) and the debris of blasts,
// which only this machine sees: nothing here is saved or reaches the game.
#include "surfaceview/surface_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine3d/models.h"
#include "engine3d/raycast.h"
#include "groundbattle/grwar.h"
#include "platform/crt_random.h"
#include "shell/main.h"
#include "base/screen_state.h"
#include "surface/colony3d.h"
#include "surface/surface_particles.h"
#include "surfaceview/surface_effects.h"

namespace {

// Shows a battle's records as boxes in the scene. Each frame prepare_battle_draw runs follow over
// the rocket, shot and heavy shot lists, so that model i belongs to record i, and then places the
// fighters and the debris. Debris has no record: spawn_debris adds pieces, step_debris moves and
// ages them, and drawing only reads them. Handles and debris serve one planet at a time, noted in
// battle_models.planet, and a change of planet releases them first. impact_on_model goes the other
// way and asks the scene where a shot meets its target's model.
struct BattleModels {
    int planet = 0;
    std::vector<BoxHandle> rockets, shots, heavy_shots;
    BoxHandle fighters[FIGHTERS];
};
BattleModels battle_models;

// Positions and velocities are in the order h, x, y, with h growing downwards. Copying the record
// copies the handle but makes no second box.
struct Debris {
    BoxHandle box;
    float at[3], velocity[3];
    float fade = 0;
    int steps_left = DEBRIS_STEPS;
};
std::vector<Debris> debris;

bool planet_on_screen(int planet)
{
    return surface_view.view_built && planet == VisiblePlanet && current_screen == SCREEN_COLONY &&
           !screen_change_pending && !screen_entering;
}

// The handle is reset as well, so that follow sees an empty slot and can make a new model.
void remove_model(BoxHandle& h)
{
    if (box_of(h)) remove_box(h);
    h = BoxHandle{};
}

// A model of the colony folders in a container of the scene; see-through effects drop the flags
// that would light and shade them.
BoxHandle make_model(const char* name, XVBStruct* container, float size, bool glowing)
{
    BoxHandle h;
    if (!container) return h;
    // The model folder is shared state, so the previous one is copied and put back after loading.
    const std::string models = set_model_folder("vector/colony/");
    add_model_sized(load_model_by_name(name, 0), container, size, h);
    set_model_folder(models.c_str());
    if (box_of(h) && glowing) {
        set_box_flags(h, 0x20);
        clear_box_flags(h, 8 | 1 | 4);
    }
    return h;
}

// Kinds 1 and 2 share their two models and differ only in size, 0.5 against 0.05. Kinds 4 to 6
// index BEAMS from 0, so kind 5 takes heavyshot.xvb. Another kind gets an empty handle, and follow
// leaves that shot undrawn.
BoxHandle make_shot_model(int kind)
{
    SurfaceScene& s = surface_scene;
    static const char* const BEAMS[3] = {"lightshot.xvb", "heavyshot.xvb", "megashot.xvb"};
    switch (kind) {
    case 0: return make_model("laser.xvb", s.effects, 0.06f, true);
    case 1: return make_model(platform::crt_rand() & 1 ? "biglaser5.xvb" : "biglaser4.xvb", s.effects, 0.5f, true);
    case 2: return make_model(platform::crt_rand() & 1 ? "biglaser5.xvb" : "biglaser4.xvb", s.effects, 0.05f, true);
    case 3: return make_model("manipulator.xvb", s.objects, 0.015f, false);
    case 4:
    case 5:
    case 6: return make_model(BEAMS[kind - 4], s.effects, 0.012f, true);
    default: return BoxHandle{};
    }
}

// The rotation is cleared first so that the turn does not build on last frame's. A zero direction
// points nowhere and leaves the model unturned.
void point_along(const BoxHandle& h, float vh, float vx, float vy, float roll)
{
    set_box_rotation(h, 0, 0, 0);
    if (vh != 0 || vx != 0 || vy != 0) orient_box_to_direction(h, Vector3{vh, vx, vy}, roll);
}

// Copies the record out of its bytes, which need not be aligned for R. Too few bytes, as in a
// freed slot, give false and leave r as it was.
template <class R>
bool read_record(const std::vector<uint8_t>& bytes, R& r)
{
    if (bytes.size() < sizeof(R)) return false;
    std::memcpy(&r, bytes.data(), sizeof r);
    return true;
}

// Models follow one list of records: made for records without one, dropped for freed slots.
template <class R, class Make, class Place>
void follow(const std::vector<std::vector<uint8_t>>& records, std::vector<BoxHandle>& models, Make make, Place place)
{
    // Surplus models must go before the resize, which would drop their handles and leave the boxes
    // in the scene.
    for (size_t i = records.size(); i < models.size(); ++i) remove_model(models[i]);
    models.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        R r{};
        if (!read_record(records[i], r)) {
            remove_model(models[i]);
            continue;
        }
        if (!box_of(models[i])) models[i] = make(r);
        if (!box_of(models[i])) continue;
        set_box_position(models[i], r.h, r.x, r.y);
        place(models[i], r, int(i));
    }
}

} // namespace

void release_battle_models()
{
    BattleModels& m = battle_models;
    for (auto* list : {&m.rockets, &m.shots, &m.heavy_shots}) {
        for (BoxHandle& h : *list) remove_model(h);
        list->clear();
    }
    for (BoxHandle& h : m.fighters) remove_model(h);
    for (Debris& d : debris) remove_model(d.box);
    debris.clear();
    m.planet = 0;
}

// Drops the handles without touching the scene, unlike release_battle_models; a box still in the
// scene would stay there with no handle here to remove it.
void forget_battle_models()
{
    BattleModels& m = battle_models;
    for (auto* list : {&m.rockets, &m.shots, &m.heavy_shots}) list->clear();
    for (BoxHandle& h : m.fighters) h = BoxHandle{};
    debris.clear();
    m.planet = 0;
}

// List 0 is rockets, 1 shots and 2 heavy shots. The pointer leads into a vector that follow
// resizes, so it must not be kept beyond the next draw.
const BoxHandle* projectile_model(int list, int slot)
{
    BattleModels& m = battle_models;
    std::vector<BoxHandle>* lists[3] = {&m.rockets, &m.shots, &m.heavy_shots};
    if (list < 0 || list > 2 || slot < 0 || size_t(slot) >= lists[list]->size()) return nullptr;
    const BoxHandle& h = (*lists[list])[size_t(slot)];
    return box_of(h) ? &h : nullptr;
}

const BoxHandle* fighter_model(int k) { return k >= 0 && k < FIGHTERS ? &battle_models.fighters[k] : nullptr; }

int debris_count() { return int(debris.size()); }

void build_explosion_points(int planet)
{
    SurfaceScene& s = surface_scene;
    std::vector<ParticlePoint>& out = s.explosion_points;
    out.clear();
    if (PlanetParticles* pp = planet_particles(planet))
        for (SurfaceParticleSystem* system : {&pp->trails, &pp->main})
            for (int i = 0; i < system->count(); ++i) {
                SurfaceParticle& p = system->at(i);
                if (p.kind != 4) continue;
                ParticlePoint q{};
                q.x = p.h(), q.y = p.x(), q.z = p.y();
                // Clamped because a value above 255 would run into the neighbouring channel once
                // shifted.
                auto channel = [](int c) { return uint32_t(std::clamp(c, 0, 255)); };
                q.colour = channel(p.fade()) << 24 | channel(p.r) << 16 | channel(p.g) << 8 | channel(p.b);
                q.size = q.base_size = p.size;
                q.age = float(p.frame);
                out.push_back(q);
            }
    // Set after the loop, since growing the vector can move its storage.
    ParticleList& list = s.battle_lists[2];
    list.points = out.data();
    list.count = int(out.size());
}

void prepare_battle_draw(const GrWar& w)
{
    BattleModels& m = battle_models;
    if (!planet_on_screen(w.planet)) return;
    build_explosion_points(w.planet);
    if (m.planet != w.planet) {
        release_battle_models();
        m.planet = w.planet;
    }
    SurfaceScene& s = surface_scene;
    const float t = float(ground_tick_counter) / 10;
    follow<RocketRecord>(
        w.rockets, m.rockets, [&](const RocketRecord&) { return make_model("rocket.xvb", s.objects, 0.01f, false); },
        [](const BoxHandle& h, const RocketRecord& r, int) { point_along(h, r.vh, r.vx, r.vy, 0); });
    follow<ShotRecord>(
        w.shots, m.shots, [](const ShotRecord& r) { return make_shot_model(r.kind); },
        [t](const BoxHandle& h, const ShotRecord& r, int) {
            // These kinds spin about all three axes with time instead of pointing along their
            // flight.
            if (r.kind >= 4 && r.kind <= 6)
                set_box_rotation(h, t, t, t);
            else
                point_along(h, r.vh, r.vx, r.vy, 0);
        });
    follow<HeavyShotRecord>(
        w.heavy_shots, m.heavy_shots,
        [&](const HeavyShotRecord&) {
            BoxHandle h = make_model("paralyze.xvb", s.effects, 0.015f, false);
            if (box_of(h)) clear_box_flags(h, 8 | 1 | 4 | 0x20);
            return h;
        },
        [](const BoxHandle& h, const HeavyShotRecord& r, int) { point_along(h, r.vh, r.vx, r.vy, 0); });
    // The fly-by's fighters: shown and flown while it is under way.
    for (int k = 0; k < FIGHTERS; ++k) {
        BoxHandle& h = m.fighters[k];
        if (!box_of(h)) {
            h = make_model("vad.xvb", s.objects, 0.06f, false);
            // The fighters are made once and stay hidden between fly-bys.
            if (box_of(h)) hide_box(h);
        }
        if (!box_of(h)) continue;
        if (!w.flyby_active) {
            hide_box(h);
            continue;
        }
        const FighterRecord f = fighter(w, k);
        show_box(h);
        set_box_position(h, f.h, f.x, f.y);
        point_along(h, f.dir_h, f.dir_x, f.dir_y, float(f.phase) / 15);
    }
    // Tumbling debris, fading as it falls.
    const float tumble = 2 * t;
    for (size_t i = 0; i < debris.size(); ++i) {
        const Debris& d = debris[i];
        if (!box_of(d.box)) continue;
        set_box_position(d.box, d.at[0], d.at[1], d.at[2]);
        // The index picks the spin: piece 0 turns by -1, 0, 0 times tumble, piece 1 by 0, 1, 1 and
        // piece 2 by 1, 2, 0. The cast to int comes before the subtraction because an unsigned 0 -
        // 1 would wrap.
        set_box_rotation(d.box, tumble * float(int(i % 3) - 1), tumble * float(i % 3), tumble * float(i % 2));
        set_box_transparency(d.box, d.fade);
    }
}

// A negative target is building -target, counted from 1; otherwise it is a unit. Returns false
// when the planet is not shown, there is no live model or the ray misses, and at is written only
// on a hit.
bool impact_on_model(const GrWar& w, int target, const float from[3], const float to[3], float at[3])
{
    if (!planet_on_screen(w.planet)) return false;
    auto building = [](int64_t k) {
        return k >= 1 && size_t(k) <= surface_scene.buildings.size() ? &surface_scene.buildings[size_t(k - 1)].body
                                                                      : nullptr;
    };
    const BoxHandle* model = nullptr;
    if (target < 0) {
        model = building(-int64_t(target));
    } else if (const UnitView* u = unit_view(target)) {
        // A turret without a gun model of its own is drawn with its building's.
        const TankGroup* g = w.group(target);
        if (!u->turret)
            model = &u->body;
        else
            model = box_of(u->gun) || !g ? &u->gun : building(g->building);
    }
    BoxType* b = model ? box_of(*model) : nullptr;
    if (!b) return false;
    // Only the target takes the ray; its flags are put back as they were.
    const uint32_t flags = b->flags, mask = b->mask;
    set_box_flags(*model, 0x100000);
    // The ray starts twenty times as far from the target point as the given start, so that a model
    // reaching out to that start is still entered from outside.
    for (int k = 0; k < 3; ++k) ray_start[k] = to[k] + 20 * (from[k] - to[k]), ray_end[k] = to[k];
    ray_start[3] = ray_end[3] = 0;
    raycast_scene();
    // Restored before the hit test, so a miss leaves the box unchanged too.
    b->flags = flags, b->mask = mask;
    if (!ray_hit_found) return false;
    std::copy(ray_hit_point, ray_hit_point + 3, at);
    return true;
}

void spawn_debris(const GrWar& w, const float at[3], const float velocity[3])
{
    // While every building is being destroyed the planet makes no more pieces.
    if (!planet_on_screen(w.planet) || w.destruction_countdown == 0) return;
    // Switching here keeps the next prepare_battle_draw from releasing the new pieces as another
    // planet's.
    if (battle_models.planet != w.planet) {
        release_battle_models();
        battle_models.planet = w.planet;
    }
    Debris d;
    std::memcpy(d.at, at, sizeof d.at);
    std::memcpy(d.velocity, velocity, sizeof d.velocity);
    char name[16];
    std::snprintf(name, sizeof name, "repesz%d.xvb", platform::crt_rand() % 3 + 1);
    d.box = make_model(name, surface_scene.objects, platform::crt_rand() % 2 ? 0.010f : 0.005f, false);
    debris.push_back(d);
}

// Surviving pieces move to the front during the walk; kept never passes i, so only entries already
// handled are overwritten, and the tail is cut at the end.
void step_debris()
{
    PlanetParticles* pp = planet_particles(battle_models.planet);
    size_t kept = 0;
    for (size_t i = 0; i < debris.size(); ++i) {
        Debris d = debris[i];
        bool gone = --d.steps_left <= 0;
        if (!gone) {
            // Every twelfth piece sparks.
            if (pp && i % 12 == 0) {
                auto r = [] { return float(platform::crt_rand() % 3 - 1); };
                add_particle(pp->main, d.at[0], d.at[1], d.at[2], r(), r(), r(), 255, 130, 0, 160, 5.0f, 0);
            }
            for (int k = 0; k < 3; ++k) d.at[k] += d.velocity[k];
            // This is gravity: a piece thrown up at -4 turns after about 80 steps. Only then does
            // it start to fade, by 0.01 a step, and it goes once past 1 unless steps_left runs out
            // first.
            d.velocity[0] += 0.05f;
            if (d.velocity[0] > 0) d.fade += 0.01f;
            gone = d.fade > 1.0f;
        }
        if (gone) {
            remove_model(d.box);
            continue;
        }
        debris[kept++] = d;
    }
    debris.resize(kept);
}
