// Surfaces of the display stand-in: formats, block copies, colour key, fill, presenting.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display.h"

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

} // namespace
