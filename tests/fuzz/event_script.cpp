// The event script parser on arbitrary text: bad lines are reported and skipped.
#include "platform/event_script.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> errors;
    platform::parse_event_script(std::string_view(reinterpret_cast<const char*>(data), size), errors);
    platform::utf8_to_cp1252(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
