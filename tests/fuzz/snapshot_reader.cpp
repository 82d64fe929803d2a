// A network game-state snapshot as a joining machine receives it: refused or taken whole.
#include "gamestate/save.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    unpack_game_state(data, size);
    return 0;
}
