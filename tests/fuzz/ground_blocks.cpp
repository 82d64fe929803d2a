// The ground battle blocks of a saved game over arbitrary bytes: refused with a message or
// taken, and what was taken saves again; never a crash or a read outside the input.
// The input is the blocks of the first wars; the blocks of a whole set of empty wars follow,
// so the wars it leaves out load empty (the load reads no further than the last war). A set
// is over 400 KB, and the fuzzer's own work on inputs that large would cost many times the load.
// Each input is read in today's form and in an older one (short turrets, the flag word late,
// every weapon slot's timer).
#include "gamestate/save.h"
#include "groundbattle/grwar.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int OLDER_FORM = 84;

std::vector<uint8_t> empty_wars(int version)
{
    reset_ground_wars();
    begin_stream_save(true);
    serialise_ground_wars(SAVE_MODE, version);
    std::vector<uint8_t> all = take_stream_saved_bytes();
    end_stream();
    return all;
}

void load(const uint8_t* data, size_t size, int version, const std::vector<uint8_t>& rest)
{
    static std::vector<uint8_t> stream;
    stream.assign(data, data + size);
    stream.insert(stream.end(), rest.begin(), rest.end());
    reset_ground_wars();
    begin_stream_load(stream.data(), stream.size(), true);
    bool ok = serialise_ground_wars(LOAD_MODE, version) && !stream_failed();
    end_stream();
    if (ok) {
        begin_stream_save(true);
        serialise_ground_wars(SAVE_MODE, version);
        end_stream();
        for (int p = 1; p <= GROUND_WARS; ++p) {
            GrWar& w = *ground_war(p);
            check_battle_outcome(w);
            trim_ground_tables(w);
        }
    }
    reset_ground_wars();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> today = empty_wars(SAVE_VERSION), older = empty_wars(OLDER_FORM);
    load(data, size, SAVE_VERSION, today);
    load(data, size, OLDER_FORM, older);
    return 0;
}
