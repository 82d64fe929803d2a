/*
 * Checks an array that grows in place and the list of numbered game infos. The fixture writes the
 * definitions to a text file and loads them; a test then adds and removes infos by number. Adding
 * puts integers into the definition's text and appends the result to the active list, and removing
 * closes the gap. Both return how many infos are active. A refused call leaves the list as it was
 * and writes a log line.
 */
#include "gamestate/infos.h"
#include "lockstep_fixture.h"
#include "base/file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

struct Element {
    int32_t a, b;
};

class GameInfos : public ::testing::Test {
protected:
    void SetUp() override
    {
        close_data_archives();
        ot2test::write_file("text/gameinfo.txt", "1 Virus outbreak\r\n"
                                                 "noblank\r\n"
                                                 "2 %d planets infected, %s stays\r\n"
                                                 "3 %05d%% done %n\r\n");
        load_game_info();
        // Empties the active list for the test but keeps the loaded definitions, which the tests
        // count and use afterwards.
        free_game_info();
    }
    lstest::LogToTempDir log_; // also the working folder of the test
};

} // namespace

TEST(GrowArray, FromNothingAllocatesRoomAndCopiesNothing)
{
    void* block = nullptr;
    int count = 0;
    grow_array(&block, sizeof(Element), &count, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(count, 100);
    auto* e = static_cast<Element*>(block);
    // A count of 100 gives 102 elements, 0 to 101, so this writes the last one.
    e[101] = {7, 8}; // room for count + 2 elements
    EXPECT_EQ(e[50].a, 0) << "new elements are zeroed";
    std::free(block);
}

TEST(GrowArray, KeepsElementsUpToTheSmallerCount)
{
    struct Case {
        int from, to;
    } cases[] = {{10, 20}, {20, 10}, {5, 5}};
    for (const Case& c : cases) {
        void* block = nullptr;
        int count = 0;
        grow_array(&block, sizeof(Element), &count, c.from);
        auto* e = static_cast<Element*>(block);
        for (int k = 0; k <= c.from; ++k) e[k] = {k, -k};
        grow_array(&block, sizeof(Element), &count, c.to);
        e = static_cast<Element*>(block);
        EXPECT_EQ(count, c.to);
        // The element at the count itself is kept too: from 10 to 20, elements 0 to 10 survive and
        // 11 to 21 are zero.
        for (int k = 0; k <= std::min(c.from, c.to); ++k) EXPECT_EQ(e[k].a, k) << c.from << "->" << c.to;
        for (int k = c.from + 1; k <= c.to + 1; ++k) EXPECT_EQ(e[k].a, 0);
        std::free(block);
    }
}

TEST_F(GameInfos, DefinitionsComeFromTheLinesWithABlank)
{
    ASSERT_EQ(game_info_def_count, 3);
    EXPECT_EQ(game_info_defs[0].azon, 1);
    EXPECT_EQ(game_info_defs[0].text, "Virus outbreak");
    EXPECT_EQ(game_info_defs[2].azon, 3);
}

TEST_F(GameInfos, AddFormatsOnlyIntegersAndKeepsOtherTextAsItStands)
{
    EXPECT_EQ(add_game_info(1, 0, 0, 0, 0), 1);
    EXPECT_EQ(active_game_infos[0].text, "Virus outbreak");
    EXPECT_EQ(active_game_infos[0].value, 1) << "value 0 becomes 1";
    EXPECT_EQ(add_game_info(2, 4, 0, 0, 7), 2);
    EXPECT_EQ(active_game_infos[1].text, "4 planets infected, %s stays");
    EXPECT_EQ(active_game_infos[1].value, 7);
    // The width and the doubled percent sign work as in printf, while %n stays plain text.
    EXPECT_EQ(add_game_info(3, 42, 0, 0, 0), 3);
    EXPECT_EQ(active_game_infos[2].text, "00042% done %n");
}

TEST_F(GameInfos, TwiceOrUnknownChangesNothing)
{
    add_game_info(1, 0, 0, 0, 0);
    EXPECT_EQ(add_game_info(1, 0, 0, 0, 0), 1);
    EXPECT_EQ(add_game_info(99, 0, 0, 0, 0), 1);
    EXPECT_TRUE(log_.contains("prglog.!", "Multiple GameInfo azon: 1"));
    EXPECT_TRUE(log_.contains("permsys.!", "GameInfo azon not found: 99"));
}

TEST_F(GameInfos, RemoveMovesTheLaterOnesDown)
{
    add_game_info(1, 0, 0, 0, 0);
    add_game_info(2, 3, 0, 0, 0);
    add_game_info(3, 1, 0, 0, 0);
    EXPECT_EQ(remove_game_info(2), 2);
    EXPECT_EQ(active_game_infos[0].definition, 0);
    // Holds the position in the definition table, counted from 0, so info 3 shows as 2.
    EXPECT_EQ(active_game_infos[1].definition, 2);
    EXPECT_EQ(remove_game_info(2), 2);
    EXPECT_TRUE(log_.contains("permsys.!", "GameInfo azon not found on remove: 2"));
}
