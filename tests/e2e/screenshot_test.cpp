// Shift+F12 in the real program, headless: the screenshot comes from the back surface.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using ot2test::read_file;
using ot2test::run_process;
using ot2test::TempDir;
using ot2test::write_file;

TEST(EndToEndScreenshot, ShiftF12TwiceWritesTwoReadablePictures)
{
    TempDir dir(false);
    const std::string game = dir.path() + "/game";
    ot2test::copy_tree(OT2_SAMPLE_DIR, game);
    write_file(dir.path() + "/events.txt",
               "500 keydown Left Shift\n600 key F12\n700 keyup Left Shift\n"
               "800 keydown Left Shift\n900 key F12\n1000 keyup Left Shift\n1500 close\n");
    std::filesystem::create_directories(dir.path() + "/run");
    auto r = run_process({OT2_BINARY}, game,
                         {{"OT2_CLOCK_STEP_MS", "10"},
                          {"OT2_EVENTS", dir.path() + "/events.txt"},
                          {"OT2_REGISTRY", dir.path() + "/registry.txt"},
                          {"OT2_RUNTIME_DIR", dir.path() + "/run"},
                          {"SDL_VIDEODRIVER", "dummy"},
                          {"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const char* name : {"grab000.bmp", "grab001.bmp"}) {
        const std::string path = game + "/" + name;
        ASSERT_TRUE(std::filesystem::exists(path)) << name << "\n" << r.output;
        EXPECT_EQ(std::filesystem::file_size(path), 921656u) << name;
    }
    // 24 bits: three channels of 8 bits.
    auto id = run_process({"/usr/bin/identify", game + "/grab000.bmp"}, game);
    ASSERT_EQ(id.exit_code, 0) << id.output;
    EXPECT_NE(id.output.find(" 640x480 "), std::string::npos) << id.output;
    EXPECT_NE(id.output.find("8-bit sRGB"), std::string::npos) << id.output;
}
