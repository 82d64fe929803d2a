// The console of the real program in a headless single-player game: typed lines run as
// developer commands and leave their log lines.
#include "gamestate/lockstep.h"
#include "gamestate/save.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ConsoleEndToEnd, TypedCommandsWriteTheirLogLines)
{
    ot2test::TempDir dir{false};
    std::string game = dir.path() + "/game";
    ot2test::copy_tree(OT2_SAMPLE_DIR, game);
    std::filesystem::create_directories(dir.path() + "/run");
    // A single-player game to run the console in: the state of a fresh process, saved to slot 5.
    EN = 1;
    std::vector<uint8_t> slot;
    ASSERT_TRUE(save_game_to_bytes("console", slot)) << save_error_text;
    ot2test::write_file(game + "/saves/save5.sav", std::string(slot.begin(), slot.end()));
    ot2test::write_file(game + "/init/config", "startscreen=2\ndebugmode=1\nnolog=0\nsinglelog=1\n");
    ot2test::write_file(dir.path() + "/events.txt", "1000 key Return\n"
                                                    "1100 text m 500\n"
                                                    "1200 key Return\n"
                                                    "1300 key Return\n"
                                                    "1400 text DIRANY\n"
                                                    "1500 key Return\n"
                                                    "2500 close\n");
    auto r = ot2test::run_process({OT2_BINARY, "load5"}, game,
                                  {{"OT2_CLOCK_STEP_MS", "10"},
                                   {"OT2_EVENTS", dir.path() + "/events.txt"},
                                   {"OT2_REGISTRY", dir.path() + "/registry.txt"},
                                   {"OT2_RUNTIME_DIR", dir.path() + "/run"},
                                   {"SDL_VIDEODRIVER", "dummy"},
                                   {"SDL_AUDIODRIVER", "dummy"}},
                                  60);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::string log = ot2test::read_file(game + "/prglog.!");
    EXPECT_NE(log.find("Text written: m 500"), std::string::npos) << log;
    EXPECT_NE(log.find("M 1,0,500.00 "), std::string::npos) << log;
    EXPECT_NE(log.find("irany:    1"), std::string::npos) << log;
}
