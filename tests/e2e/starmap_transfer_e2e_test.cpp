// The star map's transfer view in the real program, headless, on a game that simrun saved:
// the player selects the home planet, opens the transfer with the fleet stationed there and
// holds the fleet's row, and the units go down to the planet through the lockstep command.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The home planet of empire 1 lies at (410, 141) of this game's first view; zone 10 at the
// bottom opens the transfer with the fleet there; the first left cell lists the fleet's units.
// Pictures: the map, the open view, after the moves.
const std::string TRANSFER_EVENTS = screenshot_keys(1500) +
                                    "2000 move 410 141\n2050 down left\n2100 up left\n"
                                    "2500 move 196 454\n2550 down left\n2600 up left\n" +
                                    screenshot_keys(3500) + "3600 move 90 95\n3650 down left\n4300 up left\n" +
                                    screenshot_keys(5500) + "6000 close\n";

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

} // namespace

TEST(StarMapTransferEndToEnd, HoldingTheFleetRowMovesItsUnitsToThePlanet)
{
    SlotGameRun game("nolog=0\nsinglelog=1\n", STAR_MAP_GAME);
    ASSERT_TRUE(game.ready()) << game.error();
    const auto r = game.run(TRANSFER_EVENTS);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string before = game.shot(0), open = game.shot(1), moved = game.shot(2), log = game.logs();
    ASSERT_EQ(before.size(), 921656u) << r.output;
    ASSERT_EQ(open.size(), 921656u);
    ASSERT_EQ(moved.size(), 921656u);
    // The view's panels cover the map's left half in their dark blue, whatever the map showed.
    const uint32_t map = shot_pixel(before, 100, 300), panel = shot_pixel(open, 100, 300);
    EXPECT_GT(panel & 0xff, ((panel >> 16) & 0xff) + 40) << "a blue panel over the map";
    EXPECT_GT(panel & 0xff, (panel >> 8) & 0xff);
    EXPECT_NE(panel, map);
    EXPECT_NE(open, before);
    // The stop order of the transfer, then units from the fleet down to the planet, every one
    // accepted by the command's owner checks.
    EXPECT_NE(log.find("Command arrived: Flotta mozgatas 1, 1, 0, 0.00, 0.00"), std::string::npos);
    const size_t moves = count(log, "Command arrived: Hajok pakolasa  ki: 1 honnet: 1 hova: -");
    EXPECT_GE(moves, 2u) << "the press and the repeats from step 8";
    EXPECT_GE(count(log, "TankAtpakol  Flotta:1, FlottaHova:-"), 1u) << "units went down";
    EXPECT_EQ(log.find("BUG !!!!!!!"), std::string::npos);
}
