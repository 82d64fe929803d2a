// The shown battle's craft (one fighter particle per craft group, kept in step with the
// group), the effect pools' sheets and the height marker's ring and guide line.
#include "../spacebattle/battle_fixture.h"
#include "../starmap/starmap_scene.h"
#include "battlescreen/battle_scene_assets.h"
#include "battlescreen/battle_screen.h"
#include "display/d3dtex.h"
#include "engine3d/3drout.h"
#include "engine3d/models.h"
#include "engine3d/texcache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace battletest;

namespace {

// Builds craft groups by hand and checks the particles made from them, then checks effect textures
// and the height marker inside a real scene. The craft tests run without a fixture:
// build_craft_pools sorts the groups into pools, and sync_craft_group_objects later carries each
// group's state over to its particle. The helper gives velocity and direction different lengths
// along y (0.2 and 1), so a test can tell which of them reached a particle. The texture and marker
// tests use a fixture that sets up the display, scene and sample folders first and undoes them
// afterwards.
BattleCraftGroup craft(int kind, Vec3 position, bool active = true)
{
    BattleCraftGroup g;
    g.active = active ? 1 : 0;
    g.kind = kind;
    g.position = position;
    g.velocity = {0, 0.2f, 0};
    g.direction = {0, 1, 0};
    return g;
}

TEST(CraftPools, OneParticlePerGroupInThePoolOfItsKindInTableOrder)
{
    SpaceBattle b;
    // Kinds out of 0..3 are held to the nearest pool.
    for (int kind : {0, 2, 0, 3, 7, -1}) b.craft_groups.push_back(craft(kind, {1, 2, 3}));
    CraftPools pools;
    build_craft_pools(b, pools, nullptr);
    // Worked through: groups 0, 2 and 5 (kind -1 held to 0) fill pool 0 as particles 0, 1 and 2,
    // while groups 3 and 4 (kind 7 held to 3) fill pool 3 as 0 and 1. Pool 1 stays empty, which
    // gives the sizes 3, 0, 1, 2 below.
    const int pool_of[] = {0, 2, 0, 3, 3, 0}, index_of[] = {0, 0, 1, 0, 1, 2};
    for (size_t i = 0; i < b.craft_groups.size(); ++i) {
        SCOPED_TRACE(i);
        // These two stop the test on a mismatch, because the expected pool and index are used to
        // reach into the pool next.
        ASSERT_EQ(pools.kind[i], pool_of[i]);
        ASSERT_EQ(pools.particle[i], index_of[i]);
        const ParticlePoint& p = pools.pool[pool_of[i]][size_t(index_of[i])];
        EXPECT_EQ(p.colour, CRAFT_PARTICLE_COLOUR);
        EXPECT_EQ(p.base_size, 1.0f);
        EXPECT_EQ(p.vy, 0.2f) << "the group's velocity";
    }
    const int sizes[CRAFT_POOLS] = {3, 0, 1, 2};
    for (int k = 0; k < CRAFT_POOLS; ++k) {
        EXPECT_EQ(pools.lists[k].count, sizes[k]);
        EXPECT_EQ(pools.lists[k].points, pools.pool[k].data());
        EXPECT_EQ(pools.lists[k].model_mode, 1) << "drawn as the fighter model";
    }
}

TEST(CraftPools, ALiveGroupIsDrawnWhereItFliesAnyOtherIsNot)
{
    SpaceBattle b;
    b.craft_groups = {craft(1, {1, 2, 3}), craft(1, {4, 5, 6}, false), craft(1, {7, 8, 9})};
    CraftPools pools;
    build_craft_pools(b, pools, nullptr);
    // Changed after the build, so the checks below pass only if the sync reads the groups again.
    // Group 0 moves to (2, 4, 6), which the scale of 0.5 brings back to (1, 2, 3).
    for (auto& g : b.craft_groups) g.direction = {0.6f, 0, 0.8f}, g.position = {g.position.x * 2, g.position.y * 2, g.position.z * 2};
    // A non-zero age, so that the sync's reset to 0 can be seen.
    pools.pool[1][0].age = 5;
    // The camera rides group 2.
    sync_craft_group_objects(b, pools, 0.5f, 2);
    const ParticlePoint* p = pools.pool[1].data();
    struct Row {
        const char* why;
        int group;
        float size;
    } rows[] = {{"live and not ridden", 0, 0.5f}, {"not live", 1, 0}, {"the camera rides it", 2, 0}};
    // A particle that is not drawn keeps its place in the pool with size 0, so the particle
    // indices of the other groups stay valid.
    for (const Row& r : rows) EXPECT_EQ(p[r.group].size, r.size) << r.why;
    EXPECT_FLOAT_EQ(p[0].x, 1);
    EXPECT_FLOAT_EQ(p[0].y, 2);
    EXPECT_FLOAT_EQ(p[0].z, 3);
    // After a sync the particle's velocity fields hold the group's direction, no longer the
    // velocity of 0.2 along y that the build put there.
    EXPECT_FLOAT_EQ(p[0].vx, 0.6f);
    EXPECT_FLOAT_EQ(p[0].vz, 0.8f);
    EXPECT_EQ(p[0].age, 0) << "the fighter's first frame";

    // The camera leaves it: drawn again. A group that joined later gets its own particle.
    b.craft_groups.push_back(craft(1, {2, 2, 2}));
    sync_craft_group_objects(b, pools, 1.0f, -1);
    EXPECT_EQ(pools.lists[1].count, 4);
    // Adding a particle can move the vector's storage, so the list must point at the current data.
    // For the same reason the checks from here on index the pool afresh instead of using p.
    EXPECT_EQ(pools.lists[1].points, pools.pool[1].data());
    EXPECT_EQ(pools.pool[1][2].size, 1.0f);
    EXPECT_EQ(pools.pool[1][3].size, 1.0f);
    EXPECT_FLOAT_EQ(pools.pool[1][3].x, 2);
}

class BattleSceneAssets : public BattleWorld {
public:
    void SetUp() override
    {
        BattleWorld::SetUp();
        ASSERT_TRUE(set_display_mode(640, 480, 32));
        create_root_scene();
        starmap_scene::link_sample(OT2_SAMPLE_DIR);
        set_model_folder("vector/spacewar/");
        set_texture_folder("textures/spacewar/");
    }
    void TearDown() override
    {
        // The folders are global settings, so they are put back for whichever test runs next.
        set_model_folder("vector/");
        set_texture_folder("textures/");
        free_model_cache();
        release_display_objects(1);
        BattleWorld::TearDown();
    }
};

TEST_F(BattleSceneAssets, TheFlashPoolsStepThroughSheetsTheOthersGlowAndSpark)
{
    struct Row {
        int pool;
        const char* name;
        int frames;
    } rows[] = {{0, "animated.bmp", 25}, {1, "anim2.bmp", 25}, {2, "smoke.bmp", 25},
                {3, "star.bmp", 0},      {4, "texcsor.bmp", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(PARTICLE_POOL_TEXTURES[r.pool], r.name);
        const TextureSet* t = load_particle_pool_texture(r.pool);
        ASSERT_NE(t, nullptr);
        int read = 0;
        // Counts the levels that have a width: a set can be returned without any picture in it, so
        // a non-null pointer alone proves too little.
        for (const TextureLevel& l : t->levels) read += l.width > 0;
        EXPECT_GT(read, 0) << "the picture was read";
        EXPECT_EQ(t->frame_count, r.frames);
    }
    EXPECT_EQ(load_particle_pool_texture(5), nullptr);
}

TEST_F(BattleSceneAssets, TheRingLiesFlatAtTheHeightDragsTargetWithItsGuideLine)
{
    SpaceBattle b;
    BoxHandle rings[2];
    add_height_rings(scene_layer, rings);
    ASSERT_TRUE(rings[0].set() && rings[1].set());
    std::vector<WorldLine> lines;
    // Target and foot differ on purpose (y -9 against -9.5, z 12 against 12.25): the ring must
    // take the first and the guide line the second.
    const Vec3 target{6, -9, 12};
    // Pressed beside the centre of the cell the drag snapped to.
    const Vec3 foot{0, -9.5f, 12.25f};
    update_height_marker(b, rings, true, foot, target, lines);
    const BoxType* ring = box_of(rings[0]);
    EXPECT_EQ(ring->hidden, 0);
    EXPECT_EQ(box_of(rings[1])->hidden, 1);
    // Box positions are battle units divided by 1024, so x is stored as 6 / 1024.
    EXPECT_FLOAT_EQ(ring->position[0] * 1024, 6);
    EXPECT_FLOAT_EQ(ring->position[1] * 1024, -9);
    EXPECT_FLOAT_EQ(ring->position[2] * 1024, 12);
    // The ring's own axis (its model's y) stands along the battle's height axis (x).
    Vector3 axis;
    matrix_transform_vector({0, 1, 0}, axis, ring->rotation);
    // Either sign will do, since a flat ring looks the same turned over.
    EXPECT_NEAR(std::fabs(axis.x), 1, 1e-4f);
    EXPECT_NEAR(axis.y, 0, 1e-4f);
    EXPECT_NEAR(axis.z, 0, 1e-4f);
    ASSERT_EQ(lines.size(), 1u);
    const float z = float(b.cells[2]), sz = b.cell_size[2];
    // The line runs along x, the height axis, whose cells are counted by index 2. With 10 layers
    // of size 1 it would go from -(5 - 1 + 0.2) = -4.2 to 5 + 1 = 6.
    EXPECT_FLOAT_EQ(lines[0].x1, -(z / 2 - 1 + 0.2f) * sz);
    EXPECT_FLOAT_EQ(lines[0].x2, (z / 2 + 1) * sz);
    EXPECT_EQ(lines[0].y1, -9.5f) << "over the pressed point";
    EXPECT_EQ(lines[0].z1, 12.25f);
    EXPECT_EQ(lines[0].y2, -9.5f);
    EXPECT_EQ(lines[0].z2, 12.25f);
    EXPECT_EQ(lines[0].colour1, 0x0000FF00u) << "opaque green";

    // Emptied first, so that a line found afterwards could only come from the call with the marker
    // switched off.
    lines.clear();
    update_height_marker(b, rings, false, foot, target, lines);
    EXPECT_EQ(box_of(rings[0])->hidden, 1);
    EXPECT_TRUE(lines.empty());
}

} // namespace
