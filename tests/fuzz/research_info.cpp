// "text/res_info.txt": any bytes give at most 189 groups of lines no longer than 179
// characters, each ended inside its field; never a read past the end.
#include "colony/research_screen.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so a read past its end is caught by the sanitizer.
    std::vector<uint8_t> bytes(data, data + size);
    int groups = parse_research_info_text(bytes.data(), bytes.size());
    if (groups < 0 || groups > RESEARCH_INFO_INVENTIONS) std::abort();
    for (int n = 1; n <= RESEARCH_INFO_INVENTIONS; ++n)
        for (int l = 0; l < 3; ++l)
            if (std::memchr(ResearchInfoText[n][l], 0, RESEARCH_INFO_LINE) == nullptr) std::abort();
    return 0;
}
