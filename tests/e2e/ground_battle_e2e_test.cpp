// The sample folder's slot 8 (an invasion 100 ticks before the troops land) loaded in the real
// program: the landing opens the colony screen on the invaded planet, which asks for the
// landing units to be placed, and its pictures are the same every run; the player places them,
// frames them and sends them at the defender, who falls; the planet is handed over to the player,
// and the view goes back to the star map.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <map>
#include <string>

namespace {

struct SlotEightRun {
    std::string logs;
    std::string system_log;
    std::string shot[5];
};

SlotEightRun run_slot_eight(int raster_threads, const std::string& events)
{
    ot2test::TempDir dir(false);
    const std::string game = dir.path() + "/game";
    ot2test::copy_tree(OT2_SAMPLE_DIR, game);
    std::filesystem::create_directories(dir.path() + "/run");
    ot2test::write_file(game + "/init/config", "startscreen=2\nnolog=0\nsinglelog=1\n");
    // The landing comes after 100 ticks (5 s of the game clock); the screen then waits for
    // the player to place the units. 40 ms frames: each run draws 400 of them.
    ot2test::write_file(dir.file("events.txt"), events);
    std::map<std::string, std::string> env{{"OT2_CLOCK_STEP_MS", "40"},
                                           {"OT2_EVENTS", dir.file("events.txt")},
                                           {"OT2_REGISTRY", dir.file("registry.txt")},
                                           {"OT2_RUNTIME_DIR", dir.file("run")},
                                           {"OT2_RASTER_THREADS", std::to_string(raster_threads)},
                                           {"SDL_VIDEODRIVER", "dummy"},
                                           {"SDL_AUDIODRIVER", "dummy"}};
    const auto r = ot2test::run_process({OT2_BINARY, "load8"}, game, env);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    SlotEightRun out;
    for (const auto& e : std::filesystem::directory_iterator(game))
        if (e.path().extension() == ".!") out.logs += ot2test::read_file(e.path().string());
    out.system_log = ot2test::read_file(game + "/syslog.!");
    for (int i = 0; i < 5; ++i) out.shot[i] = ot2test::read_file(game + "/grab00" + std::to_string(i) + ".bmp");
    return out;
}

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The mean of the three channels over a rectangle of a 640x480 picture.
int mean_brightness(const std::string& bmp, int x0, int y0, int x1, int y1)
{
    long long sum = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const uint32_t c = shot_pixel(bmp, x, y);
            sum += (c >> 16 & 255) + (c >> 8 & 255) + (c & 255);
        }
    return n ? static_cast<int>(sum / n / 3) : 0;
}

// Pixels of a rectangle brighter than anything the panel's backdrop or the ground shows: text.
int bright_pixels(const std::string& bmp, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t c = shot_pixel(bmp, x, y);
            n += std::min({c >> 16 & 255, c >> 8 & 255, c & 255}) > 170;
        }
    return n;
}

} // namespace

TEST(GroundBattleEndToEnd, SlotEightsLandingOpensTheColonyScreenAndDrawsAlikeEveryRun)
{
    const std::string events = screenshot_keys(9000, 40) + screenshot_keys(14000, 40) + "16000 close\n";
    const SlotEightRun a = run_slot_eight(1, events);
    EXPECT_NE(a.logs.find("Colony belepes:"), std::string::npos) << "screen 3 was entered";
    EXPECT_NE(a.logs.find("Command arrived: Colonyra atlepes"), std::string::npos);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(a.shot[i].size(), 921656u) << i;
    if (!REPEAT_PICTURE_RUNS) return;
    const SlotEightRun again = run_slot_eight(1, events);
    const SlotEightRun threads = run_slot_eight(8, events);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(a.shot[i] == again.shot[i]) << "run to run, picture " << i;
        EXPECT_TRUE(a.shot[i] == threads.shot[i]) << "1 and 8 raster threads, picture " << i;
    }
}

// The landing played through (the sample's planet 7; 40 ms frames, the picture times are the
// game clock's): 6.0 s the landing waits, the building panel names the waiting design; a right
// click places the two tanks, "3" runs the game at the fastest speed; 9.0 s a frame selects both;
// 9.6 s a right click on the garrison's tank sends both at it; the garrison falls, the war is
// decided and handed over 81 ticks later: the planet is the player's, and the star map comes back
// with the game running. The pictures are the same at 2 and at 8 raster threads.
TEST(GroundBattleEndToEnd, SlotEightsLandingIsPlacedFramedSentInAndTakesThePlanet)
{
    const std::string events = screenshot_keys(6000, 40) + "6200 move 420 150\n6300 down right\n6400 up right\n"
                               "6600 key 3\n9000 move 370 120\n9040 down left\n9120 move 400 140\n"
                               "9200 move 460 180\n9280 up left\n" +
                               screenshot_keys(9300, 40) + "9600 move 203 193\n9620 down right\n9700 up right\n" +
                               screenshot_keys(11000, 40) + screenshot_keys(14000, 40) + screenshot_keys(18200, 40) +
                               "18300 close\n";
    const SlotEightRun r = run_slot_eight(2, events);
    const std::string& logs = r.logs;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(r.shot[i].size(), 921656u) << i;
    // The placement panel: its backdrop, and the waiting design's name over it.
    EXPECT_GT(bright_pixels(r.shot[0], 44, 138, 164, 152), 20) << "the waiting design is named";
    EXPECT_EQ(bright_pixels(r.shot[0], 40, 60, 150, 120), 0) << "the backdrop is dark";
    // Both placed tanks were framed and sent at the defender, one command each.
    EXPECT_EQ(count_of(logs, "Command arrived: Tank attack"), 2);
    EXPECT_EQ(count_of(logs, "Command arrived: Tank move"), 0);
    // The landing's hits felled the garrison's tank; the landed tanks stood to the end.
    const size_t attacked = logs.find("Command arrived: Tank attack");
    ASSERT_NE(attacked, std::string::npos);
    EXPECT_GT(count_of(logs, "Warfare damage target: 0 "), 3) << "the landing's hits";
    const size_t garrison_lost = logs.find("Remove tank group planet:7, pos: 0", attacked);
    ASSERT_NE(garrison_lost, std::string::npos);
    const size_t handed_over = logs.find("Registered number of housekeeping.cpp", garrison_lost);
    ASSERT_NE(handed_over, std::string::npos);
    for (const char* landed : {"Remove tank group planet:7, pos: 1", "Remove tank group planet:7, pos: 2"})
        EXPECT_GT(logs.find(landed, attacked), handed_over) << landed << ": no landed tank fell in the battle";
    // Decided and handed over once: the planet is the local empire's.
    EXPECT_EQ(count_of(logs, "Registered number of housekeeping.cpp"), 1);
    EXPECT_EQ(count_of(logs, "BolygoElfoglal(7, 1)"), 1);
    EXPECT_GT(logs.find("BolygoElfoglal(7, 1)"), handed_over);
    // The star map (entered at the load, then again after the hand-over) with the game running.
    EXPECT_EQ(count_of(r.system_log, "Starmap - belep"), 2) << r.system_log;
    EXPECT_GT(mean_brightness(r.shot[3], 100, 60, 540, 300), 60) << "the surface while fought";
    EXPECT_LT(mean_brightness(r.shot[4], 100, 60, 540, 300), 30) << "the star map after the hand-over";
    if (!REPEAT_PICTURE_RUNS) return;
    const SlotEightRun threads = run_slot_eight(8, events);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(r.shot[i] == threads.shot[i]) << "2 and 8 raster threads, picture " << i;
}
