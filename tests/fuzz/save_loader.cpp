// A saved game's bytes (header, compressed body or bare blocks) loaded over a running game:
// refused with a message or taken, never a crash or a read outside the file; a game taken
// plays on for 300 ticks (15 s of game time) without a crash or a leak.
#include "seed_loads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::play_saved_game_input(data, size, 300);
    return 0;
}
