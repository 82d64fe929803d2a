// The sample's message files hold every message the opening stories, the second random set, the
// Tolvane series and the game modes post: the text, the answers those stories wait for, and a
// page without alias errors for the aliases each story sets.
#include "../gamestate/sample_folder.h"
#include "gamestate/lockstep.h"
#include "info/message_files.h"
#include "info/messages.h"
#include "message_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct PostedMessage {
    int id;
    std::vector<int> answers; // the answer parts the story tests with answered()
    std::vector<int> aliases; // the aliases the story sets after posting
};

// A row per story, as the stories post them.
// clang-format off
const std::vector<PostedMessage> POSTED = {
    // the opening stories
    {11, {}, {1}}, {12, {}, {}}, {13, {}, {}},
    {41, {4, 6, 7}, {}}, {42, {}, {}}, {44, {}, {}}, {46, {}, {}},
    {51, {}, {1}}, {52, {}, {}}, {53, {}, {}}, {54, {}, {}},
    {61, {}, {1}}, {62, {}, {}}, {63, {}, {}}, {64, {}, {}},
    {71, {}, {}}, {72, {2, 3}, {1, 2, 3, 4}}, {73, {2, 3}, {}}, {74, {}, {}},
    {81, {}, {}}, {82, {}, {}}, {83, {}, {}},
    {91, {2, 3, 4}, {1, 2}}, {92, {2, 3, 4}, {1, 2}},
    {101, {}, {1, 2}}, {102, {}, {1}}, {104, {}, {}}, {111, {}, {}}, {112, {}, {}}, {113, {}, {}},
    {121, {}, {1}}, {122, {}, {}}, {191, {}, {1}}, {193, {}, {}},
    {201, {}, {1, 2}}, {202, {}, {1}}, {203, {}, {1}}, {204, {}, {}}, {205, {}, {}}, {206, {}, {}}, {207, {}, {}},
    {211, {}, {}}, {213, {}, {}}, {214, {}, {}}, {215, {}, {}},
    {221, {}, {1}}, {9221, {}, {1}}, {223, {}, {1}}, {9223, {}, {1}},
    {231, {}, {}}, {232, {}, {}}, {233, {}, {}}, {234, {}, {}}, {235, {}, {}}, {236, {}, {}},
    {241, {}, {1}}, {242, {}, {1}}, {243, {}, {1}},
    // the ship offers: first and repeat, or one single offer
    {2200, {2, 3, 4}, {}}, {2201, {2, 3, 4}, {}}, {2210, {2, 3, 4}, {}}, {2211, {2, 3, 4}, {}},
    {2220, {2, 3}, {}}, {2230, {2, 3, 4}, {}}, {2231, {2, 3, 4}, {}}, {2240, {2, 3, 4}, {}}, {2241, {2, 3, 4}, {}},
    {2260, {2, 3}, {}}, {2270, {2, 3, 4}, {}}, {2271, {2, 3, 4}, {}}, {2280, {2, 3, 4}, {}}, {2281, {2, 3, 4}, {}},
    {2290, {2, 3, 4}, {}}, {2291, {2, 3, 4}, {}},
    // the rest of the second set
    {2300, {2, 3}, {1}}, {2301, {}, {}}, {2302, {}, {}}, {2304, {}, {}},
    {2310, {3, 4}, {1}}, {2312, {}, {}}, {2320, {}, {}}, {2330, {2, 3}, {1, 2, 3}}, {2331, {}, {}},
    {2340, {2, 3, 4}, {1, 2, 3}}, {2341, {}, {}}, {2342, {}, {1}}, {2350, {2, 3, 4}, {1, 2, 3}}, {2351, {}, {}},
    {2360, {2, 3, 4}, {1}}, {2361, {2, 3, 4}, {}}, {2362, {}, {}}, {2363, {}, {}},
    {2370, {}, {}}, {2371, {}, {}}, {2380, {2, 3}, {}}, {2381, {}, {}},
    {2390, {2, 3}, {1}}, {2391, {}, {}}, {2392, {}, {}},
    // the Tolvane series and its campaign-3 twins
    {3011, {}, {1, 2}}, {4011, {}, {1, 2}}, {3021, {}, {1}}, {4021, {}, {1}}, {3022, {}, {}}, {4022, {}, {}},
    {3031, {}, {1}}, {3032, {}, {}}, {3033, {}, {}}, {3041, {}, {1}}, {4041, {}, {1}}, {3042, {}, {}}, {4042, {}, {}},
    {3051, {3, 4, 5}, {1}}, {3052, {}, {1}}, {3071, {3, 4, 5}, {}}, {3081, {2, 3}, {1}},
    {3091, {2, 3, 4}, {}}, {3092, {2, 3, 4}, {}}, {3093, {}, {}}, {3094, {}, {}}, {3095, {2, 3}, {}},
    {3120, {2, 3, 4}, {1}}, {3121, {2, 3, 4}, {1}}, {3130, {}, {1}}, {4130, {}, {1}},
    {3140, {}, {1}}, {4140, {}, {1}}, {3141, {}, {1}}, {4141, {}, {1}},
    {3150, {}, {}}, {3151, {}, {}}, {3160, {}, {1}}, {4160, {}, {1}}, {3161, {}, {1}},
    // the storyline elements 809, 810, 815, 824, 830, 831 and 834 (6011, 6701, 6703 and 6709 also 852's)
    {8090, {}, {}}, {8092, {}, {}},
    {6601, {2, 3}, {1, 2, 3}}, {6602, {2, 3}, {1}}, {6603, {}, {}}, {6011, {}, {1}}, {6711, {}, {1}},
    {6701, {2}, {}}, {6702, {2}, {1}}, {6703, {2}, {1}}, {6709, {}, {}},
    {8151, {}, {}}, {8152, {}, {1}}, {8153, {}, {}}, {5920, {}, {}},
    {8241, {2, 3, 4}, {1, 2}}, {8242, {2, 3, 4}, {1, 2}}, {8243, {}, {1}}, {8244, {}, {1}},
    {8245, {}, {1, 2, 3, 4}}, {8246, {}, {1, 2, 3}}, {8247, {}, {1, 2, 3}}, {8248, {}, {1, 2}}, {8249, {}, {1, 2}},
    {8250, {}, {1}}, {8251, {2, 4, 5}, {1, 2}}, {8252, {2, 4, 5}, {1, 2, 3}}, {8253, {}, {1, 2}}, {8254, {}, {1}},
    {8309, {}, {1, 2}}, {8300, {}, {}}, {8301, {}, {}}, {8302, {}, {}}, {8303, {}, {}}, {8306, {}, {}},
    {8307, {}, {}}, {8308, {}, {}},
    {8310, {}, {}}, {8311, {}, {1, 2}}, {8312, {}, {1}}, {8313, {}, {}}, {8314, {}, {}}, {8315, {}, {}},
    {8340, {}, {}}, {8341, {}, {}}, {8342, {}, {}},
    // the game modes and the master stories
    {9031, {2, 4}, {1}}, {9200, {2}, {1}}, {8624, {}, {1}},
};
// clang-format on

void no_story(int) {}
void no_story_event(int, int) {}

class StoryMessagesTest : public msgtest::MessageQueueTest {
protected:
    void SetUp() override
    {
        MessageQueueTest::SetUp();
        saved_calls_ = message_story_calls;
        message_story_calls = {no_story, no_story_event, no_story_event, no_story};
    }
    void TearDown() override
    {
        message_story_calls = saved_calls_;
        message_text_buffer.clear();
        message_answer_buffer.clear();
        message_page.clear();
        MessageAnimationIndex.clear();
        forget_message_files();
        MessageQueueTest::TearDown();
    }

    // The answer parts offered in the nodes reached from node 00.
    static std::set<int> offered_answers()
    {
        std::set<int> parts, seen;
        std::vector<int> nodes{0};
        while (!nodes.empty()) {
            const int node = nodes.back();
            nodes.pop_back();
            if (!seen.insert(node).second) continue;
            parse_message_answers(find_message_node(node));
            const std::vector<MessageAnswer> answers(message_answers, message_answers + answer_count);
            for (const MessageAnswer& a : answers) {
                parts.insert(a.answer_part);
                if (a.next_node >= 0) nodes.push_back(a.next_node);
            }
        }
        return parts;
    }

private:
    MessageStoryCalls saved_calls_{};
};

TEST_F(StoryMessagesTest, EveryPostedMessageHasItsTextAnswersAndAliases)
{
    InSampleFolder sample;
    EN = 1;
    load_message_animation_index();
    for (const PostedMessage& m : POSTED) {
        SCOPED_TRACE("message " + std::to_string(m.id));
        EXPECT_GE(find_message_line(m.id), 0);
        fill({{m.id, 0, 0, 1}});
        for (int alias : m.aliases)
            std::snprintf(message_queue_records[0].aliases[alias], MESSAGE_ALIAS_SIZE, "Name%d", alias);
        selected_index = 0;
        load_message_texts();
        ASSERT_FALSE(message_text_buffer.empty());
        const MessageDescriptor& d = find_message_descriptor(m.id);
        EXPECT_EQ(d.interactive != 0, !m.answers.empty());
        EXPECT_NE(std::string(d.texts[0]).rfind("Message ", 0), 0u) << "no list text of its own";
        for (const char* list_text : d.texts)
            EXPECT_EQ(
                std::string(substitute_message_aliases(list_text, message_queue_records[0])).find(ALIAS_ERROR_TEXT),
                std::string::npos)
                << list_text;

        message_page.clear();
        layout_whole_message_part(1);
        EXPECT_GT(message_visible_width(message_page), 10);
        EXPECT_EQ(message_page.find(ALIAS_ERROR_TEXT), std::string::npos) << message_page;
        MessagePartFiles files;
        find_message_part_files(m.id, 1, files);
        EXPECT_NE(files.speaker_video, "messages/");

        const std::set<int> offered = offered_answers();
        for (int answer : m.answers) {
            EXPECT_TRUE(offered.count(answer)) << "answer " << answer;
            // The chosen answer's part shows both sides without alias errors.
            message_page.clear();
            layout_whole_message_part(answer);
            EXPECT_GT(message_visible_width(message_page), 0) << "answer " << answer;
            EXPECT_EQ(message_page.find(ALIAS_ERROR_TEXT), std::string::npos) << message_page;
        }
        if (m.answers.empty()) {
            EXPECT_TRUE(message_answer_buffer.empty());
            // A notice's entry ends before the next message's part lines.
            find_message_part_files(m.id, 2, files);
            EXPECT_EQ(files.speaker_video, "messages/");
        }
    }
}

// The campaign races 3 and 5 read their own index; it lists the same messages.
TEST_F(StoryMessagesTest, EveryRaceIndexListsThePostedMessages)
{
    InSampleFolder sample;
    for (int race : {1, 3, 5}) {
        EN = race;
        load_message_animation_index();
        for (const PostedMessage& m : POSTED) EXPECT_GE(find_message_line(m.id), 0) << race << " " << m.id;
    }
    EN = 1;
}

} // namespace
