// Counters, flags and values, and the per-tick step that stops counters and starts days.
#include "story_fixture.h"

#include <string>
#include <vector>

using namespace storytest;

namespace {

// At file scope because the script lambdas capture nothing and can reach only such data.
std::vector<int32_t> stopped;

class StoryCounters : public StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        stopped.clear();
        // Puts one small story in place of the opening script; it notes the id of each stopped
        // counter, so the order in stopped is the order of the dispatches.
        story_scripts[SCRIPT_OPENING] = {{1, [](bool) {
                                              if (StoryEventFlags.flags[EV_COUNTER_STOPPED])
                                                  stopped.push_back(StoryEventFlags.StoppedCounter);
                                          }}};
        start_story(1, true);
        GameTime = LastDayTime = 1000;
    }
    void TearDown() override
    {
        IdoSpeed = 1;
        StoryTest::TearDown();
    }
    // Ticks until the counter stops; -1 when it did not within the limit.
    int ticks_to_stop(int32_t id, int step)
    {
        IdoSpeed = step;
        for (int t = 1; t <= 200; ++t) {
            GameTime += step;
            LastDayTime = GameTime; // no new day in the way
            tick_story_counters();
            // Looks at the last entry alone, so a caller that reuses an id must clear stopped
            // first.
            if (!stopped.empty() && stopped.back() == id) return t;
        }
        return -1;
    }
};

TEST_F(StoryCounters, OneDayStopsAfterFiftyUnits)
{
    const struct {
        // A day is 50 units. In steps of 16 the third tick reaches 48, short of it, and the fourth
        // reaches 64.
        int step, ticks;
    } cases[] = {{1, 50}, {16, 4}};
    for (auto c : cases) {
        stopped.clear();
        start_story_counter(10, 1);
        EXPECT_EQ(ticks_to_stop(10, c.step), c.ticks) << "step " << c.step;
        EXPECT_FALSE(is_story_counter_running(10));
        EXPECT_TRUE(story_counter_exists(10));
    }
}

TEST_F(StoryCounters, TwoStopsInOneTickGiveTwoDispatchesInTableOrder)
{
    start_story_counter(20, 1);
    start_story_counter(11, 1);
    // One step covers the whole day of both counters. 20 was started first and comes first,
    // although 11 is the lower id.
    IdoSpeed = 50;
    GameTime += 50;
    LastDayTime = GameTime;
    tick_story_counters();
    EXPECT_EQ(stopped, (std::vector<int32_t>{20, 11}));
}

TEST_F(StoryCounters, ANewDayComesEveryFiftyOneUnitsAndAfterTimeGoesBack)
{
    int days = 0;
    story_scripts[SCRIPT_OPENING] = {{1, [](bool) {
                                          if (StoryEventFlags.flags[EV_NEW_DAY]) stopped.push_back(-1);
                                      }}};
    IdoSpeed = 1;
    // LastDayTime is left alone here, unlike above: a day begins when more than 50 units have
    // passed, so 102 units hold two.
    for (int t = 0; t < 102; ++t) {
        ++GameTime;
        tick_story_counters();
    }
    days = static_cast<int>(stopped.size());
    EXPECT_EQ(days, 2) << "51 units apart";
    // Time now lies before LastDayTime, which must count as a new day at once; otherwise no day
    // would begin until time had caught up.
    GameTime -= 500; // a loaded game
    tick_story_counters();
    EXPECT_EQ(static_cast<int>(stopped.size()), days + 1);
}

TEST_F(StoryCounters, FullTablesRefuseWithTheErrorFlag)
{
    for (int i = 1; i <= STORY_COUNTER_CAPACITY; ++i) ASSERT_NE(start_story_counter(1000 + i, 5), 0);
    EXPECT_EQ(StoryErrorFlag, 0);
    // A return of 0 means the id was not stored, and StoryErrorFlag records it.
    EXPECT_EQ(start_story_counter(5000, 5), 0);
    EXPECT_EQ(StoryErrorFlag, 1);
    EXPECT_FALSE(story_counter_exists(5000));
    for (int i = 1; i <= STORY_FLAG_CAPACITY; ++i) ASSERT_NE(set_story_flag(i), 0);
    EXPECT_EQ(set_story_flag(9999), 0);
    EXPECT_EQ(StoryErrorFlag, 1);
    for (int i = 1; i <= STORY_VALUE_CAPACITY; ++i) ASSERT_NE(set_story_value(i, i), 0);
    EXPECT_EQ(set_story_value(9999, 1), 0);
    EXPECT_EQ(StoryErrorFlag, 1);
}

TEST_F(StoryCounters, ValuesFlagsAndDaysLeft)
{
    increment_story_value(30);
    EXPECT_EQ(st_vGet(30), 1) << "a missing id is added with 1";
    EXPECT_EQ(add_to_story_value(31, 5), 0) << "a missing id is not added";
    EXPECT_EQ(StoryErrorFlag, 1);
    EXPECT_FALSE(story_value_equals(31, 0));
    // Stopping an unknown id adds a stopped entry for it instead of failing.
    stop_story_counter(40);
    EXPECT_TRUE(story_counter_exists(40));
    EXPECT_EQ(story_counter_days_left(40), 0);
    // value counts units, 50 to a day, and the days left are rounded up, so a single unit still
    // shows as one day.
    StoryCounterTable.entries[find_story_counter(40)].value = 1;
    EXPECT_EQ(story_counter_days_left(40), 1);
    EXPECT_TRUE(is_story_flag_clear(41));
    set_story_flag(41);
    EXPECT_TRUE(is_story_flag_set(41));
}

} // namespace
