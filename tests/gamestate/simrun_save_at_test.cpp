// simrun's --save-at at the edges of the run: at the last tick it saves after it; beyond
// the run it is a usage error, not a run that silently saves nothing; while a space battle is
// fought it is refused, not a file that silently drops the battle; a file it cannot write is
// refused with the system's reason.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

TEST(SimrunSaveAt, AtTheLastTickSavesAfterItAndBeyondIsAUsageError)
{
    ot2test::TempDir dir;
    const std::string simrun = std::string(OT2_TOOLS_DIR) + "/simrun";
    auto state_line = [](const std::string& output) { return output.substr(0, output.find('\n')); };
    const std::vector<std::string> game = {simrun, "--seed", "7", "--players", "2", "--planets", "20", "--ticks", "40"};

    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> argv = game;
        argv.insert(argv.end(), extra.begin(), extra.end());
        return ot2test::run_process(argv, dir.path());
    };
    auto at_end = with({"--save-at", "40", "end.sav"});
    ASSERT_EQ(at_end.exit_code, 0) << at_end.output;
    auto loaded = ot2test::run_process({simrun, "--load", "end.sav", "--ticks", "0"}, dir.path());
    ASSERT_EQ(loaded.exit_code, 0) << loaded.output;
    EXPECT_EQ(state_line(loaded.output), state_line(at_end.output)) << "the file holds the state after tick 40";

    auto beyond = with({"--save-at", "41", "late.sav"});
    EXPECT_EQ(beyond.exit_code, 2);
    EXPECT_NE(beyond.output.find("usage: simrun"), std::string::npos) << beyond.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("late.sav")));
}

// The sample's slot 7 starts a space battle 100 ticks after its load. Battles are never saved:
// a save at tick 100 is refused with a line that says why, and leaves no file; the tick before
// it saves.
TEST(SimrunSaveAt, WhileASpaceBattleIsFoughtTheSaveIsRefused)
{
    ot2test::TempDir dir;
    const std::string simrun = std::string(OT2_TOOLS_DIR) + "/simrun";
    const std::string slot = std::string(OT2_SAMPLE_DIR) + "/saves/save7.sav";
    ASSERT_TRUE(std::filesystem::exists(slot));
    auto save_at = [&](int tick, const char* file) {
        return ot2test::run_process({simrun, "--load", slot, "--ticks", "102", "--save-at", std::to_string(tick), file},
                                    dir.path());
    };
    const auto during = save_at(100, "during.sav");
    EXPECT_EQ(during.exit_code, 1) << during.output;
    EXPECT_NE(during.output.find("simrun: no save at tick 100: a space battle is being fought, and battles are not saved"),
              std::string::npos)
        << during.output;
    EXPECT_EQ(during.output.find("state "), std::string::npos) << "no report of a run that stopped";
    EXPECT_FALSE(std::filesystem::exists(dir.file("during.sav")));
    const auto before = save_at(99, "before.sav");
    EXPECT_EQ(before.exit_code, 0) << before.output;
    EXPECT_TRUE(std::filesystem::exists(dir.file("before.sav")));
}

// A save the system refuses ends the run with a line that names the file and the reason.
TEST(SimrunSaveAt, AFileThatCannotBeWrittenIsRefusedWithTheReason)
{
    ot2test::TempDir dir;
    const std::string simrun = std::string(OT2_TOOLS_DIR) + "/simrun";
    ot2test::write_file(dir.file("plain"), "a file, not a folder");
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"missing/x.sav", "No such file or directory"},
        {"plain/x.sav", "Not a directory"},
    };
    for (const auto& c : cases) {
        const auto run = ot2test::run_process(
            {simrun, "--seed", "7", "--players", "2", "--planets", "20", "--ticks", "5", "--save-at", "5", c.file},
            dir.path());
        EXPECT_EQ(run.exit_code, 1) << c.file << "\n" << run.output;
        const std::string line = "simrun: cannot save " + dir.file(c.file) + ": " + c.reason + "\n";
        EXPECT_NE(run.output.find(line), std::string::npos) << c.file << "\n" << run.output;
    }
}
