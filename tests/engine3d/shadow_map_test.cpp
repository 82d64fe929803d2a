// The shadow map: casters drawn as grey silhouettes seen along the fixed light into the
// top-left 256 x 256 pixels and copied into the shadow texture's 256 level; receivers get
// their coordinates in that picture; hidden boxes do neither.
#include "engine_display.h"
#include "engine3d/shadowmap.h"
#include "wall_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

constexpr uint32_t CASTS = 0x400000, RECEIVES = 0x800000;

class ShadowMap : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    XVBStruct* saved_root = scene_root;
    XVBStruct* root = nullptr;
    void SetUp() override
    {
        ASSERT_TRUE(render_scene::open_engine_display());
        init_3d_engine(); // the device's default stage states
        std::vector<uint32_t> grey(256 * 256, 0x808080u);
        render_scene::write_bytes("textures/shadowmap.bmp", bmp_encode_rgb24(256, 256, grey.data(), 256));
        max_texture_level = 9; // full-detail textures: the picture keeps its 256 texels
        shadow_map_texture = load_texture("shadowmap.bmp", 0, 0);
        root = new_empty_container();
        scene_root = root;
        single_pass_dual_texture = 1;
    }
    void TearDown() override
    {
        scene_root = saved_root;
        free_model_tree(root, true);
        shadow_map_texture = nullptr;
        end_scene();
        render_scene::forget_beam_textures();
        release_display_objects(1);
    }
    BoxHandle wall(float x, float y, float z, uint32_t flags, float half = 0.5f)
    {
        BoxHandle h{root, add_box(matrix_identity(), root, wall_mesh(half))};
        set_box_position(h, x, y, z);
        set_box_flags(h, flags);
        return h;
    }
    // The grey of a pixel of the shadow texture (its 16-bit format rounds the channels).
    static int map_pixel(int x, int y)
    {
        uint32_t p = 0;
        platform::surface_read_argb(shadow_map_texture->levels[8].texture, x, y, 1, 1, &p, 1);
        const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
        return std::abs(r - g) < 8 && std::abs(g - b) < 8 ? g : -1;
    }
    // Where a world point lands in the picture, through the light camera left in view_matrix.
    static void expected_uv(const Vector3& world, float& u, float& v)
    {
        Vector3 l;
        matrix_transform_vector(world, l, view_matrix);
        u = (l.x / 32 + 128) / 256;
        v = (l.y / 32 + 128) / 256;
    }
};

} // namespace

TEST_F(ShadowMap, CastersDarkenThePictureAndReceiversGetItsCoordinates)
{
    wall(0, 0, 0, CASTS);
    const BoxHandle both = wall(3000, -1000, 0, CASTS | RECEIVES, 0.25f);
    const BoxHandle hidden = wall(-3000, 1000, 0, CASTS | RECEIVES, 0.25f);
    hide_box(hidden);
    camera_focus[0] = 7, camera_eye[2] = 900;
    render_shadow_map();
    if (const char* folder = std::getenv("OT2_RENDER_BMP")) {
        std::vector<uint32_t> px(256 * 256);
        platform::surface_read_argb(shadow_map_texture->levels[8].texture, 0, 0, 256, 256, px.data(), 256);
        render_scene::write_bytes(std::string(folder) + "/shadowmap.bmp", bmp_encode_rgb24(256, 256, px.data(), 256));
    }
    EXPECT_EQ(camera_focus[0], 7) << "the camera request kept";
    EXPECT_EQ(camera_eye[2], 900);

    // The light looks along (1, 1, 1): its view axis is the light direction.
    const float s = 1 / std::sqrt(3.0f);
    EXPECT_NEAR(view_matrix.m[2][0], -s, 1e-5f);
    EXPECT_NEAR(view_matrix.m[2][2], -s, 1e-5f);

    EXPECT_NEAR(map_pixel(128, 128), 0x60, 4) << "the caster at the origin, dark grey";
    EXPECT_NEAR(map_pixel(2, 2), 0xFF, 4) << "white background";
    float u, v;
    expected_uv(Vector3{-3000, 1000, 0}, u, v);
    EXPECT_NEAR(map_pixel(int(u * 256), int(v * 256)), 0xFF, 4) << "the hidden caster left out";
    expected_uv(Vector3{3000, -1000, 0}, u, v);
    EXPECT_NEAR(map_pixel(int(u * 256), int(v * 256)), 0x60, 4) << "the caster that also receives";

    auto* mesh = static_cast<XVOStruct*>(root->boxes[size_t(both.mb)].model);
    for (int i = 0; i < 4; ++i) {
        const VertType& p = mesh->vertices[i];
        expected_uv(Vector3{3000 + p.x * 1024, -1000 + p.y * 1024, p.z * 1024}, u, v);
        EXPECT_NEAR(p.second_uv[0], u, 1e-5f) << i;
        EXPECT_NEAR(p.second_uv[1], v, 1e-5f) << i;
        EXPECT_EQ(p.fog_colour_word, 0xFFFFFFFFu);
    }
    const VertType& untouched = static_cast<XVOStruct*>(root->boxes[size_t(hidden.mb)].model)->vertices[0];
    EXPECT_EQ(untouched.second_uv[0], 0);
    EXPECT_EQ(untouched.fog_colour_word, 0u);

    // Without two textures in one pass: light grey on black.
    single_pass_dual_texture = 0;
    render_shadow_map();
    EXPECT_NEAR(map_pixel(128, 128), 0xC8, 4);
    EXPECT_NEAR(map_pixel(2, 2), 0, 4);
}

TEST_F(ShadowMap, PictureSpansFourThousandLightViewUnitsEachWay)
{
    // A caster whose light-view centre lies 4096 units along the light's x axis: on the edge.
    render_shadow_map(); // sets the light camera
    const Vector3 axis{view_matrix.m[0][0] * 4096, view_matrix.m[0][1] * 4096, view_matrix.m[0][2] * 4096};
    const BoxHandle edge = wall(axis.x, axis.y, axis.z, RECEIVES, 0.01f);
    render_shadow_map();
    const VertType* v = static_cast<XVOStruct*>(root->boxes[size_t(edge.mb)].model)->vertices;
    float centre_u = 0;
    for (int i = 0; i < 4; ++i) centre_u += v[i].second_uv[0] / 4;
    EXPECT_NEAR(centre_u, 1.0f, 1e-4f);
}
