/*
 * Keeps the tables of fleets, route waypoints and wormholes, and gives, merges, splits and removes
 * fleets and their orders. Fleets are known by slot number, and a removed fleet only has its slot
 * marked free, so the other numbers stay valid. Almost every change of movement goes through
 * order_fleet_move, which drops the old route and returns a reserved colony ship or terraformer to
 * its empire's counter. Routes are chains of elements in one shared pool, linked by index.
 * Wormhole ends are stored as fleets too, with a display flag that protects them from removal. The
 * serialise functions check loaded data in temporary copies before they replace the live tables.
 */
#include "gamestate/fleets.h"

#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/growable.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "gamestate/units.h"
#include "base/routines.h"
#include "base/vocab.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Fleet numbers start at 1, and 0 means no fleet. A slot is free when its fTulaj is FLEET_FREE.
// The table can be reallocated when create_fleet grows it, so do not keep a reference or pointer
// to a record across that call.
FleetRecord* Flottak = nullptr;
int FleetCount = 0;
FleetViewHooks fleet_view_hooks;
int FleetCapacity = 0;

// The next field of an element has three meanings: -1 marks it free, 0 ends a route, and a
// positive value is the index of the following element.
WaypointRecord* Waypoints = nullptr;
int WaypointUsed = 0;
int WaypointCapacity = 0;

WormholeRecord Wormholes[MAX_WORMHOLES + 1] = {};
int WormholeCount = 0;

int32_t FleetsPerEmpire[19] = {};
// Counts per owner of ships not yet sent on a mission: split_off_for_order takes one away, and
// order_fleet_move gives it back when the mission is replaced by another order.
int32_t FreeColonyShips[19] = {};
int32_t FreeTerraformers[19] = {};

namespace {

constexpr int WAYPOINT_GROWTH = 510;

// The name is flagged for display only when it differs from the default word, so this must run
// after every change of fNev.
void update_name_flag(FleetRecord& f)
{
    if (std::strcmp(f.fNev, fleet_word.c_str()) != 0)
        f.display_flags |= fNeveLatszik;
    else
        f.display_flags &= static_cast<uint8_t>(~fNeveLatszik);
}

void set_fleet_name(FleetRecord& f, const char* name)
{
    // Longer names are cut to the 20 characters the record holds.
    std::strncpy(f.fNev, name ? name : "", sizeof f.fNev - 1);
    f.fNev[sizeof f.fNev - 1] = 0;
    update_name_flag(f);
}

bool waypoint_valid(int e) { return e >= 1 && e <= WaypointUsed; }

// Also true for a fleet with no ships at all, since 0 + 0 == 0.
bool only_colony_or_terraform_ships(const FleetRecord& f) { return f.fColonyShips + f.fTerraformers == f.fShips; }

bool targets_fleet(const FleetRecord& f, int fleet)
{
    return f.fMozgasTipus > 0 && f.fCelTipus == TARGET_FLEET && static_cast<int>(f.fCelX) == fleet;
}

void close_panels_showing(int fleet)
{
    if (fleet_view_hooks.fleet_deleted) fleet_view_hooks.fleet_deleted(fleet);
}

// The fleet that remove_fleet_units is emptying: its last ship leaving must not delete it
// a second time.
int fleet_being_removed = 0;

} // namespace

// The colony ship and terraformer counts are not among these totals; create_fleet clears them
// separately.
void clear_fleet_totals(FleetRecord& f)
{
    f.fShips = f.fFighters = f.fGroundUnits = f.fAttack = f.fFighterAttack = 0;
    f.fGroundStrength = f.fHitPoints = f.fFighterHitPoints = f.unused_116 = f.fGroundCapacity = 0;
}

bool fleet_in_use(int fleet)
{
    return Flottak && fleet >= 1 && fleet <= FleetCount && Flottak[fleet].fTulaj != FLEET_FREE;
}

void reset_fleet_tables()
{
    std::free(Flottak);
    Flottak = nullptr;
    FleetCapacity = 0;
    FleetCount = 0;
    // The fleet table gets its first room at once, while the waypoint pool stays null until
    // alloc_waypoint first needs it.
    grow_table(Flottak, FleetCapacity, FLEET_GROWTH);
    std::free(Waypoints);
    Waypoints = nullptr;
    WaypointCapacity = 0;
    WaypointUsed = 0;
    std::memset(Wormholes, 0, sizeof Wormholes);
    WormholeCount = 0;
    // Called once the table is empty, so that a view reading it drops the old wormholes.
    wormholes_replaced();
    std::memset(FleetsPerEmpire, 0, sizeof FleetsPerEmpire);
    std::memset(FreeColonyShips, 0, sizeof FreeColonyShips);
    std::memset(FreeTerraformers, 0, sizeof FreeTerraformers);
}

int create_fleet(const char* name, int owner, int story_id, float x, float y, float speed)
{
    if (!Flottak) reset_fleet_tables();
    int slot = 0;
    // Searching from the top reuses the highest free slot. The table grows only when there is
    // none, and a full table makes the function return 0, which callers must check.
    for (int i = FleetCount; i >= 1; --i) {
        if (Flottak[i].fTulaj == FLEET_FREE) {
            slot = i;
            break;
        }
    }
    if (slot == 0 && FleetCount >= MAX_FLEETS) {
        game_log("Fleet of %d not created: all %d fleets in use", owner, MAX_FLEETS);
        return 0;
    }
    // Counted only after the limit check, so a refused fleet leaves the counter unchanged.
    bump_empire_counter(FleetsPerEmpire, owner, 1);
    if (slot == 0) {
        if (FleetCount >= FleetCapacity) grow_table(Flottak, FleetCapacity, FleetCapacity + FLEET_GROWTH);
        slot = ++FleetCount;
    }
    FleetRecord& f = Flottak[slot];
    f.fTulaj = static_cast<uint8_t>(owner);
    f.fAzonosito = static_cast<int16_t>(story_id);
    // A reused slot still holds its former fleet's data, so each field that must not carry over is
    // reset by hand.
    f.flags &= static_cast<uint8_t>(~(fHidden | fEltunes));
    std::memset(f.fLathato, 0, sizeof f.fLathato);
    if (owner >= 0 && owner <= 18) f.fLathato[owner] = 1;
    f.fHovaVonulVissza = 0;
    f.empty_ticks = 0;
    f.fMozgasTipus = 0;
    f.fCelTipus = 0;
    f.fCelX = 0;
    f.fCelY = 0;
    f.fColonyShips = 0;
    f.fTerraformers = 0;
    f.fWaypointHead = 0;
    f.special_flags = 0;
    f.fX = x;
    f.fY = y;
    // Speeds are given in hundredths. Above 1, both fields get the value: 250 becomes 2.5.
    // Otherwise the absolute speed is 0 and the normal one is speed / 100, with 0 standing for the
    // default of 6, which gives 0.06.
    if (speed > 1) {
        f.fSebesseg = speed / 100;
        f.fAbszolutSebesseg = speed / 100;
    } else {
        f.fAbszolutSebesseg = 0;
        f.fSebesseg = (speed == 0 ? 6.0f : speed) / 100;
    }
    // Only the top bit survives from the slot's former use. This must precede set_fleet_name,
    // which sets the name flag in the same byte.
    f.display_flags &= 0x80;
    set_fleet_name(f, name);
    clear_fleet_totals(f);
    f.fRadar = 0;
    return slot;
}

void remove_fleet_units(int fleet)
{
    // Wormhole ends stay even when their owner is defeated or they hold no ships.
    if (!fleet_in_use(fleet) || (Flottak[fleet].display_flags & fWormhole)) return;
    // Pursuers are stopped first. The slot may soon be given to a new fleet, and an old order
    // would then chase that one.
    for (int j = 1; j <= FleetCount; ++j)
        if (fleet_in_use(j) && targets_fleet(Flottak[j], fleet)) order_fleet_move(j, 0, 0, 0, 0);
    // The previous value is put back afterwards, so a removal started from within another one does
    // not end the outer one's protection.
    int outer = fleet_being_removed;
    fleet_being_removed = fleet;
    for (int i = 1; i <= ShipCount; ++i)
        if (ShipList[i].design != ENTRY_FREE && ShipList[i].fleet == fleet) remove_ship_entry(i);
    for (int i = 1; i <= TankokCount; ++i) {
        UnitEntry& u = Tankok[i];
        if (u.kTerv != ENTRY_FREE && u.place == fleet) TankDelete(fleet, u.kTerv, u.count);
    }
    fleet_being_removed = outer;
    // The owner must be read before the slot is marked free, because the mark overwrites it and
    // the counter still needs it.
    int owner = Flottak[fleet].fTulaj;
    Flottak[fleet].fTulaj = FLEET_FREE;
    bump_empire_counter(FleetsPerEmpire, owner, -1);
    close_panels_showing(fleet);
}

bool fleet_removal_under_way(int fleet) { return fleet != 0 && fleet == fleet_being_removed; }

void merge_fleets(int into, int from)
{
    // A free slot has no owner to count against: both fleets must be in use.
    if (into == from || !fleet_in_use(into) || !fleet_in_use(from)) return;
    FleetRecord& a = Flottak[into];
    FleetRecord& b = Flottak[from];
    // The merged fleet keeps the larger radar value. It takes over the other fleet's name only if
    // its own is still the default word.
    if (b.fRadar > a.fRadar) a.fRadar = b.fRadar;
    if (std::strcmp(a.fNev, fleet_word.c_str()) == 0) std::memcpy(a.fNev, b.fNev, sizeof a.fNev);
    // A fleet holds a single story id. The one from the absorbed fleet is kept when the target has
    // none; if both have one, it is lost and the loss is reported.
    if (a.fAzonosito == 0) {
        a.fAzonosito = b.fAzonosito;
    } else if (b.fAzonosito != 0) {
        story_error("Flotta azonosito elveszik: %d es %d osszevonasa", a.fAzonosito, b.fAzonosito);
    }
    update_name_flag(a);
    for (int j = 1; j <= FleetCount; ++j) {
        if (j == into || j == from || !fleet_in_use(j) || !targets_fleet(Flottak[j], from)) continue;
        // order_fleet_move may clear this flag, but a pursuer redirected to the merged fleet
        // should keep it as it was, so the bit is saved and put back.
        uint8_t kept = Flottak[j].special_flags & fSpecAtiranyitott;
        order_fleet_move(j, Flottak[j].fMozgasTipus, TARGET_FLEET, static_cast<float>(into), 0);
        Flottak[j].special_flags = static_cast<uint8_t>((Flottak[j].special_flags & ~fSpecAtiranyitott) | kept);
    }
    // Ships and units must change fleet before the source slot is freed, as their entries refer to
    // it by number.
    for (int i = 1; i <= ShipCount; ++i)
        if (ShipList[i].design != ENTRY_FREE && ShipList[i].fleet == from) move_ship_entry(i, into);
    for (int i = 1; i <= TankokCount; ++i) {
        UnitEntry& u = Tankok[i];
        if (u.kTerv != ENTRY_FREE && u.place == from) TankAtpakol(from, into, u.kTerv, u.count);
    }
    int owner = b.fTulaj;
    b.fTulaj = FLEET_FREE;
    bump_empire_counter(FleetsPerEmpire, owner, -1);
    // Same rule as in order_fleet_move, applied again because the merge may have changed what the
    // fleet consists of.
    if ((a.fTulaj <= 18 && PlayerKi[a.fTulaj] == 1) || only_colony_or_terraform_ships(a))
        a.special_flags &= static_cast<uint8_t>(~fSpecAtiranyitott);
    if (fleet_view_hooks.fleets_merged) fleet_view_hooks.fleets_merged(into, from);
}

void order_fleet_move(int fleet, int move_type, int target_kind, float target_x, float target_y)
{
    game_log("Flotta mozgatas  flotta: %d, mt: %d,ct: %d,cx: %f,cy: %f", fleet, move_type, target_kind,
             static_cast<double>(target_x), static_cast<double>(target_y));
    if (!fleet_in_use(fleet)) return;
    FleetRecord& f = Flottak[fleet];
    // A waypoint can only extend a journey to a point. With any other current order, the request
    // becomes a plain move to that point, and the loop flag is not set.
    if (move_type == MOVE_ADD_WAYPOINT || move_type == MOVE_ADD_WAYPOINT_LOOP) {
        if (f.fMozgasTipus == MOVE_GO && f.fCelTipus == TARGET_POINT) {
            FlottaAddWaypoint(fleet, target_x, target_y);
            if (move_type == MOVE_ADD_WAYPOINT_LOOP) f.special_flags |= fLoopRoute;
            return;
        }
        move_type = MOVE_GO;
    }
    // The flags of the old order say which counter to credit. They are cleared right after, so a
    // ship is not given back twice by later orders.
    if (f.special_flags & fSpecKolonizalo) bump_empire_counter(FreeColonyShips, f.fTulaj, 1);
    if (f.special_flags & fSpecTerraformalo) bump_empire_counter(FreeTerraformers, f.fTulaj, 1);
    f.special_flags &= static_cast<uint8_t>(~(fSpecKolonizalo | fSpecTerraformalo));
    if ((f.fTulaj <= 18 && PlayerKi[f.fTulaj] == 1) || only_colony_or_terraform_ships(f))
        f.special_flags &= static_cast<uint8_t>(~fSpecAtiranyitott);
    f.fMozgasTipus = static_cast<int16_t>(move_type);
    f.fCelTipus = static_cast<int16_t>(target_kind);
    f.fCelX = target_x;
    f.fCelY = target_y;
    // A new order replaces the whole route. The head is detached from the fleet before its chain
    // is freed, so the fleet does not point at free elements.
    if (f.fWaypointHead != 0) {
        int head = f.fWaypointHead;
        f.fWaypointHead = 0;
        f.special_flags &= static_cast<uint8_t>(~fLoopRoute);
        free_waypoint_chain(head);
    }
}

void order_fleet_move_if_idle(int fleet, int move_type, int target_kind, float target_x, float target_y)
{
    // The test is the story id, not the movement: fleets with a nonzero fAzonosito keep their
    // orders, and all others are redirected even when under way.
    if (fleet_in_use(fleet) && Flottak[fleet].fAzonosito != 0) return;
    order_fleet_move(fleet, move_type, target_kind, target_x, target_y);
}

// Returns 0 when the pool is full. The element handed out is still marked free, so the caller must
// set its next field before asking for another.
int alloc_waypoint()
{
    for (int i = 1; i <= WaypointUsed; ++i)
        if (Waypoints[i].next == -1) return i;
    if (WaypointUsed >= MAX_WAYPOINTS) {
        game_log("Waypoint not added: all %d waypoints in use", MAX_WAYPOINTS);
        return 0;
    }
    // Three elements are kept spare. The first call grows the pool to 510, and with 507 in use it
    // grows to 1020.
    if (WaypointUsed >= WaypointCapacity - 3)
        grow_table(Waypoints, WaypointCapacity, WaypointCapacity + WAYPOINT_GROWTH);
    ++WaypointUsed;
    Waypoints[WaypointUsed] = WaypointRecord{};
    Waypoints[WaypointUsed].next = -1;
    return WaypointUsed;
}

void free_waypoint_chain(int element)
{
    // Every freed element is marked at once, so a damaged chain that loops ends at the
    // first element met twice.
    while (waypoint_valid(element)) {
        WaypointRecord& w = Waypoints[element];
        if (w.next == -1) {
            log_print(5, "Clearing empty waypoint");
            return;
        }
        int next = w.next;
        w.next = -1;
        element = next;
    }
}

namespace {

// Last element of a route; damaged links are logged.
int last_waypoint(int head)
{
    // The head must be a valid element. The step limit ends a chain that loops, and a broken link
    // returns the last good element, so a new one can still be attached there.
    int cur = head;
    for (int steps = 0; steps <= WaypointUsed; ++steps) {
        int next = Waypoints[cur].next;
        if (next == 0) return cur;
        if (!waypoint_valid(next) || Waypoints[next].next == -1) break;
        cur = next;
    }
    log_print(5, "Waypoint list damaged!");
    return cur;
}

} // namespace

void FlottaAddWaypoint(int fleet, float x, float y)
{
    if (!fleet_in_use(fleet)) return;
    // A standing fleet needs no route: the point becomes its direct target.
    if (Flottak[fleet].fMozgasTipus == MOVE_STAND) {
        order_fleet_move(fleet, MOVE_GO, TARGET_POINT, x, y);
        return;
    }
    if (Flottak[fleet].fMozgasTipus != MOVE_GO || Flottak[fleet].fCelTipus != TARGET_POINT)
        log_print(5, "Invalid FlottaAddWaypoint call!");
    int e = alloc_waypoint();
    if (e == 0) return;
    Waypoints[e].x = x;
    Waypoints[e].y = y;
    // Zero both takes the element out of the free ones and makes it the end of the route.
    Waypoints[e].next = 0;
    FleetRecord& f = Flottak[fleet];
    if (!waypoint_valid(f.fWaypointHead))
        f.fWaypointHead = static_cast<int16_t>(e);
    else
        Waypoints[last_waypoint(f.fWaypointHead)].next = static_cast<int16_t>(e);
}

void advance_fleet_waypoint(int fleet)
{
    if (!fleet_in_use(fleet)) return;
    FleetRecord& f = Flottak[fleet];
    if (waypoint_valid(f.fWaypointHead) && f.fMozgasTipus == MOVE_GO && f.fCelTipus == TARGET_POINT) {
        // The target must be copied before the head is dropped, because on a looping route
        // clear_fleet_waypoints overwrites that element with the fleet's own position.
        f.fCelX = Waypoints[f.fWaypointHead].x;
        f.fCelY = Waypoints[f.fWaypointHead].y;
        clear_fleet_waypoints(fleet);
    } else {
        // With no waypoint left, or under another kind of order, the fleet stops.
        order_fleet_move(fleet, 0, 0, 0, 0);
    }
}

// Takes only the first waypoint off the route, not all of them.
void clear_fleet_waypoints(int fleet)
{
    if (!fleet_in_use(fleet)) return;
    FleetRecord& f = Flottak[fleet];
    int head = f.fWaypointHead;
    if (!waypoint_valid(head)) return;
    int second = Waypoints[head].next > 0 ? Waypoints[head].next : 0;
    f.fWaypointHead = static_cast<int16_t>(second);
    if (!(f.special_flags & fLoopRoute)) {
        Waypoints[head].next = -1;
        return;
    }
    // On a looping route the used element goes to the end with the fleet's present position. Route
    // 4, 7, 9 becomes 7, 9, 4, where 4 now holds the place just reached. With a single element it
    // stays the head, so the fleet shuttles between two points.
    Waypoints[head].x = f.fX;
    Waypoints[head].y = f.fY;
    Waypoints[head].next = 0;
    if (second == 0)
        f.fWaypointHead = static_cast<int16_t>(head);
    else
        Waypoints[last_waypoint(second)].next = static_cast<int16_t>(head);
}

namespace {

// Returns an index into ShipList, or 0 if no ship in the fleet has a design with the wanted
// ability.
int first_ship_of_kind(int fleet, bool colony)
{
    int owner = Flottak[fleet].fTulaj;
    for (int i = 1; i <= ShipCount; ++i) {
        const ShipEntry& s = ShipList[i];
        if (s.design == ENTRY_FREE || s.fleet != fleet) continue;
        const TervTipus* d = design_in_table(owner, s.design) ? design_record(owner, s.design) : nullptr;
        if (d && (colony ? d->tKolonizalo : d->tTerraformalo)) return i;
    }
    return 0;
}

// A fleet without ships (not a wormhole end or meteor) is deleted; this runs on every machine.
void delete_if_without_ships(int fleet)
{
    if (!fleet_in_use(fleet)) return;
    const FleetRecord& f = Flottak[fleet];
    if (f.fShips <= 0 && !(f.display_flags & (fWormhole | fMeteor))) remove_fleet_units(fleet);
}

int split_off_for_order(int fleet, int planet, bool colony)
{
    if (!fleet_in_use(fleet)) return 0;
    int ship = first_ship_of_kind(fleet, colony);
    if (ship == 0) return 0;
    FleetRecord& src = Flottak[fleet];
    // Copied now because create_fleet may reallocate the table, after which src must not be used.
    int owner = src.fTulaj;
    const char* name = colony ? "Colonization" : "Terraformer";
    int chosen = fleet;
    // A lone colony ship keeps its fleet, which is just renamed. A terraformer gets a new fleet
    // even when it is the only ship.
    if (!colony || src.fShips > 1) {
        chosen = create_fleet(name, owner, 0, Flottak[fleet].fX, Flottak[fleet].fY, 0);
        if (chosen == 0) return 0;
        move_ship_entry(ship, chosen);
    } else {
        set_fleet_name(Flottak[fleet], name);
    }
    // The order must come before the flag and the counter, since it clears both mission flags. A
    // fleet already on such a mission gets 1 back in this call and loses it again below.
    order_fleet_move(chosen, MOVE_GO, TARGET_PLANET, static_cast<float>(planet), 0);
    Flottak[chosen].special_flags |= colony ? fSpecKolonizalo : fSpecTerraformalo;
    bump_empire_counter(colony ? FreeColonyShips : FreeTerraformers, owner, -1);
    // The source fleet left without ships goes, for a terraformer as for a colony ship.
    if (chosen != fleet) delete_if_without_ships(fleet);
    return chosen;
}

} // namespace

int colonise_planet(int fleet, int planet) { return split_off_for_order(fleet, planet, true); }

int terraform_planet(int fleet, int planet) { return split_off_for_order(fleet, planet, false); }

// Tells whether the owner already has a colonising or terraforming fleet on its way to the planet;
// the fleet's actual position is not looked at.
bool fleet_at_position(int owner, int planet)
{
    for (int i = 1; i <= FleetCount; ++i) {
        const FleetRecord& f = Flottak[i];
        if (f.fTulaj == FLEET_FREE || f.fTulaj != owner) continue;
        if (f.fMozgasTipus == MOVE_GO && f.fCelTipus == TARGET_PLANET && static_cast<int>(f.fCelX) == planet &&
            (f.special_flags & (fSpecKolonizalo | fSpecTerraformalo)))
            return true;
    }
    return false;
}

int nearest_planet_to_fleet(int fleet, float max_distance, bool same_owner, bool skip_battle)
{
    if (!fleet_in_use(fleet) || Flottak[fleet].fTulaj == 0) return 0;
    const FleetRecord& f = Flottak[fleet];
    int best = 0;
    float best_d = 0;
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        if (same_owner && Bolygok[p].pTulaj != f.fTulaj) continue;
        // Distance is the sum of both axes, not a straight line: 3 across and 4 down give 7, not
        // 5. It must be strictly below max_distance.
        float d = std::fabs(Bolygok[p].px - f.fX) + std::fabs(Bolygok[p].py - f.fY);
        if (d < max_distance && (best == 0 || d < best_d)) {
            best = p;
            best_d = d;
        }
    }
    // The battle test applies to the nearest planet alone. If that one is in battle the result is
    // 0, with no second choice.
    if (best && skip_battle && Bolygok[best].pHarcbanAll) return 0;
    return best;
}

int fleet_at_planet(int planet, float max_distance, bool same_owner_as_planet, bool only_idle, bool needs_room,
                    bool skip_marked, int preferred_fleet)
{
    if (!planet_in_table(planet)) return 0;
    const BolygoTipus& p = Bolygok[planet];
    auto qualifies = [&](int i) {
        if (!fleet_in_use(i)) return false;
        const FleetRecord& f = Flottak[i];
        if (f.fTulaj < 1 || f.fTulaj > 254) return false;
        if (same_owner_as_planet && f.fTulaj != p.pTulaj) return false;
        // Fleets already heading for this planet count as idle too.
        if (only_idle && !(f.fMozgasTipus == MOVE_STAND || (f.fMozgasTipus == MOVE_GO && f.fCelTipus == TARGET_PLANET &&
                                                            static_cast<int>(f.fCelX) == planet)))
            return false;
        // A fleet whose ground units have reached its capacity has no room left.
        if (needs_room && f.fGroundUnits >= f.fGroundCapacity) return false;
        if (f.special_flags & (fSpecKolonizalo | fSpecTerraformalo)) return false;
        if (skip_marked && (f.special_flags & FSPEC_MARKED)) return false;
        return true;
    };
    auto distance = [&](int i) { return std::fabs(Flottak[i].fX - p.px) + std::fabs(Flottak[i].fY - p.py); };
    // A preferred fleet that qualifies and is in range wins even if another is closer.
    if (preferred_fleet > 0 && qualifies(preferred_fleet) && distance(preferred_fleet) < max_distance)
        return preferred_fleet;
    int best = 0;
    float best_d = 0;
    for (int i = 1; i <= FleetCount; ++i) {
        if (!qualifies(i)) continue;
        float d = distance(i);
        if (d >= max_distance) continue;
        // The first fleet in range is taken whatever its movement, and after that only a closer
        // standing fleet replaces it. A moving fleet at 5 gives way to a standing one at 3, which
        // then holds against a moving one at 1.
        if (best == 0 || (d < best_d && Flottak[i].fMozgasTipus == MOVE_STAND)) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

namespace {

int nearest_fleet_with(int x, int y, int owner, bool colony)
{
    int best = 0;
    int best_d = 99999999;
    for (int i = 1; i <= FleetCount; ++i) {
        const FleetRecord& f = Flottak[i];
        if (f.fTulaj == FLEET_FREE || f.fTulaj != owner) continue;
        // Fleets already on the same kind of mission are passed over, so their ship is not
        // assigned twice.
        if (colony ? (f.fColonyShips < 1 || (f.special_flags & fSpecKolonizalo))
                   : (f.fTerraformers < 1 || (f.special_flags & fSpecTerraformalo)))
            continue;
        int dx = static_cast<int>(f.fX - static_cast<float>(x));
        int dy = static_cast<int>(f.fY - static_cast<float>(y));
        // Horizontal distance weighs double: 10 across and 4 down give 24, and so lose to 4 across
        // and 12 down, which give 20.
        int d = 2 * std::abs(dx) + std::abs(dy);
        if (d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

// Halves the distance to full brightness, so 0 becomes 128 and 255 stays.
uint8_t lighten(int c) { return static_cast<uint8_t>(255 - (255 - c) / 2); }

} // namespace

// Counts the table itself and does not rely on FleetsPerEmpire.
int fleets_of_empire(int owner)
{
    int n = 0;
    for (int f = 1; f <= FleetCount; ++f) n += fleet_in_use(f) && Flottak[f].fTulaj == owner;
    return n;
}

int waypoints_of_empire(int owner)
{
    int n = 0;
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f) || Flottak[f].fTulaj != owner) continue;
        // A damaged route that loops is counted once round.
        for (int w = Flottak[f].fWaypointHead, steps = 0; waypoint_valid(w) && steps <= WaypointUsed; ++steps) {
            if (Waypoints[w].next == -1) break;
            ++n;
            w = Waypoints[w].next;
        }
    }
    return n;
}

// Looks for a fleet with a colony ship; nearest_fleet_alt does the same for terraformers. Both
// return 0 when there is none.
int nearest_fleet(int x, int y, int owner) { return nearest_fleet_with(x, y, owner, true); }

int nearest_fleet_alt(int x, int y, int owner) { return nearest_fleet_with(x, y, owner, false); }

int create_wormhole(int x1, int y1, int x2, int y2)
{
    static const uint8_t colours[MAX_WORMHOLES + 1][3] = {{0, 0, 0},   {255, 0, 0},   {0, 255, 0},
                                                          {0, 0, 255}, {255, 255, 0}, {255, 0, 255}};
    if (WormholeCount >= MAX_WORMHOLES) return 0;
    int n = ++WormholeCount;
    WormholeRecord& w = Wormholes[n];
    w = WormholeRecord{};
    const int xs[2] = {x1, x2};
    const int ys[2] = {y1, y2};
    for (int end = 0; end < 2; ++end) {
        w.ends[end].x = static_cast<float>(xs[end]);
        w.ends[end].y = static_cast<float>(ys[end]);
        int f = create_fleet("- Wormhole -", 0, 0, w.ends[end].x, w.ends[end].y, 0);
        // Set after creation, because create_fleet resets the display flags. If no fleet could be
        // made, the end is stored with fleet 0.
        if (f) Flottak[f].display_flags |= fBarat | fWormhole;
        w.ends[end].fleet = static_cast<int16_t>(f);
    }
    // Colours go by wormhole number, starting at row 1. The first has 255, 0, 0 and becomes 255,
    // 128, 128.
    w.red = lighten(colours[n][0]);
    w.green = lighten(colours[n][1]);
    w.blue = lighten(colours[n][2]);
    if (fleet_view_hooks.wormhole_created) fleet_view_hooks.wormhole_created(n);
    return n;
}

void wormholes_replaced()
{
    if (fleet_view_hooks.wormholes_replaced) fleet_view_hooks.wormholes_replaced();
}

namespace {

// A position or target from a stream: the tick turns targets into planet and fleet numbers
// and steps positions toward them, which a NaN or an endless value makes undefined.
bool loaded_coordinate_ok(float v, const char* what, int n)
{
    if (std::isfinite(v)) return true;
    fail_stream("%s %d holds a coordinate that is not a number", what, n);
    return false;
}

bool loaded_fleets_ok(const std::vector<FleetRecord>& records)
{
    for (size_t f = 1; f < records.size(); ++f) {
        const FleetRecord& r = records[f];
        // Free slots are not checked, since their leftover coordinates are not used.
        if (r.fTulaj == FLEET_FREE) continue;
        for (float v : {r.fX, r.fY, r.fCelX, r.fCelY})
            if (!loaded_coordinate_ok(v, "fleet", static_cast<int>(f))) return false;
    }
    return true;
}

} // namespace

// The fleet table, records 0 to the count; in both directions the table is first regrown to
// room for the count and its spare records.
bool serialise_fleets(int mode)
{
    int32_t n = FleetCount;
    if (!serialise_count(n, MAX_FLEETS, sizeof(FleetRecord), 1, "fleet", mode)) return false;
    // Loading fills this copy first, so a stream that fails or holds bad coordinates leaves the
    // live fleets untouched.
    std::vector<FleetRecord> records(static_cast<size_t>(n) + 1);
    if (mode != LOAD_MODE) {
        // Makes sure that n + 1 records exist to copy, even if no fleet table has been allocated
        // yet.
        grow_table(Flottak, FleetCapacity, n + FLEET_GROWTH);
        std::memcpy(records.data(), Flottak, records.size() * sizeof(FleetRecord));
    }
    StreamCopy per_empire(FleetsPerEmpire);
    if (!serialise_block(records.data(), (n + 1) * static_cast<int>(sizeof(FleetRecord)), mode) ||
        !per_empire.pass(mode))
        return false;
    if (mode != LOAD_MODE) return true;
    if (!loaded_fleets_ok(records)) return false;
    grow_table(Flottak, FleetCapacity, n + FLEET_GROWTH);
    std::memcpy(Flottak, records.data(), records.size() * sizeof(FleetRecord));
    FleetCount = n;
    per_empire.commit();
    return true;
}

bool serialise_wormholes(int mode)
{
    int32_t n = WormholeCount;
    if (!serialise_count(n, MAX_WORMHOLES, 0, 0, "wormhole", mode)) return false;
    StreamCopy table(Wormholes);
    // The whole fixed table is streamed whatever the count, so a change in its size would break
    // the saved layout; this stops the build instead.
    static_assert(sizeof Wormholes == 168);
    if (!table.pass(mode)) return false;
    if (mode != LOAD_MODE) return true;
    WormholeCount = n;
    table.commit();
    wormholes_replaced();
    return true;
}

// The route pool, elements 0 to the highest in use; an empty pool is its count alone. A
// loaded pool is made new with room for 100 more.
bool serialise_waypoints(int mode)
{
    int32_t n = WaypointUsed;
    if (!serialise_count(n, MAX_WAYPOINTS, sizeof(WaypointRecord), 1, "waypoint", mode)) return false;
    if (n == 0) {
        // The allocated pool is kept for reuse; only its count returns to zero.
        if (mode == LOAD_MODE) WaypointUsed = 0;
        return true;
    }
    std::vector<WaypointRecord> records(static_cast<size_t>(n) + 1);
    if (mode != LOAD_MODE) std::memcpy(records.data(), Waypoints, records.size() * sizeof(WaypointRecord));
    if (!serialise_block(records.data(), (n + 1) * static_cast<int>(sizeof(WaypointRecord)), mode)) return false;
    if (mode != LOAD_MODE) return true;
    // Coordinates matter only in elements in use, so free ones are skipped. The check comes before
    // the old pool is released, which keeps it intact on failure.
    for (int w = 1; w <= n; ++w)
        if (records[w].next != -1 &&
            (!loaded_coordinate_ok(records[w].x, "waypoint", w) || !loaded_coordinate_ok(records[w].y, "waypoint", w)))
            return false;
    std::free(Waypoints);
    Waypoints = nullptr;
    WaypointCapacity = 0;
    grow_table(Waypoints, WaypointCapacity, n + 100);
    std::memcpy(Waypoints, records.data(), records.size() * sizeof(WaypointRecord));
    WaypointUsed = n;
    return true;
}
