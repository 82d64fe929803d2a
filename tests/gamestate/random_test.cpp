/*
 * Checks the numbered random streams against small models that repeat the arithmetic, then the
 * logged draws and the weighted pick built on them. Reseeding fills every stream from one seed,
 * and each draw advances its stream, so a test reseeds first and reads a state before the draw
 * that changes it.
 */
#include "gamestate/random.h"
#include "lockstep_fixture.h"

#include <gtest/gtest.h>

namespace {

// An independent model of the generator.
struct CrtModel {
    // Holds the plain state of the C library's step; unsigned arithmetic makes the overflow wrap
    // as the generator needs.
    uint32_t x;
    int next()
    {
        x = x * 214013u + 2531011u;
        return static_cast<int>((x >> 16) & 0x7fff);
    }
};

struct StreamModel {
    uint32_t state;
    int step()
    {
        uint32_t x = state * 214013u + 2531011u;
        // The state is rotated right by 11 before it is kept, and the result is taken from the
        // rotated value, so this sequence differs from CrtModel's after the first step.
        state = (x >> 11) | (x << 21);
        return static_cast<int>((state >> 16) & 0x7fff);
    }
};

} // namespace

TEST(Random, SeedZeroFillsTheStreamsFromTheLibraryGenerator)
{
    reseed_random_streams(0);
    // From seed 0 the first state is 2531011, and 2531011 >> 16 is 38.
    EXPECT_EQ(RandomStreams[0], 38);
    CrtModel crt{0};
    for (int n = 0; n < RANDOM_STREAM_COUNT; ++n) EXPECT_EQ(RandomStreams[n], crt.next()) << n;
}

TEST(Random, DrawsFollowTheModelOnEveryStream)
{
    reseed_random_streams(12345);
    for (int n : {0, 1, 7, 20}) {
        // Only the starting state is read from the real stream. The model then runs alone for 200
        // draws, so an error in a stored state shows in the draws after it.
        StreamModel m{static_cast<uint32_t>(RandomStreams[n])};
        for (int i = 0; i < 200; ++i) {
            // The range moves and widens with each draw, from -50..0 (51 values) to 149..597 (449
            // values), and is never empty.
            int lo = i - 50, hi = i * 3;
            int want = lo + m.step() % (hi - lo + 1);
            ASSERT_EQ(random_range(n, lo, hi), want) << "stream " << n << " draw " << i;
        }
    }
}

TEST(Random, EmptyAndReversedRangesStillAdvance)
{
    struct Case {
        int lo, hi, want;
    } cases[] = {{5, 5, 5}, {7, 3, 7}, {-2, -2, -2}};
    for (const Case& c : cases) {
        reseed_random_streams(99);
        int32_t before = RandomStreams[3];
        // A reversed range gives its low end, as 7..3 gives 7, and still uses up a draw.
        EXPECT_EQ(random_range(3, c.lo, c.hi), c.want);
        EXPECT_NE(RandomStreams[3], before);
    }
}

TEST(Random, WideRangeDoesNotOverflow)
{
    // The whole int range: the low end plus the 15-bit draw of the stream's step (the C
    // library's step, then a rotation right by 11), worked out here.
    reseed_random_streams(1);
    for (int i = 0; i < 100; ++i) {
        // This must be worked out before the call below, which replaces the state. The range holds
        // 2^32 values, more than an int can count.
        uint32_t x = uint32_t(RandomStreams[2]) * 214013u + 2531011u;
        x = (x >> 11) | (x << 21);
        int64_t want = int64_t(INT32_MIN) + ((x >> 16) & 0x7fff);
        ASSERT_EQ(random_range(2, INT32_MIN, INT32_MAX), want) << i;
    }
}

TEST(Random, UnknownStreamDrawsFromStreamZero)
{
    reseed_random_streams(4);
    int32_t before = RandomStreams[0];
    random_range(21, 0, 10);
    random_range(-1, 0, 10);
    EXPECT_NE(RandomStreams[0], before);
}

TEST(Random, LoggedFormWritesTheRLineExceptForStreamsZeroAndTwelve)
{
    lstest::LogToTempDir log;
    reseed_random_streams(0);
    // The log line shows the state before the draw, so it is saved here.
    int32_t state1 = RandomStreams[1];
    int a = random_range_logged(1, 0, 99, "C:\\src\\game/routines.cpp", 3578);
    random_range_logged(0, 0, 99, "x.cpp", 1);
    random_range_logged(12, 0, 99, "x.cpp", 2);
    std::string text = log.file("prglog.!");
    EXPECT_NE(text.find("R 1,0,99," + std::to_string(state1) + " routines 3578"), std::string::npos) << text;
    EXPECT_EQ(text.find(" x "), std::string::npos) << text;
    reseed_random_streams(0);
    EXPECT_EQ(random_range(1, 0, 99), a) << "logging does not change the number";
}

TEST(Random, LogNameIsCutAtTheFirstDot)
{
    // Folders end at either kind of slash, and everything from the first dot on is dropped.
    EXPECT_EQ(log_source_name("a/b\\money.backup.cpp"), "money");
    EXPECT_EQ(log_source_name("plain"), "plain");
}

TEST(Random, WeightedPickOverZeroZeroFiveTakesTheThird)
{
    for (int seed = 0; seed < 50; ++seed) {
        reseed_random_streams(seed);
        reset_weighted_pick();
        EXPECT_FALSE(weighted_pick_roll(4, 0)) << "weight 0 offered while the total is 0";
        EXPECT_FALSE(weighted_pick_roll(4, 0));
        // The total is now 5 and this weight is all of it, so the pick is certain for every seed.
        EXPECT_TRUE(weighted_pick_roll(4, 5));
    }
}

TEST(Random, WeightedPickIsProportional)
{
    reseed_random_streams(7);
    int wins[3] = {};
    for (int round = 0; round < 3000; ++round) {
        reset_weighted_pick();
        int chosen = -1;
        const int weights[3] = {1, 2, 3};
        for (int k = 0; k < 3; ++k)
            if (weighted_pick_roll(9, weights[k])) chosen = k;
        ASSERT_GE(chosen, 0);
        ++wins[chosen];
    }
    EXPECT_NEAR(wins[0] / 3000.0, 1 / 6.0, 0.03);
    EXPECT_NEAR(wins[2] / 3000.0, 3 / 6.0, 0.03);
}
