// The lockstep commands the battle screen has queued: decoded from the send buffer.
#pragma once
#include "../starmap/sent_commands.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace battletest {

using starmap_test::clear_sent;
using starmap_test::Sent;

// The commands queued since the send buffer was last emptied.
inline std::vector<Sent> sent() { return starmap_test::sent_commands(); }

inline float as_float(int32_t v)
{
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

} // namespace battletest
