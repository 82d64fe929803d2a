// The message (F10) and information (F9) screens with the real program on the sample's slot 9:
// the important message opens by itself, the envoy's conversation is opened from the list and
// answered "b"; on the information screen a chart, the star log page and both money sliders.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The sample's own slot 9 (mksave's messages and star log) in place of simrun's game.
class SampleSlotNine : public SlotGameRun {
public:
    SampleSlotNine() : SlotGameRun("nolog=0\nsinglelog=1\n", SavedGame{.slot = 9})
    {
        std::filesystem::copy_file(std::string(OT2_SAMPLE_DIR) + "/saves/save9.sav", game() + "/saves/save9.sav",
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

std::string click(int ms, int x, int y, const char* button = "left")
{
    return std::to_string(ms) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(ms + 40) + " down " + button + "\n" + std::to_string(ms + 80) + " up " + button + "\n";
}

bool region_differs(const std::string& a, const std::string& b, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (shot_pixel(a, x, y) != shot_pixel(b, x, y)) return true;
    return false;
}

// Pixels of the rectangle brighter than the dim panels (any channel above 150).
int bright_pixels(const std::string& bmp, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const uint32_t p = shot_pixel(bmp, x, y);
            n += (p >> 16 & 255) > 150 || (p >> 8 & 255) > 150 || (p & 255) > 150;
        }
    return n;
}

// The text of a rectangle: which of its pixels are bright, whatever dim picture lies under it.
bool text_differs(const std::string& a, const std::string& b, int x0, int y0, int x1, int y1)
{
    auto bright = [](uint32_t p) { return (p >> 16 & 255) > 150 || (p >> 8 & 255) > 150 || (p & 255) > 150; };
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (bright(shot_pixel(a, x, y)) != bright(shot_pixel(b, x, y))) return true;
    return false;
}

std::string shot(int ms) { return screenshot_keys(ms, 40); }

// F10: the important notice opens by itself (picture 0); the envoy's row (slot 2, third row from
// the bottom) is chosen and its answers wait (picture 1); "b" ends the talk (picture 2). F9: the
// information screen (3), chart kind 2 (4), the star log page (5); the triangle is dragged and
// the reserve slider pressed.
const std::string EVENTS = "2000 key F10\n" + shot(6000) + click(6500, 50, 282) +
                           shot(11000) + "11500 text b\n" + shot(14000) + "14500 key F9\n" +
                           shot(16000) + click(16500, 372, 347) + shot(17000) +
                           click(17500, 372, 440) + shot(19500) +
                           "20000 move 319 60\n20040 down left\n20100 move 300 70\n20200 move 330 80\n"
                           "20300 up left\n" +
                           click(20600, 330, 212) +
                           // The own planet's details (6), its tax menu held open on item 5 (7), the new
                           // tax level once command 25 ran (8); the details close.
                           click(21000, 150, 270) + shot(21500) +
                           "22000 move 185 360\n22040 down left\n22100 move 230 410\n" + shot(22200) +
                           "22300 up left\n" + shot(23000) + click(23500, 150, 400) +
                           // The harbour notice is still unread: F10 again, Escape back to the information
                           // screen (9).
                           "24000 key F10\n" + shot(25500) + "26000 key Escape\n" +
                           shot(27500) + "28000 close\n";

} // namespace

// Loading the sample's slot 9 opens the star map on the player's home planet and fleet: the
// planet's blue selection ring and the fleet's yellow marker stand in the middle of the map,
// not hidden behind the minimap's frame at the bottom.
TEST(InfoScreensEndToEnd, TheSampleSlotOpensItsStarMapOnTheHomePlanet)
{
    SampleSlotNine game;
    ASSERT_TRUE(game.ready()) << game.error();
    const auto r = game.run(shot(3000) + "4000 close\n", 40);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string picture = game.shot(0);
    int ring = 0, marker = 0;
    for (int y = 120; y <= 340; ++y)
        for (int x = 200; x <= 440; ++x) {
            const uint32_t p = shot_pixel(picture, x, y);
            const int red = p >> 16 & 255, green = p >> 8 & 255, blue = p & 255;
            ring += blue > 150 && blue > red + 80;
            marker += red > 150 && green > 150 && blue < 100;
        }
    EXPECT_GT(ring, 30) << "the home planet's selection ring";
    EXPECT_GT(marker, 20) << "the home fleet's marker";
}

TEST(InfoScreensEndToEnd, ConversationAnsweredAndInformationPagesRepeatWhateverTheThreads)
{
    SampleSlotNine game;
    ASSERT_TRUE(game.ready()) << game.error();
    constexpr int SHOTS = 11;
    std::string pictures[3][SHOTS];
    std::string logs;
    const int threads[3] = {1, 1, 8};
    const int runs = REPEAT_PICTURE_RUNS ? 3 : 1;
    for (int run = 0; run < runs; ++run) {
        const auto r = game.run(EVENTS, 40, threads[run]);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        for (int i = 0; i < SHOTS; ++i) {
            pictures[run][i] = game.shot(i);
            ASSERT_FALSE(pictures[run][i].empty()) << "picture " << i << " of run " << run;
        }
        if (run == 0) logs = game.logs();
    }
    if (const char* keep = std::getenv("OT2_KEEP_SHOTS"))
        for (int i = 0; i < SHOTS; ++i)
            ot2test::write_file(std::string(keep) + "/info" + std::to_string(i) + ".bmp", pictures[0][i]);
    for (int i = 0; i < SHOTS && runs == 3; ++i) {
        EXPECT_TRUE(pictures[0][i] == pictures[1][i]) << "picture " << i << " differs between two runs";
        EXPECT_TRUE(pictures[0][i] == pictures[2][i]) << "picture " << i << " differs with 8 raster threads";
    }
    // The story heard each opened message once and the one answer chosen.
    EXPECT_NE(logs.find("Megnezes: 1002"), std::string::npos) << "the important notice opened by itself";
    EXPECT_NE(logs.find("Megnezes: 1003"), std::string::npos);
    EXPECT_EQ(logs.find("Megnezes: 1001"), std::string::npos) << "nobody opened the harbour notice";
    EXPECT_NE(logs.find("Message selected: 1003 / 3"), std::string::npos) << "answer b is part 03";
    EXPECT_EQ(logs.find("Message selected: 1003 / 2"), std::string::npos);
    EXPECT_EQ(logs.find("Message selected: 1003 / 1"), std::string::npos) << "the single first answer is no choice";
    // Type 3 speaks from race 3's loop video; the end of a talk shows the player's race's closing video.
    EXPECT_NE(logs.find("Opening Bink: misc/race_03_loop.bik"), std::string::npos);
    EXPECT_NE(logs.find("Opening Bink: misc/end_"), std::string::npos);
    // Both sliders sent their commands, and the local empire's handler ran them.
    EXPECT_NE(logs.find("Command arrived: Money terulet csuszka valtozas"), std::string::npos);
    EXPECT_NE(logs.find("Command arrived: Money limit csuszka valtozas"), std::string::npos);

    // What the pictures show: answers only while they are on offer; every step changed the screen.
    EXPECT_EQ(bright_pixels(pictures[0][0], 215, 432, 545, 470), 0) << "a notice offers no answers";
    EXPECT_GT(bright_pixels(pictures[0][1], 215, 432, 545, 470), 0) << "the envoy's answers";
    EXPECT_EQ(bright_pixels(pictures[0][2], 215, 432, 545, 470), 0) << "answered: none left";
    EXPECT_GT(bright_pixels(pictures[0][0], 215, 20, 545, 170), 0) << "the notice's page";
    for (int i = 0; i + 1 < SHOTS; ++i) EXPECT_FALSE(pictures[0][i] == pictures[0][i + 1]) << "pictures " << i;
    EXPECT_GT(bright_pixels(pictures[0][5], 405, 270, 600, 450), 0) << "the star log's lines";
    EXPECT_GT(bright_pixels(pictures[0][7], 197, 343, 317, 440), bright_pixels(pictures[0][6], 197, 343, 317, 440))
        << "the tax menu's items";
    EXPECT_TRUE(region_differs(pictures[0][6], pictures[0][8], 131, 357, 230, 367)) << "the tax level changed";
    // The opened row's planet has flown up behind the panel and spins there, faintly.
    EXPECT_FALSE(text_differs(pictures[0][6], pictures[0][8], 60, 253, 260, 265)) << "the same planet's details";
    // Escape went back where the messages screen was opened from: the summary shows again.
    EXPECT_TRUE(region_differs(pictures[0][8], pictures[0][9], 160, 145, 480, 200)) << "the messages screen";
    EXPECT_FALSE(region_differs(pictures[0][8], pictures[0][10], 160, 145, 480, 170)) << "the information screen";
}
