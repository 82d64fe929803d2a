// Animated panels, the panel glow and the animated frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "display/layers.h"
#include "display/panels.h"
#include "display_support.h"
#include "platform/crt_random.h"
#include "shell/main.h"
#include "shell/mouse.h"

namespace {

// ---- panel sets ----

// The step (1-based) in which panel i's first jitter episode starts.
int first_episode_step(PanelSet& set, int i)
{
    // The cap of 3000 lies above the longest wait these tests set up, a redrawn timer of up to
    // 1999 steps, so -1 means that no episode came. The set is stepped in place and is left just
    // after the episode's first step.
    for (int step = 1; step <= 3000; ++step) {
        step_panel_set(set);
        if (set.jitter_steps[i] > 0) return step;
    }
    return -1;
}

TEST(PanelSet, ResetPreparesEveryPanel)
{
    PanelSet set;
    // Panel 4 is dirtied by hand before the reset, so a field that is cleared can be told from one
    // that is left alone.
    set.jitter_steps[4] = 7;
    set.jitter_axis[4] = 1;
    set.hover_variant[4] = 3;
    set.hover_glow[4] = 0.5f;
    set.last_hovered = 4;
    set.phase = 2;
    platform::crt_srand(99);
    EXPECT_EQ(reset_panel_set(set), -1);
    for (int i = 0; i < PANEL_COUNT; ++i) {
        // The first timers start below 1000, while later ones are drawn from 1000 to 1999, so a
        // fresh set does not wait long for its first flicker.
        EXPECT_GE(set.flicker_timer[i], 0);
        EXPECT_LT(set.flicker_timer[i], 1000);
        // Drift speeds lie between 1/30 and 10/30 a step; the 1e-6 allows for float rounding at
        // both ends.
        EXPECT_GE(set.drift_speed[i], 1.0f / 30 - 1e-6f);
        EXPECT_LE(set.drift_speed[i], 10.0f / 30 + 1e-6f);
        EXPECT_EQ(set.hover_glow[i], 0);
        EXPECT_EQ(set.v_offset[i], 0);
    }
    EXPECT_EQ(set.last_hovered, -1);
    EXPECT_EQ(set.phase, 0);
    // These belong to a running episode and a past hover; the reset leaves them.
    EXPECT_EQ(set.jitter_steps[4], 7);
    EXPECT_EQ(set.jitter_axis[4], 1);
    EXPECT_EQ(set.hover_variant[4], 3);
}

TEST(PanelSet, FlickerTimersStartEpisodes)
{
    platform::crt_srand(7);
    for (int trial = 0; trial < 20; ++trial) {
        PanelSet set;
        reset_panel_set(set);
        // A timer at 0 starts no episode: the first step replaces it with a new draw. A timer at
        // 500 counts down and starts its episode on step 500.
        set.flicker_timer[0] = 0;
        set.flicker_timer[1] = 500;
        // The copy is taken before any stepping, because measuring panel 0 advances every panel in
        // the set and would use up panel 1's timer.
        PanelSet copy = set;
        const int waited = first_episode_step(set, 0) - 1; // its first step draws the new timer
        EXPECT_GE(waited, 1000);
        EXPECT_LE(waited, 1999);
        EXPECT_EQ(first_episode_step(copy, 1), 500);
    }
}

TEST(PanelSet, EpisodeShakesBrightensAndFades)
{
    platform::crt_srand(3);
    PanelSet set;
    reset_panel_set(set);
    // A timer of 1 runs out on the next step, so the single step below starts the episode.
    set.flicker_timer[2] = 1;
    // Drift also adds to v_offset. Left running, it would break the check that the unchosen axis
    // stays at 0 and could pass for shaking.
    set.drift_speed[2] = 0;
    step_panel_set(set);
    // The length has to be read right after the starting step, before further steps count it down.
    const float length = set.jitter_steps[2];
    EXPECT_GE(length, 50);
    EXPECT_LE(length, 99);
    const int axis = set.jitter_axis[2];
    float peak = 0;
    bool moved = false;
    // The 60 steps beyond the episode give the brightness time to fall back to its resting value.
    for (int s = 0; s < int(length) + 60; ++s) {
        step_panel_set(set);
        peak = std::max(peak, set.brightness[2]);
        // Axis 0 shakes v_offset and the other axis shakes u_offset.
        moved |= (axis == 0 ? set.v_offset[2] : set.u_offset[2]) != 0;
        EXPECT_EQ(axis == 0 ? set.u_offset[2] : set.v_offset[2], 0) << "only the chosen axis shakes";
    }
    EXPECT_TRUE(moved);
    EXPECT_GT(peak, 1.8f);
    EXPECT_LT(peak, 2.0f) << "growth stops once the strength reaches 1";
    EXPECT_FLOAT_EQ(set.brightness[2], 0.9f) << "back to rest after the episode";
    EXPECT_GE(set.flicker_timer[2], 1000) << "the next episode is 1000 to 1999 steps away";
    // The phase grows by 0.003 a step from the reset's 0. The steps are the starting one plus
    // length + 60 in the loop: a length of 70 makes 131 steps and a phase of 0.393.
    EXPECT_NEAR(set.phase, 0.003f * float(int(length) + 61), 1e-4f);
}

TEST(PanelSet, DriftRunsEveryStep)
{
    PanelSet set;
    reset_panel_set(set);
    // With 900 steps to go, no panel begins an episode within the ten steps, so drift alone moves
    // the offsets.
    for (int i = 0; i < PANEL_COUNT; ++i) set.flicker_timer[i] = 900;
    set.drift_speed[5] = 0.2f;
    for (int s = 0; s < 10; ++s) step_panel_set(set);
    // Ten steps of 0.2 add up to 2.0 from the reset's 0; drift acts on v_offset and leaves
    // u_offset alone.
    EXPECT_NEAR(set.v_offset[5], 2.0f, 1e-5f);
    EXPECT_EQ(set.u_offset[5], 0);
}

// ---- drawing panels and their hover glow ----

class Panels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp, and the test body is then skipped.
        ASSERT_TRUE(d.ok);
        reset_panel_set(set);
        no_buttons();
        flat_quad_count = 0;
    }
    void TearDown() override
    {
        // The quad queue, the mouse state and the current screen are globals, so they are put back
        // for the tests that follow.
        flat_quad_count = 0;
        no_buttons();
        current_screen = 0;
    }
    static void no_buttons()
    {
        mouse_left_down = mouse_right_down = mouse_released = mouse_pressed = 0;
        // The mouse is parked left of and above the panels drawn here, so a draw causes no hover
        // until a test moves it.
        mouse_x = mouse_y = -100;
    }
    void draw(int n, float x = 100, float y = 100)
    {
        // The panel is 200 by 50, by default from (100, 100) to (300, 150). Its fill of 200, 100,
        // 50 reads back from the screen as 0xC86432.
        draw_ui_panel(n, set, x, y, 200, 50, 200, 100, 50, 0, 255, 255, 255, 0, 0, 0.01f, 0.01f);
    }
    void fade_out(int steps)
    {
        // Steps without drawing let the glow fade without a new hover test in between.
        for (int s = 0; s < steps; ++s) step_panel_set(set);
    }
    TestDisplay d{640, 480, 32};
    PanelSet set;
};

TEST_F(Panels, DrawQueuesTheCutCornerBoxAndItsBorder)
{
    set.u_offset[3] = 5, set.v_offset[3] = 7;
    // Both fields start nonzero so that the draw is seen to clear them.
    set.clear_a[3] = set.clear_b[3] = 9;
    draw(3);
    // Quads 0 to 4 are the box and 5 to 16 its border, which is why index 5 is checked as the
    // first border quad.
    ASSERT_EQ(flat_quad_count, 5 + 12);
    EXPECT_EQ(flat_quads[2].u_offset, 5); // the fill carries the panel's drift
    EXPECT_EQ(flat_quads[2].v_offset, 7);
    EXPECT_EQ(flat_quads[5].u_scale, 0) << "the border is not textured";
    EXPECT_EQ(set.clear_a[3], 0);
    EXPECT_EQ(set.clear_b[3], 0);
    // The queue is not emptied between these calls, so a refused panel leaves the count at the 17
    // quads of panel 3.
    for (int n : {30, 31, -1}) {
        draw(n);
        EXPECT_EQ(flat_quad_count, 17) << "panel " << n << " draws nothing";
    }
}

TEST_F(Panels, DrawnPanelChangesTheBackBuffer)
{
    current_screen = SCREEN_OPTIONS;
    TestDisplay::clear(0);
    current_2d_texture = nullptr;
    draw(0);
    // Drawing a panel fills the quad queue; the pixels can be read after this flush.
    flush_triangles(1);
    EXPECT_EQ(TestDisplay::px(200, 125), 0xC86432u) << "the fill, opaque";
    EXPECT_EQ(TestDisplay::px(100, 125), 0xFFFFFFu) << "the left border";
    EXPECT_EQ(TestDisplay::px(100, 100), 0u) << "a cut corner";
    EXPECT_EQ(TestDisplay::px(350, 125), 0u);
}

TEST_F(Panels, HoverStartsTheGlowOnlyWithButtonsFreeOrAPress)
{
    struct Case {
        int mx, my;
        uint8_t left, right, released, pressed;
        bool glows;
        const char* why;
    } cases[] = {
        {150, 120, 0, 0, 0, 0, true, "inside, no button"},
        {100, 120, 0, 0, 0, 0, false, "on the left edge: strictly inside only"},
        {299, 149, 0, 0, 0, 0, true, "just inside the far corner"},
        {300, 120, 0, 0, 0, 0, false, "on the right edge"},
        {150, 120, 1, 0, 0, 0, false, "moved in with the left button held"},
        {150, 120, 0, 1, 0, 0, false, "moved in with the right button held"},
        {150, 120, 0, 0, 1, 0, false, "a release in this pass"},
        {150, 120, 1, 0, 0, 1, true, "pressed over the panel"},
    };
    for (const Case& c : cases) {
        // The reset forgets the last hovered panel and its glow, so that a case does not depend on
        // the one before. It keeps hover_variant, which is therefore checked just for cases that
        // glow.
        reset_panel_set(set);
        mouse_x = c.mx, mouse_y = c.my;
        mouse_left_down = c.left, mouse_right_down = c.right, mouse_released = c.released, mouse_pressed = c.pressed;
        draw(3);
        // Emptying the queue keeps the eight draws from piling up 17 quads each.
        flat_quad_count = 0;
        EXPECT_EQ(set.hover_glow[3] == 1.0f, c.glows) << c.why;
        EXPECT_EQ(set.last_hovered == 3, c.glows) << c.why;
        if (c.glows) {
            EXPECT_GE(set.hover_variant[3], 1);
            EXPECT_LE(set.hover_variant[3], 5);
        }
    }
}

TEST_F(Panels, HoverGlowLastsAHundredStepsAndRestartsOnlyOnAnotherPanel)
{
    mouse_x = 150, mouse_y = 120;
    draw(3);
    // The glow starts at 1 and loses 0.01 a step, so about 0.01 is left after 99 steps. The 0.02
    // limit below tells that from a restart, which would give 1.
    fade_out(99);
    EXPECT_GT(set.hover_glow[3], 0);
    draw(3); // still glowing: no restart
    EXPECT_LT(set.hover_glow[3], 0.02f);
    fade_out(1);
    // A hundred float subtractions may leave a tiny remainder, hence the tolerance; one more step
    // brings the glow to exactly 0.
    EXPECT_NEAR(set.hover_glow[3], 0, 1e-5f);
    fade_out(1);
    EXPECT_EQ(set.hover_glow[3], 0);
    draw(3);
    EXPECT_EQ(set.hover_glow[3], 0) << "the same panel is still the last hovered";
    // Panel 4 is drawn from x 400 to 600, so 450 is inside it; the mouse's y of 120 still fits.
    mouse_x = 450;
    draw(4, 400);
    EXPECT_EQ(set.hover_glow[4], 1.0f);
    EXPECT_EQ(set.last_hovered, 4);
    mouse_x = 150;
    draw(3);
    EXPECT_EQ(set.hover_glow[3], 1.0f) << "after another panel, this one glows again";
}

// ---- panel glow ----

TEST(PanelGlow, OpacityFadesInAndOut)
{
    // Opacity ramps over the first and last tenth: 0.05 is half-way up and 127.5 comes out as 128.
    // Times outside 0 to 1 give 0.
    struct Case {
        float t;
        int opacity;
    } cases[] = {{0.0f, 0},    {0.05f, 128}, {0.1f, 255}, {0.5f, 255}, {0.9f, 255},
                 {0.95f, 128}, {1.0f, 0},    {-1.0f, 0},  {2.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(panel_glow_opacity(c.t), c.opacity) << "t = " << c.t;
}

uint32_t brightest_in(int x0, int y0, int x1, int y1)
{
    uint32_t best = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const uint32_t p = TestDisplay::px(x, y);
            // Shifts bind tighter than &, so each term is one 8-bit channel. The sum runs from 0
            // for black to 765 for white, and both corners of the area are included.
            best = std::max(best, (p >> 16 & 255) + (p >> 8 & 255) + (p & 255));
        }
    return best;
}

TEST(PanelGlow, DrawsTrailsBeamsAndThrowsSparks)
{
    TestDisplay d(640, 480, 32);
    ASSERT_TRUE(d.ok);
    // Depth 1.0 is the farthest value, so old depths cannot hide what is drawn next.
    d3d_device->clear(platform::D3DCLEAR_ZBUFFER, nullptr, 0, 0, 1.0f);
    TestDisplay::clear(0);
    // With no spark alive beforehand, the count below comes from this one call.
    std::memset(sparks, 0, sizeof sparks);
    glow_texture = nullptr;
    glow_origin = GlowOrigin{639, 0};
    // At 0.5 the top edge's point is half-way along an edge that starts at x 100 and is 200 wide,
    // which puts it at (200, 200).
    draw_panel_glow(100, 200, 200, 100, 200, 150, 100, 0.5f);
    end_scene();
    int live = 0;
    for (const Spark& s : sparks) live += s.alive;
    EXPECT_EQ(live, 40) << "ten from each of the four moving points";
    // The top edge's point is at (200, 200): its trail runs left towards the corner.
    EXPECT_GT(brightest_in(150, 199, 198, 201), 0u);
    EXPECT_EQ(brightest_in(120, 150, 130, 160), 0u);
    // A beam from the light source at the top right reaches the point.
    EXPECT_GT(brightest_in(415, 98, 425, 106), 0u);
    // Squares of light around the point, where no beam or trail passes.
    EXPECT_GT(brightest_in(190, 190, 195, 195), 0u);
}

TEST(PanelGlow, TrailsDimByTwoAndSkipTheEnd)
{
    TestDisplay d(640, 480, 32);
    ASSERT_TRUE(d.ok);
    TestDisplay::clear(0);
    // The arguments after the row are the far end, which is left out, and the bright end, where
    // the trail starts. It runs from x 20 down to 11, while the vertical one below runs from y 30
    // upwards in value.
    draw_hline_pixels(50, 10, 20, 100, 4, 0);
    draw_vline_pixels(300, 40, 30, 0, 0, 9);
    draw_hline_pixels(60, 10, 10, 255, 255, 255); // equal ends: nothing
    end_scene();
    EXPECT_EQ(TestDisplay::px(20, 50), 0x640400u);
    EXPECT_EQ(TestDisplay::px(19, 50), 0x620200u);
    EXPECT_EQ(TestDisplay::px(18, 50), 0x600000u);
    // Nine points from the start, red is 100 - 18 = 82, or 0x52. Green began at 4 and stays at 0
    // instead of wrapping.
    EXPECT_EQ(TestDisplay::px(11, 50), 0x520000u);
    EXPECT_EQ(TestDisplay::px(10, 50), 0u) << "the far end is not drawn";
    EXPECT_EQ(TestDisplay::px(21, 50), 0u);
    EXPECT_EQ(TestDisplay::px(300, 30), 0x000009u);
    EXPECT_EQ(TestDisplay::px(300, 31), 0x000007u);
    // Blue goes 9, 7, 5, 3, 1 and then stays at 0.
    EXPECT_EQ(TestDisplay::px(300, 39), 0u) << "faded to nothing after five points";
    EXPECT_EQ(brightest_in(0, 59, 30, 61), 0u);
}

// ---- animated frames ----

class AnimatedFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(d.ok);
        last_frame_rect = FrameRect{};
        // Corner marks at rest are drawn while this flag is on, so it is set before the frames are
        // tested.
        blink_200 = 1;
        TestDisplay::clear(0);
    }
    void TearDown() override
    {
        last_frame_rect = FrameRect{};
        blink_200 = 0;
    }
    static void frame(int kind, float p, int x = 200, int y = 150, int w = 100, int h = 80, int r = 255)
    {
        draw_animated_frame(x, y, w, h, r, 255, 255, 255, 0, 0, 0, 0, p, 0, kind);
        end_scene();
    }
    // Anything lit within one pixel of (x, y): the line rule may put a line on either side.
    static bool lit(int x, int y) { return brightest_in(std::max(x - 1, 0), std::max(y - 1, 0), x + 1, y + 1) > 0; }
    TestDisplay d{640, 480, 32};
};

TEST_F(AnimatedFrames, CrossHairRunsAroundClockwise)
{
    // Each side takes a quarter of the progress whatever its length, so 0.25 is the end of the top
    // edge and 0.625 is half-way along the third side.
    frame(1, 0.25f); // top-right corner (300, 150)
    EXPECT_TRUE(lit(300, 400)) << "the vertical line spans the screen";
    EXPECT_TRUE(lit(600, 150)) << "the horizontal line spans the screen";
    EXPECT_FALSE(lit(200, 400)) << "not at the left side";
    TestDisplay::clear(0);
    frame(1, 0.625f); // half-way along the bottom edge, right to left: (250, 230)
    EXPECT_TRUE(lit(250, 20));
    EXPECT_TRUE(lit(20, 230));
    TestDisplay::clear(0);
    frame(1, 1.0f); // from 1 on: the screen's top-left corner
    EXPECT_TRUE(lit(0, 300));
    EXPECT_TRUE(lit(300, 0));
    EXPECT_FALSE(lit(200, 400));
    EXPECT_FALSE(lit(400, 150));
}

TEST_F(AnimatedFrames, MovingFrameFirstStartsFromTheScreenCorner)
{
    // Half of (200, 150, 100, 80) is (100, 75, 50, 40), so the frame spans (100, 75) to (150,
    // 115).
    frame(5, 0.5f); // from (0, 0, 0, 0) half-way to (200, 150)-(300, 230)
    EXPECT_TRUE(lit(125, 75)) << "top edge at y 75 from x 100 to 150";
    EXPECT_TRUE(lit(150, 100)) << "right edge";
    EXPECT_FALSE(lit(250, 150)) << "not yet at the target";
    EXPECT_EQ(last_frame_rect.w, 0) << "only progress past 0.8 is remembered";
    frame(5, 0.9f);
    // The target itself is remembered, not the position reached at 0.9, which would have x 180.
    EXPECT_EQ(last_frame_rect.x, 200);
    EXPECT_EQ(last_frame_rect.y, 150);
    EXPECT_EQ(last_frame_rect.w, 100);
    EXPECT_EQ(last_frame_rect.h, 80);
    TestDisplay::clear(0);
    frame(5, 0.5f, 400, 300, 50, 50); // from the remembered frame: (300, 225)-(375, 290)
    EXPECT_TRUE(lit(340, 225));
    EXPECT_TRUE(lit(375, 245));
    EXPECT_FALSE(lit(425, 300));
}

TEST_F(AnimatedFrames, NothingForDarkColoursOrUnknownKinds)
{
    // At 0.9 these calls would draw something if they were let through, so a black screen shows
    // that they were refused.
    draw_animated_frame(200, 150, 100, 80, 1, 1, 0, 255, 0, 0, 0, 0, 0.9f, 0, 1); // every part below 2
    draw_animated_frame(200, 150, 100, 80, 255, 255, 255, 255, 0, 0, 0, 0, 0.9f, 0, 6);
    draw_animated_frame(200, 150, 100, 80, 255, 255, 255, 255, 0, 0, 0, 0, 0.9f, 0, -1);
    end_scene();
    EXPECT_EQ(brightest_in(0, 0, 639, 479), 0u);
    EXPECT_EQ(last_frame_rect.w, 0);
    draw_animated_frame(200, 150, 100, 80, 1, 1, 2, 255, 0, 0, 0, 0, 0.9f, 0, 1); // one part at 2 draws
    end_scene();
    // 0.9 is 3.6 sides, which is on the way up the left edge, so the vertical line stands at x
    // 200.
    EXPECT_TRUE(lit(200, 400)) << "the cross-hair on the left edge at 0.9";
}

TEST_F(AnimatedFrames, GuideLinesCornersAndEdgesConverge)
{
    struct Case {
        int kind;
        float p;
        int x, y;
        bool expect;
        const char* why;
    } cases[] = {
        {2, 0.25f, 150, 400, true, "guide lines stand 50 pixels out at a quarter"},
        {2, 0.25f, 200, 400, false, "and not yet on the rectangle"},
        {2, 0.6f, 200, 400, true, "and lie on the rectangle from the middle on"},
        {3, 0.0f, 90, 50, true, "a corner stroke 20 pixels long, 100 pixels out"},
        {3, 0.6f, 190, 150, true, "corner strokes at the rectangle"},
        {4, 0.5f, 250, 150, true, "edges in place at the middle"},
        {4, 0.25f, 100, 150, true, "the top edge flies in from the left"},
        {4, 0.25f, 250, 150, false, "and is not yet in place"},
        {0, 0.5f, 250, 190, true, "the scan band at the middle row"},
        {0, 0.5f, 250, 155, false, "rows far from the band stay dark"},
    };
    for (const Case& c : cases) {
        // Lines of the previous case would otherwise still be lit and could satisfy or spoil this
        // one.
        TestDisplay::clear(0);
        frame(c.kind, c.p);
        EXPECT_EQ(lit(c.x, c.y), c.expect) << c.why;
    }
    // With the flag off, the same stroke that the table finds lit at 0.6 is absent.
    blink_200 = 0;
    TestDisplay::clear(0);
    frame(3, 0.6f);
    EXPECT_FALSE(lit(190, 150)) << "corner marks blink once in place";
}

} // namespace
