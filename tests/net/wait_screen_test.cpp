// The slow-player wait screen's logic: who is awaited, where the boxes stand, the 4-second
// delay of every button, kicks only on the host, unlock only once the joiner is ready, and the
// screen closing by itself when the data comes.
#include "lobby_fixture.h"
#include "gamestate/lockstep.h"
#include "net/waitscreen.h"
#include "platform/clock.h"
#include "base/screen_state.h"
#include "base/switches.h"

namespace {

class WaitScreen : public Lobby {
protected:
    void SetUp() override
    {
        Lobby::SetUp();
        ProgramPlayers = 8;
        Multi_ido = 100;
        lockstep_wait = 1;
        slow_player_wait = 1;
        wait_vector_valid = 0;
        cheat_mode = 0;
        MultiPlayerJoinIdo = -1;
        for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) datarecv_lasts[e] = Multi_ido;
        wait_screen_mode = 0;
    }
    void TearDown() override
    {
        lockstep_wait = slow_player_wait = 0;
        wait_screen_mode = 0;
        MultiPlayer_JoinLock = MultiPlayer_JoinLockUnlocked = MultiPlayer_ClientJoinNo = 0;
        MultiPlayerJoinIdo = -1;
        screen_change_pending = 0;
        Lobby::TearDown();
    }
    // Opens the screen (no shell: the loop returns at once) and lets the buttons be live or not.
    void open(bool live)
    {
        wait_for_slow_players();
        wait_start_tick = platform::tick_count() - (live ? WAIT_BUTTON_DELAY_MS + 10 : 0);
    }
};

TEST_F(WaitScreen, FiveAwaitedPlayersStandInTwoRows)
{
    host_with_clients(5);
    for (int e = 2; e <= 6; ++e) datarecv_lasts[e] = Multi_ido - 1;
    datarecv_lasts[4] = Multi_ido; // this one's data is here
    datarecv_lasts[7] = Multi_ido - 1; // a computer player is never awaited
    std::vector<int> awaited;
    for (int e = 1; e <= 8; ++e)
        if (is_awaited_player(e)) awaited.push_back(e);
    EXPECT_EQ(awaited, (std::vector<int>{2, 3, 5, 6}));
    int x, y;
    wait_box_position(4, x, y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 200);
    wait_box_position(3, x, y);
    EXPECT_EQ(x, 470);
    EXPECT_EQ(y, 60);
}

TEST_F(WaitScreen, AClientAwaitsTheHostOrWhatTheHostNamed)
{
    client(); // empire 3; the host is empire 1
    ServerBirodalom = 1;
    EXPECT_TRUE(is_awaited_player(1));
    EXPECT_FALSE(is_awaited_player(3));
    wait_vector_valid = 1;
    std::fill(std::begin(wait_vector), std::end(wait_vector), 0);
    wait_vector[3] = 1;
    EXPECT_FALSE(is_awaited_player(1));
    EXPECT_TRUE(is_awaited_player(3));
    slow_player_wait = 0;
    EXPECT_FALSE(is_awaited_player(3)) << "nobody is awaited before the screen is due";
}

TEST_F(WaitScreen, TheHostKicksAnAwaitedPlayerOnlyAfterFourSeconds)
{
    host_with_clients(1);
    datarecv_lasts[2] = Multi_ido - 1;
    const int kick_x = 60, kick_y = 60 + 90; // the first box's kick button
    size_t before = links[0]->sent().size();
    open(false);
    ASSERT_EQ(wait_screen_mode, 1);
    EXPECT_FALSE(not_waiting_for_players());
    wait_screen_input(kick_x, kick_y, true);
    EXPECT_EQ(wait_screen_mode, 1) << "the buttons are not there yet";
    EXPECT_EQ(links[0]->sent().size(), before);
    wait_start_tick -= WAIT_BUTTON_DELAY_MS + 10;
    wait_screen_input(kick_x, kick_y, false);
    EXPECT_EQ(wait_hover, 2);
    wait_screen_input(kick_x, kick_y, true);
    EXPECT_EQ(wait_screen_mode, 0);
    std::vector<Parsed> out = parse_lobby(links[0]->sent(), before);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().tipus, CHUNK_DISCONNECT);
    EXPECT_EQ(out.back().who, DISCONNECT_WAIT_KICK);
}

TEST_F(WaitScreen, AClientHasNoKickButtonsButMayLeave)
{
    Link& l = client();
    ServerBirodalom = 1;
    open(true);
    size_t before = l.sent().size();
    wait_screen_input(60, 150, true); // where a host's kick button would be
    EXPECT_EQ(wait_hover, 0);
    EXPECT_EQ(wait_screen_mode, 1);
    EXPECT_EQ(l.sent().size(), before);
    wait_screen_input(320, 340, true);
    EXPECT_EQ(wait_screen_mode, 0);
    EXPECT_TRUE(screen_change_pending);
    EXPECT_EQ(current_screen, SCREEN_MAINMENU);
    EXPECT_FALSE(multiplayer_game) << "leaving ends the session";
}

TEST_F(WaitScreen, TheJoinIsUnlockedOnlyOnceTheJoiningPlayerIsReady)
{
    host_with_clients(1);
    MultiPlayerJoinIdo = Multi_ido + 1;
    MultiPlayer_JoinLock = Multi_ido;
    MultiPlayer_ClientJoinNo = 2;
    JoiningPlayerReady = 0;
    open(true);
    ASSERT_EQ(wait_screen_mode, 2);
    wait_screen_input(320, 160, true);
    EXPECT_EQ(wait_screen_mode, 2) << "not ready: nothing happens";
    EXPECT_FALSE(MultiPlayer_JoinLockUnlocked);
    JoiningPlayerReady = 1;
    wait_screen_input(320, 160, true);
    EXPECT_EQ(wait_screen_mode, 0);
    EXPECT_TRUE(MultiPlayer_JoinLockUnlocked);
}

TEST_F(WaitScreen, CancellingAJoinDropsTheJoiningPlayer)
{
    host_with_clients(1);
    MultiPlayerJoinIdo = Multi_ido + 1;
    MultiPlayer_JoinLock = Multi_ido;
    MultiPlayer_ClientJoinNo = 2;
    size_t before = links[0]->sent().size();
    open(true);
    wait_screen_input(320, 200, true);
    EXPECT_EQ(wait_screen_mode, 0);
    EXPECT_EQ(MultiPlayer_ClientJoinNo, 0);
    std::vector<Parsed> out = parse_lobby(links[0]->sent(), before);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().who, DISCONNECT_JOIN_DROPPED);
}

TEST_F(WaitScreen, TheScreenClosesByItselfWhenTheDataComes)
{
    host_with_clients(1);
    datarecv_lasts[2] = Multi_ido - 1;
    open(false);
    ASSERT_EQ(wait_screen_mode, 1);
    slow_player_wait = 0;
    wait_screen_input(0, 0, false);
    EXPECT_EQ(wait_screen_mode, 0);
    EXPECT_TRUE(not_waiting_for_players());
    // In cheat mode the screen never opens.
    cheat_mode = 1;
    slow_player_wait = 1;
    wait_for_slow_players();
    EXPECT_EQ(wait_screen_mode, 0);
    cheat_mode = 0;
}

} // namespace
