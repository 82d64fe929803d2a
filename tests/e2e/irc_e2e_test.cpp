// The real program against a real IRC server on 127.0.0.1: the menu's IRC dialog opens the IRC
// lobby, a typed line reaches the channel, and the back button returns to the menu with the
// connection ended.
#include "../net/irc_server.h"
#include "menu_points.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

using ot2test::read_file;
using ot2test::write_file;

namespace {

struct IrcRun {
    ot2test::TempDir dir{false};
    std::string game = dir.path() + "/game";
    IrcRun()
    {
        ot2test::copy_tree(OT2_SAMPLE_DIR, game);
        write_file(game + "/init/config", "startscreen=2\ndebugmode=1\nnolog=0\nsinglelog=1\n");
        std::filesystem::create_directories(dir.path() + "/run");
    }
    ot2test::ProcessResult run(const std::string& events, const char* raster_threads = "1") const
    {
        write_file(dir.file("events.txt"), events);
        std::map<std::string, std::string> env = {{"OT2_CLOCK_STEP_MS", "40"},
                                                  {"OT2_EVENTS", dir.file("events.txt")},
                                                  {"OT2_REGISTRY", dir.file("registry.txt")},
                                                  {"OT2_RUNTIME_DIR", dir.file("run")},
                                                  // the games of these programs are at 127.0.0.1
                                                  {"OT2_LOOPBACK_GAMES", "1"},
                                                  {"SDL_VIDEODRIVER", "dummy"},
                                                  {"SDL_AUDIODRIVER", "dummy"},
                                                  {"OT2_RASTER_THREADS", raster_threads}};
        return ot2test::run_process({OT2_BINARY}, game, env);
    }
};

// Multiplayer (item 3 of the top ring), IRC (item 0 of its ring), the server typed into the
// dialog, Enter; then a line typed in the lobby, the screenshot, and the back button.
std::string lobby_script(int port)
{
    return "10000 move " + item_point(3, 6, menu_clock(10000)) + "\n10040 down left\n10080 up left\n" + "12600 move " +
           item_point(0, 4, menu_clock(12600)) + "\n12640 down left\n12680 up left\n" +
           "14000 text 127.0.0.1:" + std::to_string(port) + "\n14200 key Return\n" +
           "20000 text hello there, lobby\n21000 key Return\n" +
           "26000 keydown Left Shift\n26040 key F12\n26080 keyup Left Shift\n" +
           "27000 move 520 335\n27040 down left\n27080 up left\n" + "31000 close\n";
}

class IrcEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (irctest::find_ngircd().empty() && !irctest::ngircd_unavailable_note().empty())
            GTEST_SKIP() << "no IRC server on this machine: " << irctest::ngircd_unavailable_note();
        ASSERT_EQ(server.start(), "");
    }
    irctest::NgircdServer server;
};

// The lobby's info socket takes UDP 5202: only the CTest entry that has the port to itself runs
// this, or a game of net_irc_join would find the port taken.
TEST_F(IrcEndToEnd, TheMenuOpensTheLobbyALineReachesTheChannelAndBackEndsTheConnection)
{
    if (!std::getenv("OT2_NET_PORTS")) GTEST_SKIP() << "needs port 5202 to itself (CTest net_irc_lobby)";
    irctest::RawClient raw(server.port());
    ASSERT_TRUE(raw.join_chat());

    auto lobby_picture = [&](const char* threads) {
        IrcRun run;
        auto r = run.run(lobby_script(server.port()), threads);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        const std::string syslog = read_file(run.game + "/syslog.!");
        EXPECT_NE(syslog.find("Irc connection estabilished"), std::string::npos) << syslog;
        EXPECT_TRUE(raw.wait_for("PRIVMSG #zr2 :hello there, lobby", nullptr, 10000))
            << read_file(run.game + "/irclog.!") << lobby_script(server.port());
        // ngircd passes a client's reason on in quotes.
        EXPECT_TRUE(raw.wait_for("QUIT :\"leaving\"", nullptr, 10000));
        EXPECT_NE(read_file(run.game + "/irclog.!").find("SendCommand: QUIT :leaving"), std::string::npos);
        return read_file(run.game + "/grab000.bmp");
    };
    const std::string first = lobby_picture("1");
    // Where to keep the lobby's picture for a look (a developer's setting, unset in CI).
    if (const char* keep = std::getenv("OT2_KEEP_GRAB")) write_file(keep, first);
    ASSERT_FALSE(first.empty()) << "no screenshot";
    EXPECT_TRUE(lobby_picture("1") == first) << "two runs differ";
    EXPECT_TRUE(lobby_picture("8") == first) << "1 and 8 raster threads differ";
}

// The dialog's Connect button instead of Enter: the same lobby, where a typed line reaches the
// channel. The press comes while the dialog is drawn; the lobby must open all the same.
TEST_F(IrcEndToEnd, TheMenuOpensTheLobbyByTheConnectButtonToo)
{
    if (!std::getenv("OT2_NET_PORTS")) GTEST_SKIP() << "needs port 5202 to itself (CTest net_irc_lobby)";
    irctest::RawClient raw(server.port());
    ASSERT_TRUE(raw.join_chat());
    IrcRun run;
    const std::string script = click_at(10000, item_point(3, 6, menu_clock(10000))) +
                               click_at(12600, item_point(0, 4, menu_clock(12600))) + "14000 text 127.0.0.1:" +
                               std::to_string(server.port()) + "\n" + click_at(14200, "191 248") +
                               "20000 text button lobby\n21000 key Return\n" + shift_f12(26000) + "31000 close\n";
    auto r = run.run(script);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(read_file(run.game + "/syslog.!").find("Irc connection estabilished"), std::string::npos);
    EXPECT_TRUE(raw.wait_for("PRIVMSG #zr2 :button lobby", nullptr, 10000)) << read_file(run.game + "/irclog.!");
    if (const char* keep = std::getenv("OT2_KEEP_GRAB")) write_file(keep, read_file(run.game + "/grab000.bmp"));
}

// The menu's IRC dialog with the server typed in: the IRC lobby.
std::string into_lobby(int port)
{
    return click_at(10000, item_point(3, 6, menu_clock(10000))) + click_at(12600, item_point(0, 4, menu_clock(12600))) +
           "14000 text 127.0.0.1:" + std::to_string(port) + "\n14200 key Return\n";
}


// The first program hosts from the lobby ("Host") once it is in the channel: its set-up screen,
// announced to the others. Its picture comes when the second has joined; it quits after it.
std::string lobby_host_script(int port, const std::string& gates)
{
    return into_lobby(port) + wait_line(14300, gates + "/host_in_channel") + click_at(15300, "141 336") +
           wait_line(16000, gates + "/joined") + shift_f12(19000) + wait_line(20000, gates + "/joiner_gone") +
           "21000 close\n";
}

// The second, once the game is listed, picks it, asks for its numbers ("Info": the answer is a
// chat line, in the first picture, taken once it came) and joins it ("Join"): its set-up screen,
// the second picture.
std::string lobby_joiner_script(int port, const std::string& gates)
{
    return into_lobby(port) + wait_line(14300, gates + "/listed") + click_at(15300, "120 104") +
           click_at(16300, "521 291") + wait_line(17000, gates + "/answered") + shift_f12(18000) +
           click_at(20000, "141 291") + wait_line(21000, gates + "/joined") + shift_f12(24000) + "27000 close\n";
}

bool said(const IrcRun& run, const char* log, const char* what)
{
    return read_file(run.game + "/" + log).find(what) != std::string::npos;
}

// The gates of a game listed in the lobby: "host_in_channel", the server's word that the host
// is in the lobby's channel; "listed", the joiner's answer to who is in the games' channel.
void add_listing_gates(ot2test::ScriptGates& gates, const std::string& at, const IrcRun& host, const IrcRun& joiner)
{
    gates.add(at + "/host_in_channel", [&host] { return said(host, "irclog.!", " JOIN :#zr2\n"); });
    gates.add(at + "/listed", [&joiner] {
        std::istringstream in(read_file(joiner.game + "/irclog.!"));
        for (std::string line; std::getline(in, line);)
            if (line.find(" 352 ") != std::string::npos && line.find(" #zr2srvchan ") != std::string::npos) return true;
        return false;
    });
}

// "joined": the second program came into the host's set-up screen.
void add_joined_gate(ot2test::ScriptGates& gates, const std::string& at, const IrcRun& host, const IrcRun& joiner)
{
    gates.add(at + "/joined", [&host, &joiner] {
        return said(host, "multilog.!", "Client connecting: bir ") &&
               said(joiner, "multilog.!", "client-listening socket opened");
    });
}

// Ports 5200-5202: only the CTest entry that has them to itself runs this. The server shows
// its clients by host name: the game is listed as "localhost", looked up when the second joins.
TEST_F(IrcEndToEnd, AGameListedInTheLobbyIsJoinedIntoTheHostsSetUpScreen)
{
    if (!std::getenv("OT2_NET_PORTS")) GTEST_SKIP() << "needs ports 5200-5202 to itself (CTest net_irc_join)";
    irctest::NgircdServer named;
    ASSERT_EQ(named.start(true), "");
    IrcRun host, joiner;
    ot2test::TempDir gate_dir(false);
    const std::string gates_at = gate_dir.path();
    ot2test::ProcessResult host_result, joiner_result;
    std::atomic<bool> joiner_ended{false};
    // The host is in the lobby's channel; the second program listed its game; the info answer
    // came; the second joined the host's set-up screen; it quit.
    ot2test::ScriptGates gates;
    add_listing_gates(gates, gates_at, host, joiner);
    gates.add(gates_at + "/answered", [&] { return said(joiner, "multilog.!", "Datagram packet size: 16\n"); });
    add_joined_gate(gates, gates_at, host, joiner);
    gates.add(gates_at + "/joiner_gone", [&] { return joiner_ended.load(); });
    gates.start();
    std::thread host_thread([&] { host_result = host.run(lobby_host_script(named.port(), gates_at)); });
    // The second program comes once the first announced its game.
    ot2test::wait_until([&] { return said(host, "irclog.!", "ACTION Startgame"); });
    // The info question goes to port 5202 of this machine: the host must hold it. When another
    // program holds it (where the test has no network namespace of its own), the question goes
    // there and the host never sees it, which says nothing about the lobby.
    const std::string host_opening = read_file(host.game + "/multilog.!");
    EXPECT_NE(host_opening.find("Opening info-socket (type 2)"), std::string::npos) << host_opening;
    EXPECT_EQ(host_opening.find("Info-socket: bind to port 5202 failed"), std::string::npos)
        << "another program held UDP port 5202\n" << host_opening;
    joiner_result = joiner.run(lobby_joiner_script(named.port(), gates_at));
    joiner_ended = true;
    host_thread.join();
    EXPECT_EQ(gates.finish(), "") << "host (exit " << host_result.exit_code << "):\n"
                                  << host_result.output << "\njoiner (exit " << joiner_result.exit_code << "):\n"
                                  << joiner_result.output << "\nhost's IRC log:\n"
                                  << read_file(host.game + "/irclog.!") << "\njoiner's IRC log:\n"
                                  << read_file(joiner.game + "/irclog.!");
    EXPECT_EQ(host_result.exit_code, 0) << host_result.output;
    EXPECT_EQ(joiner_result.exit_code, 0) << joiner_result.output;
    const std::string host_net = read_file(host.game + "/multilog.!"),
                      joiner_net = read_file(joiner.game + "/multilog.!");
    EXPECT_NE(host_net.find("Socket: Server ready"), std::string::npos) << host_net;
    // The info question reached the host, whose answer reached the asking lobby.
    EXPECT_NE(host_net.find("Datagram packet size: 5\n"), std::string::npos) << host_net;
    EXPECT_NE(joiner_net.find("Datagram packet size: 16\n"), std::string::npos) << joiner_net;
    // The listed game's address took the second program to the host, which gave it a slot.
    EXPECT_NE(joiner_net.find("MultiConnectClient to 127.0.0.1"), std::string::npos) << joiner_net;
    const std::string joiner_irc = read_file(joiner.game + "/irclog.!");
    EXPECT_NE(joiner_irc.find("Game host localhost is at 127.0.0.1"), std::string::npos) << joiner_irc;
    EXPECT_NE(joiner_net.find("client-listening socket opened"), std::string::npos) << joiner_net;
    EXPECT_NE(host_net.find("Client connecting: bir "), std::string::npos) << host_net;
    EXPECT_EQ(host_net.find("Client connecting: bir 0 "), std::string::npos) << "no free slot";
    for (const IrcRun* run : {&host, &joiner})
        EXPECT_TRUE(std::filesystem::exists(run->game + "/grab000.bmp")) << run->game;
    // The pictures, for a look (a developer's setting, unset in CI).
    if (const char* keep = std::getenv("OT2_KEEP_GRABS")) {
        write_file(std::string(keep) + "/host_setup.bmp", read_file(host.game + "/grab000.bmp"));
        write_file(std::string(keep) + "/joiner_info.bmp", read_file(joiner.game + "/grab000.bmp"));
        write_file(std::string(keep) + "/joiner_setup.bmp", read_file(joiner.game + "/grab001.bmp"));
    }
}


// A server that shows its clients under a cloak, which names no machine: the game is listed by
// the cloak, and the second program's join ends in the lobby's line, without a connection. Its
// picture, for a look, shows the line in the chat window.
TEST_F(IrcEndToEnd, AGameListedUnderACloakGetsALobbyLineAtTheJoin)
{
    if (!std::getenv("OT2_NET_PORTS")) GTEST_SKIP() << "needs ports 5200-5202 to itself (CTest net_irc_join)";
    irctest::NgircdServer cloaked;
    ASSERT_EQ(cloaked.start(true, "games-%x.cloak.invalid"), "");
    IrcRun host, joiner;
    ot2test::TempDir gate_dir(false);
    const std::string gates_at = gate_dir.path();
    std::atomic<bool> joiner_ended{false};
    ot2test::ScriptGates gates;
    add_listing_gates(gates, gates_at, host, joiner);
    gates.add(gates_at + "/refused", [&] { return said(joiner, "irclog.!", "Cannot join games-"); });
    gates.add(gates_at + "/joiner_gone", [&] { return joiner_ended.load(); });
    gates.start();
    const int port = cloaked.port();
    ot2test::ProcessResult host_result, joiner_result;
    std::thread host_thread([&] {
        host_result = host.run(into_lobby(port) + wait_line(14300, gates_at + "/host_in_channel") +
                               click_at(15300, "141 336") + wait_line(16000, gates_at + "/joiner_gone") +
                               "16500 close\n");
    });
    ot2test::wait_until([&] { return said(host, "irclog.!", "ACTION Startgame"); });
    // The listed game picked, then Join.
    joiner_result = joiner.run(into_lobby(port) + wait_line(14300, gates_at + "/listed") + click_at(15300, "120 104") +
                               click_at(16300, "141 291") + wait_line(17000, gates_at + "/refused") +
                               shift_f12(18000) + "19000 close\n");
    joiner_ended = true;
    host_thread.join();
    EXPECT_EQ(gates.finish(), "") << "joiner's IRC log:\n" << read_file(joiner.game + "/irclog.!");
    EXPECT_EQ(host_result.exit_code, 0) << host_result.output;
    EXPECT_EQ(joiner_result.exit_code, 0) << joiner_result.output;
    const std::string joiner_irc = read_file(joiner.game + "/irclog.!");
    EXPECT_NE(joiner_irc.find(".cloak.invalid: no address is known for that name."), std::string::npos) << joiner_irc;
    const std::string joiner_net = read_file(joiner.game + "/multilog.!");
    EXPECT_EQ(joiner_net.find("MultiConnectClient"), std::string::npos) << "no connection: " << joiner_net;
    EXPECT_TRUE(std::filesystem::exists(joiner.game + "/grab000.bmp"));
    if (const char* keep = std::getenv("OT2_KEEP_GRABS"))
        write_file(std::string(keep) + "/joiner_cloak.bmp", read_file(joiner.game + "/grab000.bmp"));
}

// A game found in the IRC lobby whose host goes while the second program is in its set-up
// screen: the second goes back to the IRC lobby, rejoins the chat channel there, and a line
// typed then reaches the channel. Its picture, for a look, is the lobby it came back to.
TEST_F(IrcEndToEnd, AGameListedWhoseHostGoesSendsTheJoinerBackToTheIrcLobby)
{
    if (!std::getenv("OT2_NET_PORTS")) GTEST_SKIP() << "needs ports 5200-5202 to itself (CTest net_irc_join)";
    irctest::NgircdServer named;
    ASSERT_EQ(named.start(true), "");
    IrcRun host, joiner;
    ot2test::TempDir gate_dir(false);
    const std::string gates_at = gate_dir.path();
    std::atomic<bool> host_ended{false};
    // A joiner that never comes back holds its script at the gate: the deadline ends it sooner.
    ot2test::ScriptGates gates(300);
    add_listing_gates(gates, gates_at, host, joiner);
    add_joined_gate(gates, gates_at, host, joiner);
    gates.add(gates_at + "/host_gone", [&] { return host_ended.load(); });
    // The chat channel joined again: once at the welcome, once on the way back.
    gates.add(gates_at + "/back_in_channel", [&] {
        const std::string log = read_file(joiner.game + "/irclog.!");
        const size_t first = log.find("SendCommand: JOIN #zr2\n");
        return first != std::string::npos && log.find("SendCommand: JOIN #zr2\n", first + 1) != std::string::npos;
    });
    gates.start();
    const int port = named.port();
    ot2test::ProcessResult host_result, joiner_result;
    std::thread host_thread([&] {
        host_result = host.run(into_lobby(port) + wait_line(14300, gates_at + "/host_in_channel") +
                               click_at(15300, "141 336") + wait_line(16000, gates_at + "/joined") + "17000 close\n");
        host_ended = true;
    });
    ot2test::wait_until([&] { return said(host, "irclog.!", "ACTION Startgame"); });
    joiner_result = joiner.run(into_lobby(port) + wait_line(14300, gates_at + "/listed") + click_at(15300, "120 104") +
                               click_at(16300, "141 291") + wait_line(17000, gates_at + "/joined") +
                               wait_line(18000, gates_at + "/host_gone") +
                               wait_line(18500, gates_at + "/back_in_channel") + "21000 text back again\n" +
                               "21500 key Return\n" + shift_f12(23000) + "24000 close\n");
    host_thread.join();
    const std::string joiner_irc = read_file(joiner.game + "/irclog.!"),
                      joiner_net = read_file(joiner.game + "/multilog.!");
    EXPECT_EQ(gates.finish(), "") << "joiner's IRC log:\n" << joiner_irc << "\njoiner's network log:\n" << joiner_net;
    EXPECT_EQ(host_result.exit_code, 0) << host_result.output;
    EXPECT_EQ(joiner_result.exit_code, 0) << joiner_result.output;
    EXPECT_NE(joiner_net.find("Leaving the session"), std::string::npos) << joiner_net;
    // Typed in the IRC lobby (its Enter sends to the channel only there), in the channel.
    EXPECT_NE(joiner_irc.find("SendCommand: PRIVMSG #zr2 :back again"), std::string::npos) << joiner_irc;
    EXPECT_TRUE(std::filesystem::exists(joiner.game + "/grab000.bmp"));
    if (const char* keep = std::getenv("OT2_KEEP_GRABS"))
        write_file(std::string(keep) + "/joiner_back.bmp", read_file(joiner.game + "/grab000.bmp"));
}

} // namespace
