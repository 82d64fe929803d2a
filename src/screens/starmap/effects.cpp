// Cosmetic effects of the galaxy scene: the star field, clouds and dust made once from a fixed
// seed, the twinkle of the stars, the pulse of the planets' stars, drifting clouds, the swirl
// at known wormhole ends, the story's glow triangle and the control panel's circling lights.
// Every random choice here comes from the C library generator, never from the game's
// synchronised streams: machines may show different effects.
#include <cmath>
#include <cstdlib>

#include "display/render_state.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "platform/crt_random.h"
#include "shell/main.h"
#include "base/switches.h"
#include "starmap/scene.h"
#include "story/story.h"

// Fills the scene's star, cloud and dust points once, then changes them in place from step
// functions that run on their own counters or clocks. Wormhole effects sit in a linked list and
// emit particles into two growable pools; the update moves the particles and the draw pass turns
// them into sprites. A particle keeps a raw pointer to its effect, so an effect's particles must
// be released before the effect is deleted. Generation reseeds the shared generator, so the order
// and number of its draws decide how the galaxy looks.
WormholeParticleSystem wormhole_swirl_particles;
WormholeParticleSystem wormhole_end_particles;

// Time base of both the star twinkle (divided by 10) and the planet pulse (divided by 52), so a
// change in its rate alters both.
float star_map_ticks = 0;
float planet_spin_clock = 0;
float light_clock = 0;
// Advanced by drawing the triangle, not by a game step, so its wobble stands still while the
// triangle is hidden.
int glow_frame = 0;
int effects_step_counter = 0;
int cloud_step_counter = 0;
uint8_t twinkle_phase = 0;
bool star_field_generated = false;
// Head of an owning list: new effects are pushed in front, and both the update and
// free_star_map_effects delete nodes.
WormholeSwirlEffect* wormhole_effects = nullptr;

namespace {

using platform::crt_rand;

// Built values run from 9 to 19, the wave entries a star advances for each step of the clock.
int twinkle_speed[BACKGROUND_STARS];
int twinkle_base[BACKGROUND_STARS];
int twinkle_wave[256];
bool twinkle_tables_built = false;

// Channels are masked, not clamped: 260 would come out as 4. Callers have to limit their sums
// first.
uint32_t colour_word(int alpha, int red, int green, int blue)
{
    return uint32_t(alpha & 255) << 24 | uint32_t(red & 255) << 16 | uint32_t(green & 255) << 8 | uint32_t(blue & 255);
}

// Keeps colour and phase_range equal. Code that wants to change colour alone assigns the field
// directly, as twinkle_star_field does at full fade.
void set_point_colour(ParticlePoint& p, uint32_t colour)
{
    p.colour = colour;
    p.phase_range = int32_t(colour);
}

bool end_known(const WormholeSwirlEffect& e)
{
    // The range test must come before the lookup: wormholes are numbered from 1 and ends are 1 or
    // 2, while the ends array starts at 0.
    if (e.wormhole < 1 || e.wormhole > MAX_WORMHOLES || e.end < 1 || e.end > 2) return false;
    return Wormholes[e.wormhole].ends[e.end - 1].zero != 0;
}

// An arm point of the galaxy's spiral (the draws of the arm steps in order); `g0` takes the
// cloud colour draw between the position and the twist when asked for.
struct ArmPoint {
    // h is the height off the galactic plane. Points store it in their x, and the plane's x and y
    // in their y and z.
    float h, x, y;
};
// A null pointer skips that draw altogether, so passing or omitting an argument shifts all later
// random values of the generation.
ArmPoint arm_point(int* grey, int* g0)
{
    // Picks which of two crossed bars the point lies on. Both long coordinates are drawn either
    // way and one is multiplied by 0, which keeps the number of draws the same.
    const int p = crt_rand() % 2;
    const float a = p == 0 ? 1.0f : 0.0f, b = p == 0 ? 0.0f : 1.0f;
    float h = float(crt_rand() % 30 - 15);
    float x = float(crt_rand() % 600 - 300) * a;
    x += float(crt_rand() % 50) - 25;
    float y = float(crt_rand() % 600 - 300) * b;
    y += float(crt_rand() % 50) - 25;
    if (grey) *grey = crt_rand() % 100;
    if (g0) *g0 = crt_rand() % 50 + 50;
    const float d = std::sqrt(x * x + y * y);
    const float r = d / 100;
    // Flattens the disc outwards: the factor is 1.3 at the centre and about 0.59 at distance 300,
    // so a height of 10 becomes 13 or 5.9.
    h = h * (1.3f - d / 424.2641f);
    const int k = int(r * 100);
    // Within one unit of the centre k is 0, and a remainder by zero must be avoided; no number is
    // drawn in that case.
    const int j = k > 0 ? crt_rand() % k : 0;
    // The twist grows with distance and is spread by a fifth either way. At distance 200, r is 2
    // and the angle falls between 1.6 and 2.4 radians, which bends the straight bars into spiral
    // arms.
    const float phi = r + (float(j) / 100 - r / 2) / 2.5f;
    return {h, x * std::cos(phi) - y * std::sin(phi), x * std::sin(phi) + y * std::cos(phi)};
}

// Overwrites a whole layer, so tinting has to come afterwards. Sizes run from size_base to
// size_base + size_range - 1.
void cloud_layer(ParticlePoint* points, int size_range, int size_base)
{
    for (int i = 0; i < CLOUD_POINTS; ++i) {
        int g0 = 0;
        const ArmPoint a = arm_point(nullptr, &g0);
        ParticlePoint& p = points[i];
        p = ParticlePoint{};
        p.x = a.h, p.y = a.x, p.z = a.y;
        p.size = float(crt_rand() % size_range + size_base);
        const int green = crt_rand() % 50 + 50;
        // Blue ends up between 105 and 253 against 50 to 99 for red and green, hence the bluish
        // clouds. The order green, blue, red is part of the fixed random sequence.
        const int blue = crt_rand() % 100 + g0 + 55;
        const int red = crt_rand() % 50 + 50;
        set_point_colour(p, colour_word(200, red, green, blue > 255 ? 255 : blue));
    }
}

// Starts with alpha 0. The first twinkle of a star replaces its grey with a fixed 100 per channel,
// yet the draw behind c still counts in the sequence.
void grey_point(ParticlePoint& p, float h, float x, float y, int c)
{
    p = ParticlePoint{};
    p.x = h, p.y = x, p.z = y;
    set_point_colour(p, colour_word(0, c, c, c));
}

void build_twinkle_tables()
{
    for (int i = 0; i < BACKGROUND_STARS; ++i) {
        twinkle_speed[i] = int((std::sin(82.0 * i) / 3 + 1) / 4 * 180 / 3.1415);
        // Bases stay within 90 to 150 and the wave within -90 to 90, so their sum fits an alpha
        // byte without clamping.
        twinkle_base[i] = int(30 * std::sin(415.0 * i) + 120);
    }
    // One full sine period over 256 entries, which lets the reader wrap its index with a remainder
    // and see no jump.
    for (int j = 0; j < 256; ++j) twinkle_wave[j] = int(90 * std::sin(j / 128.0 * 3.14159));
    twinkle_tables_built = true;
}

// Resetting the kind to 0 is what marks a slot as free. The pool's count does not shrink;
// add_wormhole_particle refills the gap.
void free_particle(WormholeParticle& p) { p = WormholeParticle{}; }

// Particles never outlive the effect they belong to.
void forget_particles_of(const WormholeSwirlEffect* effect)
{
    // Both pools are searched because an effect can own swirl particles in one and an end marker
    // in the other.
    for (WormholeParticleSystem* s : {&wormhole_swirl_particles, &wormhole_end_particles})
        for (int i = 0; i < s->count; ++i)
            if (s->particles[i].owner == effect) free_particle(s->particles[i]);
}

void draw_wormhole_system(const WormholeParticleSystem& system)
{
    if (!system.particles || system.count <= 0) return;
    // Drawn as one sprite list in galaxy space through the effects box's transform.
    static ParticlePoint points[1024];
    int n = 0;
    // Live particles beyond the 1024 points of the buffer are left out of the picture but go on
    // being updated.
    for (int i = 0; i < system.count && n < 1024; ++i) {
        const WormholeParticle& w = system.particles[i];
        // Skips free slots and the zero-sized markers of unknown ends. The negated comparison also
        // rejects a size that is not a number.
        if (w.kind == 0 || !(w.size > 0)) continue;
        ParticlePoint& p = points[n++];
        p = ParticlePoint{};
        p.x = (w.x - galaxy_origin.x) * galaxy_scale;
        p.y = (w.y - galaxy_origin.y) * galaxy_scale;
        p.z = (w.z - galaxy_origin.z) * galaxy_scale;
        // Sizes are galaxy units, as the positions: a battle shows the galaxy scaled.
        p.size = w.size * galaxy_scale;
        // Alpha runs against intensity: a fresh swirl particle at 250 gets alpha 5, an end marker
        // at 192 gets 63. Clamping comes first because colour_word would wrap.
        const int alpha = 255 - (w.intensity < 0 ? 0 : (w.intensity > 255 ? 255 : w.intensity));
        p.colour = colour_word(alpha, w.red, w.green, w.blue);
    }
    if (n == 0) return;
    BoxType* box = box_of(effects_box);
    if (!box) return;
    ParticleList list{points, system.sprite, nullptr, 0, n, 100.0f};
    matrix33 identity = matrix_identity();
    (void)identity;
    draw_particle_lists(&list, 1, view_matrix, &world_origin_view.x, 0);
}

} // namespace

// Reuses a free slot before growing the pool by 64. Growing may move the array, so no pointer to a
// particle may be held across this call. Returns false when memory runs out, with the pool
// unchanged.
bool add_wormhole_particle(WormholeParticleSystem& system, const WormholeParticle& particle)
{
    for (int i = 0; i < system.count; ++i)
        if (system.particles[i].kind == 0) {
            system.particles[i] = particle;
            return true;
        }
    if (system.count == system.capacity) {
        const int grown = system.capacity + 64;
        // The result goes into its own variable because a failed realloc leaves the old block
        // allocated, and overwriting the pointer would lose it. realloc moves raw bytes, so the
        // particle type must stay trivially copyable.
        auto* bigger =
            static_cast<WormholeParticle*>(std::realloc(system.particles, sizeof(WormholeParticle) * size_t(grown)));
        if (!bigger) return false;
        system.particles = bigger;
        system.capacity = grown;
    }
    system.particles[system.count++] = particle;
    return true;
}

// Effects and particles go together, so no owner pointer is left dangling. The pools stay usable:
// with a null array and zero capacity, the next add allocates afresh.
void free_star_map_effects()
{
    while (wormhole_effects) {
        WormholeSwirlEffect* next = wormhole_effects->next;
        delete wormhole_effects;
        wormhole_effects = next;
    }
    for (WormholeParticleSystem* s : {&wormhole_swirl_particles, &wormhole_end_particles}) {
        std::free(s->particles);
        s->particles = nullptr;
        s->count = s->capacity = 0;
    }
}

void update_star_map_effects()
{
    // Returns before counting, so the five-call rhythm pauses during a full battle view and
    // resumes where it stopped.
    if (battle_hud_slide >= 1) return;
    ++effects_step_counter;
    if (effects_step_counter % 5 != 0 || current_screen != 2) return;
    // Walks the links rather than the nodes, so removing the head needs no special case. A true
    // result from update_wormhole_swirl means the effect is to be removed.
    for (WormholeSwirlEffect** link = &wormhole_effects; *link;) {
        WormholeSwirlEffect* e = *link;
        if (update_wormhole_swirl(*e)) {
            *link = e->next;
            // Must precede the delete: the particle loops below read through owner.
            forget_particles_of(e);
            delete e;
        } else {
            link = &e->next;
        }
    }
    for (int i = 0; i < wormhole_swirl_particles.count; ++i) {
        WormholeParticle& p = wormhole_swirl_particles.particles[i];
        if (p.kind != -1) continue;
        // From 250, losing 5 a step, a particle drops below 30 on its 45th step and is released
        // then at the latest.
        p.intensity -= 5;
        p.start_intensity -= 5;
        if (p.intensity < 30 || p.x >= 2.5f) {
            free_particle(p);
            continue;
        }
        p.x += p.vx, p.y += p.vy, p.z += p.vz;
        const WormholeSwirlEffect& o = *p.owner;
        // The target lies at x = 2.5 on the wormhole end's axis, opposite the spawn plane at -2.5,
        // so particles are drawn through the end.
        const float dx = 0 + 2.5f - p.x, dy = o.x - p.y, dz = o.y - p.z;
        const float l = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (l > 0) {
            // Dividing by the cube of the distance makes the pull inverse-square once multiplied
            // by the offset: at distance 5 it adds 0.92 / 25, about 0.037, to the speed per step.
            const float k = 0.92f / (l * l) / l;
            p.vx += dx * k, p.vy += dy * k, p.vz += dz * k;
        }
        p.size -= 0.02f * galaxy_scale;
        // Tested again since the move may just have carried the particle past the target plane.
        if (p.intensity < 30 || p.x >= 2.5f) free_particle(p);
    }
    for (int i = 0; i < wormhole_end_particles.count; ++i) {
        WormholeParticle& p = wormhole_end_particles.particles[i];
        if (p.kind != -2) continue;
        // A known end flickers at a random size from 1.0 to 1.9. Size 0 hides the marker without
        // freeing it, so it appears once the end becomes known.
        p.size = (end_known(*p.owner) || cheat_mode) ? float(crt_rand() % 10) / 10 + 1 : 0;
    }
}

// Emits two particles for a known end, or for any end in cheat mode. Each return here is false, so
// the caller keeps the effect, and one that is still unknown simply waits.
bool update_wormhole_swirl(WormholeSwirlEffect& effect)
{
    if (!end_known(effect) && !cheat_mode) return false;
    if (current_screen != 2 && current_screen != 3 && current_screen != 13 && current_screen != 15) return false;
    for (int n = 0; n < 2; ++n) {
        const float a = float(crt_rand() % 100 - 50), b = float(crt_rand() % 100 - 50);
        // Dividing by a fifth of the length puts the start on a circle of radius 5: offsets 30 and
        // 40 give r = 10 and the point 3, 4.
        const float r = std::sqrt(a * a + b * b) / 5;
        // Both offsets 0: the particle starts straight "north" of the end.
        const float a1 = r > 0 ? a / r : 0, b1 = r > 0 ? b / r : 5;
        const float u = a1 / 30, v = b1 / 30;
        // About 135 degrees. Turning the outward direction this far gives a velocity that is
        // partly inward and partly sideways, hence the swirl. For the point 3, 4 it is roughly
        // -0.165, -0.024.
        const float theta = 2.3561251163482666f;
        WormholeParticle p{};
        p.x = -2.5f, p.y = effect.x + a1, p.z = effect.y + b1;
        p.vx = 0, p.vy = u * std::cos(theta) - v * std::sin(theta), p.vz = u * std::sin(theta) + v * std::cos(theta);
        p.intensity = p.start_intensity = 250;
        p.size = 1.3f;
        p.kind = -1;
        p.owner = &effect;
        p.red = effect.red;
        // The second particle of the pair has green and blue cut to 70 percent, which shifts it
        // towards red.
        p.green = n == 0 ? effect.green : int(effect.green * 0.7f);
        p.blue = n == 0 ? effect.blue : int(effect.blue * 0.7f);
        add_wormhole_particle(wormhole_swirl_particles, p);
    }
    return false;
}

void draw_wormhole_particles(int)
{
    // The pools are drawn separately because a particle list carries one sprite.
    draw_wormhole_system(wormhole_swirl_particles);
    draw_wormhole_system(wormhole_end_particles);
}

void drift_nebula_clouds()
{
    const int n = ++cloud_step_counter;
    // Moves the clouds on every fifth call, with the call count itself as the time.
    if (n % 5 != 0) return;
    const float t = float(n);
    for (int i = 0; i < cloud_point_count && i < CLOUD_POINTS; ++i) {
        const float fi = float(i);
        ParticlePoint& a = cloud_points_1[i];
        // The index gives each point its own phase and period, and the axes use different
        // divisors, so clouds wander without moving in step. Steps are at most 1/40 here and 1/9
        // in the second layer.
        a.x += std::cos(t / (fi + 319) + fi) / 40;
        a.y += std::sin(t / (fi + 210) + fi) / 40;
        a.z += std::sin(t / (fi + 250) + fi) / 40;
        a.size += std::cos(t / (fi + 400) + fi) / 70;
        ParticlePoint& b = cloud_points_2[i];
        b.x += std::sin(t / (fi + 279) + fi) / 9;
        b.y += std::cos(t / (fi + 210) + fi) / 9;
        b.z += std::sin(t / (fi + 150) + fi) / 9;
        b.size += std::sin(t / (fi + 220) + fi) / 20;
    }
}

void generate_star_field_and_clouds()
{
    // Runs once; a repeat would undo the drift and reseed the generator that other effects share.
    if (star_field_generated) return;
    star_field_generated = true;
    platform::crt_srand(1);
    // The four star loops overlap on purpose of order: later ones overwrite earlier points. What
    // remains is arms in 0 to 1499, a flat disc to 1749, a thick disc to 1999 and a distant shell
    // to 2499. Overwritten stars still use up draws, so trimming a loop would change everything
    // after it.
    for (int i = 0; i < 1750; ++i) {
        int c = 0;
        const ArmPoint a = arm_point(&c, nullptr);
        grey_point(background_star_points[i], a.h, a.x, a.y, c);
    }
    for (int i = 1500; i < 2500; ++i) {
        const float a = float(crt_rand() % 600 - 300);
        const float t = float(crt_rand() % 400) / 400 * 6.283f;
        const int c = crt_rand() % 100;
        grey_point(background_star_points[i], 0, -a * std::sin(t), a * std::cos(t), c);
    }
    for (int i = 1750; i < 2500; ++i) {
        const float a = float(crt_rand() % 1800 - 900);
        const float t = float(crt_rand() % 400) / 400 * 6.283f;
        const float h = float(crt_rand() % 600 - 300);
        const int c = crt_rand() % 100;
        grey_point(background_star_points[i], h, -a * std::sin(t), a * std::cos(t), c);
    }
    for (int i = 2000; i < 2500; ++i) {
        Vector3 v;
        v.x = float(crt_rand() % 100 - 50);
        v.y = float(crt_rand() % 100 - 50);
        v.z = float(crt_rand() % 100 - 50);
        vector_normalize(v);
        // Sets the shell's radius to between 900 and 1399, out beyond the arms.
        vector_scale(v, float(crt_rand() % 500 + 900));
        const int c = crt_rand() % 100;
        grey_point(background_star_points[i], v.x, v.y, v.z, c);
    }
    cloud_layer(cloud_points_1, 6, 5);
    cloud_layer(cloud_points_2, 20, 12);
    // Five coloured lights: a point of the second layer moves to a new arm position, then the
    // clouds around it are tinted. Both layers must be filled before this.
    for (int k = 0; k < 5; ++k) {
        const ArmPoint a = arm_point(nullptr, nullptr);
        cloud_points_2[k].x = a.h, cloud_points_2[k].y = a.x, cloud_points_2[k].z = a.y;
        const int b = crt_rand() % 50, g = crt_rand() % 50, r = crt_rand() % 50;
        tint_cloud_particles(a.h, a.x, a.y, 25, r, g, b);
    }
    // Thirty clusters of ten points fill 300 dust entries. Points lie within 50 units of their
    // centre on each axis, and their colours stay below 199, so no clamp is needed.
    for (int cluster = 0; cluster < 30; ++cluster) {
        const float cx = float(crt_rand() % 900 - 450) * 1.5f;
        const float cy = float(crt_rand() % 900 - 450) * 1.5f;
        float cz = float(crt_rand() % 300) * 1.5f;
        if (crt_rand() % 2 == 1) cz = -cz;
        const int base_red = crt_rand() % 100 + 50, base_green = crt_rand() % 100 + 50,
                  base_blue = crt_rand() % 100 + 50;
        for (int k = 0; k < 10; ++k) {
            ParticlePoint& p = dust_points[cluster * 10 + k];
            p = ParticlePoint{};
            p.x = float(crt_rand() % 100) + cx - 50;
            p.y = float(crt_rand() % 100) + cy - 50;
            p.z = float(crt_rand() % 100) + cz - 50;
            p.size = float(crt_rand() % 25 + 25);
            const int green = crt_rand() % 50 + base_green;
            const int red = crt_rand() % 50 + base_red;
            const int blue = crt_rand() % 50 + base_blue;
            set_point_colour(p, colour_word(200, red, green, blue));
        }
    }
}

// Adds light to what is there, so repeated calls accumulate. With exponent 25 the reach is short:
// about 78 percent of the amount arrives at 8.5 units, but only 7 percent at 85.
void tint_cloud_particles(float x, float y, float z, float exponent, int red, int green, int blue)
{
    for (ParticlePoint* layer : {cloud_points_1, cloud_points_2})
        for (int i = 0; i < CLOUD_POINTS; ++i) {
            ParticlePoint& p = layer[i];
            const float d = point_distance(x, y, z, p.x, p.y, p.z);
            // Beyond the reach of a light the base would be negative: no tint there.
            const float base = 1 - d / 849.0583f;
            const float f = base > 0 ? std::pow(base, exponent) : 0;
            auto channel = [&](int shift, int amount) {
                const int c = int((p.colour >> shift) & 255);
                const int v = int(f * float(amount) + float(c));
                // Without this limit a channel pushed past 255 would wrap to nearly black in
                // colour_word.
                return v > 255 ? 255 : v;
            };
            set_point_colour(p, colour_word(200, channel(16, red), channel(8, green), channel(0, blue)));
        }
}

void rebuild_wormhole_markers()
{
    // Limits a count from game state to the size of the tables before it is used as an index.
    const int count = WormholeCount < 0 ? 0 : (WormholeCount > MAX_WORMHOLES ? MAX_WORMHOLES : WormholeCount);
    for (int w = 0; w < count; ++w) {
        const WormholeRecord& r = Wormholes[w + 1];
        for (int e = 0; e < 2; ++e) {
            // Wormhole w + 1 owns the points 2w and 2w + 1, one for each end.
            ParticlePoint& p = wormhole_marker_points[2 * w + e];
            p.x = 0, p.y = r.ends[e].x, p.z = r.ends[e].y;
            p.colour = colour_word(0, r.red, r.green, r.blue);
            p.size = 0;
        }
    }
    ParticleList& list = effect_lists[EFFECT_WORMHOLES];
    list.points = wormhole_marker_points;
    list.count = 2 * count;
}

void draw_star_map_glow(int)
{
    // The triangle is story 815's, kept in the story record (and so in the saved game).
    const StoryAdatRecord& a = StoryAdat;
    // Nothing is drawn, and glow_frame stays put, once the battle view has fully slid in.
    if (!uint8_t(a.TriangleOn) || battle_hud_slide >= 1) return;
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(a.TriangleX[k]) || !std::isfinite(a.TriangleY[k]) || std::fabs(a.TriangleX[k]) > 1e6f ||
            std::fabs(a.TriangleY[k]) > 1e6f)
            return; // a damaged save's corners
    set_texture_cached(bermuda_texture);
    const float t = float(glow_frame);
    // Each corner sways with its own period and phase, so the triangle changes shape rather than
    // sliding as a whole.
    const float cx[3] = {a.TriangleX[0] + 2 * std::sin(t / 45), a.TriangleX[1] + 2.2f * std::sin(t / 35 + 0.4f),
                         a.TriangleX[2] + 1.2f * std::sin(t / 40 + 50)};
    const float cy[3] = {a.TriangleY[0] + 3 * std::cos(t / 45 + 129), a.TriangleY[1] + 3.4f * std::cos(t / 35 + 0.1f),
                         a.TriangleY[2] + 2.4f * std::cos(t / 40 + 0.3f)};
    // Fades the colour with the battle slide: 155 at 0, 77 at one half.
    const int grey = int(155 * (256 - 256 * battle_hud_slide) / 256);
    // Each alpha pulses between 148 and 198 at its own rate.
    const int alpha[3] = {int(198 - 25 * std::sin(t / 8 + 4)) - 25, int(198 - 25 * std::sin(t / 9 + 8)) - 25,
                          int(198 - 25 * std::sin(t / 10)) - 25};
    const float uv[3][2] = {{0, 0}, {0, 1}, {1, 1}};
    TLVertex v[3];
    for (int k = 0; k < 3; ++k) {
        // With TriangleSecond set, green and blue drop out and the glow turns red.
        const int g = a.TriangleSecond ? 0 : grey;
        v[k] = TLVertex{(0 - galaxy_origin.x) * galaxy_scale,
                        (cx[k] - galaxy_origin.y) * galaxy_scale,
                        (cy[k] - galaxy_origin.z) * galaxy_scale,
                        0.5f,
                        colour_word(alpha[k], grey, g, g),
                        0,
                        uv[k][0],
                        uv[k][1]};
    }
    glow_frame += 1 + crt_rand() % 3;
    draw_world_triangles(v, 3, 1);
}

void twinkle_star_field()
{
    const int k = int(star_map_ticks / 10);
    if (!twinkle_tables_built) build_twinkle_tables();
    // Recolours a quarter of the stars per call, so a full pass takes four calls.
    for (int i = twinkle_phase; i < BACKGROUND_STARS; i += 4) {
        // The unsigned index stays in the table even after overflow, as 256 divides the unsigned
        // range. Star 0 has speed 14 and base 120: at 100 ticks it reads entry 140, which is -26,
        // giving alpha 94.
        const int a = twinkle_wave[unsigned(twinkle_speed[i] * (i + k)) % 256] + twinkle_base[i];
        ParticlePoint& p = background_star_points[i];
        if (galaxy_fade > 0.99f) {
            p.colour = colour_word(a, 100, 100, 100);
        } else {
            // During a fade alpha is blended towards 255: an alpha of 94 at half fade becomes 174.
            set_point_colour(p, colour_word(int(255 - (255 - a) * galaxy_fade), 100, 100, 100));
        }
    }
    twinkle_phase = uint8_t((twinkle_phase + 1) % 4);
}

void pulse_planet_markers()
{
    const int planets = HanyBolygo < 0 ? 0 : (HanyBolygo > MAX_PLANETS ? MAX_PLANETS : HanyBolygo);
    for (int i = 1; i <= planets; ++i) {
        const int kind = Bolygok[i].pFelszin - 1;
        // Surface kinds without a glow list are skipped; the kind is stored from 1 and the lists
        // start at 0.
        if (kind < 0 || kind >= STAR_GLOW_LIST_COUNT || !star_glow_lists[kind].points) continue;
        ParticlePoint& p = star_glow_lists[kind].points[planet_star_index[i - 1]];
        // Size swings 0.4 either way around the planet's own glow size, a full cycle taking about
        // 327 ticks. Neighbouring planet numbers are one radian apart, so they do not pulse
        // together. An unknown planet keeps its old size.
        if (star_map_planet_known(i))
            p.size = (std::sin(star_map_ticks / 4 / 13 + float(i - 1)) / 2.5f + planet_glow_size[i - 1]) * galaxy_scale;
        set_point_colour(p, 0x00ffffffu);
    }
}

void orbit_star_map_lights()
{
    const float t = light_clock;
    // The two lights follow a 300 by 200 ellipse a quarter turn apart: at clock 0 one is at 0, 200
    // and the other at about 300, 0.
    const float a[4] = {300 * std::sin(20 * t), 200 * std::cos(20 * t), 0, 0};
    const float b[4] = {300 * std::sin(20 * t + 1.57075f), 200 * std::cos(20 * t + 1.57075f), 0, 0};
    set_light_vector(panel_lights[0], a);
    set_light_vector(panel_lights[1], b);
}
