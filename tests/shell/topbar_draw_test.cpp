// The top bar and the message line drawn into the software back buffer: where the strip, the
// money, the date, the lists and the message line land, and when nothing is drawn.
#include "../display/display_support.h"

#include "display/bmp.h"
#include "empire/mi.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/research.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/messageline.h"
#include "shell/mouse.h"
#include "shell/topbar.h"
#include "base/vocab.h"
#include "platform/clock.h"
#include "test_support.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr uint32_t STRIP = 0x000084; // the strip picture's colour (kept by 5-6-5): no red at all

class TopBarDrawing : public ::testing::Test {
protected:
    // The frame's clock moves only when a frame is shown: what is drawn does not depend on
    // how long the set-up took on a busy machine.
    ot2test::ScopedEnv clock_{"OT2_CLOCK_STEP_MS", "10"};
    void SetUp() override
    {
        platform::reset_clock_for_tests();
        ASSERT_TRUE(display.ok);
        // Every glyph cell of every size white, so a drawn character is a full block of its colour.
        write_bmp("screen/CHARSET.BMP", 256, 256, font_picture_cells([](int) { return 0xFFFFFFu; }));
        write_bmp("screen/BRUSHOK.BMP", 640, 80, std::vector<uint32_t>(640 * 80, STRIP));
        LanguageId = 0;
        glyph_map_built = false;
        // Loading a picture keeps the game running; load them before the state is set up.
        load_image(84);
        load_image(14);
        clip_rect = ClipRect{0, 639, 0, 479};
        apply_clip_viewport();

        current_screen = SCREEN_STARMAP;
        options_from_menu = options_from_battle = 0;
        demo_mode = cheat_mode = multiplayer_game = 0;
        top_bar_snapshot = top_bar_snapshot_partial = 0;
        screen_list_open = research_list_open = message_log_open = 0;
        text_input_active = 0;
        game_paused = 0;
        game_speed_setting = 1;
        EN = 1;
        empire_money[1] = EmpireMoney{};
        empire_money[1].money_balance = 1234.6;
        game_year = 2327, game_month = 3, game_day = 12;
        BirodalomEl[1] = 0;
        BirodalomHanyBolygo[1] = 0;
        for (auto& inv : Talalmanyok) inv = InventionRecord{};
        ResearchAktFejlesztett[1] = 0;
        std::memset(LaborSzint, 0, sizeof LaborSzint);
        std::memset(top_bar_unavailable, 0, sizeof top_bar_unavailable);
        clear_message_line();
        pulse_300 = 100;
        TestDisplay::clear(0);
    }
    void TearDown() override
    {
        unload_image(84);
        unload_image(14);
        release_image_tile(&font_tile);
        glyph_map_built = false;
        intensity_percent = 100;
        clear_message_line();
        current_screen = 0;
        BirodalomEl[1] = 0;
        TextTable[18][2][3].clear();
        TextTable[18][2][2].clear();
        for (auto& inv : Talalmanyok) inv = InventionRecord{};
        screen_list_open = research_list_open = message_log_open = 0;
        flat_quad_count = 0;
        hovered_zone = 0;
    }
    static void available_inventions(std::initializer_list<int> inventions)
    {
        for (int n : inventions) Talalmanyok[n].rProjectAllapot[1] = STATE_AVAILABLE;
    }
    void write_bmp(const std::string& name, int w, int h, const std::vector<uint32_t>& px)
    {
        std::vector<uint8_t> bmp = bmp_encode_rgb24(w, h, px.data(), w);
        ot2test::write_file(dir.file(name), std::string(bmp.begin(), bmp.end()));
    }
    // A pixel of text: the strip and the background have no red.
    static bool lit(int x, int y) { return (TestDisplay::px(x, y) >> 16) >= 0x80; }
    static int lit_count(int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += lit(x, y);
        return n;
    }
    static int drawn_count(int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += TestDisplay::px(x, y) != 0;
        return n;
    }

    ot2test::TempDir dir;
    TestDisplay display{640, 480, 32};
};

TEST_F(TopBarDrawing, StripMoneyAndDate)
{
    draw_top_bar(0);
    EXPECT_EQ(TestDisplay::px(74, 1), STRIP);
    EXPECT_EQ(TestDisplay::px(597, 18), STRIP);
    EXPECT_EQ(TestDisplay::px(598, 10), 0u) << "the research button belongs to the other box";
    EXPECT_EQ(TestDisplay::px(300, 19), 0u);
    EXPECT_EQ(TestDisplay::px(300, 10), STRIP) << "no message: the strip shows";
    EXPECT_EQ(TestDisplay::px(5, 10), STRIP) << "the pause button";

    // "$1235" centred in 10 columns of 8 from x 78: 98 to 137, rows 4 to 13.
    EXPECT_EQ(lit_count(98, 4, 138, 14), 40 * 10);
    EXPECT_FALSE(lit(97, 8));
    EXPECT_FALSE(lit(138, 8));
    struct Case {
        int x;
        bool text;
        const char* what;
    } date[] = {
        {171, true, "year"},   {202, true, "year"},  {205, true, "colon"}, {216, false, "month, right-aligned"},
        {223, true, "month"},  {233, true, "colon"}, {243, true, "day"},   {258, true, "day"},
        {260, false, "after"},
    };
    for (const Case& c : date)
        EXPECT_EQ(lit(c.x, 8), c.text) << c.what << " at " << c.x << ": " << std::hex << TestDisplay::px(c.x, 8);
}

// Cheat mode shows each money area's account and reserve under the money, in two columns of
// ten right-aligned cells of size 1 (6 pixels a character): the account's column ends at x 130,
// the reserve's at 180. Each area's two numbers differ in length, so a swap shows.
TEST_F(TopBarDrawing, CheatModeShowsTheAccountsAndReservesInTheirColumns)
{
    struct Area {
        double account, reserved;
        const char* account_text; // what the account column must show
        const char* reserved_text;
    } areas[MONEY_AREAS] = {
        {7, 12345, "7", "12345"},      {42, 9876, "42", "9876"},  {123, 55, "123", "55"},
        {4567, 8, "4567", "8"},        {-1234, 0, "-1234", "0"},
    };
    for (int i = 1; i <= MONEY_AREAS; ++i) {
        empire_money[1].money_accounts[i] = areas[i - 1].account;
        empire_money[1].money_reserved[i] = areas[i - 1].reserved;
    }
    // Colour 1 is grey: the pixels of the small numbers.
    struct Run {
        int first = -1, last = -1, pixels = 0;
    };
    auto grey_run = [](int x0, int x1, int y) {
        Run r;
        for (int x = x0; x < x1; ++x)
            if (TestDisplay::px(x, y) == 0x7F7F7Fu) {
                if (r.first < 0) r.first = x;
                r.last = x;
                ++r.pixels;
            }
        return r;
    };
    struct Case {
        uint8_t cheat, network;
        bool columns, network_line;
        const char* why;
    } cases[] = {
        {0, 0, false, false, "no cheat mode: no columns"},
        {1, 0, true, false, "cheat mode"},
        {1, 1, true, true, "cheat mode in a network game adds the lockstep line"},
        {0, 1, false, false, "a network game alone shows nothing more"},
    };
    for (const Case& c : cases) {
        TestDisplay::clear(0);
        cheat_mode = c.cheat;
        multiplayer_game = c.network;
        draw_top_bar(0);
        for (int i = 1; i <= MONEY_AREAS; ++i) {
            const Area& a = areas[i - 1];
            const int y = 18 + 10 * (i - 1) + 2; // within the glyphs' five rows
            const int account = int(std::strlen(a.account_text)), reserved = int(std::strlen(a.reserved_text));
            const Run acc = grey_run(64, 131, y), res = grey_run(131, 186, y);
            if (!c.columns) {
                EXPECT_EQ(acc.pixels + res.pixels, 0) << c.why << ": area " << i;
                continue;
            }
            EXPECT_EQ(acc.pixels, 6 * account) << c.why << ": area " << i << " account " << a.account_text;
            EXPECT_EQ(acc.first, 130 - 6 * account) << c.why << ": area " << i << " ends at 130";
            EXPECT_EQ(res.pixels, 6 * reserved) << c.why << ": area " << i << " reserve " << a.reserved_text;
            EXPECT_EQ(res.first, 180 - 6 * reserved) << c.why << ": area " << i << " ends at 180";
        }
        // The lockstep line, right-aligned in 21 cells from x 170 (it ends at 295), one row
        // below the fifth area.
        const Run line = grey_run(160, 320, 70);
        EXPECT_EQ(line.pixels > 0, c.network_line) << c.why;
        if (c.network_line) {
            EXPECT_EQ(line.last, 295) << c.why;
        }
    }
    cheat_mode = multiplayer_game = 0;
}

TEST_F(TopBarDrawing, NothingOfTheStripWhereItDoesNotBelong)
{
    struct Case {
        int screen;
        uint8_t from_menu, demo, snapshot;
        const char* why;
    } cases[] = {
        {SCREEN_SETUP, 0, 0, 0, "game set-up"},
        {SCREEN_MAINMENU, 0, 0, 0, "main menu"},
        {SCREEN_IRC, 0, 0, 0, "IRC lobby"},
        {SCREEN_OPTIONS, 1, 0, 0, "options from the main menu"},
        {SCREEN_OPTIONS, 0, 1, 0, "options in demonstration mode"},
        {SCREEN_STARMAP, 0, 0, 1, "during a snapshot"},
    };
    for (const Case& c : cases) {
        TestDisplay::clear(0);
        current_screen = c.screen;
        options_from_menu = c.from_menu;
        demo_mode = c.demo;
        top_bar_snapshot = c.snapshot;
        message_log_open = 1;
        flat_quad_count = 0;
        draw_top_bar(0);
        update_top_bar_buttons_frame(0);
        draw_status_line();
        EXPECT_EQ(drawn_count(0, 0, 640, 80), 0) << c.why;
        if (c.screen != SCREEN_STARMAP && c.screen != SCREEN_OPTIONS) continue;
        EXPECT_EQ(flat_quad_count, 0) << c.why << ": no status line";
    }
}

TEST_F(TopBarDrawing, PartialSnapshotLeavesOutButtonsMoneyAndDate)
{
    top_bar_snapshot_partial = 1;
    message_log_open = 1;
    add_log_message("LOGGED", 3, 0, 0);
    draw_top_bar(0);
    update_top_bar_buttons_frame(0);
    EXPECT_EQ(drawn_count(0, 0, 640, 20), 0);
    EXPECT_GT(lit_count(268, 26, 594, 33), 0) << "the message log still shows";
    flat_quad_count = 0;
    draw_status_line();
    EXPECT_EQ(flat_quad_count, 0);
}

TEST_F(TopBarDrawing, ButtonBoxDrawsTheTwoListButtons)
{
    update_top_bar_buttons_frame(0);
    EXPECT_NE(TestDisplay::px(625, 8), 0u) << "screen list button";
    EXPECT_NE(TestDisplay::px(605, 8), 0u) << "research button";
    EXPECT_EQ(TestDisplay::px(300, 8), 0u);
}

TEST_F(TopBarDrawing, StatusLineBoxes)
{
    flat_quad_count = 0;
    draw_status_line();
    struct Box {
        float x, y, w, h;
    } boxes[] = {{80, 4, 78, 12}, {169, 4, 92, 12}, {272, 4, 323, 12}};
    ASSERT_EQ(flat_quad_count, 3);
    for (int i = 0; i < 3; ++i) {
        const FlatQuad& q = flat_quads[i];
        EXPECT_EQ(q.x, boxes[i].x);
        EXPECT_EQ(q.y, boxes[i].y);
        EXPECT_EQ(q.w, boxes[i].w);
        EXPECT_EQ(q.h, boxes[i].h);
        EXPECT_EQ(q.colour, 100u << 24 | 30u << 8 | 60u);
    }

    // The tooltip box in layer 3, the log frame in layer 2, sized by the log's lines.
    define_top_bar_zones();
    hovered_zone = 2;
    set_mouse_zone_text(2 - 30, "Pause");
    tooltip_x = 100, tooltip_y = 50;
    message_log_open = 1;
    add_log_message("one", 3, 0, 0);
    add_log_message("two", 3, 0, 0);
    flat_quad_count = 0;
    draw_status_line();
    bool tooltip = false, log = false;
    for (int i = 0; i < flat_quad_count; ++i) {
        const FlatQuad& q = flat_quads[i];
        // The body of a rounded box: (x + 1, y + 4, w - 2, h - 8).
        if (q.layer == 3 && q.x == 116 && q.y == 53 && q.w == 6 * 5 + 10 - 2 && q.h == 13 - 8) tooltip = true;
        if (q.layer == 2 && q.x == 269 && q.y == 26 && q.w == 324 && q.h == 10 * 2 + 5 - 8) log = true;
    }
    EXPECT_TRUE(tooltip);
    EXPECT_TRUE(log);
}

TEST_F(TopBarDrawing, ScrollWindowMovesByWholePixels)
{
    std::strcpy(scroll_text, "ABC");
    struct Case {
        float position;
        int x;
        int a_index; // where "A" stands in the window; -1 not in it
        // clang-format off
    } cases[] = {
        {-53.0f, 267, -1}, // just beyond the right edge
        {-52.0f, 267, 53}, // s = 6: the first character enters
        {0.0f, 267, 1},    // s = 318, window from index 52
        {-0.5f, 264, 2},   // s = 315: 3 pixels further right
        {1.0f, 267, 0},
        {2.9f, 262, -1},   // s = 335: "A" has gone, x = 267 - 5
    };
    // clang-format on
    for (const Case& c : cases) {
        scroll_position = c.position;
        ScrollWindow w = scroll_window();
        EXPECT_EQ(w.x, c.x) << c.position;
        EXPECT_EQ(std::strlen(w.text), 54u);
        const char* a = std::strchr(w.text, 'A');
        EXPECT_EQ(a ? int(a - w.text) : -1, c.a_index) << c.position;
    }
}

TEST_F(TopBarDrawing, ScrollLineIsClippedToTheMiddleOfTheStrip)
{
    std::strcpy(scroll_text, "ABCDEFGH");
    scroll_position = 1.0f; // "A" at x 267 to 272, partly left of the clip at 270
    ClipRect before = clip_rect;
    draw_scroll_message();
    EXPECT_FALSE(lit(268, 9));
    EXPECT_FALSE(lit(269, 9));
    EXPECT_TRUE(lit(270, 9));
    EXPECT_TRUE(lit(272, 9));
    EXPECT_EQ(lit_count(0, 0, 270, 480), 0);
    EXPECT_EQ(lit_count(594, 0, 640, 480), 0);
    EXPECT_EQ(lit_count(270, 17, 594, 480), 0);
    EXPECT_EQ(clip_rect.left, before.left);
    EXPECT_EQ(clip_rect.right, before.right);
    EXPECT_EQ(clip_rect.top, before.top);
    EXPECT_EQ(clip_rect.bottom, before.bottom);
}

TEST_F(TopBarDrawing, PriorityLinePulsesAndNoticeBlinks)
{
    std::strcpy(scroll_text, "AB");
    scroll_position = 0;
    scroll_priority = 1;
    pulse_300 = 0; // the pulse at its darkest: nothing to see
    draw_scroll_message();
    EXPECT_EQ(lit_count(270, 5, 594, 17), 0);
    pulse_300 = 100;
    draw_scroll_message();
    EXPECT_EQ(TestDisplay::px(274, 9), 0xFF0000u) << "priority lines are red";
    EXPECT_EQ(intensity_percent, 100);

    // A notice replaces the line: "HI" centred in 54 columns from 268 is at 424.
    struct Case {
        int age;
        bool shown;
    } ages[] = {{0, false}, {1, false}, {20, true}, {39, true}, {40, false}, {60, true}};
    std::strcpy(notice_text, "HI");
    for (const Case& c : ages) {
        TestDisplay::clear(0);
        notice_age = c.age;
        draw_scroll_message();
        EXPECT_EQ(lit(425, 9), c.shown) << c.age;
        if (c.age > 0) {
            EXPECT_FALSE(lit(274, 9)) << c.age << ": the line waits under the notice";
        }
    }
}

TEST_F(TopBarDrawing, ResearchListColours)
{
    available_inventions({2, 3, 4});
    std::strcpy(Talalmanyok[2].name, "X");
    std::strcpy(Talalmanyok[3].name, "Y");
    std::strcpy(Talalmanyok[4].name, "Z");
    Talalmanyok[4].lab_levels[1] = 2; // not met
    research_list_open = 1;
    top_bar_list = TopBarList{320, 20, 3, 3, 16};
    top_bar_highlight = 3;
    draw_top_bar(0);
    // Cells of column 0 at y 20 + 16 k + 17.
    EXPECT_EQ(TestDisplay::px(321, 38), 0xFFFF00u) << "available: colour 3";
    EXPECT_EQ(TestDisplay::px(321, 54), 0xFF0000u) << "highlighted: colour 6";
    EXPECT_EQ(TestDisplay::px(321, 70), 0x7F7F7Fu) << "laboratories too low: colour 1";

    TestDisplay::clear(0);
    Talalmanyok[5].rProjectAllapot[1] = STATE_IN_PROGRESS;
    ResearchAktFejlesztett[1] = 5;
    draw_top_bar(0);
    EXPECT_EQ(TestDisplay::px(321, 38), 0xA0A014u) << "research in progress: colour 33";
    EXPECT_EQ(TestDisplay::px(321, 70), 0x7F7F7Fu);
}

TEST_F(TopBarDrawing, ScreenListColours)
{
    // A screen without handlers is unavailable: the star map row stands for a built screen.
    ScreenHandlers star_map;
    star_map.run = [] {};
    register_screen(SCREEN_STARMAP, star_map);
    screen_list_open = 1;
    top_bar_list = TopBarList{400, 20, 1, 11, 16};
    top_bar_highlight = SCREEN_COLONY;
    top_bar_unavailable[SCREEN_SPY] = 1;
    draw_top_bar(0);
    // Labels at (x, y + 6 + 16 row), size 1: rows 1 (star map), 2 (colony), 6 (spy).
    EXPECT_EQ(TestDisplay::px(401, 20 + 6 + 16 * 1), 0xA0A014u) << "normal: colour 33";
    EXPECT_EQ(TestDisplay::px(401, 20 + 6 + 16 * 2), 0xFF0000u) << "highlighted: colour 6";
    EXPECT_EQ(TestDisplay::px(401, 20 + 6 + 16 * 6), 0x7F7F7Fu) << "unavailable: colour 1";
    EXPECT_NE(TestDisplay::px(401, 20 + 6 + 16 * 10), 0u) << "the options row";
    EXPECT_EQ(drawn_count(400, 20 + 16 * 11, 560, 480), 0) << "eleven rows, no more";
    register_screen(SCREEN_STARMAP, {});
}

TEST_F(TopBarDrawing, EmpireWarningOnlyWithoutPlanets)
{
    TextTable[18][2][3] = "NO PLANET";
    TextTable[18][2][2] = "FALLS IN %d";
    BirodalomEl[1] = 1;
    BirodalomHanyBolygo[1] = 2;
    draw_top_bar(0);
    EXPECT_FALSE(lit(11, 31));
    BirodalomHanyBolygo[1] = 0;
    draw_top_bar(0);
    EXPECT_TRUE(lit(11, 31));
    EXPECT_TRUE(lit(11, 51));
}

} // namespace
