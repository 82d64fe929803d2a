// Diagnostic for the four screen benchmarks, built with -DOT2_DRAW_STATS=ON: every draw call is
// counted by its call site and the states that decide its cost (blending, depth test and
// write, texture, fog), with the pixel centres its primitives cover inside the viewport. At
// exit the last whole frame's table goes to standard error; a site is an address in the
// program, named by `addr2line -f -C -i -e <program> <site>`. The calls are caught at link
// time (--wrap), so the device and the screens are the ones the benchmarks always run.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

#include "platform/raster.h"

using namespace platform;

namespace {

struct Key {
    uintptr_t site;
    uint32_t blend, z, z_write, textured, fog;
    bool operator<(const Key& o) const
    {
        return std::tie(site, blend, z, z_write, textured, fog) <
               std::tie(o.site, o.blend, o.z, o.z_write, o.textured, o.fog);
    }
};
struct Count {
    long draws = 0, primitives = 0;
    double pixels = 0;
};
using Table = std::map<Key, Count>;
Table frame, last_frame;
bool counting = false;

// Pixel centres inside the triangle (edges included) and inside the viewport.
long covered(const float* a, const float* b, const float* c, const Rect& v)
{
    const double area = double(b[0] - a[0]) * (c[1] - a[1]) - double(c[0] - a[0]) * (b[1] - a[1]);
    if (area == 0) return 0;
    const int x0 = std::max(v.left, int(std::ceil(std::min({a[0], b[0], c[0]}))));
    const int x1 = std::min(v.right - 1, int(std::floor(std::max({a[0], b[0], c[0]}))));
    const int y0 = std::max(v.top, int(std::ceil(std::min({a[1], b[1], c[1]}))));
    const int y1 = std::min(v.bottom - 1, int(std::floor(std::max({a[1], b[1], c[1]}))));
    const double sign = area > 0 ? 1 : -1;
    auto inside = [&](const float* p, const float* q, int x, int y) {
        return sign * (double(q[0] - p[0]) * (y - p[1]) - double(q[1] - p[1]) * (x - p[0])) >= 0;
    };
    long n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += inside(a, b, x, y) && inside(b, c, x, y) && inside(c, a, x, y);
    return n;
}

void note(const RasterDevice* d, const void* site, uint32_t type, uint32_t fvf, const void* vertices,
          const uint16_t* indices, uint32_t count)
{
    if (!counting) return;
    Dl_info info{};
    dladdr(site, &info);
    const uint32_t blend =
        d->render_state(D3DRENDERSTATE_ALPHABLENDENABLE)
            ? d->render_state(D3DRENDERSTATE_SRCBLEND) * 16 + d->render_state(D3DRENDERSTATE_DESTBLEND)
            : 0;
    Count& c = frame[Key{uintptr_t(site) - uintptr_t(info.dli_fbase), blend, d->render_state(D3DRENDERSTATE_ZENABLE),
                         d->render_state(D3DRENDERSTATE_ZWRITEENABLE), d->texture(0) != nullptr,
                         d->render_state(D3DRENDERSTATE_FOGENABLE)}];
    ++c.draws;
    const size_t stride = size_t(fvf_vertex_size(fvf));
    auto at = [&](uint32_t i) {
        return reinterpret_cast<const float*>(static_cast<const uint8_t*>(vertices) +
                                              stride * (indices ? indices[i] : i));
    };
    const Rect r = d->viewport();
    const Rect v{r.left, r.top, r.left + r.right, r.top + r.bottom}; // x, y, width, height as edges
    if (type == D3DPT_TRIANGLELIST) {
        c.primitives += count / 3;
        for (uint32_t i = 0; i + 2 < count; i += 3) c.pixels += double(covered(at(i), at(i + 1), at(i + 2), v));
    } else if (type == D3DPT_POINTLIST) {
        c.primitives += count;
        c.pixels += count;
    } else {
        c.primitives += count / 2;
        for (uint32_t i = 0; i + 1 < count; i += 2)
            c.pixels += std::max(std::fabs(at(i)[0] - at(i + 1)[0]), std::fabs(at(i)[1] - at(i + 1)[1]));
    }
}

void begin_frame()
{
    frame.clear();
    counting = true;
}

void end_frame()
{
    counting = false;
    last_frame = frame;
}

struct Report {
    ~Report()
    {
        long draws = 0;
        double pixels = 0;
        std::fprintf(
            stderr,
            "draw stats, last frame: site blend(src*16+dest, 0 off) z/zwrite tex fog draws primitives pixels\n");
        for (const auto& [k, c] : last_frame) {
            std::fprintf(stderr, "%#lx %u %u/%u %u %u %ld %ld %.0f\n", static_cast<unsigned long>(k.site), k.blend, k.z,
                         k.z_write, k.textured, k.fog, c.draws, c.primitives, c.pixels);
            draws += c.draws, pixels += c.pixels;
        }
        std::fprintf(stderr, "draw stats, last frame: %ld draws, %.0f pixels\n", draws, pixels);
    }
} report;

} // namespace

// The wrapped symbols: the device's two draw calls and the benchmarks' frame functions.
extern "C" {
int32_t __real__ZN8platform12RasterDevice14draw_primitiveEjjPKvjj(RasterDevice*, uint32_t, uint32_t, const void*,
                                                                  uint32_t, uint32_t);
int32_t __wrap__ZN8platform12RasterDevice14draw_primitiveEjjPKvjj(RasterDevice* d, uint32_t type, uint32_t fvf,
                                                                  const void* v, uint32_t count, uint32_t flags)
{
    note(d, __builtin_return_address(0), type, fvf, v, nullptr, count);
    return __real__ZN8platform12RasterDevice14draw_primitiveEjjPKvjj(d, type, fvf, v, count, flags);
}
int32_t __real__ZN8platform12RasterDevice22draw_indexed_primitiveEjjPKvjPKtjj(RasterDevice*, uint32_t, uint32_t,
                                                                              const void*, uint32_t, const uint16_t*,
                                                                              uint32_t, uint32_t);
int32_t __wrap__ZN8platform12RasterDevice22draw_indexed_primitiveEjjPKvjPKtjj(RasterDevice* d, uint32_t type,
                                                                              uint32_t fvf, const void* v,
                                                                              uint32_t vertex_count,
                                                                              const uint16_t* indices,
                                                                              uint32_t index_count, uint32_t flags)
{
    note(d, __builtin_return_address(0), type, fvf, v, indices, index_count);
    return __real__ZN8platform12RasterDevice22draw_indexed_primitiveEjjPKvjPKtjj(d, type, fvf, v, vertex_count, indices,
                                                                                 index_count, flags);
}
// A frame: the colony screen's and the star map's draw functions, the menu's background and panels.
void __real__Z20draw_colony_overlaysv();
void __wrap__Z20draw_colony_overlaysv()
{
    begin_frame();
    __real__Z20draw_colony_overlaysv();
    end_frame();
}
void __real__Z18draw_star_map_viewv();
void __wrap__Z18draw_star_map_viewv()
{
    begin_frame();
    __real__Z18draw_star_map_viewv();
    end_frame();
}
void __real__Z22render_menu_backgroundv();
void __wrap__Z22render_menu_backgroundv()
{
    begin_frame();
    __real__Z22render_menu_backgroundv();
}
void __real__Z16draw_menu_panelsi(int);
void __wrap__Z16draw_menu_panelsi(int a)
{
    __real__Z16draw_menu_panelsi(a);
    end_frame();
}
}
