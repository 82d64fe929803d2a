/*
 * Checks the scrolling message line: how posts are logged, queued and ordered, how the text moves,
 * and how the state is saved. add_log_message feeds a log and a queue, both with ten entries
 * counted from 1. Each update_scroll_message call is one step, which can load the queue's head
 * into scroll_text, move it, hold it or clear it. All of this is global, so the MessageLine
 * fixture clears it before and after each test.
 */
#include "gamestate/lockstep.h"
#include "gamestate/save.h"
#include "info/tutorial.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/messageline.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using ot2test::TempDir;
using ot2test::write_file;

namespace {

// The flags set in the constructor are preconditions: text input left on would stop the line, and
// a guided tutorial left running would swallow the posts.
class MessageLine : public ::testing::Test {
protected:
    MessageLine()
    {
        clear_message_line();
        current_screen = SCREEN_STARMAP;
        screen_entering = 0;
        screen_change_pending = 0;
        text_input_active = 0;
        tutorial_script_running = tutorial_guided_running = 0;
        EN = 1;
    }
    ~MessageLine() override { clear_message_line(); }

    static std::vector<std::string> queue()
    {
        std::vector<std::string> out;
        for (int i = 1; i <= message_queue_count; ++i) out.push_back(message_queue[i].text);
        return out;
    }
    static std::vector<std::string> log()
    {
        std::vector<std::string> out;
        for (int i = 1; i <= message_log_count; ++i) out.push_back(message_log[i].text);
        return out;
    }
    static void step(int n)
    {
        for (int i = 0; i < n; ++i) update_scroll_message();
    }
};

TEST_F(MessageLine, SameTextIsLoggedTwiceButQueuedOnce)
{
    add_log_message("A fleet arrived", 3, 0, 0);
    add_log_message("A fleet arrived", 3, 0, 0);
    // The log takes duplicates. The queue refuses a text that is already waiting and, as the
    // second half shows, one that is already scrolling.
    EXPECT_EQ(log(), (std::vector<std::string>{"A fleet arrived", "A fleet arrived"}));
    EXPECT_EQ(queue(), (std::vector<std::string>{"A fleet arrived"}));

    // Once it scrolls, the same text is still not queued again.
    step(1);
    EXPECT_STREQ(scroll_text, "A fleet arrived");
    add_log_message("A fleet arrived", 3, 0, 0);
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(message_log_count, 3);
}

TEST_F(MessageLine, LongTextIsCutTo53InLogAndQueue)
{
    std::string text(70, 'x');
    add_log_message(text.c_str(), 2, 0, 0);
    EXPECT_EQ(std::string(message_log[1].text), std::string(53, 'x'));
    EXPECT_EQ(std::string(message_queue[1].text), std::string(53, 'x'));
}

TEST_F(MessageLine, LogKeepsTheLastTen)
{
    for (int i = 1; i <= 12; ++i) add_log_message(("line " + std::to_string(i)).c_str(), i, 0, 0);
    ASSERT_EQ(message_log_count, 10);
    EXPECT_STREQ(message_log[1].text, "line 3");
    EXPECT_STREQ(message_log[10].text, "line 12");
    EXPECT_EQ(message_queue_count, 10) << "the two past ten are only logged";
    EXPECT_STREQ(message_queue[10].text, "line 10");
}

TEST_F(MessageLine, PriorityInsert)
{
    struct Case {
        std::vector<std::pair<std::string, int>> before; // text, priority
        std::string added;
        std::vector<std::string> expected;
        const char* why;
        // clang-format off
    } cases[] = {
        {{{"a", 0}, {"b", 0}, {"c", 0}}, "P", {"P", "a", "b", "c"}, "in front of non-priority entries"},
        {{{"P1", 1}, {"a", 0}, {"b", 0}}, "P2", {"P1", "P2", "a", "b"}, "behind the last priority entry"},
        {{{"P1", 1}, {"P2", 1}}, "P3", {"P1", "P2", "P3"}, "after priority entries only"},
        {{}, "P", {"P"}, "into an empty queue"},
    };
    // clang-format on
    for (const Case& c : cases) {
        clear_message_line();
        // All entries share number 5 and differ only in text, so a shared number alone doesn't
        // make a post a duplicate.
        for (const auto& [text, priority] : c.before) add_log_message(text.c_str(), 5, priority, 0);
        add_log_message(c.added.c_str(), 5, 1, 0);
        EXPECT_EQ(queue(), c.expected) << c.why;
    }
}

TEST_F(MessageLine, FullQueue)
{
    // Only m1 gets priority, from i == 1, so the urgent post below has one entry to stand behind:
    // it takes place 2 and m10 falls out.
    for (int i = 1; i <= 10; ++i) add_log_message(("m" + std::to_string(i)).c_str(), i, i == 1, 0);
    add_log_message("plain", 11, 0, 0);
    EXPECT_EQ(message_queue_count, 10);
    EXPECT_STREQ(message_queue[10].text, "m10") << "a non-priority text is only logged";
    EXPECT_STREQ(message_log[10].text, "plain");

    add_log_message("urgent", 12, 1, 0);
    EXPECT_EQ(queue(), (std::vector<std::string>{"m1", "urgent", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9"}))
        << "the last entry is dropped, the new one goes behind the last priority entry";
}

TEST_F(MessageLine, PriorityCutsANonPriorityLine)
{
    add_log_message("slow news", 3, 0, 0);
    step(5);
    ASSERT_STREQ(scroll_text, "slow news");
    add_log_message("alarm", 4, 1, 0);
    // The cut empties the line at once, but the alarm is loaded only by the next step, so in
    // between there is no text.
    EXPECT_STREQ(scroll_text, "") << "the current line gives way";
    step(1);
    EXPECT_STREQ(scroll_text, "alarm");
    EXPECT_EQ(scroll_priority, 1);

    // A priority line is not cut by another priority post, only by "cut current".
    add_log_message("second alarm", 4, 1, 0);
    EXPECT_STREQ(scroll_text, "alarm");
    add_log_message("cutter", 4, 0, 1);
    EXPECT_STREQ(scroll_text, "");
}

TEST_F(MessageLine, TutorialPostsNothing)
{
    tutorial_guided_running = 1;
    add_log_message("hidden", 3, 1, 0);
    tutorial_guided_running = 0;
    EXPECT_EQ(message_log_count, 0);
    EXPECT_EQ(message_queue_count, 0);
}

TEST_F(MessageLine, ScrollSequence)
{
    const std::string text = "Colony founded"; // 14 characters
    add_log_message(text.c_str(), 7, 0, 0);
    step(1);
    const float target = (14.0f - 53) / 2;
    EXPECT_FLOAT_EQ(scroll_target, target);

    // Sliding in: the position rises, the speed falls but never below 0.02.
    float last = scroll_position;
    int steps_in = 1;
    while (scroll_position < scroll_target) {
        step(1);
        ++steps_in;
        EXPECT_GT(scroll_position, last);
        EXPECT_GE(scroll_speed, 0.02f);
        last = scroll_position;
        ASSERT_LT(steps_in, 1000);
    }
    EXPECT_FLOAT_EQ(scroll_position, target) << "stops exactly on the centre";
    // scroll_speed has a second use: on arrival it becomes a countdown of steps, so it can be read
    // as a speed only while the text moves.
    EXPECT_FLOAT_EQ(scroll_speed, 400) << "then counts the hold";

    step(399);
    EXPECT_FLOAT_EQ(scroll_position, target) << "still resting after 399 steps";
    step(1);
    EXPECT_GT(scroll_position, target) << "leaves after 400";

    // Moving out accelerates until the text has left; then the line empties.
    int steps_out = 0;
    while (scroll_text[0] && steps_out < 1000) {
        float speed = scroll_speed;
        step(1);
        if (scroll_text[0] && scroll_position < 14) {
            EXPECT_GT(scroll_speed, speed);
        }
        ++steps_out;
    }
    EXPECT_LT(steps_out, 1000);
    EXPECT_STREQ(scroll_text, "");
}

TEST_F(MessageLine, NoticeFreezesTheLine)
{
    add_log_message("moving text", 7, 0, 0);
    step(10);
    const float at = scroll_position;
    set_scroll_message("Not enough money");
    // The first 300 steps show the notice, the 301st clears it but still leaves the line in place,
    // and the 302nd is the first to move it.
    step(300);
    EXPECT_STREQ(notice_text, "Not enough money");
    EXPECT_FLOAT_EQ(scroll_position, at);
    step(1);
    EXPECT_STREQ(notice_text, "") << "gone after 300 steps";
    EXPECT_FLOAT_EQ(scroll_position, at);
    step(1);
    EXPECT_GT(scroll_position, at) << "and the line goes on where it stood";
}

TEST_F(MessageLine, NothingMovesWhileTheConsoleEdits)
{
    add_log_message("waiting", 7, 0, 0);
    // With the console editing, a step doesn't even load the waiting text, so it stays in the
    // queue.
    text_input_active = 1;
    text_input_purpose = 1;
    step(5);
    text_input_active = 0;
    EXPECT_STREQ(scroll_text, "");
    EXPECT_EQ(message_queue_count, 1);
}

TEST(MessageVoice, SilentNumbers)
{
    char buffer[64];
    struct Case {
        int number, empire;
        std::string file;
    } cases[] = {
        {1, 1, ""},
        {20, 1, ""},
        {21, 1, ""},
        {26, 5, ""},
        {2, 1, "SOUNDS/SCROLL/HUMAN/0002.WAV"},
        {123, 5, "SOUNDS/SCROLL/BRUTAL/0123.WAV"},
    };
    // Numbers 1, 20, 21 and 26 give an empty name here. For the others the empire picks the folder
    // and the number is padded to four digits: 2 becomes 0002.
    for (const Case& c : cases) EXPECT_EQ(message_voice_file(c.number, c.empire, buffer, sizeof buffer), c.file);
}

TEST_F(MessageLine, NumberedMessagesFromTheTextFile)
{
    TempDir dir;
    close_data_archives();
    // The message number fills the first five characters, aligned to either side, and the text
    // follows directly. The line end is not part of the text.
    write_file("text/uzenet.txt", "   12Planet %1 was founded\r\n"
                                  "   13%1 declared war on %2\r\n"
                                  "14   No markers here\r\n");
    post_numbered_message(12, "Kessa", 0, 0);
    post_numbered_message2(13, "Vorn", "you", 1, 0);
    // Message 14 has no marker, so its argument goes unused; 99 isn't in the file, so nothing is
    // posted for it.
    post_numbered_message(14, "ignored", 0, 0);
    post_numbered_message(99, "absent", 0, 0);
    EXPECT_EQ(log(),
              (std::vector<std::string>{"Planet Kessa was founded", "Vorn declared war on you", "No markers here"}));
    EXPECT_EQ(message_queue[1].number, 13);
    EXPECT_EQ(message_queue[1].priority, 1);
}

} // namespace

namespace {

TEST_F(MessageLine, SavedBlocksRoundTripAndBadCountsAreRefused)
{
    add_log_message("first", 2, 0, 0);
    add_log_message("second", 3, 1, 0);
    begin_stream_save(false);
    ASSERT_TRUE(serialise_message_line(SAVE_MODE));
    std::vector<uint8_t> bytes = stream_saved_bytes();
    end_stream();
    // Two counts take 8 bytes, then each table writes 64-byte records from index 0 up to its
    // count, so two entries make three records.
    EXPECT_EQ(bytes.size(), 8u + 3 * 64 + 3 * 64);

    clear_message_line();
    begin_stream_load(bytes.data(), bytes.size(), false);
    ASSERT_TRUE(serialise_message_line(LOAD_MODE));
    end_stream();
    EXPECT_EQ(queue(), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(log(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(message_queue[1].number, 3);

    // A count past the table is refused before anything is read into it.
    std::vector<uint8_t> bad = bytes;
    // Turns the first count from 2 into 11, one more than a table's ten entries.
    bad[0] = 11;
    clear_message_line();
    begin_stream_load(bad.data(), bad.size(), false);
    EXPECT_FALSE(serialise_message_line(LOAD_MODE));
    EXPECT_TRUE(stream_failed());
    end_stream();
    EXPECT_EQ(message_queue_count, 0);

    // Texts without their terminator end inside the record.
    bad = bytes;
    // Offset 8 + 64 skips the counts and record 0 and lands on queue entry 1, whose text field is
    // 56 bytes. With all of them filled, the load has to end the text in the last byte, which
    // leaves 55.
    std::memset(bad.data() + 8 + 64, 'x', 56);
    begin_stream_load(bad.data(), bad.size(), false);
    ASSERT_TRUE(serialise_message_line(LOAD_MODE));
    end_stream();
    EXPECT_EQ(std::string(message_queue[1].text), std::string(55, 'x'));
}

} // namespace
