/*
 * Drives the input layer of the shell with made-up keys, characters and mouse states and checks
 * the global variables it leaves behind. Key events enter through window_procedure or straight
 * through put_key_event, process_key_events or read_key_event takes them out again, and the tests
 * then look at results such as requested_screen, injected_zone or the edited text. Mouse tests set
 * the position and the clock by hand and call the hit test, the latch or draw_frame. As this state
 * is global, the fixture resets the shell around each test, and several tests also put back
 * tutorial, planet or star map data themselves. Within a test the reset comes first, then the
 * screen and its state, then the input.
 */
#include "loop_support.h"
#include "colonyscreen/colony_screen.h"
#include "gamestate/planets.h"
#include "gamestate/selection.h"
#include "helpscreen/help_screen.h"
#include "info/messages.h"
#include "base/routines.h"
#include "display/grafika.h"
#include "shell/topbar.h"
#include "net/session.h"
#include "net/waitscreen.h"
#include "starmap/scene.h"
#include "starmap/screen.h"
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
    // Both events go in before the queue is processed, so a screen sees the down and the up in one
    // pass. No Char event is sent, which keeps key codes apart from typed characters.
    static void press(int vk)
    {
        window_procedure(platform::Event{platform::EventKind::KeyDown, vk});
        window_procedure(platform::Event{platform::EventKind::KeyUp, vk});
        process_key_events();
    }
    // Sends Char events alone, without key down or up. The loop variable is unsigned so that a
    // byte such as 0xe9 arrives as 233 and not as a negative number where char is signed.
    static void type(const std::string& s)
    {
        for (unsigned char c : s) window_procedure(platform::Event{platform::EventKind::Char, c});
        process_key_events();
    }
};

} // namespace

TEST_F(InputFixture, KeyRingHoldsNineteenEvents)
{
    // Nothing is read while the 25 events go in, so the ring fills up. The first nineteen, a to s,
    // stay and the last six, t to y, are lost: a full ring refuses new events instead of
    // overwriting old ones.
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
    // Ten characters and the terminator fill the array; text_input_max below counts the characters
    // without the terminator.
    char field[11] = "0123456789";
    text_input_active = 1;
    text_input_purpose = 999;
    text_input_buffer = field;
    text_input_max = 10;
    text_input_cursor = 3;
    type("X");
    // The X goes in at position 3 and shifts 3456789 to the right. That would make eleven
    // characters, so the 9 falls off the end, and the cursor moves to 4, just behind the X.
    EXPECT_STREQ(field, "012X345678");
    EXPECT_EQ(text_input_cursor, 4);
    // Backspace takes the X in front of the cursor. Nine characters remain, as the 9 pushed out
    // before does not come back.
    press(platform::VK_BACK);
    EXPECT_STREQ(field, "012345678");
    // Home puts the cursor on the first character, so Delete, which removes the character at the
    // cursor, takes the 0.
    press(platform::VK_HOME);
    press(platform::VK_DELETE);
    EXPECT_STREQ(field, "12345678");
    type(std::string("\x07\x81", 2)); // control character and 129 are dropped
    EXPECT_STREQ(field, "12345678");
    // With this flag set the next character replaces the whole text instead of being inserted into
    // it.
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
    // The space turns into an underscore, while the hyphen and byte 0xe9 are dropped, which leaves
    // A, b, _, 1, _. The underscore also ends the hex escape; a hex digit in its place would be
    // read as part of it.
    type("Ab 1-\xe9_");
    EXPECT_STREQ(field, "Ab_1_");
}

TEST_F(InputFixture, EscapeTogglesTheOptionsScreenAndBack)
{
    current_screen = SCREEN_COLONY;
    options_return_screen = SCREEN_COLONY;
    // No process_key_events follows: Escape has to act while the key-down itself is handled, not
    // when the queue is read.
    window_procedure(platform::Event{platform::EventKind::KeyDown, platform::VK_ESCAPE});
    EXPECT_EQ(requested_screen, SCREEN_OPTIONS);
    // No main loop runs here to carry out the request, so the test makes the switch to the options
    // by hand before the second Escape.
    requested_screen = 0;
    current_screen = SCREEN_OPTIONS;
    window_procedure(platform::Event{platform::EventKind::KeyDown, platform::VK_ESCAPE});
    EXPECT_EQ(requested_screen, SCREEN_COLONY);
}

// Escape clicks a screen's own back zone where it has one open, and otherwise opens the options
// screen: help always leaves by its zone 6; the star map leaves a close-up, the production
// panel or a fleet view by its zone 9; the colony screen closes its settings panel by zone 31.
TEST_F(InputFixture, EscapeClicksTheScreensBackZoneOrOpensTheOptions)
{
    // The injected value is the zone's own number plus 30: zone 6 gives 36, zone 9 gives 39 and
    // zone 31 gives 61. Each row expects either a zone or a requested screen, with 0 for the
    // other.
    struct Case {
        int screen;
        void (*open)();
        int injected;
        int requested;
        const char* why;
    } cases[] = {
        {SCREEN_HELP, [] {}, 36, 0, "help leaves by its back zone"},
        {SCREEN_STARMAP, [] {}, 0, SCREEN_OPTIONS, "the bare star map opens the options"},
        {SCREEN_STARMAP, [] { star_map_ui.planet_close_up = true; }, 39, 0, "a close-up"},
        {SCREEN_STARMAP, [] { production_panel_open = 1; }, 39, 0, "the production panel"},
        {SCREEN_STARMAP, [] { star_map_ui.fleet_transfer_open = true; }, 39, 0, "the transfer view"},
        {SCREEN_STARMAP, [] { star_map_ui.fleet_designs_open = true; }, 39, 0, "the designs view"},
        {SCREEN_STARMAP, [] { star_map_ui.planet_units_open = true; }, 39, 0, "the units view"},
        {SCREEN_COLONY, [] {}, 0, SCREEN_OPTIONS, "the colony without its panel opens the options"},
        {SCREEN_COLONY, [] { colony_screen.SettingsPanelOpen = true; }, 61, 0, "the settings panel closes"},
    };
    // Copies of the interface state that the cases change, put back after the loop so that later
    // tests do not find a panel open.
    const StarMapUiState ui = star_map_ui;
    const uint8_t production = production_panel_open;
    const bool panel = colony_screen.SettingsPanelOpen;
    for (const auto& c : cases) {
        reset_shell_state();
        register_help_screen();
        register_star_map_screen();
        register_colony_screen();
        star_map_ui = initial_star_map_ui_state();
        production_panel_open = 0;
        colony_screen.SettingsPanelOpen = false;
        // Has to come after the views and panels are set to closed, or that would undo what the
        // case opens.
        c.open();
        current_screen = c.screen;
        options_return_screen = c.screen;
        window_procedure(platform::Event{platform::EventKind::KeyDown, platform::VK_ESCAPE});
        EXPECT_EQ(injected_zone, c.injected) << c.why;
        EXPECT_EQ(requested_screen, c.requested) << c.why;
    }
    star_map_ui = ui;
    production_panel_open = production;
    colony_screen.SettingsPanelOpen = panel;
    reset_shell_state();
}

// A key that clicks a zone takes the release away from the zone whose button is held: the star
// map's camera controls held by the mouse stop with it instead of turning the map for ever.
TEST_F(InputFixture, AnInjectedZoneEndsTheStarMapsHeldControls)
{
    // Each row sets one held control. The lambdas capture nothing, so they convert to plain
    // function pointers and work on the global state at the time of the call, after the reset.
    struct Case {
        void (*hold)();
        const char* why;
    } cases[] = {
        {[] { star_map_ui.zoom_in_held = true; }, "zoom in"},
        {[] { star_map_ui.zoom_out_held = true; }, "zoom out"},
        {[] { star_map_ui.rotate_plus_held = true; }, "turn right"},
        {[] { star_map_ui.rotate_minus_held = true; }, "turn left"},
        {[] { star_map_ui.pitch_minus_held = 1; }, "tilt down"},
        {[] { star_map_ui.pitch_plus_held = true; }, "tilt up"},
    };
    const StarMapUiState ui = star_map_ui;
    for (const auto& c : cases) {
        reset_shell_state();
        register_star_map_screen();
        star_map_ui = initial_star_map_ui_state();
        // The open close-up gives Escape a back zone to click. On the bare star map it would
        // request the options and inject no zone.
        star_map_ui.planet_close_up = true;
        c.hold();
        current_screen = SCREEN_STARMAP;
        window_procedure(platform::Event{platform::EventKind::KeyDown, platform::VK_ESCAPE});
        // Checked first because the released controls below mean something only if the zone was
        // really clicked.
        ASSERT_EQ(injected_zone, 39) << c.why;
        const StarMapUiState& now = star_map_ui;
        EXPECT_FALSE(now.zoom_in_held || now.zoom_out_held || now.rotate_plus_held || now.rotate_minus_held ||
                     now.pitch_minus_held != 0 || now.pitch_plus_held)
            << c.why << " is still held";
    }
    star_map_ui = ui;
    reset_shell_state();
}

TEST_F(InputFixture, FunctionKeysSwitchScreensOnlyWhereAllowed)
{
    // The key is the number printed on it, so 5 becomes VK_F1 + 4, which is F5. A requested value
    // of 0 means that the key must do nothing.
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
        // Set before the key press because the availability mark is what keeps F10 from opening
        // the messages in the last row.
        top_bar_unavailable[SCREEN_MESSAGES] = 1;
        press(platform::VK_F1 + c.key - 1);
        EXPECT_EQ(requested_screen, c.requested) << c.why;
    }
    // The top bar announces an unread message with F10: then F10 opens the messages screen.
    message_count = 1;
    message_queue_records[0] = {};
    message_queue_records[0].id = 1001;
    // The messages screen is marked unavailable in both rounds, so the read flag alone decides:
    // unread (0) opens the screen in spite of the mark, read (1) leaves requested_screen at 0.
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

// While the lesson waits for a colony other than its main planet's (event 28), F3 on the main
// planet opens nothing and the lesson goes on waiting; on any other planet F3 reports the event
// and opens the colony screen.
TEST_F(InputFixture, ThirdFunctionKeyKeepsTheLessonsMainPlanetClosed)
{
    // awaited is the event set before the key press and still_awaited what must remain after it: 0
    // when F3 has reported the event, the same number when the wait goes on.
    struct Case {
        const char* planet;
        int awaited;
        int requested;
        int still_awaited;
        const char* why;
    } cases[] = {
        {"Tessa Prime", 28, 0, 28, "the main planet stays closed"},
        {"Narrows", 28, SCREEN_COLONY, 0, "another colony reports the event and opens"},
        {"Tessa Prime", 7, SCREEN_COLONY, 7, "another wait lets F3 open the main planet"},
    };
    const TutorialState saved = tutorial;
    // The planet's name is saved and restored as raw bytes over the whole field, so it comes back
    // exactly as it was, whatever stands behind the terminator.
    char name[sizeof Bolygok[3].pNev];
    std::memcpy(name, Bolygok[3].pNev, sizeof name);
    for (const auto& c : cases) {
        reset_shell_state();
        current_screen = SCREEN_STARMAP;
        current_planet = 3;
        // The planet stays number 3 in all the cases and only its name changes, so the first two
        // rows show that the lesson knows its main planet by name.
        std::snprintf(Bolygok[3].pNev, sizeof Bolygok[3].pNev, "%s", c.planet);
        std::snprintf(tutorial.main_planet, sizeof tutorial.main_planet, "%s", "Tessa Prime");
        tutorial_waited_event = c.awaited;
        press(platform::VK_F1 + int(SCREEN_COLONY) - 1);
        EXPECT_EQ(requested_screen, c.requested) << c.why;
        EXPECT_EQ(tutorial_waited_event, c.still_awaited) << c.why;
    }
    // The awaited event is a variable of its own, outside the saved TutorialState, and has to be
    // cleared separately.
    tutorial_waited_event = 0;
    tutorial = saved;
    std::memcpy(Bolygok[3].pNev, name, sizeof name);
    reset_shell_state();
}

// A lesson whose game ends for the main menu while it waits (its game lost, the options'
// exit) leaves no wait behind: in the next game F3 opens the colony of the planet that had
// been the lesson's main one.
TEST_F(InputFixture, ALessonLeftForTheMenuKeepsNoColonyClosedInTheNextGame)
{
    const TutorialState saved = tutorial;
    char name[sizeof Bolygok[3].pNev];
    std::memcpy(name, Bolygok[3].pNev, sizeof name);
    std::snprintf(tutorial.main_planet, sizeof tutorial.main_planet, "%s", "Tessa Prime");
    // Sets up a lesson in the middle of its wait for event 28, the state in which F3 on the main
    // planet opens nothing.
    tutorial_guided_running = 1;
    tutorial_waited_event = 28;
    ExitToMainScreen();
    EXPECT_EQ(tutorial_guided_running, 0);

    reset_shell_state();
    current_screen = SCREEN_STARMAP;
    current_planet = 3;
    // Gives planet 3 the name that the lesson held as its main planet. If the wait had outlived
    // the exit, F3 would find the same conditions as in the closed case of the test above.
    std::snprintf(Bolygok[3].pNev, sizeof Bolygok[3].pNev, "%s", "Tessa Prime");
    press(platform::VK_F1 + int(SCREEN_COLONY) - 1);
    EXPECT_EQ(requested_screen, SCREEN_COLONY);

    tutorial_waited_event = 0;
    tutorial = saved;
    std::memcpy(Bolygok[3].pNev, name, sizeof name);
    reset_shell_state();
}

TEST_F(InputFixture, FunctionKeysLeaveScreensThatCannotOpenAlone)
{
    // An empty run function is enough for a screen to count as built.
    ScreenHandlers built;
    built.run = [] {};
    for (bool colony_built : {false, true}) {
        reset_shell_state();
        register_screen(SCREEN_STARMAP, built);
        if (colony_built) register_screen(SCREEN_COLONY, built);
        // Must follow the registrations, since it marks the screens that have no handlers at that
        // moment. In the first round the colony screen is among them and F3 does nothing; in the
        // second it is registered and F3 requests it.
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
    // The steps build on one another: the pause goes 0, 1, 0, stays 0 under the speed lock, goes
    // to 1 with P and stays there once the game is multiplayer.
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
    // In a multiplayer game the character no longer toggles the pause, so it keeps the 1 from the
    // step before.
    multiplayer_game = 1;
    type("p");
    EXPECT_EQ(game_paused, 1);
}

TEST_F(InputFixture, KeysReachTheScreenAsCodesAndCharacters)
{
    // Static so that the handler below can reach it without a capture. It is cleared first because
    // a static keeps its content if the test runs again in the same process.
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
    // Each entry is code/character with d for down or u for up. Q gives code 81 without a
    // character, down and up; the typed q gives code 0 with character 113 and no release; v leaves
    // no entry.
    EXPECT_EQ(seen, "81/0d 81/0u 0/113d ");
}

TEST_F(InputFixture, ScreenshotHeaderAndBottomUpRows)
{
    // The made-up picture holds x in its red byte, y in its green byte and 0x33 in blue, so a
    // stored byte shows which pixel and which channel it came from.
    std::string bmp = encode_screenshot_bmp(
        [](int x, int y) -> uint32_t { return static_cast<uint32_t>((x & 0xff) | ((y & 0xff) << 8) | (0x33 << 16)); });
    // The header has 54 bytes and the pixels 640 x 480 x 3 = 921600, which makes 921654; two more
    // bytes follow the pixels. A row of 1920 bytes divides by four and needs no padding. This is
    // an ASSERT because the checks below index into the string.
    ASSERT_EQ(bmp.size(), 921656u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // Reads four bytes with the lowest first, as BMP stores its numbers. The cast to unsigned char
    // keeps bytes above 127 from being sign-extended into the upper bits.
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bmp[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
    };
    // The BMP header fields by offset: 2 is the file size, 10 the start of the pixels, 18 the
    // width, 22 the height and 38 the horizontal pixels per metre. A positive height means that
    // the rows are stored from the bottom up.
    EXPECT_EQ(u32(2), 921656u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(18), 640u);
    EXPECT_EQ(u32(22), 480u);
    EXPECT_EQ(u32(38), 2834u);
    // First stored row is y = 479: blue 0x33, green 479 & 0xff, red x.
    EXPECT_EQ(static_cast<unsigned char>(bmp[54]), 0x33);
    EXPECT_EQ(static_cast<unsigned char>(bmp[55]), 479 & 0xff);
    // Byte 59 is the red byte of the second pixel, which takes up bytes 57 to 59, so it holds x =
    // 1. This shows that rows run from left to right.
    EXPECT_EQ(static_cast<unsigned char>(bmp[56 + 3]), 1);
}

TEST_F(InputFixture, ScreenshotWithoutABackBufferWritesNothing)
{
    ot2test::TempDir dir;
    EXPECT_FALSE(take_screenshot());
    // The failure has to show in the result and also leave no file behind.
    EXPECT_FALSE(std::filesystem::exists("grab000.bmp"));
}

TEST_F(InputFixture, ZoneHitTesting)
{
    // The small zone 1 lies inside the large zone 10, and a hit returns the zone's number plus 30.
    // Where they overlap zone 1 wins. The far edge is outside: with x = 100 and width 10, 109
    // still hits zone 1 while 110 falls through to zone 10.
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
    // A disabled zone lets the point through to the zone beneath it.
    disable_mouse_zone(1);
    mouse_x = mouse_y = 105;
    EXPECT_EQ(hit_test_mouse_zones(), 40);
    // Enabling clears bit 0x40 and keeps the others, so 0x47 becomes 0x07. The zone is stored at
    // index 32, its number plus 30.
    define_mouse_zone(2, 0, 0, 0, 1, 1, "", 0, 0x47);
    enable_mouse_zone(2);
    EXPECT_EQ(mouse_zones[32].flags, 0x07);
    EXPECT_TRUE(is_mouse_zone_enabled(2));
}

TEST_F(InputFixture, MaskMapZonesMatchTheirColourKey)
{
    // Static storage starts as zeros, so the single 7 at x = 300, y = 200 is the only pixel that
    // can match the key.
    static uint8_t mask[480][640];
    mask[200][300] = 7;
    mouse_mask_map = MouseMaskMap{&mask[0][0], 640, 1};
    mouse_mask_enabled = 1;
    mouse_zone_count = 2;
    // The rectangle is empty, so a hit can come only from the key 7 in the mask. One pixel to the
    // right the mask holds 0 and nothing is hit.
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
    // Has to be alive during the calls, so that a fatal error arrives as an exception that the
    // test can expect.
    CatchFatalErrors catcher;
    std::string text(100, 't');
    EXPECT_THROW(define_mouse_zone(1, 0, 0, 0, 1, 1, text.c_str(), 0, 0), FatalErrorException);
    // Dropping one character leaves 99, the longest tooltip that is accepted; 100 is one too many.
    EXPECT_NO_THROW(define_mouse_zone(1, 0, 0, 0, 1, 1, text.substr(1).c_str(), 0, 0));
}

TEST_F(InputFixture, PressAndReleaseBetweenTwoPassesAreSeenOnTwoPasses)
{
    // Both changes come before the first latch. The press is reported on one pass and the release
    // is kept for the next, so a click shorter than a pass is not lost.
    mouse_button(true, true);
    mouse_button(true, false);
    latch_mouse_state();
    EXPECT_EQ(mouse_button_down, 1);
    EXPECT_EQ(mouse_pressed, 1);
    latch_mouse_state();
    EXPECT_EQ(mouse_button_down, 0);
    EXPECT_EQ(mouse_released, 1);
}

TEST_F(InputFixture, APlaybackTakesTheKeysOnlyOnceARecordingPlays)
{
    std::vector<InputRecord> buffer(2);
    input_recording = buffer.data();
    input_recording_length = 2;
    mouse_playback_active = 1;
    struct Case {
        const char* why;
        int index;
        bool player_key;
    };
    // With two records, index -1 lies before the start, 1 is the last record and 2 is past the
    // end. The player's key comes through only at -1; after the end it is still held back while
    // the playback flag is set.
    const Case cases[] = {
        {"no recording played yet", -1, true},
        {"a recording plays", 1, false},
        {"the recording has ended", 2, false},
    };
    for (const Case& c : cases) {
        // Without this, a key held back in one case could still be waiting and be read in the
        // next.
        clear_key_queue();
        recording_index = c.index;
        put_key_event('Q', KEY_DOWN);
        const bool read = read_key_event();
        EXPECT_EQ(read && current_key_code == 'Q', c.player_key) << c.why;
    }
    clear_key_queue();
    mouse_playback_active = 0;
    // The buffer is a local vector, so the global pointer must not outlive this test.
    input_recording = nullptr;
    input_recording_length = 0;
    recording_index = -1;
}

TEST_F(InputFixture, RecordingThenPlaybackReplaysMouseAndKeys)
{
    std::vector<InputRecord> buffer(INPUT_RECORDING_CAPACITY);
    input_recording = buffer.data();
    mouse_recording_active = 1;
    // Each recording step moves the index on by one, so three steps take it from -1 to 2 and the
    // length is the index plus one.
    recording_index = -1;
    for (int step = 0; step < 3; ++step) {
        input_step_counter = step;
        cursor_x = 10 * step;
        // The buttons are down in the middle step only; the cursor stands at 0, 10 and 20.
        raw_left_down = raw_button_down = step == 1;
        step_input_recording();
        if (step == 2) {
            // The key comes after the third step has been recorded. No key is queued during the
            // playback below, so the K read there has to come from the recording.
            put_key_event('K', KEY_DOWN);
            ASSERT_TRUE(read_key_event());
        }
    }
    mouse_recording_active = 0;
    input_recording_length = recording_index + 1;
    EXPECT_EQ(input_recording_length, 3);

    mouse_playback_active = 1;
    recording_index = -1;
    // The playback starts at step 100 although the recording was made at steps 0 to 2: the records
    // must play at any value of the counter.
    input_step_counter = 100;
    // A playback starts at record 0 (the tutorial sets the index) and stops at the length.
    recording_index = 0;
    recording_last_step = 100;
    std::vector<int> xs;
    std::vector<int> keys;
    // One pass more than there are records: the first three replay them and the fourth meets the
    // end of the recording.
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
    latch_mouse_state();
    EXPECT_EQ(mouse_x, 320) << "the mouse stays parked over the main loop's next latch";
    EXPECT_EQ(mouse_y, 200);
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
    // The two rests, 300 and 500 ms, lie on either side of the waiting time without fixing its
    // exact length.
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
    // Over the wait screen no zone beneath shows its tooltip.
    raw_button_down = 0;
    // The rest is again long enough for a tooltip, so the wait screen alone accounts for its
    // absence.
    last_mouse_move_time = 9500;
    wait_screen_mode = 1;
    hovered_zone = 31;
    draw_frame();
    EXPECT_EQ(tooltip_zone, 0);
    EXPECT_EQ(hovered_zone, 0);
    wait_screen_mode = 0;
}

// A tooltip stays whole inside the window wherever the mouse rests: every piece of its box (as
// the status line queues it) and its text lie within 640 x 480.
TEST_F(InputFixture, TooltipStaysWholeInsideTheWindow)
{
    // The box is 6 units a character plus 10 wide and starts 15 to the right of tooltip_x, so
    // tooltip_x can be at most 615 - 6 x length: 555 for 10 characters, 495 for 20 and 531 for 14.
    // The largest tooltip_y is 468. Away from the edges the tooltip keeps the mouse position.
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
        // The zone covers the whole window, so the mouse lies inside it in all the cases.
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
        // Drops what was queued before, so that the loop sees only the pieces that
        // draw_status_line adds.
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
        // Without a single piece the loop above would check nothing and the case would pass.
        EXPECT_GT(pieces, 0) << "no box";
        // The text: size 2, 6 units a character and 7 high, from (tooltip_x + 21, tooltip_y + 2).
        EXPECT_LE(tooltip_x + 21 + 6 * static_cast<int>(std::strlen(c.tip)), 640);
        // At the lowest position, 468, the text ends at 477.
        EXPECT_LE(tooltip_y + 2 + 7, 480);
    }
}
