// Shift+F12 in the real program, headless: the screenshot comes from the back surface.
#include "slot_game.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

using ot2test::read_file;
using ot2test::run_process;

TEST(EndToEndScreenshot, ShiftF12TwiceWritesTwoReadablePictures)
{
    // A loaded game with the options screen open, so the pictures have something to show.
    SlotGameRun run("startscreen=2\n");
    ASSERT_TRUE(run.ready()) << run.error();
    auto r = run.run("1000 key Escape\n"
                     "2500 keydown Left Shift\n2600 key F12\n2700 keyup Left Shift\n"
                     "2800 keydown Left Shift\n2900 key F12\n3000 keyup Left Shift\n3500 close\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string& game = run.game();
    for (const char* name : {"grab000.bmp", "grab001.bmp"}) {
        const std::string path = game + "/" + name;
        ASSERT_TRUE(std::filesystem::exists(path)) << name << "\n" << r.output;
        EXPECT_EQ(std::filesystem::file_size(path), 921656u) << name;
    }
    // What the screen showed: the options screen over the game, not a blank. The rows follow the
    // 54-byte header, three bytes a pixel.
    for (const char* name : {"grab000.bmp", "grab001.bmp"}) {
        std::string bmp = read_file(game + "/" + name);
        ASSERT_EQ(bmp.size(), 921656u);
        std::set<uint32_t> colours;
        size_t lit = 0;
        for (size_t at = 54; at + 3 <= bmp.size(); at += 3) {
            uint32_t c =
                uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint32_t(uint8_t(bmp[at + 2])) << 16;
            colours.insert(c);
            lit += c != 0;
        }
        EXPECT_GT(lit, 640u * 480u / 10) << name << ": at least a tenth of the picture is not black";
        EXPECT_GT(colours.size(), 16u) << name;
    }
    // 24 bits: three channels of 8 bits.
    auto id = run_process({"/usr/bin/identify", game + "/grab000.bmp"}, game);
    ASSERT_EQ(id.exit_code, 0) << id.output;
    EXPECT_NE(id.output.find(" 640x480 "), std::string::npos) << id.output;
    EXPECT_NE(id.output.find("8-bit sRGB"), std::string::npos) << id.output;
}
