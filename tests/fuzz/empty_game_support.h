// Shared by the fuzz targets that load a game stream: the empty game a load starts from is
// set up once, and each load puts back this copy instead of setting up a new game (which
// fits every empire's starting designs) per input.
#pragma once
#include "gamestate/newgame.h"
#include "gamestate/save.h"

#include <cstdint>
#include <vector>

namespace fuzz_support {

inline const std::vector<uint8_t>& empty_game()
{
    static const std::vector<uint8_t> bytes = [] {
        prepare_new_game(0, GAME_LOADED, 0, 0);
        return backup_game_state();
    }();
    return bytes;
}

inline void load_over_copied_empty_game()
{
    static const bool ready = [] {
        empty_game();
        prepare_game_for_load = [] { restore_game_state(empty_game()); };
        return true;
    }();
    (void)ready;
}

} // namespace fuzz_support
