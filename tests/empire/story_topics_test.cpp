// Diplomacy specials: the file's records, its errors, and the table of granted specials.
#include "empire/diplomac.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds a small specials file through the reader, then uses the loaded records to exercise
// granting, withdrawing and checking of grants. In the text, a header gives the id and the number
// of options; the name, two texts and then option and answer lines in turn follow it. Both tests
// parse this same text, and grants refer to the parsed records by index, so reading has to come
// first. The records and the grants are globals shared between the tests.
const char* const FILE_TEXT = "; specials of the tests\n"
                              "#8571/2\n"
                              "- The relic\n"
                              "- First text\n"
                              "- Second text\n"
                              "- Give it back\n"
                              "- Never\n"
                              "- Share it\n"
                              "- Perhaps\n"
                              "#12/0\n" // no options: refused, and so is every line up to the next header
                              "- Lost name\n"
                              "#13/6\n"
                              "#14/1\r\n"
                              "- Short one\r\n"
                              "- a\r\n"
                              "- b\r\n"
                              "- Ask\r\n"
                              "- Answer\x85\r\n";

TEST(Specials, RecordsAndTheirErrors)
{
    // Four headers, two refused. Stops the test on a mismatch, since records 0 and 1 are indexed
    // below.
    ASSERT_EQ(read_diplomacy_specials(FILE_TEXT), 2);
    const DiplomacySpecial& relic = diplomacy_specials[0];
    EXPECT_EQ(relic.azon, 8571);
    EXPECT_STREQ(relic.name, "The relic");
    EXPECT_EQ(relic.second_text, "Second text");
    ASSERT_EQ(relic.options.size(), 2u);
    EXPECT_EQ(relic.options[1], "Share it");
    EXPECT_EQ(relic.answers[1], "Perhaps");
    EXPECT_EQ(find_special(12), -1) << "a header of 0 options is refused";
    EXPECT_EQ(find_special(13), -1) << "and one of 6";
    // Refused headers take up no index, so id 14 directly follows 8571.
    const DiplomacySpecial& short_one = diplomacy_specials[1];
    EXPECT_EQ(short_one.azon, 14);
    EXPECT_STREQ(short_one.name, "Short one") << "CR/LF ends read as LF ends";
    EXPECT_EQ(short_one.answers[0], "Answer") << "bytes of 128 and above end a line like control bytes";
}

TEST(Specials, GrantingAndWithdrawing)
{
    read_diplomacy_specials(FILE_TEXT);
    // Grants are appended from this count, so zero makes the three below land in entries 0 to 2.
    granted_special_count = 0;
    Diplomacy_AddSpecial(8571, 3);
    Diplomacy_AddSpecial(8571, 4);
    Diplomacy_AddSpecial(14, 5);
    Diplomacy_AddSpecial(99, 5); // unknown: logged, nothing granted
    ASSERT_EQ(granted_special_count, 3);
    // The index of id 14 among the loaded records, not its place among the grants.
    EXPECT_EQ(granted_specials[2].pointer, 1);
    // Neither grant was made to 0, yet one goes: 0 matches whichever empire holds the special.
    Diplomacy_RemoveSpecial(8571, 0);
    EXPECT_EQ(granted_specials[0].azon, 0) << "only the first of the two";
    EXPECT_EQ(granted_specials[1].azon, 8571);
    // Entries do not move up, so a gap before live entries leaves the count alone.
    EXPECT_EQ(granted_special_count, 3);
    Diplomacy_RemoveSpecial(14, 5);
    // Frees entry 1; entry 0 is already free, so the count drops past both.
    Diplomacy_RemoveSpecial(8571, 4);
    EXPECT_EQ(granted_special_count, 0) << "the count falls past every free entry";

    // A loaded table whose index no longer names its id is refused.
    GrantedSpecial table[2] = {{8571, 3, 0}, {14, 5, 1}};
    EXPECT_TRUE(check_granted_specials(table, 2));
    // Index 0 is a loaded record, but its id is 8571, not 14.
    table[1].pointer = 0;
    EXPECT_FALSE(check_granted_specials(table, 2));
    // Only indexes 0 and 1 are loaded.
    table[1].pointer = 7;
    EXPECT_FALSE(check_granted_specials(table, 2));
    EXPECT_FALSE(check_granted_specials(table, 201));
}

} // namespace
