// Bitmap-font text: 300 texts of 30 glyphs a frame, at 640x480 in 16 bits.
#include <benchmark/benchmark.h>

#include <vector>

#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/rotate.h"
#include "platform/display.h"
#include "platform/raster.h"

namespace {

// Draws 300 strings per iteration from a synthetic 256x256 font sheet loaded into image 84, then
// ends the scene inside the timed loop, so that work is measured too.
void BM_Texts300x30(benchmark::State& state)
{
    set_display_mode(640, 480, 16);
    create_blank_image(84, 256, 256);
    std::vector<uint32_t> font(256 * 256);
    // 7919 leaves remainder 4 when divided by 5, so in every run of five texels the first and last
    // are opaque white and the middle three opaque black.
    for (size_t i = 0; i < font.size(); ++i) font[i] = ((i * 7919) % 5) < 2 ? 0xFFFFFFFFu : 0xFF000000u;
    platform::surface_write_argb(get_image_surface(84), 0, 0, 256, 256, font.data(), 256);
    const char* line = "Orvandel Tessaryne 2: 1234567";
    for (auto _ : state) {
        // The moduli keep the start positions within x 0 to 459 and y 0 to 469.
        for (int i = 0; i < 300; ++i) KiirStr(line, (i * 37) % 460, (i * 13) % 470, 0, 2 + i % 3, 0, 2 + i % 40);
        end_scene();
        benchmark::DoNotOptimize(back_buffer->pixels.data());
    }
    state.counters["raster_threads"] = platform::raster_thread_count();
    state.counters["texts/s"] = benchmark::Counter(300.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    release_image_tile(&font_tile);
    unload_image(84);
    release_display_objects(1);
}
BENCHMARK(BM_Texts300x30);

} // namespace

BENCHMARK_MAIN();
