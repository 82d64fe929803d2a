// Ping levels: the smoothed worst round trip steps the lockstep speed up or down, and the
// change goes out as command 1027; PONGs that no open round awaits are ignored.
#include "gamestate/commands.h"
#include "net/ping.h"
#include "base/routines.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The speed of the 1027 command queued in the send buffer; 0 when none.
int queued_speed()
{
    const std::vector<uint8_t>& d = new_data.data;
    // The type stands at offset 0 and the speed at offset 6, so a whole command takes 10 bytes;
    // anything shorter must not reach the copies below. Only the first command in the buffer is
    // looked at.
    if (new_data.osszhossz < 10) return 0;
    int16_t type;
    int32_t speed;
    std::memcpy(&type, d.data(), 2);
    if (type != CMD_SET_MULTI_SPEED) return 0;
    std::memcpy(&speed, d.data() + 6, 4);
    return speed;
}

// Sets up a running game hosted by empire 1, with empires 2 and 3 as the other humans and round 5
// open, since the last checked round is 4.
class Ping : public ::testing::Test {
protected:
    void SetUp() override
    {
        SuperVisor = 1;
        multiplayer_game = 1;
        game_running = 1;
        EN = 1;
        ProgramPlayers = 3;
        for (int e = 0; e <= MAX_EMPIRES; ++e) PlayerKi[e] = e >= 1 && e <= 3 ? 1 : 2;
        std::memset(PingTimes, 0, sizeof PingTimes);
        ping_current_id = 5;
        ping_checked_id = 4;
        // The length is kept apart from the vector, so both are reset together.
        new_data.osszhossz = 0;
        new_data.data.clear();
    }
    void TearDown() override
    {
        // These are globals, so a test that ran later would otherwise still see a hosted game and
        // a queued command.
        SuperVisor = 0;
        multiplayer_game = 0;
        game_running = 0;
        new_data.osszhossz = 0;
        new_data.data.clear();
    }
};

TEST_F(Ping, TheMeanStepsTheSpeedLevel)
{
    struct Case {
        const char* why;
        int old_mean, round_trip, level;
        int mean, speed_sent; // 0: no command
    } cases[] = {
        {"mean 100 stays at level 1", 0, 300, 1, 100, 0},
        {"900 steps through three levels to 4", 900, 900, 1, 900, 4},
        {"150 at level 3 falls to 1", 150, 150, 3, 150, 1},
        {"a missing answer counts as 5000", 0, -1, 1, 1666, 6},
        {"level 6 stays below its ceiling", 3000, 3000, 6, 3000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case needs a freshly opened round and an empty send buffer, as the evaluation
        // before it closed the round and may have queued a command.
        SetUp();
        ping_mean = c.old_mean;
        MultiSpeed = c.level;
        PingTimes[2] = PingTimes[3] = c.round_trip;
        update_ping_speed(c.round_trip < 0);
        EXPECT_EQ(ping_mean, c.mean);
        EXPECT_EQ(queued_speed(), c.speed_sent);
        EXPECT_EQ(MultiSpeed, c.level) << "only the command changes the speed";
        EXPECT_EQ(ping_checked_id, ping_current_id);
        EXPECT_EQ(PingTimes[2], 0);
    }
}

TEST_F(Ping, ASinglePlayerWithComputersFallsToLevelOne)
{
    // Empire 1 is now the only human, so the old mean is dropped to 0 outright; smoothing 2000
    // with 0 would leave 1333.
    PlayerKi[2] = PlayerKi[3] = 2;
    ping_mean = 2000;
    MultiSpeed = 5;
    update_ping_speed(true);
    EXPECT_EQ(ping_mean, 0);
    EXPECT_EQ(queued_speed(), 1);
}

TEST_F(Ping, PongsOfNoOpenRoundAreIgnored)
{
    ping_mean = 0;
    MultiSpeed = 1;
    // A negative entry is an answer still awaited; an accepted PONG makes it zero or more.
    PingTimes[2] = -100;
    PingTimes[3] = -100;
    struct Case {
        const char* why;
        int empire, id;
    } ignored[] = {
        {"an empire beyond 8", 9, 5},
        {"empire 0", 0, 5},
        {"the host's own empire", 1, 5},
        {"a computer player's empire", 4, 5},
        {"an old id", 2, 4},
    };
    // The cases share one open round without a new SetUp, so each must leave it untouched for the
    // next.
    for (const Case& c : ignored) {
        SCOPED_TRACE(c.why);
        receive_pong(c.empire, c.id);
        EXPECT_EQ(PingTimes[2], -100);
        EXPECT_EQ(ping_checked_id, 4);
    }
    receive_pong(2, 5);
    EXPECT_GE(PingTimes[2], 0);
    int first = PingTimes[2];
    EXPECT_EQ(ping_checked_id, 4) << "the round waits for empire 3";
    receive_pong(2, 5);
    EXPECT_EQ(PingTimes[2], first) << "a second answer changed the round trip";
    // Empire 3's answer is the last one awaited, so it closes round 5.
    receive_pong(3, 5);
    EXPECT_EQ(ping_checked_id, 5);
}

// Only the host evaluates a ping round: on any other machine it is a fault of the program.
TEST_F(Ping, AnEvaluationOffTheHostIsAFatalAssertion)
{
    ot2test::CatchFatalErrors fatal;
    SuperVisor = 0;
    PingTimes[2] = PingTimes[3] = 300;
    MultiSpeed = 1;
    EXPECT_THROW(update_ping_speed(true), FatalErrorException);
    EXPECT_EQ(queued_speed(), 0);
}

} // namespace
