// The lockstep commands this machine queued for sending, decoded field by field.
#pragma once
#include "gamestate/lockstep.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace starmap_test {

struct Sent {
    int type, empire;
    std::vector<int32_t> fields; // every 4-byte field, floats as their bits
    // Reinterprets the stored bits, so 0x3f800000 gives 1.0; i must be below fields.size().
    float as_float(size_t i) const
    {
        float f = 0;
        std::memcpy(&f, &fields[i], 4);
        return f;
    }
};

inline std::vector<Sent> sent_commands()
{
    std::vector<Sent> out;
    const std::vector<uint8_t>& d = new_data.data;
    // Low byte first, sign-extended: bytes fe ff give -2.
    auto i16 = [&](size_t at) { return int(int16_t(d[at] | d[at + 1] << 8)); };
    size_t at = 0;
    while (at + 4 <= d.size()) {
        Sent s{i16(at), i16(at + 2), {}};
        at += 4;
        // Each field is a 2-byte length and its bytes; a zero length ends the command.
        for (int len; at + 2 <= d.size() && (len = i16(at)) != 0;) {
            if (len == 4) {
                int32_t v = 0;
                std::memcpy(&v, &d[at + 2], 4);
                s.fields.push_back(v);
            }
            at += 2 + size_t(len);
        }
        // Steps past the zero length, which the loop read without advancing.
        at += 2;
        out.push_back(s);
    }
    return out;
}

// Empties the queue, so that a later sent_commands() returns only commands queued since.
inline void clear_sent()
{
    new_data.data.clear();
    new_data.osszhossz = 0;
}

} // namespace starmap_test
