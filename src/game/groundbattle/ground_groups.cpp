// The ground battle objects and their group tables: adding and removing units and groups,
// placing them, refit from the design, and the turrets of defensive buildings.
#include "groundbattle/grwar.h"

#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "base/routines.h"
#include "surface/building_view.h"
#include "surface/colony3d.h"
#include "surface/terrain.h"
#include <new>

#include <algorithm>
#include <iterator>
#include <cmath>

// The battles live in one fixed array, planet p at index p - 1, each holding its groups in two
// parallel tables, Used and Tanks. A slot number names a group for as long as it exists, and other
// groups hold such numbers as targets, companions or carriers. Freed slots are therefore emptied
// and reused, not closed up here, and removing a group goes together with forget_group_references.
// Functions that change who stands on the planet clear decided, so that check_battle_outcome
// judges the battle again.
GrWar ground_wars[GROUND_WARS];
int32_t ground_tick_counter = 0;
int32_t simulation_step = 0;
// While this is nonzero, remove_tank_group gives no speech line for a group that has no live unit
// left.
uint8_t regrouping = 0;
// The planet whose battle update the next tick leaves out; tick_ground_battles sets it back to 0
// at its end, so it holds for one tick.
int32_t skip_update_planet = 0;
GroundBattleStats ground_battle_stats;

namespace {
// Set only while remove_turret_of_building runs. It makes remove_tank_group free a turret's record
// instead of marking it dead and taking down the building.
bool turret_removal_guard = false;

// These three tables are indexed by the design's tAlap minus 19, the value a group keeps in
// melyikalap, so a tAlap of 21 reads entry 2.
constexpr float KIND_SPEED[5] = {3, 4, 6, 3, 3};
constexpr float KIND_TURN_RATE[5] = {0.65f, 0.65f, 0.7f, 0.5f, 0.65f};
constexpr int HULL_HIT_POINTS[5] = {10000, 20000, 40000, 70000, 20000};
} // namespace

// Turns a weapon slot into its bit in TankGroup::weapons. The order is irregular: slot 8 is bit
// 0x2 and slot 1 is bit 0x2000. The pairs written out in refit_group must agree with this table,
// because its second pass looks the bits up here.
const uint32_t WeaponSlotBit[WEAPON_SLOTS] = {0x1,   0x2000, 0x10,   0x4,  0x100, 0x200, 0x400,
                                              0x800, 0x2,    0x1000, 0x40, 0x80,  0x8,   0x20};

// One row per weapon slot, in the order of WeaponSlotBit. refit_group takes range and reload from
// it for mobile groups.
const GroundWeaponRow UnitWeaponTable[WEAPON_SLOTS] = {
    {1400, 1600, 60, 12}, {2800, 3200, 60, 14},  {600, 600, 30, 2},    {2400, 2400, 100, 10}, {400, 600, 30, 5},
    {1000, 1000, 40, 8},  {4800, 5200, 100, 12}, {2400, 2600, 30, 14}, {900, 1300, 30, 10},   {1000, 1000, 100, 10},
    {4000, 4000, -1, -1}, {6000, 6000, -1, -1},  {3000, 3000, 30, -1}, {500, 700, 30, -1},
};
// The same slots for turrets. add_turret reads range and reload here, so changing a unit's row
// leaves the turrets as they were.
const GroundWeaponRow TurretWeaponTable[WEAPON_SLOTS] = {
    {1400, 1600, 60, 12}, {2800, 3200, 60, 1},   {500, 500, 30, 1},    {1000, 1000, 60, 1}, {400, 600, 30, 16},
    {1000, 1000, 40, 1},  {4800, 5200, 100, 21}, {2400, 2600, 30, 1},  {900, 1300, 30, 18}, {1000, 1000, 30, 1},
    {2500, 3000, -1, -1}, {3000, 3500, -1, -1},  {3000, 3500, 30, -1}, {500, 750, 30, -1},
};

TankGroup::TankGroup()
{
    // Every weapon starts with a reload of 30; refit_group and add_turret overwrite it for the
    // slots that are fitted.
    for (float& r : reload) r = 30.0f;
}

GrWar::GrWar()
{
    // The loop includes index 0, since the arrays are addressed by empire number from 1.
    // start_ground_war later lowers both charges for the empires to 140 and 240.
    for (int e = 0; e <= GROUND_EMPIRES; ++e) {
        charge_a[e] = 200;
        charge_b[e] = 300;
    }
}

GrWar::~GrWar()
{
    // The table owns its records. Free slots hold null, which delete accepts.
    for (TankGroup* g : Tanks) delete g;
}

// The checked way to reach a record: null for a negative slot, one past the table or a free one.
// Records are allocated singly, so a pointer stays good when the table grows, but not once its
// slot is freed.
TankGroup* GrWar::group(int slot) const
{
    if (slot < 0 || slot >= hanytank() || !Used[static_cast<size_t>(slot)]) return nullptr;
    return Tanks[static_cast<size_t>(slot)];
}

GrWar* ground_war(int planet) { return planet >= 1 && planet <= GROUND_WARS ? &ground_wars[planet - 1] : nullptr; }

// Empties the shots and the group tables only. The outcome, the countdowns and the other fields
// keep their values; reset_ground_wars is the one that renews them.
void free_ground_war(GrWar& w)
{
    w.rockets.clear();
    w.heavy_shots.clear();
    w.shots.clear();
    for (TankGroup* g : w.Tanks) delete g;
    w.Tanks.clear();
    w.Used.clear();
}

void reset_ground_wars()
{
    // Every field back to a fresh planet's: an old save garrisons on top of this, and nothing
    // of an earlier game (an outcome, a countdown, the computer's battle state) may stay in
    // the shared state.
    for (int i = 0; i < GROUND_WARS; ++i) {
        GrWar& w = ground_wars[i];
        // Destroying the object frees its groups, and building a new one in the same place gives
        // every member its initial value. The planet number and the camera have to be filled in
        // after that.
        w.~GrWar();
        new (&w) GrWar();
        w.planet = i + 1;
        std::copy(std::begin(GROUND_VIEW_START_CAMERA), std::end(GROUND_VIEW_START_CAMERA), w.camera);
        surface_grids[i].planet = i + 1;
        forget_surface_grid(i + 1); // an earlier game's buildings
    }
    ground_tick_counter = 0;
    GroundBattleReturnScreen = {};
}

// Gives the centre of a cell, on a surface 8192 wide with its origin in the middle. The x axis
// runs against the cell numbers: cell 0 lies at about x = 4075 and y = -4075, and each further
// cell lowers x and raises y by about 41.8.
void cell_to_world(int cx, int cy, float& x, float& y)
{
    const float W = 8192.0f, H = 8192.0f;
    x = W / 2 - W * ((static_cast<float>(cx) + 0.5f) / 2 / 99 * 100) / 99;
    y = H * ((static_cast<float>(cy) + 0.5f) / 2 / 99 * 100) / 99 - H / 2;
}

// The inverse of cell_to_world. A cell's centre comes out at its number plus 0.5, so rounding down
// gives the cell back even with a small float error.
void world_to_cell(float x, float y, int& cx, int& cy)
{
    const float W = 8192.0f, H = 8192.0f;
    cx = surface_cell(std::floor((W / 2 - x) * 99 / W / 100 * 198));
    cy = surface_cell(std::floor((H / 2 + y) * 99 / H / 100 * 198));
}

// Returns 0 for an unknown design and for a hull outside 19 to 23. Callers use that 0 as the test
// for a design that cannot fight on the ground.
int unit_hit_points(int owner, int design)
{
    const TervTipus* d = design_in_table(owner, design) ? design_record(owner, design) : nullptr;
    if (!d || d->tAlap < 19 || d->tAlap > 23) return 0;
    return HULL_HIT_POINTS[d->tAlap - 19];
}

namespace {

// Finds the lowest free slot, or grows both tables by one so that they stay the same length. The
// slot is not marked as used; the caller does that once it has put a record in.
int free_slot(GrWar& w)
{
    for (int s = 0; s < w.hanytank(); ++s)
        if (!w.Used[static_cast<size_t>(s)]) return s;
    w.Used.push_back(0);
    w.Tanks.push_back(nullptr);
    return w.hanytank() - 1;
}

// Puts a new record into the slot and deletes what was there. Used is left alone, so the caller
// must set it before w.group can find the record.
void fresh_record(GrWar& w, int slot)
{
    delete w.Tanks[static_cast<size_t>(slot)];
    TankGroup* g = new TankGroup();
    g->flags = TG_RECORD;
    // Where the carrier hovers while landing. The landing motion runs in the game tick, so the
    // height must not depend on a machine's own C library generator (network machines parted
    // on it, and the view's draws from it changed a single player's game): a mix of the
    // planet, the slot and the time.
    uint32_t mix = static_cast<uint32_t>(w.planet) * 0x9E3779B1u ^ static_cast<uint32_t>(slot) * 0x85EBCA77u ^
                   static_cast<uint32_t>(GameTime) * 0xC2B2AE3Du;
    mix ^= mix >> 15;
    mix *= 0x2C1B3C6Du;
    mix ^= mix >> 13;
    // The remainder is 0 to 499, so the height lies between -1650 and -1151, and both side offsets
    // are a third of it.
    g->landing.offset_h = static_cast<float>(static_cast<int>(mix % 500) - 1650);
    g->landing.offset_x = g->landing.offset_y = g->landing.offset_h / 3;
    g->slot = slot;
    g->planet = w.planet;
    w.Tanks[static_cast<size_t>(slot)] = g;
}

// Ends the record but keeps the slot, so the numbers of the groups behind it don't shift.
// References to this slot are not cleared here.
void free_record(GrWar& w, int slot)
{
    w.Used[static_cast<size_t>(slot)] = 0;
    delete w.Tanks[static_cast<size_t>(slot)];
    w.Tanks[static_cast<size_t>(slot)] = nullptr;
}

void reset_heading(TankGroup& g)
{
    // The flag is raised only when the heading really changes; a group already at 0 has nothing to
    // report.
    if (g.heading != 0) {
        g.heading = 0;
        g.flags |= TG_TURRET_MOVED;
    }
    g.turret_angle = 0;
}

} // namespace

// Counts the units with hit points above 0 and keeps the result. Code that changes hp or the
// number of units must clear live_cached, or the old count is returned.
int live_count(TankGroup& g)
{
    if (!g.live_cached) {
        g.live_count = 0;
        for (int i = 0; i < g.mennyi; ++i) g.live_count += g.hp[static_cast<size_t>(i)] > 0;
        g.live_cached = 1;
    }
    return g.live_count;
}

// Adds one unit, either to a group with the same design, owner and full hit points or as the first
// of a new group. It returns the slot. When the unit joins an existing group, x, y and flags have
// no effect: the group keeps its place and its state.
int add_tank_group(GrWar& w, int design, int hp, int owner, int fleet, bool merge, int x, int y, uint32_t flags)
{
    w.decided = 0;
    int slot = -1;
    for (int s = 0; s < w.hanytank(); ++s) {
        // The search ends at the first free slot, even if a matching group stands behind it.
        // Merging therefore happens only with groups in front of the first gap.
        if (!w.Used[static_cast<size_t>(s)]) {
            slot = s;
            break;
        }
        const TankGroup* g = w.Tanks[static_cast<size_t>(s)];
        if (merge && g->design == design && g->owner == owner && g->maxhp == hp) {
            slot = s;
            break;
        }
    }
    if (slot < 0) slot = free_slot(w);
    if (!w.Used[static_cast<size_t>(slot)]) fresh_record(w, slot);
    TankGroup& g = *w.Tanks[static_cast<size_t>(slot)];
    if (g.formation == -1) g.formation = g.mennyi;
    game_log("Add tank  planet:%d, i:%d, terv:%d", w.planet, slot, design);
    w.Used[static_cast<size_t>(slot)] = 1;
    g.design = design;
    g.hp.push_back(1);
    g.fleets.push_back(-1);
    ++g.mennyi;
    g.live_cached = 0;
    // 0x8000 is a marker for a companion, not an amount of hit points. It is swapped for 1 before
    // it is stored.
    if (hp == 0x8000) {
        g.flags |= TG_COMPANION;
        hp = 1;
    }
    g.fleets.back() = fleet;
    g.maxhp = hp;
    g.hp.back() = hp;
    // The set-up below belongs to the group and runs for its first unit only.
    if (g.mennyi == 1) {
        g.owner = g.side = owner;
        reset_heading(g);
        g.top_speed = 3.0f;
        g.factor_a = 2.5f;
        g.factor_b = 0.15f;
        g.factor_c = 0.3f;
        g.weapon_range = std::max(g.weapon_range, 1.0f + ((g.flags & TG_LONG_RANGE) ? 2.0f : 0.0f));
        g.path_counter = 0;
        g.goal_radius = -1;
        g.planet = w.planet;
        g.elevation = 0;
        g.reserved_a = 0;
        g.slot = slot;
        g.turn_rate = 0.65f;
        g.snap_limit = 1.0f;
        g.behaviour = 0;
        set_group_position(w, slot, x, y);
        const TervTipus* d = design_in_table(owner, design) ? design_record(owner, design) : nullptr;
        // This has to be known before refit_group runs, which adds weapon bit 0x10 for kind 4 and
        // a flag for kind 2.
        g.melyikalap = d ? d->tAlap - 19 : -1;
        // set_group_position has just cleared this flag, and it is set again on purpose of the
        // order here: the group has a cell, yet counts as unplaced until it is positioned once
        // more.
        g.flags2 |= TG2_UNPLACED;
        // Only these three flags are taken from the caller; other bits passed in are dropped.
        g.flags |= flags & (TG_DEAD | TG_LOCKED | TG_LANDING);
        refit_group(w, slot);
        // The kind's own speed and turning replace the general values above. Kind 2, for example,
        // gets speed 6, turn rate 0.7 and a snap limit of 1.05. A group without a design record
        // keeps the general ones.
        if (g.melyikalap >= 0 && g.melyikalap <= 4) {
            g.top_speed = std::trunc(KIND_SPEED[g.melyikalap]);
            g.factor_a = 2.5f;
            g.factor_b = 0.15f;
            g.factor_c = 0.3f;
            g.turn_rate = KIND_TURN_RATE[g.melyikalap];
            g.snap_limit = 1.5f * g.turn_rate;
        }
        g.model_state = 1;
    }
    return slot;
}

// Takes one unit out of a group and never the last one, for which the whole group has to be
// removed. hp and fleets are erased at the same index, because entry i of both describes the same
// unit.
void remove_unit(TankGroup& g, int unit)
{
    if (g.mennyi <= 1 || unit < 0 || unit >= g.mennyi) return;
    g.hp.erase(g.hp.begin() + unit);
    g.fleets.erase(g.fleets.begin() + unit);
    --g.mennyi;
    // refit_group grants three mines and one charge per unit, so the lost unit's share goes with
    // it, down to 0 at the least.
    g.mines_left = std::max(0, g.mines_left - 3);
    g.charges = std::max(0, g.charges - 1);
    g.live_cached = 0;
}

// Handles three cases: a turret is only marked dead, an ordinary group is freed, and a mine is
// freed and then explodes. The caller still has to call forget_group_references for the slot.
void remove_tank_group(GrWar& w, int s)
{
    game_log("Remove tank group planet:%d, pos: %d", w.planet, s);
    if (s < 0 || s == NO_TARGET) return;
    w.decided = 0;
    TankGroup* g = w.group(s);
    if (!g) {
        log_print(5, "Removing not existing Tank!!! (pos: %d)", s);
        return;
    }
    // A dead turret keeps its record and slot. The building goes only when none of its other
    // turrets is alive.
    if ((g->flags & TG_TURRET) && !turret_removal_guard) {
        g->flags |= TG_DEAD;
        if (!g->hp.empty()) g->hp[0] = 0;
        g->live_cached = 0;
        int k = g->building;
        bool other_alive = false;
        for (int t = 0; t < w.hanytank(); ++t) {
            const TankGroup* o = w.group(t);
            if (o && t != s && (o->flags & TG_TURRET) && !(o->flags & TG_DEAD) && o->building == k) other_alive = true;
        }
        int planet = w.planet;
        if (!other_alive && planet >= 1 && planet < PLANET_TABLE_SIZE && Buildings[planet] && k >= 1 &&
            k <= BuildingCount[planet] && Buildings[planet][k].eTipus != 0) {
            remove_planet_object(planet, k);
            // Buildings are referred to by negative numbers, so -k clears the references to
            // building k and not those to group k.
            forget_group_references(w, -k);
        }
        return;
    }
    g->flags &= ~TG_MODELS;
    // The last unit of a group gone: its comrades say so (not while a side regroups).
    if (live_count(*g) == 0 && !regrouping) ground_speech_line(w, s % 3 + 1, g->owner == EN ? 7 : 9);
    // These values are copied because free_record deletes g and the explosion below still needs
    // them.
    bool mine = g->flags & TG_MINE;
    int mx = g->cell_x, my = g->cell_y;
    float wx = g->world_x, wy = g->world_y, wh = g->world_h;
    free_record(w, s);
    if (!mine) return;
    surface_scorch_mark(w.planet, wh, wx, wy);
    ground_blast_effects(w, wh, wx, wy, 10, 16);
    ground_sound(w, CUE_BLAST, 5);
    // Groups that had this mine's cell noted let go of it, with 0, 0 standing for no mine.
    for (int t = 0; t < w.hanytank(); ++t) {
        TankGroup* o = w.group(t);
        if (o && o->mine_cell_x == mx && o->mine_cell_y == my) o->mine_cell_x = o->mine_cell_y = 0;
    }
    // The blast reaches 100 world units and weakens evenly with distance: 50000 damage at the
    // centre, 30000 at a distance of 40. The mine's own slot is already free, so it cannot be hit
    // by itself.
    for (int t = 0; t < w.hanytank(); ++t) {
        TankGroup* o = w.group(t);
        if (!o || !is_group_active(w, t)) continue;
        float dx = o->world_x - wx, dy = o->world_y - wy;
        float d2 = dx * dx + dy * dy;
        if (!(d2 < 10000)) continue;
        float d = std::sqrt(d2);
        if (damage_tank(w, t, static_cast<int>((100 - d) * 500), NO_TARGET)) {
            // This may be another mine, which then explodes inside this call. The chain ends
            // because each mine's slot is freed before its blast looks for victims.
            remove_tank_group(w, t);
            forget_group_references(w, t);
        }
    }
}

// Takes one unit of a design away quietly, without speech or blast, and returns false if the owner
// has none here. The search runs from the last slot down and passes over companions, which are
// handled through the group they belong to.
bool remove_tank(GrWar& w, int design, int owner)
{
    int s = -1;
    for (int t = w.hanytank() - 1; t >= 0 && s < 0; --t) {
        const TankGroup* g = w.group(t);
        if (g && g->design == design && g->owner == owner && !(g->flags & TG_COMPANION)) s = t;
    }
    if (s < 0) return false;
    w.decided = 0;
    TankGroup* g = w.group(s);
    // Read now, since g may be deleted before the companion's turn comes.
    int companion = g->companion;
    bool carries = companion >= 0 && !(g->flags & (TG_TURRET | TG_MINE));
    if (g->mennyi <= 1) {
        forget_group_references(w, s);
        game_log("Remove tank  planet:%d, pos: %d", w.planet, s);
        free_record(w, s);
    } else {
        --g->mennyi;
        g->hp.pop_back();
        g->fleets.pop_back();
        g->live_cached = 0;
    }
    // The companion group loses one unit along with its partner, or disappears when that was its
    // only one.
    if (carries) {
        TankGroup* c = w.group(companion);
        if (c && c->mennyi <= 1) {
            forget_group_references(w, companion);
            free_record(w, companion);
            // The first group may have been freed above, so it is looked up again before its link
            // is cut.
            if (TankGroup* still = w.group(s)) still->companion = -1;
        } else if (c) {
            --c->mennyi;
            c->hp.pop_back();
            c->fleets.pop_back();
            c->live_cached = 0;
        }
    }
    return true;
}

// Sets a group down in a cell at once: world position, path point, current and next cell all agree
// afterwards, and any movement or chase ends. Without that the group would carry on towards its
// old next cell.
void set_group_position(GrWar& w, int slot, int x, int y)
{
    TankGroup* g = w.group(slot);
    if (!g) return;
    float wx, wy;
    cell_to_world(x, y, wx, wy);
    g->world_x = g->path_x = wx;
    g->world_y = g->path_y = wy;
    g->flags2 &= ~TG2_UNPLACED;
    // Lets nearest_visible_group consider this group again, both as the searcher and as a possible
    // target.
    g->retarget = 1;
    g->flags |= TG_MOVED;
    g->flags &= ~(TG_SLIDE | TG_MOVING | TG_CHASING);
    g->cell_x = g->next_x = x;
    g->cell_y = g->next_y = y;
    // The model follows the terrain when the view places it; the rules keep the ground height.
    if (!(g->flags & (TG_TURRET | TG_MINE)))
        g->world_h = terrain_height(static_cast<float>(x) / 4, static_cast<float>(y) / 4, w.planet - 1);
}

// A group takes part if it is neither dead nor removed nor inactive. New turrets are inactive
// until reactivate_turret_of_building is called, so this returns false for them.
bool is_group_active(const GrWar& w, int slot)
{
    const TankGroup* g = w.group(slot);
    return g && !(g->flags & (TG_DEAD | TG_REMOVED)) && !(g->flags2 & TG2_INACTIVE);
}

// Returns the slot of the closest targetable group of another owner, or NO_TARGET. The starting
// limit is a squared distance, so nothing beyond about 3162 world units is found.
int nearest_visible_group(GrWar& w, int slot)
{
    TankGroup* g = w.group(slot);
    if (!g) return NO_TARGET;
    int best = NO_TARGET;
    int best_d = 10000000;
    for (int t = 0; t < w.hanytank(); ++t) {
        TankGroup* c = w.group(t);
        if (!c || !is_group_active(w, t)) continue;
        // A pair is measured only if one of the two has its retarget mark or the searcher is a
        // turret, which saves the work for groups that have not changed.
        if (!(g->retarget || c->retarget || (g->flags & TG_TURRET))) continue;
        if (c->owner == g->owner || !c->targetable) continue;
        float dx = c->world_x - g->world_x, dy = c->world_y - g->world_y;
        float d2 = dx * dx + dy * dy;
        if (d2 < static_cast<float>(best_d)) {
            best_d = static_cast<int>(d2);
            best = t;
        }
    }
    return best;
}

void count_key_triple(GrWar& w, int kind, int owner, int item)
{
    for (GroundBattleStat& s : w.stats)
        if (s.kind == kind && s.owner == owner && s.item == item) {
            ++s.count;
            return;
        }
    // A combination not seen before goes to the front of the list with a count of 1.
    w.stats.insert(w.stats.begin(), GroundBattleStat{kind, owner, item, 1});
}

// Works out everything that follows from the design: weapons, flags, range, reload times, mines
// and charges. The old values are cleared first, so parts the design no longer has disappear. Hit
// points and position are not touched, but mines and charges are filled up again.
void refit_group(GrWar& w, int slot)
{
    TankGroup* g = w.group(slot);
    if (!g) return;
    int counters[WEAPON_SLOTS] = {};
    g->armed = 0;
    g->weapons = 0;
    g->regeneration = 0;
    g->flags &= ~TG_REFIT_FLAGS;
    g->weapon_range = 1.0f;
    const TervTipus* d = design_in_table(g->owner, g->design) ? design_record(g->owner, g->design) : nullptr;
    // Slots are numbered from 1 and at most 12 are read. Without a design record the loop does not
    // run and the group ends up with no fitted parts.
    int n = d ? std::min(count_hull_slots(g->owner, d->tAlap), 12) : 0;
    for (int k = 1; k <= n; ++k) {
        int c = d->tPodTalalmany[k];
        // Notes the weapon as present and counts how often it is fitted. The parts that only set a
        // flag gain nothing from a second copy.
        auto weapon = [&](uint32_t bit, int s) {
            g->weapons |= bit;
            ++counters[s];
        };
        switch (c) {
        case 150: g->flags |= 0x40000; break;
        case 151: g->flags |= 0x80000; break;
        case 152: g->flags |= 0x100000; break;
        case 153: g->flags |= 0x200000; break;
        case 154: weapon(0x40, 10); break;
        case 155: weapon(0x80, 11); break;
        case 156: weapon(0x20, 13); break;
        case 157: weapon(0x8, 12); break;
        case 158: g->regeneration = 20; break;
        case 159: g->flags |= 0x400000; break;
        case 160: g->flags |= 0x800000; break;
        case 161: weapon(0x100, 4); break;
        case 162: weapon(0x200, 5); break;
        case 163: weapon(0x2, 8); break;
        case 164: weapon(0x400, 6); break;
        case 165: weapon(0x800, 7); break;
        case 166: weapon(0x1, 0); break;
        case 167: weapon(0x2000, 1); break;
        case 168: weapon(0x4, 3); break;
        case 169: weapon(0x1000, 9); break;
        case 170: g->weapons |= 0x4000; break;
        case 171: g->weapons |= 0x8000; break;
        case 172: g->weapons |= 0x10000; break;
        case 173: g->weapons |= 0x20000; break;
        default: break;
        }
    }
    // The highest count of any single weapon, not the total: three of one kind and two of another
    // give 3.
    g->maxweapons = *std::max_element(counters, counters + WEAPON_SLOTS);
    if (g->melyikalap == 4) g->weapons |= 0x10;
    const uint32_t direct = 0x1 | 0x2 | 0x4 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000;
    // Only the weapons in this mask make a group armed. One that has nothing but mines or charges
    // is not.
    g->armed = (g->weapons & direct) != 0;
    if (g->melyikalap == 2) g->flags |= TG_KIND2;
    static const int order[] = {0, 8, 4, 5, 6, 7, 1, 3, 9}; // bits 0x1, 0x2, 0x100, ... 0x1000
    float extra = (g->flags & TG_LONG_RANGE) ? 2.0f : 0.0f;
    for (int s : order) {
        if (!(g->weapons & WeaponSlotBit[s])) continue;
        // The group's range is that of its farthest-reaching weapon, and never below 1.
        g->weapon_range = std::max(g->weapon_range, std::trunc(static_cast<float>(UnitWeaponTable[s].range) + extra));
        // Several copies of a weapon shorten its reload in proportion, so two of them halve it.
        g->reload[s] = static_cast<float>(UnitWeaponTable[s].reload / std::max(counters[s], 1));
    }
    // Depends on the number of units, so a group of four gets 12 mines.
    g->mines_left = (g->weapons & 0x10) ? 3 * g->mennyi : 0;
    g->charges = (g->weapons & (0x8 | 0x20)) ? g->mennyi : 0;
}

// Moves an owner's groups from one design to its successor and refits them where they stand.
// Turrets and mines are skipped because their design number is not looked up as a unit design.
void upgrade_design_groups(GrWar& w, int owner, int old_design, int new_design)
{
    for (int s = 0; s < w.hanytank(); ++s) {
        TankGroup* g = w.group(s);
        if (!g || g->owner != owner || g->design != old_design || (g->flags & (TG_TURRET | TG_MINE))) continue;
        g->design = new_design;
        refit_group(w, s);
    }
}

// For a design that was changed under the same number: all of the empire's groups built from it
// are worked out again.
void refit_group(int planet, int empire, int design)
{
    GrWar* w = ground_war(planet);
    if (!w) return;
    for (int s = 0; s < w->hanytank(); ++s) {
        const TankGroup* g = w->group(s);
        if (g && g->owner == empire && g->design == design && !(g->flags & (TG_MINE | TG_TURRET))) refit_group(*w, s);
    }
}

void upgrade_design_groups(int planet, int empire, int design, int successor)
{
    if (GrWar* w = ground_war(planet)) upgrade_design_groups(*w, empire, design, successor);
}

// Creates a turret as a group of one in a slot of its own; turrets are never merged. The place
// comes in world coordinates and the cell is derived from it, the other way round than for units.
int add_turret(GrWar& w, int design, int hp, int owner, int building, float x, float y, float z)
{
    w.decided = 0;
    int slot = free_slot(w);
    fresh_record(w, slot);
    TankGroup& g = *w.Tanks[static_cast<size_t>(slot)];
    w.Used[static_cast<size_t>(slot)] = 1;
    game_log("Add turret  planet:%d, pos: %d", w.planet, slot);
    g.design = design;
    g.hp.assign(1, hp);
    g.fleets.assign(1, -1);
    g.mennyi = 1;
    g.maxhp = hp;
    g.owner = g.side = owner;
    reset_heading(g);
    g.top_speed = 0;
    g.factor_a = 2.5f;
    g.factor_b = 0.15f;
    g.factor_c = 0.3f;
    g.weapon_range = std::max(g.weapon_range, 1.0f + ((g.flags & TG_LONG_RANGE) ? 2.0f : 0.0f));
    g.path_counter = 0;
    g.hit_marker = 0;
    g.last_attacker = NO_TARGET;
    g.goal_radius = -1;
    g.turn_rate = 0.65f;
    g.snap_limit = 1.0f;
    g.planet = w.planet;
    int s = -1;
    // The design number picks a row of TurretWeaponTable. Other numbers set no weapon bit here and
    // keep the general range and reload.
    switch (design) {
    case 165: s = 0; break;
    case 166: s = 4; break;
    case 167: s = 8; break;
    case 168: s = 6; break;
    default: break;
    }
    if (s >= 0) {
        g.weapons |= WeaponSlotBit[s];
        float extra = (g.flags & TG_LONG_RANGE) ? 2.0f : 0.0f;
        g.weapon_range = std::max(g.weapon_range, std::trunc(static_cast<float>(TurretWeaponTable[s].range) + extra));
        g.reload[s] = static_cast<float>(TurretWeaponTable[s].reload);
    }
    g.flags |= TG_TURRET;
    g.building = building;
    g.slot = slot;
    g.behaviour = 0;
    g.world_x = x;
    g.world_y = y;
    g.world_h = z;
    g.maxweapons = 1;
    world_to_cell(x, y, g.cell_x, g.cell_y);
    g.next_x = g.cell_x;
    g.next_y = g.cell_y;
    // The turret neither fights nor counts for the outcome until reactivate_turret_of_building
    // clears this.
    g.flags2 |= TG2_INACTIVE;
    g.armed = 1;
    return slot;
}

// ---- what the game state tells the object ---------------------------------------------------

void add_group_on_planet(int design, int planet) { add_groups_on_planet(design, planet, 1); }

// Adds garrison units for the planet's present owner. It does nothing if the design has no ground
// hit points.
void add_groups_on_planet(int design, int planet, int count)
{
    GrWar* w = ground_war(planet);
    if (!w || planet >= PLANET_TABLE_SIZE || count <= 0) return;
    int owner = Bolygok[planet].pTulaj;
    int hp = unit_hit_points(owner, design);
    if (hp <= 0) return;
    int x = 100, y = 100;
    LocateTankSuitablePosition(planet, &x, &y, -1, -1);
    // Every unit after the first merges into the group the first one joined (a merge only
    // misses behind a free slot, and adding frees none), so the cell is looked up once.
    for (int k = 0; k < count; ++k) {
        // The negative planet number in place of a fleet marks the unit as garrison.
        // return_losing_groups tells the two apart by this sign.
        int s = add_tank_group(*w, design, hp, owner, -planet, true, x, y, 0);
        TankGroup* g = w->group(s);
        // The speed goes back to 3 whatever the kind, while the turn rate set by add_tank_group
        // stays.
        g->top_speed = 3.0f;
        g->factor_a = 2.5f;
        g->factor_b = 0.15f;
        g->factor_c = 0.3f;
    }
}

void remove_tank_on_planet(int design, int planet, int owner)
{
    if (GrWar* w = ground_war(planet)) remove_tank(*w, design, owner);
}

namespace {

struct TurretSpot {
    float dx, dy, dz;
    int hp;
};

// The turrets of a defensive building kind with hit points E, as offsets from the building.
std::vector<TurretSpot> turret_layout(int kind, int E)
{
    // The hit points are shared out by dividing what is left each time, so the shares always add
    // up to E. With E = 1003, kind 33 gives 250, 251, 251 and 251.
    switch (kind) {
    case 28:
    case 29:
    case 30:
    case 31: return {{-20, -20, -20, E}};
    case 32: return {{0, 0, -133, E}};
    case 33:
    case 34: {
        int r = E / 4, o = (E - r) / 3, u = (E - r - o) / 2, rest = E - r - o - u;
        if (kind == 33) return {{50, 50, -65, r}, {-50, 50, -65, o}, {-50, -50, -65, u}, {50, -50, -65, rest}};
        return {{45, 45, -60, r}, {-85, 45, -60, o}, {-85, -85, -60, u}, {45, -85, -60, rest}};
    }
    case 35: {
        // Two shares come off first and the rest is split in four: E = 1000 gives 166, 166 and
        // four times 167.
        int a = E / 6, E2 = E - a, b = E2 / 5, R = E2 - b, r = R / 4, o = (R - r) / 3, u = (R - r - o) / 2;
        return {{75, 75, -68, a},  {-75, 75, -68, b}, {-75, -75, -68, r},
                {75, -75, -68, o}, {110, 0, -68, u},  {-110, 0, -68, R - r - o - u}};
    }
    default: return {};
    }
}

} // namespace

void add_turret_for_building(int kind, int, int owner, int index, int planet)
{
    GrWar* w = ground_war(planet);
    if (!w || planet >= PLANET_TABLE_SIZE || kind < 28 || kind > 35 || !Buildings[planet] || index < 1 ||
        index > BuildingCount[planet])
        return;
    const SurfaceBuilding& b = Buildings[planet][index];
    int bx = surface_cell(b.x), by = surface_cell(b.y);
    // The building rule: the stored coordinates truncated, without the half-cell offset.
    const float W = 8192.0f;
    float X = W / 2 - W * (static_cast<float>(bx) / 2 / 99 * 100) / 99;
    float Y = W * (static_cast<float>(by) / 2 / 99 * 100) / 99 - W / 2;
    float qu = b.x / 4, qv = b.y / 4;
    // Outside the height map the ground is taken as 0 instead of reading past its edge.
    float Z = (qu >= 0 && qu < 49 && qv >= 0 && qv < 49) ? terrain_height(qu, qv, planet - 1) : 0;
    int E = BuildingType[kind].bHitPoints;
    // Kind and turret design differ by 133, so kind 32 becomes design 165, which add_turret gives
    // weapon slot 0.
    for (const TurretSpot& t : turret_layout(kind, E))
        add_turret(*w, kind + 133, t.hp, owner, index, X + t.dx, Y + t.dy, Z + t.dz);
}

// Brings a building's turrets into the battle. They now count for their side, so the outcome has
// to be judged again.
void reactivate_turret_of_building(int planet, int index)
{
    GrWar* w = ground_war(planet);
    if (!w) return;
    for (int s = 0; s < w->hanytank(); ++s) {
        TankGroup* g = w->group(s);
        if (g && (g->flags & TG_TURRET) && g->building == index) g->flags2 &= ~TG2_INACTIVE;
    }
    w->decided = 0;
}

void remove_turret_of_building(int planet, int index)
{
    GrWar* w = ground_war(planet);
    if (!w) return;
    // Without the guard the turrets would only be marked dead, and the last of them would remove
    // the building in turn.
    turret_removal_guard = true;
    w->decided = 0;
    for (int s = 0; s < w->hanytank(); ++s) {
        TankGroup* g = w->group(s);
        if (g && (g->flags & TG_TURRET) && g->building == index) {
            remove_tank_group(*w, s);
            forget_group_references(*w, s);
        }
    }
    turret_removal_guard = false;
}

// Passes every turret on the planet, live or dead, to the new owner. Other groups keep their side.
void hand_over_building_turrets(int planet, int new_owner)
{
    GrWar* w = ground_war(planet);
    if (!w) return;
    for (int s = 0; s < w->hanytank(); ++s) {
        TankGroup* g = w->group(s);
        if (g && (g->flags & TG_TURRET)) g->owner = g->side = new_owner;
    }
    w->decided = 0;
}

void add_turret_for_new_building(int planet, int index, int damage, int extra)
{
    GrWar* w = ground_war(planet);
    if (w) damage_building_turrets(*w, planet, index, damage, extra);
}
