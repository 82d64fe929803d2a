// A new player's first ship, with the real program on a game that simrun saved: "load5" opens
// the star map on the player's planet, the production button opens the panel, the first ship
// design is chosen from the ship line's menu, and after its build time the ship is built.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace {

// Page Down selects the player's planet and key 3 the fastest game speed. The production
// button (zone 11), then the ship line's first slot menu (zone 42): a press at (50, 150)
// opens it at (62, 136); its second row, the first ship design, is released. The sample's
// first ship (a fighter, 300000 build units at 480 a tick) is done about 31 s later.
const std::string PRODUCTION_EVENTS =
    "1500 key PageDown\n1600 key 3\n2000 move 444 454\n2010 down left\n2060 up left\n" + screenshot_keys(2600, 40) +
    "3000 move 50 150\n3040 down left\n3120 move 70 154\n3200 up left\n" + screenshot_keys(3600, 40) +
    screenshot_keys(40000, 40) + "40500 close\n";

} // namespace

TEST(ProductionEndToEnd, ShipChosenInTheProductionPanelIsBuiltAfterItsTime)
{
    SlotGameRun game("nolog=0\nsinglelog=1\n");
    ASSERT_TRUE(game.ready()) << game.error();
    // 40 ms frames: the build waits half a minute of game time, and every frame is a whole star
    // map drawn at 1024x768, which a loaded machine makes slow.
    const auto r = game.run(PRODUCTION_EVENTS, 40);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string log = game.logs();
    if (const char* keep = std::getenv("OT2_KEEP_SHOTS"))
        for (int i = 0; i < 3; ++i)
            ot2test::write_file(std::string(keep) + "/production" + std::to_string(i) + ".bmp", game.shot(i));
    // The choice arrives as command 29, mode 4, from empire 1.
    const std::regex chosen("Gyartas modositas erkezett  ki: 1 mod: 4 bolygo: (\\d+) sor: 0 oszlop: 0 "
                            "oszloprendezo: \\d+ param: (\\d+)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, chosen)) << "no production command arrived\n" << r.output;
    const std::string planet = m[1], design = m[2];
    EXPECT_NE(design, "0");
    const size_t chosen_at = size_t(m.position(0));
    // After it, that planet builds that design for empire 1.
    const std::regex built("Urhajo/Tank legyartva  ki: 1, bolygo: " + planet + ", flotta: -?\\d+, terv: " + design +
                           ", darab: 1");
    const std::string after = log.substr(chosen_at);
    EXPECT_TRUE(std::regex_search(after, built)) << "design " << design << " was not built on planet " << planet;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(game.shot(i).size(), 921656u) << i;
}

namespace {

// Pixels of the production panel's backing (x 25 to 614, y 115 to 374) that differ between two
// pictures by more than the stars' twinkle (a tenth of a channel's range).
int backing_change(const std::string& a, const std::string& b)
{
    int n = 0;
    for (int y = 115; y < 375; ++y)
        for (int x = 25; x < 615; ++x) {
            const uint32_t p = shot_pixel(a, x, y), q = shot_pixel(b, x, y);
            int most = 0;
            for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int(p >> shift & 255) - int(q >> shift & 255)));
            n += most > 25;
        }
    return n;
}

} // namespace

// Saved game 6: the production button opens the panel over the map and its Back button closes
// it; the map comes back as it was, with nothing of the panel left in front of it.
TEST(ProductionEndToEnd, BackLeavesNothingOfThePanelOnTheMap)
{
    SlotGameRun game("startscreen=2\nnolog=0\nsinglelog=1\n", SampleSlot{6});
    ASSERT_TRUE(game.ready()) << game.error();
    const std::string events = screenshot_keys(1500, 40) + "2000 move 442 452\n2040 down left\n2080 up left\n" +
                               screenshot_keys(5000, 40) + "6000 move 525 394\n6040 down left\n6080 up left\n" +
                               screenshot_keys(9000, 40) + "9500 close\n";
    const auto r = game.run(events, 40);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    game.keep_shots("OT2_KEEP_SHOTS", "production_back", 3);
    const int area = 590 * 260;
    EXPECT_GT(backing_change(game.shot(0), game.shot(1)), area / 2) << "the panel did not open over the map";
    // Stars twinkle and the fleets move on: a few pixels may change, not the panel's area.
    EXPECT_LT(backing_change(game.shot(0), game.shot(2)), area / 20) << "the panel's backing stayed on the map";
}
