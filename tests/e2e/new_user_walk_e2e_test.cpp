// A new player's first session through the real input path: the main menu, a custom game, the
// star map, F3 and a building placed, F4 and a research started, F5 and a design finished, the
// star map at speed 3; then the battle sample loaded from the options screen, its battle at
// speed 3 and the star map after it, where the date goes on once a speed is chosen again.
#include "menu_points.h"
#include "slot_game.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string key(int ms, const char* name) { return std::to_string(ms) + " key " + name + "\n"; }

std::string drag(int ms, const char* from, const char* to)
{
    return std::to_string(ms) + " move " + from + "\n" + std::to_string(ms + 40) + " down left\n" +
           std::to_string(ms + 120) + " move " + to + "\n" + std::to_string(ms + 200) + " up left\n";
}

// Pictures: 0 star map, 1 colony, 2 research, 3 designer, 4-5 the custom game at speed 3,
// 6 the loaded game's battle waiting, 7-8 the star map after the battle, 9-10 after "3".
std::string walk_events()
{
    std::string e = click_at(10000, item_point(4, 6, menu_clock(10000))) +
                    click_at(12600, item_point(1, 3, menu_clock(12600))) + click_at(15000, "473 455") +
                    shift_f12(21000);
    // The home planet: the building menu held, a small house taken and placed on free ground.
    e += key(22000, "F3") + "26000 move 60 80\n26100 down left\n27200 move 100 96\n27300 up left\n27600 move 450 250\n" +
         "28400 down left\n28450 up left\n" + shift_f12(29000);
    // Research: an invention the laboratories allow (the right list's third row), then start.
    e += key(30000, "F4") + click_at(33000, "530 110") + click_at(34000, "50 286") + shift_f12(35000);
    // The designer: a new design on the last hull, named and finished.
    e += key(36000, "F5") + drag(38000, "30 337", "100 360");
    for (int i = 0; i < 21; ++i) e += key(38400 + 10 * i, "Backspace");
    e += "38650 text Walker\n" + key(38700, "Return") + click_at(39200, "30 337") + shift_f12(40000);
    e += key(41000, "F2") + key(42000, "3") + shift_f12(45000) + shift_f12(50000);
    // Options: the battle sample's row, Load; speed 3; "Start battle" once it flew in, speed 3.
    e += key(51000, "Escape") + click_at(52000, "450 207") + click_at(52600, "405 80") + key(54000, "3");
    e += shift_f12(60500) + click_at(61000, "620 443") + "61200 move 300 200\n" + key(61500, "3");
    e += shift_f12(120000) + shift_f12(125000) + key(126000, "3") + shift_f12(130000) + shift_f12(135000);
    return e + "136000 close\n";
}

// Pixels of the top bar between x0 and x1 that differ between two pictures.
int top_bar_change(const std::string& a, const std::string& b, int x0, int x1)
{
    int n = 0;
    for (int y = 2; y < 17; ++y)
        for (int x = x0; x < x1; ++x) n += shot_pixel(a, x, y) != shot_pixel(b, x, y);
    return n;
}

// The date's pixels that differ.
int date_change(const std::string& a, const std::string& b) { return top_bar_change(a, b, 165, 270); }

} // namespace

TEST(NewUserWalk, MenuCustomGameBuildResearchDesignAndABattleAtSpeedThree)
{
    const SlotGameRun game("startscreen=2\ndebugmode=1\nnolog=0\nsinglelog=1\n", MainMenuStart{"Skirmish=1\n"});
    const auto r = game.run(walk_events(), 40);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    game.keep_shots("OT2_KEEP_FRAMES", "walk", 11);
    const std::string logs = game.logs();
    for (const char* step : {"Command arrived: Epulet epitese", "Command arrived: Fejlesztes start",
                             "Command arrived: Tervezes vege", "LoadSaveVariables (LoadSaveMode=1)", "spacewar belep"})
        EXPECT_NE(logs.find(step), std::string::npos) << step;
    for (int i = 0; i < 11; ++i) ASSERT_EQ(game.shot(i).size(), 921656u) << "picture " << i;
    EXPECT_GT(date_change(game.shot(4), game.shot(5)), 0) << "the custom game's date stood still at speed 3";
    // Back from the finished battle the game stands paused, as the battle screen's fly-out left
    // it; a speed key runs it again.
    EXPECT_EQ(date_change(game.shot(7), game.shot(8)), 0) << "the date ran on after the battle without a speed key";
    EXPECT_GT(date_change(game.shot(9), game.shot(10)), 0) << "the date stood still after the battle at speed 3";
    // The top bar says which: the pause button is the one lit after the battle, speed 3's after
    // the key.
    EXPECT_GT(top_bar_change(game.shot(8), game.shot(10), 2, 15), 20) << "the pause button looks the same on and off";
    EXPECT_GT(top_bar_change(game.shot(8), game.shot(10), 51, 74), 20) << "speed 3's button looks the same on and off";
}
