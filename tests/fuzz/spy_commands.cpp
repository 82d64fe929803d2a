// Spy command payloads from a peer: a tick of commands 71 to 76 (and 79, which has no row) with any
// empire, any fields, applied to a small game. A bad command is dropped; nothing crashes and
// every spy table stays within its bounds.
#include "empire/spy.h"
#include "small_game_support.h"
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
    std::vector<uint8_t> tick = fuzz_support::int_field_commands(bytes, {71, 72, 73, 74, 75, 76, 79}, 6);
    if (validate_command_data(tick.data(), static_cast<int>(tick.size()), 0, 1))
        fuzz_support::run_command_tick(tick, 1, handle_spy_command);
    process_spies();
    for (int e = 1; e <= 8; ++e) {
        if (spy_slot_count[e] < 0 || spy_slot_count[e] > SPY_SLOTS) std::abort();
        for (int s = 0; s <= spy_slot_count[e]; ++s)
            if (!spy_record_valid(spy_table[e][s])) std::abort();
    }
    return 0;
}
