// The sun's lens flare over the surface: a red probe dot drawn where the sun is, before the
// terrain and buildings, tells on the finished picture whether anything covers the sun; the
// flare grows while it is seen and fades while it is covered.
#include "surfaceview/surface_view.h"

#include <algorithm>
#include <cmath>

#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "engine3d/rotate.h"
#include "engine3d/texcache.h"

using namespace platform;

namespace {

// Where the sun stands in the world (h, x, y).
constexpr float SUN_POINT[3] = {-2000, -6000, -6000};

// Display pixels to the virtual 640 x 480 screen and back.
float virtual_x(float px) { return px * 639 / float(std::max(1, display_width - 1)); }
float virtual_y(float py) { return py * 479 / float(std::max(1, display_height - 1)); }
float pixel_x(float vx) { return vx * float(std::max(1, display_width - 1)) / 639; }
float pixel_y(float vy) { return vy * float(std::max(1, display_height - 1)) / 479; }

// The probe still shows on the picture: nothing was drawn over it.
bool probe_uncovered(int x, int y)
{
    if (!lock_back_buffer()) return false;
    const uint32_t c = read_screen_pixel(x, y);
    unlock_back_buffer();
    const int r = int(c & 255), g = int(c >> 8 & 255), b = int(c >> 16 & 255);
    return r >= 240 && g < 15 && b < 15;
}

} // namespace

bool sun_probe_spot(float& x, float& y)
{
    if (!surface_weather_state.clear_sky) return false;
    Vector3 view{};
    world_to_view(Vector3{SUN_POINT[0], SUN_POINT[1], SUN_POINT[2]}, view);
    if (!(view.z < 0)) return false;
    Vector3 screen{};
    project_to_screen(view, screen);
    // A little beyond the picture's edges still counts (the flare reaches in from there).
    if (screen.x < -10 || screen.x >= 650 * float(display_width) / 640 || screen.y < -10 ||
        screen.y >= 490 * float(display_height) / 480)
        return false;
    x = screen.x, y = screen.y;
    return true;
}

void draw_sun_probe(int)
{
    SurfaceViewState& v = surface_view;
    v.sun_x = v.sun_y = -1;
    v.sun_shown = sun_probe_spot(v.sun_x, v.sun_y);
    if (v.sun_shown) draw_point(int(virtual_x(v.sun_x)), int(virtual_y(v.sun_y)), 255, 0, 0, 0);
}

LensFlareLayout lens_flare_layout(float sun_x, float sun_y, float intensity)
{
    // Each sprite on the line from the sun through the middle of the screen, at its share of
    // the way and its fraction of the size.
    struct Row {
        int texture;
        float fx, fy, size;
        bool at_sun;
    };
    static const Row ROWS[8] = {{0, 0, 0, 1, true},           {1, 1.2f, 1.2f, 1, false},
                                {7, 0.9f, 1.0f, 0.5f, false}, {6, 0.6f, 0.8f, 0.25f, false},
                                {4, -0.1f, -0.1f, 0.125f, false}, {3, -0.3f, -0.3f, 0.125f, false},
                                {5, -0.6f, -0.7f, 0.0625f, false}, {2, -1.3f, -1.3f, 0.0625f, false}};
    LensFlareLayout out;
    const float dx = 320 - sun_x, dy = 240 - sun_y;
    out.distance = std::sqrt(dx * dx + dy * dy);
    if (out.distance == 0) out.distance = 0.01f;
    for (int i = 0; i < 8; ++i) {
        const Row& r = ROWS[i];
        FlareSprite& s = out.sprites[i];
        s.texture = r.texture;
        s.x = r.at_sun ? sun_x : 320 + r.fx * dx;
        s.y = r.at_sun ? sun_y : 240 + r.fy * dy;
        s.half_size = intensity * r.size;
    }
    return out;
}

void draw_flare_sprite(float x, float y, int alpha, float half_size)
{
    if (!d3d_device) return;
    begin_scene_once();
    const float z = 1.52587890625e-05f;
    const uint32_t c = uint32_t(std::clamp(alpha, 0, 255)) << 24 | 0xFFFFFFu;
    const TLVertex a{x - half_size, y - half_size, z, 0.5f, c, 0, 0, 0};
    const TLVertex b{x + half_size, y - half_size, z, 0.5f, c, 0, 1, 0};
    const TLVertex d{x + half_size, y + half_size, z, 0.5f, c, 0, 1, 1};
    const TLVertex e{x - half_size, y + half_size, z, 0.5f, c, 0, 0, 1};
    const TLVertex v[6] = {a, b, d, a, d, e};
    // Light added over the picture, as strong as the flare's alpha.
    set_render_state_cached(D3DRENDERSTATE_FOGENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    set_stage0_state_cached(D3DTSS_MINFILTER, D3DTFN_LINEAR);
    set_stage0_state_cached(D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    set_stage0_state_cached(D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    check_dd_result(d3d_device->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 6, DRAW_FLAGS), "lens", 1);
    frame_stats.other_faces += 2;
}

void draw_lens_flare(float sun_x, float sun_y, float maximum)
{
    SurfaceViewState& v = surface_view;
    const bool valid = sun_x >= 0 && sun_y >= 0;
    // Seen: the probe's red is still on the picture at the sun's pixel.
    const bool on_screen = valid && sun_x < float(display_width) && sun_y < float(display_height);
    v.sun_rate = on_screen && probe_uncovered(int(sun_x), int(sun_y)) ? 1.0f : -1.0f;
    if (v.sun_value == -1.0f) v.sun_value = maximum;
    v.sun_value = std::min(v.sun_value, maximum);
    if (!(v.sun_value > 1) || !valid) return;
    const int alpha = int(v.sun_value / maximum * 255);
    const LensFlareLayout layout = lens_flare_layout(virtual_x(sun_x), virtual_y(sun_y), v.sun_value);
    const float scale = float(display_width) / 640;
    for (const FlareSprite& s : layout.sprites) {
        set_texture_cached(surface_scene.lens_textures[s.texture]);
        draw_flare_sprite(pixel_x(s.x), pixel_y(s.y), alpha, s.half_size * scale);
    }
}
