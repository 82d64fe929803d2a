// Colony command payloads from a peer: a tick of commands 31 to 39 and 300 to 307 with any
// empire, any fields, applied to a small game. A bad command is dropped; nothing crashes.
#include "colony/colony.h"
#include "small_game_support.h"
#include "gamestate/buildings.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/simulation.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzz_support::start_small_game();
        return true;
    }();
    (void)ready;
    if (size > 4000) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t> tick = fuzz_support::int_field_commands(
        bytes, {31, 32, 33, 34, 35, 36, 37, 38, 39, 300, 301, 302, 303, 304, 305, 306, 307, 399}, 4);
    if (validate_command_data(tick.data(), static_cast<int>(tick.size()), 0, 1))
        fuzz_support::run_command_tick(tick, 1, handle_colony_commands);
    for (int p = 1; p <= HanyBolygo; ++p)
        if (BuildingUsed[p] < 0 || BuildingUsed[p] > BuildingCount[p]) std::abort();
    return 0;
}
