// The star map camera's held controls, edge scrolling, fitting and flights; the status lines
// and the crew voices.
#include "audio/speech.h"
#include "gamestate/empires.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "menu/game_start.h"
#include "gamestate/planets.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "starmap/screen.h"
#include "starmap/starmap.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>

namespace {

// Every test here starts at zoom 0 on the map's centre with an empty planet table and empire 1 as
// the local player, so expected numbers can be worked out from those values. The view lives in
// globals shared by the whole binary, so a test that moves it relies on TearDown to put the zoom
// back to 300 and the screen and mouse state back to zero for the suites that follow.
class StarMapCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        star_map_ui = StarMapUiState{};
        star_map_screen = StarMapScreenState{};
        StarmapZoom = 0;
        StarmapRotate = 0;
        StarmapPitch = -0.95f;
        StarmapXStart = StarmapYStart = 0;
        std::memset(Bolygok, 0, sizeof Bolygok);
        HanyBolygo = 5;
        EN = 1;
    }
    void TearDown() override
    {
        // The view is shared by every test of the binary: back to its start.
        StarmapXStart = StarmapYStart = 0;
        StarmapZoom = 300;
        StarmapRotate = 0;
        StarmapPitch = -0.95f;
        star_map_ui = initial_star_map_ui_state();
        star_map_screen = StarMapScreenState{};
        star_map_ui = StarMapUiState{};
        std::memset(Bolygok, 0, sizeof Bolygok);
        current_screen = 0;
        mouse_button_down = 0;
    }
};

TEST_F(StarMapCamera, HeldZoomStepsAFiftiethOfTheWayAndStopsAt580)
{
    // The first step of 12.8 is a fiftieth of 640, not of 580, so the approach aims beyond the
    // limit and has to be cut off there. That is why a long hold ends on 580 exactly instead of
    // creeping towards it.
    star_map_ui.zoom_in_held = true;
    step_star_map_camera_controls();
    EXPECT_FLOAT_EQ(StarmapZoom, 12.8f);
    for (int i = 0; i < 1000; ++i) step_star_map_camera_controls();
    EXPECT_FLOAT_EQ(StarmapZoom, 580);
    // A keyboard burst of 20 steps runs down by itself.
    star_map_ui = StarMapUiState{};
    StarmapZoom = 0;
    // Forty calls are twice the burst's length, so the counter must stop at 0 and not run below
    // it. The zoom bounds show that the burst moved the view clearly but did not behave like an
    // endless hold.
    star_map_ui.zoom_in_pulses = 20;
    for (int i = 0; i < 40; ++i) step_star_map_camera_controls();
    EXPECT_EQ(star_map_ui.zoom_in_pulses, 0);
    EXPECT_GT(StarmapZoom, 100);
    EXPECT_LT(StarmapZoom, 580);
}

TEST_F(StarMapCamera, TurnWrapsAndTiltStaysInItsRange)
{
    // The expected 0.007 fits a step of 0.02 and a full turn of 6.283: 6.27 + 0.02 - 6.283 =
    // 0.007. Wrapping by a more exact 2 pi would leave 0.0068, which already falls outside the
    // tolerance of 1e-4.
    StarmapRotate = 6.27f;
    star_map_ui.rotate_plus_held = true;
    step_star_map_camera_controls();
    EXPECT_NEAR(StarmapRotate, 0.007f, 1e-4);
    star_map_ui.rotate_plus_held = false;
    star_map_ui.pitch_minus_held = 1;
    // Far more steps than the range needs, so the tilt has to rest on its limit exactly, without
    // passing it.
    for (int i = 0; i < 1000; ++i) step_star_map_camera_controls();
    EXPECT_FLOAT_EQ(StarmapPitch, STARMAP_PITCH_DOWN);
}

TEST_F(StarMapCamera, EdgeScrollTargetsAndRamp)
{
    struct Case {
        int x, y, tx, ty;
    };
    // clang-format off
    const Case cases[] = {
        {637, 240, 30, 0},   // right edge
        {0, 0, -21, -24},    // corner: x scaled first, y with the shortened x
        {320, 240, 0, 0},    // middle
        {320, 479, 0, 30},   // bottom edge
    };
    // clang-format on
    for (const Case& c : cases) {
        // The corner shows the two-stage scaling. A raw pull of (-30, -30) is 42.4 long, so x
        // becomes -30 * 30 / 42.4 = -21. The length is then taken again from (-21, -30), which is
        // 36.6, and y becomes -30 * 30 / 36.6 = -24. Fractions are dropped.
        int tx = 0, ty = 0;
        edge_scroll_target(c.x, c.y, tx, ty);
        EXPECT_EQ(tx, c.tx) << c.x << "," << c.y;
        EXPECT_EQ(ty, c.ty) << c.x << "," << c.y;
    }
    current_screen = SCREEN_STARMAP;
    StarmapZoom = 300;
    mouse_x = 637, mouse_y = 240;
    // The speed grows by 5 a call until it meets the target of 30; the second 30 proves that it
    // stays there.
    for (int v : {5, 10, 15, 20, 25, 30, 30}) {
        scroll_star_map_at_edges();
        EXPECT_EQ(star_map_screen.scroll_vx, v);
        EXPECT_EQ(star_map_screen.scroll_vy, 0);
    }
    // A positive scroll_vx lowers StarmapXStart, so holding the right edge drives it to the -300
    // side of the map.
    for (int i = 0; i < 10000; ++i) scroll_star_map_at_edges();
    EXPECT_GE(StarmapXStart, -300);
    EXPECT_LE(StarmapXStart, 300);
    EXPECT_LT(StarmapXStart, -290) << "the view went as far as the map allows";
}

TEST_F(StarMapCamera, FitOnOnePlanetStartsAnEightStepFlight)
{
    // Planet 2 is the only one that empire 1 has discovered. The other four sit zeroed at (0, 0),
    // and counting them would pull the target away from (40, 30). The view's y runs opposite to
    // the map's, hence the target of -30.
    Bolygok[2].px = 40;
    Bolygok[2].py = 30;
    Bolygok[2].pFelderites[1] = 1;
    fit_star_map_to_known_planets();
    EXPECT_NEAR(star_map_ui.view_target_zoom, 352.94f, 0.01);
    EXPECT_FLOAT_EQ(star_map_ui.view_target_x, 40);
    EXPECT_FLOAT_EQ(star_map_ui.view_target_y, -30);
    EXPECT_FLOAT_EQ(star_map_ui.view_target_pitch, STARMAP_PITCH_DOWN);
    EXPECT_NEAR(star_map_fit_zoom, 352.94f, 0.01);
    EXPECT_TRUE(star_map_ui.view_flight_active);
    EXPECT_EQ(star_map_ui.view_flight_steps, 8);
}

TEST_F(StarMapCamera, ANewGameOpensOnItsKnownPlanetsWhateverTheLastGameLeft)
{
    install_star_map_screen_hooks();
    ot2test::TempDir dir;
    ot2test::write_new_game_texts(dir.path());
    // The camera as a game before left it: far off, close in, in a flight, with a focus saved.
    StarmapXStart = 290, StarmapYStart = 290, StarmapZoom = 570, StarmapRotate = 2;
    // Both flags must be cleared by the new game: a flight still running would carry the camera
    // away from the fitted view, and a saved view would belong to the old galaxy.
    star_map_ui.view_flight_active = true;
    star_map_ui.saved_view_valid = true;
    start_custom_game(4, 2, 1, 20, 25000, 1, 0);
    // The limits start inverted, so the first known planet sets all four. If none is known, the
    // minimum stays above the maximum and the assertion below stops the test.
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
    for (int p = 1; p <= HanyBolygo; ++p)
        if (Bolygok[p].pTulaj == EN || Bolygok[p].pFelderites[EN] > 0) {
            min_x = std::min(min_x, Bolygok[p].px), max_x = std::max(max_x, Bolygok[p].px);
            min_y = std::min(min_y, Bolygok[p].py), max_y = std::max(max_y, Bolygok[p].py);
        }
    ASSERT_LE(min_x, max_x) << "the player knows a planet";
    // The view centres on the middle of the bounding box, not on the average position: planets at
    // x 0, 10 and 100 would give 50.
    EXPECT_FLOAT_EQ(StarmapXStart, (min_x + max_x) / 2);
    EXPECT_FLOAT_EQ(StarmapYStart, -(min_y + max_y) / 2);
    EXPECT_FLOAT_EQ(StarmapRotate, 0);
    EXPECT_FLOAT_EQ(StarmapPitch, -0.95f);
    EXPECT_FLOAT_EQ(StarmapZoom, star_map_fit_zoom);
    EXPECT_FALSE(star_map_ui.view_flight_active);
    EXPECT_FALSE(star_map_ui.saved_view_valid);
    // TearDown leaves this flag alone, so the test ends its own game.
    game_running = 0;
}

TEST_F(StarMapCamera, StatusLinesFillInPlaceThenShift)
{
    std::memset(StatusLines, 0, sizeof StatusLines);
    clock_now = 1000;
    push_status_line("A", 3);
    EXPECT_STREQ(StatusLines[7], "A");
    EXPECT_STREQ(StatusLines[6], "");
    push_status_line("B", 4);
    EXPECT_STREQ(StatusLines[6], "A");
    EXPECT_STREQ(StatusLines[7], "B");
    push_status_line("", 3);
    push_status_line("", 3);
    EXPECT_STREQ(StatusLines[4], "A") << "an empty text always shifts, also onto an empty bottom line";
}

TEST_F(StarMapCamera, StatusLinesScrollByTheClockNotByTheCalls)
{
    std::memset(StatusLines, 0, sizeof StatusLines);
    clock_now = 5000;
    push_status_line("A", 3);
    // Many calls within 100 ms move nothing: the scroll counts milliseconds.
    for (int i = 0; i < 50; ++i) scroll_status_lines(5050);
    EXPECT_EQ(status_line_scroll, 0);
    // A second in 10 ms steps: ten pixels, and an empty line pushed.
    for (int t = 5010; t <= 6100; t += 10) scroll_status_lines(t);
    EXPECT_STREQ(StatusLines[6], "A");
    EXPECT_STREQ(StatusLines[7], "");
    // The clock is moved on before the push so that the new notice does not carry a time older
    // than the scrolling already done.
    clock_now = 6200;
    push_status_line("C", 3);
    EXPECT_STREQ(StatusLines[7], "C") << "the next notice fills the empty line";
    EXPECT_STREQ(StatusLines[6], "A");
    // A clock that went backwards renews the time instead of scrolling.
    scroll_status_lines(100);
    EXPECT_EQ(status_line_step_time, 100);
}

TEST(StarMapVoices, BankHoldsEverySampleUnderItsKey)
{
    // The three samples fit keys grouped by threes: the group picks the letter H, B or P, and the
    // place within it picks the soldier. Key 5 is the second of the second group, so B_soldier2.
    // The middle argument picks the folder: 0 Move, 1 Selection, 2 Attack.
    EXPECT_EQ(star_map_speech_file(2, 1, 9), "Sounds/Colony/Speech/Selection/H_soldier2_09.wav");
    EXPECT_EQ(star_map_speech_file(5, 0, 36), "Sounds/Colony/Speech/Move/B_soldier2_36.wav");
    EXPECT_EQ(star_map_speech_file(9, 2, 23), "Sounds/Colony/Speech/Attack/P_soldier3_23.wav");
    SpeechBank bank;
    // Registration fills the global bank, so the real one is set aside to count only what this
    // call adds. The checks below do not abort the test, so the swap back at the end is reached
    // even when one fails.
    std::swap(bank, star_map_speech);
    star_map_speech = SpeechBank{};
    register_star_map_speech();
    int total = 0, keys = 0;
    int per_key[10] = {};
    for (SpeechSpeaker* s = star_map_speech.first.get(); s; s = s->next.get()) {
        ++keys;
        for (SpeechCategory* c = s->categories.get(); c; c = c->next.get()) {
            total += c->speechnum;
            // The guard keeps a stray key from writing outside the array; such a key would still
            // show up in the totals.
            if (s->key >= 1 && s->key <= 9) per_key[s->key] += c->speechnum;
        }
    }
    EXPECT_EQ(total, 220);
    EXPECT_EQ(keys, 9);
    const int expected[10] = {0, 25, 24, 24, 30, 30, 30, 19, 19, 19};
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(per_key[k], expected[k]) << "key " << k;
    std::swap(bank, star_map_speech);
}

} // namespace
