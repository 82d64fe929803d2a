// Computer diplomacy: how every message moves its receiver's view of the sender, the
// computers' answers, and their daily initiatives. Every draw is on stream 9 in a fixed
// order, so every machine decides alike.
#include "empire/diplomac.h"

#include "empire/spy.h"
#include "gamestate/buildings.h"
#include "gamestate/design_stats.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "colony/colony.h"
#include "empire/mi.h"
#include "info/tutorial.h"
#include "base/routines.h"
#include "story/story.h"

#include <algorithm>
#include <cmath>

namespace {

int draw(int lo, int hi) { return RANDOM_RANGE_LOGGED(9, lo, hi); }
// p% of the time.
bool chance(int p) { return draw(1, 100) <= p; }

// Clamped before the cast, because converting a double outside the 16-bit range is undefined.
int16_t to_measure(double v) { return static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0)); }

int state_of(int a, int b) { return Viszony[a][b].vSzovetsegiAllapot; }

bool alive(int e) { return empire_in_range(e) && BirodalomEl[e]; }

int planets_of(int e) { return empire_in_range(e) ? BirodalomHanyBolygo[e] : 0; }

bool developed(int e, int invention)
{
    return invention >= 1 && invention <= INVENTIONS && empire_in_range(e) &&
           Talalmanyok[invention].rProjectAllapot[e] == STATE_DEVELOPED;
}

// No roll based on this is certain: even extreme measures leave a 20 percent chance either way.
int chance_percent(double v) { return static_cast<int>(std::clamp(std::trunc(v), 20.0, 80.0)); }

// Add this once per test. would_end_war and would_offer_alliance do it themselves, while
// relation_tests and trade_tests expect it in the bonus they are given.
int multiplayer_bonus(int bonus) { return multiplayer_game ? bonus + 1000 : bonus; }

// Provocations of subtypes 0, 2 and 9: threats.
int threat(RelationRecord& R, bool weaker)
{
    // Earlier threats raise the chance of an angry answer and a high vEroviszony lowers it. With
    // vPressureA 2000 and vEroviszony 5000 it is 1000 * 0.03 + 20 = 50 percent.
    int c = chance_percent((R.vPressureA - (R.vEroviszony - 5000) / 2 - 1000) * 60.0 / 2000.0 + 20.0);
    int result;
    if (draw(1, 100) <= c) {
        // Uses the pressure before the next line lowers it, so the order matters.
        add_measure(R.vGoodwill, -(R.vPressureA / 2));
        add_measure(R.vPressureA, -500);
        result = 0;
    } else {
        add_measure(R.vPressureA, 1000);
        // Tests the pressure after the rise: from 1000 it reaches 2000 and goodwill still gains,
        // from 1500 it does not.
        if (R.vPressureA <= 2000) add_measure(R.vGoodwill, 1000);
        add_measure(R.vRespect, -1000);
        result = weaker ? 2 : 1;
    }
    if (R.vPressureB > 0) add_measure(R.vMegbizhatatlan, 500);
    return result;
}

// Provocations of subtypes 1, 3 and 4: demands of respect, caught spies, ultimatums.
int pressure(RelationRecord& R, RelationRecord& own, int subtype, bool weaker, bool stronger)
{
    // Raised before the roll below, so this message already counts against itself.
    add_measure(R.vPressureB, 1000);
    R.vRespect = std::max<int16_t>(R.vRespect, 5000);
    // g is the answer returned: 2 for a weaker receiver, 1 for an even one, 0 for a stronger one,
    // and 3 when the roll below turns it.
    int g = weaker ? 2 : stronger ? 0 : 1;
    if (subtype == 3) {
        // Caught spies are kept in the sender's own record. Few of them weaken the complaint by
        // one grade, many strengthen it, and each complaint uses up 500.
        if (own.vLebukottKemek < 100)
            g -= 1;
        else if (own.vLebukottKemek > 1500)
            g += 1;
        g = std::clamp(g, 0, 2);
        own.vLebukottKemek = static_cast<int16_t>(std::max(own.vLebukottKemek - 500, 0));
    }
    double f = subtype == 4 ? 1.5 : 1.0;
    if (g == 1 || g == 2) {
        // Only the milder answers can turn. A receiver already at 0 skips the roll, so the number
        // of draws depends on the grade.
        int c = chance_percent((R.vPressureB - (R.vEroviszony - 5000) / 1.5 - 1000) * 60.0 / 2000.0 + 20.0);
        if (draw(1, 100) <= c) {
            add_measure(R.vPressureB, -1000);
            R.vRespect = 5000;
            g = 3;
        }
    }
    switch (g) {
    // The factor f makes subtype 4 count half as much again: 2250 goodwill lost here instead of
    // 1500, and 1500 respect gained for grade 2.
    case 0: R.vGoodwill = to_measure(R.vGoodwill - 1500 * f); break;
    case 1:
        add_measure(R.vGoodwill, -500);
        add_measure(R.vRespect, 300);
        break;
    case 2: R.vRespect = to_measure(R.vRespect + 1000 * f); break;
    default: add_measure(R.vGoodwill, -1000); break;
    }
    if (R.vTrust < 4900) add_measure(R.vMegbizhatatlan, 2000);
    if (R.vPressureA > 0) add_measure(R.vMegbizhatatlan, 500);
    if (subtype == 1 || subtype == 4) R.vTrust = std::min<int16_t>(R.vTrust, 5000);
    return g;
}

// Provocation 6: s incites r against t.
int incitement(int r, int t, RelationRecord& R)
{
    if (!empire_in_range(t)) return -1;
    // A third of how much better r regards t than s, limited to 2000 either way. If t stands at
    // 5600 and s at 5000, d is 200, and with vIncitement 0 the chance of rebuff is 54 percent.
    int d = std::clamp((Viszony[r][t].vViszony - R.vViszony) / 3, -2000, 2000);
    int c = chance_percent((R.vIncitement + d) * 40.0 / 2000.0 + 50.0);
    // The rebuff: s loses goodwill with r, while r and t move closer.
    if (draw(1, 100) <= c) {
        add_measure(R.vGoodwill, -(2000 + R.vIncitement / 2));
        add_measure(Viszony[r][t].vGoodwill, static_cast<int64_t>(R.vIncitement) + 500);
        add_measure(Viszony[t][r].vGoodwill, 500);
        return 0;
    }
    // The incitement works, but the higher measure makes the next attempt more likely to be
    // rebuffed.
    add_measure(R.vIncitement, 1000);
    add_measure(Viszony[r][t].vGoodwill, -2000);
    return 2;
}

// The strongest living empires among the players, b left out.
void two_strongest(int b, int& c1, int& c2)
{
    // 0 stands for none found, so callers must test c1 and c2 before using them as empires. The
    // strict comparison lets the lower number win a tie.
    c1 = c2 = 0;
    int n = std::clamp(ProgramPlayers, 0, MAX_EMPIRES);
    for (int e = 1; e <= n; ++e)
        if (e != b && alive(e) && (!c1 || BirodalomEro[e] > BirodalomEro[c1])) c1 = e;
    for (int e = 1; e <= n; ++e)
        if (e != b && e != c1 && alive(e) && (!c2 || BirodalomEro[e] > BirodalomEro[c2])) c2 = e;
}

bool relation_tests(const RelationRecord& R, int bonus, int r, int s)
{
    return R.vGoodwill >= 4900 && R.vLebukottKemek < 1000 && R.vViszony + bonus > 6000 &&
           choose_ai_attack_target(r) != s;
}

// Needs friendship or alliance and no agreement yet. Trust counts by half its distance from 5000:
// with vTrust 6000 and no bonus, a vViszony of 7001 is enough for the 7500 bar.
bool trade_tests(const RelationRecord& R, int bonus, int r, int s)
{
    int st = R.vSzovetsegiAllapot;
    return (st == STATE_FRIENDSHIP || st == STATE_ALLIANCE) && !R.vTradeAgreement && R.vGoodwill >= 4900 &&
           R.vLebukottKemek < 1000 && (R.vRegiHaboruk > 5720 || R.vTrust > 5100) &&
           R.vViszony + bonus + (R.vTrust - 5000) / 2 > 7500 && choose_ai_attack_target(r) != s;
}

// Builds A, the value r is willing to give up, and grants the demand when the rated value h does
// not exceed it. At peace with vTrust 6000, goodwill and respect at 5000 and nothing else
// counting, A is 5000.
bool answer_demand(const DiplomacyMessage& m, int s, int r, int64_t h, int o)
{
    RelationRecord& R = Viszony[r][s];
    const int st = R.vSzovetsegiAllapot;
    int64_t A = (static_cast<int64_t>(R.vTrust) - 5000) * 5;
    if (R.vGoodwill > 5000) A += 5000;
    if (st == STATE_FRIENDSHIP || st == STATE_ALLIANCE) A += 5000;
    if (st == STATE_ALLIANCE) {
        A += 10000;
        if (m.Data1 == ITEM_INVENTION) A += 20000;
    }
    if (planets_of(r) <= 5 && m.Data1 == ITEM_MONEY) A /= 2;
    // Respect below 5000 counts as 5000, so it cannot lower A; vMegbizhatatlan does, by 10 for
    // each point.
    A += (static_cast<int64_t>(std::max<int>(R.vRespect, 5000)) - R.vMegbizhatatlan + o - 5000) * 10;
    // Sets A to 0 and does not refuse outright: an item rated 0 can still pass the comparison
    // below.
    if (st == STATE_WAR || st == STATE_TRUCE || R.vTrust < 4500 ||
        (R.vTrust <= 5500 && st < STATE_FRIENDSHIP && R.vGoodwill <= 5000 && R.vRespect < 6000))
        A = 0;
    if (Nehezseg == 4 || R.vTrust < 4500) return false;
    switch (m.Data1) {
    case ITEM_MONEY:
    case ITEM_INVENTION:
    case ITEM_HOSTAGE: {
        if (A < h) return false;
        // Granting costs the asker trust: a tenth of the value and 500 more leave r's record and
        // enter the sender's. A granted 5000 moves 1000.
        int64_t t = h / 10;
        add_measure(R.vTrust, -(t + 500));
        add_measure(Viszony[s][r].vTrust, t + 500);
        add_measure(R.vRespect, -2000);
        return true;
    }
    case ITEM_MAPS:
        if (m.Data2 == r || !empire_in_range(m.Data2)) return false;
        if (st == STATE_FRIENDSHIP || st == STATE_ALLIANCE) return true;
        // Without friendship, r hands over only maps of an empire it is at war or in truce with.
        return state_of(r, m.Data2) == STATE_WAR || state_of(r, m.Data2) == STATE_TRUCE;
    default: return false;
    }
}

// h is the value of what s gives, l of what r gives, and W the margin r allows by state and
// goodwill. At peace with goodwill and trust at 5000, W is 5000, so something rated 20000 needs an
// offer of more than 15000.
bool answer_exchange(const DiplomacyMessage& m, int s, int r, int64_t h, int64_t l, int o, int w)
{
    const RelationRecord& R = Viszony[r][s];
    const int st = R.vSzovetsegiAllapot;
    int64_t W = R.vGoodwill <= 5500 ? 5000 : 10000;
    if (R.vGoodwill < 4500) W -= 10000;
    if (st == STATE_WAR) W -= 30000;
    if (st == STATE_TRUCE) W -= 20000;
    if (st == STATE_FRIENDSHIP) W += 10000;
    if (st == STATE_ALLIANCE) W += m.Data1 == ITEM_INVENTION ? 40000 : 20000;
    if (R.vTrust < 4500) W -= 10000;
    if (m.Data1 == ITEM_MONEY && m.Data3 == ITEM_MONEY) {
        if (h > l) return true;
        // Money for money passes only when r gets more than it gives; this margin makes the final
        // comparison fail for the rest.
        W -= 1000000;
    }
    switch (m.Data1) {
    case ITEM_MAPS:
        if (m.Data2 == r) return false;
        break;
    case ITEM_WAR: {
        int t = m.Data2;
        // The offer to fight t is worth something only when r is at war with t and s is not yet.
        if (!empire_in_range(t) || state_of(s, t) == STATE_WAR || R.vMegbizhatatlan > 1000) return false;
        if (state_of(r, t) != STATE_WAR) return false;
        // Replaces the rated value. With vEroviszony 5000 and three wars, h is 10000000 + 40000
        // before any doubling.
        h = (static_cast<int64_t>(Viszony[r][t].vEroviszony) - 4000) * 10000;
        if (w > 1) h += 20000LL * (w - 1);
        if (planets_of(s) > 10) h *= 2;
        break;
    }
    case ITEM_PEACE:
        if (!would_accept_peace(s, r, 0)) return false;
        if (R.vEroviszony < 6000 || st != STATE_WAR || R.vMegbizhatatlan > 1000) return false;
        h = (static_cast<int64_t>(R.vEroviszony) - 5000) * 10000;
        if (w > 1) h += 20000LL * (w - 1);
        if (planets_of(s) > 10) l *= 2;
        break;
    default: break;
    }
    switch (m.Data3) {
    case ITEM_MAPS:
        if (m.Data4 == r) return false;
        break;
    case ITEM_WAR: {
        int t = m.Data4;
        // r enters a war for payment only when it has none of its own.
        if (!empire_in_range(t) || R.vMegbizhatatlan > 1000 || w > 0) return false;
        const RelationRecord& T = Viszony[r][t];
        if (T.vEroviszony > 5500 || T.vSzovetsegiAllapot == STATE_FRIENDSHIP ||
            T.vSzovetsegiAllapot == STATE_ALLIANCE || T.vSzovetsegiAllapot == STATE_WAR)
            return false;
        l = (static_cast<int64_t>(T.vEroviszony) + 2) * 10000;
        if (planets_of(s) > 5) l *= 2;
        break;
    }
    case ITEM_PEACE:
        if (st != STATE_WAR || R.vMegbizhatatlan > 1000) return false;
        l = (7000 - static_cast<int64_t>(R.vEroviszony)) * 20000;
        if (planets_of(s) > 5) l *= 2;
        // A planet offered for peace is weighed against the number of planets s holds.
        if (m.Data1 == ITEM_PLANET) l *= planets_of(s);
        break;
    default: break;
    }
    return W + o + h > l;
}

} // namespace

void apply_message_state_change(const DiplomacyMessage& m)
{
    // Carries out the relation messages that need no consent; requests for consent fall through to
    // the default and change nothing here.
    if (m.tipus != MSG_RELATION || tutorial_running()) return;
    const int s = m.kitol2, r = m.kinek;
    if (!empire_in_range(s) || !empire_in_range(r)) return;
    switch (m.Data1) {
    case ACT_WAR: declare_war(s, r, 1, 0); break;
    case ACT_END_FRIENDSHIP:
        add_measure(Viszony[r][s].vMegbizhatatlan, 1000);
        set_relation_state(r, s);
        // Both records of the pair hold the state, so they are written together.
        Viszony[r][s].vSzovetsegiAllapot = Viszony[s][r].vSzovetsegiAllapot = STATE_PEACE;
        Viszony[r][s].vTradeAgreement = Viszony[s][r].vTradeAgreement = 0;
        break;
    case ACT_END_ALLIANCE:
        set_relation_state(r, s);
        add_measure(Viszony[s][r].vMegbizhatatlan, 2000);
        Viszony[r][s].vSzovetsegiAllapot = Viszony[s][r].vSzovetsegiAllapot = STATE_PEACE;
        break;
    default: break;
    }
}

// Moves r's record of s by the message and returns r's reaction: 0 to 3 from the provocation
// handlers, -1 where there is none to report.
int adjust_relations_for_message(const DiplomacyMessage& m)
{
    const int s = m.kitol2, r = m.kinek;
    if (tutorial_running() || !empire_in_range(s) || !empire_in_range(r)) return -1;
    RelationRecord& R = Viszony[r][s];
    if (m.tipus == MSG_RELATION) {
        if (m.Data1 == ACT_END_FRIENDSHIP || m.Data1 == ACT_END_ALLIANCE) {
            add_measure(R.vGoodwill, -3000);
            add_measure(R.vMegbizhatatlan, 3000);
        } else if (m.Data1 == ACT_WAR) {
            // A declaration by an already distrusted sender weighs more: with vTrust 4000 this
            // adds 1000 to the 2000 below.
            if (R.vTrust < 5000) add_measure(R.vMegbizhatatlan, 5000 - R.vTrust);
            if (R.vGoodwill > 5000) add_measure(R.vMegbizhatatlan, 1000);
            add_measure(R.vMegbizhatatlan, 2000);
            add_measure(R.vGoodwill, -3000);
        }
        return -1;
    }
    if (m.tipus != MSG_PROVOCATION) return -1;
    // Between 0.7 and 1.4 times the sender's strength the receiver is neither weaker nor stronger.
    const bool weaker = BirodalomEro[r] < 0.7 * BirodalomEro[s];
    const bool stronger = BirodalomEro[r] > 1.4 * BirodalomEro[s];
    switch (m.Data1) {
    case 0:
    case 2:
    case 9: return threat(R, weaker);
    case 1:
    case 3:
    case 4: return pressure(R, Viszony[s][r], m.Data1, weaker, stronger);
    case 6: return incitement(r, m.Data2, R);
    case 8:
        add_measure(R.vPressureD, 1000);
        add_measure(R.vRespect, -500);
        return -1;
    default: return -1;
    }
}

// Gives the money value of an item for empire e. The demanded flag sets the price of giving
// something up, which for a planet lies well above what the same planet brings as an offer.
int64_t rate_deal_item(int e, int item, int v, int demanded, int in_exchange, int state)
{
    switch (item) {
    case ITEM_MONEY:
        // Money that e cannot pay counts for nothing as its side of an exchange.
        if (in_exchange && !demanded && available_money(e, 0) < static_cast<double>(v)) return 0;
        return v;
    case ITEM_MAPS: return v == e ? 0 : 8000;
    case ITEM_PLANET: {
        if (!planet_in_table(v)) return 0;
        const BolygoTipus& p = Bolygok[v];
        // A planet without an owner is priced out of reach when demanded and worthless when
        // offered.
        if (!is_planet_owned_by_empire(p)) return demanded ? 10000000 : 0;
        int64_t base = std::min<int64_t>(static_cast<int64_t>(p.pOldTax) * 24, 100000);
        if (demanded) {
            int n = planets_of(e);
            // The steps build on each other: with three planets the price is 10000000 * 2 * 2,
            // with four it is base * 4, with five base * 2.
            if (n <= 3) base = 10000000;
            if (n <= 4) base *= 2;
            if (n <= 5) base *= 2;
        }
        int64_t x = static_cast<int64_t>(static_cast<double>(base) * (demanded ? 1.2 : 0.6));
        int race = p.pTulaj ? PlayerFaj[std::min<int>(p.pTulaj, MAX_EMPIRES)] : e;
        if (race < 0 || race > 14) race = 0;
        int surface = p.pFelszin <= 8 ? p.pFelszin : 0;
        float c = static_cast<float>(planet_production_capacity(v));
        float suit = static_cast<float>(RaceClassSuitability[race][surface]);
        // Capacity and suitability of 100 leave the price as it is, and each 100 points more on
        // either adds a third. Capacity 200 with suitability 100 gives 1.33.
        float factor = 1.0f + ((c - 100.0f) / 100.0f + (suit - 100.0f) / 100.0f) / 3.0f;
        int64_t value = static_cast<int64_t>(static_cast<float>(x) * factor);
        if (demanded) return value;
        // An offered planet is worth nothing if its morale is heading below 300, if it lacks one
        // of the building groups tested here, or if it is exchanged during war.
        if (PlanetTargetMoral[v] < 300 || count_planet_objects(v, 1, false) == 0 ||
            count_planet_objects(v, 2, false) + count_planet_objects(v, 3, false) == 0 ||
            count_planet_objects(v, 4, false) + count_planet_objects(v, 5, false) == 0 ||
            (in_exchange && state == STATE_WAR))
            return 0;
        return value;
    }
    case ITEM_INVENTION: {
        if (v < 1 || v > INVENTIONS || !empire_in_range(e)) return 0;
        const InventionRecord& inv = Talalmanyok[v];
        if (inv.rProjectAllapot[e] == STATE_DEVELOPED) return 0;
        double factor = research_race_factor(PlayerFaj[e]);
        // The cost times the share rKutatasAktIdo has in the research time; the + 1.0 keeps the
        // divisor above zero. With 50 of 100, factor 1 and a cost of 10100, the value is 5000.
        int64_t value = static_cast<int64_t>(static_cast<double>(inv.rKutatasAktIdo[e]) * factor * inv.money_cost /
                                             (static_cast<double>(inv.research_time) * factor + 1.0));
        if (inv.rProjectAllapot[e] == 1) value = static_cast<int64_t>(static_cast<double>(value) * 1.3);
        return value;
    }
    case ITEM_HOSTAGE:
        switch (v) {
        case 1: return 50000;
        case 2: return 25000;
        case 3: return 0;
        case 4:
        case 5: return 1000;
        default: return v;
        }
    // answer_exchange replaces this figure with its own for war items, so changing it does not
    // move those decisions.
    case ITEM_WAR:
        if (!empire_in_range(e) || !empire_in_range(v)) return v;
        switch (state_of(e, v)) {
        case STATE_WAR:
        case STATE_TRUCE: return 30000;
        case STATE_PEACE: return 10000;
        case STATE_FRIENDSHIP:
        case STATE_ALLIANCE: return 0;
        default: return v;
        }
    default: return v;
    }
}

namespace {

// The common part of the truce and peace tests.
bool would_end_war(int a, int b, int bonus, int below_state, int power_limit, int base)
{
    const RelationRecord& R = Viszony[a][b];
    // Relies on the numeric order of the states: the range starts at war and ends just before the
    // state being asked for.
    if (R.vSzovetsegiAllapot < STATE_WAR || R.vSzovetsegiAllapot >= below_state) return false;
    bonus = multiplayer_bonus(bonus);
    double l = std::trunc(((R.vSzovetsegiRendszer - 5000) * 0.2 - (R.vMegbizhatatlan + R.vLebukottKemek) * 0.5) / 2);
    int w = count_wars_of_empire(a);
    if (R.vGoodwill < 4900) return false;
    // Lukewarm goodwill is not enough for an empire that is strong enough to go on and has no
    // second war.
    if (R.vGoodwill < 5500 && R.vEroviszony < power_limit && w <= 1) return false;
    // Each war of a lowers the bar by 500. With one war it is 6000 for a truce and 7000 for peace,
    // so goodwill 5600 (adding 300), vEroviszony 6000 and nothing else counting accept a truce but
    // not peace.
    return l + (R.vGoodwill - 5000) / 2 + R.vEroviszony + bonus > 500.0 * (base - w);
}

} // namespace

bool would_accept_truce(int a, int b, int bonus) { return would_end_war(a, b, bonus, STATE_TRUCE, 5500, 13); }

bool would_accept_peace(int a, int b, int bonus) { return would_end_war(a, b, bonus, STATE_PEACE, 6000, 15); }

bool would_offer_alliance(int a, int b, int bonus)
{
    const RelationRecord& R = Viszony[a][b];
    if (R.vSzovetsegiAllapot != STATE_FRIENDSHIP) return false;
    bonus = multiplayer_bonus(bonus);
    int c1 = 0, c2 = 0;
    two_strongest(b, c1, c2);
    int blocks =
        (a == c1 || a == c2) + (c2 && state_of(b, c2) == STATE_ALLIANCE) + (c1 && state_of(b, c1) == STATE_ALLIANCE);
    if (blocks > 2) return false;
    return R.vGoodwill >= 4900 && R.vLebukottKemek < 1000 && R.vRegiHaboruk > 6080 && R.vViszony + bonus > 7500 &&
           choose_ai_attack_target(a) != b;
}

// Returns whether r accepts. Offers and demands also move trust on the way, so asking twice for
// the same message is not neutral.
bool decide_ai_diplomacy_answer(const DiplomacyMessage& m)
{
    const int s = m.kitol2, r = m.kinek;
    if (tutorial_running()) return true;
    if (!empire_in_range(s) || !empire_in_range(r)) return false;
    // These are announcements that r cannot refuse.
    if (m.tipus == MSG_RELATION && (m.Data1 == ACT_WAR || m.Data1 == ACT_END_FRIENDSHIP || m.Data1 == ACT_END_ALLIANCE))
        return true;
    if (m.tipus == MSG_PROVOCATION && m.Data1 != 5 && m.Data1 != 7) return true;
    // The answer to a special message is given by the story routine; false here only means that no
    // ordinary deal follows.
    if (m.tipus == MSG_SPECIAL) {
        if (m.Data1 >= 0 && m.Data1 < static_cast<int>(diplomacy_specials.size()))
            StoryDiplomaciaValasz(diplomacy_specials[m.Data1].azon, r);
        return false;
    }
    if (m.tipus == MSG_DEMAND && m.Data1 == ITEM_INVENTION && !developed(r, m.Data2)) return false;
    if (m.tipus == MSG_EXCHANGE && m.Data3 == ITEM_INVENTION && !developed(r, m.Data4)) return false;
    // A deal that cannot be carried out is refused before it moves trust: an offer of money
    // the sender lacks buys nothing.
    if ((m.tipus == MSG_EXCHANGE || m.tipus == MSG_DEMAND || m.tipus == MSG_OFFER) &&
        !deal_possible(m.tipus, m.Data1, m.Data2, m.Data3, m.Data4, s, r))
        return false;

    RelationRecord& R = Viszony[r][s];
    const int st = R.vSzovetsegiAllapot;
    // A sender of race 7 gets 1000 points of credit in the tests below.
    const int o = PlayerFaj[s] == 7 ? 1000 : 0;
    int64_t h = 0, l = 0;
    // For an exchange or offer h is the worth of what s gives; for a demand the same variable
    // holds the price of what s asks for.
    if (m.tipus == MSG_EXCHANGE || m.tipus == MSG_OFFER)
        h = rate_deal_item(s, m.Data1, m.Data2, 0, m.tipus == MSG_EXCHANGE, st);
    if (m.tipus == MSG_EXCHANGE) l = rate_deal_item(r, m.Data3, m.Data4, 1, 1, st);
    if (m.tipus == MSG_DEMAND) h = rate_deal_item(s, m.Data1, m.Data2, 1, 0, st);
    const int w = count_wars_of_empire(r);

    switch (m.tipus) {
    case MSG_RELATION: {
        // The truce and peace tests add the multiplayer bonus themselves and so get the plain o;
        // passing o2 there would count it twice.
        const int o2 = multiplayer_bonus(o);
        switch (m.Data1) {
        case ACT_TRUCE: return would_accept_truce(r, s, o);
        case ACT_PEACE: return would_accept_peace(r, s, o);
        case ACT_FRIENDSHIP: return st == STATE_PEACE && relation_tests(R, o2, r, s);
        case ACT_ALLIANCE: return st == STATE_FRIENDSHIP && relation_tests(R, o2, r, s);
        // r joins only against the target it would choose anyway, and only while it is at peace
        // with everybody.
        case ACT_JOINT_WAR: return w == 0 && empire_in_range(m.Data2) && choose_ai_attack_target(r) == m.Data2;
        case ACT_TRADE_AGREEMENT: return trade_tests(R, o2, r, s);
        default: return false;
        }
    }
    case MSG_OFFER: {
        if (m.Data1 == ITEM_PLANET && (!planet_in_table(m.Data2) || !is_planet_owned_by_empire(Bolygok[m.Data2])))
            return false;
        if (m.Data1 == ITEM_INVENTION && developed(r, m.Data2)) return false;
        // A gift buys trust at a tenth of its worth: 20000 raises r's trust in s by 2000 and
        // lowers that of s in r by as much.
        int64_t t = h / 10;
        add_measure(R.vTrust, t);
        add_measure(Viszony[s][r].vTrust, -t);
        return true;
    }
    case MSG_DEMAND: return answer_demand(m, s, r, h, o);
    case MSG_EXCHANGE: return answer_exchange(m, s, r, h, l, o, w);
    default: return false;
    }
}

// Lets each computer empire j consider one message to each other empire i. The choices are tried
// in a fixed order and a later one overwrites an earlier one, so the order sets the priority. The
// rolls depend on it too: moving a test changes the draws that follow.
void computer_diplomacy_tick()
{
    if ((ai_disabled && !multiplayer_game) || (!diplomacy_allowed && !multiplayer_game)) return;
    const int n = std::clamp(ProgramPlayers, 0, MAX_PLAYER_EMPIRES);
    for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b) DiplomacyTimer[a][b] += 1;
    const bool cheat = single_player_cheat();
    const bool may_change = ViszonyNemValtozhat == 0;
    for (int j = 1; j <= n; ++j) {
        if (PlayerKi[j] == 1) continue;
        for (int i = 1; i <= n; ++i) {
            if (i == j || !alive(i) || !alive(j) || i == 5 || j == 5 || !BirodalomIsmeri[j][i]) continue;
            RelationRecord& R = Viszony[j][i];
            RelationRecord& S = Viszony[i][j];
            int32_t& timer = DiplomacyTimer[j][i];
            // A pair rests for 300 ticks after a message, or 30 with the cheat.
            if (timer <= 30 || (timer <= 300 && !cheat)) continue;
            // The second roll is made only with the cheat and after the first has failed, which
            // raises the chance from 1 to about 11 percent a tick.
            if (draw(1, 100) != 1 && !(cheat && draw(1, 10) == 1)) continue;
            if (!multiplayer_game) {
                // Kept to single player, because EN and the pending contact belong to one machine.
                if (i == EN)
                    if (const DiplomacyContact* c = find_contact(j); c && c->message_pending) continue;
                if (!diplomacy_allowed) continue;
            }
            int kind = -1, action = -1, value = -1;
            auto choose = [&](int k, int a, int v = -1) { kind = k, action = a, value = v; };
            const int st = R.vSzovetsegiAllapot;
            if (may_change) {
                // The bonus of -1000 makes a computer ask only when it is surer than it needs to
                // be to accept. In a multiplayer game the added 1000 cancels it.
                if ((st == STATE_WAR || st == STATE_TRUCE) && would_accept_peace(j, i, -1000) && chance(50) &&
                    draw(1, 2) == 1)
                    choose(MSG_RELATION, ACT_PEACE);
                if (st == STATE_WAR && would_accept_truce(j, i, -1000) && chance(33) && draw(1, 2) == 1)
                    choose(MSG_RELATION, ACT_TRUCE);
                if (st == STATE_PEACE && R.vGoodwill >= 4900 && R.vLebukottKemek < 1000 &&
                    R.vViszony + (multiplayer_game ? 0 : -1000) > 6000 && choose_ai_attack_target(j) != i &&
                    chance(33)) {
                    if (draw(1, 2) == 1)
                        choose(MSG_RELATION, ACT_FRIENDSHIP);
                    else
                        choose(MSG_PROVOCATION, 2);
                }
                if (st == STATE_FRIENDSHIP && would_offer_alliance(j, i, -1000) && chance(33)) {
                    if (draw(1, 3) == 1)
                        choose(MSG_RELATION, ACT_ALLIANCE);
                    else if (draw(1, 2) == 1)
                        choose(MSG_PROVOCATION, 2);
                }
                // 400 is -600 with the multiplayer 1000 already added, as trade_tests does not add
                // it.
                if (trade_tests(R, multiplayer_game ? 400 : -600, j, i) && chance(33))
                    choose(MSG_RELATION, ACT_TRADE_AGREEMENT);
            }
            if (st == STATE_ALLIANCE && chance(5)) choose(MSG_PROVOCATION, 8);
            bool hostile = false;
            // The rolls stand inside the condition and are skipped once an earlier part decides
            // it, so regrouping the parts changes the random sequence.
            if (chance(50) &&
                (choose_ai_attack_target(j) == i ||
                 (chance(50) && st == STATE_WAR && !would_accept_truce(j, i, -1000))) &&
                WarDelay[j][i] < 500 &&
                (st != STATE_WAR ||
                 (R.vEroviszony < 7000 && !(R.vEroviszony >= 6000 && count_wars_of_empire(j) > 1)))) {
                if (chance(30) && st <= STATE_PEACE) choose(MSG_PROVOCATION, draw(1, 2) == 1 ? 1 : 4);
                if (chance(50)) hostile = true;
            }
            if (chance(50) && R.vLebukottKemek > 1000 && st >= STATE_TRUCE) {
                choose(MSG_PROVOCATION, 3);
                hostile = true;
                // The result is not used, but the draw advances stream 9; without it the later
                // decisions would come out differently.
                draw(1, 100);
            }
            if (may_change) {
                if (hostile && st >= STATE_PEACE && st <= STATE_ALLIANCE) {
                    // A hostile computer first ends the treaty by message. War straight from a
                    // treaty needs Nehezseg 3 or more and a WarDelay below 0.
                    if (st == STATE_ALLIANCE) choose(MSG_RELATION, ACT_END_ALLIANCE);
                    if (st == STATE_FRIENDSHIP) choose(MSG_RELATION, ACT_END_FRIENDSHIP);
                    if (chance(50) && (st == STATE_PEACE || Nehezseg >= 3) && choose_ai_attack_target(j) == i &&
                        WarDelay[j][i] < 0) {
                        request_war_declaration(j, i);
                        // Leaves without a message and without resetting the timer, since the war
                        // request stands in for both.
                        continue;
                    }
                }
                if (chance(25) && st >= STATE_PEACE) {
                    int t = choose_ai_attack_target(j);
                    // Looks for an empire that j wants to attack and that i dislikes but is still
                    // at peace with.
                    if (empire_in_range(t) && t != i && state_of(i, t) == STATE_PEACE &&
                        Viszony[i][t].vViszony < 4500) {
                        if (draw(1, 2) == 1)
                            choose(MSG_RELATION, ACT_JOINT_WAR, t);
                        else
                            choose(MSG_PROVOCATION, 6, t);
                    }
                }
            }
            // Another draw made only to move the stream; keep it in place.
            draw(1, 100);
            if (chance(50) && st >= STATE_TRUCE && R.vTrust < 4500) {
                // Both trust values go back to 5000, so the same grievance does not bring a new
                // demand at the next chance.
                R.vTrust = 5000;
                S.vTrust = 5000;
                choose(MSG_DEMAND, ITEM_MONEY, 5000);
            }
            if (chance(20) && R.vEroviszony <= 4000 && count_wars_of_empire(j) == 0 &&
                (st == STATE_TRUCE || st == STATE_PEACE))
                choose(MSG_DEMAND, ITEM_MONEY, 5000);
            // With nothing chosen the timer runs on, so the pair can try again on the next tick.
            if (kind < 0) continue;
            timer = 0;
            send_diplomacy_message_ai(j, i, 0, kind, action, value, -1, -1, -1, relation_state(j, i, 2, kind, 0));
        }
    }
}
