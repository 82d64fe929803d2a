// The sample game folder holds what the battle screen loads by name.
#include "battlescreen/battle_cues.h"
#include "engine3d/models.h"
#include "spacebattle/spacewar.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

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

// Every shot row that names a model finds it in the battle's model folder, with its parts.
TEST(BattleScreenData, EveryShotRowsModelLoads)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    const std::string previous = set_model_folder("vector/spacewar/");
    int named = 0;
    for (int r = 0; r < SHOT_ROWS; ++r) {
        const std::string name(ShotTypes[r].model, strnlen(ShotTypes[r].model, sizeof ShotTypes[r].model));
        if (name.empty()) continue;
        ++named;
        ModelNode* m = load_model_by_name(name.c_str(), 0);
        EXPECT_NE(m, nullptr) << "row " << r << ": " << name;
        if (m) release_model(m);
    }
    EXPECT_GT(named, 12);
    set_model_folder(previous.c_str());
    free_model_cache();
    ASSERT_EQ(chdir(cwd), 0);
}

} // namespace
