// Mixing 32 whole-file voices and 2 streams for 10 s of output on the null device.
#include "audio/soundenginemain.h"
#include "platform/clock.h"
#include "platform/sound.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Builds a complete 16-bit PCM WAV image in memory: samples first, so that the header can carry
// their byte count.
std::string wave(int channels, int rate, int frames, double hz)
{
    std::string data;
    for (int i = 0; i < frames * channels; ++i) {
        // The integer division i / channels gives both samples of a stereo frame the same phase: i
        // = 6 and 7 both belong to frame 3.
        int16_t v = int16_t(8000 * std::sin(2 * M_PI * hz * (i / channels) / rate));
        data += char(v & 0xFF);
        data += char((v >> 8) & 0xFF);
    }
    // The braces build each string from a list of chars, so zero bytes stay in the header instead
    // of ending it.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The RIFF size leaves out its own first 8 bytes, hence 36 for the rest of the 44-byte header.
    return "RIFF" + u32(uint32_t(36 + data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(uint16_t(channels)) +
           u32(uint32_t(rate)) + u32(uint32_t(rate * channels * 2)) + u16(uint16_t(channels * 2)) + u16(16) + "data" +
           u32(uint32_t(data.size())) + data;
}

void BM_Mix32VoicesAnd2Streams10s(benchmark::State& state)
{
    char dir[] = "/tmp/ot2-mix-XXXXXX";
    // mkdtemp writes the final name into dir, which must therefore be a writable array; the
    // relative file names below depend on the chdir.
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    for (int i = 0; i < 4; ++i) {
        // Even files are mono at 22050 Hz, odd ones stereo at 44100 Hz; the longest lasts about
        // 1.8 s, so voices must loop to fill 10 s.
        std::string w = wave(1 + i % 2, i % 2 ? 44100 : 22050, 30000 + 5000 * i, 220.0 * (i + 1));
        std::FILE* f = std::fopen(("v" + std::to_string(i) + ".wav").c_str(), "wb");
        std::fwrite(w.data(), 1, w.size(), f);
        std::fclose(f);
    }
    std::string music = wave(2, 44100, 44100 * 3, 330);
    std::FILE* f = std::fopen("music.wav", "wb");
    std::fwrite(music.data(), 1, music.size(), f);
    std::fclose(f);

    setenv("OT2_CLOCK_STEP_MS", "10", 1);
    platform::reset_clock_for_tests();
    platform::sound_capture_enable(false);
    for (auto _ : state) {
        state.PauseTiming();
        reset_sound_engine_for_tests();
        init_sound_engine(nullptr, platform::SOFTWARE_MIXER_DESCRIPTION, 44100);
        std::vector<SoundHandle> handles;
        for (int i = 0; i < 32; ++i) {
            SoundHandle h = -1;
            sound_engine_load("v" + std::to_string(i % 4) + ".wav", 0, h);
            sound_engine_set_volume(h, -300 - 50 * i);
            // Pans run from -8000 to 7500, with voice 16 at 0.
            sound_engine_set_pan(h, (i - 16) * 500);
            sound_engine_play(h, SOUND_LOOP);
        }
        for (int i = 0; i < 2; ++i) {
            SoundHandle h = -1;
            sound_engine_load("music.wav", SOUND_STREAM | SOUND_LOOP, h);
            sound_engine_set_volume(h, -600);
            sound_engine_play(h, SOUND_LOOP);
        }
        state.ResumeTiming();
        for (int t = 0; t < 10000; t += 10) {
            platform::sleep_ms(10);
            // The argument is 1 on every tenth poll, once per 100 ms of the stepped time.
            sound_engine_poll(t % 100 == 0 ? 1 : 0);
        }
    }
    reset_sound_engine_for_tests();
    // Ten seconds of output per iteration over the measured time: 50 ms an iteration would report
    // 200.
    state.counters["realtime_factor"] = benchmark::Counter(10.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Mix32VoicesAnd2Streams10s)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
