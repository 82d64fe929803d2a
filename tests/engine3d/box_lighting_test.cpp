// Lighting of boxes placed in the view's own frame (not relative to their parent).
#include "render_scene.h"
#include "test_support.h"
#include "platform/raster.h"

#include <gtest/gtest.h>

namespace {

// vector/white.xv: a cube of one plain texture, so that a pixel's shade is its light.
void write_white_cube()
{
    std::filesystem::create_directories("textures");
    const std::vector<uint32_t> white(16 * 16, 0xFFFFFFu);
    render_scene::write_bytes("textures/white.bmp", bmp_encode_rgb24(16, 16, white.data(), 16));
    render_scene::write_cube_model("white", "white");
}

class AbsoluteBoxLight : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    BoxHandle holder_box, cube;
    void SetUp() override
    {
        ASSERT_TRUE(set_display_mode(640, 480, 32));
        clip_rect = ClipRect{0, 639, 0, 479};
        apply_clip_viewport();
        create_root_scene();
        write_white_cube();
        set_model_folder("vector/");
        set_texture_folder("textures/");
        purge_model_cache();
        reset_root_scene();
        XVBStruct* holder = create_container();
        add_model_sized(holder, scene_layer, 1.0f, holder_box);
        LightHandle l;
        add_directional_light(0xA0A0A0, Vector3{10, 10, -10}, holder_box, l);
        add_point_light(0x303030, holder_box, l);
        add_model_sized(load_model_by_name("white.xvb", 0), holder, 0.1f, cube);
        set_box_relative(cube, 0);
        set_box_lit_in_own_frame(cube, 1);
        set_box_position(cube, 0, 0, -1100);
        set_box_flags(cube, 0x8000000 | 0x4000000);
        near_distance = 25;
        camera_focus[0] = camera_focus[1] = camera_focus[2] = 0;
        camera_eye[0] = camera_eye[1] = 0, camera_eye[2] = 2000;
        camera_angles[0] = -0.7f, camera_angles[1] = 0.4f, camera_angles[2] = 0;
    }
    void TearDown() override
    {
        end_scene();
        free_model_cache();
        release_display_objects(1);
    }
    // A point on each of the two faces the cube turns to the eye (it stays where it is on the
    // screen whatever the camera does).
    std::vector<uint32_t> faces()
    {
        render_3d_scene(-1, nullptr, nullptr, nullptr, 0);
        end_scene();
        platform::raster_wait_for_surface(back_buffer);
        const std::vector<uint32_t> px = render_scene::back_buffer_pixels();
        std::vector<uint32_t> out;
        for (const auto& [x, y] : {std::pair{300, 200}, std::pair{340, 270}})
            out.push_back(px[size_t(y) * 640 + size_t(x)]);
        return out;
    }
};

} // namespace

// Such a box lit in its own frame (the colony panel's info picture) keeps its shading when the
// camera turns, though its meshes are lit again.
TEST_F(AbsoluteBoxLight, ItsShadingDoesNotFollowTheCamera)
{
    set_box_rotation(cube, 0.6f, 0.7f, 0.2f);
    const std::vector<uint32_t> before = faces();
    EXPECT_NE(before[0], before[1]) << "the faces are shaded";
    EXPECT_NE(before[1], 0u) << "the cube is in front of the eye";
    for (const float heading : {1.2f, 2.5f, -2.0f}) {
        camera_angles[1] = heading;
        set_box_rotation(cube, 0.6f, 0.7f, 0.2f); // marks its meshes for lighting again
        EXPECT_EQ(faces(), before) << heading;
    }
    // Turned towards the light the cube is shaded differently: lighting takes part.
    set_box_rotation(cube, 0.6f, 0.7f, 1.9f);
    EXPECT_NE(faces(), before);
    // Other boxes in the view's frame keep the camera's light (the star map's panels).
    camera_angles[1] = 0.4f;
    set_box_rotation(cube, 0.6f, 0.7f, 0.2f);
    set_box_lit_in_own_frame(cube, 0);
    const std::vector<uint32_t> camera = faces();
    camera_angles[1] = 2.5f;
    set_box_rotation(cube, 0.6f, 0.7f, 0.2f);
    EXPECT_NE(faces(), camera);
}
