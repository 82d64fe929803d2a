/*
 * Exercises the platform layer's system services through their public calls: scripted and timed
 * events, text and key conversion, memory figures, the settings store, child processes and crash
 * capture. Many checks are tables of input and expected result, run in a loop that names the
 * failing case. Tests that depend on time put the program on a virtual clock through an
 * environment variable, reset the clock and event state, then move time on with sleep_ms and look
 * for events with poll_event. Settings tests steer the store's path through environment variables
 * as well, so these are set before the first call that uses them.
 */
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/crash.h"
#include "platform/event_script.h"
#include "platform/events.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

using namespace platform;
using ot2test::ScopedEnv;
using ot2test::TempDir;

TEST(EventScript, ParsesEveryEventKind)
{
    std::vector<std::string> errors;
    // The script covers trailing comments, a key name containing a space, and text with two spaces
    // in a row, both of which must arrive as characters. A key line yields a press and a release
    // at the same time, and é arrives as the single code page byte 0xE9, so eight event lines make
    // thirteen events.
    auto events = parse_event_script("# a comment\n"
                                     "10 move 320 240\n"
                                     "20 down left   # pressed\n"
                                     "30 up right\n"
                                     "40 key Escape\n"
                                     "50 keydown Left Shift\n"
                                     "60 keyup F12\n"
                                     "70 text Hi  é\n"
                                     "80 close\n",
                                     errors);
    EXPECT_TRUE(errors.empty());
    struct Want {
        uint32_t at;
        EventKind kind;
        int a, x, y;
        // clang-format off
    } want[] = {
        {10, EventKind::MouseMove, 0, 320, 240}, {20, EventKind::LeftDown, 0, 0, 0},
        {30, EventKind::RightUp, 0, 0, 0},       {40, EventKind::KeyDown, VK_ESCAPE, 0, 0},
        {40, EventKind::KeyUp, VK_ESCAPE, 0, 0}, {50, EventKind::KeyDown, VK_SHIFT, 0, 0},
        {60, EventKind::KeyUp, VK_F12, 0, 0},    {70, EventKind::Char, 'H', 0, 0},
        {70, EventKind::Char, 'i', 0, 0},        {70, EventKind::Char, ' ', 0, 0},
        {70, EventKind::Char, ' ', 0, 0},        {70, EventKind::Char, 0xE9, 0, 0},
        {80, EventKind::Close, 0, 0, 0},
    };
    // clang-format on
    ASSERT_EQ(events.size(), std::size(want));
    // The fatal size assertion comes first, so indexing want by the event count cannot run past
    // its end.
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].at_ms, want[i].at) << i;
        EXPECT_EQ(events[i].event.kind, want[i].kind) << i;
        EXPECT_EQ(events[i].event.a, want[i].a) << i;
        EXPECT_EQ(events[i].event.x, want[i].x) << i;
        EXPECT_EQ(events[i].event.y, want[i].y) << i;
    }
}

TEST(EventScript, PointerStaysWithinScreenCoordinates)
{
    // Coordinates are clamped to 0..32767 instead of being rejected: -1 becomes 0, and
    // 99999999999, too large for 32 bits, becomes 32767.
    struct Case {
        const char* line;
        int x, y;
    } cases[] = {
        {"0 move -2147483648 0", 0, 0},
        {"0 move 0 -1", 0, 0},
        {"0 move 99999999999 40000", 32767, 32767},
        {"0 move 639 479", 639, 479},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        auto events = parse_event_script(c.line, errors);
        ASSERT_EQ(events.size(), 1u) << c.line;
        EXPECT_EQ(events[0].event.x, c.x) << c.line;
        EXPECT_EQ(events[0].event.y, c.y) << c.line;
    }
}

TEST(EventScript, BadLinesAreReportedAndSkipped)
{
    // In order: no time, a negative time, a missing coordinate, an unknown button, an unknown key,
    // an unknown command, a surplus argument and a wait without a file. Each must give exactly one
    // error and no event.
    const char* bad[] = {"move 1 2",         "-5 close", "10 move 1",    "10 down middle",
                         "10 key NoSuchKey", "10 jump",  "10 close now", "10 wait"};
    for (const char* line : bad) {
        std::vector<std::string> errors;
        EXPECT_TRUE(parse_event_script(line, errors).empty()) << line;
        EXPECT_EQ(errors.size(), 1u) << line;
    }
}

// A script in a temporary folder, read afresh on a virtual clock of 10 ms a frame started anew.
class ScriptOnVirtualClock {
public:
    explicit ScriptOnVirtualClock(const std::string& text)
    {
        // The members are initialised before this body runs, so both variables are already set
        // when the resets make the clock and script start afresh.
        ot2test::write_file(dir.file("ev.txt"), text);
        reset_clock_for_tests();
        reset_events_for_tests();
        reset_event_script_for_tests();
    }
    // Runs before the members are destroyed, so the script state is dropped while its folder and
    // variables still exist.
    ~ScriptOnVirtualClock() { reset_event_script_for_tests(); }
    TempDir dir;

private:
    ScopedEnv step_{"OT2_CLOCK_STEP_MS", "10"};
    // Must stay declared after dir, whose path it uses: members are initialised in declaration
    // order.
    ScopedEnv events_{"OT2_EVENTS", dir.file("ev.txt").c_str()};
};

TEST(EventScript, EventsArriveWhenTheClockReachesThem)
{
    ScriptOnVirtualClock script("0 key A\n100 close\n");
    Event e;
    ASSERT_TRUE(poll_event(e));
    EXPECT_EQ(e.kind, EventKind::KeyDown);
    ASSERT_TRUE(poll_event(e));
    EXPECT_EQ(e.kind, EventKind::KeyUp);
    EXPECT_FALSE(poll_event(e));
    // Polling adds no time of its own here: 99 ms is still too early for the event at 100, and one
    // more millisecond releases it.
    sleep_ms(99);
    EXPECT_FALSE(poll_event(e));
    sleep_ms(1);
    ASSERT_TRUE(poll_event(e));
    EXPECT_EQ(e.kind, EventKind::Close);
}

// A wait holds the script until its file exists, however long that takes; the events after it
// keep their distance from it, and a second wait on a file already there holds nothing.
TEST(EventScript, AWaitHoldsTheScriptUntilItsFileExists)
{
    TempDir files;
    const std::string go = files.file("go"), there = files.file("there");
    ot2test::write_file(there, "");
    // The expected times follow from the wait ending at 1000 instead of 50. B was 30 ms after the
    // wait, so it comes at 1030; close was 50 ms after B, so it comes at 1080, the second wait
    // adding nothing.
    ScriptOnVirtualClock script("0 key A\n50 wait " + go + "\n80 key B\n100 wait " + there + "\n130 close\n");
    Event e;
    ASSERT_TRUE(poll_event(e));
    ASSERT_TRUE(poll_event(e));
    EXPECT_EQ(e.kind, EventKind::KeyUp);
    sleep_ms(1000);
    EXPECT_FALSE(poll_event(e)) << "B waits for the file";
    ot2test::write_file(go, "");
    EXPECT_FALSE(poll_event(e)) << "B comes 30 ms after the wait ended";
    sleep_ms(29);
    EXPECT_FALSE(poll_event(e));
    sleep_ms(1);
    ASSERT_TRUE(poll_event(e));
    EXPECT_EQ(e.kind, EventKind::KeyDown);
    EXPECT_EQ(e.a, 'B');
    // Takes B's release, so that the next poll can only find what comes after it.
    ASSERT_TRUE(poll_event(e));
    sleep_ms(49);
    EXPECT_FALSE(poll_event(e));
    sleep_ms(1);
    ASSERT_TRUE(poll_event(e));
    EXPECT_EQ(e.kind, EventKind::Close);
}

TEST(Events, TimersFireOnTheProgramClock)
{
    ScopedEnv step("OT2_CLOCK_STEP_MS", "10");
    reset_clock_for_tests();
    reset_events_for_tests();
    set_timer(7, 30);
    Event e;
    sleep_ms(29);
    EXPECT_FALSE(poll_event(e));
    sleep_ms(1);
    ASSERT_TRUE(poll_event(e));
    EXPECT_EQ(e.kind, EventKind::Timer);
    EXPECT_EQ(e.a, 7);
    kill_timer(7);
    // More than three of the timer's 30 ms intervals pass, and a killed timer must stay silent
    // throughout.
    sleep_ms(100);
    EXPECT_FALSE(poll_event(e));
}

TEST(Events, TextBecomesCodePageBytes)
{
    // Characters outside the code page and malformed or cut-off UTF-8 are dropped, while valid
    // text after them is kept. The literal "\xff" "a" is split because a hex escape would
    // otherwise take the a as another digit.
    struct Case {
        const char* utf8;
        std::string cp1252;
    } cases[] = {{"abc", "abc"},
                 {"\xc3\xa9\xc3\xbc", "\xe9\xfc"},
                 {"\xe2\x82\xac", "\x80"},
                 {"\xe2\x80\x9e", "\x84"},
                 {"\xe4\xb8\xad", ""},
                 {"\xff"
                  "a",
                  "a"},
                 {"\xc3", ""}};
    for (const auto& c : cases) EXPECT_EQ(utf8_to_cp1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(Events, SdlKeyNamesMapToVirtualKeys)
{
    // Left and right modifiers share one virtual key, letters and digits use their ASCII codes,
    // and an unknown name gives 0.
    struct Case {
        const char* name;
        int vk;
    } cases[] = {{"Escape", VK_ESCAPE},
                 {"F12", VK_F12},
                 {"F1", VK_F1},
                 {"Return", VK_RETURN},
                 {"A", 'A'},
                 {"7", '7'},
                 {"Left Shift", VK_SHIFT},
                 {"Right Ctrl", VK_CONTROL},
                 {"Space", VK_SPACE},
                 {"Keypad *", VK_MULTIPLY},
                 {"Backspace", VK_BACK},
                 {"`", VK_OEM_3},
                 {"Nope", 0}};
    for (const auto& c : cases) EXPECT_EQ(virtual_key_from_name(c.name), c.vk) << c.name;
}

TEST(Memory, MeminfoIsReadIn64BitsAndSaturates)
{
    MemoryStatus m;
    // MemAvailable is preferred to MemFree, and 16000000 kB in bytes is already beyond 32 bits.
    ASSERT_TRUE(parse_meminfo("MemTotal:       16000000 kB\nMemFree: 100 kB\nMemAvailable:    8000000 kB\n"
                              "SwapTotal:       4000000 kB\nSwapFree:        3000000 kB\n",
                              m));
    EXPECT_EQ(m.total_physical, 16000000ull * 1024);
    EXPECT_EQ(m.available_physical, 8000000ull * 1024);
    EXPECT_EQ(m.available_page_file, 3000000ull * 1024);
    // The first number does not fit 64 bits even before scaling. The second is 2^54, which times
    // 1024 is 2^64, one more than UINT64_MAX; both must saturate instead of wrapping to a small
    // value.
    ASSERT_TRUE(parse_meminfo("MemTotal: 99999999999999999999 kB\nMemAvailable: 18014398509481984 kB\n", m));
    EXPECT_EQ(m.total_physical, UINT64_MAX);
    EXPECT_EQ(m.available_physical, UINT64_MAX);
    // Without MemAvailable, the free, buffer and cached amounts are added: 10 + 5 + 5 = 20 kB.
    ASSERT_TRUE(parse_meminfo("MemTotal: 1000 kB\nMemFree: 10 kB\nBuffers: 5 kB\nCached: 5 kB\n", m));
    EXPECT_EQ(m.available_physical, 20u * 1024);
    EXPECT_FALSE(parse_meminfo("garbage", m));
    MemoryStatus live;
    EXPECT_TRUE(memory_status(live));
    EXPECT_GT(live.total_physical, 0u);
}

TEST(Registry, ValuesSurviveAnyTextAndTheFileIsReplacedWhole)
{
    TempDir dir;
    ScopedEnv reg("OT2_REGISTRY", dir.file("deep/er/registry.txt").c_str());
    // An equals sign in a name, a line break, a backslash and an empty value could each upset a
    // line-based text file, so they must come back unchanged.
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"Player name", "Zora"}, {"a=b", "c=d"}, {"multi", "line\nbreak\\x"}, {"empty", ""}, {"Tolvane_3", "12"}};
    for (const auto& c : cases) ASSERT_TRUE(registry_write(c.name, c.value)) << c.name;
    // Writing an existing name replaces its value and must leave the other entries as they were.
    ASSERT_TRUE(registry_write("Player name", "Vek"));
    for (const auto& c : cases) {
        std::string v;
        ASSERT_TRUE(registry_read(c.name, v)) << c.name;
        EXPECT_EQ(v, std::string(c.name) == "Player name" ? "Vek" : c.value) << c.name;
    }
    std::string v;
    EXPECT_FALSE(registry_read("missing", v));
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("deep/er")))
        EXPECT_EQ(entry.path().filename(), "registry.txt"); // no temporary file left behind
}

TEST(Registry, DefaultPathFollowsXdgConfigHome)
{
    // This variable overrides the default path, so it has to be out of the way first.
    ScopedEnv reg("OT2_REGISTRY", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(registry_path(), "/cfg/orvandel2/registry.txt");
    ScopedEnv noxdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", "/home/p");
    EXPECT_EQ(registry_path(), "/home/p/.config/orvandel2/registry.txt");
}

TEST(Process, SpawnWaitsForTheExitCodeAndPassesTheEnvironment)
{
    TempDir dir;
    EXPECT_EQ(spawn_process("/bin/sh", {"sh", "-c", "exit 3"}, true), 3);
    EXPECT_EQ(spawn_process("/bin/sh", {"sh", "-c", "test \"$OT2_X\" = yes"}, true, {"OT2_X=yes"}), 0);
    // A program that cannot be started gives -1, which no exit status (0 to 255) can equal.
    EXPECT_EQ(spawn_process(dir.file("nothing-here"), {"x"}, true), -1);
    ot2test::write_file("setup", "#!/bin/sh\n");
    EXPECT_FALSE(is_executable_file(dir.file("setup")));
    std::filesystem::permissions(dir.file("setup"), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    EXPECT_TRUE(is_executable_file(dir.file("setup")));
    EXPECT_FALSE(is_executable_file(dir.path()));
}

namespace {
int crash_by_signal(void*)
{
    // The crash frame takes control here, so the return below is not reached.
    std::raise(SIGSEGV);
    return 1;
}
int crash_by_exception(void*) { throw std::runtime_error("boom"); }
int returns_seven(void*) { return 7; }
// Has no return value because raise_breakpoint is not expected to come back.
int breakpoint(void*) { raise_breakpoint(); }
} // namespace

TEST(CrashFrame, SignalsExceptionsAndBreakpointsUnwindToTheFrame)
{
    // A signal of 0 with crashed set marks an exception, which only the text describes further.
    // The cases run in one process, so each captured crash must leave the next frame usable.
    struct Case {
        CrashFrameBody body;
        bool crashed;
        int signal;
        const char* text;
    } cases[] = {{returns_seven, false, 0, ""},
                 {crash_by_signal, true, SIGSEGV, "Access violation (segmentation fault)"},
                 {crash_by_exception, true, 0, "Unhandled exception: boom"},
                 {breakpoint, true, SIGTRAP, "Breakpoint"}};
    for (const auto& c : cases) {
        // Starts at a value other than 7, so the later check proves that the body's result was
        // stored.
        int result = 0;
        CrashInfo info;
        bool returned = run_in_crash_frame(c.body, nullptr, result, info);
        EXPECT_EQ(!returned, c.crashed) << c.text;
        if (returned) {
            EXPECT_EQ(result, 7);
            continue;
        }
        EXPECT_EQ(info.signal, c.signal) << c.text;
        EXPECT_EQ(info.text, c.text);
    }
}
