// The sample holds what the random stories and the element stories 839 to 844 show besides
// their messages: their game infos, with as many blanks as the story fills, the texts of
// string group 5 they name their fleets (and a few other things) with, and the names of the
// videos they play (string group 6).
#include "../gamestate/sample_folder.h"
#include "gamestate/infos.h"
#include "base/strtab.h"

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
        // the storylines' other elements
        {801, {8012}, 0, {8010, 8011}},
        {802, {8021, 8022, 8023}, 0, {8020}},
        {804, {8041}, 0, {8040, 8041}},
        {806, {8061}, 1, {}},
        {807, {8071}, 2, {8070, 8072, 8074}},
        {808, {8081}, 2, {}},
        {809, {8091, 8092}, 0, {8091, 8092, 8093, 8094}},
        {810, {8101}, 1, {}},
        {814, {8140}, 0, {}},
        {814, {8141}, 1, {}},
        {815, {8151, 8152}, 0, {}},
        {816, {8161}, 1, {8185}},
        {817, {8171}, 0, {8170}},
        {820, {}, 0, {8201}},
        {821, {}, 0, {8202, 8206}},
        {824, {8241, 8242, 8243, 8244}, 1, {8241}},
        {830, {8301, 8302}, 0, {}},
        {831, {8311}, 0, {}},
        {832, {8321}, 0, {8320, 8321, 8322}},
        {834, {8341}, 0, {8340, 8341, 8342, 8343, 8344}},
        {835, {8351}, 1, {}},
        {836, {8361}, 1, {8360, 8361, 8362}},
        {837, {}, 0, {8370, 8371}},
        {850, {}, 0, {8502}},
        {854, {8541}, 1, {}},
        {856, {8561}, 1, {8560, 8561}},
        {857, {8571}, 1, {}},
        {858, {8581}, 1, {8581}},
        {858, {8582}, 0, {}},
        {861, {8611}, 0, {}},
        {862, {8621}, 1, {8621, 8623}},
        {863, {8631, 8632, 8633}, 1, {8638}},
        // the beginning stories and the ship and empire events
        {1, {11}, 1, {}},
        {4, {41, 42}, 0, {}},
        {5, {51}, 0, {}},
        {6, {61}, 1, {}},
        {7, {71}, 2, {}},
        {7, {73}, 0, {}},
        {8, {81}, 0, {}},
        {10, {101, 102}, 2, {}},
        {10, {103, 104}, 0, {}},
        {10, {105}, 1, {}},
        {230, {2301}, 1, {}},
        {231, {2311}, 1, {}},
        {237, {2371}, 0, {}},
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
            if (!d) {
                ADD_FAILURE() << "game info " << id; // and go on: the tables are cleared below
                continue;
            }
            EXPECT_FALSE(d->text.empty()) << id;
            EXPECT_EQ(blanks(d->text), s.filled) << id << ": " << d->text;
        }
        for (int id : s.names) EXPECT_FALSE(get_string_by_id(5, id).empty()) << "name " << id;
        for (int id : s.videos) EXPECT_NE(get_string_by_id(6, id).find(".bik"), std::string::npos) << "video " << id;
    }
    game_info_def_count = 0;
    clear_string_table();
}

// The storylines' elements: the message-log formats they fill (with as many blanks as they
// fill), the banner of a rebellion, their videos (string group 6) and the infos their planets
// carry.
TEST(StoryTexts, TheStorylineElementsFindTheirFormatsBannerVideosAndPlanetInfos)
{
    const struct {
        int id, filled;
    } formats[] = {{8140, 1}, {8242, 2}, {8501, 2}, {8601, 2}, {8371, 0}, {8541, 0}};
    const int videos[] = {5328, 5691, 8011, 8012, 8061, 8227, 8228, 8245, 8301, 8370,
                          8541, 8561, 8566, 8571, 8572, 8574, 8581, 8582, 8583};
    const int planet_infos[] = {-8010, -8020, -8021, -8060, -8070, -8080, -8140, -8160, -8200,
                                -8241, -8301, -8302, -8340, -8540, -8560, -8580, -8620, 8001, 8002};
    {
        InSampleFolder sample;
        load_start_up_string_tables();
        load_info_strings();
    }
    for (const auto& f : formats) {
        const std::string text = get_string_by_id(5, f.id);
        EXPECT_FALSE(text.empty()) << f.id;
        EXPECT_EQ(blanks(text), f.filled) << f.id << ": " << text;
    }
    for (int id : videos) {
        const std::string file = get_string_by_id(6, id);
        EXPECT_TRUE(file.size() > 4 && file.substr(file.size() - 4) == ".bik") << "video " << id << ": " << file;
    }
    for (int id : planet_infos) EXPECT_NE(info_string_text(id), "- Error -") << "planet info " << id;
    clear_string_table();
    clear_info_strings();
}

} // namespace
