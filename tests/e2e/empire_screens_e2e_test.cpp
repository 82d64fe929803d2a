// The trade (F8) and spy (F7) screens with the real program on a game that simrun played long
// enough for the market to offer something: the pictures repeat from run to run and whatever
// the rasterizer's thread count.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const SavedGame EMPIRE_GAME{.slot = 6, .seed = 75, .planets = 30, .ticks = 3000, .players = 4};

// F8, a picture, the first ship offer chosen and two units counted, a picture; F7, a picture.
const std::string EMPIRE_EVENTS = "1500 key F8\n" + screenshot_keys(4000, 40) +
                                  "4500 move 150 66\n4540 down left\n4600 up left\n"
                                  "5000 move 210 220\n5040 down left\n5080 up left\n5120 down left\n5160 up left\n" +
                                  screenshot_keys(6000, 40) + "6500 key F7\n" + screenshot_keys(9000, 40) +
                                  "9500 close\n";

} // namespace

TEST(EmpireScreensEndToEnd, TradeAndSpyPicturesRepeatWhateverTheThreads)
{
    SlotGameRun game("nolog=0\nsinglelog=1\n", EMPIRE_GAME);
    ASSERT_TRUE(game.ready()) << game.error();
    std::string pictures[3][3];
    const int threads[3] = {1, 1, 8};
    for (int run = 0; run < 3; ++run) {
        const auto r = game.run(EMPIRE_EVENTS, 40, threads[run]);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(r.output.find("not found"), std::string::npos) << r.output;
        for (int i = 0; i < 3; ++i) {
            pictures[run][i] = game.shot(i);
            ASSERT_FALSE(pictures[run][i].empty()) << "picture " << i << " of run " << run;
        }
    }
    if (const char* keep = std::getenv("OT2_KEEP_SHOTS"))
        for (int i = 0; i < 3; ++i) ot2test::write_file(std::string(keep) + "/empire" + std::to_string(i) + ".bmp", pictures[0][i]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(pictures[0][i] == pictures[1][i]) << "picture " << i << " differs between two runs";
        EXPECT_TRUE(pictures[0][i] == pictures[2][i]) << "picture " << i << " differs with 8 raster threads";
    }
    // The trade screen is not the star map: its list header stands where the map has none, and
    // choosing the offer changed the picture.
    EXPECT_FALSE(pictures[0][0] == pictures[0][1]);
    EXPECT_FALSE(pictures[0][1] == pictures[0][2]);
}
