// Bitmap-font text: positions, alignment, clipping, glyph orders and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/bmp.h"
#include "display_support.h"
#include "base/routines.h"
#include "base/vocab.h"
#include "test_support.h"

namespace {

// Glyph g of every size is a cell filled with a colour that a 5-6-5 texture keeps exactly and
// that names g: red = (g & 31) << 3, green = (g >> 5) << 2, blue 0xF8.
uint32_t glyph_colour(int g) { return uint32_t(g & 31) << 19 | uint32_t(g >> 5) << 10 | 0xF8u; }
int glyph_of(uint32_t rgb)
{
    if ((rgb & 0xF8) != 0xF8) return -1; // 5-6-5 widening repeats the top bits
    return int((rgb >> 19) & 31) | int((rgb >> 10) & 63) << 5;
}

class Text : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_font_picture(dir.file("screen/CHARSET.BMP"), glyph_colour);
        ASSERT_TRUE(display.ok);
        LanguageId = 0;
        glyph_map_built = false;
        clip_rect = ClipRect{0, 639, 0, 479};
    }
    void TearDown() override
    {
        unload_image(84);
        release_image_tile(&font_tile);
        glyph_map_built = false;
        LanguageId = 0;
        intensity_percent = 100;
    }
    // The glyph drawn with its top-left corner at (x, y), -1 for none.
    static int glyph_at(int x, int y) { return glyph_of(TestDisplay::px(x, y)); }

    ot2test::TempDir dir;
    TestDisplay display{640, 480, 32};
};

TEST_F(Text, GlyphPositionsAndAlignment)
{
    struct Case {
        const char* text;
        int x, hossz, size, flags;
        int first_x; // where the first glyph starts
    } cases[] = {
        {"AB", 100, 0, 2, 0, 100},  {"AB", 100, 10, 2, 1, 124}, {"AB", 100, 5, 4, 2, 136},
        {"ABC", 320, 0, 3, 3, 308}, {"AB", 100, 10, 2, 4, 100}, {"AB", 100, 1, 2, 1, 100},
    };
    for (const Case& c : cases) {
        TestDisplay::clear(0);
        KiirStr(c.text, c.x, 50, c.hossz, c.size, c.flags, 2);
        const int adv = font_sizes[c.size].advance;
        EXPECT_EQ(glyph_at(c.first_x, 50), 0) << c.text << " flags " << c.flags;
        EXPECT_EQ(glyph_at(c.first_x - 1, 50), -1) << c.text << " flags " << c.flags;
        if (c.hossz != 1) {
            EXPECT_EQ(glyph_at(c.first_x + adv, 50), 1) << c.text << " flags " << c.flags;
        }
    }
}

TEST_F(Text, BlanksAdvanceWithoutAQuadAndUnknownBytesUseTheBlankCell)
{
    KiirStr("A B~", 100, 50, 0, 2, 0, 2);
    EXPECT_EQ(glyph_at(100, 50), 0);
    EXPECT_EQ(glyph_at(106, 50), -1);
    EXPECT_EQ(glyph_at(112, 50), 1);
    EXPECT_EQ(glyph_at(118, 50), 76); // the tilde is not in the order string
}

TEST_F(Text, GlyphOrders)
{
    struct Case {
        int language;
        uint8_t byte;
        int glyph;
    } cases[] = {{1, 0xD5, 148}, {4, 0xD5, 111}, {1, 0x7C, 115}, {4, 0x7C, 157}, {1, 0xDF, 86}, {1, '1', 64}};
    for (const Case& c : cases) {
        glyph_map_built = false;
        LanguageId = c.language;
        TestDisplay::clear(0);
        char text[2] = {char(c.byte), 0};
        KiirStr(text, 10, 10, 0, 2, 0, 2);
        EXPECT_EQ(glyph_at(10, 10), c.glyph) << std::hex << int(c.byte) << " language " << c.language;
    }
}

// Text from outside the game keeps every byte the font has a cell for (accented letters, the
// symbols, blanks) and shows "?" for the rest, which would draw as gaps.
TEST_F(Text, BytesWithoutACellBecomeQuestionMarks)
{
    const struct {
        std::string text, shown;
    } cases[] = {
        {"caf\xe9 \x01 ok", "caf\xe9 \x01 ok"},
        {"\x80" "5 \xa9 a~b", "?5 ? a?b"},
        {"\xd5\xfb\x9c", "\xd5\xfb\x9c"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(with_font_glyphs(c.text.c_str()), c.shown) << c.text;
}

TEST_F(Text, ClipFlagDropsGlyphsOutside)
{
    clip_rect = ClipRect{110, 639, 0, 479};
    KiirStr("ABCD", 100, 50, 0, 2, 8, 2);
    EXPECT_EQ(glyph_at(100, 50), -1);
    EXPECT_EQ(glyph_at(106, 50), 1); // drawn from its second character
    TestDisplay::clear(0);
    clip_rect = ClipRect{0, 115, 0, 479};
    KiirStr("ABCD", 100, 50, 0, 2, 8, 2);
    EXPECT_EQ(glyph_at(106, 50), 1);
    EXPECT_EQ(glyph_at(112, 50), 2);  // partly inside: kept (the viewport cuts it)
    EXPECT_EQ(glyph_at(118, 50), -1); // wholly right of the clip
    TestDisplay::clear(0);
    clip_rect = ClipRect{0, 639, 100, 479};
    KiirStr("ABCD", 100, 50, 0, 2, 8, 2); // wholly above
    EXPECT_EQ(glyph_at(100, 50), -1);
}

TEST_F(Text, NothingDrawnCases)
{
    const std::string long_text(230, 'A');
    struct Case {
        const char* name;
        const char* text;
        int hossz, colour, intensity;
    } cases[] = {{"colour 0", "AB", 0, 0, 100},         {"colour 43", "AB", 0, 43, 100},
                 {"negative colour", "AB", 0, -1, 100}, {"intensity 0", "AB", 0, 2, 0},
                 {"field of 200", "AB", 200, 2, 100},   {"230 characters", long_text.c_str(), 0, 2, 100},
                 {"empty text", "", 0, 2, 100}};
    for (const Case& c : cases) {
        intensity_percent = c.intensity;
        KiirStr(c.text, 100, 50, c.hossz, 2, 0, c.colour);
        EXPECT_EQ(TestDisplay::px(100, 50), 0u) << c.name;
    }
    intensity_percent = 100;
    KiirStr("ABCDE", 100, 50, 3, 2, 0, 2);
    EXPECT_EQ(glyph_at(112, 50), 2);
    EXPECT_EQ(glyph_at(118, 50), -1);
}

TEST_F(Text, SizesAndFatalArguments)
{
    KiirStr("A", 100, 50, 0, 10, 0, 2); // size 10 is size 2
    EXPECT_EQ(glyph_at(105, 56), 0);
    EXPECT_EQ(glyph_at(105, 57), -1);
    ot2test::CatchFatalErrors fatal;
    EXPECT_THROW(KiirStr("A", 100, 50, 0, 5, 0, 2), FatalErrorException);
    EXPECT_THROW(KiirStr("A", 100, 50, 0, 0, 0, 2), FatalErrorException);
    try {
        KiirStr(nullptr, 7, 8, 0, 26, 0, 2);
        FAIL();
    } catch (const FatalErrorException& e) {
        EXPECT_NE(e.message.find("NULL pointer in KiirStr, (x, y)=(7, 8), meret=2"), std::string::npos);
    }
}

TEST_F(Text, IntensityDimsTheColour)
{
    intensity_percent = 50;
    glyph_map_built = false;
    KiirStr("B", 10, 10, 0, 2, 0, 2);
    // White at 50% is 127: the glyph colour halves (rounded by the colour modulation).
    const uint32_t c = TestDisplay::px(10, 10);
    EXPECT_EQ(c & 0xFF, (0xFFu * 127 + 127) / 255);
}

} // namespace
