// The colony screen of the real program, headless, on simrun's saved game: "startscreen=3"
// opens it on the shown planet (a foreign one: a held press opens no building menu), the settings
// panel opens and closes, and the same input draws the same pictures in two runs, with screen
// animations on and off, and with one or eight raster threads.
#include "menu_points.h"
#include "slot_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

namespace {

// The light top and left edges of a button of the sample's button sheet.
bool button_edge(int r, int g, int b) { return std::abs(r - 120) < 8 && std::abs(g - 170) < 8 && std::abs(b - 210) < 8; }

} // namespace

// The sample's slot 9 on its own colony: the building menu, held open, lies over the building
// panel: the chosen kind's figures beside the preview (the cost at 160, 61) dim under its
// backing, which the menu's rows are drawn on.
TEST(ColonyEndToEnd, TheBuildingMenuLiesOverTheBuildingPanel)
{
    SlotGameRun game("startscreen=3\nnolog=0\nsinglelog=1\n", SampleSlot{9});
    ASSERT_TRUE(game.ready()) << game.error();
    const auto r = game.run(screenshot_keys(2000, 40) + "2100 move 60 80\n2200 down left\n2700 move 130 95\n" +
                                screenshot_keys(2800, 40) + "2900 up left\n3100 move 300 300\n3500 close\n",
                            40);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string closed = game.shot(0), open = game.shot(1);
    ASSERT_EQ(closed.size(), 921656u);
    ASSERT_EQ(open.size(), 921656u);
    game.keep_shots("OT2_KEEP_SHOTS", "colony_menu", 2);
    // The cost's digits, where no row of the menu lies: bright text without the menu, none in it.
    auto brightest = [](const std::string& bmp) {
        int most = 0;
        for (int y = 61; y < 71; ++y)
            for (int x = 171; x < 197; ++x) {
                const uint32_t c = shot_pixel(bmp, x, y);
                most = std::max({most, int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)});
            }
        return most;
    };
    EXPECT_GT(brightest(closed), 180) << "the figures show";
    EXPECT_LT(brightest(open), 100) << "the menu covers them";
    // The menu's rows are drawn: yellow names of the kinds that can be chosen.
    EXPECT_GT(pixels_where(open, 70, 75, 550, 145, text_yellow), 200);
}

// Slot 8's landing: the landed troops placed and the mine layer sent off, the stop button shows;
// the stop key halts it, and the button goes.
TEST(ColonyEndToEnd, TheStopButtonShowsWhileTheSelectedGroupsMove)
{
    SlotGameRun game("startscreen=2\nnolog=0\nsinglelog=1\n", SampleSlot{8});
    ASSERT_TRUE(game.ready()) << game.error();
    auto click = [](int ms, int x, int y, const char* button) {
        return std::to_string(ms) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
               std::to_string(ms + 40) + " down " + button + "\n" + std::to_string(ms + 120) + " up " + button + "\n";
    };
    // As the ground battle's own run: the troops placed (right click), the mine layer chosen and
    // sent beside the tower (right click), then the stop key.
    const std::string events = "5100 move 578 406\n5140 down left\n5220 up left\n" + screenshot_keys(6000, 40) +
                               click(6200, 481, 300, "right") + "6600 key 3\n" + click(8000, 566, 267, "left") +
                               click(8400, 453, 399, "right") + screenshot_keys(8560, 40) + "8800 text s\n" +
                               screenshot_keys(9200, 40) + "9500 close\n";
    const auto r = game.run(events, 40);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    game.keep_shots("OT2_KEEP_SHOTS", "colony_stop", 3);
    const std::string logs = game.logs();
    ASSERT_NE(logs.find("Command arrived: Tank move"), std::string::npos) << "the mine layer was sent";
    auto button = [&](int shot) { return pixels_where(game.shot(shot), 311, 443, 342, 474, button_edge); };
    EXPECT_EQ(button(0), 0) << "nothing selected";
    EXPECT_GT(button(1), 50) << "on its way";
    EXPECT_NE(logs.find("Command arrived: Tank stop"), std::string::npos) << "the stop key sent its order";
    EXPECT_EQ(button(2), 0) << "halted";
}

