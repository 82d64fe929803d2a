// The lightning's tracer pieces: when they show, when they go, and that the battle makes them
// only on the screen's behalf.
#include "ground_fixture.h"

#include <algorithm>

using namespace ground_test;

namespace {

// A null entry is a free slot. The list keeps its length when a piece goes, so its size says
// nothing about how many are live.
int live_pieces() { return static_cast<int>(std::count_if(line_effects.begin(), line_effects.end(), [](auto* e) { return e; })); }

class Tracers : public RealTimeTest {
protected:
    void TearDown() override
    {
        // The pieces are kept in a global list and would be counted by the next test.
        clear_line_effects();
        RealTimeTest::TearDown();
    }
};

TEST_F(Tracers, APieceShowsAtDelayZeroAndGoesAtTheNextAgeing)
{
    const float a[3] = {0, 0, 0}, b[3] = {-30, 100, 40};
    struct Case {
        int delay;
        int hidden_ageings; // ageing steps before it is due
    } cases[] = {{0, 0}, {3, 3}, {1, 1}};
    for (const Case& c : cases) {
        clear_line_effects();
        add_tracer_line(a, b, c.delay);
        ASSERT_EQ(live_pieces(), 1) << c.delay;
        // With delay 3 the piece is still hidden before each of three ageings, reaches 0 after the
        // third, and is removed by the fourth.
        for (int i = 0; i < c.hidden_ageings; ++i) {
            EXPECT_NE(line_effects[0]->delay, 0) << "not shown yet, delay " << c.delay;
            age_line_effects();
        }
        // The next line reads through the pointer, so a piece removed too early has to stop the
        // test here.
        ASSERT_NE(line_effects[0], nullptr);
        EXPECT_EQ(line_effects[0]->delay, 0) << "due, delay " << c.delay;
        age_line_effects();
        EXPECT_EQ(live_pieces(), 0) << "gone one ageing after it showed, delay " << c.delay;
    }
}

TEST_F(Tracers, APieceLiesOnTheLineAroundItsMiddleAndFreeSlotsAreReused)
{
    const float a[3] = {-100, 0, 0}, b[3] = {-100, 200, 0};
    for (int i = 0; i < 50; ++i) add_tracer_line(a, b, i % 3);
    // Nothing has aged yet, so no slot is empty and the loop needs no null test. The line runs
    // from y 0 to 200 with its middle at 100. The vector field holds the piece's end point, not an
    // offset from its start.
    for (const LineEffect* e : line_effects) {
        EXPECT_LE(e->position[1], 100.01f) << "starts on the first half";
        EXPECT_GE(e->vector[1], 99.99f) << "ends on the second half";
        EXPECT_GE(e->position[1], -0.01f);
        EXPECT_LE(e->vector[1], 200.01f);
        EXPECT_EQ(e->position[0], -100.0f);
        EXPECT_EQ(e->kind, 2);
        EXPECT_EQ(e->colour[0], 250);
    }
    // Delays run 0, 1, 2 in turn, so 17 of the 50 pieces have delay 0 and go here, leaving 33.
    age_line_effects(); // the delay-0 pieces go
    const size_t slots = line_effects.size();
    const int left = live_pieces();
    ASSERT_LT(left, 50);
    add_tracer_line(a, b, 5);
    EXPECT_EQ(line_effects.size(), slots) << "a freed slot takes the next piece";
    EXPECT_EQ(live_pieces(), left + 1);
    add_tracer_line(a, a, 0);
    EXPECT_EQ(live_pieces(), left + 1) << "no piece between equal points";
}

TEST_F(Tracers, TheLightningLeavesEighteenPiecesUnlessSimulated)
{
    const int d = design(ATTACKER, 19, {161});
    const int s = group(ATTACKER, d, 1, 100, 100);
    const int t = group(DEFENDER, design(DEFENDER, 19), 1, 102, 100);
    // The timer is brought up to the reload time, so weapon 4 is ready to fire at once.
    war().group(s)->timers[4] = war().group(s)->reload[4];
    fire_group_weapons_b(war(), s, t, 4);
    EXPECT_EQ(live_pieces(), 18);
    // The colony tick ages the pieces here, in place of direct calls to age_line_effects. A piece
    // needs one ageing more than its delay to go.
    for (int i = 0; i < 14; ++i) tick_colony_caches();
    EXPECT_EQ(live_pieces(), 0) << "every piece is gone within its longest delay";
    war().simulating = 1;
    fire_group_weapons_b(war(), s, t, 4);
    war().simulating = 0;
    EXPECT_EQ(live_pieces(), 0) << "a battle decided off screen draws nothing";
}

} // namespace
