// The message index, text and answer files, and the page layout.
#include "../gamestate/lockstep_fixture.h"
#include "gamestate/lockstep.h"
#include "info/message_files.h"
#include "info/messages.h"
#include "message_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Several lines hold the digits 1042 without being that message's title line: a line with "!", and
// numbers with something joined to them. "Other" ends the list of message 1042, so the "04 !y"
// after it belongs to no message.
const char* INDEX = "Message index\r\n"
                    "0007 !not a message line 1042\r\n"
                    "x1042.5\r\n"
                    "21042\r\n"
                    "1042-3\r\n"
                    "1042 Harbour call\r\n"
                    "01 !harbour_talk !harbour_wait #25\r\n"
                    "02 !misc/race_02_loop\r\n"
                    "03 !x #5\r\n"
                    "Other\r\n"
                    "04 !y\r\n"
                    "0042 Small\r\n"
                    "03 !small #19\r\n";

// Covers the way from files on disk to a laid-out page and a list of answers. SetUp loads a small
// animation index, open() queues one message and loads its text and answer files, and the tests
// then lay out parts or parse nodes and compare the globals those calls fill. Problems in the
// files are checked through the log.
class MessageFilesTest : public msgtest::MessageQueueTest {
protected:
    void SetUp() override
    {
        MessageQueueTest::SetUp();
        ot2test::write_file("text/uzenetanim_1.txt", INDEX);
        // EN selects the numbered index file, so it has to be set, and the file written, before
        // the index is loaded.
        EN = 1;
        load_message_animation_index();
        message_page.clear();
        message_speed_override = 0;
    }
    // The base class resets the queue; the buffers, the index and the story callbacks belong to
    // this fixture and are cleared or put back here.
    void TearDown() override
    {
        MessageQueueTest::TearDown();
        message_text_buffer.clear();
        message_answer_buffer.clear();
        message_page.clear();
        MessageAnimationIndex.clear();
        forget_message_files();
        message_story_calls = saved_calls;
    }
    // Queues message id as slot 0 with alias 1 set, selects it and loads its files.
    void open(int id, const std::string& text, const std::string& answers)
    {
        ot2test::write_file("uzenetek/txt" + std::to_string(id) + ".txt", text);
        ot2test::write_file("uzenetek/msg" + std::to_string(id) + ".txt", answers);
        fill({{id, 0, 0, 1}});
        // Must follow fill(), which sets every alias to UNSET_ALIAS. Alias 2 stays unset, and the
        // layout test uses it to reach the error text.
        std::snprintf(message_queue_records[0].aliases[1], MESSAGE_ALIAS_SIZE, "Zed");
        selected_index = 0;
        load_message_texts();
    }
    ot2test::TempDir dir;
    // Copied when the fixture is constructed, before a test can put in its own callbacks.
    MessageStoryCalls saved_calls = message_story_calls;
};

TEST_F(MessageFilesTest, TheIndexNamesEachPartsVideosSpeechAndSenderSound)
{
    struct Case {
        int message, part;
        const char* speaker;
        const char* wait;
        const char* speech;
        const char* loop;
        int key;
    };
    // A video without an index entry comes back as the bare folder, while speech names are built
    // from the numbers alone, padded to four and two digits, even for the unindexed 1043. A name
    // with its own folder, such as misc/race_02_loop, gets no "messages/" in front. The sender
    // keys 5 and 19 come back as written, but 25 comes back as 1, and a part without a "#" gives
    // 0.
    const Case cases[] = {
        {1042, 1, "messages/harbour_talk.bik", "messages/harbour_wait.bik", "1042_01.mp2", "1042_00-LOOP.mp2", 1},
        {1042, 2, "misc/race_02_loop.bik", "messages/", "1042_02.mp2", "1042_00-LOOP.mp2", 0},
        {1042, 3, "messages/x.bik", "messages/", "1042_03.mp2", "1042_00-LOOP.mp2", 5},
        {1042, 4, "messages/", "messages/", "1042_04.mp2", "1042_00-LOOP.mp2", 0}, // past "Other": not its part
        {42, 3, "messages/small.bik", "messages/", "0042_03.mp2", "0042_00-LOOP.mp2", 19},
        {1043, 1, "messages/", "messages/", "1043_01.mp2", "1043_00-LOOP.mp2", 0},
        {7, 1, "messages/", "messages/", "0007_01.mp2", "0007_00-LOOP.mp2", 0}, // its line holds "!"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.message) + "/" + std::to_string(c.part));
        MessagePartFiles f;
        find_message_part_files(c.message, c.part, f);
        EXPECT_EQ(f.speaker_video, c.speaker);
        EXPECT_EQ(f.wait_video, c.wait);
        EXPECT_EQ(f.speech, c.speech);
        EXPECT_EQ(f.loop_speech, c.loop);
        EXPECT_EQ(f.sender_sound_key, c.key);
    }
    EXPECT_EQ(nth_number_in_line("a 12 b -3.5 x", 0), 12);
    // The second number is cut at its decimal point, so -3.5 gives -3. The next check shows that
    // the search ends with the line: the 7 lies on the following one, and the answer is -1.
    EXPECT_EQ(nth_number_in_line("a 12 b -3.5 x", 1), -3);
    EXPECT_EQ(nth_number_in_line("a 12\r\n 7", 1), -1);
}

TEST_F(MessageFilesTest, AMissingIndexIsReportedAndLeavesNoMessageFiles)
{
    lstest::LogToTempDir log;
    ot2test::ScopedEnv answers("OT2_BOX_ANSWERS", nullptr);
    EN = 3; // reads uzenetanim_3.txt, which is missing
    load_message_animation_index();
    // SetUp had already loaded a good index, so this also shows that a failed load does not keep
    // the old entries.
    EXPECT_TRUE(MessageAnimationIndex.empty());
    EXPECT_NE(log.file("permsys.!").find("text/uzenetanim_3.txt is missing"), std::string::npos);
    MessagePartFiles f;
    find_message_part_files(1042, 1, f);
    EXPECT_EQ(f.speaker_video, "messages/");
}

TEST_F(MessageFilesTest, APartIsLaidOutIntoPageLinesOfFiftyFourColumns)
{
    lstest::LogToTempDir log;
    // Twelve words with a blank before each. Ten words take 10 * 4 + 9 = 49 columns; an eleventh
    // would bring the line to 54, and the expected page breaks before it.
    std::string words12;
    for (int i = 0; i < 12; ++i) words12 += " abcd";
    // A "-" line carries on the paragraph with a blank between, and a "+" line starts a new page
    // line. Part 1 occurs twice, with the other parts in between, and its last line has no line
    // end.
    open(1042,
         "#L I! \"Harbour call\" \"from #1#\" \"urgent\"\r\n"
         "01 0000 05 TE #3\r\n"
         "- Greetings, #1#. We need\r\n"
         "- your help.\r\n"
         "+ A new paragraph starts here.\r\n"
         "02 0000 10 EN\r\n"
         "- We will come, #1#, and #2#.\r\n"
         "03 0000 05 TE\r\n"
         "+" + words12 + "\r\n"
         "+ ~pabcd~s" + words12 + "\r\n"
         "01 0000 05 TE\r\n"
         "+ The second block of part one",
         "");
    // The counter is not reset by the layout, so the test compares the difference and not the
    // value.
    const int parts = message_parts_loaded;
    layout_whole_message_part(1);
    EXPECT_EQ(message_parts_loaded - parts, 2) << "each block header of part one counts (a developer figure)";
    // Both blocks of part 1 land on one page, each opened by its own side mark. On side 2 the
    // alias is framed by "~f" and "~s".
    EXPECT_EQ(message_page, "|C\x02Greetings, ~fZed~s. We need your help.\rA new paragraph starts here.\r"
                            "|C\x02The second block of part one\r");
    EXPECT_EQ(message_part_header.side, 2);
    // Taken from the "#3" at the end of the part's header.
    EXPECT_EQ(message_map_number, 3);
    EXPECT_EQ(playback_due, 1);
    EXPECT_EQ(message_part_files.speaker_video, "messages/harbour_talk.bik");

    // Laying out a part adds to the page, as the two blocks of part 1 showed, so the page is
    // emptied before each new part.
    message_page.clear();
    layout_whole_message_part(2);
    EXPECT_EQ(message_page, "|C\x01We will come, Zed, and (~verror~s).\r") << "side 1 aliases are not framed";
    // The 10 is the third field of part 2's header; the other headers have 05 there.
    EXPECT_FLOAT_EQ(reveal_delay, 10.0f / 165);
    EXPECT_NE(log.file("permsys.!").find("Alias nem volt beallitva: uzenet 1042, alias 2"), std::string::npos);

    message_page.clear();
    layout_whole_message_part(3);
    std::string ten = "abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd";
    EXPECT_EQ(message_page, "|C\x02" + ten + "\rabcd abcd\r~pabcd~s abcd abcd abcd abcd abcd abcd abcd abcd abcd\rabcd abcd abcd\r")
        << "colour codes take no room";
    EXPECT_EQ(parse_message_colour_code(0), 1);
    EXPECT_EQ(parse_message_colour_code(1), 2);
    EXPECT_EQ(parse_message_colour_code(3), 2) << "\"~s\" after \"~p\" on line 2";
    // No block carries part 9, and -1 reports that.
    EXPECT_EQ(layout_message_part(9, 0), -1);

    const MessageDescriptor& d = find_message_descriptor(1042);
    EXPECT_TRUE(d.interactive);
    EXPECT_TRUE(d.important);
    EXPECT_STREQ(d.texts[0], "Harbour call");
    // The descriptor keeps "#1#" as it stands; the alias is not put in at this point.
    EXPECT_STREQ(d.texts[1], "from #1#");
    EXPECT_STREQ(d.texts[2], "urgent");
}

// Without a "#L" line the kind of message follows from the answer file: 2001 has a node 00 and is
// interactive, 2002 has no answer file and is not. The title falls back to "Message" and the
// number.
TEST_F(MessageFilesTest, WithoutADescriptorLineAMessageIsAConversationWhenItHasNodeZero)
{
    ot2test::write_file("uzenetek/txt2001.txt", "01 0000 05 TE\r\n- Hi");
    ot2test::write_file("uzenetek/msg2001.txt", "00\r\n- 01 -1 Bye\r\n");
    ot2test::write_file("uzenetek/txt2002.txt", "01 0000 05 TE\r\n- Hi");
    const MessageDescriptor& a = find_message_descriptor(2001);
    EXPECT_TRUE(a.interactive);
    EXPECT_FALSE(a.important);
    EXPECT_STREQ(a.texts[0], "Message 2001");
    const MessageDescriptor& b = find_message_descriptor(2002);
    EXPECT_FALSE(b.interactive);
    // A text file without its last line end still gives its last line.
    open(2002, "01 0000 05 TE\r\n- Hi", "");
    layout_whole_message_part(1);
    EXPECT_EQ(message_page, "|C\x02Hi\r");
}

std::vector<int> blocked_by_story;
// Ignores which message and node it is called for, so every node parsed while it is installed
// blocks the same parts.
void blocking_story_event(int, int)
{
    for (int part : blocked_by_story) push_message_parameter(part);
}

TEST_F(MessageFilesTest, AnswersOfANodeAreReadAndThoseTheStoryPushesAreBlocked)
{
    lstest::LogToTempDir log;
    // Put back by TearDown through saved_calls.
    message_story_calls.event = blocking_story_event;
    // Node 1 has a blank line between its number and its first answer, which must not end it, and
    // five answers, one more than is offered.
    open(1042, "01 0000 05 TE\r\n- Hi\r\n",
         "00\r\n"
         "- 01 01 Tell me more about #1#.\r\n"
         "- 02 -1 Leave me alone.\r\n"
         "\r\n"
         "01\r\n"
         "\r\n"
         "- 03 -1 Fine.\r\n"
         "- 04 -1 B\r\n- 05 -1 C\r\n- 06 -1 D\r\n- 07 -1 E\r\n");
    blocked_by_story = {2};
    message_parameter_count = 3; // emptied before the story is asked
    parse_message_answers(find_message_node(0));
    ASSERT_EQ(answer_count, 2);
    // The answer keeps the line end from the file, and its alias is put in without colour codes.
    EXPECT_STREQ(message_answers[0].text, "Tell me more about Zed.\r\n");
    EXPECT_EQ(message_answers[0].answer_part, 1);
    EXPECT_EQ(message_answers[0].next_node, 1);
    EXPECT_EQ(message_answers[0].blocked, 0);
    EXPECT_EQ(message_answers[1].next_node, -1);
    EXPECT_EQ(message_answers[1].blocked, 1);

    blocked_by_story = {};
    parse_message_answers(find_message_node(1));
    EXPECT_EQ(answer_count, 4) << "a fifth answer is left out";
    EXPECT_EQ(message_answers[0].answer_part, 3);
    EXPECT_NE(log.file("permsys.!").find("more than 4 answers"), std::string::npos);
    // A node that is not there gives -1, and parse_message_answers() accepts that value and clears
    // the list, so the two calls can be chained without a check between them.
    EXPECT_EQ(find_message_node(5), -1);
    parse_message_answers(-1);
    EXPECT_EQ(answer_count, 0);
}

// Both files are longer than MESSAGE_FILE_LIMIT: the text grows to at least 20000 bytes and the
// answers are 12000. The page laid out from the cut text must also stay below MESSAGE_PAGE_SIZE.
TEST_F(MessageFilesTest, OversizedFilesAreCutWithALogLine)
{
    lstest::LogToTempDir log;
    std::string big = "01 0000 05 TE\r\n";
    while (big.size() < 20000) big += "- word word word word word\r\n";
    open(1042, big, std::string(12000, '-'));
    EXPECT_LE(message_text_buffer.size(), static_cast<size_t>(MESSAGE_FILE_LIMIT + 2));
    EXPECT_LE(message_answer_buffer.size(), static_cast<size_t>(MESSAGE_FILE_LIMIT + 2));
    layout_whole_message_part(1);
    EXPECT_LT(message_page.size(), static_cast<size_t>(MESSAGE_PAGE_SIZE));
    EXPECT_NE(log.file("permsys.!").find("only the first 9998 are read"), std::string::npos);
}

} // namespace

namespace {

TEST_F(MessageFilesTest, TheDeveloperReportsListSpeechFilesAndMissingVideos)
{
    // Speech files: numbered ones are looked up, others get no status.
    ot2test::write_file("speech/0042_01.mp2", "x");
    ot2test::write_file("speech/0043_01.mp2", "x");
    ot2test::write_file("speech/intro.mp2", "x");
    scan_message_sound_folder("speech");
    // The length is given because the text contains zero bytes, at which a string built from the
    // bare literal would end: 28 for the heading, then 28, 33 and 21 for the three files make 110.
    // 0042_01.mp2 passes although message 42 is indexed with part 3 only, so the lookup goes by
    // message and not by part.
    EXPECT_EQ(ot2test::read_file("report.txt"), std::string("Report on missing entries:\n\nChecking 0042_01.mp2 - OK!\n\0"
                                                             "Checking 0043_01.mp2 - MISSING!\n\0Checking intro.mp2 - ",
                                                             110))
        << "each status with its zero byte";
    // Messages: 1042 has an answer file naming parts 1 and 2, and one of part 1's videos; 42
    // has no files; 7 is not indexed.
    ot2test::write_file("data/anim/messages/harbour_wait.bik", "x");
    // The second answer has another "-" followed by 03 inside its text; taking it for a part would
    // put a part 3 into the report.
    ot2test::write_file("data/uzenetek/msg1042.txt", "00\r\n- 01 01 a\r\n- 02 -1 keep 9 - 03 ships\r\n");
    EN = 1;
    check_race_message_files("data");
    std::string report = ot2test::read_file("faj_1_messages_errors.txt");
    EXPECT_EQ(report.rfind("Report on missing filenames:\n\n", 0), 0u) << report;
    EXPECT_NE(report.find("File not found: data/anim/messages/harbour_talk.bik in uzenet 1042, reszlet 1\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("harbour_wait"), std::string::npos) << "that video is there";
    EXPECT_NE(report.find("File not found: data/sounds/messages/1042_02.mp2 in uzenet 1042, reszlet 2\n"),
              std::string::npos);
    const std::string none = "No MSG or TXT file for uzenet: 42\n";
    EXPECT_NE(report.find(none), std::string::npos) << report;
    // The first and the last occurrence are at the same place only if the line appears once.
    EXPECT_EQ(report.find(none), report.rfind(none)) << "one line";
    EXPECT_EQ(report.find("uzenet 7"), std::string::npos);
    EXPECT_EQ(report.find("reszlet 3\n"), std::string::npos) << "only a line's first \"-\" names a part";
}

} // namespace

TEST_F(MessageFilesTest, TheTypingSoundIsThePlayersSideAndTheBlinkingColourAlternatesTwoAndSix)
{
    // The literals are split because a hex escape takes in every hex digit after it: "\x01"
    // directly followed by "ab" or "f" would become a different character. Counting from 0, "a" is
    // at 3, the blank at 5, the line end at 7, "d" at 10, "e" at 13, "f" at 17 and "g" at 20.
    message_page = std::string("|C\x01") + "ab c\r~sd~pe" + "|C\x01" + "f~vg";
    struct Case {
        const char* why;
        size_t offset;
        bool audible;
    };
    const Case cases[] = {
        {"the player's own text", 3, true},
        {"a blank", 5, false},
        {"a line end", 7, false},
        {"the other party's colour 2", 10, false},
        {"colour 6", 13, false},
        {"back on side 1", 17, true},
        {"blinking", 20, false},
    };
    for (const Case& c : cases) EXPECT_EQ(message_typing_audible(static_cast<int>(c.offset)), c.audible) << c.why;
    // Offsets before the page and just past its end are answered with false, so a caller may ask
    // without checking the range first.
    EXPECT_FALSE(message_typing_audible(-1));
    EXPECT_FALSE(message_typing_audible(static_cast<int>(message_page.size())));

    // The second argument is the phase of the blinking: true shows 2 and false shows 6, for code
    // "v" as well as "5".
    EXPECT_EQ(message_display_colour(message_colour_of_code('v'), true), 2);
    EXPECT_EQ(message_display_colour(message_colour_of_code('5'), false), 6);
    EXPECT_EQ(message_display_colour(message_colour_of_code('k'), true), 8) << "a steady colour does not blink";
}

TEST(MessageSpeech, TheScreenWaitsForASpeechOrLoopNamedMp2OrMfx)
{
    struct Case {
        const char* speech;
        const char* loop;
        bool waits;
    };
    // Either name is enough on its own. An mp2 ending counts in any place, and a name under mfx/
    // counts even when it ends in wav.
    const Case cases[] = {
        {"0042_03.mp2", "", true},
        {"mfx/voice.wav", "", true},
        {"", "0042_00-LOOP.mp2", true},
        {"", "mfx/loop.wav", true},
        {"voice.wav", "loop.wav", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        MessagePartFiles f;
        f.speech = c.speech;
        f.loop_speech = c.loop;
        EXPECT_EQ(message_part_has_speech(f), c.waits) << c.speech << " / " << c.loop;
    }
}
