// Saving and loading a full game (199 planets, 2,000 fleets): the stream, the zlib step and
// the whole slot file in memory.
#include "../tests/gamestate/save_fixture.h"
#include "gamestate/save.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_SaveFullGame(benchmark::State& state)
{
    build_full_game(199, 2000);
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        bool ok = save_game_to_bytes("bench", bytes);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SaveFullGame)->Unit(benchmark::kMillisecond);

static void BM_LoadFullGame(benchmark::State& state)
{
    build_full_game(199, 2000);
    std::vector<uint8_t> bytes;
    save_game_to_bytes("bench", bytes);
    for (auto _ : state) {
        bool ok = load_game_from_bytes(bytes.data(), bytes.size());
        if (!ok) state.SkipWithError(save_error_text.c_str());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LoadFullGame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
