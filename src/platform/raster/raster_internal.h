// What the rasterizer's stages share: the arithmetic of a pixel, the draw call's pipeline, the
// span, edge and row types, and the functions one stage calls in another, declared under the
// file that defines them. The rasterizer's own: its door is platform/raster.h.
#pragma once
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "platform/raster.h"
#include "platform/raster/raster_types.h"
#include "platform/texel_lerp.h"

// The code below, and the stages' own, is built once for baseline x86-64 and once more for
// AVX2 (the *_avx2.cpp files), each copy in a namespace of its own; the device picks one.
// OT2_RASTER_AVX2_BUILD marks the AVX2 build, for a loop written for its wider registers.
#if !defined(OT2_RASTER_ISA)
#define OT2_RASTER_ISA sse2
#endif

namespace platform::raster_detail {
inline namespace OT2_RASTER_ISA {

inline int clamp255(float f)
{
    if (!(f > 0.0f)) return 0;
    if (f >= 255.0f) return 255;
    return int(f);
}

// The 16-bit depth a span stores for z (not a number stores 0).
inline int depth_value(float z) { return !(z > 0.0f) ? 0 : (z >= 1.0f ? 65535 : int(z * 65535.0f + 0.5f)); }

// a * b / 255, rounded to nearest, for a and b in 0..255.
inline int mul255(int a, int b)
{
    int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

inline int floor_int(float f)
{
    int i = int(f);
    return (f < float(i)) ? i - 1 : i;
}

// Asks for the cache lines of `bytes` bytes from p (a row about to be read or written), so
// their misses overlap the work before the first read instead of stalling it.
inline void prefetch_bytes(const void* p, size_t bytes)
{
#if defined(__SSE2__)
    const char* c = static_cast<const char*>(p);
    for (size_t i = 0; i < bytes; i += 64) _mm_prefetch(c + i, _MM_HINT_T0);
    _mm_prefetch(c + bytes - 1, _MM_HINT_T0);
#endif
}

// f within -range..range; not a number gives -range.
inline float limit_coord(float f, float range)
{
    if (!(f > -range)) return -range;
    if (!(f < range)) return range;
    return f;
}

// The same values for loops over many pixels: these select through masks and flags, never
// branches, so the compiler keeps the loops free of control flow and vectorises them.
inline int floor_int_lanes(float f)
{
    const int i = int(f);
    return i - int(f < float(i));
}

inline float select_float(bool c, float a, float b)
{
    const uint32_t m = c ? ~0u : 0u;
    return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & m) | (std::bit_cast<uint32_t>(b) & ~m));
}

inline float limit_coord_lanes(float f, float range)
{
    const float g = select_float(f > -range, f, -range);
    return select_float(g < range, g, range);
}

inline int64_t floor_div(int64_t n, int64_t d) // d > 0
{
    int64_t q = n / d;
    if ((n % d != 0) && (n < 0)) --q;
    return q;
}

inline int64_t ceil_div(int64_t n, int64_t d) { return -floor_div(-n, d); } // d > 0

inline bool compare(uint32_t func, int a, int b)
{
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return a < b;
    case D3DCMP_EQUAL: return a == b;
    case D3DCMP_LESSEQUAL: return a <= b;
    case D3DCMP_GREATER: return a > b;
    case D3DCMP_NOTEQUAL: return a != b;
    case D3DCMP_GREATEREQUAL: return a >= b;
    default: return true;
    }
}

// Ordered dither into a 16-bit target (DITHERENABLE): a value between two levels of a
// channel takes the upper level at the pixels whose threshold its fraction passes, so a
// faint colour added many times over keeps its sum instead of truncating to nothing. A value
// that is exactly a level (what the target reads back) keeps that level: black adds nothing.
// The level of value v (0..255) at pattern entry k (0..15) in a channel of `bits` (5 or 6).
constexpr int dither_level(int v, int k, int bits)
{
    const int top = (1 << bits) - 1;
    auto expand = [bits](int q) { return bits == 5 ? (q << 3) | (q >> 2) : (q << 2) | (q >> 4); };
    // The highest level whose expansion is at most v: v's top bits, or one below when the
    // expansion's replicated low bits overshoot (a closed form keeps compile-time checks cheap).
    int lo = v >> (8 - bits);
    if (expand(lo) > v) --lo;
    const int part = v - expand(lo), span = lo < top ? expand(lo + 1) - expand(lo) : 1;
    return lo + (part * 32 > (2 * k + 1) * span ? 1 : 0);
}

// dither_level as one multiply, add and shift, as dither_levels works it out in many lanes
// at once: at each pattern entry the levels step where v * top + bias passes a multiple of
// 256. The bias of entry k is the one every v agrees on (-1 where none would).
constexpr int dither_bias(int k, int bits)
{
    const int top = (1 << bits) - 1;
    int lo = -65536, hi = 65536;
    for (int v = 0; v < 256; ++v) {
        const int level = dither_level(v, k, bits);
        lo = std::max(lo, level * 256 - v * top);
        hi = std::min(hi, level * 256 + 255 - v * top);
    }
    return lo <= hi ? lo : -1;
}

// dither_bias of each entry, five bits then six.
struct DitherBiases {
    int16_t of[2][16];
    constexpr DitherBiases() : of{}
    {
        for (int k = 0; k < 16; ++k) of[0][k] = int16_t(dither_bias(k, 5)), of[1][k] = int16_t(dither_bias(k, 6));
    }
};
inline constexpr DitherBiases DITHER_BIASES;

struct DitherTables {
    uint8_t five[16][256], six[16][256];
    DitherTables()
    {
        for (int k = 0; k < 16; ++k)
            for (int v = 0; v < 256; ++v)
                five[k][v] = uint8_t(dither_level(v, k, 5)), six[k][v] = uint8_t(dither_level(v, k, 6));
    }
};
// Defined in shade_fused.cpp.
extern const DitherTables dither_tables;

constexpr uint8_t BAYER4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The dither pattern's offset of the triangle being drawn (see draw_triangle).
inline thread_local int triangle_dither_dx = 0, triangle_dither_dy = 0;

inline uint32_t dither_565(int r, int g, int b, int x, int y)
{
    const int k = BAYER4[y & 3][x & 3];
    return uint32_t(dither_tables.five[k][r] << 11 | dither_tables.six[k][g] << 5 | dither_tables.five[k][b]);
}

inline uint32_t dither_555(int r, int g, int b, int x, int y)
{
    const int k = BAYER4[y & 3][x & 3];
    return uint32_t(dither_tables.five[k][r] << 10 | dither_tables.five[k][g] << 5 | dither_tables.five[k][b]);
}

enum Wrap { WRAP_CLAMP, WRAP_POW2, WRAP_MOD };

template <int W>
inline int wrap_index(int i, int n)
{
    if constexpr (W == WRAP_CLAMP) return i < 0 ? 0 : (i >= n ? n - 1 : i);
    if constexpr (W == WRAP_POW2) return i & (n - 1);
    int m = i % n;
    return m < 0 ? m + n : m;
}

inline int blend_factor(uint32_t f, int src_c, int src_a, int dst_c)
{
    switch (f) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 255;
    case D3DBLEND_SRCCOLOR: return src_c;
    case D3DBLEND_INVSRCCOLOR: return 255 - src_c;
    case D3DBLEND_SRCALPHA: return src_a;
    case D3DBLEND_INVSRCALPHA: return 255 - src_a;
    case D3DBLEND_DESTALPHA: return 255; // the back surface has no alpha: it reads as opaque
    case D3DBLEND_INVDESTALPHA: return 0;
    case D3DBLEND_DESTCOLOR: return dst_c;
    case D3DBLEND_INVDESTCOLOR: return 255 - dst_c;
    default: return 255;
    }
}

// Where a coordinate falls on the texture: the texel index for point sampling; for bilinear,
// the two neighbours and the weight of the second. The arithmetic of `sample`.
// Lanes: in a loop to vectorise. Limited false: for coordinates known to lie within the limit.
template <bool Linear, int W, bool Lanes = false, bool Limited = true>
struct TexelPlace {
    int i0 = 0, i1 = 0;
    uint32_t weight = 0;
    static constexpr float LIMIT = 1.0e8f;
    static float limit(float f)
    {
        if constexpr (!Limited) return f;
        return Lanes ? limit_coord_lanes(f, LIMIT) : limit_coord(f, LIMIT);
    }
    static int floor(float f) { return Lanes ? floor_int_lanes(f) : floor_int(f); }
    static TexelPlace at(float c, int n) { return at_inlined(c, n); }
    // The same, always inlined: a row's one place at the head of its chain to the texel row,
    // where the compiler would call it.
    [[gnu::always_inline]] static TexelPlace at_inlined(float c, int n)
    {
        TexelPlace p;
        if constexpr (!Linear) {
            p.i0 = wrap_index<W>(floor(limit(c * float(n))), n);
        } else {
            const float f = limit(c * float(n) - 0.5f);
            const int i = floor(f);
            // f - i lies in 0..1, so the weight in 0..256 (through a signed int: the same value,
            // and it vectorises).
            const int32_t w = int32_t((f - float(i)) * 256.0f);
            p.weight = uint32_t(w < 256 ? w : 256);
            p.i0 = wrap_index<W>(i, n);
            p.i1 = wrap_index<W>(i + 1, n);
        }
        return p;
    }
};

// The texel at u places (u0, u1, wu) of rows r0 and r1 mixed by wv, as `sample` mixes them.
template <bool Linear>
inline uint32_t fetch(const uint32_t* r0, const uint32_t* r1, int u0, int u1, uint32_t wu, uint32_t wv)
{
    if constexpr (!Linear)
        return r0[u0];
    else
        return bilinear_argb(r0, r1, u0, u1, wu, wv);
}

// The bilinear mixes of gather_row, in texel_fetch.cpp.
#if defined(__SSE2__)
void bilinear_row(const uint32_t* r0, const uint32_t* r1, uint32_t wv, const int* u0, const int* u1, const uint32_t* wu,
                  int n, uint32_t* out);
#else
template <bool OneRow>
void bilinear_mix(const uint32_t (&q)[4][CHUNK], const uint16_t* fu, const uint16_t* fv, int n, uint32_t* out);
void bilinear_top(const uint32_t (&q)[4][CHUNK], const uint16_t* fu, int n, uint32_t* out);
#endif

// The texels of such a span.
template <bool Linear>
void gather_row(const RowColumns& r, int n, uint32_t* out)
{
    if (r.uniform) {
        std::fill(out, out + n, fetch<Linear>(r.r0, r.r1, r.u0[0], r.u1[0], r.wu[0], r.wv));
        return;
    }
    const int split = std::min(r.split, n);
#if defined(__SSE2__)
    if constexpr (Linear) {
        bilinear_row(r.r0, r.r1, r.wv, r.u0, r.u1, r.wu, split, out);
        if (split < n) bilinear_row(r.r0, r.r1, r.wv, r.u0b, r.u1b, r.wub, n - split, out + split);
        return;
    }
#else
    if constexpr (Linear) {
        uint32_t q[4][CHUNK];
        uint16_t fu[4 * CHUNK];
        // A texel row pair mixed by 0 is its first row: only that one is read.
        const bool top = r.wv == 0;
        auto columns = [&](int from, int to, const int* u0, const int* u1, const uint32_t* wu) {
            for (int i = from; i < to; ++i) q[0][i] = r.r0[u0[i - from]], q[1][i] = r.r0[u1[i - from]];
            for (int i = from; i < to; ++i) // a loop of its own: it vectorises
                for (int j = 0; j < 4; ++j) fu[4 * i + j] = uint16_t(wu[i - from]);
            if (!top)
                for (int i = from; i < to; ++i) q[2][i] = r.r1[u0[i - from]], q[3][i] = r.r1[u1[i - from]];
        };
        columns(0, split, r.u0, r.u1, r.wu);
        if (split < n) columns(split, n, r.u0b, r.u1b, r.wub);
        if (top) return bilinear_top(q, fu, n, out);
        const uint16_t fv = uint16_t(r.wv);
        return bilinear_mix<true>(q, fu, &fv, n, out);
    }
#endif
    for (int i = 0; i < split; ++i) out[i] = r.r0[r.u0[i]];
    for (int i = split; i < n; ++i) out[i] = r.r0[r.u0b[i - split]];
}

inline void blend_channel(uint32_t sf, uint32_t df, int32_t* c, const int32_t* alpha, const int32_t* dst, int n)
{
    if (sf == D3DBLEND_ONE && df == D3DBLEND_ONE) {
        for (int i = 0; i < n; ++i) c[i] = std::min(255, c[i] + dst[i]);
    } else if (sf == D3DBLEND_SRCALPHA && df == D3DBLEND_INVSRCALPHA) {
        for (int i = 0; i < n; ++i) c[i] = std::min(255, mul255(c[i], alpha[i]) + mul255(dst[i], 255 - alpha[i]));
    } else {
        for (int i = 0; i < n; ++i)
            c[i] = std::min(255, mul255(c[i], blend_factor(sf, c[i], alpha[i], dst[i])) +
                                     mul255(dst[i], blend_factor(df, c[i], alpha[i], dst[i])));
    }
}

// The target's colour at pixel i as 0..255 channels (r, g, b).
template <int Target>
inline void read_target(const uint16_t* row16, const uint32_t* row32, int i, int dst[3])
{
    if constexpr (Target == int(TargetKind::X888)) {
        const uint32_t v = row32[i];
        dst[0] = int((v >> 16) & 0xFF), dst[1] = int((v >> 8) & 0xFF), dst[2] = int(v & 0xFF);
    } else if constexpr (Target == int(TargetKind::R565)) {
        const int v = row16[i], r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        dst[0] = (r << 3) | (r >> 2), dst[1] = (g << 2) | (g >> 4), dst[2] = (b << 3) | (b >> 2);
    } else {
        const int v = row16[i], r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        dst[0] = (r << 3) | (r >> 2), dst[1] = (g << 3) | (g >> 2), dst[2] = (b << 3) | (b >> 2);
    }
}

// Blend mode 1 adds, 2 mixes by the source alpha, 3 takes the call's factors (blend_channel).
template <int Blend>
inline void blend_pixel(const Pipeline& p, int c[4], const int dst[3])
{
    if constexpr (Blend == 1)
        for (int ch = 0; ch < 3; ++ch) c[ch] = std::min(255, c[ch] + dst[ch]);
    else if constexpr (Blend == 2)
        for (int ch = 0; ch < 3; ++ch) c[ch] = std::min(255, mul255(c[ch], c[3]) + mul255(dst[ch], 255 - c[3]));
    else
        for (int ch = 0; ch < 3; ++ch) blend_channel(p.src_blend, p.dst_blend, &c[ch], &c[3], &dst[ch], 1);
}

// Per-vertex attribute values: those of Attr, in its order.
constexpr int ATTRS = 14;

constexpr float COORD_LIMIT = 1048576.0f; // one million pixels: far outside any surface

inline int64_t to_fixed(float f) { return int64_t(std::floor(double(limit_coord(f, COORD_LIMIT)) * 16.0 + 0.5)); }

// An edge's bound on a row, ceil(n / div), carried from row to row in whole numbers: the
// same value as dividing at every row, without the division.
struct EdgeStep {
    int64_t q = 0, rem = 0, dq = 0, dr = 0, div = 1;
    void start(int64_t n, int64_t d, int64_t per_row)
    {
        div = d;
        q = ceil_div(n, d);
        rem = q * d - n;
        dq = per_row == 0 ? 0 : floor_div(per_row, d); // a vertical edge: no division
        dr = per_row - dq * d;
    }
    // Without a branch: a slanted edge's remainder wraps on rows no pattern predicts.
    void next()
    {
        q += dq;
        rem -= dr;
        const int64_t wrap = rem >> 63; // all ones where it went below zero
        q -= wrap;
        rem += div & wrap;
    }
};

// The row functions of quads (quads.cpp): rows whose rhw, depth, colour and texel row stay
// the same along them.
struct QuadRows;
using QuadRowFn = void (*)(const Pipeline&, QuadRows&, int y, int x0, int n, const Attr& a, const Attr& d);

// A chunk (the slot-th of its row) of a longer row of such a quad, shaded as shade_span
// shades it, with the texel columns of the chunk's slot.
using QuadChunkFn = void (*)(const Pipeline&, QuadRows&, int slot, int y, int x0, int n, const Attr& a,
                             const Attr& d);

// Edges a->b with the interior where E > 0 (E >= 0 on top and left edges).
struct Edge {
    int64_t ax, ay, bx, by, A, B;
};

inline int64_t edge_k(const Edge& ed, int y)
{
    return (ed.bx - ed.ax) * (16 * int64_t(y) - ed.ay) + (ed.by - ed.ay) * ed.ax;
}

// The rows level edges (ay == by) let through, first..last: those where K = edge_k(ed, y) > 0,
// or K == 0 and B > 0. K is (bx - ax) * (16 y - ay), so with bx > ax (B > 0) the rows from
// 16 y >= ay on, with bx < ax the rows where 16 y < ay; none for a point. Worked out once,
// where testing K costs a multiply every row.
struct LevelRows {
    int64_t first = INT64_MIN, last = INT64_MAX;
    // Narrowed to the rows edge ed lets through.
    void keep(const Edge& ed)
    {
        const int64_t at = ceil_div(ed.ay, 16); // the first row with 16 y >= ay
        if (ed.bx > ed.ax)
            first = std::max(first, at);
        else if (ed.bx < ed.ax)
            last = std::min(last, at - 1);
        else
            first = 1, last = 0;
    }
    bool has(int64_t y) const { return y >= first && y <= last; }
};

// The columns a triangle covers, row after row from the row it starts at.
struct EdgeWalk {
    EdgeStep lo[3], hi[3];
    int n_lo = 0, n_hi = 0;
    LevelRows level;
    void start(const Edge (&e)[3], int y)
    {
        n_lo = n_hi = 0;
        level = {};
        for (const Edge& ed : e) {
            const int64_t K = edge_k(ed, y), dK = 16 * (ed.bx - ed.ax);
            if (ed.A > 0)
                lo[n_lo++].start(-K, ed.A, -dK);
            else if (ed.A < 0)
                hi[n_hi++].start(K, -ed.A, dK);
            else
                level.keep(ed);
        }
    }
    // Row y's columns, narrowing xl..xr; then steps on to the next row. False: none.
    bool row(int y, int64_t& xl, int64_t& xr)
    {
        for (int i = 0; i < n_lo; ++i) {
            xl = std::max(xl, lo[i].q);
            lo[i].next();
        }
        for (int i = 0; i < n_hi; ++i) {
            xr = std::min(xr, hi[i].q);
            hi[i].next();
        }
        if (!level.has(y)) return false;
        return xl < xr;
    }
};

// The columns a triangle covers, row after row: EdgeWalk's, stepping only the two edges that
// bound the row. The edges on one side meet at the side's middle vertex, the one above it
// bounding the rows above and the other those below; a triangle is convex, so the line of the
// other lies beyond the first on those rows and the first's bound is the bound of both (at
// the vertex's own row the two lines meet: either gives it).
class SideWalk {
public:
    SideWalk() = default;
    explicit SideWalk(const Edge (&e)[3])
    {
        for (const Edge& ed : e) {
            if (ed.A > 0)
                lo_[n_lo_++] = &ed;
            else if (ed.A < 0)
                hi_[n_hi_++] = &ed;
            else
                level_.keep(ed);
        }
        order(lo_, n_lo_, lo_split_);
        order(hi_, n_hi_, hi_split_);
    }
    // Rows from y on (after a gap, from the next stripe of our rows).
    void start(int y)
    {
        lo_at_ = n_lo_ == 2 && 16 * int64_t(y) > lo_split_;
        hi_at_ = n_hi_ == 2 && 16 * int64_t(y) > hi_split_;
        start_lo(y);
        start_hi(y);
    }
    // Row y's columns, narrowing xl..xr; then steps on to the next row. False: none.
    bool row(int y, int64_t& xl, int64_t& xr)
    {
        if (!lo_at_ && n_lo_ == 2 && 16 * int64_t(y) > lo_split_) lo_at_ = true, start_lo(y);
        if (!hi_at_ && n_hi_ == 2 && 16 * int64_t(y) > hi_split_) hi_at_ = true, start_hi(y);
        xl = std::max(xl, lo_step_.q);
        lo_step_.next();
        xr = std::min(xr, hi_step_.q);
        hi_step_.next();
        if (!level_.has(y)) return false;
        return xl < xr;
    }

private:
    // Two edges of a side: the upper first; `split`, where they meet (in sixteenths of a row).
    static void order(const Edge** side, int n, int64_t& split)
    {
        if (n < 2) return;
        if (std::min(side[1]->ay, side[1]->by) < std::min(side[0]->ay, side[0]->by)) std::swap(side[0], side[1]);
        split = std::max(side[0]->ay, side[0]->by);
    }
    void start_lo(int y)
    {
        const Edge& ed = *lo_[lo_at_ ? 1 : 0];
        lo_step_.start(-edge_k(ed, y), ed.A, -16 * (ed.bx - ed.ax));
    }
    void start_hi(int y)
    {
        const Edge& ed = *hi_[hi_at_ ? 1 : 0];
        hi_step_.start(edge_k(ed, y), -ed.A, 16 * (ed.bx - ed.ax));
    }
    const Edge *lo_[3], *hi_[3]; // the first n_lo_, n_hi_ of them
    int n_lo_ = 0, n_hi_ = 0;
    LevelRows level_;
    int64_t lo_split_ = 0, hi_split_ = 0;
    bool lo_at_ = false, hi_at_ = false; // the lower of two edges bounds the rows now
    EdgeStep lo_step_, hi_step_;
};

// A triangle ready to draw: its rows, edges and attribute planes.
struct TrianglePlan {
    int y0 = 0, y1 = -1;
    bool depth_only = false;
    int dither_dx = 0, dither_dy = 0;
    double px0 = 0, py0 = 0;
    double f0[ATTRS], ddx[ATTRS], ddy[ATTRS];
    Attr start{}, step{};
    int varying[ATTRS], n_varying = 0;
    Edge e[3];
};

// Defined by the stages.

// texel_fetch.cpp: the sampler of a stage's texture, fast or general.
TexelSpanFn texel_span_for(const StageTexture& t, bool fast);

// depth.cpp: the depths of a span and which pass (returns how many); spans that only write
// depth.
int depth_test(uint32_t func, const uint16_t* zrow, int n, const Attr& a, const Attr& d, int32_t* zv, int32_t* live);
void depth_span(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d);

// shade_span.cpp: any span, the channel passes.
void shade_span(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d);

// shade_fused.cpp: the fused span loop of a draw call's states, and its long spans from given
// texel columns.
SpanFn fused_span(bool textured, bool ztest, int blend, int target);
LongSpanFn long_span(bool ztest, int blend, int target);
// Spans of two textured stages, each the texture times the colour before it, with specular
// and fog, neither blended nor alpha tested (the textured ground); null for other states.
SpanFn two_texture_span(const Pipeline& p);

// blend_565.cpp: a textured span added (blend 1) or alpha-blended (blend 2) into a 565 target
// in one pass, its n texels given; the tests that let its pixels through are below. Given
// columns: the second triangle's pixels and dither (split, dither_dx, dither_dy). The texels,
// live and zv arrays have room for 16 entries however short the span (those past n unused).
struct BlendRowTests {
    uint16_t* zrow = nullptr; // the span's depths; null: none tested or written
    bool write = false;       // the depths of the pixels that pass written
    // The span's depth test done: live[i] != 0 where pixel i passed (null: every one), zv[i]
    // its depth.
    const int32_t* live = nullptr;
    const int32_t* zv = nullptr;
    // Or one depth zi for the span, tested here: passes where the stored depth lies in lo..hi
    // (outside it for `outside`).
    bool row = false, outside = false;
    int zi = 0, lo = 0, hi = 65535;
    bool key = false; // black texels keyed out here
};
#if defined(__SSE2__)
void blend_565_span(int blend, const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d,
                    const uint32_t* texels, const BlendRowTests& z, const RowColumns* given);
#endif

// The pixels of black texels taken out of `live` (every pixel live before where there was no
// depth test), for the colour key; returns how many stay.
inline int key_out_black(const uint32_t* texels, int32_t* live, int n, bool tested)
{
    if (!tested) std::fill(live, live + n, 1);
    int alive = 0;
    for (int i = 0; i < n; ++i) {
        live[i] = live[i] & int32_t((texels[i] & 0x00FFFFFFu) != 0);
        alive += live[i];
    }
    return alive;
}

// lit_span.cpp: longer spans onto a 565 or 32-bit target with nothing blended, the fused long
// span's (with two textures: two_texture_span's), in one pass a register of pixels at a time.
template <int Target, bool Textured, bool ZTest, bool TwoTextures>
void lit_span(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d);

// setup.cpp: triangles, lines and points onto our rows.
bool plan_triangle(const Pipeline& p, const Vertex* const* v, const int64_t* X, const int64_t* Y, const Rows& rows,
                   TrianglePlan& t);
void draw_triangle(const Pipeline& p, const Vertex& v0, const Vertex& v1, const Vertex& v2, const Rows& rows);
void draw_line(const Pipeline& p, const Vertex& a, const Vertex& b, const Rows& rows);
void draw_point(const Pipeline& p, const Vertex& a, const Rows& rows);

// quads.cpp: two triangles of a screen-aligned quad in one pass, and whether six vertices
// form one.
void draw_quad(const Pipeline& p, const Vertex* const* v, const Rows& rows);
bool forms_quad(const Vertex* const* v);

// Attribute j (an index into Attr's floats) of a planned triangle at dx, dy from its origin.
inline float plane_value(const TrianglePlan& t, int j, double dx, double dy)
{
    return float(t.f0[j] + t.ddx[j] * dx + t.ddy[j] * dy);
}

// A planned triangle's start values (t.start) at pixel (x, y).
inline void start_at(TrianglePlan& t, int x, int y)
{
    float* s = &t.start.z;
    const double dx = double(x) - t.px0, dy = double(y) - t.py0;
    for (int u = 0; u < t.n_varying; ++u) {
        const int j = t.varying[u];
        s[j] = plane_value(t, j, dx, dy);
    }
}

// Row y's columns xl..xr of a planned triangle, in chunks, each from its own start values;
// through `quad` where given (with its state `q`).
inline void shade_row(const Pipeline& p, TrianglePlan& t, int y, int xl, int xr, QuadRowFn quad = nullptr,
                      QuadRows* q = nullptr, QuadChunkFn quad_long = nullptr)
{
    for (int x = xl; x < xr; x += CHUNK) {
        const int n = std::min(CHUNK, xr - x);
        start_at(t, x, y);
        // Rows longer than a glyph's go faster through the long-span loop, which vectorises.
        if (quad && !(p.long_fused && n > FUSED_MAX))
            quad(p, *q, y, x, n, t.start, t.step);
        else if (quad && quad_long)
            quad_long(p, *q, (x - xl) / CHUNK, y, x, n, t.start, t.step);
        else if (t.depth_only)
            depth_span(p, y, x, n, t.start, t.step);
        else
            shade_span(p, y, x, n, t.start, t.step);
    }
}

// Snapped position of a vertex; false for a position that is not a number (it has no place
// to clamp to: its triangle is dropped).
inline bool snap(const Vertex& v, int64_t& X, int64_t& Y)
{
    if (std::isnan(v.x) || std::isnan(v.y)) return false;
    X = to_fixed(v.x);
    Y = to_fixed(v.y);
    return true;
}

} // namespace OT2_RASTER_ISA
} // namespace platform::raster_detail
