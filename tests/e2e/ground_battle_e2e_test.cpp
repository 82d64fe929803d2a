// The sample folder's slot 8 (an invasion 100 ticks before the troops land) loaded in the real
// program: the landing opens the colony screen on the invaded planet, which asks for the
// landing units to be placed, and its pictures are the same every run.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

struct SlotEightRun {
    std::string logs;
    std::string shot[2];
};

SlotEightRun run_slot_eight(int raster_threads)
{
    ot2test::TempDir dir(false);
    const std::string game = dir.path() + "/game";
    ot2test::copy_tree(OT2_SAMPLE_DIR, game);
    std::filesystem::create_directories(dir.path() + "/run");
    ot2test::write_file(game + "/init/config", "startscreen=2\nnolog=0\nsinglelog=1\n");
    // The landing comes after 100 ticks (5 s of the game clock); the screen then waits for
    // the player to place the units. 40 ms frames: each run draws 400 of them.
    ot2test::write_file(dir.file("events.txt"), screenshot_keys(9000, 40) + screenshot_keys(14000, 40) + "16000 close\n");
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
    for (int i = 0; i < 2; ++i) out.shot[i] = ot2test::read_file(game + "/grab00" + std::to_string(i) + ".bmp");
    return out;
}

} // namespace

TEST(GroundBattleEndToEnd, SlotEightsLandingOpensTheColonyScreenAndDrawsAlikeEveryRun)
{
    const SlotEightRun a = run_slot_eight(1);
    EXPECT_NE(a.logs.find("Colony belepes:"), std::string::npos) << "screen 3 was entered";
    EXPECT_NE(a.logs.find("Command arrived: Colonyra atlepes"), std::string::npos);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(a.shot[i].size(), 921656u) << i;
    const SlotEightRun again = run_slot_eight(1);
    const SlotEightRun threads = run_slot_eight(8);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(a.shot[i] == again.shot[i]) << "run to run, picture " << i;
        EXPECT_TRUE(a.shot[i] == threads.shot[i]) << "1 and 8 raster threads, picture " << i;
    }
}
