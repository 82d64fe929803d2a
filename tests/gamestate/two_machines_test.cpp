// Two machines of one network game hold the same shared game state every game day, through
// a save and load, and after a player rejoins with the host's snapshot.
#include "two_machines.h"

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
               (r.failure.empty() ? "" : ", failed: " + r.failure) + "\n";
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

// Two years of the scenario, with the event `at` on `day` (none when `at` is null).
void expect_run_in_step(int RunSpec::*at = nullptr, int day = 0)
{
    ot2test::TempDir dir;
    RunSpec plan;
    plan.folder = dir.path();
    if (at) plan.*at = day;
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
    RunSpec plan;
    plan.folder = dir.path();
    plan.days = 60;
    plan.desync_day = 37;
    auto runs = run_two_machines(plan);
    EXPECT_EQ(runs[0].failure, "");
    EXPECT_EQ(runs[1].failure, "");
    // Recorded at the end of the day before the change's day, the first record after it differs.
    EXPECT_EQ(first_difference(runs), 38) << describe(runs);
}

} // namespace
