// Weapons: which loaded weapons fire at what, the shot records they make, and the flight of
// every shot until it hits, misses or ends.
#include "spacebattle/battle_math.h"
#include "spacebattle/battle_private.h"
#include "story/story.h"

#include <algorithm>

// Chooses targets for loaded weapons, turns each firing into a shot record and carries the record
// until it ends. update_weapon_fire picks the targets and passes them through the fire helpers to
// fire_shot, which claims a free record in the row of the weapon type; update_shots_of_type moves
// it in later steps and deals its damage, and end_shot frees it. A record is free when its
// shooter_kind is SHOOTER_NONE. The rows have to be sized here before anything fires, and a row
// without a model gets no records.
void init_shot_records(SpaceBattle& b)
{
    for (int r = 0; r < SHOT_ROWS; ++r)
        b.shots[r].assign(ShotTypes[r].model[0] ? ShotTypes[r].capacity : 0, BattleShot{});
}

// The shot must be the record inside its row and not a copy, because its index is worked out from
// its address.
void end_shot(SpaceBattle& b, BattleShot& s)
{
    s.shooter_kind = SHOOTER_NONE;
    s.shooter = -1;
    // Beam links are made only for type 12. They have to be cleared with the shot, or a ship would
    // stay linked to a record that a later shot takes over.
    if (s.weapon_type != 12) return;
    int row = WeaponTypes[12].shot_row;
    int index = static_cast<int>(&s - b.shots[row].data());
    for (BattleEntity& e : b.entities)
        if (e.beam_shot_row == row && e.beam_shot == index) e.beam_shot_row = e.beam_shot = -1;
    for (BattleCraftGroup& g : b.craft_groups)
        if (g.beam_shot_row == row && g.beam_shot == index) g.beam_shot_row = g.beam_shot = -1;
}

namespace {

// An index that names no shooter gives an empty Vec3 instead of an error.
Vec3 shooter_position(const SpaceBattle& b, int kind, int index)
{
    if (kind == SHOOTER_ENTITY && valid_entity(b, index)) return b.entities[index].position;
    if (kind == SHOOTER_GUN && index >= 0 && index < static_cast<int>(b.guns.size())) return b.guns[index].position;
    if (kind == SHOOTER_CRAFT && index >= 0 && index < static_cast<int>(b.craft_groups.size()))
        return b.craft_groups[index].position;
    return {};
}

// The target kind of a shot tells which array its target indexes: 0 to 2 the entities, 3 the guns,
// 4 and 5 the craft groups.
bool target_is_entity(int kind) { return kind >= 0 && kind <= 2; }
bool target_is_craft(int kind) { return kind == 4 || kind == 5; }


// A reload of 30 draws from 20 to 29. The countdown drops by one per step and has to fall below
// zero, so a draw of 20 keeps the weapon silent until the 21st step after it.
void reload(EntityWeapon& w) { w.countdown = w.last_reload = BATTLE_RANDOM(2 * w.reload / 3, w.reload - 1); }

bool revealed_gun_stands(const SpaceBattle& b)
{
    for (const BattleGun& g : b.guns)
        if (g.building != 0 && g.revealed) return true;
    return false;
}

// Fires every loaded weapon of kind 1 that reaches beyond d. The caller measures d once, so all
// weapons of the ship are judged by the same distance.
void fire_at_entity(SpaceBattle& b, int e, int t, float d)
{
    for (size_t k = 0; k < b.entities[e].weapons.size(); ++k) {
        EntityWeapon& w = b.entities[e].weapons[k];
        if (w.countdown >= 0 || w.kind != 1 || !weapon_switched_on(b.entities[e], w) ||
            static_cast<float>(WeaponTypes[w.type].range) <= d)
            continue;
        // Reloading is not undone if fire_shot then makes no shot, for instance because the ship
        // is jammed or the row is full.
        reload(w);
        int type = w.type, count = w.count;
        fire_shot(b, b.entities[e].side, b.entities[e].position, 0, SHOOTER_ENTITY, e, t, type, count);
    }
}

// Each loaded weapon of kind 2 draws its own gun, so several bombs of one ship can fall on
// different guns.
void fire_bombs_at_random_gun(SpaceBattle& b, int e)
{
    if (!hostile(b, b.planet_side, b.entities[e].side)) return;
    for (size_t k = 0; k < b.entities[e].weapons.size(); ++k) {
        EntityWeapon& w = b.entities[e].weapons[k];
        if (w.countdown >= 0 || w.kind != 2 || !weapon_switched_on(b.entities[e], w)) continue;
        std::vector<int> guns;
        for (const BattleGun& g : b.guns)
            if (g.building != 0 && g.revealed) guns.push_back(g.index);
        // Leaving before the reload keeps the bombs ready for the step in which a gun is revealed.
        if (guns.empty()) return;
        int pick = guns[static_cast<size_t>(BATTLE_RANDOM(0, static_cast<int>(guns.size()) - 1))];
        reload(w);
        fire_shot(b, b.entities[e].side, b.entities[e].position, 3, SHOOTER_ENTITY, e, pick, w.type, w.count);
    }
}

void fire_at_gun(SpaceBattle& b, int e, int g)
{
    if (!hostile(b, b.planet_side, b.entities[e].side)) return;
    for (size_t k = 0; k < b.entities[e].weapons.size(); ++k) {
        EntityWeapon& w = b.entities[e].weapons[k];
        if (w.countdown >= 0 || !weapon_switched_on(b.entities[e], w) || !revealed_gun_stands(b)) continue;
        reload(w);
        fire_shot(b, b.entities[e].side, b.entities[e].position, 3, SHOOTER_ENTITY, e, g, w.type, w.count);
    }
}

// Only weapon types 0 to 4 answer craft. There is no range test per weapon: the caller has
// compared the distance with the ship's range_max.
void fire_at_craft_group(SpaceBattle& b, int e, int group)
{
    for (size_t k = 0; k < b.entities[e].weapons.size(); ++k) {
        EntityWeapon& w = b.entities[e].weapons[k];
        if (w.type > 4 || w.countdown >= 0 || !weapon_switched_on(b.entities[e], w)) continue;
        reload(w);
        fire_shot(b, b.entities[e].side, b.entities[e].position, 4, SHOOTER_ENTITY, e, group, w.type, w.count);
    }
}

} // namespace

// Returns false, with out untouched, when the index names nothing. A target that exists but is
// destroyed still gives its position, with alive false, so callers have to look at both results.
bool shot_target_position(const SpaceBattle& b, const BattleShot& s, Vec3& out, bool& alive)
{
    alive = false;
    if (target_is_entity(s.target_kind)) {
        if (!valid_entity(b, s.target)) return false;
        out = b.entities[s.target].position;
        alive = b.entities[s.target].active;
        return true;
    }
    if (s.target_kind == 3) {
        if (s.target < 0 || s.target >= static_cast<int>(b.guns.size())) return false;
        out = b.guns[s.target].position;
        alive = b.guns[s.target].building != 0;
        return true;
    }
    if (target_is_craft(s.target_kind)) {
        if (s.target < 0 || s.target >= static_cast<int>(b.craft_groups.size())) return false;
        out = b.craft_groups[s.target].position;
        alive = b.craft_groups[s.target].active;
        return true;
    }
    return false;
}

// Claims a free record, works out damage, aim and the hit roll, and marks the record as taken only
// at the end. It returns without a shot when the type or row is unusable, when a jammed ship fires
// types 9 to 12 at a ship, or when no record is free.
void fire_shot(SpaceBattle& b, int side, const Vec3& origin, int kind, int shooter_kind, int shooter, int target,
               int type, int count)
{
    if (type < 0 || type >= WEAPON_TYPES) return;
    const WeaponTypeRow& w = WeaponTypes[type];
    BattleEntity* se = shooter_kind == SHOOTER_ENTITY && valid_entity(b, shooter) ? &b.entities[shooter] : nullptr;
    if (kind == 0 && se && se->jammed && type >= 9 && type <= 12) return;
    int row = w.shot_row;
    if (row < 0 || row >= SHOT_ROWS || !ShotTypes[row].model[0]) return;
    std::vector<BattleShot>& records = b.shots[row];
    BattleShot* s = nullptr;
    // The search stops one short of the end, so a row of 20 holds at most 19 shots. Writing it as
    // i + 1 also keeps an empty row from wrapping below zero.
    for (size_t i = 0; i + 1 < records.size() && !s; ++i)
        if (records[i].shooter_kind == SHOOTER_NONE) s = &records[i];
    if (!s) return;
    *s = BattleShot{};
    s->weapon_type = type;
    s->count = count;
    s->target_kind = kind;
    s->damage_factor = 1.0f;
    s->sound_pending = 1;
    s->target = target;
    if (se) se->decloak_countdown = 40 + BATTLE_RANDOM(0, 20);
    if (kind == 0 && se && valid_entity(b, target)) {
        if (type == 5 || type == 6) {
            // Close range multiplies the damage of types 5 and 6: at distance 10 the factor is 1 +
            // 1000 / 100 = 11, at distance 100 it is 1.1. A distance of zero is left out to avoid
            // dividing by it.
            float d2 = distance_sq(se->position, b.entities[target].position);
            if (d2 > 0) s->damage_factor *= 1 + 1000 / d2;
        }
        // Experience is averaged over the stack: 400 points on 4 ships make 100 each, which gives
        // a factor of 1.5.
        if (se->experience > 0 && se->stack_count > 0)
            s->damage_factor *= 1 + static_cast<float>(se->experience / se->stack_count) / 200;
    }
    int accuracy = w.accuracy;
    if (human_side(side)) {
        int a = StoryAdat.PermanentHitBonus + StoryAdat.BattleHitBonus, d = StoryAdat.PermanentDamageBonus + StoryAdat.BattleDamageBonus;
        // The bonus divides the chance to miss instead of adding to the accuracy. With accuracy 60
        // and a bonus of 100, the miss chance of 40 is halved and the accuracy becomes 80, so a
        // positive bonus cannot push it past 100.
        accuracy = 100 - static_cast<int>(static_cast<float>(100 - accuracy) / (1 + static_cast<float>(a) / 100));
        s->damage_factor *= 1 + static_cast<float>(d) / 100;
    }
    if (kind == 0 && se && (se->abilities & 0x20)) s->damage_factor *= 1.3f;
    // Moves the starting point by up to half the model's size on each axis, so the shots of a
    // stack do not all leave from one point.
    auto offset = [&](Vec3 p) {
        float size = se ? model_of(*se).size * 1024 : 0;
        p.x += static_cast<float>(BATTLE_RANDOM(0, 99) - 50) / 100 * size;
        p.y += static_cast<float>(BATTLE_RANDOM(0, 99) - 50) / 100 * size;
        p.z += static_cast<float>(BATTLE_RANDOM(0, 99) - 50) / 100 * size;
        return p;
    };
    auto spread = [&](Vec3 d) {
        d.x += static_cast<float>(BATTLE_RANDOM(0, 99) - 50) * w.spread / 1000;
        d.y += static_cast<float>(BATTLE_RANDOM(0, 99) - 50) * w.spread / 1000;
        d.z += static_cast<float>(BATTLE_RANDOM(0, 99) - 50) * w.spread / 1000;
        return d;
    };
    if (w.aimed) {
        s->position = origin;
        if (kind == 0 && se) {
            s->position = offset(s->position);
            // Against a moving ship, 40 of the 100 possible rolls make the shot fly straight on.
            if (valid_entity(b, target) && b.entities[target].speed != 0 && BATTLE_RANDOM(0, 99) < 40) s->no_homing = 1;
        }
        Vec3 aim;
        bool alive;
        if (!shot_target_position(b, *s, aim, alive)) {
            end_shot(b, *s);
            return;
        }
        if (kind == 3) s->no_homing = 1;
        // Craft are led: at distance 100 and shot speed 5 the flight takes 20 steps, so the aim
        // goes 20 steps of the group's velocity ahead. The speed test guards the division.
        if (target_is_craft(kind) && w.speed > 0) {
            const BattleCraftGroup& g = b.craft_groups[static_cast<size_t>(target)];
            float t = distance(g.position, s->position) / w.speed;
            aim = g.position + g.velocity * t;
        }
        Vec3 d = normalised(aim - s->position);
        if (kind != 4) d = normalised(spread(d));
        s->direction = d;
        s->velocity = d * w.speed;
        s->speed = w.speed;
        // Hit or miss is settled at launch. A shot that fails this roll still flies, but
        // update_shots_of_type skips its impact tests.
        s->hit = BATTLE_RANDOM(0, 99) < accuracy;
        s->side = side;
    } else {
        // Weapons that are not aimed leave along the ship's heading, so they need a ship as
        // shooter and an entity as target; anything else gives the record back.
        if (kind != 0 || !se) {
            end_shot(b, *s);
            return;
        }
        s->direction = spread(normalised(se->heading));
        s->velocity = s->direction * 0.2f;
        s->position = offset(se->position);
        s->speed = se->speed;
        s->hit = BATTLE_RANDOM(0, 99) < accuracy;
        s->side = se->side;
    }
    // Shots at craft fly without spread and ignore the accuracy roll.
    if (kind == 4) s->hit = 1;
    s->age = 0;
    // Set here because update_shots_of_type measures the area weapon by these two before
    // update_shot_effects has run on the new shot.
    s->drawn_size = ShotTypes[row].size;
    s->drawn_point = s->position;
    s->shooter_kind = shooter_kind;
    s->shooter = shooter;
}

// Goes through the ships in index order. A ship under orders fires at its ordered target; the
// rest, and those whose ordered ship is out of range, take the nearest craft group, then the
// nearest visible enemy ship, then a gun.
void update_weapon_fire(SpaceBattle& b)
{
    for (int i = 0; i < b.entity_count; ++i) {
        if (!b.entities[i].active) continue;
        BattleEntity& e = b.entities[i];
        e.target_index = -1;
        // The target_kind of an entity is numbered differently from that of a shot: here 2 stands
        // for a gun and 1 for a ship.
        if (e.target_kind != 2) fire_bombs_at_random_gun(b, i);
        if (e.paralysis > 0) e.paralysis--;
        // When the count runs out the ship returns to its home side and leaves the selection.
        if (e.manipulation > 0 && --e.manipulation == 0) {
            e.side = e.home_side;
            drop_from_selection(b, e.selected);
        }
        bool fired_at_order = false;
        if (e.order == 3 && e.target_kind == 1) {
            if (!valid_entity(b, e.target) || !b.entities[e.target].active) {
                e.order = 0;
                e.target = -1;
                e.target_kind = 0;
            } else {
                float d = distance(e.position, b.entities[e.target].position);
                if (d < e.range_max) {
                    fire_at_entity(b, i, e.target, d);
                    b.entities[i].target_index = b.entities[e.target].index;
                    fired_at_order = true;
                }
            }
        }
        BattleEntity& en = b.entities[i];
        bool gun_order = en.order == 3 && en.target_kind == 2;
        if (gun_order && en.target >= 0 && en.target < static_cast<int>(b.guns.size()) &&
            b.guns[en.target].building != 0)
            fire_at_gun(b, i, en.target);
        // An order against a gun ends the ship's turn even if that gun is gone, while an ordered
        // ship out of range leaves it free to choose.
        if (fired_at_order || gun_order) continue;
        int best = -1;
        float best_d = 0;
        for (int g = 0; g < static_cast<int>(b.craft_groups.size()); ++g) {
            const BattleCraftGroup& c = b.craft_groups[g];
            if (!c.active || !hostile(b, en.side, c.side)) continue;
            float d = distance(en.position, c.position);
            // The <= lets the later of two equally distant groups win, and the ship search below
            // settles ties the same way.
            if (d <= en.range_max && (best < 0 || d <= best_d)) best = g, best_d = d;
        }
        if (best >= 0) fire_at_craft_group(b, i, best);
        best = -1;
        for (int k = 0; k < b.entity_count; ++k) {
            const BattleEntity& t = b.entities[k];
            if (!t.active || t.cloaked || t.side == 0 || !hostile(b, b.entities[i].side, t.side)) continue;
            float d = distance(b.entities[i].position, t.position);
            if (d <= b.entities[i].range_max && (best < 0 || d <= best_d)) best = k, best_d = d;
        }
        if (best >= 0) {
            b.entities[i].target_index = b.entities[best].index;
            fire_at_entity(b, i, best, best_d);
        }
        // Weapons that have just fired are reloading, so only those left over go to the gun, the
        // last one standing in the list.
        if (hostile(b, b.planet_side, b.entities[i].side)) {
            int last = -1;
            for (const BattleGun& g : b.guns)
                if (g.building != 0) last = g.index;
            if (last >= 0) fire_at_gun(b, i, last);
        }
    }
}

namespace {

void steer_shot(SpaceBattle& b, BattleShot& s)
{
    Vec3 aim;
    bool alive;
    // A lost target stops the homing from the next step on; the turn below is still made in this
    // one.
    if (!shot_target_position(b, s, aim, alive) || !alive) s.no_homing = 1;
    if (s.deflected) {
        Vec3 p = aim;
        aim.x = -10 * p.y;
        aim.y = -8 * p.z;
        aim.z = -7 * aim.x;
    }
    Vec3 d = normalised(aim - s.position) - s.direction;
    float w = length_sq(d);
    // Moves the direction part of the way to the wanted one, with w the squared gap between them.
    // At a right angle w is 2, so a homing of 0.5 covers a quarter of the gap, and 2 or more
    // closes it at once.
    if (w != 0) s.direction = s.direction + d * (std::min(w, WeaponTypes[s.weapon_type].homing) / w);
    s.homing_step = w;
}

// Compares the direction from the target to the shot now and one step ahead. A gap above 1.414,
// the square root of 2, means it turns by more than 90 degrees, so the shot goes by within this
// step: from 2 before the target to 3 behind it the gap is 2.
bool passing(Vec3 target, const BattleShot& s)
{
    Vec3 a = normalised(s.position - target), c = normalised(s.position + s.velocity - target);
    return length(a - c) > 1.414f;
}

void chain_lightning(SpaceBattle& b, BattleShot& s, int row, int index)
{
    if (s.target_kind != 0) return;
    if (!valid_entity(b, s.target) || !b.entities[s.target].active) {
        end_shot(b, s);
        return;
    }
    BattleEntity& t = b.entities[s.target];
    int shooter = s.shooter_kind == SHOOTER_ENTITY ? s.shooter : -1;
    int dmg = static_cast<int>(static_cast<float>(WeaponTypes[12].damage[t.model_row] * s.count) * s.damage_factor);
    int target = s.target;
    // Counts down from the last ship and looks at active each time, because the stack can be
    // destroyed part way through.
    for (int j = t.stack_count - 1; j >= 0 && b.entities[target].active; --j) damage_entity(b, target, j, dmg, shooter);
    if (s.shooter_kind == SHOOTER_NONE || !b.entities[target].active) return;
    Vec3 from = shooter_position(b, s.shooter_kind, s.shooter), at = b.entities[target].position;
    float dd = distance(from, at);
    // Compared with squared distances, so the reach is a quarter of the way from shooter to
    // target: at 400 apart, 160000 / 16 = 10000 gives a radius of 100.
    float l = std::trunc(dd * dd / 16);
    for (int k = 0; k < b.entity_count; ++k) {
        BattleEntity& e = b.entities[k];
        if (k == target || !e.active) continue;
        float q = distance_sq(e.position, at);
        if (q <= l && e.beam_shot_row < 0)
            e.beam_shot_row = row, e.beam_shot = index;
        else if (q > l && e.beam_shot_row >= 0)
            e.beam_shot_row = e.beam_shot = -1;
    }
    for (BattleCraftGroup& g : b.craft_groups) {
        if (!g.active) continue;
        float q = distance_sq(g.position, at);
        if (q <= l && g.beam_shot_row < 0)
            g.beam_shot_row = row, g.beam_shot = index;
        else if (q > l && g.beam_shot_row >= 0)
            g.beam_shot_row = g.beam_shot = -1;
    }
}

} // namespace

// Takes each live record of the row through deflection, movement, impact, area damage and ageing.
// Several of these can end the shot, which is why shooter_kind is tested again between them.
void update_shots_of_type(SpaceBattle& b, int row, const std::vector<int>& sideless)
{
    std::vector<BattleShot>& records = b.shots[row];
    for (size_t index = 0; index < records.size(); ++index) {
        BattleShot& s = records[index];
        if (s.shooter_kind == SHOOTER_NONE) continue;
        const WeaponTypeRow& w = WeaponTypes[s.weapon_type];
        if (s.weapon_type >= 13 && s.weapon_type <= 15 && s.target_kind == 0 && s.shooter_kind == SHOOTER_ENTITY &&
            valid_entity(b, s.target) && valid_entity(b, s.shooter)) {
            int ta = b.entities[s.target].abilities, sa = b.entities[s.shooter].abilities;
            // Rolled on every step of the flight, so the odds add up: 1 in 101 per step comes to
            // about 39 percent over 50 steps. Clearing hit means the shot can no longer strike.
            if ((ta & 0x80) && !(sa & 0x200) && BATTLE_RANDOM(0, 100) < 1) s.deflected = 1, s.hit = 0;
            if ((ta & 0x100) && BATTLE_RANDOM(0, 100) < 2) s.deflected = 1, s.hit = 0;
        }
        if (s.clinging) {
            if (valid_entity(b, s.target)) s.position = b.entities[s.target].position;
        } else {
            if (w.homing != 0 && !s.no_homing) {
                steer_shot(b, s);
                float goal = s.target_kind == 3 ? 3 * w.speed : w.speed;
                if (s.speed < goal)
                    s.speed = std::min(goal, s.speed + w.acceleration);
                else if (s.speed > goal)
                    s.speed = std::max(goal, s.speed - w.acceleration);
                s.velocity = s.direction * s.speed;
            }
            s.position = s.position + s.velocity;
        }
        if (s.hit) {
            if (target_is_craft(s.target_kind)) {
                if (s.target >= 0 && s.target < static_cast<int>(b.craft_groups.size())) {
                    BattleCraftGroup& g = b.craft_groups[static_cast<size_t>(s.target)];
                    if (g.active && distance(s.position, g.position) < 3.0f && passing(g.position, s)) {
                        int cost = g.unit_cost > 0 ? g.unit_cost : 1;
                        // Damage is turned into lost units by their cost: 30 damage with a count
                        // of 2 against a cost of 20 takes 3 units. At least one is lost, but no
                        // more than the group has.
                        int lost = std::max(1, w.damage[1] * s.count / cost);
                        lost = std::min(lost, g.units);
                        if (lost > 0) reduce_craft_group(b, s.target, lost, true, true);
                        end_shot(b, s);
                    }
                }
            } else if (s.target_kind == 3) {
                if (s.target >= 0 && s.target < static_cast<int>(b.guns.size()) &&
                    distance(s.position, b.guns[s.target].position) < 100)
                    damage_colony_building(b, s);
            } else if (valid_entity(b, s.target)) {
                const BattleEntity& t = b.entities[s.target];
                if (t.active && s.speed > 0 && distance(s.position, t.position) < 3 * t.hit_radius &&
                    passing(t.position, s))
                    apply_shot_hit(b, s, s.target);
                // Objects of side 0 near the path catch the shot, whichever ship it was meant for.
                // The test inside the loop stops once an impact has ended it.
                for (int o : sideless) {
                    if (s.shooter_kind == SHOOTER_NONE) break;
                    const BattleEntity& obj = b.entities[o];
                    if (model_of(obj).size * 1024 > distance(obj.position, s.position)) {
                        s.target = o;
                        apply_shot_hit(b, s, o);
                    }
                }
            }
        } else if (s.weapon_type < 13) {
            s.no_homing = 1;
        }
        if (s.shooter_kind == SHOOTER_NONE) continue;
        s.age++;
        // Strikes every active ship within a third of the drawn size, on each step and without
        // asking its side. The point and size are those left by the previous update_shot_effects.
        if (s.weapon_type == 11) {
            int shooter = s.shooter_kind == SHOOTER_ENTITY ? s.shooter : -1;
            for (int k = 0; k < b.entity_count; ++k) {
                BattleEntity& e = b.entities[k];
                if (!e.active || distance(e.position, s.drawn_point) >= s.drawn_size / 3) continue;
                int dmg = static_cast<int>(static_cast<float>(w.damage[e.model_row] * s.count) * s.damage_factor);
                for (int j = e.stack_count - 1; j >= 0 && e.active; --j) damage_entity(b, k, j, dmg, shooter);
            }
        }
        if (s.weapon_type == 12) chain_lightning(b, s, row, static_cast<int>(index));
        if (s.shooter_kind == SHOOTER_NONE) continue;
        int life = s.target_kind == 3 ? 10 * w.lifetime : w.lifetime;
        bool shooter_gone =
            s.shooter_kind == SHOOTER_ENTITY && (!valid_entity(b, s.shooter) || !b.entities[s.shooter].active);
        bool target_gone = !valid_entity(b, s.target) || !b.entities[s.target].active;
        // Shots at guns live ten times as long. A clinging shot at a ship also ends as soon as its
        // shooter or its target is gone.
        if (s.age > life || (s.clinging && s.target_kind == 0 && (shooter_gone || target_gone))) end_shot(b, s);
    }
}

// Keeps what the area weapon measures: the drawn point and size, in battle units.
void update_shot_effects(SpaceBattle& b, int row)
{
    for (BattleShot& s : b.shots[row]) {
        if (s.shooter_kind == SHOOTER_NONE) continue;
        float size = ShotTypes[row].size;
        s.drawn_point = s.position;
        if (s.clinging && s.weapon_type == 11) {
            const WeaponTypeRow& w = WeaponTypes[11];
            // A shot aged 30 that clung 10 steps ago clung at age 20; with a lifetime of 100 that
            // leaves 80 steps for the swelling and shrinking.
            int age_at_cling = s.age - (b.step_count - s.clung_step);
            float total = static_cast<float>(w.lifetime - age_at_cling);
            float t = static_cast<float>(b.step_count - s.clung_step);
            // Rises to the middle of the remaining time and falls again. With 80 steps and a base
            // size of 20, v peaks at 40 and the size at 80 - 60 / 3 = 60, and it is back at 20 at
            // the end.
            float v = t < total / 2 ? t : total - t;
            size = 80 - (80 - size) / (1 + v / 20);
        }
        s.drawn_size = size;
    }
}
