// Computer fleets: the threat a fleet meets at a point, where it flees to, which small
// fleets join, and the daily colonisation. Runs inside the daily computer-player step on
// every machine alike; draws only from stream 10.
#include "empire/mi.h"

#include "empire/diplomac.h"
#include "gamestate/calendar.h"
#include "gamestate/design_stats.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "base/routines.h"
#include "story/story.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Bit 0 of the first flag byte: the fleet is taken into a space battle.
constexpr uint8_t fHarcban = fHidden;

// Indexed by empire number. An order counts here before order_fleet_move_if_idle runs, so the
// figure is orders asked for, whatever that call does with them.
int32_t ai_fleet_orders[19] = {};
int32_t ai_colony_ships_sent[19] = {};

namespace {

constexpr double PI_DET = 3.14159265358979323846;

// atan of t >= 0 by halving the argument twice, then its series: only + - * / and sqrt, so
// every machine gets the same bits.
double det_atan_positive(double t)
{
    // Uses atan t = pi/2 - atan(1/t) to bring the argument to 1 or below. Two halvings then take
    // it under 0.2, where h2 is below 0.04 and 14 terms reach double precision.
    bool inverted = t > 1.0;
    if (inverted) t = 1.0 / t;
    double h = t / (1.0 + std::sqrt(1.0 + t * t));
    h = h / (1.0 + std::sqrt(1.0 + h * h)); // atan t = 4 atan h, h <= tan(pi/16)
    double h2 = h * h, term = h, sum = 0;
    for (int n = 0; n < 14; ++n) {
        sum += term / (2 * n + 1);
        term *= -h2;
    }
    double a = 4 * sum;
    return inverted ? PI_DET / 2 - a : a;
}

double det_acos(double x)
{
    x = std::clamp(x, -1.0, 1.0);
    // At -1 the half-angle formula below would divide by zero. For comparison, x = 0 gives sqrt(1)
    // = 1, atan 1 = pi/4, and so pi/2.
    if (x == -1.0) return PI_DET;
    return 2 * det_atan_positive(std::sqrt((1 - x) / (1 + x)));
}

// sin and cos of a in [0, 2 pi) by their series around the nearest quarter turn.
void det_sin_cos(double a, double& s, double& c)
{
    // q is the nearest quarter turn and r the rest, at most about pi/4 either way, which keeps the
    // series short. For a = 2.0, q is 1 and r about 0.43, so sin a = cos r and cos a = -sin r.
    // Close to a full turn q becomes 4, which the mask below folds back to 0.
    int q = static_cast<int>(a / (PI_DET / 2) + 0.5);
    double r = a - q * (PI_DET / 2), r2 = r * r;
    double ts = r, tc = 1, ss = 0, cc = 0;
    for (int n = 0; n < 10; ++n) {
        ss += ts;
        cc += tc;
        ts *= -r2 / ((2 * n + 2) * (2 * n + 3));
        tc *= -r2 / ((2 * n + 1) * (2 * n + 2));
    }
    switch (q & 3) {
    case 0: s = ss, c = cc; break;
    case 1: s = cc, c = -ss; break;
    case 2: s = -ss, c = -cc; break;
    default: s = -cc, c = ss; break;
    }
}

int int_d2(float ax, float ay, float bx, float by)
{
    // Each difference loses its fraction before squaring, so a gap of 1.9 counts as 1. The squared
    // limits throughout this code are compared with these whole numbers.
    int dx = static_cast<int>(ax - bx), dy = static_cast<int>(ay - by);
    return dx * dx + dy * dy;
}

bool colonising(const FleetRecord& f) { return f.special_flags & fSpecKolonizalo; }

bool only_colony_ships(const FleetRecord& f) { return f.fColonyShips + f.fTerraformers == f.fShips; }

double reach(int e) { return static_cast<double>(EmpireTechFactors[e].f[1]) * RadarFactor[e]; }

double nearest_planet_distance(int owner, double x, double y)
{
    // An owner without planets gets sqrt(1e10) = 100000, the same distance score_retreat_point
    // uses when there is no enemy empire.
    double best = 1e10;
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
        if (Bolygok[p].pTulaj != owner) continue;
        double dx = Bolygok[p].px - x, dy = Bolygok[p].py - y;
        best = std::min(best, dx * dx + dy * dy);
    }
    return std::sqrt(best);
}

bool has_special(const BolygoTipus& p, int info)
{
    for (int16_t s : p.pSpecials)
        if (s == info) return true;
    return false;
}

// Colony ships and terraformers travel alone: the join mark does not stay on them.
void clear_join_mark_of_carriers(int fleet)
{
    if (fleet_in_use(fleet) && only_colony_ships(Flottak[fleet])) Flottak[fleet].special_flags &= ~fSpecAtiranyitott;
}

} // namespace

void order_ai_fleet(int fleet, int move, int kind, float x, float y)
{
    if (fleet_in_use(fleet) && empire_in_range(Flottak[fleet].fTulaj)) ++ai_fleet_orders[Flottak[fleet].fTulaj];
    order_fleet_move_if_idle(fleet, move, kind, x, y);
}

double fleet_combat_value(int fleet)
{
    const FleetRecord& f = Flottak[fleet];
    return static_cast<double>(f.fHitPoints) * f.fAttack;
}

int ai_main_fleet(int e)
{
    // The stored number can outlive the fleet or its ownership, so it is checked on each read, and
    // 0 means no main fleet.
    int f = empire_in_range(e) ? mFoFlotta[e] : 0;
    return fleet_in_use(f) && Flottak[f].fTulaj == e ? f : 0;
}

int ai_planet_count(int e)
{
    int n = 0;
    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) n += Bolygok[p].pTulaj == e;
    return n;
}

// Returns 0 for no threat, 2 for a stronger enemy nearby and 3 for one that is closing in.
// distance and threat may be null. They are written as soon as a candidate is found, even when the
// final result is 0, and stay untouched when there is none, so callers preset them and look at the
// result first.
int assess_fleet_threat(int fleet, float x, float y, float radius, int, float* distance, int* threat)
{
    static const double factor[11] = {1.8, 1.7, 1.5, 1.3, 1.2, 1.0, 0.7, 0.6, 0.5, 0.4, 0.3};
    if (!fleet_in_use(fleet)) return 0;
    const FleetRecord& F = Flottak[fleet];
    const int o = F.fTulaj;
    if (!empire_in_range(o)) return 0;
    const double k = Nehezseg > 2 ? 0.9 : 0.7;
    double best = 0;
    bool closing = false;
    for (int p = 1; p <= FleetCount; ++p) {
        if (!fleet_in_use(p)) continue;
        const FleetRecord& P = Flottak[p];
        if (!P.fLathato[o] || P.fTulaj == o || P.fAzonosito != 0 || (P.flags & fHarcban)) continue;
        const double dv = static_cast<double>(F.fSebesseg) - P.fSebesseg;
        // Maps the speed advantage to a table index: equal speeds give 5 and factor 1.0, an
        // advantage of 0.1 or more gives 10 and 0.3, a matching deficit gives 0 and 1.8. The
        // slower the fleet is against the other, the farther away it takes notice.
        int m = std::clamp(static_cast<int>(dv * 50 + 5 + 0.5), 0, 10);
        const double R = radius * factor[m];
        const int d2 = int_d2(P.fX, P.fY, x, y);
        auto within = [d2](double r) {
            int ir = static_cast<int>(r);
            return d2 < ir * ir;
        };
        if (!within(R)) continue;
        // Owners above MAX_EMPIRES have no row in the relations table, so they take state 0 and
        // count as hostile only inside half the radius.
        int state = P.fTulaj <= MAX_EMPIRES ? Viszony[o][P.fTulaj].vSzovetsegiAllapot : 0;
        bool hostile =
            state == STATE_WAR || ((state == 0 || state == STATE_TRUCE || state == STATE_PEACE) && within(R / 2));
        if (!hostile || !(fleet_combat_value(p) > best)) continue;
        best = fleet_combat_value(p) * k;
        if (distance) *distance = static_cast<float>(std::sqrt(static_cast<double>(d2)));
        if (threat) *threat = p;
        // The less speed the fleet has against the threat, the farther out it counts as closing.
        // At equal speed and radius 20, R is 20 and the limit is 10.
        closing = within(R / 4) || (within(0.33 * R) && dv <= 0.02) || (within(R / 2) && dv <= 0) ||
                  (within(0.6 * R) && dv <= -0.02) || (within(0.7 * R) && dv <= -0.04);
    }
    // Setting best to 0 makes the comparison below report no threat, so an empire without planets,
    // or one on its last planet with none found near this fleet, does not run.
    if (ai_planet_count(o) == 0)
        best = 0;
    else if (ai_planet_count(o) <= 1 && nearest_planet_to_fleet(fleet, 20.0f, true, false) == 0)
        best = 0;
    // best already carries the factor k, so against a single enemy worth 1000 with k = 0.7, a
    // fleet worth 700 stands its ground.
    if (fleet_combat_value(fleet) >= best) return 0;
    return closing ? 3 : 2;
}

double angle_at_fleet(int fleet, double ax, double ay, double bx, double by)
{
    const FleetRecord& F = Flottak[fleet];
    double ux = ax - F.fX, uy = ay - F.fY, vx = bx - F.fX, vy = by - F.fY;
    double lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
    // A point on top of the fleet has no direction, so the angle is 0, which the course gates in
    // steer_ai_fleet refuse.
    if (!(lu > 0.001 && lv > 0.001)) return 0;
    // The clamp holds results between about 8 and 172 degrees, so even a course straight at the
    // target costs about 8 points in steer_ai_fleet.
    double c = std::clamp((ux * vx + uy * vy) / (lu * lv), -0.99, 0.99);
    return det_acos(c) * 180 / 3.1415;
}

// Higher is better: near own planets and far from the enemy's. The pieces meet at their borders,
// so the score has no jumps. With own reach 30, distance 10 gives 10000 and distance 30 gives 9880
// from either formula. With enemy reach 20, distance 25 adds 400 from either side.
double score_retreat_point(int fleet, int own, int enemy, double x, double y)
{
    (void)fleet;
    const double rO = reach(own), rE = empire_in_range(enemy) ? reach(enemy) : 0;
    const double dO = nearest_planet_distance(own, x, y);
    double S;
    if (dO < rO / 3)
        S = 10000;
    else if (dO < rO)
        S = 10000 - 6 * (dO - rO / 3);
    else
        S = 10000 - (10 * (dO - rO) + 4 * rO);
    const double dE = empire_in_range(enemy) ? nearest_planet_distance(enemy, x, y) : 1e5;
    if (dE < 1.25 * rE) return S + 16 * dE;
    if (dE < 3.25 * rE) return S + 4 * (dE - 1.25 * rE) + 20 * rE;
    return S + 0.5 * (dE - 3.25 * rE) + 28 * rE;
}

// Returns 0 when the caller may go on with its own plan, 1 when the fleet was paired with another
// while out of danger, and otherwise the danger value 2 or 3. It is not a pure query: it can issue
// orders to this fleet and to a partner.
int steer_ai_fleet(int fleet, int kind, int target)
{
    if (!fleet_in_use(fleet)) return 0;
    FleetRecord& F = Flottak[fleet];
    const int o = F.fTulaj;
    if (F.fAzonosito != 0 || !empire_in_range(o)) return 0;
    // The join mark as it stood on entry. It is put back after the orders, so pairing marks the
    // partner and leaves this fleet's own mark as it was.
    const uint8_t remembered = F.special_flags & fSpecAtiranyitott;
    double tx = 0, ty = 0;
    if (kind == TARGET_PLANET && planet_in_table(target) && target <= HanyBolygo) {
        tx = Bolygok[target].px, ty = Bolygok[target].py;
    } else if (kind == TARGET_FLEET && fleet_in_use(target)) {
        tx = Flottak[target].fX, ty = Flottak[target].fY;
    } else if (kind != TARGET_POINT) {
        kind = TARGET_POINT; // a target that is gone is no target
        target = 0;
    }
    float d = 0;
    int T = 0;
    int danger = assess_fleet_threat(fleet, F.fX, F.fY, 20.0f, 1, &d, &T);
    const int main_fleet = ai_main_fleet(o);
    // Within 20 of the main fleet a threat is ignored, except by the main fleet itself.
    if (main_fleet && fleet != main_fleet && int_d2(F.fX, F.fY, Flottak[main_fleet].fX, Flottak[main_fleet].fY) < 400)
        danger = 0;
    const bool safe = danger == 0 || !fleet_in_use(T);
    if (!safe) {
        const FleetRecord& t = Flottak[T];
        // For a fleet target, fCelX carries the fleet number instead of a coordinate. The join
        // orders below pass the partner's number the same way.
        const bool chases =
            t.fMozgasTipus == MOVE_ATTACK && t.fCelTipus == TARGET_FLEET && static_cast<int>(t.fCelX) == fleet;
        const bool idles = t.fMozgasTipus == MOVE_STAND;
        if (kind == TARGET_PLANET) {
            auto dist = [&](float x, float y) {
                int dx = static_cast<int>(tx - x), dy = static_cast<int>(ty - y);
                return std::sqrt(static_cast<double>(dx * dx + dy * dy));
            };
            double d1 = dist(F.fX, F.fY), d2 = dist(t.fX, t.fY);
            // The fleet will reach the planet well ahead of the threat, so it carries on. At 10
            // from the planet with the threat at 15, the first test just holds; a standing threat
            // needs a lead of only 1.
            if (d1 + 5 <= d2 || (d1 + 1 <= d2 && idles)) return 0;
        }
        // A threat that stands still is not closing in. This must come before the scoring, because
        // the lambdas below read danger by reference.
        if (danger == 3 && idles) danger = 2;

        // a is the angle between the direction to the threat and the course, so 180 is straight
        // away. At danger 3 only 140 and up passes. At danger 2, 100 and up passes, 90 to 100 only
        // when not chased, and 80 to 90 only past a standing threat with a target in hand.
        auto passes = [&](double a) {
            if (a < 80) return false;
            if (a < 90 && !(idles && target > 0)) return false;
            if (a < 100 && chases) return false;
            return a >= 140 || danger == 2;
        };
        // Fleets in urgent flight or without a destination are scored by safety of the place.
        // Others lose a point for each degree they turn away from their target.
        auto base_score = [&](double qx, double qy, double a) {
            return (a >= 140 && danger == 3) || kind == TARGET_POINT ? score_retreat_point(fleet, o, t.fTulaj, qx, qy)
                                                                     : 10000 - angle_at_fleet(fleet, tx, ty, qx, qy);
        };
        auto score = [&](double qx, double qy, double a) {
            return base_score(qx, qy, a) + (danger == 2 ? a / 8 : a / 4);
        };
        double best = -1000000;
        bool found = false;
        double bx = 0, by = 0;
        int partner = 0;
        // Sixteen headings about 22.5 degrees apart, each tried at a point 10 away. det_sin_cos
        // keeps the points identical on every machine.
        for (int i = 0; i < 16; ++i) {
            double s, c;
            det_sin_cos(i * 0.3926875, s, c);
            double qx = F.fX + 10 * c, qy = F.fY + 10 * s;
            double a = angle_at_fleet(fleet, t.fX, t.fY, qx, qy);
            if (!passes(a)) continue;
            double v = score(qx, qy, a);
            if (v > best) best = v, bx = qx, by = qy, found = true, partner = 0;
        }
        const double own_value = fleet_combat_value(fleet);
        // Own fleets compete with the bare headings as places to flee to, and win only with a
        // strictly higher score.
        for (int g = 1; g <= FleetCount; ++g) {
            if (g == fleet || g == main_fleet || !fleet_in_use(g)) continue;
            const FleetRecord& G = Flottak[g];
            if (G.fTulaj != o || colonising(G) || G.fAzonosito != 0) continue;
            if ((G.flags & fHarcban) && !multiplayer_game) continue;
            int g2 = int_d2(G.fX, G.fY, F.fX, F.fY);
            // The main fleet looks for partners up to 50 away, other fleets up to 5. At danger 2
            // with a destination the limit drops to 3, so a mild threat causes no long detour.
            if (g2 >= 2500 || (g2 >= 25 && fleet != main_fleet) || (g2 >= 9 && danger == 2 && kind != TARGET_POINT))
                continue;
            double a = angle_at_fleet(fleet, t.fX, t.fY, G.fX, G.fY);
            if (!passes(a)) continue;
            // Joining earns 5 points, 5 more inside 15, another 5 inside 8, and 10 if the partner
            // has at least a quarter of this fleet's combat value, so up to 25 over an equal empty
            // point.
            double base = base_score(G.fX, G.fY, a) + 5;
            if (g2 < 225) base += 5;
            if (g2 < 64) base += 5;
            if (fleet_combat_value(g) >= own_value / 4) base += 10;
            base += danger == 2 ? a / 8 : a / 4;
            if (base > best) best = base, bx = G.fX, by = G.fY, found = true, partner = g;
        }
        bool keep_course = false;
        if (kind > TARGET_POINT) {
            double a = angle_at_fleet(fleet, t.fX, t.fY, tx, ty);
            // The present destination gets a lead of 1000, so the fleet turns away only when its
            // course fails the gates or an alternative is far better.
            keep_course = passes(a) && score(tx, ty, a) + 1000 > best;
        }
        // No way out passes the gates: flying to the map's corner helps nobody, so the fleet
        // holds its course.
        if (!found) keep_course = true;
        // Remembers the planet given up, one for each empire, so that send_ai_fleet_to_target
        // passes over it. It must be read before the orders below, which may overwrite fCelX.
        if (colonising(F) && F.fMozgasTipus == MOVE_GO && F.fCelTipus == TARGET_PLANET)
            mElhagyottBolygo[o] = static_cast<int32_t>(F.fCelX);
        // At difficulties 1 to 3 the fleet halts instead of escaping whenever GameTime is a
        // multiple of 9, 18 or 27. The result is 0, as if there were no danger.
        if (Nehezseg < 4 && Nehezseg >= 1 && GameTime % (9 * Nehezseg) == 0) {
            order_ai_fleet(fleet, MOVE_STAND, TARGET_POINT, 0, 0);
            return 0;
        }
        // A course judged good enough returns 0. A course held for lack of any way out goes on and
        // returns the danger, so the caller does not treat it as all clear.
        if (keep_course && found) return 0;
        if (!keep_course) {
            if (!partner) {
                order_ai_fleet(fleet, MOVE_GO, TARGET_POINT, static_cast<float>(bx), static_cast<float>(by));
            } else {
                order_ai_fleet(fleet, MOVE_GO, TARGET_FLEET, static_cast<float>(partner), 0);
                order_ai_fleet(partner, MOVE_GO, TARGET_FLEET, static_cast<float>(fleet), 0);
                Flottak[partner].special_flags |= fSpecAtiranyitott;
            }
        }
        game_log("Registered number of %s is %d", F.fNev, danger);
        F.special_flags = static_cast<uint8_t>((F.special_flags & ~fSpecAtiranyitott) | remembered);
        // Must follow the restoring of the mark above, which could otherwise set it again on a
        // carrier.
        clear_join_mark_of_carriers(fleet);
        clear_join_mark_of_carriers(partner);
        return danger;
    }
    // Out of danger, only a fleet without a target gathers with others: it pairs with the nearest
    // armed own fleet less than 20 away, leaving the main fleet and colonising fleets alone.
    if (kind != TARGET_POINT || colonising(F)) return 0;
    int partner = 0, partner_d2 = 400;
    for (int g = 1; g <= FleetCount; ++g) {
        if (g == fleet || g == main_fleet || !fleet_in_use(g)) continue;
        const FleetRecord& G = Flottak[g];
        if (G.fTulaj != o || G.fAttack <= 0 || G.fAzonosito != 0 || colonising(G)) continue;
        int g2 = int_d2(G.fX, G.fY, F.fX, F.fY);
        if (g2 < partner_d2) partner = g, partner_d2 = g2;
    }
    if (!partner) return 0;
    order_ai_fleet(partner, MOVE_GO, TARGET_FLEET, static_cast<float>(fleet), 0);
    order_ai_fleet(fleet, MOVE_GO, TARGET_FLEET, static_cast<float>(partner), 0);
    Flottak[partner].special_flags |= fSpecAtiranyitott;
    F.special_flags = static_cast<uint8_t>((F.special_flags & ~fSpecAtiranyitott) | remembered);
    clear_join_mark_of_carriers(fleet);
    clear_join_mark_of_carriers(partner);
    return 1;
}

void send_ai_fleet_to_target(int e)
{
    if (!empire_in_range(e)) return;
    AiProductionRow* rows = mGyartas[e];
    const int c = rows[3].gMeglevo1;
    const bool first_month = game_year == 2327 && game_month == 3;
    bool plan = true;
    // With nothing in row 3 there is nothing to send. If the last plan found a use for colony
    // ships the function stops, otherwise it looks again only on day 10. The first month plans on
    // every call.
    if (c == 0 && !first_month) {
        if (mKolonizal[e]) return;
        plan = game_day == 10;
    }
    if (plan) {
        mKolonizal[e] = 0;
        const bool single = !multiplayer_game;
        int best = 0;
        double best_d2 = 1e9;
        const bool few_planets = ai_planet_count(e) <= 5;
        for (int j = 1; j <= HanyBolygo && j < PLANET_TABLE_SIZE; ++j) {
            const BolygoTipus& P = Bolygok[j];
            if (single && !is_planet_owned_by_empire(P)) continue;
            if (P.pTulaj != 0 || P.pFelderites[e] < 0) continue;
            if (P.pFelderites[e] > 0) {
                if (j != mElhagyottBolygo[e]) {
                    int dx = static_cast<int>(P.px - static_cast<float>(mKozepX[e]));
                    int dy = static_cast<int>(P.py - static_cast<float>(mKozepY[e]));
                    double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
                    // Stretches the squared distance at random, so a draw of 4 makes it 1.4 times
                    // as large. The draw comes before the tests below; moving it behind them would
                    // change how many numbers stream 10 gives out.
                    if (single) d2 *= 1 + 0.1 * RANDOM_RANGE_LOGGED(10, 0, 10);
                    if ((d2 < best_d2 || best == 0) && !fleet_at_position(e, j) && !(single && has_special(P, -8340)))
                        best = j, best_d2 = d2;
                }
                // Set even for the abandoned planet or one the tests turned down: the flag says
                // that colony ships have a use, not that a target was chosen today.
                mKolonizal[e] = 1;
            }
            // With five planets or fewer, even an unowned planet whose pFelderites is 0 keeps
            // colonisation going.
            if (few_planets) mKolonizal[e] = 1;
        }
        if (best && c > 0) {
            const BolygoTipus& P = Bolygok[best];
            int F = nearest_fleet(static_cast<int>(P.px), static_cast<int>(P.py), e);
            // The steering call comes first because it may send the fleet fleeing or joining; any
            // result but 0 puts the colonisation off.
            if (F && steer_ai_fleet(F, TARGET_POINT, 0) == 0) {
                uint8_t seen[19];
                // Copied before colonise_planet can alter F's record, so the colonising fleet is
                // seen by the same empires as the fleet it came from.
                std::memcpy(seen, Flottak[F].fLathato, sizeof seen);
                int N = colonise_planet(F, best);
                if (N) {
                    std::memcpy(Flottak[N].fLathato, seen, sizeof seen);
                    ++ai_colony_ships_sent[e];
                    // The danger is measured around the target planet, not where the new fleet is.
                    // If it is too weak for what waits there, it is merged with F again.
                    if (N != F && fleet_in_use(F) && assess_fleet_threat(N, P.px, P.py, 10.0f, 0) != 0)
                        merge_fleets(F, N);
                }
            }
        }
    }
    // Nothing is left to colonise, yet rows 2 or 3 still hold or build something, so their designs
    // are dropped and the design set is brought up to date.
    if (!mKolonizal[e] &&
        (rows[2].gMeglevo1 > 0 || rows[2].gGyartasban1 > 0 || rows[3].gMeglevo1 > 0 || rows[3].gGyartasban1 > 0)) {
        if (rows[2].gTerv1 > 0) delete_design(e, rows[2].gTerv1, 0, false);
        if (rows[3].gTerv1 > 0) delete_design(e, rows[3].gTerv1, 0, false);
        maintain_ai_designs(e, 0);
    }
}
