// The star map's transfer view in the real program, headless, on a game that simrun saved:
// the player selects the home planet, opens the transfer with the fleet stationed there and
// holds the fleet's row, and the units go down to the planet through the lockstep command.
#include "saved_game_run.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct TransferRun {
    std::string log;
    std::string before, open, moved; // pictures: the map, the open view, after the moves
    int exit_code = -1;
    std::string output;
};

std::string shot_at(int ms)
{
    return std::to_string(ms) + " keydown Left Shift\n" + std::to_string(ms + 10) + " key F12\n" +
           std::to_string(ms + 20) + " keyup Left Shift\n";
}

TransferRun run_transfer_game()
{
    // The home planet of empire 1 lies at (410, 141) of this game's first view; zone 10 at the
    // bottom opens the transfer with the fleet there; the first left cell lists the fleet's units.
    const std::string events = shot_at(1500) +
                               "2000 move 410 141\n2050 down left\n2100 up left\n"
                               "2500 move 196 454\n2550 down left\n2600 up left\n" +
                               shot_at(3500) + "3600 move 90 95\n3650 down left\n4300 up left\n" + shot_at(5500) +
                               "6000 close\n";
    SavedGameRun run;
    run_saved_game(run, events);
    TransferRun out;
    out.exit_code = run.exit_code;
    out.output = run.output;
    out.log = run.log;
    out.before = run.shot(0);
    out.open = run.shot(1);
    out.moved = run.shot(2);
    return out;
}

// A pixel of a 640x480 24-bit picture as 0xRRGGBB (rows bottom-up after a 54-byte header).
uint32_t pixel(const std::string& bmp, int x, int y)
{
    size_t at = 54 + (size_t(479 - y) * 640 + size_t(x)) * 3;
    if (at + 3 > bmp.size()) return 0;
    return uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint8_t(bmp[at]);
}

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

} // namespace

TEST(StarMapTransferEndToEnd, HoldingTheFleetRowMovesItsUnitsToThePlanet)
{
    TransferRun run = run_transfer_game();
    ASSERT_EQ(run.exit_code, 0) << run.output;
    ASSERT_EQ(run.before.size(), 921656u) << run.output;
    ASSERT_EQ(run.open.size(), 921656u);
    ASSERT_EQ(run.moved.size(), 921656u);
    // The view's panels cover the map's left half in their dark blue, whatever the map showed.
    const uint32_t map = pixel(run.before, 100, 300), panel = pixel(run.open, 100, 300);
    EXPECT_GT(panel & 0xff, ((panel >> 16) & 0xff) + 40) << "a blue panel over the map";
    EXPECT_GT(panel & 0xff, (panel >> 8) & 0xff);
    EXPECT_NE(panel, map);
    EXPECT_NE(run.open, run.before);
    // The stop order of the transfer, then units from the fleet down to the planet, every one
    // accepted by the command's owner checks.
    EXPECT_NE(run.log.find("Command arrived: Flotta mozgatas 1, 1, 0, 0.00, 0.00"), std::string::npos);
    const size_t moves = count(run.log, "Command arrived: Hajok pakolasa  ki: 1 honnet: 1 hova: -");
    EXPECT_GE(moves, 2u) << "the press and the repeats from step 8";
    EXPECT_GE(count(run.log, "TankAtpakol  Flotta:1, FlottaHova:-"), 1u) << "units went down";
    EXPECT_EQ(run.log.find("BUG !!!!!!!"), std::string::npos);
}
