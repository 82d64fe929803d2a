// Scaffolding over a building going up in the built view: a stand a footprint cell, growing with
// the construction but never past its cell's pattern, tipping away and going once the building
// is done; hidden from an empire that cannot see the planet.
#include "built_view.h"

#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "surface/colony3d.h"
#include "surfaceview/surface_effects.h"
#include "audio/sound.h"
#include "base/options.h"
#include "base/routines.h"
#include "platform/sound.h"
#include "surface/surface_particles.h"

#include <gtest/gtest.h>

namespace {

class StandsTest : public BuiltViewTest {
protected:
    void SetUp() override
    {
        BuiltViewTest::SetUp();
        install_surface_view_hooks();
        load_stand_models();
        number = build_on_planet(1, KIND, true, 100, 100, 0);
        ASSERT_GT(number, 0);
        row = building_view_row(KIND);
        ASSERT_TRUE(row);
    }
    void TearDown() override
    {
        clear_stands(true);
        BuiltViewTest::TearDown();
    }
    static constexpr int KIND = 3;
    int number = 0;
    const BuildingViewRow* row = nullptr;
};

TEST_F(StandsTest, EveryFootprintCellGetsAStandThatGrowsNoFurtherThanItsPattern)
{
    const int cells = row->width * row->depth;
    int top = -1;
    struct Case {
        int stage, highest;
    };
    // Rim cells climb with the building; a cell whose pattern is 3 stays at 3.
    const Case cases[] = {{0, 0}, {2, 2}, {5, 5}, {9, 9}, {12, 9}};
    for (const Case& c : cases) {
        place_stand_models(1, number, c.stage);
        EXPECT_EQ(stand_count(number, &top), cells) << c.stage;
        EXPECT_EQ(top, c.highest) << c.stage;
    }
    ASSERT_TRUE(row->width > 2 && row->depth > 2) << "a kind with inner cells";
    EXPECT_EQ(stand_pattern(KIND, 1, 1), 3);
    const int inner = (row->width - 2) * (row->depth - 2);
    EXPECT_EQ(stand_count_at(number, 3), inner) << "the inner cells stopped at 3";
    EXPECT_EQ(stand_count_at(number, 9), cells - inner);
    EXPECT_EQ(stand_pattern(KIND, 0, 0), STAND_STAGES - 1);
}

TEST_F(StandsTest, WhenTheBuildingIsDoneItsStandsTipOverAndGo)
{
    place_stand_models(1, number, 9);
    const int cells = stand_count(number, nullptr);
    ASSERT_GT(cells, 0);
    update_stand_models(1);
    EXPECT_EQ(stand_count(number, nullptr), cells) << "standing until released";
    release_building_stands(1, number);
    // A wait below 30 steps, then about 25 steps of tipping.
    int steps = 0;
    while (stand_count(number, nullptr) > 0 && steps < 200) {
        update_stand_models(1);
        ++steps;
    }
    EXPECT_EQ(stand_count(number, nullptr), 0);
    EXPECT_GE(steps, 25);
    EXPECT_LE(steps, 1 + 30 + 26);
}

TEST_F(StandsTest, AnEmpireThatCannotSeeThePlanetSeesNoStands)
{
    place_stand_models(1, number, 4);
    struct Case {
        const char* what;
        int owner, satellites;
        bool shown;
    };
    const Case cases[] = {{"own planet", 1, 0, true}, {"a satellite there", 2, 1, true}, {"nothing", 2, 0, false}};
    for (const Case& c : cases) {
        Bolygok[1].pTulaj = uint8_t(c.owner);
        Bolygok[1].pMuholdak[1] = uint8_t(c.satellites);
        update_stand_models(1);
        EXPECT_EQ(stand_hidden_count(number) == 0, c.shown) << c.what;
    }
    Bolygok[1].pTulaj = 1;
    Bolygok[1].pMuholdak[1] = 0;
}

// A building going up is cut by a level that climbs from its sink depth below its resting height
// at 0 % to 1.1 depths above it at completion (its race 4 owner builds in two thirds the time);
// the stands follow the tenths; once done the cut is gone.
class ConstructionClipTest : public BuiltViewTest {};

TEST_F(ConstructionClipTest, TheCutClimbsFromTheSinkDepthToOnePointOneDepthsAbove)
{
    install_surface_view_hooks();
    const uint8_t race_before = PlayerFaj[1];
    const int kind = 3;
    const float d = BuildingSinkDepth[kind];
    ASSERT_GT(d, 0);
    struct Case {
        const char* what;
        int race;
        float done; // share of the build time past
        float cut;  // in sink depths from the resting height
        int stands;
    };
    const Case cases[] = {
        {"just begun", 1, 0.0f, 1.0f, 0},
        {"half way", 1, 0.5f, 1 - 2.1f * 0.5f, 5},
        {"nearly done", 1, 0.95f, 1 - 2.1f * 0.95f, 9},
        {"race 4, half its shorter time", 4, 0.5f, 1 - 2.1f * 0.5f, 5},
    };
    for (const Case& c : cases) {
        PlayerFaj[1] = uint8_t(c.race);
        const int n = build_on_planet(1, kind, false, 100, 100, 0);
        ASSERT_GT(n, 0) << c.what;
        SurfaceBuilding& b = Buildings[1][n];
        const float total = c.race == 4 ? float(int(float(BuildingType[kind].bBuildDays * 50) / 1.5f))
                                        : float(BuildingType[kind].bBuildDays * 50);
        ASSERT_EQ(b.eEpIdo, int(total)) << c.what;
        b.eEpIdo = int16_t(total * (1 - c.done));
        const BoxHandle body = surface_scene.buildings[size_t(n - 1)].body;
        ASSERT_TRUE(box_of(body)) << c.what;
        draw_surface_view();
        Vector3 at{};
        get_box_position(body, at);
        const float p = 1 - float(b.eEpIdo) / total;
        EXPECT_TRUE(box_of(body)->flags & 0x1000000) << c.what;
        EXPECT_NEAR(box_of(body)->floor_level, at.x + d * (1 - 2.1f * p), 0.01f) << c.what;
        EXPECT_NEAR(box_of(body)->floor_level, at.x + d * c.cut, 0.02f * d) << c.what;
        EXPECT_EQ(surface_scene.buildings[size_t(n - 1)].stand_step, c.stands) << c.what;
        // Done: no cut any more.
        b.eEpIdo = 0;
        draw_surface_view();
        EXPECT_FALSE(box_of(body)->flags & 0x1000000) << c.what;
        remove_planet_object(1, n);
        clear_stands(true);
    }
    clear_surface_effects(false);
    PlayerFaj[1] = race_before;
}

} // namespace

namespace {

// A building that goes while the view shows it: the scaffolding of one still going up tips over
// with it, placing a building starts afresh, and the fusion and solar plants light up as placed.
class BuildingsComeAndGo : public BuiltViewTest {
protected:
    void SetUp() override
    {
        BuiltViewTest::SetUp();
        install_surface_view_hooks();
        load_stand_models();
    }
    void TearDown() override
    {
        clear_stands(true);
        clear_all_surface_particles();
        screen_change_pending = 0;
        BuiltViewTest::TearDown();
    }
};

TEST_F(BuildingsComeAndGo, TheScaffoldingOfABuildingGoingUpGoesWithIt)
{
    const int number = build_on_planet(1, 3, false, 100, 100, 0);
    ASSERT_GT(number, 0);
    place_stand_models(1, number, 4);
    const int stands = stand_count(number, nullptr);
    ASSERT_GT(stands, 0);
    remove_planet_object(1, number);
    int steps = 0;
    while (stand_count(number, nullptr) > 0 && steps < 200) {
        update_stand_models(1);
        ++steps;
    }
    EXPECT_EQ(stand_count(number, nullptr), 0) << "the stands tipped over and went";
    EXPECT_GE(steps, 25);
}

TEST_F(BuildingsComeAndGo, PlacingStartsAfreshWhenABuildingGoesOnTheShownSurface)
{
    struct Case {
        const char* what;
        int screen;
        uint8_t change_pending;
        bool cancelled;
    };
    const Case cases[] = {
        {"on the colony screen", SCREEN_COLONY, 0, true},
        {"while the screen changes", SCREEN_COLONY, 1, false},
    };
    for (const Case& c : cases) {
        const int number = build_on_planet(1, 2, true, 60, 60, 0);
        ASSERT_GT(number, 0);
        colony_screen.PlacingBuilding = true;
        colony_screen.PlacementCancelled = false;
        current_screen = c.screen;
        screen_change_pending = c.change_pending;
        remove_planet_object(1, number);
        EXPECT_EQ(colony_screen.PlacingBuilding, !c.cancelled) << c.what;
        EXPECT_EQ(colony_screen.PlacementCancelled, c.cancelled) << c.what;
        screen_change_pending = 0;
        current_screen = SCREEN_COLONY;
    }
}

TEST_F(BuildingsComeAndGo, FusionAndSolarPlantsLightUpWhenPlaced)
{
    struct Case {
        int kind;
        bool effects;
        int owner;
        int main_lights, flash_lights;
        int main_kind;
    };
    const Case cases[] = {
        {52, true, 1, 32, 0, 11},
        {53, true, 1, 16, 1, 13},
        {2, true, 1, 0, 0, 0},
        {52, false, 1, 0, 0, 0},
        {52, true, 2, 0, 0, 0},
    };
    const uint8_t saved_effects = surface_effects;
    for (const Case& c : cases) {
        clear_all_surface_particles();
        surface_effects = c.effects;
        Bolygok[1].pTulaj = uint8_t(c.owner);
        const int number = build_on_planet(1, c.kind, true, 100, 100, 0);
        ASSERT_GT(number, 0);
        PlanetParticles& pp = *planet_particles(1);
        EXPECT_EQ(pp.main.count(), c.main_lights) << c.kind << " " << c.effects << " " << c.owner;
        EXPECT_EQ(pp.flash.count(), c.flash_lights) << c.kind;
        for (int i = 0; i < pp.main.count(); ++i) {
            EXPECT_EQ(pp.main.at(i).kind, c.main_kind) << c.kind;
            EXPECT_EQ(pp.main.at(i).tag, number) << c.kind;
        }
        if (c.flash_lights) {
            EXPECT_EQ(pp.flash.at(0).kind, 12);
        }
        Bolygok[1].pTulaj = 1;
        remove_planet_object(1, number);
    }
    surface_effects = saved_effects;
}

} // namespace

namespace {

// The ground cracks when a building is added to the view and again when one comes down.
class BuildingCues : public BuildingsComeAndGo {
protected:
    void SetUp() override
    {
        BuildingsComeAndGo::SetUp();
        reset_sound_front_end_for_tests();
        platform::sound_capture_enable(true);
        setup_config = SetupConfig{};
        std::snprintf(setup_config.sound_device, sizeof setup_config.sound_device, "%s",
                      platform::SOFTWARE_MIXER_DESCRIPTION);
        init_sound(); // the sample's "sounds" lie in the folder the view runs in
        fill_colony_cue_tables();
        load_screen_cues(colony_cues, COLONY_CUES);
    }
    void TearDown() override
    {
        release_screen_cues(colony_cues, COLONY_CUES);
        for (SoundCue& c : colony_cues) c.file[0] = 0; // later tests play no colony cue
        reset_sound_front_end_for_tests();
        platform::sound_capture_enable(false);
        setup_config = SetupConfig{};
        BuildingsComeAndGo::TearDown();
    }
    static bool sounding(int cue)
    {
        const SoundHandle h = colony_cues[cue].handle;
        int status = 0;
        return h != -1 && sound_engine_get_status(h, status) == 0 && status == 2;
    }
};

TEST_F(BuildingCues, AddingAndRemovingABuildingCrack)
{
    ASSERT_TRUE(sound_enabled);
    const int number = build_on_planet(1, 3, true, 100, 100, 0);
    ASSERT_GT(number, 0);
    EXPECT_TRUE(sounding(COLONY_CUE_CRACKING1));
    EXPECT_FALSE(sounding(COLONY_CUE_CRACKING2));
    remove_planet_object(1, number);
    EXPECT_TRUE(sounding(COLONY_CUE_CRACKING2));
}

} // namespace
