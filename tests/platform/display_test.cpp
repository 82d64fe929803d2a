// Surfaces of the display stand-in: formats, block copies, colour key, fill, presenting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/raster.h"
#include "test_support.h"

using namespace platform;

namespace {

TEST(Display, OneDriverAndTheModesOfBothDepths)
{
    ASSERT_EQ(display_drivers(), std::vector<std::string>{"Orvandel Software Display"});
    bool has640x16 = false, has1024x32 = false;
    for (const DisplayMode& m : display_modes()) {
        has640x16 |= m.width == 640 && m.height == 480 && m.bpp == 16;
        has1024x32 |= m.width == 1024 && m.height == 768 && m.bpp == 32;
    }
    EXPECT_TRUE(has640x16);
    EXPECT_TRUE(has1024x32);
    EXPECT_EQ(display_format_for_bpp(16), FORMAT_565);
    EXPECT_EQ(display_format_for_bpp(15), FORMAT_555);
    EXPECT_EQ(display_format_for_bpp(32), FORMAT_X888);
    EXPECT_EQ(display_format_for_bpp(8).bits, 0);
    EXPECT_EQ(texture_formats(), (std::vector<PixelFormat>{FORMAT_565, FORMAT_1555, FORMAT_4444, FORMAT_8888}));
}

TEST(Display, PackAndUnpackPerFormat)
{
    struct Case {
        PixelFormat f;
        uint32_t argb, packed, back;
    } cases[] = {
        {FORMAT_565, 0xFFFF8040, 0xFC08, 0xFFFF8242},      {FORMAT_565, 0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF},
        {FORMAT_555, 0xFFFF8040, 0x7E08, 0xFFFF8442},      {FORMAT_1555, 0x80FF0000, 0xFC00, 0xFFFF0000},
        {FORMAT_1555, 0x7FFF0000, 0x7C00, 0x00FF0000},     {FORMAT_4444, 0x8040C0F0, 0x84CF, 0x8844CCFF},
        {FORMAT_8888, 0x12345678, 0x12345678, 0x12345678}, {FORMAT_X888, 0x12345678, 0x00345678, 0xFF345678},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pack_argb(c.f, c.argb), c.packed) << std::hex << c.argb;
        EXPECT_EQ(unpack_argb(c.f, c.packed), c.back) << std::hex << c.packed;
    }
}

TEST(Display, BlitWithAndWithoutColourKey)
{
    Surface* src = surface_create(4, 1, FORMAT_565);
    Surface* dst = surface_create(8, 2, FORMAT_565);
    auto* s = reinterpret_cast<uint16_t*>(surface_row(src, 0));
    s[0] = 0x1111, s[1] = 0, s[2] = 0x2222, s[3] = 0;
    surface_set_colour_key(src, 0, 0);
    surface_fill(dst, nullptr, 0x5555);
    ASSERT_EQ(surface_blt_fast(dst, 2, 1, src, Rect{0, 0, 4, 1}, true), DD_OK);
    auto* d = reinterpret_cast<uint16_t*>(surface_row(dst, 1));
    EXPECT_EQ((std::vector<uint16_t>(d, d + 8)),
              (std::vector<uint16_t>{0x5555, 0x5555, 0x1111, 0x5555, 0x2222, 0x5555, 0x5555, 0x5555}));
    ASSERT_EQ(surface_blt_fast(dst, 6, 0, src, Rect{0, 0, 4, 1}, false), DD_OK); // clipped at the right
    d = reinterpret_cast<uint16_t*>(surface_row(dst, 0));
    EXPECT_EQ(d[6], 0x1111);
    EXPECT_EQ(d[7], 0);
    // Formats must agree; reversed rectangles are refused.
    Surface* other = surface_create(4, 1, FORMAT_X888);
    EXPECT_EQ(surface_blt_fast(other, 0, 0, src, Rect{0, 0, 4, 1}, false), DDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(surface_blt_fast(dst, 0, 0, src, Rect{3, 0, 1, 1}, false), DDERR_INVALIDRECT);
    // A stretched copy doubles every pixel.
    Surface* wide = surface_create(8, 1, FORMAT_565);
    ASSERT_EQ(surface_blt_scaled(wide, Rect{0, 0, 8, 1}, src, Rect{0, 0, 4, 1}, false), DD_OK);
    d = reinterpret_cast<uint16_t*>(surface_row(wide, 0));
    EXPECT_EQ((std::vector<uint16_t>(d, d + 8)), (std::vector<uint16_t>{0x1111, 0x1111, 0, 0, 0x2222, 0x2222, 0, 0}));
    for (Surface* x : {src, dst, other, wide}) surface_release(x);
}

TEST(Display, LockUnlockAndVersion)
{
    Surface* s = surface_create(3, 3, FORMAT_X888);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pitch % 16, 0);
    SurfaceLock lock;
    uint32_t v0 = s->version;
    ASSERT_EQ(surface_lock(s, &lock), DD_OK);
    reinterpret_cast<uint32_t*>(lock.bits)[0] = 0x00ABCDEF;
    ASSERT_EQ(surface_unlock(s), DD_OK);
    EXPECT_NE(s->version, v0);
    EXPECT_EQ(surface_argb_view(s)[0], 0xFFABCDEFu);
    EXPECT_EQ(surface_unlock(s), DDERR_NOTLOCKED);
    EXPECT_EQ(surface_create(0, 5, FORMAT_565), nullptr);
    EXPECT_EQ(surface_create(5, 5, PixelFormat{24, 0xFF0000, 0xFF00, 0xFF, 0}), nullptr);
    surface_release(s);
}

TEST(Display, PresentConvertsAndAppliesTheGammaRamp)
{
    Surface* back = surface_create(2, 1, FORMAT_565);
    auto* row = reinterpret_cast<uint16_t*>(surface_row(back, 0));
    row[0] = 0xF800, row[1] = 0x07FF;
    uint32_t out[2];
    display_reset_gamma_ramp();
    display_convert_for_present(back, out, 2);
    EXPECT_EQ(out[0], 0x00FF0000u);
    EXPECT_EQ(out[1], 0x0000FFFFu);
    uint16_t half[256];
    for (int i = 0; i < 256; ++i) half[i] = uint16_t(i * 128);
    display_set_gamma_ramp(half, half, half);
    display_convert_for_present(back, out, 2);
    EXPECT_EQ(out[0], 0x007F0000u);
    EXPECT_EQ(out[1], 0x00007F7Fu);
    display_reset_gamma_ramp();
    surface_release(back);
}

// What presenting shows of one pixel, worked out pixel by pixel: its channels widened to 8 bits,
// then each through the ramp.
uint32_t shown_pixel(const PixelFormat& f, uint32_t pixel, const uint16_t (&ramp)[3][256])
{
    const uint32_t argb = unpack_argb(f, pixel);
    return uint32_t(ramp[0][(argb >> 16) & 0xFF] >> 8) << 16 | uint32_t(ramp[1][(argb >> 8) & 0xFF] >> 8) << 8 |
           uint32_t(ramp[2][argb & 0xFF] >> 8);
}

// Presenting's conversion against shown_pixel, and the flip's copy of the shown frame.
void check_present_against_pixel_by_pixel()
{
    // Every depth the display offers (and 15-bit, asked for explicitly) and the texture formats a
    // surface may also have; widths that leave part of a register, output rows longer than the
    // picture (what lies beyond must stay as it was), rows enough for several stripes of the
    // raster threads; under the identity ramp and two others.
    // Each format follows another under the same ramp, and each ramp follows another with the
    // same format (the list ends with the format it starts with), so nothing stays from before.
    std::vector<PixelFormat> formats;
    for (const DisplayMode& m : display_modes()) formats.push_back(display_format_for_bpp(m.bpp));
    formats.push_back(display_format_for_bpp(15));
    for (const PixelFormat& f : texture_formats()) formats.push_back(f);
    formats.push_back(formats.front());
    uint16_t ramps[3][3][256];
    for (int i = 0; i < 256; ++i) {
        ramps[0][0][i] = ramps[0][1][i] = ramps[0][2][i] = uint16_t(i * 257);
        ramps[1][0][i] = uint16_t(65535 - i * 257);                 // red turned over
        ramps[1][1][i] = uint16_t(i * 128);                         // green halved
        ramps[1][2][i] = uint16_t(std::min(65535, i * 257 + 9000)); // blue lifted
        ramps[2][0][i] = ramps[2][1][i] = ramps[2][2][i] = uint16_t(65535.0 * std::sqrt(i / 255.0));
    }
    const struct {
        int width, height, out_extra;
    } sizes[] = {{1, 1, 0}, {3, 2, 1}, {17, 3, 5}, {33, 2, 0}, {641, 2, 3}, {5, 300, 2}};
    uint32_t seed = 7;
    for (int pass = 0; pass < 2; ++pass)
        for (auto& ramp : ramps) {
            display_set_gamma_ramp(ramp[0], ramp[1], ramp[2]);
            for (const PixelFormat& f : formats)
                for (const auto& size : sizes) {
                    Surface* back = surface_create(size.width, size.height, f);
                    ASSERT_NE(back, nullptr);
                    for (int y = 0; y < size.height; ++y)
                        for (int x = 0; x < size.width; ++x) {
                            seed = seed * 1103515245u + 12345u;
                            const uint32_t v = seed ^ (seed >> 15);
                            if (f.bits == 16)
                                reinterpret_cast<uint16_t*>(surface_row(back, y))[x] = uint16_t(v);
                            else
                                reinterpret_cast<uint32_t*>(surface_row(back, y))[x] = v;
                        }
                    const int out_pitch = size.width + size.out_extra;
                    std::vector<uint32_t> out(size_t(out_pitch) * size_t(size.height), 0xDEADBEEFu);
                    display_convert_for_present(back, out.data(), out_pitch);
                    for (int y = 0; y < size.height; ++y)
                        for (int x = 0; x < out_pitch; ++x) {
                            const uint32_t got = out[size_t(y) * size_t(out_pitch) + size_t(x)];
                            if (x >= size.width) {
                                ASSERT_EQ(got, 0xDEADBEEFu) << "past the row, x " << x;
                                continue;
                            }
                            const uint32_t pixel = f.bits == 16 ? reinterpret_cast<uint16_t*>(surface_row(back, y))[x]
                                                                : reinterpret_cast<uint32_t*>(surface_row(back, y))[x];
                            ASSERT_EQ(got, shown_pixel(f, pixel, ramp))
                                << f.bits << " bits, masks " << std::hex << f.r_mask << " " << f.g_mask << " "
                                << f.b_mask << ", pixel " << pixel << std::dec << ", width " << size.width << ", x "
                                << x << ", ramp " << (&ramp - ramps) << ", pass " << pass;
                        }
                    // The flip's copy: every byte of the shown frame, rows and their padding.
                    Surface* keep = surface_create(size.width, size.height, f);
                    display_present(back, keep);
                    ASSERT_EQ(keep->pixels, back->pixels) << "the kept frame, width " << size.width;
                    surface_release(keep);
                    surface_release(back);
                }
        }
    display_reset_gamma_ramp();
}

void expect_present_as_pixel_by_pixel()
{
    {
        // Presenting on the virtual clock: no wait for the next frame's time.
        ot2test::ScopedEnv step("OT2_CLOCK_STEP_MS", "1");
        reset_clock_for_tests();
        check_present_against_pixel_by_pixel();
    }
    reset_clock_for_tests();
}

TEST(Display, PresentShowsEveryPixelAsThePixelByPixelFormInEveryFormatWidthAndPitch)
{
    expect_present_as_pixel_by_pixel();
}

// With raster threads the rows are converted and copied in stripes on those threads.
TEST(Display, PresentOnTheRasterThreadsShowsAndKeepsEveryRow)
{
    raster_set_thread_count(4);
    Surface* target = surface_create(8, 8, FORMAT_565);
    {
        RasterDevice device(target, nullptr);
        ASSERT_EQ(device.worker_count(), 4);
        expect_present_as_pixel_by_pixel();
    }
    surface_release(target);
    raster_set_thread_count(0);
}

} // namespace
