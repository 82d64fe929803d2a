// The projectiles of a ground battle: their records in the planet object's three lists, the
// spawners the weapons and strikes call, and their flight, hits and damage per sub-step.
#include "groundbattle/grwar.h"

#include "gamestate/buildings.h"
#include "gamestate/detmath.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "platform/crt_random.h"
#include "base/routines.h"
#include "surface/building_view.h"
#include "surface/surface_particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Keeps projectiles as raw byte records in the battle's rocket, shot and heavy shot lists, where
// an empty slot is free for reuse. Spawners work out a velocity and put the record in a list;
// step_ground_projectiles then loads each record, moves it, and either stores it back or clears
// the slot and deals the hit. Groups destroyed by a hit are removed and references to them
// dropped. The fighters live in a separate fixed block, and step_fighters has them add their bombs
// to the shot list.
void trace(int line) { game_log("Registered number of %s is %d", "ground_projectiles.cpp", line); }

// Copies at most the bytes present and leaves the rest zero, so a short record still loads. The
// result is a copy: changes are lost unless store writes them back.
template <class R> R load(const std::vector<uint8_t>& bytes)
{
    R r{};
    std::memcpy(&r, bytes.data(), std::min(sizeof r, bytes.size()));
    return r;
}

template <class R> void store(std::vector<uint8_t>& bytes, const R& r)
{
    bytes.assign(sizeof r, 0);
    std::memcpy(bytes.data(), &r, sizeof r);
}

// The first free slot of a list, or a new one at its end.
template <class R> void put(std::vector<std::vector<uint8_t>>& list, const R& r)
{
    // Adding to the end may move the list's slots in memory, so a reference to a slot must not be
    // used after a put into the same list.
    for (auto& slot : list)
        if (slot.empty()) {
            store(slot, r);
            return;
        }
    list.emplace_back();
    store(list.back(), r);
}

void normalise(float& a, float& b, float& c)
{
    const float n = std::sqrt(a * a + b * b + c * c);
    // A zero vector stays zero instead of dividing by zero.
    if (n > 0) a /= n, b /= n, c /= n;
}

// Takes a group number, not a building's negative one. Callers do not touch their TankGroup
// pointer after this.
void destroyed(GrWar& w, int target)
{
    trace(__LINE__);
    remove_tank_group(w, target);
    forget_group_references(w, target);
}

float dist3(float a, float b, float c) { return std::sqrt(a * a + b * b + c * c); }

} // namespace

// Numbers from 0 up are groups, negative ones are buildings with the sign turned. The outputs are
// written only on success, so a caller can preset a fallback, as the spawners do.
bool target_point(const GrWar& w, int target, float& h, float& x, float& y)
{
    if (target >= 0) {
        const TankGroup* g = w.group(target);
        if (!g) return false;
        h = g->world_h, x = g->world_x, y = g->world_y;
        return true;
    }
    const int p = w.planet, k = -target;
    if (target == NO_TARGET || p < 1 || p >= PLANET_TABLE_SIZE || !Buildings[p] || k < 1 || k > BuildingCount[p])
        return false;
    const SurfaceBuilding& b = Buildings[p][k];
    if (b.eTipus == 0) return false;
    const float W = 8192.0f;
    // World x falls as the cell number rises while y grows: cell 0 lies at x = 4096 and y = -4096,
    // cell 99 at about -41 and 41.
    x = W / 2 - W * (static_cast<float>(surface_cell(b.x)) / 2 / 99 * 100) / 99;
    y = W * (static_cast<float>(surface_cell(b.y)) / 2 / 99 * 100) / 99 - W / 2;
    h = static_cast<float>(b.height);
    return true;
}

// Yields a divisor for damage, so a smaller value hurts more: 300 damage becomes 400 at 0.75 and
// 600 at 0.5. The choice depends on the angle between the group's heading and the projectile's
// flight, split at about 45 and 135 degrees.
float armour_factor(const TankGroup& g, float dx, float dy)
{
    if (g.flags & (TG_TURRET | TG_MINE)) return 1.0f;
    const float n = std::sqrt(dx * dx + dy * dy);
    if (!(n > 0)) return 1.0f;
    const double c = (det_cos(g.heading) * dx + det_sin(g.heading) * dy) / n;
    // This is the arc cosine written through the arc sine; the clamp keeps rounding from pushing
    // the argument past 1.
    const double a = 1.5707963267948966 - det_asin(std::clamp(c, -1.0, 1.0));
    if (a < 0.785375) return 1.0f;
    return a < 2.356125 ? 0.75f : 0.5f;
}

void spawn_rocket(GrWar& w, float h, float x, float y, int lifetime, int target, float steering, int damage,
                  int shooter, bool immune)
{
    RocketRecord r{};
    r.h = h, r.x = x, r.y = y;
    float th = h, tx = x, ty = y;
    // Smaller h is higher up, so a rocket aims 15 above a group but straight at a building's
    // point.
    if (target_point(w, target, th, tx, ty) && target >= 0) th -= 15;
    float dh = th - h, dx = tx - x, dy = ty - y;
    normalise(dh, dx, dy);
    // The -4 kicks the rocket upwards at launch, and the steering in rocket_step bends it back.
    // Without a valid target the direction is zero and just the kick remains.
    r.vh = dh * 2 - 4, r.vx = dx * 2, r.vy = dy * 2;
    r.lifetime = lifetime, r.target = target, r.steering = steering, r.damage = damage, r.shooter = shooter;
    r.jammable = immune ? 0 : 1;
    put(w.rockets, r);
}

// Clears the number k wherever a projectile names it as target or shooter. The projectile itself
// flies on, but with NO_TARGET it no longer hits anything by number.
void forget_projectile_references(GrWar& w, int k)
{
    if (k == NO_TARGET) return;
    auto wipe = [k](int32_t& field) {
        if (field == k) field = NO_TARGET;
    };
    for (auto& slot : w.rockets) {
        if (slot.empty()) continue;
        RocketRecord r = load<RocketRecord>(slot);
        wipe(r.target), wipe(r.shooter);
        store(slot, r);
    }
    for (auto& slot : w.shots) {
        if (slot.empty()) continue;
        ShotRecord r = load<ShotRecord>(slot);
        // A barrage bolt's and a fighter bomb's target field holds the ground height they
        // explode at, no group or building.
        if (r.kind != 1 && r.kind != 2) wipe(r.target);
        wipe(r.shooter);
        store(slot, r);
    }
    for (auto& slot : w.heavy_shots) {
        if (slot.empty()) continue;
        HeavyShotRecord r = load<HeavyShotRecord>(slot);
        wipe(r.target);
        store(slot, r);
    }
}

namespace {

// The aim must be filled in before the call. Velocity is set here once, so shots fly straight and
// do not follow a target that moves.
void spawn_shot_record(GrWar& w, ShotRecord r, float speed)
{
    float dh = r.aim_h - r.h, dx = r.aim_x - r.x, dy = r.aim_y - r.y;
    normalise(dh, dx, dy);
    r.vh = dh * speed, r.vx = dx * speed, r.vy = dy * speed;
    put(w.shots, r);
}

ShotRecord aimed_shot(const GrWar& w, float h, float x, float y, int target, float launch_dh, float aim_dh)
{
    ShotRecord r{};
    r.h = h + launch_dh, r.x = x, r.y = y;
    // The aim is preset to the launch point. If the target cannot be found it stays there, and
    // spawn_shot_record gives the shot no speed.
    r.aim_h = r.h, r.aim_x = x, r.aim_y = y;
    if (target_point(w, target, r.aim_h, r.aim_x, r.aim_y)) r.aim_h += aim_dh;
    r.target = target;
    r.shooter = NO_TARGET;
    return r;
}

} // namespace

void spawn_missile(GrWar& w, float h, float x, float y, int lifetime, int target, int damage, int shooter)
{
    ShotRecord r = aimed_shot(w, h, x, y, target, 0, target >= 0 ? -15.0f : 0.0f);
    r.lifetime = lifetime, r.value = damage, r.kind = 0, r.shooter = shooter;
    spawn_shot_record(w, r, 20);
}

void spawn_beam(GrWar& w, float h, float x, float y, int lifetime, int target, int damage, int kind, int shooter)
{
    ShotRecord r = aimed_shot(w, h, x, y, target, -10, -10);
    r.lifetime = lifetime, r.value = damage, r.kind = kind, r.shooter = shooter;
    float f = 1;
    // Kinds 4 and 6 vary in speed around the base of 5: a roll of 15 gives 1.25 and so 6.25 for
    // kind 4, and 0.72 and so 3.6 for kind 6.
    if (kind == 4) f = 1.1f + static_cast<float>(RANDOM_RANGE_LOGGED(0, 10, 20)) / 100;
    if (kind == 6) f = 0.87f - static_cast<float>(RANDOM_RANGE_LOGGED(0, 10, 20)) / 100;
    spawn_shot_record(w, r, 5 * f);
}

// value packs two numbers that convert takes apart: the strength in the hundreds and the new owner
// in the last two digits.
void spawn_shot(GrWar& w, float h, float x, float y, int lifetime, int target, int value, int shooter)
{
    ShotRecord r = aimed_shot(w, h, x, y, target, -10, -10);
    r.lifetime = lifetime, r.value = value, r.kind = 3, r.shooter = shooter;
    spawn_shot_record(w, r, 10);
}

void spawn_ai_shot(GrWar& w, float h, float x, float y, int to_h, int to_x, int to_y, int lifetime, int value,
                   int ground)
{
    ShotRecord r{};
    r.h = h, r.x = x, r.y = y;
    r.aim_h = static_cast<float>(to_h), r.aim_x = static_cast<float>(to_x), r.aim_y = static_cast<float>(to_y);
    // For kinds 1 and 2 the target field carries the ground height, which shot_step and
    // explode_near_ground read back as such.
    r.lifetime = lifetime, r.value = value, r.target = ground, r.kind = 1, r.shooter = NO_TARGET;
    // A roll of 4 gives (0.4 + 0.5) * 3 = 2.7 and a speed of 54.
    const float u = (static_cast<float>(RANDOM_RANGE_LOGGED(2, 0, 14)) / 10 + 0.5f) * 3;
    spawn_shot_record(w, r, 20 * u);
}

void spawn_shell(GrWar& w, float h, float x, float y, int to_h, int to_x, int to_y, int lifetime, int value, int ground)
{
    ShotRecord r{};
    r.h = h, r.x = x, r.y = y;
    r.aim_h = static_cast<float>(to_h), r.aim_x = static_cast<float>(to_x), r.aim_y = static_cast<float>(to_y);
    r.lifetime = lifetime, r.value = value, r.target = ground, r.kind = 2, r.shooter = NO_TARGET;
    spawn_shot_record(w, r, 20);
}

// Hands out a copy; a change takes effect once set_fighter writes it back. k must lie below
// FIGHTERS.
FighterRecord fighter(const GrWar& w, int k)
{
    FighterRecord f;
    std::memcpy(&f, w.fighters + k * sizeof f, sizeof f);
    return f;
}

void set_fighter(GrWar& w, int k, const FighterRecord& f) { std::memcpy(w.fighters + k * sizeof f, &f, sizeof f); }

void start_fighter_flyby(GrWar& w, float h, float x, float y, float ground)
{
    // One flyby at a time: a second call does nothing until step_fighters clears the flag.
    if (w.flyby_active) return;
    w.flyby_active = 1;
    ground_sound(w, CUE_FLYBY);
    for (int k = 0; k < FIGHTERS; ++k) {
        FighterRecord f{};
        // The fighters start 72 degrees apart on a circle of radius 2025 and fly inwards at about
        // 10 per phase, which brings them within some 25 of the centre after 200 phases. Each
        // starts 60 higher than the one before.
        const double a = 6.283f * static_cast<float>(k) / 5;
        const float sa = static_cast<float>(det_sin(a)), ca = static_cast<float>(det_cos(a));
        f.h = h - 1500 - 60 * static_cast<float>(k);
        f.x = x + 1500 * 1.35f * sa;
        f.y = y + 1500 * 1.35f * ca;
        f.vh = 12.0f, f.vx = -9.999f * sa, f.vy = -9.999f * ca;
        f.ground = ground;
        // A random start keeps the fighters from dropping their bombs in step.
        f.bomb_timer = RANDOM_RANGE_LOGGED(2, 0, 4);
        set_fighter(w, k, f);
    }
}

void spawn_heavy_shot(GrWar& w, float h, float x, float y, int lifetime, int target, int value)
{
    HeavyShotRecord r{};
    r.h = h - 10, r.x = x, r.y = y;
    r.aim_h = r.h, r.aim_x = x, r.aim_y = y;
    // The shift applies to a found target only, matching the launch point that was also raised by
    // 10.
    if (target_point(w, target, r.aim_h, r.aim_x, r.aim_y)) r.aim_h -= 10;
    r.lifetime = lifetime, r.target = target, r.value = value;
    float dh = r.aim_h - r.h, dx = r.aim_x - r.x, dy = r.aim_y - r.y;
    normalise(dh, dx, dy);
    r.vh = dh * 10, r.vx = dx * 10, r.vy = dy * 10;
    put(w.heavy_shots, r);
}

namespace {

// The trail a shot of each kind leaves (kind 7, debris, none).
struct ShotTrail {
    int r, g, b, fade;
    float size;
    int kind;
};

const ShotTrail* shot_trail(int kind)
{
    static const ShotTrail trails[] = {
        {100, 100, 255, 200, 10.0f, 2}, // 0 laser bolt
        {100, 100, 255, 200, 10.0f, 2}, // 1 orbital bolt
        {100, 100, 255, 220, 10.0f, 2}, // 2 fighter bomb
        {100, 255, 100, 200, 7.0f, 2},  // 3 conversion shot
        {56, 178, 187, 200, 6.0f, 7},   // 4 light beam
        {64, 86, 192, 200, 6.0f, 7},    // 5 heavy beam
    };
    // The rows are indexed by kind, so their order matters. Kinds from 6 up get null and shot_step
    // draws no trail for them.
    return kind >= 0 && kind < 6 ? &trails[kind] : nullptr;
}

// A hit's flash where the projectile's way meets the target (seen from where it is to where it
// would be next); the blast sound unless it is a stun shot.
void impact(const GrWar& w, int target, float h, float x, float y, float vh, float vx, float vy, bool sound = true)
{
    const float from[3] = {h, x, y}, to[3] = {h + vh, x + vx, y + vy};
    float at[3];
    // Fills at with the meeting point, so it has to run before the flash that uses it.
    spawn_impact_effect(w, target, from, to, at);
    ground_flash(w, at[0], at[1], at[2], 10, 30);
    if (sound) ground_sound(w, CUE_BLAST, 6);
}

// A hit with the armour factor for the way the projectile came.
void hit_group_or_building(GrWar& w, int target, int damage, int shooter, float vx, float vy)
{
    if (target >= 0) {
        const TankGroup* t = w.group(target);
        if (!t) return;
        // Only groups have an armour factor; a building takes the damage unchanged.
        damage = static_cast<int>(static_cast<float>(damage) / armour_factor(*t, vx, vy));
    }
    // A destroyed building is not removed here, because destroyed handles group numbers.
    if (damage_tank(w, target, damage, shooter) && target >= 0) destroyed(w, target);
}

void rocket_step(GrWar& w, std::vector<uint8_t>& slot)
{
    RocketRecord r = load<RocketRecord>(slot);
    if (--r.lifetime <= 0) {
        // The slot is cleared at the end of life, and an empty slot is skipped by each_record and
        // reused by put.
        slot.clear();
        return;
    }
    ground_trail(w, r.h, r.x, r.y, 255, 130, 0, 64, 10.0f, 0);
    r.h += r.vh, r.x += r.vx, r.y += r.vy;
    float th, tx, ty;
    // A rocket whose target is gone keeps its last velocity until its lifetime ends.
    if (r.target != NO_TARGET && target_point(w, r.target, th, tx, ty)) {
        float dh = th - r.h, dx = tx - r.x, dy = ty - r.y;
        const float dist = dist3(dh, dx, dy);
        normalise(dh, dx, dy);
        float j = 0;
        const TankGroup* t = r.target >= 0 ? w.group(r.target) : nullptr;
        if (t && (t->flags & TG_JAMMER) && dist < 500) {
            // The roll is made before jammable is looked at, so an immune rocket uses up a random
            // number as well. At distance 250 a roll of 40 gives -0.5 * 0.7 * 5 = -1.75, a push
            // upwards.
            const int roll = RANDOM_RANGE_LOGGED(2, 0, 69);
            if (r.jammable) j = -((500 - dist) / 500) * (static_cast<float>(roll) / 100 + 0.3f) * 5;
        }
        r.vh += dh * r.steering + j, r.vx += dx * r.steering, r.vy += dy * r.steering;
        const float speed = dist3(r.vh, r.vx, r.vy);
        // The cap of 20 per sub-step is well below the hit distance of 60, so a rocket does not
        // leap over its target.
        if (speed > 20) r.vh *= 20 / speed, r.vx *= 20 / speed, r.vy *= 20 / speed;
        if (dist < 60) {
            // Cleared before the damage is dealt, so the spent rocket is out of the list while the
            // hit is worked out.
            slot.clear();
            impact(w, r.target, r.h, r.x, r.y, r.vh, r.vx, r.vy);
            hit_group_or_building(w, r.target, r.damage, r.shooter, r.vx, r.vy);
            return;
        }
    }
    store(slot, r);
}

// Thrown-up pieces of a shot exploding near the ground (h its ground height).
void explosion_bursts(const GrWar& w, float h, const ShotRecord& r, int count, float size)
{
    using platform::crt_rand;
    // Particles are drawn just for a battle on screen. They use crt_rand, so showing a battle does
    // not change the number of logged rolls.
    PlanetParticles* pp = battle_on_screen(w) ? planet_particles(w.planet) : nullptr;
    for (int k = 0; pp && k < count; ++k) {
        const float x = r.x + static_cast<float>(crt_rand() % 10 - 5);
        const float y = r.y + static_cast<float>(crt_rand() % 10 - 5);
        const float vh = static_cast<float>(crt_rand() % 20 - 10) / 5;
        const float vx = static_cast<float>(crt_rand() % 20 - 10) / 5;
        const float vy = -static_cast<float>(crt_rand() % 10) / 5;
        add_particle(pp->trails, h - 10, x, y, vh, vx, vy, 150, 100, 50, 100, size, 0);
    }
}

void explode_near_ground(GrWar& w, const ShotRecord& r, float reach2, int damage, float building_strength)
{
    const float ground = static_cast<float>(r.target);
    for (int i = 0; i < w.hanytank(); ++i) {
        const TankGroup* g = w.group(i);
        if (!g || (g->flags & (TG_DEAD | TG_TURRET))) continue;
        const float dx = g->world_x - r.x, dy = g->world_y - r.y;
        // reach2 is a squared distance in the plane: 3600 means 60 and 2500 means 50. Height is
        // left out, and a group inside takes the full damage however near it is.
        if (!(dx * dx + dy * dy < reach2)) continue;
        ground_flash(w, ground - 10, r.x, r.y, 10, 30);
        ground_sound(w, CUE_BLAST, 6);
        if (damage_tank(w, i, damage, r.shooter)) destroyed(w, i);
    }
    // Buildings are damaged once per call, whether or not a group was in reach.
    damage_in_radius(w.planet, r.h, r.x, r.y, building_strength);
}

void convert(GrWar& w, const ShotRecord& r)
{
    TankGroup* t = w.group(r.target);
    // An even value carries no conversion. For 507 the strength is 5 and the new owner is (7 - 1)
    // / 2 = 3.
    if (!t || (t->flags & TG_TURRET) || r.value % 2 == 0) return;
    const int c = std::max(live_count(*t), 1);
    // The damage comes first, so a group it destroys is not converted. The live count was taken
    // before it.
    if (damage_tank(w, r.target, 2000, r.shooter)) {
        destroyed(w, r.target);
        return;
    }
    const int roll = RANDOM_RANGE_LOGGED(2, 0, 100);
    // Larger groups resist better: strength 5 against 5 live tanks gives 5 * 70 / 5 = 70, and a
    // roll above 70 fails.
    if ((r.value / 100) * 70 / c < roll) return;
    t->flags |= TG_CONVERTED;
    t->owner = ((r.value % 100) - 1) / 2;
    t->conversion_countdown = 50;
    stop_group_record(*t);
    forget_group_references(w, r.target);
}

void shot_step(GrWar& w, std::vector<uint8_t>& slot)
{
    ShotRecord r = load<ShotRecord>(slot);
    if (--r.lifetime <= 0) {
        slot.clear();
        return;
    }
    // Kind 7 stays where it is and just runs out its lifetime.
    if (r.kind == 7) {
        store(slot, r);
        return;
    }
    if (const ShotTrail* trail = shot_trail(r.kind))
        ground_trail(w, r.h, r.x, r.y, trail->r, trail->g, trail->b, trail->fade, trail->size, trail->kind);
    r.h += r.vh, r.x += r.vx, r.y += r.vy;
    const float to_aim = dist3(r.aim_h - r.h, r.aim_x - r.x, r.aim_y - r.y);
    switch (r.kind) {
    case 0:
    case 4:
    case 5:
    case 6:
        // The distance is to the aim point fixed at launch, not to the target's present place, so
        // a group that has moved on is still hit.
        if (r.target != NO_TARGET && to_aim < 40) {
            slot.clear();
            impact(w, r.target, r.h, r.x, r.y, r.vh, r.vx, r.vy);
            hit_group_or_building(w, r.target, r.value, r.shooter, r.vx, r.vy);
            return;
        }
        break;
    case 3:
        if (r.target != NO_TARGET && to_aim < 40) {
            slot.clear();
            impact(w, r.target, r.h, r.x, r.y, r.vh, r.vx, r.vy);
            convert(w, r);
            return;
        }
        break;
    case 1:
        // The explosion does not end the shot. It repeats in each sub-step spent within 100 of the
        // ground height, until the shot comes within 40 of its aim.
        if (std::fabs(r.h - static_cast<float>(r.target)) < 100) {
            explosion_bursts(w, static_cast<float>(r.target), r, 3, 10.0f);
            explode_near_ground(w, r, 3600, 20 * r.value, static_cast<float>(r.value));
        }
        if (to_aim < 40) {
            slot.clear();
            return;
        }
        break;
    case 2:
        if (std::abs(static_cast<int>(r.h - static_cast<float>(r.target))) < 40) {
            explosion_bursts(w, static_cast<float>(r.target), r, 1, 3.0f);
            // A fighter's bomb with value 4000 deals 6000 to groups and passes a strength of about
            // 2.67 for buildings.
            explode_near_ground(w, r, 2500, static_cast<int>(1.5f * static_cast<float>(r.value)),
                                static_cast<float>(r.value) / 1500);
        }
        if (to_aim < 40) {
            slot.clear();
            return;
        }
        break;
    default: break;
    }
    store(slot, r);
}

void heavy_step(GrWar& w, std::vector<uint8_t>& slot)
{
    HeavyShotRecord r = load<HeavyShotRecord>(slot);
    if (--r.lifetime <= 0) {
        slot.clear();
        return;
    }
    ground_trail(w, r.h, r.x, r.y, 100, 255, 100, 100, 10.0f, 2);
    r.h += r.vh, r.x += r.vx, r.y += r.vy;
    if (r.target != NO_TARGET && dist3(r.aim_h - r.h, r.aim_x - r.x, r.aim_y - r.y) < 40) {
        slot.clear();
        impact(w, r.target, r.h, r.x, r.y, r.vh, r.vx, r.vy, false);
        TankGroup* t = r.target >= 0 ? w.group(r.target) : nullptr;
        // A value of 0 shows the impact and does nothing more; buildings and turrets are spared as
        // well.
        if (r.value == 0 || !t || (t->flags & TG_TURRET)) return;
        const int c = std::max(live_count(*t), 1);
        if (damage_tank(w, r.target, 2000, NO_TARGET)) {
            destroyed(w, r.target);
            return;
        }
        // Integer steps: value 100 against 2 live tanks gives 70 / 2 = 35, so a roll up to 35
        // stuns.
        if (r.value * 70 / 100 / c >= RANDOM_RANGE_LOGGED(2, 0, 100)) {
            t->flags |= TG_STUNNED;
            t->stun_countdown = 50;
        }
        return;
    }
    store(slot, r);
}

// A list stepped by index: a hit may add or free records of the same list.
template <class F> void each_record(std::vector<std::vector<uint8_t>>& list, F step)
{
    // The size is read afresh each turn, so a record added at the end during the pass is stepped
    // in the same pass.
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i].empty()) step(list[i]);
}

// The fighters dive in dropping bombs, level out, pass, climb and leave; the counter is common
// to all five.
void fighter_step(GrWar& w, FighterRecord& f)
{
    ++f.bomb_timer;
    ground_trail(w, f.h, f.x, f.y, 50, 60, 255, 150, 10.0f, 0);
    const int n = f.phase;
    float dh = f.vh;
    if (n < 95) {
        // The timer is raised first, so a fighter starting at 3 drops at phases 6, 16 and so on up
        // to 86, nine bombs in all.
        if (f.bomb_timer > 9) {
            // Estimates the fall time to lead the bomb: 600 above the ground gives 300 / 3.333,
            // about 90 phases of forward flight.
            const float t = ((f.ground - std::trunc(f.h)) / 2) / 3.333f;
            spawn_shell(w, f.h, f.x, f.y, static_cast<int>(f.ground), static_cast<int>(f.x + t * f.vx),
                        static_cast<int>(f.y + t * f.vy), 300, 4000, static_cast<int>(f.ground));
            ground_sound(w, CUE_SHOT);
            f.bomb_timer = 0;
        }
    } else if (n < 105) {
        // f.vh keeps the dive speed of 12 throughout and dh is derived from it: 6 at phase 100, 0
        // in the level pass, -12 at phase 150 and -24 from 155 on.
        dh = (1 - static_cast<float>(n - 95) / 10) * f.vh;
    } else if (n < 145) {
        dh = 0;
    } else if (n < 155) {
        dh = -2 * f.vh * (static_cast<float>(n - 145) / 10);
    } else if (n < 200) {
        dh = -2 * f.vh;
    } else {
        return;
    }
    f.h += dh, f.x += f.vx, f.y += f.vy;
    f.dir_h = dh, f.dir_x = f.vx, f.dir_y = f.vy;
    ++f.phase;
}

} // namespace

void step_fighters(GrWar& w, int steps)
{
    // Two phases per step make a flyby last 100 steps. The fighters share the same phase, and the
    // inner loop finishes the round for the others after the first one clears the flag.
    for (int k = 0; k < 2 * steps && w.flyby_active; ++k)
        for (int i = 0; i < FIGHTERS; ++i) {
            FighterRecord f = fighter(w, i);
            fighter_step(w, f);
            set_fighter(w, i, f);
            if (f.phase > 199) w.flyby_active = 0;
        }
}

// Shots get four sub-steps for each one of the rockets and heavy shots, so a missile with speed 20
// covers 80 per step and a lifetime of 300 lasts at most 75 steps. The lists run one after the
// other: with steps = 3 the rockets make their three moves before the first shot moves.
void step_ground_projectiles(GrWar& w, int steps)
{
    for (int k = 0; k < steps; ++k)
        each_record(w.rockets, [&](std::vector<uint8_t>& r) { rocket_step(w, r); });
    for (int k = 0; k < 4 * steps; ++k)
        each_record(w.shots, [&](std::vector<uint8_t>& r) { shot_step(w, r); });
    for (int k = 0; k < steps; ++k)
        each_record(w.heavy_shots, [&](std::vector<uint8_t>& r) { heavy_step(w, r); });
}
