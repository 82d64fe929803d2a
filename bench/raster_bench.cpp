// Rasterizer throughput: full-screen textured additive quads and many small depth-tested
// Gouraud triangles, into a 16-bit back surface as the game draws. Each iteration waits for
// the raster workers (OT2_RASTER_THREADS; "raster_threads" in the output).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/display.h"
#include "platform/raster.h"

using namespace platform;

namespace {

using TL = D3DTLVERTEX;

Surface* make_texture(int size)
{
    Surface* t = surface_create(size, size, FORMAT_565);
    std::vector<uint32_t> argb(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            argb[size_t(y) * size + x] = 0xFF000000u | uint32_t(x * 7) << 16 | uint32_t(y * 3) << 8 | uint32_t(x ^ y);
    surface_write_argb(t, 0, 0, size, size, argb.data(), size);
    return t;
}

void full_screen_quad(benchmark::State& state, int w, int h, bool linear)
{
    Surface* back = surface_create(w, h, FORMAT_565);
    Surface* tex = make_texture(256);
    RasterDevice dev(back, nullptr);
    dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    dev.set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    dev.set_render_state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    dev.set_render_state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    dev.set_texture(0, tex);
    dev.set_texture_stage_state(0, D3DTSS_MAGFILTER, linear ? D3DTFG_LINEAR : D3DTFG_POINT);
    float fw = float(w), fh = float(h);
    TL v[4] = {{0, 0, 0.5f, 0.5f, 0xFF404040, 0, 0, 0},
               {fw, 0, 0.5f, 0.5f, 0xFF404040, 0, 1, 0},
               {0, fh, 0.5f, 0.5f, 0xFF404040, 0, 0, 1},
               {fw, fh, 0.5f, 0.5f, 0xFF404040, 0, 1, 1}};
    uint16_t idx[6] = {0, 1, 2, 1, 2, 3};
    for (auto _ : state) {
        dev.draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 4, idx, 6, 0x18);
        dev.flush();
        benchmark::DoNotOptimize(back->pixels.data());
    }
    state.counters["raster_threads"] = raster_thread_count();
    state.counters["Mpixels/s"] =
        benchmark::Counter(double(w) * h * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    surface_release(back);
    surface_release(tex);
}

void BM_FullScreenAdditiveQuad640(benchmark::State& s) { full_screen_quad(s, 640, 480, s.range(0) != 0); }
void BM_FullScreenAdditiveQuad1024(benchmark::State& s) { full_screen_quad(s, 1024, 768, s.range(0) != 0); }
BENCHMARK(BM_FullScreenAdditiveQuad640)->Arg(0)->Arg(1)->ArgName("bilinear");
BENCHMARK(BM_FullScreenAdditiveQuad1024)->Arg(0)->Arg(1)->ArgName("bilinear");

void BM_SmallGouraudTriangles(benchmark::State& state)
{
    Surface* back = surface_create(640, 480, FORMAT_565);
    Surface* z = surface_create(640, 480, FORMAT_Z16);
    Surface* tex = make_texture(64);
    RasterDevice dev(back, z);
    dev.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    dev.set_render_state(D3DRENDERSTATE_ZENABLE, 1);
    dev.set_render_state(D3DRENDERSTATE_ZWRITEENABLE, 1);
    dev.set_texture(0, tex);
    dev.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    std::vector<TL> v;
    uint32_t seed = 12345;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int i = 0; i < 10000; ++i) {
        float x = float(rnd() % 620), y = float(rnd() % 460), zz = float(rnd()) / 65536.0f;
        v.push_back({x, y, zz, 1 - zz, 0xFFFF0000u, 0, 0, 0});
        v.push_back({x + 12.5f, y + 3.25f, zz, 1 - zz, 0xFF00FF00u, 0, 1, 0});
        v.push_back({x + 4.75f, y + 14.5f, zz, 1 - zz, 0xFF0000FFu, 0, 0, 1});
    }
    for (auto _ : state) {
        dev.clear(D3DCLEAR_ZBUFFER, nullptr, 0, 0, 1.0f);
        dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), uint32_t(v.size()), 0x18);
        dev.flush();
        benchmark::DoNotOptimize(back->pixels.data());
    }
    state.counters["raster_threads"] = raster_thread_count();
    state.counters["triangles/s"] =
        benchmark::Counter(10000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    for (Surface* s : {back, z, tex}) surface_release(s);
}
BENCHMARK(BM_SmallGouraudTriangles);

} // namespace

BENCHMARK_MAIN();
