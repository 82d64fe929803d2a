// The colony commands: every change a player makes to a colony or to the ground units on a
// planet, applied at its tick on every machine after the sender's right is checked.
#include "colony/colony.h"

#include "gamestate/buildings.h"
#include "gamestate/design_stats.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "groundbattle/grwar.h"
#include "shell/file.h"
#include "shell/messageline.h"
#include "shell/routines.h"
#include "shell/vocab.h"

#include <string>

namespace {

// Doubles as the list of known commands: `handle_colony_commands` discards a type that gets null
// here. A new command therefore needs an entry here as well as in `extra_fields` and `apply`.
const char* log_text(int type)
{
    switch (type) {
    case 31: return "Command arrived: Epulet epitese";
    case 32: return "Command arrived: Epulet lebontasa";
    case 33: return "Command arrived: Epulet repair on/off";
    case 34: return "Command arrived: Tank move";
    case 35: return "Command arrived: Tank add waypoint";
    case 36: return "Command arrived: Tank attack";
    case 37: return "Command arrived: Tank stop";
    case 38: return "Command arrived: Colonyra atlepes";
    case 39: return "Command arrived: Start Self Destruct";
    case 300: return "Command arrived: Cancel Self Destruct";
    case 301: return "Command arrived: Detonator";
    case 302: return "Command arrived: Mine Switch";
    case 303: return "Command arrived: Retreat";
    case 304: return "Command arrived: Egyes legicsapas";
    case 305: return "Command arrived: Kettes legicsapas";
    case 306: return "Command arrived: Epulet kikapcs/bekapcs";
    case 307: return "Command arrived: Epulet azonnali javitas";
    default: return nullptr;
    }
}

// Fields per type after the planet.
int extra_fields(int type)
{
    // Must match both what the sender wrote and the `v[1]` to `v[3]` that `apply` reads. Type 31,
    // for example, reads four values in all: the planet, the kind and two coordinates.
    switch (type) {
    case 31: return 3;
    case 32: case 33: case 306: case 307: return 1;
    case 34: case 35: case 304: case 305: return 3;
    case 36: return 2;
    case 37: case 301: return 1;
    default: return 0;
    }
}

// The bounds are tested before `Bolygok` is read, since the planet number comes straight from a
// command.
bool owns_planet(int empire, int planet)
{
    return planet >= 1 && planet <= HanyBolygo && planet < PLANET_TABLE_SIZE && Bolygok[planet].pTulaj == empire;
}

// Slots count from 1, and the planet may have no building array. Checking the kind as well lets
// callers use it to index `BuildingType`. The planet itself must already be in range.
bool typed_entry(int planet, int index)
{
    return Buildings[planet] && index >= 1 && index <= BuildingCount[planet] && Buildings[planet][index].eTipus >= 1 &&
           Buildings[planet][index].eTipus <= BUILDING_KINDS;
}


// Returns nothing, so a caller can log the reason and leave in one `return drop(...)`.
void drop(int type, int empire, const char* why)
{
    game_log("Colony command %d of empire %d dropped: %s", type, empire, why);
}

const char* type_name(int kind) { return Talalmanyok[BuildingType[kind].bTypeRow].name; }

void report_short_money(int empire, int kind)
{
    // Every machine applies the command, but the message is shown where the paying empire equals
    // `EN`.
    if (empire != EN) return;
    set_scroll_message(format_game_text(get_text(3, 2, 10), {type_name(kind)}).c_str());
}

void build(int e, int planet, int kind, int x, int y)
{
    // Comes first because the kind indexes `BuildingType` in the next test.
    if (!is_real_building_kind(kind)) return drop(31, e, "no such building kind");
    if (Talalmanyok[BuildingType[kind].bTypeRow].rProjectAllapot[e] != STATE_DEVELOPED)
        return drop(31, e, "building kind not developed");
    // Nothing is checked or charged while `init_scenedit` is set, except in a multiplayer game,
    // where the normal price holds.
    bool free = init_scenedit && !multiplayer_game;
    int cost = unit_type_cost(e, BuildingType[kind].bTypeRow);
    if (!free && available_money(e, 0) < cost) return report_short_money(e, kind);
    // The place first: a build that finds no room costs nothing.
    if (!build_on_planet_checked(planet, kind, false, 0, static_cast<float>(x), static_cast<float>(y))) {
        game_log("Colony command 31 of empire %d: no room for building %d on planet %d", e, kind, planet);
        return;
    }
    if (!free) CHANGE_MONEY_LOGGED(e, 0, -cost);
}

void immediate_repair(int e, int planet, int index)
{
    SurfaceBuilding& b = Buildings[planet][index];
    int kind = b.eTipus;
    // The price is the damaged share of the full cost: 30 damage on 120 hit points at a cost of
    // 400 gives 100. The conversion below drops any fraction, so very slight damage can cost
    // nothing.
    float price_f = static_cast<float>(b.eDamage) * static_cast<float>(unit_type_cost(e, BuildingType[kind].bTypeRow)) /
                    static_cast<float>(BuildingType[kind].bHitPoints);
    int price = static_cast<int>(price_f);
    if (available_money(e, 0) < price) return report_short_money(e, kind);
    CHANGE_MONEY_LOGGED(e, 0, -price);
    // A negative amount takes damage away. `b` is a reference, so each pass of the loop below
    // reads `eDamage` afresh and asks for what is left by then.
    damage_planet_object(planet, index, -b.eDamage, false, 0);
    for (int i = 0; i < 5; ++i) damage_planet_object(planet, index, -b.eDamage, false, 0);
}

void apply(int type, int e, const int32_t* v)
{
    int planet = v[0];
    switch (type) {
    // Handled ahead of the ownership test because a player may view a planet of another empire. -1
    // is accepted too and stored as it is.
    case 38:
        if (planet != -1 && (planet < 1 || planet > HanyBolygo)) return drop(type, e, "no such planet");
        ColonyViewPlanet[e] = planet;
        return;
    default:
        break;
    }
    if (!owns_planet(e, planet)) {
        // Group orders may come from an attacker on a foreign planet: their groups decide.
        bool group_order = (type >= 34 && type <= 37) || (type >= 301 && type <= 305);
        // Even a group order must name an existing planet, since the number is used as an index
        // further on. The other types stop here unless the sender owns the planet.
        if (!group_order || planet < 1 || planet > HanyBolygo || planet >= PLANET_TABLE_SIZE)
            return drop(type, e, "not the sender's planet");
    }
    switch (type) {
    case 31: return build(e, planet, v[1], v[2], v[3]);
    case 32:
    case 33:
    case 306:
    case 307: {
        int index = v[1];
        // Has to pass before the reference below is taken, as it checks both the array and the
        // slot.
        if (!typed_entry(planet, index)) return drop(type, e, "no such building");
        SurfaceBuilding& b = Buildings[planet][index];
        if (type == 32) {
            // Pays back half the cost, rounded down: 75 returns 37. It is done before the removal
            // because the kind is read from the slot that is about to go.
            CHANGE_MONEY_LOGGED(e, 0, unit_type_cost(e, BuildingType[b.eTipus].bTypeRow) / 2);
            remove_planet_object(planet, index);
        } else if (type == 33) {
            // Flips the bit, so a second command undoes the first; 306 does the same with its own
            // bit. The result depends on the state when the command is applied, not when it was
            // sent.
            b.flags ^= BUILDING_REPAIR;
        } else if (type == 306) {
            b.flags ^= 0x20;
        } else {
            immediate_repair(e, planet, index);
        }
        return;
    }
    case 34:
    case 35:
    case 36:
    case 37: {
        int group = v[1];
        // This is the real permission test for group orders, since the planet may belong to
        // someone else.
        if (ground_group_owner(planet, group) != e) return drop(type, e, "not the sender's group");
        if (type == 34) order_group_move(planet, group, v[2], v[3]);
        if (type == 35) add_group_waypoint(planet, group, v[2], v[3]);
        if (type == 36) {
            // A target of 0 or above must be a group that has an owner. A negative target skips
            // this test and is passed on as it is.
            if (v[2] >= 0 && ground_group_owner(planet, v[2]) < 0) return drop(type, e, "no such target group");
            order_group_attack(planet, group, v[2]);
        }
        if (type == 37) stop_group(planet, group);
        return;
    }
    // Starting and cancelling use the same timer: 39 sets it to 399 and 300 sets it to -1. Neither
    // is a group order, so the sender owns the planet by this point.
    case 39: return set_self_destruct_timer(planet, 399);
    case 300: return set_self_destruct_timer(planet, -1);
    case 301:
        if (v[1] != 0 && v[1] != 1) return drop(type, e, "no such detonator");
        return detonate_selected_groups(planet, e, v[1]);
    case 302: return switch_selected_mines(planet, e);
    case 303: return toggle_retreat(planet, e);
    case 304:
    case 305:
        // Both coordinates must be grid cells from 0 to `GRID_SIZE` - 1. The two strike types
        // share this path, and the call below receives `v[3]`, not the command type.
        if (v[1] < 0 || v[1] >= GRID_SIZE || v[2] < 0 || v[2] >= GRID_SIZE || (v[3] != 0 && v[3] != 1))
            return drop(type, e, "strike outside the surface");
        return launch_orbital_strike(planet, v[1], v[2], v[3], e);
    default: return drop(type, e, "unknown colony command");
    }
}

} // namespace

// Takes one command per pass until neither range holds any. The range 31 to 39 is looked at first
// on each pass, so 300 to 399 wait until it is empty. Each pass has to remove what it peeked at,
// or the loop would not end.
void handle_colony_commands()
{
    for (;;) {
        int16_t type = peek_command_type(31, 39);
        if (type <= 0) type = peek_command_type(300, 399);
        if (type <= 0) return;
        int e = 0;
        // Cleared for each command, so fields that a type does not carry are 0 and not left over
        // from the one before.
        int32_t v[4] = {};
        // Without the discard the next peek would find the same type again.
        if (!log_text(type)) {
            // Any other type in the two ranges is taken and ignored.
            discard_commands(type, type, "handle_colony_commands");
            continue;
        }
        bool ok = false;
        switch (extra_fields(type)) {
        case 0: ok = Multi_Get(type, &e, {get_field(v[0])}); break;
        case 1: ok = Multi_Get(type, &e, {get_field(v[0]), get_field(v[1])}); break;
        case 2: ok = Multi_Get(type, &e, {get_field(v[0]), get_field(v[1]), get_field(v[2])}); break;
        default: ok = Multi_Get(type, &e, {get_field(v[0]), get_field(v[1]), get_field(v[2]), get_field(v[3])}); break;
        }
        if (!ok) continue;
        game_log("%s   %d", log_text(type), e);
        // Checked before `apply`, which uses the empire number as an index, for example into
        // `ColonyViewPlanet`.
        if (e < 1 || e > MAX_EMPIRES) {
            drop(type, e, "no such empire");
            continue;
        }
        apply(type, e, v);
    }
}
