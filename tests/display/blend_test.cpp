/*
 * Checks additive blending, where a colour is added to pixels and each channel stops at its
 * maximum, and the snapshots that copy the back buffer into an image slot. The blend functions are
 * first run on plain memory buffers: single pixels against worked values, then whole rectangles
 * against the single-pixel function. 16-bit pixels depend on the global channel_layout, so those
 * tests set it for their own duration. The later tests need a real display and compare the screen
 * or slots 52 to 54 with what was painted.
 */
#include "display/blend.h"
#include "display_support.h"
#include "base/routines.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Sets the display's 16-bit layout for the test and puts the old one back.
struct Layout16 {
    // The old layout is saved in the initialiser, before the body overwrites the global.
    explicit Layout16(const platform::PixelFormat& f) : saved(channel_layout)
    {
        compute_channel_layout(f, channel_layout);
    }
    ~Layout16() { channel_layout = saved; }
    ChannelLayout saved;
};

// Takes field values, not 0 to 255 channels: red and blue up to 31, green up to 63. Nothing is
// masked, so a larger value would spill into the neighbouring field.
constexpr uint16_t rgb565(int r, int g, int b) { return uint16_t(r << 11 | g << 5 | b); }

// The amounts are given as 0 to 255 and count in steps of 8 for red and blue and 4 for green, so
// 7, 3, 7 adds nothing and 8, 4, 8 adds one to each field. Red 30 stands for 240, and 240 + 16 =
// 256 is over the top, so the field ends at 31 without carrying into its neighbour.
TEST(BlendAdd, SixteenBitChannelsSaturate)
{
    Layout16 layout(platform::FORMAT_565);
    struct Case {
        uint16_t pixel;
        int blue, green, red;
        uint16_t expected;
        const char* why;
    } cases[] = {
        {rgb565(0, 0, 0), 255, 0, 0, rgb565(0, 0, 31), "blue 255 fills the blue field"},
        {rgb565(17, 40, 3), 255, 0, 0, rgb565(17, 40, 31), "blue 255 leaves green and red alone"},
        {rgb565(31, 63, 0), 255, 0, 0, rgb565(31, 63, 31), "blue 255 next to full green and red"},
        {0xFFFF, 10, 10, 10, 0xFFFF, "white stays white"},
        {rgb565(0, 0, 0), 7, 3, 7, rgb565(0, 0, 0), "less than one step of each field changes nothing"},
        {rgb565(0, 0, 0), 8, 4, 8, rgb565(1, 1, 1), "one step of each field"},
        {rgb565(30, 62, 30), 16, 16, 16, rgb565(31, 63, 31), "a sum past 255 is cut to the top"},
        {rgb565(10, 20, 5), 0, 0, 0, rgb565(10, 20, 5), "adding nothing keeps the pixel"},
    };
    for (const Case& c : cases) {
        uint16_t p = c.pixel;
        // The amounts go in as blue, green, red, the reverse of rgb565's order.
        blend_add_pixel(2, &p, 1, 0, 0, c.blue, c.green, c.red);
        EXPECT_EQ(p, c.expected) << c.why;
    }
}

TEST(BlendAdd, FiveFiveFiveLayout)
{
    Layout16 layout(platform::FORMAT_555);
    uint16_t p = uint16_t(3 << 10 | 4 << 5 | 5);
    // Here green has five bits, so 16 is two steps and 4 becomes 6; with a six-bit green it would
    // be four. Blue 5 + 1 gives 6, and red is filled up to 31.
    blend_add_pixel(2, &p, 1, 0, 0, 8, 16, 255);
    EXPECT_EQ(p, uint16_t(31 << 10 | 6 << 5 | 6));
}

// Pixels of 3 and 4 bytes have a fixed byte order, so no layout is set. With 24 bits the fourth
// byte already belongs to the next pixel and must not change.
TEST(BlendAdd, WideBytesAreBlueGreenRedAndTheFourthStays)
{
    struct Case {
        int bytes;
        uint8_t pixel[4];
        int blue, green, red;
        uint8_t expected[4];
        const char* why;
    } cases[] = {
        {4, {0, 0, 100, 0x77}, 0, 0, 200, {0, 0, 255, 0x77}, "red 100 + 200 gives 255; byte 3 keeps its value"},
        {4, {10, 20, 30, 0xFF}, 1, 2, 3, {11, 22, 33, 0xFF}, "bytes 0, 1, 2 are blue, green, red"},
        {4, {250, 250, 250, 0}, 10, 10, 10, {255, 255, 255, 0}, "each channel saturates"},
        {3, {10, 20, 30, 0x55}, 1, 2, 3, {11, 22, 33, 0x55}, "24-bit pixels"},
    };
    for (const Case& c : cases) {
        uint8_t p[4];
        std::memcpy(p, c.pixel, 4);
        blend_add_pixel(c.bytes, p, 1, 0, 0, c.blue, c.green, c.red);
        EXPECT_EQ(0, std::memcmp(p, c.expected, 4)) << c.why;
    }
}

TEST(BlendAdd, PixelAddressIsRowWidthPixelsARow)
{
    struct Case {
        // The row width is counted in pixels. For 2 bytes, width 5 and the point (2, 3), the pixel
        // is 3 * 5 + 2 = 17 and starts at byte 34.
        int bytes;
        int row_width, x, y;
    } cases[] = {{2, 5, 2, 3}, {3, 5, 2, 3}, {4, 7, 6, 0}, {4, 7, 0, 2}};
    Layout16 layout(platform::FORMAT_565);
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer(size_t(c.bytes) * 40, 0);
        blend_add_pixel(c.bytes, buffer.data(), c.row_width, c.x, c.y, 255, 255, 255);
        const size_t at = size_t(c.bytes) * size_t(c.y * c.row_width + c.x);
        for (size_t i = 0; i < buffer.size(); ++i) {
            // Adding 255 to zeros makes all the colour bytes non-zero. Of a 4-byte pixel just
            // three may change, hence the limit of 3.
            const bool inside = i >= at && i < at + size_t(std::min(c.bytes, 3));
            ASSERT_EQ(buffer[i] != 0, inside) << c.bytes << " bytes, byte " << i;
        }
    }
}

TEST(BlendAdd, RectAddsRedGreenBlueSourcesPixelByPixel)
{
    Layout16 layout(platform::FORMAT_565);
    const int count = 13, rows = 7, n = count * rows;
    std::vector<uint8_t> source(size_t(n) * 3);
    for (int i = 0; i < n; ++i) {
        // The products wrap at 256, which is fine here: the source just has to differ from pixel
        // to pixel and from channel to channel.
        source[3 * i] = uint8_t(i * 3);     // red
        source[3 * i + 1] = uint8_t(i * 5); // green
        source[3 * i + 2] = uint8_t(i * 7); // blue
    }
    for (int bytes : {2, 3, 4}) {
        std::vector<uint8_t> buffer(size_t(n) * size_t(bytes));
        for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(i * 11);
        // Copied before the blend, because blend_add_rect changes the buffer in place and the
        // reference has to start from the same pixels.
        std::vector<uint8_t> expected = buffer;
        blend_add_rect(bytes, buffer.data(), source.data(), count, rows);
        for (int i = 0; i < n; ++i)
            blend_add_pixel(bytes, expected.data(), count, i % count, i / count, source[3 * i + 2], source[3 * i + 1],
                            source[3 * i]);
        EXPECT_EQ(buffer, expected) << bytes << " bytes a pixel";
    }
}

TEST(BlendAdd, RectOf334By188TouchesExactly62792Pixels)
{
    Layout16 layout(platform::FORMAT_565);
    const int count = 334, rows = 188, guard = 16;
    // An amount of 16 is at least one step in all the tested formats, so a pixel that was reached
    // can't stay at 0.
    const std::vector<uint8_t> source(size_t(count) * rows * 3, 16);
    for (int bytes : {2, 3, 4}) {
        // The guard pixels in front and behind make a write outside the rectangle visible instead
        // of letting it hit other memory.
        std::vector<uint8_t> buffer(size_t(count * rows + 2 * guard) * size_t(bytes), 0);
        blend_add_rect(bytes, buffer.data() + guard * bytes, source.data(), count, rows);
        int touched = 0, first = -1, last = -1;
        for (int i = 0; i < count * rows + 2 * guard; ++i) {
            bool changed = false;
            for (int k = 0; k < bytes; ++k) changed |= buffer[size_t(i) * bytes + k] != 0;
            if (!changed) continue;
            ++touched;
            if (first < 0) first = i;
            last = i;
        }
        EXPECT_EQ(touched, 62792) << bytes << " bytes a pixel";
        EXPECT_EQ(first, guard) << bytes << " bytes a pixel";
        // 334 x 188 is 62792. First and last lie exactly that far apart, and as many pixels were
        // touched, so there can be no gap between them.
        EXPECT_EQ(last, guard + 62792 - 1) << bytes << " bytes a pixel: one contiguous run";
    }
    std::vector<uint8_t> untouched(8, 0x22);
    blend_add_rect(4, untouched.data(), source.data(), 0, 5);
    blend_add_rect(4, untouched.data(), source.data(), 2, -1);
    EXPECT_EQ(untouched, std::vector<uint8_t>(8, 0x22)) << "an empty or negative size adds nothing";
}

class BlendDisplay : public ::testing::TestWithParam<int> {
protected:
    BlendDisplay() : display(640, 480, GetParam()) {}
    ~BlendDisplay() override
    {
        // These are the slots the snapshots go to; they are freed here, before the display member
        // is destroyed.
        for (int slot = 52; slot <= 54; ++slot) unload_image(slot);
    }
    TestDisplay display;
};

TEST(BlendAddCall, AdditivePointOnTheScreen)
{
    TestDisplay display(640, 480, 32);
    ASSERT_TRUE(display.ok);
    TestDisplay::clear(0x402010);
    blend_add_call(nullptr, 0, 100, 60, 8, 16, 40); // blue, green, red
    // The pixel is read after the scene has ended, so the point has reached the back buffer by
    // then.
    end_scene();
    EXPECT_EQ(TestDisplay::px(100, 60), 0x683018u) << "red 0x40 + 40, green 0x20 + 16, blue 0x10 + 8";
    EXPECT_EQ(TestDisplay::px(103, 60), 0x402010u);
    blend_add_call(nullptr, 0, 100, 60, 255, 255, 255);
    end_scene();
    EXPECT_EQ(TestDisplay::px(100, 60), 0xFFFFFFu) << "the sum saturates";
}

// A picture in the back buffer, different at every pixel for a salt.
void paint_back_buffer(int salt)
{
    std::vector<uint32_t> argb(size_t(display_width) * display_height);
    for (int y = 0; y < display_height; ++y)
        for (int x = 0; x < display_width; ++x)
            argb[size_t(y) * display_width + x] = 0xFF000000u | uint32_t((x + salt) & 0xFF) << 16 |
                                                  uint32_t(y & 0xFF) << 8 | (uint32_t((x ^ y) + salt) & 0xFF);
    platform::surface_write_argb(back_buffer, 0, 0, display_width, display_height, argb.data(), display_width);
}

bool slot_equals_back_buffer(int slot)
{
    platform::Surface* s = get_image_surface(slot);
    // Size and format have to agree first, because the row comparison below uses the back buffer's
    // row length for both surfaces.
    if (!s || s->width != back_buffer->width || s->height != back_buffer->height || !(s->format == back_buffer->format))
        return false;
    // Counts the pixel bytes alone, as the padding at the end of a row may differ between two
    // equal pictures.
    const size_t row = size_t(back_buffer->width) * size_t(back_buffer->format.bits / 8);
    for (int y = 0; y < s->height; ++y)
        if (std::memcmp(platform::surface_row(s, y), platform::surface_row(back_buffer, y), row) != 0) return false;
    return true;
}

TEST_P(BlendDisplay, SnapshotCopiesTheBackBuffer)
{
    ASSERT_TRUE(display.ok);
    paint_back_buffer(0);
    // Snapshot n goes to slot 51 + n, so 2 fills slot 53 and the slots on both sides have to stay
    // empty.
    create_work_surface(2);
    ASSERT_TRUE(image_slots[53].loaded);
    EXPECT_TRUE(slot_equals_back_buffer(53));
    EXPECT_FALSE(image_slots[52].loaded);
    EXPECT_FALSE(image_slots[54].loaded);
    EXPECT_EQ(image_slots[53].tile_columns, 10);
    // 10 by 8 agrees with tiles of 64 pixels: 640 / 64 = 10, and 480 / 64 = 7.5 is rounded up so
    // that the lowest rows are covered.
    EXPECT_EQ(image_slots[53].tile_rows, 8);

    // The second snapshot reuses the slot's surface, and its tiles upload again.
    platform::Surface* first = get_image_surface(53);
    // Marks the tiles as uploaded by hand. The second snapshot must clear the marks, or the screen
    // would go on showing the first picture from the old tiles.
    for (int i = 0; i < image_slots[53].tile_columns * image_slots[53].tile_rows; ++i)
        image_slots[53].tiles[i].ready = 1;
    paint_back_buffer(77);
    create_work_surface(2);
    EXPECT_EQ(get_image_surface(53), first) << "one slot, one surface";
    EXPECT_TRUE(slot_equals_back_buffer(53)) << "the second call's picture";
    for (int i = 0; i < image_slots[53].tile_columns * image_slots[53].tile_rows; ++i)
        ASSERT_EQ(image_slots[53].tiles[i].ready, 0) << "tile " << i;
    EXPECT_EQ(back_buffer->lock_count, 0) << "the back buffer is unlocked again";
}

TEST_P(BlendDisplay, SnapshotReplacesAPictureOfAnotherSize)
{
    ASSERT_TRUE(display.ok);
    // The 64 x 32 surface can't hold the screen, so here, unlike with a second snapshot, the slot
    // needs a new surface.
    create_blank_image(54, 64, 32); // as if the slot's own picture had been loaded
    paint_back_buffer(5);
    create_work_surface(3);
    EXPECT_TRUE(slot_equals_back_buffer(54));
}

TEST_P(BlendDisplay, SnapshotNumbersOutsideOneToThreeDoNothing)
{
    ASSERT_TRUE(display.ok);
    for (int n : {0, 4, -1}) create_work_surface(n);
    // By the rule 51 + n the numbers 0 and 4 would land in slots 51 and 55, so the check reaches
    // one slot further on both sides.
    for (int slot = 51; slot <= 55; ++slot) EXPECT_FALSE(image_slots[slot].loaded) << slot;
}

INSTANTIATE_TEST_SUITE_P(Depths, BlendDisplay, ::testing::Values(16, 32));

} // namespace
