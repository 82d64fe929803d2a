#include "loop_support.h"
#include "info/messages.h"
#include "base/routines.h"
#include "display/grafika.h"
#include "shell/topbar.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using ot2test::CatchFatalErrors;

namespace {

struct InputFixture : ::testing::Test {
    void SetUp() override { reset_shell_state(); }
    void TearDown() override { reset_shell_state(); }
    static void press(int vk)
    {
        window_procedure(platform::Event{platform::EventKind::KeyDown, vk});
        window_procedure(platform::Event{platform::EventKind::KeyUp, vk});
        process_key_events();
    }
    static void type(const std::string& s)
    {
        for (unsigned char c : s) window_procedure(platform::Event{platform::EventKind::Char, c});
        process_key_events();
    }
};

} // namespace

TEST_F(InputFixture, KeyRingHoldsNineteenEvents)
{
    for (int i = 0; i < 25; ++i) put_key_event('a' + i, KEY_CHAR);
    int n = 0;
    std::string got;
    while (read_key_event()) {
        ++n;
        got.push_back(static_cast<char>(current_key_code));
    }
    EXPECT_EQ(n, 19);
    EXPECT_EQ(got, "abcdefghijklmnopqrs");
}

TEST_F(InputFixture, EditorInsertsIntoAFullFieldAndDropsTheLastCharacter)
{
    char field[11] = "0123456789";
    text_input_active = 1;
    text_input_purpose = 999;
    text_input_buffer = field;
    text_input_max = 10;
    text_input_cursor = 3;
    type("X");
    EXPECT_STREQ(field, "012X345678");
    EXPECT_EQ(text_input_cursor, 4);
    press(platform::VK_BACK);
    EXPECT_STREQ(field, "012345678");
    press(platform::VK_HOME);
    press(platform::VK_DELETE);
    EXPECT_STREQ(field, "12345678");
    type(std::string("\x07\x81", 2)); // control character and 129 are dropped
    EXPECT_STREQ(field, "12345678");
    text_input_replace = 1;
    type("z");
    EXPECT_STREQ(field, "z");
}

TEST_F(InputFixture, NameFieldTakesLettersDigitsAndUnderscoreOnly)
{
    char field[20] = "";
    text_input_active = 1;
    text_input_purpose = 152;
    text_input_buffer = field;
    text_input_max = 19;
    type("Ab 1-\xe9_");
    EXPECT_STREQ(field, "Ab_1_");
}

TEST_F(InputFixture, EscapeTogglesTheOptionsScreenAndBack)
{
    current_screen = SCREEN_COLONY;
    options_return_screen = SCREEN_COLONY;
    window_procedure(platform::Event{platform::EventKind::KeyDown, platform::VK_ESCAPE});
    EXPECT_EQ(requested_screen, SCREEN_OPTIONS);
    requested_screen = 0;
    current_screen = SCREEN_OPTIONS;
    window_procedure(platform::Event{platform::EventKind::KeyDown, platform::VK_ESCAPE});
    EXPECT_EQ(requested_screen, SCREEN_COLONY);
}

TEST_F(InputFixture, FunctionKeysSwitchScreensOnlyWhereAllowed)
{
    struct Case {
        int from;
        int key;
        uint8_t cheat;
        int requested;
        const char* why;
    } cases[] = {
        {SCREEN_STARMAP, 2, 0, 0, "F2 on the star map itself"},
        {SCREEN_RESEARCH, 5, 0, SCREEN_DESIGN, "F5 on research requests the designer"},
        {SCREEN_STARMAP, 11, 0, 0, "F11 without an active battle"},
        {SCREEN_MAINMENU, 2, 0, 0, "not from the main menu"},
        {SCREEN_BATTLE, 2, 0, 0, "not from a single-player battle"},
        {SCREEN_BATTLE, 2, 1, SCREEN_STARMAP, "from a battle in cheat mode"},
        {SCREEN_STARMAP, 10, 0, 0, "the messages byte is marked every frame"},
    };
    for (const auto& c : cases) {
        reset_shell_state();
        current_screen = c.from;
        cheat_mode = c.cheat;
        top_bar_unavailable[SCREEN_MESSAGES] = 1;
        press(platform::VK_F1 + c.key - 1);
        EXPECT_EQ(requested_screen, c.requested) << c.why;
    }
    // The top bar announces an unread message with F10: then F10 opens the messages screen.
    message_count = 1;
    message_queue_records[0] = {};
    message_queue_records[0].id = 1001;
    for (uint8_t read : {0, 1}) {
        reset_shell_state();
        current_screen = SCREEN_STARMAP;
        cheat_mode = 0;
        top_bar_unavailable[SCREEN_MESSAGES] = 1;
        message_queue_records[0].read = read;
        press(platform::VK_F1 + int(SCREEN_MESSAGES) - 1);
        EXPECT_EQ(requested_screen, read ? 0 : SCREEN_MESSAGES) << "read " << int(read);
    }
    message_count = 0;
    reset_shell_state();
}

TEST_F(InputFixture, FunctionKeysLeaveScreensThatCannotOpenAlone)
{
    ScreenHandlers built;
    built.run = [] {};
    for (bool colony_built : {false, true}) {
        reset_shell_state();
        register_screen(SCREEN_STARMAP, built);
        if (colony_built) register_screen(SCREEN_COLONY, built);
        mark_unbuilt_screens_unavailable();
        current_screen = SCREEN_STARMAP;
        press(platform::VK_F1 + int(SCREEN_COLONY) - 1);
        EXPECT_EQ(requested_screen, colony_built ? SCREEN_COLONY : 0) << colony_built;
        EXPECT_EQ(top_bar_unavailable[SCREEN_STARMAP], 0);
    }
    reset_shell_state();
}

TEST_F(InputFixture, PauseAndSpeedKeys)
{
    current_screen = SCREEN_STARMAP;
    press(platform::VK_SPACE);
    EXPECT_EQ(game_paused, 1);
    type("p");
    EXPECT_EQ(game_paused, 0);
    game_speed_locked = 1;
    press(platform::VK_SPACE);
    EXPECT_EQ(game_paused, 0); // the speed lock holds Space
    type("P");
    EXPECT_EQ(game_paused, 1); // but not "p"
    multiplayer_game = 1;
    type("p");
    EXPECT_EQ(game_paused, 1);
}

TEST_F(InputFixture, KeysReachTheScreenAsCodesAndCharacters)
{
    static std::string seen;
    seen.clear();
    ScreenHandlers h;
    h.key = [](int code, int ch, bool down) {
        seen += std::to_string(code) + "/" + std::to_string(ch) + (down ? "d " : "u ");
    };
    register_screen(SCREEN_STARMAP, h);
    current_screen = SCREEN_STARMAP;
    press('Q');
    type("q");
    type("v"); // consumed
    EXPECT_EQ(seen, "81/0d 81/0u 0/113d ");
}

TEST_F(InputFixture, ScreenshotHeaderAndBottomUpRows)
{
    std::string bmp = encode_screenshot_bmp(
        [](int x, int y) -> uint32_t { return static_cast<uint32_t>((x & 0xff) | ((y & 0xff) << 8) | (0x33 << 16)); });
    ASSERT_EQ(bmp.size(), 921656u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bmp[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
    };
    EXPECT_EQ(u32(2), 921656u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(18), 640u);
    EXPECT_EQ(u32(22), 480u);
    EXPECT_EQ(u32(38), 2834u);
    // First stored row is y = 479: blue 0x33, green 479 & 0xff, red x.
    EXPECT_EQ(static_cast<unsigned char>(bmp[54]), 0x33);
    EXPECT_EQ(static_cast<unsigned char>(bmp[55]), 479 & 0xff);
    EXPECT_EQ(static_cast<unsigned char>(bmp[56 + 3]), 1);
}

TEST_F(InputFixture, ScreenshotWithoutABackBufferWritesNothing)
{
    ot2test::TempDir dir;
    EXPECT_FALSE(take_screenshot());
    EXPECT_FALSE(std::filesystem::exists("grab000.bmp"));
}

TEST_F(InputFixture, ZoneHitTesting)
{
    mouse_zone_count = 10;
    define_mouse_zone(1, 0, 100, 100, 10, 10, "a", 0, 0);
    define_mouse_zone(10, 0, 90, 90, 40, 40, "b", 0, 0);
    struct Case {
        int x, y, zone;
    } cases[] = {{100, 100, 31}, {109, 109, 31}, {110, 105, 40}, {95, 95, 40}, {200, 200, 0}};
    for (const auto& c : cases) {
        mouse_x = c.x;
        mouse_y = c.y;
        EXPECT_EQ(hit_test_mouse_zones(), c.zone) << c.x << "," << c.y;
    }
    disable_mouse_zone(1);
    mouse_x = mouse_y = 105;
    EXPECT_EQ(hit_test_mouse_zones(), 40);
    define_mouse_zone(2, 0, 0, 0, 1, 1, "", 0, 0x47);
    enable_mouse_zone(2);
    EXPECT_EQ(mouse_zones[32].flags, 0x07);
    EXPECT_TRUE(is_mouse_zone_enabled(2));
}

TEST_F(InputFixture, MaskMapZonesMatchTheirColourKey)
{
    static uint8_t mask[480][640];
    mask[200][300] = 7;
    mouse_mask_map = MouseMaskMap{&mask[0][0], 640, 1};
    mouse_mask_enabled = 1;
    mouse_zone_count = 2;
    define_mouse_zone(1, 7, 0, 0, 0, 0, "masked", 0, 0);
    mouse_x = 300;
    mouse_y = 200;
    EXPECT_EQ(hit_test_mouse_zones(), 31);
    mouse_x = 301;
    EXPECT_EQ(hit_test_mouse_zones(), 0);
    mouse_mask_enabled = 0;
    mouse_x = 300;
    EXPECT_EQ(hit_test_mouse_zones(), 0); // no mask value: keyed zones never match
}

TEST_F(InputFixture, TooLongTooltipIsAnAssertion)
{
    CatchFatalErrors catcher;
    std::string text(100, 't');
    EXPECT_THROW(define_mouse_zone(1, 0, 0, 0, 1, 1, text.c_str(), 0, 0), FatalErrorException);
    EXPECT_NO_THROW(define_mouse_zone(1, 0, 0, 0, 1, 1, text.substr(1).c_str(), 0, 0));
}

TEST_F(InputFixture, PressAndReleaseBetweenTwoPassesAreSeenOnTwoPasses)
{
    mouse_button(true, true);
    mouse_button(true, false);
    latch_mouse_state();
    EXPECT_EQ(mouse_button_down, 1);
    EXPECT_EQ(mouse_pressed, 1);
    latch_mouse_state();
    EXPECT_EQ(mouse_button_down, 0);
    EXPECT_EQ(mouse_released, 1);
}

TEST_F(InputFixture, RecordingThenPlaybackReplaysMouseAndKeys)
{
    std::vector<InputRecord> buffer(INPUT_RECORDING_CAPACITY);
    input_recording = buffer.data();
    mouse_recording_active = 1;
    recording_index = -1;
    for (int step = 0; step < 3; ++step) {
        input_step_counter = step;
        cursor_x = 10 * step;
        raw_left_down = raw_button_down = step == 1;
        step_input_recording();
        if (step == 2) {
            put_key_event('K', KEY_DOWN);
            ASSERT_TRUE(read_key_event());
        }
    }
    mouse_recording_active = 0;
    input_recording_length = recording_index + 1;
    EXPECT_EQ(input_recording_length, 3);

    mouse_playback_active = 1;
    recording_index = -1;
    input_step_counter = 100;
    // A playback starts at record 0 (the tutorial sets the index) and stops at the length.
    recording_index = 0;
    recording_last_step = 100;
    std::vector<int> xs;
    std::vector<int> keys;
    for (int step = 0; step < 4; ++step) {
        step_input_recording();
        xs.push_back(cursor_x);
        if (read_key_event()) keys.push_back(current_key_code);
        input_step_counter++;
    }
    EXPECT_EQ(xs[0], 0);
    EXPECT_EQ(xs[1], 10);
    EXPECT_EQ(xs[2], 20);
    EXPECT_EQ(keys, std::vector<int>{'K'});
    EXPECT_EQ(mouse_x, 320); // the end parks the mouse without a cursor
    EXPECT_EQ(cursor_frame, -2);
    input_recording = nullptr;
    cursor_frame = -1;
}

TEST_F(InputFixture, TooltipShowsAfterTheMouseRestsAndStaysOnScreen)
{
    mouse_zone_count = 1;
    define_mouse_zone(1, 0, 590, 10, 40, 40, "ten chars!", 0, 0);
    hovered_zone = 31;
    mouse_x = 600;
    mouse_y = 20;
    clock_now = 10000;
    last_mouse_move_time = 9700; // 300 ms: not yet
    draw_frame();
    EXPECT_EQ(tooltip_zone, 0);
    hovered_zone = 31;
    last_mouse_move_time = 9500; // 500 ms
    draw_frame();
    EXPECT_EQ(tooltip_zone, 31);
    EXPECT_EQ(tooltip_x, 640 - 85); // its box, 6 x 10 + 10 wide from tooltip_x + 15, ends at 640
    raw_button_down = 1;            // a press hides it and restarts the wait
    draw_frame();
    EXPECT_EQ(tooltip_zone, 0);
    EXPECT_EQ(last_mouse_move_time, clock_now);
}

// A tooltip stays whole inside the window wherever the mouse rests: every piece of its box (as
// the status line queues it) and its text lie within 640 x 480.
TEST_F(InputFixture, TooltipStaysWholeInsideTheWindow)
{
    struct Case {
        const char* why;
        int x, y;
        const char* tip;
        int tooltip_x, tooltip_y;
    } cases[] = {
        {"away from the edges", 300, 200, "ten chars!", 300, 200},
        {"at the right edge", 600, 20, "ten chars!", 555, 20},
        {"a long one at the right edge", 620, 340, "Reject the applicant", 495, 340},
        {"at the bottom edge", 100, 475, "ten chars!", 100, 468},
        {"in the bottom right corner", 637, 475, "Leave the game", 531, 468},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        mouse_zone_count = 1;
        define_mouse_zone(1, 0, 0, 0, 640, 480, c.tip, 0, 0);
        hovered_zone = 31;
        mouse_x = c.x;
        mouse_y = c.y;
        clock_now = 10000;
        last_mouse_move_time = 9000;
        draw_frame();
        ASSERT_EQ(tooltip_zone, 31);
        EXPECT_EQ(tooltip_x, c.tooltip_x);
        EXPECT_EQ(tooltip_y, c.tooltip_y);
        flat_quad_count = 0;
        draw_status_line();
        int pieces = 0;
        for (int i = 0; i < flat_quad_count; ++i) {
            const FlatQuad& q = flat_quads[i];
            if (q.layer != 3) continue;
            ++pieces;
            EXPECT_TRUE(q.x >= 0 && q.y >= 0 && q.x + q.w <= 640 && q.y + q.h <= 480)
                << "a piece of the box at " << q.x << ", " << q.y << " size " << q.w << " x " << q.h;
        }
        EXPECT_GT(pieces, 0) << "no box";
        // The text: size 2, 6 units a character and 7 high, from (tooltip_x + 21, tooltip_y + 2).
        EXPECT_LE(tooltip_x + 21 + 6 * static_cast<int>(std::strlen(c.tip)), 640);
        EXPECT_LE(tooltip_y + 2 + 7, 480);
    }
}
