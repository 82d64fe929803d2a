// Damage to groups and buildings: unit by unit, with garrison losses, turrets sharing their
// building's hit points, and the statistics of what fell.
#include "groundbattle/grwar.h"

#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/units.h"
#include "story/story.h"
#include "base/routines.h"
#include "platform/crt_random.h"
#include "surface/colony3d.h"
#include "surface/terrain.h"

#include <algorithm>
#include <vector>

namespace {

// Planets and buildings are both numbered from 1, and an eTipus of 0 marks an empty record. The
// ranges are tested before the tables are read, so the order of the conditions matters.
bool building_exists(int planet, int k)
{
    return planet >= 1 && planet < PLANET_TABLE_SIZE && Buildings[planet] && k >= 1 && k <= BuildingCount[planet] &&
           Buildings[planet][k].eTipus != 0;
}

int building_hit_points(int planet, int k) { return BuildingType[Buildings[planet][k].eTipus].bHitPoints; }

void trace(int line) { game_log("Registered number of %s is %d", "ground_damage.cpp", line); }

} // namespace

// A target t of 0 or more is a group slot, a negative one is building -t. True means the target
// fell: a building hit directly is gone by then, while a group's slot is left for the caller to
// clear with remove_tank_group.
bool damage_tank(GrWar& w, int t, int d, int a)
{
    w.decided = 0;
    if (t == NO_TARGET) return false;
    if (t >= 0 && !w.group(t)) return false;
    const TankGroup* ag = w.group(a);
    // The product is formed in 64 bits so that a large d does not overflow. With bonuses of 10 and
    // 15, a d of 50 becomes 50 * 125 / 100 = 62, the fraction being dropped.
    if (ag && ag->owner == EN && !multiplayer_game)
        d = static_cast<int>(static_cast<long long>(d) *
                             (100 + StoryAdat.GroundDamageBonus + StoryAdat.GroundDamageBonus2) / 100);
    // Now and then the soldiers of the watched battle speak of a hit: the local player's of
    // being hit, another's of hitting (this machine's own generator, as every sound).
    if (t >= 0 && platform::crt_rand() % 15 == 0) {
        // The attacker may be negative, and % then leaves a negative remainder, hence the added 3:
        // an a of -4 gives -1, then 2, and speaker 3. A target here is at least 0 and needs no
        // such care.
        if (w.group(t)->owner == EN)
            ground_speech_line(w, t % 3 + 1, 5);
        else
            ground_speech_line(w, (a % 3 + 3) % 3 + 1, 8);
    }
    if (w.simulating)
        game_log("%06d: Tank: %d, Damage: %d", simulation_step, t, d);
    else
        game_log("Warfare damage target: %d damage: %d", t, d);
    int planet = w.planet;
    if (t >= 0) {
        TankGroup* g = w.group(t);
        if (!(g->flags & TG_TURRET)) return damage_group(w, t, d, a);
        int k = g->building;
        // A turret whose building no longer stands is damaged like any other group.
        if (!building_exists(planet, k)) return damage_group(w, t, d, a);
        damage_planet_object(planet, k, d, true, a);
        if (Buildings[planet][k].eDamage >= building_hit_points(planet, k)) {
            // Counted before the removal, because the type is read from the building's record.
            // Buildings are entered under their negated type, groups under their design number.
            count_key_triple(w, 1, Bolygok[planet].pTulaj, -Buildings[planet][k].eTipus);
            remove_planet_object(planet, k);
            forget_group_references(w, -k);
            return true;
        }
        return damage_group(w, t, d, a);
    }
    int k = -t;
    if (!building_exists(planet, k)) return false;
    damage_planet_object(planet, k, d, false, a);
    // The call above may already have taken the building away, so its record is tested again
    // before eDamage is read.
    if (!building_exists(planet, k)) {
        forget_group_references(w, -k);
        return true;
    }
    // eDamage counts upwards from an intact building; the building falls once it reaches the
    // type's full hit points.
    if (Buildings[planet][k].eDamage < building_hit_points(planet, k)) return false;
    count_key_triple(w, 0, Bolygok[planet].pTulaj, -Buildings[planet][k].eTipus);
    remove_planet_object(planet, k);
    forget_group_references(w, -k);
    return true;
}

// Each pass hits the first living unit and carries what is left of d to the next. With units of 30
// and 50 and a d of 100, the first leaves 70, the second 20, and that last 20 is lost with the
// group. True means no unit is alive, or the slot was empty.
bool damage_group(GrWar& w, int slot, int d, int a)
{
    TankGroup* g = w.group(slot);
    if (!g) return true;
    for (;;) {
        if (!w.simulating) trace(__LINE__);
        // The number drawn is not used, since the search below goes in slot order. Dropping the
        // call would still change how many draws a hit makes.
        RANDOM_RANGE_LOGGED(2, 0, std::max(g->mennyi - 1, 0));
        OT2_ASSERT(g->mennyi != 0);
        int unit = -1;
        for (int i = 0; i < g->mennyi && unit < 0; ++i)
            if (g->hp[static_cast<size_t>(i)] > 0) unit = i;
        if (unit < 0) return true;
        int32_t& hp = g->hp[static_cast<size_t>(unit)];
        int had = hp;
        hp -= d;
        // Uses the hit points from before the hit. Damage equal to them kills the unit and leaves
        // 0, so the next unit is spared.
        int excess = std::max(0, d - had);
        // A share of 0 can arrive from damage_building_turrets and must not mark the group as hit.
        if (d > 0) {
            g->hit_marker = 10000;
            g->last_attacker = a;
        }
        if (hp <= 0) {
            // Each unit lost costs the companion one point. If that finishes it, its slot is
            // cleared at once, as nobody further up knows of it.
            if (g->companion >= 0 && w.group(g->companion)) {
                int c = g->companion;
                if (damage_tank(w, c, 1, NO_TARGET)) {
                    remove_tank_group(w, c);
                    forget_group_references(w, c);
                }
            }
            // Read while the unit still has its place in the group, before remove_unit. Units with
            // a negative fleet number are also taken off through take_units.
            int fleet = g->fleets[static_cast<size_t>(unit)];
            if (!(g->flags & (TG_TURRET | TG_COMPANION)) && fleet < 0) take_units(fleet, g->design, 1);
            remove_unit(*g, unit);
        }
        g->live_cached = 0;
        bool destroyed = live_count(*g) == 0;
        if (destroyed) {
            if (!(g->flags & TG_TURRET)) surface_scorch_mark(w.planet, g->world_h, g->world_x, g->world_y);
            if (!(g->flags & TG_COMPANION)) {
                ground_blast_effects(w, g->world_h, g->world_x, g->world_y, 20, 13);
                ground_sound(w, CUE_BLAST, 5);
            }
            if (g->flags & TG_COMPANION) {
                // The carrier must let go of the slot number, or its next loss would damage
                // whatever group is in that slot by then.
                if (TankGroup* c = w.group(g->carrier)) c->companion = -1;
            } else if (a != NO_TARGET) {
                // A group that falls with no attacker named is left out of the statistics.
                count_key_triple(w, 0, g->owner, g->design);
            }
        }
        g->live_cached = 0;
        if (destroyed) return true;
        if (excess <= 0) return false;
        d = excess;
    }
}

// A positive n is damage and a negative one repair, shared among the live turrets of building k.
// Afterwards the building's eDamage is worked out anew from what its turrets have left.
void damage_building_turrets(GrWar& w, int planet, int k, int n, int b)
{
    if (!building_exists(planet, k)) return;
    int kind = Buildings[planet][k].eTipus;
    if (kind < 28 || kind > 35) return;
    trace(__LINE__);
    std::vector<int> turrets;
    auto live_turret = [&](int s) {
        const TankGroup* g = w.group(s);
        return g && (g->flags & TG_TURRET) && !(g->flags & TG_DEAD) && g->building == k;
    };
    if (n >= 0) {
        for (int s = 0; s < w.hanytank(); ++s)
            if (live_turret(s)) turrets.push_back(s);
        if (turrets.empty()) {
            remove_planet_object(planet, k);
            forget_group_references(w, -k);
            return;
        }
        // Dividing what is left by the turrets still to come hands out n exactly: 10 among three
        // gives 3, 3 and 4. What exceeds one turret's hit points is not passed to the others.
        int left = n, count = static_cast<int>(turrets.size());
        for (int s : turrets) {
            int share = left / count;
            left -= share;
            --count;
            if (!w.group(s)) continue;
            if (damage_group(w, s, share, b)) {
                remove_tank_group(w, s);
                forget_group_references(w, s);
            }
        }
    } else {
        for (int s = 0; s < w.hanytank(); ++s)
            if (live_turret(s) && w.group(s)->hp[0] != w.group(s)->maxhp) turrets.push_back(s);
        if (!turrets.empty()) {
            int left = -n, count = static_cast<int>(turrets.size());
            for (int s : turrets) {
                int share = left / count;
                left -= share;
                --count;
                TankGroup* g = w.group(s);
                // Repair above maxhp is lost: at 95 of 100, a share of 20 adds 5.
                g->hp[0] = std::min(g->maxhp, g->hp[0] + share);
                g->live_cached = 0;
                g->hit_marker = 10000;
                g->last_attacker = b;
            }
        } else {
            // Only when no live turret needs repair is a dead one raised, one per call, and the
            // highest slot wins.
            int dead = -1;
            for (int s = 0; s < w.hanytank(); ++s) {
                const TankGroup* g = w.group(s);
                if (g && (g->flags & TG_TURRET) && (g->flags & TG_DEAD) && g->building == k) dead = s;
            }
            if (dead >= 0) {
                TankGroup* g = w.group(dead);
                g->hp[0] = std::min(-n, g->maxhp);
                // Must be cleared before the sum below, which skips dead turrets.
                g->flags &= ~TG_DEAD;
                g->live_cached = 0;
            }
        }
    }
    w.decided = 0;
    if (!building_exists(planet, k)) return;
    int sum = 0;
    for (int s = 0; s < w.hanytank(); ++s)
        if (live_turret(s)) sum += w.group(s)->hp[0];
    // A type with 400 hit points and turrets at 100 and 150 gets an eDamage of 150. With no turret
    // alive it equals the full hit points, the mark at which damage_tank removes a building.
    Buildings[planet][k].eDamage = building_hit_points(planet, k) - sum;
}

// Each building within reach takes the same damage however near it is: a strength of 0.5 means
// 450. Groups are not touched directly.
void damage_in_radius(int planet, float h, float x, float y, float strength)
{
    GrWar* w = ground_war(planet);
    if (!w || planet >= PLANET_TABLE_SIZE) return;
    for (int k = 1; Buildings[planet] && k <= BuildingCount[planet]; ++k) {
        const SurfaceBuilding& b = Buildings[planet][k];
        if (b.eTipus == 0) continue;
        const float W = 8192.0f;
        // Grid places become world places centred on 0, with x mirrored: b.x of 0 lies at +4096,
        // b.y of 0 at -4096.
        float bx = W / 2 - W * (b.x / 2 / 99 * 100) / 99;
        float by = W * (b.y / 2 / 99 * 100) / 99 - W / 2;
        // Buildings keep no height of their own here: the ground under them.
        float bh = terrain_height(b.x / 4, b.y / 4, planet - 1);
        float dx = bx - x, dy = by - y, dh = bh - h;
        // Compared as a squared distance, so the reach is about 70.7 units, height included.
        if (dx * dx + dy * dy + dh * dh < 5000) {
            if (damage_tank(*w, -k, static_cast<int>(strength * 900), NO_TARGET)) forget_group_references(*w, -k);
        }
    }
}
