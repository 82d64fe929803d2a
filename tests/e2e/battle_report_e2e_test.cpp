// The ground battle statistics report on the colony screen of the real program: the debug
// statistics key shows it over the surface.
#include "slot_game.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(BattleReportEndToEnd, TheStatisticsKeyShowsTheReport)
{
    SlotGameRun game("startscreen=3\ndebugmode=1\nnolog=0\nsinglelog=1\n");
    ASSERT_TRUE(game.ready()) << game.error();
    const std::string events = screenshot_keys(1500) + "1700 key F12\n1800 key Keypad *\n" + screenshot_keys(2500) +
                               "3000 close\n";
    const auto r = game.run(events, 10, 1);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string before = game.shot(0), after = game.shot(1);
    ASSERT_EQ(before.size(), 921656u);
    ASSERT_EQ(after.size(), 921656u);
    // The report's panel darkens its box over the surface; the rest of the view stays.
    size_t changed_in = 0, changed_out = 0;
    for (int y = 135; y < 355; ++y)
        for (int x = 225; x < 455; ++x) changed_in += shot_pixel(before, x, y) != shot_pixel(after, x, y);
    // Below the building panel, whose 3D picture of the selected kind has its own light.
    for (int y = 175; y < 225; ++y)
        for (int x = 0; x < 130; ++x) changed_out += shot_pixel(before, x, y) != shot_pixel(after, x, y);
    EXPECT_GT(changed_in, 20000u);
    EXPECT_LT(changed_out, 500u) << "the view around it stays (its animations aside)";
    if (const char* keep = std::getenv("OT2_KEEP_SHOT")) ot2test::write_file(keep, after);
}

} // namespace
