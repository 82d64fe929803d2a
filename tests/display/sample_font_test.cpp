// The sample's font as KiirStr draws it: the smallest size is five rows high, and its letters
// keep their whole shape in them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "sample_font_display.h"

namespace {

// The five rows of the glyph drawn at (x, y), bit 4 its left column.
uint8_t glyph_row(int x, int y)
{
    uint8_t bits = 0;
    for (int i = 0; i < 5; ++i)
        if (TestDisplay::px(x + i, y) > 0x808080u) bits |= uint8_t(0x10 >> i);
    return bits;
}

} // namespace

TEST(SampleFont, TheSmallestSizeDrawsWholeLetters)
{
    SampleFontDisplay sample;
    ASSERT_TRUE(sample.display.ok);
    struct Case {
        char letter;
        uint8_t rows[5];
        const char* why;
    } cases[] = {
        {'e', {0x0E, 0x11, 0x1F, 0x10, 0x0E}, "a small letter keeps its five rows"},
        {'a', {0x0E, 0x01, 0x0F, 0x11, 0x0F}, "a small letter keeps its five rows"},
        {'y', {0x11, 0x11, 0x0F, 0x01, 0x0E}, "its tail too"},
        {'E', {0x1F, 0x10, 0x1E, 0x10, 0x1F}, "a capital loses rows that repeat"},
        {'l', {0x0C, 0x04, 0x04, 0x04, 0x0E}, "a tall small letter as well"},
        {'2', {0x1E, 0x01, 0x0E, 0x10, 0x1F}, "digits are drawn for five rows"},
        {'$', {0x0F, 0x14, 0x0E, 0x05, 0x1E}, "and the dollar sign"},
        {'-', {0x00, 0x00, 0x1F, 0x00, 0x00}, "a sign stands in the middle"},
    };
    for (const Case& c : cases) {
        TestDisplay::clear(0);
        const char text[2] = {c.letter, 0};
        KiirStr(text, 100, 50, 0, 1, 0, 2);
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(int(glyph_row(100, 50 + r)), int(c.rows[r])) << "'" << c.letter << "' row " << r << ": " << c.why;
        EXPECT_EQ(glyph_row(100, 55), 0) << "'" << c.letter << "': five rows high";
    }
}

// Every byte the glyph order gives a cell has a glyph in the sample's font, in every size: the
// letters, digits and signs, the code page's accented letters and the five symbols. (Bytes the
// order gives no cell, such as [ ] { } ~, draw the blank cell: they are not in the font.)
TEST(SampleFont, EveryByteOfTheGlyphOrderDrawsInEverySize)
{
    SampleFontDisplay sample;
    ASSERT_TRUE(sample.display.ok);
    std::string blank_cells;
    for (int size = 1; size <= 4; ++size)
        for (int g = 0; g < GLYPH_COUNT; ++g) {
            const uint8_t byte = glyph_order_default[g];
            if (byte == ' ') continue;
            TestDisplay::clear(0);
            const char text[2] = {char(byte), 0};
            KiirStr(text, 100, 50, 0, size, 0, 2);
            int lit = 0;
            for (int y = 50; y < 50 + font_sizes[size].height; ++y)
                for (int x = 100; x < 100 + font_sizes[size].advance; ++x) lit += TestDisplay::px(x, y) > 0x404040u;
            if (lit == 0) {
                char name[32];
                std::snprintf(name, sizeof name, " 0x%02X@%d", byte, size);
                blank_cells += name;
            }
        }
    EXPECT_EQ(blank_cells, "") << "bytes of the glyph order whose cell is blank (byte@size)";
}
