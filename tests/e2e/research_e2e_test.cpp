// The research screen in the real program, headless on the sample data: it opens on its
// own (start screen 4), with the screen animations on and off, draws the same picture on
// every run and with one or eight raster threads, and Page Down changes the category.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string research_events()
{
    return screenshot_keys(2500, 40) + "2600 key PageDown\n" + screenshot_keys(4000, 40) + "4200 close\n";
}

// The log lines that report a missing file of the research screen or its models.
std::string missing_research_files(const std::string& logs)
{
    std::string out;
    std::istringstream in(logs);
    for (std::string line; std::getline(in, line);) {
        if (line.find("not found") == std::string::npos) continue;
        for (const char* part : {"research", "talalmanyok", "spacewar", "RESE_MSK", ".xvb", ".xv "})
            if (line.find(part) != std::string::npos) {
                out += line + "\n";
                break;
            }
    }
    return out;
}

// Pixels of the globe's blue lines in the square around the ball's centre.
int ball_blue_pixels(const std::string& shot)
{
    int n = 0;
    for (int y = 192; y < 252; ++y)
        for (int x = 290; x < 350; ++x) {
            const uint32_t p = shot_pixel(shot, x, y);
            const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
            n += b > 90 && b > r + 40 && g > r;
        }
    return n;
}

} // namespace

TEST(ResearchScreenE2E, OpensDrawsAndDrawsAlikeOnEveryRun)
{
    for (int animations : {1, 0}) {
        SCOPED_TRACE(animations ? "screen animations on" : "screen animations off");
        SlotGameRun run("startscreen=4\nnolog=0\nsinglelog=1\n");
        ASSERT_TRUE(run.ready()) << run.error();
        ot2test::write_file(run.file("registry.txt"), "KELLKINYITASDEFAULT=" + std::to_string(animations) + "\n");
        std::string pictures[2][2];
        const std::vector<int> thread_counts = REPEAT_PICTURE_RUNS ? std::vector<int>{1, 8} : std::vector<int>{1};
        for (int threads : thread_counts) {
            for (const char* old : {"/grab000.bmp", "/grab001.bmp"}) std::filesystem::remove(run.game() + old);
            auto result = run.run(research_events(), 40, threads);
            ASSERT_EQ(result.exit_code, 0) << result.output;
            EXPECT_EQ(result.output.find("unknown key name"), std::string::npos) << "every scripted key was pressed";
            const int t = threads == 1 ? 0 : 1;
            for (int n = 0; n < 2; ++n) {
                pictures[t][n] = run.shot(n);
                ASSERT_GT(pictures[t][n].size(), 54u + 640 * 480 * 3 - 1) << "picture " << n;
            }
            EXPECT_EQ(missing_research_files(run.logs()), "") << "every model and picture of the screen is there";
        }
        if (REPEAT_PICTURE_RUNS) {
            EXPECT_TRUE(pictures[0][0] == pictures[1][0]) << "the opened console alike with 1 and 8 threads";
            EXPECT_TRUE(pictures[0][1] == pictures[1][1]) << "the next category alike with 1 and 8 threads";
        }
        EXPECT_FALSE(pictures[0][0] == pictures[0][1]) << "Page Down shows another category";
        EXPECT_GT(ball_blue_pixels(pictures[0][0]), 60) << "the ball shows its blue globe, not a black blot";
    }
}

// The screen's 2D layers lie over the console: the category marker's rays around the chosen
// category's button show while they run (six seconds in, after their first restart) and are
// gone once they have faded (seven and a half).
TEST(ResearchScreenE2E, TheCategoryMarkerRaysShowOverTheConsole)
{
    SlotGameRun run("startscreen=4\nnolog=0\nsinglelog=1\n");
    ASSERT_TRUE(run.ready()) << run.error();
    auto result = run.run(screenshot_keys(6000) + screenshot_keys(7500) + "7800 close\n");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const std::string rays = run.shot(0), faded = run.shot(1);
    ASSERT_GT(faded.size(), 54u + 640 * 480 * 3 - 1);
    // The ring between radius 18 and 34 around the marker of category 3 (322, 353), the
    // button itself left out.
    int differing = 0;
    for (int y = 353 - 34; y <= 353 + 34; ++y)
        for (int x = 322 - 34; x <= 322 + 34; ++x) {
            const int d2 = (x - 322) * (x - 322) + (y - 353) * (y - 353);
            if (d2 < 18 * 18 || d2 > 34 * 34) continue;
            differing += shot_pixel(rays, x, y) != shot_pixel(faded, x, y);
        }
    EXPECT_GT(differing, 200) << "no rays drawn over the console";
}

namespace {

// The brightest pixel (the sum of its channels) of a level number of size 2 at (x, y), three
// characters wide.
int brightest(const std::string& shot, int x, int y)
{
    int most = 0;
    for (int j = y; j < y + 7; ++j)
        for (int i = x; i < x + 18; ++i) {
            const uint32_t p = shot_pixel(shot, i, j);
            most = std::max(most, int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255));
        }
    return most;
}

} // namespace

// Slot 9's Long Radar needs ship research level 3 and the empire has 1: the needed level at the
// left is drawn in grey (colour 1) and the empire's level at the right in white (colour 2), over
// the research-kind indicators, and the two must look different there for the description's
// "a needed level shown grey" to tell the player why the start button is blank.
TEST(ResearchScreenE2E, ANeededLevelAboveTheLaboratoriesShowsGreyBesideTheWhiteOwnLevel)
{
    SlotGameRun run("nolog=0\nsinglelog=1\n", SampleSlot{9});
    ASSERT_TRUE(run.ready()) << run.error();
    auto result = run.run("3000 key F4\n6000 move 40 100\n6020 down left\n6060 up left\n" +
                              screenshot_keys(8000, 40) + "8500 close\n",
                          40);
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const std::string shot = run.shot(0);
    ASSERT_GT(shot.size(), 54u + 640 * 480 * 3 - 1) << run.logs();
    const int needed = brightest(shot, 27, 210), own = brightest(shot, 594, 210);
    EXPECT_GE(own, 3 * 240) << "the empire's level in white";
    EXPECT_LE(needed, own * 3 / 4) << "the needed level looks as bright as the empire's";
}
