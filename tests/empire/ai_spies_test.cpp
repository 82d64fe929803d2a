// Computer spies: who guards the home empire, who trains, the offensive choice and its money.
#include "empire/mi.h"
#include "colony/colony.h"
#include "spy_fixture.h"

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

TEST_F(ComputerSpies, OneAgentAttacksTwoSplitAndTheNewcomersTrainAtOnce)
{
    Nehezseg = 1; // an offensive choice is rare: today none is made
    int a = agent(3, 20, 1, 1, 1);
    reseed_random_streams(3);
    plan_ai_spies(3);
    // The only agent is the best offensive one; inexperienced, it trains, although no foreign
    // target was chosen in this run.
    EXPECT_EQ(k(a).sStatusz, SPY_ON_MISSION);
    EXPECT_EQ(k(a).sKuldetes, SPY_MISSION_TRAINING);
    EXPECT_EQ(k(a).sIdo, SPY_TIME_PER_DAY * spy_missions[SPY_MISSION_TRAINING].mDays);
    EXPECT_GE(k(a).sIdoElkapasEllenorzes, k(a).sIdo / 3);
    EXPECT_LE(k(a).sIdoElkapasEllenorzes, k(a).sIdo - 30);

    std::memset(spy_table[3], 0, sizeof spy_table[3]);
    spy_slot_count[3] = 0;
    int strong = agent(3, 50, 1, 1, 10);
    int weak = agent(3, 10, 1, 1, 10);
    plan_ai_spies(3);
    EXPECT_EQ(k(weak).sStatusz, SPY_ON_MISSION);
    EXPECT_EQ(k(weak).sKuldetes, SPY_MISSION_COUNTER) << "the weaker guards the home empire";
    EXPECT_EQ(k(strong).sStatusz, SPY_READY) << "experienced and without a target: waits";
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
