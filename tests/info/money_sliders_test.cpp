// The money triangle and reserve slider, and commands 91 and 92 from honest and hostile peers.
#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/lockstep_fixture.h"
#include "../gamestate/tables_fixture.h"
#include "gamestate/commands.h"
#include "gamestate/money.h"
#include "info/info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Checks how mouse positions become money settings and how commands 91 and 92 change an empire's
// money. The triangle and reserve tests call the mouse functions directly with screen coordinates.
// The command tests pack doubles into 8-byte fields with double_field, encode them with a sender,
// load the bytes as one tick and let receive_money_slider_command apply them to the global
// empire_money. The fields are copied bit for bit, so NaN and infinity reach the receiver as they
// are.
std::vector<uint8_t> double_field(double v)
{
    std::vector<uint8_t> f(8);
    std::memcpy(f.data(), &v, 8);
    return f;
}

TEST(MoneyTriangle, TheKnobSendsItsDistancesFromTheThreeSides)
{
    // old_x and old_y are where the knob stood before the step, and a refused step must give them
    // back. press marks a new left press, as opposed to a drag, and right marks a right press.
    struct Case {
        const char* why;
        int old_x, old_y, x, y;
        bool press, right;
        bool refused;
        int knob_x, knob_y;
        double w1, w2, w3;
    };
    // The first weight grows with the depth below the top side: from y 68 to y 80 it rises from
    // 0.346 to 0.577, about 0.019 a pixel. The weights need not add up to 1, as the equal split
    // gives 1.048. The point 272, 51 is reached by a drag but refused for a press, so the two
    // follow different rules at the rim.
    const Case cases[] = {
        {"bottom vertex", 309, 70, 319, 101, true, false, false, 319, 101, 0.98, 0, 0},
        {"drag into the top-left corner", 309, 70, 272, 51, false, false, false, 272, 51, 0, 1.06, 0},
        {"press at that point is refused", 309, 70, 272, 51, true, false, true, 309, 70, 0, 0, 0},
        {"right press inside: the equal split", 309, 70, 320, 80, false, true, false, 319, 68, 0.346, 0.351, 0.351},
        {"right press outside does nothing", 309, 70, 268, 100, false, true, true, 309, 70, 0, 0, 0},
        {"drag far left keeps the knob on the left edge", 309, 70, 100, 80, false, false, false, 299, 80, 0.577, 0.455, 0},
        {"below the triangle counts as its bottom", 309, 70, 319, 140, false, false, false, 319, 101, 0.98, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MoneyTriangleStep s = money_triangle_step(c.old_x, c.old_y, c.x, c.y, c.press, c.right);
        EXPECT_EQ(s.refused, c.refused);
        EXPECT_EQ(s.knob_x, c.knob_x);
        EXPECT_EQ(s.knob_y, c.knob_y);
        // The zeros in the refused rows only fill the columns and say nothing about the weights.
        if (c.refused) continue;
        // The table gives the weights to three decimals at most, so they are compared within
        // 0.005.
        EXPECT_NEAR(s.weights[0], c.w1, 0.005);
        EXPECT_NEAR(s.weights[1], c.w2, 0.005);
        EXPECT_NEAR(s.weights[2], c.w3, 0.005);
    }
}

TEST(MoneyReserve, TheSliderSendsRoundedAmounts)
{
    // The amount is not linear in x: the 20 pixels from 280 to 300 bring 8600, and the next 30
    // bring 27400 more. It is 0 up to 280, and 500 gives no more than 380 does. Results are
    // rounded, so they can be compared exactly.
    struct Case {
        int x;
        double amount;
    };
    for (Case c : {Case{200, 0}, {280, 0}, {300, 8600}, {330, 36000}, {380, 200000}, {500, 200000}})
        EXPECT_EQ(money_reserve_for_mouse(c.x), c.amount) << c.x;
}

class MoneyCommands : public ::testing::Test {
protected:
    // Empires 1 to 18 start alive with the same balance of 1000, so a later difference between
    // them can come only from a command. The balances are set before the shares are reset and the
    // game starts.
    void SetUp() override
    {
        tables_test::reset_galaxy(4);
        for (int e = 1; e <= 18; ++e) {
            BirodalomEl[e] = 1;
            empire_money[e] = EmpireMoney{};
            empire_money[e].money_balance = 1000;
        }
        reset_money_shares(true, 0);
        SingleStartGame();
    }
    // empire_money is global and outlives the fixture, so every entry is cleared, entry 0
    // included.
    void TearDown() override
    {
        for (EmpireMoney& m : empire_money) m = EmpireMoney{};
        leave_empty_game();
    }
    // One call of the receiver handles all the commands in data, so a test can put several senders
    // into one tick.
    void run(const std::vector<uint8_t>& data)
    {
        lstest::load_executing_tick(next_tick++, data);
        receive_money_slider_command();
    }
    // Counts up with each run, so no tick number is used twice within a test.
    int next_tick = 20;
};

TEST_F(MoneyCommands, EachCommandChangesItsSendersMoneyOnly)
{
    lstest::LogToTempDir log;
    std::vector<uint8_t> tick = lstest::encode(CMD_MONEY_WEIGHTS, 3, {double_field(1), double_field(0), double_field(0)});
    std::vector<uint8_t> reserve = lstest::encode(CMD_MONEY_RESERVE, 2, {double_field(8600)});
    // Both commands go into the same tick, one after the other, so each must find its own sender.
    tick.insert(tick.end(), reserve.begin(), reserve.end());
    EmpireMoney before[19];
    std::memcpy(before, empire_money, sizeof before);
    run(tick);
    // The weights 1, 0, 0 give the first share the whole, so account 1 receives 1000 * 1.0 = 1000.
    EXPECT_EQ(empire_money[3].money_sliders[1], 1);
    EXPECT_EQ(empire_money[3].money_sliders[4], 0);
    EXPECT_EQ(empire_money[3].money_sliders[5], 0);
    EXPECT_DOUBLE_EQ(empire_money[3].money_shares[1], 1.0);
    EXPECT_DOUBLE_EQ(empire_money[3].money_accounts[1], 1000);
    EXPECT_EQ(empire_money[2].money_reserved[0], 8600);
    for (int e : {1, 4, 5, 18}) EXPECT_EQ(std::memcmp(&empire_money[e], &before[e], sizeof(EmpireMoney)), 0) << e;
    // Empire 2 sent only a reserve, so its record did change, but its sliders must not.
    EXPECT_EQ(std::memcmp(empire_money[2].money_sliders, before[2].money_sliders, sizeof before[2].money_sliders), 0);
    std::string game = log.file("prglog.!");
    EXPECT_NE(game.find("Command arrived: Money terulet csuszka valtozas   3"), std::string::npos) << game;
    EXPECT_NE(game.find("Command arrived: Money limit csuszka valtozas   2"), std::string::npos) << game;
}

TEST_F(MoneyCommands, SeveralEmpiresInOneTickApplyHighestEmpireFirstEachToItsOwnMoney)
{
    lstest::LogToTempDir log;
    // The order 2, 5, 3 is neither rising nor falling, so 5, 3, 2 in the log cannot be the order
    // of arrival.
    struct Sent {
        int empire;
        double w[3];
    } sent[] = {{2, {1, 0, 0}}, {5, {0, 1, 0}}, {3, {0.2, 0.3, 0.5}}};
    std::vector<uint8_t> tick;
    for (const Sent& c : sent) {
        auto one = lstest::encode(CMD_MONEY_WEIGHTS, c.empire,
                                  {double_field(c.w[0]), double_field(c.w[1]), double_field(c.w[2])});
        tick.insert(tick.end(), one.begin(), one.end());
    }
    EmpireMoney untouched = empire_money[4];
    run(tick);
    // Weight k - 1 of the command goes to slider k. The doubles travel as raw bytes, so exact
    // equality holds even for 0.2 and 0.3.
    for (const Sent& c : sent)
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(empire_money[c.empire].money_sliders[k], c.w[k - 1]) << c.empire;
    EXPECT_EQ(std::memcmp(&empire_money[4], &untouched, sizeof untouched), 0);
    const std::string game = log.file("prglog.!");
    const size_t at5 = game.find("Money terulet csuszka valtozas   5"),
                 at3 = game.find("Money terulet csuszka valtozas   3"),
                 at2 = game.find("Money terulet csuszka valtozas   2");
    // npos is the largest size_t. Once at2 is known to be found, the two comparisons below prove
    // that the other lines were found as well.
    ASSERT_NE(at2, std::string::npos) << game;
    EXPECT_LT(at5, at3) << game;
    EXPECT_LT(at3, at2) << game;
}

TEST_F(MoneyCommands, HostilePayloadsChangeNothing)
{
    lstest::LogToTempDir log;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* why;
        std::vector<uint8_t> command;
    };
    auto weights = [](double a, double b, double c) {
        return lstest::encode(CMD_MONEY_WEIGHTS, 1, {double_field(a), double_field(b), double_field(c)});
    };
    // The rows break one rule at a time: the value of a weight, the number of fields, the size of
    // a field, the range of the reserve, and the command type. A weight of 0 is allowed, but not
    // for all three at once.
    const std::vector<Case> cases = {
        {"a NaN weight", weights(nan, 1, 1)},
        {"an infinite weight", weights(1, inf, 1)},
        {"a negative weight", weights(1, 1, -0.5)},
        {"all three 0", weights(0, 0, 0)},
        {"a weight past any slider", weights(1, 1, 1e12)},
        {"two weights only", lstest::encode(CMD_MONEY_WEIGHTS, 1, {double_field(1), double_field(1)})},
        {"a 4-byte weight", lstest::encode(CMD_MONEY_WEIGHTS, 1, {lstest::int_field(1), double_field(1), double_field(1)})},
        {"a NaN reserve", lstest::encode(CMD_MONEY_RESERVE, 1, {double_field(nan)})},
        {"a negative reserve", lstest::encode(CMD_MONEY_RESERVE, 1, {double_field(-1)})},
        {"a reserve above 1e9", lstest::encode(CMD_MONEY_RESERVE, 1, {double_field(2e9)})},
        {"an infinite reserve", lstest::encode(CMD_MONEY_RESERVE, 1, {double_field(inf)})},
        {"an int reserve", lstest::encode(CMD_MONEY_RESERVE, 1, {lstest::int_field(5)})},
        {"a type of the range without a row", lstest::encode(93, 1, {double_field(5)})},
    };
    // The copy holds the entries 0 to 18, so a change to an empire other than the sender is
    // noticed too.
    EmpireMoney before[19];
    std::memcpy(before, empire_money, sizeof before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        run(c.command);
        EXPECT_EQ(std::memcmp(empire_money, before, sizeof before), 0);
        // A refused command must still be used up. If it stayed in the tick, the peek would return
        // its type instead of -1.
        EXPECT_EQ(peek_command_type(1, 32767), -1) << "the command was taken";
    }
    EXPECT_NE(log.file("prglog.!").find("Command 91 from 1 dropped"), std::string::npos);
    EXPECT_NE(log.file("prglog.!").find("Command 92 from 1 dropped"), std::string::npos);
}

} // namespace
