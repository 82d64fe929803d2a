// A game whose buildings were demolished saves at one tick and loads again through simrun:
// freed slots leave the highest slot above the buildings in use, and the file holds both.
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string line_of(const std::string& output, const std::string& start)
{
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0) return line;
    return "";
}

int field_of(const std::string& line, const std::string& key)
{
    std::istringstream in(line);
    for (std::string word; in >> word;)
        if (word == key && in >> word) return std::stoi(word);
    return -1;
}

} // namespace

TEST(SimrunDemolishedSave, AGameWithDemolishedBuildingsLoadsAndRunsOnAlike)
{
    ot2test::TempDir dir;
    const std::string simrun = std::string(OT2_TOOLS_DIR) + "/simrun";
    {
        // Empire 1 demolishes building 1 of every planet at tick 10; only its own go.
        std::ofstream commands(dir.file("demolish.txt"));
        for (int p = 1; p <= 99; ++p) commands << "10 32 1 " << p << " 1\n";
    }
    const std::vector<std::string> game = {simrun,      "--seed", "31",      "--players", "8",
                                           "--planets", "99",     "--ticks", "200"};
    std::vector<std::string> argv = game;
    argv.insert(argv.end(), {"--commands", "demolish.txt", "--save-at", "100", "s.sav"});
    auto saved = ot2test::run_process(argv, dir.path());
    ASSERT_EQ(saved.exit_code, 0) << saved.output;

    auto loaded = ot2test::run_process({simrun, "--load", "s.sav", "--ticks", "100"}, dir.path());
    ASSERT_EQ(loaded.exit_code, 0) << loaded.output;
    EXPECT_EQ(line_of(loaded.output, "state "), line_of(saved.output, "state ")) << "the loaded game runs on alike";

    // The demolitions happened: the file holds fewer buildings of empire 1 than the game without them.
    auto at_save = ot2test::run_process({simrun, "--load", "s.sav", "--ticks", "0"}, dir.path());
    ASSERT_EQ(at_save.exit_code, 0) << at_save.output;
    std::vector<std::string> plain = game;
    plain[8] = "100";
    auto untouched = ot2test::run_process(plain, dir.path());
    ASSERT_EQ(untouched.exit_code, 0) << untouched.output;
    const int kept = field_of(line_of(at_save.output, "empire 1 "), "buildings");
    const int all = field_of(line_of(untouched.output, "empire 1 "), "buildings");
    ASSERT_GT(kept, 0) << at_save.output;
    EXPECT_LT(kept, all) << at_save.output << untouched.output;
}
