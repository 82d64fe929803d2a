// The colony outline round the occupied ground and the footprints of a foreign colony's
// buildings.
#include "built_view.h"

#include "colonyscreen/colony_screen.h"

#include "gamestate/buildings.h"
#include "groundbattle/grwar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class OutlineTest : public BuiltViewTest {};

// A tile lies on an occupied cell that has both occupied and empty neighbours, so a filled block
// gives tiles only along its rim.
TEST_F(OutlineTest, TilesFollowTheEdgeOfTheOccupiedCells)
{
    // The corner with the lowest x and y, then the size: {100, 100, 3, 3} fills cells 100..102
    // both ways, unlike a building's position, which lies inside its footprint.
    struct Block {
        int x, y, w, d;
    };
    struct Case {
        const char* what;
        std::vector<Block> blocks;
        int tiles;
        std::vector<int> pieces; // count per piece 1..14
    };
    // The L has 18 + 9 = 27 cells. Seven have all eight neighbours occupied and take no tile,
    // which leaves 20: fourteen straight edges (pieces 1, 3, 5 and 7), five outer corners (2, 4, 6
    // and 8) and the inner corner at (102, 102), whose only empty neighbour is (103, 103) (piece
    // 12).
    const Case cases[] = {
        {"a lone cell has no piece", {{100, 100, 1, 1}}, 0, std::vector<int>(14, 0)},
        {"a 3 x 3 block: its eight edge and corner cells", {{100, 100, 3, 3}}, 8, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"in the border band", {{1, 100, 3, 3}, {100, 193, 3, 5}}, 0, std::vector<int>(14, 0)},
        {"an L: one inner corner", {{100, 100, 6, 3}, {100, 103, 3, 3}}, 20, {4, 1, 4, 1, 3, 2, 3, 1, 0, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> grid(40000, 0);
        for (const Block& b : c.blocks)
            for (int y = b.y; y < b.y + b.d; ++y)
                for (int x = b.x; x < b.x + b.w; ++x) grid[size_t(y) * 200 + size_t(x)] = 1;
        // The count returned and the counts per piece are checked apart, so a right total made of
        // wrong pieces still fails.
        EXPECT_EQ(GenerateKorvonal(1, grid.data(), nullptr), c.tiles) << c.what;
        for (int p = 0; p < OUTLINE_PIECES; ++p) EXPECT_EQ(outline_piece_count(1, p), c.pieces[size_t(p)]) << c.what << " piece " << p + 1;
    }
    // Either grid marks a cell: half the block in each gives the same outline.
    std::vector<uint8_t> top(40000, 0), bottom(40000, 0);
    for (int x = 100; x < 103; ++x) top[100 * 200 + x] = top[101 * 200 + x] = 1, bottom[102 * 200 + x] = 1;
    EXPECT_EQ(GenerateKorvonal(1, top.data(), bottom.data()), 8);
    // The argument is the set of occupied neighbours: 255 has all eight, 0 has none.
    EXPECT_EQ(outline_piece(255), 0) << "an inner cell";
    EXPECT_EQ(outline_piece(0), -1) << "a lone cell is reported";
}

TEST_F(OutlineTest, TheViewLaysItsOutlineWithoutBuildingTheRulesGrid)
{
    // A reference, so the checks below see whatever the drawing writes into the record.
    SurfaceGridRecord& rules = surface_grids[0];
    rules = SurfaceGridRecord{};
    forget_colony_outlines();
    build_on_planet(1, 2, true, 100, 100, 0);
    draw_colony_outline(1);
    int before = 0;
    for (int p = 0; p < OUTLINE_PIECES; ++p) before += outline_piece_count(1, p);
    EXPECT_GT(before, 20) << "a ring round the building";
    EXPECT_EQ(rules.proximity_built, 0) << "the rules build their grid when they need it";
    EXPECT_TRUE(rules.proximity.empty());
    // Another building far off: the outline is laid again with a second ring.
    build_on_planet(1, 2, true, 50, 150, 0);
    // The outlines are not forgotten before this call: the drawing itself has to notice the new
    // building.
    draw_colony_outline(1);
    int after = 0;
    for (int p = 0; p < OUTLINE_PIECES; ++p) after += outline_piece_count(1, p);
    EXPECT_GT(after, before + 20);
}

// On a foreign planet the outline shows while a landing group waits to be placed, whoever's
// it is; with none waiting it is not laid.
TEST_F(OutlineTest, AForeignPlanetShowsItsOutlineWhileAnyLandingGroupWaits)
{
    // Empire 3 owns none of the groups below, so no case has the planet's owner waiting to land.
    Bolygok[1].pTulaj = 3;
    build_on_planet(1, 2, true, 100, 100, 0);
    struct Case {
        const char* why;
        int owner;
        bool landing, outline;
    } cases[] = {
        {"our troops wait", 1, true, true},
        {"another empire's troops wait", 2, true, true},
        {"nobody waits", 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Both resets are needed in each case: a group left from the case before would still be
        // waiting, and its pieces would still be counted when nobody waits.
        reset_ground_wars();
        forget_colony_outlines();
        GrWar& w = *ground_war(1);
        const int s = add_tank_group(w, 1, 10, c.owner, 0, false, 12, 12, 0);
        ASSERT_GE(s, 0);
        if (c.landing) w.group(s)->flags |= TG_LANDING;
        // Drawn through the scene layer, because the choice whether to lay the outline is what is
        // tested.
        draw_colony_scene_layer(0);
        int pieces = 0;
        for (int p = 0; p < OUTLINE_PIECES; ++p) pieces += outline_piece_count(1, p);
        EXPECT_EQ(pieces > 0, c.outline);
    }
    Bolygok[1].pTulaj = 1;
}

TEST_F(OutlineTest, AFootprintCoversTheBuildingsCellsOnTheGround)
{
    struct Case {
        int x, y, w, d;
        int x0, y0, x1, y1; // the covered cells
    };
    // The first column is x - w / 2 and the first row y - (d + 1) / 2, in whole numbers. For {60,
    // 80, 4, 3} that gives 60 - 2 = 58 and 80 - 2 = 78, and the last cell is 58 + 3 = 61 by 78 + 2
    // = 80.
    const Case cases[] = {{100, 100, 3, 2, 99, 99, 101, 100}, {60, 80, 4, 3, 58, 78, 61, 80}, {120, 40, 1, 1, 120, 39, 120, 39}};
    for (const Case& c : cases) {
        TLVertex v[6];
        ASSERT_EQ(footprint_vertices(c.x, c.y, c.w, c.d, 0xFFFFFFFFu, v), 6);
        float ax = 0, ay = 0, cx = 0, cy = 0;
        cell_to_world(c.x0, c.y0, ax, ay);
        cell_to_world(c.x1, c.y1, cx, cy);
        // The outer edges of the first and last cells.
        EXPECT_NEAR(v[0].sy, ax + 20.89f, 0.05f) << c.x;
        // cell_to_world gives a cell's middle, and 20.89 is half a cell. The signs differ because
        // the world's second axis falls as the column grows while the third rises with the row.
        EXPECT_NEAR(v[0].sz, ay - 20.89f, 0.05f) << c.x;
        EXPECT_NEAR(v[2].sy, cx - 20.89f, 0.05f) << c.x;
        EXPECT_NEAR(v[2].sz, cy + 20.89f, 0.05f) << c.x;
        // Heights grow downwards, so the 2 taken off lifts the footprint just above the ground.
        // Four cells make one terrain step.
        EXPECT_FLOAT_EQ(v[0].sx, terrain_height(float(c.x0) / 4, float(c.y0) / 4, 0) - 2) << "on the ground";
    }
    TLVertex v[6];
    EXPECT_EQ(footprint_vertices(100, 100, 0, 0, 0, v), 0) << "a kind without a footprint";
}

TEST_F(OutlineTest, OnlyAForeignColonyNobodyWatchesShowsFootprints)
{
    struct Case {
        const char* what;
        int owner, satellite, present, empire;
        bool shown;
    };
    // Each later row changes one thing from the first, so a failure points at a single condition.
    const Case cases[] = {
        {"a foreign colony", 2, 0, 0, 1, true},
        {"the own colony", 1, 0, 0, 1, false},
        {"watched by a satellite", 2, 1, 0, 1, false},
        {"own troops fight there", 2, 0, 1, 1, false},
        {"empire 7 always watches", 2, 0, 0, 7, false},
    };
    GrWar* w = ground_war(1);
    ASSERT_TRUE(w);
    for (const Case& c : cases) {
        EN = c.empire;
        Bolygok[1].pTulaj = uint8_t(c.owner);
        Bolygok[1].pMuholdak[c.empire] = uint8_t(c.satellite);
        w->present[c.empire] = uint8_t(c.present);
        EXPECT_EQ(foreign_footprints_shown(1), c.shown) << c.what;
        // Cleared while the case's empire is at hand: the row for empire 7 writes other entries
        // and would leave those of empire 1 standing.
        Bolygok[1].pMuholdak[c.empire] = 0;
        w->present[c.empire] = 0;
    }
    EN = 1;
    Bolygok[1].pTulaj = 1;
}

} // namespace
