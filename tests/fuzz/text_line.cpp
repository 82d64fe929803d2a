// Text table lines: the line reader and the parser, through a text table file; and the
// same bytes as a pattern of the placeholder filler.
#include "data_fuzz_support.h"
#include "base/vocab.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::enter_work_folder();
    close_data_archives();
    fuzz_support::write_bytes("text/t.txt", data, size);
    fuzz_support::guarded([] { load_text_table_file("t.txt"); });
    clear_text_table();
    // Texts of the table end up as patterns of format_game_text.
    format_game_text(std::string_view(reinterpret_cast<const char*>(data), size), {"name", 1500, 2.5});
    return 0;
}
