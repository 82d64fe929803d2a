// Hits and losses: defences, clinging weapons, shields and hull of a stack, ships that leave
// their strategic fleets at once, craft losses, hits on colony buildings, and retreats that
// escape or are lost on the way out.
#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "base/routines.h"
#include "spacebattle/battle_math.h"
#include "spacebattle/battle_private.h"
#include "platform/crt_random.h"

#include <algorithm>

namespace {

// What the shown battle's scene makes of the rules' events: flashes, cues and crew lines are
// this machine's own (the C library generator), never the battle's.
bool scene_shows(const SpaceBattle& b) { return b.scene_attached != 0; }

void play_battle_cue(SpaceBattle& b, int cue, int volume)
{
    if (scene_shows(b) && battle_scene_hooks.cue) battle_scene_hooks.cue(b, cue, volume);
}

// Rows 8 and up get no crew lines, and weapon types 9 and 10 have no effect on them.
bool is_ship(const BattleEntity& e) { return e.model_row < 8; }

// The crew's line of a hit or loss: the local side's own category, or the enemy's.
void crew_line(SpaceBattle& b, int ei, int own, int enemy)
{
    const BattleEntity& e = b.entities[static_cast<size_t>(ei)];
    battle_voice(b, crew_voice(e.index), e.side == b.local_side ? own : enemy);
}

} // namespace

// A hit passes through the checks in order: a target that cannot be hit, the defences, the special
// effects of types 9 and 10, then damage_entity. Clinging shots stay alive afterwards; the others
// end here.
void apply_shot_hit(SpaceBattle& b, BattleShot& s, int ti)
{
    if (!valid_entity(b, ti)) return;
    BattleEntity& t = b.entities[ti];
    const WeaponTypeRow& w = WeaponTypes[s.weapon_type];
    // A clinging shot is left in place without effect, while any other is spent.
    if (!t.active || t.retreating) {
        if (!w.clinging) end_shot(b, s);
        return;
    }
    if ((s.weapon_type == 9 || s.weapon_type == 10) && t.model_row > 7) {
        end_shot(b, s);
        return;
    }
    // Picks the ship that is lost if the damage costs one. It is drawn before the defences, so
    // moving it would shift every later draw of the battle.
    int i = BATTLE_RANDOM(0, t.stack_count - 1);
    int base = static_cast<int>(static_cast<float>(w.damage[t.model_row] * s.count) * s.damage_factor);
    float e = length_sq(normalised(s.direction) - t.heading);
    // With unit vectors, e is 0 when the shot flies the way the target is heading and 4 when they
    // meet head on. A base of 100 thus does 50 from behind, 66 from the side and 100 from the
    // front.
    int h = static_cast<int>(static_cast<float>(base) / ((4 - e) / 4 + 1));
    if (h < 1) h = 1;
    int type = s.weapon_type;
    auto deflect = [&]() {
        float speed = length(s.velocity);
        Vec3 v = normalised(s.velocity);
        // Each component is reversed and shifted by up to about 0.25, so the shot flies roughly
        // back. Its speed is taken beforehand and restored.
        v.x = static_cast<float>(BATTLE_RANDOM(0, 99)) / 400 - v.x;
        v.y = static_cast<float>(BATTLE_RANDOM(0, 99)) / 400 - v.y;
        v.z = static_cast<float>(BATTLE_RANDOM(0, 99)) / 400 - v.z;
        s.velocity = normalised(v) * speed;
        s.direction = normalised(v);
        s.deflected = 1;
        // Clearing the hit mark goes with the shot staying alive; deflected records that it was
        // turned.
        s.hit = 0;
    };
    // Each defence bit: absorbed (the shot ends) or deflected (it flies off), each with its own draw.
    struct Defence {
        // The numbers are chances in 100 for each weapon type, with lasers covering types up to 4;
        // -1 means this defence does nothing against that type.
        int bit, lasers, lasers_deflect, t5, t6, t7;
    };
    // Tried in this order until one succeeds. A target with the first two bits stops a laser in 30
    // percent of cases, then in 45 percent of the remaining 70, about 61 percent together.
    static const Defence defences[4] = {
        {0x4, 30, 0, 8, -1, -1}, {0x8, 45, 0, 12, 12, -1}, {0x10, 60, 1, 36, 36, 36}, {0x800, 70, 1, 45, 45, 45}};
    for (const Defence& d : defences) {
        if (!(t.abilities & d.bit)) continue;
        int limit = type <= 4 ? d.lasers : type == 5 ? d.t5 : type == 6 ? d.t6 : type == 7 ? d.t7 : -1;
        // No number is drawn for a defence that does not apply.
        if (limit < 0) continue;
        if (BATTLE_RANDOM(0, 99) >= limit) continue;
        // Even a deflecting defence turns back lasers only; types 5 to 7 are absorbed.
        if (type <= 4 && d.lasers_deflect) {
            deflect();
        } else {
            end_shot(b, s);
        }
        return;
    }
    if (w.clinging) {
        // The shot stops at the target's position, and the step is kept so that its time on the
        // target can be told.
        s.velocity = {};
        s.speed = 0;
        s.position = t.position;
        s.clinging = 1;
        s.clung_step = b.step_count;
    } else if (scene_shows(b) && battle_scene_hooks.impact_flash) {
        battle_scene_hooks.impact_flash(b, ti);
    }
    if (type == 9) {
        if (t.paralysis > 0) {
            end_shot(b, s);
        } else {
            t.order = 0;
            t.target = -1;
            // The effect lasts for what is left of the shot's life: a lifetime of 200 at age 50
            // leaves 150. A target already paralysed does not have it extended.
            t.paralysis = w.lifetime - s.age;
        }
    } else if (type == 10) {
        if (t.manipulation > 0) {
            end_shot(b, s);
        } else {
            // The selection has to be dropped before the side changes, because the test needs the
            // old side.
            if (t.side == b.local_side) t.selected = 0;
            t.side = s.side;
            t.manipulation = w.lifetime - s.age;
        }
        t.order = 1;
        t.target = -1;
    }
    // A gun that scores a hit counts it and is marked as revealed.
    if (s.target_kind == 2 && s.shooter_kind == SHOOTER_GUN && s.shooter >= 0 &&
        s.shooter < static_cast<int>(b.guns.size())) {
        b.guns[s.shooter].hit_count++;
        b.guns[s.shooter].revealed = 1;
    }
    // Only an entity's shot at target kind 0 names an attacker; guns and craft pass -1.
    int attacker = s.target_kind == 0 && s.shooter_kind == SHOOTER_ENTITY ? s.shooter : -1;
    damage_entity(b, ti, i, h, attacker);
    if (!w.clinging)
        play_battle_cue(b, platform::crt_rand() % 2 == 0 ? BATTLE_CUE_CHAIN_BLAST6 : BATTLE_CUE_CHAIN_BLAST1, 60);
    else if (type == 11)
        play_battle_cue(b, BATTLE_CUE_ANTIMATTER2, -1);
    if (!w.clinging) end_shot(b, s);
}

void damage_entity(SpaceBattle& b, int ei, int i, int a, int attacker)
{
    if (!valid_entity(b, ei)) return;
    BattleEntity& e = b.entities[ei];
    if (!e.active) return;
    // The shield takes the hit first and the hull gets the rest. With 10 of the shield left, a hit
    // of 25 uses it up and adds 15 to the damage.
    int free = e.shield - e.shield_damage;
    if (free <= 0) {
        e.damage += a;
    } else if (free < a) {
        e.shield_damage = e.shield;
        e.damage += a - free;
    } else {
        e.shield_damage += a;
    }
    int hp = e.hit_points, d = e.damage, n = e.stack_count;
    const int count_before = e.stack_count;
    if (n == 1) {
        // Damage equal to the hit points is still survived; only more destroys the ship.
        if (d > hp) {
            if (scene_shows(b) && is_ship(e)) crew_line(b, ei, VOICE_DEAD, VOICE_ENEMY_DEAD);
            destroy_stack_ship(b, ei, i, attacker, true, true);
            return;
        }
        // Close to the end: the crew says so now and then, and that is all it says.
        if (scene_shows(b) && is_ship(e) && hp < d + 2 * a && hp > 0 &&
            static_cast<float>(d) / static_cast<float>(hp) > 0.9f && platform::crt_rand() % 3 == 0) {
            battle_voice(b, crew_voice(e.index), VOICE_DYING);
            return;
        }
    } else if (d > hp) {
        // n is the count from before the loop, as each call lowers stack_count. The test of active
        // stops the loop as soon as the stack is gone.
        for (int k = 0; k < n && e.active; ++k) destroy_stack_ship(b, ei, 0, attacker, true, true);
    } else if (hp > 0 && static_cast<float>(d) / static_cast<float>(hp) > 1.5f / static_cast<float>(n)) {
        destroy_stack_ship(b, ei, i, attacker, true, true);
    }
    const bool lost = !e.active || e.stack_count != count_before;
    if (lost || !scene_shows(b) || !is_ship(e)) return;
    // A hit the stack took whole: now and then a line, less often the more there is to hear.
    const int m = (static_cast<int>(b.craft_groups.size()) + b.entity_count) * 4;
    if (m == 0 || platform::crt_rand() % m == 0) crew_line(b, ei, VOICE_HIT, VOICE_ENEMY_HIT);
}

namespace {

// The design is looked up in the table of the fleet's owner, and the given side is used only when
// the ship has no fleet in use. Anything out of range counts as 0.
int ship_value(int side, int ship)
{
    if (ship < 1 || ship > ShipCount || ShipList[ship].design == ENTRY_FREE) return 0;
    int owner = side;
    int fleet = ShipList[ship].fleet;
    if (fleet_in_use(fleet)) owner = Flottak[fleet].fTulaj;
    if (owner < 1 || owner > 18 || !design_in_table(owner, ShipList[ship].design)) return 0;
    return Tervek[owner][ShipList[ship].design].tAr;
}

} // namespace

// With loss set, one ship is taken out and the fleet pays for it. Without it the whole stack
// leaves at once, whatever its size, and no ship is removed from its fleet; retreats that get away
// use this.
void destroy_stack_ship(SpaceBattle& b, int ei, int i, int /*attacker*/, bool explode, bool loss)
{
    if (!valid_entity(b, ei)) return;
    BattleEntity& e = b.entities[ei];
    if (!e.active || e.stack_count <= 0) return;
    if (i < 0 || i >= e.stack_count) i = 0;
    if (loss && e.side >= 1 && e.side < BATTLE_SIDES) {
        int v = 0;
        // Negative entries are bases of the planet and have no row in ShipList, so they are valued
        // by their weapons.
        if (!e.ships.empty() && e.ships[0] < 0) {
            for (const EntityWeapon& w : e.weapons) v += WeaponTypes[w.type].damage[4];
        } else {
            for (int ship : e.ships) v += ship_value(e.home_side, ship);
        }
        b.sides[e.side].value_lost += v;
    }
    int n = e.stack_count;
    if (n == 1 || !loss) {
        e.active = 0;
        e.beam_shot_row = e.beam_shot = -1;
        // A counter above 0 starts the explosion, which update_big_explosions then counts onwards.
        if (explode) e.explosion_counter++;
        e.selected = 0;
        // The countdown to the end test starts over whenever a stack goes.
        b.end_test_countdown = b.end_test_interval;
        if (loss && e.side != 0) {
            remove_lost_ship_from_fleet(b, ei, i);
            e.stack_count--;
        }
    } else {
        // Must come before the erase, because it reads the ship's number from e.ships at this
        // index.
        remove_lost_ship_from_fleet(b, ei, i);
        e.ships.erase(e.ships.begin() + i);
        e.stack_count = n - 1;
        // The damage shrinks with the stack, so the survivors are not worse off: 151 on 3 ships
        // becomes 100 on 2.
        e.damage = static_cast<int>(static_cast<long long>(e.damage) * (n - 1) / n);
        for (EntityWeapon& w : e.weapons) {
            // Weapons shrink in the same proportion, rounded down: 6 on 3 ships become 4.
            int c = static_cast<int>(static_cast<long long>(w.count) * (n - 1) / n);
            if (c == 0 && w.count != 1) c = 1;
            w.count = c;
        }
    }
    // The sides are counted again after every loss, since this one may have been a side's last.
    count_battle_sides(b);
}

void remove_lost_ship_from_fleet(SpaceBattle& b, int ei, int i)
{
    BattleEntity& e = b.entities[ei];
    if (i < 0 || i >= static_cast<int>(e.ships.size())) return;
    int k = e.ships[static_cast<size_t>(i)];
    if (k >= 1 && k <= ShipCount && ShipList[k].design != ENTRY_FREE) {
        // The fleet number is read before the entry is removed, as it is needed for the checks
        // that follow.
        int fleet = ShipList[k].fleet;
        remove_ship_entry(k);
        space_battle_stats.ships_lost++;
        if (fleet_in_use(fleet) && Flottak[fleet].fShips <= 0) remove_fleet_units(fleet);
        // Tested again because the line above may have dissolved the fleet. Status 2 marks a fleet
        // gone while retreating, 1 one lost in the fight.
        if (!fleet_in_use(fleet) || Flottak[fleet].fShips <= 0) {
            for (int f = 0; f < b.fleet_count; ++f)
                if (b.fleets[f].fleet == fleet) b.fleets[f].status = e.retreating ? 2 : 1;
        }
    } else if (k < 0 && b.planet_side >= 0 && b.planet >= 1) {
        // A lost base leaves the planet's list; the later bases move up, so every stack's
        // entries of later bases are renumbered to stay on their own base.
        BolygoTipus& p = Bolygok[b.planet];
        // Entry -2 means slot 2. If it is lost out of 4, slots 3 and 4 move to 2 and 3, slot 4 is
        // cleared, and entries -3 and -4 become -2 and -3.
        int slot = -k;
        int count = std::clamp(p.pSpBaseHany, 0, 10);
        if (slot < 1 || slot > count) return;
        for (int s = slot; s < count; ++s) p.pSpBase[s] = p.pSpBase[s + 1];
        p.pSpBase[count] = 0;
        p.pSpBaseHany = count - 1;
        // Zeroed so that this entry no longer points at slot 2, which now holds another base.
        e.ships[static_cast<size_t>(i)] = 0;
        for (BattleEntity& other : b.entities)
            for (int& ship : other.ships)
                if (ship < k) ++ship;
        for (BattleShipItem& item : b.sides[b.planet_side].items)
            if (item.ship < k) ++item.ship;
    }
}

void reduce_craft_group(SpaceBattle& b, int gi, int n, bool effect, bool fleet)
{
    if (gi < 0 || gi >= static_cast<int>(b.craft_groups.size())) return;
    BattleCraftGroup& g = b.craft_groups[static_cast<size_t>(gi)];
    if (!g.active) return;
    // Limited to the units present, so neither the fleet nor the group can lose more than there
    // are.
    n = std::min(n, g.units);
    if (n <= 0) return;
    if (effect && scene_shows(b) && battle_scene_hooks.flash) battle_scene_hooks.flash(b, g.position, 0.07f);
    if (fleet && fleet_in_use(g.fleet)) {
        TankDelete(g.fleet, g.design, n);
        // A fleet is dissolved only when it has neither ships nor fighters left.
        if (fleet_in_use(g.fleet) && Flottak[g.fleet].fShips <= 0 && Flottak[g.fleet].fFighters <= 0)
            remove_fleet_units(g.fleet);
    }
    g.units -= n;
    if (g.units <= 0) {
        g.active = 0;
        g.beam_shot_row = g.beam_shot = -1;
    }
    count_battle_sides(b);
}

void damage_colony_building(SpaceBattle& b, BattleShot& s)
{
    if (s.weapon_type >= 9 && s.weapon_type <= 12) return;
    if (s.target < 0 || s.target >= static_cast<int>(b.guns.size())) return;
    BattleGun& g = b.guns[s.target];
    if (g.armour > 1 && b.scene_attached && battle_scene_hooks.gun_hit) {
        const Vec3 centre{static_cast<float>(b.planet_pos[0]), static_cast<float>(b.planet_pos[1]),
                          static_cast<float>(b.planet_pos[2])};
        battle_scene_hooks.gun_hit(b, s.position, centre);
    }
    // Without a building behind the gun there is nothing to damage, and the shot is spent.
    if (g.building == 0 || b.planet < 1) {
        end_shot(b, s);
        return;
    }
    const WeaponTypeRow& w = WeaponTypes[s.weapon_type];
    // Armour divides the damage before it is scaled up: 30 against armour 2 gives 15, and 15 * 40
    // / 3 passes 200 to damage_building.
    int x = static_cast<int>(static_cast<float>(w.damage[5] * s.count) * s.damage_factor / g.armour);
    damage_building(b.planet, g.building, static_cast<int>(static_cast<double>(x) * 40 / 3));
    // damage_building may already have removed the building, so its number is checked against the
    // list before the entry is read.
    bool gone = !Buildings[b.planet] || g.building > BuildingCount[b.planet];
    if (!gone) {
        const SurfaceBuilding& sb = Buildings[b.planet][g.building];
        int hp = sb.eTipus >= 1 && sb.eTipus <= BUILDING_KINDS ? BuildingType[sb.eTipus].bHitPoints : 0;
        gone = sb.eTipus == 0 || sb.eDamage >= hp;
    }
    if (gone) {
        g.selected = 0;
        g.building = 0;
        // A weapon type of -1 makes update_planetary_guns pass over this gun for the rest of the
        // battle.
        g.weapon_type = -1;
        count_battle_sides(b);
    }
    end_shot(b, s);
}

// Does three jobs for each entity in a step: it spins those of side 0, moves retreats on to escape
// or loss, and ages explosions.
void update_big_explosions(SpaceBattle& b)
{
    for (int i = 0; i < b.entity_count; ++i) {
        BattleEntity& e = b.entities[i];
        if (e.side == 0 && !battle_editor_mode) {
            // Turns the index into a fixed spin between 0.005 and 0.02 for each object, without a
            // draw from the battle's generator.
            float f = static_cast<float>(i) * 1.23f / 0.015f;
            e.spin.x += (f - std::floor(f)) * 0.015f + 0.005f;
            sync_entity_object(b, i);
        }
        if (e.active && e.retreating) {
            e.retreat_counter++;
            // A doomed stack that is fast enough loses one ship per step. The others leave whole
            // and without loss once they are more than 384 from the origin.
            if (e.doomed && e.speed > 3.0f)
                destroy_stack_ship(b, i, 0, -1, true, true);
            else if (length(e.position) > 384)
                destroy_stack_ship(b, i, 0, -1, false, false);
        } else if (!e.active && e.explosion_counter > 0) {
            // destroy_stack_ship sets the counter going; it returns to 0 after 45, except for a
            // retreating stack, where it keeps counting.
            if (++e.explosion_counter > 45 && !e.retreating) e.explosion_counter = 0;
        }
    }
}
