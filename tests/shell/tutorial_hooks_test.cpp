// The hooks the shell installs for the tutorial: its colony prompt command closes the colony
// screen's confirmations (the star map's selection hook: starmap/screen_test.cpp).
#include "../gamestate/tables_fixture.h"
#include "colonyscreen/colony_screen.h"
#include "info/tutorial.h"
#include "shell/main.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class TutorialHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tables_test::reset_galaxy(4);
        tutorial_hooks = TutorialHooks{};
        install_shell_hooks();
    }
    void TearDown() override
    {
        end_tutorial(1);
        colony_screen = ColonyScreenState{};
        tutorial_hooks = TutorialHooks{};
    }
    static void run(const char* script)
    {
        start_tutorial_from_text("test", 1, std::string(script) + "<COUNT 999999>");
        step_tutorial();
    }
};

TEST_F(TutorialHooksTest, TheColonyPromptCommandClosesTheDemolishAndRepairConfirmations)
{
    colony_screen.DemolishBandOpen = colony_screen.RepairBandOpen = true;
    run("<CLEARCOLONYPROMPT>");
    EXPECT_FALSE(colony_screen.DemolishBandOpen);
    EXPECT_FALSE(colony_screen.RepairBandOpen);
}

} // namespace
