// The saved blocks of the ground battles: every object field by field, every used group in
// its slot. A load reads into fresh objects, checks them, and only then replaces the live ones.
#include "groundbattle/grwar.h"

#include "gamestate/save.h"
#include "platform/crt_random.h"
#include "surface/building_view.h"
#include "gamestate/buildings.h"
#include "gamestate/planets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr int MAX_SAVED_SLOTS = 100000;
constexpr int MAX_SAVED_UNITS = 100000;
constexpr int ROCKET_BYTES = 56, HEAVY_BYTES = 56, SHOT_BYTES = 68;

struct Io {
    int mode;
    bool load() const { return mode == LOAD_MODE; }
    bool ok = true;
    void raw(void* p, int n)
    {
        if (ok && !serialise_block(p, n, mode)) ok = false;
    }
    template <class T>
    void operator()(T& v)
    {
        raw(&v, static_cast<int>(sizeof v));
    }
    // Written as zero, ignored on load: what each machine keeps for itself.
    void zero(int n)
    {
        if (n <= 0) return;
        static std::vector<uint8_t> scratch; // a load reads into it, so a save clears it first
        if (scratch.size() < static_cast<size_t>(n)) scratch.resize(static_cast<size_t>(n));
        if (!load()) std::memset(scratch.data(), 0, static_cast<size_t>(n));
        raw(scratch.data(), n);
    }
    bool fail(const char* what, long long value)
    {
        if (ok) fail_stream("Ground battle block: %s %lld out of range", what, value);
        ok = false;
        return false;
    }
    // A float out of range may not fit any integer type.
    bool fail_float(const char* what, double value)
    {
        if (ok) fail_stream("Ground battle block: %s %g out of range", what, value);
        ok = false;
        return false;
    }
};

bool finite_all(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// A group slot, minus a building, or none. A slot may lie beyond the table: groups keep the
// last attacker after it went and the table was trimmed; every use looks the slot up.
bool valid_reference(int v) { return v == NO_TARGET || (v >= -MAX_SAVED_SLOTS && v < MAX_SAVED_SLOTS); }

// The versions from which the ground battle blocks changed: a field of a newer version is absent
// from older files and takes the value given where it is read.
constexpr int SINCE_OUTCOME = 83;
constexpr int SINCE_SHORT_TURRETS = 84; // turrets leave out what they never use
constexpr int SINCE_FLAGS_FIRST = 85;   // the flag word leads, timers only of the weapons carried
constexpr int SINCE_SLOT2_AMMUNITION = 86;
constexpr int SINCE_MOVEMENT_FACTORS = 87; // also the rockets' byte 52
constexpr int SINCE_CHARGES = 95;
constexpr int SINCE_HANDOVER_COUNTDOWN = 100;
constexpr int SINCE_MAXWEAPONS = 102;
// This game's own versions 105 on write the orbital charges, the landing record and the weather
// and sky as blocks of their fields; older files hold each as one block.
constexpr int SINCE_SPLIT_BLOCKS = 105;

// A group of a saved game turns at the rate every group is made with, after the save and after
// the load.
constexpr float LOADED_TURN_RATE = 0.65f;

// Only a save into a file resets the turn rates, and only the load of a file: a hash or a
// backup only looks at the game, and a snapshot hands the running game to a joiner as it
// stands (the machines that do not pack it go on with their rates).
bool resets_turn_rates(const Io& io)
{
    return !MPSAVE && (io.load() || stream_saves_game());
}

// A group's weapon timers (or reload intervals): every slot in slot order in older files, else
// those of the weapons the group carries, in the order of their bits.
void timers(Io& io, TankGroup& g, float* values, int v)
{
    if (v < SINCE_FLAGS_FIRST) {
        for (int s = 0; s < WEAPON_SLOTS; ++s) io(values[s]);
        return;
    }
    static const int order[WEAPON_SLOTS] = {0, 8, 3, 12, 2, 13, 10, 11, 4, 5, 6, 7, 9, 1};
    for (int s : order)
        if (g.weapons & WeaponSlotBit[s]) io(values[s]);
}

void flag_word(Io& io, TankGroup& g)
{
    // Selection is each machine's own: saved as none and never taken from a file, so that it
    // never reaches the shared state.
    uint32_t flags = g.flags & ~TG_SELECTED;
    io(flags);
    if (io.load()) g.flags = flags & ~TG_SELECTED;
}

void tank_group(Io& io, TankGroup& g, int v)
{
    const bool load = io.load();
    g.live_cached = 0;
    if (v >= SINCE_FLAGS_FIRST) flag_word(io, g);
    // On load the flag word just read decides the form.
    bool turret = g.flags & TG_TURRET;
    io(g.speed);
    if (!(v >= SINCE_FLAGS_FIRST && turret)) io(g.turning_in_place);
    io(g.move_x), io(g.move_y), io(g.attack_target), io(g.path_h), io(g.marker_word), io(g.maxhp), io(g.design);
    if (v < SINCE_FLAGS_FIRST) {
        flag_word(io, g);
        turret = g.flags & TG_TURRET;
    }
    const bool full = !turret || v < SINCE_SHORT_TURRETS;
    io(g.mennyi), io(g.owner), io(g.side);
    if (!io.ok) return;
    if (load && (g.mennyi < 1 || g.mennyi > MAX_SAVED_UNITS)) {
        io.fail("unit count", g.mennyi);
        return;
    }
    if (full) io.zero(4);
    if (v < SINCE_MOVEMENT_FACTORS) {
        if (load) g.factor_a = 2.5f, g.factor_b = 0.15f, g.factor_c = 0.3f, g.repath_countdown = 0;
    } else if (full) {
        io(g.factor_a), io(g.factor_b), io(g.factor_c), io(g.repath_countdown);
    }
    io(g.cell_x), io(g.cell_y);
    if (full) io(g.next_x), io(g.next_y), io(g.path_counter), io(g.regeneration);
    io(g.weapons);
    if (full) io(g.carrier), io(g.companion), io(g.stun_countdown), io(g.conversion_countdown);
    io(g.path_x), io(g.path_y);
    if (full) io(g.desired_heading);
    io(g.aim_angle);
    if (full) io(g.top_speed), io(g.heading_vec[0]), io(g.heading_vec[1]);
    io(g.weapon_range);
    if (v >= SINCE_MAXWEAPONS)
        io(g.maxweapons);
    else if (load)
        g.maxweapons = 1;
    if (v < SINCE_CHARGES) {
        if (load) g.charges = 0;
    } else if (full) {
        io(g.charges);
    }
    if (v < SINCE_SLOT2_AMMUNITION) {
        if (load) g.mines_left = 3;
    } else if (full) {
        io(g.mines_left);
    }
    timers(io, g, g.timers, v);
    if (full) io(g.turn_rate);
    io(g.snap_limit);
    if (full) io(g.heading);
    io(g.turret_angle), io(g.reserved_a), io(g.elevation), io(g.world_x), io(g.world_y), io(g.world_h);
    timers(io, g, g.reload, v);
    io.raw(g.orientation, static_cast<int>(sizeof g.orientation));
    io(g.slot), io(g.behaviour);
    if (!io.ok) return;
    if (io.load()) {
        g.hp.assign(static_cast<size_t>(g.mennyi), 0);
        g.fleets.assign(static_cast<size_t>(g.mennyi), -1);
    }
    io.raw(g.hp.data(), 4 * g.mennyi);
    io.raw(g.fleets.data(), 4 * g.mennyi);
    io(g.flags2);
    if (full) io(g.formation);
    uint8_t remembered = 0, memory[sizeof g.selection_memory] = {};
    io(remembered);
    io.raw(memory, sizeof memory);
    if (io.load()) g.remembered_selection = 0, std::fill(std::begin(g.selection_memory), std::end(g.selection_memory), 0);
    if (full) io(g.reserved_b);
    io(g.squad_goal);
    if (full) io(g.mine_switch), io(g.mine_cell_x), io(g.mine_cell_y);
    io(g.hit_marker), io(g.last_attacker);
    io(g.building);
    if (full) {
        // The carrier's offsets decide when it touches down, so they are the game's (games
        // saved before held zeros here).
        uint8_t motion[24];
        std::memcpy(motion, &g.landing.offset_x, 4);
        std::memcpy(motion + 4, &g.landing.offset_y, 4);
        std::memcpy(motion + 8, &g.landing.offset_h, 4);
        std::memcpy(motion + 12, g.landing.box, 8);
        std::memcpy(motion + 20, &g.landing.state, 4);
        if (v >= SINCE_SPLIT_BLOCKS)
            io.raw(motion, 20), io.raw(motion + 20, 4);
        else
            io.raw(motion, 24);
        if (load) {
            std::memcpy(&g.landing.offset_x, motion, 4);
            std::memcpy(&g.landing.offset_y, motion + 4, 4);
            std::memcpy(&g.landing.offset_h, motion + 8, 4);
            std::memcpy(g.landing.box, motion + 12, 8);
            std::memcpy(&g.landing.state, motion + 20, 4);
        }
    }
    io(g.armed), io(g.melyikalap);
    if (!io.ok || !io.load()) return;
    if (g.maxweapons < 0 || g.maxweapons > 2) g.maxweapons = 1;
    bool cells = g.cell_x >= 0 && g.cell_x < GRID_SIZE && g.cell_y >= 0 && g.cell_y < GRID_SIZE && g.next_x >= 0 &&
                 g.next_x < GRID_SIZE && g.next_y >= 0 && g.next_y < GRID_SIZE && g.move_x >= 0 &&
                 g.move_x < GRID_SIZE && g.move_y >= 0 && g.move_y < GRID_SIZE;
    if (!cells) {
        io.fail("cell", static_cast<long long>(g.cell_x) * 1000 + g.cell_y);
        return;
    }
    if (!finite_all({g.landing.offset_x, g.landing.offset_y, g.landing.offset_h, g.speed, g.path_h, g.path_x, g.path_y, g.desired_heading, g.aim_angle, g.top_speed, g.weapon_range,
                     g.turn_rate, g.snap_limit, g.heading, g.turret_angle, g.elevation, g.world_x, g.world_y, g.world_h, g.factor_a,
                     g.factor_b, g.factor_c})) {
        io.fail("position or angle (not a number)", 0);
        return;
    }
    for (float v : {g.landing.offset_x, g.landing.offset_y, g.landing.offset_h})
        if (std::fabs(v) > 100000) {
            io.fail_float("carrier offset", v);
            return;
        }
    for (int s = 0; s < WEAPON_SLOTS; ++s)
        if (!std::isfinite(g.timers[s]) || !std::isfinite(g.reload[s])) {
            io.fail("weapon timer", s);
            return;
        }
    if (g.owner < 0 || g.owner > GROUND_EMPIRES || g.side < 0 || g.side > GROUND_EMPIRES) {
        io.fail("owner", g.owner);
        return;
    }
    for (int v : {g.attack_target, g.auto_target, g.last_attacker, g.squad_goal})
        if (!valid_reference(v)) {
            io.fail("target", v);
            return;
        }
    if (g.companion < -1 || g.companion >= MAX_SAVED_SLOTS || g.carrier < -1 || g.carrier >= MAX_SAVED_SLOTS) {
        io.fail("companion", g.companion);
        return;
    }
    if (g.melyikalap < -1 || g.melyikalap > 4) {
        io.fail("unit kind", g.melyikalap);
        return;
    }
}

void projectile_list(Io& io, std::vector<std::vector<uint8_t>>& list, int32_t count, int bytes, bool rocket, int v)
{
    if (io.load()) list.assign(static_cast<size_t>(count), {});
    std::vector<int32_t> words(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) words[static_cast<size_t>(i)] = list[static_cast<size_t>(i)].empty() ? 0 : 1;
    io.raw(words.data(), 4 * count);
    for (int i = 0; i < count && io.ok; ++i) {
        if (!words[static_cast<size_t>(i)]) continue;
        std::vector<uint8_t>& r = list[static_cast<size_t>(i)];
        if (io.load()) r.assign(static_cast<size_t>(bytes), 0);
        if (rocket) {
            for (int k = 0; k < 11; ++k) io.raw(r.data() + 8 + 4 * k, 4);
            if (v >= SINCE_MOVEMENT_FACTORS)
                io.raw(r.data() + 52, 1);
            else if (io.load())
                r[52] = 1;
        } else {
            io.raw(r.data(), bytes);
        }
    }
}

void ground_war_block(Io& io, GrWar& w, int index, int v)
{
    uint8_t decided[4] = {}; // always stored as 0
    if (io.load()) w.decided = 0;
    if (v >= SINCE_OUTCOME)
        io(w.outcome), io(decided);
    else if (io.load())
        w.outcome = 0;
    io(w.groupmaxsize);
    if (v >= SINCE_HANDOVER_COUNTDOWN)
        io(w.handover_countdown);
    else if (io.load())
        w.handover_countdown = -1;
    int32_t slots = w.hanytank();
    io(slots);
    int32_t rockets = static_cast<int32_t>(w.rockets.size()), heavy = static_cast<int32_t>(w.heavy_shots.size()),
            shots = static_cast<int32_t>(w.shots.size());
    io(rockets), io(heavy), io(shots);
    if (!io.ok) return;
    if (io.load()) {
        if (w.groupmaxsize < 0 || w.groupmaxsize >= 100000) {
            io.fail("groupmaxsize", w.groupmaxsize);
            return;
        }
        for (int32_t n : {slots, rockets, heavy, shots})
            if (n < 0 || n >= MAX_SAVED_SLOTS) {
                io.fail("table size", n);
                return;
            }
    }
    io(w.finished);
    io(w.fighters);
    io(w.flyby_active);
    io(w.camera_unset);
    int32_t planet = index + 1;
    io(planet);
    for (float& c : w.camera) io(c);
    io(w.destruction_countdown), io(w.landing_fleet);
    io(w.ai_state);
    if (v >= SINCE_SPLIT_BLOCKS) {
        for (int e = 1; e <= GROUND_EMPIRES; ++e) io(w.charge_a[e]), io(w.charge_b[e]);
    } else {
        int32_t charges[2 * GROUND_EMPIRES];
        for (int e = 1; e <= GROUND_EMPIRES; ++e) charges[2 * e - 2] = w.charge_a[e], charges[2 * e - 1] = w.charge_b[e];
        io(charges);
        if (io.load())
            for (int e = 1; e <= GROUND_EMPIRES; ++e) w.charge_a[e] = charges[2 * e - 2], w.charge_b[e] = charges[2 * e - 1];
    }
    io(w.simulating);
    io.raw(w.not_watching + 1, GROUND_EMPIRES);
    io.raw(w.retreat + 1, GROUND_EMPIRES);
    if (!io.ok) return;
    projectile_list(io, w.rockets, rockets, ROCKET_BYTES, true, v);
    projectile_list(io, w.heavy_shots, heavy, HEAVY_BYTES, false, v);
    projectile_list(io, w.shots, shots, SHOT_BYTES, false, v);
    if (io.load()) {
        w.Used.assign(static_cast<size_t>(slots), 0);
        w.Tanks.assign(static_cast<size_t>(slots), nullptr);
    }
    io.raw(w.Used.data(), slots);
    io.zero(4 * slots); // the pointer table, meaningless in a file
    for (int s = 0; s < slots && io.ok; ++s) {
        if (!w.Used[static_cast<size_t>(s)]) continue;
        if (io.load()) {
            w.Used[static_cast<size_t>(s)] = 1;
            w.Tanks[static_cast<size_t>(s)] = new TankGroup();
        }
        TankGroup& g = *w.Tanks[static_cast<size_t>(s)];
        // A save sets the rate as a load does, before it is written: the game goes on as its
        // file's would.
        if (!io.load() && resets_turn_rates(io)) g.turn_rate = LOADED_TURN_RATE;
        tank_group(io, g, v);
        if (!io.ok || !io.load()) continue;
        if (resets_turn_rates(io)) g.turn_rate = LOADED_TURN_RATE;
        g.flags |= TG_RECORD;
        g.slot = s;
        g.planet = index + 1;
        if ((g.flags & TG_ATTACK) && g.attack_target < 0) {
            int p = index + 1, k = -g.attack_target, half = 0;
            if (p < PLANET_TABLE_SIZE && Buildings[p] && k <= BuildingCount[p] && Buildings[p][k].eTipus >= 1 &&
                Buildings[p][k].eTipus <= 60)
                half = BuildingViewTable[Buildings[p][k].eTipus].width / 2;
            g.range_to_target = static_cast<float>(half) + g.weapon_range;
        }
    }
    // Weather and sky belong to each machine's view.
    if (v >= SINCE_SPLIT_BLOCKS)
        io.zero(8);
    else
        io.zero(4), io.zero(4);
    if (io.load()) {
        w.planet = index + 1;
        for (int e = 1; e <= GROUND_EMPIRES; ++e)
            if (w.not_watching[e] > 1 || w.retreat[e] > 1) {
                io.fail("flag", e);
                return;
            }
    }
}

} // namespace

bool serialise_ground_wars(int mode, int version)
{
    Io io{mode};
    if (mode != LOAD_MODE) {
        for (int i = 0; i < GROUND_WARS && io.ok; ++i) ground_war_block(io, ground_wars[i], i, version);
        return io.ok;
    }
    // The objects a load reads into, made once: every load reads each field it keeps, so only
    // the tables need emptying between loads.
    static std::unique_ptr<GrWar[]> loaded(new GrWar[GROUND_WARS]);
    struct Emptied {
        ~Emptied()
        {
            for (int i = 0; i < GROUND_WARS; ++i) free_ground_war(loaded[i]);
        }
    } emptied;
    for (int i = 0; i < GROUND_WARS && io.ok; ++i) ground_war_block(io, loaded[i], i, version);
    if (!io.ok) return false;
    for (int i = 0; i < GROUND_WARS; ++i) {
        GrWar& live = ground_wars[i];
        GrWar& got = loaded[i];
        int32_t weather = live.weather, sky = live.sky;
        free_ground_war(live);
        live.Used.swap(got.Used);
        live.Tanks.swap(got.Tanks);
        live.rockets.swap(got.rockets);
        live.heavy_shots.swap(got.heavy_shots);
        live.shots.swap(got.shots);
        live.stats.clear();
        live.outcome = got.outcome;
        live.decided = 0;
        live.groupmaxsize = got.groupmaxsize;
        live.handover_countdown = got.handover_countdown;
        live.finished = got.finished;
        std::memcpy(live.fighters, got.fighters, sizeof live.fighters);
        live.flyby_active = got.flyby_active;
        live.camera_unset = got.camera_unset;
        live.planet = i + 1;
        std::memcpy(live.camera, got.camera, sizeof live.camera);
        live.destruction_countdown = got.destruction_countdown;
        live.landing_fleet = got.landing_fleet;
        std::memcpy(live.ai_state, got.ai_state, sizeof live.ai_state);
        std::memcpy(live.charge_a, got.charge_a, sizeof live.charge_a);
        std::memcpy(live.charge_b, got.charge_b, sizeof live.charge_b);
        live.simulating = 0;
        std::memcpy(live.not_watching, got.not_watching, sizeof live.not_watching);
        std::memcpy(live.retreat, got.retreat, sizeof live.retreat);
        live.weather = weather;
        live.sky = sky;
        forget_surface_grid(i + 1); // the loaded game's buildings
    }
    return true;
}

namespace {

#pragma pack(push, 1)
struct WarOrders {
    int32_t planet;
    uint8_t decided;
    uint8_t present[GROUND_EMPIRES], sensor[GROUND_EMPIRES];
    uint8_t spare;
    int32_t groups; // group records that follow
};
struct GroupOrders {
    int32_t slot, auto_target, goal_radius, waypoint_next, waypoint_count;
    float range_to_target;
    uint8_t retarget, targetable, spare[2];
    // Every slot's timer and reload time: the record keeps those of the weapons carried only,
    // yet every slot's timer runs and fires (and draws a random number) when it comes round.
    float timers[WEAPON_SLOTS], reload[WEAPON_SLOTS];
};
#pragma pack(pop)
static_assert(sizeof(WarOrders) == 46 && sizeof(GroupOrders) == 28 + 8 * WEAPON_SLOTS);

// A group's goal radius: none (-1), or a ring the path search can square without overflow.
constexpr int MAX_GOAL_RADIUS = 1000;

bool war_has_orders(const GrWar& w)
{
    if (w.decided || w.hanytank() > 0) return true;
    for (int e = 1; e <= GROUND_EMPIRES; ++e)
        if (w.present[e] || w.sensor[e]) return true;
    return false;
}

struct LoadedGroup {
    GroupOrders o;
    std::vector<int32_t> waypoints;
};
struct LoadedWar {
    WarOrders o;
    std::vector<LoadedGroup> groups;
};

bool refuse_orders(const char* what, long long value)
{
    fail_stream("Ground orders block: %s %lld out of range", what, value);
    return false;
}

// A hostile float in a log line: NaN as -1, the rest held inside the integer's range.
long long logged_value(float v)
{
    return std::isfinite(v) ? static_cast<long long>(std::clamp(v, -1e15f, 1e15f)) : -1;
}

bool check_group_orders(const GrWar& w, const LoadedGroup& g, int previous_slot)
{
    const GroupOrders& o = g.o;
    if (o.slot <= previous_slot || !w.group(o.slot)) return refuse_orders("group slot", o.slot);
    if (!valid_reference(o.auto_target)) return refuse_orders("automatic target", o.auto_target);
    if (o.goal_radius < -1 || o.goal_radius > MAX_GOAL_RADIUS) return refuse_orders("goal radius", o.goal_radius);
    if (o.waypoint_next < 0 || o.waypoint_next > o.waypoint_count)
        return refuse_orders("next waypoint", o.waypoint_next);
    if (!std::isfinite(o.range_to_target) || std::fabs(o.range_to_target) > 100000)
        return refuse_orders("range to target", logged_value(o.range_to_target));
    if (o.retarget > 1 || o.targetable > 1) return refuse_orders("mark", o.retarget * 256 + o.targetable);
    for (int k = 0; k < WEAPON_SLOTS; ++k)
        if (!std::isfinite(o.timers[k]) || !std::isfinite(o.reload[k]) || std::fabs(o.timers[k]) > 1e6f ||
            std::fabs(o.reload[k]) > 1e6f)
            return refuse_orders("weapon timer of slot", k);
    for (int32_t v : g.waypoints)
        if (v < 0 || v >= GRID_SIZE) return refuse_orders("waypoint cell", v);
    return true;
}

} // namespace

bool serialise_ground_orders(int mode, int version)
{
    if (version < GROUND_ORDERS_VERSION) {
        // The battles of an older file start clean: nothing of the game it replaced stays.
        if (mode == LOAD_MODE)
            for (GrWar& w : ground_wars) {
                w.decided = 0;
                std::fill(std::begin(w.present), std::end(w.present), 0);
                std::fill(std::begin(w.sensor), std::end(w.sensor), 0);
            }
        return true;
    }
    int32_t head[2] = {ground_tick_counter, 0};
    if (mode != LOAD_MODE) {
        for (const GrWar& w : ground_wars) head[1] += war_has_orders(w);
        if (!serialise_value(head, mode)) return false;
        for (int i = 0; i < GROUND_WARS; ++i) {
            GrWar& w = ground_wars[i];
            if (!war_has_orders(w)) continue;
            WarOrders o{};
            o.planet = i + 1;
            o.decided = w.decided;
            std::copy(w.present + 1, w.present + 1 + GROUND_EMPIRES, o.present);
            std::copy(w.sensor + 1, w.sensor + 1 + GROUND_EMPIRES, o.sensor);
            for (int s = 0; s < w.hanytank(); ++s) o.groups += w.group(s) != nullptr;
            if (!serialise_value(o, mode)) return false;
            for (int s = 0; s < w.hanytank(); ++s) {
                TankGroup* g = w.group(s);
                if (!g) continue;
                GroupOrders r{};
                r.slot = s;
                r.auto_target = g->auto_target;
                r.goal_radius = g->goal_radius;
                r.waypoint_count = static_cast<int32_t>(g->waypoints.size() / 2);
                r.waypoint_next = g->waypoint_next;
                r.range_to_target = g->range_to_target;
                r.retarget = g->retarget;
                r.targetable = g->targetable;
                std::copy(std::begin(g->timers), std::end(g->timers), r.timers);
                std::copy(std::begin(g->reload), std::end(g->reload), r.reload);
                if (!serialise_value(r, mode)) return false;
                if (r.waypoint_count > 0 && !serialise_block(g->waypoints.data(), 8 * r.waypoint_count, mode))
                    return false;
            }
        }
        return true;
    }
    // A load reads everything and checks it against the loaded wars before it changes any.
    if (!serialise_value(head, mode)) return false;
    if (head[1] < 0 || head[1] > GROUND_WARS) return refuse_orders("war count", head[1]);
    std::vector<LoadedWar> wars(static_cast<size_t>(head[1]));
    int previous_planet = 0;
    for (LoadedWar& lw : wars) {
        if (!serialise_value(lw.o, mode)) return false;
        const WarOrders& o = lw.o;
        if (o.planet <= previous_planet || o.planet > GROUND_WARS) return refuse_orders("planet", o.planet);
        previous_planet = o.planet;
        if (o.decided > 1) return refuse_orders("decided mark", o.decided);
        for (int e = 0; e < GROUND_EMPIRES; ++e)
            if (o.present[e] > 1 || o.sensor[e] > 1) return refuse_orders("presence mark", e + 1);
        const GrWar& w = ground_wars[o.planet - 1];
        if (o.groups < 0 || o.groups > w.hanytank()) return refuse_orders("group count", o.groups);
        lw.groups.resize(static_cast<size_t>(o.groups));
        int previous_slot = -1;
        for (LoadedGroup& g : lw.groups) {
            if (!serialise_value(g.o, mode)) return false;
            if (g.o.waypoint_count < 0 || g.o.waypoint_count > GROUP_WAYPOINTS_MAX)
                return refuse_orders("waypoint count", g.o.waypoint_count);
            g.waypoints.resize(2 * static_cast<size_t>(g.o.waypoint_count));
            if (g.o.waypoint_count > 0 && !serialise_block(g.waypoints.data(), 8 * g.o.waypoint_count, mode))
                return false;
            if (!check_group_orders(w, g, previous_slot)) return false;
            previous_slot = g.o.slot;
        }
    }
    ground_tick_counter = head[0];
    for (GrWar& w : ground_wars) {
        w.decided = 0;
        std::fill(std::begin(w.present), std::end(w.present), 0);
        std::fill(std::begin(w.sensor), std::end(w.sensor), 0);
    }
    for (LoadedWar& lw : wars) {
        GrWar& w = ground_wars[lw.o.planet - 1];
        w.decided = lw.o.decided;
        std::copy(lw.o.present, lw.o.present + GROUND_EMPIRES, w.present + 1);
        std::copy(lw.o.sensor, lw.o.sensor + GROUND_EMPIRES, w.sensor + 1);
        for (LoadedGroup& lg : lw.groups) {
            TankGroup& g = *w.group(lg.o.slot);
            g.auto_target = lg.o.auto_target;
            g.goal_radius = lg.o.goal_radius;
            g.waypoints.swap(lg.waypoints);
            g.waypoint_next = lg.o.waypoint_next;
            g.range_to_target = lg.o.range_to_target;
            g.retarget = lg.o.retarget;
            g.targetable = lg.o.targetable;
            std::copy(std::begin(lg.o.timers), std::end(lg.o.timers), g.timers);
            std::copy(std::begin(lg.o.reload), std::end(lg.o.reload), g.reload);
        }
    }
    return true;
}
