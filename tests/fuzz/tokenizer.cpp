// The sectioned-text tokenizer over arbitrary bytes.
#include "base/tokenizer.h"

#include <cstdint>
#include <string>

// Reads up to four fields of each line as integer and as float, then a string and a section check,
// and ignores every result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TextTokenizer t;
    tokenizer_open_bytes(t, reinterpret_cast<const char*>(data), static_cast<int>(size));
    int value;
    float f;
    std::string s;
    // The cap bounds the work on long inputs; shorter ones leave when no line can be skipped to.
    for (int line = 0; line < 200; ++line) {
        for (int n = 0; n < 4; ++n) {
            tokenizer_next_int(t, n, value);
            tokenizer_next_float(t, n, f);
        }
        tokenizer_next_string(t, s);
        tokenizer_at_section(t, "hatter");
        if (!tokenizer_skip_line(t)) break;
    }
    tokenizer_seek_line(t, 1);
    tokenizer_find_section(t, "felszin");
    tokenizer_seek_line(t, 0);
    tokenizer_find_section(t, "hat");
    tokenizer_close(t);
    return 0;
}
