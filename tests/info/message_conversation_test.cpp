// Opening messages and walking a conversation, with a story engine that records its calls.
#include "info/message_conversation.h"
#include "info/message_files.h"
#include "info/messages.h"
#include "message_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> story_calls;
// Parts that record_event() pushes as message parameters on every event call; an answer of the
// opened node that names one of them comes out blocked.
std::vector<int> blocked_parts;
void record_viewed(int id) { story_calls.push_back("viewed " + std::to_string(id)); }
void record_event(int id, int node)
{
    story_calls.push_back("event " + std::to_string(id) + " " + std::to_string(node));
    for (int p : blocked_parts) push_message_parameter(p);
}
void record_selected(int id, int part)
{
    story_calls.push_back("selected " + std::to_string(id) + " " + std::to_string(part));
}
void record_expired(int id) { story_calls.push_back("expired " + std::to_string(id)); }

// Each block header starts with the part number; TE blocks reach the page as side 2 and EN blocks
// as side 1. Part 02 has two blocks, the player's line and then the reply.
const char* CONVERSATION_TEXT = "#L I- \"The envoy\" \"\" \"\"\r\n"
                                "01 0000 04 TE\r\n- Greetings.\r\n"
                                "02 0000 02 EN\r\n- Tell us more.\r\n"
                                "02 0000 04 TE\r\n- Ore and seeds.\r\n"
                                "03 0000 02 EN\r\n- Leave.\r\n"
                                "04 0000 02 EN\r\n- Welcome.\r\n";
// Under a node number each line gives the part to show, the next node and the answer's text; -1 as
// next node ends the conversation. Taking "Tell us more." thus runs through nodes 0, 1 and 2 and
// records parts 1, 2 and 4.
const char* CONVERSATION_ANSWERS = "00\r\n- 01 01 (listen)\r\n"
                                   "01\r\n- 02 02 Tell us more.\r\n- 03 -1 Leave.\r\n"
                                   "02\r\n- 04 -1 Welcome.\r\n";

// Runs conversations against small message files and replaces the story callbacks with recorders,
// so a test can compare the exact calls and their order. A test fills the queue, opens a row,
// reveals the page, then chooses an answer and carries it out; the session, the answers and the
// page are globals that each step changes for the next.
class MessageConversation : public msgtest::MessageQueueTest {
protected:
    void SetUp() override
    {
        MessageQueueTest::SetUp();
        saved = message_story_calls;
        message_story_calls = {record_viewed, record_event, record_selected, record_expired};
        story_calls.clear();
        blocked_parts.clear();
        ot2test::write_file("uzenetek/txt1003.txt", CONVERSATION_TEXT);
        ot2test::write_file("uzenetek/msg1003.txt", CONVERSATION_ANSWERS);
        // 1001 has neither a descriptor line nor an answer file, so it is a plain message; 1004 is
        // marked important by "!", and 1005 has a node 0 without a part.
        ot2test::write_file("uzenetek/txt1001.txt", "01 0000 04 TE\r\n- A notice.\r\n");
        ot2test::write_file("uzenetek/txt1004.txt", "#L -! \"Alarm\" \"\" \"\"\r\n01 0000 04 TE\r\n- Alarm!\r\n");
        ot2test::write_file("uzenetek/txt1005.txt", "#L I- \"Skip\" \"\" \"\"\r\n01 0000 04 TE\r\n- Skipped.\r\n"
                                                    "05 0000 04 TE\r\n- Straight here.\r\n");
        ot2test::write_file("uzenetek/msg1005.txt", "00\r\n- -1 03 x\r\n03\r\n- 05 -1 Fine.\r\n- 06 -1 No.\r\n");
        // Comes after the files are written, so nothing remembered from an earlier test stands in
        // for them.
        forget_message_files();
        message_session = MessageSession{};
        answer_pending = list_choice = current_node = -1;
        shown_message_id = shown_message_index = important_message_id = important_message_index = -1;
        auto_select_unread = 1;
        message_list_scroll = 0;
    }
    void TearDown() override
    {
        message_story_calls = saved;
        message_session = MessageSession{};
        message_page.clear();
        forget_message_files();
        MessageQueueTest::TearDown();
    }
    // SetUp leaves the list unscrolled, so row 1 is queue slot 1.
    void open_row(int row)
    {
        message_session.list_row = row;
        show_selected_message();
    }
    // Brings the page to its end in one call. The tests need this because leaving, the read mark
    // of a conversation and the closing video all wait for that moment.
    void reveal() { reveal_message_page(1000); }
    ot2test::TempDir dir;
    MessageStoryCalls saved{};
};

TEST_F(MessageConversation, AConversationIsWalkedRecordedAndReplayedWithoutSelections)
{
    fill({{1001, 0, 0, 1}, {1003, 0, 0, 2}, {1001, 1, 0, 3}});
    open_row(1);
    // No "selected" call appears: the answer of node 0 is recorded in the path, but the story is
    // not told of it as a choice.
    EXPECT_EQ(story_calls, (std::vector<std::string>{"event 1003 0", "event 1003 1", "viewed 1003"}));
    EXPECT_EQ(message_answer_paths[1].count, 1) << "node 00's answer is taken at once";
    EXPECT_EQ(answer_count, 2);
    EXPECT_EQ(message_page, "|C\x02Greetings.\r");
    EXPECT_FALSE(message_session.may_leave) << "leaving is refused while the page runs";
    reveal();
    EXPECT_TRUE(message_session.may_leave);
    EXPECT_EQ(shown_message_id, 1003) << "a conversation stays shown while answers are on offer";

    story_calls.clear();
    // Only marks the answer as pending; the page, the path and current_node change in
    // carry_out_answer().
    choose_message_answer(1); // key "b"
    carry_out_answer();
    EXPECT_EQ(story_calls, (std::vector<std::string>{"selected 1003 3"}));
    EXPECT_EQ(message_answer_paths[1].count, 2);
    // The path stores the answer's part, here 3, and not its index 1 in the list.
    EXPECT_EQ(message_answer_paths[1].answers[1], 3);
    EXPECT_EQ(current_node, -1);
    EXPECT_FALSE(message_session.may_leave);
    reveal();
    // A conversation is marked read only when its last page has run out, unlike a plain message,
    // which is read on opening.
    EXPECT_TRUE(message_queue_records[1].read);
    EXPECT_TRUE(message_session.message_finished);
    EXPECT_TRUE(message_session.closing_video_due);
    EXPECT_EQ(shown_message_id, -1);
    EXPECT_EQ(list_choice, -1);

    // Reopened: the recorded path plays again, and the story hears no selection.
    story_calls.clear();
    open_row(1);
    reveal();
    step_message_answers();
    EXPECT_EQ(message_page, "|C\x02Greetings.\r|C\x01Leave.\r");
    // rfind with position 0 can match only at the start of the string, so this tests for a prefix.
    for (const std::string& call : story_calls) EXPECT_EQ(call.rfind("selected", 0), std::string::npos) << call;
    EXPECT_EQ(message_answer_paths[1].count, 2);
}

TEST_F(MessageConversation, BlockedAnswersWaitAndASingleAnswerIsTakenAtOnce)
{
    fill({{1003, 0, 0, 1}});
    // Has to be set before the row is opened, because the story pushes its parts while node 1 is
    // being opened.
    blocked_parts = {3};
    open_row(0);
    ASSERT_EQ(answer_count, 2);
    EXPECT_EQ(message_answers[1].blocked, 1);
    reveal();
    choose_message_answer(1);
    carry_out_answer();
    EXPECT_EQ(answer_pending, 1) << "a blocked answer stays pending";
    EXPECT_EQ(current_node, 1);
    // A new choice replaces the pending blocked one, and the conversation moves on to node 2.
    choose_message_answer(0);
    carry_out_answer();
    EXPECT_EQ(current_node, 2);
    ASSERT_EQ(answer_count, 1);
    reveal();
    step_message_answers();
    EXPECT_EQ(current_node, -1) << "the single answer was taken as the page ended";
    // Parts 1, 2 and 4: the automatic pick at node 0, the chosen answer and the single answer of
    // node 2.
    EXPECT_EQ(message_answer_paths[0].count, 3);
}

// The answer line "- -1 03 x" names no part, so nothing is shown or recorded and node 3 offers its
// two answers at once.
TEST_F(MessageConversation, NodeZeroWithoutAPartStartsAtItsNextNode)
{
    fill({{1005, 0, 0, 1}});
    open_row(0);
    EXPECT_EQ(current_node, 3);
    EXPECT_EQ(answer_count, 2);
    EXPECT_EQ(message_answer_paths[0].count, 0);
    EXPECT_EQ(message_page, "");
}

TEST_F(MessageConversation, PlainMessagesAreReadOnOpeningAndImportantOnesOpenFirst)
{
    fill({{1001, 0, 0, 1}, {1004, 0, 0, 2}, {1001, 0, 0, 3}});
    prepare_message_list();
    EXPECT_FALSE(message_session.may_leave) << "an important message waits";
    // Clears whatever the preparation chose, so that opening slot 1 is the work of
    // open_important_message() alone; slot 0 is unread too but not important.
    list_choice = -1;
    open_important_message();
    EXPECT_EQ(selected_index, 1);
    EXPECT_TRUE(message_queue_records[1].read);
    EXPECT_EQ(story_calls, (std::vector<std::string>{"viewed 1004"}));
    reveal();
    EXPECT_EQ(shown_message_id, -1);
    EXPECT_TRUE(message_session.closing_video_due);
    EXPECT_EQ(first_unread_important_message(), -1);

    // Opening a viewed message again tells the story nothing.
    story_calls.clear();
    open_row(1);
    EXPECT_TRUE(story_calls.empty());
    // A row beyond the queue opens nothing.
    open_row(3);
    EXPECT_EQ(selected_index, -1);
}

} // namespace
