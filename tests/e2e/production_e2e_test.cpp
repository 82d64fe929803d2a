// A new player's first ship, with the real program on a game that simrun saved: "load5" opens
// the star map on the player's planet, the production button opens the panel, the first ship
// design is chosen from the ship line's menu, and after its build time the ship is built.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

struct ProductionRun {
    std::string log; // every log file of the game folder
    std::string shots[3];
    int exit_code = -1;
    std::string output;
};

std::string shot_keys(int ms)
{
    return std::to_string(ms) + " keydown Left Shift\n" + std::to_string(ms + 40) + " key F12\n" +
           std::to_string(ms + 80) + " keyup Left Shift\n";
}

ProductionRun run_production_game()
{
    SlotGameRun game("nolog=0\nsinglelog=1\n");
    ProductionRun out;
    if (!game.ready()) {
        out.output = game.error();
        return out;
    }
    // Page Down selects the player's planet and key 3 the fastest game speed. The production
    // button (zone 11), then the ship line's first slot menu (zone 42): a press at (50, 150)
    // opens it at (62, 136); its second row, the first ship design, is released. The sample's
    // first ship (a fighter, 300000 build units at 480 a tick) is done about 31 s later.
    const std::string events = "1500 key PageDown\n1600 key 3\n2000 move 444 454\n2010 down left\n2060 up left\n" +
                               shot_keys(2600) + "3000 move 50 150\n3040 down left\n3120 move 70 154\n3200 up left\n" +
                               shot_keys(3600) + shot_keys(40000) + "40500 close\n";
    // 40 ms frames: the build waits half a minute of game time, and every frame is a whole star
    // map drawn at 1024x768, which a loaded machine makes slow.
    auto r = game.run(events, 40);
    out.exit_code = r.exit_code;
    out.output = r.output;
    for (const auto& e : std::filesystem::directory_iterator(game.game()))
        if (e.path().extension() == ".!") out.log += ot2test::read_file(e.path().string());
    for (int i = 0; i < 3; ++i) out.shots[i] = ot2test::read_file(game.game() + "/grab00" + std::to_string(i) + ".bmp");
    if (const char* keep = std::getenv("OT2_KEEP_SHOTS"))
        for (int i = 0; i < 3; ++i)
            ot2test::write_file(std::string(keep) + "/production" + std::to_string(i) + ".bmp", out.shots[i]);
    return out;
}

} // namespace

TEST(ProductionEndToEnd, ShipChosenInTheProductionPanelIsBuiltAfterItsTime)
{
    ProductionRun run = run_production_game();
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The choice arrives as command 29, mode 4, from empire 1.
    const std::regex chosen("Gyartas modositas erkezett  ki: 1 mod: 4 bolygo: (\\d+) sor: 0 oszlop: 0 "
                            "oszloprendezo: \\d+ param: (\\d+)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.log, m, chosen)) << "no production command arrived\n" << run.output;
    const std::string planet = m[1], design = m[2];
    EXPECT_NE(design, "0");
    const size_t chosen_at = size_t(m.position(0));
    // After it, that planet builds that design for empire 1.
    const std::regex built("Urhajo/Tank legyartva  ki: 1, bolygo: " + planet + ", flotta: -?\\d+, terv: " + design +
                           ", darab: 1");
    const std::string after = run.log.substr(chosen_at);
    EXPECT_TRUE(std::regex_search(after, built)) << "design " << design << " was not built on planet " << planet;
    for (const std::string& shot : run.shots) EXPECT_EQ(shot.size(), 921656u);
}
