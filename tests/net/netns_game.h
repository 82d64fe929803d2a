// Machines of one network game as simrun processes, each in a network namespace of its own:
// veth pairs into a bridge on 10.77.0.0/24, machine k at 10.77.0.k. Each namespace has its own
// ports 5200-5202, so that every machine can listen on 5201 for a new host as real machines
// do, and these runs take no lock. Namespaces need root (ip netns); otherwise a test runs
// itself again inside an unprivileged user namespace (unshare -Urnm). Where neither works it
// is skipped with the error, never passed.
#pragma once
#include "net_game_logs.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using nettest::lines_of;

// Every host plays the game of one seed: with one from the clock a run now and then played a
// galaxy in which a computer empire took the passive host's last planet before the end.
constexpr int NET_GAME_SEED = 1;

inline bool has_line(const std::string& text, const std::string& prefix)
{
    for (const std::string& line : lines_of(text))
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

inline std::string find_program(const std::string& name)
{
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::istringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = dir + "/" + name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// The namespaces of one test: a bridge and one machine each, removed at the end.
class Subnet {
public:
    explicit Subnet(int machines) : machines_(machines)
    {
        static int counter = 0;
        tag_ = "ot2n" + std::to_string(::getpid()) + "x" + std::to_string(counter++);
        ip_ = find_program("ip");
        if (ip_.empty()) {
            error_ = "no ip program (iproute2)";
            return;
        }
        std::vector<std::vector<std::string>> steps = {{"netns", "add", bridge()},
                                                       {"-n", bridge(), "link", "add", "br0", "type", "bridge"},
                                                       {"-n", bridge(), "link", "set", "br0", "up"}};
        for (int k = 1; k <= machines; ++k) {
            std::string veth = "v" + std::to_string(k), address = "10.77.0." + std::to_string(k) + "/24";
            steps.push_back({"netns", "add", machine(k)});
            steps.push_back(
                {"-n", bridge(), "link", "add", veth, "type", "veth", "peer", "name", "eth0", "netns", machine(k)});
            steps.push_back({"-n", bridge(), "link", "set", veth, "master", "br0"});
            steps.push_back({"-n", bridge(), "link", "set", veth, "up"});
            steps.push_back({"-n", machine(k), "addr", "add", address, "dev", "eth0"});
            steps.push_back({"-n", machine(k), "link", "set", "eth0", "up"});
            steps.push_back({"-n", machine(k), "link", "set", "lo", "up"});
            // As on a real LAN: broadcasts to 255.255.255.255 go out by the default route.
            steps.push_back({"-n", machine(k), "route", "add", "default", "dev", "eth0"});
        }
        for (const auto& step : steps)
            if (!ip(step)) return;
    }
    ~Subnet()
    {
        if (ip_.empty()) return;
        for (int k = 1; k <= machines_; ++k) ip({"netns", "del", machine(k)}, false);
        ip({"netns", "del", bridge()}, false);
    }
    Subnet(const Subnet&) = delete;
    Subnet& operator=(const Subnet&) = delete;

    const std::string& error() const { return error_; }
    std::string machine(int k) const { return tag_ + "m" + std::to_string(k); }
    std::string bridge() const { return tag_ + "b"; }
    // Machine k's side of its veth pair goes down: it can reach nobody.
    bool cut_off(int k) { return ip({"-n", machine(k), "link", "set", "eth0", "down"}); }
    // What machine k sends to machine `to` goes to a link address nobody has: its connects
    // there wait for their time-out, while the others reach `to` as before.
    bool lose_way(int k, int to)
    {
        return ip({"-n", machine(k), "neigh", "replace", "10.77.0." + std::to_string(to), "lladdr",
                   "02:00:00:00:00:01", "dev", "eth0", "nud", "permanent"});
    }
    std::vector<std::string> exec_in(int k) const { return {ip_, "netns", "exec", machine(k)}; }
    // Machine k's line carries `rate` (a tc rate such as "1mbit") each way, as a slow home line
    // does; false (with the error) when tc is missing or refuses.
    bool slow_line(int k, const std::string& rate)
    {
        const std::string tc = find_program("tc");
        if (tc.empty()) {
            error_ = "no tc program (iproute2)";
            return false;
        }
        const std::vector<std::string> shape = {"root", "tbf", "rate", rate, "burst", "16kb", "latency", "300ms"};
        for (const auto& [ns, dev] : {std::pair{bridge(), "v" + std::to_string(k)}, std::pair{machine(k), std::string("eth0")}}) {
            std::vector<std::string> argv{tc, "-n", ns, "qdisc", "add", "dev", dev};
            argv.insert(argv.end(), shape.begin(), shape.end());
            ot2test::ProcessResult r = ot2test::run_process(argv, "/", {}, 60);
            if (r.exit_code != 0) {
                error_ = "tc: " + r.output;
                return false;
            }
        }
        return true;
    }

private:
    bool ip(const std::vector<std::string>& args, bool note_error = true)
    {
        std::vector<std::string> argv{ip_};
        argv.insert(argv.end(), args.begin(), args.end());
        ot2test::ProcessResult r = ot2test::run_process(argv, "/", {}, 60);
        if (r.exit_code == 0) return true;
        if (note_error && error_.empty()) {
            error_ = "ip";
            for (const std::string& a : args) error_ += " " + a;
            error_ += ": " + r.output;
        }
        return false;
    }

    int machines_;
    std::string tag_, ip_, error_;
};

// Runs the current test again inside a user namespace of its own, where this process is root
// of its own network and mount namespaces. Returns false when that cannot be done (`why`).
inline bool rerun_in_user_namespace(std::string& why, ot2test::ProcessResult& result)
{
    std::string unshare = find_program("unshare");
    if (unshare.empty()) {
        why = "not root, and no unshare program (util-linux)";
        return false;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    char self[4096] = {};
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        why = "cannot find this test program";
        return false;
    }
    // A fresh /run of its own, where ip netns keeps its names.
    result = ot2test::run_process({unshare, "-Urnm", "/bin/sh", "-c", "mount -t tmpfs none /run && exec \"$0\" \"$@\"",
                                   std::string(self, static_cast<size_t>(n)), filter},
                                  "/", {{"OT2_NETNS_INNER", "1"}});
    if (result.output.find("[  SKIPPED ]") != std::string::npos || result.exit_code == 127 ||
        (result.exit_code != 0 && result.output.find("[ RUN      ]") == std::string::npos)) {
        why = "not root, and unshare -Urnm did not give a user namespace: " + result.output;
        return false;
    }
    return true;
}

// How a test runs where it may: true when this process can make namespaces itself; false
// when the test is over (done in a user namespace, or skipped).
#define NEED_NAMESPACES()                                                                                              \
    do {                                                                                                               \
        if (::geteuid() != 0) {                                                                                        \
            if (std::getenv("OT2_NETNS_INNER")) GTEST_SKIP() << "no root in the user namespace";                       \
            std::string why;                                                                                           \
            ot2test::ProcessResult inner;                                                                              \
            if (!rerun_in_user_namespace(why, inner)) GTEST_SKIP() << why;                                             \
            ASSERT_EQ(inner.exit_code, 0) << inner.output;                                                             \
            return;                                                                                                    \
        }                                                                                                              \
    } while (0)

// How long a wait on the machines' processes may take: long, for a loaded machine, and within
// the CTest limit of the whole test.
constexpr int WAIT_LIMIT_S = 300;

struct Game {
    // `players` of the machines meet in the lobby (all when 0); the others may come later.
    explicit Game(int machines, int players = 0)
        : subnet(machines), count(players ? players : machines), results(static_cast<size_t>(machines) + 1)
    {
        for (int k = 1; k <= machines; ++k) {
            std::string folder = data(k);
            ot2test::copy_tree(OT2_SAMPLE_DIR, folder);
            // Each machine keeps its logs in its own folder: the new host's wait is read there.
            std::string config = ot2test::read_file(folder + "/init/config");
            size_t at = config.find("nolog=1");
            if (at != std::string::npos) config.replace(at, 7, "nolog=0");
            std::ofstream(folder + "/init/config", std::ios::binary | std::ios::trunc) << config;
        }
    }
    std::string data(int k) const { return dir.file("m" + std::to_string(k)); }
    // Machine k's simrun with its folder and day file, and `options`.
    std::vector<std::string> simrun_argv(int k, int ticks, const std::vector<std::string>& options) const
    {
        std::vector<std::string> argv = subnet.exec_in(k);
        argv.push_back(std::string(OT2_TOOLS_DIR) + "/simrun");
        argv.insert(argv.end(), options.begin(), options.end());
        if (std::find(options.begin(), options.end(), "--net-host") != options.end())
            argv.insert(argv.end(), {"--seed", std::to_string(NET_GAME_SEED)});
        argv.insert(argv.end(), {"--ticks", std::to_string(ticks), "--data", data(k), "--day-hashes", days(k)});
        return argv;
    }
    // Waits until machine k's network log holds `text`.
    bool wait_for_log(int k, const std::string& text) const
    {
        return ot2test::wait_until([&] { return log(k, "multilog.!").find(text) != std::string::npos; }, WAIT_LIMIT_S);
    }
    // Waits until machine k has written `count` day lines: the game has passed that day.
    bool wait_for_days(int k, size_t count) const
    {
        return ot2test::wait_until([&] { return day_lines(k).size() >= count; }, WAIT_LIMIT_S);
    }
    std::string days(int k) const { return dir.file("m" + std::to_string(k) + ".days"); }
    std::string log(int k, const char* name) const { return ot2test::read_file(data(k) + "/" + name); }
    std::vector<std::string> day_lines(int k) const { return lines_of(ot2test::read_file(days(k))); }
    // The end of machine k's network log, for a failure message.
    std::string log_tail(int k) const
    {
        return "\nmachine " + std::to_string(k) + "'s network log ends:\n" +
               nettest::folded_tail(this->log(k, "multilog.!"), 120);
    }

    // Machine 1 hosts `count` players; the others join it one after the other, each once the
    // one before has its client id, so that machine k plays empire k. `extra[k]` are machine
    // k's own options; `after_host` runs when the host's process has ended, `before_joiners`
    // once the host listens.
    void play(int ticks, const std::vector<std::vector<std::string>>& extra, const std::function<void()>& after_host,
              const std::function<void()>& before_joiners = nullptr)
    {
        auto argv_of = [&](int k) {
            std::vector<std::string> argv = k == 1 ? std::vector<std::string>{"--net-host", std::to_string(count)}
                                                   : std::vector<std::string>{"--net-join", "10.77.0.1"};
            if (static_cast<size_t>(k) < extra.size()) argv.insert(argv.end(), extra[k].begin(), extra[k].end());
            return simrun_argv(k, ticks, argv);
        };
        std::vector<std::thread> runs;
        std::vector<std::atomic<bool>> ended(static_cast<size_t>(count) + 1);
        runs.emplace_back([&] {
            results[1] = ot2test::run_process(argv_of(1), dir.path());
            ended[1] = true;
            if (after_host) after_host();
        });
        // The joiners come once the host listens (a joiner that still finds nobody tries again),
        // each once the one before has its id or has ended.
        auto wait_for = [&](int k, const char* line) {
            ot2test::wait_until(
                [&] { return ended[k] || log(k, "multilog.!").find(line) != std::string::npos; }, WAIT_LIMIT_S);
        };
        wait_for(1, "Socket: Server ready");
        if (before_joiners) before_joiners();
        for (int k = 2; k <= count; ++k) {
            runs.emplace_back([&, k] {
                ot2test::wait_until(
                    [&] {
                        results[k] = ot2test::run_process(argv_of(k), dir.path());
                        return ended[1] || results[k].output.find("cannot connect") == std::string::npos;
                    },
                    WAIT_LIMIT_S);
                ended[k] = true;
            });
            wait_for(k, "Setting my_id to");
        }
        for (std::thread& t : runs) t.join();
    }

    ot2test::TempDir dir{false};
    Subnet subnet;
    int count;
    std::vector<ot2test::ProcessResult> results;
};

// A joiner's days are those of the machine it joined from its first day on, for as long as
// both played (at least `at_least` days).
inline void expect_days_within(const std::vector<std::string>& joiner, const std::vector<std::string>& host,
                               size_t at_least, const char* what)
{
    ASSERT_FALSE(joiner.empty()) << what;
    auto first = std::find(host.begin(), host.end(), joiner.front());
    ASSERT_NE(first, host.end()) << what << ": its first day is none of the host's";
    const size_t shared = std::min(static_cast<size_t>(host.end() - first), joiner.size());
    EXPECT_GE(shared, at_least) << what;
    EXPECT_TRUE(std::equal(joiner.begin(), joiner.begin() + static_cast<std::ptrdiff_t>(shared), first))
        << what << ": out of step";
}

// The days (or log lines) a machine recorded are those of the machine that went on, as far as
// it got.
inline void expect_prefix(const std::vector<std::string>& shorter, const std::vector<std::string>& longer, const char* what)
{
    ASSERT_LE(shorter.size(), longer.size()) << what;
    auto differ = std::mismatch(shorter.begin(), shorter.end(), longer.begin());
    EXPECT_TRUE(differ.first == shorter.end())
        << what << ": line " << (differ.first - shorter.begin()) << " of " << shorter.size() << ", "
        << (differ.first == shorter.end() ? std::string() : *differ.first + " against " + *differ.second);
}

// The peak resident memory of the process whose command line holds `marker`, in kB (0 when
// there is none): the host's, read from /proc as it runs.
inline long peak_memory_kb(const std::string& marker)
{
    long peak = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmdline = ot2test::read_file(entry.path().string() + "/cmdline");
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find(marker) == std::string::npos || cmdline.find("simrun") == std::string::npos) continue;
        std::istringstream status(ot2test::read_file(entry.path().string() + "/status"));
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) peak = std::max(peak, std::atol(line.c_str() + 6));
    }
    return peak;
}

// The bytes of the logs and dumps in a machine's folder.
inline long long log_bytes(const std::string& folder)
{
    long long n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".!") n += static_cast<long long>(entry.file_size());
    return n;
}

// The number after `word` in the hostile client's report line; -1 when it has none.
inline long reported(const std::string& output, const std::string& word)
{
    size_t at = output.find(" " + word + " ");
    return at == std::string::npos ? -1 : std::atol(output.c_str() + at + word.size() + 2);
}

// The hostile client (tests/net/hostile_client.py) in machine k's namespace: `args` are its
// mode, the address it goes for, the seconds and what else the mode takes.
inline std::vector<std::string> hostile_argv(const Subnet& subnet, int k, const std::string& python,
                                             const std::vector<std::string>& args)
{
    std::vector<std::string> argv = subnet.exec_in(k);
    argv.insert(argv.end(), {python, std::string(OT2_SOURCE_DIR) + "/tests/net/hostile_client.py"});
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

} // namespace
