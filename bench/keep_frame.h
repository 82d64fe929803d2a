// OT2_KEEP_FRAME=FILE: a screen's benchmark writes its last frame's raw back buffer there, to
// compare pictures (raster_isa_frames.cmake compares the rasterizer's AVX2 and baseline builds).
#pragma once
#include <cstdio>
#include <cstdlib>

#include "display/ddutil.h"
#include "platform/raster.h"

inline void keep_frame()
{
    const char* keep = std::getenv("OT2_KEEP_FRAME");
    if (!keep || !back_buffer) return;
    platform::raster_wait_for_surface(back_buffer);
    if (std::FILE* f = std::fopen(keep, "wb")) {
        std::fwrite(back_buffer->pixels.data(), 1, back_buffer->pixels.size(), f);
        std::fclose(f);
    }
}
