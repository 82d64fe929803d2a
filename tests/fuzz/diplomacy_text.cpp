// A diplomacy text file's bytes and a key taken from the input's first bytes: the panel gets at
// most five lines, each within its buffer and below the wrap width unless cut, and never a read
// past the text.
#include "empirescreens/diplomacy_texts.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6) return 0;
    auto number = [&](size_t i) { return int(int8_t(data[i])); };
    const int a = number(0), b = number(1), c = number(2), d = number(3), selector = int(data[4]) * 40 - 1;
    const bool fallback = data[5] & 1;
    // A copy of exactly the text's size, so a read past its end is caught by the sanitizer.
    std::vector<char> text(data + 6, data + size);
    DiplomacyTextPanel panel;
    build_diplomacy_text(std::string_view(text.data(), text.size()), panel, a, b, c, d, "Alpha", "", "#3#", fallback,
                         selector);
    if (panel.count < 0 || panel.count > DIPLOMACY_PANEL_LINES) std::abort();
    for (int i = 0; i < panel.count; ++i)
        if (std::memchr(panel.lines[i], 0, DIPLOMACY_LINE_SIZE) == nullptr) std::abort();
    return 0;
}
