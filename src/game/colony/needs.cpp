// Colony needs, morale, unrest, population and taxes: the periodic life of a colony.
#include "colony/colony.h"

#include "empire/spy.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/detmath.h"
#include "gamestate/galaxy.h"
#include "gamestate/empires.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/notices.h"
#include "base/routines.h"
#include "story/story.h"

#include <cmath>
#include <cstdio>

// clang-format off
NeedParameters NeedGroups[20] = {
    {{0, 0, 0, 0, 0, 0}},
    {{10, 3, 40, 160, 10, 0}},    {{20, 5, 100, 120, 10, 100}}, {{10, 6, 100, 100, 10, 100}},
    {{10, 1, 70, 80, 10, 100}},   {{5, 2, 50, 140, 10, 0}},     {{20, 5, 30, 170, 50, 100}},
    {{5, 1, 50, 100, 10, 100}},   {{5, 2, 40, 150, 10, 0}},     {{10, 2, 30, 140, 10, 0}},
    {{5, 1, 70, 200, 10, 100}},   {{20, 3, 100, 100, 5, 100}},  {{20, 3, 100, 120, 100, 100}},
    {{20, 9, 50, 110, 100, 100}}, {{20, 3, 100, 100, 10, 100}}, {{20, 3, 100, 100, 10, 100}},
    {{20, 3, 70, 120, 5, 100}},   {{10, 2, 20, 180, 200, 0}},   {{10, 1, 50, 180, 5, 100}},
    {{10, 1, 50, 180, 200, 200}},
};
// clang-format on

int need_level(double load, double capacity, const NeedParameters& g)
{
    // Tested before the capacity, so a colony with neither load nor capacity has no need instead
    // of the full one.
    if (load == 0) return 0;
    // Some load on no capacity gives the group's ceiling, g[2], and keeps the division below away
    // from zero.
    if (capacity == 0) return g.g[2];
    // x is 1 when the load is g[3] percent of the capacity.
    double x = load / capacity * 100 / g.g[3];
    // The negated test stops a NaN as well as a zero or negative ratio.
    if (!(x > 0)) return 0;
    // An S-shaped curve: about g[0] at x = 1, close to 0 well below it and nearing g[2] above it,
    // with g[1] setting the steepness. For group 3 (10, 6, 100, 100) a load equal to the capacity
    // gives about 10, and twice the capacity gives 100 * 0.1^(1/64), which is 96.
    double v = g.g[2] * det_pow(static_cast<double>(g.g[0]) / g.g[2], det_pow(x, -g.g[1]));
    return static_cast<int>(v);
}

// Undoes the power of 1.5 that colony_morale_step puts on each need, then runs the root through a
// falling curve. A sum of 0 gives 980, not 1000, and a root of 10000 gives 110. Since inner is cut
// to a whole number, the results are multiples of 10.
int morale_of_sum(double sum)
{
    double root = sum > 0 ? std::trunc(det_pow(sum, 1 / 1.5)) : 0;
    double y = (root + 10000) / 10000 * 100 / 110;
    double inner = std::trunc(100 * det_pow(10.0 / 100, det_pow(y, -5)));
    return static_cast<int>((100 - inner) * 10);
}

namespace {

int hold(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

int owner_of(int planet) { return Bolygok[planet].pTulaj; }

// Health need and the virus; changes the virus time.
int health_target(int planet, const ColonyCapacities& c, const NeedParameters& g)
{
    BolygoTipus& p = Bolygok[planet];
    // The + 1 gives a colony with cap[6] at 0 a base capacity of 7500.
    int64_t h = 7500LL * (c.cap[6] + 1);
    // Half the capacity is the yardstick in both states: it decides the alert while there is no
    // virus time, and it is all that counts for the need while there is one.
    int64_t half = h / 2;
    if (p.pVirusIdo == 0) {
        if (StoryAdat.VanVirus) {
            if (half > p.pLakossag) {
                if (!planet_has_info(planet, VIRUS_ALERT_INFO)) BolygoInfoAdd(planet, VIRUS_ALERT_INFO, false);
            } else if (planet_has_info(planet, VIRUS_ALERT_INFO)) {
                BolygoInfoRemove(planet, VIRUS_ALERT_INFO, true);
            }
        }
        return need_level(p.pLakossag, static_cast<double>(h), g);
    }
    int target = need_level(p.pLakossag, static_cast<double>(half), g);
    // A planet without people counts as one person: the virus still runs down.
    int64_t pop = p.pLakossag > 0 ? p.pLakossag : 1;
    // The virus time drops by half / pop, with the remainder turned into a chance. For half 3750
    // and 1500 people the quotient is 2.5: d starts at 2 and a roll of 1 to 49 makes it 3. The
    // roll is made even when nothing remains, so the number of draws does not depend on the
    // quotient.
    int64_t d = half / pop;
    double fraction = static_cast<double>(half) / static_cast<double>(pop) - static_cast<double>(d);
    int r = RANDOM_RANGE_LOGGED(3, 1, 100);
    if (fraction * 100 > r) ++d;
    game_log("Virusido csokkentes a %d bolygon: korhaz: %lld lakossag: %d, vIdo:%d, csokkentes: %lld", planet,
             static_cast<long long>(half), p.pLakossag, p.pVirusIdo, static_cast<long long>(d));
    // The cut to 100000 comes before the narrowing to int, and the result is held at 0 before it
    // goes into 16 bits.
    int left = p.pVirusIdo - static_cast<int>(d > 100000 ? 100000 : d);
    p.pVirusIdo = static_cast<int16_t>(left > 0 ? left : 0);
    if (left <= 0) {
        BolygoInfoRemove(planet, VIRUS_INFO, true);
        p.pVirusIdo = 0;
        start_virus(planet);
    }
    return target;
}

// Splits the food between the planet and the shared export tally. Info 202, for example, keeps
// 0.75 and gives 0.25: of 20000 food, 5000 goes to the tally and 15000 feeds the people.
int food_target(int planet, const ColonyCapacities& c, const NeedParameters& g)
{
    const BolygoTipus& p = Bolygok[planet];
    static const float keeps[5] = {0.9f, 0.85f, 0.75f, 0.65f, 0.5f};
    float keep = 1.0f, give = 0.0f;
    int info = planet_info_in_range(planet, 200, 204);
    if (info) {
        keep = keeps[info - 200];
        give = 1.0f - keep;
    }
    // Halves both shares, so the lost half reaches neither the planet nor the tally.
    if (planet_has_info(planet, 1491) || planet == StoryAdat.FoodHalvedPlanet) {
        keep *= 0.5f;
        give *= 0.5f;
    }
    int64_t food = static_cast<int64_t>(c.cap[4]) + c.cap[5] + 5000;
    if (info) {
        int amount = static_cast<int>(static_cast<double>(food) * give);
        game_log("Kaja: %d bolygon, %.2f rataval %d-hez %d-t adott hozza", planet, static_cast<double>(give),
                 StoryAdat.FoodExportTally, amount);
        // Booked before the population test below, so a planet without people still adds its
        // share.
        StoryAdat.FoodExportTally += amount;
    }
    if (p.pLakossag == 0) return 0;
    return need_level(p.pLakossag, static_cast<double>(food) * keep, g);
}

// Diminishing returns: 0 for none, 1 for one, 1.5 for three, and below 2 however many there are.
double leisure_weight(int k) { return 2.0 - 2.0 / (k + 1); }

} // namespace

// Keeps a running unrest count per planet: morale under 100 adds 2, 100 to 199 adds 1, 200 to 299
// leaves it, 300 to 399 takes 1 off and 400 or more clears it. Warnings and events come only while
// morale is under 200.
void colony_unrest_step(int planet)
{
    BolygoTipus& p = Bolygok[planet];
    int o = p.pTulaj;
    if (o < 1 || o > MAX_PLAYER_EMPIRES || p.pStoryMark[0] != 0) return;
    if (!multiplayer_game && p.pHarcbanAll) return;
    int m = p.pHangulat;
    int32_t& u = PlanetUnrest[planet];
    if (m < 100) ++u;
    if (m < 200) ++u;
    if (m >= 300) --u;
    if (m >= 400) u = 0;
    if (m >= 200) return;
    if (u < 30 && u % 5 == 0 && o == EN) post_numbered_message(9, p.pNev, 1, 0);
    if (u > 30) {
        if (o == EN) post_numbered_message(8, p.pNev, 1, 1);
        // The roll is made for whichever empire owns the planet, while the message above depends
        // on the local empire EN. Tying the roll to EN as well would make the machines of a shared
        // game differ.
        int outcome = planet_event_roll(planet, 0, true);
        if (outcome == 2) raise_story_special_event(21, planet, 0, 0);
        if (outcome == 3) raise_story_special_event(22, planet, 0, 0);
    }
}

void colony_needs_step(int planet, const ColonyCapacities& c, int32_t n[20])
{
    BolygoTipus& p = Bolygok[planet];
    const auto& cap = c.cap;
    int pop = p.pLakossag;
    // Slots that get no value below (0, 5, 7, 8, 9, 14, 15 and 17) must read as 0 in
    // colony_morale_step. Several needs draw from stream 3, so their order is part of the result.
    for (int i = 0; i < 20; ++i) n[i] = 0;
    n[1] = need_level(p.pAramIgeny, p.pAramTermeles, NeedGroups[1]);
    n[2] = food_target(planet, c, NeedGroups[2]);
    n[3] = need_level(pop, 7000.0 * cap[2] + 12000.0 * cap[3] + 5000, NeedGroups[3]);
    n[4] = health_target(planet, c, NeedGroups[4]);
    int o = owner_of(planet);
    if (o >= 1 && o <= MAX_PLAYER_EMPIRES) {
        if (CsaladtagElrabolvaKi[o] == 1)
            n[6] = 20;
        else if (CsaladtagElrabolvaKi[o] == 2)
            n[6] = 10;
    }
    double f = 30000 * leisure_weight(cap[13]) + 14000 * leisure_weight(cap[12]) + 8000 * leisure_weight(cap[11]) +
               4000 * leisure_weight(cap[10]) + 3000;
    n[10] = need_level(pop, std::trunc(f), NeedGroups[10]);
    if (cap[43] > 0) {
        static const int fear[7] = {0, 20, 20, 40, 20, 20, 5};
        int r = RANDOM_RANGE_LOGGED(3, -1, 1);
        int t = p.pFaj >= 1 && p.pFaj <= 6 ? fear[p.pFaj] : 0;
        n[11] = hold(r, t / 2, t);
    }
    if (cap[1] == 0) n[12] = hold(RANDOM_RANGE_LOGGED(3, -1, 1), 10, 20);
    if (cap[13] == 0) n[13] = need_level(pop, 30000, NeedGroups[13]);
    n[16] = need_level(pop, cap[7] + 10000.0, NeedGroups[16]);
    double factories = 0;
    for (int t = 19; t <= 24; ++t) factories += cap[t];
    n[18] = need_level(factories, 8000.0 * cap[10] + 5000, NeedGroups[18]);
    static const int tax_factor[8] = {0, 6, 10, 15, 21, 27, 35, 43};
    int level = p.pAdo <= 7 ? p.pAdo : 7;
    // Each started block of 250000 people counts, and the date and planet add a drift of -3 to 3.
    // With 300000 people at level 3 this is 2 * 15 = 30, so 27 to 33.
    int64_t taxes = (static_cast<int64_t>(pop) + 250000) / 250000 * tax_factor[level] +
                    ((game_month + game_year + planet) * 3) % 7 - 3;
    n[19] = static_cast<int32_t>(taxes > 0 ? taxes : 0);
}

// Moves a slow memory of each need, pProblemak, towards the present need and takes morale from the
// memory. The present needs give PlanetTargetMoral, the level morale is heading for. Run it after
// colony_needs_step has filled n.
void colony_morale_step(int planet, const int32_t n[20])
{
    BolygoTipus& p = Bolygok[planet];
    bool virus = p.pVirusIdo != 0;
    double a = 0, b = 0;
    for (int k = 1; k <= 19; ++k) {
        int64_t g4 = NeedGroups[k].g[4], g5 = NeedGroups[k].g[5];
        if (k == 4) {
            // The virus makes need 4 move 20 times as fast and weigh four times as much as without
            // it.
            g4 = virus ? 200 : 10;
            g5 = virus ? 400 : 100;
        }
        int64_t t = static_cast<int64_t>(n[k]) * 10000;
        int64_t c = p.pProblemak[k];
        // The memory is kept in units of 1/10000, and the + 1 avoids dividing by zero when the
        // need is gone. The further the two are apart, the bigger the step: 50, 250 or 1250, times
        // g4.
        float ratio = static_cast<float>(c) / static_cast<float>(t + 1);
        int64_t step = 50;
        if (ratio > 1.5f || ratio < 0.66f) step = 250;
        if (ratio > 2.0f || ratio < 0.5f) step *= 5;
        int64_t distance = t > c ? t - c : c - t;
        // Limited to the distance left, so the memory lands on the need and does not swing past
        // it.
        int64_t move = step * g4 < distance ? step * g4 : distance;
        c += t > c ? move : -move;
        p.pProblemak[k] = static_cast<int32_t>(c);
        int64_t base_a = c * g5 / 10000, base_b = static_cast<int64_t>(n[k]) * g5;
        // The power of 1.5 makes one large need hurt more than several small ones of the same
        // total. A single settled need of 20 with weight 100 gives a base of 2000 and a morale of
        // 780.
        if (base_a > 0) a = std::trunc(a + det_pow(static_cast<float>(base_a), 1.5));
        if (base_b > 0) b = std::trunc(b + det_pow(static_cast<float>(base_b), 1.5));
    }
    OT2_ASSERT(a >= 0); // "NeededMoral>=0"
    PlanetTargetMoral[planet] = hold(morale_of_sum(b), 0, 999);
    int morale = morale_of_sum(a);
    if (!multiplayer_game) {
        int goal = planet_has_info(planet, 2331) ? 200 : 0;
        int32_t& d = p.pMoralCSokkentoBarkacs;
        int speed = p.pMoralCSokkentoBarkacsSebesseg;
        // d walks towards the goal by speed per call and stops exactly on it, from either side.
        if (d < goal)
            d = d + speed < goal ? d + speed : goal;
        else if (d > goal)
            d = d - speed > goal ? d - speed : goal;
        morale -= d + MoralPenalty;
        if (planet_has_info(planet, -8060) && morale > 200)
            morale = 190;
        else
            morale = hold(morale, 0, 999);
    }
    p.pHangulat = morale;
}

// Growth turns on morale 400: g is the change to aim at, and the last change moves towards it by a
// random part each call. Morale 700 with s = 1 gives g = 180, morale 100 gives -180.
void colony_population_step(int planet, const ColonyCapacities& c)
{
    BolygoTipus& p = Bolygok[planet];
    int m = p.pHangulat / 100 * 100;
    int race = p.pFaj <= 14 ? p.pFaj : 0, surface = p.pFelszin <= 8 ? p.pFelszin : 0;
    float s = static_cast<float>(RaceClassSuitability[race][surface]) / 100.0f;
    if (c.cap[9] > 0) s += 0.1f;
    // Below 400 the suitability is ignored, so a well suited planet does not shrink faster.
    if (m < 400) s = 1.0f;
    int g = static_cast<int>((static_cast<float>(m / 10) - 40) * s * 300 / 50);
    int h = static_cast<int>(s * 300 / 5);
    int r = RANDOM_RANGE_LOGGED(3, h / 2, static_cast<int>(static_cast<float>(h) * 1.5f));
    int change = g > 0 ? p.pLakossagUtolsoValtozas + r : p.pLakossagUtolsoValtozas - r;
    // Once the change has passed the aim in size, it settles around it within 30.
    if (std::abs(change) > std::abs(g)) change = g + RANDOM_RANGE_LOGGED(3, -30, 30);
    if (c.cap[1] == 0 && change > 0) change = 0;
    int old = p.pLakossag;
    if (multiplayer_game || !planet_has_info(planet, -8010)) p.pLakossag += change + RANDOM_RANGE_LOGGED(3, -10, 10);
    if (p.pLakossag < 1100) p.pLakossag = 1100 + RANDOM_RANGE_LOGGED(3, 0, 100);
    // Stores the real difference, with the random part and the lower limit included, as the start
    // for the next call.
    p.pLakossagUtolsoValtozas = p.pLakossag - old;
}

// Each call adds to the planet's running GDP and tax; the monthly call also pays them out and
// clears them. With 100000 people inc is 200, and tax level 3 adds 3 * 200 * 5 = 3000.
void colony_tax_step(int planet, bool monthly)
{
    BolygoTipus& p = Bolygok[planet];
    int inc = p.pLakossag / 500;
    if (planet_has_info(planet, 3120)) inc = static_cast<int>(inc * 1.1);
    if (!planet_has_info(planet, -3140)) {
        p.pAktGDP += inc;
        p.pAktTax += p.pAdo * inc * 5;
    }
    if (!monthly) return;
    int o = p.pTulaj;
    if (o >= 1 && o <= MAX_EMPIRES) {
        EmpireMonthGdp[o] += p.pAktGDP;
        EmpireMonthTax[o] += p.pAktTax;
        CHANGE_MONEY_LOGGED(o, 0, p.pAktTax);
    }
    // Done for unowned planets too, whose amounts are paid to nobody. rate_deal_item prices a
    // planet by pOldTax.
    p.pOldGDP = p.pAktGDP;
    p.pOldTax = p.pAktTax;
    p.pAktGDP = p.pAktTax = 0;
}

void colony_yearly_tax_step()
{
    // Added before the date test, so on the first day of the year this amount still counts towards
    // the year being closed.
    for (int e = 1; e <= MAX_EMPIRES; ++e) EmpireTaxThisYear[e] += EmpireMonthTax[e];
    if (game_day != 1 || game_month != 1) return;
    for (int e = 1; e <= MAX_EMPIRES; ++e) {
        EmpireTaxLastYear[e] = EmpireTaxThisYear[e];
        EmpireOtherIncomeLastYear[e] = EmpireOtherIncomeThisYear[e];
        EmpireTaxThisYear[e] = EmpireOtherIncomeThisYear[e] = 0;
    }
    if (EN < 1 || EN > MAX_EMPIRES) return;
    char text[16];
    if (EmpireTaxLastYear[EN] > 0) {
        std::snprintf(text, sizeof text, "%d", EmpireTaxLastYear[EN]);
        post_numbered_message(20, text, 0, 0);
    }
    if (EmpireOtherIncomeLastYear[EN] > 0) {
        std::snprintf(text, sizeof text, "%d", EmpireOtherIncomeLastYear[EN]);
        post_numbered_message(21, text, 0, 0);
    }
}
