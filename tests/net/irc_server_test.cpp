// Two IRC lobby clients of the game (each its own process, tools/ircdriver) and a raw client
// against a real IRC server on 127.0.0.1.
#include "irc_server.h"
#include "netns_game.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using irctest::LineProcess;
using irctest::RawClient;

const std::string driver_path = std::string(OT2_TOOLS_DIR) + "/ircdriver";
// Every program here is on this machine: the games they host are at a loopback address.
const std::vector<std::pair<std::string, std::string>> loopback_games = {{"OT2_LOOPBACK_GAMES", "1"}};

// Asks for the state until it holds `text` (or the wait runs out); returns the last state.
std::string state_with(LineProcess& p, const std::string& text, bool present = true)
{
    std::string state;
    irctest::wait_until([&] {
        state = p.ask("state", "state ");
        return (state.find(text) != std::string::npos) == present;
    });
    return state;
}

bool chat_has(LineProcess& p, const std::string& text)
{
    return irctest::wait_until([&] {
        p.write_line("chat");
        std::string line;
        bool found = false;
        while (p.read_line(line) && line != "end")
            if (line == "chat " + text) found = true;
        return found;
    });
}

class IrcServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (irctest::find_ngircd().empty() && !irctest::ngircd_unavailable_note().empty())
            GTEST_SKIP() << "no IRC server on this machine: " << irctest::ngircd_unavailable_note();
        const std::string why = server.start();
        ASSERT_EQ(why, "");
    }
    irctest::NgircdServer server;
};

TEST_F(IrcServer, TwoGameClientsChatAndListAHostedGame)
{
    LineProcess a(driver_path, loopback_games), b(driver_path, loopback_games);
    ASSERT_EQ(a.ask("connect " + server.address() + " Player", "connect"), "connect 1");
    EXPECT_NE(state_with(a, "registered=1 channel=#zr2 ").find("nick=Player "), std::string::npos);
    ASSERT_EQ(b.ask("connect " + server.address() + " Player", "connect"), "connect 1");
    EXPECT_NE(state_with(b, "registered=1 channel=#zr2 ").find("nick=Player1 "), std::string::npos)
        << "the second Player gets 433 and becomes Player1";

    RawClient raw(server.port());
    ASSERT_TRUE(raw.join_chat());
    // Both clients list the others in the chat channel.
    state_with(a, "watcher");

    a.ask("say hello from A", "ok");
    EXPECT_TRUE(chat_has(b, "<Player> hello from A"));
    EXPECT_TRUE(raw.wait_for("PRIVMSG #zr2 :hello from A"));

    // B hosts: A sees the game by the announcement, and a client that comes later by WHO.
    b.ask("host", "ok");
    EXPECT_NE(state_with(a, "games=127.0.0.1/Player1").find("games=127.0.0.1/Player1 "), std::string::npos);
    {
        LineProcess c(driver_path, loopback_games);
        ASSERT_EQ(c.ask("connect " + server.address() + " Late", "connect"), "connect 1");
        EXPECT_NE(state_with(c, "games=127.0.0.1/Player1").find("games=127.0.0.1/Player1 "), std::string::npos);
        c.write_line("quit");
    }
    b.ask("unhost", "ok");
    EXPECT_NE(state_with(a, "games= ").find("games= "), std::string::npos) << "Stopgame removes it";
    b.ask("host", "ok");
    state_with(a, "games=127.0.0.1/Player1");
    b.write_line("quit");
    EXPECT_NE(state_with(a, "games= ").find("games= "), std::string::npos) << "the host's QUIT removes it";

    // CTCP answers, and a flood answered at most 4 times in 10 s.
    raw.write_line("PRIVMSG Player :\x01VERSION\x01");
    EXPECT_TRUE(raw.wait_for("NOTICE watcher :\x01VERSION qIRC v1.01\x01"));
    raw.write_line("PRIVMSG Player :\x01PING 12345\x01");
    EXPECT_TRUE(raw.wait_for("NOTICE watcher :\x01PING Have a nice day!\x01"));
    for (int i = 0; i < 20; ++i) raw.write_line("PRIVMSG Player :\x01PING " + std::to_string(i) + "\x01");
    raw.write_line("PRIVMSG Player :marker");
    // Once A shows the marker it has handled every request before it and sent its answers.
    EXPECT_TRUE(chat_has(a, "*watcher* marker"));
    // A's own message after its answers comes through the server behind them.
    a.ask("say /msg watcher flood-done", "ok");
    int answers = 0;
    std::string line;
    while (raw.read_line(line) && line.find("flood-done") == std::string::npos)
        if (line.find("Have a nice day") != std::string::npos || line.find("qIRC") != std::string::npos) ++answers;
    EXPECT_LE(answers, 4);
    a.write_line("quit");
    // ngircd passes a client's reason on in quotes.
    EXPECT_TRUE(raw.wait_for(":Player!~zr2user@127.0.0.1 QUIT :\"leaving\""));
}

// The chat window's lines, as one text a line.
std::vector<std::string> chat_lines(LineProcess& p)
{
    std::vector<std::string> lines;
    p.write_line("chat");
    std::string line;
    while (p.read_line(line) && line != "end")
        if (line.rfind("chat ", 0) == 0) lines.push_back(line.substr(5));
    return lines;
}

// The host of the one listed game in a state line ("games=HOST/NICK "); empty when none.
std::string listed_host(const std::string& state)
{
    const size_t at = state.find("games=");
    if (at == std::string::npos) return "";
    const size_t slash = state.find('/', at);
    return slash == std::string::npos ? "" : state.substr(at + 6, slash - at - 6);
}

// Servers that show their clients by host name, or by a cloak: the game is listed by what the
// server shows, looked up at the join. The name of this machine is joined where the tests
// list loopback games and refused with the lobby's line elsewhere; a cloak, which names no
// machine, is refused with its line.
TEST(IrcNamedHosts, AGameListedByItsHostNameOrCloakIsLookedUpAtTheJoin)
{
    if (irctest::find_ngircd().empty() && !irctest::ngircd_unavailable_note().empty())
        GTEST_SKIP() << "no IRC server on this machine: " << irctest::ngircd_unavailable_note();
    struct Case {
        const char* why;
        std::string cloak;
        std::string host_start; // the listed host begins so
        std::string joined;     // where the test setting joins it; "refused"
        std::string refusal;    // the lobby's line of a player without the test setting
    } cases[] = {
        {"a host name", "", "localhost", "127.0.0.1",
         "Cannot join localhost: its address 127.0.0.1 cannot be reached from another machine."},
        {"a cloak", "games-%x.cloak.invalid", "games-", "refused", ": no address is known for that name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        irctest::NgircdServer server;
        ASSERT_EQ(server.start(true, c.cloak), "");
        LineProcess host(driver_path, loopback_games), joiner(driver_path, loopback_games), other(driver_path);
        ASSERT_EQ(host.ask("connect " + server.address() + " Host", "connect"), "connect 1");
        state_with(host, "registered=1 channel=#zr2 ");
        host.ask("host", "ok");
        for (LineProcess* p : {&joiner, &other}) {
            ASSERT_EQ(p->ask("connect " + server.address() + " Joiner", "connect"), "connect 1");
            const std::string state = state_with(*p, "/Host");
            const std::string listed = listed_host(state);
            EXPECT_EQ(listed.rfind(c.host_start, 0), 0u) << state;
            EXPECT_NE(listed, "<unknown>") << state;
            const bool test_setting = p == &joiner;
            const std::string answer = p->ask("join " + listed, "join");
            EXPECT_EQ(answer, "join " + (test_setting ? c.joined : std::string("refused"))) << listed;
            if (answer != "join refused") continue;
            std::string shown;
            for (const std::string& line : chat_lines(*p))
                if (line.rfind("Cannot join", 0) == 0 || (!shown.empty() && line.rfind("  ", 0) == 0))
                    shown += (shown.empty() ? "" : " ") + line.substr(line.find_first_not_of(' '));
            if (c.cloak.empty())
                EXPECT_EQ(shown, c.refusal);
            else
                EXPECT_EQ(shown, "Cannot join " + listed + c.refusal);
            p->write_line("quit");
        }
        joiner.write_line("quit");
        host.write_line("quit");
    }
}

// A hostile IRC server (hostile_client.py irc-server) answers the game client's WHO of the
// hosting channel and announces games at addresses no other machine can reach (link-local and
// the shared address space among them), in a line with a NUL, and at two usable ones: the
// client lists the usable two by their addresses, the others under "<unknown>", and nothing of
// the line with the NUL.
TEST(IrcHostileServer, OnlyAddressesAnotherMachineCanReachAreListed)
{
    const std::string python = find_program("python3");
    if (python.empty()) GTEST_SKIP() << "no python3 for the hostile server";
    const int port = irctest::free_port();
    ASSERT_NE(port, 0);
    ot2test::ProcessResult server;
    std::thread serve([&] {
        server = ot2test::run_process({python, std::string(OT2_SOURCE_DIR) + "/tests/net/hostile_client.py",
                                       "irc-server", "127.0.0.1", "60", std::to_string(port)},
                                      "/");
    });
    ASSERT_TRUE(irctest::wait_until([&] { return ot2test::tcp_listening(port); }));
    std::string state;
    {
        LineProcess driver(driver_path);
        ASSERT_EQ(driver.ask("connect 127.0.0.1:" + std::to_string(port) + " Player", "connect"), "connect 1");
        state = state_with(driver, "10.1.2.4/ok2");
        driver.write_line("quit");
    }
    serve.join();
    ASSERT_EQ(server.exit_code, 0) << server.output;
    for (const char* usable : {"10.1.2.3/good", "10.1.2.4/ok2"})
        EXPECT_NE(state.find(usable), std::string::npos) << usable << ": " << state;
    for (const char* unusable : {"<unknown>/mc1", "<unknown>/mc2", "<unknown>/bcast", "<unknown>/zero",
                                 "<unknown>/loop", "<unknown>/lnk", "<unknown>/cgn", "<unknown>/mc3"})
        EXPECT_NE(state.find(unusable), std::string::npos) << unusable << ": " << state;
    for (const char* never : {"224.", "239.", "192.168.1.255", "0.0.0.1", "127.0.0.1", "169.254.", "100.64.",
                              "1.2.3.4", "nul", "/,"})
        EXPECT_EQ(state.find(never), std::string::npos) << never << ": " << state;
}

} // namespace
