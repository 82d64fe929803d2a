// Design and market command payloads from a peer: a tick of commands 51 to 53 and 81 with any
// empire and any bytes, applied to a small game. A bad command is dropped; nothing crashes.
#include "colony/design.h"
#include "small_game_support.h"
#include "empire/trade.h"
#include "gamestate/designs.h"
#include "gamestate/lockstep.h"
#include "gamestate/simulation.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzz_support::start_small_game();
        return true;
    }();
    (void)ready;
    if (size > 8000) return 0;
    std::vector<uint8_t> tick;
    auto put16 = [&tick](int v) {
        tick.push_back(static_cast<uint8_t>(v & 0xff));
        tick.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    };
    // Each piece: a type selector, an empire, then the type's fields taken from the bytes.
    static const int types[] = {51, 52, 53, 81};
    static const std::vector<int> layouts[] = {{4, 4, 132, 1}, {4, 4, 4}, {4, 4}, {152}};
    size_t at = 0;
    while (at + 2 <= size) {
        int which = data[at] % 4;
        int empire = data[at + 1] % 20;
        at += 2;
        size_t need = 0;
        for (int n : layouts[which]) need += static_cast<size_t>(n);
        if (at + need > size) break;
        put16(types[which]);
        put16(empire);
        for (int n : layouts[which]) {
            put16(n);
            tick.insert(tick.end(), data + at, data + at + n);
            at += static_cast<size_t>(n);
        }
        put16(0);
    }
    if (validate_command_data(tick.data(), static_cast<int>(tick.size()), 0, 1))
        fuzz_support::run_command_tick(tick, 1, handle_design_commands, run_trade_commands);
    if (trade_market.count < 0 || trade_market.count > MARKET_SLOTS) std::abort();
    for (int e = 1; e <= 18; ++e)
        if (purchase_counts[e] < 0 || purchase_counts[e] > PURCHASE_QUEUE_SIZE) std::abort();
    return 0;
}
