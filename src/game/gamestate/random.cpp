/*
 * Draws the game's random numbers from separate streams, each holding one 32-bit state that a draw
 * replaces. Range draws and weighted choices share the same step, and a logged draw writes its
 * line first, so the line shows the state before the draw. The weighted choice sums its weights in
 * a global, so two choices must not be interleaved.
 */
#include "gamestate/random.h"
#include "gamestate/save.h"

#include "platform/crt_random.h"
#include "base/routines.h"

int32_t RandomStreams[RANDOM_STREAM_COUNT] = {};
int32_t weighted_pick_total = 0;

namespace {

constexpr int UNLOGGED_STREAM = 12;

bool stream_is_logged(int stream) { return stream > 0 && stream != UNLOGGED_STREAM; }

// One step of a stream: the C library's step, then a right rotation by 11 bits.
int step_stream(int stream)
{
    // Unsigned arithmetic lets the product wrap; overflow of a signed type would be undefined.
    uint32_t x = static_cast<uint32_t>(RandomStreams[stream]) * 214013u + 2531011u;
    x = (x >> 11) | (x << 21);
    RandomStreams[stream] = static_cast<int32_t>(x);
    return static_cast<int>((x >> 16) & 0x7fff);
}

bool valid_stream(int stream)
{
    if (stream >= 0 && stream < RANDOM_STREAM_COUNT) return true;
    game_log("Random stream %d does not exist; stream 0 used", stream);
    return false;
}

} // namespace

std::string log_source_name(const char* path)
{
    std::string name = source_file_name(path ? path : "");
    size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

void reseed_random_streams(int seed)
{
    platform::crt_srand(static_cast<uint32_t>(seed));
    for (int32_t& state : RandomStreams) state = platform::crt_rand();
}

int random_range(int stream, int lo, int hi)
{
    if (!valid_stream(stream)) stream = 0;
    int v = step_stream(stream);
    if (lo > hi) return lo;
    // Taken in 64 bits because hi - lo + 1 can exceed an int. As v is at most 32767, a wider range
    // yields only lo to lo + 32767.
    int64_t span = static_cast<int64_t>(hi) - lo + 1;
    return static_cast<int>(lo + v % span);
}

int random_range_logged(int stream, int lo, int hi, const char* source_file, int line)
{
    if (stream_is_logged(stream) && stream < RANDOM_STREAM_COUNT && !nolog)
        game_log("R %d,%d,%d,%d %s %d", stream, lo, hi, RandomStreams[stream], log_source_name(source_file).c_str(),
                 line);
    return random_range(stream, lo, hi);
}

void reset_weighted_pick() { weighted_pick_total = 0; }

bool weighted_pick_roll(int stream, int weight)
{
    if (!valid_stream(stream)) stream = 0;
    weighted_pick_total += weight;
    if (stream_is_logged(stream) && !nolog)
        game_log("R %d,%d,%d,%d %s %d", stream, 1, weighted_pick_total, RandomStreams[stream], "routines", 3877);
    int v = step_stream(stream);
    // With weights 3 and 1, the second candidate wins when v % 4 + 1 is 1, about one time in four,
    // which leaves the first about three in four.
    if (weighted_pick_total >= 1) return v % weighted_pick_total + 1 <= weight;
    return weight >= 1;
}

bool serialise_random_streams(int mode)
{
    static_assert(sizeof RandomStreams == 84);
    return serialise_values(mode, RandomStreams);
}
