// The scene tree: box reuse, drawing order of the callbacks, and the texture cache's keys.
#include "engine3d/scene.h"
#include "base/routines.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {
std::string trace;
void note(int argument) { trace += std::to_string(argument); }
void add_layer_in_callback(int)
{
    BoxHandle h;
    add_empty_box(scene_layer, h);
    set_box_draw_callback(h, note, 9);
}
} // namespace

TEST(Scene, CallbacksRunInTheOrderTheBoxesWereAdded)
{
    create_root_scene();
    BoxHandle a, b, c;
    add_empty_box(scene_layer, a);
    add_empty_box(scene_layer, b);
    add_empty_box(scene_layer, c);
    set_box_draw_callback(a, note, 1);
    set_box_draw_callback(b, note, 2);
    set_box_draw_callback(c, note, 3);
    trace.clear();
    render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(trace, "123");

    // Hiding a box skips what is below it, not its own callback.
    XVBStruct* inner = create_container();
    BoxHandle below;
    add_empty_box(inner, below);
    set_box_draw_callback(below, note, 4);
    BoxHandle holder{scene_layer, add_box(matrix_identity(), scene_layer, inner)};
    set_box_draw_callback(holder, note, 5);
    trace.clear();
    render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(trace, "12345");
    hide_box(b);
    hide_box(holder);
    trace.clear();
    render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(trace, "1235");
    remove_box(holder);

    // A removed box is free for the next add; a shown empty drawing box is not, a hidden one is.
    remove_box(a);
    EXPECT_FALSE(a.set());
    BoxHandle d, e, f;
    add_empty_box(scene_layer, d);
    EXPECT_EQ(d.mb, 0);
    add_empty_box(scene_layer, e);
    EXPECT_EQ(e.mb, 1);
    add_empty_box(scene_layer, f);
    EXPECT_EQ(f.mb, 3);
}

TEST(Scene, DepthSortedContainersRunTheirBoxesFarToNear)
{
    create_root_scene();
    XVBStruct* inner = create_container();
    BoxHandle boxes[4];
    const float depth[4] = {-40, -10, -70, -25}; // added neither near to far nor far to near
    for (int i = 0; i < 4; ++i) {
        add_empty_box(inner, boxes[i]);
        set_box_position(boxes[i], 0, 0, depth[i]);
        set_box_draw_callback(boxes[i], note, i + 1);
    }
    BoxHandle holder{scene_layer, add_box(matrix_identity(), scene_layer, inner)};
    trace.clear();
    render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(trace, "1234") << "unsorted: in the order added";

    set_box_flags(holder, 0x20000);
    trace.clear();
    render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
    // The order the view depths give: ascending view z.
    std::vector<std::pair<float, int>> by_z;
    for (int i = 0; i < 4; ++i) {
        float view[4];
        get_box_view_position(boxes[i], view);
        by_z.push_back({view[2], i + 1});
    }
    std::sort(by_z.begin(), by_z.end());
    std::string expected;
    for (const auto& [z, n] : by_z) expected += std::to_string(n);
    ASSERT_NE(expected, "1234") << "the depths must ask for another order";
    EXPECT_EQ(trace, expected);
    remove_box(holder);
}

TEST(Scene, BoxesAddedByACallbackDrawFromTheNextFrame)
{
    create_root_scene();
    BoxHandle h;
    add_empty_box(scene_layer, h);
    set_box_draw_callback(h, add_layer_in_callback, 0);
    // A frame draws the boxes there were when it began: the box each frame's callback adds
    // is drawn from the frame after, once in every later frame.
    const char* after[] = {"", "9", "99", "999"};
    for (const char* expected : after) {
        trace.clear();
        render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(trace, expected);
    }
}

TEST(Scene, StaleHandlesFromAPurgedSceneAreHarmless)
{
    create_root_scene();
    BoxHandle old;
    add_empty_box(scene_layer, old);
    reset_root_scene();
    purge_model_cache();
    set_box_draw_callback(old, note, 5); // the old container is gone: nothing happens
    remove_box(old);
    EXPECT_FALSE(old.set());
    trace.clear();
    render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(trace, "");
}

TEST(Scene, RemovingAnEmptyHandleIsAnAssertion)
{
    ot2test::CatchFatalErrors fatal;
    BoxHandle none;
    EXPECT_THROW(remove_box(none), FatalErrorException);
}

TEST(TextureCache, KeysAreFolderAndNameWithoutCase)
{
    ot2test::TempDir dir;
    free_all_textures();
    std::string old = set_texture_folder("textures/starmap/");
    TextureSet* a = load_texture("kerekit.bmp", 0, 0);
    TextureSet* b = load_texture("KEREKIT.BMP", 0, 0);
    EXPECT_EQ(a, b);
    ASSERT_EQ(texture_cache.size(), 1u);
    EXPECT_EQ(texture_cache[0].uses, 2);
    set_texture_folder("textures/");
    TextureSet* c = load_texture("kerekit.bmp", 0, 0);
    EXPECT_NE(a, c);
    EXPECT_EQ(texture_cache.size(), 2u);
    free_all_textures();
    EXPECT_TRUE(texture_cache.empty());
    set_texture_folder(old.c_str());
}
