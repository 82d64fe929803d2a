// The sample holds what the random stories and the element stories 839 to 844 show besides
// their messages: their game infos, with as many blanks as the story fills, the texts of
// string group 5 they name their fleets (and a few other things) with, and the names of the
// videos they play (string group 6).
#include "../gamestate/sample_folder.h"
#include "gamestate/infos.h"
#include "shell/strtab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct StoryTexts {
    int story;
    std::vector<int> infos;    // game infos the story adds
    int filled;                // the texts it fills into each of them
    std::vector<int> names;    // string group 5: its fleets' names and other texts
    std::vector<int> videos{}; // string group 6: the videos it plays
};

// Each "%" of a definition is a blank to fill ("%%" is none in these texts).
int blanks(const std::string& text)
{
    int n = 0;
    for (char c : text) n += c == '%';
    return n;
}

const GameInfo* definition(int id)
{
    for (int k = 0; k < game_info_def_count; ++k)
        if (game_info_defs[k].azon == id) return &game_info_defs[k];
    return nullptr;
}

TEST(StoryTexts, EveryStoryFindsItsGameInfosAndFleetNames)
{
    // 843's passing fleets are named by the texts of 834's waves.
    const StoryTexts stories[] = {
        {101, {}, 0, {1011, 1012}},
        {102, {}, 0, {1021, 1022}},
        {108, {}, 0, {1081, 1082}},
        {124, {}, 0, {1241, 1242}, {1241}},
        {128, {}, 0, {}, {1282}},
        {127, {1271}, 0, {}},
        {129, {}, 0, {1291}, {1292}},
        {131, {1311}, 2, {1311, 1312}, {1312}},
        {133, {}, 0, {1332, 1333}},
        {136, {}, 0, {1362}},
        {137, {}, 0, {}, {1374}},
        {138, {}, 0, {1381}},
        {145, {}, 0, {1451}},
        {147, {}, 0, {1471}},
        {148, {}, 0, {1481}},
        {151, {1511}, 0, {1511}, {1511, 1514, 1518, 1519}},
        {165, {}, 0, {}, {1651}},
        {166, {}, 0, {}, {1661}},
        {176, {}, 0, {1761}},
        {177, {}, 0, {1771}},
        {178, {}, 0, {1781}},
        {179, {}, 0, {1791}},
        {180, {}, 0, {1801}},
        {181, {}, 0, {1811}},
        {182, {}, 0, {1821}},
        {184, {}, 0, {1841}},
        {190, {}, 0, {1901, 1902}, {1901, 1902}},
        {199, {}, 0, {}, {1991}},
        {242, {}, 0, {2421, 2422, 2423}},
        {839, {8390}, 0, {8390}},
        {840, {8401, 8402}, 1, {8401}},
        {840, {8403}, 0, {}},
        {841, {8411}, 1, {}},
        {842, {8421, 8422}, 0, {}},
        {843, {8431}, 0, {8340, 8341, 8342}},
        {844, {}, 0, {8441, 8443}},
    };
    {
        InSampleFolder sample;
        load_game_info();
        load_start_up_string_tables();
    }
    for (const StoryTexts& s : stories) {
        SCOPED_TRACE("story " + std::to_string(s.story));
        for (int id : s.infos) {
            const GameInfo* d = definition(id);
            ASSERT_NE(d, nullptr) << "game info " << id;
            EXPECT_FALSE(d->text.empty()) << id;
            EXPECT_EQ(blanks(d->text), s.filled) << id << ": " << d->text;
        }
        for (int id : s.names) EXPECT_FALSE(get_string_by_id(5, id).empty()) << "name " << id;
        for (int id : s.videos) EXPECT_NE(get_string_by_id(6, id).find(".bik"), std::string::npos) << "video " << id;
    }
    game_info_def_count = 0;
    clear_string_table();
}

} // namespace
