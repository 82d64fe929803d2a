// Rasterizer throughput: full-screen textured additive quads and many small depth-tested
// Gouraud triangles, into a 16-bit back surface as the game draws. Each iteration waits for
// the raster workers (OT2_RASTER_THREADS; "raster_threads" in the output).
#include <benchmark/benchmark.h>

#include <vector>

#include "raster_workloads.h"

using namespace platform;
using namespace raster_workloads;

namespace {

// Surfaces, device and vertices are made once before the loop, so an iteration times only the draw
// and the wait for it. The linear flag reaches the texture set-up through set_up_quads.
void full_screen_quad(benchmark::State& state, int w, int h, bool linear)
{
    Surface* back = surface_create(w, h, FORMAT_565);
    Surface* tex = make_texture(256);
    RasterDevice dev(back, nullptr);
    set_up_quads(dev, tex, linear);
    std::vector<TL> v = quad_corners(w, h);
    for (auto _ : state) {
        // Four corners and six indices make two triangles that together cover the w by h target.
        dev.draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), 4, QUAD_INDICES, 6, 0x18);
        // Without this wait, raster workers could still be drawing when the iteration's time is
        // taken.
        dev.flush();
        benchmark::DoNotOptimize(back->pixels.data());
    }
    state.counters["raster_threads"] = raster_thread_count();
    // Counts target pixels once per iteration: 640x480 adds 0.3072 million, so 1000 iterations in
    // 2 s report 153.6.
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
    Surface* back = surface_create(TRIANGLES_W, TRIANGLES_H, FORMAT_565);
    Surface* z = surface_create(TRIANGLES_W, TRIANGLES_H, FORMAT_Z16);
    // A null texture selects the untextured variant; the vertices are the same in both.
    Surface* tex = state.range(0) ? make_texture(64) : nullptr;
    RasterDevice dev(back, z);
    set_up_triangles(dev, tex);
    std::vector<TL> v = small_triangles();
    for (auto _ : state) {
        // Depths left by the previous iteration would otherwise decide which pixels pass, so each
        // one starts from the far value. The clear is part of the measured time.
        dev.clear(D3DCLEAR_ZBUFFER, nullptr, 0, 0, 1.0f);
        dev.draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), uint32_t(v.size()), 0x18);
        dev.flush();
        benchmark::DoNotOptimize(back->pixels.data());
    }
    state.counters["raster_threads"] = raster_thread_count();
    state.counters["triangles/s"] =
        benchmark::Counter(double(TRIANGLE_COUNT) * double(state.iterations()), benchmark::Counter::kIsRate);
    // tex is null in the untextured run, hence the check.
    for (Surface* s : {back, z, tex})
        if (s) surface_release(s);
}
BENCHMARK(BM_SmallGouraudTriangles)->Arg(1)->Arg(0)->ArgName("textured");

} // namespace

BENCHMARK_MAIN();
