// The help page scrolled past a picture: the picture's lower part still shows above the first
// drawn line, placed by the heights of the lines between and its column in its own font.
#include "display/grafika.h"
#include "helpscreen/help_screen.h"
#include "info/help.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

TEST(HelpPage, APictureScrolledAboveTheFirstLineShowsItsLowerPart)
{
    help_page = "<F2>ab<Pmap.bmp>\r<F1>c\r<Ptall.bmp>\rd\re\r";
    int heights[5];
    for (int f = 0; f < 5; ++f) heights[f] = font_sizes[f].height;
    help_lines = build_help_line_table(help_page, heights);
    ASSERT_EQ(help_lines.size(), 5u);
    const int line1 = font_sizes[1].height + 3, line2 = font_sizes[2].height + 3;
    const int top = 55, left = 178;
    struct Case {
        int first_line;
        std::map<std::string, int> height;
        std::vector<HelpPicturePlace> expected;
    } cases[] = {
        {0, {{"map.bmp", 900}, {"tall.bmp", 900}}, {}},
        {3, {{"map.bmp", 0}, {"tall.bmp", line1 + 1}}, {{"tall.bmp", left, top - line1}}},
        {3, {{"map.bmp", 0}, {"tall.bmp", line1}}, {}}, // its foot just at the page top
        {4,
         {{"map.bmp", 3 * line1 + line2 + 5}, {"tall.bmp", 900}},
         {{"tall.bmp", left, top - 2 * line1},
          {"map.bmp", left + 2 * font_sizes[2].advance, top - 3 * line1 - line2}}},
        {4, {{"map.bmp", 3 * line1 + line2}, {"tall.bmp", 2 * line1}}, {}},
    };
    for (const Case& c : cases) {
        auto height = [&c](const std::string& name) { return c.height.at(name); };
        EXPECT_EQ(help_pictures_above(c.first_line, height), c.expected) << c.first_line;
    }
    help_page.clear();
    help_lines.clear();
}

// The sample's star map page, as the help formats it: its fleet notes are notes on fleets, the
// subtopic the index names starts where they do, and the page tells how to scroll it.
TEST(HelpPage, TheSampleFleetNotesSayHowFleetsWork)
{
    const std::string file = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/help/starmap.txt");
    ASSERT_FALSE(file.empty());
    const std::string page = format_help_page(file.data(), file.size());
    int heights[5];
    for (int f = 0; f < 5; ++f) heights[f] = font_sizes[f].height;
    const std::vector<HelpLine> lines = build_help_line_table(page, heights);
    const int fleets = help_subtopic_line(page, lines, 1), keys = help_subtopic_line(page, lines, 2);
    ASSERT_GT(fleets, 0);
    ASSERT_GT(keys, fleets);
    const size_t from = size_t(lines[size_t(fleets)].next_offset), to = size_t(lines[size_t(keys)].next_offset);
    const std::string notes = page.substr(from, to - from);
    for (const char* said : {"right button", "press C", "transfer view", "Start battle", "choose a speed",
                             "Drag the bar"})
        EXPECT_NE(notes.find(said), std::string::npos) << said << "\n" << notes;
    EXPECT_EQ(notes.find("Line 1 of"), std::string::npos) << notes;
    EXPECT_GT(int(lines.size()), 36) << "the page is long enough to scroll";
}
