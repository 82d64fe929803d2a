// Shared by the rasterizer tests: owned surfaces, and the switches put back after a test.
#pragma once
#include <memory>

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
