#include "platform/memory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace platform {
namespace {

uint64_t kb_to_bytes(uint64_t kb)
{
    constexpr uint64_t max = std::numeric_limits<uint64_t>::max();
    return kb > max / 1024 ? max : kb * 1024;
}

} // namespace

bool parse_meminfo(std::string_view text, MemoryStatus& out)
{
    out = MemoryStatus{};
    bool have_total = false, have_available = false, have_free = false;
    uint64_t free_kb = 0, buffers_kb = 0, cached_kb = 0;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        const char* p = line.c_str() + colon + 1;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p < '0' || *p > '9') continue;
        errno = 0;
        unsigned long long v = std::strtoull(p, nullptr, 10);
        uint64_t kb = errno == ERANGE ? std::numeric_limits<uint64_t>::max() : v;
        if (key == "MemTotal") {
            out.total_physical = kb_to_bytes(kb);
            have_total = true;
        } else if (key == "MemAvailable") {
            out.available_physical = kb_to_bytes(kb);
            have_available = true;
        } else if (key == "MemFree") {
            free_kb = kb;
            have_free = true;
        } else if (key == "Buffers")
            buffers_kb = kb;
        else if (key == "Cached")
            cached_kb = kb;
        else if (key == "SwapTotal")
            out.total_page_file = kb_to_bytes(kb);
        else if (key == "SwapFree")
            out.available_page_file = kb_to_bytes(kb);
    }
    if (!have_available && have_free) {
        // Old kernels: free plus caches, saturating.
        uint64_t sum = free_kb;
        for (uint64_t add : {buffers_kb, cached_kb})
            sum = sum > std::numeric_limits<uint64_t>::max() - add ? std::numeric_limits<uint64_t>::max() : sum + add;
        out.available_physical = kb_to_bytes(sum);
        have_available = true;
    }
    return have_total && have_available;
}

bool memory_status(MemoryStatus& out)
{
    std::ifstream f("/proc/meminfo");
    if (!f) {
        out = MemoryStatus{};
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return parse_meminfo(ss.str(), out);
}

} // namespace platform
