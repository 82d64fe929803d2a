// simrun refuses a command file with the line and the reason of its first bad line, before
// any tick runs; a sound file runs.
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs the simrun tool as a separate process in a temporary directory and judges it by its exit
// code and printed output. The first test writes one command file after another and expects either
// a finished run or the exact refusal. The second compares runs that differ in a single set-up
// option, reading figures from the line of empire 1. The exit code is 0 for a finished run, 1 for
// a bad command file and 2 for a refused option.
TEST(SimrunCommands, ABadLineIsRefusedWithItsNumberAndReason)
{
    ot2test::TempDir dir;
    const std::string simrun = std::string(OT2_TOOLS_DIR) + "/simrun";
    // Type 21 moves a fleet: fleet, move, target kind, x or target, y.
    struct Case {
        const char* why;
        const char* file;
        const char* error; // "" when the file is sound
    } cases[] = {
        {"sound, with comments and blank lines", "# moves\n\n5 21 1 1 0 0 1.5 f:2\n5 25 1 1 1 2 # tax\n", ""},
        {"ticks backwards", "5 21 1 1 0 0 0.0 0.0\n9 21 1 1 0 0 0.0 0.0\n3 21 1 1 0 0 0.0 0.0\n",
         "line 3: tick 3 is before tick 9"},
        {"unknown type", "# first\n1 999 1 5\n", "line 2: unknown command type 999"},
        {"missing field", "1 21 1 1 0 0\n", "line 1: missing field 4 (float x or target) of move fleet (type 21)"},
        {"bad float", "1 21 1 1 0 0 1.5e 0.0\n", "line 1: field 4: '1.5e' is not a finite float"},
        {"infinite float", "1 21 1 1 0 0 f:inf 0.0\n", "line 1: field 4: 'f:inf' is not a finite float"},
        {"bad int", "1 21 1 x1 0 0 0.0 0.0\n", "line 1: field 1: 'x1' is not a 32-bit int"},
        {"no empire", "1 21\n", "line 1: missing field: a command is <tick> <type> <empire> <field>..."},
        {"tick not a number", "1x 21 1 1 0 0 0.0 0.0\n", "line 1: tick '1x' is not a number"},
        {"tick zero", "0 21 1 1 0 0 0.0 0.0\n", "line 1: tick 0 is outside 1..100000000"},
        {"empire out of range", "1 21 19 1 0 0 0.0 0.0\n", "line 1: empire 19 is outside 0..18"},
        {"raw bytes", "1 64 1 x:02000000\n", ""},
        {"odd hex", "1 64 1 x:020\n", "line 1: field 1: 'x:020' is not an even run of hex digits"},
        {"not hex", "1 64 1 x:0g\n", "line 1: field 1: 'x:0g' is not an even run of hex digits"},
        {"no hex", "1 64 1 x:\n", "line 1: field 1: 'x:' is not an even run of hex digits"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file, and the process runs in this directory, so the bare
        // file name is enough.
        ot2test::write_file(dir.file("commands.txt"), c.file);
        auto r = ot2test::run_process(
            {simrun, "--seed", "3", "--players", "2", "--planets", "20", "--ticks", "10", "--commands", "commands.txt"},
            dir.path());
        if (*c.error == 0) {
            EXPECT_EQ(r.exit_code, 0) << c.why << ": " << r.output;
            EXPECT_EQ(r.output.rfind("state ", 0), 0u) << c.why << ": " << r.output;
            continue;
        }
        EXPECT_EQ(r.exit_code, 1) << c.why << ": " << r.output;
        // Comparing the whole output also shows that no state line was printed before the refusal.
        EXPECT_EQ(r.output, std::string("simrun: ") + c.error + "\n") << c.why;
    }
}

// The skirmish set-up's choices: start planets and technology level shape the player's start
// (its planets, its designs); a value outside 0..3, or beside a load, is refused.
TEST(SimrunCommands, TheSkirmishChoicesShapeThePlayersStart)
{
    ot2test::TempDir dir;
    const std::string simrun = std::string(OT2_TOOLS_DIR) + "/simrun";
    // Finds the key after the start of empire 1's line and reads the number behind it, or gives -1
    // when either is absent. The key is searched with a blank on both sides, hence the 2: "
    // planets " is 7 + 2 characters long.
    auto figure = [](const std::string& output, const std::string& key) {
        const size_t line = output.find("empire 1 ");
        const size_t at = output.find(" " + key + " ", line);
        return line == std::string::npos || at == std::string::npos ? -1
                                                                    : std::stoi(output.substr(at + key.size() + 2));
    };
    // Seed, players and planets stay the same in each run, so a difference in the figures comes
    // from the extra options.
    auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> args{simrun, "--seed", "7", "--players", "4", "--planets", "60", "--ticks", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        return ot2test::run_process(args, dir.path());
    };
    const auto plain = run({}), planets = run({"--start-mode", "2"}), tech = run({"--tech-level", "3"});
    ASSERT_EQ(plain.exit_code, 0) << plain.output;
    ASSERT_EQ(planets.exit_code, 0) << planets.output;
    ASSERT_EQ(tech.exit_code, 0) << tech.output;
    EXPECT_GT(figure(planets.output, "planets"), figure(plain.output, "planets")) << planets.output;
    EXPECT_GT(figure(tech.output, "designs"), figure(plain.output, "designs")) << tech.output;
    // The values 4 and -1 lie just outside the range 0..3, one at each end.
    EXPECT_EQ(run({"--start-mode", "4"}).exit_code, 2);
    EXPECT_EQ(run({"--tech-level", "-1"}).exit_code, 2);
    // Called without the helper, whose fixed arguments set up a new game and would not suit a
    // load.
    EXPECT_EQ(
        ot2test::run_process({simrun, "--load", "none.sav", "--ticks", "1", "--start-mode", "2"}, dir.path()).exit_code,
        2);
}
