// The limits the tick exchange puts on what peers send: the ticks a peer may name, the
// empires a command or packet may carry, and the size of one tick on the host.
#include "lockstep_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lstest;

namespace {

// Drives the tick exchange's checks directly, with no second machine: each test hands tick
// numbers, encoded commands or packets to the lockstep functions and reads the verdict from the
// return value, the tick record, datarecv_lasts or the log. The game state is global, so SetUp
// starts a three-player game for each test and TearDown clears it for the next.
class TickLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        EN = 1;
        ProgramPlayers = 3;
        // 1 marks a human empire and 2 a computer one; with three humans, a tick is ready only
        // after three packets.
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
    // As a member it is built before SetUp and outlives TearDown, and each test gets its own.
    LogToTempDir log_;
};

} // namespace

TEST_F(TickLimits, APeerNamesOnlyTicksTheRingCanHold)
{
    // The cases pin both edges: from ten ticks behind the running one to 49 ahead, but never below
    // tick 6. With 100 running, 90 to 149 are held; with 12 running, the floor of 6 applies
    // instead of 2.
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
    // 19 is tried as well, so the upper bound is covered along with the negative numbers.
    for (int empire : {-1, -32768, 19}) {
        std::vector<uint8_t> data = encode(20, empire, {int_field(5)});
        EXPECT_FALSE(validate_command_data(data.data(), static_cast<int>(data.size()), 0, 30)) << empire;
    }
    std::vector<uint8_t> ok = encode(20, 0, {int_field(5)});
    EXPECT_TRUE(validate_command_data(ok.data(), static_cast<int>(ok.size()), 0, 30));

    TickRecord* r = GetFullDataByIdo(30);
    // A snapshot of the arrival marks, to show that a refused packet doesn't count as arrived for
    // anyone.
    int32_t lasts[MAX_PLAYER_EMPIRES + 1];
    std::copy(std::begin(datarecv_lasts), std::end(datarecv_lasts), lasts);
    for (int empire : {-1, 9}) {
        addgamedata(r, {static_cast<int16_t>(ok.size()), static_cast<int16_t>(empire), ok.data()});
        EXPECT_TRUE(log_.contains("multilog.!", "birodalom=" + std::to_string(empire) + " at addgamedata"));
    }
    EXPECT_TRUE(r->data.empty());
    EXPECT_TRUE(r->place_list.empty());
    EXPECT_TRUE(std::equal(std::begin(lasts), std::end(lasts), std::begin(datarecv_lasts)));
    // The same bytes from empire 2 are stored, so the refusals above were due to the empire number
    // alone.
    addgamedata(r, {static_cast<int16_t>(ok.size()), 2, ok.data()});
    EXPECT_EQ(r->data, ok);
}

// The host sends a tick in one chunk. Until an empire's packet is in, the host keeps it an even
// share of the chunk (MAX_TICK_DATA over the human empires); a packet that would take more
// than is left beside the shares of the empires still awaited is dropped whole, yet counts as
// arrived, so the tick still runs on every machine.
TEST_F(TickLimits, APacketMayNotTakeTheSharesOfTheEmpiresStillAwaited)
{
    struct Packet {
        int empire, bytes;
        bool kept;
    };
    // The division rounds down and the first sender may use the remainder: were the limit 1000,
    // share3 would be 333 and the first packet could take 334.
    const int share3 = MAX_TICK_DATA / 3, share2 = MAX_TICK_DATA / 2;
    const struct {
        const char* what;
        bool third_is_computer;
        std::vector<Packet> packets;
    } cases[] = {
        {"the first packet takes all but the two others' shares, and they still get theirs",
         false,
         {{1, MAX_TICK_DATA - 2 * share3, true}, {2, share3, true}, {3, share3, true}}},
        {"a first packet one byte past that is dropped, and the others' come in",
         false,
         {{1, MAX_TICK_DATA - 2 * share3 + 1, false}, {2, share3, true}, {3, share3, true}}},
        {"a packet that fills the tick crowds out nobody",
         false,
         {{2, MAX_TICK_DATA - 3, false}, {1, 18, true}, {3, 12, true}}},
        {"the second packet may not take the third's share",
         false,
         {{1, MAX_TICK_DATA - 2 * share3, true}, {2, share3 + 1, false}, {3, share3, true}}},
        {"after two small packets the last may fill the tick",
         false,
         {{2, 100, true}, {3, 100, true}, {1, MAX_TICK_DATA - 200, true}}},
        {"a computer empire holds no share", true, {{1, MAX_TICK_DATA - share2, true}, {2, share2, true}}},
    };
    // Every packet sends a prefix of this one buffer, so no case may exceed MAX_TICK_DATA.
    std::vector<uint8_t> bytes(MAX_TICK_DATA, 7);
    int tick = 30;
    for (const auto& c : cases) {
        PlayerKi[3] = c.third_is_computer ? 2 : 1;
        // A new tick for each case, 31 onwards, gives an empty record and keeps log lines of
        // earlier cases from matching.
        TickRecord* r = GetFullDataByIdo(++tick);
        ASSERT_NE(r, nullptr);
        for (size_t k = 0; k < c.packets.size(); ++k) {
            const Packet& p = c.packets[k];
            EXPECT_FALSE(r->ready) << c.what << ": before packet " << k;
            // The length travels as int16_t, so the sizes in the table must fit in one.
            addgamedata(r, {static_cast<int16_t>(p.bytes), static_cast<int16_t>(p.empire), bytes.data()});
            // A dropped packet still adds its entry, with start equal to end; this must be an
            // ASSERT because the entry is indexed next.
            ASSERT_EQ(r->place_list.size(), k + 1) << c.what;
            const PlaceListEntry& e = r->place_list[k];
            EXPECT_EQ(e.end - e.start, p.kept ? p.bytes : 0) << c.what << ": packet " << k;
            EXPECT_EQ(datarecv_lasts[p.empire], tick) << c.what << ": packet " << k << " counts as arrived";
            const std::string dropped = "Tick data too long at " + std::to_string(tick) + ": " +
                                        std::to_string(p.bytes) + " bytes of " + std::to_string(p.empire) + " dropped";
            // Checks both directions: the message must appear for a dropped packet and be absent
            // for a kept one.
            EXPECT_EQ(log_.contains("multilog.!", dropped), !p.kept) << c.what << ": packet " << k;
        }
        EXPECT_TRUE(r->ready) << c.what;
        EXPECT_LE(r->data_mut(), MAX_TICK_DATA) << c.what;
    }
    PlayerKi[3] = 1;
}
