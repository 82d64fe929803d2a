/*
 * Checks how an empire's money is shared among numbered areas, spent from them, lent between them
 * and logged. A test usually sets the sliders, from which the shares are worked out, then fills
 * accounts 1 to 3, calls a money function and reads the result back from empire_money. The shares
 * must be current before money moves, since they decide how a debt is spread and whether an area
 * has anything to spend.
 */
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "lockstep_fixture.h"
#include "story/story.h"

#include <gtest/gtest.h>

namespace {

constexpr int E = 3;

class Money : public ::testing::Test {
protected:
    void SetUp() override
    {
        // PlayerKi 1 marks a human and 2 a computer player, so E is the one human here. These
        // globals outlive a test: the difficulty test leaves multiplayer_game at 1 and Nehezseg at
        // 3, which would otherwise reach the next one.
        for (auto& m : empire_money) m = EmpireMoney{};
        for (auto& k : PlayerKi) k = 2;
        PlayerKi[E] = 1;
        multiplayer_game = 0;
        Nehezseg = 2;
    }
    void accounts(double a1, double a2, double a3, double r1 = 0, double r2 = 0, double r3 = 0)
    {
        EmpireMoney& m = empire_money[E];
        m.money_accounts[1] = a1;
        m.money_accounts[2] = a2;
        m.money_accounts[3] = a3;
        m.money_reserved[1] = r1;
        m.money_reserved[2] = r2;
        m.money_reserved[3] = r3;
        // The balance has to equal the sum of the three accounts, a rule the cost test checks
        // again after every change.
        m.money_balance = a1 + a2 + a3;
    }
    void sliders(double s1, double s2, double s3, double s4 = 10, double s5 = 10)
    {
        double* s = empire_money[E].money_sliders;
        s[1] = s1, s[2] = s2, s[3] = s3, s[4] = s4, s[5] = s5;
        // Writing the sliders changes no share by itself; without this call money_shares would
        // still hold the values of the previous setting.
        update_money_shares();
    }
    const double* acc() { return empire_money[E].money_accounts; }
};

} // namespace

TEST_F(Money, SharesFromSliders)
{
    // Shares 1 to 3 are slider / sum in hundredths and must add up to 1. The expected values fit a
    // cut to two decimals with the missing hundredth given to the first raised slider: 0, 1, 2
    // gives 0.33 and 0.66, and area 2 gets the odd 0.01. Share 4 is slider 4 over the same sum and
    // lies outside that total: 10 / 3 gives 3.33.
    struct Case {
        double s1, s2, s3, want1, want2, want3, want4;
    } cases[] = {
        {40, 40, 20, 0.40, 0.40, 0.20, 0.10}, {1, 1, 1, 0.34, 0.33, 0.33, 3.33}, {0, 0, 1, 0, 0, 1, 10},
        {0, 1, 2, 0, 0.34, 0.66, 3.33},       {0, 0, 0, 0.34, 0.33, 0.33, 0}, // no slider up: shared evenly, no side budget
    };
    for (const Case& c : cases) {
        sliders(c.s1, c.s2, c.s3);
        const double* s = empire_money[E].money_shares;
        EXPECT_NEAR(s[1], c.want1, 1e-9) << c.s1 << "," << c.s2 << "," << c.s3;
        EXPECT_NEAR(s[2], c.want2, 1e-9);
        EXPECT_NEAR(s[3], c.want3, 1e-9);
        EXPECT_NEAR(s[4], c.want4, 1e-9);
        EXPECT_NEAR(s[1] + s[2] + s[3], 1.0, 1e-9);
    }
}

TEST_F(Money, ResetSplitsTheBalance)
{
    empire_money[E].money_balance = 1000;
    empire_money[E].money_reserved[0] = 50;
    reset_money_shares(true, E);
    EXPECT_NEAR(acc()[1], 400, 1e-9);
    EXPECT_NEAR(acc()[3], 200, 1e-9);
    EXPECT_NEAR(acc()[5], 100, 1e-9) << "area 5 is funded on top of the balance";
    EXPECT_EQ(empire_money[E].money_reserved[0], 0);
}

TEST_F(Money, Costs)
{
    // In the second row area 1 pays its own 100 and the missing 50 comes as 25 each from two
    // accounts with equal free parts, not in the 40:20 ratio of their shares. A refused cost must
    // leave all three accounts as they were.
    struct Case {
        const char* why;
        int area;
        double amount;
        MoneyResult result;
        double a1, a2, a3;
    } cases[] = {
        {"covered by its own account", 3, -30, MONEY_DONE, 100, 100, 70},
        {"lent by the others' free parts", 1, -150, MONEY_DONE, 0, 75, 75},
        {"more than account 1 and the free parts", 1, -310, MONEY_REFUSED, 100, 100, 100},
        {"commitments are not lent", 1, -200, MONEY_REFUSED, 100, 100, 100},
        {"income to one area", 2, 25, MONEY_DONE, 100, 125, 100},
        {"cost to the whole empire", 0, -150, MONEY_DONE, 50, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        sliders(40, 40, 20);
        // The row's text selects this set-up, so rewording it there means rewording it here. With
        // 60 reserved in accounts 2 and 3, area 1 can reach 100 + 40 + 40 = 180, less than the 200
        // asked; without the reservations the cost would go through.
        if (std::string(c.why) == "commitments are not lent")
            accounts(100, 100, 100, 0, 60, 60);
        else
            accounts(100, 100, 100);
        EXPECT_EQ(change_money(E, c.area, c.amount), c.result);
        EXPECT_NEAR(acc()[1], c.a1, 1e-9);
        EXPECT_NEAR(acc()[2], c.a2, 1e-9);
        EXPECT_NEAR(acc()[3], c.a3, 1e-9);
        EXPECT_NEAR(empire_money[E].money_balance, acc()[1] + acc()[2] + acc()[3], 1e-9);
    }
}

TEST_F(Money, AreaZeroDebtIsChargedAndSaysSo)
{
    sliders(40, 40, 20);
    accounts(100, 0, 0);
    // The accounts hold 100, so a cost of 150 leaves 50 owed. That debt is spread by the shares
    // 0.40, 0.40 and 0.20, whichever account held the money before.
    MoneyResult r = change_money(E, 0, -150);
    EXPECT_EQ(r, MONEY_CHARGED_INTO_DEBT);
    EXPECT_TRUE(r) << "the money moved";
    EXPECT_NEAR(acc()[1], -20, 1e-9);
    EXPECT_NEAR(acc()[2], -20, 1e-9);
    EXPECT_NEAR(acc()[3], -10, 1e-9);
    EXPECT_NEAR(empire_money[E].money_balance, -50, 1e-9);
}

TEST_F(Money, ComputerIncomeScaledByDifficulty)
{
    sliders(40, 40, 20);
    PlayerKi[E] = 2;
    Nehezseg = 3;
    accounts(0, 0, 0);
    change_money(E, 1, 100);
    // The factor is a float widened to double, slightly above 1.6, so the exact comparison needs
    // 1.6f and the result lies just over 160. A network game halves it.
    EXPECT_EQ(acc()[1], 100 * static_cast<double>(1.6f));
    EXPECT_GT(acc()[1], 160.0);
    multiplayer_game = 1;
    accounts(0, 0, 0);
    change_money(E, 1, 100);
    EXPECT_EQ(acc()[1], 100 * static_cast<double>(1.6f) / 2);
    PlayerKi[E] = 1;
    accounts(0, 0, 0);
    change_money(E, 1, 100);
    EXPECT_EQ(acc()[1], 100) << "a human's income is not scaled";
}

TEST_F(Money, AvailableMoney)
{
    sliders(40, 40, 20);
    accounts(100, 100, 100, 0, 30, 0);
    // Area 1 can use its own 100 plus what the others have not reserved, 70 and 100. Area 0 sees
    // the whole 300, reservations included.
    EXPECT_NEAR(available_money(E, 1), 100 + 70 + 100, 1e-9);
    EXPECT_NEAR(available_money(E, 0), 300, 1e-9);
    // Slot 0 holds back part of the whole balance: 300 - 200 = 100 caps the 270 that area 1 could
    // otherwise reach.
    empire_money[E].money_reserved[0] = 200;
    EXPECT_NEAR(available_money(E, 1), 100, 1e-9) << "the money limit stays untouched";
    sliders(0, 40, 20);
    EXPECT_EQ(available_money(E, 1), 0) << "share below 0.01";
}

TEST_F(Money, BadEmpireOrAreaIsRefused)
{
    EXPECT_EQ(change_money(0, 1, -5), MONEY_REFUSED);
    EXPECT_EQ(change_money(19, 1, 5), MONEY_REFUSED);
    EXPECT_EQ(change_money(E, 6, 5), MONEY_REFUSED);
    EXPECT_EQ(available_money(E, 9), 0);
}

TEST_F(Money, LoggedChangeWritesTheMLine)
{
    lstest::LogToTempDir log;
    sliders(40, 40, 20);
    accounts(100, 100, 100);
    // The line holds empire, area, the amount to two decimals, the source name without folders or
    // extension, and the line number. The path mixes both kinds of slash to show that either one
    // ends a folder name.
    change_money_logged(E, 2, -12.345, "src\\colony/colony.cpp", 812);
    EXPECT_TRUE(log.contains("prglog.!", "M 3,2,-12.35 colony 812")) << log.file("prglog.!");
}
