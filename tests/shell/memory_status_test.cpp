// The memory measurement behind the low-memory flags and the free-memory line that cheat mode
// and a very low memory show: a machine with many gigabytes free shows what it has.
#include "shell/main.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr uint64_t KB = 1024, MB = 1024 * KB, GB = 1024 * MB;

struct MemoryCase {
    const char* name;
    platform::MemoryStatus status;
    const char* line;
    uint8_t low, very_low;
};

const MemoryCase CASES[] = {
    {"plenty, more than 2 GiB", {16 * GB, 8 * GB, 2 * GB, 2 * GB}, "Free memory: 10485760 kilobytes", 0, 0},
    {"more than 4 GiB, no page file", {64 * GB, 40 * GB, 0, 0}, "Free memory: 41943040 kilobytes", 0, 0},
    {"low: 19 MB", {1 * GB, 19000000, 0, 0}, "Free memory: 18554 kilobytes", 1, 0},
    {"very low: 4 MB", {1 * GB, 4000000, 0, 0}, "Free memory: 3906 kilobytes", 1, 1},
    {"page file mostly used", {1 * GB, 900 * MB, 2 * GB, 1 * GB}, "Free memory: 1970176 kilobytes", 1, 0},
};

TEST(MemoryStatus, TheFreeMemoryLineShowsTheRealAmountAndTheFlagsFollowTheThresholds)
{
    for (const MemoryCase& c : CASES) {
        SCOPED_TRACE(c.name);
        measure_free_memory(&c.status);
        EXPECT_EQ(free_memory_text(), c.line);
        EXPECT_EQ(low_memory, c.low);
        EXPECT_EQ(very_low_memory, c.very_low);
    }
}

TEST(MemoryStatus, AnUnknownStatusWarnsOfNothing)
{
    measure_free_memory(nullptr);
    EXPECT_EQ(low_memory, 0);
    EXPECT_EQ(very_low_memory, 0);
    EXPECT_GT(free_memory, 100000000);
}

} // namespace
