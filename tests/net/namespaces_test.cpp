// Machines of one network game in network namespaces of their own (netns_game.h): changes of
// host, a client that cannot reach the new host, the LAN search and a late joiner, and a
// hostile client beside an honest host and joiner.
#include "netns_game.h"

#include <gtest/gtest.h>

#include "gamestate/calendar.h"
#include "net/lan.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using nettest::draws_and_money;
using nettest::lines_of;

// What a LAN search from the namespace `name` lists, done on a thread of this process that
// enters that namespace: it waits for the first answer (a loaded host answers late), then
// `seconds` more for any other.
std::vector<LanHostEntry> lan_search_in(const std::string& name, int seconds)
{
    std::vector<LanHostEntry> found;
    std::thread searcher([&] {
        int fd = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
            ADD_FAILURE() << "cannot enter the namespace " << name << ": " << std::strerror(errno);
            if (fd >= 0) ::close(fd);
            return;
        }
        ::close(fd);
        open_info_socket(1);
        auto listed = [] {
            poll_sockets();
            return info_socket && info_socket->count > 0;
        };
        ot2test::wait_until(listed, WAIT_LIMIT_S);
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < limit) {
            poll_sockets();
            ::usleep(1000);
        }
        for (int i = 0; info_socket && i < info_socket->count; ++i) found.push_back(info_socket->found[i]);
        close_info_socket(0);
    });
    searcher.join();
    return found;
}

TEST(NetNamespaces, TheHostIsLostTwiceAndTheOthersGoOnInStepUnderTheLowestHumanEmpire)
{
    NEED_NAMESPACES();
    Game game(4);
    ASSERT_EQ(game.subnet.error(), "");
    // The host leaves at tick 500 and the next host (empire 2) at tick 1000, both without a word.
    game.play(1500, {{}, {"--exit-at-tick", "500"}, {"--exit-at-tick", "1000"}}, nullptr);
    for (int k = 1; k <= 4; ++k)
        ASSERT_EQ(game.results[k].exit_code, 0) << k << ": " << game.results[k].output << game.log_tail(k);
    EXPECT_FALSE(has_line(game.results[1].output, "state ")) << "the host left without a report";
    EXPECT_FALSE(has_line(game.results[2].output, "state ")) << "the second host left without a report";

    // Empire 2 waited for the two others and hosted; then empire 3 waited for empire 4.
    EXPECT_NE(game.log(2, "multilog.!").find("Reconnecting terminated, 2 managed to reconnect, 2 id recv"),
              std::string::npos);
    EXPECT_NE(game.log(3, "multilog.!").find("Reconnecting terminated, 1 managed to reconnect, 1 id recv"),
              std::string::npos);
    EXPECT_NE(game.log(4, "multilog.!").find("reconnection to 10.77.0.3"), std::string::npos);
    for (int k = 3; k <= 4; ++k) {
        EXPECT_TRUE(has_line(game.results[k].output, "net host_changes 2 ")) << game.results[k].output;
        EXPECT_TRUE(has_line(game.results[k].output, "empire 1 computer 1 ")) << game.results[k].output;
        EXPECT_TRUE(has_line(game.results[k].output, "empire 2 computer 1 ")) << game.results[k].output;
    }

    std::vector<std::string> days[5];
    for (int k = 1; k <= 4; ++k) days[k] = game.day_lines(k);
    EXPECT_EQ(days[3].size(), 480u) << "1500 ticks are 480 game days";
    EXPECT_EQ(days[4].size(), days[3].size());
    expect_prefix(days[4], days[3], "the last two machines");
    EXPECT_GE(days[1].size(), 150u);
    EXPECT_GE(days[2].size(), 310u);
    expect_prefix(days[1], days[3], "the first host's days");
    expect_prefix(days[2], days[3], "the second host's days");

    std::vector<std::string> draws[5];
    draws[1] = draws_and_money(game.log(1, "prglog.!"), "mindenki visszajelzett");
    for (int k = 2; k <= 4; ++k) draws[k] = draws_and_money(game.log(k, "prglog.!"), "START!");
    EXPECT_GT(draws[3].size(), 5000u);
    EXPECT_EQ(draws[3], draws[4]);
    expect_prefix(draws[1], draws[3], "the first host's draws and payments");
    expect_prefix(draws[2], draws[3], "the second host's draws and payments");
}

TEST(NetNamespaces, AClientLeftAloneGoesOnWithTheHostsEmpireAsAComputer)
{
    NEED_NAMESPACES();
    Game game(2);
    ASSERT_EQ(game.subnet.error(), "");
    game.play(1500, {{}, {"--exit-at-tick", "500"}}, nullptr);
    for (int k = 1; k <= 2; ++k)
        ASSERT_EQ(game.results[k].exit_code, 0) << k << ": " << game.results[k].output << game.log_tail(k);
    EXPECT_FALSE(has_line(game.results[1].output, "state ")) << "the host left without a report";

    // Nobody to wait for: the client hosts at once and plays the old host's empire as a computer.
    std::string log = game.log(2, "multilog.!");
    EXPECT_NE(log.find("Reconnect has no meaning."), std::string::npos) << game.log_tail(2);
    EXPECT_EQ(log.find("Reconnecting server waiting"), std::string::npos);
    EXPECT_TRUE(has_line(game.results[2].output, "net host_changes 1 reconnects 0 players_left 1 joins 0"))
        << game.results[2].output;
    EXPECT_TRUE(has_line(game.results[2].output, "empire 1 computer 1 ")) << game.results[2].output;
    EXPECT_TRUE(has_line(game.results[2].output, "empire 2 computer 0 ")) << game.results[2].output;

    // The client takes the old host's empire out past the ticks the host ran: every day and
    // every draw and payment of the host's are the client's.
    std::vector<std::string> days1 = game.day_lines(1), days2 = game.day_lines(2);
    EXPECT_EQ(days2.size(), 480u) << "the client played all 1500 ticks";
    EXPECT_GE(days1.size(), 150u);
    expect_prefix(days1, days2, "the host's days");
    std::vector<std::string> draws1 = draws_and_money(game.log(1, "prglog.!"), "mindenki visszajelzett");
    std::vector<std::string> draws2 = draws_and_money(game.log(2, "prglog.!"), "START!");
    EXPECT_GT(draws1.size(), 4000u);
    EXPECT_GT(draws2.size(), draws1.size());
    expect_prefix(draws1, draws2, "the host's draws and payments");
}

// How the host of a running game leaves while it runs a few ticks ahead of its one player.
struct HostLeaves {
    const char* name;
    std::vector<std::string> options; // every machine's (the host's own too)
    std::vector<std::string> host_options;
    bool defeated; // its empire is defeated; otherwise the host is gone without a word
};

class HostLeavesAhead : public ::testing::TestWithParam<HostLeaves> {};

// The host leaves at about tick 620, and its one player, left alone, hosts. That player runs at
// a slower pace than the host, so the host runs up to the ticks it has of it, a few ahead: the
// player takes the host's empire out past them. A third player, who left at tick 300, joins
// again afterwards. Every day a machine wrote is the day the machine that played on to the end
// wrote.
TEST_P(HostLeavesAhead, ThePlayersGoOnInStep)
{
    NEED_NAMESPACES();
    const HostLeaves leave = GetParam();
    Game game(3);
    ASSERT_EQ(game.subnet.error(), "");
    auto with = [&](std::vector<std::string> options, const char* tick_ms) {
        options.insert(options.end(), leave.options.begin(), leave.options.end());
        options.insert(options.end(), {"--unlock-join", "--tick-ms", tick_ms});
        return options;
    };
    const std::string again_days = game.dir.file("m3.again.days");
    ot2test::ProcessResult again;
    game.play(1500, {{}, with(leave.host_options, "5"), with({}, "20"), with({"--exit-at-tick", "300"}, "5")}, [&] {
        if (!game.wait_for_log(2, "Reconnect has no meaning.")) return;
        std::vector<std::string> argv = game.simrun_argv(3, 400, {"--net-join", "10.77.0.2"});
        argv.insert(argv.end(), {"--day-hashes", again_days});
        ot2test::wait_until(
            [&] {
                again = ot2test::run_process(argv, game.dir.path());
                return again.output.find("cannot connect") == std::string::npos;
            },
            WAIT_LIMIT_S);
    });

    const std::string& output2 = game.results[2].output;
    if (leave.defeated) {
        // The host's empire was defeated and its machine left the game.
        EXPECT_NE(game.log(1, "multilog.!").find("Leaving the game: 1,"), std::string::npos) << game.log_tail(1);
        EXPECT_TRUE(has_line(game.results[1].output, "simrun: empire 1 was defeated")) << game.results[1].output;
        EXPECT_NE(game.results[1].output.find("the network game ended at tick"), std::string::npos)
            << game.results[1].output;
        EXPECT_FALSE(has_line(output2, "empire 1 ")) << "empire 1 lives on: " << output2;
    } else {
        EXPECT_EQ(game.results[1].exit_code, 0) << game.results[1].output;
        EXPECT_TRUE(has_line(output2, "empire 1 computer 1 ")) << output2;
    }
    ASSERT_EQ(game.results[2].exit_code, 0) << output2 << game.log_tail(2);
    ASSERT_EQ(again.exit_code, 0) << again.output << game.log_tail(3);
    // Out went player 3, the host and player 3 again, at the end of its run.
    EXPECT_TRUE(has_line(output2, "net host_changes 1 reconnects 0 players_left 3 joins 1")) << output2;
    EXPECT_TRUE(has_line(output2, "empire 2 computer 0 ")) << output2;

    // Alone, the player waits for nobody, and every packet of its own goes into its tick.
    const std::string log2 = game.log(2, "multilog.!");
    const size_t alone = log2.find("Reconnect has no meaning.");
    ASSERT_NE(alone, std::string::npos) << game.log_tail(2);
    const std::vector<std::string> after = lines_of(log2.substr(alone));
    EXPECT_EQ(log2.find("Waiting for: Host", alone), std::string::npos) << game.log_tail(2);
    for (size_t i = 0; i + 1 < after.size(); ++i) {
        const bool own = after[i].rfind("Receive Game Data: ", 0) == 0 && after[i].find(" (from 2)") != std::string::npos;
        EXPECT_FALSE(own && after[i + 1] == "RGD: Receiving GameData to full buffer!") << after[i] << ": its own packet dropped";
    }

    const std::vector<std::string> days2 = game.day_lines(2), days1 = game.day_lines(1);
    EXPECT_EQ(days2.size(), 480u) << "1500 ticks are 480 game days";
    EXPECT_GE(days1.size(), 192u) << "the host's days up to its leave";
    expect_prefix(days1, days2, "the host's days");
    expect_prefix(game.day_lines(3), days2, "the days of the player who left");
    expect_days_within(lines_of(ot2test::read_file(again_days)), days2, 100, "the player who joined again");
}

void PrintTo(const HostLeaves& leave, std::ostream* out) { *out << leave.name; }

INSTANTIATE_TEST_SUITE_P(
    NetNamespaces, HostLeavesAhead,
    ::testing::Values(
        // Its empire loses everything at tick 600 and the game defeats it some days later.
        HostLeaves{"ItsEmpireDefeated", {"--empire-loses", "1", "600"}, {}, true},
        HostLeaves{"GoneWithoutAWord", {}, {"--exit-at-tick", "620"}, false}),
    [](const ::testing::TestParamInfo<HostLeaves>& info) { return std::string(info.param.name); });

// A machine at a player's own address that claims that player's id at the new host first,
// without an answer from the secret the old host gave the player, is refused; the player
// reconnects and the game goes on in step.
TEST(NetNamespaces, AHijackAtTheChangeOfHostIsRefusedAndThePlayerReconnects)
{
    NEED_NAMESPACES();
    const std::string python = find_program("python3");
    if (python.empty()) GTEST_SKIP() << "no python3 for the hostile client";
    Game game(3);
    ASSERT_EQ(game.subnet.error(), "");
    // In machine 3's namespace, with machine 3's client id: the new host will be machine 2.
    std::vector<std::string> argv = game.subnet.exec_in(3);
    argv.insert(argv.end(), {python, std::string(OT2_SOURCE_DIR) + "/tests/net/hostile_client.py", "hijack",
                             "10.77.0.2", "240", "2"});
    ot2test::ProcessResult hostile;
    std::thread hostile_run([&] { hostile = ot2test::run_process(argv, game.dir.path()); });
    game.play(1500, {{}, {"--exit-at-tick", "500"}}, nullptr);
    hostile_run.join();
    for (int k = 1; k <= 3; ++k)
        ASSERT_EQ(game.results[k].exit_code, 0) << k << ": " << game.results[k].output << game.log_tail(k);
    EXPECT_NE(hostile.output.find("hostile hijack refused"), std::string::npos) << hostile.output;
    EXPECT_NE(game.log(2, "multilog.!").find("reconnect answer that is not that player's"), std::string::npos)
        << game.log_tail(2);
    for (int k = 2; k <= 3; ++k) {
        EXPECT_TRUE(has_line(game.results[k].output, "net host_changes 1 ")) << game.results[k].output;
        EXPECT_TRUE(has_line(game.results[k].output, "empire 3 computer 0 ")) << game.results[k].output;
    }
    std::vector<std::string> days2 = game.day_lines(2), days3 = game.day_lines(3);
    EXPECT_EQ(days2.size(), 480u);
    EXPECT_EQ(days3, days2) << "the player's game parted from the new host's";
}

TEST(NetNamespaces, AClientThatCannotReachTheNewHostIsTakenOutAndTheOthersGoOn)
{
    NEED_NAMESPACES();
    Game game(4);
    ASSERT_EQ(game.subnet.error(), "");
    bool cut = false;
    // As soon as the host is gone machine 4 loses its network: it cannot reconnect.
    game.play(1500, {{}, {"--exit-at-tick", "500"}}, [&] { cut = game.subnet.cut_off(4); });
    ASSERT_TRUE(cut);
    ASSERT_EQ(game.results[1].exit_code, 0) << game.results[1].output;
    EXPECT_EQ(game.results[4].exit_code, 1) << game.results[4].output;
    EXPECT_NE(game.results[4].output.find("simrun: the network game ended"), std::string::npos)
        << game.results[4].output;
    EXPECT_NE(game.log(4, "multilog.!").find("Reconnect would not work"), std::string::npos);
    // It reached neither of the others and nobody reached it: as far as it can tell it is the
    // one cut off, and it ends rather than go on alone with a game apart from theirs.
    for (const char* line : {"Giving up 2 (", "Giving up 3 (", "No other machine answered"})
        EXPECT_NE(game.log(4, "multilog.!").find(line), std::string::npos) << line << game.log_tail(4);
    for (int k = 2; k <= 3; ++k) ASSERT_EQ(game.results[k].exit_code, 0) << game.results[k].output;

    // The new host waited its 10 seconds, said so, and took empire 4 out by command 1028.
    EXPECT_NE(game.log(2, "multilog.!").find("Player was unable to reconnect!!!!!!"), std::string::npos);
    for (int k = 2; k <= 3; ++k) {
        std::string log = game.log(k, "prglog.!");
        EXPECT_NE(log.find("Player left the game: 4 (Joiner)"), std::string::npos) << k;
        EXPECT_NE(log.find("Player left the game: 1 (Host)"), std::string::npos) << k;
        EXPECT_TRUE(has_line(game.results[k].output, "empire 4 computer 1 ")) << game.results[k].output;
    }
    std::vector<std::string> days2 = game.day_lines(2), days3 = game.day_lines(3), days4 = game.day_lines(4);
    EXPECT_EQ(days2.size(), 480u);
    EXPECT_EQ(days3.size(), days2.size());
    expect_prefix(days3, days2, "the machines that went on");
    expect_prefix(days4, days2, "the cut-off machine's days");
    std::vector<std::string> draws2 = draws_and_money(game.log(2, "prglog.!"), "START!");
    EXPECT_GT(draws2.size(), 5000u);
    EXPECT_EQ(draws2, draws_and_money(game.log(3, "prglog.!"), "START!"));
}

// Machine 3 cannot reach the next host (machine 2), which machine 4 reaches: 3 gives it up and
// is next itself, but nobody comes back to it, as the others play on under 2. It ends rather
// than host a game of its own that parts from theirs; 2 takes it out and plays on with 4.
TEST(NetNamespaces, AMachineThatReachesNoNextHostAndToWhichNobodyComesEndsInsteadOfHostingAlone)
{
    NEED_NAMESPACES();
    Game game(4);
    ASSERT_EQ(game.subnet.error(), "");
    ASSERT_TRUE(game.subnet.lose_way(3, 2)) << game.subnet.error();
    game.play(1500, {{}, {"--exit-at-tick", "500"}}, nullptr);
    ASSERT_EQ(game.results[1].exit_code, 0) << game.results[1].output;
    EXPECT_EQ(game.results[3].exit_code, 1) << game.results[3].output;
    EXPECT_NE(game.results[3].output.find("simrun: the network game ended"), std::string::npos)
        << game.results[3].output;
    for (const char* line : {"Giving up 2 (", "Nobody reconnected: this one is cut off from the others"})
        EXPECT_NE(game.log(3, "multilog.!").find(line), std::string::npos) << line << game.log_tail(3);
    for (int k : {2, 4}) {
        ASSERT_EQ(game.results[k].exit_code, 0) << game.results[k].output;
        EXPECT_TRUE(has_line(game.results[k].output, "net host_changes 1 ")) << game.results[k].output;
        EXPECT_TRUE(has_line(game.results[k].output, "empire 3 computer 1 ")) << game.results[k].output;
        EXPECT_NE(game.log(k, "prglog.!").find("Player left the game: 3 ("), std::string::npos) << k;
    }
    std::vector<std::string> days2 = game.day_lines(2), days3 = game.day_lines(3), days4 = game.day_lines(4);
    EXPECT_EQ(days2.size(), 480u);
    EXPECT_EQ(days4, days2) << "the machines that went on";
    EXPECT_LT(days3.size(), days2.size()) << "the machine cut off from the new host played on alone";
    expect_prefix(days3, days2, "the cut-off machine's days");
}

// Nobody reaches the next host (machine 2): machines 3 and 4 give it up and go on under 3.
// Machine 2 was a game of several; as the first candidate it waits for the others, none
// comes, and it ends its game with reason 9 rather than play on alone as if it were theirs.
TEST(NetNamespaces, ANewHostToWhichNobodyComesEndsItsGameInsteadOfPlayingAlone)
{
    NEED_NAMESPACES();
    Game game(4);
    ASSERT_EQ(game.subnet.error(), "");
    for (int k : {3, 4}) ASSERT_TRUE(game.subnet.lose_way(k, 2)) << game.subnet.error();
    game.play(1500, {{}, {"--exit-at-tick", "500"}}, nullptr);
    ASSERT_EQ(game.results[1].exit_code, 0) << game.results[1].output;
    EXPECT_EQ(game.results[2].exit_code, 1) << game.results[2].output;
    EXPECT_NE(game.results[2].output.find("simrun: the network game ended"), std::string::npos)
        << game.results[2].output;
    const std::string log2 = game.log(2, "multilog.!");
    EXPECT_NE(log2.find("Nobody reconnected: this one is cut off from the others"), std::string::npos) << game.log_tail(2);
    EXPECT_EQ(log2.find("Giving up"), std::string::npos) << "machine 2 was the first candidate" << game.log_tail(2);
    for (int k : {3, 4}) {
        ASSERT_EQ(game.results[k].exit_code, 0) << game.results[k].output << game.log_tail(k);
        EXPECT_NE(game.log(k, "multilog.!").find("Giving up 2 ("), std::string::npos) << game.log_tail(k);
        EXPECT_TRUE(has_line(game.results[k].output, "net host_changes 1 ")) << game.results[k].output;
        EXPECT_TRUE(has_line(game.results[k].output, "empire 2 computer 1 ")) << game.results[k].output;
    }
    std::vector<std::string> days2 = game.day_lines(2), days3 = game.day_lines(3), days4 = game.day_lines(4);
    EXPECT_EQ(days3.size(), 480u);
    EXPECT_EQ(days4, days3) << "the machines that went on";
    EXPECT_LT(days2.size(), days3.size()) << "the machine nobody reached played on alone";
    expect_prefix(days2, days3, "the cut-off machine's days");
}

TEST(NetNamespaces, TheLanListsTheNewHostAndAFifthMachineJoinsItsRunningGame)
{
    NEED_NAMESPACES();
    Game game(5, 4);
    ASSERT_EQ(game.subnet.error(), "");
    std::vector<LanHostEntry> listed;
    bool changed = false, passed_600 = false;
    // Empire 2 lets players join once it hosts; its pace (and so everyone's) is 10 ms a tick.
    // The fifth machine comes in after its start-up (seconds, hundreds of ticks, on a busy
    // machine) and plays 600 ticks: the others play 2000, to leave it that time.
    game.play(2000, {{}, {"--exit-at-tick", "500"}, {"--unlock-join", "--tick-ms", "10"}}, [&] {
        changed = game.wait_for_log(2, "Reconnecting terminated");
        if (!changed) return;
        std::thread search([&] { listed = lan_search_in(game.subnet.machine(5), 2); });
        // The fifth machine asks to join once the game has passed tick 600 (3.125 ticks a day).
        passed_600 = game.wait_for_days(2, 192);
        if (passed_600)
            game.results[5] =
                ot2test::run_process(game.simrun_argv(5, 600, {"--net-join", "10.77.0.2"}), game.dir.path());
        search.join();
    });
    ASSERT_TRUE(changed) << game.log(2, "multilog.!");
    ASSERT_TRUE(passed_600) << game.log_tail(2);
    ASSERT_EQ(listed.size(), 1u) << "only the new host offers a game";
    EXPECT_EQ(listed[0].address, "10.77.0.2");
    EXPECT_EQ(listed[0].started, 1) << "its game runs";

    // A joiner's trouble shows in the host's log as much as in its own.
    for (int k = 1; k <= 5; ++k)
        ASSERT_EQ(game.results[k].exit_code, 0)
            << k << ": " << game.results[k].output << game.log_tail(k) << (k == 5 ? game.log_tail(2) : "");
    for (int k = 2; k <= 4; ++k) {
        EXPECT_TRUE(has_line(game.results[k].output, "net host_changes 1 ")) << game.results[k].output;
        EXPECT_NE(game.results[k].output.find(" joins 1\n"), std::string::npos) << game.results[k].output;
    }

    // The fifth machine's days are the others' days from its join on (from tick 600, the 192nd
    // day, or later: how much later is the machine's start-up, not the game's) for as long as
    // both play; should the others end first, the fifth goes on alone.
    std::vector<std::string> days3 = game.day_lines(3), days5 = game.day_lines(5);
    EXPECT_EQ(days3.size(), 640u) << "2000 ticks are 640 game days";
    ASSERT_FALSE(days5.empty());
    auto first = std::find(days3.begin(), days3.end(), days5.front());
    ASSERT_NE(first, days3.end()) << "the fifth machine's first day is none of the others'";
    const size_t shared = std::min(static_cast<size_t>(days3.end() - first), days5.size());
    ASSERT_GE(shared, 64u) << "the fifth machine played fewer than 200 ticks beside the others";
    EXPECT_TRUE(std::equal(days5.begin(), days5.begin() + static_cast<std::ptrdiff_t>(shared), first))
        << "the fifth machine is out of step";
    const size_t joined_day = static_cast<size_t>(first - days3.begin()) + 1;
    EXPECT_GE(joined_day, 192u);
    expect_prefix(game.day_lines(4), days3, "the other client");
    // The host learns the joining player's name from its lobby, the others by the join notice,
    // each at another tick: every machine takes the player in (human, its machine, its name)
    // at the join tick, so the host is in step on every day, those before the join included.
    std::vector<std::string> days2 = game.day_lines(2);
    ASSERT_EQ(days2.size(), days3.size());
    for (size_t i = 0; i < days2.size(); ++i)
        EXPECT_EQ(days2[i], days3[i]) << "the new host, day line " << i << " (the join on day " << joined_day << ")";
    std::vector<std::string> draws2 = draws_and_money(game.log(2, "prglog.!"), "START!");
    EXPECT_GT(draws2.size(), 5000u);
    EXPECT_EQ(draws2, draws_and_money(game.log(3, "prglog.!"), "START!"));
    EXPECT_EQ(draws2, draws_and_money(game.log(4, "prglog.!"), "START!"));
}

// ---- a hostile client beside an honest host and joiner ---------------------------------

struct HostileCase {
    const char* mode;       // hostile_client.py's
    bool in_lobby;          // it comes before the game starts, else while it runs
    int seconds;            // how long it keeps at it
    const char* trace;      // what the host's network log shows of it
    const char* come_first; // in the lobby: what the host's log shows before the joiner comes
    int humans = 2;         // the host starts with this many players: 3 seats the hostile one
    const char* only_with = nullptr; // what every host log line with the trace holds besides
    int left = 0;                    // players the honest machines see leave: the hostile one
    const char* counted = nullptr;   // a count in the hostile client's report line...
    int at_most = 0;                 // ...and its bound
    friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.mode; }
};

class HostileNeighbour : public ::testing::TestWithParam<HostileCase> {};

// With the hostile client at the host (machine 3), the host and the joiner play 2,000 ticks
// alike, nobody but the hostile player is taken out, the host's memory stays under 100 MB and
// its logs under 20 MB.
TEST_P(HostileNeighbour, TheHonestMachinesPlayOnInStep)
{
    NEED_NAMESPACES();
    const std::string python = find_program("python3");
    if (python.empty()) GTEST_SKIP() << "no python3 for the hostile client";
    const HostileCase& c = GetParam();
    Game game(3, 2);
    ASSERT_EQ(game.subnet.error(), "");
    constexpr int TICKS = 2000;
    std::atomic<bool> host_ended{false};
    ot2test::ProcessResult host, joiner, hostile;
    const std::string host_folder = game.data(1);
    std::thread host_run([&] {
        // At a pace of 5 ms a tick the game lasts long enough for the host to close connections
        // that never said hello.
        host = ot2test::run_process(
            game.simrun_argv(1, TICKS, {"--net-host", std::to_string(c.humans), "--unlock-join", "--tick-ms", "5"}),
            game.dir.path());
        host_ended = true;
    });
    ASSERT_TRUE(game.wait_for_log(1, "Socket: Server ready")) << game.log_tail(1);
    std::vector<std::string> hostile_argv = game.subnet.exec_in(3);
    hostile_argv.insert(hostile_argv.end(), {python, std::string(OT2_SOURCE_DIR) + "/tests/net/hostile_client.py",
                                             c.mode, "10.77.0.1", std::to_string(c.seconds)});
    std::thread hostile_run;
    auto start_hostile = [&] {
        hostile_run = std::thread([&] { hostile = ot2test::run_process(hostile_argv, game.dir.path()); });
    };
    if (c.in_lobby) {
        start_hostile();
        // A client that says hello once the game runs asks to join it, and the game waits at the
        // join until its host lets the player in or cancels: these come in the lobby.
        if (c.come_first) {
            ASSERT_TRUE(game.wait_for_log(1, c.come_first)) << game.log_tail(1);
        }
    }
    // The joiner comes while a lobby hostile is at it; the host starts once that one has gone.
    std::thread joiner_run([&] {
        ot2test::wait_until(
            [&] {
                joiner = ot2test::run_process(game.simrun_argv(2, TICKS, {"--net-join", "10.77.0.1"}), game.dir.path());
                return host_ended || joiner.output.find("cannot connect") == std::string::npos;
            },
            WAIT_LIMIT_S);
    });
    if (!c.in_lobby && game.wait_for_days(1, 30)) start_hostile();
    long peak_kb = 0;
    while (!host_ended) {
        peak_kb = std::max(peak_kb, peak_memory_kb(host_folder));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    joiner_run.join();
    host_run.join();
    if (hostile_run.joinable()) hostile_run.join();
    EXPECT_GT(peak_kb, 0) << "the host's memory was never read";
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's shadow and quarantine alone take some 400 MB: the bound holds for
    // the program as shipped, which the default build's run of this test checks.
    EXPECT_LT(peak_kb, 100 * 1024) << "the host's peak memory";
#endif

    ASSERT_EQ(hostile.exit_code, 0) << hostile.output;
    EXPECT_NE(hostile.output.find(std::string("hostile ") + c.mode + " connections "), std::string::npos)
        << hostile.output;
    ASSERT_EQ(host.exit_code, 0) << host.output << game.log_tail(1);
    ASSERT_EQ(joiner.exit_code, 0) << joiner.output << game.log_tail(2);
    const std::string host_log = game.log(1, "multilog.!");
    EXPECT_NE(host_log.find(c.trace), std::string::npos) << hostile.output << game.log_tail(1);
    if (c.only_with)
        for (const std::string& line : lines_of(host_log))
            if (line.find(c.trace) != std::string::npos) {
                EXPECT_NE(line.find(c.only_with), std::string::npos) << line;
            }
    std::printf("%s", hostile.output.c_str());
    std::printf("host peak memory %ld kB\n", peak_kb);
    const long long logs = log_bytes(host_folder);
    std::printf("host logs %lld bytes\n", logs);
    // An honest game of 2,000 ticks leaves some 3 MB.
    EXPECT_LT(logs, 20ll << 20) << "the host's logs";
    if (c.counted) {
        const long count = reported(hostile.output, c.counted);
        EXPECT_GE(count, 0) << hostile.output;
        EXPECT_LE(count, c.at_most) << c.counted;
    }
    const std::string left = "net host_changes 0 reconnects 0 players_left " + std::to_string(c.left) + " joins 0";
    for (const std::string* out : {&host.output, &joiner.output}) EXPECT_TRUE(has_line(*out, left)) << *out;
    std::vector<std::string> days1 = game.day_lines(1), days2 = game.day_lines(2);
    EXPECT_EQ(days1.size(), 640u) << "2000 ticks are 640 game days";
    EXPECT_EQ(days1, days2) << "the host and the joiner parted";
}

INSTANTIATE_TEST_SUITE_P(
    NetNamespaces, HostileNeighbour,
    ::testing::Values(
        // Four connections flood the lobby chat and never read.
        HostileCase{"chat-flood", true, 20, "more than 8 lines", "Client connecting"},
        // Seven connections that never say hello, opened again as the host closes them.
        HostileCase{"idle", true, 12, "No hello from", "New connection accepted: sv:1 svlesz:0, gamestart:0"},
        // Connections that close without a hello while the game runs.
        HostileCase{"bare", false, 10, "New connection accepted: sv:1 svlesz:0, gamestart:1", nullptr},
        // A joiner that says hello while the game runs and never accepts the settings: the game
        // goes on while its join is under way (it stops at a join only once the joiner is ready).
        HostileCase{"hello-stall", false, 60, "Client joining: bir ", nullptr},
        // A joiner that asks for empires not in play while the game runs, then leaves: the join
        // ends with it.
        HostileCase{"slot-request", false, 10, "refused: the game runs", nullptr},
        // A seated player (empire 2) that sends nine empty packets for each of its ticks.
        HostileCase{"tick-flood", true, 240, "Repeated packet of 2 at", "Client connecting: bir 2", 3},
        // A seated player that sends one packet of 32,760 bytes of its own no-ops a tick: the
        // host takes none of them into the ticks, and the others' orders are all there.
        HostileCase{"tick-long", true, 240, "left out of tick", "Client connecting: bir 2", 3,
                    "Command 9999 from 2"},
        // A seated player that drips its packets, each just when the host needs it and 40 ms
        // late: it is taken out, and the game goes on at its pace.
        HostileCase{"drip", true, 240, "held the game", "Client connecting: bir 2", 3, nullptr, 1},
        // Seated players that flood the host with pings (which no honest client sends: it is
        // taken out), pongs or repeats of their tick packets: the logs keep a bounded trace.
        HostileCase{"ping-flood", true, 240, "ping sent to the host", "Client connecting: bir 2", 3, nullptr, 1},
        HostileCase{"pong-flood", true, 240, "chunks untraced", "Client connecting: bir 2", 3},
        HostileCase{"repeat-flood", true, 240, "chunks untraced", "Client connecting: bir 2", 3},
        // Connections that say hello, send 12 chat lines and hang up, again and again, for 15 s:
        // the host passes on what one connection's allowance lets through (8, then 2 a second).
        HostileCase{"chat-reconnect", true, 15, "more than 8 lines", "Client connecting", 2, nullptr, 0, "relayed",
                    8 + 2 * 15 + 4}),
    [](const ::testing::TestParamInfo<HostileCase>& info) {
        std::string name = info.param.mode;
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

} // namespace
