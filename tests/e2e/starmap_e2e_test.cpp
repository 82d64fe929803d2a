// The star map of the real program, headless, on a game that simrun saved: "load1" enters
// screen 2, it draws its HUD frames, the options screen opens over it and returns, and the
// same input gives the same picture in two runs.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The star map after loading, the options screen over it, the map again after Escape twice.
const std::string STAR_MAP_EVENTS = screenshot_keys(2000) + "2500 key Escape\n" + screenshot_keys(3500) +
                                    "4000 key Escape\n" + screenshot_keys(5000) + "5500 close\n";

// Lit pixels of the map between the top bar and the control panel (rows 30 to 369): the
// galaxy's stars, planets and fleets, not the screen furniture.
size_t lit_map_pixels(const std::string& bmp)
{
    size_t lit = 0;
    for (int y = 30; y < 370; ++y)
        for (int x = 0; x < 640; ++x) lit += shot_pixel(bmp, x, y) != 0;
    return lit;
}

} // namespace

TEST(StarMapEndToEnd, LoadedGameEntersTheStarMapAndDrawsTheSameFramesTwice)
{
    SlotGameRun first("nolog=0\nsinglelog=1\n", STAR_MAP_GAME);
    ASSERT_TRUE(first.ready()) << first.error();
    const auto r = first.run(STAR_MAP_EVENTS);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(first.logs().find("Starmap - belep"), std::string::npos) << "screen 2 was entered";
    const std::string shot_a = first.shot(0), shot_b = first.shot(1), shot_c = first.shot(2);
    ASSERT_EQ(shot_a.size(), 921656u) << r.output;
    // The star map with its top bar, not a blank frame.
    EXPECT_NE(shot_pixel(shot_a, 300, 8), 0u) << "top bar";
    EXPECT_GT(lit_map_pixels(shot_a), 1000u) << "the galaxy is drawn";
    // Escape shows the options screen over the map, and Escape again brings the map back.
    ASSERT_EQ(shot_b.size(), 921656u);
    EXPECT_NE(shot_b, shot_a);
    ASSERT_EQ(shot_c.size(), 921656u);
    EXPECT_NE(shot_pixel(shot_c, 300, 8), 0u) << "the star map's top bar is back";
    EXPECT_GT(lit_map_pixels(shot_c), 1000u);

    SlotGameRun second("nolog=0\nsinglelog=1\n", STAR_MAP_GAME);
    ASSERT_TRUE(second.ready()) << second.error();
    const auto r2 = second.run(STAR_MAP_EVENTS);
    ASSERT_EQ(r2.exit_code, 0) << r2.output;
    EXPECT_TRUE(shot_a == second.shot(0)) << "the same input draws the same star map";
    EXPECT_TRUE(shot_c == second.shot(2));
}
