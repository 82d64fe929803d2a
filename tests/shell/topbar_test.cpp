#include "gamestate/lockstep.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "shell/topbar.h"

#include <gtest/gtest.h>

namespace {

bool zone_enabled(int zone) { return is_mouse_zone_enabled(zone - 30); }

class TopBar : public ::testing::Test {
protected:
    TopBar()
    {
        define_top_bar_zones();
        current_screen = SCREEN_STARMAP;
        multiplayer_game = 0;
        cheat_mode = 0;
        options_from_menu = options_from_battle = 0;
        requested_screen = 0;
        for (auto& u : top_bar_unavailable) u = 0;
        release();
    }
    ~TopBar() override
    {
        multiplayer_game = 0;
        cheat_mode = 0;
        current_screen = 0;
        requested_screen = 0;
        release();
        screen_list_open = message_log_open = 0;
        keep_zone = 0;
    }
    static void release()
    {
        mouse_button_down = mouse_left_down = mouse_right_down = 0;
        mouse_pressed = mouse_released = 0;
    }
    // One pass of the loop over `zone` with the latched mouse as given.
    static void pass(int zone, int x, int y, bool left, bool right, bool pressed, bool released)
    {
        clicked_zone = zone;
        mouse_x = x;
        mouse_y = y;
        mouse_left_down = left;
        mouse_right_down = right;
        mouse_button_down = left || right;
        mouse_pressed = pressed;
        mouse_released = released;
        track_top_bar_list();
    }
};

TEST_F(TopBar, ZoneStatesByGameKind)
{
    struct Case {
        int screen;
        uint8_t multiplayer, cheat, from_menu;
        bool speed_buttons, screen_list;
        const char* why;
    } cases[] = {
        {SCREEN_STARMAP, 0, 0, 0, true, true, "star map"},
        {SCREEN_BATTLE, 0, 0, 0, true, false, "single-player battle: no leaving"},
        {SCREEN_BATTLE, 0, 1, 0, true, true, "single-player battle in cheat mode"},
        {SCREEN_BATTLE, 1, 0, 0, true, true, "network battle"},
        {SCREEN_OPTIONS, 0, 0, 1, false, false, "options from the main menu: no top bar"},
        {SCREEN_MAINMENU, 0, 0, 0, false, false, "main menu: no top bar"},
    };
    for (const Case& c : cases) {
        current_screen = c.screen;
        multiplayer_game = c.multiplayer;
        cheat_mode = c.cheat;
        options_from_menu = c.from_menu;
        update_top_bar_buttons();
        for (int z = 2; z <= 5; ++z) EXPECT_EQ(zone_enabled(z), c.speed_buttons) << c.why << " zone " << z;
        EXPECT_EQ(zone_enabled(6), c.screen_list) << c.why;
        EXPECT_EQ(zone_enabled(7), c.speed_buttons) << c.why;
        EXPECT_FALSE(zone_enabled(1));
        EXPECT_FALSE(zone_enabled(9));
        EXPECT_FALSE(zone_enabled(8)) << "no invention can be chosen";
    }
}

TEST_F(TopBar, RightClickOnTheScreenListJumpsToTheStarMap)
{
    current_screen = SCREEN_COLONY;
    pass(6, 625, 5, false, true, true, false);
    EXPECT_EQ(requested_screen, SCREEN_STARMAP);
    EXPECT_EQ(screen_list_open, 0);

    requested_screen = 0;
    top_bar_unavailable[SCREEN_STARMAP] = 1;
    pass(6, 625, 5, false, true, true, false);
    EXPECT_EQ(requested_screen, 0) << "not while the star map is unavailable";
}

TEST_F(TopBar, HoldingTheLeftButtonOpensTheListAndTheReleaseChooses)
{
    pass(6, 630, 5, true, false, true, false);
    ASSERT_EQ(screen_list_open, 1);
    EXPECT_EQ(top_bar_list.x, 630 - 129);
    EXPECT_EQ(top_bar_list.y, 20);
    // Rows of 16 from y 20: the third row is the colony screen, the last one options (13).
    struct Case {
        int y;
        int highlight;
    } rows[] = {{20 + 2 * 16 + 3, SCREEN_COLONY}, {20 + 10 * 16 + 1, SCREEN_OPTIONS}, {20 + 11 * 16 + 1, -1}};
    for (const Case& r : rows) {
        pass(6, top_bar_list.x + 10, r.y, true, false, false, false);
        EXPECT_EQ(top_bar_highlight, r.highlight) << r.y;
    }
    pass(6, top_bar_list.x + 10, 20 + 2 * 16 + 3, true, false, false, false);
    pass(6, top_bar_list.x + 10, 20 + 2 * 16 + 3, false, false, false, true);
    EXPECT_EQ(requested_screen, SCREEN_COLONY);
    EXPECT_EQ(screen_list_open, 0);

    // An unavailable screen only closes the list.
    requested_screen = 0;
    top_bar_unavailable[SCREEN_COLONY] = 1;
    pass(6, 630, 5, true, false, true, false);
    pass(6, top_bar_list.x + 10, 20 + 2 * 16 + 3, true, false, false, false);
    pass(6, top_bar_list.x + 10, 20 + 2 * 16 + 3, false, false, false, true);
    EXPECT_EQ(requested_screen, 0);
    EXPECT_EQ(screen_list_open, 0);
}

TEST_F(TopBar, MessageLogShowsWhileTheRightButtonIsHeld)
{
    pass(7, 300, 5, true, false, true, false);
    EXPECT_EQ(message_log_open, 0) << "the left button does not open it";
    pass(7, 300, 5, false, true, true, false);
    EXPECT_EQ(message_log_open, 1);
    pass(7, 300, 5, false, true, false, false);
    EXPECT_EQ(message_log_open, 1);
    pass(7, 300, 5, false, false, false, true);
    EXPECT_EQ(message_log_open, 0);
}

} // namespace
