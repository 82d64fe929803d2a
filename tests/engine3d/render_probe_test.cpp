// The render path tests at engine set-up, run against the software device: with the game's
// probe pictures the answers are fixed; pictures and devices that behave otherwise lead to
// the other paths.
#include "engine_display.h"
#include "engine3d/beams.h"
#include "engine3d/selftest.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <strings.h>

namespace {

void write_picture(const std::string& name, int w, int h, uint32_t (*pixel)(int, int))
{
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = pixel(x, y);
    render_scene::write_bytes("textures/spacewar/" + name, bmp_encode_rgb24(w, h, px.data(), w));
}

struct Answers {
    uint8_t colour_key, half_texel, dual, shadows;
    float centre_x, centre_y, point;
};

class RenderProbes : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    void SetUp() override { ASSERT_TRUE(render_scene::open_engine_display()); }
    void TearDown() override
    {
        end_scene();
        render_scene::forget_beam_textures();
        release_display_objects(1);
        half_texel_offset = 0;
        point_size = 1;
        screen_center_offset_x = screen_center_offset_y = 0;
    }
    // The flags as the device set-up leaves them, then the probes.
    static Answers probe(uint8_t dual = 1)
    {
        colour_key_textures = prefer_16bit_textures = 1;
        single_pass_dual_texture = dual;
        shadows_enabled = 0;
        half_texel_offset = 0;
        point_size = 1;
        screen_center_offset_x = screen_center_offset_y = 0;
        run_render_tests();
        return {colour_key_textures, half_texel_offset,      single_pass_dual_texture,
                shadows_enabled,     screen_center_offset_x, screen_center_offset_y,
                point_size};
    }
};

} // namespace

TEST_F(RenderProbes, GamePicturesGiveTheFixedAnswers)
{
    const platform::PixelFormat format = texture_pixel_format;
    const uint32_t stage2 = d3d_device->texture_stage_state(2, platform::D3DTSS_COLOROP);
    const Answers a = probe();
    EXPECT_EQ(a.colour_key, 1) << "our device honours colour keys";
    EXPECT_EQ(prefer_16bit_textures, 1);
    EXPECT_EQ(texture_pixel_format.bits, format.bits);
    EXPECT_EQ(a.half_texel, 1) << "texel centres lie half a texel in";
    EXPECT_EQ(a.dual, 1);
    EXPECT_EQ(a.shadows, 1) << "set without the shadow probe";
    // Vertices snap to a sixteenth of a pixel: the quad starts on row 0 and column 0.
    EXPECT_FLOAT_EQ(a.centre_x, 0.01f) << "column 0 lit";
    EXPECT_FLOAT_EQ(a.centre_y, 0.01f) << "row 0 lit";
    EXPECT_FLOAT_EQ(a.point, 1.0f) << "the top-left rule lights the pixel at once";
    EXPECT_EQ(d3d_device->texture_stage_state(2, platform::D3DTSS_COLOROP), stage2) << "vertex colour applied already";
    EXPECT_EQ(d3d_device->texture_stage_state(0, platform::D3DTSS_ALPHAOP), platform::D3DTOP_SELECTARG2);
    EXPECT_FALSE(scene_open);
    EXPECT_TRUE(texture_cache.empty()) << "no probe picture stays loaded";
}

TEST_F(RenderProbes, OnlyTheBeamTexturesStayLoaded)
{
    BeamEffect b;
    b.setup_beam(4, 1, 1, 1, 0, false, 1, 0, 0, -1, 1, BeamPoint{0, 0, 0, 0}, BeamPoint{1, 0, 0, 0});
    ASSERT_EQ(texture_cache.size(), 3u);
    probe();
    EXPECT_EQ(texture_cache.size(), 3u);
    for (const auto& e : texture_cache) EXPECT_EQ(std::string(e.path).find("test"), std::string::npos) << e.path;
}

TEST_F(RenderProbes, PicturesThatBehaveOtherwiseChooseTheOtherPaths)
{
    // The key-colour part drawn dark grey: the key does not hide it, so alpha textures it is.
    write_picture("test2.bmp", 64, 64, [](int x, int y) { return x < 32 && y < 32 ? 0xFFFFFFu : 0x202020u; });
    // Plain white: no texel edges to find.
    write_picture("testpic.bmp", 16, 16, [](int, int) { return 0xFFFFFFu; });
    // Black second texture: the two-texture pass comes out black, so the shadow probe runs.
    write_picture("pixel.bmp", 8, 8, [](int, int) { return 0u; });
    const Answers a = probe();
    EXPECT_EQ(a.colour_key, 0);
    EXPECT_EQ(prefer_16bit_textures, 0);
    EXPECT_GT(__builtin_popcount(texture_pixel_format.a_mask), 0) << "a format with alpha bits";
    EXPECT_EQ(d3d_device->texture_stage_state(0, platform::D3DTSS_ALPHAOP), platform::D3DTOP_MODULATE);
    EXPECT_EQ(a.half_texel, 0);
    EXPECT_EQ(a.dual, 0);
    EXPECT_EQ(a.shadows, 1) << "the bright quarter darkens, the dark grey rest barely";

    // A white second-stage picture darkens everything: no shadows.
    write_picture("test2.bmp", 64, 64, [](int, int) { return 0xFFFFFFu; });
    EXPECT_EQ(probe(0).shadows, 0);
    // A black one darkens nothing, the top-left quarter included: no shadows either.
    write_picture("test2.bmp", 64, 64, [](int, int) { return 0u; });
    EXPECT_EQ(probe(0).shadows, 0);
}

TEST_F(RenderProbes, ADeviceThatNeverLightsTheProbePixelEndsAboveTwo)
{
    d3d_device->set_viewport(20, 20, 600, 440);
    const Answers a = probe();
    EXPECT_GT(a.point, 2.0f);
    EXPECT_LT(a.point, 2.01f);
}

TEST_F(RenderProbes, EngineSetUpRunsThem)
{
    screen_center_offset_x = screen_center_offset_y = 0;
    init_3d_engine();
    EXPECT_FLOAT_EQ(screen_center_offset_x, 0.01f);
    EXPECT_EQ(half_texel_offset, 1);
}
