// Two IRC lobby clients of the game (each its own process, tools/ircdriver) and a raw client
// against a real IRC server on 127.0.0.1.
#include "irc_server.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using irctest::LineProcess;
using irctest::RawClient;

const std::string driver_path = std::string(OT2_TOOLS_DIR) + "/ircdriver";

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
    LineProcess a(driver_path), b(driver_path);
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
        LineProcess c(driver_path);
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

} // namespace
