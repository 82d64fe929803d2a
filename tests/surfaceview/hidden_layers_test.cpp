// The ground drawn before the sky, the sun probe and the base plate (which it then hides by
// depth) leaves every pixel as the old order does, from every kind of camera; where the sky
// or the plate would come in front of the ground, the view keeps the old order.
#include "built_view.h"

#include "engine3d/scene.h"
#include "platform/raster.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Camera {
    const char* name;
    float x, y, zoom, pitch, heading;
    bool sky_in_middle;
};

class HiddenLayers : public BuiltViewTest {
protected:
    void TearDown() override
    {
        ground_before_hidden_layers = true;
        BuiltViewTest::TearDown();
    }
    // The first frame of a view built afresh (the sky turns and the water moves from frame to
    // frame), from the camera, with the ground first where the view allows it, or never;
    // `change` alters the scene before the frame.
    std::vector<uint32_t> frame(const Camera& c, bool ground_first, bool clear_sky, void (*change)() = nullptr)
    {
        SetUp();
        surface_weather_state.clear_sky = clear_sky;
        if (change) {
            change();
            set_up_hidden_layers();
        }
        ground_before_hidden_layers = ground_first;
        colony_camera.x = c.x, colony_camera.y = c.y;
        colony_camera.zoom = c.zoom, colony_camera.pitch = c.pitch, colony_camera.heading = c.heading;
        colony_screen.frame_counter += 1;
        draw_colony_overlays();
        end_scene();
        std::vector<uint32_t> px(size_t(display_width) * size_t(display_height));
        platform::surface_read_argb(back_buffer, 0, 0, display_width, display_height, px.data(), display_width);
        return px;
    }
    static int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    }
};

// Pitch -1.49 is the lowest camera (the horizon and the sky across the picture), -0.05 looks
// straight down; zoom -1100 is the farthest, 240 the nearest.
const Camera CAMERAS[] = {
    {"high over the middle", 0, 0, -600, -0.05f, 0.5f, false},
    {"low over the middle, the horizon", 0, 0, -600, -1.49f, 2.5f, false},
    {"zoomed out at the map's edge, looking out", 3800, 0, -1100, -1.3f, 1.57f, false},
    {"zoomed out at the map's edge, looking in", 3800, 0, -1100, -1.49f, -1.57f, true},
    {"low in a corner, along the diagonal", -3800, -3800, -1100, -1.49f, 0.785f, true},
    {"near in a corner, looking out", 3800, 3800, 240, -1.2f, -2.4f, true},
};

TEST_F(HiddenLayers, EveryCameraDrawsThePictureOfTheOldOrder)
{
    // A dusty sky: no sun probe, so every camera may take the ground first.
    for (const Camera& c : CAMERAS) {
        const std::vector<uint32_t> old_order = frame(c, false, false);
        const std::vector<uint32_t> ground_first = frame(c, true, false);
        EXPECT_TRUE(surface_scene.ground_drawn_first) << c.name;
        EXPECT_EQ(differing(old_order, ground_first), 0) << c.name;
        // What the middle of the picture shows: the grass (green over red and blue) or the sky
        // (blue over green over red).
        const uint32_t mid = ground_first[size_t(display_height / 2) * size_t(display_width) + size_t(display_width / 2)];
        const uint32_t r = mid >> 16 & 0xFF, g = mid >> 8 & 0xFF, b = mid & 0xFF;
        if (c.sky_in_middle)
            EXPECT_TRUE(b > g && g > r && b > 0xC0) << c.name << std::hex << ": " << mid;
        else
            EXPECT_TRUE(g > r && g > b) << c.name << std::hex << ": " << mid;
    }
}

TEST_F(HiddenLayers, TheSunProbeKeepsTheOldOrder)
{
    const Camera towards_the_sun{"low, towards the sun", 0, 0, -600, -1.45f, 0.6f, false};
    const std::vector<uint32_t> old_order = frame(towards_the_sun, false, true);
    const std::vector<uint32_t> again = frame(towards_the_sun, true, true);
    ASSERT_TRUE(surface_view.sun_shown);
    EXPECT_FALSE(surface_scene.ground_drawn_first);
    EXPECT_EQ(differing(old_order, again), 0);
}

// A sky shrunk into the ground, or the plate raised through it: there the sky and the plate
// cover ground pixels, and the ground first would show through them.
TEST_F(HiddenLayers, ASkyOrPlateInFrontOfTheGroundKeepsTheOldOrder)
{
    struct Case {
        const char* name;
        void (*change)();
    };
    const Case cases[] = {
        {"a small sky", [] { scale_box(surface_scene.sky_box, 0.3f, 0.3f, 0.3f); }},
        {"the plate through the ground", [] { set_box_position(surface_scene.plate_box, 300, 0, 0); }},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> old_order = frame(CAMERAS[1], false, false, c.change);
        const std::vector<uint32_t> again = frame(CAMERAS[1], true, false, c.change);
        EXPECT_FALSE(surface_scene.ground_drawn_first) << c.name;
        EXPECT_EQ(differing(old_order, again), 0) << c.name;
    }
}

} // namespace
