// The entity table of a battle: model rows, weapon and shot tables, creating and stacking
// entities, weapons from design parts, and the list of sides present.
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "spacebattle/battle_math.h"

#include <cstdio>
#include <cstring>

namespace {

// Starts from a zeroed row and cuts the name to the size of the name field, so a long name loses
// its tail but stays terminated.
BattleModelRow model_row(const char* name, float size, float speed, float accel, float turn, int exy, int ez)
{
    BattleModelRow r{};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.size = size;
    r.max_speed = speed;
    r.acceleration = accel;
    r.turn_rate = turn;
    r.extent_xy = exy;
    r.extent_z = ez;
    return r;
}

// Half the model's width in cells plus one, for cells 3.0 wide. Size 0.01 gives (3.41 + 3) / 2 + 1
// = 4.2, cut to 4, and footprint_z gives 3. create_battle_entity works the same sum out again with
// the battle's real cell size.
int footprint_xy(float size) { return static_cast<int>((size * 1024 / 3.0f + 3.0f) / 2 + 1); }
int footprint_z(float size) { return static_cast<int>((size * 1024 / 3.0f + 3.0f) / 2); }

// Model set whose ship models a group borrows.
int model_source_group(int g)
{
    // The result is multiplied by ten to form the file names, so groups 15 to 18 all load
    // romb80.xvb and its companions.
    if (g == 9 || g == 10 || g == 12 || g == 14) return 1;
    if (g == 11) return 4;
    if (g == 13) return 6;
    if (g >= 15) return 8;
    return g;
}

// Fills BattleModels while the program starts. A row is found at 12 * group + row: group 0 holds
// meteors and flagship7_0 in rows 0 to 7, the other groups hold ships there, and rows 8 to 11 are
// station rows in each group.
struct ModelTableBuilder {
    ModelTableBuilder()
    {
        BattleModelRow* t = BattleModels;
        const float meteor_size[3] = {0.03f, 0.01f, 0.005f};
        const float meteor_speed[3] = {0, 0.04f, 0.04f};
        const int meteor_ext[3][2] = {{11, 5}, {4, 3}, {2, 1}};
        for (int r = 0; r < 3; ++r)
            t[r] = model_row("meteor.xvb", meteor_size[r], meteor_speed[r], 0.01f, 0.03f, meteor_ext[r][0],
                             meteor_ext[r][1]);
        for (int r = 3; r < 8; ++r)
            t[r] = model_row("flagship7_0.xvb", 0.001f, 0.4f, 0.02f, 0.1f, footprint_xy(0.001f), footprint_z(0.001f));
        for (int g = 0; g < 19; ++g) {
            for (int r = 8; r < 12; ++r) {
                // Row 11 is the one station row that can move and turn; rows 8 to 10 get speed and
                // turn rate 0.
                bool mobile = r == 11;
                t[12 * g + r] = model_row("urbazis.xvb", 0.02f, mobile ? 0.3f : 0.0f, 0.02f, mobile ? 0.1f : 0.0f,
                                          mobile ? 3 : 10, mobile ? 3 : 10);
            }
            // Group 0 got its rows 0 to 7 before this loop, and the ship rows below would
            // overwrite the meteors.
            if (g == 0) continue;
            int s = model_source_group(g) * 10;
            char names[4][16];
            std::snprintf(names[0], 16, "romb%d.xvb", s);
            std::snprintf(names[1], 16, "freg%d.xvb", s);
            std::snprintf(names[2], 16, "cirk%d.xvb", s);
            std::snprintf(names[3], 16, "flag%d.xvb", s);
            const float sizes[8] = {0.002f, 0.0025f, 0.004f, 0.01f, 0.0025f, 0.01f, 0.01f, 0.004f};
            const char* row_names[8] = {names[0],    names[1],         names[2],     names[3],
                                        "fenkt.xvb", "kolonizalo.xvb", "terra2.xvb", names[2]};
            for (int r = 0; r < 8; ++r)
                t[12 * g + r] =
                    model_row(row_names[r], sizes[r], 0.4f, 0.02f, 0.1f, footprint_xy(sizes[r]), footprint_z(sizes[r]));
        }
        // Must come after the loop, which has just given this row a ship model. Group 18 is the
        // one the layout editor creates its objects in.
        std::snprintf(t[12 * 18 + 7].name, 16, "%s", "kocka.xvb");
    }
};

// Weapon rows before the reset's damage recomputation.
WeaponTypeRow weapon(int kind, int reload, int dmg_ship, int dmg_base, int accuracy, float spread, float homing,
                     float speed, float accel, int lifetime, int range, int shot_row, int aimed, int clinging)
{
    WeaponTypeRow w{};
    w.kind = kind;
    w.reload = reload;
    // Damage has one entry for each of the 12 model rows: rows 0 to 7 take the ship value, the
    // station rows 8 to 11 the base value.
    for (int i = 0; i < 12; ++i) w.damage[i] = i < 8 ? dmg_ship : dmg_base;
    w.accuracy = accuracy;
    w.spread = spread;
    w.homing = homing;
    w.speed = speed;
    w.acceleration = accel;
    w.lifetime = lifetime;
    w.range = range;
    w.shot_row = shot_row;
    w.aimed = static_cast<uint8_t>(aimed);
    w.clinging = static_cast<uint8_t>(clinging);
    return w;
}

// Fills WeaponTypes at program start. add_design_parts turns part numbers into these rows by
// subtraction, so reordering rows changes which weapon a design part gives. The damage set here
// for rows 0 to 24 lasts until recompute_weapon_damage replaces it.
struct WeaponTableBuilder {
    WeaponTableBuilder()
    {
        WeaponTypeRow* w = WeaponTypes;
        for (int r = 0; r < 3; ++r) w[r] = weapon(1, 160, 10, 5, 80, 0.2f, 0.03f, 5, 1, 20, 50, r, 1, 0);
        w[3] = weapon(1, 150, 10, 5, 80, 0.2f, 0.03f, 5, 1, 20, 50, 3, 1, 0);
        w[4] = weapon(1, 150, 10, 5, 80, 0.03f, 0.03f, 5, 1, 100, 50, 4, 1, 0);
        w[5] = weapon(1, 150, 10, 5, 80, 0.03f, 0.03f, 3, 1, 100, 50, 5, 1, 0);
        w[6] = weapon(1, 160, 10, 5, 80, 0.03f, 0.03f, 2, 1, 100, 50, 6, 1, 0);
        w[7] = weapon(1, 170, 10, 5, 80, 0.03f, 0.03f, 2, 1, 100, 50, 7, 1, 0);
        // Rows 9 to 11 are the clinging weapons; the last argument sets that flag.
        w[8] = weapon(1, 180, 10, 5, 50, 0.03f, 0.03f, 5, 1, 100, 50, 9, 1, 0);
        w[9] = weapon(1, 400, 0, 0, 100, 0.03f, 0.03f, 2, 0.03f, 400, 150, 11, 1, 1);
        w[10] = weapon(1, 400, 0, 0, 100, 0.03f, 0.03f, 5, 1, 400, 150, 12, 1, 1);
        w[11] = weapon(1, 500, 3, 3, 100, 0.03f, 0.03f, 0.4f, 1, 300, 150, 8, 1, 1);
        w[12] = weapon(1, 600, 3, 3, 0, 0.03f, 0.03f, 0.7f, 1, 50, 150, 21, 1, 0);
        for (int r = 13; r <= 15; ++r) w[r] = weapon(1, 400, 10, 5, 100, 0.03f, 0.02f, 0.7f, 1, 400, 20000, r, 0, 0);
        // Rows 16 to 19 are kind 2, which add_weapon_to_entity leaves out of an entity's range
        // limits.
        w[16] = weapon(2, 400, 10, 5, 100, 0.03f, 0.02f, 3, 0.05f, 2000, 20000, 9, 1, 0);
        for (int r = 17; r <= 19; ++r) w[r] = weapon(2, 400, 10, 5, 100, 0.03f, 0.02f, 3, 0.05f, 2000, 20000, r, 1, 0);
        w[20] = weapon(1, 250, 60, 60, 100, 0.003f, 0.08f, 5, 0.05f, 4000, 20000, 6, 1, 0);
        w[21] = weapon(1, 200, 80, 80, 100, 0.003f, 0.08f, 5, 0.05f, 4000, 20000, 5, 1, 0);
        w[22] = weapon(1, 150, 100, 100, 100, 0.003f, 0.08f, 5, 0.05f, 4000, 20000, 7, 1, 0);
        w[23] = weapon(1, 150, 140, 140, 100, 0.003f, 0.08f, 5, 0.05f, 4000, 20000, 9, 1, 0);
        for (int r : {24, 25, 26, 27, 28, 29, 36, 37, 38, 39})
            w[r] = weapon(1, 1500, 10, 5, 90, 0.03f, 0.02f, 0.3f, 0.05f, 400, 20000, 20, 0, 0);
        const int craft_reload[6] = {80, 60, 50, 40, 100, 100};
        // The reload table starts at row 30, hence the subtraction: row 33 reloads in 40.
        for (int r = 30; r <= 35; ++r)
            w[r] = weapon(1, craft_reload[r - 30], 1, 1, 90, 0.03f, 0.02f, 2, 0.05f, 50, 50, 30, 1, 0);
    }
};

// Being constexpr, it cannot use snprintf, so the name is copied by hand. At most 15 characters go
// into a zeroed row, which leaves the rest of the field zero.
constexpr ShotTypeRow shot(const char* model, float size, int capacity, int flags, int texture, int alpha,
                           float cycle, float step, int effect)
{
    ShotTypeRow r{};
    for (int i = 0; i < 15 && model[i]; ++i) r.model[i] = model[i];
    r.size = size;
    r.capacity = capacity;
    r.render_flags = flags;
    r.texture = texture;
    r.alpha = alpha;
    r.cycle = cycle;
    r.cycle_step = step;
    r.effect = effect;
    return r;
}

constexpr ShotTypeRow bolt(const char* model, float size, int capacity, int effect = 0)
{
    return shot(model, size, capacity, 32, 12, 0, 0, 0, effect);
}
constexpr ShotTypeRow missile(int effect) { return shot("raketa.xvb", 1.5f, 20, 0, 0, 0, 0, 0, effect); }
// Filler for shot rows without a model. It keeps the later rows at their index, since weapons
// refer to shots by row number.
constexpr ShotTypeRow no_shot() { return shot("", 0.001f, 100, 32, 12, 0, 0, 0, 0); }

} // namespace

BattleModelRow BattleModels[19 * 12];
WeaponTypeRow WeaponTypes[WEAPON_TYPES];
// The builders must stay below the two tables: statics of one file are initialised in order of
// definition. Static initialisers in other files cannot count on the tables being filled yet.
static ModelTableBuilder model_table_builder;
static WeaponTableBuilder weapon_table_builder;

// clang-format off
const ShotTypeRow ShotTypes[SHOT_ROWS] = {
    bolt("lov1.xvb", 2, 50),   bolt("lov2.xvb", 2.2f, 50), bolt("lov3.xvb", 2.5f, 50),
    bolt("lov4.xvb", 2.8f, 50), bolt("lov5.xvb", 3, 50),    bolt("ion01.xvb", 3, 20, 4),
    shot("mezon.xvb", 0.5f, 20, 32, 12, 0, 30, 1.2f, 5),     shot("torpedo.xvb", 5.8f, 20, 32, 12, 0, 0, 1.2f, 0),
    bolt("torpedo.xvb", 0.1f, 5, 6),                         shot("mezon.xvb", 0.5f, 20, 32, 12, 0, 30, 1.2f, 3),
    shot("antimat.xvb", 0.5f, 5, 32, 12, 0, 30, 0.6f, 7),    shot("paral.xvb", 0.5f, 5, 0, 12, 200, 30, 1.2f, 0),
    shot("manipul.xvb", 0.5f, 5, 96, 12, 200, 30, 1.2f, 0),  missile(1), missile(1), missile(1), missile(1),
    bolt("ion01.xvb", 3, 20, 4), missile(0), missile(0),     missile(1),
    bolt("lov1.xvb", 0.5f, 20, 8), no_shot(), no_shot(),     no_shot(), no_shot(), no_shot(), no_shot(), no_shot(),
    no_shot(), bolt("lov1.xvb", 1, 50), no_shot(),            no_shot(), no_shot(), no_shot(), no_shot(), no_shot(),
    no_shot(), no_shot(), no_shot(),
};
// clang-format on

Vec3 grid_to_world(const SpaceBattle& b, int gx, int gy, int gz)
{
    // The axes are rotated: grid z runs along world x, grid x along world y and grid y along world
    // z. The middle cell is the origin, so with 128 cells of size 3 on the first axis, gx 70 lies
    // at world y (70 - 64) * 3 = 18.
    return {static_cast<float>(gz - b.cells[2] / 2) * b.cell_size[2],
            static_cast<float>(gx - b.cells[0] / 2) * b.cell_size[0],
            static_cast<float>(gy - b.cells[1] / 2) * b.cell_size[1]};
}

void world_to_grid(const SpaceBattle& b, const Vec3& p, int cell[3])
{
    // Undoes grid_to_world's axis rotation. The added half cell makes the cast pick the nearest
    // cell: with 128 cells of size 3, y = 19 gives 70.8 and cell 70, while y = 20 gives 71.2 and
    // cell 71. Nothing is clamped, so a point outside the grid gives a cell outside it.
    cell[0] = static_cast<int>((b.cell_size[0] / 2 + p.y) / b.cell_size[0] + static_cast<float>(b.cells[0] / 2));
    cell[1] = static_cast<int>((b.cell_size[1] / 2 + p.z) / b.cell_size[1] + static_cast<float>(b.cells[1] / 2));
    cell[2] = static_cast<int>((b.cell_size[2] / 2 + p.x) / b.cell_size[2] + static_cast<float>(b.cells[2] / 2));
}

namespace {

const TervTipus* battle_design(int owner, int design)
{
    // The owner is tested before design_in_table and Tervek use it as an index. Side 0 owns no
    // designs and gets null here.
    if (owner < 1 || owner > 18 || !design_in_table(owner, design)) return nullptr;
    return &Tervek[owner][design];
}

} // namespace

int design_unit_type(int owner, int design)
{
    const TervTipus* d = battle_design(owner, design);
    // The hull number is an index into HullClass, so it is checked first. Type 0 means no usable
    // design, and design_model_row turns it into row 0.
    if (!d || d->tAlap < 0 || d->tAlap > HULL_CLASSES) return 0;
    return HullClass[d->tAlap].unit_type;
}

// The races' model sets: the design's first owner's race.
int design_model_group(int owner, int design)
{
    const TervTipus* d = battle_design(owner, design);
    // A design held by side 2 whose tEredetiTulaj is 5 uses PlayerFaj[5]. Without a valid first
    // owner the present owner counts, and a race outside 1 to 18 falls back to group 1, so the
    // result is never group 0.
    int first = d && d->tEredetiTulaj >= 1 && d->tEredetiTulaj <= 18 ? d->tEredetiTulaj : owner;
    int race = first >= 1 && first <= 18 ? PlayerFaj[first] : 0;
    return race >= 1 && race <= 18 ? race : 1;
}

// Maps a unit type to one of the 12 model rows. For types 77 to 80 it also writes to the shared
// BattleModels table, so the call is more than a lookup.
int design_model_row(int owner, int design)
{
    int u = design_unit_type(owner, design);
    if (u >= 77 && u <= 80) {
        static const char* base_models[4] = {"ur_kurbazis.xvb", "ur_urbazis.xvb", "ur_nehezur.xvb", "ur_murbazis.xvb"};
        int g = design_model_group(owner, design);
        // Type 77 goes to row 8 and type 80 to row 11. The new name replaces urbazis.xvb for the
        // whole model group, not just for this design.
        std::snprintf(BattleModels[12 * g + u - 69].name, 16, "%s", base_models[u - 77]);
        return u - 69;
    }
    // Types 12 to 14 need their own lines, because the halving rule below would give them rows 3,
    // 4 and 4.
    if (u == 12) return 4;
    if (u == 13) return 5;
    if (u == 14) return 6;
    // Pairs of types share a row: 5 and 6 give 0, 7 and 8 give 1, 11 gives 3, 15 gives 5 and 17
    // gives 6. Types below 5 use row 0.
    if (u < 18) return u >= 5 ? (u - 5) / 2 : 0;
    return 6;
}

// Works on current_battle, which the caller must have set. Bad entity or weapon numbers are
// ignored silently.
void add_weapon_to_entity(int entity, int type, int count, int ship)
{
    SpaceBattle& b = *current_battle;
    if (entity < 0 || entity >= static_cast<int>(b.entities.size()) || type < 0 || type >= WEAPON_TYPES) return;
    BattleEntity& e = b.entities[entity];
    for (int i = static_cast<int>(e.weapons.size()) - 1; i >= 0; --i) {
        // One entry is kept per weapon type. A merge raises the count alone, so the running
        // countdown and the ship noted at first stay as they are.
        if (e.weapons[i].type == type) {
            e.weapons[i].count += count;
            return;
        }
    }
    const WeaponTypeRow& row = WeaponTypes[type];
    EntityWeapon w;
    w.type = type;
    w.kind = row.kind;
    w.count = count;
    w.reload = row.reload;
    // The first shot waits between two thirds of the reload time and one tick less than all of it,
    // 106 to 159 for a reload of 160, so entities made together need not fire together.
    w.countdown = w.last_reload = BATTLE_RANDOM(2 * row.reload / 3, row.reload - 1);
    w.ship = ship;
    e.weapons.push_back(w);
    if (row.kind != 2) {
        float r = static_cast<float>(row.range);
        // A range_min of 0 means not set yet. Weapons with ranges 50 and 150 leave 50 as the
        // minimum and 150 as the maximum.
        if (e.range_min == 0 || r < e.range_min) e.range_min = r;
        if (r > e.range_max) e.range_max = r;
    }
}

namespace {

// Ship numbers start at 1. Numbers outside the list give fleet 0, so such ships count as one fleet
// when stacking.
int ship_fleet(int ship) { return ship >= 1 && ship <= ShipCount ? ShipList[ship].fleet : 0; }

// Adds one ship's weapons, shields and ability bits to the entity in the slot. It adds to what is
// there, so it runs once for a new entity and again for each ship that joins the stack; hp is the
// joining ship's own hit points.
void add_design_parts(SpaceBattle& b, int slot, int side, int design, int ship, int hp)
{
    const TervTipus* d = battle_design(side, design);
    if (!d) return;
    BattleEntity& e = b.entities[slot];
    // Caps the part count so a larger stored number cannot read past the design's slots, which are
    // numbered from 1.
    int slots = d->tHanyPod < DESIGN_SLOTS ? d->tHanyPod : DESIGN_SLOTS;
    static const float shield_k[6] = {0.15f, 0.3f, 0.45f, 0.6f, 0.8f, 1.0f};
    static const int shield_bit[6] = {1, 2, 4, 8, 16, 2048};
    for (int i = 1; i <= slots; ++i) {
        int t = d->tPodTalalmany[i], c = d->tPodDarab[i];
        // Part 17 is weapon row 0 and part 32 is row 15; parts 65 to 72 are rows 13 to 20.
        if (t >= 17 && t <= 32)
            add_weapon_to_entity(slot, t - 17, c, ship);
        else if (t >= 65 && t <= 72)
            add_weapon_to_entity(slot, t - 52, c, ship);
        else if (t >= 49 && t <= 54) {
            BattleEntity& en = b.entities[slot];
            // The shield is a share of this ship's hit points on top of the stack's present
            // shield: 1500 hit points with part 50 add 450. The part count c plays no role here.
            en.shield = static_cast<int>(static_cast<float>(hp) * shield_k[t - 49] + static_cast<float>(en.shield));
            en.abilities |= shield_bit[t - 49];
        } else if (t == 37)
            e.abilities |= 32;
        else if (t == 39)
            e.abilities |= 64;
        else if (t == 40)
            e.abilities |= 128;
        else if (t == 41)
            e.abilities |= 256;
        else if (t == 42)
            e.abilities |= 512;
        else if (t == 55)
            e.abilities |= 1024;
    }
}

} // namespace

// Returns the entity's index, or -1 on failure. The index may belong to an existing stack the ship
// has joined. It works on current_battle. A ship needs a side from 1 to 18 with a valid design;
// side 0 can only get objects given by model row.
int create_battle_entity(int g, int d, int side, int ship, int colour, int slot, int exp)
{
    SpaceBattle& b = *current_battle;
    if (g < 0 || g > 18 || side < 0 || side > 18) return -1;
    int row, hp;
    // A d below 0x8000 is a design number; from 0x8000 up it names a model row directly, so 0x8003
    // is row 3.
    bool is_ship = d < 0x8000;
    int unit_type = 0;
    if (is_ship) {
        const TervTipus* des = battle_design(side, d);
        if (!des) return -1;
        hp = des->tHP * 15;
        row = design_model_row(side, d);
        unit_type = design_unit_type(side, d);
        BattleModelRow& m = BattleModels[12 * g + (row < 0 ? 0 : row)];
        // Refits the shared model row to this battle's cell size. With cells of 3 on each axis, a
        // station row of size 0.02 goes from 10 to 5 in the plane and 4 in height.
        m.extent_xy = static_cast<int>((m.size * 1024 / b.cell_size[0] + b.cell_size[0]) / 2 + 1);
        m.extent_z = static_cast<int>((m.size * 1024 / b.cell_size[0] + b.cell_size[2]) / 2);
    } else {
        row = d - 0x8000;
        hp = 10000;
    }
    if (row < 0) row = 0;
    if (row > 11) row = 11;

    int formation = -1;
    Vec3 pos;
    if (!battle_editor_mode && side != 0) {
        // A negative result means no formation record fits. Only then may the ship join a stack; a
        // ship with a formation place becomes an entity of its own.
        formation = pick_formation_slot(row, g);
        if (formation >= 0) {
            const BattleLayoutRecord& r = formation_buffer[formation];
            pos = grid_to_world(b, r.x, r.y, r.z);
        }
    }

    if (formation < 0 && !battle_editor_mode && side != 0 && is_ship) {
        int fleet = ship_fleet(ship);
        // The first loop decides whether to stack at all, by unit type, model group and fleet. The
        // second then picks the smallest stack of the same model row and fleet, the lowest index
        // winning a tie. Looking at ships[0] is enough, as a ship joins only a stack of its own
        // fleet.
        bool stackable = false;
        for (int i = 0; i < b.entity_count && !stackable; ++i) {
            const BattleEntity& e = b.entities[i];
            stackable = e.active && e.side == side && e.model_group == g && e.unit_type == unit_type &&
                        e.stack_count < 10000 && !e.ships.empty() && ship_fleet(e.ships[0]) == fleet;
        }
        if (stackable) {
            int best = -1;
            for (int i = 0; i < b.entity_count; ++i) {
                const BattleEntity& e = b.entities[i];
                if (!e.active || e.side != side || e.model_row != row || e.ships.empty() ||
                    ship_fleet(e.ships[0]) != fleet || e.stack_count >= 10000)
                    continue;
                if (best < 0 || e.stack_count < b.entities[best].stack_count) best = i;
            }
            if (best >= 0) {
                BattleEntity& e = b.entities[best];
                // Hit points and experience are sums over the stack, while the design stays that
                // of the first ship. model_count is not raised, as no entity is added.
                e.hit_points += hp;
                e.experience += exp;
                e.ships.push_back(ship);
                e.stack_count++;
                add_design_parts(b, best, side, d, ship, hp);
                return best;
            }
        }
    }

    int n;
    // A given slot is overwritten and entity_count stays as it is, so the caller must already have
    // counted it. Otherwise the first inactive entity is reused before the count grows.
    if (slot >= 0) {
        if (slot >= MAX_BATTLE_ENTITIES + 1 || slot >= static_cast<int>(b.entities.size())) return -1;
        n = slot;
    } else {
        n = -1;
        for (int i = 0; i < b.entity_count; ++i) {
            if (!b.entities[i].active) {
                n = i;
                break;
            }
        }
        if (n < 0) {
            if (b.entity_count >= MAX_BATTLE_ENTITIES) return -1;
            n = b.entity_count++;
        }
    }
    // Counted only here, after the last return that can fail, so a refused creation leaves the
    // count alone.
    b.model_count[side][row]++;

    BattleEntity& e = b.entities[n];
    // Clears what a former entity left in the slot, such as weapons and shield. add_design_parts
    // adds to the present values and so has to run after this.
    e = BattleEntity{};
    e.active = 1;
    e.model_group = g;
    e.model_row = row;
    e.unit_type = unit_type;
    e.design = d;
    e.side = e.home_side = side;
    e.ships = {ship};
    e.stack_count = 1;
    e.hit_points = hp;
    e.waypoint_count = 1;
    e.position = pos;
    world_to_grid(b, pos, e.cell);
    e.target_point = e.steer_goal = pos;
    // The next cell and first waypoint are the entity's own cell, so it starts with no journey
    // ahead.
    for (int k = 0; k < 3; ++k) e.next_cell[k] = e.waypoints[0][k] = e.cell[k];
    e.angles = b.sides[side].facing;
    e.heading = {0, 0, -1};
    e.idle_count = 10;
    e.experience = exp;
    e.temper = BATTLE_RANDOM(0, 3);
    e.target_index = -1;
    e.weapon_mask = 0xffffffffu;
    e.index = n;
    e.glow_colour = colour;
    if (formation >= 0) {
        const BattleLayoutRecord& r = formation_buffer[formation];
        int wc = r.waypoint_count;
        // The count is held to 1 to 4 because it bounds the copy into the four waypoints below.
        e.waypoint_count = wc < 1 ? 1 : (wc > 4 ? 4 : wc);
        for (int w = 0; w < e.waypoint_count; ++w)
            for (int k = 0; k < 4; ++k) e.waypoints[w][k] = r.waypoints[w][k];
    }
    if (is_ship) add_design_parts(b, n, side, d, ship, hp);
    return n;
}

// Rebuilds the list from scratch, in order of first appearance. The kinds are bits: 1 for
// entities, 2 for craft groups, 4 for planet guns. A side with ships and craft gets 1 | 2 = 3.
void count_battle_sides(SpaceBattle& b)
{
    std::memset(b.present_sides, 0, sizeof b.present_sides);
    std::memset(b.present_kinds, 0, sizeof b.present_kinds);
    b.present_side_count = 0;
    auto add = [&](int side, int bit) {
        if (side < 0 || side > 18) return;
        for (int i = 0; i < b.present_side_count; ++i) {
            if (b.present_sides[i] == side) {
                b.present_kinds[i] |= bit;
                return;
            }
        }
        // Sides beyond the table's size are dropped.
        if (b.present_side_count >= BATTLE_SIDES) return;
        b.present_sides[b.present_side_count] = static_cast<uint8_t>(side);
        b.present_kinds[b.present_side_count++] = static_cast<uint8_t>(bit);
    };
    for (int i = 0; i < b.entity_count; ++i)
        if (b.entities[i].active && b.entities[i].side != 0) add(b.entities[i].side, 1);
    for (const BattleCraftGroup& g : b.craft_groups)
        if (g.active && g.side != 0) add(g.side, 2);
    for (const BattleGun& g : b.guns)
        if (g.live && g.building != 0) add(b.planet_side, 4);
}

// Sets damage from the part's price times the reload time, so damage per tick depends on price
// alone. Reload 160 and price 500 give 160 * 500 / 250 = 320. The old damage is not read, so
// repeated calls agree, but a changed price takes effect only after another call. Rows 25 and up
// keep the builder's values.
void recompute_weapon_damage()
{
    auto price = [](int type) { return type >= 0 && type <= INVENTIONS ? Talalmanyok[type].unit_cost : 0; };
    for (int m = 0; m <= 24; ++m) {
        long long r = WeaponTypes[m].reload;
        long long v;
        if (m <= 12)
            v = (m == 11 || m == 12) ? r * price(17 + m) / 3500 : r * price(17 + m) / 250;
        else if (m <= 15)
            v = r * price(52 + m) / 250;
        else if (m <= 19)
            v = r * 25 * price(52 + m) / 250;
        else
            v = r * price(93 + m) / 250;
        for (int k = 0; k < 12; ++k) WeaponTypes[m].damage[k] = static_cast<int>(v);
    }
}
