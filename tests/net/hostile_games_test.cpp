// A hostile client (hostile_client.py) in a network game of simrun machines, each in a network
// namespace of its own (netns_game.h): what one connection does never splits, stops or keeps
// up the others' game, nor keeps an honest player out: reconnect claims at the change of host,
// a next host that never hosts, hellos the host refuses, joins that never get ready, idle
// connections in the lobby.
#include "netns_game.h"
#include "net/multipl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using nettest::lines_of;

// The network namespaces and the python for the hostile client, or a skip.
#define NEED_HOSTILE_MACHINES(python)                                                                                  \
    NEED_NAMESPACES();                                                                                                 \
    const std::string python = find_program("python3");                                                               \
    if (python.empty()) GTEST_SKIP() << "no python3 for the hostile client"

size_t count_lines_with(const std::string& log, const std::string& text)
{
    size_t n = 0;
    for (const std::string& line : lines_of(log)) n += line.find(text) != std::string::npos;
    return n;
}

// A hostile client's mode as a test name: "seated-mute" gives "seatedmute".
std::string test_name_of(std::string mode)
{
    mode.erase(std::remove(mode.begin(), mode.end(), '-'), mode.end());
    return mode;
}

// Empire 3's machine is the hostile client, seated in the game. When the host leaves, it says
// reconnect hellos with the other players' ids to the new host (empire 2) every 30 ms, each
// refused: the fourth player still reconnects, and the new host and it play on in step.
TEST(NetNamespaces, ReconnectClaimsAtTheChangeOfHostLeaveRoomForThePlayersOwnReconnect)
{
    NEED_HOSTILE_MACHINES(python);
    Game game(4);
    ASSERT_EQ(game.subnet.error(), "");
    constexpr int TICKS = 1500;
    ot2test::ProcessResult hostile;
    std::vector<std::thread> runs;
    runs.emplace_back([&] {
        game.results[1] = ot2test::run_process(
            game.simrun_argv(1, TICKS, {"--net-host", "4", "--exit-at-tick", "500"}), game.dir.path());
    });
    ASSERT_TRUE(game.wait_for_log(1, "Socket: Server ready")) << game.log_tail(1);
    auto join = [&](int k) {
        runs.emplace_back([&, k] {
            game.results[k] =
                ot2test::run_process(game.simrun_argv(k, TICKS, {"--net-join", "10.77.0.1"}), game.dir.path());
        });
    };
    join(2);
    ASSERT_TRUE(game.wait_for_log(2, "Setting my_id to")) << game.log_tail(2);
    runs.emplace_back([&] {
        hostile = ot2test::run_process(
            hostile_argv(game.subnet, 3, python, {"reconnect-flood", "10.77.0.1", "240", "10.77.0.2"}), game.dir.path());
    });
    ASSERT_TRUE(game.wait_for_log(1, "Client connecting: bir 3")) << game.log_tail(1);
    join(4);
    for (std::thread& t : runs) t.join();

    ASSERT_EQ(hostile.exit_code, 0) << hostile.output;
    std::printf("%s", hostile.output.c_str());
    // Enough claims to fill every connection place the new host has, all refused.
    const long claims = reported(hostile.output, "claims");
    EXPECT_GE(claims, static_cast<long>(MAX_CONNECTIONS)) << hostile.output;
    EXPECT_EQ(reported(hostile.output, "refused"), claims) << hostile.output;
    for (int k : {2, 4})
        ASSERT_EQ(game.results[k].exit_code, 0) << k << ": " << game.results[k].output << game.log_tail(k);
    EXPECT_NE(game.log(4, "multilog.!").find("reconnection to 10.77.0.2"), std::string::npos) << game.log_tail(4);
    EXPECT_EQ(game.log(4, "multilog.!").find("Reconnect would not work"), std::string::npos) << game.log_tail(4);
    EXPECT_NE(game.log(2, "multilog.!").find("Player 4 (Joiner) managed to reconnect"), std::string::npos)
        << game.log_tail(2);
    for (int k : {2, 4}) {
        EXPECT_TRUE(has_line(game.results[k].output, "net host_changes 1 ")) << game.results[k].output;
        EXPECT_TRUE(has_line(game.results[k].output, "empire 4 computer 0 ")) << game.results[k].output;
        EXPECT_TRUE(has_line(game.results[k].output, "empire 3 computer 1 ")) << game.results[k].output;
    }
    const std::vector<std::string> days2 = game.day_lines(2);
    EXPECT_EQ(days2.size(), 480u) << "1500 ticks are 480 game days";
    EXPECT_EQ(game.day_lines(4), days2) << "the player's game parted from the new host's";
    EXPECT_LT(log_bytes(game.data(2)), 20ll << 20) << "the new host's logs";
}

// Machine 1 hosts a game of every machine and leaves at tick 500; machine k sits in empire k,
// the hostile client in the namespaces of `hostile` (its mode for each), the others honest;
// `new_host_leaves`: the first honest one leaves at tick 1000 as well. Returns the hostile
// clients' reports, in the order of `hostile`.
std::vector<ot2test::ProcessResult> play_with_hostile_seats(Game& game, const std::string& python,
                                                            const std::vector<std::pair<int, std::string>>& hostile,
                                                            bool new_host_leaves = false)
{
    constexpr int TICKS = 1500;
    const int machines = game.count;
    std::vector<ot2test::ProcessResult> reports(hostile.size());
    std::vector<std::thread> runs;
    runs.emplace_back([&] {
        game.results[1] = ot2test::run_process(
            game.simrun_argv(1, TICKS, {"--net-host", std::to_string(machines), "--exit-at-tick", "500"}),
            game.dir.path());
    });
    EXPECT_TRUE(game.wait_for_log(1, "Socket: Server ready")) << game.log_tail(1);
    bool first_honest = true;
    for (int k = 2; k <= machines; ++k) {
        auto seat = std::find_if(hostile.begin(), hostile.end(), [k](const auto& h) { return h.first == k; });
        if (seat == hostile.end()) {
            std::vector<std::string> options{"--net-join", "10.77.0.1"};
            if (first_honest && new_host_leaves) options.insert(options.end(), {"--exit-at-tick", "1000"});
            first_honest = false;
            runs.emplace_back([&, k, options] {
                game.results[k] = ot2test::run_process(game.simrun_argv(k, TICKS, options), game.dir.path());
            });
            EXPECT_TRUE(game.wait_for_log(k, "Setting my_id to")) << game.log_tail(k);
            continue;
        }
        ot2test::ProcessResult& report = reports[static_cast<size_t>(seat - hostile.begin())];
        const std::string mode = seat->second;
        runs.emplace_back([&, k, mode] {
            report = ot2test::run_process(hostile_argv(game.subnet, k, python, {mode, "10.77.0.1", "240"}),
                                          game.dir.path());
        });
        EXPECT_TRUE(game.wait_for_log(1, "Client connecting: bir " + std::to_string(k))) << game.log_tail(1);
    }
    for (std::thread& t : runs) t.join();
    return reports;
}

// The honest machines `honest` (the first of them the new host) went on in step, every
// hostile and the old host's empire played by the computer from the change of host on. With
// `new_host_leaves` the new host left at tick 1000, and the one other honest machine went on
// alone to the end.
void expect_honest_go_on(const Game& game, const std::vector<int>& honest, const std::vector<int>& hostile,
                         bool new_host_leaves = false)
{
    for (int k : honest)
        ASSERT_EQ(game.results[k].exit_code, 0) << k << ": " << game.results[k].output << game.log_tail(k);
    const int new_host = honest.front(), last = honest.back();
    const std::string host_log = game.log(new_host, "multilog.!");
    for (int k : honest) {
        const std::string& output = game.results[k].output;
        const std::string log = game.log(k, "multilog.!");
        for (int e : hostile)
            EXPECT_NE(log.find("Giving up " + std::to_string(e) + " ("), std::string::npos) << game.log_tail(k);
        if (k != new_host) {
            EXPECT_NE(log.find("reconnection to 10.77.0." + std::to_string(new_host)), std::string::npos)
                << game.log_tail(k);
            EXPECT_NE(host_log.find("Player " + std::to_string(k) + " (Joiner) managed to reconnect"),
                      std::string::npos)
                << game.log_tail(new_host);
        }
        if (k == new_host && new_host_leaves) {
            EXPECT_FALSE(has_line(output, "state ")) << "the new host left without a report";
            continue;
        }
        EXPECT_TRUE(has_line(output, new_host_leaves ? "net host_changes 2 " : "net host_changes 1 "))
            << k << ": " << output;
        EXPECT_TRUE(has_line(output, "empire 1 computer 1 ")) << k << ": " << output;
        for (int e : hostile) EXPECT_TRUE(has_line(output, "empire " + std::to_string(e) + " computer 1 ")) << output;
        for (int e : honest) {
            const bool left = new_host_leaves && e == new_host;
            EXPECT_TRUE(has_line(output, "empire " + std::to_string(e) + (left ? " computer 1 " : " computer 0 ")))
                << output;
        }
    }
    const std::vector<std::string> days = game.day_lines(last);
    EXPECT_EQ(days.size(), 480u) << "1500 ticks are 480 game days";
    for (int k : honest) {
        if (k == new_host && new_host_leaves) {
            EXPECT_GE(game.day_lines(k).size(), 310u);
            expect_prefix(game.day_lines(k), days, "the new host's days");
        } else {
            EXPECT_EQ(game.day_lines(k), days) << k << "'s game parted from the last machine's";
        }
    }
    if (new_host_leaves) {
        EXPECT_NE(game.log(last, "multilog.!").find("Reconnect has no meaning."), std::string::npos)
            << game.log_tail(last);
    }
}

// What the hostile player in the next host's seat (empire 2) does when the host is gone, and
// what the honest machines log of it.
struct NextHostSeat {
    const char* mode;
    const char* honest_log; // in both honest machines' logs
    bool takes_reconnects;  // its 5201 took the honest machines' connections
    bool held;              // it held them open: every one was given up by its machine
};

class HostileNextHost : public ::testing::TestWithParam<NextHostSeat> {};

// The host leaves; the next host's seat is the hostile client's, which never hosts: the two
// honest players give it up, the lower of them hosts, the other reconnects to it, and their
// days are alike. Nothing of the given-up candidate is left to end the game at the next
// change of host: when the new host leaves too, the last player goes on alone.
TEST_P(HostileNextHost, TheHonestMachinesGiveItUpAndGoOnUnderTheNextOne)
{
    NEED_HOSTILE_MACHINES(python);
    const NextHostSeat seat = GetParam();
    Game game(4);
    ASSERT_EQ(game.subnet.error(), "");
    std::vector<ot2test::ProcessResult> hostile = play_with_hostile_seats(game, python, {{2, seat.mode}}, true);
    ASSERT_EQ(hostile[0].exit_code, 0) << hostile[0].output;
    std::printf("%s", hostile[0].output.c_str());
    if (seat.takes_reconnects) {
        EXPECT_GE(reported(hostile[0].output, "reconnects_taken"), 2) << hostile[0].output;
    }
    if (seat.held) {
        EXPECT_EQ(reported(hostile[0].output, "given_up"), reported(hostile[0].output, "reconnects_taken"))
            << "an honest machine kept waiting on the seat: " << hostile[0].output;
        EXPECT_EQ(reported(hostile[0].output, "secrets"), 0) << "the seat holds players' secrets";
    }
    for (int k : {3, 4}) EXPECT_NE(game.log(k, "multilog.!").find(seat.honest_log), std::string::npos) << game.log_tail(k);
    expect_honest_go_on(game, {3, 4}, {2}, true);
}

void PrintTo(const NextHostSeat& seat, std::ostream* out) { *out << seat.mode; }

INSTANTIATE_TEST_SUITE_P(
    Seats, HostileNextHost,
    ::testing::Values(NextHostSeat{"seated", "Reconnect would not work (5:111).", false, false},
                      NextHostSeat{"seated-mute", "No hello from the new host in time", true, false},
                      NextHostSeat{"seated-refuse", "The new host's connection refused: a disconnect chunk", true, false},
                      // Its hello and challenge, and no ticks: every machine would wait for them for good.
                      NextHostSeat{"seated-hello", "The new host sent no ticks in time", true, true}),
    [](const ::testing::TestParamInfo<NextHostSeat>& info) { return test_name_of(info.param.mode); });

// The seat of the next host answers the first machine that reconnects as a new host does at
// first and holds it silent, and sends every other one a disconnect; then it closes. Every
// honest machine gives it up at the same time, whatever it got from it: none goes on under
// the next one while another still waits on the seat, and none is left to play alone when the
// seat closes. They all go on under empire 3.
TEST(NetNamespaces, ANextHostThatAnswersOnlySomeMachinesIsGivenUpByAllAtOnce)
{
    NEED_HOSTILE_MACHINES(python);
    Game game(5);
    ASSERT_EQ(game.subnet.error(), "");
    std::vector<ot2test::ProcessResult> hostile = play_with_hostile_seats(game, python, {{2, "seated-some"}});
    ASSERT_EQ(hostile[0].exit_code, 0) << hostile[0].output;
    std::printf("%s", hostile[0].output.c_str());
    EXPECT_GE(reported(hostile[0].output, "reconnects_taken"), 3) << hostile[0].output;
    EXPECT_EQ(reported(hostile[0].output, "given_up"), 1) << "the machine it held did not give it up";
    int held = 0;
    for (int k : {3, 4, 5}) held += game.log(k, "multilog.!").find("The new host sent no ticks in time") != std::string::npos;
    EXPECT_EQ(held, 1) << "the seat held one machine";
    for (int k : {3, 4, 5}) {
        const std::string log = game.log(k, "multilog.!");
        EXPECT_EQ(log.find("Reconnect has no meaning."), std::string::npos) << k << " played alone" << game.log_tail(k);
        EXPECT_EQ(log.find("this one is cut off"), std::string::npos) << k << game.log_tail(k);
    }
    expect_honest_go_on(game, {3, 4, 5}, {2});
}

// The seat of the next host collects what each machine says in answer to its hello; a machine
// at player 4's own address then claims player 4's id at the new host (empire 3) with what
// player 4's machine said. The seat got nothing that proves anything to another new host: the
// claim is refused, player 4 reconnects and the game goes on in step.
TEST(NetNamespaces, WhatTheNextHostsSeatCollectedClaimsNobodyAtTheNewHost)
{
    NEED_HOSTILE_MACHINES(python);
    Game game(4);
    ASSERT_EQ(game.subnet.error(), "");
    const std::string collected = game.dir.file("collected");
    ot2test::ProcessResult thief;
    std::thread thief_run([&] {
        thief = ot2test::run_process(hostile_argv(game.subnet, 4, python, {"hijack", "10.77.0.3", "240", "3", collected}),
                                     game.dir.path());
    });
    constexpr int TICKS = 1500;
    std::vector<std::thread> runs;
    ot2test::ProcessResult seat;
    runs.emplace_back([&] {
        game.results[1] = ot2test::run_process(
            game.simrun_argv(1, TICKS, {"--net-host", "4", "--exit-at-tick", "500"}), game.dir.path());
    });
    ASSERT_TRUE(game.wait_for_log(1, "Socket: Server ready")) << game.log_tail(1);
    runs.emplace_back([&] {
        seat = ot2test::run_process(hostile_argv(game.subnet, 2, python, {"seated-hello", "10.77.0.1", "240", collected}),
                                    game.dir.path());
    });
    ASSERT_TRUE(game.wait_for_log(1, "Client connecting: bir 2")) << game.log_tail(1);
    for (int k : {3, 4}) {
        runs.emplace_back([&, k] {
            game.results[k] =
                ot2test::run_process(game.simrun_argv(k, TICKS, {"--net-join", "10.77.0.1"}), game.dir.path());
        });
        ASSERT_TRUE(game.wait_for_log(k, "Setting my_id to")) << game.log_tail(k);
    }
    for (std::thread& t : runs) t.join();
    thief_run.join();
    ASSERT_EQ(seat.exit_code, 0) << seat.output;
    ASSERT_EQ(thief.exit_code, 0) << thief.output;
    std::printf("%s%s", seat.output.c_str(), thief.output.c_str());
    EXPECT_EQ(reported(seat.output, "collected"), 2) << seat.output;
    EXPECT_EQ(reported(seat.output, "secrets"), 0) << "the seat holds players' secrets: " << seat.output;
    EXPECT_NE(thief.output.find("hostile hijack refused"), std::string::npos) << thief.output;
    EXPECT_NE(game.log(3, "multilog.!").find("reconnect answer that is not that player's"), std::string::npos)
        << game.log_tail(3);
    expect_honest_go_on(game, {3, 4}, {2});
}

// Two next hosts in a row never host (one gone, one silent): the honest machines give up both,
// empire 4 hosts and empire 5 reaches it within its wait.
TEST(NetNamespaces, TwoNextHostsInARowThatNeverHostAreGivenUpAndTheThirdHosts)
{
    NEED_HOSTILE_MACHINES(python);
    Game game(5);
    ASSERT_EQ(game.subnet.error(), "");
    std::vector<ot2test::ProcessResult> hostile =
        play_with_hostile_seats(game, python, {{2, "seated"}, {3, "seated-mute"}});
    for (const ot2test::ProcessResult& report : hostile) {
        ASSERT_EQ(report.exit_code, 0) << report.output;
        std::printf("%s", report.output.c_str());
    }
    EXPECT_GE(reported(hostile[1].output, "reconnects_taken"), 2) << hostile[1].output;
    expect_honest_go_on(game, {4, 5}, {2, 3});
}

// The next host's machine is gone (its 5201 refuses) for empire 3, while empire 4's connects
// to it go nowhere and time out: empire 4 gives it up some 12 s after empire 3 has, and the
// new host's wait still takes it in.
TEST(NetNamespaces, ANextHostOnePlayerGivesUpLaterIsWaitedForByTheNewHost)
{
    NEED_HOSTILE_MACHINES(python);
    Game game(4);
    ASSERT_EQ(game.subnet.error(), "");
    ASSERT_TRUE(game.subnet.lose_way(4, 2)) << game.subnet.error();
    std::vector<ot2test::ProcessResult> hostile = play_with_hostile_seats(game, python, {{2, "seated"}});
    ASSERT_EQ(hostile[0].exit_code, 0) << hostile[0].output;
    EXPECT_NE(game.log(3, "multilog.!").find("Reconnect would not work (5:111)."), std::string::npos)
        << game.log_tail(3);
    EXPECT_NE(game.log(4, "multilog.!").find("Reconnect would not work (5:110)."), std::string::npos)
        << game.log_tail(4);
    expect_honest_go_on(game, {3, 4}, {2});
}

// The host (machine 1, at a pace of `tick_ms` a tick) and an honest player (machine 2) play
// `ticks`; the hostile client sits in empire 3 in `mode` for at most `seconds`. Returns its
// report once every machine has ended.
ot2test::ProcessResult play_beside_a_seated_hostile(Game& game, const std::string& python, int ticks, int tick_ms,
                                                    const std::string& mode, int seconds)
{
    ot2test::ProcessResult hostile;
    std::thread host([&] {
        game.results[1] = ot2test::run_process(
            game.simrun_argv(1, ticks, {"--net-host", "3", "--unlock-join", "--tick-ms", std::to_string(tick_ms)}),
            game.dir.path());
    });
    EXPECT_TRUE(game.wait_for_log(1, "Socket: Server ready")) << game.log_tail(1);
    std::thread player([&] {
        game.results[2] =
            ot2test::run_process(game.simrun_argv(2, ticks, {"--net-join", "10.77.0.1"}), game.dir.path());
    });
    EXPECT_TRUE(game.wait_for_log(2, "Setting my_id to")) << game.log_tail(2);
    std::thread seat([&] {
        hostile = ot2test::run_process(
            hostile_argv(game.subnet, 3, python, {mode, "10.77.0.1", std::to_string(seconds)}), game.dir.path());
    });
    for (std::thread* t : {&host, &player, &seat}) t->join();
    return hostile;
}

// The host and the honest player played the same 1500 ticks, day by day.
void expect_host_and_player_in_step(Game& game)
{
    const std::vector<std::string> days1 = game.day_lines(1);
    EXPECT_EQ(days1.size(), 480u) << "1500 ticks are 480 game days";
    EXPECT_EQ(game.day_lines(2), days1) << "the honest player's game parted from the host's";
}

class EmptyCommandFlood : public ::testing::TestWithParam<const char*> {};

// A seated hostile player (empire 3) sends 10.8 KB of commands that do nothing for each of its
// ticks; the honest player (empire 2) is on a line of 1 Mbit/s, which carries the game's own
// traffic many times over. The flood reaches nobody: the honest player keeps up, is never taken
// out, and the host and it play alike to the end.
TEST_P(EmptyCommandFlood, AnHonestPlayerOnASlowLineKeepsUpAndPlaysToTheEnd)
{
    NEED_HOSTILE_MACHINES(python);
    const std::string mode = GetParam();
    Game game(3);
    ASSERT_EQ(game.subnet.error(), "");
    if (!game.subnet.slow_line(2, "1mbit")) GTEST_SKIP() << game.subnet.error();
    const ot2test::ProcessResult hostile = play_beside_a_seated_hostile(game, python, 1500, 20, mode, 240);

    ASSERT_EQ(hostile.exit_code, 0) << hostile.output;
    std::printf("%s", hostile.output.c_str());
    EXPECT_GT(reported(hostile.output, "bytes"), 1000l * 10800) << "the flood was short";
    for (int k : {1, 2})
        ASSERT_EQ(game.results[k].exit_code, 0) << k << ": " << game.results[k].output << game.log_tail(k);
    const std::string host_log = game.log(1, "multilog.!");
    EXPECT_EQ(host_log.find("Player 2 (Joiner) held the game"), std::string::npos) << game.log_tail(1);
    for (int k : {1, 2}) {
        EXPECT_TRUE(has_line(game.results[k].output, "net host_changes 0 ")) << k << ": " << game.results[k].output;
        EXPECT_TRUE(has_line(game.results[k].output, "empire 2 computer 0 ")) << k << ": " << game.results[k].output;
    }
    expect_host_and_player_in_step(game);
    EXPECT_LT(log_bytes(game.data(1)), 20ll << 20) << "the host's logs";
    EXPECT_LT(log_bytes(game.data(2)), 20ll << 20) << "the honest player's logs";
}

INSTANTIATE_TEST_SUITE_P(NetNamespaces, EmptyCommandFlood, ::testing::Values("noop-flood", "order-flood"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return test_name_of(info.param); });

// A seated hostile player (empire 3) holds each of its packets 25 s, just under the host's limit
// of silence: the host drops it once the game has waited for it half of the watch's while,
// however few the waits, and it is told so; the host and the honest player go on alike.
TEST(NetNamespaces, APlayerThatHoldsEachPacketJustUnderTheSilenceLimitIsDroppedAndTold)
{
    NEED_HOSTILE_MACHINES(python);
    Game game(3);
    ASSERT_EQ(game.subnet.error(), "");
    const ot2test::ProcessResult hostile = play_beside_a_seated_hostile(game, python, 1500, 10, "drip-25", 150);

    ASSERT_EQ(hostile.exit_code, 0) << hostile.output;
    std::printf("%s", hostile.output.c_str());
    EXPECT_EQ(reported(hostile.output, "kicked"), DISCONNECT_WAIT_KICK) << "the dripping player was not sent away";
    for (int k : {1, 2})
        ASSERT_EQ(game.results[k].exit_code, 0) << k << ": " << game.results[k].output << game.log_tail(k);
    EXPECT_NE(game.log(1, "multilog.!").find("held the game"), std::string::npos) << game.log_tail(1);
    for (int k : {1, 2}) {
        EXPECT_TRUE(has_line(game.results[k].output, "empire 2 computer 0 ")) << k << ": " << game.results[k].output;
        EXPECT_TRUE(has_line(game.results[k].output, "empire 3 computer 1 ")) << k << ": " << game.results[k].output;
    }
    expect_host_and_player_in_step(game);
}

// The host of a running game (machine 1) and its player (machine 2), at a pace of `tick_ms`
// a tick; the hostile client at machine 3 comes on day 30, and a player joins from machine 4
// later. The test decides when, and what the hostile one does.
struct LateJoin {
    LateJoin(int ticks, int tick_ms) : game(4, 2), ticks(ticks)
    {
        runs.emplace_back([this, tick_ms] {
            game.results[1] = ot2test::run_process(
                game.simrun_argv(1, this->ticks,
                                 {"--net-host", "2", "--unlock-join", "--tick-ms", std::to_string(tick_ms)}),
                game.dir.path());
            host_ended = true;
        });
        game.wait_for_log(1, "Socket: Server ready");
        runs.emplace_back([this] {
            game.results[2] = ot2test::run_process(game.simrun_argv(2, this->ticks, {"--net-join", "10.77.0.1"}),
                                                   game.dir.path());
        });
    }
    void start_hostile(const std::string& python, const std::vector<std::string>& args)
    {
        game.wait_for_days(1, 30);
        hostile_run = std::thread([this, python, args] {
            hostile = ot2test::run_process(hostile_argv(game.subnet, 3, python, args), game.dir.path());
            hostile_ended = true;
        });
    }
    // Machine 4 joins the running game for `ticks` ticks; it tries again while the host turns
    // it away for a reason in `again` (a join under way).
    void late_join(int joiner_ticks, const std::vector<std::string>& again = {}, const char* at = "10.77.0.1")
    {
        ot2test::wait_until(
            [&] {
                late = ot2test::run_process(game.simrun_argv(4, joiner_ticks, {"--net-join", at}), game.dir.path());
                ++late_tries;
                for (const std::string& reason : again)
                    if (late.output.find("in the lobby, reason " + reason + "\n") != std::string::npos && !host_ended)
                        return false;
                return true;
            },
            WAIT_LIMIT_S);
    }
    void finish()
    {
        if (hostile_run.joinable()) hostile_run.join();
        for (std::thread& t : runs) t.join();
    }
    // The honest machines played in step: the host and its player to the end, the late player
    // while it played.
    void expect_in_step()
    {
        for (int k = 1; k <= 2; ++k)
            ASSERT_EQ(game.results[k].exit_code, 0) << k << ": " << game.results[k].output << game.log_tail(k);
        ASSERT_EQ(late.exit_code, 0) << late.output << game.log_tail(4) << game.log_tail(1);
        EXPECT_TRUE(has_line(game.results[1].output, "net host_changes 0 reconnects 0 players_left 1 joins 1"))
            << game.results[1].output;
        const std::vector<std::string> days1 = game.day_lines(1);
        EXPECT_EQ(days1.size(), static_cast<size_t>(ticks) * 8 / 25) << "3.125 ticks a day";
        EXPECT_EQ(game.day_lines(2), days1) << "the host and its player parted";
        expect_days_within(game.day_lines(4), days1, 50, "the late player");
        EXPECT_LT(log_bytes(game.data(1)), 20ll << 20) << "the host's logs";
    }

    Game game;
    int ticks;
    std::vector<std::thread> runs;
    std::thread hostile_run;
    std::atomic<bool> host_ended{false}, hostile_ended{false};
    ot2test::ProcessResult hostile, late;
    int late_tries = 0;
};

// Twenty connections whose hellos the host of a running game refuses (a wrong version, the
// game framing, junk) leave it room for a player who joins afterwards.
TEST(NetNamespaces, RefusedHellosInARunningGameLeaveRoomForALateJoiner)
{
    NEED_HOSTILE_MACHINES(python);
    LateJoin run(4000, 5);
    ASSERT_EQ(run.game.subnet.error(), "");
    run.start_hostile(python, {"refused", "10.77.0.1", "120", "20"});
    run.hostile_run.join();
    run.late_join(600);
    run.finish();
    ASSERT_EQ(run.hostile.exit_code, 0) << run.hostile.output;
    std::printf("%s", run.hostile.output.c_str());
    EXPECT_EQ(reported(run.hostile.output, "connections"), 20) << run.hostile.output;
    EXPECT_EQ(reported(run.hostile.output, "closed"), 20) << "the host kept a refused connection open";
    run.expect_in_step();
}

// A client that asks to join the running game again and again and never accepts the settings
// holds nobody's game: the host's days go on in every 10 seconds of it, and a player who joins
// meanwhile comes in once the host no longer takes joins from that client's address.
TEST(NetNamespaces, AJoinerThatNeverGetsReadyStopsNoGameAndKeepsNoPlayerOut)
{
    NEED_HOSTILE_MACHINES(python);
    constexpr int ATTACK_S = 45;
    LateJoin run(3200, 20);
    ASSERT_EQ(run.game.subnet.error(), "");
    run.start_hostile(python, {"join-loop", "10.77.0.1", std::to_string(ATTACK_S)});
    // The host's days, looked at four times a second while the hostile client is at it.
    std::vector<std::pair<double, size_t>> seen;
    std::thread watch([&] {
        const auto start = std::chrono::steady_clock::now();
        while (!run.hostile_ended && !run.host_ended) {
            const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            seen.emplace_back(at, run.game.day_lines(1).size());
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(5));
    // Turned away while the hostile client's join is under way (6) or the game waits at a join
    // (3).
    run.late_join(300, {"6", "3"});
    watch.join();
    run.finish();
    ASSERT_EQ(run.hostile.exit_code, 0) << run.hostile.output;
    std::printf("%s", run.hostile.output.c_str());
    std::printf("late player tries %d\n", run.late_tries);
    EXPECT_GE(reported(run.hostile.output, "connections"), 2) << "the hostile client asked to join once only";
    ASSERT_GE(seen.size(), 4u * (ATTACK_S - 5));
    // For every look, a later look within 10 s has more days.
    size_t stood_from = 0;
    double longest = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].second > seen[stood_from].second) stood_from = i;
        longest = std::max(longest, seen[i].first - seen[stood_from].first);
    }
    EXPECT_LT(longest, 10.0) << "the host's game stood still";
    // Dropped when its time is up, or a few seconds after the late player came to wait for it.
    EXPECT_NE(run.game.log(1, "multilog.!").find(" ms: join dropped"), std::string::npos);
    run.expect_in_step();
}

// Players behind one address (a LAN party behind one router): a forwarder at machine 9 passes
// seven players' connections on to the host, which sees them all come from 10.77.0.9. All get a
// lobby place, and the eight play alike to the end.
TEST(NetNamespaces, EightPlayersBehindOneAddressAllGetIn)
{
    NEED_HOSTILE_MACHINES(python);
    Game game(9, 8);
    ASSERT_EQ(game.subnet.error(), "");
    constexpr int TICKS = 1000;
    ot2test::ProcessResult router;
    std::vector<std::thread> runs;
    runs.emplace_back([&] {
        game.results[1] =
            ot2test::run_process(game.simrun_argv(1, TICKS, {"--net-host", "8"}), game.dir.path());
    });
    ASSERT_TRUE(game.wait_for_log(1, "Socket: Server ready")) << game.log_tail(1);
    std::thread router_run([&] {
        router = ot2test::run_process(hostile_argv(game.subnet, 9, python, {"forward", "10.77.0.1", "240"}),
                                      game.dir.path());
    });
    for (int k = 2; k <= 8; ++k) {
        runs.emplace_back([&, k] {
            // The forwarder may not listen yet: a joiner that finds nobody tries again.
            ot2test::wait_until(
                [&] {
                    game.results[k] =
                        ot2test::run_process(game.simrun_argv(k, TICKS, {"--net-join", "10.77.0.9"}), game.dir.path());
                    return game.results[k].output.find("cannot connect") == std::string::npos;
                },
                WAIT_LIMIT_S);
        });
        ASSERT_TRUE(game.wait_for_log(k, "Setting my_id to")) << game.log_tail(k);
    }
    for (std::thread& t : runs) t.join();
    router_run.join();
    std::printf("%s", router.output.c_str());
    EXPECT_EQ(reported(router.output, "connections"), 7) << router.output;
    for (int k = 1; k <= 8; ++k)
        ASSERT_EQ(game.results[k].exit_code, 0) << k << ": " << game.results[k].output << game.log_tail(k);
    EXPECT_EQ(count_lines_with(game.log(1, "multilog.!"), "New connection accepted"), 7u);
    const std::vector<std::string> days1 = game.day_lines(1);
    EXPECT_EQ(days1.size(), 320u) << "1000 ticks are 320 game days";
    for (int k = 2; k <= 8; ++k) {
        EXPECT_TRUE(has_line(game.results[k].output, "empire " + std::to_string(k) + " computer 0 "))
            << k << ": " << game.results[k].output;
        EXPECT_EQ(game.day_lines(k), days1) << k << "'s game parted from the host's";
    }
}

// Players behind one address in a running game: a hostile client at machine 3 asks to join
// again and again and never accepts the settings, and an honest player joins through a forwarder
// at the same machine, so that the host sees both at one address. The honest player is held out
// for a few seconds at most: it comes in and plays its game while the hostile client is still at
// it; a join from there while joins wait is told why.
TEST(NetNamespaces, AJoinerBehindAHostilesAddressIsHeldOutAFewSecondsAtMost)
{
    NEED_HOSTILE_MACHINES(python);
    constexpr int ATTACK_S = 60;
    LateJoin run(3200, 20);
    ASSERT_EQ(run.game.subnet.error(), "");
    run.start_hostile(python, {"join-loop", "10.77.0.1", std::to_string(ATTACK_S)});
    ot2test::ProcessResult router;
    std::thread router_run([&] {
        router = ot2test::run_process(
            hostile_argv(run.game.subnet, 3, python, {"forward", "10.77.0.1", std::to_string(ATTACK_S)}),
            run.game.dir.path());
    });
    std::this_thread::sleep_for(std::chrono::seconds(5));
    // Turned away while another join is under way past the waiting room (6), while the game
    // waits at a join (3), or for the few seconds joins from the address wait (17).
    run.late_join(300, {"6", "3", "17"}, "10.77.0.3");
    const bool hostile_still_at_it = !run.hostile_ended;
    run.finish();
    router_run.join();
    ASSERT_EQ(run.hostile.exit_code, 0) << run.hostile.output;
    std::printf("%s%s", run.hostile.output.c_str(), router.output.c_str());
    std::printf("late player tries %d\n", run.late_tries);
    EXPECT_TRUE(hostile_still_at_it) << "the late player came in only once the hostile client had stopped";
    EXPECT_GE(reported(router.output, "connections"), 1) << router.output;
    const std::string host_log = run.game.log(1, "multilog.!");
    EXPECT_NE(host_log.find("not ready while others wait to join, in 5000 ms: join dropped"), std::string::npos)
        << run.game.log_tail(1);
    EXPECT_NE(host_log.find("refused: joins from there wait"), std::string::npos) << run.game.log_tail(1);
    run.expect_in_step();
}

// Sixteen connections that never say hello, each opened again as soon as the host closes it,
// keep none of three players out of the lobby, and the host's log notes them now and then.
TEST(NetNamespaces, IdleConnectionsKeepNoPlayerOutOfTheLobby)
{
    NEED_HOSTILE_MACHINES(python);
    Game game(5, 4);
    ASSERT_EQ(game.subnet.error(), "");
    ot2test::ProcessResult hostile;
    std::thread hostile_run;
    game.play(1500, {}, nullptr, [&] {
        hostile_run = std::thread([&] {
            hostile = ot2test::run_process(hostile_argv(game.subnet, 5, python, {"idle-many", "10.77.0.1", "20"}),
                                           game.dir.path());
        });
        // The joiners come once the idle connections are in (a connect beyond the listener's
        // backlog waits a second for its next try).
        game.wait_for_log(1, "New connection accepted: sv:1 svlesz:0, gamestart:0");
        std::this_thread::sleep_for(std::chrono::seconds(3));
    });
    hostile_run.join();
    ASSERT_EQ(hostile.exit_code, 0) << hostile.output;
    std::printf("%s", hostile.output.c_str());
    EXPECT_GT(reported(hostile.output, "connections"), 100) << "the host closed few connections";
    for (int k = 1; k <= 4; ++k)
        ASSERT_EQ(game.results[k].exit_code, 0) << k << ": " << game.results[k].output << game.log_tail(k);
    const std::vector<std::string> days1 = game.day_lines(1);
    EXPECT_EQ(days1.size(), 480u);
    for (int k = 2; k <= 4; ++k) EXPECT_EQ(game.day_lines(k), days1) << k;
    const std::string log = game.log(1, "multilog.!");
    const size_t accepted = count_lines_with(log, "New connection accepted");
    std::printf("host accepted lines %zu\n", accepted);
    EXPECT_LT(accepted, 400u) << "a line or more for every connection";
    EXPECT_LT(log_bytes(game.data(1)), 20ll << 20) << "the host's logs";
}

} // namespace
