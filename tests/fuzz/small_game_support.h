// The small live game that the command and chunk targets play on: four empires and twenty
// planets, set up in a work folder of its own that holds the texts a game step reads.
#pragma once
#include "data_fuzz_support.h"
#include "gamestate/simulation.h"

namespace fuzz_support {

inline void start_small_game()
{
    enter_work_folder();
    write_message_texts();
    write_new_game_texts();
    start_simulation({4, 3, 20});
}

} // namespace fuzz_support
