// The spline resampling and the gamma ramp built from the options' gamma setting.
#include "engine3d/3drout.h"
#include "engine3d/rotate.h"
#include "engine3d/scene.h"
#include "platform/display.h"
#include "base/options.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SplinePath, ThreePointsGiveTheirEndsAndPassTheMiddle)
{
    const float path[12] = {0, 0, 0, 7, 128, 1000, 0, 8, 255, 65535, 0, 9};
    float out[257 * 4];
    int n = -1;
    resample_spline_path(path, 3, 128, out, &n);
    ASSERT_EQ(n, 257);
    EXPECT_FLOAT_EQ(out[0], 0);
    EXPECT_FLOAT_EQ(out[1], 0);
    EXPECT_FLOAT_EQ(out[128 * 4 + 0], 128) << "t = 0 of the second segment is its first point";
    EXPECT_FLOAT_EQ(out[128 * 4 + 1], 1000);
    EXPECT_FLOAT_EQ(out[128 * 4 + 3], 8) << "w is the segment's first point's";
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(out[256 * 4 + c], path[8 + c]) << "the last point whole";
    // Straight points stay straight: Catmull-Rom tangents reproduce a line.
    const float line[12] = {0, 0, 0, 0, 10, 20, 0, 0, 20, 40, 0, 0};
    resample_spline_path(line, 3, 4, out, &n);
    ASSERT_EQ(n, 9);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(out[i * 4 + 1], 2 * out[i * 4], 1e-3) << i;
}

namespace {

// The grey level a mid-grey pixel is shown at under the current ramp.
int shown_grey(int level)
{
    platform::Surface* s = platform::surface_create(1, 1, platform::FORMAT_X888);
    uint32_t v = uint32_t(level) * 0x010101u;
    platform::surface_write_argb(s, 0, 0, 1, 1, &v, 1);
    uint32_t out = 0;
    platform::display_convert_for_present(s, &out, 1);
    platform::surface_release(s);
    return int(out & 0xFF);
}

} // namespace

TEST(GammaRamp, TheSettingBrightensOrDarkensOnlyWhenAvailableAndChanged)
{
    const int saved = gamma_setting;
    create_root_scene();
    ASSERT_EQ(gamma_available, 1);
    struct Case {
        int setting;
        int low, high; // range of the grey 64 is shown at
    } cases[] = {{50, 60, 68}, {100, 100, 255}, {0, 0, 40}};
    for (const Case& c : cases) {
        gamma_setting = c.setting;
        apply_gamma_ramp();
        EXPECT_EQ(gamma_applied, c.setting);
        const int grey = shown_grey(64);
        EXPECT_GE(grey, c.low) << c.setting;
        EXPECT_LE(grey, c.high) << c.setting;
        EXPECT_GE(shown_grey(255), 250) << "white stays (nearly) white: sample 255 lies just before the path end";
    }
    // Without gamma control nothing changes.
    gamma_available = 0;
    gamma_setting = 100;
    apply_gamma_ramp();
    EXPECT_EQ(gamma_applied, 0);
    EXPECT_LE(shown_grey(64), 40);
    gamma_setting = saved;
    platform::display_reset_gamma_ramp();
    gamma_available = 1;
    gamma_applied = -1;
}
