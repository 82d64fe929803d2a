// Shared by the rasterizer tests: owned surfaces, and the switches put back after a test.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/raster.h"

struct SurfaceDeleter {
    void operator()(platform::Surface* s) const { platform::surface_release(s); }
};
using SurfacePtr = std::unique_ptr<platform::Surface, SurfaceDeleter>;

// Fast paths and the AVX2 build back on and the worker count back to its default when a
// test ends.
struct FastPathsOn {
    ~FastPathsOn()
    {
        platform::raster_set_fast_paths(true);
        platform::raster_set_avx2(true);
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

// A 256x192 target of the given format filled with a fixed noise (so blends and keys show),
// and its 16-bit depth surface.
struct NoisyTarget {
    SurfacePtr back, z;
    explicit NoisyTarget(platform::PixelFormat format)
        : back(platform::surface_create(256, 192, format)), z(platform::surface_create(256, 192, platform::FORMAT_Z16))
    {
        std::vector<uint32_t> bg(256 * 192);
        for (size_t i = 0; i < bg.size(); ++i) bg[i] = uint32_t(i) * 2246822519u;
        platform::surface_write_argb(back.get(), 0, 0, 256, 192, bg.data(), 256);
    }
};
