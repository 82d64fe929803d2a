// The colony commands: every change a player makes to a colony or to the ground units on a
// planet, applied at its tick on every machine after the sender's right is checked.
#include "colony/colony.h"
#include "colony/colony_view.h"

#include "gamestate/buildings.h"
#include "gamestate/commands.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "groundbattle/grwar.h"
#include "base/file.h"
#include "gamestate/notices.h"
#include "base/routines.h"
#include "base/vocab.h"

#include <cstring>
#include <string>

namespace {

// True for an existing entry with a real type, finished or not. The planet number is used as an
// index unchecked, so callers must have validated it first.
bool typed_entry(int planet, int index)
{
    return Buildings[planet] && index >= 1 && index <= BuildingCount[planet] && Buildings[planet][index].eTipus >= 1 &&
           Buildings[planet][index].eTipus <= BUILDING_KINDS;
}

bool known_planet(int planet) { return planet >= 1 && planet <= HanyBolygo && planet < PLANET_TABLE_SIZE; }

// Logs why a command was ignored. It returns nothing, so a handler can leave with "return
// drop(...)" in one statement.
void drop(int type, int empire, const char* why)
{
    game_log("Colony command %d of empire %d dropped: %s", type, empire, why);
}

const char* type_name(int kind) { return Talalmanyok[BuildingType[kind].bTypeRow].name; }

void report_short_money(int empire, int kind)
{
    // The command runs on every machine, but only the sender's player should read the message.
    if (empire != EN) return;
    set_scroll_message(format_game_text(get_text(3, 2, 10), {type_name(kind)}).c_str());
}

// Takes the command with its planet and `n` more int fields; false when it is malformed.
bool take(int type, int* e, int32_t* v, int n, const char* log_text)
{
    // One case per field count, because the fields go in as a fixed list. The array v must hold n
    // + 1 values; any n other than 0, 1 or 2 reads four.
    bool ok = false;
    switch (n) {
    case 0: ok = Multi_Get(type, e, {get_field(v[0])}); break;
    case 1: ok = Multi_Get(type, e, {get_field(v[0]), get_field(v[1])}); break;
    case 2: ok = Multi_Get(type, e, {get_field(v[0]), get_field(v[1]), get_field(v[2])}); break;
    default: ok = Multi_Get(type, e, {get_field(v[0]), get_field(v[1]), get_field(v[2]), get_field(v[3])}); break;
    }
    if (ok) game_log("%s   %d", log_text, *e);
    return ok;
}

// A building command: the sender's planet (the table's rule) and a typed entry of it.
bool take_building(int type, int* e, int32_t* v, const char* log_text)
{
    if (!take(type, e, v, 1, log_text)) return false;
    // Ownership is tested before the entry because typed_entry indexes the building lists with
    // this planet number.
    if (!owns_planet(*e, v[0])) {
        drop(type, *e, "not the sender's planet");
        return false;
    }
    if (!typed_entry(v[0], v[1])) {
        drop(type, *e, "no such building");
        return false;
    }
    return true;
}

// A group order: the planet exists and the group is the sender's.
bool take_group(int type, int* e, int32_t* v, int n, const char* log_text)
{
    if (!take(type, e, v, n, log_text)) return false;
    // The planet is checked first, so the group lookup is never asked about a number outside the
    // table. The slot is v[1], which means n has to be at least 1.
    if (!known_planet(v[0]) || ground_group_owner(v[0], v[1]) != *e) {
        drop(type, *e, "not the sender's group");
        return false;
    }
    return true;
}

// A per-group order whose group comes last: {planet, value, slot}.
bool take_group_order(int type, int* e, int32_t* v, const char* log_text)
{
    if (!take(type, e, v, 2, log_text)) return false;
    if (!known_planet(v[0]) || ground_group_owner(v[0], v[2]) != *e) {
        drop(type, *e, "not the sender's group");
        return false;
    }
    return true;
}

} // namespace

// Carries out a build order of planet, kind and position. Each check guards the next: the kind
// must be valid before it indexes the type table, and money is tested before a place is sought.
void build_command()
{
    int e = 0;
    int32_t v[4] = {};
    if (!take(CMD_BUILD, &e, v, 3, "Command arrived: Epulet epitese")) return;
    int planet = v[0], kind = v[1];
    if (!owns_planet(e, planet)) return drop(CMD_BUILD, e, "not the sender's planet");
    if (!is_real_building_kind(kind)) return drop(CMD_BUILD, e, "no such building kind");
    if (Talalmanyok[BuildingType[kind].bTypeRow].rProjectAllapot[e] != STATE_DEVELOPED)
        return drop(CMD_BUILD, e, "building kind not developed");
    // Building is free in the scenario editor, but not in a multiplayer game.
    bool free = init_scenedit && !multiplayer_game;
    int cost = unit_type_cost(e, BuildingType[kind].bTypeRow);
    if (!free && available_money(e, 0) < cost) {
        // The hook concerns this machine's own screen, so it is called only for the local empire's
        // orders.
        if (e == EN && colony_screen_hooks.local_build_refused) colony_screen_hooks.local_build_refused(planet);
        return report_short_money(e, kind);
    }
    // The place first: a build that finds no room costs nothing.
    int index = build_on_planet_checked(planet, kind, false, 0, static_cast<float>(v[2]), static_cast<float>(v[3]));
    if (!index) {
        game_log("Colony command 31 of empire %d: no room for building %d on planet %d", e, kind, planet);
        return;
    }
    // Charged only after the building stands; the cost was worked out beforehand and is the same
    // amount that was tested.
    if (!free) CHANGE_MONEY_LOGGED(e, 0, -cost);
    if (e == EN && colony_screen_hooks.local_building_built) colony_screen_hooks.local_building_built(planet, index);
}

void demolish_command()
{
    int e = 0;
    int32_t v[2] = {};
    if (!take_building(CMD_DEMOLISH, &e, v, "Command arrived: Epulet lebontasa")) return;
    // Half the type's current cost comes back, rounded down, so 75 returns 37; damage does not
    // reduce it. This must come before the removal, because the type is read from the entry.
    CHANGE_MONEY_LOGGED(e, 0, unit_type_cost(e, BuildingType[Buildings[v[0]][v[1]].eTipus].bTypeRow) / 2);
    remove_planet_object(v[0], v[1]);
}

void repair_switch_command()
{
    int e = 0;
    int32_t v[2] = {};
    if (take_building(CMD_REPAIR_SWITCH, &e, v, "Command arrived: Epulet repair on/off"))
        Buildings[v[0]][v[1]].flags ^= eRepair;
}

void building_switch_command()
{
    int e = 0;
    int32_t v[2] = {};
    if (take_building(CMD_BUILDING_SWITCH, &e, v, "Command arrived: Epulet kikapcs/bekapcs"))
        Buildings[v[0]][v[1]].flags ^= BUILDING_SWITCHED_OFF;
}

// The entry must hold a valid type, as its hit points are the divisor. With 50 damage on 200 hit
// points and a cost of 1000 the price is 250. Fractions are dropped, so a scratch on a cheap
// building can cost nothing.
int immediate_repair_cost(int empire, int planet, int index)
{
    const SurfaceBuilding& b = Buildings[planet][index];
    const BuildingTypeRecord& t = BuildingType[b.eTipus];
    float price = static_cast<float>(b.eDamage) * static_cast<float>(unit_type_cost(empire, t.bTypeRow)) /
                  static_cast<float>(t.bHitPoints);
    return static_cast<int>(price);
}

void immediate_repair_command()
{
    int e = 0;
    int32_t v[2] = {};
    if (!take_building(CMD_IMMEDIATE_REPAIR, &e, v, "Command arrived: Epulet azonnali javitas")) return;
    int planet = v[0], index = v[1];
    SurfaceBuilding& b = Buildings[planet][index];
    int kind = b.eTipus;
    // Priced before the repair, since the price follows from the damage that the repair removes.
    int price = immediate_repair_cost(e, planet, index);
    if (available_money(e, 0) < price) return report_short_money(e, kind);
    CHANGE_MONEY_LOGGED(e, 0, -price);
    // The damage is read afresh on every round, so each call asks only for what the one before
    // left over.
    for (int i = 0; i < 6; ++i) damage_planet_object(planet, index, -b.eDamage, false, 0);
}

void group_move_command()
{
    int e = 0;
    int32_t v[4] = {};
    if (take_group(CMD_GROUP_MOVE, &e, v, 3, "Command arrived: Tank move")) order_group_move(v[0], v[1], v[2], v[3]);
}

void group_waypoint_command()
{
    int e = 0;
    int32_t v[4] = {};
    if (take_group(CMD_GROUP_WAYPOINT, &e, v, 3, "Command arrived: Tank add waypoint"))
        add_group_waypoint(v[0], v[1], v[2], v[3]);
}

void group_attack_command()
{
    int e = 0;
    int32_t v[3] = {};
    if (!take_group(CMD_GROUP_ATTACK, &e, v, 2, "Command arrived: Tank attack")) return;
    // The sign tells the targets apart: zero and above is a group slot, below zero a building
    // index, so 0 means group 0 and -3 means building 3.
    if (v[2] >= 0 && ground_group_owner(v[0], v[2]) < 0) return drop(CMD_GROUP_ATTACK, e, "no such target group");
    // A building target is minus a standing building of the planet (checked before negating).
    if (v[2] < 0 && (!Buildings[v[0]] || v[2] < -BuildingCount[v[0]] || Buildings[v[0]][-v[2]].eTipus == 0))
        return drop(CMD_GROUP_ATTACK, e, "no such target building");
    order_group_attack(v[0], v[1], v[2]);
}

void group_stop_command()
{
    int e = 0;
    int32_t v[2] = {};
    if (take_group(CMD_GROUP_STOP, &e, v, 1, "Command arrived: Tank stop")) stop_group(v[0], v[1]);
}

// Records which planet the sender watches, on every machine. The value -1 stands for no planet and
// therefore passes without the planet check.
void watch_colony_command()
{
    int e = 0;
    int32_t v[1] = {};
    if (!take(CMD_WATCH_COLONY, &e, v, 0, "Command arrived: Colonyra atlepes")) return;
    if (v[0] != -1 && !known_planet(v[0])) return drop(CMD_WATCH_COLONY, e, "no such planet");
    ColonyViewPlanet[e] = v[0];
}

void self_destruct_command()
{
    int e = 0;
    int32_t v[1] = {};
    if (take(CMD_SELF_DESTRUCT, &e, v, 0, "Command arrived: Start Self Destruct")) set_self_destruct_timer(v[0], 399);
}

void cancel_self_destruct_command()
{
    int e = 0;
    int32_t v[1] = {};
    // The same timer that the start command sets to 399; -1 is what cancels it.
    if (take(CMD_CANCEL_SELF_DESTRUCT, &e, v, 0, "Command arrived: Cancel Self Destruct"))
        set_self_destruct_timer(v[0], -1);
}

// The fields are planet, detonator number and group slot; the slot comes last, hence
// take_group_order instead of take_group.
void detonator_command()
{
    int e = 0;
    int32_t v[3] = {};
    if (!take_group_order(CMD_DETONATOR, &e, v, "Command arrived: Detonator")) return;
    if (v[1] != 0 && v[1] != 1) return drop(CMD_DETONATOR, e, "no such detonator");
    // A negative result means nothing could be set off, and the command is logged as dropped.
    if (detonate_group(v[0], e, v[1], v[2]) < 0) drop(CMD_DETONATOR, e, "the group has no such detonator");
}

void mine_switch_command()
{
    int e = 0;
    int32_t v[3] = {};
    if (!take(CMD_MINE_SWITCH, &e, v, 2, "Command arrived: Mine Switch")) return;
    if (!known_planet(v[0]) || ground_group_owner(v[0], v[1]) != e)
        return drop(CMD_MINE_SWITCH, e, "not the sender's group");
    // Here the slot comes second and the switch value last, the reverse of the detonator's fields.
    // The value is set, not flipped.
    set_group_mine_switch(v[0], v[1], v[2]);
}

void retreat_command()
{
    int e = 0;
    int32_t v[1] = {};
    if (!take(CMD_RETREAT, &e, v, 0, "Command arrived: Retreat")) return;
    if (!known_planet(v[0])) return drop(CMD_RETREAT, e, "no such planet");
    // The retreating groups path anew over the whole surface.
    release_surface_grid(v[0]);
    // The line spoken depends on the machine: 3 where the sender is the local empire, 10 on the
    // others.
    if (const GrWar* w = ground_war(v[0])) ground_speech_line(*w, 1, e == EN ? 3 : 10);
    // A toggle: a second retreat command from the same empire reverses the first.
    toggle_retreat(v[0], e);
}

namespace {

// The strike's cell and kind travel with the command, so every machine strikes alike.
void air_strike(int type, const char* log_text)
{
    int e = 0;
    int32_t v[4] = {};
    if (!take(type, &e, v, 3, log_text)) return;
    // The fields are planet, two cell coordinates and the strike kind. All are checked before use,
    // because both coordinates address the surface grid.
    if (!known_planet(v[0]) || v[1] < 0 || v[1] >= GRID_SIZE || v[2] < 0 || v[2] >= GRID_SIZE ||
        (v[3] != 0 && v[3] != 1))
        return drop(type, e, "strike outside the surface");
    // A strike waits for its full charge, which it spends.
    const int kind = v[3], full = kind == 0 ? 200 : 300;
    if (ground_charge(v[0], e, kind) != full) return drop(type, e, "the strike is not charged");
    launch_orbital_strike(v[0], v[1], v[2], kind, e);
}

} // namespace

// Both commands share one handler, and the strike kind comes from the last field, not from which
// of the two commands was sent.
void air_strike_one_command() { air_strike(CMD_AIR_STRIKE_ONE, "Command arrived: Egyes legicsapas"); }
void air_strike_two_command() { air_strike(CMD_AIR_STRIKE_TWO, "Command arrived: Kettes legicsapas"); }

namespace {

// A name of at most 15 characters, ended by a zero within its 16 bytes, without control bytes.
bool acceptable_planet_name(const char (&name)[16])
{
    // The search is bounded by the 16 bytes, so a name that fills them all without a closing zero
    // is refused and never read past its end.
    const void* end = std::memchr(name, 0, sizeof name);
    if (!end) return false;
    for (const char* c = name; c != end; ++c) {
        // Compared as unsigned, because with a signed char accented letters would be negative and
        // fail the test against 32. An empty name passes.
        const auto b = static_cast<unsigned char>(*c);
        if (b < 32 || b == 127) return false;
    }
    return true;
}

} // namespace

void rename_planet_command()
{
    int e = 0;
    int32_t planet = 0;
    char name[16] = {};
    if (!Multi_Get(CMD_RENAME_PLANET, &e, {get_field(planet), get_field(name)})) return;
    game_log("Command arrived: Bolygo atnevezese   %d", e);
    if (!known_planet(planet)) return drop(CMD_RENAME_PLANET, e, "no such planet");
    // In single player any known planet may be renamed; only a multiplayer game requires
    // ownership.
    if (multiplayer_game && !owns_planet(e, planet)) return drop(CMD_RENAME_PLANET, e, "not the sender's planet");
    // This has to precede the copy below, whose strlen relies on the closing zero confirmed here.
    if (!acceptable_planet_name(name)) return drop(CMD_RENAME_PLANET, e, "not a name");
    // The whole field is cleared first, so nothing of a longer old name remains behind the new
    // one.
    std::memset(Bolygok[planet].pNev, 0, sizeof Bolygok[planet].pNev);
    std::memcpy(Bolygok[planet].pNev, name, std::strlen(name));
}

namespace {

// One developer key and what it grants: the bit is added to the group's weapons, reach is a
// minimum that never shortens the range, and charge is added again on every press.
struct CheatWeapon {
    int key;
    uint32_t bit;
    float reach;
    int charge;
};
// The developer's weapon keys: a weapon bit, the reach it needs at least, a charge.
constexpr CheatWeapon CHEAT_WEAPONS[] = {
    {'z', 1, 12, 0},    {'x', 2, 10, 0},    {'g', 4, 40, 0},     {'v', 8, 40, 1},
    {'b', 16, 40, 0},   {'n', 32, 40, 1},   {'q', 4096, 40, 0},  {'4', 256, 5, 0},
    {'5', 512, 8, 0},   {'6', 1024, 12, 0}, {COLONY_KEY_SEVEN, 2048, 14, 0},
};

// The first ground-unit design of an empire's table; 0 none.
int first_ground_design(int empire)
{
    // Designs are numbered from 1, which leaves 0 free for "none"; an empire number outside the
    // table also ends the loop at once.
    for (int d = 1; empire >= 1 && empire <= MAX_EMPIRES && d <= DesignCount[empire]; ++d)
        if (const TervTipus* t = design_record(empire, d); t && t->tTipus == 2) return d;
    return 0;
}

// One developer key on one selected live group of the planet; false when the group went.
bool cheat_on_group(GrWar& w, int slot, int key, int empire)
{
    // The slot must hold a group: the pointer is used unchecked, and the caller has tested it.
    TankGroup& g = *w.group(slot);
    for (const CheatWeapon& c : CHEAT_WEAPONS)
        if (c.key == key) {
            g.weapons |= c.bit;
            // Long-range groups get 2 more, except with key "7": key z asks for 12, or 14 with the
            // flag, while "7" stays at 14.
            const float reach = c.reach + (key != COLONY_KEY_SEVEN && (g.flags & TG_LONG_RANGE) ? 2 : 0);
            if (g.weapon_range < reach) g.weapon_range = reach;
            g.charges += c.charge;
        }
    // No key appears both in the table above and in this switch, so each press has one effect.
    switch (key) {
    case 'd': g.weapons |= 128; break;
    case 's': g.weapons |= 64; break;
    case 'j': g.flags |= TG_JAMMER; break;
    case 'k': g.flags |= TG_MAP_JAMMER; break;
    case 'h': g.flags |= TG_KIND2; break;
    case 'f': g.owner = empire; break;
    case 'A': g.factor_a = 40; break;
    // The landing bits 1, 2 and 4 exclude each other here: this key leaves only 2 set and the next
    // one only 4, while all other bits are kept.
    case '9': g.landing.state = (g.landing.state & ~(0x1u | 0x4u)) | 0x2u; break;
    case '0': g.landing.state = (g.landing.state & ~(0x1u | 0x2u)) | 0x4u; break;
    case 'e': {
        // Handed to the next empire with its first ground-unit design; the battle is open again.
        const int old_owner = g.owner;
        // The number goes up by one, and the last empire wraps round to 1.
        g.owner = g.side = old_owner % MAX_EMPIRES + 1;
        g.retarget = 1;
        if (const int d = first_ground_design(old_owner)) g.design = d;
        w.decided = 0;
        break;
    }
    case COLONY_KEY_BACKSPACE:
        remove_tank_group(w, slot);
        // Called after the removal so that no other group keeps pointing at the slot just emptied.
        forget_group_references(w, slot);
        return false;
    default: break;
    }
    return true;
}

} // namespace

void colony_cheat_key_command()
{
    int e = 0;
    int32_t v[2] = {};
    if (!take(CMD_COLONY_CHEAT_KEY, &e, v, 1, "Command arrived: Colony cheat")) return;
    GrWar* w = known_planet(v[0]) ? ground_war(v[0]) : nullptr;
    if (!w) return drop(CMD_COLONY_CHEAT_KEY, e, "no such planet");
    // The countdown concerns the whole planet, so it needs no selected group. It starts at 199,
    // where the regular command uses 399.
    if (v[1] == COLONY_KEY_COUNTDOWN) return set_self_destruct_timer(v[0], 199);
    for (int s = 0; s < w->hanytank(); ++s) {
        TankGroup* g = w->group(s);
        // The key acts on every selected group that is neither dead nor removed; the result is not
        // needed, as the loop looks each slot up anew.
        if (g && (g->flags & TG_SELECTED) && !(g->flags & (TG_DEAD | TG_REMOVED))) cheat_on_group(*w, s, v[1], e);
    }
}

void handle_colony_commands()
{
    // Counted before any is carried out or dropped: the screen waits for every one it sent.
    const int local_builds = count_untaken_commands(CMD_BUILD, EN);
    if (local_builds > 0 && colony_screen_hooks.local_builds_arrived) colony_screen_hooks.local_builds_arrived(local_builds);
    // The low range runs first, so a build order (31) is carried out before a developer key (309)
    // of the same tick.
    dispatch_commands(31, 39);
    dispatch_commands(300, 399);
}
