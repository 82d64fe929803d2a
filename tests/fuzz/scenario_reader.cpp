// A scenario keyword file's bytes read in both modes: applied or refused with a line number,
// never a write outside a table.
#include "seed_loads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::load_scenario_input(data, size);
    return 0;
}
