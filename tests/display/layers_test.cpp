// Shared screen layers, sparks and the highlight bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "display/d3dtex.h"
#include "engine3d/screen_layers.h"
#include "display_support.h"
#include "engine3d/scene.h"
#include "platform/crt_random.h"
#include "base/file.h"
#include "shell/main.h"
#include "test_support.h"

namespace {

// Tests the sparks, the two highlight bars and the screen layers shared between screens. All three
// work on global tables, so each test or fixture first puts these into a known state. Spark tests
// fill the sparks table and step it with update_sparks. Bar tests ask for a rectangle each frame
// and then call update_fades, which moves the fade on and clears the bars when the screen changes.
// Layer tests build boxes in a new root scene and check their callbacks, or render the scene to
// see the queued quads drawn in order.
void kill_all_sparks() { std::memset(sparks, 0, sizeof sparks); }

int live_sparks()
{
    return int(std::count_if(std::begin(sparks), std::end(sparks), [](const Spark& s) { return s.alive; }));
}

// The step in which a lone spark of this colour, started mid-screen, dies.
int spark_death_step(int r, int g, int b)
{
    // An empty table lets the new sparks start at place 0, which is the one watched below.
    kill_all_sparks();
    spawn_sparks(display_width / 2, display_height / 2, r, g, b);
    for (Spark& s : sparks) s.alive = &s == &sparks[0]; // one spark is enough
    // 200 steps is well past the longest life expected here, 80 for white. The -1 after the loop
    // cannot match any expected step.
    for (int step = 1; step <= 200; ++step) {
        update_sparks();
        if (!sparks[0].alive) return step;
    }
    return -1;
}

TEST(Sparks, LifetimeFollowsTheirBrightness)
{
    TestDisplay d(640, 480, 32);
    ASSERT_TRUE(d.ok);
    // A fixed seed gives the same speeds on each run, so a spark does not leave the screen early
    // in one run and fade out in another.
    platform::crt_srand(1);
    struct Case {
        int r, g, b, dies_in;
        const char* why;
    } cases[] = {
        {255, 255, 255, 80, "765 - 9k first drops below 50 at k = 80 (45)"},
        {18, 18, 18, 1, "15 + 15 + 15 = 45 after one step"},
        {20, 20, 20, 2, "17 x 3 = 51 is not below 50; 14 x 3 = 42 is"},
        {255, 0, 0, 69, "channels stop at 0: 255 - 3k < 50 at k = 69"},
    };
    for (const Case& c : cases) EXPECT_EQ(spark_death_step(c.r, c.g, c.b), c.dies_in) << c.why;
    kill_all_sparks();
}

TEST(Sparks, SpeedRangeAndStartPosition)
{
    TestDisplay d(800, 600, 32);
    ASSERT_TRUE(d.ok);
    platform::crt_srand(12345);
    kill_all_sparks();
    // The limits start the wrong way round, so the first spark replaces both.
    float lo = 100, hi = -100;
    // Many rounds are needed because the checks below expect both exact ends of the speed range to
    // turn up.
    for (int round = 0; round < 100; ++round) {
        spawn_sparks(799, 599, 255, 255, 255);
        for (const Spark& s : sparks) {
            if (!s.alive) continue;
            EXPECT_FLOAT_EQ(s.x, 639.0f); // pixels back to virtual units
            EXPECT_FLOAT_EQ(s.y, 479.0f);
            lo = std::min({lo, s.vx, s.vy});
            hi = std::max({hi, s.vx, s.vy});
        }
        kill_all_sparks();
    }
    EXPECT_FLOAT_EQ(lo, float(-2.5 / 3.0)); // -0.833
    EXPECT_FLOAT_EQ(hi, float(7.3 / 3.0));  // +2.433
}

TEST(Sparks, FullTableStartsFewerOrNone)
{
    TestDisplay d(640, 480, 32);
    ASSERT_TRUE(d.ok);
    kill_all_sparks();
    spawn_sparks(100, 100, 200, 200, 200);
    EXPECT_EQ(live_sparks(), SPARKS_PER_SPAWN);
    // Marks all places but the last five as taken, leaving too little room for another full spawn
    // on top of them.
    for (int i = 0; i < SPARK_COUNT - 5; ++i) sparks[i].alive = 1;
    spawn_sparks(100, 100, 200, 200, 200);
    EXPECT_EQ(live_sparks(), SPARK_COUNT);
    EXPECT_EQ(sparks[SPARK_COUNT - 1].r, 200); // the last free places were taken
    // Blue 3 is used by no other spark here, so finding it in the table would mean that a live
    // spark had been overwritten.
    spawn_sparks(100, 100, 1, 2, 3);
    EXPECT_EQ(live_sparks(), SPARK_COUNT);
    for (const Spark& s : sparks) EXPECT_NE(s.b, 3);
    kill_all_sparks();
}

TEST(Sparks, UpdateMovesSlowsAndPullsDown)
{
    kill_all_sparks();
    // The fields are position, speed, colour and the alive flag. Place 7 shows that the update
    // does not depend on the table being filled from the start.
    sparks[7] = Spark{100, 100, 2.0f, -1.0f, 100, 100, 100, 1};
    update_sparks();
    const Spark& s = sparks[7];
    // The spark moves by its old speed first, 100 + 2.0 = 102; only then is the speed cut.
    EXPECT_FLOAT_EQ(s.x, 102.0f);
    EXPECT_FLOAT_EQ(s.y, 99.0f);
    EXPECT_FLOAT_EQ(s.vx, float(2.0 * 0.93));
    // Slowing comes before the downward pull: -1.0 * 0.93 + 0.04 = -0.89.
    EXPECT_FLOAT_EQ(s.vy, float(-0.93 + 0.04));
    EXPECT_EQ(s.r, 97);
    // One step brings this spark to 637.9, inside the limit of 638, and the next one to 638.1,
    // outside it.
    sparks[8] = Spark{637.5f, 100, 0.4f, 0.0f, 255, 255, 255, 1};
    sparks[9] = Spark{637.5f, 100, 0.6f, 0.0f, 255, 255, 255, 1};
    update_sparks();
    EXPECT_TRUE(sparks[8].alive);
    EXPECT_FALSE(sparks[9].alive) << "past x 638 leaves the screen";
    kill_all_sparks();
}

// ---- highlight bars ----

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect&) const = default;
};
// Gives the rectangle now shown, which differs from the target while a bar is fading out.
Rect current(const HighlightBarChannel& c) { return {c.x, c.y, c.w, c.h}; }

// Holds a 640x480 display and drives the bars as a screen would. A fade of 0 means fully shown and
// HIGHLIGHT_FADED means invisible.
class HighlightBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(d.ok);
        current_screen = SCREEN_OPTIONS;
        // No screen has the number -1, so the update_fades call below sees a change and clears
        // both bars.
        fades_screen = -1;
        highlight_snap = 0;
        update_fades(); // a new screen: both bars cleared
        // Clearing the bars does not settle their fades, so these are set to fully shown by hand.
        for (auto& c : highlight_channels) c.fade = 0, c.fade_target = 0;
    }
    void TearDown() override { current_screen = 0; }
    // One frame: ask for the bar, then one input step.
    void frame(int channel, Rect r)
    {
        if (channel == 0)
            draw_highlight_bar(r.x, r.y, r.w, r.h, 5);
        else
            draw_highlight_bar_alt(r.x, r.y, r.w, r.h, 5);
        update_fades();
    }
    // Brings the channel to rest at `r`.
    void settle(int channel, Rect r)
    {
        // A full change takes 32 steps out and 32 back in, 64 in all, so 70 leaves the bar at
        // rest.
        for (int i = 0; i < 70; ++i) frame(channel, r);
    }
    TestDisplay d{640, 480, 32};
    // What a cleared bar holds as its current rectangle: one pixel in size, while its target is
    // all zeros.
    const Rect none{0, 0, 1, 1};
    const Rect r1{100, 50, 200, 20}, r2{100, 80, 200, 20};
};

TEST_F(HighlightBars, SameRectangleEveryFrameStaysPut)
{
    for (int ch = 0; ch < 2; ++ch) {
        settle(ch, r1);
        const HighlightBarChannel& c = highlight_channels[ch];
        for (int i = 0; i < 50; ++i) {
            frame(ch, r1);
            EXPECT_EQ(current(c), r1);
            EXPECT_EQ(c.fade, 0.0f);
        }
    }
}

TEST_F(HighlightBars, NewRectangleFadesOutJumpsAndFadesIn)
{
    for (int ch = 0; ch < 2; ++ch) {
        settle(ch, r1);
        const HighlightBarChannel& c = highlight_channels[ch];
        float last = c.fade;
        // The old rectangle stays in place while it darkens; the bar jumps only once it is
        // invisible, so no movement is seen.
        for (int step = 1; step <= 31; ++step) {
            frame(ch, r2);
            EXPECT_EQ(current(c), r1) << "step " << step;
            EXPECT_GT(c.fade, last) << "fading out, step " << step;
            last = c.fade;
        }
        frame(ch, r2); // the 32nd step arrives
        EXPECT_EQ(current(c), r2);
        // At the jump the fade is at its darkest and its target has already turned back to 0, so
        // the next step starts the fade in.
        EXPECT_FLOAT_EQ(c.fade, HIGHLIGHT_FADED);
        EXPECT_EQ(c.fade_target, 0.0f);
        int steps_in = 0;
        // The limit of 100 keeps a bar that stops fading from hanging the test.
        while (c.fade > 0 && steps_in < 100) {
            frame(ch, r2);
            ++steps_in;
        }
        EXPECT_EQ(steps_in, 32);
        EXPECT_EQ(current(c), r2);
    }
}

TEST_F(HighlightBars, SnapMovesChannelAAtOnceOnly)
{
    settle(0, r1);
    settle(1, r1);
    highlight_snap = 1;
    frame(0, r1); // the same rectangle is no change: the snap waits
    EXPECT_EQ(highlight_snap, 1);
    // Drawn without update_fades, which shows that the jump happens in the draw call itself.
    draw_highlight_bar(r2.x, r2.y, r2.w, r2.h, 5);
    EXPECT_EQ(current(highlight_channels[0]), r2);
    EXPECT_EQ(highlight_snap, 0);
    // The first bar used up the snap, so it is set again to see whether the second one takes it.
    highlight_snap = 1;
    draw_highlight_bar_alt(r2.x, r2.y, r2.w, r2.h, 5);
    EXPECT_EQ(current(highlight_channels[1]), r1) << "channel B never snaps";
    // The second bar begins an ordinary fade out instead, and the flag stays set because nothing
    // consumed it.
    EXPECT_FLOAT_EQ(highlight_channels[1].fade_target, HIGHLIGHT_FADED);
    EXPECT_EQ(highlight_snap, 1);
}

TEST_F(HighlightBars, ScreenChangeClearsBothBarsAndTheNextFadesInFromNothing)
{
    settle(0, r1);
    settle(1, r2);
    current_screen = SCREEN_RESEARCH;
    // The change of screen takes effect only here, not when current_screen is set.
    update_fades();
    for (const HighlightBarChannel& c : highlight_channels) {
        EXPECT_EQ(current(c), none);
        EXPECT_EQ((Rect{c.target_x, c.target_y, c.target_w, c.target_h}), (Rect{0, 0, 0, 0}));
    }
    const HighlightBarChannel& a = highlight_channels[0];
    int hidden = 0;
    // The cleared bar still runs through a whole fade out before it takes the new rectangle, which
    // gives the 32 hidden frames.
    while (current(a) == none && hidden < 100) {
        frame(0, r1);
        ++hidden;
    }
    EXPECT_EQ(hidden, 32) << "an unseen fade-out first";
    EXPECT_EQ(current(a), r1);
    EXPECT_FLOAT_EQ(a.fade, HIGHLIGHT_FADED) << "then it fades in from nothing";
}

TEST_F(HighlightBars, PhaseRunsEveryStep)
{
    const float before = highlight_phase;
    update_fades();
    update_fades();
    // Two steps of 0.02 each. The tolerance allows for float rounding on a phase that may already
    // be large.
    EXPECT_NEAR(highlight_phase - before, 0.04f, 1e-5f);
}

TEST_F(HighlightBars, ShownBarLightsPixelsAndAFadedOneDoesNot)
{
    settle(0, r1);
    TestDisplay::clear(0);
    draw_highlight_bar(r1.x, r1.y, r1.w, r1.h, 2); // drawn at once
    // The middle row of the bar, away from its dark ends.
    const uint32_t mid = TestDisplay::px(r1.x + r1.w / 2, r1.y + r1.h / 2 - 1);
    EXPECT_NE(mid, 0u);
    // The shift binds tighter than the mask, so this compares the blue byte with the red one.
    EXPECT_EQ(mid & 0xFF, mid >> 16 & 0xFF) << "white bar: grey rows";
    EXPECT_EQ(TestDisplay::px(r1.x + r1.w / 2, r1.y + r1.h + 4), 0u) << "nothing below the bar";

    TestDisplay::clear(0);
    // Only the fade is changed. The rectangle asked for is still the target, so the draw call
    // starts no new change and the bar stays invisible.
    highlight_channels[0].fade = HIGHLIGHT_FADED;
    draw_highlight_bar(r1.x, r1.y, r1.w, r1.h, 2); // drawn at once
    EXPECT_EQ(TestDisplay::px(r1.x + r1.w / 2, r1.y + r1.h / 2 - 1), 0u);

    TestDisplay::clear(0);
    current_screen = SCREEN_INFO;
    update_fades();                                // cleared: nothing is drawn at all
    draw_highlight_bar(r1.x, r1.y, r1.w, r1.h, 2); // drawn at once
    EXPECT_EQ(TestDisplay::px(r1.x + r1.w / 2, r1.y + r1.h / 2 - 1), 0u);
}

// ---- layers ----

struct BoxState {
    BoxDrawCallback callback;
    bool hidden;
};
// Copies the two checked values of a box. The index must exist, so tests check the number of boxes
// or create them first.
BoxState box_at(int i) { return {scene_layer->boxes[size_t(i)].callback, scene_layer->boxes[size_t(i)].hidden != 0}; }

// Gives each test an empty texture cache, a new root scene and no layer handles.
class Layers : public ::testing::Test {
protected:
    void SetUp() override
    {
        free_all_textures();
        create_root_scene();
        // Handles from an earlier test would point into the scene that was just replaced.
        shared_layers = SharedScreenLayers{};
    }
    void TearDown() override
    {
        free_all_textures();
        shared_layers = SharedScreenLayers{};
        current_screen = 0;
    }
    ot2test::TempDir dir; // no textures here: loads fail quietly
};

TEST_F(Layers, CreatedInOrderWithTheirCallbacks)
{
    create_background_layer();
    create_middle_layer();
    create_front_layer();
    create_overlay_layer();
    // Must stop the test on failure, because box_at below indexes without a check.
    ASSERT_EQ(scene_layer->boxes.size(), 4u);
    EXPECT_EQ(box_at(0).callback, &flush_triangles_layer1);
    EXPECT_EQ(box_at(1).callback, &flush_triangles_layer2);
    EXPECT_EQ(box_at(2).callback, &flush_triangles_layer3);
    EXPECT_EQ(box_at(3).callback, &draw_overlay_rect);
    EXPECT_EQ(shared_layers.front.mb, 2);
    EXPECT_STREQ(texture_folder, "textures/") << "the star map folder is put back";
    // Four layers give only three entries, as the overlay loads no picture. An entry is made even
    // though the file is missing in the empty folder.
    ASSERT_EQ(texture_cache.size(), 3u);
    EXPECT_STREQ(texture_cache[0].path, "textures/starmap/kerekit.bmp");
    EXPECT_STREQ(texture_cache[1].path, "textures/starmap/laservago.bmp");
    EXPECT_STREQ(texture_cache[2].path, "textures/kerekit.bmp");
    EXPECT_EQ(layer_texture, texture_cache[2].texture);
    EXPECT_EQ(glow_texture, texture_cache[1].texture);
}

TEST_F(Layers, ReleaseKeepsTheStarMapBackground)
{
    struct Case {
        int screen;
        bool background_kept;
    } cases[] = {{SCREEN_STARMAP, true}, {SCREEN_RESEARCH, false}, {SCREEN_OPTIONS, false}};
    for (const Case& c : cases) {
        // A new scene for each case makes the layers boxes 0, 1 and 2 again.
        create_root_scene();
        current_screen = c.screen;
        create_background_layer();
        create_middle_layer();
        create_front_layer();
        release_screen_layers();
        EXPECT_FALSE(shared_layers.background.set()) << "the handle is forgotten either way";
        EXPECT_FALSE(shared_layers.middle.set());
        EXPECT_FALSE(shared_layers.front.set());
        // On the star map the background box keeps its callback and stays visible although its
        // handle is gone; on the other screens it is emptied and hidden.
        EXPECT_EQ(box_at(0).callback != nullptr, c.background_kept) << "screen " << c.screen;
        EXPECT_EQ(box_at(0).hidden, !c.background_kept);
        EXPECT_EQ(box_at(1).callback, nullptr);
        EXPECT_EQ(box_at(2).callback, nullptr);
    }
}

TEST_F(Layers, ReleaseWithoutLayersAndTheAltName)
{
    ot2test::CatchFatalErrors fatal;
    current_screen = SCREEN_RESEARCH;
    EXPECT_NO_THROW(release_screen_layers()); // no handle set: no remove_box assertion
    create_middle_layer();
    create_overlay_layer();
    release_screen_layers_alt();
    EXPECT_FALSE(shared_layers.middle.set());
    EXPECT_TRUE(shared_layers.overlay.set()) << "the overlay is not released here";
    // The middle layer was box 0 and the overlay box 1. Releasing the first does not move the
    // second, so indexes stay valid.
    EXPECT_EQ(box_at(1).callback, &draw_overlay_rect);
}

TEST_F(Layers, CallbacksDrawTheirOwnQuadLayer)
{
    TestDisplay d(640, 480, 32);
    ASSERT_TRUE(d.ok);
    current_screen = SCREEN_RESEARCH; // keeps its quads until the front layer is drawn
    create_background_layer();
    create_middle_layer();
    create_front_layer();
    create_overlay_layer();
    current_2d_texture = nullptr;
    quad_layer = 1;
    queue_flat_quad(10, 10, 10, 10, 255, 0, 0, 0, 1, 0, 0, 0, 0);
    quad_layer = 3;
    // The blue quad covers 15 to 24 and the red one 10 to 19, so 17,17 lies in both and 12,12 only
    // in the red one.
    queue_flat_quad(15, 15, 10, 10, 0, 0, 255, 0, 1, 0, 0, 0, 0);
    quad_layer = 1;
    // No flush is called directly: the quads can be drawn only by the callbacks of the boxes.
    render_3d_scene(0, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(TestDisplay::px(12, 12), 0xFF0000u);
    EXPECT_EQ(TestDisplay::px(17, 17), 0x0000FFu) << "the front layer lies over the background";
    EXPECT_EQ(flat_quad_count, 0);
}

TEST(LayerTextures, SampleDataHoldsThem)
{
    ot2test::TempDir dir;
    ot2test::copy_tree(std::string(OT2_SAMPLE_DIR) + "/data", dir.file("data"));
    free_all_textures();
    create_root_scene();
    // The archives must be open before the first texture is loaded.
    open_data_archives();
    create_background_layer();
    const std::string old = set_texture_folder("textures/design/screen/");
    TextureSet* panel = load_texture("kerekit.bmp", 0, 0);
    TextureSet* detail = load_texture("dt.bmp", 0, 0);
    set_texture_folder(old.c_str());
    for (TextureSet* t : {layer_texture, glow_texture, panel, detail}) {
        ASSERT_NE(t, nullptr);
        // top_built_level is the index of the level to look at; a loaded picture must have a
        // surface there.
        EXPECT_NE(t->levels[t->top_built_level].texture, nullptr);
        EXPECT_GE(t->levels[t->top_built_level].width, 64);
    }
    // The glow is bright in the middle and dark at the corner.
    const TextureLevel& g = glow_texture->levels[glow_texture->top_built_level];
    // Both start at the value that fails its check, so a read that writes nothing cannot pass.
    uint32_t centre = 0, corner = 0xFFFFFFFF;
    platform::surface_read_argb(g.texture, g.width / 2, g.height / 2, 1, 1, &centre, 1);
    platform::surface_read_argb(g.texture, 0, 0, 1, 1, &corner, 1);
    EXPECT_GT(centre & 0xFF, 200u);
    EXPECT_LT(corner & 0xFF, 10u);
    // Layers go first, then the textures, and the archives are closed last.
    release_screen_layers();
    free_all_textures();
    close_data_archives();
}

} // namespace
