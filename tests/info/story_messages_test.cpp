// The sample's message files hold every message the opening stories, the random stories, the
// second random set, the Tolvane series, the game modes and element stories 839 to 844 post: the
// text, the answers those stories wait for, and a page without alias errors for the aliases each
// story sets.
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

// Holds a table of the messages that the stories post and checks the sample's message files
// against it. For each row a queue of one message is filled, its aliases are set, its texts are
// loaded, and its parts are laid out into message_page. The answers are then gathered by walking
// the message's nodes and compared with those the story waits for. The loading and layout
// functions work on global buffers and on the index chosen by EN, so the index must be loaded
// after EN is set, and the texts after the message is queued and selected.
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
    // the random stories
    {1011, {2, 3}, {1, 2}}, {1019, {}, {1}}, {1012, {}, {}}, {1013, {}, {}}, {1016, {}, {}}, {1021, {2, 3}, {1}},
    {1029, {}, {}}, {1022, {}, {}}, {1026, {}, {}}, {1161, {2, 3}, {1, 2}}, {1171, {2, 3}, {1, 2}}, {1181, {}, {1}},
    {1191, {}, {}}, {1421, {}, {}}, {4421, {}, {}}, {1425, {}, {}}, {1441, {}, {1}}, {1444, {}, {1}},
    {1445, {}, {1, 2}}, {1446, {}, {1}}, {1461, {}, {1}}, {1491, {}, {1}}, {1492, {}, {}}, {1501, {}, {1}},
    // the meteor
    {1511, {}, {1}}, {4511, {}, {1}}, {1512, {}, {}}, {1513, {}, {}}, {4513, {}, {}}, {1514, {}, {1, 2}},
    {4514, {}, {1, 2}}, {1515, {}, {}}, {4515, {}, {}}, {1516, {}, {1, 2, 3}}, {1517, {}, {1, 2, 3}},
    {1519, {}, {1, 2, 3}}, {4519, {}, {1, 2, 3}},
    // colony events
    {1521, {}, {1}}, {1531, {}, {1}}, {4531, {}, {1}}, {1611, {}, {1}}, {4611, {}, {1}}, {1551, {}, {1}},
    {4551, {}, {1}}, {1552, {}, {1}}, {4552, {}, {1}}, {1561, {}, {1}}, {4561, {}, {1}}, {1631, {}, {1}},
    {4631, {}, {1}}, {1641, {}, {1}}, {4641, {}, {1}}, {1651, {}, {1}}, {1661, {}, {1, 2}},
    // offers, finds, research and espionage
    {1701, {2, 3}, {1, 2}}, {4701, {2, 3}, {1, 2}}, {1702, {2, 4}, {1, 2}}, {4702, {2, 4}, {1, 2}},
    {1311, {}, {1, 2, 3}}, {1312, {}, {}}, {1313, {}, {}}, {1314, {}, {1}}, {1341, {}, {1}}, {1342, {}, {}},
    {1371, {}, {1}}, {4371, {}, {1}}, {5371, {}, {1}}, {1372, {}, {1}}, {1375, {}, {}}, {1391, {}, {1}},
    {1271, {}, {1}}, {1272, {}, {}}, {1273, {}, {}}, {1274, {}, {}}, {1281, {2, 3, 4}, {1, 2, 3, 4}},
    {1282, {}, {}}, {1283, {}, {}}, {1284, {}, {1}}, {1285, {}, {1}}, {1286, {}, {}}, {1291, {2, 3}, {1, 2, 3, 4}},
    {1292, {}, {}}, {1293, {}, {}}, {1295, {}, {1}}, {1296, {}, {}}, {1831, {3, 4, 6, 7, 9, 10}, {1}},
    {1832, {2, 4, 5, 6}, {}}, {1834, {2, 3, 4}, {}}, {1833, {}, {}}, {1691, {}, {}}, {1741, {}, {}}, {1742, {}, {}},
    {1744, {}, {}}, {1745, {}, {}}, {1746, {}, {}}, {1747, {}, {}},
    // paid services and hired fleets
    {1711, {2, 3, 4}, {1}}, {1712, {2, 3}, {1}}, {1713, {}, {}}, {4713, {}, {}}, {1721, {2, 3, 4}, {1}},
    {1722, {3, 5, 6}, {1}}, {1723, {}, {}}, {4723, {}, {}}, {1731, {4, 5, 6}, {1}}, {1732, {2, 3}, {1}},
    {1733, {}, {}}, {4733, {}, {}}, {1761, {2, 3}, {1}}, {1762, {2, 3, 4}, {}}, {1763, {}, {}}, {1771, {2, 3}, {}},
    {1772, {2, 3}, {}}, {1774, {3, 4}, {}}, {1775, {}, {}}, {1776, {}, {}}, {1777, {2, 3, 4}, {}},
    {1791, {2, 3, 4}, {}}, {1792, {2, 3, 4}, {}}, {1811, {2, 4, 5, 6}, {1}}, {1812, {2, 3, 4}, {}}, {1813, {}, {}},
    {1814, {2, 3}, {1}}, {1821, {2, 3}, {}}, {1822, {2, 3, 4}, {}}, {1823, {}, {}}, {1841, {2, 3, 4}, {}},
    {1842, {2, 3, 4}, {}}, {1843, {}, {}},
    // offers and demands
    {1851, {2, 3}, {1}}, {1852, {2, 3}, {1}}, {1871, {2, 3}, {1}}, {1872, {2, 3, 4}, {}}, {1873, {}, {}},
    {1881, {3, 5, 6, 7}, {}}, {1882, {2, 3, 5, 6}, {}}, {1884, {2, 3}, {}}, {1885, {}, {}}, {1886, {}, {}},
    {1887, {}, {}}, {1888, {}, {}}, {1889, {}, {}}, {1891, {}, {1, 2}}, {1899, {}, {}}, {8130, {}, {}},
    {8131, {}, {}}, {1861, {2, 3}, {2}}, {1862, {2, 3}, {}}, {1863, {}, {}},
    // traders, planets, pirates, special ships
    {1081, {}, {}}, {1082, {}, {1}}, {1083, {}, {1}}, {1241, {}, {}}, {1242, {}, {1}}, {1243, {}, {1}},
    {1321, {2, 3}, {1, 2}}, {1322, {}, {}}, {1331, {2, 3, 4}, {1, 2}}, {1332, {}, {}}, {1333, {}, {}},
    {1361, {2, 3}, {1}}, {1362, {2, 3, 4}, {}}, {1363, {2, 4, 5, 6}, {}}, {1366, {}, {}}, {1367, {}, {}},
    {1368, {}, {}}, {1369, {}, {}}, {1381, {}, {1}}, {1382, {2, 3}, {}}, {1383, {2, 3}, {}}, {1384, {}, {}},
    {1451, {2, 3, 4}, {1, 2}}, {1452, {}, {1, 2}}, {1453, {}, {}}, {1471, {2, 3}, {1, 2, 3, 4}},
    {1479, {2, 3}, {1, 2, 3, 4}}, {1472, {}, {}}, {1481, {2, 3}, {1, 2, 3}}, {1482, {}, {}}, {1484, {}, {}},
    {1781, {3, 5, 6, 7}, {}}, {1782, {}, {}}, {1783, {}, {}}, {1784, {}, {}}, {1785, {}, {}},
    {1801, {2, 4, 5}, {1}}, {1901, {}, {1}}, {1902, {2, 3}, {1}}, {1903, {}, {}}, {1904, {}, {1}}, {1905, {}, {1}},
    {1906, {}, {2}}, {1908, {}, {}}, {1909, {}, {}}, {2421, {2, 3}, {1, 2, 3, 4}},
    // the element stories 839 to 844
    {8390, {}, {}}, {8391, {}, {1}}, {8400, {}, {1}}, {8402, {}, {}}, {8403, {}, {}}, {8404, {}, {}},
    {8405, {}, {}}, {8408, {}, {}}, {8409, {}, {}}, {8410, {}, {}}, {8412, {}, {}}, {8420, {}, {}}, {8421, {}, {}},
    {8429, {}, {}}, {8431, {}, {}}, {8441, {}, {}}, {8442, {}, {1, 2}}, {8443, {}, {1, 2}}, {8444, {}, {}},
};
// clang-format on

void no_story(int) {}
// Fits the two-argument entries of message_story_calls, as no_story fits those with one argument.
// Both do nothing.
void no_story_event(int, int) {}

// Extends the queue fixture with silent story calls, the clearing of the text buffers, and the
// walk over the answer nodes.
class StoryMessagesTest : public msgtest::MessageQueueTest {
protected:
    // The base fixture is set up first, then the story calls are swapped.
    void SetUp() override
    {
        MessageQueueTest::SetUp();
        // message_story_calls is global, so the old table is kept for TearDown to put back.
        // Otherwise later tests in the same program would run with calls that do nothing.
        saved_calls_ = message_story_calls;
        // With empty calls, loading a message and laying out its parts starts no story code, so
        // the test depends on the files alone.
        message_story_calls = {no_story, no_story_event, no_story_event, no_story};
    }
    // Undoes SetUp in reverse: the calls and the text state of this class go first, the base
    // fixture last.
    void TearDown() override
    {
        message_story_calls = saved_calls_;
        // These buffers are global and still hold the last message of the table, which a later
        // test could take for its own.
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
        // parts gathers the result, while seen holds the nodes already read.
        std::set<int> parts, seen;
        std::vector<int> nodes{0};
        // nodes is used as a stack, so the walk goes deep first. The order does not matter,
        // because the result is a set.
        while (!nodes.empty()) {
            const int node = nodes.back();
            nodes.pop_back();
            // An answer may lead back to an earlier node. If node 0 led to 1 and 1 back to 0, the
            // walk would never end without this check.
            if (!seen.insert(node).second) continue;
            parse_message_answers(find_message_node(node));
            // parse_message_answers leaves its result in the global message_answers with
            // answer_count entries. The copy keeps this node's answers apart from those of the
            // next parse.
            const std::vector<MessageAnswer> answers(message_answers, message_answers + answer_count);
            for (const MessageAnswer& a : answers) {
                parts.insert(a.answer_part);
                // A negative next_node means that the answer leads to no further node. Its part
                // still counts as offered.
                if (a.next_node >= 0) nodes.push_back(a.next_node);
            }
        }
        return parts;
    }

private:
    // Holds the story calls from SetUp to TearDown.
    MessageStoryCalls saved_calls_{};
};

// A failure is traced to its message id, and most checks are of the EXPECT kind, so one run can
// report the gaps of many messages. Only an empty text buffer stops the test, because the later
// checks need the text.
TEST_F(StoryMessagesTest, EveryPostedMessageHasItsTextAnswersAndAliases)
{
    InSampleFolder sample;
    // EN selects which index the next line reads, so it has to be set first.
    EN = 1;
    load_message_animation_index();
    for (const PostedMessage& m : POSTED) {
        SCOPED_TRACE("message " + std::to_string(m.id));
        // A negative result means that the index has no line for this id.
        EXPECT_GE(find_message_line(m.id), 0);
        // The message is queued alone and unread, at position 0, with no aliases from the row
        // before.
        fill({{m.id, 0, 0, 1}});
        // Only the aliases the story sets are filled, each under its own index: message 1906 gets
        // alias 2 and not 1. A placeholder for another alias in the text then yields the error
        // text that the checks below look for.
        for (int alias : m.aliases)
            std::snprintf(message_queue_records[0].aliases[alias], MESSAGE_ALIAS_SIZE, "Name%d", alias);
        // load_message_texts works on the selected message, so the selection comes before it.
        selected_index = 0;
        load_message_texts();
        ASSERT_FALSE(message_text_buffer.empty());
        const MessageDescriptor& d = find_message_descriptor(m.id);
        // A message is interactive exactly when its story waits for an answer: 41 with the answers
        // 4, 6 and 7 must be, 42 with none must not.
        EXPECT_EQ(d.interactive != 0, !m.answers.empty());
        // rfind with position 0 returns 0 only if the text begins with "Message ", and such a text
        // does not count as one of its own.
        EXPECT_NE(std::string(d.texts[0]).rfind("Message ", 0), 0u) << "no list text of its own";
        // Every list text of the descriptor is checked, since a placeholder may stand in any of
        // them.
        for (const char* list_text : d.texts)
            EXPECT_EQ(
                std::string(substitute_message_aliases(list_text, message_queue_records[0])).find(ALIAS_ERROR_TEXT),
                std::string::npos)
                << list_text;

        // The page is emptied before each layout, so that neither the width nor the search for
        // errors can be met by text from the part before.
        message_page.clear();
        layout_whole_message_part(1);
        // The visible width is measured instead of the string length, because the page also holds
        // markup. The first part has to show more than a few characters, while an answer's part
        // below only has to show something.
        EXPECT_GT(message_visible_width(message_page), 10);
        EXPECT_EQ(message_page.find(ALIAS_ERROR_TEXT), std::string::npos) << message_page;
        MessagePartFiles files;
        find_message_part_files(m.id, 1, files);
        // The path is the folder followed by the file name, so the bare folder means that no
        // speaker video is named for part 1.
        EXPECT_NE(files.speaker_video, "messages/");

        // Gathered once for each message, from all the nodes that can be reached, because a story
        // may wait for an answer offered only after another one. Message 41, for example, waits
        // for 4, 6 and 7.
        const std::set<int> offered = offered_answers();
        for (int answer : m.answers) {
            // The check goes one way: the files may offer answers that the story does not test,
            // but each one it waits for must be there.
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
            // Here the bare folder is the right result. A file name would mean that the search for
            // part 2 ran on into the entry of the next message.
            EXPECT_EQ(files.speaker_video, "messages/");
        }
    }
}

// The campaign races 3 and 5 read their own index; it lists the same messages.
TEST_F(StoryMessagesTest, EveryRaceIndexListsThePostedMessages)
{
    // The message files are found through the sample folder, so it is entered before the first
    // index is loaded.
    InSampleFolder sample;
    for (int race : {1, 3, 5}) {
        EN = race;
        // The index is loaded again for each race, as the one in memory belongs to the EN of the
        // previous pass.
        load_message_animation_index();
        // The race is printed with the id, because the same message is looked up three times.
        for (const PostedMessage& m : POSTED) EXPECT_GE(find_message_line(m.id), 0) << race << " " << m.id;
    }
    // TearDown does not touch EN, so it is set back to 1 here, or later tests would start as race
    // 5.
    EN = 1;
}

} // namespace
