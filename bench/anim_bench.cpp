// Decoding talking-head frames (256 x 256, half of each frame changing) into the frame
// surface, with and without LZSS.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tools/mkdata/anim_writer.h"
#include "display/anim.h"

namespace {

// Builds the animation in memory from a fixed seed, so the plain and the LZSS run decode the same
// 16 pictures and differ only in packing.
std::vector<uint8_t> head_file(bool lzss)
{
    const int w = 256, h = 256, count = 16;
    animwriter::Palette palette{};
    // The cast wraps at 256: entry 52 gives 260, stored as 4.
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(i * 5);
    std::vector<animwriter::Frame> frames;
    uint32_t seed = 7;
    for (int f = 0; f < count; ++f) {
        animwriter::Frame frame;
        frame.pixels.resize(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Unsigned overflow wraps by definition here. The noise is taken from a high bit
                // because the low bits of such a generator repeat quickly.
                seed = seed * 1103515245 + 12345;
                // The lower half moves (a mouth), with runs of equal colours and some noise.
                uint8_t c = y < h / 2 ? uint8_t(x / 16 + y / 16) : uint8_t((x + f * 3) / 8 + ((seed >> 28) & 1));
                frame.pixels[size_t(y) * w + x] = c;
            }
        frames.push_back(std::move(frame));
    }
    animwriter::Options options;
    options.lzss = lzss;
    return animwriter::write_anim(w, h, palette, frames, options);
}

void decode_frames(benchmark::State& state, bool lzss)
{
    const std::vector<uint8_t> file = head_file(lzss);
    if (!open_anim_from_memory("bench.ani", file, 1, 25)) {
        state.SkipWithError("animation refused");
        return;
    }
    for (auto _ : state) {
        // A false result means no frame was decoded. The player is then put back to the first
        // frame and decoding is tried again, so the file loops for as many iterations as the
        // benchmark asks for. Position and frame number must be reset together.
        if (!decode_anim_frame()) {
            anim_player.position = ANIM_FIRST_FRAME;
            anim_player.current_frame = 0;
            decode_anim_frame();
        }
        benchmark::DoNotOptimize(anim_player.frame_pixels);
    }
    close_anim();
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodeFrame(benchmark::State& state) { decode_frames(state, false); }
void BM_DecodeFrameLzss(benchmark::State& state) { decode_frames(state, true); }

} // namespace

BENCHMARK(BM_DecodeFrame);
BENCHMARK(BM_DecodeFrameLzss);
BENCHMARK_MAIN();
