// The planet surface with the real program on the sample's slot 9: F3 and Page Down bring the
// player's own planet, the view centred on its first building; from the building menu the first
// kind is placed over free ground (grey grid, yellow site outline) and over buildings (red cells);
// a small house is selected and demolished through the held prompt, and its collapse raises dust
// and rubble. Two runs draw the same pictures.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class SurfaceSlotNine : public SlotGameRun {
public:
    SurfaceSlotNine() : SlotGameRun("nolog=0\nsinglelog=1\n", SavedGame{.slot = 9})
    {
        std::filesystem::copy_file(std::string(OT2_SAMPLE_DIR) + "/saves/save9.sav", game() + "/saves/save9.sav",
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

// Pictures: 0 placing over free ground, 1 placing over buildings, 2 the small house selected,
// 3 the demolish prompt held, 4-6 the collapse at 0.6, 1.6 and 4.3 seconds.
const std::string EVENTS = "2000 key F3\n4000 key PageDown\n"
                           "6500 move 60 80\n6600 down left\n7200 move 100 83\n7300 up left\n"
                           "7600 move 140 290\n" +
                           screenshot_keys(8000) + "8200 move 482 148\n" + screenshot_keys(8600) +
                           "8800 down right\n8850 up right\n"
                           "9200 move 410 238\n9300 down left\n9350 up left\n" +
                           screenshot_keys(9700) + "10000 move 228 458\n10100 down left\n10300 move 250 440\n" +
                           screenshot_keys(10500) + "10700 up left\n" + screenshot_keys(11300) +
                           screenshot_keys(12300) + screenshot_keys(15000) + "15500 close\n";
constexpr int SHOTS = 7;

struct Rect {
    int x0, y0, x1, y1;
};

template <class F>
int count_pixels(const std::string& bmp, Rect r, F f)
{
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const uint32_t p = shot_pixel(bmp, x, y);
            n += f(int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255));
        }
    return n;
}

int red_pixels(const std::string& bmp, Rect r)
{
    return count_pixels(bmp, r, [](int R, int G, int B) { return R > 180 && G < 120 && B < 120; });
}
int yellow_pixels(const std::string& bmp, Rect r)
{
    return count_pixels(bmp, r, [](int R, int G, int B) { return R > 180 && G > 180 && B < 100; });
}
int differing(const std::string& a, const std::string& b, Rect r)
{
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) n += shot_pixel(a, x, y) != shot_pixel(b, x, y);
    return n;
}

struct SurfaceRun {
    std::string shot[SHOTS];
    std::string logs;
};

SurfaceRun run_surface()
{
    SurfaceSlotNine game;
    EXPECT_TRUE(game.ready()) << game.error();
    const auto r = game.run(EVENTS);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    SurfaceRun out;
    for (int i = 0; i < SHOTS; ++i) out.shot[i] = game.shot(i);
    // OT2_RENDER_BMP names a folder that keeps the pictures (for looking at them).
    if (const char* folder = std::getenv("OT2_RENDER_BMP"))
        for (int i = 0; i < SHOTS; ++i)
            ot2test::write_file(std::string(folder) + "/surface" + std::to_string(i) + ".bmp", out.shot[i]);
    out.logs = game.logs();
    return out;
}

} // namespace

TEST(SurfaceEndToEnd, PlacingOverGroundAndBuildingsAndACollapseDrawTheSameEveryRun)
{
    const SurfaceRun a = run_surface();
    for (int i = 0; i < SHOTS; ++i) ASSERT_EQ(a.shot[i].size(), 921656u) << i;
    EXPECT_NE(a.logs.find("Command arrived: Epulet lebontasa"), std::string::npos) << "command 32 ran";
    // Over free ground on the left: the site's yellow outline, no red cell anywhere near.
    const Rect left{40, 190, 240, 370}, middle{382, 68, 582, 208};
    EXPECT_GT(yellow_pixels(a.shot[0], left), 150);
    EXPECT_EQ(red_pixels(a.shot[0], middle), 0);
    // Over the hospital and the fusion plant: the taken cells red, the site moved off them.
    EXPECT_GT(red_pixels(a.shot[1], middle), 200);
    EXPECT_EQ(yellow_pixels(a.shot[1], left), 0);
    // Placement ended with the right button: neither grid is left.
    EXPECT_EQ(red_pixels(a.shot[2], middle), 0);
    EXPECT_EQ(yellow_pixels(a.shot[2], left), 0);
    // The small house (under its label at 405, 232) collapses: the picture there keeps changing
    // (label gone, dust, the bright rubble).
    const Rect house{382, 200, 437, 255};
    EXPECT_GT(differing(a.shot[2], a.shot[4], house), 100);
    EXPECT_GT(differing(a.shot[4], a.shot[5], house), 100);
    EXPECT_GT(differing(a.shot[5], a.shot[6], house), 100);

    if (!REPEAT_PICTURE_RUNS) return;
    const SurfaceRun again = run_surface();
    for (int i = 0; i < SHOTS; ++i) EXPECT_TRUE(a.shot[i] == again.shot[i]) << "run to run, picture " << i;
}
