// Colony command payloads from a peer: a tick of commands 31 to 39 and 300 to 309 with any
// empire, any fields, applied to a small game. A bad command is dropped; nothing crashes.
#include "colony/colony.h"
#include "small_game_support.h"
#include "gamestate/buildings.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/simulation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Renames read from the same input in pieces of 22 bytes: an empire, a name field length
// (0 to 20), a planet and 16 name bytes (a longer field is padded with zeros).
void append_renames(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& tick)
{
    auto put16 = [&tick](int v) {
        tick.push_back(static_cast<uint8_t>(v & 0xff));
        tick.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    };
    for (size_t at = 0; at + 22 <= bytes.size(); at += 22) {
        put16(308);
        put16(bytes[at] % 20);
        put16(4);
        tick.insert(tick.end(), bytes.begin() + long(at) + 2, bytes.begin() + long(at) + 6);
        const int length = bytes[at + 1] % 21;
        if (length > 0) {
            put16(length);
            for (int i = 0; i < length; ++i) tick.push_back(i < 16 ? bytes[at + 6 + size_t(i)] : 0);
        }
        put16(0);
    }
}

} // namespace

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
        bytes, {31, 32, 33, 34, 35, 36, 37, 38, 39, 300, 301, 302, 303, 304, 305, 306, 307, 309, 399}, 4);
    append_renames(bytes, tick);
    if (validate_command_data(tick.data(), static_cast<int>(tick.size()), 0, 1))
        fuzz_support::run_command_tick(tick, 1, handle_colony_commands);
    for (int p = 1; p <= HanyBolygo; ++p) {
        if (BuildingUsed[p] < 0 || BuildingUsed[p] > BuildingCount[p]) std::abort();
        // A name always ends within its field.
        if (!std::memchr(Bolygok[p].pNev, 0, sizeof Bolygok[p].pNev)) std::abort();
    }
    return 0;
}
