// Colony command payloads from a peer: a tick of commands 31 to 39 and 300 to 307 with any
// empire, any fields, applied to a small game. A bad command is dropped; nothing crashes.
#include "colony/colony.h"
#include "data_fuzz_support.h"
#include "gamestate/buildings.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/simulation.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzz_support::enter_work_folder();
        start_simulation({4, 3, 20});
        return true;
    }();
    (void)ready;
    if (size > 4000) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    // Each 19-byte piece is one command: type selector, field count, empire, four int fields.
    std::vector<uint8_t> tick;
    auto put16 = [&tick](int v) {
        tick.push_back(static_cast<uint8_t>(v & 0xff));
        tick.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    };
    for (size_t at = 0; at + 19 <= bytes.size(); at += 19) {
        static const int types[] = {31, 32, 33, 34, 35, 36, 37, 38, 39, 300, 301, 302, 303, 304, 305, 306, 307, 399};
        int type = types[bytes[at] % (sizeof types / sizeof types[0])];
        int fields = bytes[at + 1] % 5;
        put16(type);
        put16(bytes[at + 2] % 20);
        for (int f = 0; f < fields; ++f) {
            put16(4);
            for (int b = 0; b < 4; ++b) tick.push_back(bytes[at + 3 + 4 * f + b]);
        }
        put16(0);
    }
    if (validate_command_data(tick.data(), static_cast<int>(tick.size()), 0, 1))
        fuzz_support::run_command_tick(tick, 1, handle_colony_commands);
    for (int p = 1; p <= HanyBolygo; ++p)
        if (BuildingUsed[p] < 0 || BuildingUsed[p] > BuildingCount[p]) std::abort();
    return 0;
}
