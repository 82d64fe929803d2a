// The real program, headless, on a game whose human fleet is ordered against a computer
// fleet close by: the battle opens screen 11, flies in, shows the ships, takes "Start battle"
// and a move order by mouse, and the orders arrive as commands.
#include "../e2e/slot_game.h"
#include "../gamestate/galaxy_cleanup.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int SLOT = 7;

size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Green pixels in the radar window of a screenshot: the own ships' blips.
int own_radar_blips(const std::string& frame)
{
    int blips = 0;
    for (int y = 389; y < 455; ++y)
        for (int x = 275; x < 368; ++x) {
            const uint32_t p = shot_pixel(frame, x, y);
            if ((p >> 8 & 255) > 150 && (p >> 16 & 255) < 80) ++blips;
        }
    return blips;
}

// Stream-6 draws in the log made by a running battle's steps (its set-up draws aside).
int battle_step_draws(const std::string& log)
{
    int n = 0;
    for (size_t at = log.find(" R 6,"); at != std::string::npos; at = log.find(" R 6,", at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.find("battle_setup") == std::string::npos && line.find("battle_entities") == std::string::npos &&
            line.find("battle_slots") == std::string::npos)
            ++n;
    }
    return n;
}

class BattleEndToEnd : public ::testing::Test {
protected:
    ot2test::TempDir dir{false};
    std::string game = dir.path() + "/game";

    // simrun's new game, then the human's fleet set beside the first computer empire's fleet
    // and ordered to attack it; saved as slot 7 of a copy of the sample folder.
    bool make_game(std::string& error)
    {
        ot2test::copy_tree(OT2_SAMPLE_DIR, game);
        std::filesystem::create_directories(dir.path() + "/run");
        auto made = ot2test::run_process({std::string(OT2_TOOLS_DIR) + "/simrun", "--seed", "7", "--players", "2",
                                          "--planets", "30", "--ticks", "0", "--save-at", "0", "new.sav"},
                                         game);
        if (made.exit_code != 0) return error = made.output, false;
        const std::string bytes = ot2test::read_file(game + "/new.sav");
        ot2test::NewGameTexts texts;
        start_simulation({1, 2, 30});
        bool ok = load_game_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        int own = 0, other = 0;
        for (int f = 1; ok && f <= FleetCount; ++f) {
            if (!fleet_in_use(f) || Flottak[f].fShips <= 0) continue;
            int o = Flottak[f].fTulaj;
            if (o == EN && !own) own = f;
            if (o != EN && o >= 1 && o <= 8 && !other) other = f;
        }
        if (ok && own && other) {
            Flottak[own].fX = Flottak[other].fX + 1;
            Flottak[own].fY = Flottak[other].fY;
            order_fleet_move(own, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(other), 0);
            std::vector<uint8_t> out;
            ok = save_game_to_bytes("battle", out);
            if (ok) {
                std::filesystem::create_directories(game + "/saves");
                ot2test::write_file(game + "/saves/save" + std::to_string(SLOT) + ".sav", std::string(out.begin(), out.end()));
            }
        }
        if (!ok) error = "load or save: " + save_error_text;
        if (!own || !other) error = "no fleets", ok = false;
        leave_empty_game();
        ot2test::write_file(game + "/init/config", "nolog=0\nsinglelog=1\n");
        return ok;
    }

    ot2test::ProcessResult run(const std::string& events, const std::string& raster_threads = "") const
    {
        ot2test::write_file(dir.file("events.txt"), events);
        std::map<std::string, std::string> env{{"OT2_CLOCK_STEP_MS", "10"},
                                               {"OT2_EVENTS", dir.file("events.txt")},
                                               {"OT2_REGISTRY", dir.file("registry.txt")},
                                               {"OT2_RUNTIME_DIR", dir.file("run")},
                                               {"SDL_VIDEODRIVER", "dummy"},
                                               {"SDL_AUDIODRIVER", "dummy"}};
        if (!raster_threads.empty()) env["OT2_RASTER_THREADS"] = raster_threads;
        return ot2test::run_process({OT2_BINARY, "load" + std::to_string(SLOT)}, game, env);
    }
    std::string logs() const
    {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(game))
            if (e.path().extension() == ".!") all += ot2test::read_file(e.path().string());
        return all;
    }
    std::string shot(int n) const { return ot2test::read_file(game + "/grab00" + std::to_string(n) + ".bmp"); }
};

TEST_F(BattleEndToEnd, BattleOpensTheScreenAndTakesOrdersByMouse)
{
    std::string error;
    ASSERT_TRUE(make_game(error)) << error;
    const char* script = std::getenv("OT2_BATTLE_EVENTS");
    // Unpause on the top bar; the fleets meet and screen 11 flies in, the game paused again; a
    // click on empty space clears the selection, A selects the five own ships again and a right
    // click on the battle plane sends each its move; "Start battle" lets the battle run.
    const std::string events = script ? ot2test::read_file(script)
                                      : "1500 move 40 8\n1550 down left\n1600 up left\n" + screenshot_keys(9000) +
                                            "9500 move 100 60\n9550 down left\n9600 up left\n10000 text a\n" +
                                            "10100 move 330 200\n10150 down right\n10250 up right\n" +
                                            "10400 move 598 450\n" + screenshot_keys(11000) +
                                            "11500 down left\n11550 up left\n" + screenshot_keys(14000) +
                                            "15000 close\n";
    const auto r = run(events);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string log = logs();
    if (const char* keep = std::getenv("OT2_KEEP_FRAMES"))
        for (int i = 0; i < 8; ++i)
            if (!shot(i).empty()) ot2test::write_file(std::string(keep) + "/e2e" + std::to_string(i) + ".bmp", shot(i));
    if (const char* keep = std::getenv("OT2_KEEP_FRAMES")) ot2test::write_file(std::string(keep) + "/e2e.log", log);
    EXPECT_NE(log.find("spacewar belep"), std::string::npos) << "screen 11 was entered";
    EXPECT_EQ(count_of(log, "Command arrived: Space battle - move ship"), 5u);
    // The view shows the battle: ships lit inside the 3D view and blips on the radar.
    const std::string frame = shot(0);
    ASSERT_EQ(frame.size(), 921656u);
    const int blips = own_radar_blips(frame);
    EXPECT_GT(blips, 4) << "own ships on the radar";
    // The view follows the battle: three seconds later the ordered ships stand elsewhere.
    const std::string waiting = shot(1), running = shot(2);
    ASSERT_EQ(running.size(), 921656u);
    int changed = 0;
    for (int y = 30; y < 380; ++y)
        for (int x = 0; x < 540; ++x) changed += shot_pixel(waiting, x, y) != shot_pixel(running, x, y);
    EXPECT_GT(changed, 200) << "the ships fly their orders on screen";
    // The battle waited paused until "Start battle": none of its steps' stream draws before the
    // orders (given while it waited), and steps running after the press.
    const size_t first_order = log.find("Command arrived: Space battle - move ship");
    const size_t last_order = log.rfind("Command arrived: Space battle - move ship");
    ASSERT_NE(first_order, std::string::npos);
    EXPECT_EQ(battle_step_draws(log.substr(0, first_order)), 0) << "the battle ran before Start";
    EXPECT_GT(battle_step_draws(log.substr(last_order)), 20) << "the battle did not run after Start";
}

} // namespace

namespace {

TEST_F(BattleEndToEnd, EscapeFliesOutToTheOptionsAndTheBattleComesBack)
{
    std::string error;
    ASSERT_TRUE(make_game(error)) << error;
    // Escape in the battle: the fly-out, then the options screen; Escape again: the star map,
    // which sends the player straight back into the unfinished battle.
    const auto r = run("1500 move 40 8\n1550 down left\n1600 up left\n10000 key Escape\n" + screenshot_keys(12000) +
                       "13000 key Escape\n" + screenshot_keys(19000) + "20000 close\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    if (const char* keep = std::getenv("OT2_KEEP_FRAMES"))
        for (int i = 0; i < 2; ++i)
            if (!shot(i).empty()) ot2test::write_file(std::string(keep) + "/escape" + std::to_string(i) + ".bmp", shot(i));
    const std::string log = logs();
    EXPECT_EQ(count_of(log, "spacewar belep"), 2u);
    EXPECT_EQ(count_of(log, "Starmap - belep"), 2u);
    // The options screen shows the battle's last frame behind its panels (greyed): the lit
    // middle of the view between the two panels, where the options alone leave it dark.
    const std::string options = shot(0);
    ASSERT_EQ(options.size(), 921656u);
    int lit = 0;
    for (int y = 200; y < 300; ++y)
        for (int x = 280; x < 360; ++x) {
            const uint32_t p = shot_pixel(options, x, y);
            if ((p & 255) + (p >> 8 & 255) + (p >> 16 & 255) > 60) ++lit;
        }
    EXPECT_GT(lit, 1500) << "the battle's picture behind the options";
    // Back in the battle: own blips on the radar again.
    const std::string frame = shot(1);
    ASSERT_EQ(frame.size(), 921656u);
    const int blips = own_radar_blips(frame);
    EXPECT_GT(blips, 4);
}

} // namespace

namespace {

TEST_F(BattleEndToEnd, PicturesRepeatOnEveryRunAndRasterThreadCount)
{
    std::string error;
    ASSERT_TRUE(make_game(error)) << error;
    // The fly-in, the orders and the running battle: the same pictures on every run.
    const std::string events = "1500 move 40 8\n1550 down left\n1600 up left\n" + screenshot_keys(9000) +
                               "10100 move 330 200\n10150 down right\n10250 up right\n10400 move 598 450\n" +
                               "11500 down left\n11550 up left\n" + screenshot_keys(14000) + "15000 close\n";
    std::vector<std::string> first;
    for (const char* threads : {"1", "1", "2", "8"}) {
        SCOPED_TRACE(threads);
        for (int i = 0; i < 2; ++i) std::filesystem::remove(game + "/grab00" + std::to_string(i) + ".bmp");
        std::filesystem::remove(dir.file("registry.txt"));
        const auto r = run(events, threads);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        std::vector<std::string> shots = {shot(0), shot(1)};
        for (const std::string& s : shots) ASSERT_EQ(s.size(), 921656u);
        if (first.empty()) {
            first = shots;
            continue;
        }
        for (size_t i = 0; i < shots.size(); ++i) EXPECT_TRUE(shots[i] == first[i]) << "picture " << i << " differs";
    }
}

} // namespace
