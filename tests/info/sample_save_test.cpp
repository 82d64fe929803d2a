// The sample's slot 9: three queued messages, one a conversation, and sampled statistics.
#include "../gamestate/sample_folder.h"
#include "gamestate/empires.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "info/info.h"
#include "info/message_files.h"
#include "info/messages.h"
#include "info/starlog.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

TEST(SampleSave, SlotNineHoldsThreeMessagesAndAMonthOfStatistics)
{
    InSampleFolder sample;
    std::string bytes = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/saves/save9.sav");
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(load_game_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << save_error_text;
    ASSERT_EQ(message_count, 3);
    EXPECT_EQ(message_queue_records[0].id, 1001);
    EXPECT_EQ(message_queue_records[2].id, 1003);
    EXPECT_TRUE(has_unread_message());
    EXPECT_TRUE(find_message_descriptor(1003).interactive);
    EXPECT_FALSE(find_message_descriptor(1001).interactive);
    MessagePartFiles f;
    find_message_part_files(1003, 1, f);
    EXPECT_EQ(f.speaker_video, "messages/envoy_talk.bik");
    // At least two monthly samples of the local empire's planets.
    EXPECT_GT(statistics_raw[statistic_index(2, 0, 54)], 0.0f);
    EXPECT_GT(statistics_raw[statistic_index(2, 0, 53)], 0.0f);
    // A scenario-like description opens the star log, so its page can be reached.
    EXPECT_EQ(star_log_entries, 1);
    message_count = 0;
    forget_message_files();
}

// A new player's first research must be startable with the laboratories the game began with.
TEST(SampleSave, SlotNineLetsThePlayerStartAResearch)
{
    InSampleFolder sample;
    std::string bytes = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/saves/save9.sav");
    ASSERT_TRUE(load_game_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << save_error_text;
    EXPECT_EQ(ResearchAktFejlesztett[EN], 0);
    int startable = 0;
    for (int n = 1; n <= INVENTIONS; ++n)
        if (Talalmanyok[n].rProjectAllapot[EN] == STATE_AVAILABLE && invention_labs_met(EN, n)) ++startable;
    EXPECT_GT(startable, 0);
    message_count = 0;
    forget_message_files();
}
