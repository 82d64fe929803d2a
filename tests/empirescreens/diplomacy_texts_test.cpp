// The lookup of diplomacy message texts by key, hostage names and money amounts.
#include "empirescreens/diplomacy_texts.h"

#include "base/vocab.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the used lines of a panel into strings, so that a whole panel can be compared at once.
// Lines past the count are ignored.
std::vector<std::string> lines(const DiplomacyTextPanel& p)
{
    std::vector<std::string> out;
    for (int i = 0; i < p.count; ++i) out.push_back(p.lines[i]);
    return out;
}

// A small message file. A line starting with # holds a key of three or four numbers, one starting
// with A a last-resort key, and the "- " lines after it are the text. The same key three times
// gives three variants. The last two blocks serve the wrapping test: many ten-letter words, and
// one word of 90 letters.
const std::string FILE_TEXT = "; offers\r\n"
                              "#000/003/004\r\n- First variant for #1#.\r\n"
                              "#000/003/004\r\n- Second variant.\r\n"
                              "#000/003/004\r\n- Third: #1# gives #2#\r\n- and asks #3#.\r\n- #1# again.\r\n"
                              "#002/000/001/002\r\n- The general yes.\r\n"
                              "A005/006\r\n- The last resort.\r\n"
                              "#006/001/003\r\n"
                              "- aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd eeeeeeeeee ffffffffff gggggggggg "
                              "hhhhhhhhhh iiiiiiiiii jjjjjjjjjj kkkkkkkkkk llllllllll mmmmmmmmmm nnnnnnnnnn oooooooooo "
                              "pppppppppp qqqqqqqqqq rrrrrrrrrr ssssssssss tttttttttt uuuuuuuuuu vvvvvvvvvv wwwwwwwwww "
                              "xxxxxxxxxx yyyyyyyyyy zzzzzzzzzz\r\n"
                              "#006/002/003\r\n- " + std::string(90, 'w') + " short\r\n";

} // namespace

TEST(DiplomacyTexts, AKeyFindsItsVariantFallbacksAndMarkers)
{
    struct Case {
        const char* why;
        // The numbers of the key; a d of -1 leaves the fourth one out, so 0, 3, 4, -1 looks for
        // #000/003/004.
        int a, b, c, d;
        // Texts for #1#, #2# and #3#. An empty one leaves its marker standing in the result.
        const char *t1, *t2, *t3;
        // Allows the two further lookups when the exact key is absent. For 2, 0, 1, 1 the file
        // lacks #002/000/001/001, so #002/000/001/002 is used. For 4, 0, 5, 6 that one is absent
        // too, and A005/006 answers.
        bool fallback;
        // Picks among variants of the same key; a number beyond the last variant, such as 9999,
        // takes the last one.
        int selector;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"selector 0 takes the first variant", 0, 3, 4, -1, "Zorg", "", "", false, 0, {"First variant for Zorg. "}},
        {"selector 9999 takes the last, its lines joined; empty markers stay", 0, 3, 4, -1, "Zorg", "", "", false,
         9999, {"Third: Zorg gives #2# and asks #3#. Zorg again. "}},
        {"every marker filled", 0, 3, 4, -1, "A", "B", "C", false, 9999, {"Third: A gives B and asks C. A again. "}},
        {"the first fallback: the last digit becomes 2", 2, 0, 1, 1, "", "", "", true, 0, {"The general yes. "}},
        {"the second fallback: A with c and d", 4, 0, 5, 6, "", "", "", true, 0, {"The last resort. "}},
    };
    for (const Case& c : cases) {
        DiplomacyTextPanel p;
        build_diplomacy_text(FILE_TEXT, p, c.a, c.b, c.c, c.d, c.t1, c.t2, c.t3, c.fallback, c.selector);
        EXPECT_EQ(lines(p), c.expected) << c.why;
    }
    // No key and no fallback: a three-line failure text.
    DiplomacyTextPanel p;
    // The same key as in the first fallback case, now with fallbacks off, so the text under
    // #002/000/001/002 must not be used.
    build_diplomacy_text(FILE_TEXT, p, 2, 0, 1, 1, "", "", "", false, 0);
    EXPECT_EQ(p.count, 3);
    EXPECT_NE(std::string(p.lines[2]).find("(press CANCEL)"), std::string::npos);
}

TEST(DiplomacyTexts, WrappingKeepsLinesBelowSeventyAndFivePerPanel)
{
    DiplomacyTextPanel p;
    build_diplomacy_text(FILE_TEXT, p, 6, 1, 3, -1, "", "", "", false, 0);
    EXPECT_EQ(p.count, DIPLOMACY_PANEL_LINES) << "a text longer than five lines is cut";
    // Six ten-letter words with their spaces take 66 characters, and a seventh would go past 69.
    for (int i = 0; i < p.count; ++i) EXPECT_LT(std::string(p.lines[i]).size(), 70u) << i;
    EXPECT_EQ(std::string(p.lines[0]).substr(0, 11), "aaaaaaaaaa ");
    // Fills the same panel again; the count drops from five to two, so nothing of the longer text
    // remains.
    build_diplomacy_text(FILE_TEXT, p, 6, 2, 3, -1, "", "", "", false, 0);
    ASSERT_EQ(p.count, 2);
    // Of the 90 letters the first 69 are kept and the other 21 are lost, as the next line holds
    // just the following word.
    EXPECT_EQ(std::string(p.lines[0]), std::string(69, 'w')) << "a word of 70 or more is cut";
    EXPECT_EQ(std::string(p.lines[1]), "short ");
}

TEST(DiplomacyTexts, HostageNamesAndMoneyAmounts)
{
    diplomacy_texts[2][4] = " of the %s";
    diplomacy_texts[4][6] = " credits";
    race_names[2] = "Ruhmani";
    // Empire 12 has a race name of its own, while its family name is found under 12 mod 10 = 2.
    // That is why both empires give "Fenwip" with different endings.
    race_names[12] = "Tollan";
    format_diplomacy_name(2, 4);
    EXPECT_EQ(diplomacy_name_text, "Fenwip of the Ruhmani");
    format_diplomacy_name(12, 4);
    EXPECT_EQ(diplomacy_name_text, "Fenwip of the Tollan") << "empires 10 to 18 take the name of E mod 10";
    // The text left by empire 12 must survive: a name made for empire 2 would end in "Ruhmani".
    format_diplomacy_name(2, 9);
    EXPECT_EQ(diplomacy_name_text, "Fenwip of the Tollan") << "another form changes nothing";
    // Takes the position of an amount, not the amount itself: 3 stands for 100000.
    EXPECT_EQ(set_money_amount_text(3), 100000);
    EXPECT_EQ(money_amount_text, "100000 credits");
    // Position 6 has no amount, so the result is 0 and the text of the earlier call stays.
    EXPECT_EQ(set_money_amount_text(6), 0);
    EXPECT_EQ(money_amount_text, "100000 credits");
}

// The sample's files hold a text under every key the screen composes with, but the one left out
// on purpose, and a reply under every key or one of its fallbacks.
TEST(DiplomacyTexts, TheSampleFilesAnswerEveryKey)
{
    const std::string offers = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/diplomac/ajanlat.eng");
    const std::string replies = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/diplomac/valaszok.eng");
    // Stops here if a file could not be read or is empty, instead of reporting a failure for every
    // key.
    ASSERT_FALSE(offers.empty());
    ASSERT_FALSE(replies.empty());
    // A lookup that fails still fills the panel, so a count above 0 is not enough: the last line
    // is also searched for the words that end the failure text.
    auto found = [](const std::string& file, int a, int b, int c, int d, bool fallback) {
        DiplomacyTextPanel p;
        build_diplomacy_text(file, p, a, b, c, d, "x", "y", "z", fallback, 0);
        return p.count > 0 && std::string(p.lines[p.count - 1]).find("(press CANCEL)") == std::string::npos;
    };
    int missing = 0;
    // Offers are looked up by kind, subject and tone, with fallbacks off, so a text has to stand
    // under exactly that key.
    for (int tone = 0; tone <= 6; ++tone) {
        // Counts the gaps among 9 subjects times 7 tones, 63 keys, instead of failing at the first
        // one, because one gap is expected.
        for (int k = 0; k <= 8; ++k) missing += !found(offers, 0, k, tone, -1, false);
        for (int k = 0; k <= 9; ++k) EXPECT_TRUE(found(offers, 6, k, tone, -1, false)) << k << " " << tone;
        for (int g = 1; g <= 3; ++g) EXPECT_TRUE(found(offers, g, 0, tone, -1, false)) << g << " " << tone;
    }
    EXPECT_EQ(missing, 1) << "one key is left out";
    // Replies may use the fallbacks. Kind 3 with yes 1 and reason 5 can be answered by
    // #003/000/001/005, by the same key ending in 002, or by A001/005.
    for (int kind : {0, 1, 2, 3, 6})
        for (int yes = 0; yes <= 1; ++yes)
            for (int reason = 0; reason <= 6; ++reason)
                EXPECT_TRUE(found(replies, kind, 0, yes, reason, true)) << kind << " " << yes << " " << reason;
}

// Every text the screen looks up in the sample's files, filled as the screen fills it: a marker
// stands only where the screen has a text for it, so no "#2#" or "#3#" reaches a panel.
TEST(DiplomacyTexts, TheSampleTextsLeaveNoMarkerUnfilled)
{
    const std::string offers = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/diplomac/ajanlat.eng");
    const std::string replies = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/diplomac/valaszok.eng");
    ASSERT_FALSE(offers.empty());
    ASSERT_FALSE(replies.empty());
    // {file, kind, subjects, whether the screen has #2#'s and #3#'s text for a subject}
    struct Case {
        // Also tells offers from replies: the loop below compares this address with that of the
        // replies.
        const std::string* file;
        int kind, subjects;
        // Tells for which subjects #2# gets a text. For proposals that is 7, joint war, the one
        // that names another empire.
        bool (*given)(int subject);
        bool asked;
    };
    // Provocations differ between the files: as messages, subjects 6 and 8 have a text for #2#,
    // but as replies only subject 6 does.
    const Case cases[] = {
        // composed and received: relation proposals, provocations, exchange, demand, gift
        {&offers, 0, 9, [](int s) { return s == 7; }, false},
        {&offers, 6, 10, [](int s) { return s == 6 || s == 8; }, false},
        {&offers, 1, 1, [](int) { return true; }, true},
        {&offers, 2, 1, [](int) { return true; }, false},
        {&offers, 3, 1, [](int) { return true; }, false},
        // replies: the deal lines of the reply's kind
        {&replies, 0, 9, [](int s) { return s == 7; }, false},
        {&replies, 6, 10, [](int s) { return s == 6; }, false},
        {&replies, 1, 1, [](int) { return true; }, true},
        {&replies, 2, 1, [](int) { return true; }, false},
        {&replies, 3, 1, [](int) { return true; }, false},
    };
    for (const Case& c : cases)
        for (int subject = 0; subject < c.subjects; ++subject)
            for (int third = 0; third < 7; ++third)
                for (int yes = 0; yes <= 1; ++yes) {
                    const bool reply = c.file == &replies;
                    // Yes or no is not part of an offer's key, so the second round would repeat
                    // the first.
                    if (!reply && yes) continue;
                    // 0 takes the first variant of a key and 9999 the last.
                    for (int pick : {0, 9999}) {
                        DiplomacyTextPanel p;
                        // Composed texts are keyed by tone, replies by yes or no and the reason.
                        build_diplomacy_text(*c.file, p, c.kind, subject, reply ? yes : third, reply ? third : -1,
                                             "Ruhmani", c.given(subject) ? "20000 credits" : "",
                                             c.asked ? "planet Vesk" : "", reply, pick);
                        // An unfilled marker stays in the text with its # signs, so finding a # in
                        // a line shows a text that expects something the screen does not supply.
                        for (const std::string& line : lines(p))
                            EXPECT_EQ(line.find('#'), std::string::npos)
                                << (reply ? "reply " : "message ") << c.kind << "/" << subject << "/" << yes << "/"
                                << third << ": " << line;
                    }
                }
}
