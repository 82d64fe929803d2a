// Pop-ups and pages over their backing, through the real program on the sample's slot 6: what
// lies under a pop-up shows before it opens and is hidden once it is open, so that its rows do
// not stand on the drawing behind them. The help page over the star map, the spy screen's
// mission list over its mission panel, the designer's hull list over the design buttons, and a
// tooltip on the options screen over the button under the pointer.
#include "menu_points.h"
#include "slot_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A press at (x, y) held while the pointer moves to (x2, y2) and a picture is taken there.
std::string held_shot(int ms, int x, int y, int x2, int y2)
{
    return std::to_string(ms) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(ms + 100) + " down left\n" + std::to_string(ms + 500) + " move " + std::to_string(x2) + " " +
           std::to_string(y2) + "\n" + screenshot_keys(ms + 1000, 40) + std::to_string(ms + 1500) + " up left\n";
}

// Pictures: 0 the star map, 1 help; 2 the spy screen's mission panel, 3 its mission list held
// open (the reports that pop up first answered: the applicant "later", the others closed);
// 4 the designer, 5 its hull list held open; 6 the options screen, 7 the tooltip of its Exit
// button.
std::string events()
{
    std::string e = screenshot_keys(1500, 40) + "2000 key F1\n" + screenshot_keys(5500, 40) + "6000 key F7\n";
    e += click_at(9000, "550 378");
    for (int i = 0; i < 4; ++i) e += click_at(10000 + 800 * i, "597 436");
    e += "13000 move 300 100\n" + screenshot_keys(13300, 40) + held_shot(13500, 520, 277, 500, 290);
    e += "15500 key F5\n20000 move 300 200\n" + screenshot_keys(20200, 40) + held_shot(20500, 30, 337, 40, 300);
    e += "22500 key Escape\n25000 move 300 300\n" + screenshot_keys(25300, 40) + "25600 move 580 80\n" +
         screenshot_keys(27000, 40);
    return e + "27500 close\n";
}

int red(uint32_t p) { return int(p >> 16 & 255); }
int blue(uint32_t p) { return int(p & 255); }
int brightest(uint32_t p) { return std::max({red(p), int(p >> 8 & 255), blue(p)}); }

struct Covered {
    const char* what;
    int before, after; // the pictures without and with the pop-up
    int x0, y0, x1, y1; // a part of the pop-up that none of its own texts touch
    bool (*shows)(uint32_t pixel); // what lies under the pop-up there
};

int count(const std::string& shot, const Covered& c)
{
    int n = 0;
    for (int y = c.y0; y < c.y1; ++y)
        for (int x = c.x0; x < c.x1; ++x) n += c.shows(shot_pixel(shot, x, y));
    return n;
}

} // namespace

TEST(PopUpBackingEndToEnd, WhatLiesUnderAPopUpShowsNoMoreOnceItIsOpen)
{
    const SlotGameRun game("nolog=0\nsinglelog=1\n", SampleSlot{6});
    ASSERT_TRUE(game.ready()) << game.error();
    const auto r = game.run(events());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    game.keep_shots("OT2_KEEP_SHOTS", "backing", 8);
    const Covered cases[] = {
        // Right of the page's picture, where no page text stands: the star map's fleet marker.
        {"the help page over the star map", 0, 1, 290, 172, 560, 250, [](uint32_t p) { return brightest(p) > 100; }},
        // Right of the fifth row, whose name is shorter: the panel's "- choose -".
        {"the mission list over the mission panel", 2, 3, 500, 273, 518, 281,
         [](uint32_t p) { return brightest(p) > 120; }},
        // Between the fourth and fifth hull: the face of the second design button.
        {"the hull list over the design buttons", 4, 5, 70, 337, 125, 343, [](uint32_t p) { return blue(p) > 100; }},
        // Left of the tooltip's text: the dark red of the Exit button instead of the tooltip's blue.
        {"the tooltip over the Exit button", 6, 7, 548, 81, 552, 90, [](uint32_t p) { return red(p) >= blue(p); }},
    };
    for (const Covered& c : cases) {
        const std::string before = game.shot(c.before), after = game.shot(c.after);
        ASSERT_EQ(before.size(), 921656u) << c.what << "\n" << game.logs();
        ASSERT_EQ(after.size(), 921656u) << c.what << "\n" << game.logs();
        EXPECT_GT(count(before, c), 10) << c.what << ": nothing under the pop-up to hide";
        EXPECT_EQ(count(after, c), 0) << c.what << ": it shows through";
    }
}
