// Shared by the fuzz targets that load a game stream: the empty game a load starts from is
// set up once and kept as a stream. Every input is loaded over that empty game without a
// backup of its own, and afterwards only the blocks the load entered are put back from the
// empty game's stream: an input that fails early costs little, and no input sees what an
// earlier one loaded. With OT2_FUZZ_CHECK_RESET set (the corpus replays in CTest) every reset
// is checked against the whole empty game.
#pragma once
#include "data_fuzz_support.h"
#include "gamestate/newgame.h"
#include "gamestate/save.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz_support {

inline const std::vector<uint8_t>& empty_game()
{
    static const std::vector<uint8_t> bytes = [] {
        // A new game reads two text files: it is set up in a folder of its own that holds them.
        const std::filesystem::path before = std::filesystem::current_path();
        char folder[] = "/tmp/ot2fuzz.XXXXXX";
        if (!::mkdtemp(folder)) std::abort();
        std::filesystem::current_path(folder);
        write_new_game_texts();
        prepare_new_game(0, GAME_LOADED, 0, 0);
        std::filesystem::current_path(before);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        return backup_game_state();
    }();
    return bytes;
}

// Runs one load (any function that loads over the running game and says whether it took
// the stream) over the empty game, then puts the empty game back; returns what the load said.
template <class Load>
bool load_over_empty_game(Load&& load)
{
    static const bool check = [] {
        empty_game();
        prepare_game_for_load = [] {};
        back_up_game_for_load = false;
        return std::getenv("OT2_FUZZ_CHECK_RESET") != nullptr;
    }();
    stream_blocks_entered = 0;
    const bool taken = load();
    restore_game_state(empty_game(), stream_blocks_entered);
    if (check && backup_game_state() != empty_game()) {
        std::fprintf(stderr, "fuzz: the game after a load and reset differs from the empty game\n");
        std::abort();
    }
    return taken;
}

} // namespace fuzz_support
