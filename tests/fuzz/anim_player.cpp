// The animation player over arbitrary file bytes: header, chunks, runs and LZSS, decoded
// into the frame surface of a 16-bit or a 32-bit display.
#include "display/anim.h"
#include "display/ddutil.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint8_t window[ANIM_LZSS_WINDOW];
    static std::vector<uint8_t> out(ANIM_OUTPUT_BUFFER);
    unpack_anim_lzss(data, size, out.data(), out.size(), window);

    static int bpp = 0;
    const int wanted = (size & 1) ? 16 : 32;
    if (bpp != wanted && set_display_mode(640, 480, wanted)) {
        bpp = wanted;
        if (bpp == 16) compute_channel_layout(back_buffer->format, channel_layout);
    }
    if (open_anim_from_memory("fuzz.ani", std::vector<uint8_t>(data, data + size), 1, 1000)) {
        for (int i = 0; i <= anim_player.frame_count + 1 && i < 2000; ++i) decode_anim_frame();
        close_anim();
    }
    return 0;
}
