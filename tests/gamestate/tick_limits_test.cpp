// The limits the tick exchange puts on what peers send: the ticks a peer may name, the
// empires a command or packet may carry, and the size of one tick on the host.
#include "lockstep_fixture.h"

#include <gtest/gtest.h>

using namespace lstest;

namespace {

class TickLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        EN = 1;
        ProgramPlayers = 3;
        for (int e = 1; e <= 3; ++e) PlayerKi[e] = 1;
        MultiStartGame(false);
        SuperVisor = 1;
    }
    void TearDown() override
    {
        empty_tick_ring();
        game_running = lockstep_active = multiplayer_game = 0;
        for (int e = 1; e <= 3; ++e) PlayerKi[e] = 0;
    }
    LogToTempDir log_;
};

} // namespace

TEST_F(TickLimits, APeerNamesOnlyTicksTheRingCanHold)
{
    struct Case {
        int running, tick;
        bool held;
    } cases[] = {
        {100, 90, true},  {100, 89, false}, {100, 100, true},  {100, 149, true}, {100, 150, false},
        {100, -7, false}, {10, 6, true},    {10, 5, false},    {10, 0, false},   {12, 6, true},
        {12, 5, false},   {200, 190, true}, {200, 189, false},
    };
    for (const Case& c : cases) {
        Multi_ido = c.running;
        EXPECT_EQ(tick_in_window(c.tick), c.held) << "tick " << c.tick << " while " << c.running << " runs";
    }
}

TEST_F(TickLimits, ACommandOrPacketOfANegativeEmpireIsRefused)
{
    for (int empire : {-1, -32768, 19}) {
        std::vector<uint8_t> data = encode(20, empire, {int_field(5)});
        EXPECT_FALSE(validate_command_data(data.data(), static_cast<int>(data.size()), 0, 30)) << empire;
    }
    std::vector<uint8_t> ok = encode(20, 0, {int_field(5)});
    EXPECT_TRUE(validate_command_data(ok.data(), static_cast<int>(ok.size()), 0, 30));

    TickRecord* r = GetFullDataByIdo(30);
    int32_t lasts[MAX_PLAYER_EMPIRES + 1];
    std::copy(std::begin(datarecv_lasts), std::end(datarecv_lasts), lasts);
    for (int empire : {-1, 9}) {
        addgamedata(r, {static_cast<int16_t>(ok.size()), static_cast<int16_t>(empire), ok.data()});
        EXPECT_TRUE(log_.contains("multilog.!", "birodalom=" + std::to_string(empire) + " at addgamedata"));
    }
    EXPECT_TRUE(r->data.empty());
    EXPECT_TRUE(r->place_list.empty());
    EXPECT_TRUE(std::equal(std::begin(lasts), std::end(lasts), std::begin(datarecv_lasts)));
    addgamedata(r, {static_cast<int16_t>(ok.size()), 2, ok.data()});
    EXPECT_EQ(r->data, ok);
}

// The host sends a tick in one chunk: a packet that would make the tick longer is cut to
// nothing, yet counts as arrived, so the tick still runs on every machine.
TEST_F(TickLimits, TheHostCutsAPacketThatWouldOverfillTheTick)
{
    std::vector<uint8_t> bytes(MAX_TICK_DATA, 7);
    TickRecord* r = GetFullDataByIdo(30);
    addgamedata(r, {30000, 1, bytes.data()});
    addgamedata(r, {static_cast<int16_t>(MAX_TICK_DATA - 30000), 2, bytes.data()});
    EXPECT_EQ(r->data_mut(), MAX_TICK_DATA) << "a packet that fills the tick exactly is kept";
    EXPECT_FALSE(r->ready);
    addgamedata(r, {1, 3, bytes.data()});
    EXPECT_EQ(r->data_mut(), MAX_TICK_DATA);
    EXPECT_TRUE(log_.contains("multilog.!", "Tick data too long at 30: 1 bytes of 3 dropped"));
    EXPECT_EQ(datarecv_lasts[3], 30);
    EXPECT_TRUE(r->ready);
    ASSERT_EQ(r->place_list.size(), 3u);
    EXPECT_EQ(r->place_list[2].start, r->place_list[2].end);
}
