// Display device, error names, virtual coordinates, primitives, palette colours, the
// flat-quad queue and back-buffer access.
#include <gtest/gtest.h>

#include "display_support.h"
#include "platform/raster.h"
#include "shell/main.h"
#include "base/routines.h"
#include "test_support.h"

using namespace platform;

namespace {

// Checks the display code on plain surfaces: error naming, channel layouts, mode setup, coordinate
// scaling, drawing and pixel access. Tests that draw build a TestDisplay, which sets a mode and
// resets intensity, quad layer and quad count, then compare single pixels read back from the back
// buffer. Much of the tested state is global, such as the current screen, the texture preference
// and the intensity, so a test that changes it either puts it back or relies on the next
// TestDisplay. Queued quads reach the surface only when flush_triangles runs.
TEST(DisplayDevice, ErrorNamesCarryTheHeaderCodes)
{
    // Strictly rising codes also rule out duplicates. The cast to unsigned matters because codes
    // like 0x80004005 are negative as int32_t and would sort before the small ones.
    for (int i = 1; i < DD_ERROR_NAME_COUNT; ++i)
        EXPECT_LT(uint32_t(dd_error_names[i - 1].code), uint32_t(dd_error_names[i].code)) << dd_error_names[i].name;
    struct Case {
        uint32_t code;
        const char* name;
    } cases[] = {{0x80004005u, "DDERR_GENERIC"},
                 {0x887601C2u, "DDERR_SURFACELOST"},
                 {0x8876021Cu, "DDERR_WASSTILLDRAWING"},
                 {0x88760800u, "D3DERR_INVALIDVERTEXFORMAT"},
                 {0x88760000u + 736, "D3DERR_INVALIDPRIMITIVETYPE"}};
    for (const Case& c : cases) EXPECT_EQ(dd_error_name(int32_t(c.code)), c.name);
    // An unlisted code is printed as eight hex digits padded with zeros: 12345 is 0x3039.
    EXPECT_EQ(dd_error_name(12345), "unknown error 0x00003039");
    EXPECT_EQ(dd_error_name(D3DERR_INVALIDPRIMITIVETYPE), "D3DERR_INVALIDPRIMITIVETYPE");
}

TEST(DisplayDevice, CheckResultRecordsAndReportsFailures)
{
    EXPECT_EQ(dd_result_text(int32_t(0x80004005u), "ddutil", 392), "Error: DDERR_GENERIC in file ddutil at line392");
    ot2test::ScopedEnv box("OT2_BOX_ANSWERS", "ok,ok");
    ot2test::CatchFatalErrors fatal;
    EXPECT_EQ(check_dd_result(0, "ddutil", 1), 0);
    EXPECT_EQ(last_dd_result, 0);
    // A plain try block is used instead of EXPECT_THROW so that the message text can be searched
    // as well.
    try {
        check_dd_result(1, "ddutil", 2); // a positive result is a failure too
        FAIL() << "no fatal error";
    } catch (const FatalErrorException& e) {
        EXPECT_NE(e.message.find("DirectDraw error !"), std::string::npos);
    }
    // The result is stored before the fatal error is raised, so it can still be read after the
    // exception.
    EXPECT_EQ(last_dd_result, 1);
}

TEST(DisplayDevice, ChannelLayouts)
{
    struct Case {
        PixelFormat f;
        // Values are position, bits, mask and scale shift. The shift widens a channel to eight
        // bits: green in 565 has 6 bits, so mask 63 and shift 2, while a 5-bit channel has mask 31
        // and shift 3.
        ChannelLayoutEntry r, g, b;
    } cases[] = {{FORMAT_565, {11, 5, 31, 3}, {5, 6, 63, 2}, {0, 5, 31, 3}},
                 {FORMAT_555, {10, 5, 31, 3}, {5, 5, 31, 3}, {0, 5, 31, 3}}};
    for (const Case& c : cases) {
        ChannelLayout l;
        compute_channel_layout(c.f, l);
        // Only the first pair names its type; the braces after it take the type deduced from that
        // one.
        for (auto [got, want] : {std::pair{l.red, c.r}, {l.green, c.g}, {l.blue, c.b}}) {
            EXPECT_EQ(got.position, want.position);
            EXPECT_EQ(got.bits, want.bits);
            EXPECT_EQ(got.mask, want.mask);
            EXPECT_EQ(got.scale_shift, want.scale_shift);
        }
    }
    // A 32-bit mode leaves the layout as it was.
    channel_layout = ChannelLayout{};
    // 77 is a marker that no real layout would give. TestDisplay computes a layout only up to 16
    // bits, so at 32 bits the marker can be lost only if setting the mode touches the layout.
    channel_layout.red.position = 77;
    {
        TestDisplay d(640, 480, 32);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(channel_layout.red.position, 77);
    }
}

TEST(DisplayDevice, TextureFormatChoice)
{
    // Both globals are overwritten by each case below. The loop uses EXPECT, not ASSERT, so a
    // failed case still reaches the lines that restore them.
    const auto saved = offered_texture_formats;
    const uint8_t saved_pref = prefer_16bit_textures;
    struct Case {
        uint8_t prefer;
        std::vector<PixelFormat> offered;
        PixelFormat expect;
    } cases[] = {
        {1, {FORMAT_4444, FORMAT_1555, FORMAT_565}, FORMAT_565},
        {0, {FORMAT_1555, FORMAT_4444}, FORMAT_1555},
        {0, {FORMAT_565, FORMAT_1555, FORMAT_4444, FORMAT_8888}, FORMAT_8888},
        {1, {FORMAT_4444}, PixelFormat{}},
    };
    for (const Case& c : cases) {
        prefer_16bit_textures = c.prefer;
        offered_texture_formats = c.offered;
        // Starts as a nonsense format, so the last case proves that the output is cleared when no
        // offered format suits, not merely left alone.
        PixelFormat out{16, 1, 1, 1, 1};
        choose_texture_format(nullptr, 0, &out);
        EXPECT_EQ(out, c.expect);
    }
    offered_texture_formats = saved;
    prefer_16bit_textures = saved_pref;
}

TEST(DisplayDevice, ModesAndPublishedValues)
{
    {
        TestDisplay d(800, 600, 16);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(display_width, 800);
        EXPECT_EQ(display_height, 600);
        EXPECT_EQ(display_bpp, 16);
        EXPECT_EQ(back_buffer->format, FORMAT_565);
        // The clip edges are the last visible pixel, hence 799 and not 800.
        EXPECT_EQ(view_clip_right, 799);
        EXPECT_EQ(view_clip_bottom, 599);
        EXPECT_EQ(screen_center_x, 400.0f);
        // The zoom is relative to a 640 wide screen: 800 / 640 = 1.25.
        EXPECT_FLOAT_EQ(projection_zoom, 1.25f);
        EXPECT_EQ(texture_pixel_format, FORMAT_565);
    }
    // An unknown size and an unsupported depth are both refused with false.
    EXPECT_FALSE(set_display_mode(333, 200, 16));
    EXPECT_FALSE(set_display_mode(640, 480, 8));
}

TEST(VirtualCoordinates, ScaleWithTheMode)
{
    struct Case {
        // Expected values scale by last pixel over last virtual unit and drop the fraction: x 10
        // at 800 wide is 10 * 799 / 639 = 12.5, so 12. A y of 639 lies beyond the virtual height
        // and is scaled on without clamping.
        int w, h, v, expect_x, expect_y;
    } cases[] = {{800, 600, 639, 799, 599 * 639 / 479},
                 {800, 600, 320, 400, 320 * 599 / 479},
                 {800, 600, 10, 12, 12},
                 {1024, 768, 100, 160, 100 * 767 / 479},
                 {1024, 768, 1, 1, 1},
                 {640, 480, 639, 639, 639 * 479 / 479}};
    for (const Case& c : cases) {
        TestDisplay d(c.w, c.h, 16);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(virtual_to_pixel_x(c.v), c.expect_x) << c.w << " " << c.v;
        EXPECT_EQ(virtual_to_pixel_y(c.v), c.expect_y) << c.h << " " << c.v;
    }
    TestDisplay d(800, 600, 16);
    // The last virtual row must land exactly on the last pixel row.
    EXPECT_EQ(virtual_to_pixel_y(479), 599);
}

TEST(Primitives, PixelRectangleFillsExactlyItsPixels)
{
    TestDisplay d(800, 600, 32);
    ASSERT_TRUE(d.ok);
    // With 1 as the last argument the numbers are pixels and are not scaled at 800x600; the later
    // call with 0 gives virtual units.
    fill_rect(100, 100, 50, 20, 2, 1);
    // The scan reaches five pixels past each side, so a fill that is too large fails too.
    for (int y = 95; y < 125; ++y)
        for (int x = 95; x < 155; ++x)
            ASSERT_EQ(d.px(x, y), (x >= 100 && x < 150 && y >= 100 && y < 120) ? 0xFFFFFFu : 0u) << x << "," << y;
    // Virtual width 10 at 800x600 covers 12 pixels.
    d.clear(0);
    fill_rect(0, 0, 10, 1, 2, 0);
    EXPECT_EQ(d.px(11, 0), 0xFFFFFFu);
    EXPECT_EQ(d.px(12, 0), 0u);
}

TEST(Primitives, IntensityAndOpacity)
{
    TestDisplay d(640, 480, 32);
    ASSERT_TRUE(d.ok);
    intensity_percent = 50;
    fill_rect(0, 0, 4, 4, 2, 0);
    // Half of 255, rounded down, is 127, or 0x7F.
    EXPECT_EQ(d.px(1, 1), 0x7F7F7Fu);
    draw_line_dimmed(0, 10, 10, 10, 2, 255);
    EXPECT_EQ(d.px(5, 10), 0x7F7F7Fu);
    intensity_percent = 100;
    d.clear(0x102030);
    fill_rect_translucent(0, 0, 4, 4, 6, 0, 0);
    EXPECT_EQ(d.px(1, 1), 0x102030u);
    fill_rect_translucent(0, 0, 4, 4, 6, 255, 0);
    EXPECT_EQ(d.px(1, 1), 0xFF0000u);
    fill_rect_argb(0, 0, 4, 4, 0x800000FFu, 0, 0);
    // Alpha 0x80 is 128 of 255: the red below keeps 127 (0x7F) and the blue adds 128 (0x80).
    EXPECT_EQ(d.px(1, 1), 0x7F0080u);
}

TEST(Primitives, PointsAdditiveAndReplacing)
{
    TestDisplay d(640, 480, 32);
    ASSERT_TRUE(d.ok);
    d.clear(0xFFFFFF);
    draw_point(10, 10, 40, 50, 60, 1);
    // The last argument 1 adds the colour to what is there, and white cannot get brighter. With 0
    // the point replaces the pixel: 40, 50, 60 is 0x28323C.
    EXPECT_EQ(d.px(10, 10), 0xFFFFFFu);
    draw_point(10, 10, 40, 50, 60, 0);
    EXPECT_EQ(d.px(10, 10), 0x28323Cu);
    EXPECT_EQ(d.px(11, 10), 0xFFFFFFu); // one pixel only
    EXPECT_EQ(d.px(10, 11), 0xFFFFFFu);
}

TEST(Primitives, ClipRectangleLimitsDrawing)
{
    TestDisplay d(640, 480, 32);
    ASSERT_TRUE(d.ok);
    // The order is left, right, top, bottom, and all four edges belong to the visible area.
    // apply_clip_viewport then carries them over to the view_clip values.
    clip_rect = ClipRect{100, 200, 50, 150};
    apply_clip_viewport();
    EXPECT_EQ(view_clip_left, 100);
    EXPECT_EQ(view_clip_bottom, 150);
    fill_rect(0, 0, 640, 480, 2, 0);
    // The coarse steps still hit columns 99 and 201 and row 49, just outside the rectangle. The
    // corner at 200,150 is not on the grid, so it is checked separately.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 3)
            ASSERT_EQ(d.px(x, y), (x >= 100 && x <= 200 && y >= 50 && y <= 150) ? 0xFFFFFFu : 0u) << x << "," << y;
    EXPECT_EQ(d.px(200, 150), 0xFFFFFFu);
    EXPECT_EQ(d.px(201, 150), 0u);
}

TEST(Primitives, OutlineLeavesTheCorners)
{
    TestDisplay d(640, 480, 32);
    ASSERT_TRUE(d.ok);
    draw_rect_outline(10, 10, 20, 10, 2);
    // The rectangle spans x 10 to 29 and y 10 to 19. Its sides start one pixel in, so the corner
    // pixels stay dark, as does the inside.
    EXPECT_EQ(d.px(10, 10), 0u);
    EXPECT_EQ(d.px(29, 19), 0u);
    EXPECT_EQ(d.px(11, 10), 0xFFFFFFu);
    EXPECT_EQ(d.px(10, 11), 0xFFFFFFu);
    EXPECT_EQ(d.px(29, 18), 0xFFFFFFu);
    EXPECT_EQ(d.px(15, 15), 0u);
}

TEST(ScreenLines, ClippedAdditiveIgnoringIntensity)
{
    TestDisplay d(640, 480, 32);
    ASSERT_TRUE(d.ok);
    clip_rect = ClipRect{100, 200, 100, 200};
    // A low intensity shows that these lines ignore it: at 10 percent the pixels would be far
    // darker than 0xFE.
    intensity_percent = 10;
    draw_screen_line(150, 0, 150, 479, 2.0f, 255); // vertical, crosses the whole rectangle
    EXPECT_EQ(d.px(150, 100), 0xFEFEFEu);          // 255 * 255 >> 8
    EXPECT_EQ(d.px(150, 99), 0u);
    EXPECT_EQ(d.px(150, 199), 0xFEFEFEu);
    EXPECT_EQ(d.px(150, 201), 0u);
    draw_screen_line(0, 120, 639, 120, 2.0f, 255); // horizontal, clipped at L and R
    EXPECT_EQ(d.px(100, 120), 0xFEFEFEu);
    EXPECT_EQ(d.px(99, 120), 0u);
    // The ends differ by only 0.4 in y, which counts as flat, and the line lies wholly above the
    // top edge at 100.
    draw_screen_line(120, 90.5f, 180, 90.9f, 2.0f, 255);  // flat line above the clip: nothing
    draw_screen_line(120, 99.5f, 180, 150.0f, 2.0f, 255); // |dy| >= 1, clipped at the top
    EXPECT_EQ(d.px(150, 90), 0u);
    intensity_percent = 100;
}

TEST(FlatQuads, TransparencyLayersAndCapacity)
{
    TestDisplay d(640, 480, 32);
    ASSERT_TRUE(d.ok);
    current_screen = 15;
    queue_flat_quad(0, 0, 10, 10, 255, 0, 0, 0, 1, 0, 0, 0, 0);    // a = 0: opaque
    queue_flat_quad(20, 0, 10, 10, 0, 255, 0, 255, 1, 0, 0, 0, 0); // a = 255: invisible
    flush_triangles(1);
    EXPECT_EQ(d.px(5, 5), 0xFF0000u);
    EXPECT_EQ(d.px(25, 5), 0u);
    EXPECT_EQ(flat_quad_count, 0); // screen 15 empties after the first layer drawn

    current_screen = 2;
    quad_layer = 1;
    queue_flat_quad(40, 0, 10, 10, 0, 0, 255, 0, 1, 0, 0, 0, 0);
    flush_triangles(1);
    EXPECT_EQ(flat_quad_count, 1); // kept until layer 3
    flush_triangles(3);
    EXPECT_EQ(flat_quad_count, 0);

    // Each quad is one pixel wide at x = i, so the pixel at x tells whether quad number x was
    // kept.
    for (int i = 0; i < FLAT_QUAD_MAX + 1; ++i) queue_flat_quad(float(i), 100, 1, 1, 255, 255, 255, 0, 1, 0, 0, 0, 0);
    EXPECT_EQ(flat_quad_count, FLAT_QUAD_MAX);
    flush_triangles(1);
    EXPECT_EQ(d.px(499, 100), 0xFFFFFFu);
    EXPECT_EQ(d.px(500, 100), 0u); // the 501st quad was dropped
    // Screen 2 keeps its quads until layer 3 is flushed, so this empties the queue for later
    // tests.
    flush_triangles(3);
    current_screen = 0;
}

TEST(FlatQuads, RoundedBoxCutsItsCorners)
{
    TestDisplay d(640, 480, 32);
    ASSERT_TRUE(d.ok);
    current_screen = 15;
    draw_rounded_box(10, 10, 20, 20, 255, 255, 255, 0, 1, 0, 0, 0, 0);
    flush_triangles(1);
    EXPECT_EQ(d.px(10, 10), 0u);
    // In the second row of the box the fill starts at x 14, four pixels in from the left edge.
    EXPECT_EQ(d.px(14, 11), 0xFFFFFFu);
    EXPECT_EQ(d.px(13, 11), 0u);
    EXPECT_EQ(d.px(20, 20), 0xFFFFFFu);
    current_screen = 0;
}

TEST(BackBuffer, ReadsPixelsAsBGR)
{
    {
        TestDisplay d(640, 480, 16);
        ASSERT_TRUE(d.ok);
        reinterpret_cast<uint16_t*>(surface_row(back_buffer, 2))[3] = 0xF800; // full red
        ASSERT_TRUE(lock_back_buffer());
        EXPECT_EQ(ScreenPixelMeret, 2);
        // Red comes back in the low byte. Its five bits are only shifted up, 31 << 3 = 0xF8, and
        // not stretched to 0xFF.
        EXPECT_EQ(read_screen_pixel(3, 2), 0x0000F8u);
        uint16_t row[4];
        copy_screen_row(0, 2, 4, row);
        EXPECT_EQ(row[3], 0xF800);
        unlock_back_buffer();
    }
    TestDisplay d(640, 480, 32);
    ASSERT_TRUE(d.ok);
    reinterpret_cast<uint32_t*>(surface_row(back_buffer, 0))[0] = 0x00123456;
    ASSERT_TRUE(lock_back_buffer());
    EXPECT_EQ(ScreenPixelMeret, 4);
    EXPECT_EQ(read_screen_pixel(0, 0), 0x563412u);
    unlock_back_buffer();
    ot2test::CatchFatalErrors fatal;
    uint8_t dst[4];
    EXPECT_THROW(copy_screen_row(0, 0, -1, dst), FatalErrorException);
}

TEST(BackBuffer, FillHelpers)
{
    uint32_t w[3] = {1, 2, 3};
    // A count of zero must leave the first word alone. Counts are elements, not bytes, so the call
    // with 2 stops before w[2].
    fill_words32(w, 0, 9);
    EXPECT_EQ(w[0], 1u);
    fill_words32(w, 2, 9);
    EXPECT_EQ(w[1], 9u);
    EXPECT_EQ(w[2], 3u);
    uint16_t h[2] = {0, 0};
    fill_words16(h, 2, 0xABCD);
    EXPECT_EQ(h[1], 0xABCD);
    uint32_t c[2] = {0, 0};
    // The source comes first and the destination second.
    copy_words32(w, c, 2);
    EXPECT_EQ(c[1], 9u);
}

TEST(Flip, PresentsAndKeepsTheFrame)
{
    TestDisplay d(640, 480, 16);
    ASSERT_TRUE(d.ok);
    // The scene is opened here so that the check after the flip proves the flip closes it.
    begin_scene_once();
    fill_rect(0, 0, 2, 2, 6, 0);
    EXPECT_EQ(flip_screen(), 0);
    EXPECT_FALSE(scene_open);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(surface_row(primary_surface, 0))[0], 0xF800);
}

} // namespace
