// Story command payloads from a peer: a tick of commands 101, 102 (and 109, which has no row)
// with any empire and any fields, applied to a small game. A bad command is dropped; nothing
// crashes, a start never adds a second copy of a story, and the lists stay bounded.
#include "gamestate/lockstep.h"
#include "small_game_support.h"
#include "story/story.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzz_support::start_small_game();
        return true;
    }();
    (void)ready;
    if (size > 4000) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    multiplayer_game = bytes.empty() ? 0 : bytes[0] & 1;
    std::vector<uint8_t> tick = fuzz_support::int_field_commands(bytes, {101, 102, 109}, 2);
    if (validate_command_data(tick.data(), static_cast<int>(tick.size()), 0, 1))
        fuzz_support::run_command_tick(tick, 1, handle_story_net_messages);
    run_story_dispatcher(true);
    for (const StoryKeyList& bucket : ActiveStoryTable)
        for (int i = 0; i < bucket.count(); ++i)
            for (int j = i + 1; j < bucket.count(); ++j)
                if (bucket.keys[static_cast<size_t>(i)] == bucket.keys[static_cast<size_t>(j)]) std::abort();
    // A top-level pass drains the signals before the starts: a story that ends in its set-up
    // during the start loop leaves its end signal for the next pass, and nothing more.
    if (PendingStoryStartList.count() != 0 || StorySignalList.count() > 256) std::abort();
    // The next input starts from no story.
    clear_story_lists();
    multiplayer_game = 0;
    return 0;
}
