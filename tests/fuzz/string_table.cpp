// String-table files and the info strings file.
#include "data_fuzz_support.h"
#include "base/strtab.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both files hold the input: the second is a link to the first, written once per input.
    static const bool linked = [] {
        fuzz_support::enter_work_folder();
        fuzz_support::write_bytes("text/s.txt", nullptr, 0);
        return ::symlink("s.txt", "text/infostr.txt") == 0;
    }();
    if (!linked) std::abort();
    close_data_archives();
    fuzz_support::write_bytes("text/s.txt", data, size);
    clear_string_table();
    clear_info_strings();
    fuzz_support::guarded([] {
        load_string_table(5, "s.txt", 1);
        load_string_table(6, "s.txt", 0);
    });
    for (int e = 0; e < 8; ++e) get_string_by_id(5, e);
    fuzz_support::guarded([] { load_info_strings(); });
    for (int n = -2; n < 8; ++n) info_string_text(n);
    clear_string_table();
    clear_info_strings();
    return 0;
}
