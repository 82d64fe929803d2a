/*
 * Drives the real main loop with scripted mouse and key input and checks the order in which it
 * calls a screen's handlers. Each case goes through run_loop, which resets the shell, lets the
 * case register its screens and ends at a scripted close. The handlers of screens A and B add
 * lines to a shared journal, which most tests compare afterwards; the last one looks at the pause
 * flag instead. Results held in shell globals must be read before the next reset.
 */
#include "loop_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ot2test::ScopedEnv;
using ot2test::TempDir;

namespace {

// What the test screens saw, in order: "run 31 down", "leave A", "enter1 B", ...
std::vector<std::string> journal;
int request_on_zone = 0; // a run step on this zone requests screen B

constexpr int kScreenA = SCREEN_RESEARCH;
// Neither loads a top-bar picture, so the test needs no picture files.
constexpr int kScreenB = SCREEN_TRADE;

// A zone's number is its first argument plus 30. The boxes are 50 wide, so the scripted x values
// 110, 310 and 510 at y 110 fall in zones 31, 32 and 33.
void zones_a()
{
    mouse_zone_count = 3;
    define_mouse_zone(1, 0, 100, 100, 50, 50, "hold me", 1, 0); // zone 31, kind 1
    define_mouse_zone(2, 0, 300, 100, 50, 50, "repeat", 0, 0);  // zone 32, kind 0
    define_mouse_zone(3, 0, 500, 100, 50, 50, "switch", 1, 0);  // zone 33, kind 1
}

void run_a()
{
    journal.push_back("run " + std::to_string(clicked_zone) + (mouse_button_down ? " down" : " up"));
    // The check for above 0 matters: the run step after entering has zone 0, which equals the
    // resting value of request_on_zone and would otherwise request screen B at once.
    if (clicked_zone == request_on_zone && request_on_zone > 0) requested_screen = kScreenB;
}

void register_test_screens()
{
    ScreenHandlers a;
    a.enter_load = [] { journal.push_back("enter1 A"); };
    a.enter_zones = [] {
        journal.push_back("enter2 A");
        zones_a();
    };
    a.enter_update = [] {
        // Calls outside the entering pass leave no line, so the exact journal comparisons don't
        // depend on how often this handler runs.
        if (screen_entering) journal.push_back("enter3 A");
    };
    a.run = run_a;
    a.leave = [] { journal.push_back("leave A"); };
    register_screen(kScreenA, a);
    ScreenHandlers b;
    b.enter_load = [] { journal.push_back("enter1 B"); };
    b.enter_zones = [] { journal.push_back("enter2 B"); };
    b.enter_update = [] {
        if (screen_entering) journal.push_back("enter3 B");
    };
    b.run = [] { journal.push_back("run B " + std::to_string(clicked_zone)); };
    b.leave = [] { journal.push_back("leave B"); };
    register_screen(kScreenB, b);
}

// Runs the real main loop from an entering pass of `screen` with an event script until the
// scripted close; `prepare` registers the screens and sets the state the case needs.
void run_loop(int screen, const std::string& script, void (*prepare)())
{
    TempDir dir;
    ot2test::write_file("events.txt", script + "\n5000 close\n");
    ScopedEnv step("OT2_CLOCK_STEP_MS", "10");
    ScopedEnv events("OT2_EVENTS", dir.file("events.txt").c_str());
    ScopedEnv registry("OT2_REGISTRY", dir.file("registry.txt").c_str());
    // Has to come before prepare, whose handlers and multiplayer_game value it would wipe. prepare
    // is a plain function pointer, so a lambda passed for it can't capture anything.
    reset_shell_state();
    journal.clear();
    prepare();
    platform::window_create("test", 640, 480);
    current_screen = screen;
    // The screen is set directly, without a request, so this flag is what makes the loop begin
    // with an entering pass.
    screen_change_pending = 1;
    EXPECT_EQ(run_main_loop(), 0);
}

std::vector<std::string> run_script(const std::string& script)
{
    run_loop(kScreenA, script, register_test_screens);
    reset_shell_state();
    return journal;
}

int count(const std::vector<std::string>& j, const std::string& line)
{
    int n = 0;
    for (const auto& s : j) n += s == line;
    return n;
}

} // namespace

TEST(MainLoop, EnteringRunsTheThreeEnterStepsThenTheRunStepOnce)
{
    auto j = run_script("");
    ASSERT_GE(j.size(), 4u);
    EXPECT_EQ(j[0], "enter1 A");
    EXPECT_EQ(j[1], "enter2 A");
    EXPECT_EQ(j[2], "enter3 A");
    EXPECT_EQ(j[3], "run 0 up");
    EXPECT_EQ(j.size(), 4u); // nothing happens until the close
}

TEST(MainLoop, ZoneOfNonZeroKindHeldThreeSecondsReachesTheRunStepOnce)
{
    auto j = run_script("100 move 110 110\n200 down left\n3200 up left");
    EXPECT_EQ(count(j, "run 31 down"), 1);
    EXPECT_EQ(count(j, "run 31 up"), 0);
    EXPECT_EQ(count(j, "run 0 up"), 1); // only the first run after entering
}

TEST(MainLoop, ZoneOfKindZeroRunsEveryPassWhileHeldAndOnceOnRelease)
{
    auto j = run_script("100 move 310 110\n200 down left\n700 up left");
    EXPECT_GT(count(j, "run 32 down"), 10);
    EXPECT_EQ(count(j, "run 32 up"), 1);
    EXPECT_EQ(j.back(), "run 32 up");
}

TEST(MainLoop, ReleaseOutsideEveryZoneReachesTheRunStepWithZoneZero)
{
    // The release counts for the zone under the pointer at that moment, here none, and not for the
    // zone that was pressed.
    auto j = run_script("100 move 310 110\n200 down left\n400 move 20 400\n600 up left");
    EXPECT_GT(count(j, "run 32 down"), 0);
    EXPECT_EQ(j.back(), "run 0 up");
    EXPECT_EQ(count(j, "run 32 up"), 0);
}

TEST(MainLoop, ScreenChangeRunsTheLeaveStepThenTheThreeEnterSteps)
{
    // reset_shell_state doesn't cover this variable, so it is put back by hand after the run, or
    // later cases would switch screens too.
    request_on_zone = 33;
    auto j = run_script("100 move 510 110\n200 down left\n300 up left");
    request_on_zone = 0;
    std::vector<std::string> tail(j.end() - 6, j.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"run 33 down", "leave A", "enter1 B", "enter2 B", "enter3 B", "run B 0"}));
}

TEST(MainLoop, KeyInjectedZoneCountsAsAPress)
{
    // Escape on the help screen injects its zone 36; here a key handler injects zone 32.
    run_loop(kScreenA, "100 key A", [] {
        register_test_screens();
        ScreenHandlers a = *screen_handlers(kScreenA);
        a.key = [](int code, int, bool down) {
            // Only the press injects, so a key release can't add a second run. The run step then
            // sees the button as down although the script has no mouse press.
            if (code == 'A' && down) injected_zone = 32;
        };
        register_screen(kScreenA, a);
    });
    reset_shell_state();
    EXPECT_EQ(count(journal, "run 32 down"), 1);
}

TEST(MainLoop, GlobalZonesPauseAndSetTheSpeedOnlyInSinglePlayerOnPlayScreens)
{
    struct Case {
        int screen;
        uint8_t multiplayer;
        bool pauses;
    } cases[] = {{SCREEN_RESEARCH, 0, true},
                 {SCREEN_MESSAGES, 0, false},
                 {SCREEN_OPTIONS, 0, false},
                 {SCREEN_RESEARCH, 1, false}};
    static uint8_t multiplayer;
    for (const auto& c : cases) {
        multiplayer = c.multiplayer;
        run_loop(c.screen, "100 move 15 5\n200 down left\n250 up left", [] {
            ScreenHandlers h;
            // Local number -28 gives zone 2. The box spans x 10 to 30 and y 0 to 20, so the
            // scripted press at 15, 5 hits it.
            h.enter_zones = [] { define_mouse_zone(-28, 0, 10, 0, 20, 20, "pause", 1, 0); }; // global zone 2
            for (int s : {SCREEN_RESEARCH, SCREEN_MESSAGES, SCREEN_OPTIONS}) register_screen(s, h);
            multiplayer_game = multiplayer;
        });
        EXPECT_EQ(game_paused != 0, c.pauses) << c.screen << " mp " << int(c.multiplayer);
        reset_shell_state();
    }
}
