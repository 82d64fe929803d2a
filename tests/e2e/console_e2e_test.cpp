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

// A story started from the console is active in the game the options screen saves, and the
// screen's load brings it back.
TEST(ConsoleEndToEnd, AStoryStartedFromTheConsoleIsSavedAndLoadedWithTheGame)
{
    SlotGameRun run("startscreen=2\ndebugmode=1\nnolog=0\nsinglelog=1\n");
    ASSERT_TRUE(run.ready()) << run.error();
    // Slot 5's row is y 179 to 190 of the options list; Save sits at (452..529, 62..98), Load at
    // (366..443, 62..98).
    auto r = run.run("1000 key Return\n"
                     "1100 text story 4711\n"
                     "1200 key Return\n"
                     "2000 key Escape\n"
                     "2500 move 450 183\n"
                     "2550 down left\n"
                     "2600 up left\n"
                     "2700 move 491 80\n"
                     "2750 down left\n"
                     "2800 up left\n"
                     "2900 text Story Five\n"
                     "3000 key Return\n"
                     "4000 key Escape\n"
                     "4500 move 405 80\n"
                     "4550 down left\n"
                     "4600 up left\n"
                     "5500 close\n");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const std::string story = ot2test::read_file(run.game() + "/story.!");
    EXPECT_NE(story.find("Story start: 4711"), std::string::npos) << story;
    // The save and the load list the active stories in the game log.
    const std::string log = ot2test::read_file(run.game() + "/prglog.!");
    const size_t saved = log.find("Saving story: 1");
    ASSERT_NE(saved, std::string::npos) << log;
    const size_t loaded = log.find("Loading story: 1", saved);
    ASSERT_NE(loaded, std::string::npos) << log;
    EXPECT_NE(log.find("  Adding: ", loaded), std::string::npos) << log;
}

// A broken story data file refuses the game the player loads with a box naming file and line;
// the program stays in its menu and ends normally, the slot as it was.
TEST(ConsoleEndToEnd, ABrokenFleetFileRefusesTheLoadedGameWithItsFileAndLine)
{
    SlotGameRun run("startscreen=2\nnolog=0\nsinglelog=1\n");
    ASSERT_TRUE(run.ready()) << run.error();
    const std::string fleets = run.game() + "/text/fleet.txt", slot = run.game() + "/saves/save5.sav";
    const std::string text = ot2test::read_file(fleets), saved = ot2test::read_file(slot);
    ASSERT_FALSE(text.empty());
    ot2test::write_file(fleets, "1 BANANA 1 1 1 1\r\n" + text);
    auto r = run.run("3000 close\n");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("Loading slot 5 failed: Story data error: Error in fleet text file: BANANA "
                            "(text/fleet.txt, line 1)"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(ot2test::read_file(slot), saved);
}
