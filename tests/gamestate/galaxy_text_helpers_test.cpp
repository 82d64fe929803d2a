/*
 * Checks that a text buffer is split into lines up to its very end and that floats print with two
 * decimals, using strings built in memory.
 */
#include "gamestate/text_helpers.h"
#include "base/file.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TextFile text_of(const char* content)
{
    TextFile tf;
    tf.size = static_cast<int>(std::strlen(content));
    tf.data.reset(new char[tf.size + 1]);
    // Copies the terminating zero as well, while size counts just the characters in front of it.
    std::memcpy(tf.data.get(), content, tf.size + 1);
    return tf;
}

TEST(TextHelpers, LastLineWithoutBreakIsReadLikeAnyOther)
{
    TextFile tf = text_of("planet 1\r\npx 2.50\r\nlast");
    std::vector<std::string> lines;
    while (!text_file_at_end(tf)) lines.push_back(text_file_next_line(tf));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "last");
    EXPECT_TRUE(text_file_at_end(tf));
}

TEST(TextHelpers, FloatsCarryTwoDecimals)
{
    struct Case {
        float value;
        const char* text;
    } cases[] = {{2.5f, "2.50"}, {-3.25f, "-3.25"}, {0.0f, "0.00"}, {-0.5f, "-0.50"}, {1234.0f, "1234.00"}};
    for (const Case& c : cases) EXPECT_EQ(format_float2(c.value), c.text);
}

} // namespace
