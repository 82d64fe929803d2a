// The animation player over arbitrary file bytes: header, chunks, runs and LZSS.
#include "display/anim.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint8_t window[ANIM_LZSS_WINDOW];
    static std::vector<uint8_t> out(ANIM_OUTPUT_BUFFER);
    unpack_anim_lzss(data, size, out.data(), out.size(), window);

    AnimPixelFormat format;
    format.bytes = (size & 1) ? 2 : 4;
    if (open_anim_from_memory("fuzz.ani", std::vector<uint8_t>(data, data + size), 1, 1000, format)) {
        for (int i = 0; i <= anim_player.frame_count + 1 && i < 2000; ++i) decode_anim_frame();
        close_anim();
    }
    return 0;
}
