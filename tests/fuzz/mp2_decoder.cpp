// The MPEG audio decoder over arbitrary bytes: every frame decoded, nothing read out of bounds.
#include "audio/mp2.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mp2StreamDecoder d;
    if (create_mp2_source_memory(d, data, size)) {
        open_mp2_stream(d);
        std::vector<uint8_t> buf(7000);
        for (int guard = 0; guard < 100000; ++guard) {
            int n = read_decoded_chunks(d, buf.data(), int(buf.size()));
            if (n == 0 && d.end_of_stream) break;
        }
    }
    close_mp2_stream(d);
    return 0;
}
