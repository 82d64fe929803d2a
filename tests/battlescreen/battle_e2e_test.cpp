// The real program, headless, on the sample's slot 7, whose human fleet is ordered against a
// computer planet with guns and space bases: the battle opens screen 11, flies in, shows the
// ships, takes "Start battle" and a move order by mouse, and the orders arrive as commands.
#include "../e2e/slot_game.h"
#include "test_support.h"

#include <gtest/gtest.h>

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
    // The sample's slot 7: the human fleet 100 ticks before its battle at a computer planet.
    SlotGameRun slot{"nolog=0\nsinglelog=1\n", SampleSlot{SLOT}};

    bool make_game(std::string& error)
    {
        error = slot.error();
        return slot.ready();
    }
    ot2test::ProcessResult run(const std::string& events, int raster_threads = 0) const
    {
        return slot.run(events, 40, raster_threads);
    }
    std::string logs() const { return slot.logs(); }
    std::string shot(int n) const { return slot.shot(n); }
};

// Full red pixels of the 3D view: the brackets of a revealed planetary gun's marker (an
// enemy ship's marker line is a darker, see-through red, and where a hit's flash glows behind
// it, an orange red).
int marker_pixels(const std::string& frame)
{
    int n = 0;
    for (int y = 30; y < 380; ++y)
        for (int x = 0; x < 540; ++x) {
            const uint32_t p = shot_pixel(frame, x, y);
            n += (p >> 16 & 255) > 230 && (p >> 8 & 255) < 30 && (p & 255) < 30;
        }
    return n;
}

// Unpause on the top bar; 100 ticks later the fleet meets the planet and screen 11 flies in,
// the game paused again; a click on empty space clears the selection, A selects the eight own
// ships again and a right click on the battle plane sends each its move; "Start battle" lets
// the battle run.
const std::string OPEN_AND_ORDER = "1500 move 40 8\n1550 down left\n1600 up left\n" + screenshot_keys(11500, 40) +
                                   "12000 move 100 60\n12040 down left\n12080 up left\n12200 text a\n"
                                   "12300 move 330 200\n12340 down right\n12400 up right\n12440 move 620 443\n" +
                                   screenshot_keys(12500, 40) + "12640 down left\n12680 up left\n";

TEST_F(BattleEndToEnd, BattleOpensTheScreenAndTakesOrdersByMouse)
{
    std::string error;
    ASSERT_TRUE(make_game(error)) << error;
    const char* script = std::getenv("OT2_BATTLE_EVENTS");
    // The planet's gun reveals itself about 300 steps after the start: its marker then shows.
    const std::string events = script ? ot2test::read_file(script)
                                      : OPEN_AND_ORDER + screenshot_keys(16000, 40) + screenshot_keys(32000, 40) +
                                            "32200 close\n";
    const auto r = run(events);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string log = logs();
    if (const char* keep = std::getenv("OT2_KEEP_FRAMES"))
        for (int i = 0; i < 8; ++i)
            if (!shot(i).empty()) ot2test::write_file(std::string(keep) + "/e2e" + std::to_string(i) + ".bmp", shot(i));
    if (const char* keep = std::getenv("OT2_KEEP_FRAMES")) ot2test::write_file(std::string(keep) + "/e2e.log", log);
    EXPECT_NE(log.find("spacewar belep"), std::string::npos) << "screen 11 was entered";
    EXPECT_EQ(count_of(log, "Command arrived: Space battle - move ship"), 8u);
    // The ships answer the move, and the hits sound: the sound engine's log of what it started.
    EXPECT_NE(log.find("Sound started: Sounds/Colony/Speech/Move/H_soldier"), std::string::npos) << "the move's voice";
    EXPECT_NE(log.find("Sound started: sounds/Spacewar/Destructions/Chainblast"), std::string::npos) << "a hit's blast";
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
    // No gun is revealed before it has hit; later its marker's brackets stand around it.
    EXPECT_EQ(marker_pixels(shot(2)), 0);
    EXPECT_GT(marker_pixels(shot(3)), 20) << "the revealed gun's marker";
}

} // namespace

namespace {

TEST_F(BattleEndToEnd, EscapeFliesOutToTheOptionsAndTheBattleComesBack)
{
    std::string error;
    ASSERT_TRUE(make_game(error)) << error;
    // Escape in the battle: the fly-out, then the options screen; Escape again: the star map,
    // which sends the player straight back into the unfinished battle.
    const auto r = run("1500 move 40 8\n1550 down left\n1600 up left\n12000 key Escape\n" +
                       screenshot_keys(14000, 40) + "15000 key Escape\n" + screenshot_keys(21000, 40) + "21200 close\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    if (const char* keep = std::getenv("OT2_KEEP_FRAMES"))
        for (int i = 0; i < 2; ++i)
            if (!shot(i).empty()) ot2test::write_file(std::string(keep) + "/escape" + std::to_string(i) + ".bmp", shot(i));
    const std::string log = logs();
    EXPECT_EQ(count_of(log, "spacewar belep"), 2u);
    EXPECT_EQ(count_of(log, "Starmap - belep"), 2u);
    // The options screen shows the fly-out's last frame behind its panels (greyed): the galaxy
    // round the battle from the star map's camera lights the column between the two panels,
    // which the options alone leave darker (some 1700 pixels).
    const std::string options = shot(0);
    ASSERT_EQ(options.size(), 921656u);
    int lit = 0;
    for (int y = 40; y < 400; ++y)
        for (int x = 260; x < 360; ++x) {
            const uint32_t p = shot_pixel(options, x, y);
            if ((p & 255) + (p >> 8 & 255) + (p >> 16 & 255) > 20) ++lit;
        }
    EXPECT_GT(lit, 2500) << "the fly-out's picture behind the options";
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
    // The fly-in, the orders and the running battle: the same pictures on every run, with 1, 2
    // and 8 raster threads.
    const std::string events = OPEN_AND_ORDER + screenshot_keys(14000, 40) + "14200 close\n";
    std::vector<std::string> first;
    const std::vector<int> runs =
        REPEAT_PICTURE_RUNS ? std::vector<int>{1, 1, 2, 8} : std::vector<int>{1};
    for (int threads : runs) {
        SCOPED_TRACE(threads);
        for (int i = 0; i < 3; ++i) std::filesystem::remove(slot.game() + "/grab00" + std::to_string(i) + ".bmp");
        std::filesystem::remove(slot.file("registry.txt"));
        const auto r = run(events, threads);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        std::vector<std::string> shots = {shot(0), shot(1), shot(2)};
        for (const std::string& s : shots) ASSERT_EQ(s.size(), 921656u);
        if (first.empty()) {
            first = shots;
            continue;
        }
        for (size_t i = 0; i < shots.size(); ++i) EXPECT_TRUE(shots[i] == first[i]) << "picture " << i << " differs";
    }
}

} // namespace
