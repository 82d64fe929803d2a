// LAN discovery over loopback: a searcher lists the host that answers "where" ("hereiam"
// before the game runs, "started" after), "nobroadcast" keeps the searcher quiet but it still
// hears a host announce itself, "info" gets the 16-byte player counts, a taken port is no
// reason to stop; the datagram checks by mode and length; and answers that come late.
#include "gamestate/lockstep.h"
#include "gamestate/newgame.h"
#include "menu/menu_state.h"
#include "net/irccon.h"
#include "net/lan.h"
#include "base/file.h"
#include "base/routines.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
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

// A datagram's sender can be forged: a flood of questions gets a few answers, so the host
// cannot be made to flood a third machine.
TEST_F(LanDiscovery, AFloodOfQuestionsGetsAFewAnswers)
{
    auto sink = spy(sink_got);
    InfoSocket host(0);
    host.open(aimed_at(sink->local_port()));
    Datagrams asker_got;
    auto asker = spy(asker_got);
    ASSERT_TRUE(asker->SendTo("info", 5, "127.0.0.1", host.socket->local_port()));
    poll_until([&] { return !asker_got.got.empty(); });
    ASSERT_EQ(asker_got.got.size(), 1u);
    for (int k = 0; k < 50; ++k) {
        host.handle_datagram(5, reinterpret_cast<const uint8_t*>("info"));
        host.handle_datagram(6, reinterpret_cast<const uint8_t*>("where"));
    }
    for (int k = 0; k < 100; ++k) poll_sockets();
    EXPECT_GE(asker_got.got.size(), 2u);
    EXPECT_LE(asker_got.got.size(), static_cast<size_t>(LAN_ANSWER_BURST + 2)) << "100 questions, as many answers";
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

// Answers that come late: after the list or the chat line was drawn, after a second question,
// after the asking machine changed its mode or closed the socket. Each answer that arrives while
// the socket asks makes one line or one entry, and nothing else does.
TEST_F(LanDiscovery, LateAnswersMakeOneLineOrEntryEachAndNoMore)
{
    clear_text_table();
    TextTable[16][1][40] = "%s %d %d";
    lan_game_info_hook = irc_show_lan_game_info; // the IRC lobby's chat window, as in the program
    irc_chat.count = 0;
    // A port of its own for the asking machine, the same after a close, like port 5202.
    int asking_port = 0;
    {
        UdpSocket probe;
        ASSERT_TRUE(probe.create_socket(true));
        ASSERT_TRUE(probe.bind_socket(0));
        asking_port = probe.local_port();
    }
    Datagrams host_got;
    auto host = spy(host_got); // the game's host, which answers when this test says
    lan_endpoints = LanEndpoints{asking_port, "127.0.0.1", host->local_port()};

    enum Act { OPEN_ASKING, ASK, ANSWER_INFO, OPEN_HOSTING, CLOSE, OPEN_SEARCH, ANSWER_HEREIAM, ANSWER_STARTED };
    struct Step {
        const char* why;
        Act act;
        int chat_lines; // lines in the chat window afterwards
        int listed;     // games in the join dialog's list afterwards
    };
    const Step steps[] = {
        {"the IRC lobby opens the socket", OPEN_ASKING, 0, 0},
        {"the first question", ASK, 0, 0},
        {"a second question before any answer", ASK, 0, 0},
        {"the first answer, late: one line", ANSWER_INFO, 1, 0},
        {"the second answer: its own line", ANSWER_INFO, 2, 0},
        {"the machine joins a game: still asking, a late answer is one more line", ANSWER_INFO, 3, 0},
        {"the machine hosts now", OPEN_HOSTING, 3, 0},
        {"a late answer to a host is nothing", ANSWER_INFO, 3, 0},
        {"back to the menu", CLOSE, 3, 0},
        {"a late answer to a closed socket is nothing", ANSWER_INFO, 3, 0},
        {"the join dialog searches", OPEN_SEARCH, 3, 0},
        {"the host answers", ANSWER_HEREIAM, 3, 1},
        {"a late info answer is no game", ANSWER_INFO, 3, 1},
        {"the dialog is left", CLOSE, 3, 0},
        {"and opened again: a second search", OPEN_SEARCH, 3, 0},
        {"the answer to the first search, late", ANSWER_HEREIAM, 3, 1},
        {"the answer to the second search: listed once", ANSWER_HEREIAM, 3, 1},
        {"its game started meanwhile: still listed once", ANSWER_STARTED, 3, 1},
    };
    const std::string record("inforpl\0\1\0\0\0\2\0\0\0", 16);
    auto listed = [] {
        int n = 0;
        while (found_game(n)) ++n;
        return n;
    };
    long markers = 0;
    auto answer = [&](const std::string& bytes) {
        // The answer goes where the questions came from, whatever listens there now.
        ASSERT_TRUE(host->SendTo(bytes.data(), static_cast<int>(bytes.size()), "127.0.0.1", asking_port));
        // The host's marker to itself follows the answer on loopback: once the marker is back,
        // the answer was taken or dropped.
        ASSERT_TRUE(host->SendTo("m", 1, "127.0.0.1", host->local_port()));
        ++markers;
        poll_until([&] { return std::count(host_got.got.begin(), host_got.got.end(), std::string("m")) == markers; });
    };
    size_t questions = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        switch (step.act) {
        case OPEN_ASKING: open_info_socket(2); break;
        case OPEN_HOSTING: open_info_socket(0); break;
        case OPEN_SEARCH: open_info_socket(1); break;
        case CLOSE: close_info_socket(0); break;
        case ASK: {
            ASSERT_NE(info_socket, nullptr);
            ASSERT_TRUE(info_socket->socket->SendTo("info", 5, "127.0.0.1", host->local_port()));
            ++questions;
            poll_until([&] {
                return std::count(host_got.got.begin(), host_got.got.end(), std::string("info", 5)) ==
                       static_cast<long>(questions);
            });
            break;
        }
        case ANSWER_INFO: answer(record); break;
        case ANSWER_HEREIAM: answer(std::string("hereiam", 8)); break;
        case ANSWER_STARTED: answer(std::string("started", 8)); break;
        }
        if (info_socket) {
            ASSERT_EQ(info_socket->socket->local_port(), asking_port) << "the port was taken";
        }
        EXPECT_EQ(irc_chat.count, step.chat_lines);
        EXPECT_EQ(listed(), step.listed);
    }
    for (int i = 0; i < irc_chat.count; ++i) EXPECT_STREQ(irc_chat.lines[i].text, "127.0.0.1 2 1") << i;
    ASSERT_NE(found_game(0), nullptr);
    EXPECT_EQ(found_game(0)->address, "127.0.0.1");
    EXPECT_EQ(found_game(0)->started, 0);
    irc_chat.count = 0;
    clear_text_table();
}

} // namespace
