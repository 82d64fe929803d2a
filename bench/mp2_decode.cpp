// Layer II decoding speed of the game's decoder against libmpg123 on the same file.
#include "audio/mp2.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 30 s of 44.1 kHz joint stereo at 192 kbit/s, encoded once by twolame.
const std::vector<uint8_t>& test_file()
{
    // Built on the first call and kept for the whole process, so both decoders get the same bytes.
    // The callers fetch it before their timed loops, which keeps the encoding out of the results.
    static std::vector<uint8_t> bytes = [] {
        char dir[] = "/tmp/ot2-bench-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        std::string raw = std::string(dir) + "/in.raw", mp2 = std::string(dir) + "/in.mp2";
        {
            // The inner scope closes the stream, and so flushes the samples to disk, before
            // twolame reads the file.
            std::ofstream f(raw, std::ios::binary);
            // A fixed seed makes the noise, and with it the input, the same in every run.
            uint32_t noise = 1;
            for (int i = 0; i < 44100 * 30; ++i) {
                double t = i / 44100.0;
                noise = noise * 1664525u + 1013904223u;
                double n = double(noise >> 16) / 65536.0 - 0.5;
                // n lies between -0.5 and 0.5, so the left channel peaks at about 9000 + 3000 +
                // 1000 = 13000 and the right at 8250, both well within 16 bits.
                int16_t l =
                    int16_t(9000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * 3150 * t) + 2000 * n);
                int16_t r = int16_t(7000 * std::sin(2 * M_PI * 554 * t) + 2500 * n);
                f.write(reinterpret_cast<const char*>(&l), 2);
                f.write(reinterpret_cast<const char*>(&r), 2);
            }
        }
        std::string cmd = "twolame --quiet -r -s 44100 -N 2 -m j -b 192 " + raw + " " + mp2;
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "bench_mp2_decode: twolame is needed to make the test file\n");
            std::exit(1);
        }
        std::ifstream in(mp2, std::ios::binary);
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The encoded file is already in memory, and rmdir removes only an empty folder, so both
        // files go first.
        std::remove(raw.c_str());
        std::remove(mp2.c_str());
        rmdir(dir);
        return b;
    }();
    return bytes;
}

size_t decode_ours(const std::vector<uint8_t>& file)
{
    static std::vector<uint8_t> pcm(1 << 16);
    Mp2StreamDecoder d;
    size_t total = 0;
    if (create_mp2_source_memory(d, file.data(), file.size())) {
        open_mp2_stream(d);
        for (;;) {
            int n = read_decoded_chunks(d, pcm.data(), int(pcm.size()));
            total += size_t(n);
            // An empty read alone does not end the loop; the decoder must also have reported the
            // end of its stream.
            if (n == 0 && d.end_of_stream) break;
        }
    }
    close_mp2_stream(d);
    return total;
}

size_t decode_mpg123(const std::vector<uint8_t>& file)
{
    static std::vector<uint8_t> pcm(1 << 16);
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clearing the format list and allowing a single entry pins the output to 16-bit stereo at
    // 44.1 kHz, which the byte rate used for the counters relies on.
    mpg123_format_none(h);
    mpg123_format(h, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(h);
    size_t total = 0, done = 0;
    // The first call hands over the whole file; the later ones pass no input and drain what is
    // buffered. MPG123_NEED_MORE is therefore the normal end here, and a format notice just goes
    // round the loop again.
    int r = mpg123_decode(h, file.data(), file.size(), pcm.data(), pcm.size(), &done);
    total += done;
    while (r != MPG123_ERR && r != MPG123_NEED_MORE) {
        r = mpg123_decode(h, nullptr, 0, pcm.data(), pcm.size(), &done);
        total += done;
    }
    mpg123_delete(h);
    return total;
}

void BM_Mp2DecodeOurs(benchmark::State& state)
{
    const auto& file = test_file();
    size_t bytes = 0;
    for (auto _ : state) bytes = decode_ours(file);
    // 176400 is 44100 samples * 2 channels * 2 bytes, one second of output. The counter scales one
    // pass by the iterations and divides by the time: 30 s decoded in 100 ms reads as 300.
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(bytes) / 176400.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Mp2DecodeOurs)->Unit(benchmark::kMillisecond);

void BM_Mp2DecodeLibmpg123(benchmark::State& state)
{
    const auto& file = test_file();
    size_t bytes = 0;
    for (auto _ : state) bytes = decode_mpg123(file);
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(bytes) / 176400.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Mp2DecodeLibmpg123)->Unit(benchmark::kMillisecond);

template <typename F>
double best_of(int runs, F f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f());
        // The shortest run is kept because other load on the machine can only lengthen a run.
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    mpg123_init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // If a filter left out the decoding benchmarks, the test file is made here, still before
    // best_of starts its clock. A printed ratio above 1 means the game's decoder is the slower
    // one.
    const auto& file = test_file();
    double ours = best_of(5, [&] { return decode_ours(file); });
    double ref = best_of(5, [&] { return decode_mpg123(file); });
    std::printf("30 s of Layer II: ours %.1f ms, libmpg123 %.1f ms, ratio %.2f\n", ours * 1000, ref * 1000, ours / ref);
    benchmark::Shutdown();
    mpg123_exit();
    return 0;
}
