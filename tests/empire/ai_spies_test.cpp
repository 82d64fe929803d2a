// Computer spies: who guards the home empire, who trains, the offensive choice and its money.
#include "empire/mi.h"
#include "colony/colony.h"
#include "spy_fixture.h"

#include <utility>
#include <vector>

namespace {

class ComputerSpies : public SpyWorld {
protected:
    void SetUp() override
    {
        SpyWorld::SetUp();
        // Empire 3 runs the service; empire 2 (the planets) is the only one it knows.
        for (int k = 1; k <= MAX_EMPIRES; ++k) BirodalomIsmeri[3][k] = 0;
        BirodalomIsmeri[3][2] = 1;
        spy_capacity[3] = 12;
        for (int a = 1; a <= MAX_EMPIRES; ++a)
            for (int b = 1; b <= MAX_EMPIRES; ++b) Viszony[a][b].vSzovetsegiAllapot = STATE_PEACE;
        add_money_account(3, 4, 100000);
    }
    static const KemTipus& k(int s) { return spy_table[3][s]; }
};

} // namespace

// Training and home defence go out only once the run has chosen an offensive target: before
// that (in slot order) an agent waits, even the one the choice is made for later.
TEST_F(ComputerSpies, TrainingAndHomeDefenceWaitForTheRunsOffensiveTarget)
{
    struct Agent {
        int ops, level; // level 1: inexperienced (trains), 10: experienced
    };
    struct Case {
        const char* why;
        int nehezseg; // 1: no offensive choice today (seed 3); 4: a choice every day
        std::vector<Agent> agents;
        // Per agent: status and mission afterwards.
        std::vector<std::pair<int, int>> want;
    };
    const Case cases[] = {
        {"one inexperienced agent, no target chosen: it does not train", 1, {{20, 1}},
         {{SPY_READY, 0}}},
        {"two agents, no target chosen: the weaker does not guard", 1, {{50, 10}, {10, 10}},
         {{SPY_READY, 0}, {SPY_READY, 0}}},
        {"the best chooses first: the weaker then guards", 4, {{90, 10}, {10, 10}},
         {{SPY_ON_MISSION, -1}, {SPY_ON_MISSION, SPY_MISSION_COUNTER}}},
        {"the best chooses first: the inexperienced weaker then trains", 4, {{90, 10}, {10, 1}},
         {{SPY_ON_MISSION, -1}, {SPY_ON_MISSION, SPY_MISSION_TRAINING}}},
        {"the weaker comes first in slot order: it waits for the next day", 4, {{10, 10}, {90, 10}},
         {{SPY_READY, 0}, {SPY_ON_MISSION, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::memset(spy_table[3], 0, sizeof spy_table[3]);
        spy_slot_count[3] = 0;
        Viszony[3][2].vSzovetsegiAllapot = STATE_WAR;
        Nehezseg = c.nehezseg;
        for (const Agent& a : c.agents) agent(3, a.ops, 1, 1, a.level);
        reseed_random_streams(3);
        const double money_before = money_account(3, 4);
        plan_ai_spies(3);
        double paid = 0;
        for (int s = 1; s <= static_cast<int>(c.agents.size()); ++s) {
            SCOPED_TRACE(s);
            const auto [status, mission] = c.want[static_cast<size_t>(s - 1)];
            EXPECT_EQ(k(s).sStatusz, status);
            if (mission >= 0) {
                EXPECT_EQ(k(s).sKuldetes, mission);
            } else {
                EXPECT_GE(k(s).sKuldetes, 3) << "an offensive mission";
                EXPECT_LE(k(s).sKuldetes, 10) << "an offensive mission";
            }
            if (status != SPY_ON_MISSION) continue;
            EXPECT_EQ(k(s).sCelFaj, 2) << "sent with the run's target empire";
            EXPECT_EQ(k(s).sIdo, SPY_TIME_PER_DAY * spy_missions[k(s).sKuldetes].mDays);
            EXPECT_GE(k(s).sIdoElkapasEllenorzes, k(s).sIdo / 3);
            EXPECT_LE(k(s).sIdoElkapasEllenorzes, k(s).sIdo - 30);
            if (k(s).sKuldetes != SPY_MISSION_COUNTER) paid += spy_mission_cost(3, k(s).sKuldetes, k(s).sCel);
        }
        EXPECT_DOUBLE_EQ(money_account(3, 4), money_before - paid) << "home defence costs nothing";
    }
}

TEST_F(ComputerSpies, AGapInTheSlotsStopsNobodyAndSkillPointsGoToTheLowestAllowedSkill)
{
    Nehezseg = 1;
    agent(3, 10, 1, 1, 10);
    int b = agent(3, 40, 2, 5, 10);
    spy_table[3][1].sStatusz = SPY_FREE; // slot 1 emptied: its agent left
    spy_table[3][b].sSzetoszthato = 3;
    plan_ai_spies(3);
    // Alone in the service the agent is offensive: skills 1 and 3 only, the lower first.
    EXPECT_EQ(k(b).sTudas[3], 8);
    EXPECT_EQ(k(b).sTudas[1], 40);
    EXPECT_EQ(k(b).sTudas[2], 2);
    EXPECT_EQ(k(b).sSzetoszthato, 0);
    EXPECT_EQ(k(b).sStatusz, SPY_READY) << "an offensive agent without a target does not guard";
}

TEST_F(ComputerSpies, AServiceTooLargeLosesItsLeastExperiencedAgent)
{
    Nehezseg = 1;
    agent(3, 10, 1, 1, 10);
    int novice = agent(3, 90, 1, 1, 2);
    agent(3, 10, 1, 1, 10);
    spy_capacity[3] = 2;
    plan_ai_spies(3);
    EXPECT_EQ(k(novice).sStatusz, SPY_FREE);
    EXPECT_EQ(k(1).sStatusz != SPY_FREE && k(3).sStatusz != SPY_FREE, true);
}

TEST_F(ComputerSpies, TheOffensiveChoiceNeedsMoneyAndSparesAllies)
{
    Nehezseg = 4; // a choice every day
    int s = agent(3, 90, 1, 1, 10);
    Viszony[3][2].vSzovetsegiAllapot = STATE_WAR;
    add_money_account(3, 4, -300000);
    ASSERT_LT(money_account(3, 4), 0);
    plan_ai_spies(3);
    EXPECT_EQ(k(s).sStatusz, SPY_READY) << "a negative account starts nothing";

    add_money_account(3, 4, 400000);
    double before = money_account(3, 4);
    plan_ai_spies(3);
    ASSERT_EQ(k(s).sStatusz, SPY_ON_MISSION);
    EXPECT_GE(k(s).sKuldetes, 3);
    EXPECT_LE(k(s).sKuldetes, 10);
    EXPECT_EQ(k(s).sCelFaj, 2);
    EXPECT_DOUBLE_EQ(money_account(3, 4), before - spy_mission_cost(3, k(s).sKuldetes, k(s).sCel));
    EXPECT_GE(spy_missions_started[3], 1);

    spy_table[3][s].sStatusz = SPY_READY;
    spy_table[3][s].sKuldetes = 0;
    Viszony[3][2].vSzovetsegiAllapot = STATE_ALLIANCE;
    for (int day = 0; day < 30; ++day) plan_ai_spies(3);
    EXPECT_EQ(k(s).sStatusz, SPY_READY) << "no mission against an ally";
}
