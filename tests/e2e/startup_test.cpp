// The real program, headless, on a copy of the sample game folder.
#include "gamestate/calendar.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using ot2test::read_file;
using ot2test::read_lines;
using ot2test::run_process;
using ot2test::TempDir;
using ot2test::write_file;

namespace {

struct GameFolder {
    TempDir dir{false};
    std::string game = dir.path() + "/game";
    GameFolder(const std::string& config, const std::string& events)
    {
        ot2test::copy_tree(OT2_SAMPLE_DIR, game);
        write_file(game + "/init/config", config);
        write_file(dir.path() + "/events.txt", events);
        std::filesystem::create_directories(dir.path() + "/run");
    }
    std::map<std::string, std::string> env(int step_ms = 10) const
    {
        return {{"OT2_CLOCK_STEP_MS", std::to_string(step_ms)},
                {"OT2_EVENTS", dir.path() + "/events.txt"},
                {"OT2_REGISTRY", dir.path() + "/registry.txt"},
                {"OT2_RUNTIME_DIR", dir.path() + "/run"},
                {"SDL_VIDEODRIVER", "dummy"},
                {"SDL_AUDIODRIVER", "dummy"}};
    }
    std::string file(const std::string& name) const { return game + "/" + name; }
    // For a run that crashes: the crash frame abandons the crashed stack, and what that stack
    // held on the heap is no leak of the program, so a sanitizer build checks none at exit.
    std::map<std::string, std::string> crash_env() const
    {
        auto e = env();
        const char* options = std::getenv("ASAN_OPTIONS");
        e["ASAN_OPTIONS"] = std::string(options && *options ? std::string(options) + ":" : "") + "detect_leaks=0";
        return e;
    }
};

bool contains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

int count_lines_with(const std::vector<std::string>& lines, const std::string& text)
{
    int n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
}

// The children of this process, from /proc.
std::vector<pid_t> child_pids()
{
    std::vector<pid_t> pids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::istringstream in(read_file(task.path().string() + "/children"));
        for (pid_t pid; in >> pid;) pids.push_back(pid);
    }
    return pids;
}

} // namespace

TEST(EndToEnd, StartsRunsAndClosesCleanly)
{
    GameFolder g("nolog=0\nsinglelog=1\n", "# the window's close button after two seconds\n2000 close\n");
    auto r = run_process({OT2_BINARY}, g.game, g.env());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    auto prglog = read_lines(g.file("prglog.!"));
    EXPECT_TRUE(contains(prglog, "START   0")) << read_file(g.file("prglog.!"));
    EXPECT_TRUE(contains(prglog, "Version Demo 1.00f   0"));
    auto syslog = read_lines(g.file("syslog.!"));
    EXPECT_TRUE(contains(syslog, "Mouse cursor restored."));
    EXPECT_TRUE(contains(syslog, "QUIT: KilepesKell 1"));
    auto registry = read_file(g.dir.path() + "/registry.txt");
    for (const char* value : {"Sound Volume=100", "Music Volume=100", "Gamma Correction=50", "Save slot=1",
                              "OptionsKellAutoSave=1", "OptionsKellRadarRange=1", "IRC Address="})
        EXPECT_NE(registry.find(value), std::string::npos) << value << "\n" << registry;
}

// SIGTERM and SIGINT end a program without a window as its close button does: the settings
// are saved and the logs end with the quit. Nothing else would end this run.
TEST(EndToEnd, StopSignalsEndAProgramWithoutAWindowCleanly)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        GameFolder g("nolog=0\nsinglelog=1\n", "");
        // The real clock and no event script: the menu waits for a player who never comes.
        auto env = g.env();
        env.erase("OT2_CLOCK_STEP_MS");
        env.erase("OT2_EVENTS");
        bool sent = false;
        std::thread sender([&] {
            // Once the program runs its main loop (this test's only child then is the game).
            if (!ot2test::wait_until([&] { return contains(read_lines(g.file("prglog.!")), "START   0"); }, 120))
                return;
            const std::vector<pid_t> children = child_pids();
            if (children.size() != 1) return;
            sent = ::kill(children[0], sig) == 0;
        });
        auto r = run_process({OT2_BINARY}, g.game, env, 120);
        sender.join();
        ASSERT_TRUE(sent) << r.output;
        EXPECT_EQ(r.exit_code, 0) << r.output;
        auto syslog = read_lines(g.file("syslog.!"));
        EXPECT_TRUE(contains(syslog, "Mouse cursor restored.")) << read_file(g.file("syslog.!"));
        EXPECT_TRUE(contains(syslog, "QUIT: getmessage over, 0"));
        auto registry = read_file(g.dir.path() + "/registry.txt");
        EXPECT_NE(registry.find("Sound Volume=100"), std::string::npos) << registry;
    }
}

TEST(EndToEnd, DefaultSettingsWriteNoLogs)
{
    GameFolder g("", "100 close\n");
    auto r = run_process({OT2_BINARY}, g.game, g.env());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_FALSE(std::filesystem::exists(g.file("prglog.!")));
    EXPECT_FALSE(std::filesystem::exists(g.file("syslog.!")));
}

TEST(EndToEnd, StoredSettingsAreReadBackAtTheNextStart)
{
    GameFolder g("", "100 close\n");
    write_file(g.dir.path() + "/registry.txt", "Sound Volume=40\nOptionsKellAutoSave=0\n");
    auto r = run_process({OT2_BINARY}, g.game, g.env());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    auto registry = read_file(g.dir.path() + "/registry.txt");
    EXPECT_NE(registry.find("Sound Volume=40"), std::string::npos) << registry;
    EXPECT_NE(registry.find("OptionsKellAutoSave=0"), std::string::npos) << registry;
}

// A copy started while another runs ends at once with exit code 0, and tells on stderr which
// process holds the lock; the first copy plays on.
TEST(EndToEnd, SecondInstanceEndsAtOnceAndNamesTheRunningCopy)
{
    GameFolder first("nolog=0\nsinglelog=1\n", "");
    // It plays until the second copy has ended.
    const std::string gate = first.dir.path() + "/second-copy-done";
    write_file(first.dir.path() + "/events.txt", "100 wait " + gate + "\n200 close\n");
    ot2test::ProcessResult first_result;
    std::thread first_thread([&] { first_result = run_process({OT2_BINARY}, first.game, first.env()); });
    const std::string lock = first.dir.path() + "/run/orvandel2.lock";
    const bool locked = ot2test::wait_until([&] { return !read_file(lock).empty(); }, 120);

    GameFolder second("nolog=0\nsinglelog=1\n", "100 close\n");
    auto env = second.env();
    env["OT2_RUNTIME_DIR"] = first.dir.path() + "/run";
    auto r = run_process({OT2_BINARY}, second.game, env);
    const std::string holder = read_file(lock);
    const std::vector<pid_t> children = child_pids();
    write_file(gate, "");
    first_thread.join();

    ASSERT_TRUE(locked) << "the first copy never took the lock";
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::string pid = holder.substr(0, holder.find('\n'));
    EXPECT_NE(std::find(children.begin(), children.end(), pid_t(std::atoi(pid.c_str()))), children.end())
        << "the lock names " << pid << ", no program this test started";
    EXPECT_NE(r.output.find("Orvandel Tessaryne 2 is already running (process " + pid + " holds " + lock + ")"),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(std::filesystem::exists(second.file("prglog.!")));
    EXPECT_FALSE(std::filesystem::exists(second.dir.path() + "/registry.txt"));
    EXPECT_EQ(first_result.exit_code, 0) << first_result.output;
    EXPECT_TRUE(contains(read_lines(first.file("syslog.!")), "QUIT: KilepesKell 1")) << "the first copy did not play on";
}

TEST(EndToEnd, MissingSetupFileCancelEndsBeforeAnyWindow)
{
    GameFolder g("nolog=0\nsinglelog=1\n", "100 close\n");
    std::filesystem::remove(g.file("zr2.ini"));
    auto env = g.env();
    env["OT2_BOX_ANSWERS"] = "cancel";
    auto r = run_process({OT2_BINARY}, g.game, env);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find("ZR2.INI is missing!"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(g.file("prglog.!")));
}

// Reaps every restarted copy of a program run as subreaper (killing, by its pid, any that does
// not end) and returns how many there were.
int reap_restarted_copies();

TEST(EndToEnd, MissingSetupFileOkRunsTheSetupProgramOrGoesOn)
{
    GameFolder g("", "100 close\n");
    std::filesystem::remove(g.file("zr2.ini"));
    auto env = g.crash_env(); // without a set-up file there is no display driver: a fatal error
    env["OT2_BOX_ANSWERS"] = "ok";
    // Each start ends in that fatal error ("d" below names no driver either), whose crash
    // restarts the program once. The restarted copy holds the instance lock while it runs, and
    // a start beside it would end at once: each run waits for its restarted copy to end.
    auto run = [&] {
        EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        auto result = run_process({OT2_BINARY}, g.game, env);
        reap_restarted_copies();
        return result;
    };
    auto r = run();
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("no set-up program"), std::string::npos) << r.output;

    // With a set-up program in the folder, it runs and the start goes on with its file.
    write_file(g.file("setup.sh"), "#!/bin/sh\nprintf 'Display device : d\\r\\nVideo mode : 640 480 16\\r\\n"
                                   "Sound device : s\\r\\nSample rate   : 11025\\r\\nVideo quality     : L\\r\\n'"
                                   " > zr2.ini\n");
    std::filesystem::permissions(g.file("setup.sh"), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    r = run();
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(std::filesystem::exists(g.file("zr2.ini"))) << r.output;
}

TEST(EndToEnd, CorruptSetupFileIsAFatalErrorWithANonZeroExit)
{
    GameFolder g("nolog=0\nsinglelog=1\n", "100 close\n");
    std::string ini = read_file(g.file("zr2.ini"));
    auto at = ini.find("22050");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 5, "48000");
    write_file(g.file("zr2.ini"), ini);
    auto env = g.env();
    env["OT2_BOX_ANSWERS"] = "no";
    auto r = run_process({OT2_BINARY}, g.game, env);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.output.find("Corrupted config file! Please re-run SETUP!"), std::string::npos) << r.output;
}

// Runs the program, which is expected to crash and restart itself; returns how many restarted
// copies there were.
int run_crashing_program(const GameFolder& g, const std::map<std::string, std::string>& env,
                         const std::vector<std::string>& args)
{
    // Restarted copies are orphaned by their parent; as subreaper this test collects them.
    EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    auto r = run_process(args, g.game, env);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return reap_restarted_copies();
}

// Waits for the restarted copies of a program run as subreaper, and stops being one.
int reap_restarted_copies()
{
    int reaped = 0;
    for (int waited_ms = 0; waited_ms < ot2test::PROGRAM_RUN_LIMIT_S * 1000; waited_ms += 10) {
        int status = 0;
        pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            ++reaped;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            continue;
        }
        if (pid < 0) break; // no children left
        ::usleep(10000);
    }
    std::vector<pid_t> left = child_pids();
    for (pid_t pid : left) ::kill(pid, SIGKILL);
    for (pid_t pid : left) ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(left.empty()) << "a restarted copy was still running";
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    return reaped;
}

// A crash logs the crash lines and restarts the program once; the restarted copy crashes
// the same way and is not restarted again. Both ways in: Ctrl+F12 in debug mode, and "Yes"
// in the box of a fatal error.
TEST(EndToEnd, CrashLogsAndRestartsAtMostOnce)
{
    struct Case {
        const char* config;
        const char* events;
        const char* answers;
        bool corrupt_setup;
    } cases[] = {
        {"nolog=0\nsinglelog=1\ndebugmode=1\n", "100 keydown Left Ctrl\n150 key F12\n2000 close\n", "", false},
        {"", "2000 close\n", "yes,ok,yes,ok", true},
    };
    for (const auto& c : cases) {
        GameFolder g(c.config, c.events);
        if (c.corrupt_setup) {
            std::string ini = read_file(g.file("zr2.ini"));
            ini.replace(ini.find("22050"), 5, "48000");
            write_file(g.file("zr2.ini"), ini);
        }
        // A game to crash in: the demonstration would play its recording, which takes no keys.
        auto made = run_process({std::string(OT2_TOOLS_DIR) + "/simrun", "--seed", "3", "--players", "2", "--planets",
                                 "20", "--ticks", "1", "--save-at", "1", g.file("saves/save5.sav")},
                                g.game, g.env());
        ASSERT_EQ(made.exit_code, 0) << made.output;
        auto env = g.crash_env();
        if (*c.answers) env["OT2_BOX_ANSWERS"] = c.answers;
        EXPECT_EQ(run_crashing_program(g, env, {OT2_BINARY, "load5"}), 1) << "one restart, no more";

        // The restarted copy keeps the first crash's lines, which the first copy wrote, once
        // beside its own.
        auto permsys = read_lines(g.file("permsys.!.old"));
        for (const std::string& line : read_lines(g.file("permsys.!"))) permsys.push_back(line);
        EXPECT_EQ(count_lines_with(permsys, "Unhandled exception at 0x"), 2)
            << read_file(g.file("permsys.!.old")) << read_file(g.file("permsys.!"));
        EXPECT_EQ(count_lines_with(permsys, "Version Demo 1.00f"), 2);
        EXPECT_TRUE(contains(permsys, "No restart"));
        EXPECT_TRUE(contains(read_lines(g.file("multilog.!")), "Unhandled exception at 0x"));
    }
}

namespace {

// The header of a slot file; false when there is none.
bool slot_header(const GameFolder& g, int slot, SaveSlotHeader& h)
{
    std::string bytes = read_file(g.file("saves/save" + std::to_string(slot) + ".sav"));
    size_t used = 0;
    return parse_save_header(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), h, used);
}

} // namespace

// A crash in a running single-player game (slot 5 loaded at start) saves it to slot 23 and
// asks. Cancel ends there; Retry restarts the program on "load23" instead of "load5": the
// restarted copy goes on from the crash save, so its own crash save is later still.
TEST(EndToEnd, CrashInAGameSavesSlot23AndRestartsOnIt)
{
    {
        ot2test::NewGameTexts texts;
        start_simulation({3, 4, 40});
    }
    std::vector<uint8_t> slot;
    ASSERT_TRUE(save_game_to_bytes("Before the crash", slot)) << save_error_text;
    const int32_t saved_time = GameTime;
    struct Case {
        const char* answers;
        int restarts;
    } cases[] = {{"ok,cancel", 0}, {"ok,retry,ok,retry", 1}};
    int32_t crash_time[2] = {};
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.answers);
        // Ctrl+F12 in debug mode crashes the program a second into the game.
        GameFolder g("nolog=0\nsinglelog=1\ndebugmode=1\n", "1000 keydown Left Ctrl\n1050 key F12\n5000 close\n");
        write_file(g.file("saves/save5.sav"), std::string(slot.begin(), slot.end()));
        auto env = g.env();
        env["OT2_BOX_ANSWERS"] = c.answers;
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        auto first = run_process({OT2_BINARY, "load5"}, g.game, env);
        EXPECT_NE(first.output.find("The game has been saved to the last slot."), std::string::npos) << first.output;
        EXPECT_EQ(reap_restarted_copies(), c.restarts);

        SaveSlotHeader crash, start;
        ASSERT_TRUE(slot_header(g, 23, crash)) << "no crash save";
        EXPECT_STREQ(crash.name, "Exception autosave");
        crash_time[i] = crash.game_time;
        ASSERT_TRUE(slot_header(g, 5, start));
        EXPECT_EQ(start.game_time, saved_time) << "slot 5 stays as it was";
    }
    EXPECT_GT(crash_time[0], saved_time) << "the game ran before it crashed";
    EXPECT_GT(crash_time[1], crash_time[0]) << "the restarted copy went on from slot 23";
}
