// The drawn frame read back for pictures in tests.
#pragma once
#include "display/ddutil.h"
#include "platform/raster.h"

#include <cstdint>
#include <vector>

// The back buffer as 0x00RRGGBB rows, once the raster threads are done with it.
inline std::vector<uint32_t> back_buffer_pixels()
{
    platform::raster_wait_for_surface(back_buffer);
    std::vector<uint32_t> px(size_t(display_width) * size_t(display_height));
    platform::surface_read_argb(back_buffer, 0, 0, display_width, display_height, px.data(), display_width);
    for (uint32_t& p : px) p &= 0x00FFFFFFu;
    return px;
}
