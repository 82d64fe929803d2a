// Scaffolding over a building going up in the built view: a stand a footprint cell, growing with
// the construction but never past its cell's pattern, tipping away and going once the building
// is done; hidden from an empire that cannot see the planet.
#include "built_view.h"

#include "gamestate/buildings.h"
#include "surface/colony3d.h"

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

} // namespace
