// The help browser's index, page formatting, markup and line table.
#include "info/help.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Heights by font number, 1 to 4. Entry 0 belongs to no font; a line without a font tag uses font
// 1.
const int HEIGHTS[5] = {0, 7, 9, 11, 13};

std::string format(const std::string& file) { return format_help_page(file.data(), file.size()); }

TEST(HelpPages, FormattingTable)
{
    struct Case {
        const char* why;
        std::string file, page;
    };
    // The first two words and their blank take 60 + 1 + 8 = 69 columns and just fit; the blank and
    // "c" would make 71, so "c" starts a line.
    const std::string long_words = "+" + std::string(60, 'a') + " " + std::string(8, 'b') + " c\r\n";
    // The first character of a file line is a marker and isn't copied; page lines end in CR alone.
    // In the tag cases the text is exactly 69 columns, so counting the tag's four characters would
    // force a wrap. With nine b's it is 70 and does wrap.
    const Case cases[] = {
        {"a heading is copied as it stands", "*Heading  two blanks\r\n", "Heading  two blanks\r"},
        {"a '-' line right after a heading joins its line", "*Head\r\n-more\r\n", "Head more\r"},
        {"'+' starts a new line", "+one\r\n+two\r\n", "one\rtwo\r"},
        {"a marker alone gives an empty line", "+one\r\n+\r\n+two\r\n", "one\r\rtwo\r"},
        {"a page whose first line begins otherwise is empty", "x+one\r\n", ""},
        {"the page ends at the first other line", "+one\r\nend\r\n+two\r\n", "one\r"},
        {"words wrap at 69 columns", long_words, std::string(60, 'a') + " " + std::string(8, 'b') + "\rc\r"},
        {"a colour tag takes no room", "+" + std::string(60, 'a') + " <C5>" + std::string(8, 'b') + "\r\n",
         std::string(60, 'a') + " <C5>" + std::string(8, 'b') + "\r"},
        {"a font tag takes no room", "+" + std::string(60, 'a') + " <F3>" + std::string(8, 'b') + "\r\n",
         std::string(60, 'a') + " <F3>" + std::string(8, 'b') + "\r"},
        {"a word past the width starts a line", "+" + std::string(60, 'a') + " " + std::string(9, 'b') + "\r\n",
         std::string(60, 'a') + "\r" + std::string(9, 'b') + "\r"},
        {"LF line ends are read too", "+one\n+two\n", "one\rtwo\r"},
    };
    for (const Case& c : cases) EXPECT_EQ(format(c.file), c.page) << c.why;
}

TEST(HelpPages, MarkupTable)
{
    // The length is how much of the text the tag takes up. For text that is no tag it is 1, so a
    // reader moves past the '<' alone and can show it as an ordinary character.
    struct Case {
        const char* text;
        HelpTag::Kind kind;
        int value, length;
        const char* name;
    };
    // A font above 4 is brought down to 4, which keeps it inside a five-entry height table. "<C>"
    // has no number and so isn't a colour tag.
    const Case cases[] = {
        {"<C12>x", HelpTag::Colour, 12, 5, ""},
        {"<C5>", HelpTag::Colour, 5, 4, ""},
        {"<F3>", HelpTag::Font, 3, 4, ""},
        {"<F9>", HelpTag::Font, 4, 4, ""},
        {"<Pmap.bmp>", HelpTag::Picture, 0, 10, "map.bmp"},
        {"<SUBTOPIC>", HelpTag::Subtopic, 0, 10, ""},
        {"<x", HelpTag::None, 0, 1, ""},
        {"<C>", HelpTag::None, 0, 1, ""},
        {"<", HelpTag::None, 0, 1, ""},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        HelpTag tag = parse_help_markup(t.data(), t.size());
        EXPECT_EQ(tag.kind, c.kind) << c.text;
        EXPECT_EQ(tag.length, c.length) << c.text;
        // The other kinds carry no number, so their value is left unchecked.
        if (c.kind == HelpTag::Colour || c.kind == HelpTag::Font) {
            EXPECT_EQ(tag.value, c.value) << c.text;
        }
        EXPECT_EQ(tag.name, c.name) << c.text;
    }
}

TEST(HelpPages, LineTableCarriesColourFontAndPictures)
{
    const std::string page = "<C12>red\r<F3>big<Pa.bmp>\rplain\r";
    std::vector<HelpLine> lines = build_help_line_table(page, HEIGHTS);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].colour, 12);
    EXPECT_EQ(lines[0].font, 1);
    // Five characters of tag, three of text and the CR make 9, the offset at which the second line
    // starts. Tags count here, though they take no room in the width.
    EXPECT_EQ(lines[0].next_offset, 9);
    EXPECT_EQ(lines[1].font, 3);
    EXPECT_EQ(lines[1].has_picture, 1);
    // Font 3 is 11 high and a line adds 3 units of spacing.
    EXPECT_EQ(lines[1].height, 14);
    // Colour 12 was set two lines earlier and carries on until another tag changes it, whereas a
    // picture marks only the line that holds its tag.
    EXPECT_EQ(lines[2].colour, 12);
    EXPECT_EQ(lines[2].has_picture, 0);
    EXPECT_EQ(collect_help_pictures(page), std::vector<std::string>{"a.bmp"});
}

TEST(HelpPages, ShortPagesDoNotScrollAndSubtopicsKeepThePageFilled)
{
    for (int y : {0, 66, 200, 480}) EXPECT_EQ(help_drag_line(36, y), 0) << y;
    EXPECT_EQ(help_drag_line(100, 0), 0);
    EXPECT_EQ(help_drag_line(100, 480), 64);
    // 40 lines of 10 units: the last subtopic on line 38 scrolls only to line 1.
    std::string page;
    for (int i = 0; i < 40; ++i) page += i == 5 || i == 38 ? "<SUBTOPIC>x\r" : "line\r";
    // Each font is 7 high here, and the 3 units of spacing bring every line to 10.
    std::vector<HelpLine> lines = build_help_line_table(page, {0, 7, 7, 7, 7});
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(help_subtopic_line(page, lines, 0), 5);
    EXPECT_EQ(help_subtopic_line(page, lines, 1), 38);
    EXPECT_EQ(help_scroll_target(page, lines, 0), 1);
    EXPECT_EQ(help_scroll_target(page, lines, 1), 1);
    EXPECT_EQ(help_scroll_target(page, lines, 2), -1);
}

TEST(HelpIndex, TopicsSubtopicsAndCapacities)
{
    // Text outside the tags is skipped, and a subtopic belongs to the topic before it, so both
    // subtopics go to "First".
    std::string index = "Help index\r\n<TOPICFirst,first.txt>\r\n<SUBTOPICAlpha>\r\n<SUBTOPICBeta>\r\n"
                        "<TOPICSecond,second.txt>\r\n";
    EXPECT_EQ(parse_help_index(index.data(), index.size()), 2);
    EXPECT_STREQ(help_topics[0].name, "First");
    EXPECT_STREQ(help_topics[0].file_name, "first.txt");
    EXPECT_EQ(help_topics[0].name_length, 5);
    EXPECT_EQ(help_topics[0].subtopic_count, 2);
    EXPECT_STREQ(help_topics[0].subtopics[1].name, "Beta");
    EXPECT_EQ(help_topics[1].subtopic_count, 0);

    std::string many;
    // The tags follow each other without line breaks: the index is read tag by tag, not line by
    // line. Topics beyond the table's capacity are dropped and the count returned stays at the
    // limit.
    for (int i = 0; i < 25; ++i) many += "<TOPICT" + std::to_string(i) + ",p.txt>";
    EXPECT_EQ(parse_help_index(many.data(), many.size()), HELP_TOPICS);

    std::string subs = "<TOPICA,a.txt>";
    for (int i = 0; i < 25; ++i) subs += "<SUBTOPICs>";
    parse_help_index(subs.data(), subs.size());
    EXPECT_EQ(help_topics[0].subtopic_count, HELP_SUBTOPICS);

    std::string long_name = "<TOPIC" + std::string(80, 'n') + "," + std::string(80, 'f') + ">";
    parse_help_index(long_name.data(), long_name.size());
    // One place in each name buffer is kept for the terminating zero, so an overlong name is cut
    // to one character less than the buffer.
    EXPECT_EQ(help_topics[0].name_length, HELP_NAME_SIZE - 1);
    EXPECT_EQ(std::string(help_topics[0].file_name).size(), size_t(HELP_NAME_SIZE - 1));

    // The blanks alone fill more than the part of the index that is read, so the valid tag after
    // them is never reached.
    std::string big(5000, ' ');
    big += "<TOPICLate,late.txt>";
    EXPECT_EQ(parse_help_index(big.data(), big.size()), 0); // past the 3,004-byte index
}

TEST(HelpPages, BigPagesAreBounded)
{
    std::string file;
    while (file.size() < 150000) file += "+" + std::string(60, 'w') + "\r\n";
    std::string page = format(file);
    EXPECT_LE(page.size(), HELP_PAGE_SIZE);
    std::string lines_page;
    // Each "x" with its CR is a line of its own, so 6000 lines are offered and the table stops at
    // its capacity.
    for (int i = 0; i < 6000; ++i) lines_page += "x\r";
    EXPECT_EQ(build_help_line_table(lines_page, HEIGHTS).size(), size_t(HELP_LINES));
}

} // namespace
