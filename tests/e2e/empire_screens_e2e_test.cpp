// The trade (F8) and spy (F7) screens with the real program on a game that simrun played long
// enough for the market to offer something: the pictures repeat from run to run and whatever
// the rasterizer's thread count.
#include "slot_game.h"

#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/sample_folder.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/calendar.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "platform/crt_random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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
    // Screen animations on (runs 0, 1) and off (runs 2, 3), each with one and eight raster threads.
    std::string pictures[4][3];
    const int threads[4] = {1, 8, 1, 8};
    const int runs = REPEAT_PICTURE_RUNS ? 4 : 1;
    for (int run = 0; run < runs; ++run) {
        ot2test::write_file(game.file("registry.txt"), run < 2 ? "KELLKINYITASDEFAULT=1\n" : "KELLKINYITASDEFAULT=0\n");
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
    for (int i = 0; i < 3 && runs == 4; ++i) {
        EXPECT_TRUE(pictures[0][i] == pictures[1][i]) << "picture " << i << " differs with 8 raster threads";
        EXPECT_TRUE(pictures[2][i] == pictures[3][i]) << "picture " << i << " without animations differs with 8 threads";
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

// Slot 6 as the sample writes it: empire 1 has declared war on three empires, so F6 has
// negotiators, the first of them with the answer to the declaration waiting; F7 has two agents, an
// applicant with room to hire him and a mission report.
SavedGame diplomacy_game()
{
    SavedGame g = EMPIRE_GAME;
    g.ticks = 46900;
    g.commands = std::string(OT2_SOURCE_DIR) + "/tools/saves/save6_commands.txt";
    return g;
}

// F6; the waiting reply dismissed; then empire 4's own demand of money shows: a picture of it, and
// it is refused (list 42's second entry); exchange: 20000 credits given (list 0 -> money -> 20000),
// then list 20's first entry held into the planet maps of the first empire listed; a picture of
// the composed offer; send; a picture of the answer.
std::string events(int x, int y, const char* what, int ms) { return std::to_string(ms) + " " + what + " " + std::to_string(x) + " " + std::to_string(y) + "\n"; }

const std::string DIPLOMACY_EVENTS =
    "1500 key F6\n" + events(28, 376, "move", 6000) + events(29, 377, "move", 6080) +
    "6200 down left\n6280 up left\n" + screenshot_keys(6500, 40) + events(28, 390, "move", 6800) +
    events(29, 390, "move", 6880) + "7000 down left\n7080 up left\n" + events(28, 390, "move", 7500) +
    events(29, 390, "move", 7600) + "7700 down left\n" + events(120, 287, "move", 7800) +
    events(121, 287, "move", 7900) + events(237, 298, "move", 8000) + events(238, 298, "move", 8100) +
    "8200 up left\n" + events(28, 376, "move", 8500) + events(29, 376, "move", 8600) + "8700 down left\n" +
    events(312, 298, "move", 8800) + events(313, 298, "move", 8900) + events(415, 298, "move", 9000) +
    events(416, 298, "move", 9100) + "9400 up left\n" + screenshot_keys(9600, 40) + events(28, 376, "move", 10000) +
    events(29, 376, "move", 10100) + "10200 down left\n10280 up left\n" + screenshot_keys(11000, 40) +
    "11200 close\n";

// The fields of the first answer that empire 1 sent, as the receiving command logged them:
// kinek (the asking empire), tipus, igen vagy nem, data1, data2.
std::vector<int> first_reply_sent(const std::string& log)
{
    const size_t at = log.find("Diplomacy valasz erkezett, kitol:    1");
    if (at == std::string::npos) return {};
    std::vector<int> out;
    const std::regex field("(kinek|igen vagy nem\\?|data[12]): +(-?\\d+)");
    const std::string rest = log.substr(at, 1000);
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), field); it != std::sregex_iterator() && out.size() < 4;
         ++it)
        out.push_back(std::stoi((*it)[2]));
    return out;
}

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

// The diplomacy screen's information panel is half transparent once a negotiator is chosen: the
// console's lattice stays dark behind it (and behind the other panels along the top), so the
// panel's texts do not stand on its lines; in the middle band, beside the negotiators, it shows.
TEST(EmpireScreensEndToEnd, TheDiplomacyPanelsTextsDoNotStandOnTheLattice)
{
    const SlotGameRun game("nolog=0\nsinglelog=1\n", SampleSlot{6});
    ASSERT_TRUE(game.ready()) << game.error();
    const auto r = game.run("1500 key F6\n9000 move 300 300\n" + screenshot_keys(9500, 40) + "10000 close\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string shot = game.shot(0);
    ASSERT_EQ(shot.size(), 921656u) << game.logs();
    auto lit = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t c = shot_pixel(shot, x, y);
                const int r = int(c >> 16 & 255), g = int(c >> 8 & 255);
                n += g > 80 && g > r + 40; // the lattice's lines; not the panel, not a text
            }
        return n;
    };
    EXPECT_GT(lit(540, 180, 580, 330), 100) << "the lattice is not drawn";
    // Below the panel's last line of text, inside its border.
    EXPECT_EQ(lit(460, 100, 620, 125), 0) << "the lattice's lines show through the information panel";
}

TEST(EmpireScreensEndToEnd, AnExchangeComposedThroughTheListsSendsItsExactFields)
{
    SlotGameRun game("nolog=0\nsinglelog=1\n", diplomacy_game());
    ASSERT_TRUE(game.ready()) << game.error();
    std::string pictures[2][3];
    const int threads[2] = {1, 8};
    const int runs = REPEAT_PICTURE_RUNS ? 2 : 1;
    for (int run = 0; run < runs; ++run) {
        const auto r = game.run(DIPLOMACY_EVENTS, 40, threads[run]);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(r.output.find("not found"), std::string::npos) << r.output;
        const std::string log = game.logs();
        // kinek 4, fontos 0, tipus 1 (exchange), money 20000 given, the planet maps of 4 asked.
        EXPECT_EQ(first_message_sent(log), (std::vector<int>{4, 0, 1, 0, 20000, 1, 4, -1})) << log;
        // Empire 4's demand refused: to 4, no, the money it asked.
        const std::vector<int> reply = first_reply_sent(log);
        ASSERT_EQ(reply.size(), 4u) << log;
        EXPECT_EQ(reply[0], 4);
        EXPECT_EQ(reply[1], 0);
        EXPECT_EQ(reply[2], ITEM_MONEY);
        EXPECT_GT(reply[3], 0);
        for (int i = 0; i < 3; ++i) {
            pictures[run][i] = game.shot(i);
            ASSERT_FALSE(pictures[run][i].empty()) << "picture " << i << " of run " << run;
        }
    }
    if (const char* keep = std::getenv("OT2_KEEP_SHOTS"))
        for (int i = 0; i < 3; ++i) ot2test::write_file(std::string(keep) + "/diplomacy" + std::to_string(i) + ".bmp", pictures[0][i]);
    for (int i = 0; i < 3 && runs == 2; ++i)
        EXPECT_TRUE(pictures[0][i] == pictures[1][i]) << "picture " << i << " differs with 8 raster threads";
    EXPECT_FALSE(pictures[0][0] == pictures[0][1]);
    EXPECT_FALSE(pictures[0][1] == pictures[0][2]);
}

namespace {

// A click at (x, y) at `ms`: the mouse moved there over two frames, pressed and released.
std::string click(int x, int y, int ms)
{
    return events(x - 1, y, "move", ms) + events(x, y, "move", ms + 40) + std::to_string(ms + 100) + " down left\n" +
           std::to_string(ms + 140) + " up left\n";
}

// A list that opens at the mouse while the button is held on (x, y); released on (to_x, to_y).
std::string choose(int x, int y, int to_x, int to_y, int ms)
{
    return events(x - 1, y, "move", ms) + events(x, y, "move", ms + 40) + std::to_string(ms + 100) + " down left\n" +
           events(to_x - 1, to_y, "move", ms + 150) + events(to_x, to_y, "move", ms + 190) + std::to_string(ms + 300) +
           " up left\n";
}

// The running game saved through the options screen into slot 5 under a typed name (Escape opens
// the screen; slot 5's row, then Save; the name ends with Return).
std::string save_to_slot_five(int ms)
{
    return std::to_string(ms) + " key Escape\n" + click(450, 183, ms + 300) + click(491, 80, ms + 500) +
           std::to_string(ms + 700) + " text Walk\n" + std::to_string(ms + 800) + " key Return\n";
}

// Loads a saved game into this process, inside the sample folder; false with the reason logged.
bool load_saved(const std::string& path)
{
    const std::string bytes = ot2test::read_file(path);
    if (!load_game_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
        ADD_FAILURE() << path << ": " << save_error_text;
        return false;
    }
    return true;
}

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// F7 on slot 6, oldest report first (the first applicant, hired by command, left no report): the
// new applicant's report (Hire: the two spy centres made room for a third agent); the agent's
// mission report (OK); its promotion (OK). Then the mission list held into
// "Acquire planet info", the empire list into the second empire met, the planet list into its
// catch-all row; SEND. Pictures of each report, of the chosen mission and of the agent on its way;
// then the game is saved.
const std::string SPY_EVENTS = "1500 key F7\n" + screenshot_keys(3800, 40) + click(550, 310, 4000) +
                               screenshot_keys(4300, 40) + click(595, 436, 4500) + screenshot_keys(4800, 40) +
                               click(595, 436, 5000) + choose(555, 277, 481, 251, 5800) +
                               choose(555, 311, 451, 311, 6300) + choose(580, 328, 521, 328, 6800) +
                               screenshot_keys(7400, 40) + click(595, 436, 7600) + screenshot_keys(8000, 40) +
                               save_to_slot_five(8300) + "9800 close\n";
const int SPY_PICTURES = 5;

} // namespace

TEST(EmpireScreensEndToEnd, TheSpyScreenHiresReadsItsReportsAndSendsAMissionChosenFromItsLists)
{
    SlotGameRun game("nolog=0\nsinglelog=1\n", diplomacy_game());
    ASSERT_TRUE(game.ready()) << game.error();
    const int runs = REPEAT_PICTURE_RUNS ? 2 : 1;
    const int threads[2] = {1, 8};
    std::string pictures[2][SPY_PICTURES];
    for (int run = 0; run < runs; ++run) {
        const auto r = game.run(SPY_EVENTS, 40, threads[run]);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(r.output.find("not found"), std::string::npos) << r.output;
        const std::string log = game.logs();
        // One hire (75 {1, 3}), none for the agent who serves already; then one mission sent.
        EXPECT_EQ(count_of(log, "Command arrived: Kem felvetele / elutasitasa   1"), 1) << log;
        EXPECT_EQ(count_of(log, "Command 75 from 1 dropped"), 0) << log;
        EXPECT_EQ(count_of(log, "Command arrived: Uj kuldetes   1"), 1) << log;
        for (int i = 0; i < SPY_PICTURES; ++i) {
            pictures[run][i] = game.shot(i);
            ASSERT_FALSE(pictures[run][i].empty()) << "picture " << i << " of run " << run;
        }
    }
    if (const char* keep = std::getenv("OT2_KEEP_SHOTS"))
        for (int i = 0; i < SPY_PICTURES; ++i) ot2test::write_file(std::string(keep) + "/spy" + std::to_string(i) + ".bmp", pictures[0][i]);
    for (int i = 0; i < SPY_PICTURES; ++i) {
        if (runs == 2) {
            EXPECT_TRUE(pictures[0][i] == pictures[1][i]) << "picture " << i << " differs with 8 raster threads";
        }
        if (i > 0) {
            EXPECT_FALSE(pictures[0][i] == pictures[0][i - 1]) << "pictures " << i - 1 << " and " << i;
        }
    }

    // The saved game: once the reports are read the screen is back on agent 1, which went on the
    // mission as chosen; agent 2 is ready and the new applicant is hired as agent 3; no report left.
    InSampleFolder sample;
    ASSERT_TRUE(load_saved(game.game() + "/saves/save5.sav"));
    const KemTipus& agent = spy_table[1][1];
    EXPECT_EQ(agent.sStatusz, SPY_ON_MISSION);
    EXPECT_EQ(agent.sKuldetes, 3);
    EXPECT_EQ(int(agent.sCelFaj), 6);
    EXPECT_EQ(agent.sCel, 0) << "the catch-all planet";
    EXPECT_EQ(agent.sCel2, 0);
    EXPECT_EQ(agent.sIdo, spy_missions[3].mDays * SPY_TIME_PER_DAY);
    EXPECT_EQ(spy_table[1][2].sStatusz, SPY_READY);
    EXPECT_EQ(spy_table[1][3].sStatusz, SPY_READY);
    EXPECT_EQ(spy_table[1][3].sUjonnanJelentkezett, 0) << "hired";
    EXPECT_EQ(hired_spy_count[1], 3);
    EXPECT_EQ(KemHanyBeszolas, 0);
    leave_empty_game();
}

namespace {

// F8 on slot 6, whose empire runs a trade port: the seventh ground unit offer (three on sale)
// chosen, "+" three times, the port chosen from its pop-up; a picture; BUY; a picture of the
// purchase on its way; the game saved. The saved game then plays on here until the purchase
// arrives (20 to 39 days: too long for the program's clock at its fastest).
const std::string TRADE_EVENTS = "1500 key F8\n" + click(400, 132, 4000) + click(222, 222, 4500) +
                                 click(222, 222, 4700) + click(222, 222, 4900) + choose(374, 222, 421, 221, 5200) +
                                 screenshot_keys(5700, 40) + click(272, 222, 5800) + screenshot_keys(7300, 40) +
                                 save_to_slot_five(7500) + "9000 close\n";

// The game time at which the purchase command arrived, from its log line; 0 if none.
int purchase_time(const std::string& log)
{
    std::smatch m;
    static const std::regex line("(?:^|\n)(\\d+) Command arrived:  trade vetel erkezett   kitol: 1");
    return std::regex_search(log, m, line) ? std::stoi(m[1]) : 0;
}

} // namespace

TEST(EmpireScreensEndToEnd, ThreeUnitsBoughtOnTheTradeScreenArriveAtTheTradePort)
{
    SlotGameRun game("nolog=0\nsinglelog=1\n", diplomacy_game());
    ASSERT_TRUE(game.ready()) << game.error();
    const auto r = game.run(TRADE_EVENTS, 40);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("not found"), std::string::npos) << r.output;
    const std::string log = game.logs();
    ASSERT_NE(log.find("Command arrived:  trade vetel erkezett   kitol: 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("Trade command of empire 1 dropped"), std::string::npos) << log;
    const std::string chosen = game.shot(0), bought = game.shot(1);
    ASSERT_FALSE(chosen.empty());
    ASSERT_FALSE(bought.empty());
    EXPECT_FALSE(chosen == bought) << "the purchase shows on its way";
    if (const char* keep = std::getenv("OT2_KEEP_SHOTS")) {
        ot2test::write_file(std::string(keep) + "/trade_chosen.bmp", chosen);
        ot2test::write_file(std::string(keep) + "/trade_bought.bmp", bought);
    }

    // The market and the port as the player found them, then the purchase as the handler queued it.
    InSampleFolder sample;
    ASSERT_TRUE(load_saved(game.game() + "/saves/save6.sav"));
    int slot = -1, port = 0;
    for (int i = 0, row = 0; i < trade_market.count && slot < 0; ++i)
        if (trade_market.offers[i].tTipus == 2 && row++ == 6) slot = i;
    ASSERT_GE(slot, 0);
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == 1 && planet_is_trade_port(p)) port = p;
    ASSERT_GT(port, 0);
    const TervTipus offer = trade_market.offers[slot];
    ASSERT_GE(offer.tKamuDarab, 3);
    ASSERT_TRUE(load_saved(game.game() + "/saves/save5.sav"));
    ASSERT_EQ(purchase_counts[1], 1);
    const MarketPurchase& p = purchase_queues[1][0];
    EXPECT_EQ(p.aBolygo, port);
    EXPECT_EQ(p.aHely, slot);
    EXPECT_EQ(p.aDarab, 3);
    EXPECT_EQ(p.aAr, 3 * offer.tAr);
    // The days the screen offered: the month's draw, the first of the delivery sequence since the
    // game was loaded; a day passed for every day boundary between the purchase and the save.
    platform::CrtSequence delivery;
    const int offered = delivery.next() % 20 + 20;
    const int bought_at = purchase_time(log);
    ASSERT_GT(bought_at, 0) << log;
    EXPECT_EQ(p.aNapok, offered - (GameTime / GAME_TIME_PER_DAY - bought_at / GAME_TIME_PER_DAY));
    EXPECT_EQ(std::memcmp(&p.aTerv, &offer, sizeof offer), 0) << "the offer's record as bought";
    EXPECT_EQ(trade_market.offers[slot].tKamuDarab, offer.tKamuDarab - 3);
    // The days run out and the three units arrive.
    const int delivered = market_units_delivered[1];
    for (int day = 0; day < 40 && purchase_counts[1] > 0; ++day) run_simulation_ticks(50, nullptr);
    EXPECT_EQ(purchase_counts[1], 0);
    EXPECT_EQ(market_units_delivered[1], delivered + 3);
    leave_empty_game();
}

namespace {

// A frame's light border over the dark trading floor (the floor's green stays at 24 or less).
bool frame_border(uint32_t p) { return (p >> 8 & 255) >= 32; }

int border_pixels(const std::string& shot, int y0, int y1)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < 640; ++x) n += frame_border(shot_pixel(shot, x, y));
    return n;
}

} // namespace

// F8 on the sample's slot 6: the trade scene's frames lie whole inside the window; the band
// behind the ticker ends above the bottom edge, with its lower border in sight.
TEST(EmpireScreensEndToEnd, TheTradeScreensFramesEndInsideTheWindow)
{
    SlotGameRun game("nolog=0\nsinglelog=1\n", SampleSlot{6});
    ASSERT_TRUE(game.ready()) << game.error();
    const auto r = game.run("1500 key F8\n" + screenshot_keys(4000, 40) + "4500 close\n", 40);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string shot = game.shot(0);
    ASSERT_FALSE(shot.empty()) << game.logs();
    EXPECT_EQ(border_pixels(shot, 477, 479), 0) << "a frame runs off the window's bottom edge";
    EXPECT_GT(border_pixels(shot, 470, 476), 400) << "the ticker band's lower border";
}
