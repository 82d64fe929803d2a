// The slow-player wait screen's logic: who is awaited, where the boxes stand, the 4-second
// delay of every button, kicks only on the host, unlock only once the joiner is ready, and the
// screen closing by itself when the data comes.
#include "../shell/loop_support.h"
#include "lobby_fixture.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "info/tutorial.h"
#include "net/waitscreen.h"
#include "platform/clock.h"
#include "base/screen_state.h"
#include "base/switches.h"
#include "test_support.h"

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

// A kick from the wait screen or the console takes the player out of the game at once: its
// packets for the running tick and the next ones are there, empty, and command 1028 is queued,
// so the lockstep goes on without waiting for the player's silence to run out.
TEST_F(WaitScreen, AKickedPlayerLeavesTheGameAtOnce)
{
    const struct {
        const char* how;
        bool from_screen; // else the console's /kick
    } cases[] = {{"the wait screen's kick button", true}, {"the console's kick", false}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        host_with_clients(2);
        ProgramPlayers = 3;
        multiplayer_game = game_running = lockstep_active = 1;
        for (auto& l : links) l->connection->flush_receive_at_game_start();
        empty_tick_ring();
        last_sent_ido = Multi_ido;
        // Every machine ran the tick before; the game waits for empire 2's packet.
        for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) datasend_lasts[e] = datarecv_lasts[e] = Multi_ido - 1;
        for (int e : {1, 3}) receive_game_data({0, static_cast<int16_t>(e), nullptr}, Multi_ido);
        ASSERT_FALSE(GetFullDataByIdo(Multi_ido)->ready) << c.how;
        open(true);
        wait_start_time = 0; // the wait screen opened: the lockstep's wait is over
        if (c.from_screen)
            wait_screen_input(60, 60 + 90, true); // the first box's kick button: empire 2
        else
            MultiKickClient(PlayerHanyasKliens[2], DISCONNECT_CONSOLE_KICK);
        EXPECT_FALSE(links[0]->connection->has_socket()) << c.how;
        EXPECT_GE(datarecv_lasts[2], Multi_ido + 6) << c.how << ": its packets are not all there";
        EXPECT_TRUE(GetFullDataByIdo(Multi_ido)->ready) << c.how << ": the game still waits for the kicked player";
        EXPECT_GT(new_data.osszhossz, 0) << c.how << ": no command 1028";
        new_data.osszhossz = 0;
        new_data.data.clear();
        empty_tick_ring();
        lockstep_active = 0;
        game_running = 0;
    }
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

// ---- leaving the game from the wait screen ----

// The wait screen's pass as the shell runs it, but a quit ends the loop instead of the process,
// and a scripted host may kick this machine.
int cycles_after_leaving = 0;   // wait-screen passes begun after the session ended
MultiPlayer* kicked = nullptr;  // this machine's connection, kicked by the host at 4.5 s
MemorySocket* host_end = nullptr;
std::vector<std::string> menu_seen;
// The session's flags when the menu took its key (the scripted close ends the tutorial anyway).
struct LeftFlags {
    const char* name;
    const uint8_t* flag;
    int seen;
} left_flags[] = {{"slow_player_wait", &slow_player_wait, -1},
                  {"lockstep_wait", &lockstep_wait, -1},
                  {"desync_detected", &desync_detected, -1},
                  {"tutorial waiting", &tutorial_guided_running, -1},
                  {"tutorial running", &tutorial_script_running, -1},
                  {"tutorial's mouse playback", &mouse_playback_active, -1}};

bool test_wait_cycle()
{
    reset_top_bar_state();
    if (!pump_messages()) return false;
    if (!multiplayer_game) ++cycles_after_leaving;
    if (kicked && platform::program_clock_ms() >= 4500) {
        // The host's disconnect with reason 1, then its close, as a kick sends them.
        const int16_t bytes[3] = {CHUNK_DISCONNECT, DISCONNECT_WAIT_KICK, 0};
        host_end->SendData(sizeof bytes, bytes);
        host_end->Close();
        static_cast<MemorySocket*>(kicked->socket)->deliver();
        kicked = nullptr;
    }
    update_game_guarded();
    if (window_active) draw_frame();
    platform::sleep_ms(1); // the clock goes on also where no frame is drawn (a screen change pending)
    latch_mouse_state();
    return true;
}

// Back on the main menu after leaving through the wait screen, whether by its exit button or by
// the host's kick: the screen does not come back on the main loop's passes, and keys reach the
// menu again.
TEST_F(WaitScreen, LeavingThroughTheWaitScreenEndsTheWait)
{
    const struct {
        const char* how;
        const char* script;
        bool kick;
        bool tutorial_runs; // the tutorial runs (and takes no mouse), or waits for an event
    } cases[] = {
        {"the exit button", "4500 move 320 345\n4600 down left\n4700 up left", false, false},
        {"a kick by the host", "", true, true},
    };
    for (const auto& c : cases) {
        ot2test::TempDir dir;
        ot2test::write_file(dir.file("events.txt"), std::string(c.script) + "\n6000 key A\n7000 close\n");
        ot2test::ScopedEnv step("OT2_CLOCK_STEP_MS", "10");
        ot2test::ScopedEnv events("OT2_EVENTS", dir.file("events.txt").c_str());
        ot2test::ScopedEnv registry("OT2_REGISTRY", dir.file("registry.txt").c_str());
        reset_shell_state();
        SetUp();
        Link& l = client();
        ServerBirodalom = 1;
        l.connection->flush_receive_at_game_start();
        multiplayer_game = game_running = 1;
        lockstep_wait = slow_player_wait = 1; // the lockstep has waited 5 s for the host
        desync_detected = 1;
        tutorial_script_running = mouse_playback_active = c.tutorial_runs;
        tutorial_guided_running = !c.tutorial_runs;
        kicked = c.kick ? l.connection.get() : nullptr;
        host_end = l.peer.get();
        cycles_after_leaving = 0;
        menu_seen.clear();
        ScreenHandlers menu;
        menu.key = [](int code, int, bool down) {
            if (!down) return;
            menu_seen.push_back("key " + std::string(1, static_cast<char>(code)));
            for (LeftFlags& f : left_flags) f.seen = *f.flag;
        };
        for (LeftFlags& f : left_flags) f.seen = -1;
        register_screen(SCREEN_MAINMENU, menu);
        const WaitScreenHooks shell_hooks = wait_screen_hooks;
        wait_screen_hooks.cycle = test_wait_cycle;
        platform::window_create("test", 640, 480);
        current_screen = SCREEN_TRADE; // a play screen that loads no pictures
        screen_change_pending = 1;
        EXPECT_EQ(run_main_loop(), 0) << c.how;
        wait_screen_hooks = shell_hooks;
        kicked = nullptr;

        EXPECT_EQ(current_screen, SCREEN_MAINMENU) << c.how;
        EXPECT_FALSE(multiplayer_game) << c.how;
        EXPECT_EQ(cycles_after_leaving, 0) << c.how << ": the wait screen came back over the main menu";
        EXPECT_EQ(menu_seen, std::vector<std::string>{"key A"}) << c.how;
        if (!menu_seen.empty()) {
            for (const LeftFlags& f : left_flags) EXPECT_EQ(f.seen, 0) << c.how << ": " << f.name;
        }
        TearDown();
        reset_shell_state();
    }
}

} // namespace
