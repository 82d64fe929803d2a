// The weather of the colony view: clear sky with the sun, rain with lightning and thunder, or
// snow. This machine's picture only: its randomness is the C library's generator.
#include "surfaceview/surface_view.h"

#include <cmath>

#include "audio/sound.h"
#include "colony/colony_view.h"
#include "colonyscreen/colony_screen.h"
#include "engine3d/texcache.h"
#include "gamestate/planets.h"
#include "gamestate/infos.h"
#include "groundbattle/grwar.h"
#include "platform/crt_random.h"
#include "base/options.h"
#include "surface/terrain.h"

// Picks the colony view's weather from the visible planet's ground war record and animates it.
// set_planet_weather comes first, because create_snowflakes and the update and draw calls read the
// counts and flags it leaves in surface_weather_state. Flakes and drops are kept relative to the
// camera: they start at negative x, move towards 0 and are put back once past it. Snow follows the
// camera by moving its box, while rain adds the camera position as it is drawn.
SurfaceWeather surface_weather_state;

namespace {

// r mod range for a fresh C library number; a range below 1 gives 0.
float roll(float range)
{
    // The range is cut to a whole number before the test, so 0.9 counts as 0 and cannot become the
    // divisor of the %.
    const int m = int(range);
    return m < 1 ? 0.0f : float(platform::crt_rand() % m);
}

void restart_flake(int i)
{
    SurfaceWeather& w = surface_weather_state;
    ParticlePoint& p = w.flakes[i];
    p.x = TEREPXSIZE / -10;
    p.y = roll(TEREPXSIZE / 5) - TEREPXSIZE / 10;
    p.z = roll(TEREPYSIZE / 5) - TEREPYSIZE / 10;
    p.colour = 0x80FFFFFFu;
    // The integer division gives 0 for remainders up to 29 and 1 from 30 to 49, so a flake's size
    // is 2 or 4.
    p.size = p.base_size = float((platform::crt_rand() % 50) / 30 + 1) * 2;
    w.flake_velocity[i][0] = 10;
    w.flake_velocity[i][1] = float(platform::crt_rand() % 6 - 3);
    w.flake_velocity[i][2] = float(platform::crt_rand() % 6 - 3);
}

} // namespace

void set_planet_weather()
{
    SurfaceWeather& w = surface_weather_state;
    const GrWar* war = ground_war(VisiblePlanet);
    const int kind = war ? war->weather : 0;
    w.background = war ? war->sky : 0;
    // An index outside the table leaves the fog colour as it was.
    if (w.background >= 0 && size_t(w.background) < terrain_backgrounds.size()) {
        const TerrainBackground& b = terrain_backgrounds[size_t(w.background)];
        w.fog_red = b.fog_red, w.fog_green = b.fog_green, w.fog_blue = b.fog_blue;
    }
    // A kind outside 0..2 (a damaged save) is clear sky, not the last planet's weather.
    if (kind == 2 && surface_weather) {
        w.raining = 1, w.rain_drop_count = 1000, w.snow_flake_count = 0;
        w.snow_shown = false, w.clear_sky = false;
    } else if (kind == 1 && surface_weather) {
        w.raining = 0, w.rain_drop_count = 0, w.snow_flake_count = 1000;
        w.snow_shown = true, w.clear_sky = false;
    } else {
        w.raining = 0, w.rain_drop_count = 0, w.snow_flake_count = 0;
        w.snow_shown = false, w.clear_sky = true;
    }
}

void create_snowflakes()
{
    SurfaceWeather& w = surface_weather_state;
    if (!w.snow_shown) return;
    w.flake_list = ParticleList{};
    w.flake_list.points = w.flakes;
    w.flake_list.sprite = load_texture("hopehely.bmp", 0, 0);
    w.flake_list.count = 1000;
    w.flake_list.blend = 100;
    add_empty_box(surface_scene.root, surface_scene.snow_box);
    attach_box_particles(surface_scene.snow_box, &w.flake_list, 1);
    for (int i = 0; i < 1000; ++i) {
        restart_flake(i);
        // restart_flake has put the flake at the far end; spreading x over the whole path keeps
        // the flakes from arriving as one sheet.
        w.flakes[i].x = -roll(TEREPXSIZE / 10);
    }
    set_box_position(surface_scene.snow_box, 0, colony_camera.x, -colony_camera.y);
}

void update_snow(float t)
{
    SurfaceWeather& w = surface_weather_state;
    if (!w.snow_shown) return;
    const float s = std::sin(t / 600);
    // The fourth root makes the count change fast near s = 0 and slowly at the peaks: s = 0.0625
    // gives 750 flakes and s = -0.0625 gives 250. As s stays within -1 to 1, the count stays
    // within the 1000 flakes that create_snowflakes filled.
    int n = int(std::sqrt(std::sqrt(std::fabs(s))) * 500);
    if (s < 0) n = -n;
    w.snow_flake_count = 500 + n;
    w.flake_list.count = w.snow_flake_count;
    for (int i = 0; i < w.snow_flake_count; ++i) {
        ParticlePoint& p = w.flakes[i];
        p.x += w.flake_velocity[i][0];
        p.y += w.flake_velocity[i][1];
        p.z += w.flake_velocity[i][2];
        if (p.x > 0) restart_flake(i);
    }
    set_box_position(surface_scene.snow_box, 0, colony_camera.x, -colony_camera.y);
}

void update_rain()
{
    SurfaceWeather& w = surface_weather_state;
    for (int i = 0; i < w.rain_drop_count; ++i) {
        float* d = w.drops[i];
        d[0] += d[3], d[1] += d[4], d[2] += d[5];
        if (d[0] > 0) {
            d[0] = TEREPXSIZE / -10;
            d[1] = roll(TEREPXSIZE / 5) - TEREPXSIZE / 10;
            d[2] = roll(TEREPYSIZE / 5) - TEREPYSIZE / 10;
            d[3] = 50, d[4] = 17, d[5] = 0;
        }
    }
    if (!w.raining) return;
    // While it rains, about one call in 400 lights the flash; the other calls set the light to 0,
    // so a flash lasts until a later call.
    if (platform::crt_rand() % 400 == 0) {
        set_light_colour(surface_scene.lightning_light, 96u << 16 | 96u << 8 | 128u);
        const int cue = platform::crt_rand() % 4;
        play_sound_cue(thunder_cues[cue], false);
    } else {
        set_light_colour(surface_scene.lightning_light, 0);
    }
}

void draw_rain()
{
    const SurfaceWeather& w = surface_weather_state;
    const bool special = planet_has_info(VisiblePlanet, 1910);
    const uint32_t top = special ? 0x1064FA64u : 0x109696C0u, bottom = special ? 0x8064FA64u : 0x809696C0u;
    for (int i = 0; i < w.rain_drop_count; ++i) {
        const float* d = w.drops[i];
        const Vector3 a{d[0], d[1] + colony_camera.x, d[2] - colony_camera.y};
        // The streak covers half of a drop's step of 50 and 17, that is 25 and 8.5, so it lies
        // along the fall.
        const Vector3 b{d[0] + 25, d[1] + colony_camera.x + 8.5f, d[2] - colony_camera.y};
        Vector3 va;
        world_to_view(a, va);
        // View z is negative in front of the camera; a drop that starts level with it or behind is
        // left out.
        if (va.z >= 0) continue;
        draw_line_3d_gradient(ColoredPoint{a.x, a.y, a.z, top}, ColoredPoint{b.x, b.y, b.z, bottom});
    }
}
