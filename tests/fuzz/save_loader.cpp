// A saved game's bytes (header, compressed body or bare blocks) loaded over a running game:
// refused with a message or taken, never a crash or a read outside the file.
#include "empty_game_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SaveSlotHeader h;
    size_t used = 0;
    parse_save_header(data, size, h, used);
    fuzz_support::load_over_empty_game([&] { return load_game_from_bytes(data, size); });
    return 0;
}
