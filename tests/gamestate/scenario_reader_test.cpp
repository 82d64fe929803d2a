// Scenario keyword reader: value readers, line clean-up, keyword matching, modes and errors.
#include "gamestate/calendar.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/random.h"
#include "gamestate/scenario.h"
#include "story/story.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how scenario text becomes game state, starting with single values and going on to
// keywords, errors and files. The value readers are called directly on a string_view, which they
// shorten by what they consume. The other tests mostly go through read(), which hands a string to
// read_scenario_text in full mode unless map-only is asked for. Results land in globals and in
// scenario_error_text, so tests that run several cases put the globals they check back to known
// values before each one.
bool read(const std::string& text, bool map_only = false)
{
    return read_scenario_text(text.data(), text.size(), map_only);
}

class ScenarioReaderTest : public ::testing::Test {
protected:
    // The starting values differ from what the tests read in, so an untouched global can be told
    // from a written one. The streams start at 77 rather than 0 because the reader fills missing
    // array values with 0.
    void SetUp() override
    {
        EN = 1;
        GameTime = 0;
        for (auto& m : empire_money) m = EmpireMoney{};
        for (auto& s : RandomStreams) s = 77;
        Nehezseg = 2;
    }
    // The same values serve as clean-up, so a test may also call SetUp() between its cases.
    void TearDown() override { SetUp(); }
};

} // namespace

TEST(ScenarioValues, IntReader)
{
    struct Case {
        const char* line;
        bool found;
        // The overflow cases keep the low 32 bits: 99999999999 less 23 times 4294967296 is
        // 1215752191. The twenty-digit number saturates at the largest signed 64-bit value, whose
        // low 32 bits are all ones, hence -1.
        int32_t value;
        // What the reader must leave in the view. For "12-5 x" the value is 12, yet the whole run
        // "12-5" is consumed and " x" remains.
        const char* rest;
        const char* why;
        // clang-format off
    } cases[] = {
        {"  12,5", true, 12, ",5", "blanks in front are skipped, the comma stays"},
        {", ,7", true, 7, "", "commas count as separators"},
        {"12-5 x", true, 12, " x", "the whole run of digits and minus signs goes, reading stops at the minus"},
        {"-40", true, -40, "", "negative"},
        {"+5", false, 9, "+5", "a plus sign is no number: the default, the line unchanged"},
        {"", false, 9, "", "empty: the default"},
        {"abc", false, 9, "abc", "a word: the default"},
        {"-", true, 0, "", "a lone minus reads as 0"},
        {"99999999999", true, 1215752191, "", "beyond 32 bits keeps the low 32 bits"},
        {"99999999999999999999", true, -1, "", "beyond 64 bits saturates, the low 32 bits remain"},
        {"4294967297", true, 1, "", "beyond 32 bits keeps the low bits"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string_view line = c.line;
        // Starts at 0 while the default passed is 9, so the cases without a number prove that the
        // default is written and not just left alone.
        int32_t v = 0;
        EXPECT_EQ(read_int_value(line, v, 9), c.found) << c.why;
        EXPECT_EQ(v, c.value) << c.why;
        EXPECT_EQ(line, c.rest) << c.why;
    }
}

TEST(ScenarioValues, ShortAndFloatReaders)
{
    std::string_view line = "70000 -1";
    int16_t s = 0;
    // The view is shared by both calls: the first takes 70000 off the front and the second goes on
    // with " -1".
    EXPECT_TRUE(read_short_value(line, s, 0));
    // Only the low 16 bits are kept: 70000 less 65536 is 4464.
    EXPECT_EQ(s, static_cast<int16_t>(70000 & 0xffff));
    EXPECT_TRUE(read_short_value(line, s, 0));
    EXPECT_EQ(s, -1);

    struct Case {
        const char* line;
        bool found;
        float value;
        // Exponents are not understood: "1e5" gives 1 and leaves "e5". In "1.2.3" the run of
        // digits and points is consumed whole, though the value ends at 1.2.
        const char* rest;
    } cases[] = {
        {"1e5", true, 1.0f, "e5"}, {" -2.5,3", true, -2.5f, ",3"}, {"10.5 20", true, 10.5f, " 20"},
        {"1.2.3", true, 1.2f, ""}, {"+1.5", false, 0.0f, "+1.5"},
    };
    for (const Case& c : cases) {
        std::string_view l = c.line;
        // Neither a default nor an expected value, so the 0 expected for "+1.5" has to be written
        // by the reader.
        float v = -9;
        EXPECT_EQ(read_float_value(l, v, 0.0f), c.found) << c.line;
        EXPECT_FLOAT_EQ(v, c.value) << c.line;
        EXPECT_EQ(l, c.rest) << c.line;
    }
}

TEST_F(ScenarioReaderTest, GameWideKeywords)
{
    struct Case {
        const char* text;
        // An expected 1 here, or 0 for the time, is the value from SetUp() and means the line
        // changed nothing. A bare "EN" differs from an ignored line because it stores 0.
        int32_t en;
        int32_t time;
        const char* why;
    } cases[] = {
        {",,  EN 3\r\n", 3, 0, "blanks and commas before the keyword are skipped"},
        {"en 4\r", 4, 0, "keywords match in any case; a lone carriage return ends a line"},
        {"ENx 5\r\n", 1, 0, "a keyword followed by a letter is no match"},
        {"EN\r\n", 0, 0, "a keyword alone reads its missing value as 0"},
        {"EN\t6\r\n", 6, 0, "a tab separates too"},
        {"Ido 18000,5\r\n", 1, 18000, "text after the value is ignored"},
        {"; EN 3\r\nTitle EN 5\r\n", 1, 0, "a first word that is no keyword ignores the line; Title ignores its rest"},
        {"EN 7\xff\xfe\r\n", 7, 0, "trailing high bytes are cleaned off"},
    };
    for (const Case& c : cases) {
        // Without this a case would start with the previous one's values, and "ENx 5" could no
        // longer show that EN stays at 1.
        SetUp();
        // Ignored lines are no errors: reading succeeds for unknown first words too.
        ASSERT_TRUE(read(c.text)) << c.why << ": " << scenario_error_text;
        EXPECT_EQ(EN, c.en) << c.why;
        EXPECT_EQ(GameTime, c.time) << c.why;
    }
}

TEST_F(ScenarioReaderTest, ArraysFillEmpiresOneToEighteen)
{
    // Gives slot 0 a value of its own, so that a list stored one slot too low would overwrite it.
    empire_money[0].money_balance = 5;
    ASSERT_TRUE(read("money 100 200\r\nRandSeed 1 2\r\n"));
    EXPECT_EQ(empire_money[0].money_balance, 5.0) << "slot 0 is not touched";
    EXPECT_EQ(empire_money[1].money_balance, 100.0);
    EXPECT_EQ(empire_money[2].money_balance, 200.0);
    for (int e = 3; e <= 18; ++e) EXPECT_EQ(empire_money[e].money_balance, 0.0) << e;
    EXPECT_EQ(RandomStreams[0], 77);
    EXPECT_EQ(RandomStreams[1], 1);
    EXPECT_EQ(RandomStreams[2], 2);
    // These streams held 77, so the zeros were written by the reader: a list shorter than the
    // array sets the remaining slots to 0.
    for (int s = 3; s <= 20; ++s) EXPECT_EQ(RandomStreams[s], 0) << s;
}

TEST_F(ScenarioReaderTest, MapOnlyModeSkipsTheFullModeKeywords)
{
    // The bare Nehezseg is an error in full mode. That reading succeeds here shows the keyword is
    // skipped before its value is looked for.
    ASSERT_TRUE(read("EN 3\r\nMoney 100\r\nIdo 50\r\nNehezseg\r\nProgramPlayers 4\r\n", true));
    EXPECT_EQ(EN, 1);
    EXPECT_EQ(empire_money[1].money_balance, 0.0);
    EXPECT_EQ(GameTime, 0);
}

TEST_F(ScenarioReaderTest, MissingRequiredValueNamesTheLine)
{
    EXPECT_FALSE(read("Title x\r\n\r\n; comment\r\nEN 2\r\nNehezseg\r\nEN 5\r\n"));
    EXPECT_EQ(scenario_error_text, "Error in line 5: Insufficent parameter");
    EXPECT_EQ(EN, 2) << "lines before the error stay applied, the rest is not read";
    ASSERT_TRUE(read("Nehezseg 3\r\n"));
    EXPECT_EQ(Nehezseg, 3);
    // A successful read empties the error text, so an old message does not linger.
    EXPECT_EQ(scenario_error_text, "");
}

TEST_F(ScenarioReaderTest, LongLinesAreCut)
{
    // The first line is 608 characters long. What is cut off must not be taken for a line of its
    // own, and the next line must still be found, which the GameTime of 9 shows.
    std::string line = "EN 4" + std::string(600, ' ') + "junk\r\nIdo 9\r\n";
    ASSERT_TRUE(read(line));
    EXPECT_EQ(EN, 4);
    EXPECT_EQ(GameTime, 9);
}

// Lines end at a carriage return (a line feed after it belongs to it): a file with bare line
// feeds is refused with the line that holds the first one, before anything is read.
TEST_F(ScenarioReaderTest, BareLineFeedsAreRefusedBeforeAnythingIsRead)
{
    struct Case {
        const char* why;
        std::string text;
        // Only a member of Case; the call read(c.text) below still reaches the helper function.
        bool read;
        const char* error;
        // Refused texts leave EN at 1, even where "EN 4" stands on a proper line before the bare
        // line feed, so the check has to cover the whole text first.
        int en;
    } cases[] = {
        {"CR LF", "EN 4\r\nIdo 9\r\n", true, "", 4},
        {"CR alone", "EN 4\rIdo 9\r", true, "", 4},
        {"bare LF", "EN 4\nIdo 9\n", false,
         "Error in line 1: Line feed without carriage return (lines end in CR LF)", 1},
        {"one bare LF among CR LF", "EN 4\r\nIdo 9\r\nNap 3\nHonap 2\r\n", false,
         "Error in line 3: Line feed without carriage return (lines end in CR LF)", 1},
        {"a second LF after CR LF", "EN 4\r\n\nIdo 9\r\n", false,
         "Error in line 2: Line feed without carriage return (lines end in CR LF)", 1},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(read(c.text), c.read) << c.why;
        EXPECT_EQ(scenario_error_text, c.error) << c.why;
        EXPECT_EQ(EN, c.en) << c.why;
        EXPECT_EQ(GameTime, c.read ? 9 : 0) << c.why;
    }
}

TEST_F(ScenarioReaderTest, MissingFileIsAnErrorNotAnEnd)
{
    ot2test::TempDir dir;
    EXPECT_FALSE(load_scenario_file("scenario/none.scn", false));
    // Looks only for the path, leaving the rest of the message open.
    EXPECT_NE(scenario_error_text.find("scenario/none.scn"), std::string::npos);
    ot2test::write_file("s.scn", "EN 6\r\n");
    EXPECT_TRUE(load_scenario_file("s.scn", false));
    EXPECT_EQ(EN, 6);
}

TEST_F(ScenarioReaderTest, RuleKeywordsClearOnlyTheirFlag)
{
    struct Case {
        const char* text;
        // Expected flags after a full-mode read; each row has exactly one 0, so a keyword that
        // clears a second flag fails.
        uint8_t diplomacy, trade, espionage;
    } cases[] = {
        {"tradetiltas\r\n", 1, 0, 1},
        {"Diplomaciatiltas\r\n", 0, 1, 1},
        {"SPYTILTAS\r\n", 1, 1, 0},
    };
    for (const Case& c : cases) {
        // The keywords can only be seen to clear a flag that is set, so all three start at 1, and
        // again before the map-only read.
        diplomacy_allowed = trade_allowed = espionage_allowed = 1;
        ASSERT_TRUE(read(c.text));
        EXPECT_EQ(diplomacy_allowed, c.diplomacy) << c.text;
        EXPECT_EQ(trade_allowed, c.trade) << c.text;
        EXPECT_EQ(espionage_allowed, c.espionage) << c.text;
        diplomacy_allowed = trade_allowed = espionage_allowed = 1;
        ASSERT_TRUE(read(c.text, true));
        // A sum of 3 means that all three flags are still 1.
        EXPECT_EQ(diplomacy_allowed + trade_allowed + espionage_allowed, 3) << "map-only mode: " << c.text;
    }
}

// A file's story values are the game's: what the table held before the file goes, in both
// modes, and only the file's "vSet" lines fill it.
TEST_F(ScenarioReaderTest, TheStoryValuesAreTheFilesOnly)
{
    for (bool map_only : {false, true}) {
        SCOPED_TRACE(map_only ? "map-only mode" : "full mode");
        SetUp();
        StoryValueTable.count = 0;
        set_story_value(4711, 9);
        ASSERT_TRUE(read("Title values\r\nvSet 12 3\r\n", map_only)) << scenario_error_text;
        // An id that is not in the table reads as 0.
        EXPECT_EQ(st_vGet(4711), 0) << "the value before the file is gone";
        EXPECT_EQ(st_vGet(12), 3);
        // Shows that the old entry was removed and not merely set to 0.
        EXPECT_EQ(StoryValueTable.count, 1);
    }
    // SetUp() does not touch the story table, so the entry is dropped here.
    StoryValueTable.count = 0;
}

// The story keys the export never writes (a scenario author's own lines): "szStart <counter>
// <days>" starts a story counter, "vSet <id> <value>" sets a story value and "story <n>" asks
// for a story to start; all three are read in both modes.
TEST_F(ScenarioReaderTest, StoryKeysStartCountersSetValuesAndAskForStories)
{
    struct Case {
        const char* text;
        bool map_only;
        // A 0 in counter, value_id or story means the case expects none of that kind.
        int32_t counter, days, value_id, value;
        int32_t story;
        const char* why;
    } cases[] = {
        {"szStart 1701 25\r\n", false, 1701, 25, 0, 0, 0, "the counter's id first, then its days"},
        {"szstart 1831,3\r\n", true, 1831, 3, 0, 0, 0, "map-only mode reads it too, in any case"},
        {"vSet 4711 -12\r\n", false, 0, 0, 4711, -12, 0, "a story value"},
        {"story 530\r\nszStart 42 7\r\n", true, 42, 7, 0, 0, 530, "a story asked for, then its counter"},
    };
    for (const Case& c : cases) {
        SetUp();
        // The checks below compare exact counts, so entries left by the previous case would fail
        // them.
        StoryCounterTable.count = 0;
        StoryValueTable.count = 0;
        PendingStoryStartList.clear();
        ASSERT_TRUE(read(c.text, c.map_only)) << c.why << ": " << scenario_error_text;
        if (c.counter) {
            EXPECT_EQ(StoryCounterTable.count, 1) << c.why;
            EXPECT_TRUE(story_counter_exists(c.counter)) << c.why;
            EXPECT_EQ(story_counter_days_left(c.counter), c.days) << c.why;
            // Catches the two numbers being swapped: "szStart 1701 25" must not create a counter
            // 25.
            EXPECT_FALSE(story_counter_exists(c.days)) << c.why << ": the days are no counter";
        } else {
            EXPECT_EQ(StoryCounterTable.count, 0) << c.why;
        }
        if (c.value_id) {
            EXPECT_EQ(st_vGet(c.value_id), c.value) << c.why;
        }
        EXPECT_EQ(PendingStoryStartList.count(), c.story ? 1 : 0) << c.why;
        if (c.story) {
            // The pending list is counted from 0, unlike the story value table, whose entries
            // start at 1.
            EXPECT_EQ(PendingStoryStartList.keys[0], c.story) << c.why;
        }
    }
    StoryCounterTable.count = 0;
    StoryValueTable.count = 0;
    PendingStoryStartList.clear();
}
