// The trade (F8) and spy (F7) screens with the real program on a game that simrun played long
// enough for the market to offer something: the pictures repeat from run to run and whatever
// the rasterizer's thread count.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

const SavedGame EMPIRE_GAME{.slot = 6, .seed = 10, .planets = 30, .ticks = 4800, .players = 4};

// F8, a picture, the first ship offer chosen and two units counted, a picture; F7, a picture.
const std::string EMPIRE_EVENTS = "1500 key F8\n" + screenshot_keys(4000, 40) +
                                  "4500 move 150 66\n4540 down left\n4600 up left\n"
                                  "5000 move 210 220\n5040 down left\n5080 up left\n5120 down left\n5160 up left\n" +
                                  screenshot_keys(6000, 40) + "6500 key F7\n" + screenshot_keys(9000, 40) +
                                  "9500 close\n";

} // namespace

TEST(EmpireScreensEndToEnd, TradeAndSpyPicturesRepeatWhateverTheThreads)
{
    SlotGameRun game("nolog=0\nsinglelog=1\n", EMPIRE_GAME);
    ASSERT_TRUE(game.ready()) << game.error();
    std::string pictures[3][3];
    const int threads[3] = {1, 1, 8};
    const int runs = REPEAT_PICTURE_RUNS ? 3 : 1;
    for (int run = 0; run < runs; ++run) {
        const auto r = game.run(EMPIRE_EVENTS, 40, threads[run]);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(r.output.find("not found"), std::string::npos) << r.output;
        for (int i = 0; i < 3; ++i) {
            pictures[run][i] = game.shot(i);
            ASSERT_FALSE(pictures[run][i].empty()) << "picture " << i << " of run " << run;
        }
    }
    if (const char* keep = std::getenv("OT2_KEEP_SHOTS"))
        for (int i = 0; i < 3; ++i) ot2test::write_file(std::string(keep) + "/empire" + std::to_string(i) + ".bmp", pictures[0][i]);
    for (int i = 0; i < 3 && runs == 3; ++i) {
        EXPECT_TRUE(pictures[0][i] == pictures[1][i]) << "picture " << i << " differs between two runs";
        EXPECT_TRUE(pictures[0][i] == pictures[2][i]) << "picture " << i << " differs with 8 raster threads";
    }
    // The backdrop covers the screen from edge to edge and faces its light: a dim blue where the
    // star map's darkened picture would show.
    for (const auto& [x, y] : {std::pair{100, 300}, std::pair{320, 300}, std::pair{600, 300}, std::pair{320, 420}}) {
        const uint32_t p = shot_pixel(pictures[0][0], x, y);
        EXPECT_GT(p & 0xff, (p >> 16) & 0xff) << x << ", " << y << ": " << std::hex << p;
        EXPECT_GE(p & 0xff, 16u) << x << ", " << y << ": " << std::hex << p;
    }
    // The trade screen is not the star map: its list header stands where the map has none, and
    // choosing the offer changed the picture.
    EXPECT_FALSE(pictures[0][0] == pictures[0][1]);
    EXPECT_FALSE(pictures[0][1] == pictures[0][2]);
}

namespace {

// Slot 6 with the sample commands: empire 1 has declared war on three empires, so F6 has
// negotiators, the first of them with the answer to the declaration waiting.
SavedGame diplomacy_game()
{
    SavedGame g = EMPIRE_GAME;
    g.commands = std::string(OT2_SOURCE_DIR) + "/tools/saves/save6_commands.txt";
    return g;
}

// F6; the waiting reply dismissed; exchange: 20000 credits given (list 0 -> money -> 20000), then
// list 20's first entry held into the planet maps of the first empire listed; a picture of the
// composed offer; send; a picture of the answer.
std::string events(int x, int y, const char* what, int ms) { return std::to_string(ms) + " " + what + " " + std::to_string(x) + " " + std::to_string(y) + "\n"; }

const std::string DIPLOMACY_EVENTS =
    "1500 key F6\n" + events(28, 376, "move", 6000) + events(29, 377, "move", 6080) +
    "6200 down left\n6280 up left\n" + events(28, 390, "move", 6500) + events(29, 390, "move", 6600) +
    "6700 down left\n" + events(120, 287, "move", 6800) + events(121, 287, "move", 6900) +
    events(237, 298, "move", 7000) + events(238, 298, "move", 7100) + "7200 up left\n" +
    events(28, 376, "move", 7500) + events(29, 376, "move", 7600) + "7700 down left\n" +
    events(312, 298, "move", 7800) + events(313, 298, "move", 7900) + events(415, 298, "move", 8000) +
    events(416, 298, "move", 8100) + "8400 up left\n" + screenshot_keys(8600, 40) + events(28, 376, "move", 9000) +
    events(29, 376, "move", 9100) + "9200 down left\n9280 up left\n" + screenshot_keys(10000, 40) + "10200 close\n";

// The fields of the first diplomacy message that empire 1 sent, as the receiving command logged them.
std::vector<int> first_message_sent(const std::string& log)
{
    const size_t at = log.find("Diplomacy ajanlat erkezett, kitol:    1");
    if (at == std::string::npos) return {};
    std::vector<int> out;
    const std::regex field("(kinek|fontos|tipus|Data[1-5]): +(-?\\d+)");
    const std::string rest = log.substr(at, 2000);
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), field); it != std::sregex_iterator() && out.size() < 8;
         ++it)
        out.push_back(std::stoi((*it)[2]));
    return out;
}

} // namespace

TEST(EmpireScreensEndToEnd, AnExchangeComposedThroughTheListsSendsItsExactFields)
{
    SlotGameRun game("nolog=0\nsinglelog=1\n", diplomacy_game());
    ASSERT_TRUE(game.ready()) << game.error();
    std::string pictures[2][2];
    const int threads[2] = {1, 8};
    const int runs = REPEAT_PICTURE_RUNS ? 2 : 1;
    for (int run = 0; run < runs; ++run) {
        const auto r = game.run(DIPLOMACY_EVENTS, 40, threads[run]);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::string log = game.logs();
        // kinek 4, fontos 0, tipus 1 (exchange), money 20000 given, the planet maps of 4 asked.
        EXPECT_EQ(first_message_sent(log), (std::vector<int>{4, 0, 1, 0, 20000, 1, 4, -1})) << log;
        for (int i = 0; i < 2; ++i) {
            pictures[run][i] = game.shot(i);
            ASSERT_FALSE(pictures[run][i].empty()) << "picture " << i << " of run " << run;
        }
    }
    if (const char* keep = std::getenv("OT2_KEEP_SHOTS"))
        for (int i = 0; i < 2; ++i) ot2test::write_file(std::string(keep) + "/diplomacy" + std::to_string(i) + ".bmp", pictures[0][i]);
    for (int i = 0; i < 2 && runs == 2; ++i)
        EXPECT_TRUE(pictures[0][i] == pictures[1][i]) << "picture " << i << " differs with 8 raster threads";
    EXPECT_FALSE(pictures[0][0] == pictures[0][1]);
}
