/*
 * Creates, ages and removes the particles over planet surfaces. add_particle tests the system's
 * planet and passes on to add_screen_particle, which tests the screen and allocates the particle;
 * the two step functions then change or drop entries by kind. A system owns the raw pointers in
 * its items, which remove_at and clear_particles delete. VisiblePlanet is shared by adding and
 * stepping, and a light finds its building through it and its tag.
 */
#include "surface/surface_particles.h"

#include <cmath>
#include <memory>

#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"
#include "platform/crt_random.h"
#include "base/screen_state.h"
#include "surface/building_view.h"

int VisiblePlanet = 0;

namespace {

// Planets 1..GROUND_WARS at their number.
std::unique_ptr<PlanetParticles[]> all_particles;

// The last entry moves into the freed place, so the order changes and a caller's loop must look at
// index i again instead of advancing, or the moved entry would miss its step.
void remove_at(SurfaceParticleSystem& s, int i)
{
    delete &s.at(i);
    s.items[size_t(i)] = s.items.back();
    s.items.pop_back();
}

// Greying by 1/n: each channel moves an n-th of the way to the grey of the three.
void grey(SurfaceParticle& p, int n)
{
    // Taken before the loop so that all three channels head for the same grey: with n = 10, (200,
    // 100, 0) has m = 100 and becomes (190, 100, 10).
    const int m = (p.r + p.g + p.b) / 3;
    for (int32_t* c : {&p.r, &p.g, &p.b}) *c = int(float(*c) + float(m - *c) / float(n));
}

// A light over building `tag` of the viewed planet: the building, or null when it is gone.
const SurfaceBuilding* light_building(int tag)
{
    // Tags are looked up on the viewed planet, not on the system's own, so a system with lights
    // must be stepped only while its planet is the viewed one.
    const int planet = VisiblePlanet;
    if (!planet_in_table(planet) || !Buildings[planet] || tag < 1 || tag > BuildingCount[planet]) return nullptr;
    const SurfaceBuilding& b = Buildings[planet][tag];
    return b.eTipus ? &b : nullptr;
}

bool light_shown(const SurfaceBuilding& b, bool in_view)
{
    return in_view && (b.flags & eAktiv) && !(b.flags & BUILDING_SWITCHED_OFF);
}

} // namespace

SurfaceParticleSystem::~SurfaceParticleSystem() { clear_particles(*this); }

PlanetParticles* planet_particles(int planet)
{
    if (planet < 1 || planet > GROUND_WARS) return nullptr;
    if (!all_particles) {
        // One entry more than there are planets, so that a planet's number is its index. flash
        // keeps planet -1, which makes add_particle skip its visibility test.
        all_particles = std::make_unique<PlanetParticles[]>(GROUND_WARS + 1);
        for (int p = 0; p <= GROUND_WARS; ++p) {
            all_particles[size_t(p)].trails.planet = p;
            all_particles[size_t(p)].main.planet = p;
        }
    }
    return &all_particles[size_t(planet)];
}

bool surface_in_view(int planet)
{
    if (!planet_in_table(planet) || EN < 0 || EN >= EMPIRE_SLOTS) return false;
    const BolygoTipus& p = Bolygok[planet];
    if (p.pTulaj == EN || EN == 7 || p.pMuholdak[EN] != 0) return true;
    const GrWar* w = ground_war(planet);
    return w && EN <= GROUND_EMPIRES && w->present[EN];
}

SurfaceParticle* add_screen_particle(SurfaceParticleSystem& system, float h, float x, float y, float vh, float vx,
                                     float vy, int r, int g, int b, int fade, float size, int kind, int tag)
{
    if (current_screen != 2 && current_screen != 3 && current_screen != 13 && current_screen != 15) return nullptr;
    auto* p = new SurfaceParticle;
    p->position = Vector3{h, x, y};
    p->vh = vh, p->vx = vx, p->vy = vy;
    p->r = r, p->g = g, p->b = b;
    p->intensity = fade;
    p->fade_start = fade;
    p->size = size;
    p->kind = kind;
    p->frame = 0;
    p->tag = tag;
    system.items.push_back(p);
    return p;
}

SurfaceParticle* add_particle(SurfaceParticleSystem& system, float h, float x, float y, float vh, float vx, float vy,
                              int r, int g, int b, int fade, float size, int kind)
{
    if (system.planet != -1 && (system.planet != VisiblePlanet || !surface_in_view(system.planet))) return nullptr;
    // Tag 0 fits no building, so a light added this way would be dropped by its next step; lights
    // need add_screen_particle with their building's number.
    return add_screen_particle(system, h, x, y, vh, vx, vy, r, g, b, fade, size, kind, 0);
}

void clear_particles(SurfaceParticleSystem& system)
{
    for (Particle* p : system.items) delete static_cast<SurfaceParticle*>(p);
    system.items.clear();
    system.items.shrink_to_fit();
}

void clear_all_surface_particles()
{
    if (!all_particles) return;
    for (int p = 0; p <= GROUND_WARS; ++p)
        for (SurfaceParticleSystem* s : {&all_particles[size_t(p)].trails, &all_particles[size_t(p)].main,
                                         &all_particles[size_t(p)].flash})
            clear_particles(*s);
}

void step_main_particles(SurfaceParticleSystem& system, int step_counter)
{
    // What one step does to a kind. Kind 0 starting at fade 0 gains 5 a step, reaches its limit
    // 250 after 50 steps and goes on the 51st. As h grows downwards, the positive lift of kind 5
    // pulls it down and the negative one of kind 8 makes it rise.
    struct Rule {
        int fade_step, limit;
        float damp_h, damp_xy, lift, drift;
        float grow;
        int grey;
    };
    // Kinds 0..10 (4 moves its frame, 11..13 follow their buildings).
    static const Rule RULES[11] = {
        {5, 250, 0.95f, 0.95f, 0, 0, 1.0f, 10}, {15, 240, 0.87f, 0.97f, 0, 0, 0.5f, 15},
        {10, 245, 0.95f, 0.95f, 0, 0, 0.2f, 0}, {15, 240, 0.97f, 0.97f, 0, 0, 0.5f, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},               {4, 245, 1, 1.075f, 0.2f, 0, 0.3f, 0},
        {1, 255, 1, 1, 0, 0, 0.5f, 0},          {20, 245, 0.95f, 0.95f, 0, 0, 0.2f, 0},
        {3, 245, 1, 0.965f, -0.15f, 0, 0.3f, 0}, {15, 240, 0.97f, 0.96f, 0, 0, 0.3f, 10},
        {3, 250, 1, 1, 0, 0.08f, 0.3f, 0},
    };
    const bool in_view = surface_in_view(VisiblePlanet);
    for (int i = 0; i < system.count();) {
        SurfaceParticle& p = system.at(i);
        if (p.kind == 4) {
            if (++p.frame >= 25) {
                remove_at(system, i);
                continue;
            }
        } else if (p.kind >= 0 && p.kind <= 10) {
            const Rule& k = RULES[p.kind];
            // Kind 3 lingers at the end: from 0 it reaches 195 in 13 steps of 15, then gains only
            // 4 a step and is removed at 243, on step 25. Its greying below happens only in this
            // slow tail.
            p.fade() += p.kind == 3 && p.fade() >= 190 ? 4 : k.fade_step;
            if (p.fade() > k.limit) {
                remove_at(system, i);
                continue;
            }
            p.h() += p.vh, p.x() += p.vx, p.y() += p.vy;
            p.vh = p.vh * k.damp_h + k.lift;
            if (p.kind == 10) {
                p.vx += k.drift, p.vy += k.drift;
            } else {
                p.vx *= k.damp_xy, p.vy *= k.damp_xy;
            }
            p.size += k.grow;
            if (k.grey) grey(p, k.grey);
            if (p.kind == 3 && p.fade() > 190) grey(p, 5);
        } else if (p.kind == 11 || p.kind == 13) {
            const SurfaceBuilding* b = light_building(p.tag);
            if (!b) {
                remove_at(system, i);
                continue;
            }
            if (!light_shown(*b, in_view)) {
                // A hidden light keeps its entry with size 0, so it can come back when the
                // building is switched on or the planet is seen again.
                p.size = 0;
            } else {
                float cx = 0, cy = 0;
                building_world_point(b->eTipus, b->x, b->y, cx, cy);
                // The index enters the phase so that several lights do not swing in unison. For
                // kind 11 a full swing of 45 to either side takes 2 * pi * 60, about 377 counts of
                // step_counter.
                const float s = float(step_counter), fi = float(i);
                if (p.kind == 11) {
                    p.h() = b->height - 10;
                    p.x() = cx + 45 * std::sin(s / 60 + fi);
                } else {
                    const float k = 1 + 0.15f * std::sin(fi / 31);
                    p.x() = cx + 15 * k * std::sin(fi + s / (60 * k));
                    p.y() = cy + 15 * k * std::cos(fi + s / (60 * k));
                }
                // Drawn only when the light appears: 10, 12, 14, 16 or 18, then kept until it is
                // hidden again.
                if (p.size == 0) p.size = float(10 + 2 * ((platform::crt_rand() % 10) / 2));
            }
        }
        ++i;
    }
}

void step_flash_particles(SurfaceParticleSystem& system)
{
    const bool in_view = surface_in_view(VisiblePlanet);
    for (int i = 0; i < system.count();) {
        SurfaceParticle& p = system.at(i);
        if (p.kind == 12) {
            const SurfaceBuilding* b = light_building(p.tag);
            if (!b) {
                remove_at(system, i);
                continue;
            }
            // Drawn anew on each step, so a shown light flickers between 20 and 29.
            p.size = light_shown(*b, in_view) ? float(20 + platform::crt_rand() % 10) : 0.0f;
        }
        ++i;
    }
}
