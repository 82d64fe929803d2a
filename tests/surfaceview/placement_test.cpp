// The placement cursor on the sample's terrain: the site rule on the view grid, the cursor
// snapping to the nearest site while the grid around the pointer shows the units' cells red,
// the requests of the colony screen, and the building that takes the cursor's model.
#include "colony/colony_view.h"
#include "colonyscreen/colony_screen.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/models.h"
#include "engine3d/3drout.h"
#include "engine3d/scene.h"
#include "gamestate/buildings.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"
#include "base/screen_state.h"
#include "surface/building_view.h"
#include "surface/colony3d.h"
#include "surface/terrain.h"
#include "surfaceview/surface_view.h"

#include "built_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

TEST(PlacementSite, TheRuleOnAGrid)
{
    static uint8_t grid[200 * 200];
    struct Case {
        const char* what;
        int mark_x, mark_y;
        uint8_t value;
        int x, y, w, d;
        bool blocked;
    };
    // Footprint of (100, 100) 3 x 3: cells 99..101 by 98..100; its ring 98..102 by 97..101.
    const Case cases[] = {
        {"empty", -1, -1, 0, 100, 100, 3, 3, false},
        {"a footprint cell", 101, 100, 1, 100, 100, 3, 3, true},
        {"a road ring in a footprint cell", 99, 98, 32, 100, 100, 3, 3, true},
        {"a mark on the ring", 102, 101, 1, 100, 100, 3, 3, true},
        {"units on the ring", 98, 97, 8, 100, 100, 3, 3, true},
        {"a road ring on the ring", 102, 99, 64, 100, 100, 3, 3, false},
        {"past the ring", 103, 100, 1, 100, 100, 3, 3, false},
        {"a 1 x 1 has no ring", 101, 100, 1, 100, 100, 1, 1, false},
        {"a 1 x 1 cell", 100, 99, 1, 100, 100, 1, 1, true},
        {"too near the edge", -1, -1, 0, 14, 100, 1, 1, true},
        {"too near the far edge", -1, -1, 0, 100, 185, 1, 1, true},
        {"at the edge", -1, -1, 0, 15, 184, 1, 1, false},
    };
    for (const Case& c : cases) {
        std::memset(grid, 0, sizeof grid);
        if (c.mark_x >= 0) grid[c.mark_y * 200 + c.mark_x] = c.value;
        EXPECT_EQ(grid_site_blocked(grid, c.x, c.y, c.w, c.d), c.blocked) << c.what;
    }
}

class PlacementTest : public BuiltViewTest {
protected:
    // The pointer on the ground over cell (x, y).
    static void point_at_cell(int x, int y)
    {
        float wx = 0, wz = 0;
        cell_to_world(x, y, wx, wz);
        surface_view.on_ground = true;
        surface_view.cursor_point[1] = int32_t(wx), surface_view.cursor_point[2] = int32_t(wz);
        placement_cell_of_world(float(surface_view.cursor_point[1]), float(surface_view.cursor_point[2]),
                                surface_view.strike_cell_x, surface_view.strike_cell_y);
    }
    static void start_placing(int kind)
    {
        PlaceType = kind;
        colony_screen.PlacingBuilding = true;
        colony_screen.PlacementModelRequest = true;
    }
};

TEST_F(PlacementTest, TheCellOfAWorldPointAndOfAMiss)
{
    for (int c : {20, 57, 100, 143, 180}) {
        float x = 0, z = 0;
        cell_to_world(c, 200 - c, x, z);
        int cx = 0, cy = 0;
        placement_cell_of_world(x, z, cx, cy);
        EXPECT_EQ(cx, c);
        EXPECT_EQ(cy, 200 - c);
    }
    int cx = 0, cy = 0;
    placement_cell_of_world(0, 0, cx, cy);
    EXPECT_EQ(cx, 98);
    EXPECT_EQ(cy, 98);
}

TEST_F(PlacementTest, TheCursorSnapsPastUnitsWhileTheGridShowsThemRed)
{
    start_placing(2); // 3 x 3
    GrWar* w = ground_war(1);
    ASSERT_TRUE(w);
    const int slot = add_tank_group(*w, 1, 10, 2, 0, false, 100, 100, 0);
    ASSERT_GE(slot, 0);
    w->group(slot)->cell_x = 100, w->group(slot)->cell_y = 100;
    point_at_cell(100, 100);
    update_placement_cursor();
    ASSERT_TRUE(box_of(surface_scene.placement_box));
    EXPECT_FALSE(box_of(surface_scene.placement_box)->hidden);
    EXPECT_TRUE(surface_view.placement_valid);
    EXPECT_FALSE(surface_view.placement_blocked);
    // The site keeps the unit's cell outside its footprint and ring.
    const int px = surface_view.placement_cell_x, py = surface_view.placement_cell_y;
    EXPECT_TRUE(std::abs(px - 100) >= 3 || 100 - py >= 2 || py - 100 >= 4) << px << " " << py;
    EXPECT_LE(std::abs(px - 100) + std::abs(py - 100), 4) << "the nearest site";
    EXPECT_EQ(view_grid[100 * 200 + 100], 0) << "the unit marks are taken off again";
    // The model stands on the site's middle (box positions are kept in 1024ths).
    float x = 0, z = 0;
    building_world_point(2, float(px), float(py), x, z);
    Vector3 at{};
    get_box_position(surface_scene.placement_box, at);
    EXPECT_NEAR(at.y * 1024, x, 0.5f);
    EXPECT_NEAR(at.z * 1024, z, 0.5f);
    // The grid around the pointer: 5 x 5 cells of four sides, one red cell (the unit's); the
    // snapped site's outline: 5 edges on each of four sides in yellow.
    std::vector<WorldLine> lines(400);
    lines.resize(size_t(build_placement_grid(lines.data(), 400)));
    int red = 0, grey = 0, yellow = 0;
    for (const WorldLine& l : lines) {
        red += l.colour1 == 0x80BE0000u;
        grey += l.colour1 == 0x8082889Bu;
        yellow += l.colour1 == 0x80E6E600u;
    }
    EXPECT_EQ(red, 4);
    EXPECT_EQ(grey, 24 * 4);
    EXPECT_EQ(yellow, 20);
    // Off the ground the model hides and nothing is valid.
    surface_view.on_ground = false;
    update_placement_cursor();
    EXPECT_TRUE(box_of(surface_scene.placement_box)->hidden);
    EXPECT_FALSE(surface_view.placement_valid);
    EXPECT_TRUE(surface_view.placement_blocked);
    EXPECT_EQ(build_placement_grid(lines.data(), 400), 0);
}

TEST_F(PlacementTest, ACancelBeforeTheModelLeavesNone)
{
    start_placing(2);
    colony_screen.PlacementCancelled = true;
    point_at_cell(100, 100);
    update_placement_cursor();
    EXPECT_FALSE(colony_screen.PlacementModelRequest);
    EXPECT_FALSE(colony_screen.PlacementCancelled);
    EXPECT_FALSE(box_of(surface_scene.placement_box));
    // A model made and then cancelled goes.
    start_placing(2);
    update_placement_cursor();
    ASSERT_TRUE(box_of(surface_scene.placement_box));
    colony_screen.PlacingBuilding = false;
    colony_screen.PlacementCancelled = true;
    update_placement_cursor();
    EXPECT_FALSE(box_of(surface_scene.placement_box));
}

TEST_F(PlacementTest, TheBuildingPlacedFromTheCursorKeepsItsModel)
{
    install_surface_view_hooks();
    struct Case {
        int built_kind;
        bool takes;
    } cases[] = {{2, true}, {3, false}};
    for (const Case& c : cases) {
        start_placing(2);
        point_at_cell(100, 100);
        update_placement_cursor();
        ASSERT_TRUE(box_of(surface_scene.placement_box));
        // Boxes move when the container grows (the building's markers): compare handles.
        const BoxHandle cursor = surface_scene.placement_box;
        surface_view.placement_takeover = true;
        colony_screen.PlacingBuilding = false;
        const int n = build_on_planet(1, c.built_kind, true, float(surface_view.placement_cell_x),
                                      float(surface_view.placement_cell_y), 0);
        ASSERT_GT(n, 0);
        ASSERT_GE(surface_scene.buildings.size(), size_t(n));
        const BoxHandle& handle = surface_scene.buildings[size_t(n - 1)].body;
        const BoxType* body = box_of(handle);
        ASSERT_TRUE(body) << c.built_kind;
        EXPECT_EQ(handle.xvbp == cursor.xvbp && handle.mb == cursor.mb, c.takes) << c.built_kind;
        EXPECT_EQ(box_of(surface_scene.placement_box) == nullptr, c.takes) << c.built_kind;
        if (c.takes) {
            EXPECT_FALSE(body->hidden);
            EXPECT_FALSE(surface_view.placement_takeover);
        }
        colony_screen.PlacementCancelled = true;
        update_placement_cursor();
    }
    surface_view_hooks = SurfaceViewHooks{};
}

// A box's turn applied to one of its model's axes.
Vector3 turned_axis(const BoxHandle& h, const Vector3& axis)
{
    matrix33 r;
    get_box_rotation_matrix(h, r);
    Vector3 out;
    matrix_transform_vector(axis, out, r);
    return out;
}

// The input step turns the placement cursor's model slowly about the surface's upright axis
// (the world's first axis, height growing downwards; the models stand along their third) and
// the building panel's preview about its own upright axis, tipped 0.3 towards the viewer;
// neither turns while the hold flag is set, and the site does not move with the turn.
TEST_F(PlacementTest, TheCursorAndThePreviewTurnUprightInTheInputStep)
{
    start_placing(2);
    point_at_cell(100, 100);
    update_placement_cursor();
    const BoxHandle cursor = surface_scene.placement_box, preview = surface_scene.preview_model_box;
    ASSERT_TRUE(box_of(cursor));
    ASSERT_TRUE(box_of(preview));
    const int cell_x = surface_view.placement_cell_x, cell_y = surface_view.placement_cell_y;
    const Vector3 preview_up{0, std::cos(-0.3f), std::sin(-0.3f)};
    const Vector3 start_front = turned_axis(cursor, {1, 0, 0});
    const Vector3 start_preview_front = turned_axis(preview, {1, 0, 0});
    struct Step {
        const char* why;
        bool hold;
        int steps;
        float cursor_turn, preview_turn; // the whole turn after these steps
    } table[] = {
        {"turning", false, 300, -3.0f, 3.6f},
        {"held: no turn", true, 200, -3.0f, 3.6f},
        {"turning again", false, 300, -6.0f, 7.2f},
    };
    for (const Step& t : table) {
        surface_view.hold = t.hold;
        for (int k = 0; k < t.steps; ++k) {
            colony_ambience();
            update_placement_cursor();
            const Vector3 up = turned_axis(cursor, {0, 0, 1});
            ASSERT_NEAR(up.x, -1, 1e-4f) << t.why << " step " << k << ": the cursor stands upright";
            ASSERT_NEAR(up.y, 0, 1e-3f) << t.why << " step " << k;
            ASSERT_NEAR(up.z, 0, 1e-3f) << t.why << " step " << k;
            const Vector3 p = turned_axis(preview, {0, 0, -1});
            ASSERT_NEAR(p.y, preview_up.y, 1e-3f) << t.why << " step " << k << ": the preview turns about its axis";
            ASSERT_NEAR(p.z, preview_up.z, 1e-3f) << t.why << " step " << k;
        }
        // The cursor's front turned about the height axis, which points down: seen from above,
        // a turn of -a about it is a turn of a.
        const Vector3 f = turned_axis(cursor, {1, 0, 0});
        const float c = std::cos(t.cursor_turn), sn = std::sin(t.cursor_turn);
        EXPECT_NEAR(f.y, start_front.y * c - start_front.z * sn, 2e-3f) << t.why;
        EXPECT_NEAR(f.z, start_front.y * sn + start_front.z * c, 2e-3f) << t.why;
        // The preview's front turned by 0.012 a step about its axis.
        matrix33 r;
        matrix_from_axis_angle(preview_up, t.preview_turn, r);
        Vector3 want;
        matrix_transform_vector(start_preview_front, want, r);
        const Vector3 pf = turned_axis(preview, {1, 0, 0});
        EXPECT_NEAR(pf.x, want.x, 2e-3f) << t.why;
        EXPECT_NEAR(pf.y, want.y, 2e-3f) << t.why;
        EXPECT_NEAR(pf.z, want.z, 2e-3f) << t.why;
        EXPECT_EQ(surface_view.placement_cell_x, cell_x) << t.why;
        EXPECT_EQ(surface_view.placement_cell_y, cell_y) << t.why;
        EXPECT_TRUE(surface_view.placement_valid) << t.why;
    }
    surface_view.hold = false;
    // A building placed from the cursor stands square to its footprint again.
    install_surface_view_hooks();
    surface_view.placement_takeover = true;
    colony_screen.PlacingBuilding = false;
    const int n = build_on_planet(1, 2, true, float(cell_x), float(cell_y), 0);
    ASSERT_GT(n, 0);
    const BoxHandle body = surface_scene.buildings[size_t(n - 1)].body;
    ASSERT_TRUE(body.xvbp == cursor.xvbp && body.mb == cursor.mb);
    const Vector3 front = turned_axis(body, {1, 0, 0});
    EXPECT_NEAR(front.z, 1, 1e-4f);
    surface_view_hooks = SurfaceViewHooks{};
}

// The model cache's name of a model (folder and file), empty when it has none.
std::string cache_name(const ModelNode* node)
{
    for (const auto& e : model_cache.entries)
        for (const ModelNode* n : e->instances)
            if (n == node) return e->key;
    return "";
}

TEST_F(PlacementTest, AUnitWaitingToLandIsPreviewedBeforeTheChosenKind)
{
    reset_design_tables();
    const std::string models = set_model_folder("vector/colony/");
    const std::string textures = set_texture_folder("textures/colony/");
    struct Case {
        int empire, hull;
        const char* model;
        const char* texture; // of the body's first sub-box; none for a hull without a unit kind
    } cases[] = {{1, 21, "lebego.xvb", "tankok/lebeg1.bmp"},
                 {12, 19, "kerekes.xvb", "tankok/kerekes10.bmp"},
                 {1, 5, nullptr, nullptr}};
    GrWar* w = ground_war(1);
    ASSERT_TRUE(w);
    PlaceType = 2;
    update_placement_cursor();
    ASSERT_TRUE(box_of(surface_scene.preview_model_box));
    const std::string chosen = cache_name(box_of(surface_scene.preview_model_box)->model);
    ASSERT_FALSE(chosen.empty());
    for (const Case& c : cases) {
        EN = c.empire;
        const int design = new_design(c.empire, 3);
        design_record(c.empire, design)->tAlap = c.hull;
        // Another empire's landing is not this machine's to place.
        const int other = add_tank_group(*w, design, 10, c.empire + 1, -1, false, 60, 60, 0);
        ASSERT_GE(other, 0);
        w->group(other)->flags |= TG_LANDING;
        update_placement_cursor();
        ASSERT_TRUE(box_of(surface_scene.preview_model_box));
        EXPECT_EQ(cache_name(box_of(surface_scene.preview_model_box)->model), chosen);
        EXPECT_EQ(box_of(surface_scene.preview_model_box)->hidden, c.empire != 1) << "the kind on the own planet only";
        const int slot = add_tank_group(*w, design, 10, c.empire, -1, false, 60, 60, 0);
        ASSERT_GE(slot, 0);
        w->group(slot)->flags |= TG_LANDING | TG_DEAD;
        update_placement_cursor();
        EXPECT_EQ(PlaceType, 2) << "the chosen kind stays chosen";
        const BoxType* shown = box_of(surface_scene.preview_model_box);
        if (!c.model) {
            EXPECT_FALSE(shown) << c.hull;
        } else {
            ASSERT_TRUE(shown) << c.model;
            EXPECT_EQ(cache_name(shown->model), std::string("vector/colony/") + c.model);
            EXPECT_FALSE(shown->hidden) << "shown while the unit waits, the planet not its owner's";
            BoxHandle first;
            ASSERT_TRUE(get_sub_handle(surface_scene.preview_model_box, first, 0));
            EXPECT_EQ(GetTexture(first), load_texture(c.texture, 0, 0)) << c.texture;
        }
        // Deployed: the chosen kind comes back.
        w->group(slot)->flags &= ~TG_LANDING;
        w->group(other)->flags &= ~TG_LANDING;
        update_placement_cursor();
        ASSERT_TRUE(box_of(surface_scene.preview_model_box));
        EXPECT_EQ(cache_name(box_of(surface_scene.preview_model_box)->model), chosen) << c.empire;
    }
    EN = 1;
    reset_design_tables();
    set_model_folder(models.c_str());
    set_texture_folder(textures.c_str());
}

} // namespace
