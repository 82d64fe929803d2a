// The loads of the saved-game, snapshot and scenario targets, shared by their fuzz programs
// and by the check that every seed of their corpora still loads (a seed that today's code
// refuses only tests the first check a load makes).
#pragma once
#include "data_fuzz_support.h"
#include "empty_game_support.h"
#include "gamestate/buildings.h"
#include "gamestate/save.h"
#include "gamestate/scenario.h"
#include "gamestate/simulation.h"

#include <cstdint>
#include <vector>
#include <zlib.h>

namespace fuzz_support {

// A game the load took plays on for `ticks` game ticks before the empty game is put back:
// what a load leaves wrong (a table leaked or half made, a value the game's steps cannot
// take) shows only once the game runs.
inline bool play_saved_game_input(const uint8_t* data, size_t size, int ticks)
{
    // The game's steps may show the local player numbered messages.
    static const bool texts = [] {
        enter_work_folder();
        write_message_texts();
        return true;
    }();
    (void)texts;
    SaveSlotHeader h;
    size_t used = 0;
    parse_save_header(data, size, h, used);
    return load_over_empty_game([&] {
        const bool taken = load_game_from_bytes(data, size);
        if (taken && ticks > 0) {
            run_simulation_ticks(ticks, nullptr);
            stream_blocks_entered = ALL_STREAM_BLOCKS; // the game's steps may change any table
        }
        return taken;
    });
}

inline bool load_saved_game_input(const uint8_t* data, size_t size) { return play_saved_game_input(data, size, 0); }

// The input is the snapshot's block stream; it is packed here as a host packs it, so that
// the fuzzer mutates blocks and not deflate's bytes.
inline bool load_snapshot_input(const uint8_t* data, size_t size)
{
    static std::vector<uint8_t> block;
    uLongf packed = compressBound(static_cast<uLong>(size));
    block.resize(8 + packed);
    if (compress2(block.data() + 8, &packed, data, static_cast<uLong>(size), Z_BEST_SPEED) != Z_OK) std::abort();
    const int32_t lengths[2] = {static_cast<int32_t>(packed), static_cast<int32_t>(size)};
    std::memcpy(block.data(), lengths, sizeof lengths);
    block.resize(8 + packed);
    return load_over_empty_game([&] { return unpack_game_state(block.data(), block.size()) == 1; });
}

// Both modes of the reader, each over the empty game as a new game reads its scenario; true
// when both took the text.
inline bool load_scenario_input(const uint8_t* data, size_t size)
{
    // The colony step after a full read may tell the player of a colony given up.
    static const bool texts = [] {
        enter_work_folder();
        write_message_texts();
        write_new_game_texts();
        return true;
    }();
    (void)texts;
    const char* text = reinterpret_cast<const char*>(data);
    auto read = [&](bool map_only) {
        return load_over_empty_game([&] {
            // Without lists, as a new game's set-up leaves them: the empty game put back by a
            // load holds an empty list per planet, which the reader does not expect.
            reset_building_tables();
            const bool taken = read_scenario_text(text, size, map_only);
            stream_blocks_entered = ALL_STREAM_BLOCKS; // a scenario may set any table
            return taken;
        });
    };
    const bool map = read(true);
    const bool full = read(false);
    return map && full;
}

} // namespace fuzz_support
