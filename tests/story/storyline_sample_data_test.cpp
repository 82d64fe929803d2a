// The sample game folder holds what the storylines' element stories read from the story data:
// their designs, of the kind the stories use them as, fleet templates that give their fleets
// ships, their planets' garrisons and buildings, and the ending videos a player can open.
#include "../gamestate/sample_folder.h"
#include "platform/video.h"
#include "storyline_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using storylinetest::BRUTAL;
using storylinetest::HUMAN;
using storylinetest::PLAYER;

constexpr int PIRATES = 10, HUNTERS = 11, EMPIRE_13 = 13;

class SampleStoryData : public storylinetest::Storylines {
protected:
    void SetUp() override
    {
        Storylines::SetUp();
        reset_design_tables();
        // Each owner's own designs first: the ordinary slots the templates name by hull.
        for (int e : {HUMAN, PLAYER, BRUTAL, PIRATES, HUNTERS, EMPIRE_13})
            while (DesignCount[e] < 40) ASSERT_TRUE(new_design(e, 0));
        InSampleFolder sample;
        clear_story_data();
        ASSERT_TRUE(load_story_fleets()) << story_data_error;
        ASSERT_TRUE(load_story_buildings()) << story_data_error;
        ASSERT_TRUE(load_story_designs()) << story_data_error;
    }
    void TearDown() override
    {
        clear_story_data();
        reset_design_tables();
        Storylines::TearDown();
    }
    static int ships_of(int fleet, int design = 0)
    {
        int n = 0;
        for (int i = 1; i <= ShipCount; ++i)
            n += ShipList[i].fleet == fleet && ShipList[i].design != ENTRY_FREE && (!design || ShipList[i].design == design);
        return n;
    }
    static int units_on(int planet)
    {
        int n = 0;
        for (int i = 1; i <= TankokCount; ++i)
            if (Tankok[i].kTerv != ENTRY_FREE && Tankok[i].place == -planet) n += Tankok[i].count;
        return n;
    }
};

// 808 gives ground units of 802, 824 and 840 mix ships and ground units, 802 rewards with a
// ship, 807's mercenaries and 862's guard are ships.
TEST_F(SampleStoryData, TheElementsDesignsAreShipsOrGroundUnitsAsTheStoriesUseThem)
{
    constexpr int SHIP = 1, GROUND = 2;
    const struct {
        int id, kind;
    } designs[] = {{802, GROUND},  {8029, SHIP},   {7801, SHIP},   {7811, SHIP}, {7821, SHIP},
                   {8241, SHIP},   {8242, SHIP},   {8243, GROUND}, {8401, GROUND}, {8402, GROUND},
                   {8561, SHIP},   {8562, SHIP},   {8621, SHIP},   {8622, SHIP}};
    const int64_t errors = story_error_count;
    for (const auto& d : designs) {
        const int slot = give_story_design(PLAYER, d.id, 3);
        if (slot < 40) {
            ADD_FAILURE() << d.id << ": the default slot, not a story design's own";
            continue;
        }
        EXPECT_EQ(Tervek[PLAYER][slot].tStoryId, d.id);
        EXPECT_EQ(Tervek[PLAYER][slot].tTipus, d.kind) << d.id;
    }
    EXPECT_EQ(story_error_count, errors) << "no design is missing";
}

// Every fleet an element fills from the templates gets ships from them (no automatic ship
// stands in); 807's mercenaries are found again by their designs.
TEST_F(SampleStoryData, TheTemplatesGiveTheElementsFleetsTheirShips)
{
    const struct {
        int key, owner;
    } fleets[] = {{8040, PIRATES}, {8042, PIRATES}, {8043, PIRATES}, {8044, PIRATES}, {8070, PIRATES},
                  {8072, PIRATES}, {8074, PLAYER},  {8091, EMPIRE_13}, {8092, EMPIRE_13}, {8094, EMPIRE_13},
                  {8170, HUNTERS}, {8185, PIRATES}, {8201, PIRATES}, {8320, EMPIRE_13}, {8321, EMPIRE_13},
                  {8322, EMPIRE_13}, {8340, HUMAN}, {8344, HUMAN}, {8360, HUMAN}, {8361, HUMAN},
                  {8362, HUMAN},   {8370, PLAYER},  {8561, BRUTAL}, {8581, BRUTAL}, {8621, BRUTAL},
                  {8631, HUMAN}};
    for (const auto& t : fleets) {
        const int f = create_story_fleet_at("Test", t.owner, t.key, 0, 0, 0.05f);
        ASSERT_NE(f, 0) << t.key;
        EXPECT_GT(ships_of(f), 0) << "fleet " << t.key;
        if (t.key == 8074) {
            for (int d : {7801, 7811, 7821}) EXPECT_EQ(find_fleet_with_design(PLAYER, d), f) << d;
        }
        if (t.key == 8621) {
            EXPECT_EQ(ships_of(f, give_story_design(BRUTAL, 8621, 3)), ships_of(f));
        }
    }
}

// The planets the elements hand to pirates or defend get a garrison and buildings; 814's
// planet has the building of type 43 that the player must take whole.
TEST_F(SampleStoryData, TheElementsPlanetsGetGarrisonsAndBuildings)
{
    const int planet = 8;
    Bolygok[planet].pTulaj = PIRATES;
    for (int32_t id : {8040, 8041, 8042, 8080, 8091, 8092, 8093, 8140, 8150, 8151, 8152, 8160, 8200, 8301, 8302}) {
        st_bAddNewAzonosito(planet, id);
        const int before = units_on(planet);
        place_story_units(id);
        EXPECT_GT(units_on(planet), before) << "garrison of " << id;
    }
    for (int32_t id : {8010, 8011, 8040, 8041, 8042, 8140, 8160, 8200}) {
        reset_building_tables();
        st_bAddNewAzonosito(planet, id);
        place_story_buildings(id);
        EXPECT_GT(BuildingCount[planet], 0) << "buildings of " << id;
        bool kind43 = false;
        for (int b = 1; b <= BuildingCount[planet]; ++b) kind43 |= Buildings[planet][b].eTipus == 43;
        EXPECT_EQ(kind43, id == 8140) << id;
    }
}

// 862's guard stands beside the contested planet with ships of its design; a fleet without
// ships would be swept away at the next galaxy step, and the war would have no guard.
TEST_F(SampleStoryData, TheGuardOfTheContestedPlanetHasShipsBesideIt)
{
    meet_both(); // no contact announcements
    Bolygok[5].pLakossag = 9000;
    Bolygok[6].pLakossag = 3000;
    begin(862);
    ASSERT_TRUE(active(862));
    const int p = st_bSearch(8620, 1), guard = st_fSearch(8621, 1);
    ASSERT_EQ(p, 6);
    ASSERT_NE(guard, 0);
    EXPECT_GT(ships_of(guard, give_story_design(BRUTAL, 8621, 3)), 0);
    EXPECT_EQ(ships_of(guard, give_story_design(BRUTAL, 8621, 3)), ships_of(guard));
    const double distance = std::hypot(Flottak[guard].fX - Bolygok[p].px, Flottak[guard].fY - Bolygok[p].py);
    EXPECT_GE(distance, 13.5) << "beside the planet at the default distance";
    EXPECT_LE(distance, 30.5);
}

// The videos of the game's end: the defeat, the victory, the races' campaign victories and
// the political victory of story 863.
TEST(EndingVideos, EveryEndingVideoOfTheSampleOpens)
{
    for (const char* name : {"misc/end_gameover.bik", "misc/end_victory.bik", "misc/end_campaign_win.bik",
                             "human_win.bik", "temetes.bik", "misc/altalanos_megnyeres.bik", "brutal_win.bik",
                             "politikus_win.bik"}) {
        std::string error;
        platform::Video* v = platform::video_open(std::string(OT2_SAMPLE_DIR) + "/anim/" + name, nullptr, error);
        ASSERT_NE(v, nullptr) << name << ": " << error;
        EXPECT_GT(platform::video_width(v), 0) << name;
        EXPECT_GT(platform::video_frame_count(v), 1) << name;
        platform::video_close(v);
    }
}

// The sample's videos are pictures of the game, not test cards: the first and the last frame of
// each are mostly the dark of space (a test card is bright colour bars or a pattern over the
// whole picture).
TEST(EndingVideos, TheSampleVideosShowSpaceNotATestCard)
{
    for (const char* name : {"misc/copyright.bik", "misc/end_gameover.bik", "misc/end_victory.bik"}) {
        std::string error;
        platform::Video* v = platform::video_open(std::string(OT2_SAMPLE_DIR) + "/anim/" + name, nullptr, error);
        ASSERT_NE(v, nullptr) << name << ": " << error;
        const int w = platform::video_width(v), h = platform::video_height(v), frames = platform::video_frame_count(v);
        std::vector<uint32_t> picture(size_t(w) * size_t(h));
        for (int n = 0; n < frames; ++n) {
            if (n == 0 || n == frames - 1) {
                platform::video_do_frame(v);
                platform::video_copy_to_buffer(v, picture.data(), w * 4, w, h, 0, 0, platform::VIDEO_COPY_32);
                int dark = 0;
                for (uint32_t p : picture) dark += (p >> 16 & 255) < 48 && (p >> 8 & 255) < 48 && (p & 255) < 48;
                EXPECT_GT(dark, w * h / 2) << name << " frame " << n;
            }
            platform::video_next_frame(v);
        }
        platform::video_close(v);
    }
}

} // namespace
