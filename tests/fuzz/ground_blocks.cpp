// The ground battle blocks of a saved game over arbitrary bytes: refused with a message or
// taken, and what was taken saves again; never a crash or a read outside the input.
#include "gamestate/save.h"
#include "groundbattle/grwar.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reset_ground_wars();
    begin_stream_load(data, size, true);
    bool ok = serialise_ground_wars(LOAD_MODE, SAVE_VERSION) && !stream_failed();
    end_stream();
    if (ok) {
        begin_stream_save(true);
        serialise_ground_wars(SAVE_MODE, SAVE_VERSION);
        end_stream();
        for (int p = 1; p <= GROUND_WARS; ++p) {
            GrWar& w = *ground_war(p);
            check_battle_outcome(w);
            trim_ground_tables(w);
        }
    }
    reset_ground_wars();
    return 0;
}
