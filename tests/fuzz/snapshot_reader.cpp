// A network game-state snapshot as a joining machine receives it: refused or taken whole.
// The input is the snapshot's block stream, packed as a host packs it.
#include "seed_loads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::load_snapshot_input(data, size);
    return 0;
}
