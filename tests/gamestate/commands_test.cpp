/*
 * Tests of how commands are queued, ordered, checked and taken in a single-player lockstep game.
 * Multi_Send appends encoded commands to new_data; a step, or the fixture's own executing(), turns
 * a tick's bytes into a list that Multi_Get and peek_command_type work on. A recorder in the first
 * handler slot notes what ran in taken(). All of this state is global, so the fixture sets it
 * before each test and puts it back afterwards.
 */
#include "lockstep_fixture.h"

#include <gtest/gtest.h>

using namespace lstest;

namespace {

class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        EN = 1;
        ProgramPlayers = 1;
        PlayerKi[1] = 1;
        SingleStartGame();
        taken().clear();
        // The old handler is kept before the slot is overwritten: TearDown puts it back, and the
        // last test needs it to run the real handlers.
        saved_ = lockstep_command_handlers[0];
        lockstep_command_handlers[0] = record_all_commands;
    }
    void TearDown() override
    {
        lockstep_command_handlers[0] = saved_;
        empty_tick_ring();
        game_running = 0;
        lockstep_active = 0;
    }
    // Puts a record of the given data into the ring as the executing tick.
    TickRecord* executing(int tick, const std::vector<uint8_t>& data)
    {
        TickRecord* r = GetFullDataByIdo(tick);
        r->data = data;
        r->ready = 1;
        MG_ido = tick;
        decompose_tick_data(r);
        return r;
    }
    CommandHandler saved_ = nullptr;
};

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST_F(Commands, CommandWithoutFieldsIsSixBytes)
{
    // Two bytes of type, two of empire and a two-byte zero end mark make six; each field would add
    // a two-byte length and its data.
    Multi_Send(2000, EN, {});
    EXPECT_EQ(new_data.osszhossz, 6);
    EXPECT_EQ(std::vector<uint8_t>(new_data.data.begin(), new_data.data.end()), encode(2000, 1, {}));
}

TEST_F(Commands, BothSendFormsWriteTheSameBytes)
{
    int32_t fleet = 7;
    int16_t kind = 3;
    Multi_Send(21, EN, {cmd_field(fleet), cmd_field(kind)});
    // The older form takes size and pointer pairs and stops at a size of 0. Both sends append to
    // the same buffer, so it holds the 16-byte command twice.
    Multi_Send(21, EN, 4, &fleet, 2, &kind, 0);
    std::vector<uint8_t> one = encode(21, 1, {int_field(7), {3, 0}});
    EXPECT_EQ(std::vector<uint8_t>(new_data.data.begin(), new_data.data.end()), concat({one, one}));
}

TEST_F(Commands, SendBeforeGameStartIsDropped)
{
    game_running = 0;
    Multi_Send(21, EN, {});
    EXPECT_EQ(new_data.osszhossz, 0);
}

TEST_F(Commands, SendThatWouldOverflowTheTickIsDropped)
{
    // With its header, length and end mark such a command takes 20008 bytes, so two would need
    // 40016. The second must be dropped whole, leaving the length as it was.
    std::vector<uint8_t> big(20000);
    Multi_Send(20, EN, {cmd_bytes(big.data(), 20000)});
    int before = new_data.osszhossz;
    Multi_Send(20, EN, {cmd_bytes(big.data(), 20000)});
    EXPECT_EQ(new_data.osszhossz, before);
}

TEST_F(Commands, DecomposeOrdersHighestEmpireFirstKeepingSendOrder)
{
    executing(30, concat({encode(20, 1, {int_field(1)}), encode(21, 3, {int_field(2)}), encode(22, 3, {int_field(3)}),
                          encode(23, 2, {int_field(4)})}));
    record_all_commands();
    std::vector<Taken> want = {{30, 21, 3, 2}, {30, 22, 3, 3}, {30, 23, 2, 4}, {30, 20, 1, 1}};
    EXPECT_EQ(taken(), want);
}

TEST_F(Commands, SecondGetOfATypeTakesTheNextEmpiresCommand)
{
    // Empire 4 is appended last but taken first, because decomposing has already put the highest
    // empire in front.
    executing(30, concat({encode(25, 1, {int_field(10)}), encode(25, 4, {int_field(40)})}));
    int e = 0;
    int32_t v = 0;
    ASSERT_TRUE(Multi_Get(25, &e, {get_field(v)}));
    EXPECT_EQ(e, 4);
    EXPECT_EQ(v, 40);
    ASSERT_TRUE(Multi_Get(25, &e, {get_field(v)}));
    EXPECT_EQ(e, 1);
    EXPECT_EQ(v, 10);
    EXPECT_FALSE(Multi_Get(25, &e, {get_field(v)}));
    EXPECT_EQ(peek_command_type(20, 29), -1);
}

TEST_F(Commands, FieldsThatDoNotFitDropTheCommand)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> command;
        bool taken_ok;
    } cases[] = {
        {"exact size", encode(26, 2, {int_field(5), {1, 2}}), true},
        {"field longer than the buffer", encode(26, 2, {std::vector<uint8_t>(9, 1), {1, 2}}), false},
        {"int field of 2 bytes", encode(26, 2, {{5, 0}, {1, 2}}), false},
        {"fewer fields than asked", encode(26, 2, {int_field(5)}), false},
        {"no fields", encode(26, 2, {}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Every case reuses tick 40, so the record of the case before has to go first.
        empty_tick_ring();
        executing(40, c.command);
        int e = -1;
        // These start values show any write. With fewer fields than asked, the 5 would fit v, yet
        // v stays -1: nothing is stored until the whole command is known to fit.
        int32_t v = -1;
        char text[2] = {9, 9};
        int text_len = -1;
        EXPECT_EQ(Multi_Get(26, &e, {get_field(v), get_bytes(text, sizeof text, &text_len)}), c.taken_ok);
        if (c.taken_ok) {
            EXPECT_EQ(e, 2);
            EXPECT_EQ(v, 5);
            EXPECT_EQ(text_len, 2);
            EXPECT_EQ(text[1], 2);
        } else {
            EXPECT_EQ(v, -1) << "nothing is written for a dropped command";
            EXPECT_EQ(text[0], 9);
        }
        EXPECT_EQ(peek_command_type(26, 26), -1) << "a dropped command is taken";
    }
}

TEST_F(Commands, AskingForFewerFieldsLogsTheInvalidCall)
{
    LogToTempDir log;
    executing(40, encode(27, 2, {int_field(5), int_field(6)}));
    int e = 0;
    int32_t v = 0;
    // Surplus fields, unlike missing ones, do not fail the call: the first is delivered and the
    // mismatch is only logged.
    EXPECT_TRUE(Multi_Get(27, &e, {get_field(v)}));
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(log.contains("multilog.!", "Invalid Multi_Get call! Type 27, birodalom 2"));
}

TEST_F(Commands, PeekSkipsTakenCommandsAndOtherRanges)
{
    executing(40, concat({encode(5, 1, {}), encode(45, 1, {}), encode(46, 1, {})}));
    // Type 5 stands first in the tick but lies outside the range, so the peek passes over it.
    EXPECT_EQ(peek_command_type(41, 49), 45);
    int e = 0;
    Multi_Get(45, &e, {});
    EXPECT_EQ(peek_command_type(41, 49), 46);
    EXPECT_EQ(peek_command_type(100, 200), -1);
}

TEST_F(Commands, EmptyTickLogsAndHandlersFindNothing)
{
    // The log is redirected before the tick is decomposed, so that a message written at that point
    // is caught.
    LogToTempDir log;
    executing(40, {});
    EXPECT_EQ(peek_command_type(1, 32767), -1);
    EXPECT_TRUE(log.contains("multilog.!", "Packet empty at 40"));
}

TEST_F(Commands, MalformedDataIsRefusedByTheCheck)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> data;
        int only_empire;
        bool ok;
    } cases[] = {
        {"two good commands", concat({encode(20, 2, {int_field(1)}), encode(21, 2, {})}), 2, true},
        {"nothing", {}, 0, true},
        {"field length past the data", {20, 0, 2, 0, 50, 0, 1, 2, 3, 4, 0, 0}, 0, false},
        {"negative field length", {20, 0, 2, 0, 0xff, 0xff, 0, 0}, 0, false},
        {"no end mark", {20, 0, 2, 0, 1, 0, 7}, 0, false},
        {"stray bytes", {20, 0, 2, 0, 0, 0, 9}, 0, false},
        {"empire out of range", encode(20, 19, {}), 0, false},
        {"command of another empire", encode(20, 3, {}), 2, false},
    };
    // Lengths are signed 16-bit, low byte first, so 0xff 0xff reads as -1. The stray 9 follows a
    // complete six-byte command, which shows that the data must end exactly at an end mark.
    for (const Case& c : cases)
        EXPECT_EQ(validate_command_data(c.data.data(), static_cast<int>(c.data.size()), c.only_empire, 50), c.ok)
            << c.why;
}

TEST_F(Commands, SinglePlayerRunsOneTickPerStepWithTheQueuedCommands)
{
    int32_t a = 11, b = 12;
    Multi_Send(20, 1, {cmd_field(a)});
    Multi_Send(21, 5, {cmd_field(b)});
    // Without other machines there is no send-ahead: what was queued at tick 10 runs in this very
    // step, and new_data is left empty for the next.
    run_lockstep_step();
    std::vector<Taken> want = {{10, 21, 5, 12}, {10, 20, 1, 11}};
    EXPECT_EQ(taken(), want);
    EXPECT_EQ(Multi_ido, 11);
    EXPECT_EQ(new_data.osszhossz, 0);
    run_lockstep_step();
    EXPECT_EQ(Multi_ido, 12);
    EXPECT_EQ(taken().size(), 2u);
}

TEST_F(Commands, FinishedTicksAreFreedFiveTicksLater)
{
    // Eight steps run ticks 10 to 17. The last five stay in the ring, so running tick 17 is what
    // frees tick 12.
    for (int i = 0; i < 8; ++i) run_lockstep_step();
    EXPECT_EQ(Multi_ido, 18);
    for (int t = 10; t <= 12; ++t) EXPECT_EQ(datarecv_list[t % TICK_RING_SIZE], nullptr) << t;
    for (int t = 13; t <= 17; ++t) EXPECT_NE(datarecv_list[t % TICK_RING_SIZE], nullptr) << t;
}

TEST_F(Commands, UnhandledRangesAreDroppedByTheirHandlers)
{
    // The recorder is out; the real order of handlers runs.
    lockstep_command_handlers[0] = saved_;
    LogToTempDir log;
    // The lone 0 ends the field list at once, so both commands have no fields. Were either left
    // untaken after the handlers, the message checked below would be logged.
    Multi_Send(81, 1, 0);
    Multi_Send(115, 1, 0);
    run_lockstep_step();
    EXPECT_FALSE(log.contains("multilog.!", "MultiGetFinished called but buffer is not empty!"));
}
