// The real program against a real IRC server on 127.0.0.1: the menu's IRC dialog opens the IRC
// lobby, a typed line reaches the channel, and the back button returns to the menu with the
// connection ended.
#include "../net/irc_server.h"
#include "menu_points.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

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

TEST_F(IrcEndToEnd, TheMenuOpensTheLobbyALineReachesTheChannelAndBackEndsTheConnection)
{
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

} // namespace
