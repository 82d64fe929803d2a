/*
 * Drives the frame update on a virtual clock and checks how elapsed time becomes input steps and
 * game ticks. Most tests let the clock move on with platform::sleep_ms(), call update_game() or
 * one of its companions, and then compare the global counters and the two clocks, game_tick_clock
 * and input_step_clock. All of that state is global, so tests call reset_shell_state() before
 * measuring and put back the options they change.
 */
#include "loop_support.h"
#include "gamestate/simulation.h"
#include "base/options.h"
#include "base/routines.h"
#include "test_support.h"

#include <gtest/gtest.h>

using ot2test::ScopedEnv;

namespace {

// Input steps are counted by the cursor animation, game ticks by the transition counter.
struct Counts {
    int input_steps;
    int game_ticks;
};

Counts run_update_after_lag(int lag_ms)
{
    platform::sleep_ms(static_cast<uint32_t>(lag_ms)); // the virtual clock moves on
    // Read after the sleep and before the update, so the differences count this one update and no
    // earlier steps.
    int steps = cursor_anim_counter, ticks = transition_tick_counter;
    update_game();
    return {cursor_anim_counter - steps, transition_tick_counter - ticks};
}

} // namespace

TEST(FrameUpdate, LagIsClampedAndCarried)
{
    ScopedEnv step("OT2_CLOCK_STEP_MS", "10");
    struct Case {
        int lag;
        int input_steps;
        int game_ticks;
        // The part of the lag no tick used up, read as the distance by which game_tick_clock still
        // trails clock_now.
        int game_lag_left;
        const char* why;
    } cases[] = {
        {2000, 49, 9, 50, "2 s of lag: clamped to 500 ms; a step runs only while the lag exceeds its length"},
        {60, 5, 1, 10, "60 ms: one tick, 10 ms carried"},
        {50, 4, 0, 50, "exactly 50 ms runs no tick"},
        {5, 0, 0, 5, "below both steps"},
    };
    // A step runs only while the lag is greater than its length, so one full length stays behind.
    // 2000 ms becomes 500: at 50 ms a tick that is 9 ticks with 50 left, at 10 ms a step it is 49
    // steps.
    for (const auto& c : cases) {
        reset_shell_state();
        Counts n = run_update_after_lag(c.lag);
        EXPECT_EQ(n.input_steps, c.input_steps) << c.why;
        EXPECT_EQ(n.game_ticks, c.game_ticks) << c.why;
        EXPECT_EQ(clock_now - game_tick_clock, c.game_lag_left) << c.why;
    }
}

TEST(FrameUpdate, CarriedLagRunsTheNextTickWhenMoreThan50Gathered)
{
    ScopedEnv step("OT2_CLOCK_STEP_MS", "10");
    reset_shell_state();
    // There is no reset between the three calls, because the remainder is what is tested: 60
    // leaves 10, then 40 more makes 50, then 1 more makes 51 and releases a tick.
    EXPECT_EQ(run_update_after_lag(60).game_ticks, 1);
    EXPECT_EQ(run_update_after_lag(40).game_ticks, 0); // 50 gathered: not more than 50
    EXPECT_EQ(run_update_after_lag(1).game_ticks, 1);
}

TEST(FrameUpdate, PausedGameKeepsItsDateWhileTicksAdvanceARunningOne)
{
    ScopedEnv step("OT2_CLOCK_STEP_MS", "10");
    struct Case {
        uint8_t running, paused, multiplayer;
        int date_after_9_ticks;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 9}, {1, 1, 0, 0}, {1, 1, 1, 9}};
    // The autosave of the first day would resynchronise the clock and write a slot file.
    autosave_enabled = 0;
    // The clamped 2000 ms give 9 ticks, and each moves GameTime by one if the game runs. The pause
    // flag holds the date in a single-player game but not in a multiplayer one.
    for (const auto& c : cases) {
        reset_shell_state();
        game_running = c.running;
        game_paused = c.paused;
        multiplayer_game = c.multiplayer;
        current_screen = SCREEN_STARMAP;
        run_update_after_lag(2000);
        EXPECT_EQ(GameTime, c.date_after_9_ticks) << int(c.running) << int(c.paused) << int(c.multiplayer);
    }
    autosave_enabled = 1;
    reset_shell_state();
}

TEST(FrameUpdate, GuardedUpdateNeverReenters)
{
    ScopedEnv step("OT2_CLOCK_STEP_MS", "10");
    reset_shell_state();
    platform::sleep_ms(100);
    // With 100 ms of lag waiting, a counter still at 0 can only mean that the flag turned the call
    // away.
    update_running = 1;
    update_game_guarded();
    EXPECT_EQ(cursor_anim_counter, 0);
    update_running = 0;
    update_game_guarded();
    EXPECT_GT(cursor_anim_counter, 0);
    // The guard must clear its own flag on the way out, or every later guarded update would be
    // refused.
    EXPECT_EQ(update_running, 0);
}

TEST(FrameUpdate, ResyncDropsLagOnlyDuringAChangeOfARunningSinglePlayerGame)
{
    ScopedEnv step("OT2_CLOCK_STEP_MS", "10");
    reset_shell_state();
    game_running = 1;
    screen_change_pending = 1;
    platform::sleep_ms(1234);
    resync_game_clock();
    // The bounds allow one whole step of lag, since a lag equal to the step length is not yet due.
    EXPECT_LE(clock_now - game_tick_clock, 50);
    EXPECT_LE(clock_now - input_step_clock, 10);
    EXPECT_EQ(cursor_anim_counter, 0); // skipped, not run

    reset_shell_state();
    int before = game_tick_clock;
    platform::sleep_ms(1234);
    resync_game_clock(); // no game runs: nothing happens
    EXPECT_EQ(game_tick_clock, before);
    reset_shell_state();
}

TEST(FrameUpdate, ClocksStartOnAMultipleOf50)
{
    ScopedEnv step("OT2_CLOCK_STEP_MS", "7");
    reset_shell_state();
    // Moves the clock by an amount that is no multiple of 50, so that the alignment has something
    // to do.
    platform::sleep_ms(33);
    start_game_clocks();
    EXPECT_EQ(game_tick_clock % 50, 0);
    EXPECT_EQ(game_tick_clock, input_step_clock);
    EXPECT_LE(static_cast<int>(platform::tick_count()) - game_tick_clock, 49);
}

TEST(FrameUpdate, TheAiOptionHoldsTheComputerPlayersInASinglePlayerGameOnly)
{
    struct Case {
        uint8_t off, multiplayer;
        bool run;
    } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, true}, {1, 1, true}};
    // The multiplayer flag overrides the option: only off = 1 with multiplayer = 0 holds the
    // computer players.
    for (const Case& c : cases) {
        ai_disabled = c.off;
        multiplayer_game = c.multiplayer;
        EXPECT_EQ(computer_players_run(), c.run) << int(c.off) << " " << int(c.multiplayer);
    }
    ai_disabled = 0;
    multiplayer_game = 0;
}
