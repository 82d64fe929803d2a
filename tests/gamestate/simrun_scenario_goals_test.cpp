// The sample's goal scenarios run headless with simrun --scenario: each starts its goal, and
// the goal decides the game on its day, not before; a scenario that lacks the goal's input
// loses only its goal.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

namespace {

const std::string simrun = std::string(OT2_TOOLS_DIR) + "/simrun";

// What the tests read from one run: the whole report, and whether it still has a line for empire
// 1, the player.
struct ScenarioRun {
    std::string output;
    bool player_alive;
};

// Runs simrun on one scenario with seed 5. The working directory is the sample folder, so a
// relative name such as scenario/capture.scn is found there. The exit code is checked with EXPECT,
// because ASSERT cannot be used in a function that returns a value.
ScenarioRun run_scenario(const std::string& file, int ticks)
{
    auto r = ot2test::run_process({simrun, "--scenario", file, "--seed", "5", "--ticks", std::to_string(ticks)},
                                  OT2_SAMPLE_DIR);
    EXPECT_EQ(r.exit_code, 0) << file << ": " << r.output;
    // The newline before and the blank after the number tie the match to the start of a line and
    // to empire 1, so a line for empire 10 would not count.
    return {r.output, r.output.find("\nempire 1 ") != std::string::npos};
}

} // namespace

TEST(SimrunScenarioGoals, EachGoalScenarioStartsItsGoalsAndTheCountdownEndsTheGame)
{
    struct Case {
        const char* file;
        int ticks;
        const char* story_line;
        bool player_alive;
    } cases[] = {
        {"scenario/capture.scn", 2000, "story started 1 ended 0 errors 0 active 1", true},
        {"scenario/destroy.scn", 2000, "story started 1 ended 0 errors 0 active 1", true},
        {"scenario/eliminate.scn", 2000, "story started 1 ended 0 errors 0 active 1", true},
        // 400 days of 50 ticks: the day before the end the game goes on, after it it is lost.
        {"scenario/countdown.scn", 19900, "story started 2 ended 0 errors 0 active 2", true},
        {"scenario/countdown.scn", 20100, "story started 2 ended 0 errors 0 active 2", false},
    };
    // A day is 50 ticks, so the countdown ends at tick 20,000; its two cases stop 100 ticks, or
    // two days, to either side of it.
    for (const Case& c : cases) {
        ScenarioRun run = run_scenario(c.file, c.ticks);
        // With a newline on both sides the whole line must match: "active 1" is not found in
        // "active 12".
        EXPECT_NE(run.output.find(std::string("\n") + c.story_line + "\n"), std::string::npos)
            << c.file << " " << c.ticks << ": " << run.output;
        EXPECT_EQ(run.player_alive, c.player_alive) << c.file << " " << c.ticks;
    }
}

TEST(SimrunScenarioGoals, AGoalWithoutItsPlanetEndsWithOneStoryErrorAndTheGameGoesOn)
{
    ot2test::TempDir dir;
    std::string map = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/scenario/capture.scn");
    size_t at = map.find(" pazon 3621\r\n");
    // The text searched for includes the carriage return of the file's line ends. Without this
    // stop, erase would throw on npos, and an unchanged map would prove nothing.
    ASSERT_NE(at, std::string::npos);
    map.erase(at, std::string(" pazon 3621\r\n").size());
    ot2test::write_file(dir.file("nopazon.scn"), map);
    ScenarioRun run = run_scenario(dir.file("nopazon.scn"), 2000);
    // The goal story was started and then ended by its error, so none is left active, and empire 1
    // must still be in the report.
    EXPECT_NE(run.output.find("\nstory started 1 ended 1 errors 1 active 0\n"), std::string::npos) << run.output;
    EXPECT_TRUE(run.player_alive);
}

TEST(SimrunScenarioGoals, AScenarioThatIsNotThereIsRefused)
{
    auto r = ot2test::run_process({simrun, "--scenario", "scenario/nothere.scn", "--seed", "5", "--ticks", "10"},
                                  OT2_SAMPLE_DIR);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("simrun: scenario refused: "), std::string::npos) << r.output;
}

// Runs the campaign twice with the same program and once with simrun_O0, then compares the report,
// the story log and the random draws with those of the first run.
TEST(SimrunScenarioGoals, ACampaignWithItsOpeningsRunsTheSameTwiceAndAtO0)
{
    namespace fs = std::filesystem;
    ot2test::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "game";
    // The test changes the settings and the runs write logs, so they work on a copy and leave the
    // sample as it is.
    fs::copy(OT2_SAMPLE_DIR, folder, fs::copy_options::recursive);
    // The sample keeps its logs off; this run wants the story log and the random draws.
    std::string config = ot2test::read_file((folder / "init" / "config").string());
    // The first pair spells out its type, from which the loop's list takes the type of its
    // elements; the second can then be plain braces.
    for (auto [from, to] : {std::pair<std::string, std::string>{"nolog=1", "nolog=0"}, {"singlelog=0", "singlelog=1"}}) {
        size_t at = config.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        config.replace(at, from.size(), to);
    }
    ot2test::write_file((folder / "init" / "config").string(), config);
    std::string first_story, first_draws, first_state;
    for (const char* tool : {"simrun", "simrun", "simrun_O0"}) {
        // Logs of the run before must go, or their lines could be taken for this run's.
        for (const char* log : {"story.!", "prglog.!"}) fs::remove(folder / log);
        auto r = ot2test::run_process({std::string(OT2_TOOLS_DIR) + "/" + tool, "--campaign", "1", "--seed", "11",
                                       "--ticks", "36000", "--data", folder.string()},
                                      folder.string());
        ASSERT_EQ(r.exit_code, 0) << tool << ": " << r.output;
        // Compares the first line and everything from the story line on; what the report prints
        // between them is left out. A report without a story line makes substr throw.
        std::string state = r.output.substr(0, r.output.find('\n')) + r.output.substr(r.output.find("\nstory "));
        std::string story = ot2test::read_file((folder / "story.!").string());
        std::string draws;
        std::string game = ot2test::read_file((folder / "prglog.!").string());
        for (size_t at = 0, end; at < game.size(); at = end + 1) {
            end = game.find('\n', at);
            // A last line without a newline ends at the end of the text; at then becomes size + 1
            // and the loop stops.
            if (end == std::string::npos) end = game.size();
            std::string line = game.substr(at, end - at);
            if (line.find(" R ") != std::string::npos) draws += line + "\n";
        }
        // An empty first_state marks the first run, whose results become the measure for the
        // others. Its story and draws must have content, or the later comparisons could pass on
        // empty texts.
        if (first_state.empty()) {
            first_state = state, first_story = story, first_draws = draws;
            EXPECT_NE(story.find("Starting beginning story"), std::string::npos) << story;
            EXPECT_NE(draws, "");
            continue;
        }
        EXPECT_EQ(state, first_state) << tool;
        EXPECT_EQ(story, first_story) << tool;
        EXPECT_EQ(draws, first_draws) << tool;
    }
}
