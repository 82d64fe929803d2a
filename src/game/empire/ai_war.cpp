// Computer war planning: troops between the main fleet and the planets, the choice of an
// empire to attack and of a target for the main fleet, the steering of every computer fleet
// and the exploration of an idle main fleet. Runs inside the daily computer-player step on
// every machine alike; draws only from stream 10.
#include "empire/mi.h"

#include "colony/colony.h"
#include "empire/diplomac.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/units.h"
#include "story/story.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Plans one computer empire's war for a day, with plan_ai_war as the entry point. It counts down
// timers, trades troops with a nearby planet and may request war on the empire that
// choose_ai_attack_target returns. It then scores enemy fleets and planets into a mode and a
// target, lets the steering react to threats, and gives the main fleet its order last. The timers
// mAtrakasIdo and mInvazioIdo carry decisions from one day to the next.
int32_t ai_war_declarations[19] = {};

namespace {

// Story words: the two campaign switches (0xb8, 0xbc) and the running-story count of
// empires 1 to 8 (0xd4 on).
int32_t campaign_switch_a() { return StoryAdat.SpareEmpire1; }
int32_t campaign_switch_b() { return StoryAdat.SpareEmpire5; }
int32_t empire_story_count(int e) { return e >= 1 && e <= 8 ? StoryAdat.EmpireStoryCount[e - 1] : 0; }

bool alive(int e) { return empire_in_range(e) && BirodalomEl[e]; }

int relation(int a, int b) { return Viszony[a][b].vSzovetsegiAllapot; }

// Adds tank strength and fortress power and raises the sum by a fifth from difficulty 3 on,
// cutting off the fraction: 60 and 41 give 101, then 121. Attack planning at those levels
// therefore asks for more troops.
int planet_defence(int p)
{
    const double m = Nehezseg >= 3 ? 1.2 : 1.0;
    return static_cast<int>((static_cast<double>(Bolygok[p].pTankStrength) + PlanetFortressPower[p]) * m);
}

// Grade 1..5 of a ground unit (hulls 19 to 23); 0 for anything else.
int unit_grade(const UnitEntry& u)
{
    int owner = place_owner(u.place);
    if (!design_in_table(owner, u.kTerv)) return 0;
    int g = design_record(owner, u.kTerv)->tAlap - 18;
    return g >= 1 && g <= 5 ? g : 0;
}

bool unit_used(const UnitEntry& u) { return u.kTerv != ENTRY_FREE && u.count > 0; }

// Maps a coordinate to one of 20 cells 30 units wide, numbered from 1: 45 gives 345 / 30 = 11,
// plus 1, so cell 12. Positions beyond the edge fall into the edge cells.
int grid_cell(double c) { return std::clamp(static_cast<int>((c + 300) / 30) + 1, 1, 20); }

double distance(double ax, double ay, double bx, double by)
{
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

// One day's snapshot of the ground troops. The vectors are indexed by planet number and describe
// the best unit on each own planet; the worst_ fields describe the weakest graded unit in the main
// fleet.
struct TroopCensus {
    std::vector<int> best_design, best_grade, best_count; // per planet of the empire
    int highest_grade = 0;
    int on_planets = 0;
    // 1000 lies above each real grade, so it means that the main fleet carries no graded unit.
    int worst_grade = 1000, worst_design = 0, worst_count = 0; // in the main fleet
};

// A negative place is a planet and a positive one a fleet, so place -12 means planet 12. Among
// equal grades the first in the table is kept; units of grade 0 never become the best but still
// count in on_planets.
TroopCensus count_troops(int e, int main_fleet)
{
    TroopCensus c;
    c.best_design.assign(PLANET_TABLE_SIZE, 0);
    c.best_grade.assign(PLANET_TABLE_SIZE, 0);
    c.best_count.assign(PLANET_TABLE_SIZE, 0);
    for (int i = 1; i <= TankokCount; ++i) {
        const UnitEntry& u = Tankok[i];
        if (!unit_used(u)) continue;
        int grade = unit_grade(u);
        int p = -u.place;
        if (u.place < 0 && p < PLANET_TABLE_SIZE && Bolygok[p].pTulaj == e) {
            if (grade > c.best_grade[p]) c.best_grade[p] = grade, c.best_design[p] = u.kTerv, c.best_count[p] = u.count;
            c.highest_grade = std::max(c.highest_grade, grade);
            c.on_planets += u.count;
        } else if (main_fleet && u.place == main_fleet && grade > 0 && grade < c.worst_grade) {
            c.worst_grade = grade, c.worst_design = u.kTerv, c.worst_count = u.count;
        }
    }
    return c;
}

// Loads the planet's best units, dropping the fleet's weakest there first when space is short. A
// full fleet with 4 units of grade 1, beside a planet with 3 of grade 3, unloads min(3 - 0, 4) = 3
// and then has room for the 3 better ones.
void exchange_troops(int main_fleet, TroopCensus& c)
{
    FleetRecord& M = Flottak[main_fleet];
    const bool room = M.fGroundUnits < M.fGroundCapacity;
    if (!room && !(c.worst_grade < c.highest_grade)) return;
    int p = nearest_planet_to_fleet(main_fleet, 20.0f, true, true);
    if (!p || !(room || c.worst_grade < c.best_grade[p]) || c.best_grade[p] <= 0 || Bolygok[p].pTankCount <= 0) return;
    int free = M.fGroundCapacity - M.fGroundUnits;
    if (c.worst_grade < 1000 && c.worst_grade < c.best_grade[p] && free < c.best_count[p]) {
        int n = std::min(c.best_count[p] - free, c.worst_count);
        TankAtpakol(main_fleet, -p, c.worst_design, n);
        free = M.fGroundCapacity - M.fGroundUnits;
        c.on_planets -= n;
    }
    int n = std::min(c.best_count[p], free);
    if (n > 0) TankAtpakol(-p, main_fleet, c.best_design[p], n);
}

} // namespace

// An empire that is gone still counts while the table says war, which is why plan_ai_war ends such
// wars before it asks for this number.
int count_wars_of_empire(int e)
{
    if (!empire_in_range(e)) return 0;
    int n = 0;
    for (int i = 1; i <= MAX_EMPIRES; ++i) n += i != e && relation(e, i) == STATE_WAR;
    return n;
}

// Returns the empire with the lowest score, or 0 if e is already at war or nobody qualifies; ties
// stay with the lower number. A candidate needs a scouted planet that the main fleet's troops can
// match, a test waived when e has no planets, and a main fleet less than four times as strong as
// ours.
int choose_ai_attack_target(int e)
{
    if (e < 1 || e > MAX_PLAYER_EMPIRES || count_wars_of_empire(e) != 0) return 0;
    const int M = ai_main_fleet(e);
    const double attack = M ? Flottak[M].fAttack : 0;
    const int ground = M ? Flottak[M].fGroundStrength : 0;
    const bool planetless = ai_planet_count(e) == 0;
    int choice = 0;
    double best = 100000000;
    for (int t = 1; t <= ProgramPlayers && t <= MAX_PLAYER_EMPIRES; ++t) {
        if (t == e || !alive(t) || !BirodalomIsmeri[e][t]) continue;
        if (!multiplayer_game && t == EN && empire_story_count(e) != 0) continue;
        // A human already at war is left alone up to difficulty 1. Above it the score shifts by (3
        // - level) * 500: 500 less inviting at level 2, unchanged at 3, 500 more inviting at 4.
        const bool human_at_war = PlayerKi[t] == 1 && count_wars_of_empire(t) > 0;
        if (human_at_war && Nehezseg <= 1) continue;
        const RelationRecord& R = Viszony[e][t];
        double score = R.vViszony - R.vMegbizhatatlan / 3;
        if (R.vSzovetsegiAllapot == STATE_TRUCE) score -= 500;
        if (R.vSzovetsegiAllapot == STATE_FRIENDSHIP) score += 3000;
        if (R.vSzovetsegiAllapot == STATE_ALLIANCE) score += 6000;
        if (human_at_war) score += (3 - Nehezseg) * 500;
        bool reachable = planetless;
        for (int p = 1; !reachable && p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p)
            reachable = Bolygok[p].pTulaj == t && Bolygok[p].pFelderites[e] > 0 && planet_defence(p) <= ground;
        const int their_main = ai_main_fleet(t);
        const double their_attack = their_main ? Flottak[their_main].fAttack : 0;
        if (reachable && score < best && attack > their_attack / 4) choice = t, best = score;
    }
    return choice;
}

// Mode 0 means no target, 1 a planet and 2 a fleet; the number is also passed on as the target
// type. A steering result r of 1 to 3 keeps step 9 from giving its own order.
void plan_ai_war(int e)
{
    if (!empire_in_range(e)) return;
    const bool single = !multiplayer_game;
    const int planets = ai_planet_count(e);
    // 1. The campaign protection of empires 1 and 5.
    int s1 = 0, s2 = 0;
    for (int i = 1; i <= ProgramPlayers && i <= MAX_EMPIRES; ++i)
        if (alive(i) && (!s1 || BirodalomEro[i] > BirodalomEro[s1])) s1 = i;
    for (int i = 1; i <= ProgramPlayers && i <= MAX_EMPIRES; ++i)
        if (i != s1 && alive(i) && (!s2 || BirodalomEro[i] > BirodalomEro[s2])) s2 = i;
    bool spare1 = false, spare5 = false;
    // With one switch set, its empire is spared unless it is the strongest; with both set, unless
    // it is one of the two strongest. An empire played by a human is never spared.
    if (single) {
        const bool a = campaign_switch_a() != 0, b = campaign_switch_b() != 0;
        if (!a && b) spare5 = s1 != 5 && PlayerKi[5] != 1;
        if (a && !b) spare1 = s1 != 1 && PlayerKi[1] != 1;
        if (a && b) {
            spare1 = s1 != 1 && s2 != 1 && PlayerKi[1] != 1;
            spare5 = s1 != 5 && s2 != 5 && PlayerKi[5] != 1;
        }
    }
    // 2. Countdowns.
    if (mAtrakasIdo[e] > 0) --mAtrakasIdo[e];
    if (mInvazioIdo[e] > 0) --mInvazioIdo[e];
    // Fires once, on the step from 1 to 0. As maintain_ai_designs then finds the timer at 0, it
    // re-equips the designs instead of only recalculating them.
    if (mTervIdo[e] > 0 && --mTervIdo[e] == 0) maintain_ai_designs(e, 1);
    // 3. Troops between the main fleet and the planet next to it.
    int M = ai_main_fleet(e);
    TroopCensus troops = count_troops(e, M);
    if (mAtrakasIdo[e] <= 0 && M) exchange_troops(M, troops);
    // 4. Wars with empires that are gone end.
    for (int i = 1; i <= MAX_EMPIRES; ++i)
        if (i != e && relation(i, e) == STATE_WAR && !BirodalomEl[i])
            Viszony[e][i].vSzovetsegiAllapot = Viszony[i][e].vSzovetsegiAllapot = 0;
    // 5. War declaration, unless a single-player scenario keeps the relations as they are.
    if ((ViszonyNemValtozhat == 0 || multiplayer_game) && count_wars_of_empire(e) == 0) {
        int t = choose_ai_attack_target(e);
        if (t > 0 && peace_countdown[e][t] < 0) {
            // One chance in 720 a day, but certain for an empire without planets; level 4 rolls a
            // second time against a human. The second draw is made only if the earlier terms fail,
            // so their order decides how stream 10 is used.
            bool declare = RANDOM_RANGE_LOGGED(10, 1, 720) == 1 || planets == 0 ||
                           (Nehezseg == 4 && PlayerKi[t] == 1 && RANDOM_RANGE_LOGGED(10, 1, 720) == 1);
            if (declare) {
                ++ai_war_declarations[e];
                request_war_declaration(e, t);
            }
        }
    }
    // 6. Target of the main fleet.
    int mode = 0, target = 0;
    bool war_planet = false;
    if (e <= MAX_PLAYER_EMPIRES && M && !(game_year == 2327 && game_month == 3)) {
        // Search radii by speed advantage k: radius_a for fleets without troops, radius_b for
        // those carrying some.
        static const int radius_a[11] = {10, 10, 10, 10, 10, 20, 30, 35, 40, 45, 50};
        static const int radius_b[11] = {30, 30, 30, 30, 30, 100, 130, 160, 200, 1000, 1000};
        const FleetRecord& F = Flottak[M];
        const double attack = F.fAttack;
        double best = 1e10;
        bool chasing = false, fleet_target = false, strong = false;
        for (int f = 1; planets > 0 && f <= FleetCount; ++f) {
            if (!fleet_in_use(f)) continue;
            const FleetRecord& G = Flottak[f];
            const int o = G.fTulaj;
            if (G.fAzonosito != 0 || !empire_in_range(o) || relation(e, o) != STATE_WAR || !G.fLathato[e]) continue;
            if (!(G.fAttack < F.fAttack)) continue;
            const int their_main = ai_main_fleet(o);
            if (!(G.fGroundStrength > 0 || (their_main && Flottak[their_main].fAttack > attack / 8))) continue;
            int dx = static_cast<int>(F.fX - G.fX), dy = static_cast<int>(F.fY - G.fY);
            double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
            // Unless the fleet is waiting for more troops, distances count for a third, which
            // triples its reach.
            if (mInvazioIdo[e] <= 0) d /= 3;
            // Equal speeds give 5.5, cut to k = 5; an advantage of 0.04 gives about 7.5, so k = 7
            // and a radius of 35 or 160.
            int k =
                std::clamp(static_cast<int>((static_cast<double>(F.fSebesseg) - G.fSebesseg) * 50 + 5 + 0.5), 0, 10);
            double radius = G.fGroundStrength > 0 ? radius_b[k] : radius_a[k];
            bool invader = false;
            // fCelX holds a planet number for this target type. A fleet set to attack one of our
            // planets, with 1.3 times its ground strength above the defence, is hunted at twice
            // the radius and a third of the score.
            if (G.fMozgasTipus == MOVE_ATTACK && G.fCelTipus == TARGET_PLANET) {
                int p = static_cast<int>(G.fCelX);
                if (p >= 1 && p <= HanyBolygo && p < PLANET_TABLE_SIZE && Bolygok[p].pTulaj == e &&
                    G.fGroundStrength * 1.3 > planet_defence(p))
                    radius *= 2, invader = true;
            }
            if (d > radius) continue;
            // The lowest score wins, so near, slow and not too weak fleets come first. Attack 1000
            // against 99 at distance 21 with k = 5 gives (10 + 3) * 21 / 7 = 39, or 13 for an
            // invader.
            double score = (static_cast<int>(attack) / (G.fAttack + 1) + 3) * d / (k + 2);
            if (invader) score /= 3;
            if (score < best) {
                best = score, mode = 2, target = f, fleet_target = true;
                // A chased fleet is slower than ours and clearly weaker, and either close or above
                // half our attack. A planet can displace it only if the empire has no planets.
                chasing = k > 5 && (d <= radius / 2 || attack < 2.0 * G.fAttack) && attack > 1.3 * G.fAttack;
            }
        }
        // Planets are scored on another scale, so best starts over; the last test in the loop
        // settles whether a planet may replace a fleet target.
        best = 1e10;
        const double G = F.fGroundStrength;
        for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
            const BolygoTipus& P = Bolygok[p];
            const int o = P.pTulaj;
            if (o == 0 || o == e || !empire_in_range(o) || P.pFelderites[e] <= 0 || relation(e, o) != STATE_WAR)
                continue;
            if (!is_planet_owned_by_empire(P) || (o == 1 && spare1) || (o == 5 && spare5)) continue;
            // Set before the troop checks, so that a fleet without troops still has a reason to
            // fetch some.
            war_planet = true;
            if (mInvazioIdo[e] > 0 || F.fGroundUnits <= 0 || F.fGroundStrength <= 0) continue;
            const double D = planet_defence(p);
            if (!((assess_fleet_threat(M, P.px, P.py, 10.0f, 0) == 0 || planets == 0) && (D <= G || planets == 0)))
                continue;
            double dC = distance(P.px, P.py, mKozepX[e], mKozepY[e]), dM = distance(P.px, P.py, F.fX, F.fY);
            // Defence and distance raise the score, population and production lower it. With G
            // 1000, D 200, dM 50, dC 100, 10000 inhabitants and a total capacity of 5000 it is
            // 2000 * 0.5 / 10000 = 0.1.
            double score = (G + 5 * D) * ((dM + 50) * (dC + 100) / (P.pLakossag + 30000.0)) /
                           (P.pTermelesKapacitas1 + 5000.0 + P.pTermelesKapacitas0);
            // The penalties stack: below 1.5 times the defence the score grows a hundredfold, from
            // there to twice the defence tenfold.
            if (G < 1.5 * D) score *= 10;
            if (G >= 2 * D)
                strong = true;
            else
                score *= 10;
            if (score < best && (!fleet_target || (!chasing && G >= 1.5 * D) || planets == 0))
                best = score, mode = 1, target = p;
        }
        // Without twice the defence on any planet, the landing is put off and troops are gathered.
        // The last test means less than 80 percent full: with capacity 100, 79 units pass (79 <
        // 84) and 80 do not.
        if (!strong && mInvazioIdo[e] <= 0 && mode == 1 && war_planet && F.fGroundUnits < F.fGroundCapacity &&
            F.fGroundUnits < 4 * troops.on_planets && F.fGroundUnits < 4 * (F.fGroundCapacity - F.fGroundUnits)) {
            mInvazioIdo[e] = 300;
            mode = 0;
        }
        // The wait ends early when the fleet is full, the planets hold no troops or there is no
        // enemy planet to take.
        if (mInvazioIdo[e] > 0 && (F.fGroundUnits >= F.fGroundCapacity || troops.on_planets == 0 || !war_planet))
            mInvazioIdo[e] = 0;
    }
    // 7. Steering of the main fleet and of every other fleet.
    int r = 0;
    if (M) {
        r = steer_ai_fleet(M, mode, target);
        for (int f = 1; f <= FleetCount; ++f) {
            if (f == M || !fleet_in_use(f) || Flottak[f].fTulaj != e || Flottak[f].fAzonosito != 0) continue;
            int r2 = steer_ai_fleet(f, Flottak[f].fCelTipus, static_cast<int>(Flottak[f].fCelX));
            FleetRecord& G = Flottak[f];
            if (r2 >= 1 && r2 <= 3) continue;
            if (G.special_flags & (fSpecKolonizalo | fSpecTerraformalo)) continue;
            if ((G.special_flags & fSpecAtiranyitott) && G.fMozgasTipus != MOVE_STAND) continue;
            order_ai_fleet(f, MOVE_GO, TARGET_FLEET, static_cast<float>(M), 0);
            G.special_flags |= fSpecAtiranyitott;
            // A fleet made up entirely of colony ships and terraformers loses the mark at once, so
            // the check above does not hold back its next order.
            if (G.fColonyShips + G.fTerraformers == G.fShips) G.special_flags &= ~fSpecAtiranyitott;
        }
    }
    // 8. A chosen target is followed only on a lucky day at the easiest level.
    if (mode != 0 && RANDOM_RANGE_LOGGED(10, 1, Nehezseg == 1 ? 50 : 1) != 1) mode = 0;
    if (!M || !fleet_in_use(M)) return;
    FleetRecord& F = Flottak[M];
    // 9. Orders of the main fleet.
    if (r != 1 && r != 2 && r != 3) {
        if (mode == 1 || mode == 2) {
            order_ai_fleet(M, MOVE_ATTACK, mode, static_cast<float>(target), 0);
        } else if (F.fMozgasTipus == MOVE_STAND) {
            if (F.fShips <= F.fFighters) {
                if (mFoBolygo[e] > 0) order_ai_fleet(M, MOVE_GO, TARGET_PLANET, static_cast<float>(mFoBolygo[e]), 0);
            } else {
                // Cell values: 0 untouched, 1 worth exploring, 2 done. Each own planet turns the 3
                // by 3 block around it to 2 and untouched cells in the ring outside to 1. The grid
                // lasts between days, so a cell at 2 stays out of the search.
                auto& grid = mTerkep[e];
                for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
                    if (Bolygok[p].pTulaj != e) continue;
                    int ci = grid_cell(Bolygok[p].px), cj = grid_cell(Bolygok[p].py);
                    for (int i = std::max(1, ci - 2); i <= std::min(20, ci + 2); ++i)
                        for (int j = std::max(1, cj - 2); j <= std::min(20, cj + 2); ++j) {
                            bool inner = std::abs(i - ci) <= 1 && std::abs(j - cj) <= 1;
                            if (inner)
                                grid[i][j] = 2;
                            else if (grid[i][j] == 0)
                                grid[i][j] = 1;
                        }
                }
                const int fi = grid_cell(F.fX), fj = grid_cell(F.fY);
                grid[fi][fj] = 2;
                const int mi = std::clamp((mKozepX[e] + 300) / 30 + 1, 1, 20),
                          mj = std::clamp((mKozepY[e] + 300) / 30 + 1, 1, 20);
                int gi = 0, gj = 0;
                double goal = 0;
                for (int i = 1; i <= 20; ++i)
                    for (int j = 1; j <= 20; ++j) {
                        if (grid[i][j] != 1) continue;
                        // Prefers cells near the empire's centre and counts the way from the fleet
                        // at a third: 3 cells from the centre and 6 from the fleet give 5.
                        double v = distance(i, j, mi, mj) + distance(i, j, fi, fj) / 3;
                        if (!gi || v < goal) gi = i, gj = j, goal = v;
                    }
                int troop_planet = 0;
                const bool better = F.fGroundUnits < F.fGroundCapacity || troops.worst_grade < troops.highest_grade;
                // A draw from 1 to 1 can only give 1, so an open exploration goal does not stop
                // the search for troops.
                if (war_planet && mAtrakasIdo[e] <= 0 && better && (!gi || RANDOM_RANGE_LOGGED(10, 1, 1) == 1)) {
                    double most = -1;
                    for (int p = 1; p <= HanyBolygo && p < PLANET_TABLE_SIZE; ++p) {
                        if (Bolygok[p].pTulaj != e || troops.best_grade[p] <= 0 ||
                            troops.best_grade[p] != troops.highest_grade)
                            continue;
                        if (!(F.fGroundUnits < F.fGroundCapacity || troops.worst_grade < troops.best_grade[p]))
                            continue;
                        double dx = Bolygok[p].px - F.fX, dy = Bolygok[p].py - F.fY;
                        // Squared strength over squared distance: 100 at distance 10 scores 10000
                        // / 101, about 99, and beats 200 at distance 30 with about 44.
                        double s = static_cast<double>(Bolygok[p].pTankStrength) * Bolygok[p].pTankStrength /
                                   (dx * dx + dy * dy + 1);
                        if (s > most) most = s, troop_planet = p;
                    }
                }
                if (troop_planet)
                    order_ai_fleet(M, MOVE_GO, TARGET_PLANET, static_cast<float>(troop_planet), 0);
                else if (!gi) {
                    if (mFoBolygo[e] > 0)
                        order_ai_fleet(M, MOVE_GO, TARGET_PLANET, static_cast<float>(mFoBolygo[e]), 0);
                } else {
                    // Turns a cell back into map units at its lower corner: cell 12 gives 30,
                    // which grid_cell maps to 12 again.
                    order_ai_fleet(M, MOVE_GO, TARGET_POINT, static_cast<float>(30 * gi - 330),
                                   static_cast<float>(30 * gj - 330));
                }
            }
        }
    }
    // 10. A threatened main fleet leaves its troops on the nearest own planet.
    if (r == 2 || r == 3) {
        int p = nearest_planet_to_fleet(M, 30.0f, true, true);
        if (!p) return;
        // Bounded by the table size, so the loop ends even if a move leaves the load unchanged.
        for (int guard = 0; guard <= TankokCount && Flottak[M].fGroundUnits > 0; ++guard) {
            int last = 0;
            for (int i = 1; i <= TankokCount; ++i)
                if (unit_used(Tankok[i]) && Tankok[i].place == M && unit_grade(Tankok[i]) > 0) last = i;
            if (!last) break;
            TankAtpakol(M, -p, Tankok[last].kTerv, Tankok[last].count);
        }
        // While this runs, the fleet neither loads troops nor travels to fetch them, so it does
        // not pick up again what it just dropped.
        mAtrakasIdo[e] = 60;
    }
}
