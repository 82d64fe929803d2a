// The orders a player or the computer gives ground groups (move, waypoints, detonators, mine
// switches, orbital strikes), the mines they lay and the throw of a shell or mine.
#include "groundbattle/grwar.h"

#include "gamestate/buildings.h"
#include "gamestate/detmath.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "platform/crt_random.h"
#include "base/routines.h"
#include "surface/colony3d.h"
#include "surface/surface_particles.h"
#include "surface/building_view.h"
#include "surface/terrain.h"

#include <algorithm>
#include <cmath>

namespace {

// Carries out orders on the groups of a planet's war: movement and waypoints, mines, detonations
// and orbital strikes, and works out the throw of a shell. Functions that take a planet number
// look the war up first and change nothing when there is none. A detonation runs from
// detonate_group into explode_tank, which draws the blast, removes the group and then damages
// groups and buildings around its old cell. Pictures draw from crt_rand and strike positions from
// RANDOM_RANGE_LOGGED; the two must stay apart, because the pictures are drawn only where the
// battle is on screen.
constexpr uint32_t LANDING_RIDING = 0x8;

void trace(int line) { game_log("Registered number of %s is %d", "ground_orders.cpp", line); }

TankGroup* war_group(int planet, int slot)
{
    GrWar* w = ground_war(planet);
    return w ? w->group(slot) : nullptr;
}

// What a detonation of strength a looks like on the viewed surface (this machine's own
// generator): sparks, a flash, pieces, the blast and a scorch mark unless a turret went.
void blast_pictures(int a, const GrWar& w, const TankGroup& g)
{
    using platform::crt_rand;
    if (w.simulating || !battle_on_screen(w)) return;
    PlanetParticles* pp = planet_particles(w.planet);
    for (int i = 0; pp && i < a * 100; ++i) {
        // Each speed is a times a whole number from -10 to 9, so strength 2 gives -20 to 18 and a
        // wider spray as well as twice the particles.
        const float vh = float(a * (crt_rand() % 20 - 10)), vx = float(a * (crt_rand() % 20 - 10)),
                    vy = float(a * (crt_rand() % 20 - 10));
        const int r = 200 + crt_rand() % 50, gr = 50 + crt_rand() % 50, b = crt_rand() % 30;
        add_particle(pp->main, g.world_h, g.world_x, g.world_y, vh, vx, vy, r, gr, b, 0, float(5 + crt_rand() % 5), 1);
    }
    if (pp)
        add_particle(pp->main, g.world_h, g.world_x, g.world_y, 0, 0, 0, 255, 255, 255, 0,
                     float(a * (10 + crt_rand() % 70)), 4);
    const float at[3] = {g.world_h, g.world_x, g.world_y};
    throw_debris(w, at, 24, 1.2f);
    ground_sound(w, CUE_DETONATION, 5);
    if (!(g.flags & TG_TURRET)) surface_scorch_mark(w.planet, g.world_h, g.world_x, g.world_y);
}

} // namespace

// Silently refuses groups that cannot walk: turrets, mines, and those held, landing or riding. An
// accepted move also cancels the current attack.
void set_move_target(TankGroup& g, int x, int y)
{
    if (g.flags & (TG_TURRET | TG_MINE | TG_HELD | TG_LANDING)) return;
    if (g.landing.state & LANDING_RIDING) return;
    // A cell left of or above the grid is no place; one beyond its far side is taken to the band.
    if (x < 0 || y < 0) return;
    // A target of 250 becomes 190 and one of 3 becomes 10.
    x = std::clamp(x, 10, 190);
    y = std::clamp(y, 10, 190);
    // The path state is reset only for a new target, so repeating an order does not restart the
    // path. The test follows the clamp: 195 and 200 count as the same target.
    if (x != g.move_x || y != g.move_y) {
        g.path_counter = 0;
        g.goal_radius = -1;
    }
    g.move_x = x;
    g.move_y = y;
    g.attack_target = NO_TARGET;
    g.flags &= ~(TG_ATTACK | TG_CHASING);
    g.flags |= TG_MOVING;
}

void order_group_move(int planet, int group, int x, int y)
{
    TankGroup* g = war_group(planet, group);
    if (!g || (g->flags & TG_DISPLACED)) return;
    // The waypoints go even if set_move_target then refuses the move; a displaced group has
    // already returned and keeps its list.
    g->waypoints.clear();
    g->waypoint_next = 0;
    set_move_target(*g, x, y);
}

void add_group_waypoint(int planet, int group, int x, int y)
{
    TankGroup* g = war_group(planet, group);
    if (!g) return;
    // Each order of a peer adds one: a list without end would only grow the game's memory.
    if (g->waypoints.size() >= 2 * static_cast<size_t>(GROUP_WAYPOINTS_MAX)) {
        game_log("Waypoint dropped: group %d of planet %d holds %d", group, planet, GROUP_WAYPOINTS_MAX);
        return;
    }
    // The list is walked by the move order, which takes cells of the grid only.
    g->waypoints.push_back(std::clamp(x, 0, GRID_SIZE - 1));
    // The list is flat, x then y for each waypoint, which is why the limit above is twice
    // GROUP_WAYPOINTS_MAX.
    g->waypoints.push_back(std::clamp(y, 0, GRID_SIZE - 1));
}

// Lays a mine as a group of its own and returns its slot, or -1 when the cell already holds a
// mine.
int add_mine(GrWar& w, int x, int y, int owner, int hp, uint32_t weapon_bits)
{
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* m = w.group(s); m && (m->flags & TG_MINE) && m->cell_x == x && m->cell_y == y) return -1;
    w.decided = 0;
    int slot = -1;
    // The lowest free slot is used again before the arrays grow. Used and Tanks must grow
    // together, since one slot number indexes both.
    for (int s = 0; s < w.hanytank() && slot < 0; ++s)
        if (!w.Used[static_cast<size_t>(s)]) slot = s;
    if (slot < 0) {
        w.Used.push_back(0);
        w.Tanks.push_back(nullptr);
        slot = w.hanytank() - 1;
    }
    // A free slot can still own an old record, so it is deleted before the pointer is replaced.
    delete w.Tanks[static_cast<size_t>(slot)];
    TankGroup* g = new TankGroup();
    w.Tanks[static_cast<size_t>(slot)] = g;
    w.Used[static_cast<size_t>(slot)] = 1;
    g->flags = TG_RECORD | TG_MINE;
    // hp and fleets run side by side, one entry per unit; a mine has one unit and fleet -1.
    g->hp.push_back(hp);
    g->fleets.push_back(-1);
    g->mennyi = 1;
    g->maxhp = hp;
    g->owner = g->side = owner;
    // Mines have no design of their own: design 0 names them in the battle statistics.
    g->design = 0;
    g->heading = 0;
    g->turret_angle = 0;
    g->path_counter = 0;
    g->goal_radius = -1;
    g->planet = w.planet;
    g->slot = slot;
    g->maxweapons = 1;
    g->top_speed = 0;
    g->factor_a = 2.5f;
    g->factor_b = 0.15f;
    g->factor_c = 0.3f;
    g->turn_rate = 0;
    g->snap_limit = 0;
    g->weapons |= weapon_bits;
    const float extra = (g->flags & TG_LONG_RANGE) ? 2.0f : 0.0f;
    // Weapon bits are not table rows: bit 0x2 uses row 8 and bit 0x100 row 4. With both set, the
    // longer range wins and each row keeps its own reload.
    if (weapon_bits & 0x2) {
        g->weapon_range = std::max(g->weapon_range, std::trunc(static_cast<float>(UnitWeaponTable[8].range) + extra));
        g->reload[8] = static_cast<float>(UnitWeaponTable[8].reload);
    }
    if (weapon_bits & 0x100) {
        g->weapon_range = std::max(g->weapon_range, std::trunc(static_cast<float>(UnitWeaponTable[4].range) + extra));
        g->reload[4] = static_cast<float>(UnitWeaponTable[4].reload);
    }
    // The group is already in its slot here, as the position is set by slot number.
    set_group_position(w, slot, x, y);
    g->armed = 0;
    g->targetable = 0;
    return slot;
}

LaunchArc solve_launch_arc(float d, float h)
{
    // Only a real throw counts: no distance, a negative root or a horizontal speed beyond the
    // total speed 5 has no arc.
    if (!(d > 0)) return {};
    // The total speed is fixed at 5, hence the 25 and 625. At h = 0 the root exists up to d =
    // 1250, where both speed parts are about 3.54. The negated comparisons also turn away NaN.
    const float D = 625 - 0.25f * h - 0.0004f * d * d - 0.0003f * h * h;
    if (!(D >= 0)) return {};
    // t is the square of the flight time, and the smaller root gives the flatter, quicker throw.
    // For d = 100 and h = 0, D is 621, t about 400.6, the horizontal speed about 4.996 and the
    // vertical 0.2.
    const float t = (25 - 0.01f * h - std::sqrt(D)) / 0.0002f;
    if (!(t > 0)) return {};
    const float horizontal = d / std::sqrt(t);
    if (!(horizontal <= 5)) return {};
    return {true, horizontal, std::sqrt(25 - horizontal * horizontal)};
}

void explode_tank(int a, GrWar& w, int slot)
{
    TankGroup* g = w.group(slot);
    if (!g) return;
    trace(__LINE__);
    // This flag and the cell are copied now because the group is removed before the damage is
    // dealt. A companion shows its blast and goes, but harms nothing.
    const bool harmless = g->flags & TG_COMPANION;
    const int gx = g->cell_x, gy = g->cell_y;
    blast_pictures(a, w, *g);
    remove_tank_group(w, slot);
    forget_group_references(w, slot);
    if (harmless) return;
    auto cells = [&](int x, int y) {
        const double dx = x - gx, dy = y - gy;
        return std::sqrt(dx * dx + dy * dy);
    };
    for (int i = 0; i < w.hanytank(); ++i) {
        TankGroup* o = w.group(i);
        if (!o || (o->flags & (TG_DEAD | TG_REMOVED)) || (o->landing.state & 0x4)) continue;
        const double d = cells(o->cell_x, o->cell_y);
        if (d > 6) continue;
        // Damage falls evenly to nothing at 6 cells: strength 1 deals 80000 at distance 0 and
        // 40000 at 3. Groups destroyed here are removed without a detonation of their own, so
        // blasts do not chain.
        if (damage_group(w, i, static_cast<int>(a * 80000.0 - a * 80000.0 * d / 6), NO_TARGET)) {
            if (!(o->flags & TG_COMPANION)) ground_blast_effects(w, o->world_h, o->world_x, o->world_y, 10, 24);
            ground_sound(w, CUE_DETONATION, 5);
            remove_tank_group(w, i);
            forget_group_references(w, i);
        }
    }
    const int planet = w.planet;
    if (planet < 1 || planet >= PLANET_TABLE_SIZE || !Buildings[planet]) return;
    for (int k = 1; k <= BuildingCount[planet]; ++k) {
        const SurfaceBuilding& b = Buildings[planet][k];
        if (b.eTipus == 0) continue;
        // The reach is half the building's width, rounded down, plus 6: width 5 gives 8. Types
        // above 60 are not looked up in the table and count as width 0.
        const int reach = (b.eTipus <= 60 ? BuildingViewTable[b.eTipus].width : 0) / 2 + 6;
        const double d = cells(surface_cell(b.x), surface_cell(b.y));
        if (d > reach) continue;
        // The negative number marks a building as the target. Strength 2 with reach 8 and distance
        // 4 deals 20000 - 10000 = 10000.
        damage_tank(w, -k, static_cast<int>(a * 10000.0 - a * 10000.0 * d / reach), NO_TARGET);
        ground_sound(w, CUE_DETONATION, 5);
    }
}

// Only the group's owner can set it off, and the group must carry the matching weapon bit. Returns
// the slot, or -1 when refused.
int detonate_group(int planet, int owner, int kind, int slot)
{
    GrWar* w = ground_war(planet);
    TankGroup* g = w ? w->group(slot) : nullptr;
    if (!g || g->owner != owner || (kind != 0 && kind != 1)) return -1;
    const uint32_t bit = kind == 0 ? 0x40 : 0x80;
    if (!(g->weapons & bit) || (g->flags & (TG_DEAD | TG_REMOVED))) return -1;
    explode_tank(kind + 1, *w, slot);
    // The group is gone by now, so the speaker comes from the slot number alone.
    ground_speech_line(*w, slot % 3 + 1, 4);
    return slot;
}

void set_group_mine_switch(int planet, int slot, int on)
{
    if (TankGroup* g = war_group(planet, slot)) g->mine_switch = on ? 1 : 0;
}

int ground_charge(int planet, int owner, int kind)
{
    const GrWar* w = ground_war(planet);
    if (!w || owner < 1 || owner > GROUND_EMPIRES) return 0;
    return kind == 0 ? w->charge_a[owner] : w->charge_b[owner];
}

void launch_orbital_strike(GrWar& w, int x, int y, int kind, int owner)
{
    if (owner < 1 || owner > GROUND_EMPIRES) return;
    (kind == 0 ? w.charge_a : w.charge_b)[owner] = 0;
    const uint32_t bit = kind == 0 ? 0x20 : 0x8;
    TankGroup* carrier = nullptr;
    // The first group in slot order that has the weapon and a charge left pays for the strike. The
    // empire's own charge was zeroed above, even if no such group is found.
    for (int s = 0; s < w.hanytank() && !carrier; ++s)
        if (TankGroup* g = w.group(s); g && g->owner == owner && (g->weapons & bit) && g->charges > 0) carrier = g;
    if (!carrier) return;
    --carrier->charges;
    // The strike scatters by up to 4 cells each way. Both draws come after the carrier check, so a
    // refused strike uses no random numbers.
    const int cx = x + RANDOM_RANGE_LOGGED(2, -4, 4);
    const int cy = y + RANDOM_RANGE_LOGGED(2, -4, 4);
    const float W = 8192.0f, H = 8192.0f;
    // The x axis is mirrored: cell 0 lies at 4096 and larger cells go down, while for y cell 0
    // lies at -4096 and larger cells go up.
    const float wx = W / 2 - W * (static_cast<float>(cx) / 2 / 99 * 100) / 99;
    const float wy = H * (static_cast<float>(cy) / 2 / 99 * 100) / 99 - H / 2;
    const float u = static_cast<float>(cx) / 4, v = static_cast<float>(cy) / 4;
    // Scatter can push the cell off the terrain: cx = -2 gives u = -0.5, and the height is then
    // taken as 0.
    const float z = u >= 0 && u < 49 && v >= 0 && v < 49 ? terrain_height(u, v, w.planet - 1) : 0.0f;
    game_log("Orbital strike %d of empire %d on planet %d at %d %d (%.1f %.1f %.1f)", kind, owner, w.planet, cx, cy,
             static_cast<double>(z), static_cast<double>(wx), static_cast<double>(wy));
    if (kind == 1) {
        // The barrage: 20 bolts from high above, each exploding near the ground height.
        for (int i = 0; i < 20; ++i) {
            // The aim scatters by about 200 around the strike point and the start by about 1000,
            // so the bolts come in at a slant. Smaller z is higher. Changing the order of the
            // draws changes every later result.
            const int u = RANDOM_RANGE_LOGGED(2, 0, 399), v = RANDOM_RANGE_LOGGED(2, 0, 399);
            const int a = RANDOM_RANGE_LOGGED(2, 0, 1999), b = RANDOM_RANGE_LOGGED(2, 0, 1999);
            spawn_ai_shot(w, z - 3000, wx + static_cast<float>(b - 1000), wy + static_cast<float>(a - 1000),
                          static_cast<int>(z + 300), static_cast<int>(wx + static_cast<float>(v - 200)),
                          static_cast<int>(wy + static_cast<float>(u - 200)), 300, 10, static_cast<int>(z));
            ground_sound(w, CUE_SHOT);
        }
    } else if (kind == 0) {
        start_fighter_flyby(w, z, wx, wy, z);
    }
}

void launch_orbital_strike(int planet, int x, int y, int kind, int owner)
{
    if (GrWar* w = ground_war(planet)) launch_orbital_strike(*w, x, y, kind, owner);
}
