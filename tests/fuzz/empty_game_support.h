// Shared by the fuzz targets that load a game stream: the empty game a load starts from is
// set up once. Every input is loaded over that empty game, and the game is put back to it
// after a load that succeeded (a failed load puts back its own backup, which is that same
// empty game), so the load's own set-up has nothing left to do and no input sees what an
// earlier one loaded.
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

// Runs one load (any function that loads over the running game and says whether it took
// the stream) over the empty game.
template <class Load>
void load_over_empty_game(Load&& load)
{
    static const bool ready = [] {
        empty_game();
        prepare_game_for_load = [] {};
        return true;
    }();
    (void)ready;
    if (load()) restore_game_state(empty_game());
}

} // namespace fuzz_support
