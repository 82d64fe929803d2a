// The MPEG audio decoder's fuzz loop, shared by the targets that feed it from memory and
// from a file: every frame decoded, nothing read out of bounds.
#pragma once
#include "audio/mp2.h"

#include <vector>

// Decodes a source that create_mp2_source (or its memory form) made or failed to make, to
// its end, and closes it.
inline void decode_mp2_source(Mp2StreamDecoder& d, bool created)
{
    if (created) {
        open_mp2_stream(d);
        std::vector<uint8_t> buf(7000);
        for (int guard = 0; guard < 100000; ++guard) {
            int n = read_decoded_chunks(d, buf.data(), int(buf.size()));
            if (n == 0 && d.end_of_stream) break;
        }
    }
    close_mp2_stream(d);
}
