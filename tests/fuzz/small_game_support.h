// The small live game that the command and chunk targets play on: four empires and twenty
// planets, set up in a work folder of its own that holds the texts a game step reads.
#pragma once
#include "data_fuzz_support.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"

#include <cstdint>
#include <vector>

namespace fuzz_support {

inline void start_small_game()
{
    enter_work_folder();
    write_message_texts();
    write_new_game_texts();
    start_simulation({4, 3, 20});
}

// The small game's stream, set up on first use: a target puts it back before each input, so
// that an input does what it did when it was found.
inline const std::vector<uint8_t>& small_game()
{
    static const std::vector<uint8_t> game = [] {
        start_small_game();
        return backup_game_state();
    }();
    return game;
}

} // namespace fuzz_support
