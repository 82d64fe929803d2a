// The story's earthquake: its clock runs from the first frame that shows the planet, and it
// belongs to this machine's view alone.
#include "gamestate/planets.h"
#include "base/screen_state.h"
#include "story_fixture.h"

using namespace storytest;

namespace {

// The quake lives in globals, so it is cleared before and after each test; otherwise one left
// running would carry over into the next.
class StoryQuake : public StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        // Sets the upper bound for planet numbers: 3, 4 and 5 below are valid, 11 is one too many.
        HanyBolygo = 10;
        clear_story_earthquake();
    }
    void TearDown() override
    {
        clear_story_earthquake();
        StoryTest::TearDown();
    }
    static void ticks(int n)
    {
        for (int i = 0; i < n; ++i) tick_story_counters();
    }
};

} // namespace

TEST_F(StoryQuake, ItEndsTwoHundredTicksAfterTheFirstFrameThatShowsIt)
{
    requested_screen = 0;
    start_planet_earthquake(3);
    EXPECT_EQ(requested_screen, SCREEN_COLONY);
    EXPECT_EQ(requested_planet, 3);
    // The start has already requested the colony screen, but without a frame of planet 3 these
    // ticks must not count.
    ticks(1000);
    EXPECT_EQ(StoryEarthquakePlanet, 3) << "nobody has seen it yet";
    EXPECT_FALSE(earthquake_frame(4)) << "another planet on the screen";
    ticks(1000);
    EXPECT_EQ(StoryEarthquakePlanet, 3);
    // The first pass starts the clock before its tick, so the loop uses all but one tick and the
    // quake must still stand; the single tick after it ends it.
    for (int t = 0; t < EARTHQUAKE_TICKS - 1; ++t) {
        ASSERT_TRUE(earthquake_frame(3)) << "tick " << t << ": later frames do not restart the clock";
        tick_story_counters();
    }
    EXPECT_EQ(StoryEarthquakePlanet, 3);
    tick_story_counters();
    EXPECT_EQ(StoryEarthquakePlanet, 0);
    EXPECT_FALSE(earthquake_frame(3));
}

TEST_F(StoryQuake, ANewQuakeAfterTheEndStartsItsOwnClock)
{
    start_planet_earthquake(3);
    earthquake_frame(3);
    ticks(EARTHQUAKE_TICKS);
    start_planet_earthquake(5);
    // A full quake's length passes unseen: planet 3's earlier frame must not count as a sighting
    // of planet 5.
    ticks(EARTHQUAKE_TICKS);
    EXPECT_EQ(StoryEarthquakePlanet, 5) << "not shown yet";
    earthquake_frame(5);
    ticks(EARTHQUAKE_TICKS - 1);
    EXPECT_EQ(StoryEarthquakePlanet, 5);
    ticks(1);
    EXPECT_EQ(StoryEarthquakePlanet, 0);
}

TEST_F(StoryQuake, APlanetOutsideTheGameIsLoggedAndShakesNothing)
{
    for (int planet : {0, -2, 11}) {
        // Reset on each round, so a screen request from one bad number cannot be mistaken for the
        // next one's.
        requested_screen = 0;
        start_planet_earthquake(planet);
        EXPECT_EQ(StoryEarthquakePlanet, 0) << planet;
        EXPECT_EQ(requested_screen, 0) << planet;
    }
}

TEST_F(StoryQuake, ItIsNeverSavedAndANewGameEndsIt)
{
    const std::vector<uint8_t> calm = save_story_blocks();
    start_planet_earthquake(3);
    // Showing the quake sets its seen mark too, so the comparison covers both globals.
    earthquake_frame(3);
    EXPECT_EQ(save_story_blocks(), calm);
    reset_story_state(); // the data files may be missing here: the tables are emptied first
    EXPECT_EQ(StoryEarthquakePlanet, 0);
    EXPECT_EQ(EarthquakeSeenPlanet, 0);
}
