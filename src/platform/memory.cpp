/*
 * Turns the text of /proc/meminfo into byte counts. memory_status reads the file whole into a
 * string and passes it to parse_meminfo, which walks it line by line, picks out the keys it knows
 * and, lacking MemAvailable, works out an estimate from other lines. Neither keeps state between
 * calls.
 */
#include "platform/memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <limits>
#include <string>

namespace platform {
namespace {

uint64_t kb_to_bytes(uint64_t kb)
{
    constexpr uint64_t max = std::numeric_limits<uint64_t>::max();
    // Stops at the largest value instead of wrapping: 2 kB gives 2048, while anything above max /
    // 1024 gives max.
    return kb > max / 1024 ? max : kb * 1024;
}

} // namespace

bool parse_meminfo(std::string_view text, MemoryStatus& out)
{
    out = MemoryStatus{};
    bool have_total = false, have_available = false, have_free = false;
    uint64_t free_kb = 0, buffers_kb = 0, cached_kb = 0;
    // Line by line in place: the main loop reads this once a frame.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may lack a newline: end is then npos and the rest of the text is dropped,
        // which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        size_t at = colon + 1;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        // Past this check from_chars has a digit to start on, so the one error left is overflow;
        // the " kB" after the number just stops it.
        if (at == line.size() || line[at] < '0' || line[at] > '9') continue;
        uint64_t kb = 0;
        const auto [rest, error] = std::from_chars(line.data() + at, line.data() + line.size(), kb);
        (void)rest;
        if (error == std::errc::result_out_of_range) kb = std::numeric_limits<uint64_t>::max();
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
    // With 1000 free, 200 buffers and 3000 cached the estimate is 4200 kB. Buffers or Cached
    // missing from the text count as 0, but without MemFree there is no estimate and the result is
    // false.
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
    // Read whole with the system's calls (the main loop asks once a frame).
    std::string text;
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out = MemoryStatus{};
        return false;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(chunk, size_t(n));
    }
    ::close(fd);
    return parse_meminfo(text, out);
}

} // namespace platform
