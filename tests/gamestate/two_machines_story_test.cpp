// A master story in a network game: the host starts story 903, the pirate base, and both
// machines run its guards the same way.
#include "two_machines.h"

#include "gamestate/commands.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace twomachines;

TEST(TwoMachinesStory, ThePirateBaseAndItsGuardsAppearOnBothMachines)
{
    ot2test::TempDir dir;
    RunSpec plan;
    plan.folder = dir.path();
    plan.days = 120;
    plan.logs = true;
    plan.forged = {
        ForgedCommand{1, 5, CMD_STORY_START, 1, [] { return std::vector<std::vector<uint8_t>>{int_bytes(903)}; }}};
    auto runs = run_two_machines(plan);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(runs[k].failure, "") << "machine " << k + 1;
        ASSERT_EQ(runs[k].days.size(), static_cast<size_t>(plan.days)) << "machine " << k + 1;
        std::string folder = plan.folder + (k == 0 ? "/machine1" : "/machine2");
        std::string story = ot2test::read_file(folder + "/story.!");
        std::string game = ot2test::read_file(folder + "/prglog.!");
        EXPECT_NE(story.find("Story start: 903"), std::string::npos) << "machine " << k + 1;
        EXPECT_NE(story.find("Story start: 403"), std::string::npos) << "machine " << k + 1;
        EXPECT_NE(story.find("SetBolygoTulaj("), std::string::npos) << "machine " << k + 1;
        EXPECT_NE(game.find("New ship at planet"), std::string::npos) << "machine " << k + 1 << ": a guard appeared";
    }
    EXPECT_EQ(first_difference(runs), -1) << describe_difference(runs);
}
