// The sample's slot 6: the game the diplomacy screen opens on, with negotiators to talk to.
#include "../gamestate/galaxy_cleanup.h"
#include "../gamestate/sample_folder.h"
#include "empire/diplomac.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/save.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(SampleSave, SlotSixHasTwoNegotiatorsAtWarWithTheHuman)
{
    InSampleFolder sample;
    std::string bytes = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/saves/save6.sav");
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(load_game_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << save_error_text;
    ASSERT_EQ(diplomacy_contact_count, 2);
    std::set<int> empires;
    int replies = 0;
    for (int i = 0; i < 2; ++i) {
        const DiplomacyContact& c = diplomacy_contacts[i];
        empires.insert(c.empire);
        EXPECT_EQ(Viszony[1][c.empire].vSzovetsegiAllapot, STATE_WAR) << c.empire;
        replies += c.reply_arrived;
    }
    EXPECT_EQ(empires, (std::set<int>{3, 6}));
    EXPECT_GE(replies, 1) << "an answer to the declarations waits";
    EXPECT_EQ(get_contact_count(), 2);
    leave_empty_game();
}
