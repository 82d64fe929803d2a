// The sun's lens flare: its sprites along the line through the middle of the screen, the probe
// that tells whether the sun is seen, and the flare drawn over a frame looking at the sun.
#include "built_view.h"

#include "display/bmp.h"
#include "display/render_state.h"
#include "platform/raster.h"
#include "test_support.h"
#include "platform/display.h"
#include "base/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(LensFlare, SpritesLieOnTheLineThroughTheMiddle)
{
    struct Case {
        float sun_x, sun_y, distance;
    };
    const Case cases[] = {{320, 240, 0.01f}, {100, 50, std::hypot(220.0f, 190.0f)}, {600, 400, std::hypot(280.0f, 160.0f)}};
    // Texture, share of the way (x, y) from the middle away from the sun, share of the size.
    struct Row {
        int texture;
        float fx, fy, size;
    };
    const Row rows[8] = {{0, 0, 0, 1},          {1, 1.2f, 1.2f, 1},          {7, 0.9f, 1, 0.5f},
                         {6, 0.6f, 0.8f, 0.25f}, {4, -0.1f, -0.1f, 0.125f},  {3, -0.3f, -0.3f, 0.125f},
                         {5, -0.6f, -0.7f, 0.0625f}, {2, -1.3f, -1.3f, 0.0625f}};
    for (const Case& c : cases) {
        const LensFlareLayout l = lens_flare_layout(c.sun_x, c.sun_y, 160);
        EXPECT_NEAR(l.distance, c.distance, 1e-3) << c.sun_x;
        const float dx = 320 - c.sun_x, dy = 240 - c.sun_y;
        for (int i = 0; i < 8; ++i) {
            const FlareSprite& s = l.sprites[i];
            EXPECT_EQ(s.texture, rows[i].texture) << i;
            EXPECT_FLOAT_EQ(s.half_size, 160 * rows[i].size) << i;
            EXPECT_NEAR(s.x, i == 0 ? c.sun_x : 320 + rows[i].fx * dx, 1e-3) << c.sun_x << " sprite " << i;
            EXPECT_NEAR(s.y, i == 0 ? c.sun_y : 240 + rows[i].fy * dy, 1e-3) << c.sun_x << " sprite " << i;
        }
    }
}

// The view on a clear day, the camera low and turned towards the sun or away from it.
class LensFlareFrame : public BuiltViewTest {
protected:
    void TearDown() override
    {
        surface_view.sun_value = -1.0f;
        BuiltViewTest::TearDown();
    }
    void look(float heading)
    {
        colony_camera.x = colony_camera.y = 0;
        colony_camera.zoom = -600;
        colony_camera.pitch = -1.45f, colony_camera.heading = heading;
        colony_screen.frame_counter += 1;
        draw_colony_overlays();
        end_scene();
    }
    static std::vector<uint32_t> pixels()
    {
        std::vector<uint32_t> px(size_t(display_width) * size_t(display_height));
        platform::surface_read_argb(back_buffer, 0, 0, display_width, display_height, px.data(), display_width);
        return px;
    }
    // Pixels along the flare's line, from the sun to the middle, that differ between two frames.
    static int changed_on_line(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, float x0, float y0)
    {
        int n = 0;
        for (int k = 0; k <= 100; ++k) {
            const int x = int(x0 + (320 - x0) * float(k) / 100), y = int(y0 + (240 - y0) * float(k) / 100);
            if (x >= 0 && y >= 0 && x < display_width && y < display_height)
                n += (a[size_t(y) * size_t(display_width) + size_t(x)] & 0xFFFFFF) !=
                     (b[size_t(y) * size_t(display_width) + size_t(x)] & 0xFFFFFF);
        }
        return n;
    }
    static void keep(const char* name)
    {
        const char* folder = std::getenv("OT2_RENDER_BMP");
        if (!folder) return;
        platform::raster_wait_for_surface(back_buffer);
        std::vector<uint32_t> rgb = pixels();
        for (uint32_t& p : rgb) p &= 0xFFFFFF;
        const std::vector<uint8_t> bmp = bmp_encode_rgb24(display_width, display_height, rgb.data(), display_width);
        ot2test::write_file(std::string(folder) + "/" + name, std::string(bmp.begin(), bmp.end()));
    }
};

TEST_F(LensFlareFrame, ASeenSunFlaresAndTheFlareFadesWhereItIsCovered)
{
    ASSERT_TRUE(surface_weather_state.clear_sky);
    ASSERT_TRUE(surface_scene.lens_textures[0]);
    // Towards the sun: the probe is on the picture, uncovered, and the flare is drawn.
    const float towards = 0.6f;
    look(towards);
    ASSERT_TRUE(surface_view.sun_shown);
    const float sx = surface_view.sun_x, sy = surface_view.sun_y;
    EXPECT_GT(sx, 0);
    EXPECT_GT(sy, 0);
    EXPECT_EQ(surface_view.sun_rate, 1.0f) << "nothing in front of the sun";
    EXPECT_EQ(surface_view.sun_value, 160.0f) << "a new flare starts at its full size";
    const std::vector<uint32_t> flared = pixels();
    keep("flare.bmp");
    // The same frame with the flare faded to nothing: the line to the middle loses its sprites.
    surface_view.sun_value = 1;
    look(towards);
    const std::vector<uint32_t> plain = pixels();
    EXPECT_GT(changed_on_line(flared, plain, sx, sy), 30) << "sprites along the line";
    // A covered probe turns the flare to fading; away from the sun there is no probe at all.
    surface_view.sun_value = 160;
    fill_rect_wrapper(0, 0, 640, 480, 0, 1);
    draw_lens_flare(sx, sy, 160);
    EXPECT_EQ(surface_view.sun_rate, -1.0f) << "the probe's pixel is black";
    look(towards + 3.14159f);
    EXPECT_FALSE(surface_view.sun_shown);
    EXPECT_EQ(surface_view.sun_x, -1.0f);
    EXPECT_EQ(surface_view.sun_rate, -1.0f);
    // The screen's input steps: every third one a covered flare fades by 40, never below 1; a
    // seen one grows by 40 again.
    colony_screen.frame_counter = 0;
    surface_view.sun_value = 160;
    std::vector<float> steps;
    for (int i = 0; i < 13; ++i) {
        colony_ambience();
        steps.push_back(surface_view.sun_value);
    }
    EXPECT_EQ(steps, (std::vector<float>{120, 120, 120, 80, 80, 80, 40, 40, 40, 1, 1, 1, 1}));
    surface_view.sun_rate = 1.0f;
    colony_ambience(), colony_ambience(), colony_ambience();
    EXPECT_EQ(surface_view.sun_value, 41.0f);
}

// Rain and snow hide the sun and its flare; with the weather option off a rainy or snowy planet
// has a clear sky again, and the sun with it.
TEST_F(LensFlareFrame, TheWeatherOptionOffBringsTheSunBack)
{
    struct Case {
        int weather;
        bool option;
        bool sun;
    };
    const Case cases[] = {{0, true, true}, {2, true, false}, {1, true, false}, {2, false, true}, {1, false, true}};
    for (const Case& c : cases) {
        ground_war(1)->weather = c.weather;
        surface_weather = c.option;
        purge_model_cache();
        reset_root_scene();
        init_colony_view();
        surface_view.sun_value = -1.0f;
        look(0.6f);
        EXPECT_EQ(surface_weather_state.clear_sky, c.sun) << c.weather << " " << c.option;
        EXPECT_EQ(surface_view.sun_shown, c.sun) << c.weather << " " << c.option;
        EXPECT_EQ(surface_view.sun_value, c.sun ? 160.0f : -1.0f) << c.weather << " " << c.option;
    }
    surface_weather = 1;
}

} // namespace
