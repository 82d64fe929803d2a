// Rain on the shown surface: every drop falls by its velocity, and one that reaches the ground
// starts again high over the camera's square with the rain's slant.
#include "surfaceview/surface_view.h"

#include <gtest/gtest.h>

namespace {

TEST(SurfaceRain, DropsFallAndStartAgainOverTheSquareOnceDown)
{
    SurfaceWeather& w = surface_weather_state;
    w = SurfaceWeather{};
    const float size_x = TEREPXSIZE, size_y = TEREPYSIZE;
    TEREPXSIZE = TEREPYSIZE = 8192;
    w.rain_drop_count = 3;
    const float falling[6] = {-200, 10, 20, 51, 17, 0};
    const float landing[6] = {-30, 10, 20, 51, 17, 0};
    const float beyond[6] = {-30, 10, 20, 51, 17, 0}; // past the count: left alone
    std::copy(falling, falling + 6, w.drops[0]);
    std::copy(landing, landing + 6, w.drops[1]);
    std::copy(falling, falling + 6, w.drops[2]);
    std::copy(beyond, beyond + 6, w.drops[3]);
    update_rain();
    EXPECT_FLOAT_EQ(w.drops[0][0], -149);
    EXPECT_FLOAT_EQ(w.drops[0][1], 27);
    EXPECT_FLOAT_EQ(w.drops[0][2], 20);
    EXPECT_FLOAT_EQ(w.drops[0][3], 51) << "a falling drop keeps its speed";
    const float* d = w.drops[1];
    EXPECT_FLOAT_EQ(d[0], -819.2f) << "a tenth of the square up";
    EXPECT_GE(d[1], -819.2f);
    EXPECT_LT(d[1], 819.2f);
    EXPECT_GE(d[2], -819.2f);
    EXPECT_LT(d[2], 819.2f);
    EXPECT_FLOAT_EQ(d[3], 50);
    EXPECT_FLOAT_EQ(d[4], 17);
    EXPECT_FLOAT_EQ(d[5], 0);
    EXPECT_FLOAT_EQ(w.drops[3][0], -30) << "beyond the drop count";
    // A thousand frames: every drop keeps within its column of air.
    w.rain_drop_count = 1000;
    for (int i = 0; i < 1000; ++i) {
        float* r = w.drops[i];
        r[0] = -float(i % 800), r[1] = r[2] = 0, r[3] = 50, r[4] = 17, r[5] = 0;
    }
    for (int frame = 0; frame < 1000; ++frame) update_rain();
    for (int i = 0; i < 1000; ++i) {
        EXPECT_LE(w.drops[i][0], 0) << i;
        EXPECT_GE(w.drops[i][0], -819.2f) << i;
    }
    w = SurfaceWeather{};
    TEREPXSIZE = size_x, TEREPYSIZE = size_y;
}

} // namespace
