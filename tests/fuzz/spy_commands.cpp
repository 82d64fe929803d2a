// Spy command payloads from a peer: a tick of commands 71 to 76 (and 79, which has no row) with any
// empire, any fields, applied to a small game. A bad command is dropped; nothing crashes and
// every spy table stays within its bounds.
#include "empire/spy.h"
#include "data_fuzz_support.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/simulation.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzz_support::enter_work_folder();
        // The spy step tells the local player of captures and reports through "uzenet.txt".
        static const char messages[] = "    5The colonists have left %1\r\n    8%1 revolts\r\n    9Unrest on %1\r\n";
        fuzz_support::write_bytes("text/uzenet.txt", reinterpret_cast<const uint8_t*>(messages), sizeof messages - 1);
        start_simulation({4, 3, 20});
        return true;
    }();
    (void)ready;
    if (size > 4000) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    // Each 27-byte piece is one command: type selector, field count, empire, six int fields.
    std::vector<uint8_t> tick;
    auto put16 = [&tick](int v) {
        tick.push_back(static_cast<uint8_t>(v & 0xff));
        tick.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    };
    for (size_t at = 0; at + 27 <= bytes.size(); at += 27) {
        static const int types[] = {71, 72, 73, 74, 75, 76, 79};
        int type = types[bytes[at] % (sizeof types / sizeof types[0])];
        int fields = bytes[at + 1] % 7;
        put16(type);
        put16(bytes[at + 2] % 20);
        for (int f = 0; f < fields; ++f) {
            put16(4);
            for (int b = 0; b < 4; ++b) tick.push_back(bytes[at + 3 + 4 * f + b]);
        }
        put16(0);
    }
    if (validate_command_data(tick.data(), static_cast<int>(tick.size()), 0, 1)) {
        TickRecord* r = GetFullDataByIdo(1);
        r->data = tick;
        r->ready = 1;
        MG_ido = 1; // the executing tick
        decompose_tick_data(r);
        handle_spy_command();
        empty_tick_ring();
    }
    process_spies();
    for (int e = 1; e <= 8; ++e) {
        if (spy_slot_count[e] < 0 || spy_slot_count[e] > SPY_SLOTS) std::abort();
        for (int s = 0; s <= spy_slot_count[e]; ++s)
            if (!spy_record_valid(spy_table[e][s])) std::abort();
    }
    return 0;
}
