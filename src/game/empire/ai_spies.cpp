// Computer spies: dismissal of a surplus agent, the offensive and home-defence groups, skill
// points, training, and the offensive mission of the best agent. The computer writes its
// agents' records directly; it never goes through the spy commands. Draws only from stream 10.
#include "empire/mi.h"

#include "colony/colony.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/random.h"
#include "base/routines.h"
#include "story/story.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int ESPIONAGE_ACCOUNT = 4;

struct Choice {
    int empire = 0, mission = 0, cel = 0, cel2 = 0;
};

int relation_weight(int state)
{
    switch (state) {
    case STATE_WAR: return 100;
    case STATE_TRUCE: return 40;
    case STATE_PEACE: return 25;
    case STATE_FRIENDSHIP: return 15;
    case STATE_ALLIANCE: return 0; // never against an ally
    default: return 0;
    }
}

// The weighted draw over every known empire and offensive mission; true when one was taken.
bool choose_offensive_mission(int e, int k, Choice& last)
{
    const KemTipus& K = spy_table[e][k];
    bool chosen = false;
    reset_weighted_pick();
    for (int t = 1; t <= ProgramPlayers && t <= MAX_PLAYER_EMPIRES; ++t) {
        if (t == e || !BirodalomEl[t] || !BirodalomIsmeri[e][t] || PlayerFaj[t] == 5) continue;
        const int state = Viszony[e][t].vSzovetsegiAllapot;
        for (int j = 3; j <= 10; ++j) {
            if (spy_missions[j].mLevel > K.sRang) continue;
            int o = rate_spy_mission(e, k, j, t);
            int cel = j == 6 ? 0 : o, cel2 = j == 6 ? o : 0;
            if (!check_spy_mission_target(e, k, j, t, cel, cel2)) continue;
            int c = spy_mission_success_chance(e, k, j, t);
            int w = relation_weight(state) * (40 * c / 100);
            if (j == 3 || j == 8) w *= 2;
            if (j == 5) w /= 2;
            if (weighted_pick_roll(10, w)) last = {t, j, cel, cel2}, chosen = true;
        }
    }
    return chosen;
}

} // namespace

void plan_ai_spies(int e)
{
    if (e < 1 || e > MAX_PLAYER_EMPIRES) return;
    const int n = std::clamp(spy_slot_count[e], 0, SPY_SLOTS);
    auto& agents = spy_table[e];
    // 1. Every agent in the service, gaps in the slots skipped.
    std::vector<int> rank;
    int score[SPY_SLOTS + 1] = {};
    bool offensive[SPY_SLOTS + 1] = {};
    for (int s = 1; s <= n; ++s) {
        if (agents[s].sStatusz <= SPY_FREE) continue;
        score[s] = agents[s].sTudas[1] * 2000 / (agents[s].sTudas[2] + 1);
        offensive[s] = true;
        rank.push_back(s);
    }
    const int count = static_cast<int>(rank.size());
    // 2. One agent too many: the least experienced goes.
    if (count > 0 && (count > spy_capacity[e] || count >= SPY_SLOTS)) {
        int least = rank[0];
        for (int s : rank)
            if (agents[s].sXP < agents[least].sXP) least = s;
        agents[least].sStatusz = SPY_FREE;
    }
    // 3., 4. The weakest guard the home empire.
    std::stable_sort(rank.begin(), rank.end(), [&](int a, int b) { return score[a] > score[b]; });
    static const int guard_from[4] = {2, 3, 7, 9};
    for (int g = 0; g < 4; ++g)
        if (count >= guard_from[g]) offensive[rank[count - 1 - g]] = false;
    // 5. The best offensive agent.
    int best = 0;
    for (int s = 1; s <= n; ++s)
        if (offensive[s] && (!best || agents[s].sTudas[1] > agents[best].sTudas[1])) best = s;
    // 6. Orders.
    bool defence_trained = false;
    Choice last;
    for (int k = 1; k <= n; ++k) {
        KemTipus& K = agents[k];
        const bool guarding = K.sStatusz == SPY_ON_MISSION && K.sKuldetes == SPY_MISSION_COUNTER;
        if (K.sStatusz != SPY_READY && !guarding) continue;
        const bool off = offensive[k];
        while (K.sSzetoszthato > 0) {
            --K.sSzetoszthato;
            int skill = 1;
            for (int q = 2; q <= 3; ++q)
                if ((q != 2 || !off) && K.sTudas[q] < K.sTudas[skill]) skill = q;
            if (K.sTudas[skill] < 255) ++K.sTudas[skill];
        }
        int mission = 0;
        if (K.sXP < 2000 && ((off && k == best) || (!off && !defence_trained))) mission = SPY_MISSION_TRAINING;
        if (k == best) {
            int r = RANDOM_RANGE_LOGGED(10, 1, 500 - 200 * Nehezseg);
            if (r == 1 && money_account(e, ESPIONAGE_ACCOUNT) >= 0) {
                game_log("Registered number of %s is %d", "spy targets", last.empire);
                if (choose_offensive_mission(e, k, last)) {
                    mission = last.mission;
                    const int state = Viszony[e][last.empire].vSzovetsegiAllapot;
                    const int keep_off = state == STATE_ALLIANCE     ? 75
                                         : state == STATE_FRIENDSHIP ? 50
                                         : state == STATE_PEACE      ? 25
                                                                     : 0;
                    if (keep_off && RANDOM_RANGE_LOGGED(10, 1, 100) < keep_off) {
                        add_money_account(e, ESPIONAGE_ACCOUNT, -1000);
                        mission = 0;
                    }
                }
                game_log("Registered number of %s is %d", "spy mission", mission);
            }
        }
        if (mission == 0) {
            if (off && guarding)
                K.sStatusz = SPY_READY, K.sKuldetes = 0;
            else if (!off && !guarding)
                mission = SPY_MISSION_COUNTER;
        }
        if (mission == 0) continue;
        // Every mission, training and home defence too, goes out only once this run has chosen
        // a target empire: before that the agent waits for another day.
        if (last.empire < 1 || last.empire > MAX_PLAYER_EMPIRES) continue;
        if (!off) defence_trained = true;
        K.sStatusz = SPY_ON_MISSION;
        K.sKuldetes = static_cast<int16_t>(mission);
        K.sCelFaj = static_cast<uint8_t>(last.empire);
        K.sCel = static_cast<int16_t>(last.cel);
        K.sCel2 = static_cast<int16_t>(last.cel2);
        K.sIdo = K.sIdoHatra = SPY_TIME_PER_DAY * spy_missions[mission].mDays;
        K.sIdoElkapasEllenorzes = RANDOM_RANGE_LOGGED(10, K.sIdo / 3, K.sIdo - 30);
        if (mission != SPY_MISSION_COUNTER)
            add_money_account(e, ESPIONAGE_ACCOUNT, -spy_mission_cost(e, mission, K.sCel));
        ++spy_missions_started[e];
    }
}
