// Text table lines: the line reader and the parser, through a text table file.
#include "data_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::enter_work_folder();
    close_data_archives();
    fuzz_support::write_bytes("text/t.txt", data, size);
    fuzz_support::guarded([] { load_text_table_file("t.txt"); });
    clear_text_table();
    return 0;
}
