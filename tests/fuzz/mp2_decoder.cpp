// The MPEG audio decoder over arbitrary bytes: every frame decoded, nothing read out of bounds.
#include "mp2_fuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mp2StreamDecoder d;
    decode_mp2_source(d, create_mp2_source_memory(d, data, size));
    return 0;
}
