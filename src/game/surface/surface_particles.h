// Particles of a planet's surface: sparks, flames, smoke, dust, explosion flashes and the
// lights over buildings. Every planet has three systems; effects, weapons and buildings add to
// them, one step ages them by kind, and the colony view draws those of the viewed planet. They
// are this machine's picture: nothing in the game reads them, nothing saves them.
#pragma once
#include <cstdint>
#include <vector>

#include "engine3d/rotate.h"

// One particle. The engine's part holds the position as (h, x, y) in (x, y, z), h the height
// axis growing downwards, and the fade (0 full brightness) as its intensity.
struct SurfaceParticle : Particle {
    float vh = 0, vx = 0, vy = 0;
    int32_t fade_start = 0;
    // Kinds 11, 12, 13: the number of the building the light belongs to.
    int32_t tag = 0;
    float& h() { return position.x; }
    float& x() { return position.y; }
    float& y() { return position.z; }
    int32_t& fade() { return intensity; }
};

struct SurfaceParticleSystem {
    std::vector<Particle*> items; // every entry a SurfaceParticle
    // The planet whose view takes its particles; -1 takes them without the visibility test.
    int planet = -1;
    int blend_mode = 0;
    TextureSet* texture = nullptr;
    SurfaceParticleSystem() = default;
    SurfaceParticleSystem(const SurfaceParticleSystem&) = delete;
    SurfaceParticleSystem& operator=(const SurfaceParticleSystem&) = delete;
    ~SurfaceParticleSystem();
    int count() const { return int(items.size()); }
    SurfaceParticle& at(int i) { return *static_cast<SurfaceParticle*>(items[size_t(i)]); }
};

// The three systems of a planet, in drawing order: projectile trails and bursts, everything
// else, and the building lights (planet -1).
struct PlanetParticles {
    SurfaceParticleSystem trails, main, flash;
};
// The planet's systems; null outside 1..200.
PlanetParticles* planet_particles(int planet);

// The local empire sees the planet's surface: owns it, fights on it, or watches it by
// satellite (empire 7 always watches).
bool surface_in_view(int planet);

// One particle, unless the screen shows no surface (screens 2, 3, 13, 15 do) or the system's
// planet is not the viewed one in view of the local empire; null when none was added.
SurfaceParticle* add_particle(SurfaceParticleSystem& system, float h, float x, float y, float vh, float vx, float vy,
                              int r, int g, int b, int fade, float size, int kind);
// The same without the planet test, with the building number of the lights.
SurfaceParticle* add_screen_particle(SurfaceParticleSystem& system, float h, float x, float y, float vh, float vx,
                                     float vy, int r, int g, int b, int fade, float size, int kind, int tag);
void clear_particles(SurfaceParticleSystem& system);
void clear_all_surface_particles();

// One step of the main system (every 50 ms on the colony screen), with the colony step counter.
void step_main_particles(SurfaceParticleSystem& system, int step_counter);
// One step of the building lights.
void step_flash_particles(SurfaceParticleSystem& system);

// The planet whose colony view was built; 0 none (the view keeps it).
extern int VisiblePlanet;
