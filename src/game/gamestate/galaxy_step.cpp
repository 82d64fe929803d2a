// The galaxy tick: its order, and the fleet part (checks, movement, arrival, traders, empty
// fleets). It runs identically on every machine: only synchronised state is read, only the
// synchronised streams are drawn from, and a human player's fleet in a network game is
// changed only through a lockstep command from that player's machine.
#include "gamestate/commands.h"
#include "gamestate/galaxy.h"

#include "empire/diplomac.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/design_stats.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/save.h"
#include "groundbattle/grwar.h"
#include "base/switches.h"
#include "base/routines.h"
#include "gamestate/notices.h"
#include "spacebattle/spacewar.h"
#include "story/story.h"
#include "surface/colony3d.h"

#include <cmath>

int32_t GameTickCount = 0;
float StarmapPlanetKering = 0;
// Indexed by empire number; dock_trader() adds each trader payment here as well as to the empire's
// money, so the two must be changed together.
int32_t EmpireOtherIncomeThisYear[19] = {};

namespace {

// Both trader draws, the one for leaving and the one for choosing a planet, use this stream. A
// draw made or skipped on one machine alone would shift all its later results.
constexpr int TRADER_STREAM = 14;
// Compared with |dx| + |dy|, not with the straight distance: offsets of 6 and 5 add up to 11 and
// are too far.
constexpr float MERGE_DISTANCE = 10.0f;
constexpr float DEFENDER_RADIUS = 15.0f;
constexpr float PLANET_APPROACH_OFFSET = 2.0f;
constexpr int MESSAGE_TARGET_LOST = 4;
// One building of these kinds is enough to make arrive() open a space battle instead of landing at
// once, unless the planet carries one of the two infos tested there first.
constexpr int DEFENCE_BUILDINGS[] = {28, 29, 30, 31, 36, 37, 38};

// Tests the fleet's identity, not its owner. step_fleets() asks for both before it sends a trader
// off, while docking in arrive() goes by identity alone.
bool is_trader_id(int id) { return id >= 10000 && id <= 10999; }
bool planet_ok(int p) { return p >= 1 && p <= HanyBolygo; }
bool is_wormhole(const FleetRecord& f) { return f.display_flags & fWormhole; }

void log_check(const char* text, int fleet) { game_log("%s   %d", text, fleet); }

void stop_fleet(int fleet) { order_fleet_move(fleet, MOVE_STAND, TARGET_POINT, 0, 0); }

// Whether the owner of `viewer` can see fleet `target`.
bool fleet_visible_to(const FleetRecord& target, int viewer)
{
    // Hidden wins over every other reason to be seen, even the story's switch. The range test must
    // come before fLathato is indexed; a viewer outside the empires sees nothing.
    if (target.flags & fHidden) return false;
    if (viewer < 1 || viewer > MAX_EMPIRES) return false;
    return target.fLathato[viewer] || (target.display_flags & fMindigLathato) || radar_shows_fleet_to(target, viewer) ||
           StoryAllFleetsVisible;
}

// The point a fleet heads for: planets `planet_offset` above their centre.
bool target_point(const FleetRecord& f, float planet_offset, float& x, float& y)
{
    // fCelX has two meanings: a coordinate for a point, an index for a planet or fleet. Positions
    // are read afresh on every call, so a moving target is followed. On false, x and y are left as
    // they were.
    switch (f.fCelTipus) {
    case TARGET_POINT: x = f.fCelX, y = f.fCelY; return true;
    case TARGET_PLANET: {
        int p = static_cast<int>(f.fCelX);
        if (!planet_ok(p)) return false;
        x = Bolygok[p].px, y = Bolygok[p].py + planet_offset;
        return true;
    }
    case TARGET_FLEET: {
        int g = static_cast<int>(f.fCelX);
        if (!fleet_in_use(g)) return false;
        x = Flottak[g].fX, y = Flottak[g].fY;
        return true;
    }
    }
    return false;
}

bool planet_has_defence_building(int planet)
{
    for (int kind : DEFENCE_BUILDINGS)
        if (count_planet_objects(planet, kind, false) > 0) return true;
    return false;
}

// Consistency checks of an order; false when the fleet was deleted.
bool check_fleet_order(int f)
{
    // Runs before each fleet's movement, so that move_fleet() and arrive() work on targets that
    // still exist. Most failed checks only stop or redirect the fleet; the last one removes it.
    FleetRecord& F = Flottak[f];
    int owner = F.fTulaj;
    if (F.fMozgasTipus > 0 && F.fCelTipus == TARGET_FLEET) {
        int g = static_cast<int>(F.fCelX);
        if (!fleet_in_use(g)) {
            stop_fleet(f);
            log_check("EXTREM : Nem letezo flottara mozgas", f);
        } else if (!fleet_visible_to(Flottak[g], owner)) {
            float gx = Flottak[g].fX, gy = Flottak[g].fY;
            bool player = owner >= 1 && owner <= MAX_PLAYER_EMPIRES;
            if (!multiplayer_game && player && !cheat_mode) {
                order_fleet_move(f, MOVE_GO, TARGET_POINT, gx, gy);
                if (owner == EN) post_numbered_message(MESSAGE_TARGET_LOST, "", 0, 0);
                log_check("LEALLITANI : Nem lathato flottara mozgas, single player", f);
            } else if (multiplayer_game && owner == EN) {
                int32_t fleet = f, move = MOVE_GO, kind = TARGET_POINT;
                // Only the owner's machine sends this, and the order stays unchanged here until
                // the command is carried out. Changing the fleet directly would put this machine
                // out of step with the others.
                Multi_Send(CMD_MOVE_FLEET, EN,
                           {cmd_field(fleet), cmd_field(move), cmd_field(kind), cmd_field(gx), cmd_field(gy)});
                post_numbered_message(MESSAGE_TARGET_LOST, "", 0, 0);
                log_check("LEALLITANI : Nem lathato flottara mozgas, multiplayer", f);
            } else if (multiplayer_game && owner <= MAX_EMPIRES && PlayerKi[owner] != 1) {
                order_fleet_move(f, MOVE_GO, TARGET_POINT, gx, gy);
                log_check("LEALLITANI : Nem lathato flottara mozgas, multiplayer, gepe", f);
            }
        }
    }
    if (F.fMozgasTipus > 0 && F.fCelTipus == TARGET_PLANET && !planet_ok(static_cast<int>(F.fCelX))) {
        stop_fleet(f);
        log_check("EXTREM : Nem letezo bolygora mozgas", f);
    }
    int planet = static_cast<int>(F.fCelX);
    // Worked out anew because the checks above may have stopped the fleet. For a point target the
    // number in planet is just a cut-off coordinate and must not be used as an index.
    bool to_planet = F.fMozgasTipus > 0 && F.fCelTipus == TARGET_PLANET && planet_ok(planet);
    if (to_planet && F.fMozgasTipus == MOVE_ATTACK && Bolygok[planet].pTulaj == owner) {
        stop_fleet(f);
        log_check("EXTREM : Sajat bolygot tamad", f);
    }
    // A colonising or terraforming fleet needs an ownerless planet. If someone settles it during
    // the flight, the fleet is stopped where it is and kept, not used up.
    bool settles = to_planet && F.fMozgasTipus == MOVE_GO && Bolygok[planet].pTulaj != 0;
    if (settles && (F.special_flags & fSpecKolonizalo)) {
        stop_fleet(f);
        log_check("EXTREM : Kolonizalo bolygojat kolonizaltak", f);
    } else if (settles && (F.special_flags & fSpecTerraformalo)) {
        stop_fleet(f);
        log_check("EXTREM : Terraformalo bolygojat kolonizaltak", f);
    }
    // Fleets of a dead player empire are removed here. The caller must then skip the fleet, as its
    // record is no longer in use.
    if (owner >= 1 && owner <= MAX_PLAYER_EMPIRES && !BirodalomEl[owner]) {
        remove_fleet_units(f);
        log_check("EXTREM : Nem letezo birodalomnak van flottaja", f);
        return false;
    }
    return true;
}

// Moves the fleet a step; true when it arrived at (tx, ty).
bool move_fleet(int f, float& tx, float& ty)
{
    // tx and ty receive the real target, which arrive() later uses as the fleet's position; ax and
    // ay are only the point steered at. The caller has already made sure that the fleet has an
    // order and a speed above 0.
    FleetRecord& F = Flottak[f];
    float s = F.fSebesseg * 0.3f;
    if (!target_point(F, PLANET_APPROACH_OFFSET, tx, ty)) return false;
    float ax = tx, ay = ty;
    if (F.fCelTipus == TARGET_FLEET) {
        // The small bonus makes a pursuer slightly faster than a target of equal speed, so that a
        // chase from behind can end.
        s += 0.003f;
        const FleetRecord& G = Flottak[static_cast<int>(F.fCelX)];
        float dx, dy;
        if (G.fMozgasTipus > 0 && G.fSebesseg > 0 && target_point(G, 0.0f, dx, dy)) {
            float d_t = std::sqrt((tx - F.fX) * (tx - F.fX) + (ty - F.fY) * (ty - F.fY));
            float vx = dx - tx, vy = dy - ty;
            float d_v = std::sqrt(vx * vx + vy * vy);
            float s_t = G.fSebesseg * 0.3f;
            // Aims ahead by half the time needed to reach the target, but not past the target's
            // own destination. With both speeds 1, s is 0.303 and s_t 0.3; at distance 60.6 the
            // time is 100, so the lead is 30 units. If the target has only 12 units left to go,
            // the lead is 12.
            float lead = std::fmin((d_t / s) * 0.5f, d_v / s_t);
            if (d_v > 0.0001f) {
                ax = tx + lead * s_t * vx / d_v;
                ay = ty + lead * s_t * vy / d_v;
            }
        }
    }
    float d0 = std::sqrt((tx - F.fX) * (tx - F.fX) + (ty - F.fY) * (ty - F.fY));
    float d1 = std::sqrt((ax - F.fX) * (ax - F.fX) + (ay - F.fY) * (ay - F.fY));
    // The fleet already stands on the aim point, which would mean a division by zero below, so it
    // heads straight for the target instead.
    if (d1 == 0) ax = tx, ay = ty, d1 = d0;
    float step = s * static_cast<float>(IdoSpeed);
    // Arrival is judged by the distance to the real target, not to the aim point. A distance of 0
    // always ends here, so d1 is above 0 in the division below. Fleet targets also count as
    // reached within one unit.
    if (step >= d0 || (F.fCelTipus == TARGET_FLEET && d0 <= 1.0f)) return true;
    F.fX += (ax - F.fX) * step / d1;
    F.fY += (ay - F.fY) * step / d1;
    return false;
}

// The wormhole whose end is fleet g: the index and which end; false when none.
bool find_wormhole_end(int g, int& w, int& end)
{
    // Wormholes are numbered from 1. w and end mean something only when the result is true; after
    // a failed search w lies past the last one searched.
    for (w = 1; w <= WormholeCount && w <= MAX_WORMHOLES; ++w)
        for (end = 0; end < 2; ++end)
            if (Wormholes[w].ends[end].fleet == g) return true;
    return false;
}

void exchange_virus(int f, int planet)
{
    FleetRecord& F = Flottak[f];
    const BolygoTipus& p = Bolygok[planet];
    // A clean fleet catches the virus from an infected planet. A carrier puts its owner's planet
    // to the roll, or any owned planet if it is a trader: if the planet does not fall ill, the
    // fleet is cured, otherwise it stays a carrier. At other planets nothing changes.
    if (!(F.special_flags & fSpecVirus)) {
        if (p.pVirusIdo > 0) F.special_flags |= fSpecVirus;
    } else if ((p.pTulaj == F.fTulaj || (F.fTulaj == EMPIRE_TRADERS && p.pTulaj != 0)) && !immunity_roll(planet)) {
        F.special_flags &= static_cast<uint8_t>(~fSpecVirus);
    }
}

// The strongest idle fleet of the owner near (x, y) takes fleet f; true when it did.
bool merge_into_nearby_fleet(int f, float x, float y)
{
    // Compares with the arrival point (x, y), because the fleet's own position is not updated
    // until the end of arrive(). On equal attack the lowest fleet number wins, which gives the
    // same choice on every machine.
    int owner = Flottak[f].fTulaj;
    if (owner == EMPIRE_TRADERS || owner == EMPIRE_REBELS) return false;
    int best = 0;
    for (int g = 1; g <= FleetCount; ++g) {
        if (g == f || !fleet_in_use(g)) continue;
        const FleetRecord& G = Flottak[g];
        if (G.fTulaj != owner || G.fMozgasTipus != MOVE_STAND) continue;
        if (G.special_flags & (fSpecKolonizalo | fSpecTerraformalo)) continue;
        if (G.flags & fHidden) continue;
        if (std::fabs(G.fX - x) + std::fabs(G.fY - y) >= MERGE_DISTANCE) continue;
        if (!best || G.fAttack > Flottak[best].fAttack) best = g;
    }
    if (!best) return false;
    merge_fleets(best, f);
    return true;
}

void dock_trader(int f)
{
    // Pays the owner of the nearest planet, then hides the trader until send_trader_off() releases
    // it. A result of 0 means no planet, and then nobody is paid.
    int p = nearest_planet_to_fleet(f, 1000000.0f, false, false);
    int owner = p ? Bolygok[p].pTulaj : 0;
    if (owner >= 1 && owner <= MAX_EMPIRES) {
        // Buildings of kind 49 count once at most, while those of kind 48 multiply the sum. Two of
        // kind 48 with one of kind 49 give 1.5 * 5000 * 2 = 15000, and 30000 for race 3. Without a
        // building of kind 48 the income is 0 and nothing is booked.
        int markets = count_planet_objects(p, 49, false) < 1 ? count_planet_objects(p, 49, false) : 1;
        int m = PlayerFaj[owner] == 3 ? 2 : 1;
        int income = static_cast<int>((markets * 0.5 + 1.0) * 5000 * count_planet_objects(p, 48, false) * m);
        if (income > 0) {
            CHANGE_MONEY_LOGGED(owner, 0, income);
            EmpireOtherIncomeThisYear[owner] += income;
        }
    }
    Flottak[f].flags |= fHidden;
    stop_fleet(f);
}

// Arrival of fleet f at (x, y); true when the loop must stop for this tick.
bool arrive(int f, float x, float y)
{
    FleetRecord& F = Flottak[f];
    int owner = F.fTulaj, move = F.fMozgasTipus, kind = F.fCelTipus;
    // Index of the target planet or fleet, 0 for a point. It is read before anything changes the
    // order, since the branches below may stop, merge or remove the fleet.
    int target = kind == TARGET_POINT ? 0 : static_cast<int>(F.fCelX);
    bool battle = false;
    on_fleet_arrived(f, kind, target);

    // The special cases are tried first: colonising, terraforming and vanishing fleets are used up
    // by their arrival and take no part in merging, battle or waypoints.
    if ((F.special_flags & fSpecKolonizalo) && kind == TARGET_PLANET) {
        game_log("Kolonizalas tortent  ki: %d pl: %d", owner, target);
        if (Bolygok[target].pTulaj == 0) {
            BolygoElfoglal(target, owner);
            found_colony_with_buildings(target, owner, owner <= MAX_EMPIRES ? PlayerFaj[owner] : 0, false, false, 0, 0);
            raise_story_special_event(10, owner, target);
            remove_fleet_units(f);
        }
    } else if ((F.special_flags & fSpecTerraformalo) && kind == TARGET_PLANET) {
        game_log("Terraformalas tortent  ki: %d pl: %d", owner, target);
        if (Bolygok[target].pTulaj == 0) {
            // The owner's race decides the surface, not the empire's number.
            const int32_t* row = RaceClassSuitability[0];
            // Races 1 to 14 have a row of their own; any other race, or an owner above
            // MAX_EMPIRES, uses row 0. Both bounds are needed before PlayerFaj and the table are
            // indexed.
            if (owner <= MAX_EMPIRES && PlayerFaj[owner] >= 1 && PlayerFaj[owner] <= 14)
                row = RaceClassSuitability[PlayerFaj[owner]];
            int best = 1;
            // Surface classes run from 1 to 8 and a tie keeps the lower one: values 5, 9, 9 in the
            // first three places choose class 2. pick_terrain_map() is given the class counted
            // from 0.
            for (int k = 2; k <= 8; ++k)
                if (row[k] > row[best]) best = k;
            Bolygok[target].pFelszin = static_cast<uint8_t>(best);
            Bolygok[target].pMap = static_cast<uint8_t>(pick_terrain_map(Bolygok[target].pFelszin - 1));
            for (int gi = 0; gi < HanyBolygo2; ++gi) OT2_ASSERT(Bolygok[gi + 1].pFelszin);
            raise_story_special_event(24, owner, target);
            remove_fleet_units(f);
        }
    } else if (F.flags & fEltunes) {
        // The event is raised while the record still exists, because it passes on the fleet's
        // identity and number.
        raise_story_special_event(16, F.fAzonosito, f);
        remove_fleet_units(f);
    } else {
        bool to_wormhole = false;
        if (move == MOVE_GO && kind == TARGET_PLANET) {
            exchange_virus(f, target);
            // Merging returns early, past the position update and the dispatch calls below, as
            // this fleet's units now belong to another fleet.
            if (merge_into_nearby_fleet(f, x, y)) return false;
        }
        if ((move == MOVE_GO || move == MOVE_ATTACK) && kind == TARGET_FLEET && is_wormhole(Flottak[target])) {
            int w, end;
            // Set even if no end is found, so that a fleet ordered into a wormhole does not
            // advance its waypoint in this arrival.
            to_wormhole = true;
            if (find_wormhole_end(target, w, end)) {
                WormholeEnd& other = Wormholes[w].ends[1 - end];
                // Replaces the arrival point by the far end; the position update at the end of the
                // function is what carries the fleet through.
                x = other.x, y = other.y;
                Wormholes[w].ends[0].zero = Wormholes[w].ends[1].zero = 1;
                if (fleet_in_use(other.fleet) && owner <= MAX_EMPIRES) Flottak[other.fleet].fLathato[owner] = 1;
                F.fRadar = 0;
                raise_story_special_event(20, owner, 1, f, target);
            }
        } else if (move == MOVE_ATTACK && kind == TARGET_FLEET) {
            if (Flottak[target].display_flags & fMeteor) {
                // Both uses of event 18 name the meteor first. The second argument is 2 when a
                // fleet attacks the meteor and 1 when the meteor strikes a planet.
                raise_story_special_event(18, target, 2, f);
            } else {
                start_fleet_battle(f, target, 0);
                battle = true;
            }
        } else if (move == MOVE_ATTACK && kind == TARGET_PLANET) {
            if (F.display_flags & fMeteor) {
                raise_story_special_event(18, f, 1, target);
            } else {
                // Troops land directly when no defending fleet is within 15 units and the planet
                // has no space base and no listed defence building, or when it carries info -8080
                // or -8241. Otherwise a space battle comes first; defender may then be 0, leaving
                // the planet to fight alone.
                int defender = fleet_at_planet(target, DEFENDER_RADIUS, true, false, false, false, 0);
                if (planet_has_info(target, -8080) || planet_has_info(target, -8241))
                    start_ground_invasion(f, target);
                else if (!defender && Bolygok[target].pSpBaseHany == 0 && !planet_has_defence_building(target))
                    start_ground_invasion(f, target);
                else
                    start_fleet_battle(f, defender, target);
                battle = true;
            }
        } else if (move == MOVE_GO && kind == TARGET_FLEET &&
                   !(Flottak[target].special_flags & (fSpecKolonizalo | fSpecTerraformalo))) {
            bool merged = Flottak[target].fTulaj == owner;
            if (merged) merge_fleets(target, f);
            on_fleet_arrived(f, kind, target);
            if (merged) return false;
        }
        // Battles and story events may have removed the fleet, so it is looked up again before its
        // record is used.
        if (fleet_in_use(f)) {
            FleetRecord& G = Flottak[f];
            if (!is_trader_id(G.fAzonosito)) {
                if (!to_wormhole) advance_fleet_waypoint(f);
            } else if (!(G.flags & fHidden)) {
                dock_trader(f);
            }
        }
    }
    if (fleet_in_use(f)) {
        Flottak[f].fX = x;
        Flottak[f].fY = y;
    }
    // These run after the position is stored, so whatever they set off finds the fleet at its
    // place of arrival.
    dispatch_space_war_event();
    dispatch_fleet_arrival();
    dispatch_ground_battle_result();
    return battle;
}

void send_trader_off(int f)
{
    FleetRecord& F = Flottak[f];
    // A docked trader leaves only on a roll of 0. One that is not hidden makes no draw and chooses
    // a planet at once.
    if ((F.flags & fHidden) && RANDOM_RANGE_LOGGED(TRADER_STREAM, 0, 100) != 0) return;
    int home = nearest_planet_to_fleet(f, 1000000.0f, false, false);
    Flottak[f].flags &= static_cast<uint8_t>(~fHidden);
    // The pick is made in one pass over the planets. It must be reset first, and a later success
    // replaces an earlier one, so the loop must not stop at the first hit.
    reset_weighted_pick();
    int chosen = 0;
    for (int p = 1; p <= HanyBolygo; ++p) {
        int o = Bolygok[p].pTulaj;
        if (o < 1 || o > MAX_PLAYER_EMPIRES || p == home) continue;
        // Relations are read from the owner of the planet where the trader stands. If that planet
        // has no owner, the candidate's relation to itself is used; owners above the player
        // empires count as neutral, with both factors 1.
        int from = home && Bolygok[home].pTulaj ? Bolygok[home].pTulaj : o;
        int r1 = 1, r2 = 1;
        if (from <= MAX_PLAYER_EMPIRES) {
            const RelationRecord& rel = Viszony[from][o];
            r2 = rel.vSzovetsegiAllapot;
            r1 = (rel.vLebukottKemek & 0xff) ? 2 : 1;
        }
        float dx = Flottak[f].fX - Bolygok[p].px, dy = Flottak[f].fY - Bolygok[p].py;
        // Beyond 900 map units a planet draws no trade, rather than a negative weight.
        int near = 900 - static_cast<int>(std::sqrt(dx * dx + dy * dy));
        if (near < 0) near = 0;
        // At distance 300, near is 600: the weight is 1800 with neutral relations and 5400 with a
        // building of kind 50. An alliance state of 0 makes the weight 0.
        int weight = near * (count_planet_objects(p, 50, false) > 0 ? 3 : 1) * r1 * r2 * 3;
        if (weighted_pick_roll(TRADER_STREAM, weight)) chosen = p;
    }
    // With no planet chosen the trader stays put but is no longer hidden, so it tries again next
    // tick without the roll.
    if (chosen) order_fleet_move(f, MOVE_GO, TARGET_PLANET, static_cast<float>(chosen), 0);
}

void handle_empty_fleet(int f)
{
    FleetRecord& F = Flottak[f];
    // Wormholes and meteors are fleet records that may have no ships. Any fleet that gains ships
    // starts its count of empty ticks afresh.
    if (F.fShips > 0 || is_wormhole(F) || (F.display_flags & fMeteor)) {
        F.empty_ticks = 0;
        return;
    }
    int owner = F.fTulaj;
    // A split in progress can leave a fleet empty for a while, so the local player's view may hold
    // it open. The hook may be unset.
    bool being_split = fleet_view_hooks.fleet_held_open && fleet_view_hooks.fleet_held_open(f);
    if (owner == EN && !being_split) {
        int32_t fleet = f;
        Multi_Send(CMD_DELETE_EMPTY_FLEET, EN, {cmd_field(fleet)});
    }
    // A network player's machine that never asks (or asks no more) must not keep it: every
    // machine removes it at the same tick once it stayed empty long enough to be filled.
    bool kept_too_long = multiplayer_game && ++F.empty_ticks >= EMPTY_FLEET_TICKS;
    // Owners whose PlayerKi is not 1 lose an empty fleet at once on every machine. The others wait
    // for the command sent above or, in a network game, for the limit on empty ticks.
    if (owner > MAX_EMPIRES || PlayerKi[owner] != 1 || kept_too_long) remove_fleet_units(f);
}

} // namespace

void step_fleets()
{
    for (int f = 1; f <= FleetCount; ++f) {
        if (!fleet_in_use(f)) continue;
        if (!check_fleet_order(f)) continue;
        FleetRecord& F = Flottak[f];
        if (F.fMozgasTipus > 0 && F.fSebesseg > 0) {
            float tx, ty;
            // The mark is set in step_galaxy_tick() for fleets with a ship in a running battle;
            // such a fleet loses its order instead of moving.
            if (F.special_flags & FSPEC_MARKED) {
                stop_fleet(f);
            } else if (move_fleet(f, tx, ty)) {
                // Once a battle starts, the later fleets wait for the next tick.
                if (arrive(f, tx, ty)) return;
            }
        }
        // The arrival may have merged or removed the fleet, so it is checked again before the
        // trader and empty fleet steps.
        if (!fleet_in_use(f)) continue;
        const FleetRecord& G = Flottak[f];
        if (G.fTulaj == EMPIRE_TRADERS && is_trader_id(G.fAzonosito) && G.fMozgasTipus == MOVE_STAND)
            send_trader_off(f);
        if (fleet_in_use(f)) handle_empty_fleet(f);
    }
}

bool serialise_galaxy_tick_count(int mode, int version)
{
    // Nothing is read or written for older versions, because their stream has no such value and
    // reading one would shift everything after it.
    if (version < SAVE_VERSION_TICK_COUNT) {
        if (mode == LOAD_MODE) GameTickCount = 0;
        return true;
    }
    // Works on a copy, so a failed read or a refused value leaves the running count untouched.
    int32_t n = GameTickCount;
    if (!serialise_value(n, mode)) return false;
    if (mode != LOAD_MODE) return true;
    if (n < 0) return refuse_stream_value("galaxy tick count", n, 0, INT32_MAX);
    GameTickCount = n;
    return true;
}

void step_galaxy_tick()
{
    // Counted up first, so a new game's first tick is number 1 and the sensor pass runs on ticks
    // 1, 11, 21 and so on.
    ++GameTickCount;
    update_empire_tech_factors();
    if (GameTickCount % 10 == 1) run_sensor_pass();
    // Must come before step_fleets(), which reads the mark to keep fighting fleets in place.
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && fleet_has_ship_in_running_battle(f)) Flottak[f].special_flags |= FSPEC_MARKED;
    update_colony_battle_flags();
    step_fleets();
    step_production();
    // Follows the game speed: at IdoSpeed 3 the clock gains 0.002 per tick.
    StarmapPlanetKering += static_cast<float>(IdoSpeed) / 1500.0f;
}
