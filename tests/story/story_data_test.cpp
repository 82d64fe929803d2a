// The four story data files: level fill, scaled values, automatic design ids, colours, and a
// table of broken lines with what each gives.
#include "gamestate/empires.h"
#include "gamestate/random.h"
#include "story_fixture.h"

#include <string>

using namespace storytest;

namespace {

class StoryData : public StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        Nehezseg = 2;
    }
    const StoryFlottaEntry* fleet(int32_t key)
    {
        // Gives the first entry with the key, or null; the callers use the result unchecked, so
        // the key must have been read before.
        for (int i = 0; i < StoryFlottaDataMut; ++i)
            if (StoryFlottaData[i].key == key) return &StoryFlottaData[i];
        return nullptr;
    }
};

TEST_F(StoryData, LevelsBetweenGivenOnesAreFilled)
{
    // A level line applies to the lines after it. The four numbers are for difficulties 1 to 4,
    // and -1 leaves that difficulty without a value at that level.
    ASSERT_TRUE(read_story_data_text("fleet.txt", "level 1\r\n"
                                                  "1 FIGHTER 2 0 1 1\r\n"
                                                  "3 FIGHTER 0 0 0 0\r\n"
                                                  "level 3\r\n"
                                                  "2 DESTROYER 5 5 5 5\r\n"
                                                  "level 4\r\n"
                                                  "1 FIGHTER -1 3 -1 -1\r\n"
                                                  "level 5\r\n"
                                                  "1 FIGHTER 10 -1 1 1\r\n"
                                                  "3 FIGHTER 2 2 2 2\r\n"))
        << story_data_error;
    ASSERT_EQ(StoryFlottaDataMut, 3) << "one entry per key, design and condition across levels";
    // Difficulty 1: 2 at level 1 and 10 at 5; difficulty 2: 0 at level 1 and 3 at 4.
    const StoryFlottaEntry& f = *fleet(1);
    // From 2 at level 1 to 10 at level 5 is (10 - 2) / 4 = 2 a level; levels above the last one
    // given keep its value. Level 4 has -1 here and does not count.
    const int16_t d1[9] = {2, 4, 6, 8, 10, 10, 10, 10, 10};
    // The 3 of level 4 holds to level 9, because the -1 at level 5 gives no new value.
    const int16_t d2[9] = {0, 1, 2, 3, 3, 3, 3, 3, 3};
    for (int l = 0; l < 9; ++l) {
        EXPECT_EQ(f.db[0][l], d1[l]) << "level " << l + 1;
        EXPECT_EQ(f.db[1][l], d2[l]) << "level " << l + 1;
    }
    for (int l = 0; l < 9; ++l) EXPECT_EQ(fleet(2)->db[3][l], 5) << "a level-3-only key fills every level";
    // 0 at level 1 and 2 at level 5: each gap from the two given levels, 0 0 1 1 2, never from
    // the truncated level before it (which would give 0 0 0 1 2).
    const int16_t d3[9] = {0, 0, 1, 1, 2, 2, 2, 2, 2};
    for (int l = 0; l < 9; ++l) EXPECT_EQ(fleet(3)->db[0][l], d3[l]) << "level " << l + 1;
}

TEST_F(StoryData, AutomaticDesignIdsRunOnIntoDesignsTxt)
{
    ASSERT_TRUE(read_story_data_text("fleet.txt", "D\"First\", II, 9, Cruiser, 12/2\r\n"));
    // The running number goes on from fleet.txt: First took 10000, so Second takes 10001. Named
    // brings its own 2431 and uses up no automatic number, which leaves 10002 as the next.
    ASSERT_TRUE(read_story_data_text("designs.txt", "\"Second\", NN, 9, Transport\r\n"
                                                    "2431 \"Named\", nn, 9, 5, 12/1, 20/3\r\n"));
    ASSERT_EQ(StoryDesignDataMut, 3);
    EXPECT_EQ(StoryDesignData[0].id, 10000);
    EXPECT_EQ(StoryDesignData[0].visible, 1);
    EXPECT_EQ(StoryDesignData[0].hull, 9);
    EXPECT_EQ(StoryDesignData[1].id, 10001);
    EXPECT_EQ(StoryDesignData[2].id, 2431);
    EXPECT_EQ(StoryDesignData[2].hanypod, 2);
    // The pairs count from 1: the second one, 20/3, is at index 2, as invention 20 with a count of
    // 3.
    EXPECT_EQ(StoryDesignData[2].invention[2], 20);
    EXPECT_EQ(StoryDesignData[2].count[2], 3);
    EXPECT_EQ(StoryDesignElsoTerv, 10002);
}

TEST_F(StoryData, ScaledValuesFollowTheDifficulty)
{
    ASSERT_TRUE(read_story_data_text("values.txt", "5 7\r\n5 99\r\n6 10\r\n"));
    // The second line for key 5 changes nothing: all four results come from 7, for example 7 * 2 =
    // 14 at difficulty 1 and 7 * 1.3 = 9.1, cut to 9, at difficulty 2.
    const int expected[4] = {14, 9, 9, 7};
    for (int d = 1; d <= 4; ++d) {
        Nehezseg = d;
        EXPECT_EQ(get_story_value_scaled(5), expected[d - 1]) << "difficulty " << d;
    }
    Nehezseg = 2;
    // 1.3f is about 1.29999995, so ten times it stays just below 13 and is cut to 12. Rounding the
    // product back to float before the cut would make it 13.
    EXPECT_EQ(get_story_value_scaled(6), 12) << "1.3 as a float is below 1.3";
    EXPECT_EQ(get_story_value_scaled(77), 10) << "a missing key";
}

TEST_F(StoryData, AScaledValueBeyondTheIntRangeStopsAtItsEnd)
{
    ASSERT_TRUE(read_story_data_text("values.txt", "5 2147483647\r\n6 -2147483647\r\n"));
    Nehezseg = 1;
    // Difficulty 1 doubles the value, past what int32_t holds; the result must stop at the limit
    // of its own sign instead of wrapping.
    EXPECT_EQ(get_story_value_scaled(5), INT32_MAX);
    EXPECT_EQ(get_story_value_scaled(6), INT32_MIN);
    Nehezseg = 2;
}

TEST_F(StoryData, ColourLinesNeedTheIdRightAfterTheLetter)
{
    // The line with a space after C is passed over without an error, so a single entry results,
    // from the second line.
    ASSERT_TRUE(read_story_data_text("designs.txt", "C 10005 1 2 3\r\nC10005 10 20 300\r\n"));
    ASSERT_EQ(StoryDesignColorDataMut, 1);
    EXPECT_EQ(get_story_design_color(10005), 10 * 65536 + 20 * 256 + 255) << "clamped to 255";
}

TEST_F(StoryData, APickWithoutAutomaticIdsGivesNothing)
{
    int hull = -1;
    EXPECT_EQ(pick_random_story_design(&hull), 0);
    // The output is written even when nothing is picked: a -1 here would show that it was left
    // alone.
    EXPECT_EQ(hull, 0);
}

// A broken line: its file, text, and what must come of it ("" when it is only skipped).
struct BadLine {
    const char* file;
    const char* text;
    // A fragment of the message is enough, mostly the text of the condition that failed; the file
    // name and the word "line" are looked for separately.
    const char* error;
};

TEST_F(StoryData, BrokenLinesAreRefusedOrSkipped)
{
    const BadLine cases[] = {
        {"fleet.txt", "level 10\r\n", "akt_flotta_level>=1 && akt_flotta_level<=9"},
        {"fleet.txt", "1 BANANA 1 1 1 1\r\n", "Error in fleet text file: BANANA"},
        {"fleet.txt", "1 FIGHTER 1 1 1 1\r\n1 FIGHTER 2 2 2 2\r\n", "db[l][akt_flotta_level-1]==-1"},
        {"fleet.txt", "1 FIGHTER 1 1\r\n", "l==3 || s.GetLength()"},
        {"fleet.txt", "1 FIGHTER -1 -1 -1 -1\r\n", "r<9"},
        {"fleet.txt", "1 -99999 1 1 1 1\r\n", ""},
        {"fleet.txt", "1 HOSHAJO(12) 1 1 1 1\r\n", ""},
        {"designs.txt", "5 Name, II, 9, Cruiser\r\n", "s[0]=="},
        {"designs.txt", "5 \"Name, II, 9, Cruiser\r\n", "s[i]=="},
        {"designs.txt", "5 \"A name much too long for it\", II, 9, Cruiser\r\n", "sr.GetLength()<=20"},
        {"designs.txt", "5 \"Name\", I\r\n", "s.GetLength()>2"},
        {"designs.txt", "5 \"Name\", XY, 9, Cruiser\r\n", "(0)"},
        {"designs.txt", "5 \"Name\", II, 9, Spoon\r\n", "DesignStrKonv[r].name"},
        {"designs.txt", "5 \"Name\", II, 9, Cruiser, 12 3\r\n", "s[i]=='/'"},
        {"designs.txt",
         "5 \"Name\", II, 9, Cruiser, 1/1, 1/1, 1/1, 1/1, 1/1, 1/1, 1/1, 1/1, 1/1, 1/1, 1/1, 1/1, 1/1\r\n",
         "hanypod<=MAXHANYPOD"},
        {"designs.txt", "5 \"Name\", II, 9, Cruiser, 999/1\r\n", ""},
        {"building.txt", "8560 0 5\r\n", "(r)"},
    };
    for (const BadLine& c : cases) {
        // Entries left by the case before would spoil the zero sum expected for skipped lines and
        // could trip the duplicate check.
        clear_story_world();
        Nehezseg = 2;
        bool ok = read_story_data_text(c.file, c.text);
        if (c.error[0] == 0) {
            EXPECT_TRUE(ok) << c.text << ": " << story_data_error;
            EXPECT_EQ(StoryFlottaDataMut + StoryDesignDataMut, 0) << c.text << ": the line is skipped";
        } else {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_NE(story_data_error.find(c.error), std::string::npos) << c.text << " gave " << story_data_error;
            EXPECT_NE(story_data_error.find(c.file), std::string::npos) << story_data_error;
            EXPECT_NE(story_data_error.find("line"), std::string::npos) << story_data_error;
        }
    }
}

TEST_F(StoryData, AFullTableIsRefused)
{
    std::string text;
    // Exactly MAX_StoryValueDataMut lines are already one too many: the table takes at most one
    // entry fewer than the constant.
    for (int i = 1; i <= MAX_StoryValueDataMut; ++i) text += std::to_string(i) + " 1\r\n";
    EXPECT_FALSE(read_story_data_text("values.txt", text));
    EXPECT_NE(story_data_error.find("StoryValueDataMut<MAX_StoryValueDataMut"), std::string::npos);
    EXPECT_NE(story_data_error.find("line 100"), std::string::npos) << story_data_error;
}

} // namespace
