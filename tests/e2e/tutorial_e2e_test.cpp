// The tutorial and the help browser in the real program: the main menu's tutorial part 1 on
// the sample types its lesson, plays its recording and waits until the player goes back to the
// star map (research and back); parts 2 and 3 show what each step asks while they wait for it and
// run to their ends as the player does it; the help screen opens from the keys, shows a topic
// and scrolls.
#include "slot_game.h"
#include "menu_points.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using ot2test::read_file;
using ot2test::TempDir;
using ot2test::write_file;

namespace {

struct TutorialRun {
    TempDir dir{false};
    std::string game = dir.path() + "/game";
    TutorialRun()
    {
        ot2test::copy_tree(OT2_SAMPLE_DIR, game);
        write_file(game + "/init/config", "startscreen=2\nnolog=0\nsinglelog=1\n");
        std::filesystem::create_directories(dir.path() + "/run");
    }
    ot2test::ProcessResult run(const std::string& events, const char* raster_threads) const
    {
        write_file(dir.file("events.txt"), events);
        std::map<std::string, std::string> env = {{"OT2_CLOCK_STEP_MS", "40"},
                                                  {"OT2_EVENTS", dir.file("events.txt")},
                                                  {"OT2_REGISTRY", dir.file("registry.txt")},
                                                  {"OT2_RUNTIME_DIR", dir.file("run")},
                                                  {"OT2_RASTER_THREADS", raster_threads},
                                                  {"SDL_VIDEODRIVER", "dummy"},
                                                  {"SDL_AUDIODRIVER", "dummy"}};
        return ot2test::run_process({OT2_BINARY}, game, env);
    }
    std::string shot(int n) const { return read_file(game + "/grab00" + std::to_string(n) + ".bmp"); }
};

std::string screenshot(int ms)
{
    return std::to_string(ms) + " keydown Left Shift\n" + std::to_string(ms + 40) + " key F12\n" +
           std::to_string(ms + 80) + " keyup Left Shift\n";
}

// The top ring's tutorial item, then part 1 of the tutorial ring; the lesson then waits for
// the star map, entered again from the research screen.
std::string tutorial_events()
{
    std::string e = "10000 move " + item_point(5, 6, menu_clock(10000)) + "\n10050 down left\n10100 up left\n" +
                    "12600 move " + item_point(0, 6, menu_clock(12600)) + "\n12610 down left\n12650 up left\n";
    // The lesson waits from about 40 s on (keys before it are the recording's, not the player's).
    e += screenshot(45000);
    for (int ms = 46000; ms <= 58000; ms += 4000)
        e += std::to_string(ms) + " key F4\n" + std::to_string(ms + 2000) + " key F2\n";
    e += "75000 close\n";
    return e;
}

} // namespace

TEST(TutorialEndToEnd, PartOneTypesWaitsForTheStarMapAndEnds)
{
    std::string shots[2];
    // One run under the sanitizers, drawn by every core: a one-thread run costs most of its time.
    const int runs = REPEAT_PICTURE_RUNS ? 2 : 1;
    const char* threads[2] = {runs == 2 ? "1" : "8", "8"};
    for (int k = 0; k < runs; ++k) {
        TutorialRun run;
        auto r = run.run(tutorial_events(), threads[k]);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        std::string syslog = read_file(run.game + "/syslog.!");
        EXPECT_NE(syslog.find("Tutorial started: main part 1"), std::string::npos) << syslog;
        EXPECT_NE(syslog.find("Tutorial waits for event 26"), std::string::npos) << syslog;
        EXPECT_NE(syslog.find("Tutorial event 26"), std::string::npos) << syslog;
        EXPECT_NE(syslog.find("Tutorial END."), std::string::npos) << syslog;
        EXPECT_EQ(syslog.find("Tutorial error"), std::string::npos) << syslog;
        shots[k] = run.shot(0);
        EXPECT_FALSE(shots[k].empty()) << syslog;
    }
    if (runs == 2) {
        EXPECT_TRUE(shots[0] == shots[1]) << "the text window differs between 1 and 8 raster threads";
    }
}

namespace {

// A step of a lesson: the script holds until the syslog says the lesson waits for `event`, a
// picture is taken (the text window then shows what the lesson asks), and the player's
// `action` follows: event lines whose times count from the end of the wait.
struct LessonStep {
    int event;
    std::string action;
};

// The event lines with `base` added to their times.
std::string shifted(const std::string& lines, int base)
{
    std::istringstream in(lines);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        out += std::to_string(base + std::stoi(line.substr(0, space))) + line.substr(space) + "\n";
    }
    return out;
}

// Light pixels (the letters' blue-white, not the panel's dark blue) of the text window's eight
// rows of forty characters, whose first character stands at (x, y).
int typed_pixels(const std::string& shot, int x, int y)
{
    int n = 0;
    for (int j = y; j < y + 80; ++j)
        for (int i = x; i < std::min(x + 240, 640); ++i) {
            const uint32_t p = shot_pixel(shot, i, j);
            n += (p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff) >= 400;
        }
    return n;
}

// The text window's border (its panel's border value 90, 130 in 16 bits).
bool tutorial_window_border(int r, int g, int b) { return r < 8 && g >= 84 && g <= 96 && b >= 116 && b <= 132; }

// The menu's tutorial ring, part `part`, then the steps; the run ends once the lesson has.
struct LessonRun {
    TutorialRun run;
    ot2test::ScriptGates gates{300};
    ot2test::ProcessResult result;
    std::string gates_missed;

    LessonRun(int part, const std::vector<LessonStep>& steps)
    {
        std::string e = "10000 move " + item_point(5, 6, menu_clock(10000)) + "\n10050 down left\n10100 up left\n" +
                        "12600 move " + item_point(part - 1, 6, menu_clock(12600)) +
                        "\n12610 down left\n12650 up left\n";
        const std::string syslog = run.game + "/syslog.!";
        int ms = 13000;
        for (size_t i = 0; i < steps.size(); ++i) {
            const std::string gate = run.dir.file("waits" + std::to_string(i));
            const std::string line = "Tutorial waits for event " + std::to_string(steps[i].event) + "\n";
            gates.add(gate, [syslog, line] { return read_file(syslog).find(line) != std::string::npos; });
            e += wait_line(ms, gate) + screenshot(ms + 100) + shifted(steps[i].action, ms + 500);
            ms += 20000;
        }
        const std::string ended = run.dir.file("ended");
        gates.add(ended, [syslog] { return read_file(syslog).find("Tutorial END.") != std::string::npos; });
        e += wait_line(ms, ended) + std::to_string(ms + 500) + " close\n";
        gates.start();
        result = run.run(e, "8");
        gates_missed = gates.finish();
    }
    std::string syslog() const { return read_file(run.game + "/syslog.!"); }
    // The pictures, for a look (a developer's setting, unset in CI).
    void keep(const std::string& prefix, int count) const
    {
        if (const char* folder = std::getenv("OT2_KEEP_SHOTS"))
            for (int i = 0; i < count; ++i)
                write_file(std::string(folder) + "/" + prefix + std::to_string(i) + ".bmp", run.shot(i));
    }
};

} // namespace

// Each wait of a lesson shows its text typed out in the window, and the lesson runs to its end
// when the player does what the text says. Part 2: the window stands at (20, 250).
TEST(TutorialEndToEnd, PartTwoTellsThePlayerToColoniseAndEndsOnTheNewColony)
{
    // The colonisation fleet waits beside the home world with the free planet selected: "c".
    LessonRun lesson(2, {{2, "0 keydown C\n0 text c\n40 keyup C\n"}});
    ASSERT_EQ(lesson.result.exit_code, 0) << lesson.result.output;
    EXPECT_EQ(lesson.gates_missed, "") << lesson.syslog();
    lesson.keep("part2_", 1);
    EXPECT_GT(typed_pixels(lesson.run.shot(0), 20, 250), 200) << "the window is empty while the lesson waits";
    EXPECT_NE(read_file(lesson.run.game + "/prglog.!").find("Kolonizalas tortent  ki: 1"), std::string::npos);
}

// Part 3: the window stands at its start place (398, 220) until the tax step, which moves it to
// (20, 250): the colony's settings open on the right over its old place. The lesson locks every
// building kind but the small house: the colony's building menu shows the locked kinds in colour
// 12 and the small house in colour 3, and the pointer on a locked kind does not take it (it would
// show in colour 6).
TEST(TutorialEndToEnd, PartThreeTellsThePlayerEachStepOfTheColonyAndEnds)
{
    // The colony from the star map's key; the building menu held, the pointer first on the third
    // row (the food factory: locked), then the small house (the only building the lesson allows)
    // taken and placed on free ground; the settings panel (a click on the information panel),
    // its tax list held and "Low" taken.
    LessonRun lesson(3, {{7, "0 key F3\n"},
                         {19, "0 move 60 80\n100 down left\n600 move 100 110\n" + screenshot(700) +
                                  "1200 move 100 96\n1300 up left\n1600 move 450 250\n2400 down left\n2450 up left\n"},
                         {36, "0 move 80 450\n100 down left\n150 up left\n" + screenshot(400) +
                                  "600 move 450 297\n700 down left\n900 move 472 324\n1100 up left\n"}});
    ASSERT_EQ(lesson.result.exit_code, 0) << lesson.result.output;
    EXPECT_EQ(lesson.gates_missed, "") << lesson.syslog();
    lesson.keep("part3_", 5);
    // Pictures 0, 1 and 3 at the three waits; 2 with the building menu held; 4 with the colony's
    // settings open.
    for (int i : {0, 1})
        EXPECT_GT(typed_pixels(lesson.run.shot(i), 398, 220), 200) << "the window is empty at picture " << i;
    EXPECT_GT(typed_pixels(lesson.run.shot(3), 20, 250), 200) << "the tax step's window is empty";
    // No pixel of the text window's border over the settings panel, whose tax row the step asks for.
    EXPECT_EQ(pixels_where(lesson.run.shot(4), 320, 34, 620, 358, tutorial_window_border), 0)
        << "the text window covers the colony's settings";
    EXPECT_NE(read_file(lesson.run.game + "/prglog.!").find("Command arrived: Epulet epitese   1"), std::string::npos);

    const std::string menu = lesson.run.shot(2);
    ASSERT_EQ(menu.size(), 921656u) << lesson.syslog();
    // The menu opens at (72, 63): the civilian column's rows from y 80, 13 apart; the second is
    // the small house.
    const int house_top = 63 + 13 + 17, house_bottom = house_top + 10;
    EXPECT_GT(pixels_where(menu, 80, house_top, 180, house_bottom, text_yellow), 40) << "the small house";
    EXPECT_EQ(pixels_where(menu, 70, 75, 550, house_top, text_yellow), 0) << "no other kind can be chosen";
    EXPECT_EQ(pixels_where(menu, 70, house_bottom, 550, 200, text_yellow), 0) << "no other kind can be chosen";
    EXPECT_GT(pixels_where(menu, 80, 106, 180, 145, text_grey), 150) << "the locked kinds in colour 12";
}

// A player who leaves a tutorial part for the main menu (the options screen's Exit while the
// lesson waits) finds the menu on the tutorial ring, the parts in front of it; the program's
// first menu opens on the top ring.
TEST(TutorialEndToEnd, LeavingAPartForTheMainMenuOpensItOnTheTutorialRing)
{
    // Part 2 waits for the colony; Esc opens the options screen, whose Exit (during a tutorial
    // the wide button at the top right) goes to the main menu.
    LessonRun lesson(2, {{2, "0 key Escape\n3000 move 530 80\n3040 down left\n3080 up left\n" + screenshot(8000) +
                                 "9000 close\n"}});
    ASSERT_EQ(lesson.result.exit_code, 0) << lesson.result.output;
    const std::string syslog = lesson.syslog();
    const size_t top = syslog.find("Main menu opens on the top ring");
    const size_t started = syslog.find("Tutorial started: main part 2");
    const size_t back = syslog.find("Main menu opens on the tutorial ring");
    ASSERT_NE(top, std::string::npos) << syslog;
    ASSERT_NE(started, std::string::npos) << syslog;
    ASSERT_NE(back, std::string::npos) << syslog;
    EXPECT_LT(top, started);
    EXPECT_LT(started, back);
    lesson.keep("ring_", 2);
}

// A part whose scenario cannot be read (read whole, a difficulty without its value) tells the
// player the reader's own words in an error box, and the main menu comes back.
TEST(TutorialEndToEnd, APartWhoseScenarioCannotBeReadGivesAnErrorBoxAndTheMenu)
{
    TutorialRun run;
    write_file(run.game + "/tutorial/scn/tutorial1.scn", "EN 1\r\nNehezseg\r\n");
    const std::string events = "10000 move " + item_point(5, 6, menu_clock(10000)) +
                               "\n10050 down left\n10100 up left\n" + "12600 move " +
                               item_point(0, 6, menu_clock(12600)) + "\n12610 down left\n12650 up left\n" +
                               "19000 close\n";
    auto r = run.run(events, "8");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("Scenario load failed:Error in line 2: Insufficent parameter"), std::string::npos)
        << r.output;
    const std::string syslog = read_file(run.game + "/syslog.!");
    EXPECT_NE(syslog.find("Scenario load failed: tutorial/scn/tutorial1.scn"), std::string::npos) << syslog;
    EXPECT_EQ(syslog.find("Tutorial started"), std::string::npos) << "the lesson ran: " << syslog;
    EXPECT_EQ(syslog.find("Starmap - belep"), std::string::npos) << "the game's screen was entered: " << syslog;
}

TEST(HelpEndToEnd, TopicAndScrollFromTheStarMap)
{
    std::string shots[2][3];
    const int threads[2] = {1, 8};
    for (int k = 0; k < 2; ++k) {
        SlotGameRun run("startscreen=2\nnolog=0\nsinglelog=1\n", STAR_MAP_GAME);
        ASSERT_TRUE(run.ready()) << run.error();
        // F1 opens the help on its first topic; the scroll bar is dragged down, then the second
        // topic is chosen.
        std::string events = "1000 key F1\n" + screenshot(3000) +
                             "3500 move 619 60\n3550 down left\n3600 move 619 300\n3700 move 619 420\n"
                             "3800 up left\n" +
                             screenshot(4200) + "4500 move 40 76\n4550 down left\n4600 up left\n" + screenshot(5500) +
                             "6000 close\n";
        auto r = run.run(events, 40, threads[k]);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        for (int s = 0; s < 3; ++s) {
            shots[k][s] = run.shot(s);
            EXPECT_FALSE(shots[k][s].empty()) << s << run.logs();
            if (const char* keep = std::getenv("OT2_KEEP_SHOTS"))
                ot2test::write_file(std::string(keep) + "/help" + std::to_string(s) + ".bmp", shots[k][s]);
        }
        EXPECT_NE(shots[k][0], shots[k][1]) << "the page did not scroll";
        EXPECT_NE(shots[k][1], shots[k][2]) << "the topic did not change";
    }
    for (int s = 0; s < 3; ++s) EXPECT_TRUE(shots[0][s] == shots[1][s]) << "shot " << s;
}
