// A tutorial mouse recording (".mou") from the input: a count that does not fit the file or the
// 50,000 entries is refused; an accepted file writes back to the bytes it was read from.
#include "info/tutorial.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<TutorialMouseEvent> entries;
    std::string error;
    if (!parse_mouse_recording(data, size, entries, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (entries.size() > size_t(INPUT_RECORDING_CAPACITY)) std::abort();
    std::vector<uint8_t> back = mouse_recording_bytes(entries.data(), int(entries.size()));
    // Entries whose has-keys byte is neither 0 nor 1 are written as read; the rest of the
    // file beyond the entries is not part of the recording.
    if (back.size() > size || std::memcmp(back.data(), data, back.size()) != 0) std::abort();
    return 0;
}
