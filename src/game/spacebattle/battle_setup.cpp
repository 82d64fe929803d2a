// Filling a battle slot from a fleet meeting: roster, ship items, planetary guns and space
// bases, craft groups, meteors and the ships placed by a formation file.
#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "spacebattle/battle_math.h"

#include <algorithm>
#include <cstring>

// Turns a pending fleet meeting into a filled battle slot. start_space_battle collects the fleets,
// their ships and craft, and for a new battle the planet's guns, space bases and meteors; it then
// places the rosters side by side and splits the craft into groups. formation_buffer is the
// scratch space shared by the placement steps: it is loaded for one side, turned on the grid, and
// thinned by setting a record's model to -1 once its place is used or blocked. Several helpers
// take no battle and write to *current_battle, so the slot being filled must be the current one.
std::vector<BattleLayoutRecord> formation_buffer;

namespace {

// Craft of one design in one fleet, summed over its unit entries. hull holds the design's tAlap,
// which is one higher than the craft class passed to add_craft_groups.
struct CraftEntry {
    int fleet, design, owner, hull, model_group, count;
};

// Gives null for an owner outside 1..18 or a design that is not in the table, so callers must test
// the result before reading it.
const TervTipus* design_of(int owner, int design)
{
    if (owner < 1 || owner > 18 || !design_in_table(owner, design)) return nullptr;
    return &Tervek[owner][design];
}

// Keeps present_sides free of duplicates; a new side is dropped silently once the list holds
// BATTLE_SIDES entries.
void add_present_side(SpaceBattle& b, int side)
{
    for (int i = 0; i < b.present_side_count; ++i)
        if (b.present_sides[i] == side) return;
    if (b.present_side_count < BATTLE_SIDES) b.present_sides[b.present_side_count++] = static_cast<uint8_t>(side);
}

// First sort key: model rows 4 to 7 fall together as 3 and rows 8 to 11 as 11, so row 5 sorts with
// row 3 and row 9 sorts ahead of both.
int item_key1(int side, int design)
{
    int r = design_model_row(side, design);
    if (r >= 4 && r <= 7) return 3;
    if (r >= 8 && r <= 11) return 11;
    return r;
}

// Second sort key: the model group outweighs the unit type as long as types stay below 1000; group
// 2 with type 7 gives 2007.
int item_key2(int side, int design) { return design_unit_type(side, design) + design_model_group(side, design) * 1000; }

} // namespace

// Sorts by key1 from high to low, then arranges each run of equal key1 by key2. Within a run, one
// item of each distinct positive key2 comes first in rising order, and repeats stay behind
// wherever the swaps left them: key2 values 5, 5, 7 end as 5, 7, 5. Both key vectors must be as
// long as items.
void sort_side_items(std::vector<BattleShipItem>& items, const std::vector<int>& key1_in,
                     const std::vector<int>& key2_in)
{
    size_t n = items.size();
    std::vector<int> key1 = key1_in, key2 = key2_in;
    // The keys travel with their items, since later steps look up an item's key by its current
    // position.
    auto swap_items = [&](size_t a, size_t b) {
        std::swap(items[a], items[b]);
        std::swap(key1[a], key1[b]);
        std::swap(key2[a], key2[b]);
    };
    for (size_t p = 0; p < n; ++p) {
        size_t best = p;
        for (size_t q = p + 1; q < n; ++q)
            if (key1[q] > key1[best]) best = q;
        if (key1[best] > key1[p]) swap_items(p, best);
    }
    size_t start = 0;
    while (start < n) {
        size_t end = start;
        while (end < n && key1[end] == key1[start]) ++end;
        // Keys must exceed this to be picked, so an item with a key2 of 0 or less is not moved to
        // the front of its run.
        int previous = 0;
        for (size_t p = start; p < end; ++p) {
            // end means that nothing was found; real picks lie below it.
            size_t pick = end;
            for (size_t q = p; q < end; ++q)
                if (key2[q] > previous && (pick == end || key2[q] < key2[pick])) pick = q;
            if (pick == end) break;
            // Read before the swap, which puts another item's key at this position.
            previous = key2[pick];
            swap_items(p, pick);
        }
        start = end;
    }
}

// Adds one gun for a building of type row u. Rows 113 to 116 are armed and use weapon types 20 to
// 23 (113 - 93 = 20); the other rows get weapon type -1 and keep the default weapon fields. Size
// and armour share one value, 1.0 except for rows 121 to 123. At MAX_BATTLE_GUNS the call returns
// without adding anything.
void add_planet_gun(int u, int count, int extra, int building)
{
    SpaceBattle& b = *current_battle;
    if (static_cast<int>(b.guns.size()) >= MAX_BATTLE_GUNS) return;
    BattleGun g;
    g.size = u == 121 ? 1.3f : u == 122 ? 1.5f : u == 123 ? 1.8f : 1.0f;
    g.armour = g.size;
    g.weapon_type = u >= 113 && u <= 116 ? u - 93 : -1;
    if (g.weapon_type >= 0) {
        const WeaponTypeRow& row = WeaponTypes[g.weapon_type];
        g.kind = row.kind;
        g.count = count;
        g.reload = row.reload;
        // Starts the gun at a random point of its reload, so guns of the same type need not fire
        // in step.
        g.countdown = g.last_reload = BATTLE_RANDOM(0, row.reload - 1);
        g.extra = extra;
    }
    float r = static_cast<float>(b.planet_radius * 1024);
    int a = BATTLE_RANDOM(0, 99);
    int c = BATTLE_RANDOM(0, 99);
    // Picks a point on one face of the planet. The first component is fixed at -100 and the third
    // stays negative, and the position below swaps them between x and z, so the gun lies below the
    // planet's centre on both axes. With the default planet position that is the face toward the
    // origin.
    Vec3 n = normalised(Vec3{-100.0f, static_cast<float>(a - 80), static_cast<float>(c - 180)});
    g.position = {static_cast<float>(b.planet_pos[0]) + r * n.z, static_cast<float>(b.planet_pos[1]) + r * n.y,
                  static_cast<float>(b.planet_pos[2]) + r * n.x};
    g.building = building;
    g.live = 1;
    g.target = -1;
    // Taken before the push, so it equals the gun's own position in b.guns.
    g.index = static_cast<int>(b.guns.size());
    b.guns.push_back(g);
}

// Splits units over visible groups that start near the side's position, which must therefore be
// set before the call. The group sizes add up to units and differ by at most one when visible is
// between 1 and units. With visible at 0 no group is made.
void add_craft_groups(int model_group, int cls, int side, int fleet, int design, int units, int visible)
{
    SpaceBattle& b = *current_battle;
    // kind is clamped to 0..3, while craft_class below keeps the value as passed.
    int kind = cls < 0 ? 0 : (cls > 3 ? 3 : cls);
    const TervTipus* d = design_of(side, design);
    int per = visible > 0 ? units / visible : 0;
    int left = units;
    for (int i = 0; i < visible; ++i) {
        int remaining_groups = visible - i;
        // A group takes one extra unit while the even share would leave some over. For 10 units in
        // 3 groups per is 3: 3 * 3 < 10 gives 4, then 3 * 2 < 6 fails and gives 3, and the last
        // group gets 3.
        int n = per * remaining_groups < left ? per + 1 : per;
        left -= n;
        BattleCraftGroup g;
        g.active = 1;
        Vec3 start = b.sides[side].position;
        int rx = BATTLE_RANDOM(200, 999);
        int ry = BATTLE_RANDOM(200, 999);
        int rz = BATTLE_RANDOM(200, 999);
        // Integer arithmetic, so the scatter is in whole units and slightly lopsided: 200 gives
        // -300 * 12 / 500 = -7, and 999 gives 499 * 12 / 500 = 11.
        start.x += static_cast<float>((rx - 500) * 12 / 500);
        start.y += static_cast<float>((ry - 500) * 12 / 500);
        start.z += static_cast<float>((rz - 500) * 12 / 500);
        g.position = g.goal = start;
        g.direction = normalised(Vec3{} - start);
        g.velocity = g.direction * 0.2f;
        g.target = -1;
        g.design = design;
        g.side = side;
        g.model_group = model_group;
        g.craft_class = cls;
        g.fleet = fleet;
        g.units = n;
        g.unit_cost = d ? d->tAr : 0;
        g.kind = kind;
        b.craft_groups.push_back(g);
    }
}

// Turns the layout about the grid centre so that its +y axis points along (fx, fy); the length of
// the vector does not matter. With the centre at 64, 64 and the vector (1, 0), a record at 64, 74
// moves to 74, 64. A zero vector leaves the layout unturned.
void rotate_formation(float fx, float fy)
{
    SpaceBattle& b = *current_battle;
    float len = std::sqrt(fx * fx + fy * fy);
    float u = len > 0 ? fx / len : 0, v = len > 0 ? fy / len : 1;
    int cx = b.cells[0] / 2, cy = b.cells[1] / 2;
    // Layout files may hold any coordinate: subtract as floats (exact for the grid's small
    // values) and keep the turned value inside int range.
    auto to_cell = [](float f) { return static_cast<int>(std::clamp(f, -1.0e9f, 1.0e9f)); };
    auto turn = [&](int32_t& x, int32_t& y) {
        float dx = static_cast<float>(x) - static_cast<float>(cx), dy = static_cast<float>(y) - static_cast<float>(cy);
        int nx = to_cell(dy * u + dx * v + static_cast<float>(cx));
        int ny = to_cell(dy * v - dx * u + static_cast<float>(cy));
        x = nx;
        y = ny;
    };
    // Waypoints turn with their record, otherwise the ships would start in the turned formation
    // and head for unturned points.
    for (BattleLayoutRecord& r : formation_buffer) {
        turn(r.x, r.y);
        for (auto& w : r.waypoints) turn(w[0], w[1]);
    }
}

// Finds a layout record for a ship of model row `row` in model group g and uses it up. Returns its
// index in formation_buffer, or -1 when none fits. Only the model fields change, so the
// coordinates at the returned index can still be read.
int pick_formation_slot(int row, int g)
{
    SpaceBattle& b = *current_battle;
    int chosen = -1;
    if (row < 8) {
        // Rows 4 to 7 look for records from model 3 upward. The smallest fitting model below 11
        // wins and the first record wins a tie: row 5 with records of models 6 and 3 takes the 3.
        int c = row >= 4 && row <= 7 ? 3 : row;
        for (size_t i = 0; i < formation_buffer.size(); ++i) {
            int m = formation_buffer[i].model;
            if (m >= c && m < 11 && (chosen < 0 || m < formation_buffer[chosen].model)) chosen = static_cast<int>(i);
        }
    } else {
        for (size_t i = 0; i < formation_buffer.size() && chosen < 0; ++i)
            if (formation_buffer[i].model == 11) chosen = static_cast<int>(i);
    }
    if (chosen < 0) return -1;
    const BattleLayoutRecord& c = formation_buffer[chosen];
    // Copied now because c refers to the record whose model is overwritten below.
    int chosen_model = c.model;
    Vec3 p = grid_to_world(b, c.x, c.y, c.z);
    float reach = (BattleModels[12 * g + chosen_model].size + BattleModels[12 * g + row].size) * 1024;
    // Struck out before the loop, which then skips it. The loop also strikes records nearer than
    // the two model sizes together, since a ship placed there would overlap this one.
    formation_buffer[chosen].model = -1;
    for (BattleLayoutRecord& r : formation_buffer) {
        if (r.model < 0) continue;
        if (distance(grid_to_world(b, r.x, r.y, r.z), p) < reach) r.model = -1;
    }
    return chosen;
}

// Places all items of one side anew. formation_buffer must already hold the layout for this side,
// and it is turned and thinned here, so it has to be loaded again before the next side. Sides
// placed earlier influence both the direction and the free places, so the order of calls matters.
void place_side_by_formation(SpaceBattle& b, int side)
{
    BattleSideRoster& s = b.sides[side];
    for (BattleShipItem& item : s.items) {
        // The side's old entities are switched off first, so that they do not block places in the
        // new formation. The range test covers items that have no entity yet.
        if (item.entity >= 0 && item.entity < static_cast<int>(b.entities.size())) b.entities[item.entity].active = 0;
        item.entity = -1;
    }
    // Face the sides already placed.
    std::vector<std::pair<float, float>> dirs;
    // For each other side with active entities, takes the direction from the grid centre to the
    // average cell of those entities.
    for (int o = 0; o < BATTLE_SIDES; ++o) {
        if (o == side) continue;
        float sx = 0, sy = 0;
        int n = 0;
        for (int i = 0; i < b.entity_count; ++i) {
            const BattleEntity& e = b.entities[i];
            if (!e.active || e.side != o) continue;
            sx += static_cast<float>(e.cell[0]);
            sy += static_cast<float>(e.cell[1]);
            ++n;
        }
        if (!n) continue;
        float dx = sx / static_cast<float>(n) - static_cast<float>(b.cells[0] / 2);
        float dy = sy / static_cast<float>(n) - static_cast<float>(b.cells[1] / 2);
        float l = std::sqrt(dx * dx + dy * dy);
        dirs.push_back(l > 0 ? std::make_pair(dx / l, dy / l) : std::make_pair(0.0f, 0.0f));
    }
    // With no other side on the grid this gives rotate_formation (0, 1), which leaves the layout
    // as it was loaded.
    float fx = 0, fy = -1;
    if (dirs.size() == 1) {
        fx = -dirs[0].first, fy = -dirs[0].second;
    } else if (dirs.size() >= 2) {
        // Three or more sides placed: the first two decide.
        fx = -(dirs[0].first + dirs[1].first) / 2, fy = -(dirs[0].second + dirs[1].second) / 2;
        // Two sides exactly opposite each other cancel out, so the formation turns at right angles
        // to them: a first direction of (1, 0) gives (0, -1).
        if (fx == 0 && fy == 0) fx = dirs[0].second, fy = -dirs[0].first;
    }
    // f points away from the others, so its negative turns the layout's +y axis toward them. One
    // side in direction (1, 0) gives f = (-1, 0) and a turn to (1, 0).
    rotate_formation(-fx, -fy);
    // Strikes records too close to entities already standing. This has to follow the turn, because
    // it compares final positions.
    for (int i = 0; i < b.entity_count; ++i) {
        const BattleEntity& e = b.entities[i];
        if (!e.active) continue;
        for (BattleLayoutRecord& r : formation_buffer) {
            if (r.model < 0) continue;
            // Each model group has 12 rows, so a larger model number would read into another
            // group.
            int m = r.model > 11 ? 11 : r.model;
            float reach =
                (BattleModels[12 * e.model_group + e.model_row].size + BattleModels[12 * e.model_group + m].size) *
                1024;
            if (distance(grid_to_world(b, r.x, r.y, r.z), e.position) < reach) r.model = -1;
        }
    }
    for (BattleShipItem& item : s.items)
        item.entity =
            create_battle_entity(item.model_group, item.design, side, item.ship, item.glow_colour, -1, item.experience);
    for (int i = 0; i < b.entity_count; ++i) {
        BattleEntity& e = b.entities[i];
        if (!e.active || e.side != side) continue;
        // A ship exactly at the centre has no direction toward it and gets a fixed heading
        // instead.
        e.heading = is_zero(e.position) ? Vec3{0, 0, -1} : normalised(Vec3{} - e.position);
        // Waypoint 1 becomes the ship's first move order and is then removed: entries 2 and 3 move
        // down to 1 and 2, and a count of 4 becomes 3. Entry 3 keeps its old content but lies
        // beyond the count.
        if (e.waypoint_count > 1) {
            Vec3 p = grid_to_world(b, e.waypoints[1][0], e.waypoints[1][1], e.waypoints[1][2]);
            order_entity_move_to_point(b, p.x, p.y, p.z, i);
            for (int w = 1; w + 1 < 4; ++w)
                for (int k = 0; k < 4; ++k) e.waypoints[w][k] = e.waypoints[w + 1][k];
            e.waypoint_count--;
        }
    }
    if (b.scene_attached && battle_scene_hooks.entities_replaced) battle_scene_hooks.entities_replaced(b);
}

BattleFleetEntry battle_fleet_entry(int f)
{
    const FleetRecord& F = Flottak[f];
    BattleFleetEntry entry{};
    // The search stops at 20 bytes, so a name that fills the field without a terminator is copied
    // whole and not read past its end.
    const void* end = std::memchr(F.fNev, 0, 20);
    std::memcpy(entry.name, F.fNev, end ? static_cast<size_t>(static_cast<const char*>(end) - F.fNev) : 20);
    entry.birodalom = F.fTulaj;
    entry.status = 3;
    entry.fleet = f;
    entry.story_id = F.fAzonosito;
    entry.strength_start = entry.strength = F.fShips + F.fFighters;
    return entry;
}

// Fills b from NextBattleParticipants, either as a new battle or as a join to a running one. b
// must be the current battle. Rosters are cleared in both cases, so in a join
// place_side_by_formation handles the newcomers' items and leaves the entities of earlier ships
// standing.
void start_space_battle(SpaceBattle& b)
{
    b.active = 1;
    // Must be read before fleets are appended below; reset_battle_object sets the count to 0 to
    // mark a new battle.
    bool new_battle = b.fleet_count == 0;
    for (BattleSideRoster& s : b.sides) {
        s.items.clear();
        s.craft_units = 0;
        s.earns_experience = 0;
        s.position = {};
    }
    b.planet = NextBattlePlanet >= 1 && NextBattlePlanet <= HanyBolygo ? NextBattlePlanet : 0;
    b.local_side = EN;
    b.planet_attack = NextBattlePlanetFights;

    int n = NextBattleParticipantCount < 0
                ? 0
                : (NextBattleParticipantCount > MAX_BATTLE_PARTICIPANTS ? MAX_BATTLE_PARTICIPANTS
                                                                        : NextBattleParticipantCount);
    std::vector<int> fleets;
    for (int i = 0; i < n; ++i) {
        int f = NextBattleParticipants[i].fleet;
        // Fleets already in a joined battle arrive here as -1 and are skipped.
        if (f < 1 || !fleet_in_use(f)) continue;
        bool twice = false;
        for (int g : fleets) twice |= g == f;
        if (!twice) fleets.push_back(f);
    }
    std::vector<CraftEntry> craft;
    std::vector<int> joining_owners;
    for (int f : fleets) {
        const FleetRecord& F = Flottak[f];
        int o = F.fTulaj;
        if (o < 1 || o > 18) continue;
        add_present_side(b, o);
        b.sides[o].computer_controlled = PlayerKi[o] == 1 ? 0 : 1;
        if (b.fleet_count < MAX_BATTLE_FLEETS) {
            b.fleets[b.fleet_count++] = battle_fleet_entry(f);
        }
        for (int i = 1; i <= TankokCount; ++i) {
            const UnitEntry& u = Tankok[i];
            if (u.place != f || u.kTerv == ENTRY_FREE || u.count <= 0) continue;
            const TervTipus* d = design_of(o, u.kTerv);
            if (!d || !d->tVadasz) continue;
            // Looked up again for each unit entry, because push_back may move the vector's
            // elements and leave an older pointer dangling.
            CraftEntry* c = nullptr;
            for (CraftEntry& e : craft)
                if (e.fleet == f && e.design == u.kTerv) c = &e;
            if (!c) {
                craft.push_back({f, u.kTerv, o, d->tAlap, design_model_group(o, u.kTerv), 0});
                c = &craft.back();
            }
            c->count += u.count;
        }
    }

    // A join brings only its fleets: the planet's guns and bases are in the battle already.
    if (b.planet && new_battle) {
        const BolygoTipus& p = Bolygok[b.planet];
        // planet_side is the owner for 1..18, 0 for a planet without such an owner, and -1 when
        // the battle has no planet.
        b.planet_side = p.pTulaj >= 1 && p.pTulaj <= 18 ? p.pTulaj : 0;
        if (Buildings[b.planet]) {
            for (int i = 1; i <= BuildingCount[b.planet]; ++i) {
                const SurfaceBuilding& s = Buildings[b.planet][i];
                // Empty entries, buildings still under construction and inactive ones give no gun.
                if (s.eTipus == 0 || s.eEpIdo != 0 || !(s.flags & eAktiv)) continue;
                int u = BuildingType[s.eTipus].bTypeRow;
                if ((u >= 113 && u <= 116) || (u >= 121 && u <= 123)) add_planet_gun(u, 1, 0, i);
            }
        }
        int bases = p.pSpBaseHany < 0 ? 0 : (p.pSpBaseHany > 8 ? 8 : p.pSpBaseHany);
        if (b.planet_side >= 1) {
            for (int k = 1; k <= bases; ++k) {
                int d = p.pSpBase[k];
                if (!design_of(b.planet_side, d)) continue;
                BattleShipItem item;
                item.model_group = design_model_group(b.planet_side, d);
                item.design = d;
                item.side = b.planet_side;
                // Bases carry the negated base slot, ships a positive ShipList index: -3 stands
                // for pSpBase[3].
                item.ship = -k;
                b.sides[b.planet_side].items.push_back(item);
            }
        }
        add_present_side(b, b.planet_side);
    } else if (!b.planet) {
        b.planet_side = -1;
    }

    for (int f : fleets) {
        int o = Flottak[f].fTulaj;
        if (o < 1 || o > 18) continue;
        BattleSideRoster& s = b.sides[o];
        for (int k = 1; k <= ShipCount; ++k) {
            const ShipEntry& e = ShipList[k];
            if (e.fleet != f || e.design == ENTRY_FREE) continue;
            const TervTipus* d = design_of(o, e.design);
            if (!d) continue;
            BattleShipItem item;
            item.model_group = design_model_group(o, e.design);
            item.design = e.design;
            item.side = o;
            item.ship = k;
            item.glow_colour = get_design_derived_value(*d);
            item.experience = e.battle_value;
            s.items.push_back(item);
        }
        // Sorts everything the side has gathered so far, including the planet's bases when their
        // owner also has a fleet here. The keys are built in item order, as sort_side_items
        // expects.
        std::vector<int> k1, k2;
        for (const BattleShipItem& it : s.items) {
            k1.push_back(item_key1(o, it.design));
            k2.push_back(item_key2(o, it.design));
        }
        sort_side_items(s.items, k1, k2);
    }

    if (new_battle && !fleets.empty()) {
        b.galaxy_pos = {0, Flottak[fleets[0]].fX, Flottak[fleets[0]].fY};
        // Meteors are placed before the ships, so place_side_by_formation finds them standing and
        // strikes the layout records they block.
        if (asteroids_switch && b.meteors_enabled) {
            for (int m = 0; m < 3; ++m) {
                for (int c = 0; c < b.meteor_count[m]; ++c) {
                    int e = create_battle_entity(0, 0x8000 + m, 0, 0, 0, -1, 0);
                    if (e < 0) break;
                    // Draws cells until one is clear; after 1000 failed tries the meteor stays at
                    // the last cell drawn.
                    for (int tries = 0; tries < 1000; ++tries) {
                        int cell[3] = {BATTLE_RANDOM(0, b.cells[0]), BATTLE_RANDOM(0, b.cells[1]),
                                       BATTLE_RANDOM(0, b.cells[2])};
                        set_entity_grid_position(b, 0, cell, e);
                        BattleEntity& en = b.entities[e];
                        en.angles.x = static_cast<float>(BATTLE_RANDOM(0, 100)) / 20;
                        en.angles.y = static_cast<float>(BATTLE_RANDOM(0, 100)) / 20;
                        en.angles.z = static_cast<float>(BATTLE_RANDOM(0, 100)) / 20;
                        if (clear_battle_grid(e, b.entities, b.entity_count)) break;
                    }
                }
            }
        }
    }

    int placed = 0;
    for (int side = 0; side < BATTLE_SIDES; ++side) {
        BattleSideRoster& s = b.sides[side];
        if (s.items.empty()) continue;
        formation_buffer.clear();
        // Up to five items use the small layout and more use the large one; formation_mode below
        // is set by the same limit.
        bool small = s.items.size() <= 5;
        read_battle_layout_records(small ? "felallas0" : "felallas1", formation_buffer);
        if (side == b.local_side) b.formation_chosen = b.formation_loaded = small ? -1 : 0;
        place_side_by_formation(b, side);
        formation_buffer.clear();
        ++placed;
    }
    for (const CraftEntry& c : craft) b.sides[c.owner].craft_units += c.count;
    // Numbering goes on from the count of sides just placed: with two such sides the first one in
    // this loop gets (0, -50, 0) and the next (0, 50, 0). add_craft_groups starts craft from these
    // positions, so this must run before it.
    int k = placed;
    for (int side = 0; side < BATTLE_SIDES; ++side) {
        BattleSideRoster& s = b.sides[side];
        if (s.items.empty() && s.craft_units == 0) continue;
        if (k == 0)
            s.position = {0, 0, -50};
        else if (k == 1)
            s.position = {0, 0, 50};
        else if (k == 2)
            s.position = {0, -50, 0};
        else if (k == 3)
            s.position = {0, 50, 0};
        ++k;
    }
    long long total = 0;
    for (const CraftEntry& c : craft) total += c.count;
    // Scales the group count down when there are more craft than MAX_VISIBLE_CRAFT_GROUPS. At
    // twice that number the scale is 0.5 and an entry of 7 craft gets 3 groups. The cap at 1 below
    // keeps groups from outnumbering craft.
    float scale = total > 0 ? static_cast<float>(MAX_VISIBLE_CRAFT_GROUPS) / static_cast<float>(total) : 1.0f;
    if (scale > 1) scale = 1;
    for (const CraftEntry& c : craft) {
        if (c.count <= 0) continue;
        int visible = static_cast<int>(static_cast<float>(c.count) * scale);
        // A small entry still gets one group, so the total can go slightly above the maximum.
        if (visible < 1) visible = 1;
        add_craft_groups(c.model_group, c.hull - 1, c.owner, c.fleet, c.design, c.count, visible);
    }
    b.formation_mode = b.local_side >= 0 && b.local_side < BATTLE_SIDES && b.sides[b.local_side].items.size() > 5;
    b.formation_closing = 0;
    // Newcomers of the shown battle: its scene is built again. (A battle not shown gets its
    // camera when its scene is built: the fly-in ends on the centre.)
    if (b.scene_attached && battle_scene_hooks.rebuild) battle_scene_hooks.rebuild(b);
    count_battle_sides(b);
}
