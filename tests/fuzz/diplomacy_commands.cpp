// Diplomacy command payloads from a peer: a tick of commands 61 to 65 with any empire and any
// bytes, applied to a small game of two human players. A bad command is dropped; a reply acts
// only on the message waiting for it; nothing crashes.
#include "data_fuzz_support.h"
#include "empire/diplomac.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/simulation.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzz_support::enter_work_folder();
        // Wars, messages and contacts are told to the local player through "uzenet.txt".
        static const char messages[] = "    6%1 declares war on %2\r\n   10Message from %1\r\n   26Met %1\r\n";
        fuzz_support::write_bytes("text/uzenet.txt", reinterpret_cast<const uint8_t*>(messages), sizeof messages - 1);
        fuzz_support::write_new_game_texts();
        start_simulation({4, 3, 20});
        PlayerKi[2] = 1; // a second human player to answer
        return true;
    }();
    (void)ready;
    if (size > 8000) return 0;
    std::vector<uint8_t> tick;
    auto put16 = [&tick](int v) {
        tick.push_back(static_cast<uint8_t>(v & 0xff));
        tick.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    };
    // Each piece: a type selector, an empire, then the type's one field taken from the bytes.
    static const int types[] = {61, 62, 63, 64, 65};
    static const int sizes[] = {8, 52, 48, 4, 4};
    size_t at = 0;
    while (at + 2 <= size) {
        int which = data[at] % 5;
        int empire = data[at + 1] % 20;
        at += 2;
        size_t need = static_cast<size_t>(sizes[which]);
        if (at + need > size) break;
        put16(types[which]);
        put16(empire);
        put16(sizes[which]);
        tick.insert(tick.end(), data + at, data + at + need);
        at += need;
        put16(0);
    }
    if (validate_command_data(tick.data(), static_cast<int>(tick.size()), 0, 1))
        fuzz_support::run_command_tick(tick, 1, handle_diplomacy_commands);
    if (diplomacy_contact_count < 0 || diplomacy_contact_count > MAX_CONTACTS) std::abort();
    for (int a = 1; a <= MAX_EMPIRES; ++a)
        for (int b = 1; b <= MAX_EMPIRES; ++b)
            if (Viszony[a][b].vSzovetsegiAllapot > STATE_ALLIANCE) std::abort();
    return 0;
}
