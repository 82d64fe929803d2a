// Shared by the rasterizer tests: owned surfaces, and the switches put back after a test.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/raster.h"

struct SurfaceDeleter {
    void operator()(platform::Surface* s) const { platform::surface_release(s); }
};
using SurfacePtr = std::unique_ptr<platform::Surface, SurfaceDeleter>;

// Fast paths back on and the worker count back to its default when a test ends.
struct FastPathsOn {
    ~FastPathsOn()
    {
        platform::raster_set_fast_paths(true);
        platform::raster_set_thread_count(0);
    }
};

// A named set of device states, a row of a table of cases.
struct StateCase {
    std::string name;
    std::function<void(platform::RasterDevice&)> states;
};

// Alpha blending with the given source and destination factors.
inline std::function<void(platform::RasterDevice&)> blend_states(uint32_t src, uint32_t dst)
{
    return [src, dst](platform::RasterDevice& dev) {
        dev.set_render_state(platform::D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        dev.set_render_state(platform::D3DRENDERSTATE_SRCBLEND, src);
        dev.set_render_state(platform::D3DRENDERSTATE_DESTBLEND, dst);
    };
}
