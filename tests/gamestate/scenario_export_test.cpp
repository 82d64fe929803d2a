// Scenario text export: its line format and the round trip through the reader.
#include "empire/spy.h"
#include "empire/diplomac.h"
#include "gamestate/calendar.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/random.h"
#include "gamestate/scenario.h"
#include "save_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ScenarioExportTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        EN = 1;
        GameTime = 0;
        game_year = game_month = game_day = 0;
        for (auto& m : empire_money) m = EmpireMoney{};
        for (auto& s : RandomStreams) s = 0;
        for (auto& p : PlayerKi) p = 0;
        build_full_game(0, 0);
    }
};

// The first line where two texts differ, or "" when they are equal.
std::string first_difference(const std::string& a, const std::string& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return "";
    size_t start = a.rfind('\n', i);
    start = start == std::string::npos ? 0 : start + 1;
    return a.substr(start, a.find('\r', start) - start) + " | " + b.substr(start, b.find('\r', start) - start);
}

bool has_line(const std::string& text, const std::string& line)
{
    return text.find("\r\n" + line + "\r\n") != std::string::npos || text.rfind(line + "\r\n", 0) == 0;
}

} // namespace

TEST_F(ScenarioExportTest, LinesAndNumberFormats)
{
    EN = 3;
    empire_money[1].money_balance = 1234.567;
    game_year = 3012;
    RandomStreams[1] = -5;
    std::string text = scenario_text("My game");
    EXPECT_EQ(text.rfind("TITLE My game\r\n\r\n", 0), 0u);
    EXPECT_TRUE(has_line(text, "EN 3"));
    EXPECT_TRUE(has_line(text, "Ev 3012"));
    EXPECT_NE(text.find("Money 1234.57 0.00 "), std::string::npos);
    EXPECT_NE(text.find("RandSeed -5 0 "), std::string::npos);
    // Every line ends with a carriage return and a line feed, none with a bare one.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            EXPECT_EQ(text[i - 1], '\r') << i;
        }
}

TEST_F(ScenarioExportTest, ExportReadExportIsAFixedPoint)
{
    EN = 2;
    game_year = 3014;
    game_month = 7;
    game_day = 21;
    GameTime = 123456;
    for (int e = 1; e <= 18; ++e) empire_money[e].money_balance = e * 100.25;
    for (int s = 1; s <= 20; ++s) RandomStreams[s] = s * 1000003;
    PlayerKi[1] = 1;
    PlayerKi[2] = 2;
    build_full_game(6, 5);
    for (int p = 1; p <= HanyBolygo; ++p) Bolygok[p].pFelszin = uint8_t(1 + p % 8); // the reader wants a kind
    Viszony[2][7].vViszony = 7000;
    Viszony[2][7].vTradeAgreement = 1;
    std::memset(spy_table, 0, sizeof spy_table);
    std::memset(spy_slot_count, 0, sizeof spy_slot_count);
    spy_slot_count[3] = 2;
    spy_table[3][2] = spy_race_templates[6];
    std::strcpy(spy_table[3][2].sNev, "Kestrel");
    spy_table[3][2].sXP = 4321;
    spy_table[3][2].sIsmerik[8] = 1;
    std::string first = scenario_text("Round trip");
    EXPECT_TRUE(has_line(first, "SPY 3"));
    EXPECT_TRUE(has_line(first, " sIsmerik 0 0 0 0 0 0 0 1"));
    clear();
    ASSERT_TRUE(read_scenario_text(first.data(), first.size(), false)) << scenario_error_text;
    EXPECT_EQ(EN, 2);
    EXPECT_EQ(GameTime, 123456);
    EXPECT_EQ(HanyBolygo, 6);
    EXPECT_EQ(FleetCount, 5);
    EXPECT_EQ(Viszony[2][7].vViszony, 7000);
    EXPECT_EQ(Viszony[2][7].vTradeAgreement, 1);
    EXPECT_EQ(spy_slot_count[3], 2) << "the free slot keeps the numbers";
    EXPECT_STREQ(spy_table[3][2].sNev, "Kestrel");
    EXPECT_EQ(spy_table[3][2].sFaj, 6);
    EXPECT_EQ(spy_table[3][2].sXP, 4321);
    EXPECT_EQ(spy_table[3][2].sIsmerik[8], 1);
    std::string second = scenario_text("Round trip");
    clear();
    ASSERT_TRUE(read_scenario_text(second.data(), second.size(), false)) << scenario_error_text;
    std::string third = scenario_text("Round trip");
    EXPECT_EQ(first_difference(second, third), "");
}

TEST_F(ScenarioExportTest, WritesTheFileAndReportsAFolderThatCannotBeWritten)
{
    ot2test::TempDir dir;
    EXPECT_TRUE(write_scenario_file("scen1.txt", "t"));
    EXPECT_EQ(ot2test::read_file("scen1.txt"), scenario_text("t"));
    EXPECT_FALSE(write_scenario_file("missing/folder/scen1.txt", "t"));
}
