// The ground battle statistics report: its tallies and lines from a planet's statistics, the
// panel of a battle without losses, the list's area under seven empires' rows and its thumb.
#include "colony/colony.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "gamestate/designs.h"
#include "groundbattle/grwar.h"
#include "platform/display.h"
#include "platform/raster.h"
#include "base/screen_state.h"
#include "surfaceview/battle_report.h"
#include "back_buffer_pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <unistd.h>

namespace {

TEST(BattleReport, NamesTheDesignsOfItsTableOnceEachAndMinesAsMines)
{
    reset_design_tables();
    const int d = new_design(3, 3);
    std::strcpy(design_record(3, d)->tNev, "Hammer");
    const int d5 = new_design(5, 5);
    std::strcpy(design_record(5, d5)->tNev, "Anvil");
    const std::vector<GroundBattleStat> stats = {
        {0, 3, d, 4},       // design of empire 3, four times
        {0, 5, d5, 1},      // another owner's design
        {0, 5, 0, 2},       // mines
        {0, 3, 9999, 7},    // a design outside the table: counted, not named
        {1, 2, -1, 2},      // buildings of kind 1
        {0, 40, d, 3},      // an owner outside the empires: neither counted nor named
    };
    const BattleReport r = make_battle_report(stats);
    EXPECT_EQ(r.buildings, 2);
    EXPECT_EQ(r.lost[3], 11);
    EXPECT_EQ(r.lost[5], 3);
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.most, 11);
    std::vector<std::string> unit_lines;
    bool units = false;
    for (const BattleReportLine& l : r.lines) {
        if (l.text == "  Units destroyed (Detailed):") units = true;
        else if (units && !l.text.empty()) unit_lines.push_back(l.text + "|" + std::to_string(l.colour));
    }
    const std::vector<std::string> want = {
        "Hammer                    4|18",
        "Anvil                     1|20",
        "Mine                      2|20",
    };
    EXPECT_EQ(unit_lines, want);
    EXPECT_EQ(r.lines[0].text, "  Buildings destroyed: 2");
    reset_design_tables();
}

// The report drawn on a 640 x 480 display of the sample folder (its font), over a grey screen.
class BattleReportDrawn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
        ASSERT_TRUE(set_display_mode(640, 480, 32));
        reset_design_tables();
        mouse_x = mouse_y = 0;
        mouse_left_down = mouse_left_released = 0;
    }
    void TearDown() override
    {
        mouse_x = mouse_y = 0;
        mouse_left_down = mouse_left_released = 0;
        show_battle_statistics({}); // no drag left over
        reset_design_tables();
    }
    // The report of `stats` over a grey screen; the picture's pixels.
    static std::vector<uint32_t> drawn(const std::vector<GroundBattleStat>& stats)
    {
        fill_rect_wrapper(0, 0, 640, 480, 7, 1);
        show_battle_statistics(stats);
        end_scene();
        return back_buffer_pixels();
    }
    // The number of different colours in a rectangle of the picture.
    static size_t colours(const std::vector<uint32_t>& px, int x0, int y0, int x1, int y1)
    {
        std::set<uint32_t> c;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) c.insert(px[size_t(y) * 640 + size_t(x)]);
        return c.size();
    }
    // Seven empires, each losing one design of its own; `buildings` kinds of building lost.
    static std::vector<GroundBattleStat> seven_empires(int buildings)
    {
        std::vector<GroundBattleStat> stats;
        for (int e = 1; e <= 7; ++e) {
            const int d = new_design(e, e);
            std::strcpy(design_record(e, d)->tNev, "Tank");
            stats.push_back({0, e, d, e});
        }
        for (int k = 1; k <= buildings; ++k) stats.push_back({1, 1, -k, 1});
        return stats;
    }
};

TEST_F(BattleReportDrawn, ABattleWithoutLossesShowsItsTitleAndOneLine)
{
    const std::vector<uint32_t> empty = drawn({});
    // The title and the one line carry text; between and below them the panel is one colour.
    EXPECT_GT(colours(empty, 225, 133, 455, 146), 1u) << "the title";
    EXPECT_GT(colours(empty, 225, 200, 455, 212), 1u) << "the line";
    EXPECT_EQ(colours(empty, 222, 150, 458, 198), 1u) << "no units lost rows";
    EXPECT_EQ(colours(empty, 222, 214, 458, 358), 1u) << "no list";
    // With a loss the rows and the list are there.
    const std::vector<uint32_t> lost = drawn(seven_empires(0));
    EXPECT_GT(colours(lost, 222, 150, 458, 198), 1u);
}

TEST_F(BattleReportDrawn, SevenEmpiresLeaveFourteenLinesAndTheThumbDragsToEitherEnd)
{
    const std::vector<GroundBattleStat> stats = seven_empires(5);
    const std::vector<GroundBattleStat> fits(stats.begin(), stats.begin() + 7);
    show_battle_statistics(fits);
    const BattleReportList& l = battle_report_list();
    EXPECT_EQ(l.lines, 13);
    EXPECT_FLOAT_EQ(l.thumb, 114) << "a list that fits has no thumb";
    EXPECT_FLOAT_EQ(l.position, 0);
    show_battle_statistics(stats);
    EXPECT_EQ(l.top, 242);
    EXPECT_EQ(l.height, 114);
    EXPECT_EQ(l.visible, 14);
    // Title and gap, five kinds, two gaps, the heading and its gap, seven designs.
    ASSERT_EQ(l.lines, 2 + 5 + 4 + 7);
    EXPECT_FLOAT_EQ(l.thumb, float(114 * 14 / 18));
    EXPECT_EQ(l.first, 0);
    struct Step {
        const char* what;
        int x, y;
        bool down, released;
        float position;
        bool dragging;
        int first;
    };
    const Step steps[] = {
        {"the pointer beside the bar does nothing", 430, 300, true, false, 0, false, 0},
        {"pressed on the bar's top: above the thumb's middle", 448, 242, true, false, 0, true, 0},
        {"dragged below the bar, off it", 448, 470, true, false, 100, true, 4},
        {"dragged above the bar", 300, 100, true, false, 0, true, 0},
        {"back down", 448, 400, true, false, 100, true, 4},
        {"released on the bar: the drag ends", 448, 300, true, true, 100, false, 4},
        {"moving without the button", 448, 250, false, false, 100, false, 4},
    };
    for (const Step& s : steps) {
        mouse_x = s.x, mouse_y = s.y;
        mouse_left_down = s.down, mouse_left_released = s.released;
        show_battle_statistics(stats);
        EXPECT_FLOAT_EQ(l.position, s.position) << s.what;
        EXPECT_EQ(l.dragging, s.dragging) << s.what;
        EXPECT_EQ(l.first, s.first) << s.what;
    }
    // A list that fits goes back to its top, whatever the pointer does.
    mouse_x = 448, mouse_y = 470, mouse_left_down = 1, mouse_left_released = 0;
    show_battle_statistics(fits);
    EXPECT_FLOAT_EQ(l.position, 0);
    EXPECT_EQ(l.first, 0);
}

// Eighteen empires with losses leave a text area of 4 units: no line of the list fits, and
// none is drawn below the rows.
TEST_F(BattleReportDrawn, EighteenEmpiresLeaveNoRoomForTheList)
{
    std::vector<GroundBattleStat> stats;
    for (int e = 1; e <= 18; ++e) {
        const int d = new_design(e, e);
        std::strcpy(design_record(e, d)->tNev, "Tank");
        stats.push_back({0, e, d, 1});
    }
    const std::vector<uint32_t> px = drawn(stats);
    const BattleReportList& l = battle_report_list();
    EXPECT_EQ(l.top, 352);
    EXPECT_EQ(l.height, 4);
    EXPECT_EQ(l.visible, 0);
    EXPECT_EQ(colours(px, 222, 351, 440, 358), 1u) << "no text in the list's area";
}

} // namespace
