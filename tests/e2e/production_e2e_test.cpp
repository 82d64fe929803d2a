// A new player's first ship, with the real program on a game that simrun saved: "load5" opens
// the star map on the player's planet, the production button opens the panel, the first ship
// design is chosen from the ship line's menu, and after its build time the ship is built.
#include "slot_game.h"

#include <gtest/gtest.h>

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
