#include "platform/raster.h"
#include "platform/texel_lerp.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

constexpr int CHUNK = 64;
constexpr int FUSED_MAX = 16; // longest span the fused loop takes
constexpr int SHORT_SPAN = 16; // longest span whose texels are fetched one pixel at a time
static_assert(CHUNK % 8 == 0 && FUSED_MAX % 4 == 0, "span arrays hold whole lanes");

inline int clamp255(float f)
{
    if (!(f > 0.0f)) return 0;
    if (f >= 255.0f) return 255;
    return int(f);
}

// a * b / 255, rounded to nearest, for a and b in 0..255.
inline int mul255(int a, int b)
{
    int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// The same in 16-bit arithmetic (a * b + 128 and the sum below stay under 65536), for loops
// that vectorise.
inline uint16_t mul255_16(uint16_t a, uint16_t b)
{
    const uint16_t t = uint16_t(a * b + 128);
    return uint16_t(uint16_t(t + (t >> 8)) >> 8);
}

inline int floor_int(float f)
{
    int i = int(f);
    return (f < float(i)) ? i - 1 : i;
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

// clamp255's value.
inline int clamp255_lanes(float f)
{
    const float g = select_float(f > 0.0f, f, 0.0f); // not a number gives 0
    return int(select_float(g >= 255.0f, 255.0f, g));
}

int64_t floor_div(int64_t n, int64_t d) // d > 0
{
    int64_t q = n / d;
    if ((n % d != 0) && (n < 0)) --q;
    return q;
}

int64_t ceil_div(int64_t n, int64_t d) { return -floor_div(-n, d); } // d > 0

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

struct Attr;
struct StageTexture;
// Texels of a span of n pixels from texture coordinate set `coord`, one sampler per filter and
// address mode so the pixel loop carries no state branches. `out` has room for n rounded up to
// a multiple of 4 (the fast paths fill whole lanes).
using TexelSpanFn = void (*)(const StageTexture&, const Attr&, const Attr&, int n, uint32_t* out);

// Ordered dither into a 16-bit target (DITHERENABLE): a value between two levels of a
// channel takes the upper level at the pixels whose threshold its fraction passes, so a
// faint colour added many times over keeps its sum instead of truncating to nothing. A value
// that is exactly a level (what the target reads back) keeps that level: black adds nothing.
// The level of value v (0..255) at pattern entry k (0..15) in a channel of `bits` (5 or 6).
constexpr int dither_level(int v, int k, int bits)
{
    const int top = (1 << bits) - 1;
    auto expand = [bits](int q) { return bits == 5 ? (q << 3) | (q >> 2) : (q << 2) | (q >> 4); };
    int lo = 0;
    while (lo < top && expand(lo + 1) <= v) ++lo;
    const int part = v - expand(lo), span = lo < top ? expand(lo + 1) - expand(lo) : 1;
    return lo + (part * 32 > (2 * k + 1) * span ? 1 : 0);
}

// The same without a loop or a branch, as dither_levels works it out in eight lanes at once:
// the level below is v's top bits, one less where the expanded level passes v; the gap to the
// next level is 2^(8 - bits) or one more. (At the top level the gap is another, but the part
// above it is 0, so nothing rounds up.)
constexpr int dither_level_lanes(int v, int k, int bits)
{
    const int drop = 8 - bits, low = bits - drop; // expand(q) = q << drop | q >> low
    const int q = v >> drop, r = v & ((1 << drop) - 1);
    const int lo = q - ((q >> low) > r ? 1 : 0);
    const int part = v - ((lo << drop) | (lo >> low));
    const int span = (1 << drop) + ((lo + 1) >> low) - (lo >> low);
    return lo + (part * 32 > (2 * k + 1) * span ? 1 : 0);
}

constexpr bool dither_lanes_match()
{
    for (int bits = 5; bits <= 6; ++bits)
        for (int k = 0; k < 16; ++k)
            for (int v = 0; v < 256; ++v)
                if (dither_level(v, k, bits) != dither_level_lanes(v, k, bits)) return false;
    return true;
}
static_assert(dither_lanes_match(), "the lanes' dither gives the tables' levels");

struct DitherTables {
    uint8_t five[16][256], six[16][256];
    DitherTables()
    {
        for (int k = 0; k < 16; ++k)
            for (int v = 0; v < 256; ++v)
                five[k][v] = uint8_t(dither_level(v, k, 5)), six[k][v] = uint8_t(dither_level(v, k, 6));
    }
};
const DitherTables dither_tables;

#if defined(__SSE2__)
// dither_level_lanes of eight values; `thresholds` holds each lane's 2k + 1.
template <int Bits>
inline __m128i dither_levels(__m128i v, __m128i thresholds)
{
    constexpr int drop = 8 - Bits, low = Bits - drop;
    const __m128i q = _mm_srli_epi16(v, drop);
    const __m128i r = _mm_and_si128(v, _mm_set1_epi16((1 << drop) - 1));
    const __m128i lo = _mm_add_epi16(q, _mm_cmpgt_epi16(_mm_srli_epi16(q, low), r)); // the mask is -1
    const __m128i lo_high = _mm_srli_epi16(lo, low);
    const __m128i part = _mm_sub_epi16(v, _mm_or_si128(_mm_slli_epi16(lo, drop), lo_high));
    const __m128i next_high = _mm_srli_epi16(_mm_add_epi16(lo, _mm_set1_epi16(1)), low);
    const __m128i span = _mm_add_epi16(_mm_set1_epi16(1 << drop), _mm_sub_epi16(next_high, lo_high));
    const __m128i up = _mm_cmpgt_epi16(_mm_slli_epi16(part, 5), _mm_mullo_epi16(thresholds, span));
    return _mm_sub_epi16(lo, up);
}
#endif
constexpr uint8_t BAYER4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The dither pattern's offset of the triangle being drawn (see draw_triangle).
thread_local int triangle_dither_dx = 0, triangle_dither_dy = 0;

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

struct StageTexture {
    const uint32_t* texels = nullptr;
    int w = 0, h = 0;
    bool pow2 = false;
    bool clamp = false;
    bool linear = false;
    int coord = 0;
    TexelSpanFn span = nullptr;
};

enum Wrap { WRAP_CLAMP, WRAP_POW2, WRAP_MOD };

template <int W>
inline int wrap_index(int i, int n)
{
    if constexpr (W == WRAP_CLAMP) return i < 0 ? 0 : (i >= n ? n - 1 : i);
    if constexpr (W == WRAP_POW2) return i & (n - 1);
    int m = i % n;
    return m < 0 ? m + n : m;
}

template <bool Linear, int W>
inline uint32_t sample(const StageTexture& t, float u, float v)
{
    if constexpr (!Linear) {
        int iu = floor_int(limit_coord(u * float(t.w), 1.0e8f));
        int iv = floor_int(limit_coord(v * float(t.h), 1.0e8f));
        iu = wrap_index<W>(iu, t.w);
        iv = wrap_index<W>(iv, t.h);
        return t.texels[size_t(iv) * size_t(t.w) + size_t(iu)];
    } else {
        float fu = limit_coord(u * float(t.w) - 0.5f, 1.0e8f);
        float fv = limit_coord(v * float(t.h) - 0.5f, 1.0e8f);
        int iu = floor_int(fu), iv = floor_int(fv);
        uint32_t wu = uint32_t((fu - float(iu)) * 256.0f);
        uint32_t wv = uint32_t((fv - float(iv)) * 256.0f);
        if (wu > 256) wu = 256;
        if (wv > 256) wv = 256;
        int u0 = wrap_index<W>(iu, t.w), u1 = wrap_index<W>(iu + 1, t.w);
        int v0 = wrap_index<W>(iv, t.h), v1 = wrap_index<W>(iv + 1, t.h);
        const uint32_t* r0 = t.texels + size_t(v0) * size_t(t.w);
        const uint32_t* r1 = t.texels + size_t(v1) * size_t(t.w);
        return lerp_argb(lerp_argb(r0[u0], r0[u1], wu), lerp_argb(r1[u0], r1[u1], wu), wv);
    }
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

enum class TargetKind { R565, R555, X888 };

bool fast_paths = true;

} // namespace

void raster_set_fast_paths(bool on) { fast_paths = on; }
bool raster_fast_paths() { return fast_paths; }

namespace {

struct Attr {
    float z, q;
    float uq[2], vq[2];
    float d[4]; // diffuse r, g, b, a
    float s[4]; // specular r, g, b, a
};

// Where a coordinate falls on the texture: the texel index for point sampling; for bilinear,
// the two neighbours and the weight of the second. The arithmetic of `sample`.
// Lanes: in a loop to vectorise.
template <bool Linear, int W, bool Lanes = false>
struct TexelPlace {
    int i0 = 0, i1 = 0;
    uint32_t weight = 0;
    static float limit(float f) { return Lanes ? limit_coord_lanes(f, 1.0e8f) : limit_coord(f, 1.0e8f); }
    static int floor(float f) { return Lanes ? floor_int_lanes(f) : floor_int(f); }
    static TexelPlace at(float c, int n)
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

#if !defined(__SSE2__)
// Bilinear texels of a span from their four neighbours q (row 0 column 0, row 0 column 1,
// row 1 column 0, row 1 column 1) and weights: lerp_argb's arithmetic, each byte of a texel
// on its own in a 16-bit lane, so the loop vectorises. The weights come spread, fu[4 i + j] the
// weight wu of pixel i for its byte j (fv the same of wv); OneRow: one wv (wv[0]) for the span.
template <bool OneRow>
void bilinear_mix(const uint32_t (&q)[4][CHUNK], const uint16_t* fu, const uint16_t* fv, int n, uint32_t* out)
{
    const auto* a = reinterpret_cast<const uint8_t*>(q[0]);
    const auto* b = reinterpret_cast<const uint8_t*>(q[1]);
    const auto* c = reinterpret_cast<const uint8_t*>(q[2]);
    const auto* d = reinterpret_cast<const uint8_t*>(q[3]);
    auto* o = reinterpret_cast<uint8_t*>(out);
    const uint16_t row_v = fv[0];
    for (int k = 0; k < 4 * n; ++k) {
        uint16_t v = row_v;
        if constexpr (!OneRow) v = fv[k];
        const uint16_t gu = uint16_t(256 - fu[k]), gv = uint16_t(256 - v);
        const uint16_t top = uint16_t(uint16_t(a[k] * gu + b[k] * fu[k]) >> 8);
        const uint16_t bottom = uint16_t(uint16_t(c[k] * gu + d[k] * fu[k]) >> 8);
        o[k] = uint8_t(uint16_t(top * gv + bottom * v) >> 8);
    }
}

void bilinear_span(const uint32_t (&q)[4][CHUNK], const uint32_t* wu, const uint32_t* wv, int n, uint32_t* out)
{
    uint16_t fu[4 * CHUNK], fv[4 * CHUNK];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 4; ++j) fu[4 * i + j] = uint16_t(wu[i]), fv[4 * i + j] = uint16_t(wv[i]);
    bilinear_mix<false>(q, fu, fv, n, out);
}

// The same of one row of texels (a weight wv of 0 reads only the first row: the mix by 0 is
// the first row's value).
void bilinear_top(const uint32_t (&q)[4][CHUNK], const uint16_t* fu, int n, uint32_t* out)
{
    const auto* a = reinterpret_cast<const uint8_t*>(q[0]);
    const auto* b = reinterpret_cast<const uint8_t*>(q[1]);
    auto* o = reinterpret_cast<uint8_t*>(out);
    for (int k = 0; k < 4 * n; ++k) o[k] = uint8_t(uint16_t(a[k] * uint16_t(256 - fu[k]) + b[k] * fu[k]) >> 8);
}

#endif

#if defined(__SSE2__)
// Bilinear texels two pixels a register: each byte of a texel in a 16-bit lane, with
// bilinear_mix's arithmetic (same values), the texels fetched straight into the lanes.
namespace lanes2 {
// Weight w0 in the first pixel's four lanes, w1 in the second's.
inline __m128i weights(uint32_t w0, uint32_t w1)
{
    const __m128i w = _mm_cvtsi32_si128(int(w0 | (w1 << 16)));
    const __m128i pairs = _mm_unpacklo_epi16(w, w);
    return _mm_unpacklo_epi32(pairs, pairs);
}
inline __m128i texels(uint32_t x0, uint32_t x1)
{
    const __m128i both = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(x0)), _mm_cvtsi32_si128(int(x1)));
    return _mm_unpacklo_epi8(both, _mm_setzero_si128());
}
// (x (256 - f) + y f) >> 8: under 65536 before the shift, so 16-bit products give it exactly.
inline __m128i mix(__m128i x, __m128i y, __m128i f)
{
    const __m128i g = _mm_sub_epi16(_mm_set1_epi16(256), f);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, g), _mm_mullo_epi16(y, f)), 8);
}
// The texels of the first `count` (1 or 2) pixels of mixed lanes into out.
inline void store(__m128i mixed, uint32_t* out, int count)
{
    const __m128i packed = _mm_packus_epi16(mixed, mixed); // every lane is 0..255
    if (count == 2)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
    else
        out[0] = uint32_t(_mm_cvtsi128_si32(packed));
}
} // namespace lanes2

// The texels of n pixels on rows r0 and r1 mixed by wv (0: r0 alone, as the mix by 0 gives),
// pixel i between columns u0[i] and u1[i] by wu[i].
void bilinear_row(const uint32_t* r0, const uint32_t* r1, uint32_t wv, const int* u0, const int* u1, const uint32_t* wu,
                  int n, uint32_t* out)
{
    using namespace lanes2;
    const __m128i fv = _mm_set1_epi16(int16_t(wv));
    auto two = [&](int i, int j) { // pixels i and j (an odd last pixel twice)
        const __m128i fu = weights(wu[i], wu[j]);
        const __m128i t = mix(texels(r0[u0[i]], r0[u0[j]]), texels(r0[u1[i]], r0[u1[j]]), fu);
        if (wv == 0) return t;
        return mix(t, mix(texels(r1[u0[i]], r1[u0[j]]), texels(r1[u1[i]], r1[u1[j]]), fu), fv);
    };
    int i = 0;
    for (; i + 2 <= n; i += 2) store(two(i, i + 1), out + i, 2);
    if (i < n) store(two(i, i), out + i, 1);
}

// The same with each pixel on its own rows (v0, v1 of pitch texels) and weight wv.
void bilinear_pixels(const uint32_t* tex, size_t pitch, const int* v0, const int* v1, const uint32_t* wv, const int* u0,
                     const int* u1, const uint32_t* wu, int n, uint32_t* out)
{
    using namespace lanes2;
    auto two = [&](int i, int j) {
        const uint32_t *a0 = tex + size_t(v0[i]) * pitch, *a1 = tex + size_t(v1[i]) * pitch;
        const uint32_t *b0 = tex + size_t(v0[j]) * pitch, *b1 = tex + size_t(v1[j]) * pitch;
        const __m128i fu = weights(wu[i], wu[j]);
        const __m128i top = mix(texels(a0[u0[i]], b0[u0[j]]), texels(a0[u1[i]], b0[u1[j]]), fu);
        const __m128i bottom = mix(texels(a1[u0[i]], b1[u0[j]]), texels(a1[u1[i]], b1[u1[j]]), fu);
        return mix(top, bottom, weights(wv[i], wv[j]));
    };
    int i = 0;
    for (; i + 2 <= n; i += 2) store(two(i, i + 1), out + i, 2);
    if (i < n) store(two(i, i), out + i, 1);
}
#endif

// Texel columns of a span that reads one texel row (or pair, r0 and r1, mixed by wv):
// each pixel's places (u0, u1) and weight wu.
struct RowColumns {
    const int *u0, *u1;
    const uint32_t* wu;
    const uint32_t *r0, *r1;
    uint32_t wv;
    // Pixels from `split` on are another triangle's (the second of a quad): they take their
    // columns from u0b, u1b, wub (pixel split + k from entry k) and dither with its pattern offset.
    int split = CHUNK;
    const int *u0b = nullptr, *u1b = nullptr;
    const uint32_t* wub = nullptr;
    int dither_dx = 0, dither_dy = 0;
};

// The texels of such a span.
template <bool Linear>
void gather_row(const RowColumns& r, int n, uint32_t* out)
{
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

// The general path's texels of a span: `sample` at every pixel.
template <bool Linear, int W>
void texel_span(const StageTexture& t, const Attr& a, const Attr& d, int n, uint32_t* out)
{
    const int c = t.coord;
    for (int i = 0; i < n; ++i) {
        const float fi = float(i);
        const float q = a.q + d.q * fi;
        const float w = q != 0.0f ? 1.0f / q : 0.0f;
        out[i] = sample<Linear, W>(t, (a.uq[c] + d.uq[c] * fi) * w, (a.vq[c] + d.vq[c] * fi) * w);
    }
}

// Short spans (glyphs, small faces), one pixel at a time: with constant rhw one divide for
// the span, and with constant v too one texel row (or pair) for the span.
template <bool Linear, int W>
void texel_span_lanes(const StageTexture& t, const Attr& a, const Attr& d, int n, uint32_t* out);

template <bool Linear, int W>
void texel_span_short(const StageTexture& t, const Attr& a, const Attr& d, int n, uint32_t* out)
{
    const int c = t.coord;
    // Perspective (a divide per pixel): a few pixels one by one, more in lanes.
    if (d.q != 0.0f)
        return n < 4 ? texel_span<Linear, W>(t, a, d, n, out) : texel_span_lanes<Linear, W>(t, a, d, n, out);
    const float w = a.q != 0.0f ? 1.0f / a.q : 0.0f;
    if (d.vq[c] != 0.0f) {
        for (int i = 0; i < n; ++i) {
            const float fi = float(i);
            out[i] = sample<Linear, W>(t, (a.uq[c] + d.uq[c] * fi) * w, (a.vq[c] + d.vq[c] * fi) * w);
        }
        return;
    }
    using Place = TexelPlace<Linear, W>;
    const Place pv = Place::at(a.vq[c] * w, t.h); // a.vq + 0 * i is a.vq
    const uint32_t* r0 = t.texels + size_t(pv.i0) * size_t(t.w);
    const uint32_t* r1 = t.texels + size_t(pv.i1) * size_t(t.w);
    for (int i = 0; i < n; ++i) {
        const Place pu = Place::at((a.uq[c] + d.uq[c] * float(i)) * w, t.w);
        out[i] = fetch<Linear>(r0, r1, pu.i0, pu.i1, pu.weight, pv.weight);
    }
}

// The fast paths' texels of a longer span: the coordinates and texel places of every pixel
// first, in loops without branches that vectorise, then the fetches. Same values as `sample`.
template <bool Linear, int W>
void texel_span_fast(const StageTexture& t, const Attr& a, const Attr& d, int n, uint32_t* out)
{
    if (n <= SHORT_SPAN) return texel_span_short<Linear, W>(t, a, d, n, out);
    texel_span_lanes<Linear, W>(t, a, d, n, out);
}

template <bool Linear, int W>
void texel_span_lanes(const StageTexture& t, const Attr& a, const Attr& d, int n, uint32_t* out)
{
    // Whole lanes, so no loop ends one pixel at a time: the pixels past the span get texels too
    // (any coordinate gives a place on the texture), which nobody reads.
    n = (n + 3) & ~3;
    const int c = t.coord;
    float u[CHUNK], v[CHUNK];
    bool one_row = false;
    if (d.q == 0.0f) {
        // Constant rhw along the span (all 2D drawing): one divide for the span.
        const float w = a.q != 0.0f ? 1.0f / a.q : 0.0f;
        for (int i = 0; i < n; ++i) u[i] = (a.uq[c] + d.uq[c] * float(i)) * w;
        one_row = d.vq[c] == 0.0f; // a.vq + 0 * i is a.vq: one texel row (or pair) for the span
        if (one_row)
            v[0] = a.vq[c] * w;
        else
            for (int i = 0; i < n; ++i) v[i] = (a.vq[c] + d.vq[c] * float(i)) * w;
    } else {
        for (int i = 0; i < n; ++i) {
            const float fi = float(i), q = a.q + d.q * fi;
            const float w = select_float(q != 0.0f, 1.0f / q, 0.0f);
            u[i] = (a.uq[c] + d.uq[c] * fi) * w;
            v[i] = (a.vq[c] + d.vq[c] * fi) * w;
        }
    }
    using Place = TexelPlace<Linear, W, true>;
    int u0[CHUNK], u1[CHUNK], v0[CHUNK], v1[CHUNK];
    uint32_t wu[CHUNK], wv[CHUNK];
    for (int i = 0; i < n; ++i) {
        const Place p = Place::at(u[i], t.w);
        u0[i] = p.i0, u1[i] = p.i1, wu[i] = p.weight;
    }
    const size_t pitch = size_t(t.w);
    if (one_row) {
        const Place p = Place::at(v[0], t.h);
        return gather_row<Linear>({u0, u1, wu, t.texels + size_t(p.i0) * pitch, t.texels + size_t(p.i1) * pitch, p.weight},
                                  n, out);
    }
    for (int i = 0; i < n; ++i) {
        const Place p = Place::at(v[i], t.h);
        v0[i] = p.i0, v1[i] = p.i1, wv[i] = p.weight;
    }
    if constexpr (Linear) {
#if defined(__SSE2__)
        return bilinear_pixels(t.texels, pitch, v0, v1, wv, u0, u1, wu, n, out);
#else
        uint32_t q[4][CHUNK];
        for (int i = 0; i < n; ++i) {
            const uint32_t* r0 = t.texels + size_t(v0[i]) * pitch;
            const uint32_t* r1 = t.texels + size_t(v1[i]) * pitch;
            q[0][i] = r0[u0[i]], q[1][i] = r0[u1[i]], q[2][i] = r1[u0[i]], q[3][i] = r1[u1[i]];
        }
        return bilinear_span(q, wu, wv, n, out);
#endif
    }
    for (int i = 0; i < n; ++i)
        out[i] = fetch<Linear>(t.texels + size_t(v0[i]) * pitch, t.texels + size_t(v1[i]) * pitch, u0[i], u1[i], wu[i],
                               wv[i]);
}

TexelSpanFn texel_span_for(const StageTexture& t, bool fast)
{
    const int w = t.clamp ? WRAP_CLAMP : t.pow2 ? WRAP_POW2 : WRAP_MOD;
    auto pick = [w, fast]<bool L>() -> TexelSpanFn {
        if (fast)
            return w == WRAP_CLAMP  ? &texel_span_fast<L, WRAP_CLAMP>
                   : w == WRAP_POW2 ? &texel_span_fast<L, WRAP_POW2>
                                    : &texel_span_fast<L, WRAP_MOD>;
        return w == WRAP_CLAMP  ? &texel_span<L, WRAP_CLAMP>
               : w == WRAP_POW2 ? &texel_span<L, WRAP_POW2>
                                : &texel_span<L, WRAP_MOD>;
    };
    return t.linear ? pick.template operator()<true>() : pick.template operator()<false>();
}

enum { LONG_ALPHA_TEXTURE, LONG_ALPHA_PRODUCT, LONG_ALPHA_DIFFUSE };

struct Pipeline;
using SpanFn = void (*)(const Pipeline&, int, int, int, const Attr&, const Attr&);
using LongSpanFn = void (*)(const Pipeline&, int, int, int, const Attr&, const Attr&, const RowColumns*);

// Everything a draw call needs, taken when it is made: the workers draw from this alone.
struct Pipeline {
    Surface* target_surface = nullptr;
    Surface* depth_surface = nullptr;
    Rect viewport{0, 0, 0, 0};
    uint32_t cull = D3DCULL_NONE;
    bool ztest = false, zwrite = false;
    uint32_t zfunc = D3DCMP_LESSEQUAL;
    int stages = 0;
    uint32_t colour_op[RASTER_STAGES], colour_arg1[RASTER_STAGES], colour_arg2[RASTER_STAGES];
    uint32_t alpha_op[RASTER_STAGES], alpha_arg1[RASTER_STAGES], alpha_arg2[RASTER_STAGES];
    bool uses_texture[RASTER_STAGES] = {};
    StageTexture tex[RASTER_STAGES];
    bool colour_key = false;
    bool alpha_test = false;
    uint32_t alpha_func = D3DCMP_ALWAYS;
    int alpha_ref = 0;
    bool specular = false, fog = false;
    int fog_r = 0, fog_g = 0, fog_b = 0;
    bool blend = false;
    uint32_t src_blend = D3DBLEND_ONE, dst_blend = D3DBLEND_ZERO;
    bool flat = false;
    TargetKind target = TargetKind::R565;
    bool dither = false; // a 16-bit target with DITHERENABLE
    // Where the dither pattern starts for this draw call. Each call moves it on, so a faint
    // colour added by many calls rounds up at different pixels each time and the sum stays
    // right, instead of the same pixels rounding up every time into a grid of bright dots.
    int dither_dx = 0, dither_dy = 0;
    // At most one stage and no alpha test: short spans take a fused loop, and longer ones
    // too with long_fused.
    SpanFn fused = nullptr;
    LongSpanFn fused_long = nullptr; // textured: the long spans of `fused` from given columns
    bool long_fused = false;
    int long_alpha = 0; // LONG_ALPHA_*, for a textured long_fused
    // The one stage's colour is its texture's times the diffuse, its alpha the texture's (the
    // device's first stage as it starts) or, with modulate_alpha, that times the diffuse's:
    // the fused loop does just that.
    bool modulate_texture = false, modulate_alpha = false;
    bool fast = false; // fast paths on for this draw call
    // Adding texture × diffuse: a triangle of black vertices leaves every colour as it is
    // and only its depths count (the frame's depth reset is such a quad).
    bool black_adds_nothing = false;
    // Attributes the spans read: the texture coordinate sets (bit k: set k), specular (also
    // the fog factor).
    unsigned uv_sets = 0;
    bool needs_specular = false;
};

} // namespace

int fvf_vertex_size(uint32_t fvf)
{
    if ((fvf & D3DFVF_XYZRHW) == 0) return 0;
    if (fvf & ~uint32_t(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | 0xF00)) return 0;
    int texcount = int((fvf >> 8) & 0xF);
    if (texcount > 2) return 0;
    return 16 + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0) + ((fvf & D3DFVF_SPECULAR) ? 4 : 0) + 8 * texcount;
}

namespace {

RasterDevice::Vertex read_vertex(const uint8_t* p, uint32_t fvf)
{
    RasterDevice::Vertex v{};
    std::memcpy(&v.x, p, 16);
    p += 16;
    v.diffuse = 0xFFFFFFFFu;
    if (fvf & D3DFVF_DIFFUSE) {
        std::memcpy(&v.diffuse, p, 4);
        p += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        std::memcpy(&v.specular, p, 4);
        p += 4;
    }
    int texcount = int((fvf >> 8) & 0xF);
    for (int t = 0; t < texcount && t < 2; ++t) {
        std::memcpy(v.uv[t], p, 8);
        p += 8;
    }
    if (texcount == 1) {
        v.uv[1][0] = v.uv[0][0];
        v.uv[1][1] = v.uv[0][1];
    }
    return v;
}

} // namespace

namespace {
// Stage 0's colour is the vertex colour, or the vertex colour times something: black stays black.
bool colour_is_diffuse_scaled(uint32_t op, uint32_t a1, uint32_t a2)
{
    auto diffuse = [](uint32_t a) { return a == D3DTA_DIFFUSE || a == D3DTA_CURRENT; };
    if (op == D3DTOP_SELECTARG1) return diffuse(a1);
    if (op == D3DTOP_SELECTARG2) return diffuse(a2);
    return op == D3DTOP_MODULATE && (diffuse(a1) || diffuse(a2));
}
} // namespace

namespace {

SpanFn fused_span(bool textured, bool ztest, int blend, int target);
LongSpanFn long_span(bool ztest, int blend, int target);

void prepare_pipeline(Pipeline& p, const uint32_t* rs, const uint32_t (*tss_)[D3DTSS_COUNT], Surface* const* textures_,
                      Surface* target_, Surface* depth_, Rect viewport)
{
    p.target_surface = target_;
    p.depth_surface = depth_;
    p.viewport = viewport;
    p.cull = rs[D3DRENDERSTATE_CULLMODE];
    p.ztest = rs[D3DRENDERSTATE_ZENABLE] != 0 && depth_ != nullptr;
    p.zwrite = p.ztest && rs[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    p.zfunc = rs[D3DRENDERSTATE_ZFUNC];
    p.stages = 0;
    for (int s = 0; s < RASTER_STAGES; ++s) {
        if (tss_[s][D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        p.colour_op[s] = tss_[s][D3DTSS_COLOROP];
        p.colour_arg1[s] = tss_[s][D3DTSS_COLORARG1] & 0xF;
        p.colour_arg2[s] = tss_[s][D3DTSS_COLORARG2] & 0xF;
        p.alpha_op[s] = tss_[s][D3DTSS_ALPHAOP];
        p.alpha_arg1[s] = tss_[s][D3DTSS_ALPHAARG1] & 0xF;
        p.alpha_arg2[s] = tss_[s][D3DTSS_ALPHAARG2] & 0xF;
        auto reads = [](uint32_t op, uint32_t a1, uint32_t a2) {
            return (op == D3DTOP_SELECTARG1 && a1 == D3DTA_TEXTURE) ||
                   (op == D3DTOP_SELECTARG2 && a2 == D3DTA_TEXTURE) ||
                   (op != D3DTOP_DISABLE && op != D3DTOP_SELECTARG1 && op != D3DTOP_SELECTARG2 &&
                    (a1 == D3DTA_TEXTURE || a2 == D3DTA_TEXTURE));
        };
        Surface* t = textures_[s];
        bool reads_texture = reads(p.colour_op[s], p.colour_arg1[s], p.colour_arg2[s]) ||
                             reads(p.alpha_op[s], p.alpha_arg1[s], p.alpha_arg2[s]);
        if (reads_texture && !t) {
            // A stage that reads a texture that is not there passes the colour on, so
            // untextured drawing shows its vertex colour and alpha whatever the stage says.
            p.colour_op[s] = p.alpha_op[s] = D3DTOP_SELECTARG1;
            p.colour_arg1[s] = p.alpha_arg1[s] = D3DTA_CURRENT;
        }
        p.uses_texture[s] = t && reads_texture;
        if (p.uses_texture[s]) {
            StageTexture& st = p.tex[s];
            st.texels = surface_argb_view(t);
            st.w = t->width;
            st.h = t->height;
            st.pow2 = (t->width & (t->width - 1)) == 0 && (t->height & (t->height - 1)) == 0;
            st.clamp = tss_[s][D3DTSS_ADDRESSU] == D3DTADDRESS_CLAMP;
            st.linear = tss_[s][D3DTSS_MAGFILTER] == D3DTFG_LINEAR;
            st.coord = tss_[s][D3DTSS_TEXCOORDINDEX] & 1;
            st.span = texel_span_for(st, fast_paths);
        }
        ++p.stages;
    }
    p.colour_key = rs[D3DRENDERSTATE_COLORKEYENABLE] != 0 && p.stages > 0 && p.uses_texture[0];
    p.alpha_test = rs[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
    p.alpha_func = rs[D3DRENDERSTATE_ALPHAFUNC];
    p.alpha_ref = int(rs[D3DRENDERSTATE_ALPHAREF] & 0xFF);
    p.specular = rs[D3DRENDERSTATE_SPECULARENABLE] != 0;
    p.fog = rs[D3DRENDERSTATE_FOGENABLE] != 0;
    uint32_t fc = rs[D3DRENDERSTATE_FOGCOLOR];
    p.fog_r = int((fc >> 16) & 0xFF);
    p.fog_g = int((fc >> 8) & 0xFF);
    p.fog_b = int(fc & 0xFF);
    p.blend = rs[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    p.src_blend = rs[D3DRENDERSTATE_SRCBLEND];
    p.dst_blend = rs[D3DRENDERSTATE_DESTBLEND];
    p.flat = rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
    if (target_->format.bits == 32)
        p.target = TargetKind::X888;
    else
        p.target = target_->format == FORMAT_555 ? TargetKind::R555 : TargetKind::R565;
    p.dither = p.target != TargetKind::X888 && rs[D3DRENDERSTATE_DITHERENABLE] != 0;
    p.fast = fast_paths;
    p.black_adds_nothing = fast_paths && p.blend && p.src_blend == D3DBLEND_ONE && p.dst_blend == D3DBLEND_ONE &&
                           !p.fog && !p.specular && !p.alpha_test && !p.colour_key && p.stages == 1 &&
                           colour_is_diffuse_scaled(p.colour_op[0], p.colour_arg1[0], p.colour_arg2[0]);
    if (fast_paths && p.stages <= 1 && !p.alpha_test) {
        int blend = !p.blend                                                                    ? 0
                    : (p.src_blend == D3DBLEND_ONE && p.dst_blend == D3DBLEND_ONE)              ? 1
                    : (p.src_blend == D3DBLEND_SRCALPHA && p.dst_blend == D3DBLEND_INVSRCALPHA) ? 2
                                                                                                : 3;
        p.fused = fused_span(p.stages == 1 && p.uses_texture[0], p.ztest && depth_, blend, int(p.target));
        p.fused_long = long_span(p.ztest && depth_, blend, int(p.target));
        // Any other op multiplies its arguments; an argument not the texture reads the diffuse.
        auto times_diffuse = [](uint32_t op, uint32_t a1, uint32_t a2) {
            return op != D3DTOP_SELECTARG1 && op != D3DTOP_SELECTARG2 && op != D3DTOP_DISABLE &&
                   (a1 == D3DTA_TEXTURE) != (a2 == D3DTA_TEXTURE);
        };
        const bool texture_alpha = (p.alpha_op[0] == D3DTOP_SELECTARG1 && p.alpha_arg1[0] == D3DTA_TEXTURE) ||
                                   (p.alpha_op[0] == D3DTOP_SELECTARG2 && p.alpha_arg2[0] == D3DTA_TEXTURE);
        p.modulate_alpha = times_diffuse(p.alpha_op[0], p.alpha_arg1[0], p.alpha_arg2[0]);
        p.modulate_texture = p.stages == 1 && p.uses_texture[0] &&
                             times_diffuse(p.colour_op[0], p.colour_arg1[0], p.colour_arg2[0]) &&
                             (texture_alpha || p.modulate_alpha);
        // Untextured, a stage that selects an argument passes the diffuse on (the texture's
        // place reads the current colour, the diffuse at the first stage).
        auto selects = [](uint32_t op) { return op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2; };
        const bool diffuse_only =
            !(p.stages == 1 && p.uses_texture[0]) &&
            (p.stages == 0 || (selects(p.colour_op[0]) && (p.alpha_op[0] == D3DTOP_DISABLE || selects(p.alpha_op[0]))));
        // Textured, the alpha is the texture's, the diffuse's or their product.
        const bool diffuse_alpha = p.alpha_op[0] == D3DTOP_DISABLE ||
                                   (p.alpha_op[0] == D3DTOP_SELECTARG1 && p.alpha_arg1[0] != D3DTA_TEXTURE) ||
                                   (p.alpha_op[0] == D3DTOP_SELECTARG2 && p.alpha_arg2[0] != D3DTA_TEXTURE);
        p.long_alpha = texture_alpha ? LONG_ALPHA_TEXTURE : p.modulate_alpha ? LONG_ALPHA_PRODUCT : LONG_ALPHA_DIFFUSE;
        const bool modulates = p.stages == 1 && p.uses_texture[0] &&
                               times_diffuse(p.colour_op[0], p.colour_arg1[0], p.colour_arg2[0]) &&
                               (texture_alpha || p.modulate_alpha || diffuse_alpha);
        p.long_fused = ((!p.specular && !p.fog) || !p.blend) && (modulates || diffuse_only);
    }
    for (int s = 0; s < p.stages; ++s)
        if (p.uses_texture[s]) p.uv_sets |= 1u << p.tex[s].coord;
    p.needs_specular = p.specular || p.fog;
}

// Channel arrays of one chunk of pixels.
struct Channels {
    int32_t r[CHUNK], g[CHUNK], b[CHUNK], a[CHUNK];
};

void interpolate_channels(Channels& out, const float* start, const float* step, int n)
{
    int32_t* ch[4] = {out.r, out.g, out.b, out.a};
    for (int c = 0; c < 4; ++c) {
        int32_t* o = ch[c];
        if (step[c] == 0.0f) {
            int v = clamp255(start[c]);
            for (int i = 0; i < n; ++i) o[i] = v;
        } else {
            for (int i = 0; i < n; ++i) o[i] = clamp255(start[c] + step[c] * float(i));
        }
    }
}

const int32_t* channel(const Channels& c, int ch) { return ch == 0 ? c.r : ch == 1 ? c.g : ch == 2 ? c.b : c.a; }

void apply_op(uint32_t op, const int32_t* a1, const int32_t* a2, int32_t* out, int n)
{
    switch (op) {
    case D3DTOP_SELECTARG1:
        if (out != a1) std::memcpy(out, a1, sizeof(int32_t) * size_t(n));
        break;
    case D3DTOP_SELECTARG2:
        if (out != a2) std::memcpy(out, a2, sizeof(int32_t) * size_t(n));
        break;
    default:
        for (int i = 0; i < n; ++i) out[i] = mul255(a1[i], a2[i]);
        break;
    }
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

inline uint16_t depth_value(float z)
{
    return uint16_t(!(z > 0.0f) ? 0 : (z >= 1.0f ? 65535 : int(z * 65535.0f + 0.5f)));
}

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

// The dither tables of a span's pixels: pixel i reads those of column i & 3.
struct DitherRow {
    const uint8_t *red[4], *green[4], *blue[4];
    int entry[4]; // the pattern's entry of each column
    DitherRow(const Pipeline& p, int y, int x0) : DitherRow(p, y, x0, triangle_dither_dx, triangle_dither_dy) {}
    // With the offsets of triangle (dx, dy).
    DitherRow(const Pipeline& p, int y, int x0, int dx, int dy)
    {
        const uint8_t* bayer = BAYER4[(y + p.dither_dy + dy) & 3];
        for (int j = 0; j < 4; ++j) {
            const int k = entry[j] = bayer[(x0 + j + p.dither_dx + dx) & 3];
            red[j] = blue[j] = dither_tables.five[k];
            green[j] = p.target == TargetKind::R565 ? dither_tables.six[k] : dither_tables.five[k];
        }
    }
    uint32_t pack(int target, const int c[3], int i) const
    {
        const int j = i & 3;
        return target == int(TargetKind::R565) ? uint32_t(red[j][c[0]] << 11 | green[j][c[1]] << 5 | blue[j][c[2]])
                                               : uint32_t(red[j][c[0]] << 10 | green[j][c[1]] << 5 | blue[j][c[2]]);
    }
};

template <int Target>
inline uint32_t pack_plain(const int c[3])
{
    if constexpr (Target == int(TargetKind::R565))
        return uint32_t(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
    if constexpr (Target == int(TargetKind::R555))
        return uint32_t(((c[0] >> 3) << 10) | ((c[1] >> 3) << 5) | (c[2] >> 3));
    return uint32_t(c[0] << 16 | c[1] << 8 | c[2]);
}

// Longer spans of the states `long_fused` admits: a textured stage whose colour is the
// texture's times the diffuse, or the diffuse alone, with specular and fog only when nothing
// is blended (`SpecularFog`: the lit, fogged ground and models); and of one vertex colour
// (a.d + 0 * i is a.d). The depth test, colour key and texels of the chunk first, then passes
// over the pixels with the states as constants. The arithmetic of the channel passes: same
// pixels.
// With `given`, the texels come from those columns (with the texture's filter) instead.
template <bool Textured, bool ZTest, int Blend, int Target, bool SpecularFog = false>
void shade_span_long(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d,
                     const RowColumns* given = nullptr)
{
    static_assert(!SpecularFog || Blend == 0);
    int32_t live[CHUNK], zv[CHUNK];
    uint16_t* zrow = ZTest ? reinterpret_cast<uint16_t*>(surface_row(p.depth_surface, y)) + x0 : nullptr;
    int alive = n;
    if constexpr (ZTest) {
        alive = depth_test(p.zfunc, zrow, n, a, d, zv, live);
        if (!alive) return;
    }
    uint32_t texels[CHUNK];
    if constexpr (Textured) {
        if (!given)
            p.tex[0].span(p.tex[0], a, d, n, texels);
        else if (p.tex[0].linear)
            gather_row<true>(*given, n, texels);
        else
            gather_row<false>(*given, n, texels);
        if (p.colour_key) {
            if (!ZTest) std::fill(live, live + n, 1);
            alive = 0;
            for (int i = 0; i < n; ++i) {
                live[i] = live[i] & int32_t((texels[i] & 0x00FFFFFFu) != 0);
                alive += live[i];
            }
            if (!alive) return;
        }
    }
    const bool any_dead = alive != n;
    const bool zwrite = ZTest && p.zwrite;
    uint8_t* row = surface_row(p.target_surface, y);
    uint16_t* row16 = reinterpret_cast<uint16_t*>(row) + x0;
    uint32_t* row32 = reinterpret_cast<uint32_t*>(row) + x0;
    const int flat_dc[4] = {clamp255(a.d[0]), clamp255(a.d[1]), clamp255(a.d[2]), clamp255(a.d[3])};
    // The alpha the stage gives, chosen by masks (LONG_ALPHA_*), no branch in the loop.
    uint16_t alpha_mask[3] = {0, 0, 0};
    alpha_mask[p.long_alpha] = 0xFFFF;
    const uint16_t specular_mask = p.specular ? 0xFFFF : 0, fog_mask = p.fog ? 0xFFFF : 0;
    const uint16_t fog_colour[3] = {uint16_t(p.fog_r), uint16_t(p.fog_g), uint16_t(p.fog_b)};
    const DitherRow dither(p, y, x0);
    auto store = [&](int i, uint32_t v) {
        if constexpr (Target == int(TargetKind::X888))
            row32[i] = v;
        else
            row16[i] = uint16_t(v);
        if (zwrite) zrow[i] = uint16_t(zv[i]);
    };
    auto pixels = [&]<bool Dither>() {
        if constexpr (!Textured && Blend == 0 && !SpecularFog) {
            // One colour replacing the target: the span repeats the dither's four columns.
            uint32_t v[4];
            for (int j = 0; j < 4; ++j) v[j] = Dither ? dither.pack(Target, flat_dc, j) : pack_plain<Target>(flat_dc);
            int from = 0;
#if defined(__SSE2__)
            if (!any_dead && !zwrite) {
                // Every pixel takes its column's value: the four columns repeated, a register at a time.
                const __m128i four = Target == int(TargetKind::X888)
                                         ? _mm_setr_epi32(int(v[0]), int(v[1]), int(v[2]), int(v[3]))
                                         : _mm_setr_epi16(int16_t(v[0]), int16_t(v[1]), int16_t(v[2]), int16_t(v[3]),
                                                          int16_t(v[0]), int16_t(v[1]), int16_t(v[2]), int16_t(v[3]));
                constexpr int step = Target == int(TargetKind::X888) ? 4 : 8;
                uint8_t* bytes = Target == int(TargetKind::X888) ? reinterpret_cast<uint8_t*>(row32)
                                                                 : reinterpret_cast<uint8_t*>(row16);
                constexpr int size = Target == int(TargetKind::X888) ? 4 : 2;
                for (; from + step <= n; from += step)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + size * from), four);
            }
#endif
            for (int i = from; i < n; ++i)
                if (!any_dead || live[i]) store(i, v[i & 3]);
            return;
        }
        // The colours first, of every pixel and without branches so the loop vectorises
        // (in 16 bits: mul255 of two channels never passes 65535); then the stores of the
        // pixels that pass.
        // Whole lanes of eight (the pixels past the span from zeros, their colours unused), the
        // target's pixels from a copy of the span's.
        const int lanes = Blend == 3 ? n : (n + 7) & ~7;
        // The target's pixels past the span are read where the row has them (this thread's row:
        // nobody else writes it), else zeros from a copy.
        const uint16_t* dst16 = row16;
        const uint32_t* dst32 = row32;
        uint16_t copy16[CHUNK];
        uint32_t copy32[CHUNK];
        if (Blend != 0 && x0 + lanes > p.target_surface->width) {
            for (int i = 0; i < lanes; ++i) {
                copy16[i] = Target == int(TargetKind::X888) || i >= n ? 0 : row16[i];
                copy32[i] = Target != int(TargetKind::X888) || i >= n ? 0 : row32[i];
            }
            dst16 = copy16, dst32 = copy32;
        }
        if constexpr (Textured)
            for (int j = 0; j < 7; ++j) // the texels past the span: zeros, no call for a short gap
                if (n + j < lanes) texels[n + j] = 0;
        uint16_t out[3][CHUNK];
        static_assert(std::endian::native == std::endian::little, "texel bytes are read in memory order");
        const auto* texel_bytes = reinterpret_cast<const uint8_t*>(texels);
        for (int i = 0; i < lanes; ++i) {
            uint16_t c[4] = {uint16_t(flat_dc[0]), uint16_t(flat_dc[1]), uint16_t(flat_dc[2]), uint16_t(flat_dc[3])};
            if constexpr (Textured) {
                // The texel's bytes: blue, green, red, alpha.
                const uint8_t* t = texel_bytes + 4 * i;
                c[0] = mul255_16(t[2], c[0]);
                c[1] = mul255_16(t[1], c[1]);
                c[2] = mul255_16(t[0], c[2]);
                const uint16_t ta = t[3];
                c[3] = uint16_t((ta & alpha_mask[0]) | (mul255_16(ta, c[3]) & alpha_mask[1]) | (c[3] & alpha_mask[2]));
            }
            if constexpr (SpecularFog) {
                // The specular colour added, then the fog by the specular alpha, as the
                // channel passes do (a.s + 0 * i is a.s: no special case for constant rows).
                // Both are worked out and kept by masks, so the loop has no branch.
                uint16_t sc[4];
                for (int ch = 0; ch < 4; ++ch) sc[ch] = uint16_t(clamp255_lanes(a.s[ch] + d.s[ch] * float(i)));
                for (int ch = 0; ch < 3; ++ch) {
                    const uint16_t lit = std::min<uint16_t>(255, uint16_t(c[ch] + sc[ch]));
                    c[ch] = uint16_t((lit & specular_mask) | (c[ch] & ~specular_mask));
                }
                const uint16_t f = sc[3], g = uint16_t(255 - f);
                for (int ch = 0; ch < 3; ++ch) {
                    const uint16_t fogged = uint16_t(mul255_16(c[ch], f) + mul255_16(fog_colour[ch], g));
                    c[ch] = uint16_t((fogged & fog_mask) | (c[ch] & ~fog_mask));
                }
            }
            if constexpr (Blend == 1 || Blend == 2) {
                uint16_t dst[3];
                if constexpr (Target == int(TargetKind::X888)) {
                    const uint32_t v = dst32[i];
                    dst[0] = uint16_t((v >> 16) & 0xFF), dst[1] = uint16_t((v >> 8) & 0xFF),
                    dst[2] = uint16_t(v & 0xFF);
                } else {
                    const uint16_t v = dst16[i];
                    const bool six = Target == int(TargetKind::R565);
                    const uint16_t r = uint16_t(v >> (six ? 11 : 10) & 31), g = uint16_t((v >> 5) & (six ? 63 : 31)),
                                   b = uint16_t(v & 31);
                    dst[0] = uint16_t((r << 3) | (r >> 2)), dst[2] = uint16_t((b << 3) | (b >> 2));
                    dst[1] = six ? uint16_t((g << 2) | (g >> 4)) : uint16_t((g << 3) | (g >> 2));
                }
                for (int ch = 0; ch < 3; ++ch)
                    c[ch] = Blend == 1 ? std::min<uint16_t>(255, uint16_t(c[ch] + dst[ch]))
                                       : std::min<uint16_t>(255, uint16_t(mul255_16(c[ch], c[3]) +
                                                                          mul255_16(dst[ch], uint16_t(255 - c[3]))));
            } else if constexpr (Blend == 3) {
                int ci[4] = {c[0], c[1], c[2], c[3]}, dst[3];
                read_target<Target>(row16, row32, i, dst);
                blend_pixel<Blend>(p, ci, dst);
                c[0] = uint16_t(ci[0]), c[1] = uint16_t(ci[1]), c[2] = uint16_t(ci[2]);
            }
            out[0][i] = c[0], out[1][i] = c[1], out[2][i] = c[2];
        }
        if constexpr (Target == int(TargetKind::X888)) {
            for (int i = 0; i < n; ++i) {
                if (any_dead && !live[i]) continue;
                const int c[3] = {out[0][i], out[1][i], out[2][i]};
                store(i, pack_plain<Target>(c));
            }
        } else {
            // Packed (and dithered) without branches, then stored where the pixel passes.
            uint16_t packed[CHUNK];
            if constexpr (Dither) {
                // Four columns at a time: each of the four reads its own tables.
                auto pack_from = [&](int from, int to, const DitherRow& rd) {
                    int i = from;
#if defined(__SSE2__)
                    // Eight pixels at a time, the levels worked out instead of looked up.
                    const __m128i th = _mm_setr_epi16(int16_t(2 * rd.entry[0] + 1), int16_t(2 * rd.entry[1] + 1),
                                                      int16_t(2 * rd.entry[2] + 1), int16_t(2 * rd.entry[3] + 1),
                                                      int16_t(2 * rd.entry[0] + 1), int16_t(2 * rd.entry[1] + 1),
                                                      int16_t(2 * rd.entry[2] + 1), int16_t(2 * rd.entry[3] + 1));
                    for (; i + 8 <= to; i += 8) {
                        auto lane = [&](int ch) {
                            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&out[ch][i]));
                        };
                        const __m128i r = dither_levels<5>(lane(0), th), b = dither_levels<5>(lane(2), th);
                        __m128i v;
                        if constexpr (Target == int(TargetKind::R565))
                            v = _mm_or_si128(
                                _mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(dither_levels<6>(lane(1), th), 5)),
                                b);
                        else
                            v = _mm_or_si128(
                                _mm_or_si128(_mm_slli_epi16(r, 10), _mm_slli_epi16(dither_levels<5>(lane(1), th), 5)),
                                b);
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(&packed[i]), v);
                    }
#endif
                    for (; i + 4 <= to; i += 4)
                        for (int j = 0; j < 4; ++j) {
                            const int c[3] = {out[0][i + j], out[1][i + j], out[2][i + j]};
                            packed[i + j] = uint16_t(rd.pack(Target, c, j));
                        }
                    for (; i < to; ++i) {
                        const int c[3] = {out[0][i], out[1][i], out[2][i]};
                        packed[i] = uint16_t(rd.pack(Target, c, i - from));
                    }
                };
                const int split = given ? std::min(given->split, n) : n;
                pack_from(0, split, dither);
                if (split < n)
                    pack_from(split, n, DitherRow(p, y, x0 + split, given->dither_dx, given->dither_dy));
            } else {
                for (int i = 0; i < n; ++i) {
                    const int c[3] = {out[0][i], out[1][i], out[2][i]};
                    packed[i] = uint16_t(pack_plain<Target>(c));
                }
            }
            if (!any_dead) {
                for (int i = 0; i < n; ++i) row16[i] = packed[i];
                if (zwrite)
                    for (int i = 0; i < n; ++i) zrow[i] = uint16_t(zv[i]);
            } else {
                for (int i = 0; i < n; ++i) row16[i] = live[i] ? packed[i] : row16[i];
                if (zwrite)
                    for (int i = 0; i < n; ++i) zrow[i] = live[i] ? uint16_t(zv[i]) : zrow[i];
            }
        }
    };
    if (Target != int(TargetKind::X888) && p.dither)
        pixels.template operator()<true>();
    else
        pixels.template operator()<false>();
}

// The same arithmetic as the channel passes below, one pixel at a time and specialised
// on the states of the draw call, so the loop carries no state branches: same pixels.
template <bool Textured, bool ZTest, int Blend, int Target>
void shade_span_fused(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d)
{
    uint16_t* zrow = ZTest ? reinterpret_cast<uint16_t*>(surface_row(p.depth_surface, y)) + x0 : nullptr;
    uint8_t* row = surface_row(p.target_surface, y);
    uint16_t* row16 = reinterpret_cast<uint16_t*>(row) + x0;
    uint32_t* row32 = reinterpret_cast<uint32_t*>(row) + x0;
    if (n > FUSED_MAX) { // one colour
        if constexpr (Blend == 0)
            if (p.specular || p.fog) return shade_span_long<Textured, ZTest, Blend, Target, true>(p, y, x0, n, a, d);
        return shade_span_long<Textured, ZTest, Blend, Target>(p, y, x0, n, a, d);
    }
    uint32_t texels[FUSED_MAX];
    if (Textured && p.stages == 1) p.tex[0].span(p.tex[0], a, d, n, texels);
    // One vertex colour for the whole span (2D quads, flat faces): a.d + 0 * i is a.d.
    const bool flat_colour = d.d[0] == 0.0f && d.d[1] == 0.0f && d.d[2] == 0.0f && d.d[3] == 0.0f;
    const int flat_dc[4] = {clamp255(a.d[0]), clamp255(a.d[1]), clamp255(a.d[2]), clamp255(a.d[3])};
    const bool specular_or_fog = p.specular || p.fog;
    for (int i = 0; i < n; ++i) {
        const float fi = float(i);
        int zi = 0;
        if constexpr (ZTest) {
            float z = a.z + d.z * fi;
            zi = !(z > 0.0f) ? 0 : (z >= 1.0f ? 65535 : int(z * 65535.0f + 0.5f));
            if (!compare(p.zfunc, zi, zrow[i])) continue;
        }
        uint32_t texel = 0;
        if constexpr (Textured) {
            texel = texels[i];
            if (p.colour_key && (texel & 0x00FFFFFFu) == 0) continue; // keyed out: nothing else counts
        }
        int dc[4] = {flat_dc[0], flat_dc[1], flat_dc[2], flat_dc[3]};
        if (!flat_colour)
            for (int ch = 0; ch < 4; ++ch) dc[ch] = clamp255(a.d[ch] + d.d[ch] * fi);
        int c[4] = {dc[0], dc[1], dc[2], dc[3]};
        if (Textured && p.modulate_texture) {
            c[0] = mul255(int((texel >> 16) & 0xFF), dc[0]);
            c[1] = mul255(int((texel >> 8) & 0xFF), dc[1]);
            c[2] = mul255(int(texel & 0xFF), dc[2]);
            c[3] = p.modulate_alpha ? mul255(int(texel >> 24), dc[3]) : int(texel >> 24);
        } else if (p.stages == 1) {
            int tc[4] = {0, 0, 0, 0};
            if constexpr (Textured) {
                tc[0] = int((texel >> 16) & 0xFF), tc[1] = int((texel >> 8) & 0xFF), tc[2] = int(texel & 0xFF);
                tc[3] = int(texel >> 24);
            }
            auto arg = [&](uint32_t which, int ch) { return (Textured && which == D3DTA_TEXTURE) ? tc[ch] : dc[ch]; };
            auto op = [&](uint32_t o, uint32_t a1, uint32_t a2, int ch) {
                switch (o) {
                case D3DTOP_SELECTARG1: return arg(a1, ch);
                case D3DTOP_SELECTARG2: return arg(a2, ch);
                default: return mul255(arg(a1, ch), arg(a2, ch));
                }
            };
            for (int ch = 0; ch < 3; ++ch) c[ch] = op(p.colour_op[0], p.colour_arg1[0], p.colour_arg2[0], ch);
            if (p.alpha_op[0] != D3DTOP_DISABLE) c[3] = op(p.alpha_op[0], p.alpha_arg1[0], p.alpha_arg2[0], 3);
        }
        if (specular_or_fog) {
            int sc[4];
            for (int ch = 0; ch < 4; ++ch) sc[ch] = clamp255(a.s[ch] + d.s[ch] * fi);
            if (p.specular)
                for (int ch = 0; ch < 3; ++ch) c[ch] = std::min(255, c[ch] + sc[ch]);
            if (p.fog) {
                const int f = sc[3];
                c[0] = mul255(c[0], f) + mul255(p.fog_r, 255 - f);
                c[1] = mul255(c[1], f) + mul255(p.fog_g, 255 - f);
                c[2] = mul255(c[2], f) + mul255(p.fog_b, 255 - f);
            }
        }
        if constexpr (Blend != 0) {
            int dst[3];
            read_target<Target>(row16, row32, i, dst);
            blend_pixel<Blend>(p, c, dst);
        }
        if constexpr (Target == int(TargetKind::R565))
            row16[i] = uint16_t(p.dither ? dither_565(c[0], c[1], c[2], x0 + i + p.dither_dx + triangle_dither_dx,
                                                      y + p.dither_dy + triangle_dither_dy)
                                         : ((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
        else if constexpr (Target == int(TargetKind::R555))
            row16[i] = uint16_t(p.dither ? dither_555(c[0], c[1], c[2], x0 + i + p.dither_dx + triangle_dither_dx,
                                                      y + p.dither_dy + triangle_dither_dy)
                                         : ((c[0] >> 3) << 10) | ((c[1] >> 3) << 5) | (c[2] >> 3));
        else
            row32[i] = uint32_t(c[0] << 16 | c[1] << 8 | c[2]);
        if (ZTest && p.zwrite) zrow[i] = uint16_t(zi);
    }
}

// One entry per state combination, Pick::at<Textured, ZTest, Blend, Target>(); the table is
// built at compile time.
template <class Pick>
auto span_for_states(bool textured, bool ztest, int blend, int target)
{
    using Fn = decltype(Pick::template at<true, true, 0, 0>());
    auto by_target = [&]<bool T, bool Z, int B>() -> Fn {
        switch (target) {
        case int(TargetKind::R565): return Pick::template at<T, Z, B, int(TargetKind::R565)>();
        case int(TargetKind::R555): return Pick::template at<T, Z, B, int(TargetKind::R555)>();
        default: return Pick::template at<T, Z, B, int(TargetKind::X888)>();
        }
    };
    auto by_blend = [&]<bool T, bool Z>() -> Fn {
        switch (blend) {
        case 0: return by_target.template operator()<T, Z, 0>();
        case 1: return by_target.template operator()<T, Z, 1>();
        case 2: return by_target.template operator()<T, Z, 2>();
        default: return by_target.template operator()<T, Z, 3>();
        }
    };
    if (textured)
        return ztest ? by_blend.template operator()<true, true>() : by_blend.template operator()<true, false>();
    return ztest ? by_blend.template operator()<false, true>() : by_blend.template operator()<false, false>();
}

struct PickFused {
    template <bool T, bool Z, int B, int Tg> static SpanFn at() { return &shade_span_fused<T, Z, B, Tg>; }
};

SpanFn fused_span(bool textured, bool ztest, int blend, int target)
{
    return span_for_states<PickFused>(textured, ztest, blend, target);
}

// What shade_span_fused gives a longer textured span without specular or fog, its texels
// from given columns.
struct PickLong {
    template <bool T, bool Z, int B, int Tg> static LongSpanFn at() { return &shade_span_long<T, Z, B, Tg>; }
};

LongSpanFn long_span(bool ztest, int blend, int target)
{
    return span_for_states<PickLong>(true, ztest, blend, target);
}

template <uint32_t Func>
void depth_span_for(uint16_t* zrow, int n, const Attr& a, const Attr& d)
{
    // Every depth is stored back, kept or replaced, without a branch: the loops vectorise.
    if (d.z == 0.0f) { // a.z + 0 * i is a.z: one depth for the span (the frame's depth reset)
        const uint16_t zi = depth_value(a.z);
        for (int i = 0; i < n; ++i) {
            const uint16_t old = zrow[i];
            zrow[i] = compare(Func, zi, old) ? zi : old;
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const uint16_t zi = depth_value(a.z + d.z * float(i)), old = zrow[i];
        zrow[i] = compare(Func, zi, old) ? zi : old;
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

void shade_span(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d)
{
    // Long spans of one vertex colour (2D quads, sprites, flat faces) take the long loop; the
    // channel passes interpolate Gouraud colours faster.
    const bool flat_colour = d.d[0] == 0.0f && d.d[1] == 0.0f && d.d[2] == 0.0f && d.d[3] == 0.0f;
    if (p.fused && (n <= FUSED_MAX || (p.long_fused && flat_colour))) {
        p.fused(p, y, x0, n, a, d);
        return;
    }
    uint8_t live[CHUNK];
    uint16_t zv[CHUNK] = {};
    uint32_t texel[RASTER_STAGES][CHUNK];
    if (!p.ztest) std::memset(live, 1, size_t(n)); // the depth test sets every entry
    uint16_t* zrow = p.depth_surface ? reinterpret_cast<uint16_t*>(surface_row(p.depth_surface, y)) + x0 : nullptr;
    bool any_dead = false;

    if (p.ztest) {
        for (int i = 0; i < n; ++i) {
            float z = a.z + d.z * float(i);
            int zi = !(z > 0.0f) ? 0 : (z >= 1.0f ? 65535 : int(z * 65535.0f + 0.5f));
            zv[i] = uint16_t(zi);
        }
        int alive = 0;
        for (int i = 0; i < n; ++i) {
            live[i] = compare(p.zfunc, zv[i], zrow[i]) ? 1 : 0;
            alive += live[i];
        }
        if (!alive) return;
        any_dead = alive != n;
    }

    for (int s = 0; s < p.stages; ++s)
        if (p.uses_texture[s]) p.tex[s].span(p.tex[s], a, d, n, texel[s]);

    Channels diffuse, cur, tex;
    interpolate_channels(diffuse, a.d, d.d, n);
    for (int ch = 0; ch < 4; ++ch)
        std::memcpy(const_cast<int32_t*>(channel(cur, ch)), channel(diffuse, ch), sizeof(int32_t) * size_t(n));
    for (int s = 0; s < p.stages; ++s) {
        if (p.uses_texture[s]) {
            const uint32_t* tx = texel[s];
            for (int i = 0; i < n; ++i) {
                tex.r[i] = int32_t((tx[i] >> 16) & 0xFF);
                tex.g[i] = int32_t((tx[i] >> 8) & 0xFF);
                tex.b[i] = int32_t(tx[i] & 0xFF);
                tex.a[i] = int32_t(tx[i] >> 24);
            }
        }
        auto src = [&](uint32_t arg) -> const Channels& {
            if (arg == D3DTA_TEXTURE && p.uses_texture[s]) return tex;
            if (arg == D3DTA_DIFFUSE) return diffuse;
            return cur;
        };
        const Channels& c1 = src(p.colour_arg1[s]);
        const Channels& c2 = src(p.colour_arg2[s]);
        const Channels& a1 = src(p.alpha_arg1[s]);
        const Channels& a2 = src(p.alpha_arg2[s]);
        // The alpha reads the arguments before the colour overwrites the current channels.
        int32_t alpha[CHUNK];
        if (p.alpha_op[s] == D3DTOP_DISABLE)
            std::memcpy(alpha, cur.a, sizeof(int32_t) * size_t(n));
        else
            apply_op(p.alpha_op[s], a1.a, a2.a, alpha, n);
        for (int ch = 0; ch < 3; ++ch)
            apply_op(p.colour_op[s], channel(c1, ch), channel(c2, ch), const_cast<int32_t*>(channel(cur, ch)), n);
        std::memcpy(cur.a, alpha, sizeof(int32_t) * size_t(n));
    }

    if (p.colour_key)
        for (int i = 0; i < n; ++i)
            if ((texel[0][i] & 0x00FFFFFFu) == 0) live[i] = 0, any_dead = true;
    if (p.alpha_test)
        for (int i = 0; i < n; ++i)
            if (!compare(p.alpha_func, cur.a[i], p.alpha_ref)) live[i] = 0, any_dead = true;

    if (p.specular || p.fog) {
        Channels specular;
        interpolate_channels(specular, a.s, d.s, n);
        if (p.specular)
            for (int i = 0; i < n; ++i) {
                cur.r[i] = std::min(255, cur.r[i] + specular.r[i]);
                cur.g[i] = std::min(255, cur.g[i] + specular.g[i]);
                cur.b[i] = std::min(255, cur.b[i] + specular.b[i]);
            }
        if (p.fog)
            for (int i = 0; i < n; ++i) {
                int f = specular.a[i];
                cur.r[i] = mul255(cur.r[i], f) + mul255(p.fog_r, 255 - f);
                cur.g[i] = mul255(cur.g[i], f) + mul255(p.fog_g, 255 - f);
                cur.b[i] = mul255(cur.b[i], f) + mul255(p.fog_b, 255 - f);
            }
    }

    uint8_t* row = surface_row(p.target_surface, y);
    uint16_t* row16 = reinterpret_cast<uint16_t*>(row) + x0;
    uint32_t* row32 = reinterpret_cast<uint32_t*>(row) + x0;
    if (p.blend) {
        Channels dst;
        switch (p.target) {
        case TargetKind::R565:
            for (int i = 0; i < n; ++i) {
                int32_t v = row16[i], r = v >> 11, g = (v >> 5) & 63, b = v & 31;
                dst.r[i] = (r << 3) | (r >> 2), dst.g[i] = (g << 2) | (g >> 4), dst.b[i] = (b << 3) | (b >> 2);
            }
            break;
        case TargetKind::R555:
            for (int i = 0; i < n; ++i) {
                int32_t v = row16[i], r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                dst.r[i] = (r << 3) | (r >> 2), dst.g[i] = (g << 3) | (g >> 2), dst.b[i] = (b << 3) | (b >> 2);
            }
            break;
        default:
            for (int i = 0; i < n; ++i) {
                uint32_t v = row32[i];
                dst.r[i] = int32_t((v >> 16) & 0xFF), dst.g[i] = int32_t((v >> 8) & 0xFF), dst.b[i] = int32_t(v & 0xFF);
            }
            break;
        }
        blend_channel(p.src_blend, p.dst_blend, cur.r, cur.a, dst.r, n);
        blend_channel(p.src_blend, p.dst_blend, cur.g, cur.a, dst.g, n);
        blend_channel(p.src_blend, p.dst_blend, cur.b, cur.a, dst.b, n);
    }

    uint32_t packed[CHUNK];
    switch (p.target) {
    case TargetKind::R565:
        if (p.dither)
            for (int i = 0; i < n; ++i)
                packed[i] = dither_565(cur.r[i], cur.g[i], cur.b[i], x0 + i + p.dither_dx + triangle_dither_dx,
                                       y + p.dither_dy + triangle_dither_dy);
        else
            for (int i = 0; i < n; ++i)
                packed[i] = uint32_t(((cur.r[i] >> 3) << 11) | ((cur.g[i] >> 2) << 5) | (cur.b[i] >> 3));
        break;
    case TargetKind::R555:
        if (p.dither)
            for (int i = 0; i < n; ++i)
                packed[i] = dither_555(cur.r[i], cur.g[i], cur.b[i], x0 + i + p.dither_dx + triangle_dither_dx,
                                       y + p.dither_dy + triangle_dither_dy);
        else
            for (int i = 0; i < n; ++i)
                packed[i] = uint32_t(((cur.r[i] >> 3) << 10) | ((cur.g[i] >> 3) << 5) | (cur.b[i] >> 3));
        break;
    default:
        for (int i = 0; i < n; ++i) packed[i] = uint32_t(cur.r[i] << 16 | cur.g[i] << 8 | cur.b[i]);
        break;
    }
    if (p.target == TargetKind::X888) {
        if (!any_dead)
            std::memcpy(row32, packed, sizeof(uint32_t) * size_t(n));
        else
            for (int i = 0; i < n; ++i)
                if (live[i]) row32[i] = packed[i];
    } else {
        if (!any_dead)
            for (int i = 0; i < n; ++i) row16[i] = uint16_t(packed[i]);
        else
            for (int i = 0; i < n; ++i)
                if (live[i]) row16[i] = uint16_t(packed[i]);
    }
    if (p.ztest && p.zwrite) {
        for (int i = 0; i < n; ++i)
            if (live[i]) zrow[i] = zv[i];
    }
}

void colour_channels(uint32_t c, float out[4])
{
    out[0] = float((c >> 16) & 0xFF);
    out[1] = float((c >> 8) & 0xFF);
    out[2] = float(c & 0xFF);
    out[3] = float(c >> 24);
}

// Per-vertex attribute values in the order of Attr.
constexpr int ATTRS = 14;
void vertex_attrs(const RasterDevice::Vertex& v, float out[ATTRS])
{
    out[0] = v.z;
    out[1] = v.rhw;
    out[2] = v.uv[0][0] * v.rhw;
    out[3] = v.uv[1][0] * v.rhw;
    out[4] = v.uv[0][1] * v.rhw;
    out[5] = v.uv[1][1] * v.rhw;
    colour_channels(v.diffuse, out + 6);
    colour_channels(v.specular, out + 10);
}

constexpr float COORD_LIMIT = 1048576.0f; // one million pixels: far outside any surface

int64_t to_fixed(float f) { return int64_t(std::floor(double(limit_coord(f, COORD_LIMIT)) * 16.0 + 0.5)); }

// The rows one drawer writes: row y when (y >> shift) % count == index. Rows are dealt
// out in stripes, so every worker gets a share of any part of the screen.
struct Rows {
    int shift = 30, count = 1, index = 0;
    // The first of our rows at or after y (y >= 0).
    int first_from(int y) const
    {
        if (count == 1) return y;
        int s = y >> shift, r = s % count;
        if (r == index) return y;
        return (s + (index - r + count) % count) << shift;
    }
    int64_t stripe_last(int y) const { return count == 1 ? INT64_MAX : ((int64_t(y >> shift) + 1) << shift) - 1; }
    bool has(int y) const { return count == 1 || ((y >> shift) % count) == index; }
};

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
    void next()
    {
        q += dq;
        rem -= dr;
        if (rem < 0) {
            ++q;
            rem += div;
        }
    }
};

using Vertex = RasterDevice::Vertex;

// Rows of screen-aligned quads drawn with one textured stage times the colour (text, sprites):
// where colour, rhw, depth and v are constant along every row of a triangle, its rows are
// shaded here with the arithmetic of the fused span, pixel for pixel, whatever their length,
// and what stays the same from row to row (the texel columns of rows that start at the same
// place) is worked out once.
// Texel columns of a span (u0, u1, wu of RowColumns), kept for the next span that starts
// at the same texture coordinate with the same steps.
struct ColumnCache {
    uint32_t key[3] = {~0u, ~0u, ~0u};
    int columns = 0;
    int u0[CHUNK], u1[CHUNK];
    uint32_t wu[CHUNK];
    // Those of n pixels from a (steps d) at rhw 1 / w: texel_span_fast's places.
    template <bool Linear, int W>
    void fill(const StageTexture& t, const Attr& a, const Attr& d, float w, int n)
    {
        const int c = t.coord;
        const uint32_t k[3] = {std::bit_cast<uint32_t>(a.uq[c]), std::bit_cast<uint32_t>(d.uq[c]),
                               std::bit_cast<uint32_t>(w)};
        if (k[0] == key[0] && k[1] == key[1] && k[2] == key[2] && n <= columns) return;
        n = std::min(CHUNK, (n + 3) & ~3); // whole lanes (the last few columns unused)
        using Lanes = TexelPlace<Linear, W, true>; // without branches
        // In locals: read through the references, they might alias the columns written, and
        // the loop would not vectorise.
        const float start = a.uq[c], step = d.uq[c];
        const int size = t.w;
        for (int i = 0; i < n; ++i) {
            const Lanes pu = Lanes::at((start + step * float(i)) * w, size);
            u0[i] = pu.i0, u1[i] = pu.i1, wu[i] = pu.weight;
        }
        std::copy(k, k + 3, key);
        columns = n;
    }
};

struct QuadRows {
    // The texel columns of the last row that started at their key.
    ColumnCache row;
    // Those of the chunks of longer rows, the k-th chunk of a row in chunk[k] (the last one
    // takes the chunks beyond): a quad's rows that start at the same column reuse them.
    static constexpr int CHUNK_SLOTS = 16;
    ColumnCache chunk[CHUNK_SLOTS];
    // What the last row's rhw, depth and colour (`row_key`) gave.
    bool row_ready = false;
    uint32_t row_key[6];
    float w = 0;
    int zi = 0, z_lo = 0, z_hi = 0;
    int dc[4];
};

using QuadRowFn = void (*)(const Pipeline&, QuadRows&, int y, int x0, int n, const Attr& a, const Attr& d);

template <bool Linear, int W, int Blend, int Target>
void quad_row(const Pipeline& p, QuadRows& q, int y, int x0, int n, const Attr& a, const Attr& d)
{
    using Place = TexelPlace<Linear, W>;
    const StageTexture& t = p.tex[0];
    const int c = t.coord;
    uint32_t row_key[6] = {std::bit_cast<uint32_t>(a.q), std::bit_cast<uint32_t>(a.z)};
    for (int ch = 0; ch < 4; ++ch) row_key[2 + ch] = std::bit_cast<uint32_t>(a.d[ch]);
    if (!q.row_ready || !std::equal(row_key, row_key + 6, q.row_key)) {
        // The texel span's: constant rhw along the row, one divide.
        q.w = a.q != 0.0f ? 1.0f / a.q : 0.0f;
        q.zi = !(a.z > 0.0f) ? 0 : (a.z >= 1.0f ? 65535 : int(a.z * 65535.0f + 0.5f));
        // With one depth for the row, the depth test passes where the stored depth lies in
        // z_lo..z_hi (outside it for not-equal).
        q.z_lo = 0, q.z_hi = 65535;
        switch (p.zfunc) {
        case D3DCMP_NEVER: q.z_lo = 1, q.z_hi = 0; break;
        case D3DCMP_LESS: q.z_lo = q.zi + 1; break;
        case D3DCMP_EQUAL:
        case D3DCMP_NOTEQUAL: q.z_lo = q.z_hi = q.zi; break;
        case D3DCMP_LESSEQUAL: q.z_lo = q.zi; break;
        case D3DCMP_GREATER: q.z_hi = q.zi - 1; break;
        case D3DCMP_GREATEREQUAL: q.z_hi = q.zi; break;
        default: break;
        }
        for (int ch = 0; ch < 4; ++ch) q.dc[ch] = clamp255(a.d[ch]);
        std::copy(row_key, row_key + 6, q.row_key);
        q.row_ready = true;
    }
    const float w = q.w;
    const int zi = q.zi, z_lo = q.z_lo, z_hi = q.z_hi;
    const int* dc = q.dc;
    q.row.fill<Linear, W>(t, a, d, w, n);
    const int *u0 = q.row.u0, *u1 = q.row.u1;
    const uint32_t* wu = q.row.wu;
    const Place pv = Place::at(a.vq[c] * w, t.h);
    const uint32_t* r0 = t.texels + size_t(pv.i0) * size_t(t.w);
    const uint32_t* r1 = t.texels + size_t(pv.i1) * size_t(t.w);

    uint16_t* zrow = p.ztest ? reinterpret_cast<uint16_t*>(surface_row(p.depth_surface, y)) + x0 : nullptr;
    const bool z_outside = p.zfunc == D3DCMP_NOTEQUAL;
    uint8_t* row = surface_row(p.target_surface, y);
    uint16_t* row16 = reinterpret_cast<uint16_t*>(row) + x0;
    uint32_t* row32 = reinterpret_cast<uint32_t*>(row) + x0;
    const int dx = x0 + p.dither_dx + triangle_dither_dx, dy = y + p.dither_dy + triangle_dither_dy;
    for (int i = 0; i < n; ++i) {
        if (zrow && (zrow[i] >= z_lo && zrow[i] <= z_hi) == z_outside) continue;
        const uint32_t texel = fetch<Linear>(r0, r1, u0[i], u1[i], wu[i], pv.weight);
        if (p.colour_key && (texel & 0x00FFFFFFu) == 0) continue; // keyed out: nothing else counts
        // Adding black to a target whose every bit is colour reads back what is there.
        constexpr bool black_keeps = Blend == 1 && Target == int(TargetKind::R565);
        if (black_keeps && (texel & 0x00FFFFFFu) == 0) {
            if (zrow && p.zwrite) zrow[i] = uint16_t(zi);
            continue;
        }
        // The stage's alpha op on the texture's and the diffuse's alpha (a blend that reads no
        // alpha leaves this unused).
        const int ta = int(texel >> 24);
        auto arg = [&](uint32_t which) { return which == D3DTA_TEXTURE ? ta : dc[3]; };
        int alpha = dc[3];
        switch (p.alpha_op[0]) {
        case D3DTOP_DISABLE: break;
        case D3DTOP_SELECTARG1: alpha = arg(p.alpha_arg1[0]); break;
        case D3DTOP_SELECTARG2: alpha = arg(p.alpha_arg2[0]); break;
        default: alpha = mul255(arg(p.alpha_arg1[0]), arg(p.alpha_arg2[0])); break;
        }
        int cc[4] = {mul255(int((texel >> 16) & 0xFF), dc[0]), mul255(int((texel >> 8) & 0xFF), dc[1]),
                     mul255(int(texel & 0xFF), dc[2]), alpha};
        if constexpr (black_keeps)
            if ((cc[0] | cc[1] | cc[2]) == 0) {
                if (zrow && p.zwrite) zrow[i] = uint16_t(zi);
                continue;
            }
        if constexpr (Blend != 0) {
            int dst[3];
            read_target<Target>(row16, row32, i, dst);
            blend_pixel<Blend>(p, cc, dst);
        }
        if constexpr (Target == int(TargetKind::R565))
            row16[i] = uint16_t(p.dither ? dither_565(cc[0], cc[1], cc[2], dx + i, dy)
                                         : ((cc[0] >> 3) << 11) | ((cc[1] >> 2) << 5) | (cc[2] >> 3));
        else if constexpr (Target == int(TargetKind::R555))
            row16[i] = uint16_t(p.dither ? dither_555(cc[0], cc[1], cc[2], dx + i, dy)
                                         : ((cc[0] >> 3) << 10) | ((cc[1] >> 3) << 5) | (cc[2] >> 3));
        else
            row32[i] = uint32_t(cc[0] << 16 | cc[1] << 8 | cc[2]);
        if (zrow && p.zwrite) zrow[i] = uint16_t(zi);
    }
}

// A chunk (the slot-th of its row) of a longer row of such a quad, shaded as shade_span
// shades it, with the texel columns of the chunk's slot.
using QuadChunkFn = void (*)(const Pipeline&, QuadRows&, int slot, int y, int x0, int n, const Attr& a,
                             const Attr& d);

template <bool Linear, int W>
void quad_chunk(const Pipeline& p, QuadRows& q, int slot, int y, int x0, int n, const Attr& a, const Attr& d)
{
    const StageTexture& t = p.tex[0];
    // texel_span_fast's one divide and one texel row (or pair).
    const float w = a.q != 0.0f ? 1.0f / a.q : 0.0f;
    ColumnCache& cols = q.chunk[std::min(slot, QuadRows::CHUNK_SLOTS - 1)];
    cols.fill<Linear, W>(t, a, d, w, n);
    const TexelPlace<Linear, W, true> pv = TexelPlace<Linear, W, true>::at(a.vq[t.coord] * w, t.h);
    const RowColumns given{cols.u0, cols.u1, cols.wu, t.texels + size_t(pv.i0) * size_t(t.w),
                           t.texels + size_t(pv.i1) * size_t(t.w), pv.weight};
    p.fused_long(p, y, x0, n, a, d, &given);
}

// Pick::at<Linear, W>() for the texture's filter and address mode.
template <class Pick>
auto for_filter_and_wrap(const StageTexture& t)
{
    const int w = t.clamp ? WRAP_CLAMP : t.pow2 ? WRAP_POW2 : WRAP_MOD;
    auto by_wrap = [&]<bool L>() {
        return w == WRAP_CLAMP  ? Pick::template at<L, WRAP_CLAMP>()
               : w == WRAP_POW2 ? Pick::template at<L, WRAP_POW2>()
                                : Pick::template at<L, WRAP_MOD>();
    };
    return t.linear ? by_wrap.template operator()<true>() : by_wrap.template operator()<false>();
}

// The chunk function for the longer rows of a quad that takes quad_row_for's function.
struct PickQuadChunk {
    template <bool L, int W> static QuadChunkFn at() { return &quad_chunk<L, W>; }
};

QuadChunkFn quad_chunk_for(const Pipeline& p)
{
    if (!p.long_fused || !p.fused_long) return nullptr;
    return for_filter_and_wrap<PickQuadChunk>(p.tex[0]);
}

// The row function for a draw call's states, or null where they are not the ones above.
QuadRowFn quad_row_for(const Pipeline& p)
{
    // The colour: the texture times the diffuse.
    const uint32_t op = p.colour_op[0], a1 = p.colour_arg1[0], a2 = p.colour_arg2[0];
    const bool modulate = op != D3DTOP_SELECTARG1 && op != D3DTOP_SELECTARG2 && op != D3DTOP_DISABLE &&
                          (a1 == D3DTA_TEXTURE) != (a2 == D3DTA_TEXTURE);
    if (!p.fused || p.stages != 1 || !p.uses_texture[0] || !modulate || p.specular || p.fog) return nullptr;
    const int blend = !p.blend                                                                    ? 0
                      : (p.src_blend == D3DBLEND_ONE && p.dst_blend == D3DBLEND_ONE)              ? 1
                      : (p.src_blend == D3DBLEND_SRCALPHA && p.dst_blend == D3DBLEND_INVSRCALPHA) ? 2
                                                                                                  : 3;
    if (blend == 3) return nullptr;
    const StageTexture& t = p.tex[0];
    const int w = t.clamp ? WRAP_CLAMP : t.pow2 ? WRAP_POW2 : WRAP_MOD;
    auto by_target = [&]<bool L, int Wr, int B>() -> QuadRowFn {
        switch (p.target) {
        case TargetKind::R565: return &quad_row<L, Wr, B, int(TargetKind::R565)>;
        case TargetKind::R555: return &quad_row<L, Wr, B, int(TargetKind::R555)>;
        default: return &quad_row<L, Wr, B, int(TargetKind::X888)>;
        }
    };
    auto by_blend = [&]<bool L, int Wr>() -> QuadRowFn {
        return blend == 0   ? by_target.template operator()<L, Wr, 0>()
               : blend == 1 ? by_target.template operator()<L, Wr, 1>()
                            : by_target.template operator()<L, Wr, 2>();
    };
    auto by_wrap = [&]<bool L>() -> QuadRowFn {
        return w == WRAP_CLAMP  ? by_blend.template operator()<L, WRAP_CLAMP>()
               : w == WRAP_POW2 ? by_blend.template operator()<L, WRAP_POW2>()
                                : by_blend.template operator()<L, WRAP_MOD>();
    };
    return t.linear ? by_wrap.template operator()<true>() : by_wrap.template operator()<false>();
}

// Whether a planned triangle's rows may take the row function: constant along every row.
bool rows_constant(const Pipeline& p, const Attr& step)
{
    const int c = p.tex[0].coord;
    return step.q == 0.0f && step.vq[c] == 0.0f && (!p.ztest || step.z == 0.0f) && step.d[0] == 0.0f &&
           step.d[1] == 0.0f && step.d[2] == 0.0f && step.d[3] == 0.0f;
}

// Edges a->b with the interior where E > 0 (E >= 0 on top and left edges).
struct Edge {
    int64_t ax, ay, bx, by, A, B;
};

inline int64_t edge_k(const Edge& ed, int y)
{
    return (ed.bx - ed.ax) * (16 * int64_t(y) - ed.ay) + (ed.by - ed.ay) * ed.ax;
}

// The columns a triangle covers, row after row from the row it starts at.
struct EdgeWalk {
    EdgeStep lo[3], hi[3];
    const Edge* level[3];
    int n_lo = 0, n_hi = 0, n_level = 0;
    void start(const Edge (&e)[3], int y)
    {
        n_lo = n_hi = n_level = 0;
        for (const Edge& ed : e) {
            const int64_t K = edge_k(ed, y), dK = 16 * (ed.bx - ed.ax);
            if (ed.A > 0)
                lo[n_lo++].start(-K, ed.A, -dK);
            else if (ed.A < 0)
                hi[n_hi++].start(K, -ed.A, dK);
            else
                level[n_level++] = &ed;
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
        for (int i = 0; i < n_level; ++i) {
            const int64_t K = edge_k(*level[i], y);
            if (!(K > 0 || (K == 0 && level[i]->B > 0))) return false;
        }
        return xl < xr;
    }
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

// Plans the triangle of vertices v at snapped positions X, Y. False: it draws nothing on
// our rows.
bool plan_triangle(const Pipeline& p, const Vertex* const* v, const int64_t* X, const int64_t* Y, const Rows& rows,
                   TrianglePlan& t)
{
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return false;
    if (p.dither) {
        // Overlapping sprites of one call each start the pattern elsewhere, taken from where
        // the triangle lies, so every thread and every run picks the same offset.
        const uint64_t h = uint64_t(X[0]) * 0x9E3779B97F4A7C15ull ^ uint64_t(Y[0]) * 0xC2B2AE3D27D4EB4Full ^
                           uint64_t(X[1]) * 0x165667B19E3779F9ull;
        triangle_dither_dx = t.dither_dx = int(h >> 60) & 3;
        triangle_dither_dy = t.dither_dy = int(h >> 62) & 3;
    }
    // Positive area is clockwise on the screen (y grows downward).
    if ((p.cull == D3DCULL_CCW && area < 0) || (p.cull == D3DCULL_CW && area > 0)) return false;
    int order[3] = {0, 1, 2};
    if (area < 0) {
        std::swap(order[1], order[2]);
        area = -area;
    }

    t.depth_only = p.black_adds_nothing && ((v[0]->diffuse | v[1]->diffuse | v[2]->diffuse) & 0x00FFFFFFu) == 0;
    if (t.depth_only && !p.zwrite) return false; // nothing it draws can change a pixel

    const int64_t ymin = std::min({Y[0], Y[1], Y[2]}), ymax = std::max({Y[0], Y[1], Y[2]});
    t.y0 = int(std::max<int64_t>(ceil_div(ymin, 16), p.viewport.top));
    t.y1 = int(std::min<int64_t>(floor_div(ymax, 16), p.viewport.bottom - 1));
    if (t.y0 > t.y1) return false;
    if (rows.first_from(t.y0) > t.y1) return false;

    // The attributes the spans read; the others stay zero.
    int used[ATTRS], n_used = 0;
    if (p.ztest) used[n_used++] = 0;
    if (p.uv_sets) used[n_used++] = 1;
    for (int k = 0; k < 2; ++k)
        if (p.uv_sets & (1u << k)) used[n_used++] = 2 + k, used[n_used++] = 4 + k;
    for (int j = 6; j < 10; ++j) used[n_used++] = j;
    if (p.needs_specular)
        for (int j = 10; j < ATTRS; ++j) used[n_used++] = j;

    // Attribute planes from the snapped positions, in pixels. Flat shading takes every
    // colour from the first vertex as given.
    float attrs[3][ATTRS];
    for (int i = 0; i < 3; ++i) vertex_attrs(*v[i], attrs[i]);
    double px[3], py[3];
    const float* fa[3];
    for (int k = 0; k < 3; ++k) {
        const int i = order[k];
        px[k] = double(X[i]) / 16.0;
        py[k] = double(Y[i]) / 16.0;
        fa[k] = attrs[i];
    }
    const double area_px = double(area) / 256.0;
    float* sp = &t.step.z;
    float* st = &t.start.z;
    for (int u = 0; u < n_used; ++u) {
        const int j = used[u];
        const bool colour = p.flat && j >= 6;
        const double f0 = colour ? attrs[0][j] : fa[0][j];
        const double d1 = colour ? 0.0 : fa[1][j] - f0, d2 = colour ? 0.0 : fa[2][j] - f0;
        t.f0[j] = f0;
        // A zero over the (positive) area is that zero, sign and all: no division.
        const double nx = d1 * (py[2] - py[0]) - d2 * (py[1] - py[0]);
        const double ny = d2 * (px[1] - px[0]) - d1 * (px[2] - px[0]);
        t.ddx[j] = nx == 0.0 ? nx : nx / area_px;
        t.ddy[j] = ny == 0.0 ? ny : ny / area_px;
        sp[j] = float(t.ddx[j]);
        // An attribute equal at the three vertices has zero slopes: its start is f0 at every
        // pixel (at most the sign of a zero differs, which no span reads), so it is set once.
        if (t.ddx[j] == 0.0 && t.ddy[j] == 0.0)
            st[j] = float(f0);
        else
            t.varying[t.n_varying++] = j;
    }
    t.px0 = px[0];
    t.py0 = py[0];
    for (int k = 0; k < 3; ++k) {
        int a = order[k], b = order[(k + 1) % 3];
        t.e[k] = {X[a], Y[a], X[b], Y[b], -16 * (Y[b] - Y[a]), 16 * (X[b] - X[a])};
    }
    return true;
}

// A planned triangle's start values (t.start) at pixel (x, y).
inline void start_at(TrianglePlan& t, int x, int y)
{
    float* s = &t.start.z;
    const double dx = double(x) - t.px0, dy = double(y) - t.py0;
    for (int u = 0; u < t.n_varying; ++u) {
        const int j = t.varying[u];
        s[j] = float(t.f0[j] + t.ddx[j] * dx + t.ddy[j] * dy);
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

// A row of a quad whose two triangles both cover part of it, side by side, in one chunk: one
// span of the long path, each triangle's pixels with their own texel columns and dither, so
// the same pixels as shading the two pieces one by one (short pieces would go pixel by pixel).
// False, and nothing drawn, where the pieces do not meet or their rhw, depth, colour or texel
// row differ (from rounding): those take the pieces one by one.
using QuadPairFn = bool (*)(const Pipeline&, QuadRows (&)[2], TrianglePlan (&)[2], int y, const int (&xl)[2],
                            const int (&xr)[2]);

template <bool Linear, int W>
bool quad_pair(const Pipeline& p, QuadRows (&q)[2], TrianglePlan (&t)[2], int y, const int (&xl)[2],
               const int (&xr)[2])
{
    const int first = xl[0] < xl[1] ? 0 : 1, second = 1 - first;
    const int n = xr[second] - xl[first], split = xr[first] - xl[first];
    if (xr[first] != xl[second] || n > CHUNK || n <= FUSED_MAX) return false;
    for (int k = 0; k < 2; ++k) start_at(t[k], xl[k], y);
    const Attr &a = t[first].start, &b = t[second].start;
    auto same = [](float x, float y) { return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y); };
    if (!same(a.q, b.q) || !same(a.z, b.z)) return false;
    for (int ch = 0; ch < 4; ++ch)
        if (!same(a.d[ch], b.d[ch])) return false;
    const StageTexture& tex = p.tex[0];
    const float w = a.q != 0.0f ? 1.0f / a.q : 0.0f; // quad_chunk's
    using Place = TexelPlace<Linear, W, true>;
    const Place pv = Place::at(a.vq[tex.coord] * w, tex.h);
    if (!same(a.vq[tex.coord], b.vq[tex.coord])) {
        const Place pb = Place::at(b.vq[tex.coord] * w, tex.h);
        if (pv.i0 != pb.i0 || pv.i1 != pb.i1 || pv.weight != pb.weight) return false;
    }
    // Slot 0: the columns a one-chunk row of each triangle keeps.
    ColumnCache &ca = q[first].chunk[0], &cb = q[second].chunk[0];
    ca.fill<Linear, W>(tex, a, t[first].step, w, split);
    cb.fill<Linear, W>(tex, b, t[second].step, w, n - split);
    const RowColumns given{ca.u0,
                           ca.u1,
                           ca.wu,
                           tex.texels + size_t(pv.i0) * size_t(tex.w),
                           tex.texels + size_t(pv.i1) * size_t(tex.w),
                           pv.weight,
                           split,
                           cb.u0,
                           cb.u1,
                           cb.wu,
                           t[second].dither_dx,
                           t[second].dither_dy};
    triangle_dither_dx = t[first].dither_dx;
    triangle_dither_dy = t[first].dither_dy;
    p.fused_long(p, y, xl[first], n, a, t[first].step, &given);
    return true;
}

struct PickQuadPair {
    template <bool L, int W> static QuadPairFn at() { return &quad_pair<L, W>; }
};

QuadPairFn quad_pair_for(const Pipeline& p)
{
    if (!p.long_fused || !p.fused_long) return nullptr;
    return for_filter_and_wrap<PickQuadPair>(p.tex[0]);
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

void draw_triangle(const Pipeline& p, const Vertex& v0, const Vertex& v1, const Vertex& v2, const Rows& rows)
{
    const Vertex* v[3] = {&v0, &v1, &v2};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i)
        if (!snap(*v[i], X[i], Y[i])) return;
    TrianglePlan t;
    if (!plan_triangle(p, v, X, Y, rows, t)) return;
    EdgeWalk walk;
    for (int y = rows.first_from(t.y0); y <= t.y1;) {
        const int last = int(std::min<int64_t>(t.y1, rows.stripe_last(y)));
        walk.start(t.e, y);
        for (; y <= last; ++y) {
            int64_t xl = p.viewport.left, xr = p.viewport.right;
            if (walk.row(y, xl, xr)) shade_row(p, t, y, int(xl), int(xr));
        }
        if (last >= t.y1) break;
        y = rows.first_from(last + 1);
    }
}

// Two triangles walked in one pass over the rows (text and sprites: screen-aligned quads).
// Each pixel is shaded from its own triangle's planes, and a row's first triangle before its
// second, so every pixel gets what drawing them one by one gives it.
void draw_quad(const Pipeline& p, const Vertex* const* v, const Rows& rows)
{
    int64_t X[6], Y[6];
    for (int i = 0; i < 6; ++i)
        if (!snap(*v[i], X[i], Y[i])) return;
    TrianglePlan t[2];
    bool live[2];
    for (int k = 0; k < 2; ++k) live[k] = plan_triangle(p, v + 3 * k, X + 3 * k, Y + 3 * k, rows, t[k]);
    if (!live[0] && !live[1]) return;
    const int last_dither_dx = triangle_dither_dx, last_dither_dy = triangle_dither_dy;
    const QuadRowFn quad = quad_row_for(p);
    const QuadChunkFn quad_long = quad ? quad_chunk_for(p) : nullptr;
    QuadRows q[2];
    QuadRowFn row_fn[2];
    for (int k = 0; k < 2; ++k)
        row_fn[k] = live[k] && quad && !t[k].depth_only && rows_constant(p, t[k].step) ? quad : nullptr;
    const QuadPairFn pair = row_fn[0] && row_fn[1] ? quad_pair_for(p) : nullptr;
    const int y0 = !live[0] ? t[1].y0 : !live[1] ? t[0].y0 : std::min(t[0].y0, t[1].y0);
    const int y1 = !live[0] ? t[1].y1 : !live[1] ? t[0].y1 : std::max(t[0].y1, t[1].y1);
    EdgeWalk walk[2];
    for (int y = rows.first_from(y0); y <= y1;) {
        const int last = int(std::min<int64_t>(y1, rows.stripe_last(y)));
        for (int k = 0; k < 2; ++k)
            if (live[k]) walk[k].start(t[k].e, y);
        for (; y <= last; ++y) {
            bool on[2] = {false, false};
            int xl[2], xr[2];
            for (int k = 0; k < 2; ++k) {
                if (!live[k]) continue;
                int64_t l = p.viewport.left, r = p.viewport.right;
                on[k] = walk[k].row(y, l, r) && y >= t[k].y0 && y <= t[k].y1;
                xl[k] = int(l), xr[k] = int(r);
            }
            if (pair && on[0] && on[1] && pair(p, q, t, y, xl, xr)) continue;
            for (int k = 0; k < 2; ++k) {
                if (!on[k]) continue;
                triangle_dither_dx = t[k].dither_dx;
                triangle_dither_dy = t[k].dither_dy;
                shade_row(p, t[k], y, xl[k], xr[k], row_fn[k], &q[k], quad_long);
            }
        }
        if (last >= y1) break;
        y = rows.first_from(last + 1);
    }
    // As after drawing the two one by one.
    triangle_dither_dx = last_dither_dx;
    triangle_dither_dy = last_dither_dy;
}

// Whether triangles a (three vertices) and b (the next three) are an axis-aligned rectangle
// cut along a diagonal: two x and two y values, each triangle three corners, and the corner
// each one misses opposite the other's.
bool forms_quad(const Vertex* const* v)
{
    const float xa = v[0]->x, ya = v[0]->y;
    float xb = xa, yb = ya;
    for (int i = 1; i < 6; ++i) {
        if (v[i]->x != xa) xb = v[i]->x;
        if (v[i]->y != ya) yb = v[i]->y;
    }
    if (!(xb != xa && yb != ya)) return false; // also false for a position that is not a number
    unsigned corners[2] = {0, 0};
    for (int i = 0; i < 6; ++i) {
        const bool right = v[i]->x == xb, bottom = v[i]->y == yb;
        if (!right && v[i]->x != xa) return false;
        if (!bottom && v[i]->y != ya) return false;
        corners[i / 3] |= 1u << (int(right) + 2 * int(bottom));
    }
    // Corners 0..3: top left, top right, bottom left, bottom right; opposite ones sum to 3.
    auto missing = [](unsigned c) { return c == 0xE ? 0 : c == 0xD ? 1 : c == 0xB ? 2 : c == 0x7 ? 3 : -1; };
    const int m0 = missing(corners[0]), m1 = missing(corners[1]);
    return m0 >= 0 && m1 >= 0 && m0 + m1 == 3;
}

void draw_line(const Pipeline& p, const Vertex& a, const Vertex& b, const Rows& rows)
{
    // The pattern starts where the call puts it, not where this thread's last triangle did.
    triangle_dither_dx = triangle_dither_dy = 0;
    float dx = b.x - a.x, dy = b.y - a.y;
    if (!(std::fabs(dx) < COORD_LIMIT) || !(std::fabs(dy) < COORD_LIMIT)) return;
    bool major_x = std::fabs(dx) >= std::fabs(dy);
    float from = major_x ? a.x : a.y, to = major_x ? b.x : b.y, len = major_x ? dx : dy;
    if (len == 0.0f) return;
    int i0 = floor_int(from + 0.5f), i1 = floor_int(to + 0.5f);
    if (i0 == i1) return;
    int dir = i1 > i0 ? 1 : -1;
    float fa[ATTRS], fb[ATTRS];
    vertex_attrs(a, fa);
    vertex_attrs(b, fb);
    if (p.flat)
        for (int j = 6; j < ATTRS; ++j) fb[j] = fa[j];
    Attr zero{};
    const Rect& vp = p.viewport;
    for (int i = i0; i != i1; i += dir) {
        float t = std::clamp((float(i) - from) / len, 0.0f, 1.0f);
        float other = major_x ? a.y + t * dy : a.x + t * dx;
        int o = floor_int(other + 0.5f);
        int x = major_x ? i : o, y = major_x ? o : i;
        if (x < vp.left || x >= vp.right || y < vp.top || y >= vp.bottom || !rows.has(y)) continue;
        Attr at;
        float* s = &at.z;
        for (int j = 0; j < ATTRS; ++j) s[j] = fa[j] + (fb[j] - fa[j]) * t;
        shade_span(p, y, x, 1, at, zero);
    }
}

void draw_point(const Pipeline& p, const Vertex& a, const Rows& rows)
{
    triangle_dither_dx = triangle_dither_dy = 0;
    if (!(std::fabs(a.x) < COORD_LIMIT) || !(std::fabs(a.y) < COORD_LIMIT)) return;
    int x = floor_int(a.x + 0.5f), y = floor_int(a.y + 0.5f);
    const Rect& vp = p.viewport;
    if (x < vp.left || x >= vp.right || y < vp.top || y >= vp.bottom || !rows.has(y)) return;
    Attr at, zero{};
    vertex_attrs(a, &at.z);
    shade_span(p, y, x, 1, at, zero);
}

// Fills our rows of a rectangle already inside the surface.
void fill_rows(Surface* s, const Rect& r, uint32_t value, const Rows& rows)
{
    for (int y = rows.first_from(r.top); y < r.bottom; y = rows.first_from(y + 1)) {
        if (s->format.bits == 16) {
            auto* row = reinterpret_cast<uint16_t*>(surface_row(s, y));
            std::fill(row + r.left, row + r.right, uint16_t(value));
        } else {
            auto* row = reinterpret_cast<uint32_t*>(surface_row(s, y));
            std::fill(row + r.left, row + r.right, value);
        }
    }
}

// Rows a primitive may touch, from its vertices' y, widened by a pixel either way; the
// drawing decides the exact rows. Empty (y0 > y1) when it lies wholly off the viewport.
void row_range(const Rect& vp, const Vertex* const* v, int n, int& y0, int& y1)
{
    float lo = v[0]->y, hi = v[0]->y;
    bool nan = false;
    for (int i = 0; i < n; ++i) {
        nan = nan || std::isnan(v[i]->y);
        lo = std::min(lo, v[i]->y);
        hi = std::max(hi, v[i]->y);
    }
    if (nan) {
        y0 = vp.top, y1 = vp.bottom - 1;
        return;
    }
    y0 = std::max(vp.top, floor_int(limit_coord(lo, COORD_LIMIT)) - 1);
    y1 = std::min(vp.bottom - 1, floor_int(limit_coord(hi, COORD_LIMIT)) + 2);
}

int thread_count_setting = 0;

} // namespace

// Draw calls handed to the workers: each call's pipeline and vertices are copies, so
// nothing the caller changes afterwards reaches a worker.
struct RasterDevice::Batch {
    enum Kind : uint8_t { TRIANGLE, LINE, POINT, FILL };
    struct Call {
        Kind kind;
        uint32_t index; // pipeline, or fill
        uint32_t first; // first vertex
        int y0, y1;     // rows it may touch
    };
    struct Fill {
        Surface* surface;
        Rect rect;
        uint32_t value;
    };
    std::vector<Pipeline> pipelines;
    std::vector<Vertex> vertices;
    std::vector<Fill> fills;
    std::vector<Call> calls;

    void reset()
    {
        pipelines.clear();
        vertices.clear();
        fills.clear();
        calls.clear();
    }
    // A triangle and the next of its draw call that form a screen-aligned quad; found here,
    // on the drawing threads, so that recording stays short.
    bool quad_at(size_t k) const
    {
        const Call &c = calls[k], &d = calls[k + 1];
        if (d.kind != TRIANGLE || d.index != c.index || d.first != c.first + 3 || !pipelines[c.index].fast)
            return false;
        const Vertex* v = vertices.data() + c.first;
        const Vertex* q[6] = {v, v + 1, v + 2, v + 3, v + 4, v + 5};
        return forms_quad(q);
    }
    void run(const Rows& rows) const
    {
        for (size_t k = 0; k < calls.size(); ++k) {
            const Call& c = calls[k];
            // Off our rows: skipped before looking for a quad, so each drawer looks only at
            // its own calls (a quad's two triangles span the same rows).
            if (rows.first_from(c.y0) > c.y1) continue;
            const Vertex* v = vertices.data() + c.first;
            if (c.kind == TRIANGLE && k + 1 < calls.size() && quad_at(k)) {
                ++k;
                const Vertex* q[6] = {v, v + 1, v + 2, v + 3, v + 4, v + 5};
                draw_quad(pipelines[c.index], q, rows);
                continue;
            }
            switch (c.kind) {
            case TRIANGLE: draw_triangle(pipelines[c.index], v[0], v[1], v[2], rows); break;
            case LINE: draw_line(pipelines[c.index], v[0], v[1], rows); break;
            case POINT: draw_point(pipelines[c.index], v[0], rows); break;
            case FILL: fill_rows(fills[c.index].surface, fills[c.index].rect, fills[c.index].value, rows); break;
            }
        }
    }
};

// The rows are dealt out into row sets, more sets than drawing threads. A set's rows of
// every batch are drawn in the order the batches were handed over, by one thread at a time:
// whichever thread claims the set next, so the workers share out uneven work and the
// device's own thread draws sets while it waits in flush. Which thread draws a row never
// changes its pixels. A batch goes back to the spares when every set is done with it.
struct RasterDevice::Workers {
    static constexpr int STRIPE_SHIFT = 4; // 16 rows a stripe
    static constexpr int SETS_PER_THREAD = 2;
    std::vector<std::thread> threads;
    const int drawers; // the workers and the device's own thread
    std::mutex m;
    std::condition_variable wake, done;
    std::deque<Batch*> queue;             // handed over, not finished by every set
    uint64_t first_seq = 0, next_seq = 0; // number of queue.front(); of the next handed over
    std::vector<uint64_t> finished;       // batches each row set has finished
    std::vector<uint8_t> busy;            // a thread draws this set now
    std::vector<std::unique_ptr<Batch>> owned;
    std::vector<Batch*> spare;
    bool stop = false;

    explicit Workers(int drawer_count)
        : drawers(drawer_count), finished(size_t(drawer_count * SETS_PER_THREAD), 0),
          busy(size_t(drawer_count * SETS_PER_THREAD), 0)
    {
        for (int w = 0; w + 1 < drawers; ++w) threads.emplace_back([this, w] { work(w); });
    }
    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& t : threads) t.join();
    }
    int sets() const { return int(finished.size()); }
    // The free set with the oldest batch to draw, from `from` on; -1: none. With the lock held.
    int claimable(int from) const
    {
        int best = -1;
        for (int k = 0; k < sets(); ++k) {
            const int r = (from + k) % sets();
            if (busy[size_t(r)] || finished[size_t(r)] >= next_seq) continue;
            if (best < 0 || finished[size_t(r)] < finished[size_t(best)]) best = r;
        }
        return best;
    }
    // Draws set r's rows of its next batch. Called and returns with the lock held.
    void draw_set(std::unique_lock<std::mutex>& lock, int r)
    {
        busy[size_t(r)] = 1;
        const Batch* b = queue[size_t(finished[size_t(r)] - first_seq)];
        lock.unlock();
        b->run(Rows{STRIPE_SHIFT, sets(), r});
        lock.lock();
        busy[size_t(r)] = 0;
        ++finished[size_t(r)];
        const uint64_t all = *std::min_element(finished.begin(), finished.end());
        while (first_seq < all) {
            spare.push_back(queue.front());
            queue.pop_front();
            ++first_seq;
        }
        done.notify_all(); // the device's thread may wait for this set or for the last batch
    }
    void work(int w)
    {
        const int from = w * SETS_PER_THREAD;
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            int r = -1;
            wake.wait(lock, [&] { return stop || (r = claimable(from)) >= 0; });
            if (r < 0) return;
            draw_set(lock, r);
        }
    }
    // The device's thread: draws free sets until every batch is drawn.
    void finish_all()
    {
        const int from = (drawers - 1) * SETS_PER_THREAD;
        std::unique_lock<std::mutex> lock(m);
        while (!queue.empty()) {
            const int r = claimable(from);
            if (r >= 0)
                draw_set(lock, r);
            else
                done.wait(lock);
        }
    }
    Batch* take_spare() // with the lock held
    {
        if (spare.empty()) {
            owned.push_back(std::make_unique<Batch>());
            return owned.back().get();
        }
        Batch* b = spare.back();
        spare.pop_back();
        return b;
    }
};

void raster_set_thread_count(int count) { thread_count_setting = std::clamp(count, 0, 64); }

int raster_thread_count()
{
    if (thread_count_setting > 0) return thread_count_setting;
    if (const char* env = std::getenv("OT2_RASTER_THREADS")) {
        int n = std::atoi(env);
        if (n >= 1) return std::min(n, 64);
    }
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
}

namespace {
std::vector<RasterDevice*> threaded_devices; // devices with workers (the drawing thread's)
} // namespace

void raster_wait_for_surface(const Surface* s)
{
    for (RasterDevice* d : threaded_devices)
        if (d->uses_pending(s)) d->flush();
}

bool RasterDevice::uses_pending(const Surface* s) const
{
    return std::find(pending_surfaces_.begin(), pending_surfaces_.end(), s) != pending_surfaces_.end();
}

void RasterDevice::note_pending(const Surface* s)
{
    if (s && !uses_pending(s)) pending_surfaces_.push_back(s);
}

int RasterDevice::worker_count() const { return workers_ ? workers_->drawers : 0; }

void RasterDevice::submit_batch()
{
    if (!workers_ || recording_->calls.empty()) return;
    {
        std::lock_guard<std::mutex> lock(workers_->m);
        workers_->queue.push_back(recording_);
        ++workers_->next_seq;
        recording_ = workers_->take_spare();
    }
    workers_->wake.notify_all();
    recording_->reset();
}

void RasterDevice::flush()
{
    if (!workers_) return;
    submit_batch();
    workers_->finish_all();
    pending_surfaces_.clear();
}

RasterDevice::RasterDevice(Surface* target, Surface* depth)
{
    set_render_target(target, depth);
    rs_[D3DRENDERSTATE_ZENABLE] = 0;
    rs_[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    rs_[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    rs_[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    rs_[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    rs_[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    rs_[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    rs_[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs_[D3DRENDERSTATE_LASTPIXEL] = 1;
    rs_[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
    for (uint32_t s = 0; s < RASTER_STAGES; ++s) {
        tss_[s][D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        tss_[s][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        tss_[s][D3DTSS_COLORARG2] = s == 0 ? D3DTA_DIFFUSE : D3DTA_CURRENT;
        tss_[s][D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        tss_[s][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        tss_[s][D3DTSS_ALPHAARG2] = s == 0 ? D3DTA_DIFFUSE : D3DTA_CURRENT;
        tss_[s][D3DTSS_TEXCOORDINDEX] = s;
        tss_[s][D3DTSS_ADDRESS] = tss_[s][D3DTSS_ADDRESSU] = tss_[s][D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        tss_[s][D3DTSS_MAGFILTER] = D3DTFG_POINT;
        tss_[s][D3DTSS_MINFILTER] = D3DTFN_POINT;
    }
    const int threads = raster_thread_count();
    if (threads > 1) {
        workers_ = new Workers(threads);
        recording_ = workers_->take_spare();
        if (threaded_devices.empty()) set_surface_wait_hook(raster_wait_for_surface);
        threaded_devices.push_back(this);
    }
}

RasterDevice::~RasterDevice()
{
    if (!workers_) return;
    flush();
    delete workers_;
    threaded_devices.erase(std::find(threaded_devices.begin(), threaded_devices.end(), this));
    if (threaded_devices.empty()) set_surface_wait_hook(nullptr);
}

void RasterDevice::set_render_target(Surface* target, Surface* depth)
{
    flush();
    target_ = target;
    depth_ = depth;
    viewport_ = target ? Rect{0, 0, target->width, target->height} : Rect{0, 0, 0, 0};
}

int32_t RasterDevice::set_render_state(uint32_t state, uint32_t value)
{
    if (state >= D3DRENDERSTATE_COUNT) return DDERR_INVALIDPARAMS;
    if (recorder_) recorder_->calls.push_back({RasterCall::RENDER_STATE, state, 0, value, 0});
    rs_[state] = value;
    // The older single-stage states map onto stage 0.
    switch (state) {
    case D3DRENDERSTATE_TEXTUREMAG:
        tss_[0][D3DTSS_MAGFILTER] = value == D3DFILTER_NEAREST ? D3DTFG_POINT : D3DTFG_LINEAR;
        break;
    case D3DRENDERSTATE_TEXTUREMIN:
        tss_[0][D3DTSS_MINFILTER] = value == D3DFILTER_NEAREST ? D3DTFN_POINT : D3DTFN_LINEAR;
        break;
    case D3DRENDERSTATE_TEXTUREADDRESS:
        tss_[0][D3DTSS_ADDRESS] = tss_[0][D3DTSS_ADDRESSU] = tss_[0][D3DTSS_ADDRESSV] = value;
        break;
    case D3DRENDERSTATE_TEXTUREMAPBLEND:
        tss_[0][D3DTSS_COLOROP] = value == D3DTBLEND_DECAL ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE;
        tss_[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        tss_[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
        tss_[0][D3DTSS_ALPHAOP] = value == D3DTBLEND_MODULATEALPHA ? D3DTOP_MODULATE : D3DTOP_SELECTARG1;
        tss_[0][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        tss_[0][D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
        break;
    default: break;
    }
    return DD_OK;
}

uint32_t RasterDevice::render_state(uint32_t state) const { return state < D3DRENDERSTATE_COUNT ? rs_[state] : 0; }

int32_t RasterDevice::set_texture_stage_state(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= RASTER_STAGES || type >= D3DTSS_COUNT) return DDERR_INVALIDPARAMS;
    if (recorder_) recorder_->calls.push_back({RasterCall::STAGE_STATE, stage, type, value, 0});
    tss_[stage][type] = value;
    if (type == D3DTSS_ADDRESS) tss_[stage][D3DTSS_ADDRESSU] = tss_[stage][D3DTSS_ADDRESSV] = value;
    return DD_OK;
}

uint32_t RasterDevice::texture_stage_state(uint32_t stage, uint32_t type) const
{
    return (stage < RASTER_STAGES && type < D3DTSS_COUNT) ? tss_[stage][type] : 0;
}

int32_t RasterDevice::set_texture(uint32_t stage, Surface* texture)
{
    if (stage >= RASTER_STAGES) return DDERR_INVALIDPARAMS;
    if (recorder_) recorder_->calls.push_back({RasterCall::TEXTURE, stage, 0, 0, 0});
    textures_[stage] = texture;
    return DD_OK;
}

Surface* RasterDevice::texture(uint32_t stage) const { return stage < RASTER_STAGES ? textures_[stage] : nullptr; }

int32_t RasterDevice::set_viewport(int x, int y, int w, int h)
{
    if (!target_ || w <= 0 || h <= 0) return DDERR_INVALIDPARAMS;
    viewport_.left = std::clamp(x, 0, target_->width);
    viewport_.top = std::clamp(y, 0, target_->height);
    viewport_.right = std::clamp(x + w, viewport_.left, target_->width);
    viewport_.bottom = std::clamp(y + h, viewport_.top, target_->height);
    return DD_OK;
}

int32_t RasterDevice::begin_scene()
{
    in_scene_ = true;
    dither_calls_ = 0; // every frame dithers alike, whatever was drawn before it
    return DD_OK;
}

int32_t RasterDevice::end_scene()
{
    flush();
    in_scene_ = false;
    return DD_OK;
}

int32_t RasterDevice::clear(uint32_t flags, const Rect* rects, int rect_count, uint32_t argb, float z)
{
    if (!target_) return DDERR_GENERIC;
    Rect whole = viewport_;
    if (!rects) {
        rects = &whole;
        rect_count = 1;
    }
    uint32_t zv = uint32_t(std::clamp(z, 0.0f, 1.0f) * 65535.0f + 0.5f);
    for (int i = 0; i < rect_count; ++i) {
        Rect r{std::max(rects[i].left, viewport_.left), std::max(rects[i].top, viewport_.top),
               std::min(rects[i].right, viewport_.right), std::min(rects[i].bottom, viewport_.bottom)};
        if (r.right <= r.left || r.bottom <= r.top) continue;
        if (flags & D3DCLEAR_TARGET) fill(target_, r, pack_argb(target_->format, argb));
        if ((flags & D3DCLEAR_ZBUFFER) && depth_) fill(depth_, r, zv);
    }
    return DD_OK;
}

void RasterDevice::fill(Surface* s, const Rect& r, uint32_t value)
{
    surface_touch(s);
    if (!workers_) return fill_rows(s, r, value, Rows{});
    note_pending(s);
    recording_->calls.push_back({Batch::FILL, uint32_t(recording_->fills.size()), 0, r.top, r.bottom - 1});
    recording_->fills.push_back({s, r, value});
}

template <typename VertexAt>
int32_t RasterDevice::draw_list(uint32_t type, uint32_t count, const VertexAt& vert)
{
    if (type != D3DPT_TRIANGLELIST && type != D3DPT_LINELIST && type != D3DPT_POINTLIST)
        return D3DERR_INVALIDPRIMITIVETYPE;
    Pipeline p;
    prepare_pipeline(p, rs_, tss_, textures_, target_, depth_, viewport_);
    if (p.dither) {
        // Moves the 4x4 pattern through all sixteen of its offsets, one per dithered call.
        static constexpr uint8_t ORDER[16] = {0, 10, 5, 15, 8, 2, 13, 7, 1, 11, 4, 14, 9, 3, 12, 6};
        const int k = ORDER[dither_calls_++ & 15];
        p.dither_dx = k & 3;
        p.dither_dy = k >> 2;
    }
    const int per = type == D3DPT_TRIANGLELIST ? 3 : type == D3DPT_LINELIST ? 2 : 1;
    // Triangles are taken in pairs where a pair is a screen-aligned quad (with workers, by
    // the workers).
    const bool quads = per == 3 && p.fast && !workers_;
    Vertex v[6];
    const Vertex* vp[6] = {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]};
    // The next primitive's vertices into v; its vertex count (6: a quad), 0 at the end.
    uint32_t i = 0;
    bool ahead = false; // v[3..5] hold the next triangle already
    auto next = [&]() -> int {
        if (i + uint32_t(per) > count) return 0;
        if (ahead) {
            v[0] = v[3], v[1] = v[4], v[2] = v[5];
            ahead = false;
        } else {
            for (int k = 0; k < per; ++k) v[k] = vert(i + uint32_t(k));
        }
        i += uint32_t(per);
        if (!quads || i + 3 > count) return per;
        for (int k = 0; k < 3; ++k) v[3 + k] = vert(i + uint32_t(k));
        if (!forms_quad(vp)) {
            ahead = true;
            return per;
        }
        i += 3;
        return 6;
    };
    if (!workers_) {
        const Rows all;
        for (int n; (n = next()) != 0;) {
            if (n == 6)
                draw_quad(p, vp, all);
            else if (n == 3)
                draw_triangle(p, v[0], v[1], v[2], all);
            else if (n == 2)
                draw_line(p, v[0], v[1], all);
            else
                draw_point(p, v[0], all);
        }
        return DD_OK;
    }
    note_pending(target_);
    if (p.ztest) note_pending(depth_);
    for (int s = 0; s < p.stages; ++s)
        if (p.uses_texture[s]) note_pending(textures_[s]);
    const auto kind = per == 3 ? Batch::TRIANGLE : per == 2 ? Batch::LINE : Batch::POINT;
    uint32_t pipeline = uint32_t(recording_->pipelines.size());
    recording_->pipelines.push_back(p);
    for (int n; (n = next()) != 0;) {
        int y0, y1;
        row_range(viewport_, vp, n, y0, y1);
        if (y0 > y1) continue;
        recording_->calls.push_back({kind, pipeline, uint32_t(recording_->vertices.size()), y0, y1});
        recording_->vertices.insert(recording_->vertices.end(), v, v + n);
        // Large batches go to the workers while the caller goes on with the next.
        if (recording_->calls.size() >= 4096) {
            submit_batch();
            pipeline = 0;
            recording_->pipelines.push_back(p);
        }
    }
    return DD_OK;
}
int32_t RasterDevice::draw_primitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t count, uint32_t flags)
{
    if (recorder_) recorder_->calls.push_back({RasterCall::DRAW, type, fvf, flags, count});
    int size = fvf_vertex_size(fvf);
    if (size == 0) return D3DERR_INVALIDVERTEXFORMAT;
    if (!target_) return DDERR_GENERIC;
    if (count == 0) return DD_OK;
    if (!vertices) return DDERR_INVALIDPARAMS;
    const auto* base = static_cast<const uint8_t*>(vertices);
    return draw_list(type, count, [&](uint32_t i) { return read_vertex(base + size_t(i) * size_t(size), fvf); });
}

int32_t RasterDevice::draw_indexed_primitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t vertex_count,
                                             const uint16_t* indices, uint32_t index_count, uint32_t flags)
{
    if (recorder_) recorder_->calls.push_back({RasterCall::DRAW_INDEXED, type, fvf, flags, index_count});
    int size = fvf_vertex_size(fvf);
    if (size == 0) return D3DERR_INVALIDVERTEXFORMAT;
    if (!target_) return DDERR_GENERIC;
    if (index_count == 0) return DD_OK;
    if (!vertices || !indices) return DDERR_INVALIDPARAMS;
    for (uint32_t i = 0; i < index_count; ++i)
        if (indices[i] >= vertex_count) return DDERR_INVALIDPARAMS;
    const auto* base = static_cast<const uint8_t*>(vertices);
    return draw_list(type, index_count,
                     [&](uint32_t i) { return read_vertex(base + size_t(indices[i]) * size_t(size), fvf); });
}

} // namespace platform
