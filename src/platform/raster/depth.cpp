// Depth test and write: a span's 16-bit depths and which of them pass the draw call's
// compare function; spans that only write depth (a quad of black added to the target).
#include "platform/raster/raster_internal.h"

#include <cstring>

#include "platform/compiler.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(OT2_RASTER_AVX2_BUILD)
#include <immintrin.h>
#endif

namespace platform::raster_detail {
inline namespace OT2_RASTER_ISA {

namespace {

// A span's pixels a register at a time: eight 32-bit lanes in the AVX2 build, four in the
// baseline's.
#if defined(OT2_RASTER_AVX2_BUILD)
constexpr int DEPTH_LANES = 8;
#else
constexpr int DEPTH_LANES = 4;
#endif
static_assert(CHUNK % DEPTH_LANES == 0, "a chunk is whole registers");
using FloatLanes = float OT2_VECTOR_SIZE(4 * DEPTH_LANES);
using IntLanes = int32_t OT2_VECTOR_SIZE(4 * DEPTH_LANES);
using DepthLanes = uint16_t OT2_VECTOR_SIZE(2 * DEPTH_LANES);

// 0, 1, 2, ... in the lanes.
OT2_ALWAYS_INLINE IntLanes lane_index()
{
    IntLanes lane;
    for (int j = 0; j < DEPTH_LANES; ++j) lane[j] = j;
    return lane;
}

// 0, 1, 2, ... CHUNK - 1 as floats: a register of a span's pixel numbers is one load.
struct PixelIndex {
    float at[CHUNK];
    constexpr PixelIndex() : at{}
    {
        for (int i = 0; i < CHUNK; ++i) at[i] = float(i);
    }
};
constexpr PixelIndex PIXEL_INDEX;

#if defined(__SSE2__)
// The processor's maximum (Max) or minimum: each gives its second operand where either is not
// a number.
template <bool Max>
OT2_ALWAYS_INLINE FloatLanes depth_lanes_bound(FloatLanes a, FloatLanes b)
{
#if defined(OT2_RASTER_AVX2_BUILD)
    const __m256 x = __m256(a), y = __m256(b);
    return FloatLanes(Max ? _mm256_max_ps(x, y) : _mm256_min_ps(x, y));
#else
    const __m128 x = __m128(a), y = __m128(b);
    return FloatLanes(Max ? _mm_max_ps(x, y) : _mm_min_ps(x, y));
#endif
}
#endif

// The stored depths of DEPTH_LANES pixels from zrow, in 32 bits.
OT2_ALWAYS_INLINE IntLanes stored_depths(const uint16_t* zrow)
{
#if defined(__SSE2__) && !defined(OT2_RASTER_AVX2_BUILD)
    // The four depths interleaved with zeros are their 32-bit values: one unpack, where the
    // conversion takes the compiler six instructions.
    static_assert(DEPTH_LANES == 4);
    const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(zrow));
    return IntLanes(_mm_unpacklo_epi16(four, _mm_setzero_si128()));
#else
    DepthLanes stored;
    std::memcpy(&stored, zrow, sizeof stored);
    return __builtin_convertvector(stored, IntLanes);
#endif
}

// The span's pixels i .. i + DEPTH_LANES - 1 a register at a time: their depths as
// depth_value gives them (a.z + d.z * i, clamped and rounded into 16 bits, not a number 0),
// and the stored depths under them.
struct DepthBlock {
    IntLanes z, stored;
};

// The depths of a span from its start `az` and step `dz`, a register at a time. Flat: the
// step is 0 and a.z + 0 * i is a.z, one depth for the span (sprites, 2D layers, the frame's
// depth reset), worked out once.
template <bool Flat>
struct SpanDepths {
    float az, dz;
    IntLanes flat;
    SpanDepths(float a, float d) : az(a), dz(d), flat(IntLanes{} + (Flat ? depth_value(a) : 0)) {}
    OT2_ALWAYS_INLINE DepthBlock at(const uint16_t* zrow, int i) const
    {
        const IntLanes stored = stored_depths(zrow + i);
        if constexpr (Flat) {
            return {flat, stored};
        } else {
            FloatLanes index;
            std::memcpy(&index, PIXEL_INDEX.at + i, sizeof index);
            const FloatLanes z = az + dz * index;
#if defined(__SSE2__)
            // depth_value's choices as a maximum and a minimum: not above 0, z * 65535 + 0.5
            // is at most 0.5 or not a number, and the maximum with 0 (which gives its second
            // operand for not a number) makes it 0; from 1 on it is at least 65535.5, and
            // below 1 it truncates to at most 65535 as the minimum with 65535 does.
            const FloatLanes clamped = depth_lanes_bound<false>(depth_lanes_bound<true>(z * 65535.0f + 0.5f, FloatLanes{}),
                                                       FloatLanes{} + 65535.0f);
            return {__builtin_convertvector(clamped, IntLanes), stored};
#else
            // select_float's choices: below 1 the scaled depth, else the largest; not above 0 zero.
            const IntLanes below_one = (z < 1.0f);
            const IntLanes above_zero = (z > 0.0f);
            const IntLanes scaled = IntLanes(z * 65535.0f + 0.5f), top = IntLanes(FloatLanes{} + 65535.0f);
            const IntLanes clamped = ((scaled & below_one) | (top & ~below_one)) & above_zero;
            return {__builtin_convertvector(FloatLanes(clamped), IntLanes), stored};
#endif
        }
    }
};

// Lanes (all bits set) where depth z passes the test against the stored one.
template <uint32_t Func>
OT2_ALWAYS_INLINE IntLanes depth_passes(const DepthBlock& b)
{
    if constexpr (Func == D3DCMP_NEVER)
        return IntLanes{};
    else if constexpr (Func == D3DCMP_LESS)
        return b.z < b.stored;
    else if constexpr (Func == D3DCMP_EQUAL)
        return b.z == b.stored;
    else if constexpr (Func == D3DCMP_LESSEQUAL)
        return b.z <= b.stored;
    else if constexpr (Func == D3DCMP_GREATER)
        return b.z > b.stored;
    else if constexpr (Func == D3DCMP_NOTEQUAL)
        return b.z != b.stored;
    else if constexpr (Func == D3DCMP_GREATEREQUAL)
        return b.z >= b.stored;
    else
        return IntLanes{} - 1;
}

// Every pixel of a span of at least DEPTH_LANES, whole registers only: the last register
// ends at the span's end and so takes again some pixels the one before it did, which gives
// them the same values again (`fresh`: the lanes not done before). So no pixel past the span
// is read and no pixel is left to a loop of one at a time.
template <class Block>
OT2_ALWAYS_INLINE void each_block(int n, Block&& block)
{
    IntLanes all = IntLanes{} - 1;
    int i = 0;
    for (; i + DEPTH_LANES <= n; i += DEPTH_LANES) block(i, all);
    if (i < n) {
        const int from = n - DEPTH_LANES;
        block(from, lane_index() >= i - from);
    }
}

// The depths of a span (depth_value's) and which of them pass the test; returns how many
// pass.
template <uint32_t Func, bool Flat>
int depth_test_lanes(const uint16_t* zrow, int n, const SpanDepths<Flat> depths, int32_t* zv, int32_t* live)
{
    IntLanes alive{};
    each_block(n, [&](int i, IntLanes fresh) {
        const DepthBlock b = depths.at(zrow, i);
        const IntLanes pass = depth_passes<Func>(b) & 1;
        std::memcpy(zv + i, &b.z, sizeof b.z);
        std::memcpy(live + i, &pass, sizeof pass);
        alive += pass & fresh;
    });
    int sum = 0;
    for (int j = 0; j < DEPTH_LANES; ++j) sum += alive[j];
    return sum;
}

template <uint32_t Func>
int depth_test_for(const uint16_t* zrow, int n, const Attr& a, const Attr& d, int32_t* zv, int32_t* live)
{
    if (n < DEPTH_LANES) {
        int alive = 0;
        for (int i = 0; i < n; ++i) {
            zv[i] = depth_value(a.z + d.z * float(i));
            live[i] = compare(Func, zv[i], zrow[i]) ? 1 : 0;
            alive += live[i];
        }
        return alive;
    }
    if (d.z == 0.0f) return depth_test_lanes<Func>(zrow, n, SpanDepths<true>(a.z, d.z), zv, live);
    return depth_test_lanes<Func>(zrow, n, SpanDepths<false>(a.z, d.z), zv, live);
}

// Every depth is stored back, kept or replaced. A pixel done twice (see each_block) ends as it
// was after the first time: holding its own depth it keeps it either way, and keeping the old
// one it fails the same test again.
template <uint32_t Func>
void depth_span_lanes(uint16_t* zrow, int n, const SpanDepths<false> depths)
{
    each_block(n, [&](int i, IntLanes) {
        const DepthBlock b = depths.at(zrow, i);
        const IntLanes pass = depth_passes<Func>(b);
        const DepthLanes kept = __builtin_convertvector((b.z & pass) | (b.stored & ~pass), DepthLanes);
        std::memcpy(zrow + i, &kept, sizeof kept);
    });
}

template <uint32_t Func>
void depth_span_for(uint16_t* zrow, int n, const Attr& a, const Attr& d)
{
    if (n < DEPTH_LANES) {
        for (int i = 0; i < n; ++i) {
            const uint16_t zi = uint16_t(depth_value(a.z + d.z * float(i))), old = zrow[i];
            zrow[i] = compare(Func, zi, old) ? zi : old;
        }
        return;
    }
    if (d.z == 0.0f) { // one depth (the frame's depth reset): a loop the compiler vectorises in 16 bits
        const uint16_t zi = uint16_t(depth_value(a.z));
        for (int i = 0; i < n; ++i) {
            const uint16_t old = zrow[i];
            zrow[i] = compare(Func, zi, old) ? zi : old;
        }
        return;
    }
    depth_span_lanes<Func>(zrow, n, SpanDepths<false>(a.z, d.z));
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
