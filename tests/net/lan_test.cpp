// LAN discovery over loopback: a searcher lists the host that answers "where" ("hereiam"
// before the game runs, "started" after), "nobroadcast" keeps the searcher quiet but it still
// hears a host announce itself, "info" gets the 16-byte player counts, a taken port is no
// reason to stop; and the datagram checks by mode and length.
#include "gamestate/lockstep.h"
#include "gamestate/newgame.h"
#include "net/lan.h"
#include "shell/routines.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Datagrams : SocketListener {
    std::vector<std::string> got;
    void on_data_received(int length, const uint8_t* bytes) override
    {
        got.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    }
    void on_connection_closed() override {}
    void on_clear() override {}
};

struct GameInfo {
    std::string address;
    int humans = -1, computers = -1, calls = 0;
};
GameInfo game_info;
void take_game_info(const char* address, int humans, int computers)
{
    game_info = {address, humans, computers, game_info.calls + 1};
}

class LanDiscovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(socket_count, 0);
        saved_config = config_strings;
        config_strings = ConfigStringList{};
        game_running = 0;
        game_info = {};
        lan_game_info_hook = take_game_info;
    }
    void TearDown() override
    {
        close_info_socket(0);
        lan_endpoints = LanEndpoints{};
        lan_game_info_hook = nullptr;
        config_strings = saved_config;
        game_running = 0;
    }

    // A plain UDP socket on a free loopback port that keeps what it receives.
    std::unique_ptr<UdpSocket> spy(Datagrams& into)
    {
        auto s = std::make_unique<UdpSocket>();
        EXPECT_TRUE(s->create_socket(true));
        EXPECT_TRUE(s->bind_socket(0));
        s->listener = &into;
        return s;
    }
    static LanEndpoints aimed_at(int port) { return LanEndpoints{0, "127.0.0.1", port}; }
    static void set_nobroadcast(const char* value)
    {
        config_strings.names[0] = "NoBroadcast"; // names are compared without regard to case
        config_strings.values[0] = value;
        config_strings.count = 1;
    }
    static void poll_until(const std::function<bool()>& done)
    {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            poll_sockets();
            if (!done()) ::usleep(200);
        }
    }

    ConfigStringList saved_config;
    Datagrams sink_got;
};

TEST_F(LanDiscovery, SearcherListsTheHostThatAnswersWhere)
{
    struct Case {
        const char* why;
        uint8_t running;
        uint8_t started;
    };
    const Case cases[] = {
        {"a game still in its lobby answers hereiam", 0, 0},
        {"a running game answers started", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto sink = spy(sink_got); // where the host's own announcement goes
        InfoSocket host(0);
        host.open(aimed_at(sink->local_port()));
        game_running = c.running;
        lan_endpoints = aimed_at(host.socket->local_port());
        open_info_socket(1);
        ASSERT_NE(info_socket, nullptr);
        poll_until([] { return info_socket->count > 0; });
        ASSERT_EQ(info_socket->count, 1);
        EXPECT_EQ(info_socket->found[0].address, "127.0.0.1");
        EXPECT_EQ(info_socket->found[0].started, c.started);
        close_info_socket(0);
        EXPECT_EQ(info_socket, nullptr);
    }
}

TEST_F(LanDiscovery, NobroadcastSendsNothingButStillCollects)
{
    struct Case {
        const char* setting;
        std::string first_at_spy; // the searcher's first datagram to the broadcast address
    };
    const Case cases[] = {{"0", std::string("where", 6)}, {"1", "marker"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Datagrams spy_got;
        auto watcher = spy(spy_got);
        set_nobroadcast(c.setting);
        lan_endpoints = aimed_at(watcher->local_port());
        open_info_socket(1);
        ASSERT_NE(info_socket, nullptr);
        // Datagrams between two loopback sockets keep their order: the marker comes after
        // anything the opening sent.
        ASSERT_TRUE(info_socket->socket->SendTo("marker", 6, "127.0.0.1", watcher->local_port()));
        poll_until([&] { return !spy_got.got.empty() && spy_got.got.back() == "marker"; });
        ASSERT_FALSE(spy_got.got.empty());
        EXPECT_EQ(spy_got.got.front(), c.first_at_spy);

        InfoSocket host(0); // announces itself to the searcher
        host.open(aimed_at(info_socket->socket->local_port()));
        poll_until([] { return info_socket->count > 0; });
        ASSERT_EQ(info_socket->count, 1);
        EXPECT_EQ(info_socket->found[0].address, "127.0.0.1");
        EXPECT_EQ(info_socket->found[0].started, 0);
        close_info_socket(0);
    }
}

TEST_F(LanDiscovery, InfoIsAnsweredWithTheSixteenBytePlayerCounts)
{
    ProgramPlayers = 4;
    const uint8_t kinds[] = {0, 1, 2, 1, 1, 1}; // empire 5 is beyond the players: not counted
    std::memcpy(PlayerKi, kinds, sizeof kinds);
    HanyGepiJatekos = 1;
    auto sink = spy(sink_got);
    InfoSocket host(0);
    host.open(aimed_at(sink->local_port()));

    Datagrams asker_got;
    auto asker = spy(asker_got);
    ASSERT_TRUE(asker->SendTo("info", 5, "127.0.0.1", host.socket->local_port()));
    poll_until([&] { return !asker_got.got.empty(); });
    ASSERT_EQ(asker_got.got.size(), 1u);
    const uint8_t expected[16] = {'i', 'n', 'f', 'o', 'r', 'p', 'l', 0, 1, 0, 0, 0, 3, 0, 0, 0};
    EXPECT_EQ(asker_got.got[0], std::string(reinterpret_cast<const char*>(expected), 16));

    // The asking side of the IRC lobby reads the same record.
    InfoSocket irc(2);
    irc.open(aimed_at(sink->local_port()));
    ASSERT_TRUE(irc.socket->SendTo("info", 5, "127.0.0.1", host.socket->local_port()));
    poll_until([] { return game_info.calls > 0; });
    EXPECT_EQ(game_info.calls, 1);
    EXPECT_EQ(game_info.address, "127.0.0.1");
    EXPECT_EQ(game_info.humans, 3);
    EXPECT_EQ(game_info.computers, 1);
}

TEST_F(LanDiscovery, ATakenPortCostsTheListeningNotTheProgram)
{
    UdpSocket holder; // holds the port without sharing it
    ASSERT_TRUE(holder.create_socket(true));
    ASSERT_TRUE(holder.bind_socket(0));
    Datagrams spy_got;
    auto watcher = spy(spy_got);
    lan_endpoints = LanEndpoints{holder.local_port(), "127.0.0.1", watcher->local_port()};
    open_info_socket(1);
    ASSERT_NE(info_socket, nullptr);
    EXPECT_EQ(info_socket->mode, 1);
    poll_until([&] { return !spy_got.got.empty(); });
    ASSERT_EQ(spy_got.got.size(), 1u) << "the search still goes out";
    EXPECT_EQ(spy_got.got[0], std::string("where", 6));
    // An answer sent to it directly is still heard (another program on this machine holds the port).
    ASSERT_NE(info_socket->socket->local_port(), 0);
    ASSERT_TRUE(watcher->SendTo("hereiam", 8, "127.0.0.1", info_socket->socket->local_port()));
    poll_until([] { return info_socket->count > 0; });
    EXPECT_EQ(info_socket->count, 1);
}

TEST_F(LanDiscovery, DatagramsAreCheckedByModeAndLength)
{
    struct Step {
        const char* why;
        int mode;
        std::string datagram;
        const char* sender;
        int count;      // hosts listed afterwards
        int info_calls; // game information lines afterwards
    };
    const std::string record("inforpl\0\2\0\0\0\5\0\0\0", 16);
    const Step steps[] = {
        {"a host in its lobby is listed", 1, std::string("hereiam", 8), "10.0.0.1", 1, 0},
        {"the same host answering again is listed once", 1, std::string("hereiam", 8), "10.0.0.1", 1, 0},
        {"prefix only: no zero needed", 1, "started", "10.0.0.2", 2, 0},
        {"too short to be hereiam", 1, "hereia", "10.0.0.3", 2, 0},
        {"another searcher's where", 1, std::string("where", 6), "10.0.0.4", 2, 0},
        {"empty", 1, "", "10.0.0.5", 2, 0},
        {"no sender address", 1, std::string("hereiam", 8), "", 2, 0},
        {"a searcher ignores inforpl", 1, record, "10.0.0.6", 2, 0},
        {"the player counts", 2, record, "10.0.0.7", 2, 1},
        {"15 bytes of inforpl", 2, record.substr(0, 15), "10.0.0.7", 2, 1},
        {"the asker ignores hereiam", 2, std::string("hereiam", 8), "10.0.0.8", 2, 1},
    };
    InfoSocket s(1);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        s.mode = step.mode;
        s.handle_datagram_from(static_cast<int>(step.datagram.size()),
                               reinterpret_cast<const uint8_t*>(step.datagram.data()), step.sender);
        EXPECT_EQ(s.count, step.count);
        EXPECT_EQ(game_info.calls, step.info_calls);
    }
    EXPECT_EQ(s.found[1].address, "10.0.0.2");
    EXPECT_EQ(s.found[1].started, 1);
    EXPECT_EQ(game_info.address, "10.0.0.7");
    EXPECT_EQ(game_info.computers, 2);
    EXPECT_EQ(game_info.humans, 5);

    s.handle_datagram_from(static_cast<int>(record.size()), reinterpret_cast<const uint8_t*>(record.data()), "");
    EXPECT_EQ(game_info.address, "<unknown>");

    s.mode = 1;
    for (int k = 0; k < 2 * LAN_HOST_LIMIT; ++k)
        s.handle_datagram_from(8, reinterpret_cast<const uint8_t*>("started"), "10.0.1." + std::to_string(k));
    EXPECT_EQ(s.count, LAN_HOST_LIMIT);
}

} // namespace
