// The colony screen of the real program, headless, on simrun's saved game: "startscreen=3"
// opens it on the shown planet (a foreign one: a held press opens no building menu), the settings
// panel opens and closes, and the same input draws the same pictures in two runs, with screen
// animations on and off, and with one or eight raster threads.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The screen as entered; a press held on the menu button; the settings panel (left release on
// the information panel); the panel closed again by a click beside it.
const std::string COLONY_EVENTS = screenshot_keys(2000, 40) + "2100 move 60 80\n2200 down left\n2700 move 120 92\n" +
                                  screenshot_keys(2800, 40) + "2900 up left\n3000 move 80 450\n3100 down left\n"
                                  "3200 up left\n" + screenshot_keys(3500, 40) + "3600 move 100 250\n3700 down left\n"
                                  "3800 up left\n" + screenshot_keys(4100, 40) + "4500 close\n";

size_t lit_pixels(const std::string& bmp, int x0, int y0, int x1, int y1)
{
    size_t lit = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) lit += shot_pixel(bmp, x, y) != 0;
    return lit;
}

// Pixels of the rectangle in which two pictures differ.
size_t differing_pixels(const std::string& a, const std::string& b, int x0, int y0, int x1, int y1)
{
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += shot_pixel(a, x, y) != shot_pixel(b, x, y);
    return n;
}

struct Shots {
    std::string shot[4];
};

Shots run_colony(bool animations, int raster_threads, std::string* logs = nullptr)
{
    SlotGameRun game("startscreen=3\nnolog=0\nsinglelog=1\n");
    EXPECT_TRUE(game.ready()) << game.error();
    ot2test::write_file(game.file("registry.txt"), std::string("KELLKINYITASDEFAULT=") + (animations ? "1" : "0") +
                                                       "\n");
    const auto r = game.run(COLONY_EVENTS, 40, raster_threads);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    Shots s;
    for (int i = 0; i < 4; ++i) s.shot[i] = game.shot(i);
    if (logs) *logs = game.logs();
    return s;
}

} // namespace

TEST(ColonyEndToEnd, TheColonyScreenDrawsAndAnswersTheSameEveryRun)
{
    std::string logs;
    const Shots a = run_colony(true, 1, &logs);
    EXPECT_NE(logs.find("Colony belepes:"), std::string::npos) << "screen 3 was entered";
    EXPECT_NE(logs.find("Command arrived: Colonyra atlepes"), std::string::npos) << "command 38 ran";
    for (int i = 0; i < 4; ++i) ASSERT_EQ(a.shot[i].size(), 921656u) << i;
    // The information panel and the overview map are drawn.
    EXPECT_GT(lit_pixels(a.shot[0], 5, 423, 167, 475), 1000u);
    EXPECT_GT(lit_pixels(a.shot[0], 522, 362, 622, 462), 5000u);
    // The planet's surface fills the view (it was black before the view was built). Then the
    // settings panel, and the panel closed again (over the surface, which lights every pixel:
    // the pictures are compared with the one entered).
    EXPECT_GT(lit_pixels(a.shot[0], 180, 60, 480, 340), 80000u);
    EXPECT_GT(lit_pixels(a.shot[2], 320, 34, 620, 358), 20000u);
    EXPECT_GT(differing_pixels(a.shot[2], a.shot[0], 320, 180, 480, 358), 5000u);
    EXPECT_LT(differing_pixels(a.shot[3], a.shot[0], 320, 180, 480, 358),
              differing_pixels(a.shot[2], a.shot[0], 320, 180, 480, 358));

    const Shots still = run_colony(false, 1);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(still.shot[i].size(), 921656u) << i;
    if (!REPEAT_PICTURE_RUNS) return;
    const Shots again = run_colony(true, 1);
    const Shots threads = run_colony(true, 8);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(a.shot[i] == again.shot[i]) << "run to run, picture " << i;
        EXPECT_TRUE(a.shot[i] == threads.shot[i]) << "1 and 8 raster threads, picture " << i;
    }
    const Shots still_threads = run_colony(false, 8);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(still.shot[i] == still_threads.shot[i]) << "without animations, picture " << i;
}

// The options screen opened from the colony shows the colony behind its panels: the leave
// step draws the screen once more into the picture the overlay screens keep.
TEST(ColonyEndToEnd, TheOptionsScreenShowsTheColonyBehindIt)
{
    SlotGameRun game("startscreen=3\nnolog=0\nsinglelog=1\n");
    ASSERT_TRUE(game.ready()) << game.error();
    const auto r = game.run(screenshot_keys(2000) + "2500 key Escape\n" + screenshot_keys(5000) + "5500 close\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string colony = game.shot(0), options = game.shot(1);
    ASSERT_EQ(options.size(), 921656u) << game.logs();
    // Between the options' two panels: the colony, dimmed (it was black).
    EXPECT_GT(lit_pixels(colony, 300, 120, 355, 400), 14000u);
    EXPECT_GT(lit_pixels(options, 300, 120, 355, 400), 14000u);
}
