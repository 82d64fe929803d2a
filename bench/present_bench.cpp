// The conversion of a back surface to the window's pixels at presenting, alone: 16-bit 565 and
// 32-bit back surfaces at 1024x768 and 1280x1024, with the identity gamma ramp and with the one
// the default gamma setting makes (the usual case in play). The picture is a drawn-looking one:
// smooth ramps with noise, so the pixel values spread as a frame's do.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/raster.h"

namespace {

using namespace platform;

void fill(Surface* s)
{
    uint32_t seed = 12345;
    std::vector<uint32_t> argb(size_t(s->width) * size_t(s->height));
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t noise = (seed >> 16) & 15;
            const uint32_t r = (x * 255 / s->width + noise) & 255, g = (y * 255 / s->height + noise) & 255,
                           b = ((x + y) * 127 / s->width + noise) & 255;
            argb[size_t(y) * size_t(s->width) + size_t(x)] = r << 16 | g << 8 | b;
        }
    surface_write_argb(s, 0, 0, s->width, s->height, argb.data(), s->width);
}

void convert(benchmark::State& state, const PixelFormat& format, bool ramp)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    Surface* back = surface_create(w, h, format);
    fill(back);
    if (ramp) {
        // A curve brightening the middle, as the gamma setting's spline does.
        uint16_t curve[256];
        for (int i = 0; i < 256; ++i) curve[i] = uint16_t(65535.0 * (i / 255.0) * (2 - i / 255.0));
        display_set_gamma_ramp(curve, curve, curve);
    } else {
        display_reset_gamma_ramp();
    }
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    // With raster threads the rows are converted on them too.
    Surface* target = surface_create(8, 8, format);
    RasterDevice* device = state.range(2) ? (raster_set_thread_count(int(state.range(2))), new RasterDevice(target, nullptr)) : nullptr;
    for (auto _ : state) {
        display_convert_for_present(back, out.data(), w);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 4);
    display_reset_gamma_ramp();
    delete device;
    surface_release(target);
    surface_release(back);
}

void BM_Convert565(benchmark::State& s) { convert(s, FORMAT_565, false); }
void BM_Convert565Gamma(benchmark::State& s) { convert(s, FORMAT_565, true); }
void BM_ConvertX888(benchmark::State& s) { convert(s, FORMAT_X888, false); }
void BM_ConvertX888Gamma(benchmark::State& s) { convert(s, FORMAT_X888, true); }
BENCHMARK(BM_Convert565)->Args({1024, 768, 0})->Args({1024, 768, 4})->Args({1024, 768, 15})->Args({1280, 1024, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Convert565Gamma)->Args({1024, 768, 0})->Args({1024, 768, 4})->Args({1024, 768, 15})->Args({1280, 1024, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertX888)->Args({1024, 768, 0})->Args({1024, 768, 4})->Args({1024, 768, 15})->Args({1280, 1024, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertX888Gamma)->Args({1024, 768, 0})->Args({1024, 768, 4})->Args({1024, 768, 15})->Args({1280, 1024, 0})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
