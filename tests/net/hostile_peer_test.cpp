// One peer's bad or missing traffic never stops, steers or splits the others' game: a seated
// client's floods, joins that never finish, idle and forged connections, requests for other
// players' slots and empires.
#include "lobby_fixture.h"
#include "net_game_logs.h"
#include "../gamestate/lockstep_fixture.h"
#include "gamestate/commands.h"
#include "gamestate/lockstep.h"
#include "net/allowance.h"
#include "net/lobby.h"
#include "net/session.h"
#include "base/routines.h"
#include "test_support.h"
#include "platform/clock.h"
#include "platform/memory_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The lobby fixture under this file's own name (each file's fixture is its own class).
class PeerLobby : public Lobby {};

// A running game: the host plays empire 1, client 1 empire 2, client 2 empire 3.
class RunningGame : public Lobby {
protected:
    static constexpr int kNow = 20;
    void SetUp() override
    {
        Lobby::SetUp();
        host_with_clients(2);
        ProgramPlayers = 3;
        game_running = 1;
        for (auto& l : links) l->connection->flush_receive_at_game_start();
        empty_tick_ring();
        Multi_ido = kNow;
        for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) datarecv_lasts[e] = datasend_lasts[e] = 0;
    }
    void TearDown() override
    {
        empty_tick_ring();
        for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) datarecv_lasts[e] = datasend_lasts[e] = 0;
        game_running = 0;
        Lobby::TearDown();
    }
    // Commands of one empire that do nothing, `count` of them (6 bytes each).
    static std::vector<uint8_t> no_ops(int empire, int count)
    {
        std::vector<uint8_t> data;
        for (int k = 0; k < count; ++k) {
            const int16_t words[] = {9999, static_cast<int16_t>(empire), 0};
            const auto* p = reinterpret_cast<const uint8_t*>(words);
            data.insert(data.end(), p, p + sizeof words);
        }
        return data;
    }
    // Orders every machine runs, `count` of them (6 bytes each: "toggle urgent research").
    static std::vector<uint8_t> orders(int empire, int count)
    {
        std::vector<uint8_t> data;
        for (int k = 0; k < count; ++k) {
            const int16_t words[] = {CMD_RESEARCH_URGENT, static_cast<int16_t>(empire), 0};
            const auto* p = reinterpret_cast<const uint8_t*>(words);
            data.insert(data.end(), p, p + sizeof words);
        }
        return data;
    }
    static std::vector<uint8_t> tick_chunk(int empire, int tick, const std::vector<uint8_t>& commands)
    {
        std::vector<uint8_t> body(4 + commands.size());
        int32_t t = tick;
        std::memcpy(body.data(), &t, 4);
        std::copy(commands.begin(), commands.end(), body.begin() + 4);
        return build_game_chunk(CHUNK_TICK_DATA, static_cast<int16_t>(body.size()), static_cast<int16_t>(empire),
                                body.data(), static_cast<int>(body.size()));
    }
    // Bytes of the empire's packet in the tick the host holds; -1 when it has none.
    static int held_bytes(const TickRecord* r, int empire)
    {
        for (const PlaceListEntry& p : r->place_list)
            if (p.birodalom == empire) return p.end - p.start;
        return -1;
    }
};

// Whatever client 1 sends for a tick, the host's and client 2's orders are in it and the tick
// completes: one packet per empire and tick, at most one tick's share of a player's orders, and
// none of its commands that no machine runs.
TEST_F(RunningGame, ASeatedClientsFloodTakesNoOtherEmpiresPlaceInATick)
{
    constexpr int tick_share = PLAYER_TICK_DATA / 6; // whole orders
    const struct {
        const char* what;
        int packets;
        int orders_each;
        int no_ops_each;
        int held; // of client 1's bytes
    } cases[] = {
        {"nine empty packets for one tick", 9, 0, 0, 0},
        {"two packets of a tick's share", 2, tick_share, 0, tick_share * 6},
        {"one packet of 32,760 bytes of its orders", 1, 5460, 0, tick_share * 6},
        {"one packet of 32,760 bytes of commands no machine runs", 1, 0, 5460, 0},
        {"a few orders among commands no machine runs", 1, 3, 2000, 18},
    };
    for (const auto& c : cases) {
        SetUp();
        reset_command_shares();
        const int tick = kNow + NETWORK_SEND_AHEAD;
        std::vector<uint8_t> flood;
        for (int k = 0; k < c.packets; ++k) {
            std::vector<uint8_t> commands = no_ops(2, c.no_ops_each / 2);
            const std::vector<uint8_t> mine = orders(2, c.orders_each);
            commands.insert(commands.end(), mine.begin(), mine.end());
            const std::vector<uint8_t> rest = no_ops(2, c.no_ops_each - c.no_ops_each / 2);
            commands.insert(commands.end(), rest.begin(), rest.end());
            std::vector<uint8_t> chunk = tick_chunk(2, tick, commands);
            flood.insert(flood.end(), chunk.begin(), chunk.end());
        }
        feed(*links[0], flood);
        feed(*links[1], tick_chunk(3, tick, orders(3, 2)));
        std::vector<uint8_t> own = orders(1, 3);
        receive_game_data({static_cast<int16_t>(own.size()), 1, own.data()}, tick);
        TickRecord* r = GetFullDataByIdo(tick);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->ready) << c.what;
        EXPECT_EQ(held_bytes(r, 1), 18) << c.what << ": the host's orders";
        EXPECT_EQ(held_bytes(r, 3), 12) << c.what << ": client 2's orders";
        EXPECT_EQ(held_bytes(r, 2), c.held) << c.what;
        EXPECT_EQ(std::count_if(r->place_list.begin(), r->place_list.end(),
                                [](const PlaceListEntry& p) { return p.birodalom == 2; }),
                  1)
            << c.what << ": one packet per empire";
        EXPECT_LE(r->data_mut(), MAX_TICK_DATA);
        EXPECT_TRUE(links[0]->connection->has_socket()) << c.what;
        TearDown();
    }
}

// Over the ticks a player's orders take its share: a burst as big as the game's own (every ship
// and gun of a battle ordered at once), then some PLAYER_DATA_PER_TICK bytes a tick. A flood of
// a tick's share at every tick is cut to that after its reserve is spent; the game's own orders,
// a battle's worth now and then and a few between, are taken whole.
TEST_F(RunningGame, APlayersShareOfTheTicksHoldsTheGamesOwnOrdersAndCutsAFlood)
{
    const struct {
        const char* what;
        int burst_every; // ticks between two packets of `burst` orders; others hold `between`
        int burst;
        int between;
        bool whole;
    } cases[] = {
        {"a battle's orders (119 ships and 50 guns) every 20 ticks, two orders between", 20, 919, 2, true},
        {"a tick's share at every tick", 1, PLAYER_TICK_DATA / 6, 0, false},
    };
    for (const auto& c : cases) {
        reset_command_shares();
        long sent = 0, taken = 0;
        std::vector<uint8_t> kept;
        for (int tick = 100; tick < 400; ++tick) {
            const std::vector<uint8_t> packet = orders(2, (tick - 100) % c.burst_every == 0 ? c.burst : c.between);
            take_client_commands(2, tick, packet.data(), static_cast<int>(packet.size()), kept);
            sent += static_cast<long>(packet.size());
            taken += static_cast<long>(kept.size());
        }
        if (c.whole) {
            EXPECT_EQ(taken, sent) << c.what;
        } else {
            EXPECT_LE(taken, PLAYER_DATA_RESERVE + 300l * PLAYER_DATA_PER_TICK) << c.what;
            EXPECT_GE(taken, 300l * PLAYER_DATA_PER_TICK - 6 * 300) << c.what;
        }
    }
}

// While one machine's packets are missing the host sends the others nothing new, so they
// have nothing to answer: only the machine that owes packets is silent.
TEST_F(RunningGame, OnlyTheMachineThatOwesPacketsIsCountedSilent)
{
    Multi_ido = kNow;
    datasend_lasts[2] = kNow - 5; // held back: it sent all it could
    datarecv_lasts[2] = kNow - 5 + NETWORK_SEND_AHEAD;
    datasend_lasts[3] = kNow - 1; // it was sent ticks and answers none
    datarecv_lasts[3] = kNow - 5;
    const int32_t limit = silent_player_limit_ms;
    silent_player_limit_ms = 0;
    for (uint32_t start = platform::tick_count(); platform::tick_count() == start;) {
    }
    drop_silent_players();
    silent_player_limit_ms = limit;
    EXPECT_TRUE(links[0]->connection->has_socket()) << "the held-back player was kicked";
    EXPECT_FALSE(links[1]->connection->has_socket()) << "the silent player stays";
    new_data.osszhossz = 0; // command 1028
    new_data.data.clear();
}

} // namespace

namespace {

// The host's accept path with memory sockets: what a connection gets before and after its hello.
class HostAccepts : public Lobby {
protected:
    struct Peer {
        std::unique_ptr<MemorySocket> far; // the client's end
        MemorySocket* near = nullptr;      // the host's end, owned by its connection
        Collector seen;
    };
    std::vector<std::unique_ptr<Peer>> peers;

    void SetUp() override
    {
        Lobby::SetUp();
        SuperVisor = 1;
        EN = 1;
        ProgramPlayers = 8;
        PlayerKi[1] = 1;
        PlayerHanyasKliens[1] = 0;
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) BirodalomEl[e] = 0;
    }
    void TearDown() override
    {
        close_host_connections(-1, 0);
        close_all_connections();
        peers.clear();
        new_data.osszhossz = 0; // the join command
        new_data.data.clear();
        game_running = 0;
        Lobby::TearDown();
    }
    Peer& connect(const char* address, bool say_hello)
    {
        auto p = std::make_unique<Peer>();
        p->far = std::make_unique<MemorySocket>();
        auto near = std::make_unique<MemorySocket>();
        p->near = near.get();
        connect_memory_sockets(*near, *p->far);
        p->far->listener = &p->seen;
        accept_peer(std::move(near), address);
        if (say_hello) send(*p, hello(PROGRAM_VERSION, 0, false));
        peers.push_back(std::move(p));
        return *peers.back();
    }
    static void send(Peer& p, const std::vector<uint8_t>& bytes)
    {
        p.far->SendData(static_cast<int>(bytes.size()), bytes.data());
        p.near->deliver();
    }
    static void hang_up(Peer& p)
    {
        p.far->Close();
        p.near->deliver();
    }
    static int humans()
    {
        int n = 0;
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) n += PlayerKi[e] == 1;
        return n;
    }
};

TEST_F(HostAccepts, ASlotIsGivenAtTheHelloAndASilentConnectionIsClosed)
{
    for (int k = 0; k < 7; ++k) connect(("10.0.0." + std::to_string(20 + k)).c_str(), false);
    EXPECT_EQ(humans(), 1) << "connections without a hello took slots";
    EXPECT_EQ(MultiListNum, 7);
    // Their time runs out: every one is closed, and a player who says hello gets a slot.
    close_silent_connections(MultiList[0]->accepted_at + HELLO_TIME_LIMIT_MS + 1000);
    for (auto& p : peers) {
        p->far->deliver();
        EXPECT_FALSE(p->far->is_connected());
    }
    EXPECT_EQ(MultiListNum, 0);
    Peer& player = connect("10.0.0.7", true);
    EXPECT_EQ(humans(), 2);
    int slot = 0;
    for (int e = 2; e <= MAX_PLAYER_EMPIRES; ++e)
        if (PlayerKi[e] == 1) slot = e;
    EXPECT_STREQ(player_addresses[slot], "10.0.0.7");
    // A player who said hello is never closed for it.
    close_silent_connections(MultiList[0]->accepted_at + 10 * HELLO_TIME_LIMIT_MS);
    player.far->deliver();
    EXPECT_TRUE(player.far->is_connected());
}

// Each client gets a secret of its own in the host's first hello; everyone learns only its
// key, in the player's address field after the address, and the log shows neither.
TEST_F(HostAccepts, EachClientGetsASecretWhoseKeyTravelsWithItsAddress)
{
    lstest::LogToTempDir net_log;
    Peer& first = connect("10.0.0.7", true);
    Peer& second = connect("10.0.0.7", true);
    ReconnectSecret secrets[2];
    int slots[2] = {};
    Peer* both[] = {&first, &second};
    for (int k = 0; k < 2; ++k) {
        both[k]->far->deliver();
        const std::vector<uint8_t>& got = both[k]->seen.got;
        ASSERT_GE(got.size(), static_cast<size_t>(HELLO_SECRET_SIZE));
        std::memcpy(secrets[k].data(), got.data() + HELLO_LONG_SIZE, secrets[k].size());
        int16_t id;
        std::memcpy(&id, got.data() + 8, 2);
        for (int e = 2; e <= MAX_PLAYER_EMPIRES; ++e)
            if (PlayerHanyasKliens[e] == id) slots[k] = e;
        ASSERT_GE(slots[k], 2);
        EXPECT_STREQ(player_addresses[slots[k]], "10.0.0.7");
        EXPECT_TRUE(reconnect_secret_matches(player_addresses[slots[k]], secrets[k])) << k;
    }
    const std::string log = net_log.file("multilog.!");
    EXPECT_NE(log.find("Client connecting"), std::string::npos) << "nothing was logged";
    for (const ReconnectSecret& s : secrets)
        EXPECT_EQ(log.find(std::string(s.begin(), s.end())), std::string::npos) << "a secret was logged";
    EXPECT_NE(secrets[0], secrets[1]) << "two clients got the same secret";
    EXPECT_FALSE(reconnect_secret_matches(player_addresses[slots[0]], secrets[1]));
    EXPECT_FALSE(reconnect_secret_matches(player_addresses[slots[1]], secrets[0]));
    // What every client gets: the settings record holds each player's key with its address.
    std::vector<uint8_t> record = pack_lobby_settings();
    constexpr int addresses_at = 208;
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(std::memcmp(record.data() + addresses_at + 50 * slots[k], player_addresses[slots[k]], 50), 0) << k;
}

// What the lobby sends to everyone reaches only connections that said hello: a player who
// connects while another says hello is not sent settings without a slot of its own (which
// would send it away as if the lobby were full), and an idle connection gets no chat.
TEST_F(HostAccepts, ALobbyMessageForAllSkipsConnectionsThatHaveNotSaidHello)
{
    Peer& waiting = connect("10.0.0.8", false);
    waiting.far->deliver();
    const size_t hello_only = waiting.seen.got.size();
    ASSERT_EQ(hello_only, static_cast<size_t>(HELLO_SECRET_SIZE));
    Peer& player = connect("10.0.0.7", true);
    send_chat_line("a line for everyone");
    player.far->deliver();
    waiting.far->deliver();
    EXPECT_GT(player.seen.got.size(), static_cast<size_t>(HELLO_SECRET_SIZE)) << "the player got no settings";
    EXPECT_EQ(waiting.seen.got.size(), hello_only) << "a connection without a hello got lobby messages";
    // Once it says hello it gets its slot and the settings with it.
    send(waiting, hello(PROGRAM_VERSION, 0, false));
    waiting.far->deliver();
    std::vector<Parsed> got = parse_lobby(waiting.seen.got, HELLO_SECRET_SIZE);
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](const Parsed& m) { return m.tipus == LOBBY_SETTINGS; }));
    EXPECT_EQ(humans(), 3);
}

// A client that connects while another player joins the running game is refused before its
// hello is answered: it reads the refusal where it waits for the host's hello and shows
// reason 3, not a lost connection.
TEST_F(HostAccepts, AClientRefusedWhileAnotherJoinsReadsReasonThree)
{
    game_running = 1;
    MultiPlayer_JoinLock = 50;
    SuperVisor = 0; // the client's side of the connection waits for the host's hello
    auto far = std::make_unique<MemorySocket>();
    auto near = std::make_unique<MemorySocket>();
    connect_memory_sockets(*near, *far);
    MemorySocket* far_end = far.get();
    MultiPlayer fresh_client(std::move(far));
    SuperVisor = 1;
    accept_peer(std::move(near), "10.0.0.7");
    SuperVisor = 0;
    game_running = 0; // on the client: it was still in the lobby
    far_end->deliver();
    EXPECT_TRUE(disconnect_received);
    EXPECT_EQ(disconnect_reason, DISCONNECT_JOIN_LOCKED);
    SuperVisor = 1;
    MultiPlayer_JoinLock = 0;
}

TEST_F(HostAccepts, AJoinStartsAtTheHelloAndEndsWhenTheJoinerGoes)
{
    game_running = 1;
    ProgramPlayers = 4;
    BirodalomEl[4] = 1; // a computer empire a joiner may take
    Peer& bare = connect("10.0.0.9", false);
    EXPECT_EQ(MultiPlayer_JoinLock, 0) << "a bare connection started a join";
    hang_up(bare);
    EXPECT_EQ(MultiPlayer_JoinLock, 0);
    Peer& joiner = connect("10.0.0.7", true);
    EXPECT_EQ(MultiPlayer_ClientJoinNo, 4);
    EXPECT_EQ(MultiPlayer_JoinLock, 0) << "the game stops at the join before the joiner is ready";
    send(joiner, lobby_wire(LOBBY_JOIN_ACCEPTED, 4, PlayerHanyasKliens[4], int_body(0)));
    handle_lobby_message();
    EXPECT_NE(MultiPlayer_JoinLock, 0);
    hang_up(joiner);
    EXPECT_EQ(MultiPlayer_ClientJoinNo, 0) << "the join outlived its joiner";
    EXPECT_EQ(MultiPlayer_JoinLockUnlocked, 1) << "the lock waits for the host's Cancel";
    MultiPlayer_JoinLock = 0;
    MultiPlayer_JoinLockUnlocked = 0;
}

// A join that starts sends the other players what waits for them: here tick 21, which both
// humans' data has reached.
TEST_F(HostAccepts, AJoinSendsTheOthersWhatWaitsForThem)
{
    game_running = 1;
    ProgramPlayers = 4;
    BirodalomEl[4] = 1; // a computer empire a joiner may take
    PlayerKi[2] = 1;    // a player whose machine has tick 20 from the host
    datasend_lasts[2] = 20;
    datarecv_lasts[0] = 0;
    datarecv_lasts[1] = datarecv_lasts[2] = 21;
    connect("10.0.0.7", true);
    ASSERT_EQ(MultiPlayer_ClientJoinNo, 4) << "no join started";
    EXPECT_EQ(datasend_lasts[2], 21) << "tick 21 was not sent at the join";
    PlayerKi[2] = 2;
    datasend_lasts[2] = datarecv_lasts[1] = datarecv_lasts[2] = 0;
    MultiPlayer_ClientJoinNo = 0;
}

// The join holds everyone's game at its lock until the joiner accepts the settings: a joiner
// that never does is dropped when its time is up, and the game goes on without it.
TEST_F(HostAccepts, AJoinerThatNeverGetsReadyIsDroppedWhenItsTimeIsUp)
{
    const struct {
        const char* what;
        bool ready;
    } cases[] = {
        {"a joiner that stays unready", false},
        {"a joiner that accepted the settings", true},
    };
    for (const auto& c : cases) {
        SetUp();
        game_running = 1;
        ProgramPlayers = 4;
        BirodalomEl[4] = 1; // a computer empire a joiner may take
        Peer& joiner = connect("10.0.0.7", true);
        ASSERT_EQ(MultiPlayer_ClientJoinNo, 4) << c.what;
        const int16_t id = PlayerHanyasKliens[4];
        if (c.ready) {
            send(joiner, lobby_wire(LOBBY_JOIN_ACCEPTED, 4, id, int_body(0)));
            handle_lobby_message();
        }
        const uint32_t accepted = MultiList[0]->accepted_at;
        close_silent_connections(accepted + JOIN_READY_LIMIT_MS - 1);
        joiner.far->deliver();
        ASSERT_TRUE(joiner.far->is_connected()) << c.what << ": dropped before its time";
        EXPECT_EQ(MultiPlayer_JoinLockUnlocked, 0) << c.what;
        close_silent_connections(accepted + JOIN_READY_LIMIT_MS + 1);
        joiner.far->deliver();
        EXPECT_EQ(joiner.far->is_connected(), c.ready) << c.what;
        // A dropped join lets the game past its lock with nobody taken in.
        EXPECT_EQ(MultiPlayer_JoinLockUnlocked, c.ready ? 0 : 1) << c.what;
        EXPECT_EQ(MultiPlayer_ClientJoinNo, c.ready ? 4 : 0) << c.what;
        EXPECT_EQ(PlayerHanyasKliens[4], c.ready ? id : -2) << c.what;
        MultiPlayer_JoinLock = 0;
        MultiPlayer_JoinLockUnlocked = 0;
        MultiPlayer_ClientJoinNo = 0;
        JoiningPlayerReady = 0;
        TearDown();
    }
}

} // namespace

namespace {

// Empire 2 is seated (client 1); empires 3 and 4 are computers in play; a joiner (client 5)
// is taking empire 4.
class JoinUnderWay : public Lobby {
protected:
    Link* joiner = nullptr;
    void SetUp() override
    {
        Lobby::SetUp();
        host_with_clients(1);
        ProgramPlayers = 4;
        game_running = 1;
        for (int e = 3; e <= 4; ++e) {
            BirodalomEl[e] = 1;
            std::snprintf(PlayerNames[e], 11, "Comp%d", e);
        }
        BirodalomEl[5] = 0;
        joiner = &make_link();
        add_host_connection(joiner->connection.get());
        joiner->connection->my_id = 5;
        feed(*joiner, hello(PROGRAM_VERSION, 0, false));
        PlayerHanyasKliens[4] = 5;
        std::snprintf(player_addresses[4], 50, "10.0.0.5");
        MultiPlayer_ClientJoinNo = 4;
        MultiPlayer_JoinLock = 30;
        MultiPlayer_JoinLockUnlocked = 0;
    }
    void TearDown() override
    {
        MultiPlayer_ClientJoinNo = 0;
        MultiPlayer_JoinLock = 0;
        game_running = 0;
        Lobby::TearDown();
    }
    struct Tables {
        uint8_t ki[MAX_PLAYER_EMPIRES + 1], el[MAX_PLAYER_EMPIRES + 1];
        char names[MAX_PLAYER_EMPIRES + 1][11];
        bool operator==(const Tables& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
    };
    static Tables shared_tables()
    {
        Tables t{};
        for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) {
            t.ki[e] = PlayerKi[e];
            t.el[e] = BirodalomEl[e];
            std::memcpy(t.names[e], PlayerNames[e], 11);
        }
        return t;
    }
};

// The empires' tables are every machine's: a slot request in a running game never changes them
// on the host alone; a joiner only moves its claim to another computer empire in play.
TEST_F(JoinUnderWay, SlotRequestsInARunningGameChangeNoEmpireOnTheHostAlone)
{
    const struct {
        const char* what;
        bool from_joiner;
        int32_t wanted;
        int join_slot; // afterwards
    } cases[] = {
        {"the joiner asks for another computer empire in play", true, 3, 3},
        {"the joiner asks for an empire not in play", true, 5, 4},
        {"the joiner asks for a seated player's empire", true, 2, 4},
        {"a seated player asks for a computer empire", false, 3, 4},
        {"a seated player asks for the joiner's empire", false, 4, 4},
    };
    for (const auto& c : cases) {
        SetUp();
        const Tables before = shared_tables();
        Link& from = c.from_joiner ? *joiner : *links[0];
        feed(from, lobby_wire(LOBBY_SLOT, 4, from.connection->my_id, int_body(c.wanted)));
        EXPECT_TRUE(shared_tables() == before) << c.what;
        EXPECT_EQ(MultiPlayer_ClientJoinNo, c.join_slot) << c.what;
        EXPECT_EQ(PlayerHanyasKliens[c.join_slot], 5) << c.what;
        EXPECT_EQ(PlayerHanyasKliens[2], 1) << c.what;
        EXPECT_EQ(std::string(player_addresses[c.join_slot]), "10.0.0.5") << c.what;
        TearDown();
    }
}

TEST_F(PeerLobby, AClientSetsOnlyItsOwnRaceAndOnlyInTheLobby)
{
    const struct {
        const char* what;
        int slot;
        bool running;
        bool taken;
    } cases[] = {
        {"its own slot", 2, false, true},
        {"another client's slot", 3, false, false},
        {"the host's slot", 1, false, false},
        {"its own slot in a running game", 2, true, false},
    };
    for (const auto& c : cases) {
        SetUp();
        host_with_clients(2); // client 1 in slot 2, client 2 in slot 3
        game_running = c.running ? 1 : 0;
        for (int e = 1; e <= 3; ++e) PlayerFaj[e] = static_cast<uint8_t>(e);
        feed(*links[0], lobby_wire(LOBBY_RACE, 4, 1, int_body(c.slot * 65536 + 7)));
        EXPECT_EQ(PlayerFaj[c.slot] == 7, c.taken) << c.what;
        for (int e = 1; e <= 3; ++e)
            if (e != c.slot) {
                EXPECT_EQ(PlayerFaj[e], e) << c.what;
            }
        game_running = 0;
        TearDown();
    }
}

} // namespace

namespace {

TEST(Allowance, ABurstThenOnePerInterval)
{
    Allowance a{3, 100};
    const struct {
        uint32_t now;
        bool taken;
    } steps[] = {
        {1000, true}, {1000, true}, {1000, true}, {1000, false}, // the burst
        {1099, false}, {1100, true}, {1100, false},               // one per interval
        {1500, true}, {1500, true}, {1500, true}, {1500, false},  // never more than the burst
        // Between the steps: what was waited of an interval counts towards the next one.
        {1650, true}, {1650, false}, // one interval since 1500, half of the next waited
        {1699, false}, {1700, true}, // the half waited at 1650 counts: due at 1700, not 1750
        {1899, true}, {1899, false}, // 1.99 intervals: one earned, 0.99 kept
        {1900, true},
    };
    for (const auto& s : steps) EXPECT_EQ(a.take(s.now), s.taken) << s.now;
}

// Lobby chat goes to every client: one client's flood reaches the others as a trickle.
TEST_F(PeerLobby, TheHostPassesOnABurstOfAClientsChatNotAFlood)
{
    host_with_clients(2);
    const size_t before = parse_lobby(links[1]->sent()).size();
    std::vector<uint8_t> flood;
    for (int k = 0; k < 200; ++k) {
        std::vector<uint8_t> line = lobby_wire(LOBBY_CHAT, 6, 1, text_body("spam!"));
        flood.insert(flood.end(), line.begin(), line.end());
    }
    feed(*links[0], flood);
    const size_t relayed = parse_lobby(links[1]->sent()).size() - before;
    EXPECT_GE(relayed, static_cast<size_t>(CHAT_BURST));
    EXPECT_LT(relayed, 20u) << "the flood went on to the other clients";
    EXPECT_TRUE(links[0]->connection->has_socket());
}

// The lines a flood loses leave no line each in the host's log, only a count now and then.
TEST_F(PeerLobby, AChatFloodLeavesAFewLinesInTheLog)
{
    {
        ot2test::ScopedEnv step("OT2_CLOCK_STEP_MS", "1"); // a clock that moves only when told
        platform::reset_clock_for_tests();
        lstest::LogToTempDir net_log;
        host_with_clients(1);
        constexpr int lines = 2000, rounds = 3;
        std::vector<uint8_t> flood;
        for (int k = 0; k < lines; ++k) {
            std::vector<uint8_t> line = lobby_wire(LOBBY_CHAT, 6, 1, text_body("spam!"));
            flood.insert(flood.end(), line.begin(), line.end());
        }
        for (int round = 0; round < rounds; ++round) {
            feed(*links[0], flood);
            platform::sleep_ms(CHAT_DROP_NOTE_INTERVAL_MS);
        }
        // The lines let through leave their trace; the flood far less than a line each.
        for (const char* file : {"multilog.!", "hexdump.!", "recvdump.!"})
            EXPECT_LT(nettest::lines_of(net_log.file(file)).size(), static_cast<size_t>(rounds * lines / 10))
                << file << " for " << rounds * lines << " chat lines";
        std::vector<std::string> notes;
        for (const std::string& line : nettest::lines_of(net_log.file("multilog.!")))
            if (line.find("Chat of 1 dropped") != std::string::npos) notes.push_back(line);
        // One note a round, the first at the first dropped line; each after it counts the lines
        // dropped since: the rest of the round before and the first of its own.
        ASSERT_EQ(notes.size(), static_cast<size_t>(rounds));
        EXPECT_NE(notes[0].find("(1 chat lines dropped)"), std::string::npos) << notes[0];
        const std::string count = "(" + std::to_string(lines - CHAT_BURST) + " chat lines dropped)";
        for (int k = 1; k < rounds; ++k) EXPECT_NE(notes[k].find(count), std::string::npos) << notes[k];
        EXPECT_TRUE(links[0]->connection->has_socket());
    }
    platform::reset_clock_for_tests();
}

// Only the host disconnects anyone: a client's disconnect chunk, in any framing, ends no game
// and no lobby; the client's connection goes.
TEST_F(PeerLobby, AClientsDisconnectChunkIsRefusedInEveryFraming)
{
    std::vector<uint8_t> kick(HELLO_LONG_SIZE, 0);
    const int16_t type = CHUNK_DISCONNECT, reason = DISCONNECT_WAIT_KICK;
    std::memcpy(kick.data(), &type, 2);
    std::memcpy(kick.data() + 2, &reason, 2);
    const struct {
        const char* what;
        int framing; // 0 before the hello, 1 lobby, 2 game
        size_t bytes;
    } cases[] = {
        {"in place of the hello", 0, HELLO_SHORT_SIZE},
        {"as a lobby header", 1, LOBBY_HEADER_SIZE},
        {"as a game chunk", 2, GAME_CHUNK_HEADER_SIZE},
    };
    for (const auto& c : cases) {
        SetUp();
        host_with_clients(1);
        Link& l = *links[0];
        if (c.framing == 0) {
            l.connection->receive_state = RECEIVE_HELLO;
            l.connection->next_chunck_length = HELLO_SHORT_SIZE;
        }
        if (c.framing == 2) l.connection->flush_receive_at_game_start();
        feed(l, std::vector<uint8_t>(kick.begin(), kick.begin() + static_cast<long>(c.bytes)));
        EXPECT_EQ(disconnect_received, 0) << c.what;
        EXPECT_FALSE(l.connection->has_socket()) << c.what;
        disconnect_received = 0;
        TearDown();
    }
}

} // namespace

namespace {

// A virtual clock that moves only when a test waits: the host's limits, bars and windows
// pass as the test says.
class VirtualClock {
public:
    VirtualClock() : step_("OT2_CLOCK_STEP_MS", "1") { platform::reset_clock_for_tests(); }
    ~VirtualClock() { platform::reset_clock_for_tests(); }
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

private:
    ot2test::ScopedEnv step_;
};

// Empire 4 is a computer empire in play: what a joiner of the running game takes.
class RunningHost : public HostAccepts {
protected:
    void SetUp() override
    {
        HostAccepts::SetUp();
        game_running = 1;
        ProgramPlayers = 4;
        BirodalomEl[4] = 1;
        Multi_ido = 40;
    }
    void TearDown() override
    {
        MultiPlayer_JoinLock = MultiPlayer_JoinLockUnlocked = MultiPlayer_ClientJoinNo = 0;
        JoiningPlayerReady = 0;
        HostAccepts::TearDown();
    }
    static std::string address(int k) { return "10.0.1." + std::to_string(k); }
};

// A connection the host of a running game refuses or drops frees its place at once, however
// it ends: more of them than the list has places leave room for a player who joins after.
TEST_F(RunningHost, RefusedAndDroppedJoinsFreeTheirPlacesForTheNext)
{
    VirtualClock clock;
    const std::vector<uint8_t> junk = {0xde, 0xad, 0xbe, 0xef, ' ', 'j', 'u', 'n'};
    const struct {
        const char* how;
        std::vector<uint8_t> hello;
        int computers;  // empires the computer plays in the game
        bool time_runs_out; // the joiner never accepts the settings
        bool host_cancels;  // the joiner accepts; the host's player cancels the join
    } cases[] = {
        {"a wrong version", hello("ZR2v9.9", 0, false), 1, false, false},
        {"the game framing", {'Z', 'R', '2', 'v', '1', '.', '2', 1}, 1, false, false},
        {"junk", junk, 1, false, false},
        {"no empire for a joiner (reason 7)", hello(PROGRAM_VERSION, 0, false), 0, false, false},
        {"dropped by the ready limit (reason 8)", hello(PROGRAM_VERSION, 0, false), 1, true, false},
        {"cancelled by the host (reason 8)", hello(PROGRAM_VERSION, 0, false), 1, false, true},
    };
    for (const auto& c : cases) {
        SetUp();
        BirodalomEl[4] = c.computers ? 1 : 0;
        for (int k = 1; k <= MAX_CONNECTIONS + 4; ++k) {
            Peer& p = connect(address(k).c_str(), false);
            send(p, c.hello);
            if (c.host_cancels) {
                send(p, lobby_wire(LOBBY_JOIN_ACCEPTED, 4, PlayerHanyasKliens[4], int_body(0)));
                handle_lobby_message();
                cancel_join_in_progress();
            }
            if (c.time_runs_out) close_silent_connections(platform::tick_count() + JOIN_READY_LIMIT_MS + 1);
            p.far->deliver();
            ASSERT_FALSE(p.far->is_connected()) << c.how << ": connection " << k << " stays";
            MultiPlayer_JoinLock = MultiPlayer_JoinLockUnlocked = MultiPlayer_ClientJoinNo = 0;
            JoiningPlayerReady = 0;
        }
        BirodalomEl[4] = 1;
        Peer& joiner = connect("10.0.2.1", true);
        joiner.far->deliver();
        EXPECT_TRUE(joiner.far->is_connected()) << c.how;
        EXPECT_EQ(MultiPlayer_ClientJoinNo, 4) << c.how << ": the player who came after was turned away";
        TearDown();
    }
}

// The places closed connections leave below the last one held are taken again: connections
// that come and go never fill the list while one that came after them stays.
TEST_F(RunningHost, ThePlacesOfClosedConnectionsAreTakenAgain)
{
    BirodalomEl[4] = 0; // no empire for a joiner: the connections only come and go
    std::vector<Peer*> first;
    for (int k = 1; k < MAX_CONNECTIONS; ++k) first.push_back(&connect(address(k).c_str(), false));
    Peer& stays = connect("10.0.2.9", false);
    EXPECT_EQ(MultiListNum, MAX_CONNECTIONS);
    for (Peer* p : first) hang_up(*p);
    close_all_connections();
    EXPECT_EQ(MultiListNum, MAX_CONNECTIONS) << "the last place is still held";
    for (int k = 0; k < 3 * MAX_CONNECTIONS; ++k) {
        Peer& p = connect(("10.0.3." + std::to_string(k + 1)).c_str(), false);
        p.far->deliver();
        ASSERT_TRUE(p.far->is_connected()) << "connection " << k << " found the list full";
        hang_up(p);
        close_all_connections();
    }
    stays.far->deliver();
    EXPECT_TRUE(stays.far->is_connected());
}

// The reason of the disconnect chunk a peer got in the lobby framing; -1 when it got none.
int refusal_reason(const std::vector<uint8_t>& got)
{
    for (const Parsed& m : parse_lobby(got, HELLO_SECRET_SIZE))
        if (m.tipus == CHUNK_DISCONNECT) return m.who;
    return -1;
}

// A join stops the game only once its player has accepted the settings. One that never does
// is dropped when its time is up, and new joins from its address wait a few seconds, told why
// (reason 17); the wait is as short the next time, and a joiner whose line broke bars nothing.
TEST_F(RunningHost, AnUnreadyJoinBarsNewJoinsFromItsAddressForAFewSecondsAndSaysWhy)
{
    VirtualClock clock;
    auto unready_join = [&](const std::string& from) {
        Peer& p = connect(from.c_str(), true);
        EXPECT_EQ(MultiPlayer_ClientJoinNo, 4) << from;
        EXPECT_EQ(MultiPlayer_JoinLock, 0) << "the game stops before the joiner is ready";
        platform::sleep_ms(JOIN_READY_LIMIT_MS + 1);
        close_silent_connections(platform::tick_count());
        p.far->deliver();
        EXPECT_FALSE(p.far->is_connected()) << from << ": not dropped";
        EXPECT_EQ(refusal_reason(p.seen.got), DISCONNECT_JOIN_DROPPED) << from;
        EXPECT_EQ(MultiPlayer_ClientJoinNo, 0);
    };
    // The reason a join from the address is turned away with, or 0 when it gets the join.
    auto turned_away = [&](const std::string& from) {
        Peer& p = connect(from.c_str(), true);
        p.far->deliver();
        const bool away = !p.far->is_connected() && MultiPlayer_ClientJoinNo == 0;
        if (!away) {
            hang_up(p);
            close_all_connections();
            return 0;
        }
        return refusal_reason(p.seen.got);
    };
    for (int round = 0; round < 2; ++round) {
        unready_join(address(1));
        EXPECT_EQ(turned_away(address(1)), DISCONNECT_JOINS_WAIT) << "round " << round;
        platform::sleep_ms(JOIN_BAR_MS - 1000);
        EXPECT_EQ(turned_away(address(1)), DISCONNECT_JOINS_WAIT) << "round " << round;
        EXPECT_EQ(turned_away(address(2)), 0) << "another address is no bar's";
        platform::sleep_ms(1001);
        EXPECT_EQ(turned_away(address(1)), 0) << "round " << round << ": the bar outlasted its few seconds";
    }
    Peer& broken = connect(address(3).c_str(), true);
    EXPECT_EQ(MultiPlayer_ClientJoinNo, 4);
    hang_up(broken);
    close_all_connections();
    EXPECT_EQ(turned_away(address(3)), 0) << "a joiner whose line broke barred its address";
}

// The joiner's acceptance of the settings locks the join once: sent again, in the same pass or
// ticks later (a second press, a peer repeating itself), it moves no lock and queues no second
// join command: every machine stops at the first one's tick and takes the joiner in once.
TEST_F(RunningHost, AJoinersRepeatedAcceptanceLocksTheJoinOnce)
{
    const struct {
        const char* when;
        bool same_pass;
        int later_ticks;
    } cases[] = {
        {"in the same pass", true, 0},
        {"at the next pass", false, 0},
        {"five ticks later", false, 5},
    };
    for (const auto& c : cases) {
        SetUp();
        new_data.osszhossz = 0;
        new_data.data.clear();
        Peer& joiner = connect(address(1).c_str(), true);
        ASSERT_EQ(MultiPlayer_ClientJoinNo, 4) << c.when;
        const std::vector<uint8_t> accepted = lobby_wire(LOBBY_JOIN_ACCEPTED, 4, PlayerHanyasKliens[4], int_body(0));
        std::vector<uint8_t> first = accepted;
        if (c.same_pass) first.insert(first.end(), accepted.begin(), accepted.end());
        send(joiner, first);
        handle_lobby_message();
        const int32_t lock = MultiPlayer_JoinLock;
        EXPECT_EQ(lock, 40 + 10) << c.when;
        if (!c.same_pass) {
            Multi_ido += c.later_ticks;
            send(joiner, accepted);
            handle_lobby_message();
        }
        EXPECT_EQ(MultiPlayer_JoinLock, lock) << c.when << ": the lock moved";
        const std::vector<lstest::Queued> joins = lstest::queued_commands(CMD_JOIN_TARGET);
        EXPECT_EQ(joins.size(), 1u) << c.when << ": join commands";
        for (const lstest::Queued& q : joins) {
            int32_t join_tick = 0;
            if (q.fields.size() == 2 && q.fields[1].size() == 4) std::memcpy(&join_tick, q.fields[1].data(), 4);
            EXPECT_EQ(q.first_int(), 4) << c.when;
            EXPECT_EQ(join_tick, lock + 1) << c.when << ": the join tick";
        }
        joiner.far->deliver();
        EXPECT_TRUE(joiner.far->is_connected()) << c.when;
        TearDown();
    }
}

// Players behind one address: one that holds the join without getting ready keeps another
// there out for a few seconds only. The other waits its turn (it is not turned away), the
// holder yields JOIN_CONTENDED_MS later, and the one that waited gets the join; the holder's
// next try is told to wait.
TEST_F(RunningHost, AJoinerBehindTheAddressOfOneThatHoldsTheJoinGetsItWithinAFewSeconds)
{
    VirtualClock clock;
    Peer& holder = connect(address(1).c_str(), true);
    ASSERT_EQ(MultiPlayer_ClientJoinNo, 4);
    const int16_t holder_id = PlayerHanyasKliens[4];
    Peer& honest = connect(address(1).c_str(), true);
    honest.far->deliver();
    EXPECT_TRUE(honest.far->is_connected()) << "the second joiner was turned away";
    EXPECT_EQ(PlayerHanyasKliens[4], holder_id);
    platform::sleep_ms(JOIN_CONTENDED_MS - 1000);
    close_silent_connections(platform::tick_count());
    EXPECT_EQ(PlayerHanyasKliens[4], holder_id) << "the holder yielded before its few seconds";
    platform::sleep_ms(1001);
    close_silent_connections(platform::tick_count());
    holder.far->deliver();
    honest.far->deliver();
    EXPECT_FALSE(holder.far->is_connected());
    EXPECT_EQ(refusal_reason(holder.seen.got), DISCONNECT_JOIN_DROPPED);
    ASSERT_EQ(MultiPlayer_ClientJoinNo, 4) << "the one that waited did not get the join";
    EXPECT_NE(PlayerHanyasKliens[4], holder_id);
    EXPECT_TRUE(honest.far->is_connected());
    std::vector<Parsed> got = parse_lobby(honest.seen.got, HELLO_SECRET_SIZE);
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](const Parsed& m) { return m.tipus == LOBBY_SETTINGS; }))
        << "the one that waited got no settings";
    // The holder comes again: its address waits, and the join under way stands.
    Peer& again = connect(address(1).c_str(), true);
    again.far->deliver();
    EXPECT_FALSE(again.far->is_connected());
    EXPECT_EQ(refusal_reason(again.seen.got), DISCONNECT_JOINS_WAIT);
    send(honest, lobby_wire(LOBBY_JOIN_ACCEPTED, 4, PlayerHanyasKliens[4], int_body(0)));
    handle_lobby_message();
    EXPECT_NE(MultiPlayer_JoinLock, 0) << "the joiner that waited is ready: the game stops at its join";
}

// Players behind one address (a LAN party behind one router) take every lobby place there is;
// the next, from there or elsewhere, finds the lobby full.
TEST_F(HostAccepts, PlayersBehindOneAddressTakeEveryLobbyPlace)
{
    for (int k = 0; k < MAX_PLAYER_EMPIRES; ++k) {
        Peer& p = connect("10.0.0.9", true);
        p.far->deliver();
        EXPECT_EQ(p.far->is_connected(), k < MAX_PLAYER_EMPIRES - 1) << k;
    }
    EXPECT_EQ(humans(), MAX_PLAYER_EMPIRES);
    Peer& other = connect("10.0.0.10", true);
    other.far->deliver();
    EXPECT_FALSE(other.far->is_connected());
    EXPECT_EQ(refusal_reason(other.seen.got), DISCONNECT_NO_ROOM);
}

// Reconnecting gives no new chat allowance: the lines of one address's connections, one after
// the other, are passed on as those of one connection.
TEST_F(HostAccepts, ReconnectingStartsNoNewChatAllowance)
{
    VirtualClock clock;
    Peer& listener = connect("10.0.0.20", true);
    listener.far->deliver();
    const size_t before = listener.seen.got.size();
    for (int round = 0; round < 5; ++round) {
        Peer& p = connect("10.0.0.7", true);
        std::vector<uint8_t> lines;
        for (int k = 0; k < 12; ++k) {
            std::vector<uint8_t> line = lobby_wire(LOBBY_CHAT, 6, 0, text_body("spam!"));
            lines.insert(lines.end(), line.begin(), line.end());
        }
        send(p, lines);
        hang_up(p);
        close_all_connections();
    }
    listener.far->deliver();
    size_t relayed = 0;
    for (const Parsed& m : parse_lobby(listener.seen.got, before)) relayed += m.tipus == LOBBY_CHAT;
    EXPECT_EQ(relayed, static_cast<size_t>(CHAT_BURST)) << "each connection had an allowance of its own";
}

} // namespace

namespace {

// The new host of a running game waits for its players' reconnects on its 5201: empire 1 was
// the old host, this machine plays empire 2, a hostile machine at 10.0.0.3 plays empire 3
// (client 2), the honest one at 10.0.0.4 empire 4 (client 3, whose secret is all 4s).
class ReconnectingHost : public HostAccepts {
protected:
    void SetUp() override
    {
        HostAccepts::SetUp();
        SuperVisor = 0;
        SuperVisorLesz = 1;
        Reconnecting = 1;
        game_running = 1;
        EN = 2;
        ProgramPlayers = 4;
        ProgramMachines = 3;
        my_id_eat_count = 1;
        reconnect_done = 0;
        for (int e = 1; e <= 4; ++e) {
            PlayerKi[e] = 1;
            PlayerHanyasKliens[e] = static_cast<int16_t>(e == 2 ? 0 : e - 1);
            std::memset(player_addresses[e], 0, sizeof player_addresses[e]);
            std::snprintf(player_addresses[e], RECONNECT_KEY_OFFSET, "10.0.0.%d", e);
        }
        PlayerHanyasKliens[1] = -2;
        secret.fill(4);
        put_reconnect_key(player_addresses[4], reconnect_key_of(secret));
    }
    void TearDown() override
    {
        SuperVisor = 1; // every connection is the host's to close
        SuperVisorLesz = Reconnecting = 0;
        HostAccepts::TearDown();
    }
    // Names `id` and answers the new host's challenge with the secret `with`.
    static void reconnect_as(Peer& p, int id, const ReconnectSecret& with)
    {
        send(p, reconnect_hello(PROGRAM_VERSION, id));
        p.far->deliver();
        ReconnectChallenge challenge;
        if (!challenge_in(p.seen.got, challenge)) return;
        send(p, answer_chunk(answer_reconnect_challenge(with, challenge, EN, id)));
    }
    ReconnectSecret secret;
};

// Claims of another player's id, each refused, fill none of the new host's places: the player
// itself reconnects after any number of them; idle connections of the hostile machine's address
// hold at most as many places as it has players.
TEST_F(ReconnectingHost, RefusedReconnectClaimsLeaveThePlayerItsPlace)
{
    for (int k = 0; k < 3 * MAX_CONNECTIONS; ++k) {
        Peer& claim = connect("10.0.0.3", false);
        reconnect_as(claim, 3, ReconnectSecret{});
        claim.far->deliver();
        ASSERT_FALSE(claim.far->is_connected()) << "claim " << k << " was taken";
    }
    Peer& idle = connect("10.0.0.3", false);
    Peer& second_idle = connect("10.0.0.3", false);
    idle.far->deliver();
    second_idle.far->deliver();
    EXPECT_TRUE(idle.far->is_connected());
    EXPECT_FALSE(second_idle.far->is_connected()) << "one player's address held two waiting places";
    Peer& player = connect("10.0.0.4", false);
    reconnect_as(player, 3, secret);
    player.far->deliver();
    EXPECT_TRUE(player.far->is_connected()) << "the player's own reconnect was refused";
    int named = 0;
    for (int k = 0; k < MultiListNum; ++k) named += MultiList[k] && MultiList[k]->my_id == 3;
    EXPECT_EQ(named, 1);
    EXPECT_EQ(my_id_eat_count, 2);
}

// Every machine that takes connections forgets the closed ones at its next clean-up, the host
// of the running game and the machine about to take over from a lost host alike, however the
// connection ended: their places are free before the change of host counts who came back, and
// the connection that stays keeps its place.
TEST_F(ReconnectingHost, EveryMachineThatTakesConnectionsForgetsTheClosedOnesAtTheCleanUp)
{
    const struct {
        const char* role;
        bool host;
    } roles[] = {
        {"the host of the running game", true},
        {"the machine about to take over", false},
    };
    const struct {
        const char* how;
        bool refused; // else the peer hangs up
    } endings[] = {
        {"the peer hangs up", false},
        {"its hello of another version is refused", true},
    };
    for (const auto& r : roles)
        for (const auto& e : endings) {
            SetUp();
            if (r.host) {
                SuperVisor = 1;
                SuperVisorLesz = Reconnecting = 0;
            }
            Peer& goes = connect("10.0.0.3", false);
            Peer& stays = connect("10.0.0.4", false);
            if (!r.host) send(stays, reconnect_hello(PROGRAM_VERSION, 3));
            ASSERT_EQ(MultiListNum, 2) << r.role << ", " << e.how;
            if (!e.refused) {
                hang_up(goes);
            } else if (r.host) {
                send(goes, hello("ZR2v9.9", 0, false));
            } else {
                std::vector<uint8_t> h = hello("ZR2v9.9", 3, true, secret);
                h[7] = 1; // the game framing
                send(goes, h);
            }
            goes.far->deliver();
            ASSERT_FALSE(goes.far->is_connected()) << r.role << ", " << e.how;
            close_all_connections();
            int held = 0, closed = 0;
            for (int k = 0; k < MultiListNum; ++k)
                if (MultiList[k]) ++(MultiList[k]->has_socket() ? held : closed);
            EXPECT_EQ(closed, 0) << r.role << ", " << e.how << ": a closed connection kept its place";
            EXPECT_EQ(held, 1) << r.role << ", " << e.how;
            stays.far->deliver();
            EXPECT_TRUE(stays.far->is_connected()) << r.role << ", " << e.how;
            TearDown();
        }
}

} // namespace

namespace {

// The host's watch over whom the game waits for, at a pace of 10 ms a tick: a player that
// makes it wait more than half of the watch's while beyond the pace, on many ticks or on few,
// is dropped, also after a while in which it kept up; a slower one, one whose packets come just
// in time for the pace, a single stall, one that loads long and then comes a little late at
// every tick, and a player held back by another's packets are not.
TEST_F(RunningGame, APlayerTheGameWaitsForMostOfTheTimeIsDropped)
{
    const int32_t pace = lockstep_pace_ms;
    lockstep_pace_ms = 10;
    const struct {
        const char* what;
        uint32_t hold_ms; // the wait for empire 2's packet at each tick
        uint32_t run_ms;  // the tick's run after it
        uint32_t first_hold_ms; // the first tick's wait instead
        int calm_ticks;   // ticks after the first with no wait at all
        bool held_back;   // empire 2 sent all it could: another's packets hold it
        bool dropped;
    } cases[] = {
        {"it drips its packets, each 40 ms late", 40, 10, 40, 0, false, true},
        {"it keeps up for 15 s, then drips its packets", 40, 10, 0, 1500, false, true},
        {"it is a little slower than the host", 4, 10, 4, 0, false, false},
        // The host, behind its own pace, waits at every tick for a packet that comes within
        // the tick's time: the game runs at its pace.
        {"its packets come just in time", 9, 1, 9, 0, false, false},
        {"it loads a game for 8 s, then keeps up", 0, 10, 8000, 0, false, false},
        {"it stalls once for 12 s, then keeps up", 0, 10, 12000, 0, false, false},
        // The load and 2 ms of every tick over 55 s: never more than half of a while.
        {"it loads for 3 s, then each packet comes 2 ms late", 12, 10, 3000, 0, false, false},
        // However few the waits: the time counts.
        {"it holds each packet 25 s, under the silence limit", 25000, 10, 25000, 0, false, true},
        {"another machine holds it back", 40, 10, 40, 0, true, false},
    };
    for (const auto& c : cases) {
        TearDown(); // each case on a fixture of its own
        SetUp();
        VirtualClock clock;
        reset_player_waits();
        for (int tick = kNow; links[0]->connection->has_socket() && tick < kNow + 2500; ++tick) {
            Multi_ido = tick;
            datasend_lasts[2] = datasend_lasts[3] = tick - 1;
            datarecv_lasts[3] = tick + 3;
            datarecv_lasts[2] = tick - 1;
            if (c.held_back) datasend_lasts[2] = tick - 1 - NETWORK_SEND_AHEAD;
            const uint32_t hold = tick == kNow ? c.first_hold_ms : tick - kNow <= c.calm_ticks ? 0 : c.hold_ms;
            if (hold) {
                watch_player_waits(true);
                platform::sleep_ms(hold);
            }
            datarecv_lasts[2] = tick;
            watch_player_waits(false);
            platform::sleep_ms(c.run_ms);
        }
        EXPECT_EQ(!links[0]->connection->has_socket(), c.dropped) << c.what;
        EXPECT_TRUE(links[1]->connection->has_socket()) << c.what << ": the other player";
        new_data.osszhossz = 0; // command 1028
        new_data.data.clear();
    }
    lockstep_pace_ms = pace;
}

// A wait for a player whose line is full of what the host sends it is charged to the player
// whose commands went over their share meanwhile: that traffic is what holds the line. With no
// such player the line itself is too slow for the game, and its player is the one dropped.
TEST_F(RunningGame, AWaitForAPlayerWhoseLineIsFullIsChargedToWhoFilledIt)
{
    const int32_t pace = lockstep_pace_ms;
    lockstep_pace_ms = 10;
    const struct {
        const char* what;
        bool flood; // empire 3's orders go over its share
        int dropped_link; // 0 empire 2, 1 empire 3
    } cases[] = {
        {"empire 3 floods while empire 2's line is behind", true, 1},
        {"empire 2's line is behind on the game's own traffic", false, 0},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        VirtualClock clock;
        reset_player_waits();
        reset_command_shares();
        // What the host sent empire 2 sits on its line (the test's end never reads it).
        const std::vector<uint8_t> backlog(SEND_BACKLOG_BYTES + 1, 0);
        links[0]->connection->socket->SendData(static_cast<int>(backlog.size()), backlog.data());
        for (int tick = kNow; links[c.dropped_link]->connection->has_socket() && tick < kNow + 2500; ++tick) {
            Multi_ido = tick;
            datasend_lasts[2] = datasend_lasts[3] = tick - 1;
            datarecv_lasts[3] = tick + 3;
            datarecv_lasts[2] = tick - 1;
            if (c.flood) {
                const std::vector<uint8_t> flood = orders(3, PLAYER_TICK_DATA / 6);
                std::vector<uint8_t> kept;
                take_client_commands(3, tick + NETWORK_SEND_AHEAD, flood.data(), static_cast<int>(flood.size()), kept);
            }
            watch_player_waits(true);
            platform::sleep_ms(40);
            datarecv_lasts[2] = tick;
            watch_player_waits(false);
            platform::sleep_ms(10);
        }
        EXPECT_FALSE(links[c.dropped_link]->connection->has_socket()) << c.what;
        EXPECT_TRUE(links[1 - c.dropped_link]->connection->has_socket()) << c.what << ": the other player";
        new_data.osszhossz = 0; // command 1028
        new_data.data.clear();
    }
    lockstep_pace_ms = pace;
}

// A seated player's flood of chunks (pongs, repeats of its tick packets) leaves a bounded
// trace in the host's log, with a note of what was cut; its honest traffic is traced whole.
TEST_F(RunningGame, AFloodLeavesABoundedTraceAndHonestTrafficAWholeOne)
{
    const struct {
        const char* what;
        bool flood;
    } cases[] = {{"a flood of 20,000 pongs", true}, {"200 ticks of its packets", false}};
    for (const auto& c : cases) {
        TearDown(); // each case on a fixture of its own
        SetUp();
        VirtualClock clock;
        lstest::LogToTempDir net_log;
        std::vector<uint8_t> bytes;
        if (c.flood) {
            for (int k = 0; k < 20000; ++k) {
                std::vector<uint8_t> pong = build_game_chunk(CHUNK_PONG, static_cast<int16_t>(k), 2, nullptr, 0);
                bytes.insert(bytes.end(), pong.begin(), pong.end());
            }
            feed(*links[0], bytes);
        } else {
            for (int tick = kNow; tick < kNow + 200; ++tick) {
                Multi_ido = tick;
                feed(*links[0], tick_chunk(2, tick + NETWORK_SEND_AHEAD, no_ops(2, 1)));
            }
        }
        const std::string log = net_log.file("multilog.!");
        const size_t lines = nettest::lines_of(log).size();
        const bool cut = log.find("chunks untraced") != std::string::npos;
        EXPECT_EQ(cut, c.flood) << c.what;
        if (c.flood) {
            EXPECT_LT(lines, 2000u) << c.what;
        } else {
            EXPECT_GT(lines, 600u) << c.what << ": three lines a packet at least";
        }
        EXPECT_TRUE(links[0]->connection->has_socket()) << c.what;
    }
}

} // namespace
