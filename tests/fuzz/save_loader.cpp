// A saved game's bytes (header, compressed body or bare blocks) loaded over a running game:
// refused with a message or taken, never a crash or a read outside the file.
#include "seed_loads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::load_saved_game_input(data, size);
    return 0;
}
