// A saved game's bytes (header, compressed body or bare blocks) loaded over a running game:
// refused with a message or taken, never a crash or a read outside the file.
#include "gamestate/newgame.h"
#include "gamestate/save.h"

#include <cstdint>
#include <vector>

namespace {

// The empty game a load starts from, set up once: each load puts back this copy instead of
// setting up a new game (which fits every empire's starting designs) per input.
const std::vector<uint8_t>& empty_game()
{
    static const std::vector<uint8_t> bytes = [] {
        prepare_new_game(0, GAME_LOADED, 0, 0);
        return backup_game_state();
    }();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        empty_game();
        prepare_game_for_load = [] { restore_game_state(empty_game()); };
        return true;
    }();
    (void)ready;
    SaveSlotHeader h;
    size_t used = 0;
    parse_save_header(data, size, h, used);
    load_game_from_bytes(data, size);
    return 0;
}
