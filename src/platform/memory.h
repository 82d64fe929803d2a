// Memory status for the start-up's low-memory warning: physical memory and page file, from
// /proc/meminfo.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform {

struct MemoryStatus {
    uint64_t total_physical = 0;     // bytes
    uint64_t available_physical = 0; // bytes
    uint64_t total_page_file = 0;    // swap, bytes
    uint64_t available_page_file = 0;
};

// False when /proc/meminfo cannot be read (the fields stay 0).
bool memory_status(MemoryStatus& out);
// The same from the text of a meminfo file; kB values, sums saturate instead of wrapping.
bool parse_meminfo(std::string_view text, MemoryStatus& out);

} // namespace platform
