// The message queue as loads fill it: removal, withdrawal, expiry, the setters and aliases.
#include "../gamestate/lockstep_fixture.h"
#include "gamestate/calendar.h"
#include "info/messages.h"
#include "message_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using msgtest::ids;
using msgtest::MessageQueueTest;

// Runs the global message queue functions on small queues and compares what is left in the shared
// tables. fill loads a queue from rows, one operation runs, and ids() lists the remaining ids in
// queue order. A message is known by its id and its position, and its record, MessageType and
// message_answer_paths share that position. The build index, the loaded message id and GameTime
// are globals too, so each test sets those its result depends on. Where an operation reports
// through a log file, a LogToTempDir object made first lets the test read the lines back.
TEST_F(MessageQueueTest, RemovalAndWithdrawalFollowTheQueueOrder)
{
    // act is a plain function pointer, so the lambdas in the table capture nothing and work on the
    // global queue alone.
    struct Case {
        const char* why;
        std::vector<msgtest::Queued> queue;
        void (*act)();
        std::vector<int> left;
    };
    // The order of the ids left tells which copy went. From 1001, 1002, 1001, removing the older
    // leaves 1002, 1001, while taking the newer leaves 1001, 1002.
    const std::vector<Case> cases = {
        {"empty queue: remove", {}, [] { remove_messages_with_id(1001); }, {}},
        {"empty queue: take", {}, [] { take_message_with_id(1001, 1); }, {}},
        {"empty queue: a tick", {}, [] { update_messages_per_tick(); }, {}},
        {"remove takes the older of two",
         {{1001, 0, 0, 1}, {1002, 0, 0, 2}, {1001, 0, 0, 3}},
         [] { remove_messages_with_id(1001); },
         {1002, 1001}},
        {"remove takes one per call, read or not", {{1001, 1, 0, 1}, {1001, 0, 0, 2}}, [] { remove_messages_with_id(1001); },
         {1001}},
        {"take looks at the newer one and removes it while unread",
         {{1001, 0, 0, 1}, {1002, 0, 0, 2}, {1001, 0, 0, 3}},
         [] { take_message_with_id(1001, 1); },
         {1001, 1002}},
        {"take leaves a read newer one (and the older unread one)",
         {{1001, 0, 0, 1}, {1001, 1, 0, 3}},
         [] { take_message_with_id(1001, 1); },
         {1001, 1001}},
        {"a number not queued", {{1001, 0, 0, 1}}, [] { remove_messages_with_id(7); take_message_with_id(7, 1); }, {1001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The expected lists hold only if fill replaces the queue of the previous case instead of
        // adding to it.
        fill(c.queue);
        c.act();
        EXPECT_EQ(ids(), c.left);
    }
    // Types and paths move with their records.
    fill({{1001, 0, 0, 1}, {1002, 0, 0, 2}});
    // Position 1 belongs to 1002. Once 1001 goes, its type 7 and path count 2 must be found at
    // position 0, or 1002 would show the type and answers of another message.
    MessageType[1] = 7;
    message_answer_paths[1].count = 2;
    remove_messages_with_id(1001);
    EXPECT_EQ(MessageType[0], 7);
    EXPECT_EQ(message_answer_paths[0].count, 2);
}

TEST_F(MessageQueueTest, UnreadMessagesPastTheirExpiryGoOnePerTick)
{
    lstest::LogToTempDir log;
    GameTime = 1000;
    // At time 1000 only 1001 (999) and 1003 (500) are unread and past their expiry. An expiry of 0
    // means none, and 1005 stays because 1000 is not yet past 1000. 1001 goes first although 1003
    // expired earlier, so the queue order decides.
    fill({{1001, 0, 999, 1}, {1002, 0, 0, 2}, {1003, 0, 500, 3}, {1004, 1, 10, 4}, {1005, 0, 1000, 5}});
    EXPECT_TRUE(has_unread_message());
    update_messages_per_tick();
    EXPECT_EQ(ids(), (std::vector<int>{1002, 1003, 1004, 1005}));
    update_messages_per_tick();
    EXPECT_EQ(ids(), (std::vector<int>{1002, 1004, 1005})) << "the second expires at the next tick";
    update_messages_per_tick();
    EXPECT_EQ(ids(), (std::vector<int>{1002, 1004, 1005})) << "no expiry, read, or not yet past: they stay";
    EXPECT_NE(log.file("story.!").find("Message elevules: 1001"), std::string::npos);
    EXPECT_NE(log.file("story.!").find("Message elevules: 1003"), std::string::npos);

    // The loaded message waits; the next eligible one behind it goes.
    fill({{1001, 0, 10, 1}, {1002, 0, 10, 2}});
    loaded_message_id = 1001;
    update_messages_per_tick();
    EXPECT_EQ(ids(), (std::vector<int>{1001}));
    update_messages_per_tick();
    EXPECT_EQ(ids(), (std::vector<int>{1001}));
    // With -1 no queued message counts as loaded, so 1001 loses its protection and goes at the
    // next tick.
    loaded_message_id = -1;
    update_messages_per_tick();
    EXPECT_EQ(ids(), (std::vector<int>{}));
    EXPECT_FALSE(has_unread_message());
}

TEST_F(MessageQueueTest, PostingAddsNothingAndTheSettersNeverChangeAQueuedMessage)
{
    lstest::LogToTempDir log;
    fill({{1001, 0, 0, 1}});
    MessageRecord before = message_queue_records[0];
    int type_before = MessageType[0];
    post_message(1042, 30);
    EXPECT_EQ(message_count, 1);
    // The build slot is 0, which the queued message holds.
    set_message_type(5);
    set_message_alias_text(1, "Zed");
    set_message_alias_number(2, 17);
    // Comparing the whole record byte by byte catches a change in any field, not only in the two
    // aliases that were set.
    EXPECT_EQ(std::memcmp(&message_queue_records[0], &before, sizeof before), 0);
    EXPECT_EQ(MessageType[0], type_before);

    // A free build slot is filled.
    message_build_index = 1;
    struct TypeCase {
        int given, stored;
    };
    // Of these numbers 1, 8, 13 and 14 are stored as given, while 9, 15, 0 and -3 fall back to
    // type 1.
    for (TypeCase c : {TypeCase{9, 1}, {15, 1}, {0, 1}, {-3, 1}, {1, 1}, {8, 8}, {13, 13}, {14, 14}}) {
        set_message_type(c.given);
        EXPECT_EQ(MessageType[1], c.stored) << c.given;
    }
    // The stored text keeps the first 19 characters, which end with the t of "than".
    set_message_alias_text(0, "A name far longer than nineteen");
    EXPECT_STREQ(message_queue_records[1].aliases[0], "A name far longer t");
    // Alias 5 is still accepted. 6 and -1 lie just outside the range at either end, and both are
    // refused with a log line.
    set_message_alias_number(5, -42);
    EXPECT_STREQ(message_queue_records[1].aliases[5], "-42");
    set_message_alias_text(6, "x");
    set_message_alias_number(-1, 3);
    EXPECT_EQ(message_count, 1);
    std::string perm = log.file("permsys.!");
    EXPECT_NE(perm.find("Error: Alias Limit Exceeded! Current Alias number is: 6"), std::string::npos) << perm;
    EXPECT_NE(perm.find("Error: Alias Limit Exceeded! Current Alias number is: -1"), std::string::npos) << perm;

    // A build index past the table stores nothing.
    message_build_index = 100;
    set_message_type(3);
    set_message_alias_text(0, "x");
}

TEST_F(MessageQueueTest, ParametersBeyondTwentyAreDroppedWithALogLine)
{
    lstest::LogToTempDir log;
    message_parameter_count = 0;
    // Each value equals its index, so 19 in the last slot shows that the values 20 to 24 overwrote
    // nothing.
    for (int i = 0; i < 25; ++i) push_message_parameter(i);
    EXPECT_EQ(message_parameter_count, 20);
    EXPECT_EQ(message_parameters[19], 19);
    EXPECT_NE(log.file("permsys.!").find("Message parameter 20 dropped"), std::string::npos);
}

TEST_F(MessageQueueTest, AliasesReplaceTheirPlaceholders)
{
    lstest::LogToTempDir log;
    MessageRecord r = msgtest::record(1042);
    std::snprintf(r.aliases[1], MESSAGE_ALIAS_SIZE, "X");
    std::snprintf(r.aliases[2], MESSAGE_ALIAS_SIZE, "%s", UNSET_ALIAS);
    struct Case {
        const char* text;
        const char* expected;
    };
    // A placeholder is one digit between two # signs. Without the closing sign, or with a letter
    // inside, the text is copied unchanged. In "##1##" the first # opens nothing and is copied,
    // #1# becomes X, and the last # is copied too.
    const Case cases[] = {
        {"A#1#B", "AXB"},
        {"A#2#B", "A(~verror~s)B"},
        {"#7#", "(~verror~s)"},
        {"", ""},
        {"#1", "#1"},
        {"a#x#b", "a#x#b"},
        {"##1##", "#X#"},
    };
    for (const Case& c : cases) EXPECT_STREQ(substitute_message_aliases(c.text, r), c.expected) << c.text;
    std::string perm = log.file("permsys.!");
    EXPECT_NE(perm.find("Alias nem volt beallitva: uzenet 1042, alias 2"), std::string::npos) << perm;
    EXPECT_NE(perm.find("Alias nem volt beallitva: uzenet 1042, alias 7"), std::string::npos) << perm;
    // A long result is cut at the buffer, never past it.
    std::string long_text(300, 'a');
    // Of 300 characters 99 remain, which with the terminating zero make 100 bytes.
    EXPECT_EQ(std::string(substitute_message_aliases(long_text.c_str(), r)).size(), 99u);
}
