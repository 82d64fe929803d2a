// Two machines of one network game hold the same shared game state every game day, through
// a save and load, after a player rejoins with the host's snapshot, and through battles fought
// in real time; the host goes on when the other player's program stops.
#include "two_machines.h"

#include "gamestate/lockstep.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace twomachines;

std::string describe(const std::array<MachineRun, 2>& runs)
{
    std::string out;
    for (int k = 0; k < 2; ++k) {
        const MachineRun& r = runs[k];
        const Activity& a = r.activity;
        out += "machine " + std::to_string(k + 1) + ": " + std::to_string(r.days.size()) + " days, moved " +
               std::to_string(a.fleets_moved) + ", built " + std::to_string(a.ships_built) + ", virus " +
               std::to_string(a.virus_fleets) + ", wormhole " + std::to_string(a.wormhole_jumps) + ", discovered " +
               std::to_string(a.planets_discovered) + ", spy missions " + std::to_string(a.spy_missions) +
               ", defeated at " + std::to_string(a.defeated_tick) + ", left at " + std::to_string(a.left_tick) +
               ", battle steps " + std::to_string(a.battle_steps) + ", hand-over waits " +
               std::to_string(a.handover_waits) + (r.failure.empty() ? "" : ", failed: " + r.failure) + "\n";
    }
    return out;
}

// Both machines ran every day, agreed on each, and the scenario's events happened.
void expect_in_step(const std::array<MachineRun, 2>& runs, const RunSpec& plan)
{
    for (const MachineRun& r : runs) {
        EXPECT_EQ(r.failure, "");
        ASSERT_EQ(r.days.size(), static_cast<size_t>(plan.days)) << describe(runs);
    }
    EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs) << "\n" << describe(runs);
    const Activity& a = runs[0].activity;
    EXPECT_GT(a.fleets_moved, 100) << describe(runs);
    EXPECT_GT(a.ships_built, 0) << describe(runs);
    EXPECT_GT(a.virus_fleets, 0) << describe(runs);
    EXPECT_GT(a.wormhole_jumps, 0) << describe(runs);
    EXPECT_GT(a.planets_discovered, 0) << describe(runs);
    EXPECT_GT(a.market_deliveries, 0) << describe(runs);
    EXPECT_GT(a.market_offers, 2) << "offers appear beside the set-up's two" << describe(runs);
    EXPECT_GT(a.spy_missions, 2) << describe(runs);
}

// A run in `dir` with the event `at` on `day` (none when `at` is null).
RunSpec plan_in(const ot2test::TempDir& dir, int RunSpec::*at = nullptr, int day = 0, int days = TWO_YEARS)
{
    RunSpec plan;
    plan.folder = dir.path();
    plan.days = days;
    if (at) plan.*at = day;
    return plan;
}

// Two years of the scenario, with the event `at` on `day` (none when `at` is null).
void expect_run_in_step(int RunSpec::*at = nullptr, int day = 0)
{
    ot2test::TempDir dir;
    RunSpec plan = plan_in(dir, at, day);
    expect_in_step(run_two_machines(plan), plan);
}

TEST(TwoMachines, StayInStepForTwoYears) { expect_run_in_step(); }

TEST(TwoMachines, StayInStepAfterOneSavesAndBothLoad) { expect_run_in_step(&RunSpec::save_and_load_day, 200); }

TEST(TwoMachines, StayInStepAfterAJoinerTakesTheSnapshotAtAnotherSpeed)
{
    expect_run_in_step(&RunSpec::rejoin_day, 150);
}

TEST(TwoMachines, AChangeOnOneMachineShowsOnItsDay)
{
    ot2test::TempDir dir;
    RunSpec plan = plan_in(dir, &RunSpec::desync_day, 37, 60);
    auto runs = run_two_machines(plan);
    EXPECT_EQ(runs[0].failure, "");
    EXPECT_EQ(runs[1].failure, "");
    // Recorded at the end of the day before the change's day, the first record after it differs.
    EXPECT_EQ(first_difference(runs), 38) << describe(runs);
}

// The host ran every day, agreed with the other machine on each day both recorded, and saw
// empire 2's player leave.
void expect_host_went_on(const std::array<MachineRun, 2>& runs, const RunSpec& plan)
{
    EXPECT_EQ(runs[0].failure, "") << describe(runs);
    EXPECT_EQ(runs[1].failure, "") << describe(runs);
    EXPECT_EQ(runs[0].days.size(), static_cast<size_t>(plan.days)) << describe(runs);
    EXPECT_LT(runs[1].days.size(), runs[0].days.size()) << describe(runs);
    for (size_t i = 0; i < runs[1].days.size() && i < runs[0].days.size(); ++i)
        EXPECT_EQ(runs[0].days[i].hash, runs[1].days[i].hash) << "day " << runs[0].days[i].day;
    EXPECT_GT(runs[0].activity.left_tick, 0) << describe(runs);
}

TEST(TwoMachines, ADefeatedPlayersMachineSaysItLeftAndTheHostGoesOn)
{
    ot2test::TempDir dir;
    RunSpec plan = plan_in(dir, &RunSpec::defeat_day, 20, 50);
    auto runs = run_two_machines(plan);
    expect_host_went_on(runs, plan);
    // Gone with the defeated machine's own notice in its next packet, not after a silence.
    const Activity& host = runs[0].activity;
    EXPECT_GT(host.defeated_tick, 0);
    EXPECT_LE(host.left_tick - host.defeated_tick, NETWORK_SEND_AHEAD + 1) << describe(runs);
}

TEST(TwoMachines, TheHostDropsAConnectedClientThatFallsSilent)
{
    ot2test::TempDir dir;
    RunSpec plan = plan_in(dir, &RunSpec::silent_day, 15, 40);
    // The machines are forked from here and take the shorter limit along.
    int32_t limit = silent_player_limit_ms;
    silent_player_limit_ms = 8000;
    auto runs = run_two_machines(plan);
    silent_player_limit_ms = limit;
    expect_host_went_on(runs, plan);
}

// Each machine has another local player: the battles must not favour, plan or bind a side by
// whose machine runs them.
TEST(TwoMachines, RealTimeBattlesEndAlikeOnMachinesOfDifferentPlayers)
{
    ot2test::TempDir dir;
    // A hundred days: the self-destruct that decides the ground war takes 399 ticks.
    RunSpec plan = plan_in(dir, &RunSpec::real_time_battle_day, 20, 100);
    auto runs = run_two_machines(plan);
    for (const MachineRun& r : runs) {
        EXPECT_EQ(r.failure, "");
        ASSERT_EQ(r.days.size(), static_cast<size_t>(plan.days)) << describe(runs);
        EXPECT_GT(r.activity.battle_steps, 20) << describe(runs);
        EXPECT_GT(r.activity.handover_waits, 0) << describe(runs);
    }
    EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs) << "\n" << describe(runs);
}

} // namespace
