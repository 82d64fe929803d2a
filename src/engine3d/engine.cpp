// Engine set-up: the light and fog tables, the device's facts and defaults, the gamma ramp.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "engine3d/rotate.h"
#include "engine3d/selftest.h"
#include "engine3d/scene.h"
#include "platform/display.h"
#include "base/options.h"

using namespace platform;

// Prepares the renderer: lookup tables for lighting and fog, device facts, default render states
// and the gamma ramp. init_3d_engine builds the tables first, then reads the device's abilities,
// which the default states depend on. Fog parameters can be changed later and rebuild the fog
// tables alone. The gamma ramp is recomputed when its setting differs from the one last applied.
uint16_t light_table_main[8192];
uint16_t light_table_highlight[8192];
float fog_start = 100.0f, fog_range = 10000.0f;
uint32_t fog_colour = 0xFFC0B1FFu;
uint8_t fog_table[FOG_TABLE_SIZE];
uint32_t fog_colour_table[FOG_TABLE_SIZE];
uint8_t single_pass_dual_texture = 0;
uint8_t device_is_savage4 = 0;
uint8_t shadows_enabled = 1;
TextureSet* shadow_map_texture = nullptr;

void build_fog_ramp()
{
    // A zero range would divide by zero: it is taken as the smallest that keeps the ramp a step.
    const float range = fog_range > 1e-6f || fog_range < -1e-6f ? fog_range : 1e-6f;
    const float k = 255.0f / range;
    for (int i = 0; i < FOG_TABLE_SIZE; ++i) {
        const float v = 255.0f - (float(i) - fog_start) * k;
        int f = 0;
        // Values below zero give 0 and large ones 254, both settled before the conversion so that
        // it does not get a number beyond the integer range.
        if (v >= 0) f = v >= 8388607.0f ? 254 : std::min(float_to_int_fast(v), 254);
        fog_table[i] = uint8_t(f);
        // The grey fades twice as fast as the fog value: 204 gives 153, stored as 0xFF999999, and
        // 127 or less gives black.
        const int g = std::max(2 * f - 255, 0);
        fog_colour_table[i] = 0xFF000000u + uint32_t(g) * 0x010101u;
    }
}

void build_light_tables(float exponent)
{
    build_fog_ramp();
    // This comes to 2896; the entries from there on are zero in both tables.
    const int count = int(std::sqrt(2.0f) / 4.0f * 8192.0f);
    // Each squaring doubles the power of the cosine: exponent 2 gives 6 squarings, the 64th power,
    // and so a narrow highlight.
    int squarings = int(std::ceil(3.0f * exponent));
    if (3.0f * exponent <= 0)
        squarings = 0;
    else if (squarings < 1)
        squarings = 1;
    for (int i = 0; i < 8192; ++i) {
        if (i >= count) {
            light_table_main[i] = light_table_highlight[i] = 0;
            continue;
        }
        // Falls from 255 at index 0; index 2172 is three quarters of the way and gives 127.
        light_table_main[i] = uint16_t(255.0f * std::sqrt(1.0f - float(i) / float(count)));
        // The angle runs from 0 to just under a quarter turn, so the cosine stays positive.
        float c = std::cos(float(i) * 3.141f / float(count) / 2.0f);
        for (int n = 0; n < squarings; ++n) c *= c;
        light_table_highlight[i] = uint16_t(255.0f * c);
    }
}

void set_fog_parameters(float start, float second)
{
    fog_start = start;
    // From 100 to 400 the range becomes about 10000, the distance over which the ramp falls by
    // 255.
    fog_range = (second - start) / 0.03f;
    build_fog_ramp();
}

void set_fog_colour(uint32_t colour) { fog_colour = colour; }

void set_vertex_fog_limit(XVOStruct* mesh, int vertex, float value)
{
    if (!mesh || vertex < 0 || vertex >= mesh->hp) return;
    // Stored in 255ths with the fraction cut off: 0.5 becomes 127.
    mesh->vertices[vertex].fog_limit = int32_t(value * 255.0f);
}

bool device_description_is_savage4(const char* description)
{
    std::string d(description ? description : "");
    // Text past the first 127 characters plays no part in the match.
    if (d.size() > 127) d.resize(127);
    for (char& ch : d) ch = char(std::toupper(uint8_t(ch)));
    return d.find("SAVAGE4") != std::string::npos;
}

void apply_gamma_ramp()
{
    if (!gamma_available || gamma_setting == gamma_applied) return;
    gamma_applied = gamma_setting;
    const int g = gamma_setting;
    // Setting 50 gives 32767, the straight ramp's middle; 100 gives 65535 and 0 gives -1, which
    // the clamp below catches.
    const int m = (g - 50) * 32768 / 50 + 32767;
    // Three points of four floats, with the ramp position first and the output level second; the
    // setting moves the middle one alone.
    const float path[12] = {0, 0, 0, 0, 128, float(m), 0, 0, 255, 65535, 0, 0};
    // Two segments of 128 steps plus the final point make 257 samples; the ramp uses the first
    // 256.
    float samples[257 * 4];
    int n = 0;
    resample_spline_path(path, 3, 128, samples, &n);
    uint16_t ramp[256];
    for (int i = 0; i < 256; ++i) {
        float y = samples[i * 4 + 1];
        // The spline can swing beyond its points, so the level is clamped before it is narrowed to
        // 16 bits.
        ramp[i] = uint16_t(y < 0 ? 0 : y > 65535 ? 65535 : y);
    }
    platform::display_set_gamma_ramp(ramp, ramp, ramp);
}

namespace {
void set_render_state_defaults()
{
    reset_render_state_cache();
    set_render_state_cached(D3DRENDERSTATE_FOGENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, 1);
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, 1);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    set_texture_surface_cached(nullptr);
    set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_FOGCOLOR, 0x00FFFFFF);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    set_render_state_cached(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS);
    set_stage0_state_cached(D3DTSS_MINFILTER, D3DTFN_LINEAR);
    set_stage0_state_cached(D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    set_stage0_state_cached(D3DTSS_TEXCOORDINDEX, 0);
    set_stage0_state_cached(D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    d3d_device->set_texture_stage_state(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d3d_device->set_texture_stage_state(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d3d_device->set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d3d_device->set_texture_stage_state(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d3d_device->set_texture_stage_state(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d3d_device->set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // Stage 1 is touched only on devices that can take more than one texture at once.
    if (single_pass_dual_texture) {
        set_stage1_texture_cached(nullptr);
        set_stage1_state_cached(D3DTSS_MINFILTER, D3DTFN_LINEAR);
        set_stage1_state_cached(D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        set_stage1_state_cached(D3DTSS_TEXCOORDINDEX, 1);
        set_stage1_state_cached(D3DTSS_COLORARG1, D3DTA_CURRENT);
        set_stage1_state_cached(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        set_stage1_state_cached(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        set_stage1_state_cached(D3DTSS_COLOROP, D3DTOP_MODULATE);
        set_stage1_state_cached(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        // Replaces the two operations set just above, so the second stage starts switched off.
        set_stage1_state_cached(D3DTSS_COLOROP, D3DTOP_DISABLE);
        set_stage1_state_cached(D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    // With colour-keyed textures, alpha comes from the vertex colour alone instead of texture
    // times vertex colour.
    if (colour_key_textures) {
        d3d_device->set_texture_stage_state(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d3d_device->set_texture_stage_state(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        d3d_device->set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    }
}
} // namespace

void init_3d_engine()
{
    arena_reset();
    build_light_tables(2.0f);
    if (back_buffer) {
        SurfaceLock lock;
        if (surface_lock(back_buffer, &lock) == 0) surface_unlock(back_buffer);
    }
    frame_stats.unused_b = frame_stats.unused_c = 0;
    // Our display always applies a gamma ramp on present.
    gamma_available = 1;
    // A value that differs from any ordinary setting, so the next apply_gamma_ramp does not skip
    // its work.
    gamma_applied = -1;
    if (d3d_device) {
        // Must precede set_render_state_defaults, which reads this flag to decide on the second
        // stage.
        single_pass_dual_texture = d3d_device->caps().max_simultaneous_textures > 1;
        device_is_savage4 = device_description_is_savage4(direct_draw4 ? direct_draw4->description.c_str() : "");
        set_render_state_defaults();
    }
    run_render_tests();
}
