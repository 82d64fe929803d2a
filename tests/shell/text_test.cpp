/*
 * Checks how game text gets from files on disk to the lookups: the line parser, the plain line
 * reader, the text table addressed by group, section and entry, the string table with its rising
 * ids, the info strings, and the vocabulary lists filled from the text table. The last tests cover
 * the helpers that work on finished text, Hungarian articles and formatting with values. The
 * tables are shared by the whole program, so the TextTest fixture empties them before and after
 * each of its tests. Rules that end in a fatal error are checked by the message, often just by the
 * failed expression at its end.
 */
#include "fatal_message.h"
#include "base/file.h"
#include "base/routines.h"
#include "base/strtab.h"
#include "base/vocab.h"
#include "test_support.h"

#include <gtest/gtest.h>

using ot2test::CatchFatalErrors;
using ot2test::TempDir;
using ot2test::write_file;

namespace {

// Compares just the end, since the messages here finish with the failed expression, such as
// "(id1).". The size test comes first: with a longer tail the subtraction would wrap around and
// compare would throw.
bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Text files on disk under text/ of a fresh folder; no archive open.
class TextTest : public ::testing::Test {
protected:
    TempDir dir;
    CatchFatalErrors catcher;
    TextTest()
    {
        // With the archives closed, the names used below are looked up among the files that the
        // test itself writes.
        close_data_archives();
        clear_text_table();
        clear_string_table();
        clear_info_strings();
    }
    // Empties the tables again so that these texts do not reach later tests. The body runs before
    // the members go, so the folder and the catcher are still there.
    ~TextTest() override
    {
        clear_text_table();
        clear_string_table();
        clear_info_strings();
    }
};

} // namespace

TEST(TextLine, Parser)
{
    struct Case {
        std::string line;
        // A line with nothing to store, such as a comment or blanks, gives 0 0 0 and an empty
        // text. Real positions start at 1, so a caller can tell the two apart.
        int group, section, entry;
        std::string text;
        const char* why;
        // clang-format off
    } cases[] = {
        {"5 2 7 Hello world", 5, 2, 7, "Hello world", "plain"},
        {"5 2 7|   Hello", 5, 2, 7, "   Hello", "| keeps leading blanks"},
        {"5 2 7 \"  Hello  \"", 5, 2, 7, "  Hello  ", "quotes keep blanks and go"},
        {"5 2 7 one; two", 5, 2, 7, "one", "; cuts unquoted text"},
        {"5 2 7 \"one; two\"", 5, 2, 7, "one; two", "quoted ; stays"},
        {"5 2 7 \"\"", 5, 2, 7, "", "quotes hold nothing"},
        {"5 2 7 \"", 5, 2, 7, "\"", "a lone quote is text"},
        {"! 5 2 7 x", 5, 2, 7, "x", "mark and blank"},
        {"!#* 5 2 7 x", 5, 2, 7, "x", "several marks"},
        {"!15 2 7 x", 5, 2, 7, "x", "a mark passes over the next character"},
        {"   ; comment", 0, 0, 0, "", "comment after spaces"},
        {"", 0, 0, 0, "", "empty"},
        {"      ", 0, 0, 0, "", "only blanks"},
        {"!", 0, 0, 0, "", "only a mark"},
        {"5 2 7 x  \t", 5, 2, 7, "x", "trailing blanks go"},
        {"5 2 7 x\xe9", 5, 2, 7, "x", "a last byte of 128 or more counts as blank"},
        {"5 2 7 \"x\xe9\"", 5, 2, 7, "x\xe9", "unless quoted"},
        {"5 2 7|\xe9x", 5, 2, 7, "\xe9x", "| keeps a leading high byte"},
        {"19 10 51 last", 19, 10, 51, "last", "largest position"},
        {"5\t2\t7\tx", 5, 2, 7, "x", "tabs separate"},
        {"5 2 7x", 5, 2, 7, "x", "text right behind the number"},
    };
    // clang-format on
    CatchFatalErrors catcher;
    for (const auto& c : cases) {
        // Starting from -1 shows that the parser itself writes the zeros of an empty line.
        int g = -1, s = -1, e = -1;
        std::string text = parse_text_line(c.line, g, s, e);
        EXPECT_EQ(std::make_tuple(g, s, e, text), std::make_tuple(c.group, c.section, c.entry, c.text)) << c.why;
    }
}

TEST(TextLine, MissingNumbersAreFatal)
{
    struct Case {
        const char* line;
        // The expression names the number that failed: "5 x" lacks the second and stops at id2. A
        // zero counts as missing, so "5 0 1 x" stops there too.
        const char* expression;
    } cases[] = {
        {"Hello world", "(id1)."}, {"0 1 1 x", "(id1)."}, {"5 x", "(id2)."},
        {"5 0 1 x", "(id2)."},     {"5 2", "(id3)."},     {"5 2 0 x", "(id3)."},
    };
    CatchFatalErrors catcher;
    for (const auto& c : cases) {
        std::string message = fatal_message([&] {
            // Left unset because the call is expected to end in a fatal error before they are
            // read.
            int g, s, e;
            parse_text_line(c.line, g, s, e);
        });
        EXPECT_TRUE(ends_with(message, c.expression)) << c.line << ": " << message;
    }
}

TEST_F(TextTest, TextFileLines)
{
    // A carriage return ends a line, with or without a line feed after it. A line feed alone is an
    // ordinary character, so "three\nstill three" stays one line.
    write_file("text/lines.txt", "one\r\ntwo\rthree\nstill three\r\n\r\nlast");
    TextFile tf;
    load_text_file(tf, "lines.txt");
    std::vector<std::string> lines;
    while (!text_file_at_end(tf)) lines.push_back(text_file_read_line_string(tf));
    // The empty line counts as a line, and the last one is returned although nothing ends it.
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three\nstill three", "", "last"}));
    free_text_file(tf);
    // A freed file reports its end, so a reading loop on it stops at once.
    EXPECT_TRUE(text_file_at_end(tf));

    // A line longer than the buffer is cut; the next read starts on the next line.
    write_file("text/long.txt", std::string(1000, 'a') + "\r\nnext\r\n");
    // The folder may be given or left out: "lines.txt" above and "text/long.txt" here both open
    // from text/.
    load_text_file(tf, "text/long.txt");
    char buffer[8];
    // Eight bytes hold seven letters and the closing zero. The other 993 letters are skipped, so
    // the next call starts at "next".
    text_file_read_line(tf, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), "aaaaaaa");
    text_file_read_line(tf, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), "next");
}

TEST_F(TextTest, TextTableFilesFillTheTable)
{
    // The table ends at group 19, section 10 and entry 51. The lines one step beyond each limit,
    // and the one with a huge number, are passed over without a fatal error.
    write_file("text/a.txt", "; texts\r\n5 2 7 Hello world\r\n5 2 8 first\r\n\r\n20 1 1 too far\r\n"
                             "1 11 1 too far\r\n1 1 52 too far\r\n99999999999 1 1 far too far\r\n"
                             "1 1 1 " +
                                 std::string(400, 'y') + "\r\n");
    write_file("text/b.txt", "5 2 8 second\r\n");
    load_text_table_file("a.txt");
    load_text_table_file("b.txt");
    EXPECT_EQ(get_text(5, 2, 7), "Hello world");
    EXPECT_EQ(get_text(5, 2, 8), "second") << "a later line wins across files";
    // One byte of the buffer goes to the closing zero and six to the "1 1 1 " in front of the
    // text; the remainder is what survives of the 400 letters.
    EXPECT_EQ(get_text(1, 1, 1), std::string(TEXT_LINE_BUFFER - 1 - 6, 'y')) << "long line cut to the buffer";
    EXPECT_EQ(get_text(12, 1, 1), "");
    EXPECT_EQ(get_text(5, 2, 9), "");
    EXPECT_EQ(get_text(20, 1, 1), "");
    // A position outside the table reads as an empty text, just like a position that no file
    // filled.
    EXPECT_EQ(get_text(-1, 0, 0), "");
}

TEST_F(TextTest, MissingTextFileIsFatal)
{
    // The message shows the path with the folder added and a backslash, although the name was
    // passed without either.
    EXPECT_EQ(fatal_message([] { load_text_table_file("txt01.txt"); }), "Unable to load from file:text\\txt01.txt");
}

TEST_F(TextTest, StringTables)
{
    write_file("text/s_a.txt", "; comment\r\n   \r\n1 first\r\n2|  two\r\n*3 three \r\n! 4 \"quoted\"\r\n"
                               "5 tail\x01\xe9\r\n70000 big\r\n");
    write_file("text/s_b.txt", "1 one of six\r\n65535 last\r\n");
    EXPECT_EQ(get_string_by_id(5, 1), "") << "before any file";
    // The last argument is 1 for the load that starts the table and 0 for those that add to it.
    // The groups have to be loaded in rising order.
    load_string_table(5, "s_a.txt", 1);
    load_string_table(7, "s_b.txt", 0);
    struct Case {
        int group, entry;
        std::string text;
    } cases[] = {
        {5, 1, "first"},      {5, 2, "  two"},    {5, 3, "three "}, {5, 4, "quoted"}, {5, 5, "tail"},
        {6, 4464, "big"}, // 5 * 65536 + 70000 is group 6's number 4464
        {7, 1, "one of six"}, {7, 65535, "last"}, {5, 6, ""},       {8, 1, ""},       {0, 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(get_string_by_id(c.group, c.entry), c.text) << c.group << " " << c.entry;
}

TEST_F(TextTest, StringTableRules)
{
    write_file("text/ok.txt", "1 a\r\n");
    write_file("text/high.txt", "3 c\r\n");
    write_file("text/letter.txt", "1x a\r\n");
    write_file("text/zero.txt", "0 a\r\n");
    // The same number twice: ids must rise strictly, so an equal one is refused as well.
    write_file("text/equal.txt", "2 a\r\n2 b\r\n");
    struct Case {
        std::vector<std::pair<int, const char*>> loads; // group and file, first load resets
        // The id is group * 65536 plus the number, and the order rule holds across files. Group 6
        // with number 3 gives 393219, so group 5 with number 1, which is 327681, may not follow
        // it.
        const char* expression;
    } cases[] = {
        {{{5, "letter.txt"}}, "(id)."},
        {{{5, "zero.txt"}}, "(id)."},
        {{{5, "equal.txt"}}, "(!StrTabMut || (StrTab[StrTabMut-1].id<id))."},
        {{{6, "high.txt"}, {5, "ok.txt"}}, "(!StrTabMut || (StrTab[StrTabMut-1].id<id))."},
        {{{5, "ok.txt"}, {5, "ok.txt"}}, "(!StrTabMut || (StrTab[StrTabMut-1].id<id))."},
    };
    for (const auto& c : cases) {
        // A first load demands an empty table, so what the case before stored has to go.
        clear_string_table();
        std::string message = fatal_message([&] {
            bool first = true;
            for (auto [group, file] : c.loads) {
                load_string_table(group, file, first ? 1 : 0);
                first = false;
            }
        });
        EXPECT_TRUE(ends_with(message, c.expression)) << message;
    }
    clear_string_table();
    // Adding to a table that was never started is refused.
    EXPECT_TRUE(ends_with(fatal_message([] { load_string_table(5, "ok.txt", 0); }), "(StrTabMut>=0)."));
    load_string_table(5, "ok.txt", 1);
    // Starting a second time without clearing is refused too, even though group 6 would be in
    // order.
    EXPECT_TRUE(ends_with(fatal_message([] { load_string_table(6, "ok.txt", 1); }), "(!first || (StrTabMut==-1))."));

    std::string many;
    // 999 rows are one more than fit. The first 998 are stored before the fatal error and can
    // still be found afterwards.
    for (int i = 1; i <= 999; ++i) many += std::to_string(i) + " s\r\n";
    write_file("text/many.txt", many);
    clear_string_table();
    EXPECT_TRUE(ends_with(fatal_message([] { load_string_table(5, "many.txt", 1); }), "(StrTabMut<MAX_STR_TABL-2)."));
    // The count stops at the limit, so the refused row was not written.
    EXPECT_EQ(StrTabMut, MAX_STR_TABL - 2);
    EXPECT_EQ(get_string_by_id(5, 1), "s") << "entry 0 by the direct test";
    EXPECT_EQ(get_string_by_id(5, 998), "s") << "the last by bisection";
}

TEST_F(TextTest, InfoStrings)
{
    // A record is a number, a blank, the kind II or NN, and the text. The comment and the empty
    // line are passed over, and the unknown kind IN ends the reading, so number 8 is not loaded.
    write_file("text/infostr.txt", "; info\r\n1 II never found\r\n"
                                   "2 II two\r\n"
                                   "-3\tNN minus three\r\n"
                                   "\r\n"
                                   "2 NN second two\r\n"
                                   "7 IN stops here\r\n"
                                   "8 II not read\r\n");
    load_info_strings();
    // Numbers 1, 2, -3 and the second 2 are stored; the duplicate takes a place of its own.
    EXPECT_EQ(info_string_count, 4);
    // Index 0 is also the answer for a number that is not there, which is why 1 and 8 both give "-
    // Error -".
    EXPECT_EQ(info_string_index(1), 0) << "the first record is a placeholder";
    EXPECT_EQ(info_string_text(1), "- Error -");
    EXPECT_EQ(info_string_index(2), 1);
    // Number 2 is stored twice, and the lookup returns the earlier record.
    EXPECT_EQ(info_string_text(2), "two");
    EXPECT_EQ(info_string_text(-3), "minus three");
    EXPECT_EQ(info_string_text(8), "- Error -");
    write_file("text/infostr.txt", "1 II other\r\n");
    // The strings are already loaded, so this call must leave them alone. Clearing them first, as
    // the loop below does, makes the next load read the file again.
    load_info_strings();
    EXPECT_EQ(info_string_text(2), "two") << "loaded once per run";

    struct Case {
        const char* file;
        // Each file starts with a good record, so a count of 1 means that the second line was
        // refused, and 2 that it was taken.
        int count;
        const char* why;
    } cases[] = {
        {"0 II a\r\nII xx\r\n", 1, "no number run"},
        {"0 II a\r\n12II xx\r\n", 1, "run not ended by a blank"},
        {"0 II a\r\n12 II\r\n", 1, "fewer than 4 characters after the run"},
        {"0 II a\r\n12 NN b\r\n", 2, "NN is a kind"},
        {"0 II a\r\n12 XX b\r\n", 1, "unknown kind"},
    };
    for (const auto& c : cases) {
        clear_info_strings();
        write_file("text/infostr.txt", c.file);
        load_info_strings();
        EXPECT_EQ(info_string_count, c.count) << c.why;
    }
    std::string many;
    // More rows than the array holds; the surplus is dropped without a fatal error.
    for (int i = 0; i < 1005; ++i) many += std::to_string(i) + " II text\r\n";
    write_file("text/infostr.txt", many);
    clear_info_strings();
    load_info_strings();
    EXPECT_EQ(info_string_count, MAX_INFO_STRINGS);
    EXPECT_EQ(info_string_text(999), "text");
}

TEST_F(TextTest, VocabularyListsComeFromTheTable)
{
    // Each row lands in one slot of a list: 17 1 6 fills race_names[1], and 18 6 13 fills
    // screen_titles[13].
    write_file("text/t.txt", "17 1 6 Human\r\n17 1 34 Human Federation\r\n17 4 21 MORALE\r\n17 5 47 %s fleet\r\n"
                             "18 6 13 OPTIONS\r\n");
    load_text_table_file("t.txt");
    // Has to come after the table file, because the lists take their texts from the table as it
    // stands at this call.
    load_static_text_lists();
    EXPECT_EQ(race_names[0], "");
    EXPECT_EQ(race_names[1], "Human");
    EXPECT_EQ(race_names[2], "") << "a position no file fills is empty, not built-in";
    EXPECT_EQ(empire_names[1], "Human Federation");
    EXPECT_EQ(morale_reason_names[0], "MORALE");
    // The %s must come through unchanged; a name is put in later.
    EXPECT_EQ(named_fleet_format, "%s fleet");
    EXPECT_EQ(screen_titles[13], "OPTIONS");
    EXPECT_EQ(tax_level_names[0], "");
}

TEST(Vocabulary, ListPositionsStayInsideTheTable)
{
    for (int l = 0; l < static_text_list_count; ++l) {
        const StaticTextList& list = static_text_lists[l];
        EXPECT_GE(list.group, 1);
        EXPECT_LE(list.group, TEXT_GROUPS);
        // The last entry used is first_entry + count - 1, so a list of 12 texts starting at entry
        // 40 ends at 51 and just fits.
        EXPECT_LE(list.first_entry + list.count - 1, TEXT_ENTRIES) << l;
        for (int i = 0; i < list.count; ++i) EXPECT_EQ(list.builtin[i][0], '-') << l << " " << i;
    }
}

TEST(Vocabulary, HungarianArticles)
{
    // The placeholders are single bytes above 127, hence the cast to char. The next word decides
    // what becomes of them: before "egy" the byte turns into z, before "kutya" it is dropped.
    const std::string z(1, static_cast<char>(149));
    const std::string Z(1, static_cast<char>(176));
    struct Case {
        std::string text, resolved;
        const char* why;
        // clang-format off
    } cases[] = {
        {"a" + z + " egy", "az egy", "vowel"},
        {"a" + z + " kutya", "a kutya", "consonant"},
        {"A" + Z + " OLAJ", "AZ OLAJ", "upper-case placeholder"},
        {"a" + z + " ~cEgy", "az ~cEgy", "a formatting code is passed over"},
        {"a" + z, "a", "at the end"},
        {"a" + z + "   b", "a   b", "spaces then the deciding letter"},
        {"a" + z + " 5", "az 5", "digit"},
        {"a" + z + " \xe1rok", "az \xe1rok", "accented letter"},
        {"a" + z + " ~", "a ~", "a code at the end"},
        {"a" + Z + " b, a" + z + " e", "a b, az e", "the lower-case placeholder first, then the other"},
        {"nothing", "nothing", "no placeholder"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(resolve_article_placeholders(c.text), c.resolved) << c.why;

    // The language is a global, kept here and put back at the end. Articles are resolved under 4,
    // the id that "hun" selects, and under 1 the placeholder stays in the text.
    int old = LanguageId;
    LanguageId = 4;
    EXPECT_EQ(localized_text_copy("a" + z + " egy"), "az egy");
    LanguageId = 1;
    EXPECT_EQ(localized_text_copy("a" + z + " egy"), "a" + z + " egy");
    LanguageId = old;
}

TEST(Vocabulary, DataTextsAreNotFormats)
{
    const std::string long_name(600, 'n');
    struct Case {
        // A std::string, so that a pattern can hold NUL bytes and keep its full length.
        std::string pattern;
        // Each value carries its own type, and a conversion that does not fit it, or has no value
        // left, stays in the result as written. "%d" with a text therefore gives "%d".
        std::vector<TextArg> values;
        // The bounded width pads to 256 characters: 249 blanks and the seven letters of "Fighter".
        std::string expected;
        const char* why;
        // clang-format off
    } cases[] = {
        {"Sell %s. Credits: $%d", {"Fighter", 1500}, "Sell Fighter. Credits: $1500", "the sell format"},
        {"%s fleet", {"Fighter"}, "Fighter fleet", "the fleet format"},
        {"100%% sure", {}, "100% sure", "a literal percent"},
        {"%5d|%-4s|%.2f|%x", {42, "ab", 2.5, 255}, "   42|ab  |2.50|ff", "flags, width and precision"},
        {"%d %d %d", {1500}, "1500 %d %d", "placeholders without values stay"},
        {"%n%s", {"Fighter"}, "%nFighter", "no writing through %n"},
        {"%d", {"Fighter"}, "%d", "a text where a number is wanted is not read as one"},
        {"%s", {7}, "%s", "a number where a text is wanted is not read as one"},
        {"%99999999s", {"Fighter"}, std::string(256 - 7, ' ') + "Fighter", "padding is bounded"},
        {"%.1000s", {"Fighter"}, "Fighter", "precision is bounded"},
        {"end %", {1}, "end %", "a lone percent at the end"},
        {"%lld", {1500}, "1500", "length modifiers are ours to choose"},
        {"[%s]", {long_name}, "[" + long_name + "]", "a long text is kept whole"},
        {std::string("% \0%\0.", 5), {2.5, 7}, std::string("% \0%\0.", 5), "a NUL after a percent is no conversion"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(format_game_text(c.pattern, c.values), c.expected) << c.why;
}
