// The host's accept path over real loopback sockets: a connecting client gets its id in the
// 10-byte hello, a slot, the addresses and the 660-byte settings; beyond 16 clients a
// connection is refused, and beyond two waiting for their hellos from one address.
#include "gamestate/empires.h"
#include "net/lan.h"
#include "net/lobby.h"
#include "net/session.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

class HostAccept : public ::testing::Test {
protected:
    NetSocket listener;
    std::vector<int> peers;

    void SetUp() override
    {
        install_socket_hooks();
        for (int k = 0; k < MAX_CONNECTIONS; ++k) MultiList[k] = nullptr;
        MultiListNum = 0;
        MultiServer = nullptr;
        SuperVisor = 1;
        EN = 1;
        next_client_id = 1;
        lobby_player_name[0] = 'H';
        // The host's info socket stays off port 5202, which the programs of the net e2e tests
        // need, and its offer stays on this machine.
        lan_endpoints = LanEndpoints{0, "127.0.0.1", 9};
        LogonStartScreen(1, 1);
        ProgramPlayers = 8;
        ASSERT_TRUE(listener.create_socket(false));
        ASSERT_TRUE(listener.bind_socket(0));
        ASSERT_TRUE(listener.listen_socket());
    }
    void TearDown() override
    {
        for (int fd : peers) ::close(fd);
        close_host_connections(-1, 1);
        close_all_connections();
        close_info_socket(0);
        lan_endpoints = LanEndpoints{};
        multiplayer_game = 0;
        session_active = 0;
        SuperVisor = 0;
    }
    // From 127.0.0.`from` (any address of 127/8 is this machine's).
    int connect_peer(int from = 1)
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + static_cast<uint32_t>(from));
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source), 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(listener.local_port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        peers.push_back(fd);
        return fd;
    }
    // Polls the host until the peer has `count` bytes (or the peer saw the end of stream).
    std::vector<uint8_t> read_peer(int fd, size_t count, bool* ended = nullptr)
    {
        std::vector<uint8_t> got;
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (got.size() < count && std::chrono::steady_clock::now() < limit) {
            poll_sockets();
            uint8_t b[4096];
            ssize_t n = ::recv(fd, b, sizeof b, 0);
            if (n > 0) got.insert(got.end(), b, b + n);
            if (n == 0) {
                if (ended) *ended = true;
                break;
            }
            if (n < 0) ::usleep(200);
        }
        return got;
    }
};

TEST_F(HostAccept, AClientGetsItsIdASlotAndTheSettings)
{
    int fd = connect_peer();
    // The slot comes with the client's own hello.
    ASSERT_EQ(::send(fd, "ZR2v1.2\0", HELLO_SHORT_SIZE, 0), HELLO_SHORT_SIZE);
    // Hello (with the client's reconnect secret), addresses (8 + 400), settings (8 + 660).
    constexpr size_t addresses_at = HELLO_SECRET_SIZE, settings_at = addresses_at + 408;
    std::vector<uint8_t> got = read_peer(fd, settings_at + 668);
    ASSERT_GE(got.size(), settings_at + 668);
    ConnectionData hello{};
    std::memcpy(&hello, got.data(), sizeof hello);
    EXPECT_EQ(std::memcmp(hello.version, "ZR2v1.2", 7), 0);
    EXPECT_EQ(hello.game_framing, 0);
    EXPECT_EQ(hello.client_id, 1);
    int16_t tipus;
    int32_t hossz;
    std::memcpy(&tipus, &got[addresses_at], 2);
    std::memcpy(&hossz, &got[addresses_at + 2], 4);
    EXPECT_EQ(tipus, LOBBY_ADDRESSES);
    EXPECT_EQ(hossz, LOBBY_ADDRESSES_SIZE);
    std::memcpy(&tipus, &got[settings_at], 2);
    std::memcpy(&hossz, &got[settings_at + 2], 4);
    EXPECT_EQ(tipus, LOBBY_SETTINGS);
    EXPECT_EQ(hossz, LOBBY_SETTINGS_SIZE);
    ASSERT_TRUE(lobby_settings_valid(&got[settings_at + 8]));
    // The client sits in a slot the computer did not take, with the address it came from.
    int slot = 0;
    for (int i = 2; i <= 8; ++i)
        if (PlayerHanyasKliens[i] == 1) slot = i;
    ASSERT_NE(slot, 0);
    EXPECT_EQ(PlayerKi[slot], 1);
    EXPECT_STREQ(player_addresses[slot], "127.0.0.1");
    EXPECT_EQ(MultiListNum, 1);
}

TEST_F(HostAccept, BeyondSixteenClientsAConnectionIsRefused)
{
    // Without the lobby no slots are handed out (and nobody is refused for want of one):
    // only the list limit refuses the 17th.
    multiplayer_game = 0;
    for (int k = 0; k < MAX_CONNECTIONS; ++k) {
        connect_peer(k + 1);
        for (int i = 0; i < 200 && MultiListNum < k + 1; ++i) poll_sockets();
    }
    EXPECT_EQ(MultiListNum, MAX_CONNECTIONS);
    int fd = connect_peer(MAX_CONNECTIONS + 1);
    bool ended = false;
    std::vector<uint8_t> got = read_peer(fd, 1, &ended);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(got.empty()) << "the refused connection got a hello";
    EXPECT_EQ(MultiListNum, MAX_CONNECTIONS);
}

// One address holds two places for connections that wait for their hellos, whatever it opens:
// the third is closed at once, and another address still comes in.
TEST_F(HostAccept, AnAddressHasTwoConnectionsWaitForTheirHellos)
{
    multiplayer_game = 0;
    for (int k = 0; k < WAITING_PER_ADDRESS; ++k) {
        connect_peer(7);
        for (int i = 0; i < 200 && MultiListNum < k + 1; ++i) poll_sockets();
    }
    EXPECT_EQ(MultiListNum, WAITING_PER_ADDRESS);
    bool ended = false;
    EXPECT_TRUE(read_peer(connect_peer(7), 1, &ended).empty());
    EXPECT_TRUE(ended) << "a third waiting connection of one address was taken";
    EXPECT_EQ(MultiListNum, WAITING_PER_ADDRESS);
    EXPECT_FALSE(read_peer(connect_peer(8), HELLO_SECRET_SIZE).empty()) << "another address was refused";
    EXPECT_EQ(MultiListNum, WAITING_PER_ADDRESS + 1);
}

// A connection accepted in the lobby asks the lockstep to look at its wait again; in a running
// game it does not: connecting again and again would hold off the slow-player screen.
TEST_F(HostAccept, OnlyALobbyConnectionRestartsTheLockstepsWait)
{
    multiplayer_game = 0;
    const struct {
        uint8_t running;
        int32_t recheck;
    } cases[] = {{0, 1}, {1, 0}};
    int from = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.running ? "running game" : "lobby");
        game_running = c.running;
        lockstep_recheck = 0;
        const int listed = MultiListNum;
        connect_peer(from++);
        for (int i = 0; i < 2000 && MultiListNum == listed; ++i) poll_sockets();
        ASSERT_EQ(MultiListNum, listed + 1) << "the connection was not accepted";
        EXPECT_EQ(lockstep_recheck, c.recheck);
    }
    game_running = 0;
    lockstep_recheck = 0;
}

} // namespace

namespace {

// The waiting serves the sockets: data that arrives during a pause is received in it.
TEST(WaitForFlag, APauseServesTheSocketsAndASetFlagReturnsAtOnce)
{
    struct Seen : SocketListener {
        std::vector<uint8_t> got;
        void on_data_received(int length, const uint8_t* bytes) override { got.insert(got.end(), bytes, bytes + length); }
        void on_connection_closed() override {}
        void on_clear() override {}
    };
    NetSocket listener;
    ASSERT_TRUE(listener.create_socket(false));
    ASSERT_TRUE(listener.bind_socket(0));
    ASSERT_TRUE(listener.listen_socket());
    NetSocket client;
    ASSERT_TRUE(client.connect_socket("127.0.0.1", listener.local_port(), 2000));
    Seen seen;
    client.listener = &seen;
    static std::unique_ptr<NetSocket> accepted;
    AcceptHandler before = accept_connection_hook;
    accept_connection_hook = [](std::unique_ptr<NetSocket> s) { accepted = std::move(s); };
    for (int k = 0; k < 2000 && !accepted; ++k) WaitForFlag(1, 2);
    accept_connection_hook = before;
    ASSERT_TRUE(accepted);
    const uint8_t hello[3] = {1, 2, 3};
    accepted->SendData(3, hello);
    for (int k = 0; k < 100 && seen.got.size() < 3; ++k) EXPECT_EQ(WaitForFlag(20, 2), 0);
    EXPECT_EQ(seen.got, std::vector<uint8_t>(hello, hello + 3));
    reconnect_done = 1;
    EXPECT_EQ(WaitForFlag(60000, 1), 1);
    reconnect_done = 0;
    client.listener = nullptr;
    accepted.reset();
}

} // namespace
