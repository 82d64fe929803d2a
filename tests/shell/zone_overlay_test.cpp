// The console's zone overlay over a 3D frame: the outline and number of every enabled
// rectangle zone, the cursor position beside the cursor, and the centres of the zones under it.
#include "../display/display_support.h"

#include "engine3d/rotate.h"
#include "engine3d/scene.h"
#include "base/file.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/switches.h"
#include "base/vocab.h"
#include "test_support.h"

#include <vector>

namespace {

// Sets up a 640 by 480 display, a synthetic font and four mouse zones, then reads single pixels of
// rendered frames. The messages below call the zones 31 to 34, which is the id given to
// define_mouse_zone() plus 30.
class ZoneOverlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.ok);
        // Every glyph cell white: a drawn character is a block of its colour.
        std::vector<uint32_t> font = font_picture_cells([](int) { return 0xFFFFFFu; });
        std::vector<uint8_t> bmp = bmp_encode_rgb24(256, 256, font.data(), 256);
        ot2test::write_file(dir.file("screen/CHARSET.BMP"), std::string(bmp.begin(), bmp.end()));
        LanguageId = 0;
        // Has the glyph map built anew from the font written above; TearDown clears the flag again
        // so that this white font does not stay for later tests.
        glyph_map_built = false;
        // The order is left, right, top, bottom, with inclusive edges.
        clip_rect = ClipRect{0, 639, 0, 479};
        apply_clip_viewport();
        create_root_scene();
        install_shell_hooks();
        clear_mouse_zones(-29, MOUSE_SCREEN_ZONES);
        // Covers x 100 to 160 and y 100 to 140. Zone 4 starts at x 159, so a cursor at x 160 lies
        // in both, on the last column of this one.
        define_mouse_zone(1, 0, 100, 100, 60, 40, "shown", 0, 0);
        // The 0x40 in the last argument is what disables this zone. The next one differs in its
        // second argument, 5 instead of 0, which makes it a zone hit by a mask and not by its
        // rectangle.
        define_mouse_zone(2, 0, 300, 100, 60, 40, "disabled", 0, 0x40);
        define_mouse_zone(3, 5, 100, 300, 60, 40, "by the mask", 0, 0);
        define_mouse_zone(4, 0, 159, 100, 40, 40, "edge to edge", 0, 0);
        mouse_zone_count = 4;
        TestDisplay::clear(0);
    }
    void TearDown() override
    {
        debug_switches.zone_overlay = 0;
        frame_overlay_hook = nullptr;
        clear_mouse_zones(-29, MOUSE_SCREEN_ZONES);
        mouse_zone_count = 0;
        mouse_x = mouse_y = 0;
        release_image_tile(&font_tile);
        glyph_map_built = false;
    }
    // Clears to 0 before rendering, so a pixel that reads 0 was not drawn in this frame. The
    // cursor is set first because the readout depends on it.
    static void frame(int x, int y)
    {
        mouse_x = x, mouse_y = y;
        TestDisplay::clear(0);
        render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
    }
    ot2test::TempDir dir;
    TestDisplay display{640, 480, 32};
};

} // namespace

TEST_F(ZoneOverlay, OutlinesNumbersAndTheCursorReadoutWhileTheSwitchIsOn)
{
    const uint32_t line = palette_rgb(6), centre = palette_rgb(2);
    // Uses the same cursor position as the frame with the switch on, so the switch alone accounts
    // for the difference.
    frame(160, 120);
    EXPECT_EQ(TestDisplay::px(100, 120), 0u) << "the switch is off: nothing is drawn";

    debug_switches.zone_overlay = 1;
    frame(160, 120); // on zone 31's right edge, inside zone 34
    struct Case {
        int x, y;
        uint32_t colour;
        const char* what;
    } cases[] = {
        {100, 120, line, "zone 31's left edge"},
        {130, 100, line, "zone 31's top edge"},
        {130, 120, 0, "inside zone 31"},
        {103, 103, line, "zone 31's number"},
        {300, 120, 0, "the disabled zone"},
        {100, 320, 0, "the zone hit by the mask"},
        {180, 100, line, "zone 34's top edge"},
        {181, 121, line, "the cursor's x beside it"},
        {181, 129, line, "the cursor's y below"},
        {181, 137, centre, "zone 31's centre, 130: its closed rectangle holds the cursor"},
        {181, 145, centre, "zone 34's centre, 179"},
        {181, 153, 0, "no third zone"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TestDisplay::px(c.x, c.y), c.colour) << c.what << std::hex << " " << TestDisplay::px(c.x, c.y);

    frame(400, 400); // under no zone: the position alone
    // The same offsets from (400, 400): the first line is at (421, 401), and the third, where a
    // centre would stand, at y 417.
    EXPECT_EQ(TestDisplay::px(421, 401), line);
    EXPECT_EQ(TestDisplay::px(421, 417), 0u) << "no zone centre";
}

#include "info/tutorial.h"

// The zone overlay is the last thing of a frame: it lies over the tutorial's debug lines.
TEST_F(ZoneOverlay, LiesOverTheTutorialsDebugLines)
{
    // Its top edge runs along y 6 from x 270 to 420, across the caption of the tutorial's counter,
    // so both want pixel (300, 6).
    define_mouse_zone(5, 0, 270, 6, 150, 20, "under the counter", 0, 0);
    mouse_zone_count = 5;
    const uint8_t running = tutorial_script_running;
    // The fixture's TearDown does not restore the tutorial state, so the test saves it and puts it
    // back itself.
    const TutorialState saved = tutorial;
    tutorial_script_running = 1;
    tutorial.hidden = 1;
    tutorial.debug_overlay = 1;
    frame(600, 400);
    // This frame, without the overlay, proves that the caption really covers the pixel. Otherwise
    // the second frame would say nothing about the drawing order.
    const uint32_t text = TestDisplay::px(300, 6);
    EXPECT_EQ(text, palette_rgb(2)) << "the counter's caption covers the zone's top edge" << std::hex << " " << text;
    debug_switches.zone_overlay = 1;
    frame(600, 400);
    EXPECT_EQ(TestDisplay::px(300, 6), palette_rgb(6)) << "the zone's edge over the caption";
    tutorial = saved;
    tutorial_script_running = running;
}
