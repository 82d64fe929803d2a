// The star map of the real program, headless, on a game that simrun saved: "load1" enters
// screen 2, it draws its HUD frames, the options screen opens over it and returns, and the
// same input gives the same picture in two runs.
#include "saved_game_run.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct StarMapRun {
    std::string log;    // every log file of the game folder
    std::string shot_a; // the star map after loading
    std::string shot_b; // the options screen over it
    std::string shot_c; // the star map again, after Escape twice
    int exit_code = -1;
    std::string output;
};

StarMapRun run_star_map_game()
{
    SavedGameRun run;
    run_saved_game(run, "2000 keydown Left Shift\n2010 key F12\n2020 keyup Left Shift\n"
                        "2500 key Escape\n"
                        "3500 keydown Left Shift\n3510 key F12\n3520 keyup Left Shift\n"
                        "4000 key Escape\n"
                        "5000 keydown Left Shift\n5010 key F12\n5020 keyup Left Shift\n"
                        "5500 close\n");
    StarMapRun out;
    out.exit_code = run.exit_code;
    out.output = run.output;
    out.log = run.log;
    out.shot_a = run.shot(0);
    out.shot_b = run.shot(1);
    out.shot_c = run.shot(2);
    return out;
}

// The pixels of a 640x480 24-bit picture that are not black.
// Lit pixels of the map between the top bar and the control panel (rows 30 to 369 of a
// 640x480 24-bit picture, stored bottom-up after a 54-byte header): the galaxy's stars,
// planets and fleets, not the screen furniture.
size_t lit_map_pixels(const std::string& bmp)
{
    size_t lit = 0;
    for (int y = 30; y < 370; ++y)
        for (int x = 0; x < 640; ++x) {
            const size_t at = 54 + size_t(479 - y) * 640 * 3 + size_t(x) * 3;
            if (at + 3 <= bmp.size()) lit += bmp[at] || bmp[at + 1] || bmp[at + 2];
        }
    return lit;
}

// A pixel of a 640x480 24-bit picture as 0xRRGGBB (rows bottom-up after a 54-byte header).
uint32_t pixel(const std::string& bmp, int x, int y)
{
    size_t at = 54 + (size_t(479 - y) * 640 + size_t(x)) * 3;
    if (at + 3 > bmp.size()) return 0;
    return uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint8_t(bmp[at]);
}

} // namespace

TEST(StarMapEndToEnd, LoadedGameEntersTheStarMapAndDrawsTheSameFramesTwice)
{
    StarMapRun first = run_star_map_game();
    ASSERT_EQ(first.exit_code, 0) << first.output;
    EXPECT_NE(first.log.find("Starmap - belep"), std::string::npos) << "screen 2 was entered";
    ASSERT_EQ(first.shot_a.size(), 921656u) << first.output;
    // The star map with its top bar, not a blank frame.
    EXPECT_NE(pixel(first.shot_a, 300, 8), 0u) << "top bar";
    EXPECT_GT(lit_map_pixels(first.shot_a), 1000u) << "the galaxy is drawn";
    // Escape shows the options screen over the map, and Escape again brings the map back.
    ASSERT_EQ(first.shot_b.size(), 921656u);
    EXPECT_NE(first.shot_b, first.shot_a);
    ASSERT_EQ(first.shot_c.size(), 921656u);
    EXPECT_NE(pixel(first.shot_c, 300, 8), 0u) << "the star map's top bar is back";
    EXPECT_GT(lit_map_pixels(first.shot_c), 1000u);

    StarMapRun second = run_star_map_game();
    ASSERT_EQ(second.exit_code, 0) << second.output;
    EXPECT_TRUE(first.shot_a == second.shot_a) << "the same input draws the same star map";
    EXPECT_TRUE(first.shot_c == second.shot_c);
}
