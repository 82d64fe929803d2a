// The star map's transfer view in the real program, headless, on a game that simrun saved:
// the player selects the home planet, opens the transfer with the fleet stationed there and
// holds the fleet's row, and the units go down to the planet through the lockstep command.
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
    ot2test::TempDir dir{false};
    const std::string game = dir.path() + "/game";
    ot2test::copy_tree(OT2_SAMPLE_DIR, game);
    std::filesystem::create_directories(dir.path() + "/run");
    ot2test::write_file(game + "/init/config", "nolog=0\nsinglelog=1\n");
    TransferRun out;
    auto sim =
        ot2test::run_process({std::string(OT2_TOOLS_DIR) + "/simrun", "--seed", "7", "--players", "2", "--planets",
                              "30", "--ticks", "100", "--save-at", "100", game + "/saves/save1.sav"},
                             game, {}, 120);
    if (sim.exit_code != 0) {
        out.output = sim.output;
        return out;
    }
    // The home planet of empire 1 lies at (410, 141) of this game's first view; zone 10 at the
    // bottom opens the transfer with the fleet there; the first left cell lists the fleet's units.
    const std::string events = shot_at(1500) +
                               "2000 move 410 141\n2050 down left\n2100 up left\n"
                               "2500 move 196 454\n2550 down left\n2600 up left\n" +
                               shot_at(3500) + "3600 move 90 95\n3650 down left\n4300 up left\n" + shot_at(5500) +
                               "6000 close\n";
    ot2test::write_file(dir.file("events.txt"), events);
    auto r = ot2test::run_process({OT2_BINARY, "load1"}, game,
                                  {{"OT2_CLOCK_STEP_MS", "10"},
                                   {"OT2_EVENTS", dir.file("events.txt")},
                                   {"OT2_REGISTRY", dir.file("registry.txt")},
                                   {"OT2_RUNTIME_DIR", dir.file("run")},
                                   {"SDL_VIDEODRIVER", "dummy"},
                                   {"SDL_AUDIODRIVER", "dummy"}},
                                  300); // 3D screens: slow under the sanitizers
    out.exit_code = r.exit_code;
    out.output = r.output;
    for (const auto& e : std::filesystem::directory_iterator(game))
        if (e.path().extension() == ".!") out.log += ot2test::read_file(e.path().string());
    out.before = ot2test::read_file(game + "/grab000.bmp");
    out.open = ot2test::read_file(game + "/grab001.bmp");
    out.moved = ot2test::read_file(game + "/grab002.bmp");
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
