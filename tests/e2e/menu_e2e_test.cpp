// The real program opens on the main menu: a player picks single player, a scenario and
// start, and lands on the star map with the scenario's description in the star log; the
// menu's Exit item ends the program with the settings stored.
#include "menu_points.h"
#include "test_support.h"

#include "display/bmp.h"
#include "display/grafika.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

using ot2test::read_file;
using ot2test::TempDir;
using ot2test::write_file;

namespace {

// The ring turns with the background clock; with the virtual clock its items stand at the same
// places at the same times, after the logo (8 s) has gone. Frames are 40 ms: every one is a whole
// 3D scene, and a loaded machine under the sanitizers is slow; event times are whole frames.
struct MenuRun {
    TempDir dir{false};
    std::string game = dir.path() + "/game";
    MenuRun()
    {
        ot2test::copy_tree(OT2_SAMPLE_DIR, game);
        write_file(game + "/init/config", "startscreen=2\ndebugmode=1\nnolog=0\nsinglelog=1\n");
        std::filesystem::create_directories(dir.path() + "/run");
    }
    ot2test::ProcessResult run(const std::string& events, const char* raster_threads = nullptr) const
    {
        write_file(dir.file("events.txt"), events);
        std::map<std::string, std::string> env = {{"OT2_CLOCK_STEP_MS", "40"},
                                                  {"OT2_EVENTS", dir.file("events.txt")},
                                                  {"OT2_REGISTRY", dir.file("registry.txt")},
                                                  {"OT2_RUNTIME_DIR", dir.file("run")},
                                                  {"SDL_VIDEODRIVER", "dummy"},
                                                  {"SDL_AUDIODRIVER", "dummy"}};
        if (raster_threads) env["OT2_RASTER_THREADS"] = raster_threads;
        return ot2test::run_process({OT2_BINARY}, game, env);
    }
};

// A screenshot after the menu should have ended the program: its file tells that the program
// ran on (the window's close also logs the cursor's restoring and stores the settings).
const std::string LATER_SCREENSHOT = "19000 keydown Left Shift\n19040 key F12\n19080 keyup Left Shift\n";

// The background clock at a time of the event script: it starts with the menu's first frame.
} // namespace

TEST(MenuEndToEnd, SinglePlayerScenarioStartLandsOnTheStarMap)
{
    MenuRun run;
    auto r = run.run("10000 move " + item_point(4, 6, menu_clock(10000)) + "\n10050 down left\n10100 up left\n" +
                     "12600 move " + item_point(1, 3, menu_clock(12600)) + "\n12610 down left\n12650 up left\n" +
                     "15000 move 473 455\n15050 down left\n15100 up left\n" // start
                     "19000 close\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::string syslog = read_file(run.game + "/syslog.!");
    EXPECT_NE(syslog.find("SingleStartGame"), std::string::npos) << syslog;
    EXPECT_NE(syslog.find("Starmap - belep"), std::string::npos) << syslog;
    // Every texture the menu and the star map ask for is in the sample data.
    for (const auto& log : std::filesystem::directory_iterator(run.game)) {
        if (log.path().extension() != ".!") continue;
        EXPECT_EQ(read_file(log.path().string()).find("Texture not found"), std::string::npos) << log.path();
    }
    EXPECT_NE(syslog.find("Star log: Two empires meet across a narrow gap of three worlds. Hold Tessa Prime and take "
                          "the Narrows before the Vandel fleets arrive. \n"),
              std::string::npos)
        << syslog;
    EXPECT_NE(read_file(run.game + "/prglog.!").find("START"), std::string::npos);
}

// A catalogue scenario that cannot be read: an error box, and the menu again instead of the end.
TEST(MenuEndToEnd, AScenarioThatCannotBeReadGivesAnErrorBoxAndTheMenu)
{
    MenuRun run;
    write_file(run.game + "/scenario/gap.scn", "EN 1\r\nNehezseg\r\n");
    auto r = run.run("10000 move " + item_point(4, 6, menu_clock(10000)) + "\n10050 down left\n10100 up left\n" +
                     "12600 move " + item_point(1, 3, menu_clock(12600)) + "\n12610 down left\n12650 up left\n" +
                     "15000 move 473 455\n15050 down left\n15100 up left\n" // start
                     "19000 close\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("Scenario load failed:Error in line 2: Insufficent parameter"), std::string::npos)
        << r.output;
    std::string syslog = read_file(run.game + "/syslog.!");
    EXPECT_NE(syslog.find("SingleStartGame"), std::string::npos) << syslog;
    EXPECT_EQ(syslog.find("Starmap - belep"), std::string::npos) << "the game's screen was entered: " << syslog;
}

TEST(MenuEndToEnd, ACustomGameStartsOnADrawnStarMap)
{
    MenuRun run;
    // The catalogue's custom-settings entry comes first and is selected when the panel opens.
    write_file(run.dir.file("registry.txt"), "Skirmish=1\n");
    auto r = run.run("10000 move " + item_point(4, 6, menu_clock(10000)) + "\n10050 down left\n10100 up left\n" +
                     "12600 move " + item_point(1, 3, menu_clock(12600)) + "\n12610 down left\n12650 up left\n" +
                     "15000 move 473 455\n15050 down left\n15100 up left\n" // start
                     "21000 keydown Left Shift\n21040 key F12\n21080 keyup Left Shift\n"
                     "21500 close\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::string syslog = read_file(run.game + "/syslog.!");
    EXPECT_NE(syslog.find("SingleStartGame"), std::string::npos) << syslog;
    EXPECT_NE(syslog.find("Starmap - belep"), std::string::npos) << syslog;
    // The grabbed frame shows the galaxy: stars and planets lit in the middle of the map.
    const std::string grab = read_file(run.game + "/grab000.bmp");
    BmpImage image;
    std::string error;
    ASSERT_TRUE(bmp_decode(reinterpret_cast<const uint8_t*>(grab.data()), grab.size(), image, error)) << error;
    int lit = 0;
    for (int y = image.height / 4; y < image.height * 3 / 4; ++y)
        for (int x = image.width / 4; x < image.width * 3 / 4; ++x) {
            const uint32_t c = image.argb[size_t(y) * size_t(image.width) + size_t(x)];
            if (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255) > 150) ++lit;
        }
    EXPECT_GT(lit, 200) << "lit pixels in the map's middle";
}

// The rightmost lit pixel of the panel's header value "Difficulty: <name>" (x 323 on, y 40 to
// 50): how long the shown name is.
int header_difficulty_right_edge(const std::string& bmp)
{
    BmpImage image;
    std::string error;
    if (!bmp_decode(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size(), image, error)) return -1;
    int right = -1;
    for (int y = 38; y < 52; ++y)
        for (int x = 323; x < 420; ++x) {
            const uint32_t c = image.argb[size_t(y) * size_t(image.width) + size_t(x)];
            if (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255) > 300) right = std::max(right, x);
        }
    return right;
}

// The skirmish entry plays at the custom difficulty: the header names it, Normal as the panel
// opens, then Hard and Impossible as the difficulty's right arrow is clicked.
TEST(MenuEndToEnd, TheCustomGamesHeaderNamesTheChosenDifficulty)
{
    MenuRun run;
    write_file(run.dir.file("registry.txt"), "Skirmish=1\n");
    const std::string arrow = "167 453";
    auto r = run.run("10000 move " + item_point(4, 6, menu_clock(10000)) + "\n10050 down left\n10100 up left\n" +
                     "12600 move " + item_point(1, 3, menu_clock(12600)) + "\n12610 down left\n12650 up left\n" +
                     shift_f12(16000) + click_at(16500, arrow) + shift_f12(17000) + click_at(17500, arrow) +
                     shift_f12(18000) + "18500 close\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const int normal = header_difficulty_right_edge(read_file(run.game + "/grab000.bmp"));
    const int hard = header_difficulty_right_edge(read_file(run.game + "/grab001.bmp"));
    const int impossible = header_difficulty_right_edge(read_file(run.game + "/grab002.bmp"));
    ASSERT_GT(normal, 323) << "no header name";
    EXPECT_LT(hard, normal) << "\"Hard\" is shorter than \"Normal\"";
    EXPECT_GT(impossible, normal) << "\"Impossible\" is longer than \"Normal\"";
    // The difficulty the custom game starts with is Normal: six letters after x 323.
    EXPECT_GT(normal, 323 + 5 * font_sizes[2].advance);
}

TEST(MenuEndToEnd, CampaignItemAndDifficultyStartTheCampaign)
{
    MenuRun run;
    // The difficulty ring stops at the motion value 1.3; "normal" is its third item.
    auto r =
        run.run("10000 move " + item_point(4, 6, menu_clock(10000)) + "\n10050 down left\n10100 up left\n" +
                "12600 move " + item_point(0, 3, menu_clock(12600)) + "\n12610 down left\n12650 up left\n" +
                "16800 move 300 300\n17500 move 302 302\n"             // rest on an item
                "19500 move 300 300\n19510 down left\n19550 up left\n" // choose it
                "22520 move " +
                item_point(2, 3, menu_clock(22520), 1.3f) + "\n22560 down left\n22600 up left\n" + "32000 close\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::string syslog = read_file(run.game + "/syslog.!");
    EXPECT_NE(syslog.find("SingleStartGame"), std::string::npos) << syslog;
    EXPECT_NE(syslog.find("Starmap - belep"), std::string::npos) << syslog;
    // Normal difficulty: the computer players start with invention 153.
    EXPECT_NE(read_file(run.game + "/prglog.!").find("talalmany: 153"), std::string::npos);
    // The campaign's master story runs it and chooses the storyline.
    const std::string story = read_file(run.game + "/story.!");
    EXPECT_NE(story.find("Story start: 400"), std::string::npos) << story;
    EXPECT_NE(story.find("Selecting story"), std::string::npos) << story;
    // The campaign opens with its race's intro video, which the sample holds and which plays.
    std::string logs;
    for (const char* log : {"/syslog.!", "/prglog.!", "/permsys.!", "/story.!"}) logs += read_file(run.game + log);
    EXPECT_NE(logs.find("Playing intro_"), std::string::npos) << logs;
    EXPECT_EQ(logs.find("File not found"), std::string::npos) << logs;
    EXPECT_EQ(logs.find("Video skipped"), std::string::npos) << logs;
    EXPECT_EQ(logs.find("Video error"), std::string::npos) << logs;
}

TEST(MenuEndToEnd, ExitItemQuitsWithTheSettingsStored)
{
    MenuRun run;
    auto r = run.run("10000 move " + item_point(1, 6, menu_clock(10000)) + "\n10050 down left\n10100 up left\n" +
                     LATER_SCREENSHOT + "20000 close\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_FALSE(std::filesystem::exists(run.game + "/grab000.bmp")) << "the program ran on after Exit";
    std::string syslog = read_file(run.game + "/syslog.!");
    EXPECT_NE(syslog.find("Mouse cursor restored."), std::string::npos) << syslog;
    EXPECT_EQ(syslog.find("SingleStartGame"), std::string::npos) << syslog;
    EXPECT_NE(read_file(run.dir.file("registry.txt")).find("Sound Volume=100"), std::string::npos);
}

TEST(MenuEndToEnd, BackFromTheOptionsScreenTheSceneTurnsOnWhereItWas)
{
    MenuRun run;
    // Load game opens the options screen over the menu's scene, and its Exit (zone 3) goes back
    // to the menu. The ring flies in again and stands where the unbroken clock puts it: the
    // Exit item is hit there.
    auto r = run.run("10000 move " + item_point(2, 6, menu_clock(10000)) + "\n10050 down left\n10100 up left\n" +
                     "12000 move 580 80\n12050 down left\n12100 up left\n" + "16000 move " +
                     item_point(1, 6, menu_clock(16000)) + "\n16050 down left\n16100 up left\n" + LATER_SCREENSHOT +
                     "20000 close\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_FALSE(std::filesystem::exists(run.game + "/grab000.bmp")) << "the Exit item was not hit";
    std::string syslog = read_file(run.game + "/syslog.!");
    EXPECT_NE(syslog.find("SingleStartGame"), std::string::npos) << syslog;
    EXPECT_NE(syslog.find("Mouse cursor restored."), std::string::npos) << syslog;
}

TEST(MenuEndToEnd, TheMenuAtTwelveSecondsIsTheSameInEveryRunAndWithAnyThreadCount)
{
    // The scene's cosmetic randomness follows the program clock: under the virtual clock two
    // runs draw the same frame, and the rasterizer's threads never change a pixel.
    const std::string grab = "12000 keydown Left Shift\n12040 key F12\n12080 keyup Left Shift\n14000 close\n";
    auto picture = [&](const char* threads) {
        MenuRun run;
        auto r = run.run(grab, threads);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        return read_file(run.game + "/grab000.bmp");
    };
    const std::string first = picture("1");
    ASSERT_FALSE(first.empty()) << "no screenshot";
    EXPECT_TRUE(picture("1") == first) << "two runs differ";
    EXPECT_TRUE(picture("8") == first) << "1 and 8 raster threads differ";
}
