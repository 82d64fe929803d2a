// The event script parser on arbitrary text: bad lines are reported and skipped; and the two
// conversions of outside text to code-page bytes, which never make a text longer.
#include "platform/codepage.h"
#include "platform/event_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> errors;
    platform::parse_event_script(std::string_view(reinterpret_cast<const char*>(data), size), errors);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (platform::utf8_to_cp1252(text).size() > size) std::abort();
    if (platform::network_text_to_cp1252(text).size() > size) std::abort();
    return 0;
}
