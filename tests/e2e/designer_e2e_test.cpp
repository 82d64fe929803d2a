// The designer with the real program on a game that simrun saved, opened by "startscreen=5":
// scripted mouse and keys make a new design, copy, modify and sell, and the commands that
// arrive are read back from the log; the pictures do not depend on the run or the raster
// threads.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

const std::string CONFIG = "nolog=0\nsinglelog=1\nstartscreen=5\n";

std::string click(int ms, int x, int y)
{
    return std::to_string(ms) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(ms + 20) + " down left\n" + std::to_string(ms + 60) + " up left\n";
}

// Press at (x, y), move to (x2, y2), release there.
std::string drag(int ms, int x, int y, int x2, int y2)
{
    return std::to_string(ms) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(ms + 20) + " down left\n" + std::to_string(ms + 80) + " move " + std::to_string(x2) + " " +
           std::to_string(y2) + "\n" + std::to_string(ms + 160) + " up left\n";
}

std::string typed_name(int ms, const std::string& name)
{
    std::string s;
    for (int i = 0; i < 21; ++i) s += std::to_string(ms + 10 * i) + " key Backspace\n";
    s += std::to_string(ms + 250) + " text " + name + "\n";
    s += std::to_string(ms + 300) + " key Return\n";
    return s;
}

// The sample's four design buttons, two by two below the design list: first (new, finish),
// second (copy, cancel), third (modify, fit the best parts), fourth (sell, clear).
constexpr int LEFT_X = 30, RIGHT_X = 100, UPPER_Y = 337, LOWER_Y = 355;

// The screen opens (about a second); then, each step half a second or more apart so that the
// hull has flown in again and the commands' ticks have run:
//   a new design on the last hull of the hull list, named "Falcon", finished (51 mode 1);
//   a copy finished unchanged (nothing); a copy given the best parts (51 mode 2);
//   modify, the "later" row (51 mode 3, later 1); modify, the price row (51 mode 3, later 0);
//   sell (52 mode 2).
// The modify question stands 34 above the press on the first button (rows 15 high), the sell
// question 8 above the press on the fourth (13 high).
std::string scripted_events()
{
    std::string e = "1500 key 3\n";
    e += drag(3000, LEFT_X, UPPER_Y, 100, 360) + typed_name(3400, "Falcon") + click(4200, LEFT_X, UPPER_Y);
    e += click(5500, RIGHT_X, UPPER_Y) + click(6200, LEFT_X, UPPER_Y);
    e += click(7000, RIGHT_X, UPPER_Y) + click(7500, LEFT_X, LOWER_Y) + click(8000, LEFT_X, UPPER_Y);
    e += click(9000, LEFT_X, LOWER_Y) + drag(9600, LEFT_X, UPPER_Y, 60, UPPER_Y - 27);
    e += click(10600, LEFT_X, LOWER_Y) + drag(11200, LEFT_X, UPPER_Y, 60, UPPER_Y - 12);
    e += drag(12500, RIGHT_X, LOWER_Y, 130, LOWER_Y - 4);
    e += screenshot_keys(13500, 40) + "14000 close\n";
    return e;
}

struct Finished {
    int design, mode, hull, later;
};

std::vector<Finished> finished_commands(const std::string& log)
{
    std::vector<Finished> out;
    const std::regex re("Command arrived: Tervezes vege   ki: 1,hanyasterv: (-?\\d+),mod: (\\d+),terv: (-?\\d+),"
                        "KesobbiHajoAtepites: (\\d+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])});
    return out;
}

} // namespace

TEST(DesignerEndToEnd, ScriptedInputSendsExactlyTheDesignCommands)
{
    SlotGameRun game(CONFIG);
    ASSERT_TRUE(game.ready()) << game.error();
    const auto r = game.run(scripted_events(), 20);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string log = game.logs();
    if (const char* keep = std::getenv("OT2_KEEP_SHOTS")) ot2test::write_file(std::string(keep) + "/designer.bmp", game.shot(0));
    const auto finished = finished_commands(log);
    ASSERT_EQ(finished.size(), 4u) << log;
    EXPECT_EQ(finished[0].mode, 1);
    EXPECT_EQ(finished[0].later, 0);
    // The new design is stored under the typed name, on the hull it was started on.
    std::vector<int> stored;
    const std::regex stored_re("Design (\\d+) of empire 1 stored: hull (\\d+), \"([^\"]*)\", parts");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), stored_re); it != std::sregex_iterator(); ++it) {
        stored.push_back(std::stoi((*it)[1]));
        names.push_back((*it)[3]);
        if (stored.size() == 1) {
            EXPECT_EQ(std::stoi((*it)[2]), finished[0].hull);
        }
    }
    ASSERT_EQ(stored.size(), 4u) << log;
    EXPECT_EQ(names[0], "Falcon");
    // After each tick the list selects the design just stored: the copy, then the modifications
    // act on it. Keeping the old version stores the new one under a new number; changing every
    // unit keeps the number.
    EXPECT_EQ(finished[1].mode, 2);
    EXPECT_EQ(finished[1].design, stored[0]);
    EXPECT_EQ(finished[2].mode, 3);
    EXPECT_EQ(finished[2].design, stored[1]);
    EXPECT_EQ(finished[2].later, 1);
    EXPECT_NE(stored[2], stored[1]);
    EXPECT_EQ(finished[3].mode, 3);
    EXPECT_EQ(finished[3].design, stored[2]);
    EXPECT_EQ(finished[3].later, 0);
    EXPECT_EQ(stored[3], stored[2]);
    // Sold: one delete of the selected design, mode 2, every fleet.
    const std::regex sold("Command arrived: Terv torlese   ki: 1,hanyasterv: " + std::to_string(stored[3]) +
                          ",mod: 2,flotta: 0");
    const auto sales = std::distance(std::sregex_iterator(log.begin(), log.end(), sold), std::sregex_iterator());
    EXPECT_EQ(sales, 1) << log;
    const std::regex any_delete("Terv torlese");
    EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), any_delete), std::sregex_iterator()), 1);
    EXPECT_EQ(game.shot(0).size(), 921656u);
}

// A part fitted from the ring of part models and the same part fitted from the slot panel's
// list make the same design: a new destroyer (second row of the hull list), a press held on a
// slot marker until the ring is out, released on the ring list's first row; then a second
// destroyer whose first slot is filled from the panel's part list.
TEST(DesignerEndToEnd, RingAndSlotPanelFitTheSamePart)
{
    SlotGameRun game(CONFIG);
    ASSERT_TRUE(game.ready()) << game.error();
    std::string e = drag(2000, LEFT_X, UPPER_Y, 100, 307) + "2300 key Return\n";
    e += "3000 move 400 232\n3100 down left\n3700 move 520 102\n3900 up left\n" + click(4500, LEFT_X, UPPER_Y);
    e += drag(5500, LEFT_X, UPPER_Y, 100, 307) + "5800 key Return\n";
    e += drag(6500, 520, 102, 450, 116) + click(7200, LEFT_X, UPPER_Y);
    // A third: the ring's part, then the ring again released away from every candidate.
    // A fourth: the ring's part, then the ring released on its "empty" row.
    for (int start : {8500, 13500}) {
        const int away = start == 8500;
        e += drag(start, LEFT_X, UPPER_Y, 100, 307) + std::to_string(start + 300) + " key Return\n";
        e += std::to_string(start + 1000) + " move 400 232\n" + std::to_string(start + 1100) + " down left\n" +
             std::to_string(start + 1700) + " move 520 102\n" + std::to_string(start + 1900) + " up left\n";
        e += std::to_string(start + 2500) + " move 400 232\n" + std::to_string(start + 2600) + " down left\n" +
             std::to_string(start + 3200) + (away ? " move 300 100\n" : " move 520 162\n") +
             std::to_string(start + 3400) + " up left\n" + click(start + 4100, LEFT_X, UPPER_Y);
    }
    e += "18500 close\n";
    const auto r = game.run(e, 20);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string log = game.logs();
    const std::regex stored_re("Design \\d+ of empire 1 stored: hull (\\d+), \"[^\"]*\", parts([ 0-9:]*)");
    std::vector<std::string> parts;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), stored_re); it != std::sregex_iterator(); ++it)
        parts.push_back((*it)[1].str() + (*it)[2].str());
    ASSERT_EQ(parts.size(), 4u) << log;
    EXPECT_EQ(parts[0], parts[1]);
    EXPECT_EQ(parts[2], parts[0]) << "a release away from the ring changes nothing";
    EXPECT_EQ(parts[3].substr(0, parts[3].find(' ')) + " 0:0" + parts[0].substr(parts[0].find(' ', parts[0].find(' ') + 1)),
              parts[3])
        << "the empty row empties the slot";
    EXPECT_EQ(parts[0].find(" 0:0 0:0 0:0 0:0 0:0 0:0 0:0 0:0 0:0 0:0 0:0 0:0"), std::string::npos)
        << "no part was fitted: " << parts[0];
}

TEST(DesignerEndToEnd, PicturesDoNotDependOnTheRunOrTheRasterThreads)
{
    for (const char* animations : {"1", "0"}) {
        SlotGameRun game(CONFIG);
        ASSERT_TRUE(game.ready()) << game.error();
        ot2test::write_file(game.file("registry.txt"), std::string("KELLKINYITASDEFAULT=") + animations + "\n");
        // Mid-opening, the open screen with the list, and a hull list held open.
        const std::string events = screenshot_keys(300, 40) + screenshot_keys(2500, 40) + "3000 move 30 337\n3020 down left\n" +
                                   "3100 move 100 360\n" + screenshot_keys(3300, 40) + "3600 up left\n4000 close\n";
        std::vector<std::string> shots[3];
        const int threads[3] = {1, 1, 8};
        for (int run = 0; run < 3; ++run) {
            const auto r = game.run(events, 20, threads[run]);
            ASSERT_EQ(r.exit_code, 0) << r.output;
            for (int i = 0; i < 3; ++i) shots[run].push_back(game.shot(i));
            if (const char* keep = std::getenv("OT2_KEEP_SHOTS"))
                for (int i = 0; i < 3; ++i)
                    ot2test::write_file(std::string(keep) + "/designer_a" + animations + "_" + std::to_string(i) +
                                            ".bmp",
                                        shots[run][size_t(i)]);
        }
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(shots[0][size_t(i)].size(), 921656u) << "animations " << animations << " picture " << i;
            EXPECT_EQ(shots[0][size_t(i)], shots[1][size_t(i)]) << "two runs, picture " << i;
            EXPECT_EQ(shots[0][size_t(i)], shots[2][size_t(i)]) << "8 raster threads, picture " << i;
        }
        // The open screen and the held hull list differ.
        EXPECT_NE(shots[0][1], shots[0][2]);
    }
}

// The options screen opened from the designer shows the designer behind its panels (it was
// black): the leave step draws the screen once more into the picture overlay screens keep.
TEST(DesignerEndToEnd, TheOptionsScreenShowsTheDesignerBehindIt)
{
    SlotGameRun game(CONFIG);
    ASSERT_TRUE(game.ready()) << game.error();
    const auto r = game.run(screenshot_keys(2500) + "3000 key Escape\n" + screenshot_keys(5500) + "6000 close\n");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string designer = game.shot(0), options = game.shot(1);
    ASSERT_GT(options.size(), 54u + 640 * 480 * 3 - 1) << game.logs();
    // The designer's top panel between the options' two panels and above them.
    auto lit = [](const std::string& bmp) {
        int n = 0;
        for (int y = 22; y < 60; ++y)
            for (int x = 300; x < 360; ++x) n += shot_pixel(bmp, x, y) != 0;
        return n;
    };
    EXPECT_GT(lit(designer), 1500);
    EXPECT_GT(lit(options), 1500);
}

// The sample's slot 9 in place of simrun's game: its Destroyer design has four fitted slots.
class DesignerSampleSlotNine : public SlotGameRun {
public:
    DesignerSampleSlotNine() : SlotGameRun("nolog=0\nsinglelog=1\n", SavedGame{.slot = 9})
    {
        std::filesystem::copy_file(std::string(OT2_SAMPLE_DIR) + "/saves/save9.sav", game() + "/saves/save9.sav",
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

// Modifying a design shows each slot's count between its minus and plus buttons: the count's
// cyan digit stands at x 613 to 619 of its row, with the panel between it and the plus button.
TEST(DesignerEndToEnd, SlotCountsStandBetweenTheirButtons)
{
    DesignerSampleSlotNine game;
    ASSERT_TRUE(game.ready()) << game.error();
    const auto r = game.run("3000 key F5\n" + click(7000, 40, 118) + click(8000, 30, 365) + "9000 move 300 250\n" +
                                screenshot_keys(11000, 40) + "12000 close\n",
                            40);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string picture = game.shot(0);
    ASSERT_FALSE(picture.empty());
    for (int slot = 1; slot <= 4; ++slot) {
        SCOPED_TRACE(slot);
        const int top = 80 + 15 * slot;
        int digit = 0;
        for (int y = top + 4; y <= top + 12; ++y)
            for (int x = 613; x <= 619; ++x) {
                const uint32_t p = shot_pixel(picture, x, y);
                digit += (p & 255) > 150 && (p >> 8 & 255) > 150 && (p >> 16 & 255) < 150;
            }
        EXPECT_GE(digit, 6) << "the count's digit";
        // Between the digit and the plus button (x 623 on) the panel shows through.
        int covered = 0;
        for (int y = top + 2; y <= top + 13; ++y)
            for (int x = 619; x <= 621; ++x) {
                const uint32_t p = shot_pixel(picture, x, y);
                covered += (p >> 16 & 255) + (p >> 8 & 255) + (p & 255) > 120;
            }
        EXPECT_EQ(covered, 0) << "a button lies over the count";
    }
}

namespace {

// The labels' light letters under the workshop's lights, on the blue and the amber faces.
bool label_ink(uint32_t p) { return (p >> 16 & 255) > 140 && (p >> 8 & 255) > 180 && (p & 255) > 140; }

// Lit pixels inside a design button's face (its rim left out): the letters of its label.
int label_pixels(const std::string& picture, int x, int y, int w, int h)
{
    int n = 0;
    for (int j = y + 3; j < y + h - 3; ++j)
        for (int i = x + 4; i < x + w - 4; ++i) n += label_ink(shot_pixel(picture, i, j));
    return n;
}

bool same_region(const std::string& a, const std::string& b, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (shot_pixel(a, x, y) != shot_pixel(b, x, y)) return false;
    return true;
}

} // namespace

// What the designer shows a player making a new design: the four design buttons carry their
// labels while browsing and while editing, "Units in service" reads 0 for the design that is
// being made (not the count of the design selected before), and an empty slot's row shows only
// its count's dash between its minus and plus buttons.
TEST(DesignerEndToEnd, ANewDesignShowsItsOwnValuesOnLabelledButtons)
{
    DesignerSampleSlotNine game;
    ASSERT_TRUE(game.ready()) << game.error();
    // Slot 9's Terraformer (the fourth row) has no units, its Fighter (the first) eight; the new
    // design takes the last hull of the hull list (the wheeled tank, one empty slot).
    const auto r = game.run("3000 key F5\n" + click(6000, 40, 148) + screenshot_keys(7500, 40) + click(8000, 40, 103) +
                                screenshot_keys(9500, 40) + drag(10000, LEFT_X, UPPER_Y, 100, 360) +
                                "11000 move 300 250\n" + screenshot_keys(13000, 40) + "14000 close\n",
                            40);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string none = game.shot(0), eight = game.shot(1), made = game.shot(2);
    ASSERT_FALSE(made.empty()) << game.logs();
    // The units' value, right-aligned at (445, 42), four characters of size 2.
    ASSERT_FALSE(same_region(none, eight, 445, 42, 469, 49)) << "0 and 8 units look alike";
    EXPECT_TRUE(same_region(made, none, 445, 42, 469, 49)) << "the new design shows units in service";
    const struct {
        int x, y, w, h;
    } buttons[] = {{2, 329, 62, 16}, {67, 329, 63, 16}, {2, 347, 62, 16}, {67, 347, 64, 16}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(std::to_string(b.x) + "," + std::to_string(b.y));
        EXPECT_GT(label_pixels(eight, b.x, b.y, b.w, b.h), 10) << "a browsing button without its label";
        EXPECT_GT(label_pixels(made, b.x, b.y, b.w, b.h), 10) << "an editing button without its label";
    }
    // Slot 1's row: between the minus button (from x 600) and the plus button (from x 623) only
    // the dash of its count 0 is lit, one row of pixels.
    const int top = 80 + 15;
    int lit_rows = 0;
    for (int y = top + 2; y <= top + 13; ++y) {
        bool lit = false;
        for (int x = 613; x <= 622; ++x) {
            const uint32_t p = shot_pixel(made, x, y);
            lit |= (p >> 16 & 255) + (p >> 8 & 255) + (p & 255) > 300;
        }
        lit_rows += lit;
    }
    EXPECT_EQ(lit_rows, 1) << "something besides the count stands between the slot's buttons";
}
