// The monthly statistics: the score, the smoothing window, month changes and relation sums.
#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/tables_fixture.h"
#include "empire/diplomac.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/galaxy.h"
#include "info/info.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Feeds planets, battles and relations into the monthly statistics and checks the samples that
// come out. A test sets the global tables, calls update_info_per_tick, and reads statistics_raw,
// where sample 54 is the newest and -1 marks a missing one. A sample is taken when game_month
// differs from the month remembered in statistics_last_month. The score and the smoothing are
// tested directly, without a tick.
class Statistics : public ::testing::Test {
protected:
    void SetUp() override
    {
        tables_test::reset_galaxy(6);
        std::memset(Viszony, 0, sizeof Viszony);
        std::memset(battles_won, 0, sizeof battles_won);
        reset_info_statistics();
    }
    // The tests mark empires as alive in BirodalomEl, so this table is cleared here along with
    // those SetUp clears.
    void TearDown() override
    {
        std::memset(Viszony, 0, sizeof Viszony);
        std::memset(BirodalomEl, 0, sizeof BirodalomEl);
        reset_info_statistics();
        leave_empty_game();
    }
    // Takes the empire number from 1, as the game tables do, while statistic_index counts empires
    // from 0.
    static float raw(int kind, int empire, int sample) { return statistics_raw[statistic_index(kind, empire - 1, sample)]; }
};

TEST_F(Statistics, TheScoreTruncatesOnceAtTheEnd)
{
    // The first kind counts a tenth and the second a hundredth before the final division by 10, so
    // 1000 and 5000 bring 15 of the 73.
    const float kinds[8] = {1000, 5000, 3, 40, 20, 10, 2, 1};
    EXPECT_EQ(statistics_score(kinds), 73);
    const float small[8] = {9, 99, 0, 0, 0, 0, 0, 0}; // 0.9 + 0.99 = 1.89 / 10
    EXPECT_EQ(statistics_score(small), 0);
}

TEST_F(Statistics, EachSampleIsSmoothedOverEightMonthsAndMissingOnesCountAsZero)
{
    // Sample 50 of kind 2, empire 1 is 24, every other one missing.
    const int r = statistic_index(2, 0, 0);
    // 24 is also the divisor, so each smoothed sample shows directly the weight this one value was
    // given.
    statistics_raw[r + 50] = 24;
    store_statistic_sample(2, 0, 0, -1); // the new sample 54
    // Smoothed sample s centres on raw s - 4 .. s + 3 with weights 1 2 4 5 5 4 2 1, over 24;
    // samples 4..50 are kept.
    EXPECT_FLOAT_EQ(statistics_smoothed[r + 50], 5.0f);
    EXPECT_FLOAT_EQ(statistics_smoothed[r + 49], 4.0f);
    EXPECT_FLOAT_EQ(statistics_smoothed[r + 48], 2.0f);
    EXPECT_FLOAT_EQ(statistics_smoothed[r + 47], 1.0f);
    EXPECT_FLOAT_EQ(statistics_smoothed[r + 46], 0.0f) << "the -1 of the missing months count as 0";
    EXPECT_FLOAT_EQ(statistics_smoothed[r + 4], 0.0f);
}

TEST_F(Statistics, AMonthChangeIsFoundByInequalityAndDeadEmpiresGetMinusOne)
{
    BirodalomEl[1] = 1;
    Bolygok[1].pTulaj = 1;
    Bolygok[1].pOldTax = 70;
    Bolygok[1].pLakossag = 3000;
    Bolygok[2].pTulaj = 1;
    Bolygok[2].pOldTax = 30;
    // Empire 1 owns both planets, so the sample holds the tax sum 70 + 30 = 100, the population
    // 3000, 2 planets and 4 battles won.
    battles_won[1] = 4;
    game_month = 5;
    update_info_per_tick(); // the first tick of a game samples at once
    EXPECT_EQ(raw(0, 1, 54), 100);
    EXPECT_EQ(raw(1, 1, 54), 3000);
    EXPECT_EQ(raw(2, 1, 54), 2);
    EXPECT_EQ(raw(7, 1, 54), 4);
    EXPECT_EQ(raw(0, 2, 54), -1) << "empire 2 is out of the game";
    EXPECT_EQ(raw(9, 2, 54), -1);
    Bolygok[2].pOldTax = 50;
    update_info_per_tick();
    EXPECT_EQ(raw(0, 1, 53), -1) << "the same month: no second sample";
    // 3 is less than 5, so a test for a later month would miss the change. The new sample moves
    // the older ones down by one: 100 goes from 54 to 53, and 70 + 50 = 120 enters at 54.
    game_month = 3; // a load of a game saved in another month
    update_info_per_tick();
    EXPECT_EQ(raw(0, 1, 53), 100);
    EXPECT_EQ(raw(0, 1, 54), 120);
}

TEST_F(Statistics, RelationSumsRestartAtZeroWhenTheyFallBelow)
{
    for (int e : {1, 2, 3, 4}) BirodalomEl[e] = 1;
    struct Case {
        const char* why;
        int16_t to2, to3, to4;
        float sampled;
    };
    // The sum runs over empires 2, 3 and 4 and is set to 0 whenever it falls below. In the second
    // row -50 becomes 0 and 10 then gives 10, not -40. In the last, 5 + 6 - 20 = -9 becomes 0.
    const Case cases[] = {
        {"all negative", -5, -7, -1, 0},
        {"a positive after a negative sum starts from 0", -50, 10, 0, 10},
        {"positive ones add", 5, 6, 7, 18},
        {"a negative at the end clears", 5, 6, -20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Viszony[1][2].vViszony = c.to2;
        Viszony[1][3].vViszony = c.to3;
        Viszony[1][4].vViszony = c.to4;
        Viszony[1][5].vViszony = 100; // empire 5 is not alive
        // The month stays the same across the cases, so forgetting the last one forces a new
        // sample. Without this the later cases would read the sample of the first.
        statistics_last_month = -1;
        update_info_per_tick();
        EXPECT_EQ(raw(8, 1, 54), c.sampled);
    }
}

} // namespace
