// Additive blending of the message screen's 334 x 188 galaxy picture, in the 16-bit 5-6-5
// layout and in 32-bit pixels.
#include <benchmark/benchmark.h>

#include <vector>

#include "display/blend.h"
#include "display/ddutil.h"

namespace {

constexpr int COUNT = 334, ROWS = 188;

// Both pixel sizes share the source picture, which has three bytes per pixel, and only the
// target's size follows `bytes`.
void blend_rect(benchmark::State& state, int bytes)
{
    compute_channel_layout(platform::FORMAT_565, channel_layout);
    std::vector<uint8_t> source(size_t(COUNT) * ROWS * 3);
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 37 >> 3);
    std::vector<uint8_t> pixels(size_t(COUNT) * ROWS * size_t(bytes));
    for (auto _ : state) {
        // Blending adds to what is there, so without a refill the values would climb from one
        // iteration to the next. The fill is part of the measured time.
        std::fill(pixels.begin(), pixels.end(), uint8_t(0x20));
        blend_add_rect(bytes, pixels.data(), source.data(), COUNT, ROWS);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Items are pixels, 62,792 per iteration.
    state.SetItemsProcessed(state.iterations() * COUNT * ROWS);
}

void BM_BlendRect565(benchmark::State& state) { blend_rect(state, 2); }
void BM_BlendRect32(benchmark::State& state) { blend_rect(state, 4); }

} // namespace

BENCHMARK(BM_BlendRect565);
BENCHMARK(BM_BlendRect32);
BENCHMARK_MAIN();
