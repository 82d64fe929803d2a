// A simrun command file ("<tick> <type> <empire> <field>..." lines) read from disk as the
// tool reads it, and when it is taken, its commands of the first ticks played on a small
// game through this machine's send buffer and the lockstep step. A bad line is refused with
// its number; a bad command is dropped by its handler.
#include "small_game_support.h"
#include "gamestate/lockstep.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t>& game = fuzz_support::small_game();
    if (size > 20000) return 0;
    fuzz_support::write_bytes("commands.txt", data, size);
    CommandScript script;
    std::string error;
    if (!load_command_script("commands.txt", script, error)) {
        if (error.empty()) std::abort(); // a refusal always says why
        return 0;
    }
    restore_game_state(game);
    empty_tick_ring();
    new_data.osszhossz = 0;
    new_data.data.clear();
    simulation_tick = 0;
    fuzz_support::guarded([&] { run_simulation_ticks(4, &script); });
    return 0;
}
