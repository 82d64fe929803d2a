// A network game-state snapshot as a joining machine receives it: refused or taken whole.
#include "empty_game_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::load_over_empty_game([&] { return unpack_game_state(data, size) == 1; });
    return 0;
}
