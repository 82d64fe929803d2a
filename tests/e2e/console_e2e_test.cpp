// The console of the real program in a headless single-player game: typed lines run as
// developer commands and leave their log lines.
#include "slot_game.h"

#include <gtest/gtest.h>

TEST(ConsoleEndToEnd, TypedCommandsWriteTheirLogLines)
{
    SlotGameRun run("startscreen=2\ndebugmode=1\nnolog=0\nsinglelog=1\n");
    ASSERT_TRUE(run.ready()) << run.error();
    auto r = run.run("1000 key Return\n"
                     "1100 text m 500\n"
                     "1200 key Return\n"
                     "1300 key Return\n"
                     "1400 text DIRANY\n"
                     "1500 key Return\n"
                     "2500 close\n");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::string log = ot2test::read_file(run.game() + "/prglog.!");
    EXPECT_NE(log.find("Text written: m 500"), std::string::npos) << log;
    EXPECT_NE(log.find("M 1,0,500.00 "), std::string::npos) << log;
    EXPECT_NE(log.find("irany:    1"), std::string::npos) << log;
}
