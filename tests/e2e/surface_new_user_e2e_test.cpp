// A new player's way onto the planet surface: a custom game from the main menu, F3 on the
// home planet, a building kind chosen from the building menu and placed on free ground, and
// the building going up.
#include "menu_points.h"
#include "slot_game.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

TEST(SurfaceNewUser, ACustomGameFromTheMenuBuildsOnItsHomePlanet)
{
    const SlotGameRun game("startscreen=2\ndebugmode=1\nnolog=0\nsinglelog=1\n", MainMenuStart{"Skirmish=1\n"});
    // Pictures: 0 the star map, 1 the colony screen, 2 the building menu held open, 3 the small
    // house over free ground, 4 just placed, 5-7 going up (its stands rise), 8 built.
    const std::string events =
        "10000 move " + item_point(4, 6, menu_clock(10000)) + "\n10050 down left\n10100 up left\n" + "12600 move " +
        item_point(1, 3, menu_clock(12600)) + "\n12610 down left\n12650 up left\n" +
        "15000 move 473 455\n15050 down left\n15100 up left\n" + screenshot_keys(21000, 40) + "22000 key F3\n" +
        screenshot_keys(25000, 40) + "26000 move 60 80\n26100 down left\n" + screenshot_keys(26800, 40) +
        "27200 move 100 96\n27300 up left\n" + "27600 move 450 250\n" + screenshot_keys(28000, 40) +
        "28400 down left\n28450 up left\n" + screenshot_keys(29000, 40) + screenshot_keys(45000, 40) +
        screenshot_keys(70000, 40) + screenshot_keys(100000, 40) + screenshot_keys(140000, 40) + "141000 close\n";
    const auto r = game.run(events, 40);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    game.keep_shots("OT2_RENDER_BMP", "newuser", 9);
    const std::string logs = game.logs();
    EXPECT_NE(logs.find("Starmap - belep"), std::string::npos) << "the custom game reached the star map";
    EXPECT_NE(logs.find("Command arrived: Epulet epitese"), std::string::npos) << "the house was ordered";
    // Where the house was placed, its stands rise while it is built, then fall and go.
    auto changed = [&](int a, int b) {
        const std::string first = game.shot(a), second = game.shot(b);
        int n = 0;
        for (int y = 210; y < 280; ++y)
            for (int x = 410; x < 490; ++x) n += shot_pixel(first, x, y) != shot_pixel(second, x, y);
        return n;
    };
    EXPECT_GT(changed(4, 7), 300) << "building";
    EXPECT_GT(changed(7, 8), 300) << "built";
}
