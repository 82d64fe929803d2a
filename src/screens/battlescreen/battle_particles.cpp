/*
 * Fills ring pools with particles for sparks, smoke, glows, exhaust, flashes and explosions. Each
 * emitter takes slots through next, which resets them and converts the point by the pools' scale,
 * then sets motion and fading. init_particle_pools must run first, since next needs pools that are
 * not empty. Pool 4 holds sparks and smoke, pool 3 glows, exhaust and explosions, and pools 0 to 2
 * flashes.
 */
#include "battlescreen/battle_particles.h"

#include "platform/crt_random.h"

#include <cmath>

namespace {

using platform::crt_rand;

// Each channel keeps its low 8 bits, so 256 wraps to 0 rather than stopping at 255.
uint32_t rgb(int r, int g, int b) { return uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255); }

// Yields whole numbers from 0 to m - 1 as floats, so callers' divisions keep their fractions.
float r_mod(int m) { return static_cast<float>(crt_rand() % m); }

Vec3 random_direction()
{
    float x = r_mod(1000) - 500, y = r_mod(1000) - 500, z = r_mod(1000) - 500;
    float l = std::sqrt(x * x + y * y + z * z);
    // All three draws can be zero; the zero vector then avoids a division by zero and the particle
    // stays without direction.
    return l > 0 ? Vec3{x / l, y / l, z / l} : Vec3{};
}

// The next particle of the pool's ring, reset to a new particle at the point.
ParticlePoint& next(BattleParticlePools& ps, int pool, Vec3 point, uint32_t colour, float size)
{
    std::vector<ParticlePoint>& v = ps.pool[pool];
    int& at = ps.ring[pool];
    if (at < 0 || at >= static_cast<int>(v.size())) at = 0;
    ParticlePoint& p = v[static_cast<size_t>(at)];
    // When a pool is full the oldest particle is overwritten: in pool 4, with 300 slots, the 301st
    // takes the place of the first.
    at = (at + 1) % static_cast<int>(v.size());
    // Clears the former particle's speed and pulse, which emitters do not all set again.
    p = ParticlePoint{};
    p.x = point.x * ps.scale, p.y = point.y * ps.scale, p.z = point.z * ps.scale;
    p.colour = colour;
    p.base_size = p.size = size;
    p.fade = 1;
    return p;
}

void move(ParticlePoint& p, Vec3 d, float speed)
{
    p.vx = d.x * speed, p.vy = d.y * speed, p.vz = d.z * speed;
}

// With 10000 the result runs from -0.005 to 0.0049, so a decrement of 0.01 varies from 0.0051 to
// 0.015 and particles do not vanish together.
float wobble(int per) { return (r_mod(100) - 50) / static_cast<float>(per); }

void spark_row(BattleParticlePools& ps, int count, float size, Vec3 point, int speed_mod, float damping)
{
    const float s = size * ps.scale;
    for (int i = 0; i < count; ++i) {
        // The size varies from 1 to 5.95 times s.
        ParticlePoint& p = next(ps, 4, point, rgb(255, 255, 255), s * (r_mod(100) / 20 + 1));
        move(p, random_direction(), s * (r_mod(speed_mod) / 100 + 0.1f));
        p.damping = damping, p.fade_factor = 0.96f, p.fade_decrement = 0.01f - wobble(10000);
    }
}

} // namespace

void init_particle_pools(BattleParticlePools& ps)
{
    for (int k = 0; k < PARTICLE_POOLS; ++k) {
        ParticlePoint empty{};
        empty.fade = 1;
        // assign replaces the whole pool, so references returned by next do not survive a second
        // call.
        ps.pool[k].assign(static_cast<size_t>(PARTICLE_POOL_SIZES[k]), empty);
        ps.ring[k] = 0;
    }
}

void emit_sparks(BattleParticlePools& ps, int count, float size, Vec3 point) { spark_row(ps, count, size, point, 100, 0.94f); }

void emit_sparks2(BattleParticlePools& ps, int count, float size, Vec3 point)
{
    // The larger speed range reaches 10.09 times the scaled size, against 1.09 for emit_sparks,
    // and the weaker damping factor is 0.99.
    spark_row(ps, count, size, point, 1000, 0.99f);
}

void emit_smoke(BattleParticlePools& ps, int count, float size, Vec3 point)
{
    const float s = size * ps.scale;
    for (int i = 0; i < count; ++i) {
        ParticlePoint& p = next(ps, 4, point, rgb(255, 255, 255), s * (r_mod(100) / 20 + 1));
        Vec3 d = random_direction();
        // One draw sets both the offset and the speed, so smoke starting farther out also moves
        // faster.
        float o = s * (r_mod(1000) / 600 + 0.1f);
        p.x += d.x * o, p.y += d.y * o, p.z += d.z * o;
        move(p, d, o);
        p.damping = 0.99f, p.fade_factor = 0.89f, p.fade_decrement = 0.01f - wobble(10000);
    }
}

void emit_glow(BattleParticlePools& ps, int count, float size, Vec3 point)
{
    for (int i = 0; i < count; ++i) {
        ParticlePoint& p = next(ps, 3, point, rgb(92, 255, 92), 5 * size * ps.scale);
        p.fade_factor = 1.0f, p.fade_decrement = 0.2f - wobble(1000);
    }
}

void emit_coloured_glow(BattleParticlePools& ps, int count, float size, Vec3 point, int level)
{
    for (int i = 0; i < count; ++i) {
        // A level of 800 gives red 100 with green and blue 50. From 2048 up red would wrap to 0.
        ParticlePoint& p =
            next(ps, 3, point, 0xFF000000u | rgb(level / 8, level / 16, level / 16), 5 * size * ps.scale);
        p.fade_factor = 0.98f;
    }
}

void emit_random_spread(BattleParticlePools& ps, int count, float size, Vec3 point, Vec3 direction)
{
    const float s = size * ps.scale;
    // The velocity needs the scale too, because the particles live in scene units while direction
    // is in battle units.
    const Vec3 d{direction.x * ps.scale, direction.y * ps.scale, direction.z * ps.scale};
    for (int i = 0; i < count; ++i) {
        ParticlePoint& p = next(ps, 3, point, rgb(255, 255, 255), s * ((r_mod(20) + 80) / 2 + 1));
        // Spread along the exhaust's direction: the trail stands behind the nozzle.
        p.x += s * r_mod(100) * direction.x;
        p.y += s * r_mod(100) * direction.y;
        p.z += s * r_mod(100) * direction.z;
        move(p, d, 1);
        p.damping = 0.99f, p.fade_factor = 0.6f, p.fade_decrement = 0;
    }
}

void emit_flash(BattleParticlePools& ps, int pool, float size, Vec3 point)
{
    // Pools 3 and 4 are shared by the other emitters, so a flash asked for there is dropped.
    if (pool < 0 || pool > 2) return;
    ParticlePoint& p = next(ps, pool, point, rgb(255, 255, 255), size * ps.scale * 1.3f * 44);
    p.damping = 0.88f, p.fade_factor = 0.98f, p.fade_decrement = 0.01f;
}

void emit_explosion(BattleParticlePools& ps, int n, float size, float fire, float sparks, Vec3 point)
{
    const float g = size * ps.scale;
    // Both limits count from the start: with n 40, fire 0.25 and sparks 0.75 there are 10 fire
    // particles, 20 sparks and 10 embers. If sparks does not exceed fire, there are no sparks.
    const int fire_end = static_cast<int>(static_cast<float>(n) * fire);
    const int spark_end = static_cast<int>(static_cast<float>(n) * sparks);
    for (int i = 0; i < n; ++i) {
        ParticlePoint* p;
        if (i < fire_end) {
            p = &next(ps, 3, point, rgb(192, 80, crt_rand() % 64), g * (r_mod(200) / 20 + 1));
            move(*p, random_direction(), g * (r_mod(100) / 100 + 1.5f));
            p->damping = 0.88f, p->fade_factor = 0.99f, p->fade_decrement = 0.04f - wobble(10000);
        } else if (i < spark_end) {
            p = &next(ps, 3, point, rgb(64, 64, 52), g * (r_mod(100) / 20 + 1));
            move(*p, random_direction(), g * (r_mod(100) / 100 + 0.1f));
            p->damping = 0.94f, p->fade_factor = 0.98f, p->fade_decrement = 0.01f - wobble(10000);
        } else {
            p = &next(ps, 3, point, rgb(255, 128, 0), g * (r_mod(50) / 20 + 1));
            move(*p, random_direction(), g * (r_mod(100) / 25 + 2));
            p->damping = 0.99f, p->fade_factor = 0.88f, p->fade_decrement = 0.001f;
        }
        p->pulse_amplitude = 0.2f;
        p->pulse_rate = r_mod(100) / 200 * 3;
    }
}
