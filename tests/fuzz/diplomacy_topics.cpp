// The diplomacy specials file: any bytes read as its text. Bad lines are logged and skipped;
// every record read has 1 to 5 options with an answer each.
#include "empire/diplomac.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int n = read_diplomacy_specials(std::string(reinterpret_cast<const char*>(data), size));
    if (n < 0 || static_cast<size_t>(n) > MAX_SPECIALS) std::abort();
    for (const DiplomacySpecial& s : diplomacy_specials)
        if (s.options.empty() || s.options.size() > 5 || s.answers.size() != s.options.size()) std::abort();
    return 0;
}
