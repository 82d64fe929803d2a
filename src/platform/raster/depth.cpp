// Depth test and write: a span's 16-bit depths and which of them pass the draw call's
// compare function; spans that only write depth (a quad of black added to the target).
#include "platform/raster/raster_internal.h"

namespace platform::raster_detail {
inline namespace OT2_RASTER_ISA {

namespace {

// The depths of a span (depth_value's) and which of them pass the test; returns how many
// pass. In 32-bit lanes and without branches, so the loop vectorises.
template <uint32_t Func>
int depth_test_for(const uint16_t* zrow, int n, const Attr& a, const Attr& d, int32_t* zv, int32_t* live)
{
    int alive = 0;
    if (d.z == 0.0f) { // a.z + 0 * i is a.z: one depth for the span (sprites, 2D layers)
        const int32_t zi = depth_value(a.z);
        for (int i = 0; i < n; ++i) {
            zv[i] = zi;
            live[i] = compare(Func, zi, zrow[i]) ? 1 : 0;
            alive += live[i];
        }
        return alive;
    }
    for (int i = 0; i < n; ++i) {
        const float z = a.z + d.z * float(i);
        const float clamped = select_float(z > 0.0f, select_float(z < 1.0f, z * 65535.0f + 0.5f, 65535.0f), 0.0f);
        zv[i] = int32_t(clamped);
        live[i] = compare(Func, zv[i], zrow[i]) ? 1 : 0;
        alive += live[i];
    }
    return alive;
}

template <uint32_t Func>
void depth_span_for(uint16_t* zrow, int n, const Attr& a, const Attr& d)
{
    // Every depth is stored back, kept or replaced, without a branch: the loops vectorise.
    if (d.z == 0.0f) { // a.z + 0 * i is a.z: one depth for the span (the frame's depth reset)
        const uint16_t zi = uint16_t(depth_value(a.z));
        for (int i = 0; i < n; ++i) {
            const uint16_t old = zrow[i];
            zrow[i] = compare(Func, zi, old) ? zi : old;
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const uint16_t zi = uint16_t(depth_value(a.z + d.z * float(i))), old = zrow[i];
        zrow[i] = compare(Func, zi, old) ? zi : old;
    }
}

} // namespace

int depth_test(uint32_t func, const uint16_t* zrow, int n, const Attr& a, const Attr& d, int32_t* zv, int32_t* live)
{
    switch (func) {
    case D3DCMP_NEVER: return depth_test_for<D3DCMP_NEVER>(zrow, n, a, d, zv, live);
    case D3DCMP_LESS: return depth_test_for<D3DCMP_LESS>(zrow, n, a, d, zv, live);
    case D3DCMP_EQUAL: return depth_test_for<D3DCMP_EQUAL>(zrow, n, a, d, zv, live);
    case D3DCMP_LESSEQUAL: return depth_test_for<D3DCMP_LESSEQUAL>(zrow, n, a, d, zv, live);
    case D3DCMP_GREATER: return depth_test_for<D3DCMP_GREATER>(zrow, n, a, d, zv, live);
    case D3DCMP_NOTEQUAL: return depth_test_for<D3DCMP_NOTEQUAL>(zrow, n, a, d, zv, live);
    case D3DCMP_GREATEREQUAL: return depth_test_for<D3DCMP_GREATEREQUAL>(zrow, n, a, d, zv, live);
    default: return depth_test_for<D3DCMP_ALWAYS>(zrow, n, a, d, zv, live);
    }
}

void depth_span(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d)
{
    uint16_t* zrow = reinterpret_cast<uint16_t*>(surface_row(p.depth_surface, y)) + x0;
    switch (p.zfunc) {
    case D3DCMP_NEVER: return;
    case D3DCMP_LESS: return depth_span_for<D3DCMP_LESS>(zrow, n, a, d);
    case D3DCMP_EQUAL: return depth_span_for<D3DCMP_EQUAL>(zrow, n, a, d);
    case D3DCMP_LESSEQUAL: return depth_span_for<D3DCMP_LESSEQUAL>(zrow, n, a, d);
    case D3DCMP_GREATER: return depth_span_for<D3DCMP_GREATER>(zrow, n, a, d);
    case D3DCMP_NOTEQUAL: return depth_span_for<D3DCMP_NOTEQUAL>(zrow, n, a, d);
    case D3DCMP_GREATEREQUAL: return depth_span_for<D3DCMP_GREATEREQUAL>(zrow, n, a, d);
    default: return depth_span_for<D3DCMP_ALWAYS>(zrow, n, a, d);
    }
}

} // namespace OT2_RASTER_ISA
} // namespace platform::raster_detail
