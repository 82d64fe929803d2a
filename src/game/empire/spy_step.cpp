// The daily spy step: levels, counter-intelligence practice, exposure of double agents, the
// capture check, missions counted down and settled, applicants, and the captor's decision.
// Every draw comes from stream 4 in a fixed order so that all machines stay in step.
#include "empire/spy.h"

#include "empire/diplomac.h"
#include "gamestate/calendar.h"
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "info/tutorial.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "gamestate/notices.h"
#include "base/routines.h"
#include "base/vocab.h"
#include "story/story.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

// Advances the agents of the living player empires by one day, then may add one applicant.
// process_spies walks empires and slots in ascending order and hands each occupied slot to
// step_agent, which runs levels, practice, exposure, capture check and countdown in turn.
// capture_check can end a mission early and pass the agent to decide_spy_fate; settle_mission
// rolls for success and lets mission_effect change the game. They share spy_table, edited in
// place, and the random stream, so adding, dropping or reordering a draw shifts later results.
int32_t spy_missions_started[9] = {};

namespace {

int draw(int lo, int hi) { return RANDOM_RANGE_LOGGED(SPY_STREAM, lo, hi); }

bool player_empire(int e) { return e >= 1 && e <= MAX_PLAYER_EMPIRES; }

bool alive(int e) { return e >= 1 && e <= MAX_EMPIRES && BirodalomEl[e]; }

// The relation measure saturates instead of wrapping round.
void raise_exposure(int t, int e, int amount)
{
    // settle_mission passes its target on unchecked, and that need not be an empire, so bad
    // indexes must end here before Viszony is read.
    if (t < 1 || t > MAX_EMPIRES || e < 1 || e > MAX_EMPIRES) return;
    int16_t& v = Viszony[t][e].vLebukottKemek;
    // The sum is made in int and capped before it is narrowed: 32000 + 2000 gives 34000, stored as
    // 32767.
    v = static_cast<int16_t>(std::min(static_cast<int>(v) + amount, static_cast<int>(INT16_MAX)));
}

bool single_player_easy(int e) { return Nehezseg == 1 && !multiplayer_game && PlayerKi[e] == 1; }

std::string planet_name(int p)
{
    return std::string(Bolygok[p].pNev, strnlen(Bolygok[p].pNev, sizeof Bolygok[p].pNev));
}

bool ship_of(int t, int entry)
{
    const ShipEntry& s = ShipList[entry];
    // The free mark and the fleet check must come before the fleet number is used as an index into
    // Flottak.
    return s.design != ENTRY_FREE && fleet_in_use(s.fleet) && Flottak[s.fleet].fTulaj == t;
}

// Planets of t that a revolt may hit: owner 1..8 without the protection marks, or any
// planet of t in a network game.
bool revolt_planet(int t, int p)
{
    const BolygoTipus& b = Bolygok[p];
    if (b.pTulaj != t) return false;
    return multiplayer_game || (is_planet_owned_by_empire_alt(b) && is_planet_owned_by_empire(b));
}

// Numbers a mission hands to its report. The meaning of p[1] to p[4] depends on the mission; p[5]
// holds a failure code: 997 for a target empire that is gone, 998 for losing to the other agent,
// 999 otherwise.
struct Results {
    int p[6] = {};
};

// Effects of a successful mission; false turns it into a failure with code 999.
bool mission_effect(int e, int j, int m, int t, int& cel, int& cel2, Results& r)
{
    // Called only when the mission counts as a success so far, and acts on the game at once. cel
    // and cel2 refer to locals of settle_mission, so a target chosen here also reaches its
    // reports.
    KemTipus& k = spy_table[e][j];
    switch (m) {
    case 1: return true;
    case 2:
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == t) ++r.p[1], r.p[2] += Bolygok[p].pLakossag;
        for (int i = 1; i <= ShipCount; ++i) r.p[3] += ship_of(t, i);
        for (int i = 1; i <= INVENTIONS; ++i) r.p[4] += Talalmanyok[i].rProjectAllapot[t] == STATE_DEVELOPED;
        return true;
    case 3: {
        if (cel != 0) {
            if (cel >= 1 && cel <= HanyBolygo) Bolygok[cel].pFelderites[e] = 1;
            r.p[1] = cel;
            return true;
        }
        // Two independent picks in one pass. A candidate replaces a pick with chance 1 in k_count
        // + 1: the first is sure to be taken, the second replaces it half the time, the third a
        // third of the time, which makes all equally likely.
        int k_count = 0;
        for (int p = 1; p <= HanyBolygo; ++p) {
            if (Bolygok[p].pTulaj != t || Bolygok[p].pFelderites[e] != 0) continue;
            if (draw(0, k_count) == 0) r.p[1] = p;
            if (draw(0, k_count) == 0) r.p[2] = p;
            ++k_count;
        }
        // A second planet stays only if it differs from the first and the draw gives 0, one time
        // in three. Equal picks skip the draw, which is part of the fixed draw order.
        if (r.p[2] == r.p[1] || draw(0, 2) != 0) r.p[2] = 0;
        if (r.p[1]) Bolygok[r.p[1]].pFelderites[e] = 1;
        if (r.p[2]) Bolygok[r.p[2]].pFelderites[e] = 1;
        // With nothing left to discover, the highest-numbered planet of t that e already knows is
        // reported, so the mission fails only if t owns no planet.
        if (r.p[1] == 0 && r.p[2] == 0) {
            for (int p = 1; p <= HanyBolygo; ++p)
                if (Bolygok[p].pTulaj == t && Bolygok[p].pFelderites[e] != 0) r.p[1] = p;
            if (r.p[1] == 0) return false;
        }
        return true;
    }
    case 4: {
        // Picks up to three inventions. An empty place is filled without a draw of its own;
        // otherwise a candidate may push out an earlier pick, which is then lost. With two
        // candidates, the second replaces p[1] half the time and fills p[2] otherwise.
        int k_count = 0;
        for (int i = 1; i <= INVENTIONS; ++i) {
            const InventionRecord& inv = Talalmanyok[i];
            if (inv.rProjectAllapot[t] != STATE_DEVELOPED || inv.rKemkedeshezIsmeri[e * 9 + t] != 0) continue;
            if (r.p[1] == 0 || draw(0, k_count) == 0)
                r.p[1] = i;
            else if (r.p[2] == 0 || draw(0, k_count) == 0)
                r.p[2] = i;
            else if (r.p[3] == 0 || draw(0, k_count) == 0)
                r.p[3] = i;
            ++k_count;
        }
        if (r.p[3] == r.p[2] || r.p[3] == r.p[1]) r.p[3] = 0;
        if (r.p[2] == r.p[1]) r.p[2] = 0;
        for (int n = 1; n <= 3; ++n)
            if (r.p[n]) Talalmanyok[r.p[n]].rKemkedeshezIsmeri[e * 9 + t] = 1;
        return r.p[1] != 0;
    }
    case 5: {
        double money = available_money(t, 0);
        // Negative spendable money leaves nothing to take: a failure, whoever the target.
        if (money < 0) return false;
        // The cap keeps the cast, and the gain with its bonus of at most 10000, below INT32_MAX.
        // The division rounds down to hundreds: a roll of 12345 takes 12300, a roll of 99 nothing.
        int a = draw(0, static_cast<int>(std::min(money, 2.0e9))) / 100 * 100;
        if (a < 1 && PlayerKi[t] == 1) return false;
        if (a > 0) CHANGE_MONEY_LOGGED(t, 0, -a);
        int gain = a;
        // This bonus is not taken from t, so such a target yields something even after a roll of
        // 0.
        if (PlayerKi[t] != 1) gain += draw(2000, 10000);
        CHANGE_MONEY_LOGGED(e, 0, gain);
        r.p[1] = gain;
        if (t == EN) post_numbered_message(135, "", 1, 0);
        return true;
    }
    case 6: {
        int planet = 0, index = 0;
        // The wish is loosened step by step: both targets, the first alone, the second alone, then
        // none. The first call that finds a building ends the chain.
        if (!pick_random_building(SPY_STREAM, t, cel, cel2, &planet, &index) &&
            !pick_random_building(SPY_STREAM, t, cel, 0, &planet, &index) &&
            !pick_random_building(SPY_STREAM, t, 0, cel2, &planet, &index) &&
            !pick_random_building(SPY_STREAM, t, 0, 0, &planet, &index))
            return false;
        r.p[1] = planet;
        r.p[2] = index;
        r.p[3] = Buildings[planet][index].eTipus;
        remove_planet_object(planet, index);
        if (t == EN) post_numbered_message2(136, "", planet_name(planet).c_str(), 1, 0);
        return true;
    }
    case 7: {
        // The first pass keeps to the wanted base invention. The second drops the wish, so a wish
        // that matches no ship does not fail the mission by itself.
        for (int pass = 0; pass < 2 && r.p[1] == 0; ++pass) {
            reset_weighted_pick();
            for (int i = 1; i <= ShipCount; ++i) {
                if (!ship_of(t, i) || !design_in_table(t, ShipList[i].design)) continue;
                const TervTipus& d = Tervek[t][ShipList[i].design];
                if (d.tStoryId != 0) continue;
                if (pass == 0 && cel != 0 && d.tAlapTalalmany != cel) continue;
                if (weighted_pick_roll(SPY_STREAM, 1)) r.p[1] = i;
            }
        }
        if (r.p[1] == 0) return false;
        r.p[2] = Tervek[t][ShipList[r.p[1]].design].tAlapTalalmany;
        remove_ship_entry(r.p[1]);
        if (t == EN)
            post_numbered_message(137, r.p[2] >= 1 && r.p[2] <= INVENTIONS ? Talalmanyok[r.p[2]].name : "", 1, 0);
        return true;
    }
    case 8: {
        // Without a wish, the pick runs over what t has developed and e has not. If it finds
        // nothing, cel stays 0 and the range test below fails the mission.
        if (cel == 0) {
            reset_weighted_pick();
            for (int i = 1; i <= INVENTIONS; ++i)
                if (Talalmanyok[i].rProjectAllapot[e] < STATE_DEVELOPED &&
                    Talalmanyok[i].rProjectAllapot[t] == STATE_DEVELOPED && weighted_pick_roll(SPY_STREAM, 1))
                    cel = i;
        }
        if (cel < 1 || cel > INVENTIONS || Talalmanyok[cel].rProjectAllapot[t] != STATE_DEVELOPED) return false;
        if (cel == 18) signal_tutorial_event(9);
        if (cel == 6) signal_tutorial_event(10);
        invention_developed(e, cel);
        if (k.sKinekKettosKem != 0) invention_developed(k.sKinekKettosKem, cel);
        return true;
    }
    case 9: {
        reset_weighted_pick();
        for (int p = 1; p <= HanyBolygo; ++p)
            if ((cel == 0 || p == cel) && revolt_planet(t, p) && weighted_pick_roll(SPY_STREAM, 1)) r.p[1] = p;
        if (r.p[1] == 0) return false;
        std::string name = planet_name(r.p[1]);
        r.p[2] = planet_event_roll(r.p[1], e, true);
        if (t == EN) post_numbered_message(139, name.c_str(), 1, 0);
        return true;
    }
    case 10: {
        int victim = 0;
        reset_weighted_pick();
        for (int s = 1; s <= spy_slot_count[t]; ++s) {
            const KemTipus& v = spy_table[t][s];
            if ((v.sStatusz == SPY_READY || v.sStatusz == SPY_WOUNDED) && v.sUjonnanJelentkezett == 0 &&
                weighted_pick_roll(SPY_STREAM, 1))
                victim = s;
        }
        if (victim == 0) return false;
        // Both sides roll on skill 3, and a tie goes to the defender. Skill 2 against skill 5
        // means 0 to 8 against 0 to 20.
        int a = draw(0, spy_table[t][victim].sTudas[3] * 4);
        int h = draw(0, k.sTudas[3] * 4);
        if (a >= h) {
            r.p[5] = 998;
            return false;
        }
        spy_table[t][victim].sStatusz = SPY_FREE;
        r.p[1] = spy_table[t][victim].sRang;
        if (t == EN) {
            add_spy_report(6, victim, 1, 0, 0, m, e, j, 0);
            post_numbered_message(140, "", 1, 0);
        }
        return true;
    }
    case 11: {
        if (CsaladtagElrabolvaKi[t] != 0 || (!multiplayer_game && t == 5)) return false;
        int kind = draw(1, 5);
        CsaladtagElrabolvaKiAltal[t] = e;
        CsaladtagElrabolvaKi[t] = kind;
        r.p[1] = kind;
        if (t == EN) post_numbered_message(141, family_member_names[kind].c_str(), 1, 0);
        return true;
    }
    case 12: {
        int i = 1;
        // The limit is drawn anew after every round. Two rounds are certain because it is at least
        // 2; a third needs a 3 or 4, a fourth needs a 4, and a fifth cannot happen.
        int n = draw(2, 4);
        while (i <= n) {
            int picked = 0;
            reset_weighted_pick();
            // A low mood weighs more: mood 0 gives 100000 / 100 = 1000, mood 100 gives 500.
            // Negative moods count as 0, which keeps the divisor positive.
            for (int p = 1; p <= HanyBolygo; ++p)
                if (revolt_planet(t, p) &&
                    weighted_pick_roll(SPY_STREAM, 100000 / (std::max(Bolygok[p].pHangulat, 0) + 100)))
                    picked = p;
            if (picked) planet_event_roll(picked, e, true);
            ++i;
            n = draw(2, 4);
        }
        if (t == EN) post_numbered_message(142, "", 1, 0);
        return true;
    }
    default: return true;
    }
}

// Step 1d: the capture check of an agent abroad, on the day chosen when it set out.
void capture_check(int e, int j)
{
    KemTipus& k = spy_table[e][j];
    const int t = k.sCelFaj, m = k.sKuldetes;
    if (m < 0 || m > SPY_MISSIONS) return;
    const SpyMissionType& mt = spy_missions[m];
    if (mt.mStory) {
        if (ask_story_spy_caught(e, j, m, t, k.sCel, k.sCel2)) {
            k.sStatusz = SPY_FREE;
            if (e == EN) add_spy_report(1, j, 1, 0, 0, m, t, k.sCel, k.sCel2);
        }
        return;
    }
    if (!mt.mDetectable) return;
    if (!player_empire(t)) {
        k.sIdoElkapasEllenorzes = -1000;
        return;
    }
    const int master = k.sKinekKettosKem;
    int known_by = 0;
    for (int x = 1; x <= MAX_PLAYER_EMPIRES; ++x) known_by += alive(x) && k.sIsmerik[x];
    bool marked[SPY_SLOTS + 1] = {};
    int c = 0;
    for (int s = 1; s <= spy_slot_count[t]; ++s)
        if (spy_table[t][s].sStatusz == SPY_ON_MISSION && spy_table[t][s].sKuldetes == SPY_MISSION_COUNTER)
            marked[s] = true, ++c;
    const int defenders = c;
    int sum = 0, last = 0;
    // The counter agents are taken in random order and unmarked so that none counts twice. The sum
    // does not depend on the order, but last does: it names the agent credited with the catch.
    for (int n = 0; n < defenders; ++n) {
        int picked = 0;
        reset_weighted_pick();
        for (int s = 1; s <= spy_slot_count[t]; ++s)
            if (marked[s] && weighted_pick_roll(SPY_STREAM, 1)) picked = s;
        if (!picked) continue;
        marked[picked] = false;
        sum += spy_table[t][picked].sTudas[2] * 10;
        last = picked;
    }
    int x = draw(0, k.sTudas[1] * 140);
    // The integer division comes first. Two counter agents with skill 5 give sum 100 and 100 / 3 =
    // 33, so y runs to 330, while an agent with skill 3 rolls up to 420. Without counter agents y
    // is 0.
    int y = draw(0, sum / (defenders + 1) * 10);
    if (k.sIsmerik[t]) x /= 3;
    if (PlayerFaj[e] == 3) x = static_cast<int>(x * 1.5);
    if (single_player_easy(e)) x = static_cast<int>(x * 1.5);
    if (x >= y) last = 0;
    if (spy_tutorial_running()) last = 0;
    // An agent whose master is t does not slip past: the mission ends early with outcome 4 and the
    // agent is ready again.
    bool slips = last == 0 && t != master;
    if (spy_dev_setting() == 2) slips = false;
    if (slips) {
        k.sIdoElkapasEllenorzes = -1000;
        return;
    }
    int f = draw(0, spy_table[t][last].sTudas[3] * 10);
    int b = draw(0, k.sTudas[3] * 10);
    int outcome, status;
    int decision = 0;
    if (t == master) {
        outcome = 4;
    } else {
        // The agent's share of both rolls in percent; the added 1 prevents a division by zero. b =
        // 30 and f = 20 give 3000 / 51 = 58, an escape; b = 10 and f = 20 give 1000 / 31 = 32, a
        // capture.
        int p = b * 100 / (b + f + 1);
        outcome = spy_dev_setting() == 2 ? 2 : spy_capture_outcome(p, known_by);
        if (outcome == 2) {
            outcome = 2;
            if (!BirodalomIsmeri[t][e]) {
                if (t == EN) {
                    raise_story_special_event(11, t, e, 0);
                    get_or_add_contact(e, 1);
                }
                BirodalomIsmeri[t][e] = 1;
            }
            if (PlayerKi[t] == 1) {
                if (t == EN) add_spy_report(3, last, 0, 0, 0, m, e, j, 0);
            } else {
                decision = draw(2, 4);
                // Winning the agent over can fail. With skill 4 at 0 the draw ends at 3 and cannot
                // prevent it; at 3 it runs from 1 to 6 and prevents it half the time. An agent who
                // already has a master is never won over.
                if ((decision == 2 || decision == 3) && (draw(1, k.sTudas[4] + 3) > 3 || k.sKinekKettosKem != 0))
                    decision = draw(1, 2) == 2 ? 6 : 5;
            }
            raise_exposure(t, e, 2000);
        } else if (outcome == 4) {
            raise_exposure(t, e, 500);
        } else if (outcome == 1) {
            if (t == EN) add_spy_report(4, last, 0, 0, 0, m, e, j, 0);
            raise_exposure(t, e, 2000);
        } else {
            k.sIdo = k.sIdoHatra = draw(50, 100) * SPY_TIME_PER_DAY;
            raise_exposure(t, e, 500);
        }
    }
    static const int status_of[5] = {0, SPY_FREE, SPY_MISSING, SPY_WOUNDED, SPY_READY};
    status = status_of[outcome];
    // Must be set before decide_spy_fate runs below; afterwards it would overwrite the verdict,
    // such as a freed slot, with the missing state.
    k.sStatusz = static_cast<int16_t>(status);
    if (e == EN) add_spy_report(1, j, outcome, 0, status, m, t, k.sCel, k.sCel2);
    if (t == EN && t == master) add_spy_report(7, 0, outcome, 0, status, m, t, k.sCel, k.sCel2);
    if (outcome == 2 || outcome == 3) k.sIsmerik[t] = 1;
    k.sKuldetes = 0;
    if (decision) decide_spy_fate(t, decision, e, j);
    spy_table[e][j].sIdoElkapasEllenorzes = -1000;
}

// Step 1e: a finished mission is settled.
void settle_mission(int e, int j)
{
    KemTipus& k = spy_table[e][j];
    const int t = k.sCelFaj, m = k.sKuldetes;
    int cel = k.sCel, cel2 = k.sCel2;
    Results r;
    if (m < 1 || m > SPY_MISSIONS) {
        // No mission left to settle: the agent simply comes home.
        k.sStatusz = SPY_READY;
        k.sKuldetes = 0;
        return;
    }
    const SpyMissionType& mt = spy_missions[m];
    int base = mt.mXP;
    if (m == SPY_MISSION_TRAINING) base = cel >= 1 && cel <= 5 ? spy_training_xp[cel] : 0;
    bool success;
    if (mt.mStory) {
        success = ask_story_spy_success(e, j, m, t, cel, cel2);
    } else {
        int c = spy_base_success_chance(e, j, m);
        // The roll is made even when a rule below overrides it, so the stream advances the same
        // way. The order of the rules counts: the developer setting beats a lost target planet,
        // but not a target with PlayerFaj 5.
        success = draw(1, 100) <= c;
        if (!multiplayer_game && cheat_mode && e == EN) success = true;
        if (spy_tutorial_running()) success = true;
        if (mt.mDetectable && !alive(t)) success = false;
        if (mt.mTargetKind == SPY_TARGET_PLANET && cel > 0 &&
            !(cel <= HanyBolygo && t >= 0 && t <= MAX_EMPIRES && Bolygok[cel].pTulaj == t))
            success = false;
        if (spy_dev_setting() == 1) success = true;
        if (t >= 0 && t <= MAX_EMPIRES && PlayerFaj[t] == 5) success = false;
        if (mt.mDetectable && !alive(t)) {
            // Nothing was done against an empire that is gone, whatever the settings.
            success = false;
            r.p[5] = 997;
        } else if (success && !mission_effect(e, j, m, t, cel, cel2, r)) {
            success = false;
            if (r.p[5] == 0) r.p[5] = 999;
        }
    }
    // For a base of 1000 a success pays 500 to 1000; a failure still pays 200 to 400, whatever the
    // base.
    int gain = success ? draw(base / 2, base) : draw(200, 400);
    KemTipus& a = spy_table[e][j]; // the effect never moves the agent, but may read the table
    a.sXP = static_cast<int32_t>(std::min(static_cast<int64_t>(a.sXP) + gain, static_cast<int64_t>(INT32_MAX)));
    a.sStatusz = SPY_READY;
    if (e == EN) add_spy_report(1, j, 4, success, 1, m, t, cel, cel2, r.p[1], r.p[2], r.p[3], r.p[4], r.p[5]);
    if (!mt.mStory) {
        // A sKinekKettosKem of 0 means no master, so EN must be at least 1 or an EN of 0 would
        // match it.
        if (a.sKinekKettosKem == EN && EN >= 1)
            add_spy_report(7, 0, 4, success, 1, m, t, cel, cel2, r.p[1], r.p[2], r.p[3], r.p[4], r.p[5]);
        a.sKuldetes = 0;
    }
    raise_exposure(t, e, 500);
}

void step_agent(int e, int j)
{
    KemTipus& k = spy_table[e][j];
    // 1a levels
    while (k.sRang < 20 && k.sXP >= spy_level_xp[k.sRang]) {
        // The loop lets one large reward raise several levels in a day; each threshold is looked
        // up with the rank held before the rise.
        ++k.sRang;
        k.sSzetoszthato += spy_level_points(k.sFaj);
        if (e == EN) add_spy_report(12, j, 0, 0, 0, 0, 0, k.sRang, 0);
    }
    // 1b counter-intelligence practice
    if (k.sStatusz == SPY_ON_MISSION && k.sKuldetes == SPY_MISSION_COUNTER && game_day == 1) {
        // The gain is 3 percent of the experience plus 1 until it reaches the drawn range. 1000 XP
        // give 31, as r is at least 50; 5000 XP give 151, above any r, so 50 to 100 is drawn
        // instead.
        double g = k.sXP * 0.03 + 1;
        int r = draw(50, 100);
        if (r <= g) g = draw(50, 100);
        k.sXP = static_cast<int32_t>(std::min(k.sXP + g, static_cast<double>(INT32_MAX)));
    }
    // 1c exposure of a double agent at home
    bool at_home = k.sStatusz == SPY_READY || (k.sStatusz == SPY_ON_MISSION && k.sKuldetes == SPY_MISSION_COUNTER);
    if (at_home && k.sKinekKettosKem != 0) {
        for (int i = 1; i <= spy_slot_count[e]; ++i) {
            if (i == j) continue;
            const KemTipus& d = spy_table[e][i];
            if (d.sStatusz != SPY_ON_MISSION || d.sKuldetes != SPY_MISSION_COUNTER) continue;
            // Equal skills give 10, a chance of 50 in 50001 per day and counter agent. At 0 the
            // draw can only be 0, and exposure is certain.
            int diff = std::clamp(k.sTudas[1] - d.sTudas[2] + 10, 0, 20);
            // The draw stands before the status test and the loop goes on after a hit, so the
            // number of draws does not depend on the result, while the test keeps the report
            // single.
            if (draw(0, diff * 5000) < 50 && k.sStatusz != SPY_FREE) {
                k.sStatusz = SPY_FREE;
                if (e == EN) add_spy_report(19, j, 1, 0, 0, 0, k.sKinekKettosKem, 0, 0);
            }
        }
    }
    if (k.sStatusz == SPY_FREE) return;
    // 1d capture check
    const int status_before = k.sStatusz;
    if (k.sStatusz == SPY_ON_MISSION && k.sIdoHatra - SPY_TIME_PER_DAY < k.sIdoElkapasEllenorzes &&
        k.sIdoElkapasEllenorzes < k.sIdoHatra)
        capture_check(e, j);
    // 1e countdown and completion
    if (status_before != SPY_WOUNDED && status_before != SPY_ON_MISSION) return;
    // status_before was taken ahead of the capture check, so an agent wounded or sent home today
    // still has this day counted off. One sent home matches neither branch below and is not
    // settled.
    KemTipus& a = spy_table[e][j];
    bool open_ended = a.sKuldetes >= 1 && a.sKuldetes <= SPY_MISSIONS && spy_missions[a.sKuldetes].mOpenEnded;
    if (!open_ended) a.sIdoHatra -= SPY_TIME_PER_DAY;
    if (a.sIdoHatra >= 1) return;
    if (a.sStatusz == SPY_WOUNDED) {
        a.sStatusz = SPY_READY;
        if (e == EN) post_numbered_message(130, "", 1, 0);
    } else if (a.sStatusz == SPY_ON_MISSION && !open_ended) {
        settle_mission(e, j);
    }
}

} // namespace

int spy_capture_outcome(int p, int known_by)
{
    // The band from 45 to 51 means a wound, or the loss of the agent once more than two empires
    // know them. Rolls of 20 on both sides give 2000 / 41 = 48 and land there.
    if (p < 45) return 2;
    if (p > 51) return 4;
    return known_by > 2 ? 1 : 3;
}

void process_spies()
{
    spy_missions[11].mEnabled = 0;
    for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) {
        if (!BirodalomEl[e] || PlayerFaj[e] == 5) continue;
        for (int j = 1; j <= spy_slot_count[e]; ++j)
            if (spy_table[e][j].sStatusz > 0) step_agent(e, j);
    }
    // Applicants.
    int players = std::clamp(static_cast<int>(ProgramPlayers), 1, MAX_PLAYER_EMPIRES);
    // The tutorial's lock holds applicants back (a tutorial runs in single-player games only).
    if ((draw(0, 12500 / players) < 50 || spy_dev_setting() == 3) && !tutorial_locks.new_spies) {
        // With 4 players the draw above runs to 3125, so 50 of 3126 results bring an applicant. It
        // is evaluated first and therefore spent even while the tutorial lock holds. J is likewise
        // drawn before that empire is tested.
        int J = draw(1, players);
        bool waiting = false;
        for (int s = 1; s <= spy_slot_count[J]; ++s)
            waiting |= spy_table[J][s].sStatusz > 0 && spy_table[J][s].sUjonnanJelentkezett != 0;
        if (BirodalomEl[J] && PlayerFaj[J] != 5 && !waiting) {
            int K = spy_table[J][0].sStatusz == SPY_FREE ? recruit_spy(J) : transfer_spy(J, J, 0);
            if (K > 0 && PlayerKi[J] == 1) {
                spy_table[J][K].sUjonnanJelentkezett = 1;
                if (J == EN) add_spy_report(2, K, 0, 0, 0, 0, J, 0, 0);
            }
        }
    }
    recount_hired_spies();
}

void decide_spy_fate(int captor, int decision, int owner, int slot)
{
    game_log("Kem sorsarol dontes  ki: %d,mitdontott: %d,celbirodalom: %d,kem: %d", captor, decision, owner, slot);
    if (!spy_slot_valid(owner, slot) || slot < 1 || captor < 1 || captor > MAX_EMPIRES) return;
    KemTipus& k = spy_table[owner][slot];
    int report = 0, line = 0;
    switch (decision) {
    case 1:
        k.sStatusz = SPY_READY;
        report = 15, line = 101;
        break;
    case 2:
        // A negative result means the captor could not take the agent over; the slot is then freed
        // as in cases 4 and 6.
        if (player_empire(captor) && transfer_spy(captor, owner, slot) >= 0) {
            report = 16, line = 113;
            break;
        }
        k.sStatusz = SPY_FREE;
        report = 17, line = 106;
        break;
    case 3:
        k.sStatusz = SPY_READY;
        k.sKinekKettosKem = static_cast<uint8_t>(player_empire(captor) ? captor : 0);
        report = 18, line = 101;
        break;
    case 4:
    case 6:
        k.sStatusz = SPY_FREE;
        report = 17, line = 106;
        break;
    case 5:
        // Sends the same report and message as case 3 but leaves sKinekKettosKem alone, so they do
        // not tell the owner which of the two happened.
        k.sStatusz = SPY_READY;
        report = 18, line = 101;
        break;
    default: return;
    }
    if (owner == EN) {
        add_spy_report(report, slot, 0, 0, spy_table[owner][slot].sStatusz, 0, captor, 0, 0);
        post_numbered_message(line, "", 1, 0);
    }
}
