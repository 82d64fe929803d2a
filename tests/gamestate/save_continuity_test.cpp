// A game saved in the middle and loaded goes on exactly as the game that never stopped.
#include "gamestate/calendar.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void run_until(int32_t game_time)
{
    while (GameTime < game_time) run_simulation_tick(nullptr);
}

} // namespace

TEST(SaveContinuity, SavedAtDay180ContinuesToTheSameHashAtDay365)
{
    ot2test::TempDir dir;
    SimulationSetup setup;
    setup.seed = 11;
    setup.players = 4;
    setup.planets = 60;
    start_simulation(setup);
    const int32_t start = GameTime;
    run_until(start + 180 * GAME_TIME_PER_DAY);
    std::vector<uint8_t> saved;
    ASSERT_TRUE(save_game_to_bytes("Day 180", saved)) << save_error_text;
    run_until(start + 365 * GAME_TIME_PER_DAY);
    uint64_t never_stopped = game_state_hash();

    SimulationSetup other = setup;
    other.seed = 99; // a different game, which the load replaces whole
    start_simulation(other);
    ASSERT_TRUE(load_game_from_bytes(saved.data(), saved.size())) << save_error_text;
    run_until(start + 365 * GAME_TIME_PER_DAY);
    EXPECT_EQ(game_state_hash(), never_stopped);
}

TEST(SaveContinuity, SimrunSavesAtATickAndGoesOnFromTheFile)
{
    ot2test::TempDir dir;
    const std::string simrun = std::string(OT2_TOOLS_DIR) + "/simrun";
    auto state_line = [](const std::string& output) { return output.substr(0, output.find('\n')); };
    auto straight = ot2test::run_process({simrun, "--seed", "5", "--players", "3", "--planets", "30", "--ticks", "300",
                                          "--save-at", "120", "mid.sav"},
                                         dir.path());
    ASSERT_EQ(straight.exit_code, 0) << straight.output;
    auto resumed = ot2test::run_process({simrun, "--load", "mid.sav", "--ticks", "180"}, dir.path());
    ASSERT_EQ(resumed.exit_code, 0) << resumed.output;
    EXPECT_EQ(state_line(resumed.output), state_line(straight.output));
    EXPECT_EQ(state_line(straight.output).rfind("state ", 0), 0u);
    auto missing = ot2test::run_process({simrun, "--load", "none.sav", "--ticks", "1"}, dir.path());
    EXPECT_EQ(missing.exit_code, 1);
}
