// A scenario keyword file's bytes read in both modes: applied or refused with a line number,
// never a write outside a table.
#include "gamestate/scenario.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    read_scenario_text(text, size, true);
    read_scenario_text(text, size, false);
    return 0;
}
