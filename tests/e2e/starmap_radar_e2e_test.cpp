// The radar of game mode 1003 on the star map of the real program: empires 1 and 2 both
// bought it and each owns one of the three planets, a fleet of the other near it. Each
// player's map shows the warning of its own planet in the first information line and no
// other player's warning below it.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The scenario's world after its local empire and controllers: empire 1's planet 10031 with a
// fleet of empire 2 near it, empire 2's planet 10033 with a fleet of empire 1 near it.
const char* const RADAR_WORLD =
    "Money 50000.00 40000.00\nEv 3012\nHonap 1\nNap 1\nIdo 54216000\n"
    "ProgramPlayers 2\nProgramPlayers2 2\n"
    "PlayerFaj 1 3\nBirodalomIsmeri 1 1 1\nBirodalomIsmeri 2 1 1\nBirodalomEl 1 1\n"
    "BirodalomHanyBolygo 1 1\n"
    // design 41 of each empire, the ship of its fleet
    "TALALMANY\n rProjectAllapot 5 5\n"
    "TERV 1\n tNev Gap Runner\n tTipus 1\n tLathato 1\n tSebesseg 2.50\n tAlap 5\n tEredetiTulaj 1\n"
    "TERV 2\n tNev Vandel Lancer\n tTipus 1\n tLathato 1\n tSebesseg 2.00\n tAlap 5\n tEredetiTulaj 3\n"
    "tervredesign\n"
    "PLANET\n pNev Tessa Prime\n pazon 10031\n pFelszin 1\n px 120.00\n py 80.00\n pTulaj 1\n"
    " pFaj 1\n pLakossag 5000\n BUILDING\n   eTipus 1\n   eTulaj 1\n   eAktiv 1\n"
    "PLANET\n pNev Narrows\n pazon 10032\n pFelszin 4\n px 200.00\n py 95.00\n"
    "PLANET\n pNev Vandel Reach\n pazon 10033\n pFelszin 3\n px 280.00\n py 110.00\n pTulaj 2\n"
    " pFaj 3\n pLakossag 4000\n BUILDING\n   eTipus 1\n   eTulaj 2\n   eAktiv 1\n"
    "FLEET 130.00, 110.00 2\n fNev Raiders\n fShip 41\n"
    "FLEET 270.00, 150.00 1\n fNev Lookout\n fShip 41\n"
    // both empires bought the radar; its first daily pass comes the next day
    "vSet 10037 6\nszStart 10033 1\nstory 1003\n";

// The scenario in the game's keyword format (lines end in CR LF), with local empire `en`.
std::string radar_scenario(int en)
{
    const std::string text =
        "TITLE Radar\nEN " + std::to_string(en) + (en == 1 ? "\nPlayerKi 1 2\n" : "\nPlayerKi 2 1\n") + RADAR_WORLD;
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

// Pixels of a text colour (any channel of 0xc0 or more; the sky behind the lines is dim) in
// the information line that starts at row `y`.
int text_pixels(const std::string& bmp, int y)
{
    int n = 0;
    for (int row = y; row < y + 9; ++row)
        for (int x = 15; x < 315; ++x) {
            const uint32_t p = shot_pixel(bmp, x, row);
            n += (p >> 16 & 0xff) >= 0xc0 || (p >> 8 & 0xff) >= 0xc0 || (p & 0xff) >= 0xc0;
        }
    return n;
}

} // namespace

TEST(StarMapRadarEndToEnd, EachBuyerReadsTheWarningOfItsOwnPlanetOnly)
{
    for (int en : {1, 2}) {
        SCOPED_TRACE("local empire " + std::to_string(en));
        SlotGameRun run("nolog=1\n", SampleSlot{5});
        ot2test::write_file(run.game() + "/scenario/radar.scn", radar_scenario(en));
        const std::string save = run.game() + "/saves/save5.sav";
        auto sim =
            ot2test::run_process({std::string(OT2_TOOLS_DIR) + "/simrun", "--data", run.game(), "--scenario",
                                  "scenario/radar.scn", "--seed", "5", "--ticks", "150", "--save-at", "150", save},
                                 run.game(), {{"OT2_REGISTRY", run.file("registry.txt")}});
        ASSERT_EQ(sim.exit_code, 0) << sim.output;
        const auto r = run.run(screenshot_keys(3000) + "3500 close\n");
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::string shot = run.shot(0);
        ASSERT_EQ(shot.size(), 921656u) << r.output;
        run.keep_shots("OT2_KEEP_SHOTS", "radar" + std::to_string(en) + "_", 1);
        EXPECT_GT(text_pixels(shot, 40), 50) << "the warning of its own planet";
        EXPECT_EQ(text_pixels(shot, 50), 0) << "the other buyer's warning is not this player's";
    }
}
