// Scene queries: the ray cast keeps the hit nearest the ray's start on either side, skips
// hidden boxes and their subtrees and prunes subtrees far from the ray; the vertex collection
// gathers world positions of flagged meshes, once per box that reaches them.
#include "engine3d/raycast.h"
#include "engine3d/scene.h"
#include "wall_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

constexpr uint32_t RAY_TARGET = 0x100000, COLLECTED = 0x400, NEVER_PRUNED = 0x10000;

// A scene of its own: root -> layer box (never pruned, as the real layer) -> the test's boxes.
class SceneQuery : public ::testing::Test {
protected:
    XVBStruct* saved_root = scene_root;
    XVBStruct* root = new_empty_container();
    XVBStruct* layer = new_empty_container();
    void SetUp() override
    {
        const int i = add_box(matrix_identity(), root, layer);
        root->boxes[size_t(i)].flags = NEVER_PRUNED;
        scene_root = root;
        collected_vertices = nullptr;
    }
    void TearDown() override
    {
        scene_root = saved_root;
        std::free(collected_vertices);
        collected_vertices = nullptr;
        collected_vertex_count = 0;
        free_model_tree(root, true);
    }
    BoxHandle wall(XVBStruct* in, float x, float y, uint32_t flags, float half = 1)
    {
        BoxHandle h{in, add_box(matrix_identity(), in, wall_mesh(half))};
        set_box_position(h, x, y, 0);
        set_box_flags(h, flags);
        return h;
    }
    static void ray(float x0, float x1)
    {
        ray_start[0] = x0, ray_start[1] = 100, ray_start[2] = 37;
        ray_end[0] = x1, ray_end[1] = 100, ray_end[2] = 37;
    }
};

} // namespace

TEST_F(SceneQuery, RayKeepsTheHitNearestItsStartInBothDirections)
{
    const struct {
        const char* why;
        float walls[2];
        float start, end;
        float expected_x;
    } cases[] = {
        {"both ahead, nearer first", {300, 900}, 0, 100, 300},
        {"both ahead, nearer second", {900, 300}, 0, 100, 300},
        {"behind the start is nearer", {300, -200}, 0, 100, -200},
        {"ahead is nearer than behind", {-500, 300}, 0, 100, 300},
        {"end before the start", {300, -200}, 0, -100, -200},
        {"both beyond the end point", {-900, -400}, 1000, 900, -400},
    };
    for (const auto& c : cases) {
        // Each case in a group of its own; the groups before it hidden.
        XVBStruct* group = new_empty_container();
        const BoxHandle group_box{layer, add_box(matrix_identity(), layer, group)};
        for (float x : c.walls) wall(group, x, 0, RAY_TARGET);
        ray(c.start, c.end);
        raycast_scene();
        EXPECT_EQ(ray_hit_found, 1) << c.why;
        EXPECT_NEAR(ray_hit_point[0], c.expected_x, 0.01f) << c.why;
        EXPECT_NEAR(ray_hit_point[1], 100, 0.01f) << c.why;
        EXPECT_NEAR(ray_hit_point[2], 37, 0.01f) << c.why;
        hide_box(group_box);
    }
}

TEST_F(SceneQuery, RaySkipsHiddenBoxesUnflaggedMeshesAndFarSubtrees)
{
    const BoxHandle near_wall = wall(layer, 50, 0, RAY_TARGET);
    wall(layer, 300, 0, RAY_TARGET);
    wall(layer, 20, 0, 0); // not a ray target
    // A hidden box whose subtree holds a wall nearer still.
    XVBStruct* group = new_empty_container();
    BoxHandle group_box{layer, add_box(matrix_identity(), layer, group)};
    wall(group, 10, 0, RAY_TARGET);
    hide_box(group_box);
    ray(0, 100);
    hide_box(near_wall);
    raycast_scene();
    ASSERT_EQ(ray_hit_found, 1);
    EXPECT_NEAR(ray_hit_point[0], 300, 0.01f);
    show_box(group_box);
    raycast_scene();
    EXPECT_NEAR(ray_hit_point[0], 10, 0.01f) << "the subtree counts once shown";

    // A large wall whose origin lies farther from the ray than its box's size is pruned,
    // unless its box is never pruned.
    hide_box(group_box);
    const BoxHandle far_origin = wall(layer, -100, 5000, RAY_TARGET, 10);
    raycast_scene();
    EXPECT_NEAR(ray_hit_point[0], 300, 0.01f);
    set_box_flags(far_origin, NEVER_PRUNED);
    raycast_scene();
    EXPECT_NEAR(ray_hit_point[0], -100, 0.01f);
}

TEST_F(SceneQuery, RayWithoutTargetsFindsNothing)
{
    wall(layer, 300, 0, 0);
    ray(0, 100);
    ray_hit_found = 1;
    ray_hit_point[0] = 5;
    raycast_scene();
    EXPECT_EQ(ray_hit_found, 0);
    EXPECT_EQ(ray_hit_point[0], 0);
    collect_flagged_vertices();
    EXPECT_EQ(collected_vertices, nullptr);
    EXPECT_EQ(collected_vertex_count, 0);
}

TEST_F(SceneQuery, CollectionGathersWorldPositionsPerBox)
{
    XVOStruct* shared = wall_mesh(1);
    BoxHandle a{layer, add_box(matrix_identity(), layer, shared)};
    set_box_position(a, 100, 0, 0);
    set_box_flags(a, COLLECTED);
    // The same mesh through a second, turned and scaled box inside a container.
    XVBStruct* group = new_empty_container();
    BoxHandle group_box{layer, add_box(matrix_identity(), layer, group)};
    set_box_position(group_box, 0, 2048, 0);
    set_box_flags(group_box, COLLECTED);
    BoxHandle b{group, add_box(matrix_diagonal(2, 2, 2), group, shared)};
    group->boxes[size_t(b.mb)].mask = COLLECTED; // inherits the group's flag
    wall(layer, 0, 0, 0);                        // not flagged
    const BoxHandle hidden = wall(layer, 0, 0, COLLECTED);
    hide_box(hidden);

    collect_flagged_vertices();
    ASSERT_EQ(collected_vertex_count, 8);
    for (int i = 0; i < 8; ++i) {
        const CollectedVertex& v = collected_vertices[i];
        EXPECT_EQ(v.mesh, shared);
        EXPECT_EQ(v.index, i % 4);
        const VertType& m = shared->vertices[i % 4];
        const float scale = i < 4 ? 1024 : 2048, ox = i < 4 ? 100 : 0, oy = i < 4 ? 0 : 2048;
        EXPECT_NEAR(v.x, ox + m.x * scale, 0.01f) << i;
        EXPECT_NEAR(v.y, oy + m.y * scale, 0.01f) << i;
        EXPECT_NEAR(v.z, m.z * scale, 0.01f) << i;
    }
    // The working fields hold the last box's transform: world back to model space.
    EXPECT_NEAR(shared->mesh_world_inverse[0], 1.0f / 2048, 1e-7f);
    EXPECT_NEAR(shared->mesh_world_origin[1], 2048, 0.01f);

    // A new collection starts a new list; the caller frees the old one.
    CollectedVertex* old = collected_vertices;
    collect_flagged_vertices();
    EXPECT_EQ(collected_vertex_count, 8);
    std::free(old);
    group->boxes[size_t(b.mb)].model = nullptr; // the mesh is freed once, with box a
}
