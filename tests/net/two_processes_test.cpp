// Two simrun processes play one network game over loopback on the game's fixed ports: the
// host waits for the joiner, both start from the host's seed and must agree on every day's
// shared state and on every logged random draw and money change.
//
// The ports are the program's own (5200, 5201): only the CTest entry that has them to itself
// runs this (it sets OT2_NET_PORTS); elsewhere it is skipped.
#include "net_game_logs.h"
#include "net/multipl.h"
#include "test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using nettest::draws_and_money;
using nettest::lines_of;
using nettest::matching;




struct Pair {
    ot2test::ProcessResult host, joiner;
};

// Runs a simrun host and, once `host_ready` holds (or the host has ended), a simrun joiner,
// each with its arguments, in `dir`. A joiner that finds nobody listening tries again.
Pair run_host_and_joiner(const std::string& dir, const std::vector<std::string>& host_args,
                         const std::vector<std::string>& joiner_args, const std::function<bool()>& host_ready)
{
    const std::string simrun = std::string(OT2_TOOLS_DIR) + "/simrun";
    Pair pair;
    std::vector<std::string> host_argv{simrun};
    host_argv.insert(host_argv.end(), host_args.begin(), host_args.end());
    std::vector<std::string> joiner_argv{simrun};
    joiner_argv.insert(joiner_argv.end(), joiner_args.begin(), joiner_args.end());
    std::atomic<bool> host_ended{false};
    std::thread host_run([&] {
        pair.host = ot2test::run_process(host_argv, dir);
        host_ended = true;
    });
    ot2test::wait_until([&] { return host_ended || host_ready(); });
    ot2test::wait_until([&] {
        pair.joiner = ot2test::run_process(joiner_argv, dir);
        return host_ended || pair.joiner.output.find("cannot connect") == std::string::npos;
    });
    host_run.join();
    return pair;
}

// The host's socket on port 5200 listens: a joiner can come.
bool host_listens() { return ot2test::tcp_listening(5200); }

// A machine folder copied from the sample whose logs are on.
void logging_machine(const std::string& folder)
{
    ot2test::copy_tree(OT2_SAMPLE_DIR, folder);
    std::string config = ot2test::read_file(folder + "/init/config");
    size_t at = config.find("nolog=1");
    ASSERT_NE(at, std::string::npos);
    config.replace(at, 7, "nolog=0");
    std::ofstream(folder + "/init/config", std::ios::binary | std::ios::trunc) << config;
}

TEST(NetProcesses, HostAndJoinerPlayTheSameGame)
{
    if (!std::getenv("OT2_NET_PORTS")) GTEST_SKIP() << "needs ports 5200-5202 to itself (CTest net_two_processes)";
    ot2test::TempDir dir(false);
    // Each machine writes its game log in its own folder.
    for (const char* machine : {"host", "joiner"}) logging_machine(dir.file(machine));
    auto [host, joiner] = run_host_and_joiner(
        dir.file(""), {"--net-host", "2", "--ticks", "1000", "--data", dir.file("host"), "--day-hashes", dir.file("host.days")},
        {"--net-join", "127.0.0.1", "--slot", "3", "--ticks", "1000", "--data", dir.file("joiner"), "--day-hashes",
         dir.file("joiner.days")},
        host_listens);
    ASSERT_EQ(host.exit_code, 0) << host.output;
    ASSERT_EQ(joiner.exit_code, 0) << joiner.output;

    std::string host_days = ot2test::read_file(dir.file("host.days"));
    EXPECT_GT(lines_of(host_days).size(), 300u) << "1000 ticks are 320 game days";
    EXPECT_EQ(host_days, ot2test::read_file(dir.file("joiner.days")));
    for (const char* prefix : {"empire ", "battles ", "ground ", "computer ", "net "})
        EXPECT_EQ(matching(host.output, prefix), matching(joiner.output, prefix)) << prefix;

    std::vector<std::string> host_rm = draws_and_money(ot2test::read_file(dir.file("host/prglog.!")),
                                                       "mindenki visszajelzett");
    std::vector<std::string> joiner_rm = draws_and_money(ot2test::read_file(dir.file("joiner/prglog.!")), "START!");
    EXPECT_GT(host_rm.size(), 1000u);
    EXPECT_EQ(host_rm, joiner_rm);

    // The lobby as the network logs saw it: the host's 26-byte hello (with the joiner's reconnect
    // secret) made the joiner client 1, the host's 660-byte settings came, the joiner moved from
    // slot 2 to slot 3, and the start went 4 (host), 7 (joiner), 3 (host).
    const std::string host_net = ot2test::read_file(dir.file("host/multilog.!"));
    const std::string joiner_net = ot2test::read_file(dir.file("joiner/multilog.!"));
    // Each machine's first read is the other's hello: 26 bytes from the host, 8 from the joiner.
    auto first_read = [](const std::string& log) {
        size_t at = log.find("mprec nl: ");
        return at == std::string::npos ? std::string() : log.substr(at, log.find(" rd:", at) - at);
    };
    EXPECT_EQ(first_read(joiner_net), "mprec nl: 26") << joiner_net;
    EXPECT_EQ(first_read(host_net), "mprec nl: 8") << host_net;
    EXPECT_NE(joiner_net.find("Setting my_id to 1 of 1"), std::string::npos) << joiner_net;
    EXPECT_NE(joiner_net.find("Newgame get: 2, who: 0, hossz: 660"), std::string::npos) << joiner_net;
    EXPECT_NE(host_net.find("Player race choose: 2 -> 3"), std::string::npos) << host_net;
    size_t at = 0;
    for (const char* step : {"Newgame get: 4, who: 0", "Newgame send: 7 from 1", "Newgame get: 3, who: 0"}) {
        at = joiner_net.find(step, at);
        ASSERT_NE(at, std::string::npos) << step << " (in order)\n" << joiner_net;
    }

    // Each machine's chat line reached both lobby logs once.
    for (const ot2test::ProcessResult* run : {&host, &joiner}) {
        std::vector<std::string> lobby = matching(run->output, "lobby ");
        EXPECT_EQ(std::count(lobby.begin(), lobby.end(), "lobby Host: hello from the host"), 1) << run->output;
        EXPECT_EQ(std::count(lobby.begin(), lobby.end(), "lobby Joiner: hello from a joiner"), 1) << run->output;
    }
}

// A host's seed is its game's: the same seed plays the same days again, another another game;
// a joiner has no seed of its own to give.
TEST(NetProcesses, TheHostsSeedMakesTheGame)
{
    if (!std::getenv("OT2_NET_PORTS")) GTEST_SKIP() << "needs ports 5200-5202 to itself (CTest net_two_processes)";
    ot2test::TempDir dir(false);
    auto days_of_seed = [&](const std::string& seed, const std::string& name) {
        auto [host, joiner] = run_host_and_joiner(
            dir.file(""), {"--net-host", "2", "--seed", seed, "--ticks", "100", "--day-hashes", dir.file(name)},
            {"--net-join", "127.0.0.1", "--ticks", "100"}, host_listens);
        EXPECT_EQ(host.exit_code, 0) << host.output;
        EXPECT_EQ(joiner.exit_code, 0) << joiner.output;
        // The line after the last tick is left out: the host writes it after its last wait for
        // the joiner, which may have ended by then and count as a player who left.
        std::vector<std::string> days = lines_of(ot2test::read_file(dir.file(name)));
        if (!days.empty()) days.pop_back();
        return days;
    };
    std::vector<std::string> first = days_of_seed("5", "a.days"), again = days_of_seed("5", "b.days"),
                             other = days_of_seed("6", "c.days");
    ASSERT_EQ(first.size(), 31u) << "100 ticks are 32 game days";
    EXPECT_EQ(again, first);
    ASSERT_EQ(other.size(), first.size());
    EXPECT_NE(other.back(), first.back());

    const std::string simrun = std::string(OT2_TOOLS_DIR) + "/simrun";
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{simrun, "--net-join", "127.0.0.1", "--seed", "5", "--ticks", "100"},
          std::vector<std::string>{simrun, "--net-host", "2", "--seed", "32767", "--ticks", "100"},
          std::vector<std::string>{simrun, "--net-host", "2", "--seed", "x", "--ticks", "100"}})
        EXPECT_EQ(ot2test::run_process(argv, dir.path()).exit_code, 2) << argv[3] << " " << argv[4];
}

TEST(NetProcesses, APlayerJoinsTheRunningGameAndPlaysInStep)
{
    if (!std::getenv("OT2_NET_PORTS")) GTEST_SKIP() << "needs ports 5200-5202 to itself (CTest net_two_processes)";
    ot2test::TempDir dir(false);
    // The host plays alone with computer players at the game's pace and lets a joiner in. Its
    // 900 ticks (45 s) leave a joiner that starts slowly on a loaded machine time to play its
    // 100 in the host's game: ending after the host, it would play days of its own.
    auto [host, joiner] = run_host_and_joiner(
        dir.file(""), {"--net-host", "1", "--unlock-join", "--ticks", "900", "--day-hashes", dir.file("host.days")},
        {"--net-join", "127.0.0.1", "--ticks", "100", "--day-hashes", dir.file("joiner.days")},
        [&] { return !ot2test::read_file(dir.file("host.days")).empty(); }); // its game runs
    ASSERT_EQ(host.exit_code, 0) << host.output;
    ASSERT_EQ(joiner.exit_code, 0) << joiner.output;
    EXPECT_EQ(matching(host.output, "net ").at(0).find("joins 1") != std::string::npos, true) << host.output;
    std::vector<std::string> host_days = lines_of(ot2test::read_file(dir.file("host.days")));
    std::vector<std::string> joined_days = lines_of(ot2test::read_file(dir.file("joiner.days")));
    EXPECT_GE(joined_days.size(), 30u) << "100 ticks are 32 game days";
    for (const std::string& day : joined_days)
        EXPECT_NE(std::find(host_days.begin(), host_days.end(), day), host_days.end()) << day;
}

TEST(NetProcesses, WhenTheHostExitsTheClientGoesOnAloneWithTheHostsEmpireAsAComputer)
{
    if (!std::getenv("OT2_NET_PORTS")) GTEST_SKIP() << "needs ports 5200-5202 to itself (CTest net_two_processes)";
    ot2test::TempDir dir(false);
    auto [host, joiner] = run_host_and_joiner(
        dir.file(""),
        {"--net-host", "2", "--ticks", "1000", "--exit-at-tick", "300", "--day-hashes", dir.file("host.days")},
        {"--net-join", "127.0.0.1", "--ticks", "1000", "--day-hashes", dir.file("joiner.days")}, host_listens);
    ASSERT_EQ(host.exit_code, 0) << host.output;
    EXPECT_TRUE(matching(host.output, "state ").empty()) << "the host left at tick 300 without a report";
    ASSERT_EQ(joiner.exit_code, 0) << joiner.output;
    EXPECT_EQ(matching(joiner.output, "net "),
              std::vector<std::string>{"net host_changes 1 reconnects 0 players_left 1 joins 0"});
    std::vector<std::string> host_empire = matching(joiner.output, "empire 1 ");
    ASSERT_EQ(host_empire.size(), 1u);
    EXPECT_EQ(host_empire[0].rfind("empire 1 computer 1 ", 0), 0u) << host_empire[0];
    std::vector<std::string> host_days = lines_of(ot2test::read_file(dir.file("host.days")));
    std::vector<std::string> joiner_days = lines_of(ot2test::read_file(dir.file("joiner.days")));
    EXPECT_EQ(joiner_days.size(), 320u) << "the client played all 1000 ticks";
    ASSERT_GE(host_days.size(), 90u);
    EXPECT_TRUE(std::equal(host_days.begin(), host_days.end(), joiner_days.begin()));
}

// A third machine says hello to the running game's host, which starts a join for it, and
// hangs up: the host's game goes on with no Cancel pressed, and the two players stay in step.
TEST(NetProcesses, AJoinerThatHangsUpReleasesTheHostsGame)
{
    if (!std::getenv("OT2_NET_PORTS")) GTEST_SKIP() << "needs ports 5200-5202 to itself (CTest net_two_processes)";
    ot2test::TempDir dir(false);
    logging_machine(dir.file("host"));
    const std::string host_log = dir.file("host/multilog.!");
    std::thread joiner_that_goes([&] {
        ot2test::wait_until([&] { return !ot2test::read_file(dir.file("host.days")).empty(); }); // its game runs
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in host{};
        host.sin_family = AF_INET;
        host.sin_port = htons(HOST_PORT);
        host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (s < 0 || ::connect(s, reinterpret_cast<const sockaddr*>(&host), sizeof host) != 0) {
            ADD_FAILURE() << "the third machine could not connect";
            if (s >= 0) ::close(s);
            return;
        }
        ConnectionData hello{};
        std::memcpy(hello.version, PROGRAM_VERSION, sizeof hello.version);
        EXPECT_EQ(::send(s, &hello, HELLO_SHORT_SIZE, MSG_NOSIGNAL), HELLO_SHORT_SIZE);
        EXPECT_TRUE(ot2test::wait_until(
            [&] { return ot2test::read_file(host_log).find("Client joining: ") != std::string::npos; }))
            << "the host started no join";
        ::close(s);
    });
    auto [host, joiner] = run_host_and_joiner(
        dir.file(""), {"--net-host", "2", "--ticks", "600", "--data", dir.file("host"), "--day-hashes", dir.file("host.days")},
        {"--net-join", "127.0.0.1", "--ticks", "600", "--day-hashes", dir.file("joiner.days")}, host_listens);
    joiner_that_goes.join();
    ASSERT_EQ(host.exit_code, 0) << host.output;
    ASSERT_EQ(joiner.exit_code, 0) << joiner.output;
    const std::string log = ot2test::read_file(host_log);
    EXPECT_NE(log.find("Joining player kicked: "), std::string::npos) << "the join was not released";
    EXPECT_EQ(matching(host.output, "net "),
              std::vector<std::string>{"net host_changes 0 reconnects 0 players_left 0 joins 0"});
    const std::string host_days = ot2test::read_file(dir.file("host.days"));
    EXPECT_EQ(lines_of(host_days).size(), 192u) << "600 ticks are 192 game days";
    EXPECT_EQ(host_days, ot2test::read_file(dir.file("joiner.days")));
}

} // namespace
