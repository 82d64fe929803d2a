// The animation player over arbitrary file bytes: header, chunks, runs and LZSS, decoded
// into the frame surface of a display of the given depth. Each depth is a program of its
// own: switching the display mode per input would cost more than the decoding.
#pragma once
#include "display/anim.h"
#include "display/ddutil.h"

#include <cstdint>
#include <cstring>
#include <vector>

inline int fuzz_anim_player(const uint8_t* data, size_t size, int bits_per_pixel)
{
    static uint8_t window[ANIM_LZSS_WINDOW];
    static std::vector<uint8_t> out(ANIM_OUTPUT_BUFFER);
    unpack_anim_lzss(data, size, out.data(), out.size(), window);

    static const bool display = [&] {
        if (!set_display_mode(640, 480, bits_per_pixel)) return false;
        if (bits_per_pixel == 16) compute_channel_layout(back_buffer->format, channel_layout);
        return true;
    }();
    // A frame larger than the display decodes as a small one does, only into more memory that
    // every input would clear: its header is checked, its frames are not played.
    AnimHeader h;
    if (!check_anim_header(data, size)) {
        std::memcpy(&h, data, sizeof h);
        if (int64_t(h.width) * h.height > int64_t(640) * 480) return 0;
    }
    if (display && open_anim_from_memory("fuzz.ani", std::vector<uint8_t>(data, data + size), 1, 1000)) {
        for (int i = 0; i <= anim_player.frame_count + 1 && i < 2000; ++i) decode_anim_frame();
        close_anim();
    }
    return 0;
}
