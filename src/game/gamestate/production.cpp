// Production output: the two production lines of every planet advance every tick, pay out of
// their owner's production money and hand finished units to register_produced_units.
#include "gamestate/galaxy.h"

#include "empire/mi.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "gamestate/units.h"
#include "base/screen_state.h"
#include "base/routines.h"
#include "base/vocab.h"
#include "gamestate/selection.h"
#include "story/story.h"

#include <cmath>

// Indexed by planet number. finish_unit passes the stored fleet to its next search and then stores
// the fleet it got.
int32_t PlanetProductionFleet[201] = {};
// Money each empire's production lines may still need this month, summed afresh in every
// step_production.
double ProductionReserve[19] = {};

namespace {

constexpr int PRODUCTION_AREA = 1;
constexpr float PRODUCTION_FLEET_RADIUS = 6.0f;
constexpr int MOBILE_BASE_HULL = 80;

// Identities are exchanged and never copied, so a line that starts with 1..4 keeps each of them
// exactly once.
void swap_identity(BolygoGyartasTipus& g, int line, int a, int b)
{
    uint8_t t = g.azonosito[line][a];
    g.azonosito[line][a] = g.azonosito[line][b];
    g.azonosito[line][b] = t;
}

} // namespace

// Removes slot `from` by moving the later ones down. The removed item's identity ends up in slot
// 3: identities 1, 2, 3, 4 become 2, 3, 4, 1 for `from` 0. Only the design of slot 3 is cleared,
// since design 0 alone marks a slot as empty.
void shift_production_slots(BolygoGyartasTipus& g, int line, int from)
{
    for (int i = from; i < 3; ++i) {
        g.terv[line][i] = g.terv[line][i + 1];
        g.mennyiseg[line][i] = g.mennyiseg[line][i + 1];
        g.ismetles[line][i] = g.ismetles[line][i + 1];
        g.orbitba[line][i] = g.orbitba[line][i + 1];
        swap_identity(g, line, i, i + 1);
    }
    g.terv[line][3] = 0;
}

// Gives 0 for an empty slot or a design without a record.
int production_build_time(int owner, int design)
{
    const TervTipus* d = design >= 1 ? design_record(owner, design) : nullptr;
    return d ? d->tGyartasIdo : 0;
}

namespace {

void finish_unit(int p, int line, const TervTipus& d, int design)
{
    BolygoTipus& planet = Bolygok[p];
    BolygoGyartasTipus& g = planet.gyartas;
    int owner = planet.pTulaj;
    int f = fleet_at_planet(p, PRODUCTION_FLEET_RADIUS, true, true, line == 1, false, PlanetProductionFleet[p]);
    PlanetProductionFleet[p] = f;
    game_log("Gyartasnal uj flotta: %d, atiranyitas: %d", f, g.redirect_planet);
    // Ships always go to orbit. A ground unit does so only if the fleet found has room and its
    // slot's boarding flag is set. The flag is read from slot 0, so this must run before the queue
    // moves on.
    bool to_orbit = d.tTipus == 1 || (f > 0 && Flottak[f].fGroundUnits < Flottak[f].fGroundCapacity && g.orbitba[1][0]);
    int redirect = d.tUrbazis ? 0 : g.redirect_planet;
    register_produced_units(owner, p, f, design, 1, redirect, to_orbit, d.tTipus, d.tVadasz, d.tUrbazis,
                            d.tAlapTalalmany == MOBILE_BASE_HULL, false);
}

} // namespace

// Scales the production speed of empires whose PlayerKi is not 1. Levels outside 1..4 leave it
// unchanged.
double production_difficulty_factor(int difficulty)
{
    switch (difficulty) {
    case 1: return 0.75;
    case 2: return 1.2;
    case 3: return 2.0;
    case 4: return 1.8;
    }
    return 1.0;
}

// Takes the finished item out of slot 0, puts a repeating one back at the end and starts the time
// of whatever comes next.
void advance_production_queue(int planet, int line)
{
    BolygoGyartasTipus& g = Bolygok[planet].gyartas;
    int owner = Bolygok[planet].pTulaj;
    // The item is copied first because the shift overwrites slot 0.
    int16_t design = g.terv[line][0];
    uint8_t quantity = g.mennyiseg[line][0], repeat = g.ismetles[line][0], orbit = g.orbitba[line][0];
    shift_production_slots(g, line, 0);
    g.kesz[line] = 0;
    // Items with a quantity of 0 are skipped, as they have nothing to build. The guard ends the
    // loop after one pass over the four slots.
    for (int guard = 0; guard < 4 && g.terv[line][0] > 0 && g.mennyiseg[line][0] == 0; ++guard)
        shift_production_slots(g, line, 0);
    if (repeat) {
        // k is the slot behind the last filled one. With A repeating and B waiting, the shift
        // leaves B in slot 0, so A returns in slot 1.
        int k = 0;
        for (int i = 0; i < 3; ++i)
            if (g.terv[line][i] > 0) k = i + 1;
        g.terv[line][k] = design;
        g.mennyiseg[line][k] = quantity;
        g.ismetles[line][k] = repeat;
        g.orbitba[line][k] = orbit;
        // The shift left A's identity in slot 3, and this exchange gives it back to the item.
        swap_identity(g, line, k, 3);
    }
    if (g.terv[line][0] > 0) g.ido[line] = production_build_time(owner, g.terv[line][0]);
}

void step_production()
{
    for (int e = 1; e <= MAX_EMPIRES; ++e) ProductionReserve[e] = empire_money[e].money_reserved[PRODUCTION_AREA] = 0;
    int day = game_day_of_month();
    for (int p = 1; p <= HanyBolygo; ++p) {
        BolygoTipus& planet = Bolygok[p];
        int owner = planet.pTulaj;
        for (int line = 0; line < 2; ++line) {
            BolygoGyartasTipus& g = planet.gyartas;
            int design = g.terv[line][0];
            // Fighting at the planet halts both lines, which keep their remaining time.
            if (design <= 0 || planet.pHarcbanAll) continue;
            const TervTipus* d = design_record(owner, design);
            // The owner is checked before it indexes the per-empire tables, and the build time
            // because it is a divisor below.
            if (!d || owner < 1 || owner > MAX_EMPIRES || d->tGyartasIdo <= 0) continue;
            int capacity = line == 0 ? planet.pTermelesKapacitas0 : planet.pTermelesKapacitas1;
            // At an IdoSpeed of 1, a capacity of 100 works off 3 units of build time per step.
            double rate = IdoSpeed * capacity * 0.03;
            if (PlayerKi[owner] != 1) {
                rate *= production_difficulty_factor(Nehezseg);
                if (multiplayer_game) rate /= 2;
            }
            // The price is spread over the build time: price 600, time 300 and rate 3 cost 6 in
            // this step. A higher rate costs more per step but not more per unit of build time.
            double cost = d->tAr * rate / d->tGyartasIdo;
            // Reserves no more than the rest of the month can use. On day 21 with capacity 100 the
            // limit is 10 * 100 * 1.5 = 1500, so 400 of remaining time counts in full; at price
            // 600 and time 300 that reserves 800.
            double left = std::fmin((31 - day) * capacity * 1.5, static_cast<double>(g.ido[line]));
            ProductionReserve[owner] += left * d->tAr / d->tGyartasIdo;
            empire_money[owner].money_reserved[PRODUCTION_AREA] = ProductionReserve[owner];
            // A step is paid in full or not made at all: without the money the line waits with its
            // time unchanged. A step that costs nothing always goes ahead.
            if (!(cost <= available_money(owner, PRODUCTION_AREA) || cost <= 0)) continue;
            // The time is whole and the fraction is cut off, so 10 less 0.3 is stored as 9.
            g.ido[line] = static_cast<int32_t>(g.ido[line] - rate);
            CHANGE_MONEY_LOGGED(owner, PRODUCTION_AREA, -cost);
            // A line finishes at most one unit per step, and time worked beyond the end is not
            // carried over to the next unit.
            if (g.ido[line] >= 1) continue;

            TervTipus unit = *d; // registering may grow the design tables
            finish_unit(p, line, unit, design);
            if (p == current_planet) {
                if (line == 0 && line_model_present_0) line_model_release_0 = 1;
                if (line == 1 && line_model_present_1) line_model_release_1 = 1;
            }
            ++g.kesz[line];
            if (g.kesz[line] < g.mennyiseg[line][0])
                g.ido[line] = production_build_time(owner, g.terv[line][0]);
            else
                advance_production_queue(p, line);
            // Tested after the queue has moved on, so a line that has just run empty asks for no
            // new model.
            if (p == current_planet && production_panel_open && g.terv[line][0] > 0) {
                if (line == 0)
                    line_model_load_0 = 1, line_progress_0 = 0;
                else
                    line_model_load_1 = 1, line_progress_1 = 0;
            }
        }
    }
}

// Sends finished units to one of three places: a space base into the planet's own list, units for
// orbit into a fleet, and the rest onto the planet. `e` is only logged; the fleet's owner and any
// refund follow the planet's owner.
void register_produced_units(int e, int p, int f, int d, int count, int redirect, bool to_orbit, int type, bool fighter,
                             bool space_base, bool mobile_base, bool delivered)
{
    game_log(
        "Legyartas: Urhajo/Tank legyartva  ki: %d, bolygo: %d, flotta: %d, terv: %d, darab: %d atir: %d, urbe: %d, "
        "tipus: %d, vadasz: %d, spbase: %d, mobilbase: %d, tradeerkezett: %d",
        e, p, f, d, count, redirect, to_orbit, type, fighter, space_base, mobile_base, delivered);
    if (type == -1 || p < 1 || p > HanyBolygo) return;
    // A ground unit whose fleet is gone or full stays on the planet instead.
    if (type == 2 && to_orbit && (!fleet_in_use(f) || Flottak[f].fGroundUnits >= Flottak[f].fGroundCapacity))
        to_orbit = false;
    BolygoTipus& planet = Bolygok[p];
    if (space_base) {
        // A planet holds ten bases; an eleventh is not built.
        if (planet.pSpBaseHany >= 0 && planet.pSpBaseHany < MAX_SPACE_BASES) {
            // The count rises first, so bases fill pSpBase from element 1 and element 0 stays
            // unused.
            ++planet.pSpBaseHany;
            planet.pSpBase[planet.pSpBaseHany] = static_cast<int16_t>(d);
        } else {
            game_log("Space base %d of planet %d not placed: all %d slots taken", d, p, MAX_SPACE_BASES);
        }
        return;
    }
    if (to_orbit) {
        int fleet = f;
        // Redirected ships get a fleet of their own, so the order below does not send off the
        // ships already at the planet.
        if (redirect >= 1 || f == 0) {
            fleet = type == 1 ? create_fleet(fleet_word.c_str(), planet.pTulaj, 0, planet.px, planet.py, 0) : f;
        }
        // With the fleet table full, paid-for ships join the owner's fleet there or nearest;
        // an owner without a fleet gets their price back.
        if (fleet <= 0 && type == 1) fleet = f > 0 ? f : fleet_at_planet(p, 1e9f, true, false, false, false, 0);
        if (fleet <= 0) {
            const TervTipus* t = design_record(planet.pTulaj, d);
            double price = t && d > 0 ? static_cast<double>(t->tAr) * count : 0;
            game_log("Units of design %d of planet %d found no fleet: %.0f paid back", d, p, price);
            if (price > 0) CHANGE_MONEY_LOGGED(planet.pTulaj, 0, price);
            return;
        }
        // One produced fighter item puts five fighters into the fleet, while a delivered count is
        // taken as it stands.
        if (fighter)
            TankNew(fleet, d, delivered ? count : count * 5);
        else if (type == 2)
            TankNew(fleet, d, count);
        else
            for (int i = 0; i < count; ++i) add_ship_entry(fleet, d);
        // The order follows once the ships are in the fleet, and it is given for ships only.
        if (redirect > 0 && type == 1) {
            game_log("Atiranyitas: %d -> %d", p, redirect);
            order_fleet_move(fleet, MOVE_GO, TARGET_PLANET, static_cast<float>(redirect), 0);
            Flottak[fleet].special_flags |= fSpecAtiranyitott;
        }
        if (fleet_in_use(fleet) && Flottak[fleet].fTulaj == 0) remove_fleet_units(fleet);
        return;
    }
    game_log("Registered number of %s is %d", source_file_name(__FILE__).c_str(), 7615);
    // The minus sign tells TankNew that the place is a planet; fleets are passed as positive
    // numbers.
    TankNew(-p, d, count);
}

void move_fleet_toward_empire_point(int fleet)
{
    if (!fleet_in_use(fleet)) return;
    FleetRecord& f = Flottak[fleet];
    // An owner number above MAX_EMPIRES uses the point in element 0.
    int owner = f.fTulaj <= MAX_EMPIRES ? f.fTulaj : 0;
    float dx = static_cast<float>(mKozepX[owner]) - f.fX;
    float dy = static_cast<float>(mKozepY[owner]) - f.fY;
    int a = static_cast<int>(dx), b = static_cast<int>(dy);
    // The small addend keeps the divisor above zero for a fleet already on the point. At 30 and 40
    // away the length is 50, so the fleet moves 3.6 and 4.8, a step of 6.
    float d = std::sqrt(static_cast<float>(a * a + b * b)) + 0.001f;
    f.fX += dx * 6 / d;
    f.fY += dy * 6 / d;
}

// The fleet that took each planet's last finished unit.
bool serialise_production_fleets(int mode)
{
    // The table is saved whole, 201 numbers of 4 bytes, so changing its size would change the
    // stream.
    static_assert(sizeof PlanetProductionFleet == 804);
    return serialise_values(mode, PlanetProductionFleet);
}
