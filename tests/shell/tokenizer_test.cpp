/*
 * Checks the tokenizer that reads numbers, quoted strings and [section] headers from data files,
 * one line at a time. Reading a number or string stays within the current line, and separate calls
 * move on to the next line, to a given line or to a header. Most tests run on text held in memory,
 * and the last opens a real file. Searches that find nothing return false, while opening a missing
 * file is fatal.
 */
#include "base/file.h"
#include "base/routines.h"
#include "base/tokenizer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The length is passed explicitly, so an empty text is simply a length of 0.
TextTokenizer over(const std::string& text)
{
    TextTokenizer t;
    tokenizer_open_bytes(t, text.data(), static_cast<int>(text.size()));
    return t;
}

// Returns nothing when the line has no number at place n, which keeps a missing number apart from
// a real 0. Places count from 0.
std::optional<int> int_at(TextTokenizer& t, int n)
{
    int v = -12345;
    if (!tokenizer_next_int(t, n, v)) return std::nullopt;
    return v;
}

} // namespace

TEST(Tokenizer, NumbersOfALine)
{
    struct Case {
        std::string line;
        // In "2-3" the second minus ends the number but starts no new one, so place 3 stays empty.
        std::vector<std::optional<int>> numbers; // index 0, 1, ...
        const char* why;
    } cases[] = {
        {"  12, -3 ;7\r\n", {12, -3, std::nullopt}, "a comment hides the rest"},
        {"\"w1\" 4 5\r\n", {1, 4, 5}, "digits inside a string count"},
        {"1.9 -0.5 2-3\r\n", {1, 0, 2, std::nullopt}, "fractions dropped; a second minus ends the number"},
        {"\r\n5\r\n", {std::nullopt}, "empty line"},
        {"", {std::nullopt}, "no data"},
        {"7", {7, std::nullopt}, "no line end"},
        {"[hatter] 3\r\n", {3}, "brackets separate"},
        {"99999999999999999999999999999999999999", {2147483647}, "overlong number saturates"},
        {"-99999999999", {-2147483647 - 1}, "and so do negative ones"},
        {"- . x", {0, 0}, "a lone sign or point reads as 0"},
    };
    for (const auto& c : cases) {
        TextTokenizer t = over(c.line);
        // The same tokenizer is asked for place 0, 1 and so on, so each call has to count from the
        // start of the line again.
        for (size_t i = 0; i < c.numbers.size(); ++i)
            EXPECT_EQ(int_at(t, static_cast<int>(i)), c.numbers[i]) << c.why << " #" << i;
    }
    TextTokenizer t = over("1.9\r\n");
    float f = -1;
    EXPECT_TRUE(tokenizer_next_float(t, 0, f));
    // The float reader drops the fraction too: 1.9 reads as 1.
    EXPECT_EQ(f, 1.0f);
}

TEST(Tokenizer, Strings)
{
    struct Case {
        std::string line;
        bool found;
        std::string text;
    } cases[] = {
        {"\"word\" 4 5\r\n", true, "word"},
        {"1 \"two words\" \"second\"\r\n", true, "two words"},
        {"; \"hidden\"\r\n", false, "untouched"},
        {"\"open\r\n\"next\"", false, "untouched"},
        {"\"open to the end", false, "untouched"},
        {"none\r\n\"next line\"", false, "untouched"},
        {"\"\"", true, ""},
    };
    for (const auto& c : cases) {
        TextTokenizer t = over(c.line);
        // A failed search must leave the output alone, and this word shows it. A string has to
        // close on its own line, and the search does not go on to the next.
        std::string out = "untouched";
        EXPECT_EQ(tokenizer_next_string(t, out), c.found) << c.line;
        EXPECT_EQ(out, c.text) << c.line;
    }
}

TEST(Tokenizer, LinesAndSections)
{
    TextTokenizer t = over("; catalogue\r\n[hatter]\r\n\"sky\"\r\n\r\n1 2 3\r\n[felszin]\r\n\"ground\"\r\nlast");
    EXPECT_TRUE(tokenizer_find_section(t, "hatter"));
    EXPECT_EQ(t.line, 2);
    std::string s;
    EXPECT_TRUE(tokenizer_next_string(t, s));
    EXPECT_EQ(s, "sky");
    EXPECT_TRUE(tokenizer_skip_line(t));
    EXPECT_FALSE(int_at(t, 0).has_value()) << "empty line";
    EXPECT_TRUE(tokenizer_skip_line(t));
    EXPECT_EQ(int_at(t, 2), 3);
    EXPECT_TRUE(tokenizer_find_section(t, "felszin"));
    EXPECT_TRUE(tokenizer_next_string(t, s));
    EXPECT_EQ(s, "ground");
    // The search runs forward from the current line, so the earlier header is not found, and it
    // ends on the last line, 7.
    EXPECT_FALSE(tokenizer_find_section(t, "hatter")) << "no further header";
    EXPECT_EQ(t.line, 7);
    EXPECT_FALSE(tokenizer_skip_line(t)) << "the last line has no line end";

    // Seeking counts from the start of the data, so it can also go back.
    EXPECT_TRUE(tokenizer_seek_line(t, 0));
    EXPECT_EQ(t.position, 0);
    EXPECT_TRUE(tokenizer_seek_line(t, 4));
    EXPECT_EQ(int_at(t, 0), 1);
    EXPECT_FALSE(tokenizer_seek_line(t, 50));
    EXPECT_EQ(t.line, 7) << "stays on the last line reached";

    EXPECT_TRUE(tokenizer_seek_line(t, 1));
    // Tests the current line without moving, so the calls below all look at the same header.
    EXPECT_TRUE(tokenizer_at_section(t, "hatter"));
    EXPECT_TRUE(tokenizer_at_section(t, "hatterXYZ")) << "only the bracketed letters are compared";
    EXPECT_FALSE(tokenizer_at_section(t, "hat")) << "a longer header than the name";
    EXPECT_FALSE(tokenizer_at_section(t, "felszin"));

    TextTokenizer cut = over("[hat");
    EXPECT_FALSE(tokenizer_at_section(cut, "hatter")) << "data ends inside the brackets";

    EXPECT_TRUE(tokenizer_close(t));
    // Closing twice returns false, and so do the calls below on a closed tokenizer; none is fatal.
    EXPECT_FALSE(tokenizer_close(t));
    int v;
    std::string str;
    EXPECT_FALSE(tokenizer_next_int(t, 0, v));
    EXPECT_FALSE(tokenizer_next_string(t, str));
    EXPECT_FALSE(tokenizer_skip_line(t));
    EXPECT_FALSE(tokenizer_seek_line(t, 0));
    EXPECT_FALSE(tokenizer_at_section(t, "hatter"));
    EXPECT_FALSE(tokenizer_find_section(t, "hatter"));
}

TEST(Tokenizer, LineEndIsCarriageReturnAndOneByte)
{
    // The X is swallowed as the second byte of the line end. The last carriage return has no byte
    // after it, so the skip must stop at the end of the data.
    TextTokenizer t = over("1\rX2\r");
    EXPECT_TRUE(tokenizer_skip_line(t));
    EXPECT_EQ(int_at(t, 0), 2) << "the byte after the carriage return is skipped whatever it is";
    EXPECT_TRUE(tokenizer_skip_line(t));
    EXPECT_EQ(t.position, t.length);
    EXPECT_FALSE(int_at(t, 0).has_value());
}

TEST(Tokenizer, OpensThroughTheDataFiles)
{
    ot2test::TempDir dir;
    ot2test::CatchFatalErrors catcher;
    close_data_archives();
    ot2test::write_file("colony/t.txt", "[x]\r\n5\r\n");
    TextTokenizer t;
    // The name differs from the file on disk in case and slash and must still be found.
    EXPECT_TRUE(tokenizer_open(t, "colony\\T.TXT"));
    EXPECT_TRUE(tokenizer_find_section(t, "x"));
    EXPECT_EQ(int_at(t, 0), 5);
    EXPECT_THROW(tokenizer_open(t, "colony/none.txt"), FatalErrorException);
}
