// The host's side of a lost connection in a running game: a player's machine is taken out at
// once (its missing packets empty, command 1028 queued), a joiner's join is released, and a
// connection that names no player changes nothing.
#include "lobby_fixture.h"
#include "../gamestate/lockstep_fixture.h"
#include "gamestate/commands.h"
#include "gamestate/lockstep.h"
#include "platform/memory_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The host plays empire 1, client 1 empire 2, client 2 empire 3; empire 4 is a computer.
class LostPlayer : public Lobby {
protected:
    static constexpr int kNow = 20;
    void SetUp() override
    {
        Lobby::SetUp();
        host_with_clients(2);
        ProgramPlayers = 4;
        game_running = 1;
        for (auto& l : links) l->connection->flush_receive_at_game_start();
        empty_tick_ring();
        Multi_ido = kNow;
        for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) datarecv_lasts[e] = datasend_lasts[e] = kNow - 1;
        new_data.osszhossz = 0;
        new_data.data.clear();
        MultiPlayer_JoinLock = MultiPlayer_JoinLockUnlocked = MultiPlayer_ClientJoinNo = 0;
        lockstep_recheck = 0;
    }
    void TearDown() override
    {
        empty_tick_ring();
        for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) datarecv_lasts[e] = datasend_lasts[e] = 0;
        new_data.osszhossz = 0;
        new_data.data.clear();
        MultiPlayer_JoinLock = MultiPlayer_JoinLockUnlocked = MultiPlayer_ClientJoinNo = 0;
        game_running = 0;
        Lobby::TearDown();
    }
    // The peer hangs up; the host's end reports it at its next delivery.
    static void hang_up(Link& l)
    {
        l.peer->Close();
        static_cast<MemorySocket*>(l.connection->socket)->deliver();
    }
    // Bytes of the empire's packet in the host's tick; -1 when it has none.
    static int held_bytes(int tick, int empire)
    {
        const TickRecord* r = GetFullDataByIdo(tick);
        if (!r) return -1;
        for (const PlaceListEntry& p : r->place_list)
            if (p.birodalom == empire) return p.end - p.start;
        return -1;
    }
    // The player empires that queued commands 1028 name, in order.
    static std::vector<int> players_left()
    {
        std::vector<int> out;
        for (const lstest::Queued& q : lstest::queued_commands(CMD_PLAYER_LEFT)) out.push_back(q.first_int());
        return out;
    }
};

TEST_F(LostPlayer, TheHostTakesALostPlayerOutOrReleasesAJoinAtOnce)
{
    const struct {
        const char* what;
        int lost;              // the link whose peer hangs up: 0 client 1, 1 client 2, 2 the joiner
        int lost_id;           // the lost connection's client id
        bool unlocked;         // the host has already let the joiner in
        std::vector<int> left; // players command 1028 takes out
        bool join_released;
    } cases[] = {
        {"client 1 (empire 2) is lost", 0, 1, false, {2}, false},
        {"the joiner is lost before the host's unlock", 2, 5, false, {}, true},
        {"the joiner is lost after the host's unlock", 2, 5, true, {}, true},
        {"a connection that names no player is lost", 2, 7, false, {}, false},
    };
    for (const auto& c : cases) {
        SetUp();
        lstest::LogToTempDir log;
        // A joiner (client 5) is taking empire 4.
        Link& joiner = make_link();
        add_host_connection(joiner.connection.get());
        joiner.connection->my_id = static_cast<int16_t>(c.lost_id == 7 ? 7 : 5);
        feed(joiner, hello(PROGRAM_VERSION, 0, false));
        joiner.connection->flush_receive_at_game_start();
        PlayerHanyasKliens[4] = 5;
        MultiPlayer_ClientJoinNo = 4;
        MultiPlayer_JoinLock = kNow + 10;
        MultiPlayer_JoinLockUnlocked = c.unlocked;
        // Each player's portrait in the lobby's table is its own.
        for (int e = 1; e <= 4; ++e) lobby_portrait_owner[e] = PlayerHanyasKliens[e];

        Link& lost = *links[c.lost];
        hang_up(lost);

        EXPECT_TRUE(lost.connection->marked_for_deletion) << c.what;
        EXPECT_TRUE(log.contains("multilog.!", "MultiPlayer::OnCloseSocket() called")) << c.what;
        // Whatever the lockstep waits for, it looks again.
        EXPECT_EQ(lockstep_recheck, 1) << c.what;
        EXPECT_EQ(players_left(), c.left) << c.what;
        for (int e = 2; e <= 3; ++e) {
            const bool out = std::find(c.left.begin(), c.left.end(), e) != c.left.end();
            // Its missing packets up to Multi_ido + 6 are there, empty: nobody waits for it.
            for (int t = kNow; t <= kNow + 6; ++t)
                EXPECT_EQ(held_bytes(t, e), out ? 0 : -1) << c.what << ": empire " << e << " tick " << t;
            EXPECT_EQ(lobby_portrait_owner[e], out ? -1 : PlayerHanyasKliens[e]) << c.what << ": portrait " << e;
            EXPECT_EQ(PlayerKi[e], 1) << c.what << ": only command 1028 makes a player a computer";
        }
        EXPECT_EQ(MultiPlayer_ClientJoinNo, c.join_released ? 0 : 4) << c.what;
        if (c.join_released) {
            EXPECT_EQ(MultiPlayer_JoinLockUnlocked, 1) << c.what << ": the lock waits for no Cancel";
            EXPECT_EQ(PlayerHanyasKliens[4], -2) << c.what;
        }
        EXPECT_EQ(lobby_portrait_owner[4], 5) << c.what << ": a joiner's portrait is the lobby's business";
        TearDown();
    }
}

} // namespace
