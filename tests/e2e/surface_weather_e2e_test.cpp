// The planet surface under rain with the real program on the star map runs' game: the colony
// step rolls each planet's weather every six game days, so the game first runs fast until the
// explored planet 7 (surface kind 2) rolls rain, then F3 and Page Down show the home planet and
// Shift+Page Down the rainy one. The pictures are the same with 1, 2 and 8 raster threads.
#include "slot_game.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int FRAME_MS = 40;
constexpr int RAINY_PLANET = 7;
constexpr int SHOTS = 3; // the home planet, the rainy one twice 400 ms apart

// The program clock (ms) of the first roll that gave the planet rain, from the logs; -1 if none.
int first_rain_at(const std::string& logs, int planet)
{
    const std::string key = "Weather of planet " + std::to_string(planet) + ": 2 at ";
    const size_t at = logs.find(key);
    return at == std::string::npos ? -1 : std::atoi(logs.c_str() + at + key.size());
}

std::string key_with_shift(int ms, const std::string& key)
{
    return std::to_string(ms) + " keydown Left Shift\n" + std::to_string(ms + FRAME_MS) + " key " + key + "\n" +
           std::to_string(ms + 2 * FRAME_MS) + " keyup Left Shift\n";
}

// Full speed ("3") until just after the rain roll, normal speed ("1") from then on: the next
// roll is six game days (15 s) away, after the run has ended.
std::string view_events(int rain_ms)
{
    const int t = rain_ms + 120;
    return "300 key 3\n" + std::to_string(t) + " key 1\n" + std::to_string(t + 200) + " key F3\n" +
           std::to_string(t + 500) + " key PageDown\n" + screenshot_keys(t + 1000, FRAME_MS) +
           key_with_shift(t + 1200, "PageDown") + screenshot_keys(t + 1800, FRAME_MS) +
           screenshot_keys(t + 2200, FRAME_MS) + std::to_string(t + 2400) + " close\n";
}

struct WeatherRun {
    std::string shot[SHOTS];
    std::string logs, system_log;
};

WeatherRun run_view(const SlotGameRun& game, int rain_ms, int threads)
{
    for (int i = 0; i < SHOTS; ++i) std::filesystem::remove(game.game() + "/grab00" + std::to_string(i) + ".bmp");
    const auto r = game.run(view_events(rain_ms), FRAME_MS, threads);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    WeatherRun out;
    for (int i = 0; i < SHOTS; ++i) out.shot[i] = game.shot(i);
    // OT2_RENDER_BMP names a folder that keeps the pictures (for looking at them).
    if (const char* folder = std::getenv("OT2_RENDER_BMP"))
        for (int i = 0; i < SHOTS; ++i)
            ot2test::write_file(std::string(folder) + "/weather" + std::to_string(threads) + "_" +
                                    std::to_string(i) + ".bmp",
                                out.shot[i]);
    out.logs = game.logs();
    out.system_log = ot2test::read_file(game.game() + "/syslog.!");
    return out;
}

// Pixels where the rain moved off between two pictures: blue-grey streaks (0x9696C0 laid over
// the ground) in the first, bluer there than the second.
int streak_pixels_moved(const std::string& a, const std::string& b)
{
    int n = 0;
    for (int y = 40; y < 340; ++y)
        for (int x = 180; x < 640; ++x) {
            const uint32_t p = shot_pixel(a, x, y), q = shot_pixel(b, x, y);
            const int blue_a = int(p & 255) - int(p >> 16 & 255), blue_b = int(q & 255) - int(q >> 16 & 255);
            n += blue_a > blue_b + 8;
        }
    return n;
}

} // namespace

TEST(SurfaceWeatherEndToEnd, ARainyPlanetDrawsItsRainAlikeWithOneTwoAndEightRasterThreads)
{
    SlotGameRun game("nolog=0\nsinglelog=1\n", STAR_MAP_GAME);
    ASSERT_TRUE(game.ready()) << game.error();
    // Where the rain comes: the star map at full speed, as the views' runs begin.
    const auto probe = game.run("300 key 3\n7000 close\n", FRAME_MS, 1);
    ASSERT_EQ(probe.exit_code, 0) << probe.output;
    const int rain_ms = first_rain_at(game.logs(), RAINY_PLANET);
    ASSERT_GT(rain_ms, 300) << "planet " << RAINY_PLANET << " rolled no rain in 7 s at full speed";

    const WeatherRun one = run_view(game, rain_ms, 1);
    for (int i = 0; i < SHOTS; ++i) ASSERT_EQ(one.shot[i].size(), 921656u) << i;
    // The set-up's phase lines on the system log, each with its milliseconds, in their order.
    size_t at = 0;
    for (const char* phase : {"FREEXVB", "TEREPLOAD", "HTEREPLOAD", "HTEREPDUMPVERTEXLIST", "LOADBUILDINGS",
                              "LOADBUILDING_LOADBOX1", "LOADBUILDING_ADDTOSCENE1", "LOADBUILDING_EGYEB1", "LOADROADS",
                              "JAMMERRANDOM", "KITUDJA", "INITVIZ"}) {
        const std::string line = std::string("INIT3DCOLONYIDOMERO_") + phase + ": ";
        const size_t found = one.system_log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "the set-up's phase line " << line << "after " << at;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(one.system_log[found + line.size()]))) << line;
        at = found + line.size();
    }
    EXPECT_EQ(first_rain_at(one.logs, RAINY_PLANET), rain_ms) << "the same rolls as the probe's until the rain";
    // The rain's streaks fall: each picture has its own.
    EXPECT_GT(streak_pixels_moved(one.shot[1], one.shot[2]), 200) << "rain on planet " << RAINY_PLANET;
    EXPECT_GT(streak_pixels_moved(one.shot[2], one.shot[1]), 200) << "rain on planet " << RAINY_PLANET;

    if (!REPEAT_PICTURE_RUNS) return;
    for (int threads : {2, 8}) {
        const WeatherRun other = run_view(game, rain_ms, threads);
        for (int i = 0; i < SHOTS; ++i)
            EXPECT_TRUE(other.shot[i] == one.shot[i]) << threads << " raster threads, picture " << i;
    }
}
