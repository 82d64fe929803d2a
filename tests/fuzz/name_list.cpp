// The mafia name list ("text/maffia.txt", read for every new game) on arbitrary bytes: at most
// 64 names, each its line's part before the first double quote, never a line end in one.
#include "data_fuzz_support.h"
#include "surface/name_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::enter_work_folder();
    fuzz_support::write_bytes("text/maffia.txt", data, size);
    fuzz_support::guarded([] { load_name_list(); });
    size_t taken = 0;
    for (const std::string& name : mafia_names) {
        if (name.find('"') != std::string::npos || name.find('\n') != std::string::npos) std::abort();
        taken += name.size();
    }
    if (taken > size) std::abort();
    return 0;
}
