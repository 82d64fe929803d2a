// The model cache: masters and copies, giving back, ageing purges, detail flushes and the
// scene roots.
#include "engine3d/models.h"
#include "engine3d/xvwrite.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include "base/options.h"

#include <cstring>
#include <filesystem>

using namespace xvwrite;

namespace {

// Each test starts with two packages of the same shape, a container whose single box holds a cube
// mesh, and with an emptied cache. The cache and the detail settings are globals that outlive a
// test, so they are put in a known state before each one.
class ModelCacheTest : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    void SetUp() override
    {
        std::filesystem::create_directories("vector");
        Container top;
        Box body;
        body.name = "body";
        top.boxes = {body};
        for (std::string name : {"cube", "Cube2"}) {
            const std::vector<uint8_t> bytes =
                package({{name + ".xvb", encode(top)}, {name + "-body.xvo", encode(cube_mesh("hull"))}});
            ot2test::write_file("vector/" + name + ".xv", std::string(bytes.begin(), bytes.end()));
        }
        set_model_folder("vector/");
        free_model_cache();
        // With both model detail levels equal, the -1 in the texture setting is what forces the
        // flush. The purge then records the real setting, so later purges in a test age entries
        // instead of flushing them.
        model_detail_level = applied_model_detail_level;
        applied_texture_detail = -1;
        purge_model_cache(); // the first purge always flushes
    }
    void TearDown() override { free_model_cache(); }

    // Compares keys byte for byte and gives null when none matches. The pointer is borrowed from
    // the cache, so look the entry up again after a purge, which may have deleted it.
    static ModelCacheEntry* entry(const char* key)
    {
        for (auto& e : model_cache.entries)
            if (std::string(e->key) == key) return e.get();
        return nullptr;
    }
};

} // namespace

TEST_F(ModelCacheTest, MasterFirstThenCopiesAndBack)
{
    ModelNode* master = load_model_by_name("cube.xvb", 0);
    ASSERT_NE(master, nullptr);
    ModelNode* copy = load_model_by_name("cube.xvb", 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, master);
    ModelCacheEntry* e = entry("vector/cube.xvb");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->instance_count, 2);
    // Cloning a copy adds to the same entry: the count goes from 2 to 3 and the clone lands in
    // instances[2], where the next release finds it.
    EXPECT_EQ(clone_cached_model(copy) != nullptr, true);
    EXPECT_EQ(e->instance_count, 3);
    release_model(e->instances[2]);
    release_model(copy);
    EXPECT_EQ(e->instance_count, 1);

    // Lights and hiding on the master are gone when it is handed out again.
    auto* root = static_cast<XVBStruct*>(master);
    BoxHandle body{root, 0};
    LightHandle light;
    add_point_light(0xFFFFFF, body, light);
    hide_box(body);
    // Giving back the last instance brings the count to 0 but leaves the master in the list, so
    // the next load needs no new model.
    release_model(master);
    EXPECT_EQ(e->instance_count, 0);
    ASSERT_EQ(e->instances.size(), 1u);
    EXPECT_EQ(load_model_by_name("cube.xvb", 0), master) << "the kept master comes back";
    EXPECT_EQ(root->boxes[0].hidden, 0);
    EXPECT_TRUE(root->boxes[0].lights.empty());
}

TEST_F(ModelCacheTest, KeysCompareByteForByteButReleaseIgnoresCase)
{
    ModelNode* a = find_or_load_model("cube2.xvb", 0);
    ModelNode* b = find_or_load_model("CUBE2.XVB", 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b) << "two entries, two masters";
    EXPECT_EQ(model_cache.entries.size(), 2u);
    load_model_by_name("CUBE2.XVB", 0); // a copy in the newest entry
    // Without regard to case this name fits both entries. The newer one is taken and loses both
    // its instances (count 2 to 0, the copy freed, the master kept), while the older one stays at
    // 1.
    release_model_by_name("vector/cube2.XVB");
    ModelCacheEntry* newest = entry("vector/CUBE2.XVB");
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->instance_count, 0) << "the first entry in list order, the newest";
    EXPECT_EQ(newest->instances.size(), 1u);
    EXPECT_EQ(entry("vector/cube2.xvb")->instance_count, 1);
}

TEST_F(ModelCacheTest, AgeingKeepsAModelForFivePurges)
{
    const int t = model_cache.tick;
    ModelNode* master = load_model_by_name("cube.xvb", 0);
    load_model_by_name("cube.xvb", 0);
    // Neither instance was given back by the test; the first purge takes both back and frees the
    // copy. The five passes run at ticks T to T + 4, and the master must survive each of them.
    for (int purge = 0; purge <= 4; ++purge) {
        purge_model_cache();
        ModelCacheEntry* e = entry("vector/cube.xvb");
        ASSERT_NE(e, nullptr) << "purge at tick " << t + purge;
        EXPECT_EQ(e->instance_count, 0);
        EXPECT_EQ(e->instances.size(), 1u) << "copies freed";
        EXPECT_EQ(e->instances[0], master);
    }
    purge_model_cache();
    EXPECT_EQ(entry("vector/cube.xvb"), nullptr) << "freed by the purge at tick T + 5";

    // Asked for again in time, it lives on.
    load_model_by_name("cube.xvb", 0);
    // Nine purges run in all, more than the entry could outlast from its first load. It survives
    // because the load in between renews its age, leaving just five purges to count.
    for (int purge = 0; purge < 4; ++purge) purge_model_cache();
    load_model_by_name("cube.xvb", 0);
    for (int purge = 0; purge < 5; ++purge) purge_model_cache();
    EXPECT_NE(entry("vector/cube.xvb"), nullptr);
}

TEST_F(ModelCacheTest, ContainersAndRootsGoWithEveryPurge)
{
    reset_root_scene();
    // Kept aside because the purge clears the globals. Afterwards these pointers are only handed
    // to container_alive and are not followed here.
    XVBStruct* old_root = scene_root;
    XVBStruct* old_layer = scene_layer;
    ModelNode* cube = load_model_by_name("cube.xvb", 0);
    BoxHandle placed;
    add_model_sized(cube, scene_layer, 100, placed);
    EXPECT_EQ(scene_root->boxes[0].flags & 0x10000, 0x10000u);
    EXPECT_EQ(scene_layer->parent, scene_root);
    purge_model_cache();
    EXPECT_FALSE(container_alive(old_root));
    EXPECT_FALSE(container_alive(old_layer));
    EXPECT_EQ(scene_root, nullptr);
    set_box_position(placed, 1, 2, 3); // a handle into the freed layer does nothing
    EXPECT_NE(entry("vector/cube.xvb"), nullptr) << "the model outlives the container it was placed in";
    reset_root_scene();
    EXPECT_TRUE(container_alive(scene_root));
    EXPECT_EQ(scene_layer_handle.mb, 0);
}

TEST_F(ModelCacheTest, ADetailChangeFlushesEverything)
{
    load_model_by_name("cube.xvb", 0);
    // This purge sees no detail change, so it raises the tick above 0. Without it the later check
    // for tick 0 would prove nothing.
    purge_model_cache();
    EXPECT_GT(model_cache.tick, 0);
    // The engine takes its detail from the graphics options when a screen builds its scene.
    model_detail = applied_model_detail_level + 1;
    purge_model_cache();
    EXPECT_EQ(model_detail_level, model_detail);
    EXPECT_TRUE(model_cache.entries.empty());
    EXPECT_EQ(model_cache.tick, 0);
    EXPECT_EQ(applied_model_detail_level, model_detail_level);
    EXPECT_TRUE(texture_cache.empty());
    low_res_textures = 1;
    load_model_by_name("cube.xvb", 0);
    purge_model_cache();
    EXPECT_TRUE(model_cache.entries.empty());
    EXPECT_EQ(texture_detail_switch, 1);
    EXPECT_EQ(max_texture_level, 7) << "128 texels with the low-resolution switch";
    // These settings are globals too, so they are put back, and a last purge applies them before
    // another test runs.
    low_res_textures = 0;
    model_detail = 2;
    purge_model_cache();
}

TEST_F(ModelCacheTest, MissingModelsGiveNullAndAreLogged)
{
    EXPECT_EQ(load_model_by_name("nothing.xvb", 0), nullptr);
    ModelCacheEntry* e = entry("vector/nothing.xvb");
    ASSERT_NE(e, nullptr) << "the entry is made all the same";
    EXPECT_EQ(load_model_by_name("nothing.xvb", 0), nullptr);
    // The purge takes the null copies back; the empty entry goes at the next purge.
    purge_model_cache();
    e = entry("vector/nothing.xvb");
    ASSERT_NE(e, nullptr) << "a recent entry stays";
    EXPECT_EQ(e->instance_count, 0);
    EXPECT_EQ(e->instances.size(), 1u);
    // The five purges of grace are for entries with a master. This one holds only a null, so it
    // goes at the second purge.
    purge_model_cache();
    EXPECT_EQ(entry("vector/nothing.xvb"), nullptr) << "an entry of no instances and no master is deleted";
    BoxHandle h{nullptr, 3};
    add_model_sized(nullptr, scene_layer, 10, h);
    EXPECT_FALSE(h.set());
}

TEST_F(ModelCacheTest, NamesLongerThanTheirFieldsAreCut)
{
    // With the folder and extension the key would be 7 + 80 + 4 = 91 characters; 63 are kept.
    const std::string long_name(80, 'q');
    EXPECT_EQ(load_model_by_name((long_name + ".xvb").c_str(), 0), nullptr);
    ASSERT_FALSE(model_cache.entries.empty());
    EXPECT_EQ(std::strlen(model_cache.entries.front()->key), 63u) << "the key is cut to its field";
    // The former folder is kept as a string of its own, since the global must be restored before
    // the test ends.
    const std::string old = set_texture_folder(long_name.c_str());
    EXPECT_EQ(std::strlen(texture_folder), 63u);
    load_texture("x.bmp", 0, 0);
    EXPECT_EQ(std::strlen(texture_cache.back().path), 63u);
    set_texture_folder(old.c_str());
    char target[16] = "body.xvo";
    // The prefix has 19 characters and the old text 8, but the target holds 15 and the ending
    // zero. The prefix itself is cut and nothing of the old name remains.
    insert_text("a-very-long-prefix-", target, 0, sizeof target);
    EXPECT_STREQ(target, "a-very-long-pre");
}
