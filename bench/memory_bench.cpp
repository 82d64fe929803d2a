// The memory status the main loop reads once a frame (the low-memory warning).
#include <benchmark/benchmark.h>

#include "platform/memory.h"

namespace {

void BM_MemoryStatus(benchmark::State& state)
{
    platform::MemoryStatus status;
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::memory_status(status));
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_MemoryStatus)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
