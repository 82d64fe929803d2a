// A tutorial script from the input, run on the small live game: every command reads its numbers
// and names within the text, indexes stay in their tables, and a broken script ends the tutorial
// (with its error box answered headless) instead of the program.
#include "gamestate/save.h"
#include "info/tutorial.h"
#include "small_game_support.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
int fuzz_ticks = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t>& game = fuzz_support::small_game();
    if (size > 20000) return 0;
    restore_game_state(game);
    fuzz_ticks = 0;
    tutorial_hooks = TutorialHooks{};
    tutorial_hooks.tick_counter = [] { return fuzz_ticks; };
    start_tutorial_from_text("fuzz", 1, std::string_view(reinterpret_cast<const char*>(data), size));
    // Enough steps for the counted waits, the timer's start and the typing.
    for (int step = 0; step < 300 && (tutorial_script_running || tutorial_guided_running); ++step) {
        fuzz_ticks += step % 5 == 0;
        step_tutorial();
        if (tutorial.queue_length < 0 || tutorial.queue_length > TUTORIAL_QUEUE_SIZE) std::abort();
        if (tutorial.cursor < 0 || tutorial.cursor > TUTORIAL_COLUMNS) std::abort();
        if (tutorial.position < 0) std::abort();
    }
    end_tutorial(1);
    return 0;
}
