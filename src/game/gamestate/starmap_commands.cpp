// Lockstep handler of the star map and network-game commands. Every command is untrusted:
// the sender must own what it names and every number must fit its table, on every machine
// alike; anything else is taken from the tick and dropped with a log line.
#include "gamestate/galaxy.h"

#include "empire/mi.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/save.h"
#include "gamestate/units.h"
#include "gamestate/design_stats.h"
#include "info/tutorial.h"
#include "net/multipl.h"
#include "base/file.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "gamestate/notices.h"
#include "base/routines.h"
#include "base/vocab.h"
#include "gamestate/selection.h"
#include "story/story.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

// Applies the commands that have arrived to the galaxy's shared tables of planets, fleets, ships
// and ground units. run_star_map_commands is the entry: it clears the synch report, has the
// command table call the handlers, closes the report and then repairs the local selection. A
// handler reads its fields with Multi_Get, which also names the sender, checks ranges and then
// writes; a refused command is logged through drop. Game state has to change alike on every
// machine, so screen state such as panels, messages and pending flags is kept apart, mostly behind
// a test against EN, the local empire.
int32_t pending_split_count = 0;
// Set back to 0 by colonise_or_terraform when the local empire's order has been carried out;
// orders of other empires leave it alone.
uint8_t colonise_order_pending = 0;
uint8_t satellite_order_pending = 0;

namespace {

// The same area, 0, is what fill_synch_record reads, so all that is paid or earned here under it
// shows up in the synch comparison.
constexpr int MONEY_BALANCE = 0;
constexpr int PRODUCTION_AREA = 1;
// Levels run from 0 to 7 inclusive; the single steps and the direct setting in planet_setting keep
// to the same limits.
constexpr int MAX_TAX = 7;
constexpr int MAX_PRIORITY = 3;
constexpr int AUTO_BUILD_LISTS = 10;
constexpr int MAX_QUANTITY = 100;
// The size counts the terminating zero, so a text holds at most 255 characters.
constexpr int MAX_TEXT = 256;

// Returns false so that a checking helper can log and fail in one statement; the void handlers
// wrap the call as return void(drop(...)) for the same effect.
bool drop(int type, int e, const char* why)
{
    game_log("Command %d from %d dropped: %s", type, e, why);
    return false;
}

bool empire_ok(int e) { return e >= 1 && e <= MAX_EMPIRES; }
bool planet_ok(int p) { return p >= 1 && p <= HanyBolygo; }
// Index 0 is accepted as well; a number outside the table gives an empty name instead of a read
// past PlayerNames.
const char* name_of(int e) { return (e >= 0 && e <= MAX_EMPIRES) ? PlayerNames[e] : ""; }

// A text field: cut at its terminating zero, which must lie inside the field.
bool get_text_field(int type, int* e, std::string& text)
{
    char buffer[MAX_TEXT];
    int length = 0;
    if (!Multi_Get(type, e, {get_bytes(buffer, MAX_TEXT, &length)})) return false;
    // The search covers just the bytes received, since the rest of the buffer is uninitialised.
    // Five bytes "abcd" plus zero pass; five letters without a zero are dropped, as assign would
    // otherwise read on past them. Whatever follows the first zero is ignored.
    const void* zero = std::memchr(buffer, 0, static_cast<size_t>(length));
    if (!zero) return drop(type, *e, "text without its terminating zero");
    text.assign(buffer);
    return true;
}

bool is_space_base(int e, int design)
{
    // Design 0 means an empty slot and is answered with false without a lookup, so callers may
    // pass a slot's content as it is.
    const TervTipus* d = design >= 1 ? design_record(e, design) : nullptr;
    return d && d->tUrbazis;
}

// A design the empire may put on a production line (0 = none).
bool design_fits_line(int e, int design, int line)
{
    if (design == 0) return true;
    const TervTipus* d = design_in_table(e, design) ? design_record(e, design) : nullptr;
    return d && d->tTipus == (line == 0 ? 1 : 2);
}

int room_in(int place)
{
    // A place above 0 is a fleet number. Other places have no limit here, and 1 << 30 stands for
    // unlimited while leaving room below the int maximum.
    if (place <= 0) return 1 << 30;
    // A fleet can be over capacity for a while, as when ships have just left it: capacity 10 with
    // 12 units gives 0 and not -2, so callers can use the result as a count.
    int room = Flottak[place].fGroundCapacity - Flottak[place].fGroundUnits;
    return room > 0 ? room : 0;
}

// A production block from a command: every slot a design of the sender for its line, every
// count and identity in range.
bool production_block_ok(int e, const BolygoGyartasTipus& g)
{
    for (int line = 0; line < 2; ++line) {
        // One bit per identity already met on this line. Four slots and four legal values without
        // a repeat force a permutation: 2, 1, 4, 3 passes and ends with seen at 30, while 2, 1, 2,
        // 3 fails at the third slot. production_change finds a slot by its identity, so a repeat
        // would make that search ambiguous.
        int seen = 0;
        for (int slot = 0; slot < 4; ++slot) {
            if (!design_fits_line(e, g.terv[line][slot], line) || g.terv[line][slot] < 0) return false;
            if (g.mennyiseg[line][slot] > MAX_QUANTITY) return false;
            int id = g.azonosito[line][slot];
            if (id < 1 || id > 4 || (seen & (1 << id))) return false;
            seen |= 1 << id;
        }
        if (g.ido[line] < 0) return false;
    }
    // Planet 0 passes, since it stands for no redirection, as in set_redirect_planet.
    return g.redirect_planet <= HanyBolygo;
}

bool visible_to_local(const FleetRecord& f)
{
    // The hidden flag cancels only the ordinary visibility of the first term. A fleet marked
    // fMindigLathato, one shown by radar or the story's switch is visible in spite of it.
    return (f.fLathato[EN] && !(f.flags & fHidden)) || (f.display_flags & fMindigLathato) ||
           radar_shows_fleet_to(f, EN) || StoryAllFleetsVisible;
}

} // namespace

// Moves the local selection off a fleet that has vanished or gone out of sight. It runs after the
// commands of the tick and touches nothing but this machine's view, so its result may differ
// between machines.
void check_local_selection()
{
    if (StarmapMode != 2 || !empire_ok(EN)) return;
    // Worked out first because the two tests below read the fleet's record, which means something
    // only while the entry is in use.
    bool gone = !fleet_in_use(AktFleet);
    // A wormhole stays selected whether or not it can be seen at the moment.
    if (!gone && (Flottak[AktFleet].display_flags & fWormhole)) return;
    if (!gone && (visible_to_local(Flottak[AktFleet]) || cheat_mode)) return;
    int pick = 0;
    // Three passes in falling order of preference: an own fleet that is not hidden, then any own
    // fleet, then any visible one. The !pick in the loop condition ends a pass at its first hit
    // and skips the later passes.
    for (int f = 1; f <= FleetCount && !pick; ++f)
        if (owns_fleet(EN, f) && !(Flottak[f].flags & fHidden)) pick = f;
    for (int f = 1; f <= FleetCount && !pick; ++f)
        if (owns_fleet(EN, f)) pick = f;
    for (int f = 1; f <= FleetCount && !pick; ++f)
        if (fleet_in_use(f) && visible_to_local(Flottak[f])) pick = f;
    if (pick)
        AktFleet = pick;
    else
        StarmapMode = 1;
    // Called both after a new pick and after the fall back to mode 1; the early returns above skip
    // it, as nothing has moved then.
    if (star_map_hooks.selection_moved) star_map_hooks.selection_moved();
}

// The handlers below run from the command table, which has checked the sender's right to
// what the command names (commands.cpp); each checks the rest.

void join_target()
{
    int e = 0;
    int32_t slot = 0, tick = 0;
    if (Multi_Get(CMD_JOIN_TARGET, &e, {get_field(slot), get_field(tick)})) set_join_target(slot, tick);
}

// The single-player actions: what the star map once changed at once now happens at a tick.

void alert_captain()
{
    int e = 0;
    int32_t fleet = 0;
    if (!Multi_Get(CMD_ALERT_CAPTAIN, &e, {get_field(fleet)})) return;
    if (!fleet_in_use(fleet)) return void(drop(CMD_ALERT_CAPTAIN, e, "no such fleet"));
    game_log("Command arrived: Alert captain  ki: %d fl: %d", e, fleet);
    // A uniform pick among the owned planets, drawn here so every run of the tick draws alike.
    int target = 0;
    reset_weighted_pick();
    // A later winner replaces an earlier one, so the loop has to run through all planets; leaving
    // it at the first hit would favour low numbers. The rolls also draw random numbers, and their
    // count must be the same on every machine.
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj != 0 && weighted_pick_roll(0, 1)) target = p;
    // The planet's number travels in the x coordinate, as it does for planet targets in
    // move_fleet_command. With no owned planet in the galaxy target stays 0 and the fleet gets no
    // order.
    if (target) order_fleet_move(fleet, MOVE_GO, TARGET_PLANET, static_cast<float>(target), 0);
}

void deploy_wormhole()
{
    int e = 0;
    int32_t fleet = 0;
    if (!Multi_Get(CMD_DEPLOY_WORMHOLE, &e, {get_field(fleet)})) return;
    if (!fleet_in_use(fleet)) return void(drop(CMD_DEPLOY_WORMHOLE, e, "no such fleet"));
    constexpr int WORMHOLE_SHIP_DESIGN = 28;
    for (int i = 1; i <= ShipCount; ++i) {
        if (ShipList[i].fleet != fleet || ShipList[i].design != WORMHOLE_SHIP_DESIGN) continue;
        game_log("Command arrived: Deploy wormhole  ki: %d fl: %d", e, fleet);
        // Raised while the ship is still in the list; the entry goes only afterwards.
        raise_story_special_event(17, fleet, 0, 0, 0, 0, 0, 0);
        remove_ship_entry(i);
        // One command uses up one ship, even if the fleet carries several. Leaving at once also
        // keeps the loop from running on over a list that has just changed.
        return;
    }
    drop(CMD_DEPLOY_WORMHOLE, e, "the fleet carries no wormhole ship");
}

void clear_buildings()
{
    int e = 0;
    int32_t planet = 0;
    if (!Multi_Get(CMD_CLEAR_BUILDINGS, &e, {get_field(planet)})) return;
    if (!planet_ok(planet) || Bolygok[planet].pTulaj == 0) return void(drop(CMD_CLEAR_BUILDINGS, e, "no owned planet"));
    game_log("Command arrived: Clear buildings  ki: %d pl: %d", e, planet);
    // Both counters go to 0 together; the building entries themselves are not touched here.
    BuildingCount[planet] = 0;
    BuildingUsed[planet] = 0;
}

void grow_population()
{
    int e = 0;
    int32_t planet = 0;
    if (!Multi_Get(CMD_GROW_POPULATION, &e, {get_field(planet)})) return;
    if (!planet_ok(planet) || Bolygok[planet].pTulaj == 0) return void(drop(CMD_GROW_POPULATION, e, "no owned planet"));
    // The limit is 2147473647: at exactly that value the addition still reaches 2147483647, and
    // one more would overflow a signed 32-bit number.
    if (Bolygok[planet].pLakossag > INT32_MAX - 10000)
        return void(drop(CMD_GROW_POPULATION, e, "population too large"));
    game_log("Command arrived: Grow population  ki: %d pl: %d", e, planet);
    Bolygok[planet].pLakossag += 10000;
}

void move_planet()
{
    int e = 0;
    int32_t planet = 0, dx = 0, dy = 0;
    if (!Multi_Get(CMD_MOVE_PLANET, &e, {get_field(planet), get_field(dx), get_field(dy)})) return;
    if (!planet_ok(planet)) return void(drop(CMD_MOVE_PLANET, e, "no such planet"));
    // The limit holds per axis, so a step of 5 and 5 passes and a step of 6 and 0 does not.
    if (dx < -5 || dx > 5 || dy < -5 || dy > 5) return void(drop(CMD_MOVE_PLANET, e, "step larger than 5"));
    game_log("Command arrived: Move planet  ki: %d pl: %d dx: %d dy: %d", e, planet, dx, dy);
    Bolygok[planet].px += static_cast<float>(dx);
    Bolygok[planet].py += static_cast<float>(dy);
}

void use_novabomb()
{
    int e = 0;
    int32_t planet = 0;
    if (!Multi_Get(CMD_USE_NOVABOMB, &e, {get_field(planet)})) return;
    if (!planet_ok(planet)) return void(drop(CMD_USE_NOVABOMB, e, "no such planet"));
    game_log("Command arrived: Use novabomb  ki: %d pl: %d", e, planet);
    // The handler changes no planet itself; what the bomb does is left to story event 18, which
    // gets the planet as its first parameter.
    raise_story_special_event(18, planet, 0, 0, 0, 0, 0, 0);
}

// The local empire's split order is carried out (or dropped). The screen sets the count back
// to 0 on entering, so a split still under way then finds it at 0: it stays there, or every
// later split would wait for one that never comes.
namespace {
void split_done(int e)
{
    if (e == EN && pending_split_count > 0) --pending_split_count;
}
} // namespace

// Creates a second fleet of the sender at the position of the first and with the same fAzonosito.
// No ships change fleets here. Each way out after the log line passes through split_done, or the
// local count of pending splits would stay too high.
void split_fleet()
{
    int e = 0;
    int32_t fleet = 0;
    if (!Multi_Get(CMD_SPLIT_FLEET, &e, {get_field(fleet)})) return;
    game_log("Command arrived: Split start  ki: %d fl: %d", e, fleet);
    // Checked before anything is created, so one empire cannot fill the table that all empires
    // share.
    if (fleets_of_empire(e) >= FLEET_QUOTA) {
        drop(CMD_SPLIT_FLEET, e, "the empire holds its share of the fleet table");
        split_done(e);
        return;
    }
    int16_t story_id = Flottak[fleet].fAzonosito;
    float x = Flottak[fleet].fX, y = Flottak[fleet].fY;
    int added = create_fleet(fleet_word.c_str(), e, story_id, x, y, 0);
    if (added == 0) { // the fleet table is full: logged, nothing split
        split_done(e);
        return;
    }
    // The old fleet is halted so that it does not fly away from the point where the new one was
    // just placed.
    order_fleet_move(fleet, MOVE_STAND, TARGET_POINT, 0, 0);
    game_log("Splitnel uj flotta letrehozasa  fl2: %d", added);
    split_done(e);
    // Below this line only the local player's screen changes. Anything that belongs to the game
    // state has to stay above it, or the machines would drift apart.
    if (e != EN) return;
    StarMapPanels& panels = star_map_panels;
    panels.transfer_panel_open = true;
    panels.transfer_fleets[0] = added;
    // Slot 0 of the panel holds the new fleet and slot 1 the old one; the new one also becomes the
    // selection.
    panels.transfer_fleets[1] = fleet;
    panels.transfer_rebuild = true;
    panels.transfer_dirty = true; // the new view counts its parties' units
    panels.fleet_name_entry_active = false;
    AktFleet = added;
}

void move_fleet_command()
{
    int e = 0;
    int32_t fleet = 0, move = 0, kind = 0;
    float x = 0, y = 0;
    if (!Multi_Get(CMD_MOVE_FLEET, &e,
                   {get_field(fleet), get_field(move), get_field(kind), get_field(x), get_field(y)}))
        return;
    // A list of accepted values and not a range, so that another move type does not become
    // sendable just by being defined.
    bool move_ok = move == MOVE_STAND || move == MOVE_GO || move == MOVE_ATTACK || move == MOVE_ADD_WAYPOINT ||
                   move == MOVE_ADD_WAYPOINT_LOOP;
    if (!move_ok || kind < TARGET_POINT || kind > TARGET_FLEET)
        return void(drop(CMD_MOVE_FLEET, e, "bad move type or target kind"));
    // This has to come before the casts to int below: converting a NaN or a float beyond the int
    // range is undefined. The bound of 100000 also covers the case where x is a planet or fleet
    // number.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 100000 || std::fabs(y) > 100000)
        return void(drop(CMD_MOVE_FLEET, e, "target outside the map"));
    // For a planet or fleet target x carries its number, and the cast cuts off any fraction, so
    // 12.7 names planet 12. A stand order skips the test, as split_fleet sends one with 0 and 0.
    if (move != MOVE_STAND && kind == TARGET_PLANET && !planet_ok(static_cast<int>(x)))
        return void(drop(CMD_MOVE_FLEET, e, "no such planet"));
    if (move != MOVE_STAND && kind == TARGET_FLEET && !fleet_in_use(static_cast<int>(x)))
        return void(drop(CMD_MOVE_FLEET, e, "no such fleet"));
    // Only the two moves that add a waypoint count against the quota; an empire at its limit can
    // still give plain orders.
    if ((move == MOVE_ADD_WAYPOINT || move == MOVE_ADD_WAYPOINT_LOOP) && waypoints_of_empire(e) >= WAYPOINT_QUOTA)
        return void(drop(CMD_MOVE_FLEET, e, "the empire holds its share of the waypoint table"));
    game_log("Command arrived: Flotta mozgatas %d, %d, %d, %.02f, %.02f", e, fleet, move, x, y);
    order_fleet_move(fleet, move, kind, x, y);

    if ((tutorial_script_running || tutorial_guided_running) && e == EN && move != MOVE_STAND) {
        float tx = x, ty = y;
        // Turns the number in x into real coordinates. The index is read from x and not from tx,
        // which is already overwritten when ty is set.
        if (kind == TARGET_PLANET) tx = Bolygok[static_cast<int>(x)].px, ty = Bolygok[static_cast<int>(x)].py;
        if (kind == TARGET_FLEET) tx = Flottak[static_cast<int>(x)].fX, ty = Flottak[static_cast<int>(x)].fY;
        float hx = 1.0f, hy = 1.0f;
        // There is no early exit, so the last planet owned in table order serves as home; without
        // any, the point 1, 1 stays.
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == EN) hx = Bolygok[p].px, hy = Bolygok[p].py;
        // Straight-line distance with the fraction cut off: a target 300 to the side and 400 down
        // gives 500. The tutorial event is raised only if that is above the empire's factor, not
        // equal to it.
        int distance = static_cast<int>(std::sqrt((tx - hx) * (tx - hx) + (ty - hy) * (ty - hy)));
        if (distance > EmpireTechFactors[EN].f[1]) signal_tutorial_event(21);
    }
}

void colonise_or_terraform()
{
    int e = 0;
    int32_t planet = 0, kind = 0;
    if (!Multi_Get(CMD_COLONISE_OR_TERRAFORM, &e, {get_field(planet), get_field(kind)})) return;
    if (!empire_ok(e) || !planet_ok(planet) || (kind != 1 && kind != 2))
        return void(drop(CMD_COLONISE_OR_TERRAFORM, e, "bad planet or kind"));
    game_log("Command arrived: Kolonizalas v terraformalas  ki: %d pl: %d mit: %d", e, planet, kind);
    // The sender names no fleet. It is looked up here from the planet's position, cut to whole
    // numbers, so all machines choose from the fleets as they stand at this tick.
    int x = static_cast<int>(Bolygok[planet].px), y = static_cast<int>(Bolygok[planet].py);
    if (kind == 1)
        colonise_planet(nearest_fleet(x, y, e), planet);
    else
        terraform_planet(nearest_fleet_alt(x, y, e), planet);
    if (e == EN) colonise_order_pending = 0;
}

void remove_space_base()
{
    int e = 0;
    int32_t planet = 0, index = 0;
    if (!Multi_Get(CMD_REMOVE_SPACE_BASE, &e, {get_field(planet), get_field(index)})) return;
    game_log("Command arrived: Remove space base  ki: %d pl: %d hanyadikat: %d", e, planet, index);
    BolygoTipus& p = Bolygok[planet];
    // The count is cut to the size of the table, so the shift below stays within it whatever
    // pSpBaseHany holds.
    int bases = p.pSpBaseHany > MAX_SPACE_BASES ? MAX_SPACE_BASES : p.pSpBaseHany;
    if (index < 1 || index > bases) return void(drop(CMD_REMOVE_SPACE_BASE, e, "no such space base"));
    // Paid before the shift, which overwrites this entry with its neighbour.
    CHANGE_MONEY_LOGGED(e, MONEY_BALANCE, design_refund_value(e, p.pSpBase[index]));
    // Closes the gap, with slots counted from 1. Removing number 2 of 4 moves 3 to 2 and 4 to 3;
    // then slot 4 is cleared and the count becomes 3.
    for (int i = index; i < bases; ++i) p.pSpBase[i] = p.pSpBase[i + 1];
    p.pSpBase[bases] = 0;
    p.pSpBaseHany = bases - 1;
}

void place_satellite()
{
    int e = 0;
    int32_t planet = 0, kind = 0;
    if (!Multi_Get(CMD_PLACE_SATELLITE, &e, {get_field(planet), get_field(kind)})) return;
    if (!empire_ok(e) || !planet_ok(planet) || (kind != 1 && kind != 2))
        return void(drop(CMD_PLACE_SATELLITE, e, "bad planet or kind"));
    game_log("Command arrived: Muhold telepites  ki: %d pl: %d mit: %d", e, planet, kind);
    // Affordability is judged at the tick and not when the button was pressed, since other orders
    // may have spent the money in between. A satellite already there for this empire is replaced
    // by the new kind.
    if (available_money(e, MONEY_BALANCE) >= SATELLITE_PRICE) {
        CHANGE_MONEY_LOGGED(e, MONEY_BALANCE, -SATELLITE_PRICE);
        Bolygok[planet].pMuholdak[e] = static_cast<uint8_t>(kind);
    } else if (e == EN) {
        set_scroll_message(get_text(2, 4, 8).c_str());
    }
    // Cleared whether the satellite was paid for or was too expensive, so the local player can
    // order again.
    if (e == EN) satellite_order_pending = 0;
}

// Settings 1 to 4 move tax or priority by one step, 5 to 7 copy one field to the sender's other
// planets, and 8 to 10 set a field directly. Only the last group uses value. A step at the end of
// its range does nothing and is not treated as an error.
void planet_setting()
{
    int e = 0;
    int32_t planet = 0, setting = 0, value = 0;
    if (!Multi_Get(CMD_PLANET_SETTING, &e, {get_field(planet), get_field(setting), get_field(value)})) return;
    BolygoTipus& p = Bolygok[planet];
    // The field comes as a pointer to member, so one loop serves all three settings. Planets whose
    // pFelderites entry for the sender is negative are left out.
    auto copy_to_all = [&](auto field) {
        for (int q = 1; q <= HanyBolygo; ++q)
            if (Bolygok[q].pTulaj == e && Bolygok[q].pFelderites[e] >= 0) Bolygok[q].*field = p.*field;
    };
    switch (setting) {
    case 1:
        if (p.pAdo > 0) --p.pAdo;
        break;
    case 2:
        if (p.pAdo < MAX_TAX) ++p.pAdo;
        break;
    case 3:
        if (p.pPrioritas > 0) --p.pPrioritas;
        break;
    case 4:
        if (p.pPrioritas < MAX_PRIORITY) ++p.pPrioritas;
        break;
    case 5: copy_to_all(&BolygoTipus::pAdo); break;
    case 6: copy_to_all(&BolygoTipus::pAutoBuild); break;
    case 7: copy_to_all(&BolygoTipus::pPrioritas); break;
    case 8:
        // The range is tested on the full 32-bit value, before the cast to one byte: 256 would
        // otherwise arrive as 0 and pass for a legal level.
        if (value < 0 || value > MAX_TAX) return void(drop(CMD_PLANET_SETTING, e, "tax level out of range"));
        p.pAdo = static_cast<uint8_t>(value);
        break;
    case 9:
        if (value < 0 || value > AUTO_BUILD_LISTS) return void(drop(CMD_PLANET_SETTING, e, "no such auto-build list"));
        p.pAutoBuild = static_cast<uint8_t>(value);
        break;
    case 10:
        if (value < 0 || value > MAX_PRIORITY) return void(drop(CMD_PLANET_SETTING, e, "priority out of range"));
        p.pPrioritas = static_cast<uint8_t>(value);
        break;
    default: drop(CMD_PLANET_SETTING, e, "no such setting");
    }
}

void production_block()
{
    int e = 0;
    int32_t planet = 0;
    BolygoGyartasTipus block{};
    if (!Multi_Get(CMD_PRODUCTION_BLOCK, &e, {get_field(planet), get_field(block)})) return;
    game_log("Command arrived: Gyartas info erkezett  ki: %d pl: %d", e, planet);
    if (!production_block_ok(e, block)) return void(drop(CMD_PRODUCTION_BLOCK, e, "bad production block"));
    // The block changes what the production screen changes: queues, counts and flags. Build
    // progress is this machine's own state: the unit under way keeps its time left and
    // finished count, a new first design starts from its full build time.
    BolygoGyartasTipus& g = Bolygok[planet].gyartas;
    for (int line = 0; line < 2; ++line) {
        // Same design at the head of the line means the same unit is still being built, so the
        // sender's figures for time and finished count are replaced by this machine's own.
        if (block.terv[line][0] == g.terv[line][0] && g.terv[line][0] > 0) {
            block.ido[line] = g.ido[line];
            block.kesz[line] = g.kesz[line];
            // The finished count has to stay below the ordered count. With 3 finished and the
            // order cut to 2, it becomes 1, leaving one unit to build. The test for a count above
            // 0 avoids 0 - 1, which would wrap to 255 in a byte.
            if (block.mennyiseg[line][0] > 0 && block.kesz[line] >= block.mennyiseg[line][0])
                block.kesz[line] = static_cast<uint8_t>(block.mennyiseg[line][0] - 1);
        } else {
            // Also taken when the line has no design at its head.
            block.ido[line] = production_build_time(e, block.terv[line][0]);
            block.kesz[line] = 0;
        }
    }
    // Comes last, because the loop still reads the old block's time and finished count from g.
    g = block;
}

void delete_empty_fleet()
{
    int e = 0;
    int32_t fleet = 0;
    if (!Multi_Get(CMD_DELETE_EMPTY_FLEET, &e, {get_field(fleet)})) return;
    game_log("Command arrived: Ures flotta torlese  ki: %d fl: %d", e, fleet);
    // Tested now, since the fleet may have received ships after the command was sent; in that case
    // it is left alone.
    if (Flottak[fleet].fShips <= 0) remove_fleet_units(fleet);
}

// Moves up to count pieces of one design between two places of the sender. Ship entries go first,
// what is left of the count is taken from the unit table, and last come ground units that the
// source fleet can no longer hold.
void move_ships()
{
    int e = 0;
    int32_t from = 0, to = 0, design = 0, entry = 0, count = 0;
    if (!Multi_Get(CMD_MOVE_SHIPS, &e,
                   {get_field(from), get_field(to), get_field(design), get_field(entry), get_field(count)}))
        return;
    if (!owns_place(e, from) || !owns_place(e, to)) {
        game_log(
            "BUG !!!!!!! Command arrived: Hajok pakolasa  ki: %d honnet: %d hova: %d mit: %d melyiket: %d mennyit: %d",
            e, from, to, design, entry, count);
        game_log("BUG !!!!!!!  honnet tulaj: %d hova tulaj: %d", place_owner(from), place_owner(to));
        return;
    }
    // Entry 0 means any ship of the design, while a positive number picks one entry of ShipList.
    // Moving to the same place is refused.
    if (from == to || !design_in_table(e, design) || entry < 0 || entry > ShipCount || count < 1)
        return void(drop(CMD_MOVE_SHIPS, e, "bad design, ship entry or count"));
    game_log("Command arrived: Hajok pakolasa  ki: %d honnet: %d hova: %d mit: %d melyiket: %d mennyit: %d", e, from,
             to, design, entry, count);
    int n = count;
    // ShipList entries move only from fleet to fleet. If either end is another kind of place, the
    // whole count goes on to the unit table below. With a count of 3 and five fitting ships, the
    // first three in list order go and n ends at 0.
    if (from > 0 && to > 0)
        for (int i = 1; i <= ShipCount && n >= 1; ++i)
            if (ShipList[i].fleet == from && ShipList[i].design == design && (entry == 0 || entry == i)) {
                move_ship_entry(i, to);
                --n;
            }
    // Ground units are cut to the free room of the target fleet: asking for 5 with capacity 10 and
    // 8 aboard moves 2.
    if (design_record(e, design)->tTipus == 2 && to > 0 && n > room_in(to)) n = room_in(to);
    for (int i = 1; i <= TankokCount; ++i) {
        if (Tankok[i].place != from || Tankok[i].kTerv != design) continue;
        // No more than the entry holds can leave. The break after it stops at the first matching
        // entry, even when that one is too small for the count.
        if (n > Tankok[i].count) n = Tankok[i].count;
        if (n > 0) TankAtpakol(from, to, design, n);
        break;
    }
    if (from <= 0) return;
    // Ships that left may have taken ground capacity along. If the source now holds 10 units with
    // room for 6, the loop sends 4 after the ships. A place that is not a fleet has no such limit
    // and has already returned.
    int overflow = Flottak[from].fGroundUnits - Flottak[from].fGroundCapacity;
    for (int i = 1; i <= TankokCount && overflow >= 1; ++i) {
        // A reference into the live table, so k is settled before TankAtpakol changes the entry,
        // and the loop uses k afterwards instead of reading u.count again.
        const UnitEntry& u = Tankok[i];
        if (u.kTerv == ENTRY_FREE || u.place != from) continue;
        const TervTipus* d = design_record(e, u.kTerv);
        if (!d || u.kTerv < 1 || d->tTipus != 2) continue;
        int k = overflow < u.count ? overflow : u.count;
        if (to > 0 && k > room_in(to)) k = room_in(to);
        // Nothing can be moved any more, for instance because the target fleet is full; the rest
        // of the overflow stays where it is.
        if (k < 1) break;
        TankAtpakol(from, to, u.kTerv, k);
        overflow -= k;
    }
}

// Changes one slot of a production line. Mode 1 lowers the count by q, 2 raises it, 3 flips the
// repeat flag, 4 puts design q into the slot or clears it with 0, and 5 flips the orbit flag.
void production_change()
{
    int e = 0;
    int32_t mode = 0, planet = 0, line = 0, position = 0, id = 0, q = 0;
    if (!Multi_Get(
            CMD_PRODUCTION_CHANGE, &e,
            {get_field(mode), get_field(planet), get_field(line), get_field(position), get_field(id), get_field(q)}))
        return;
    if (mode < 1 || mode > 5 || line < 0 || line > 1 || id < 1 || id > 4)
        return void(drop(CMD_PRODUCTION_CHANGE, e, "bad mode, line or slot"));
    if ((mode == 1 || mode == 2) && (q < 0 || q > MAX_QUANTITY))
        return void(drop(CMD_PRODUCTION_CHANGE, e, "bad count"));
    if (mode == 4 && !design_fits_line(e, q, line))
        return void(drop(CMD_PRODUCTION_CHANGE, e, "not a design for this line"));
    BolygoTipus& p = Bolygok[planet];
    if (mode == 4 && is_space_base(e, q) && p.pSpBaseHany >= MAX_SPACE_BASES)
        return void(drop(CMD_PRODUCTION_CHANGE, e, "every space base slot is taken"));
    game_log(
        "Command arrived: Gyartas modositas erkezett  ki: %d mod: %d bolygo: %d sor: %d oszlop: %d oszloprendezo: %d "
        "param: %d",
        e, mode, planet, line, position, id, q);
    BolygoGyartasTipus& g = p.gyartas;
    // The slot is found by its identity, because its position may have changed since the command
    // was sent; the position sent along is only logged. If no slot has the identity, c stays -1
    // and the block is not changed.
    int c = -1;
    for (int i = 0; i < 4; ++i)
        if (g.azonosito[line][i] == id) c = i;
    // The model on show is marked for release only if this machine is looking at the planet; the
    // matching reload is requested at the end, after the slots have changed.
    if (mode == 4 && planet == current_planet) {
        if (line == 0 && line_model_present_0) line_model_release_0 = 1;
        if (line == 1 && line_model_present_1) line_model_release_1 = 1;
    }
    if (c >= 0) {
        switch (mode) {
        case 1:
            // The count stops at 1: lowering 3 by 10 leaves 1. Taking a design out of the line is
            // the work of mode 4 with q at 0.
            for (int i = 0; i < q; ++i)
                if (g.mennyiseg[line][c] > 1) --g.mennyiseg[line][c];
            // Keeps the finished count below the new order: 4 finished with the count lowered to 2
            // becomes 1.
            if (g.mennyiseg[line][0] > 0 && g.kesz[line] >= g.mennyiseg[line][0])
                g.kesz[line] = g.mennyiseg[line][0] - 1;
            break;
        case 2:
            for (int i = 0; i < q; ++i)
                if (g.mennyiseg[line][c] < MAX_QUANTITY) ++g.mennyiseg[line][c];
            break;
        case 3:
            // A space base cannot be set to repeat; MAX_SPACE_BASES limits how many a planet
            // holds.
            if (!is_space_base(e, g.terv[line][c])) g.ismetles[line][c] ^= 1;
            break;
        case 4: {
            if (c == 0 && g.terv[line][0] > 0) {
                const TervTipus* d = design_record(e, g.terv[line][0]);
                if (d && d->tGyartasIdo > 0) {
                    // Share of the build time already used, times the price. With a build time of
                    // 10, 4 left and a price of 500, it is (1 - 0.4) * 500 = 300, which is paid
                    // back. Only the first slot is under construction, so the other slots give
                    // nothing back.
                    float spent = (1.0f - static_cast<float>(g.ido[line]) / static_cast<float>(d->tGyartasIdo)) *
                                  static_cast<float>(d->tAr);
                    // Never more than the price, never a charge (a design whose build time
                    // changed since the unit was started).
                    spent = std::clamp(spent, 0.0f, static_cast<float>(d->tAr));
                    CHANGE_MONEY_LOGGED(e, PRODUCTION_AREA, spent);
                }
            }
            // An occupied slot with q at 0 is the removal and goes to the else branch, which
            // closes the gap. All other cases write the design into the slot.
            if (g.terv[line][c] == 0 || q != 0) {
                while (c > 0 && g.terv[line][c - 1] == 0) --c;
                g.terv[line][c] = static_cast<int16_t>(q);
                g.mennyiseg[line][c] = 1;
                g.ismetles[line][c] = 0;
                g.orbitba[line][c] = 0;
            } else {
                shift_production_slots(g, line, c);
            }
            // Tests c after the slide, so a design that ended up at the head starts with its full
            // build time. After a removal the head is the design that moved up.
            if (c == 0) {
                g.ido[line] = production_build_time(e, g.terv[line][0]);
                g.kesz[line] = 0;
            }
            break;
        }
        case 5: g.orbitba[line][c] ^= 1; break;
        }
    }
    // Read after the change, so it reloads the model of whatever now stands first, with progress
    // from 0; an emptied line asks for no model.
    if (mode == 4 && planet == current_planet && production_panel_open && g.terv[line][0] > 0) {
        if (line == 0)
            line_model_load_0 = 1, line_progress_0 = 0;
        else
            line_model_load_1 = 1, line_progress_1 = 0;
    }
}

void chat_line()
{
    int e = 0;
    std::string text;
    if (!get_text_field(CMD_CHAT_LINE, &e, text)) return;
    if (!empire_ok(e)) return void(drop(CMD_CHAT_LINE, e, "no such empire"));
    push_status_line((std::string(name_of(e)) + ": " + text).c_str(), 3);
}

void debug_notice()
{
    int e = 0;
    std::string text;
    if (!get_text_field(CMD_DEBUG_NOTICE, &e, text)) return;
    if (!empire_ok(e)) return void(drop(CMD_DEBUG_NOTICE, e, "no such empire"));
    push_status_line((std::string(name_of(e)) + " " + text).c_str(), 7);
    game_log("Debug mode enabled/disabled  ki: %d", e);
}

void set_redirect_planet()
{
    int e = 0;
    int32_t planet = 0, redirect = 0;
    if (!Multi_Get(CMD_SET_REDIRECT_PLANET, &e, {get_field(planet), get_field(redirect)})) return;
    // Planet 0 passes and switches the redirection off. The check runs before the value is cut to
    // one byte.
    if (redirect != 0 && !planet_ok(redirect)) return void(drop(CMD_SET_REDIRECT_PLANET, e, "no such planet"));
    Bolygok[planet].gyartas.redirect_planet = static_cast<uint8_t>(redirect);
}

void synch_record()
{
    int e = 0;
    SynchRecord record{};
    if (!Multi_Get(CMD_SYNCH_RECORD, &e, {get_field(record)})) return;
    if (e < 1 || e > MAX_PLAYER_EMPIRES) return void(drop(CMD_SYNCH_RECORD, e, "no such player"));
    // A NaN in a position sum would pass the comparison later, because every ordered test against
    // NaN is false; it has to be turned away here.
    for (size_t i = 0; i < std::size(record.money); ++i)
        if (!std::isfinite(record.position_sums[i]) || !std::isfinite(record.money[i]))
            return void(drop(CMD_SYNCH_RECORD, e, "a sum that is not a number"));
    compare_synch_record(e, record);
}

void synch_request()
{
    int e = 0;
    if (!Multi_Get(CMD_SYNCH_REQUEST, &e)) return;
    // Stored before the answer goes out: compare_synch_record sets each arriving record against
    // this snapshot, not against the state at the time of arrival.
    fill_synch_record(local_synch_record);
    // Every machine answers with its own record and compares every record with its own, so
    // each one, the host too, sees which machine went its own way.
    Multi_Send(CMD_SYNCH_RECORD, EN, {cmd_field(local_synch_record)});
}

void set_multi_speed()
{
    int e = 0;
    int32_t speed = 0;
    if (!Multi_Get(CMD_SET_MULTI_SPEED, &e, {get_field(speed)})) return;
    if (speed < 1 || speed > 100) return void(drop(CMD_SET_MULTI_SPEED, e, "speed out of range"));
    MultiSpeed = speed;
}

void player_left()
{
    int e = 0;
    int32_t p = 0;
    if (!Multi_Get(CMD_PLAYER_LEFT, &e, {get_field(p)})) return;
    // A player leaves once: a second notice must not count the machines down again.
    if (p < 1 || p > MAX_PLAYER_EMPIRES || PlayerKi[p] != 1)
        return void(drop(CMD_PLAYER_LEFT, e, "not a human player"));
    // From 1, a human player, to 2. This is also what makes the check above refuse a second
    // notice.
    PlayerKi[p] = 2;
    --ProgramMachines;
    // The message and both log lines need the player's name, so they come before it is overwritten
    // with "computer".
    push_status_line((std::string(PlayerNames[p]) + get_text(2, 4, 9)).c_str(), 6);
    game_log("Player left the game: %d (%s)", p, PlayerNames[p]);
    multi_log("Player left the game: %d (%s)", p, PlayerNames[p]);
    std::snprintf(PlayerNames[p], sizeof PlayerNames[p], "computer");
    reset_empire_ai(p);
}

// Gives all planets of the sender the same starting settings: auto-build list 1, priority 2 and
// tax 3, whatever they had before.
void start_of_play()
{
    int e = 0;
    if (!Multi_Get(CMD_START_OF_PLAY, &e)) return;
    if (!empire_ok(e)) return void(drop(CMD_START_OF_PLAY, e, "no such empire"));
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == e) {
            Bolygok[p].pAutoBuild = 1;
            Bolygok[p].pPrioritas = 2;
            Bolygok[p].pAdo = 3;
        }
}

void restart_logs()
{
    int e = 0;
    if (Multi_Get(CMD_RESTART_LOGS, &e)) open_log_files();
}

// What an empire gets back for one piece of a design: its price over the build divisor, with the
// fraction cut off. A price of 105 and a divisor of 10 give 10. A missing design or a divisor not
// above 0 gives 0, which also keeps the division valid.
int design_refund_value(int empire, int design)
{
    const TervTipus* d = design >= 1 ? design_record(empire, design) : nullptr;
    float divisor = design_build_divisor(empire, design);
    // A free slot is no design of the empire's: nothing of it is paid back.
    if (!d || d->tTipus < 0 || divisor <= 0) return 0;
    return static_cast<int>(static_cast<float>(d->tAr) / divisor);
}

void run_star_map_commands()
{
    // Cleared before dispatching, because the synch handlers fill both during this run; otherwise
    // names from the previous run would be reported again.
    synch_compared_this_tick = false;
    synch_report.clear();
    // The groups run in this order, and finish_synch_report below relies on all of them being
    // done.
    static const int ranges[][2] = {{1, 9}, {20, 29}, {1020, 1029}, {2000, 2000}};
    for (const auto& range : ranges) dispatch_commands(range[0], range[1]);
    if (synch_compared_this_tick) finish_synch_report();
    // Last, since any of the commands above may have removed, emptied or moved the selected fleet.
    check_local_selection();
}
