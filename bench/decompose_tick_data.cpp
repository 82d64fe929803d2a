// Splitting one tick's data into its ordered command list: 1,000 commands of eight
// empires interleaved, as a busy tick of a full network game brings them.
#include "gamestate/lockstep.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> busy_tick(int commands)
{
    std::vector<uint8_t> data;
    for (int k = 0; k < commands; ++k) {
        int16_t head[4] = {static_cast<int16_t>(20 + k % 10), static_cast<int16_t>(1 + (k * 5) % 8), 4, 0};
        int32_t value = k;
        const uint8_t* h = reinterpret_cast<const uint8_t*>(head);
        data.insert(data.end(), h, h + 6);
        const uint8_t* v = reinterpret_cast<const uint8_t*>(&value);
        data.insert(data.end(), v, v + 4);
        data.push_back(0);
        data.push_back(0);
    }
    return data;
}

void BM_decompose_tick_data(benchmark::State& state)
{
    std::vector<uint8_t> data = busy_tick(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TickRecord record;
        record.ido = 100;
        record.data = data;
        decompose_tick_data(&record);
        benchmark::DoNotOptimize(record.commands.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_decompose_tick_data)->Arg(1000)->Arg(100);
BENCHMARK_MAIN();
