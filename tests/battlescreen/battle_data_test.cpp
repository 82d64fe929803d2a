// The sample game folder holds what the battle screen loads by name.
#include "battlescreen/battle_cues.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(BattleScreenData, EveryCueFileIsInTheSampleFolder)
{
    std::vector<std::string> files = battle_cue_files();
    ASSERT_EQ(files.size(), size_t(BATTLE_CUES));
    EXPECT_EQ(files[0], "Spacewar/Destructions/BigBlast1.wav");
    EXPECT_EQ(files[22], "Spacewar/Weapons/Antianyag1.wav");
    EXPECT_EQ(files[37], files[38]) << "cues 37 and 38 share one file";
    EXPECT_EQ(files[41], "Spacewar/Weapons/Torpedo3.wav");
    for (const std::string& f : files)
        EXPECT_TRUE(std::filesystem::exists(std::string(OT2_SAMPLE_DIR) + "/sounds/" + f)) << f;
}

} // namespace
