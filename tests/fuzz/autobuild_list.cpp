// An auto-build list file's bytes: a list with its header numbers, or an empty list; never a
// read past the end or more than 50 entries.
#include "colony/colony.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so a read past its end is caught by the sanitizer.
    std::vector<char> text(data, data + size);
    AutoBuildList list;
    bool ok = parse_autobuild_list(text.data(), text.size(), list);
    if (ok && list.NeedThreshold <= 0) std::abort();
    for (int k = 1; k <= AUTOBUILD_ENTRIES; ++k)
        if (list.Entries[k] < 0 || list.Entries[k] > 16) std::abort();
    return 0;
}
