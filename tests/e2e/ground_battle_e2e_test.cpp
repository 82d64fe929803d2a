// The sample folder's slot 8 (an invasion 100 ticks before the troops land) loaded in the real
// program: the landing opens the colony screen on the invaded planet, which asks for the
// landing units to be placed, and its pictures are the same every run; the player places them,
// lays a mine, calls a strike, sends them at the defence and blows the mine layer up beside the
// tower; the planet is handed over to the player, and the view goes back to the star map.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cstdlib>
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
    const SlotGameRun run("startscreen=2\nnolog=0\nsinglelog=1\n", SampleSlot{8});
    EXPECT_TRUE(run.ready()) << run.error();
    // The landing comes after 100 ticks (5 s of the game clock); the screen then waits for
    // the player to place the units. 40 ms frames: each run draws 400 of them.
    const auto r = run.run(events, 40, raster_threads);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    SlotEightRun out;
    out.logs = run.logs();
    out.system_log = ot2test::read_file(run.game() + "/syslog.!");
    for (int i = 0; i < 5; ++i) out.shot[i] = run.shot(i);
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

// While the landing waits, "Place your landing units" starts at x 220, beside the building
// panel's frame: the frame's blue edge stands left of that column, not under the word's first
// letter (below the words, where the ground is green).
TEST(GroundBattleEndToEnd, TheLandingsWordsStandBesideTheBuildingPanelsFrame)
{
    const SlotEightRun a = run_slot_eight(1, screenshot_keys(9000, 40) + "9500 close\n");
    ASSERT_EQ(a.shot[0].size(), 921656u);
    EXPECT_GT(bright_pixels(a.shot[0], 220, 50, 360, 57), 40) << "the landing's words are not shown";
    int frame = 0, left = 0;
    for (int y = 120; y < 166; ++y)
        for (int x = 200; x < 224; ++x) {
            const uint32_t c = shot_pixel(a.shot[0], x, y);
            const bool blue = int(c & 255) > int(c >> 8 & 255) + 10;
            (x < 216 ? left : frame) += blue;
        }
    EXPECT_GT(left, 40) << "no frame edge left of the words";
    EXPECT_EQ(frame, 0) << "the frame reaches under the words";
}

// The landing played through with every order the surface offers (the sample's planet 7, held
// by a tank and a rocket tower; 40 ms frames, the picture times are the game clock's): the screen
// opens gliding towards the planet's first building, and a click on the overview map at 5.1 s
// sends the view back near where it opened, over the landing site and the tower; 6.0 s the
// landing waits, the building panel names the waiting design; a right click places the two tanks,
// the mine layer and the strike carrier, "3" runs the game at the fastest speed; 8.0 s a click
// selects the mine layer, its mine button lays a mine, a right click sends it to the ground beside
// the tower; 8.8 s a frame takes a tank, the mine layer and its mine, and a shift-click the other
// tank (the strike carrier stands between them), a right click on the tower sends them at it,
// and the tower's turret fires at the mine layer; 9.6 s the strike button and a click call the
// fighters down on the garrison's tank, which falls; 12.0 s the detonator blows the mine layer up
// beside the tower, whose turret falls with it; the war is decided and handed over 81 ticks later:
// the planet is the player's, and the star map comes back with the game running. The pictures are
// the same at 2 and at 8 raster threads.
TEST(GroundBattleEndToEnd, SlotEightsLandingMinesStrikesDetonatesAndTakesThePlanet)
{
    auto click = [](int ms, int x, int y, const char* button = "left") {
        const std::string b(button);
        return std::to_string(ms) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
               std::to_string(ms + 40) + " down " + b + "\n" + std::to_string(ms + 120) + " up " + b + "\n";
    };
    const std::string events = click(5100, 578, 406) + screenshot_keys(6000, 40) +
                               "6200 move 481 300\n6300 down right\n6400 up right\n"
                               "6600 key 3\n" +
                               click(8000, 566, 267) + click(8200, 227, 458) + click(8400, 453, 399, "right") +
                               "8800 move 603 251\n8840 down left\n8920 move 568 269\n9000 move 523 299\n"
                               "9080 up left\n9100 keydown Left Shift\n" +
                               click(9110, 568, 242) + "9250 keyup Left Shift\n" + click(9300, 388, 404, "right") + screenshot_keys(9400, 40) + click(9600, 358, 458) +
                               click(9800, 294, 287) + screenshot_keys(10800, 40) + click(12000, 293, 458) +
                               screenshot_keys(12300, 40) + screenshot_keys(17500, 40) + "17600 close\n";
    const SlotEightRun r = run_slot_eight(2, events);
    const std::string& logs = r.logs;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(r.shot[i].size(), 921656u) << i;
    // The placement panel: its backdrop, and the waiting design's name over it.
    EXPECT_GT(bright_pixels(r.shot[0], 44, 138, 164, 152), 20) << "the waiting design is named";
    // Beside the planet's globe, which the panel's corner shows while nothing is selected.
    EXPECT_EQ(bright_pixels(r.shot[0], 135, 40, 215, 130), 0) << "the backdrop is dark";
    // Slots of the battle: 0 the garrison's tank, 1 the tower's turret, 2 and 5 the landed tanks,
    // 3 the mine layer, 4 the strike carrier, 6 the mine it lays.
    const auto at = [&](const std::string& what, size_t from = 0) { return logs.find(what, from); };
    const size_t switched = at("Command arrived: Mine Switch");
    ASSERT_NE(switched, std::string::npos);
    EXPECT_EQ(count_of(logs, "Command arrived: Mine Switch"), 1);
    EXPECT_NE(at("R 2,600,600,", switched), std::string::npos) << "a mine is laid (its unused roll)";
    EXPECT_EQ(count_of(logs, "Command arrived: Tank move"), 1) << "the mine layer sent to the tower";
    // The framed tanks, mine layer and mine are sent at the tower: one command each.
    EXPECT_EQ(count_of(logs, "Command arrived: Tank attack"), 4);
    const size_t attacked = at("Command arrived: Tank attack");
    ASSERT_NE(attacked, std::string::npos);
    // The tower's turret fires at the mine layer and hits it.
    const size_t rocket = at("Rocket launch  target: 3 ", attacked);
    ASSERT_NE(rocket, std::string::npos) << "the turret fires";
    std::string line = logs.substr(rocket, logs.find('\n', rocket) - rocket);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    EXPECT_TRUE(line.ends_with(" tank: 1")) << line << ": the turret's slot";
    EXPECT_GT(count_of(logs, "Warfare damage target: 3 "), 0) << "the mine layer is hit";
    // The fighters fell the garrison's tank.
    const size_t struck = at("Command arrived: Egyes legicsapas");
    ASSERT_NE(struck, std::string::npos);
    EXPECT_EQ(count_of(logs, "Command arrived: Egyes legicsapas"), 1);
    const size_t garrison_lost = at("Remove tank group planet:7, pos: 0", struck);
    ASSERT_NE(garrison_lost, std::string::npos);
    // The detonation takes the mine layer and the turret beside it.
    const size_t detonated = at("Command arrived: Detonator");
    ASSERT_NE(detonated, std::string::npos);
    const size_t layer_gone = at("Remove tank group planet:7, pos: 3", detonated);
    const size_t turret_gone = at("Remove tank group planet:7, pos: 1", detonated);
    ASSERT_NE(layer_gone, std::string::npos);
    ASSERT_NE(turret_gone, std::string::npos);
    EXPECT_EQ(at("Remove tank group planet:7, pos: 1"), turret_gone) << "the turret stood until then";
    // Decided and handed over once, after both defenders fell: the planet is the local empire's.
    const size_t handed_over = at("Registered number of housekeeping.cpp", std::max(garrison_lost, turret_gone));
    ASSERT_NE(handed_over, std::string::npos);
    EXPECT_EQ(count_of(logs, "Registered number of housekeeping.cpp"), 1);
    for (const char* landed : {"Remove tank group planet:7, pos: 2", "Remove tank group planet:7, pos: 5"})
        EXPECT_GT(at(landed), handed_over) << landed << ": no landed tank fell in the battle";
    EXPECT_GT(at("Remove tank group planet:7, pos: 6"), handed_over) << "the mine lay until the hand-over";
    EXPECT_EQ(count_of(logs, "BolygoElfoglal(7, 1)"), 1);
    EXPECT_GT(at("BolygoElfoglal(7, 1)"), handed_over);
    // The star map (entered at the load, then again after the hand-over) with the game running.
    EXPECT_EQ(count_of(r.system_log, "Starmap - belep"), 2) << r.system_log;
    // The soldiers answer their orders: the sound engine's log of what it started.
    EXPECT_NE(r.system_log.find("Sound started: Sounds/Colony/Speech/"), std::string::npos) << r.system_log;
    EXPECT_GT(mean_brightness(r.shot[3], 100, 60, 540, 300), 60) << "the surface while fought";
    EXPECT_LT(mean_brightness(r.shot[4], 100, 60, 540, 300), 30) << "the star map after the hand-over";
    if (!REPEAT_PICTURE_RUNS) return;
    const SlotEightRun threads = run_slot_eight(8, events);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(r.shot[i] == threads.shot[i]) << "2 and 8 raster threads, picture " << i;
}

namespace {

// The part of the ground the view shows, as the overview map frames it in grey: the box of the
// frame's pixels within the map (522 to 621, 362 to 461).
struct MapFrame {
    int left = 1000, right = -1, top = 1000, bottom = -1, pixels = 0;
};

MapFrame overview_frame(const std::string& bmp)
{
    MapFrame f;
    for (int y = 362; y <= 461; ++y)
        for (int x = 522; x <= 621; ++x) {
            const uint32_t c = shot_pixel(bmp, x, y);
            const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
            // The frame's grey; the ground is green, the buildings white, the units red or green.
            if (std::abs(r - g) > 8 || std::abs(g - b) > 8 || g < 100 || g > 160) continue;
            f.left = std::min(f.left, x), f.right = std::max(f.right, x);
            f.top = std::min(f.top, y), f.bottom = std::max(f.bottom, y);
            ++f.pixels;
        }
    return f;
}

} // namespace

// The overview map in the corner of the colony screen moves the view: a click on it glides the
// camera to the ground under the point clicked. The same run with the pointer over the map but
// no click keeps its view, so the pictures of the two runs (the pointer moved off the map in
// both) differ in the view only because of the click. Where the view went shows on the map
// itself: a click 40 pixels lower than another puts the view's frame 39 pixels lower (the map
// shows 8192 units in 98 pixels, a click moves the view 81.92 units a pixel) and not sideways,
// and each frame holds the point clicked.
TEST(GroundBattleEndToEnd, AClickOnTheOverviewMapMovesTheView)
{
    const std::string pointer_back = "7300 move 300 240\n";
    auto clicked_at = [&](int x, int y) {
        return "7000 move " + std::to_string(x) + " " + std::to_string(y) + "\n7040 down left\n7080 up left\n" +
               pointer_back + screenshot_keys(10000, 40) + "10200 close\n";
    };
    const std::string hovered = "7000 move 552 392\n" + pointer_back + screenshot_keys(10000, 40) + "10200 close\n";
    const SlotEightRun a = run_slot_eight(2, clicked_at(552, 392));
    const SlotEightRun b = run_slot_eight(2, hovered);
    const SlotEightRun lower = run_slot_eight(2, clicked_at(552, 432));
    ASSERT_NE(a.logs.find("Colony belepes:"), std::string::npos) << "screen 3 was entered";
    ASSERT_EQ(a.shot[0].size(), 921656u);
    ASSERT_EQ(b.shot[0].size(), 921656u);
    ASSERT_EQ(lower.shot[0].size(), 921656u);
    if (const char* keep = std::getenv("OT2_KEEP_FRAMES")) {
        ot2test::write_file(std::string(keep) + "/overview_clicked.bmp", a.shot[0]);
        ot2test::write_file(std::string(keep) + "/overview_hovered.bmp", b.shot[0]);
        ot2test::write_file(std::string(keep) + "/overview_clicked_lower.bmp", lower.shot[0]);
    }
    int changed = 0;
    for (int y = 40; y < 420; ++y)
        for (int x = 180; x < 520; ++x) changed += shot_pixel(a.shot[0], x, y) != shot_pixel(b.shot[0], x, y);
    EXPECT_GT(changed, 20000) << "the view stayed where it was";

    const MapFrame first = overview_frame(a.shot[0]), second = overview_frame(lower.shot[0]);
    for (const MapFrame& f : {first, second}) {
        ASSERT_GT(f.pixels, 40) << "the view's frame on the map";
        // Wholly within the map: not cut at its edges, so the two compare whole.
        EXPECT_GT(f.left, 522);
        EXPECT_LT(f.right, 621);
        EXPECT_GT(f.top, 362);
        EXPECT_LT(f.bottom, 461);
    }
    EXPECT_NEAR(second.right - second.left, first.right - first.left, 1) << "the same view, moved";
    EXPECT_NEAR(second.bottom - second.top, first.bottom - first.top, 1) << "the same view, moved";
    EXPECT_NEAR(second.left - first.left, 0, 1) << "a click straight below moves the view straight down";
    EXPECT_NEAR(second.top - first.top, 39, 1) << "40 pixels lower on the map: 39 pixels lower";
    EXPECT_TRUE(first.left <= 552 && 552 <= first.right && first.top <= 392 && 392 <= first.bottom)
        << "the frame holds the point clicked: " << first.left << ".." << first.right << ", " << first.top << ".."
        << first.bottom;
    EXPECT_TRUE(second.left <= 552 && 552 <= second.right && second.top <= 432 && 432 <= second.bottom)
        << "the frame holds the point clicked: " << second.left << ".." << second.right << ", " << second.top
        << ".." << second.bottom;
}
