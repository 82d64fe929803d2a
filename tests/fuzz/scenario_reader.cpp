// A scenario keyword file's bytes read in both modes: applied or refused with a line number,
// never a write outside a table.
#include "data_fuzz_support.h"
#include "gamestate/scenario.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The colony step after a full read may tell the player of a colony given up.
    static const bool texts = [] {
        fuzz_support::enter_work_folder();
        static const char messages[] = "    5The colonists have left %1\r\n    8%1 revolts\r\n    9Unrest on %1\r\n";
        fuzz_support::write_bytes("text/uzenet.txt", reinterpret_cast<const uint8_t*>(messages), sizeof messages - 1);
        return true;
    }();
    (void)texts;
    const char* text = reinterpret_cast<const char*>(data);
    read_scenario_text(text, size, true);
    read_scenario_text(text, size, false);
    return 0;
}
