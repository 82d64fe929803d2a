// The research screen's selection as the game keeps it: its saved block with values out of
// range put right, the descriptions file, and its place outside the shared-state hash.
#include "colony/research_screen.h"
#include "gamestate/save.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives the bytes of the screen block followed by those of the selection. load_screen_block must
// read them in this same order.
std::vector<uint8_t> saved_screen_block()
{
    begin_stream_save(true);
    EXPECT_TRUE(serialise_research_screen(SAVE_MODE));
    EXPECT_TRUE(serialise_research_selection(SAVE_MODE));
    std::vector<uint8_t> bytes = take_stream_saved_bytes();
    end_stream();
    return bytes;
}

void load_screen_block(const std::vector<uint8_t>& bytes)
{
    begin_stream_load(bytes.data(), bytes.size(), true);
    EXPECT_TRUE(serialise_research_screen(LOAD_MODE));
    EXPECT_TRUE(serialise_research_selection(LOAD_MODE));
    end_stream();
}

// The selection lives in globals, so each test ends by putting back front 3, positions 1 and the
// selection 3, 1, 33, the same values a load falls back to.
class ResearchSelection : public ::testing::Test {
protected:
    void TearDown() override
    {
        category_list_position[0] = 0;
        for (int k = 1; k <= RESEARCH_CATEGORIES; ++k) category_list_position[k] = 1;
        wheel_front_category = 3;
        ResearchTerulet = 3, ResearchMezo = 1, ResearchTalalmany = 33;
    }
};

} // namespace

TEST_F(ResearchSelection, SavedBlockRestoresTheWheelAndPositions)
{
    wheel_front_category = 5;
    // Places 4, 8 and 12 get -1 and the others their own number, so a value restored to the wrong
    // place would show.
    for (int k = 1; k <= RESEARCH_CATEGORIES; ++k) category_list_position[k] = k % 4 == 0 ? -1 : k;
    ResearchTerulet = 7, ResearchMezo = 9, ResearchTalalmany = 105;
    std::vector<uint8_t> bytes = saved_screen_block();
    // Overwritten between saving and loading, so the values checked below can only come from the
    // block.
    wheel_front_category = 3;
    for (int k = 1; k <= RESEARCH_CATEGORIES; ++k) category_list_position[k] = 1;
    ResearchTerulet = 3, ResearchMezo = 1, ResearchTalalmany = 33;
    load_screen_block(bytes);
    EXPECT_EQ(wheel_front_category, 5);
    for (int k = 1; k <= RESEARCH_CATEGORIES; ++k) EXPECT_EQ(category_list_position[k], k % 4 == 0 ? -1 : k) << k;
    EXPECT_EQ(ResearchTerulet, 7);
    EXPECT_EQ(ResearchMezo, 9);
    EXPECT_EQ(ResearchTalalmany, 105);
}

TEST_F(ResearchSelection, LoadedValuesOutOfRangeAreReset)
{
    // A bad wheel front becomes 3 and a bad list position 1. A bad category, or an invention that
    // doesn't belong to its category, resets category, position and invention together to 3, 1 and
    // 33. The first row holds the upper ends 12, 16 and 192. In the last, position -1 means no
    // shown invention: the category stays and the invention becomes 0.
    struct Case {
        const char* why;
        int32_t front, position4, category, position, invention;
        int32_t want_front, want_position4, want_category, want_position, want_invention;
    } cases[] = {
        {"sound values stay", 2, 16, 12, 16, 192, 2, 16, 12, 16, 192},
        {"wheel front off the wheel", 6, 1, 3, 1, 33, 3, 1, 3, 1, 33},
        {"wheel front negative", -7, 1, 3, 1, 33, 3, 1, 3, 1, 33},
        {"list position 17", 3, 17, 3, 1, 33, 3, 1, 3, 1, 33},
        {"list position 0", 3, 0, 3, 1, 33, 3, 1, 3, 1, 33},
        {"category 13", 3, 1, 13, 1, 193, 3, 1, 3, 1, 33},
        {"category 0 (an older file's zeros)", 3, 1, 0, 0, 0, 3, 1, 3, 1, 33},
        {"invention outside its category", 3, 1, 2, 4, 80, 3, 1, 3, 1, 33},
        {"no shown invention selects none", 3, -1, 4, -1, 47, 3, -1, 4, -1, 0},
    };
    for (const Case& c : cases) {
        wheel_front_category = c.front;
        category_list_position[4] = c.position4;
        ResearchTerulet = c.category, ResearchMezo = c.position, ResearchTalalmany = c.invention;
        std::vector<uint8_t> bytes = saved_screen_block();
        load_screen_block(bytes);
        EXPECT_EQ(wheel_front_category, c.want_front) << c.why;
        EXPECT_EQ(category_list_position[4], c.want_position4) << c.why;
        EXPECT_EQ(ResearchTerulet, c.want_category) << c.why;
        EXPECT_EQ(ResearchMezo, c.want_position) << c.why;
        EXPECT_EQ(ResearchTalalmany, c.want_invention) << c.why;
    }
}

TEST(ResearchInfoText, GroupsOfFourLines)
{
    const std::string long_line(200, 'x');
    struct Case {
        const char* why;
        std::string file;
        int groups;
        int invention, line;
        std::string want;
    } cases[] = {
        {"CR LF lines, the first of a group unused", "head\r\none\r\ntwo\r\nthree\r\nhead2\r\nfour\r\n", 1, 1, 0, "one"},
        {"third line of the first group", "head\r\none\r\ntwo\r\nthree\r\n", 1, 1, 2, "three"},
        {"the second group is invention 2", "h\r\na\r\nb\r\nc\r\nh\r\nd\r\ne\r\nf\r\n", 2, 2, 1, "e"},
        {"LF-only ends are taken", "h\na\nb\nc\nh\nd\ne\nf\n", 2, 2, 0, "d"},
        {"a line is cut at 179", "h\r\n" + long_line + "\r\nb\r\nc\r\n", 1, 1, 0, std::string(179, 'x')},
        {"after a cut line the next one follows", "h\r\n" + long_line + "\r\nb\r\nc\r\n", 1, 1, 1, "b"},
        {"a short file leaves the rest empty", "h\r\na\r\n", 0, 1, 1, ""},
        {"no last line end", "h\r\na\r\nb\r\nc", 1, 1, 2, "c"},
        {"an empty file", "", 0, 1, 0, ""},
        {"a lone CR stays inside a line", "h\r\na\rb\r\nc\r\nd\r\n", 1, 1, 0, "a\rb"},
    };
    for (const Case& c : cases) {
        // The parser gets a pointer and a byte count, not a terminated string, so the empty file
        // is passed with size 0.
        std::vector<uint8_t> bytes(c.file.begin(), c.file.end());
        EXPECT_EQ(parse_research_info_text(bytes.data(), bytes.size()), c.groups) << c.why;
        EXPECT_EQ(std::string(ResearchInfoText[c.invention][c.line]), c.want) << c.why;
    }
    // 190 groups: reading stops after invention 189.
    std::string many;
    // Group n carries its own number as its first text; had group 190 been stored over the last
    // place, 189 would not be read back.
    for (int n = 1; n <= 190; ++n) many += "h\r\n" + std::to_string(n) + "\r\nb\r\nc\r\n";
    std::vector<uint8_t> bytes(many.begin(), many.end());
    EXPECT_EQ(parse_research_info_text(bytes.data(), bytes.size()), 189);
    EXPECT_STREQ(ResearchInfoText[189][0], "189");
}
