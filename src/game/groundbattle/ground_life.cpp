// The life cycle of a planet's ground battle: landing, deployment, war start, the tick, the
// decision and what the hand-over asks of the object.
#include "groundbattle/grwar.h"

#include "colony/colony.h"
#include "colony/colony_view.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "info/tutorial.h"
#include "base/screen_state.h"
#include "base/routines.h"
#include "audio/soundenginemain.h"
#include "story/story.h"
#include "surface/colony3d.h"

#include <algorithm>

namespace {

// Guards the planet tables such as Bolygok and Buildings. ground_war checks against its own limit,
// so functions that use both kinds of table test both.
bool planet_ok(int planet) { return planet >= 1 && planet < PLANET_TABLE_SIZE; }

// The range test comes first because callers pass owners and sides that may be 0 or lie outside
// the player table.
bool human_empire(int e) { return e >= 1 && e <= MAX_EMPIRES && PlayerKi[e] == 1; }

// Marks a group as set down. With bit 0x1 gone the deploy functions pass over it, and with TG_DEAD
// gone as well the tick starts moving its carrier.
void place_landed(TankGroup& g)
{
    g.flags &= ~TG_DEAD;
    g.landing.state &= ~(0x1u | 0x4u | 0x20u);
    g.landing.state |= 0x2u | 0x8u | 0x10u;
}

void set_factors(TankGroup& g)
{
    g.top_speed = 3.0f;
    g.factor_a = 2.5f;
    g.factor_b = 0.15f;
    g.factor_c = 0.3f;
}

// A free cell near (cx, cy), else anywhere; (100, 100) on a surface with no room at all.
void landing_cell(int planet, int cx, int cy, int& x, int& y)
{
    x = y = 100;
    if (!LocateTankSuitablePosition(planet, &x, &y, cx, cy)) LocateTankSuitablePosition(planet, &x, &y, -1, -1);
}

} // namespace

// Decides who holds the ground: one side's number, OUTCOME_NOBODY on an empty surface, or
// OUTCOME_RUNNING. The answer is kept until something clears decided. The call can also start the
// hand-over countdown, so it is more than a query.
int check_battle_outcome(GrWar& w)
{
    int planet = w.planet;
    bool hold = false;
    // On the story's battle planet, buildings of kinds 14, 15 and 16 hold off a conqueror: while
    // one stands, a win by anyone but the owner is reported as still running.
    if (planet_ok(planet) && planet == StoryAdat.StoryBattlePlanet)
        hold = count_planet_objects(planet, 14, false) + count_planet_objects(planet, 15, false) +
                   count_planet_objects(planet, 16, false) >
               0;
    // During the pause the battle counts as running, although the result is already stored.
    if (w.handover_countdown != -1) return OUTCOME_RUNNING;
    int owner = planet_ok(planet) ? Bolygok[planet].pTulaj : 0;
    auto result = [&](int r) { return (r == owner || !hold || r == OUTCOME_NOBODY) ? r : OUTCOME_RUNNING; };
    if (w.decided) return result(w.outcome);
    // A human player's planet or troops get the pause before the hand-over. Every machine knows
    // who is human; which empire is its own differs, and must not decide the shared outcome.
    bool human_was_present = false;
    // This reads who was present at the previous judgement, so it must come before the arrays are
    // cleared. A human whose last group has just died is still counted this way.
    for (int e = 1; e <= GROUND_EMPIRES; ++e) human_was_present |= w.present[e] && human_empire(e);
    std::fill(std::begin(w.present), std::end(w.present), 0);
    std::fill(std::begin(w.sensor), std::end(w.sensor), 0);
    int r = OUTCOME_NOBODY;
    for (int s = 0; s < w.hanytank(); ++s) {
        const TankGroup* g = w.group(s);
        if (!g) continue;
        // Both flags are needed to skip a group. Troops waiting to land carry TG_DEAD alone and
        // still count for their side.
        if ((g->flags & TG_DEAD) && (g->flags & TG_REMOVED)) continue;
        if ((g->flags2 & TG2_INACTIVE) || (g->flags & TG_MINE)) continue;
        // Folds the sides together: the first group sets the result, a different side turns it
        // into running, and it stays so. Sides 2, 2, 3 give 2, 2, running.
        r = (r == OUTCOME_NOBODY || r == g->side) ? g->side : OUTCOME_RUNNING;
        if (g->side >= 1 && g->side <= GROUND_EMPIRES) w.present[g->side] = 1;
        if ((g->flags & TG_SENSOR) && g->owner >= 1 && g->owner <= GROUND_EMPIRES) w.sensor[g->owner] = 1;
    }
    // The battle has just ended and a human owns the planet or had troops there. The result is
    // stored, but the caller hears that it still runs until the countdown is over. Simulated
    // battles and those among computer players skip the pause.
    if (w.outcome == OUTCOME_RUNNING && r != OUTCOME_RUNNING && (human_empire(owner) || human_was_present) &&
        !w.simulating) {
        // Nothing is stored as decided here, so each later call judges again and notices when the
        // holding buildings are gone.
        if (hold) return OUTCOME_RUNNING;
        w.outcome = r;
        w.decided = 1;
        w.handover_countdown = 80;
        return OUTCOME_RUNNING;
    }
    w.outcome = r;
    w.decided = 1;
    return result(r);
}

// Returns the result last stored without judging again, unlike is_ground_battle_running.
int ground_battle_outcome(int planet)
{
    const GrWar* w = ground_war(planet);
    return w ? w->outcome : OUTCOME_NOBODY;
}

// Judges the battle if need be, so asking can start the hand-over countdown.
int is_ground_battle_running(int planet)
{
    GrWar* w = ground_war(planet);
    return w && check_battle_outcome(*w) == OUTCOME_RUNNING ? 1 : 0;
}

// Refreshes the battle mark of every planet, and on those with a running battle marks the fleets
// whose groups stand against the owner.
void update_colony_battle_flags()
{
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        BolygoTipus& planet = Bolygok[p];
        if (!planet.pTulaj) {
            planet.pHarcbanAll = 0;
            continue;
        }
        GrWar& w = ground_wars[p - 1];
        planet.pHarcbanAll = check_battle_outcome(w) == OUTCOME_RUNNING;
        if (!planet.pHarcbanAll) continue;
        for (int s = 0; s < w.hanytank(); ++s) {
            const TankGroup* g = w.group(s);
            if (!g || !is_group_active(w, s) || g->owner == planet.pTulaj) continue;
            if (g->flags & (TG_CONVERTED | TG_MINE | TG_COMPANION)) continue;
            // The first unit speaks for the whole group. Only a positive number is a fleet;
            // garrison units carry a negative one.
            int f = g->fleets.empty() ? 0 : g->fleets[0];
            if (f > 0 && f <= FleetCount && fleet_in_use(f)) Flottak[f].flags |= 1;
        }
    }
}

// Counts one step per call and hands the planet over on the step that reaches -1, which is also
// the resting value. Started at 80, that is the 81st call.
void run_handover_countdown(GrWar& w)
{
    if (w.handover_countdown == -1) return;
    if (--w.handover_countdown != -1) return;
    const int planet = w.planet;
    if (!planet_ok(planet)) return;
    // Asked only now that the countdown stands at -1; before that the answer would be running.
    const int outcome = check_battle_outcome(w);
    // Read before the hand-over, which may change the owner, so that a capture can be told from a
    // successful defence.
    const int before = Bolygok[planet].pTulaj;
    hand_over_colony(planet, outcome, false);
    ++ground_battle_stats.finished;
    if (Bolygok[planet].pTulaj != before) ++ground_battle_stats.captured;
    ++ground_battle_stats.realtime;
    w.finished = 1;
}

void tick_ground_battles()
{
    ++ground_tick_counter;
    const int steps = battle_steps_per_tick();
    // The viewed planet's battle runs in real time; that of every other planet is decided,
    // and its hand-over countdown runs here, alike on every machine.
    const TickView view = tick_view_hook ? tick_view_hook() : TickView{};
    // In a multiplayer game no planet counts as viewed, so each one takes the same path on every
    // machine.
    const int viewed = !multiplayer_game && view.colony_screen ? view.colony_planet : 0;
    for (int p = 1; p <= HanyBolygo && p <= GROUND_WARS; ++p) {
        GrWar& w = ground_wars[p - 1];
        for (int k = 0; k < steps; ++k) {
            // A negative value means that no destruction is set. The countdown falls once per
            // battle step, so it runs faster at a higher game speed.
            if (w.destruction_countdown < 0) continue;
            if (--w.destruction_countdown == 0) {
                // The countdown is still 0 during this call and is put to rest only afterwards;
                // the effects made for the buildings depend on that.
                destroy_planet_buildings(p);
                w.destruction_countdown = -1;
            }
        }
        // The carriers move with the game's ticks, one step per battle step, not with the colony
        // screen's input steps: their draws from the shared streams and the groups they set down
        // or take away must come alike on every machine, whatever screen it shows.
        for (int k = 0; k < steps; ++k)
            for (int s = 0; s < w.hanytank(); ++s)
                if (const TankGroup* g = w.group(s); g && !(g->flags & TG_DEAD) && !(g->landing.state & 0x1))
                    update_landing_motion(w, s);
        if (ground_tick_counter % 300 == 0) trim_ground_tables(w);
        if (p != viewed) run_handover_countdown(w);
    }
    if (viewed >= 1 && viewed <= GROUND_WARS) {
        GrWar& w = ground_wars[viewed - 1];
        // With no battle on the viewed planet, the first four bytes of each empire's 64-byte block
        // are cleared, so the computer player does not go on with an old plan.
        if (!Bolygok[viewed].pHarcbanAll)
            for (int e = 1; e <= GROUND_EMPIRES; ++e) std::fill_n(w.ai_state + 64 * e, 4, uint8_t{0});
        else
            run_ground_battle_ai(w);
        if (viewed != skip_update_planet) update_ground_battle(w);
    }
    skip_update_planet = 0;
}

// Removes every building and then every group that the damage kills. Buildings go first, and
// references to each number are dropped even if its place was already empty.
void destroy_planet_buildings(int planet)
{
    GrWar* w = ground_war(planet);
    if (!w || !planet_ok(planet)) return;
    game_log("Registered number of %s is %d", "ground_life.cpp", __LINE__);
    for (int k = 1; Buildings[planet] && k <= BuildingCount[planet]; ++k) {
        if (Buildings[planet][k].eTipus != 0) {
            // A flash over each; the pieces make nothing while the countdown stands at 0.
            float h = 0, x = 0, y = 0;
            if (target_point(*w, -k, h, x, y)) ground_blast_effects(*w, h, x, y, 10, 16);
            remove_planet_object(planet, k);
        }
        forget_group_references(*w, -k);
    }
    for (int s = 0; s < w->hanytank(); ++s) {
        const TankGroup* g = w->group(s);
        if (!g) continue;
        // The damage is far above the 70000 hit points of the strongest hull.
        if (damage_group(*w, s, 10000000, NO_TARGET)) {
            // The planet's end leaves a mark of its own over the one the group's death left (the
            // view keeps it only on the surface it shows).
            if (!(g->flags & TG_TURRET)) surface_scorch_mark(w->planet, g->world_h, g->world_x, g->world_y);
            remove_tank_group(*w, s);
            forget_group_references(*w, s);
        }
    }
    if (planet == current_planet) SelectedBuilding = 0;
}

// Gives each active group a free cell and the basic speeds. Where no cell is found, the group
// stays where it is.
void place_all_ground_groups()
{
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        GrWar& w = ground_wars[p - 1];
        w.groupmaxsize = 1;
        for (int s = 0; s < w.hanytank(); ++s) {
            if (!is_group_active(w, s)) continue;
            int x = 100, y = 100;
            if (LocateTankSuitablePosition(p, &x, &y, -1, -1)) set_group_position(w, s, x, y);
            set_factors(*w.group(s));
        }
    }
    update_colony_battle_flags();
}

// Takes the ground units off a fleet and puts them on the planet one at a time. A human's troops
// get a record and wait to be deployed, while those of other empires are set down at once.
// Carriers also get a companion group, linked both ways by slot number.
void land_fleet_troops(int fleet, int planet, bool centred)
{
    GrWar* w = ground_war(planet);
    if (!w || !planet_ok(planet) || !fleet_in_use(fleet)) return;
    ++ground_battle_stats.started;
    // Remembered for ground_battle_attacking_fleet, which the hand-over asks later.
    w->landing_fleet = fleet;
    int o = Flottak[fleet].fTulaj;
    int landed = 0;
    for (int i = 1; i <= TankokCount; ++i) {
        UnitEntry& e = Tankok[i];
        if (e.kTerv == ENTRY_FREE || e.place != fleet) continue;
        const TervTipus* d = design_in_table(o, e.kTerv) ? design_record(o, e.kTerv) : nullptr;
        int hp = unit_hit_points(o, e.kTerv);
        if (!d || d->tTipus != 2 || hp <= 0) continue;
        // Copied because take_units changes the fleet's entries below.
        int design = e.kTerv, count = e.count;
        for (int u = 0; u < count; ++u) {
            poll_sound(1); // a large landing searches many cells: the music plays on meanwhile
            int x = 100, y = 100;
            if (!centred) landing_cell(planet, 120, 120, x, y);
            // In a single-player game the troops start as dead and landing, which keeps them out
            // of the fight until they are deployed. The flags matter only if the unit opens a new
            // group.
            uint32_t flags = multiplayer_game ? 0 : (TG_DEAD | TG_LANDING);
            int s = add_tank_group(*w, design, hp, o, fleet, true, x, y, flags);
            TankGroup* g = w->group(s);
            // The whole group moves to the cell found for its newest unit.
            if (!(o >= 1 && o <= MAX_EMPIRES && PlayerKi[o] == 1)) {
                set_group_position(*w, s, x, y);
                place_landed(*g);
            }
            if (g->flags & TG_CARRIER) {
                int cx = 100, cy = 100;
                landing_cell(planet, -1, -1, cx, cy);
                // The marker 0x8000 makes this a companion. Its fleet is -1, so it is not taken
                // for a unit of the landing fleet.
                int c = add_tank_group(*w, design, 0x8000, o, -1, true, cx, cy, 0);
                set_group_position(*w, c, cx, cy);
                TankGroup* cg = w->group(c);
                w->group(s)->companion = c;
                cg->carrier = s;
                set_factors(*cg);
                cg->flags |= TG_DEAD | TG_LANDING;
            }
            ++landed;
        }
        // Done once per entry, after all its units are on the surface. Entries that cannot land
        // are skipped above and stay in the fleet.
        take_units(fleet, design, count);
    }
    game_log("land_fleet_troops(%d, %d): %d units landed", fleet, planet, landed);
    RearrangeTankGroups(*w, o);
}

void simulate_ground_battle(int planet)
{
    GrWar* w = ground_war(planet);
    if (!w || !planet_ok(planet)) return;
    simulate_ground_battle(*w);
    ++ground_battle_stats.finished;
}

// Opens a battle after a landing. If one side stands alone, the planet changes hands at once;
// otherwise the players are warned and those concerned are taken to the colony screen.
void start_ground_war(int planet)
{
    GrWar* w = ground_war(planet);
    if (!w || !planet_ok(planet)) return;
    game_log("!!! Ground war started on planet %d !!!", planet);
    tutorial.wait_battle = 0; // a lesson waiting for a battle goes on
    // Must come before the outcome is judged, so that these groups do not take part in it.
    remove_special_groups(*w);
    for (int e = 1; e <= GROUND_EMPIRES; ++e) {
        w->charge_a[e] = 140;
        w->charge_b[e] = 240;
    }
    w->finished = 0;
    int outcome = check_battle_outcome(*w);
    // An empty surface is not a win for anyone, so it takes the other branch and hands nothing
    // over.
    if (outcome != OUTCOME_RUNNING && outcome != OUTCOME_NOBODY) {
        GroundBattleReturnScreen.screen = 0;
        int before = Bolygok[planet].pTulaj;
        hand_over_colony(planet, outcome, false);
        ++ground_battle_stats.finished;
        if (Bolygok[planet].pTulaj != before) ++ground_battle_stats.captured;
        w->finished = 1;
    } else {
        std::fill(std::begin(w->not_watching), std::end(w->not_watching), 0);
        ground_war_message_countdown = 900;
        // This machine's player is concerned if the planet or any group on it is theirs.
        bool local = Bolygok[planet].pTulaj == EN;
        for (int s = 0; s < w->hanytank() && !local; ++s)
            if (const TankGroup* g = w->group(s)) local = g->owner == EN;
        if (local) {
            // Keeps the present screen, planet and pause state for return_from_ground_battle_view,
            // so it must be stored before the requests and the pause below.
            GroundBattleReturnScreen = {current_screen, current_planet, game_paused};
            requested_screen = SCREEN_COLONY;
            requested_planet = planet;
            if (!multiplayer_game) {
                set_game_speed(1);
                game_paused = 1;
            }
        }
        // A player placing a building on the planet when the invasion comes stops placing it.
        if (colony_screen_hooks.ground_war_started) colony_screen_hooks.ground_war_started(planet);
    }
    std::fill(std::begin(w->retreat), std::end(w->retreat), 0);
}

// A screen of 0 means that there is nothing to go back to.
GroundBattleReturn GroundBattleReturnScreen;

void return_from_ground_battle_view(int planet)
{
    GroundBattleReturn& r = GroundBattleReturnScreen;
    // The space battle screen is replaced by the star map as the place to return to.
    if (r.screen == SCREEN_BATTLE) r.screen = SCREEN_STARMAP;
    // Does nothing if the player has already left this colony's screen or no return was stored.
    if (current_screen != SCREEN_COLONY || current_planet != planet || r.screen == 0) return;
    requested_screen = r.screen;
    requested_planet = r.planet;
    game_paused = r.paused;
    // Clears the stored screen so that the return happens once.
    r.screen = 0;
}

// Sets down the owner's first waiting group exactly in the given cell, or leaves it waiting if
// that cell won't do.
void deploy_landing_group_at_cell(GrWar& w, int x, int y, int owner)
{
    int s = -1;
    for (int t = 0; t < w.hanytank() && s < 0; ++t) {
        const TankGroup* g = w.group(t);
        if (g && g->owner == owner && (g->flags & TG_LANDING) && (g->landing.state & 0x1)) s = t;
    }
    if (s < 0) return;
    int fx = -1, fy = -1;
    // The search may offer a neighbouring cell instead; only the very cell asked for is accepted.
    if (!LocateTankSuitablePosition(w.planet, &fx, &fy, x, y) || fx != x || fy != y) return;
    set_group_position(w, s, x, y);
    SurfaceGridRecord& r = surface_grids[w.planet - 1];
    // is_cell_blocked reads the grid through the global pointer set below, so the grid has to
    // exist and be selected before the search.
    if (!r.proximity_built) build_occupancy_grid(r);
    blocked_cell_grid = r.proximity.data();
    int cx = -1, cy = -1;
    bool found = search_cells_around(is_cell_blocked, x, y, &cx, &cy, 1, 1);
    if (!found || cx != x || cy != y) return;
    TankGroup* g = w.group(s);
    place_landed(*g);
    g->flags &= ~TG_LANDING;
}

// Sets down all of the owner's waiting groups around a point. With all set, groups without the
// landing flag are included if they still wait.
void deploy_landing_groups_near_cell(GrWar& w, int x, int y, int owner, bool all)
{
    // Keeps the centre of the search at least 11 cells from the low edge and at 189 at most.
    x = std::clamp(x, 11, 189);
    y = std::clamp(y, 11, 189);
    for (int s = 0; s < w.hanytank(); ++s) {
        TankGroup* g = w.group(s);
        if (!g || g->owner != owner || (g->flags & (TG_TURRET | TG_MINE)) || !(g->landing.state & 0x1)) continue;
        if (!all && !(g->flags & TG_LANDING)) continue;
        int cx = x, cy = y;
        landing_cell(w.planet, x, y, cx, cy);
        set_group_position(w, s, cx, cy);
        place_landed(*g);
        g->flags &= ~TG_LANDING;
    }
}

// Prepares a waiting group for landing but leaves bit 0x1, so it still counts as waiting. Bit 0x2
// decides the others: state 0x13 becomes 0x2B, and 0x19 becomes 0x21.
void update_landing_group_flags(GrWar& w, int slot)
{
    TankGroup* g = w.group(slot);
    if (!g || !(g->landing.state & 0x1)) return;
    if (g->landing.state & 0x2) {
        g->landing.state &= ~0x10u;
        g->landing.state |= 0x8u;
    } else {
        g->landing.state &= ~(0x8u | 0x10u);
    }
    g->flags &= ~TG_DEAD;
    g->landing.state |= 0x20u;
}

// ---- what the colony hand-over asks ---------------------------------------------------------

void remove_special_groups(int planet)
{
    if (GrWar* w = ground_war(planet)) remove_special_groups(*w);
}

int ground_battle_attacking_fleet(int planet)
{
    const GrWar* w = ground_war(planet);
    return w ? w->landing_fleet : 0;
}

// Sends the surviving units of every side except the given owner back to a fleet, then clears
// their groups off the surface.
void return_losing_groups(int planet, int owner)
{
    GrWar* w = ground_war(planet);
    if (!w || !planet_ok(planet)) return;
    // Removes a group together with its companion or carrier. The link is read first, because the
    // record is gone after the removal.
    auto drop = [&](int s) {
        TankGroup* g = w->group(s);
        int linked = g->companion >= 0 ? g->companion : -1;
        if (g->flags & TG_COMPANION) linked = g->carrier;
        remove_tank_group(*w, s);
        forget_group_references(*w, s);
        if (linked >= 0 && linked != s && w->group(linked)) {
            remove_tank_group(*w, linked);
            forget_group_references(*w, linked);
        }
    };
    for (int s = 0; s < w->hanytank(); ++s) {
        TankGroup* g = w->group(s);
        if (!g || g->side == owner || (g->flags & (TG_MINE | TG_COMPANION | TG_TURRET))) continue;
        // Taken from the record before drop deletes it.
        int empire = g->side, units = live_count(*g), design = g->design;
        int fleet = 0;
        for (int32_t f : g->fleets)
            if (fleet == 0 && f > 0) fleet = f;
        // The units go back to the fleet they came from if it still exists, belongs to their side
        // and has room. Otherwise another fleet is looked for.
        bool own = fleet > 0 && fleet <= FleetCount && fleet_in_use(fleet) && Flottak[fleet].fTulaj == empire &&
                   Flottak[fleet].fGroundUnits < Flottak[fleet].fGroundCapacity;
        if (!own) fleet = fleet_for_returning_units(empire, planet);
        // Garrison units leave their garrison as they board.
        for (int i = 0; i < g->mennyi; ++i)
            if (g->hp[static_cast<size_t>(i)] > 0 && g->fleets[static_cast<size_t>(i)] < 0)
                take_units(g->fleets[static_cast<size_t>(i)], design, 1);
        // Only live units board. If no fleet is found, they are lost with the group.
        if (fleet > 0 && units > 0) TankNew(fleet, design, units);
        drop(s);
    }
    // Companions were passed over above. Any that are left go now, whichever side they belong to.
    for (int s = 0; s < w->hanytank(); ++s)
        if (const TankGroup* g = w->group(s); g && (g->flags & TG_COMPANION)) {
            remove_tank_group(*w, s);
            forget_group_references(*w, s);
        }
}

// Empties the distance grids and marks them as not built; the planet's groups and buildings are
// not affected.
void release_surface_grid(int planet)
{
    if (planet < 1 || planet > GROUND_WARS) return;
    GroundDistanceMap& m = ground_distance_maps[planet - 1];
    for (auto& g : m.grids) g.clear();
    m.built = 0;
}

void clear_retreat_flags(int planet)
{
    if (GrWar* w = ground_war(planet)) std::fill(std::begin(w->retreat), std::end(w->retreat), 0);
}

int selected_live_group_count(int planet)
{
    GrWar* w = ground_war(planet);
    int n = 0;
    for (int s = 0; w && s < w->hanytank(); ++s)
        if (const TankGroup* g = w->group(s); g && (g->flags & TG_SELECTED) && !(g->flags & TG_DEAD)) ++n;
    return n;
}

// The first match wins, so a side in retreat shows as retreating even while its groups have an
// attack order.
int group_order_state(const GrWar& w, const TankGroup& g)
{
    if (g.side >= 1 && g.side <= GROUND_EMPIRES && w.retreat[g.side]) return ORDER_RETREATING;
    if (g.flags & TG_ATTACK) return ORDER_ATTACKING;
    if (g.flags & TG_MOVING) return ORDER_MOVING;
    // No order, but it fires at what came into its reach.
    if (g.auto_target != NO_TARGET) return ORDER_GUARDING;
    return ORDER_WAITING;
}

// ---- what the colony commands ask -----------------------------------------------------------

int ground_group_owner(int planet, int group)
{
    const GrWar* w = ground_war(planet);
    const TankGroup* g = w ? w->group(group) : nullptr;
    return g ? g->owner : -1;
}

void order_group_attack(int planet, int group, int target)
{
    GrWar* w = ground_war(planet);
    if (!w || !w->group(group)) return;
    // A target may be a building, given as a negative number, or NO_TARGET. Only a group number
    // has to name an existing group.
    if (target != NO_TARGET && target >= 0 && !w->group(target)) return;
    TankGroup* g = w->group(group);
    // The old route is dropped, or the group would still have waypoints to follow besides its new
    // target.
    g->waypoints.clear();
    g->waypoint_next = 0;
    set_group_target(*w, group, target);
}

void stop_group(int planet, int group)
{
    GrWar* w = ground_war(planet);
    if (TankGroup* g = w ? w->group(group) : nullptr) stop_group_record(*g);
}

// The destruction countdown hangs on the planet's kind-43 building and on its owner: either
// going ends it.
void forget_kind43_building(int planet)
{
    if (GrWar* w = ground_war(planet)) w->destruction_countdown = -1;
}

// The value is counted in battle steps by tick_ground_battles, which destroys everything when it
// reaches 0; -1 means no countdown.
void set_self_destruct_timer(int planet, int value)
{
    if (GrWar* w = ground_war(planet)) w->destruction_countdown = value;
}

// A second call takes the retreat back, so callers that need a definite state must know the
// present one.
void toggle_retreat(int planet, int empire)
{
    GrWar* w = ground_war(planet);
    if (w && empire >= 1 && empire <= GROUND_EMPIRES) w->retreat[empire] = !w->retreat[empire];
}
