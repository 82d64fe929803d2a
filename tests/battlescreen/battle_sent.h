// The lockstep commands the battle screen has queued: decoded from the send buffer.
#pragma once
#include "gamestate/lockstep.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace battletest {

struct Sent {
    int type, empire;
    std::vector<int32_t> fields; // 4-byte fields; any other length reads as 0
};

// The commands queued since the send buffer was last emptied.
inline std::vector<Sent> sent()
{
    std::vector<Sent> out;
    const std::vector<uint8_t>& d = new_data.data;
    auto i16 = [&](size_t at) { return int(int16_t(d[at] | d[at + 1] << 8)); };
    size_t at = 0;
    while (at + 4 <= d.size()) {
        Sent s{i16(at), i16(at + 2), {}};
        at += 4;
        for (int len; at + 2 <= d.size() && (len = i16(at)) != 0;) {
            int32_t v = 0;
            if (len == 4) std::memcpy(&v, &d[at + 2], 4);
            s.fields.push_back(v);
            at += 2 + size_t(len);
        }
        at += 2;
        out.push_back(s);
    }
    return out;
}

inline void clear_sent()
{
    new_data.data.clear();
    new_data.osszhossz = 0;
}

inline float as_float(int32_t v)
{
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

} // namespace battletest
