// The off-screen ground battle: a coarse step simulation on the planet's groups, decided in
// one call, logged step by step, then the planet is handed over.
#include "groundbattle/grwar.h"

#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "audio/soundenginemain.h"
#include "base/routines.h"

#include <cmath>

// Rows are picked by index in the code below. Rows 3 and 9 lend just their period, since the
// paralyzator and manipulator deal a fixed amount per unit; rows 10 and 11 lend just their damage
// range, since the detonators go by a random draw instead of a period.
const SimulationWeaponRow SimulationWeaponTable[WEAPON_SLOTS] = {
    {500, 750, 1, 15},    {750, 1250, 1, 15},   {500, 500, 1, 2},    {1000, 1000, 1, 10}, {350, 600, 1, 10},
    {600, 600, 1, 10},    {1500, 1500, 1, 10},  {2250, 2250, 1, 10}, {750, 1250, 1, 10},  {1000, 1000, 1, 10},
    {2500, 3000, -1, -1}, {3000, 3500, -1, -1}, {3000, 3500, 1, -1}, {500, 750, 1, -1},
};

namespace {

// A battle with no loss for this many steps is a stand-off: the owner holds.
constexpr int STANDOFF_STEPS = 1000;

bool dead_turret(const TankGroup& g) { return (g.flags & TG_TURRET) && (g.flags & TG_DEAD); }

// Groups that are not turrets pass at once, so this can be asked of any group. Building slots run
// from 1 to BuildingCount inclusive.
bool turret_building_on(const GrWar& w, const TankGroup& g)
{
    if (!(g.flags & TG_TURRET)) return true;
    int p = w.planet, k = g.building;
    if (p < 1 || p >= PLANET_TABLE_SIZE || !Buildings[p] || k < 1 || k > BuildingCount[p]) return false;
    uint8_t f = Buildings[p][k].flags;
    return (f & eAktiv) && !(f & BUILDING_SWITCHED_OFF);
}

int next_enemy_after(const GrWar& w, int s, int owner)
{
    if (s == NO_TARGET) return NO_TARGET;
    for (int t = s + 1; t < w.hanytank(); ++t)
        if (const TankGroup* g = w.group(t); g && g->owner != owner) return t;
    return NO_TARGET;
}

// The masked flag value itself multiplies the 0.2, so the numeric value of TG_RECORD is part of
// the damage formula. A missing group gives a factor of 1.
double damage_factor(const TankGroup* g) { return 1 + 0.2 * ((g ? g->flags : 0) & TG_RECORD); }

int roll(int row) { return RANDOM_RANGE_LOGGED(2, SimulationWeaponTable[row].min, SimulationWeaponTable[row].max); }

bool period_hits(int row, int step)
{
    // Step 0 satisfies any positive period, so with a period of 10 the hits fall on steps 0, 10,
    // 20. A zero or negative period ends the test before the modulo and means no hit.
    int p = SimulationWeaponTable[row].period;
    return p > 0 && step % p == 0;
}

// A hit of the simulation; a destroyed target is removed. True when it was destroyed. A hit
// names the group that dealt it, not whichever group holds slot 0: the story's bonus for the
// local player's hits and the count of destroyed designs go by the real shooter.
bool hit(GrWar& w, int t, long long amount, int attacker)
{
    if (t == NO_TARGET) return false;
    if (!damage_tank(w, t, static_cast<int>(amount), attacker)) return false;
    if (t >= 0) {
        remove_tank_group(w, t);
        forget_group_references(w, t);
    }
    return true;
}

void report(const GrWar& w)
{
    game_log("%s", "");
    game_log("** Report at %06d ****************************", simulation_step);
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* g = w.group(s))
            game_log("Tank: %d, side: %d, hp: %d, mennyi: %d", s, g->owner, g->hp.empty() ? 0 : g->hp[0], g->mennyi);
    game_log("** Report End **********************************");
    game_log("%s", "");
}

long long hit_point_sum(const GrWar& w)
{
    // Units at or below zero count as nothing, so overkill cannot push the sum down: hit points of
    // 300 and -50 add 300.
    long long sum = 0;
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* g = w.group(s))
            for (int32_t hp : g->hp) sum += hp > 0 ? hp : 0;
    return sum;
}

int group_count(const GrWar& w)
{
    int n = 0;
    for (int s = 0; s < w.hanytank(); ++s) n += w.group(s) != nullptr;
    return n;
}

// Orbital support of every empire but the owner: fighters (slot 13), then big ships (12).
bool orbital_support(GrWar& w, int owner)
{
    bool destroyed = false;
    int empires = ProgramPlayers2 >= 1 && ProgramPlayers2 <= GROUND_EMPIRES ? ProgramPlayers2 : GROUND_EMPIRES;
    for (int e = 1; e <= empires; ++e) {
        if (e == owner) continue;
        struct Support {
            uint32_t bit;
            int row;
            const char* text;
        };
        for (Support s : {Support{0x20, 13, "%06d: Tank: %d, Attack: %d (Fighters)"},
                          Support{0x8, 12, "%06d: Tank: %d, Attack: %d (Big Ships)"}}) {
            int carrier = -1;
            for (int t = 0; t < w.hanytank() && carrier < 0; ++t) {
                const TankGroup* g = w.group(t);
                if (g && g->owner == e && !(g->flags & TG_DEAD) && (g->weapons & s.bit) && g->charges > 0) carrier = t;
            }
            if (carrier < 0 || !period_hits(s.row, simulation_step)) continue;
            // Each of the three shots searches again and then moves n enemies on. With enemies in
            // slots 2, 5 and 9 and none destroyed, the shots go to 2, 5 and 9; with fewer enemies
            // the later ones find NO_TARGET and are skipped.
            for (int n = 0; n < 3; ++n) {
                int t = find_enemy_target(w, e);
                for (int k = 0; k < n; ++k) t = next_enemy_after(w, t, e);
                game_log(s.text, simulation_step, e, t);
                if (t == NO_TARGET) continue;
                double f = damage_factor(w.group(t));
                destroyed |= hit(w, t, static_cast<long long>(roll(s.row) * f), carrier);
            }
        }
    }
    return destroyed;
}

// The bits do not follow the table's order, so each entry names its row. The two switches scale
// the roll: a roll of 400 from 5 units with 2 weapons and factor 1 gives 4000 when both are set
// and 400 when neither is.
struct WeaponStep {
    uint32_t bit;
    int row;
    const char* name;
    bool per_unit, per_weapon;
};

// The direct weapons in firing order.
constexpr WeaponStep DIRECT_WEAPONS[] = {
    {0x100, 4, "Machine Gun", true, true}, {0x200, 5, "Light", true, true}, {0x2, 8, "Laser", true, true},
    {0x800, 7, "Mega", true, true},        {0x400, 6, "Heavy", true, true}, {0x10, 2, "Mine", false, false},
};

// One group's turn; returns true when a target was destroyed. Sets `gone` when s itself went.
bool group_turn(GrWar& w, int s, bool& gone)
{
    TankGroup* g = w.group(s);
    int step = simulation_step;
    if (g->flags & TG_STUNNED) {
        // Both paths leave the turn here, so the turn that lifts the paralysis is lost as well: a
        // countdown of 2 costs two turns.
        if (--g->stun_countdown <= 0) {
            g->flags &= ~TG_STUNNED;
            game_log("%06d: Tank: %d, Paralyzation Removed", step, s);
        }
        return false;
    }
    if (g->flags & TG_CONVERTED) {
        if (--g->conversion_countdown <= 0) {
            g->flags &= ~TG_CONVERTED;
            game_log("%06d: Tank: %d, Manipulation Removed", step, s);
            forget_group_references(w, s);
            g->owner = g->side;
        }
    }
    // Wiping references clears the flag but can leave the old slot number in attack_target, so the
    // flag has to be tested along with the number.
    if (!(g->flags & TG_ATTACK) || g->attack_target == NO_TARGET) {
        set_group_target(w, s, find_enemy_target(w, g->owner));
        game_log("%06d: Tank: %d, SetTarget: %d ", step, s, (g->flags & TG_ATTACK) ? g->attack_target : NO_TARGET);
    } else if (const TankGroup* t = w.group(g->attack_target); t && (t->flags & TG_STUNNED)) {
        set_group_target(w, s, find_enemy_target(w, g->owner));
        game_log("%06d: Tank: %d, SetTarget: %d (Target was paralyzed)", step, s,
                 (g->flags & TG_ATTACK) ? g->attack_target : NO_TARGET);
    }
    // Healing stops at half strength: with maxhp 1000 and regeneration 30, a unit at 480 goes to
    // 500 and one at 600 stays as it is. Converted groups do not heal.
    if (!(g->flags & TG_CONVERTED) && g->regeneration > 0)
        for (int32_t& hp : g->hp)
            if (hp < g->maxhp / 2) hp = std::min(g->maxhp / 2, hp + g->regeneration);
    if (!(g->flags & TG_ATTACK) || g->attack_target == NO_TARGET || (g->flags & TG_COMPANION)) return false;
    bool destroyed = false;
    double f = damage_factor(g);
    double n = g->mennyi, wn = g->maxweapons;
    auto attack = [&](const char* name, int t) { game_log("%06d: Tank: %d, Attack: %d (%s)", step, s, t, name); };
    // Each weapon hits the current attack target; one destroyed drops the order.
    auto target = [&]() { return (g->flags & TG_ATTACK) ? g->attack_target : NO_TARGET; };
    for (const WeaponStep& ws : DIRECT_WEAPONS) {
        int t = target();
        // Once the target group is destroyed, forget_group_references has cleared the attack flag,
        // target() yields NO_TARGET and the remaining weapons hold fire until the next turn picks
        // a new target.
        if (t == NO_TARGET || !(g->weapons & ws.bit) || !period_hits(ws.row, step)) continue;
        attack(ws.name, t);
        double amount = roll(ws.row) * f * (ws.per_unit ? n : 1) * (ws.per_weapon ? wn : 1);
        destroyed |= hit(w, t, static_cast<long long>(amount), s);
    }
    for (uint32_t bit : {0x4u, 0x1000u}) {
        int t = target();
        int row = bit == 0x4 ? 3 : 9;
        if (t == NO_TARGET || !(g->weapons & bit) || !period_hits(row, step)) continue;
        attack(bit == 0x4 ? "Paralyzator" : "Manipulator", t);
        if (hit(w, t, static_cast<long long>(n * 1000), NO_TARGET)) {
            destroyed = true;
            continue;
        }
        TankGroup* o = w.group(t);
        if (!o || o->mennyi <= 0) continue;
        // The chance grows with relative size: 5 units against 10 give 35, so draws up to 35
        // succeed, and equal groups give 70. At 15 against 10 the value is 105, above the range of
        // the draw.
        if (static_cast<int>(n * 70 / o->mennyi) >= RANDOM_RANGE_LOGGED(2, 0, 100)) {
            if (bit == 0x4) {
                o->flags |= TG_STUNNED;
                o->stun_countdown = 2;
            } else {
                o->flags |= TG_CONVERTED;
                o->conversion_countdown = 2;
                // The shooter's own order is wiped here too, so its rockets and detonators stay
                // silent for the rest of this turn. The side is left alone and records where the
                // group returns to.
                forget_group_references(w, t);
                o->owner = g->owner;
            }
        }
    }
    if (int t = target(); t != NO_TARGET && (g->weapons & 0x1) && period_hits(0, step)) {
        int j = RANDOM_RANGE_LOGGED(2, 0, 1);
        const TankGroup* o = w.group(t);
        if (j == 0 || !o || !(o->flags & TG_JAMMER)) {
            attack("Rocket", t);
            destroyed |= hit(w, t, static_cast<long long>(roll(0) * f * n), s);
        }
    }
    if (int t = target(); t != NO_TARGET && (g->weapons & 0x2000) && period_hits(1, step)) {
        attack("Rocket2", t);
        destroyed |= hit(w, t, static_cast<long long>(roll(1) * f * n), s);
    }
    // Detonators: a rare blast at the target and the enemies after it; the group goes with it.
    struct Blast {
        uint32_t bit;
        int row;
        const char* name;
        int reach;
    };
    for (Blast b : {Blast{0x40, 10, "Detonator1", 2}, Blast{0x80, 11, "Detonator2", 3}}) {
        int t = target();
        if (!w.group(s) || t == NO_TARGET || !(g->weapons & b.bit)) continue;
        attack(b.name, t);
        // The attack is logged on each turn, but the blast needs a draw below 50 out of 0 to
        // 10000, roughly one turn in two hundred.
        if (RANDOM_RANGE_LOGGED(2, 0, 10000) >= 50) continue;
        const SimulationWeaponRow& r = SimulationWeaponTable[b.row];
        // The further victims are chosen before the first hit, because hit removes destroyed
        // groups and a later scan would then land on different ones.
        int u = next_enemy_after(w, find_enemy_target(w, g->owner), g->owner);
        int v = b.reach == 3 ? next_enemy_after(w, u, g->owner) : NO_TARGET;
        destroyed |= hit(w, t, RANDOM_RANGE_LOGGED(2, r.min, r.max), NO_TARGET);
        // Neighbours take a half and, for the second detonator, a third of the range: 3000 to 3500
        // becomes 1500 to 1750 and 1000 to 1166. The draw is made even when u is NO_TARGET and the
        // hit does nothing.
        destroyed |= hit(w, u, RANDOM_RANGE_LOGGED(2, r.min / 2, r.max / 2), NO_TARGET);
        if (b.reach == 3) destroyed |= hit(w, v, RANDOM_RANGE_LOGGED(2, r.min / 3, r.max / 3), NO_TARGET);
        if (w.group(s)) {
            remove_tank_group(w, s);
            forget_group_references(w, s);
        }
        // The group has been removed, so g must not be used again; returning here also keeps the
        // second detonator from running.
        gone = true;
        return destroyed;
    }
    return destroyed;
}

} // namespace

// Each pass relaxes the choice and takes the lowest slot that fits. The first skips stunned
// groups, jammers and turrets whose building is off, the second just stunned groups, the third
// accepts those too. With slot 0 stunned, slot 1 a jammer and slot 2 plain, the answer is 2. Dead
// turrets and groups of owner o are refused throughout.
int find_enemy_target(GrWar& w, int o)
{
    for (int pass = 1; pass <= 3; ++pass)
        for (int s = 0; s < w.hanytank(); ++s) {
            const TankGroup* g = w.group(s);
            if (!g || g->owner == o || dead_turret(*g)) continue;
            if (pass <= 2 && (g->flags & TG_STUNNED)) continue;
            if (pass == 1 && (!turret_building_on(w, *g) || (g->flags & TG_JAMMER))) continue;
            return s;
        }
    return NO_TARGET;
}

void simulate_ground_battle(GrWar& w)
{
    game_log("%s", "");
    game_log("************************************************");
    game_log("* Ground Battle Simulate Start on Planet: %d    ", w.planet);
    game_log("************************************************");
    game_log("%s", "");
    simulation_step = 0;
    // While this is set, ground_sound, ground_speech_line and ground_blast_effects do nothing,
    // even with the planet on screen.
    w.simulating = 1;
    for (int s = 0; s < w.hanytank(); ++s)
        if (TankGroup* g = w.group(s)) {
            // stop_group_record leaves held groups untouched, so their attack and chase flags are
            // cleared here first.
            g->flags &= ~(TG_ATTACK | TG_CHASING);
            stop_group_record(*g);
        }
    int owner = w.planet >= 1 && w.planet < PLANET_TABLE_SIZE ? Bolygok[w.planet].pTulaj : 0;
    long long lowest = hit_point_sum(w);
    int quiet_steps = 0;
    bool standoff = false;
    while (!standoff && check_battle_outcome(w) == OUTCOME_RUNNING) {
        game_log("%06d: **** Status check. ****", simulation_step);
        for (;;) {
            poll_sound(1);
            if (simulation_step % 4 == 0) report(w);
            int groups_before = group_count(w);
            bool eventful = orbital_support(w, owner);
            for (int s = 0; s < w.hanytank(); ++s) {
                TankGroup* g = w.group(s);
                if (!g || dead_turret(*g)) continue;
                eventful = true; // the attrition hit
                if (damage_tank(w, s, 10, NO_TARGET)) {
                    remove_tank_group(w, s);
                    forget_group_references(w, s);
                    break;
                }
                if (!turret_building_on(w, *g)) continue;
                bool gone = false;
                eventful |= group_turn(w, s, gone);
            }
            ++simulation_step;
            // Regeneration can outlast the attrition: with no loss and no new low for a
            // thousand steps nobody is winning, and the owner holds.
            long long sum = hit_point_sum(w);
            // The count is compared as well as the sum, since healing can hide a loss: a group of
            // 100 points removed while others regain 200 leaves the sum higher.
            if (group_count(w) < groups_before || sum < lowest)
                quiet_steps = 0;
            else
                ++quiet_steps;
            if (sum < lowest) lowest = sum;
            if (quiet_steps >= STANDOFF_STEPS) {
                standoff = true;
                break;
            }
            if (simulation_step % 10 == 0) w.decided = 0;
            if (simulation_step % 10 == 0 || eventful) break;
        }
    }
    if (standoff) {
        // The owner holds; with no group of its own there, the side of the first used slot.
        int holder = -1;
        for (int s = 0; s < w.hanytank(); ++s)
            if (const TankGroup* g = w.group(s)) {
                if (holder < 0) holder = g->side;
                if (g->side == owner) holder = owner;
            }
        if (holder < 0) holder = owner;
        game_log("%06d: Stand-off: no losses in %d steps, side %d holds", simulation_step, STANDOFF_STEPS, holder);
        w.outcome = holder;
        w.decided = 1;
    }
    report(w);
    game_log("************************************************");
    game_log("* Ground Battle Simulate Finished on Planet: %d    ", w.planet);
    game_log("************************************************");
    game_log("%s", "");
    // In a stand-off check_battle_outcome last answered OUTCOME_RUNNING, so the holder set above
    // is used in place of asking it.
    int outcome = standoff ? w.outcome : check_battle_outcome(w);
    w.outcome = outcome;
    hand_over_colony(w.planet, outcome, true);
    w.simulating = 0;
}
