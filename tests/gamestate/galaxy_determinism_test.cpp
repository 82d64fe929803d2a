// The game state after two game years is the same whether the game-state code is built
// with or without optimisation.
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs two builds of the same simulator program as child processes with one fixed seed and game
// size, then compares the state line each prints after 36000 ticks. The helper cuts out the text
// from "state " to the end of that line. When the marker is missing it hands back the whole
// output, so a failed comparison shows what the program really said. A second test checks that bad
// arguments end in exit code 2.
std::string state_line(const std::string& program)
{
    ot2test::TempDir dir;
    ot2test::ProcessResult r = ot2test::run_process({std::string(OT2_TOOLS_DIR) + "/" + program, "--seed", "4711",
                                                     "--players", "6", "--planets", "80", "--ticks", "36000"},
                                                    dir.path(), {}, 600);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    size_t at = r.output.find("state ");
    if (at == std::string::npos) return r.output;
    return r.output.substr(at, r.output.find('\n', at) - at);
}

TEST(GalaxyDeterminism, StateAfterTwoYearsIsTheSameAtO0AndO2)
{
    std::string optimised = state_line("simrun");
    // Without this check, two programs that failed with the same message would compare as equal.
    ASSERT_EQ(optimised.size(), 6u + 16u) << optimised;
    EXPECT_EQ(state_line("simrun_O0"), optimised);
}

TEST(GalaxyDeterminism, SimrunRefusesBadArguments)
{
    ot2test::TempDir dir;
    for (std::vector<std::string> args : {std::vector<std::string>{"--seed", "1"},
                                          {"--seed", "1", "--players", "9", "--planets", "40", "--ticks", "1"},
                                          {"--seed", "1", "--players", "2", "--planets", "6", "--ticks", "1"},
                                          {"--seed", "x", "--players", "2", "--planets", "40", "--ticks", "1"}}) {
        args.insert(args.begin(), std::string(OT2_TOOLS_DIR) + "/simrun");
        // After the insertion args[2] is the value given to --seed, so it is "x" only for the last
        // case.
        EXPECT_EQ(ot2test::run_process(args, dir.path()).exit_code, 2) << args[2];
    }
}

} // namespace
