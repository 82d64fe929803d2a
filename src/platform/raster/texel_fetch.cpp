// Texel fetch and filtering: the samplers that give a span its texels, point or bilinear, for
// each address mode; short spans pixel by pixel, longer ones with their texel places worked
// out in lanes first; the bilinear mixes.
#include "platform/raster/raster_internal.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(OT2_RASTER_AVX2_BUILD)
#include <immintrin.h>
#endif

namespace platform::raster_detail {
inline namespace OT2_RASTER_ISA {

namespace {

constexpr int SHORT_SPAN = 16; // longest span whose texels are fetched one pixel at a time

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

} // namespace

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

namespace {

void bilinear_span(const uint32_t (&q)[4][CHUNK], const uint32_t* wu, const uint32_t* wv, int n, uint32_t* out)
{
    uint16_t fu[4 * CHUNK], fv[4 * CHUNK];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 4; ++j) fu[4 * i + j] = uint16_t(wu[i]), fv[4 * i + j] = uint16_t(wv[i]);
    bilinear_mix<false>(q, fu, fv, n, out);
}

} // namespace

// The same of one row of texels (a weight wv of 0 reads only the first row: the mix by 0 is
// the first row's value).
void bilinear_top(const uint32_t (&q)[4][CHUNK], const uint16_t* fu, int n, uint32_t* out)
{
    const auto* a = reinterpret_cast<const uint8_t*>(q[0]);
    const auto* b = reinterpret_cast<const uint8_t*>(q[1]);
    auto* o = reinterpret_cast<uint8_t*>(out);
    for (int k = 0; k < 4 * n; ++k) o[k] = uint8_t(uint16_t(a[k] * uint16_t(256 - fu[k]) + b[k] * fu[k]) >> 8);
}

template void bilinear_mix<true>(const uint32_t (&q)[4][CHUNK], const uint16_t* fu, const uint16_t* fv, int n,
                                 uint32_t* out);
#endif

#if defined(__SSE2__)
namespace {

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

#if defined(OT2_RASTER_AVX2_BUILD)
// lanes2's arithmetic four pixels a register: unpacklo takes pixels 0, 1, 4, 5 of eight,
// unpackhi 2, 3, 6, 7, and the weights are spread in the same order.
namespace lanes8 {
inline __m256i load(const void* a) { return _mm256_loadu_si256(static_cast<const __m256i*>(a)); }
inline __m256i bytes_low(__m256i t) { return _mm256_unpacklo_epi8(t, _mm256_setzero_si256()); }
inline __m256i bytes_high(__m256i t) { return _mm256_unpackhi_epi8(t, _mm256_setzero_si256()); }
// Each pixel's weight (0..256, a 32-bit lane) in its four 16-bit lanes.
inline __m256i spread_low(__m256i w)
{
    const __m256i twice = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    return _mm256_unpacklo_epi32(twice, twice);
}
inline __m256i spread_high(__m256i w)
{
    const __m256i twice = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    return _mm256_unpackhi_epi32(twice, twice);
}
inline __m256i mix(__m256i x, __m256i y, __m256i f)
{
    const __m256i g = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x, g), _mm256_mullo_epi16(y, f)), 8);
}
// The four neighbours' texels of eight pixels mixed by their weights, packed.
inline __m256i mix8(__m256i t00, __m256i t01, __m256i t10, __m256i t11, __m256i fu, __m256i fv)
{
    const __m256i low = mix(mix(bytes_low(t00), bytes_low(t01), spread_low(fu)),
                            mix(bytes_low(t10), bytes_low(t11), spread_low(fu)), spread_low(fv));
    const __m256i high = mix(mix(bytes_high(t00), bytes_high(t01), spread_high(fu)),
                             mix(bytes_high(t10), bytes_high(t11), spread_high(fu)), spread_high(fv));
    return _mm256_packus_epi16(low, high);
}
} // namespace lanes8

// bilinear_row's arithmetic eight pixels a register, where the eight pixels' columns lie close
// together: whole registers of texels loaded and permuted, no texel loaded one by one.
namespace row8 {
using lanes8::load;
// The texels of eight pixels mixed between columns (t0, t1) by fu and, with two rows, between
// rows (t0, t1 of the first; b0, b1 of the second) by fv: lanes8's mixes, the second row's
// left out where it has no weight.
template <bool TwoRows>
inline __m256i mixed(__m256i t0, __m256i t1, __m256i b0, __m256i b1, __m256i fu, __m256i fv)
{
    using namespace lanes8;
    if constexpr (TwoRows) return mix8(t0, t1, b0, b1, fu, fv);
    return _mm256_packus_epi16(mix(bytes_low(t0), bytes_low(t1), spread_low(fu)),
                               mix(bytes_high(t0), bytes_high(t1), spread_high(fu)));
}
// Texel k (0..15) of a and b side by side, a lane each: where k > 7 (`second`), b's.
inline __m256i pick(__m256i a, __m256i b, __m256i k, __m256i second)
{
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(a, k), _mm256_permutevar8x32_epi32(b, k), second);
}
// Pixels i..i+7 into out; false, nothing written, where their columns do not lie among
// sixteen texels side by side. Among eight: a load of each row (two where every pixel's second
// column is its first's neighbour) and a permute for each neighbour; among sixteen (a
// texture shrunk by up to half): two loads of each row, the permutes of both and a blend.
template <bool TwoRows>
inline bool window(const uint32_t* r0, const uint32_t* r1, __m256i fv, const int* u0, const int* u1,
                   const uint32_t* wu, uint32_t* out)
{
    const __m256i c0 = load(u0), c1 = load(u1);
    const bool neighbours =
        _mm256_movemask_epi8(_mm256_cmpeq_epi32(c1, _mm256_add_epi32(c0, _mm256_set1_epi32(1)))) == -1;
    // The texels end at the last column read (one of the first and last pixel's where the
    // columns run one way): every load stays within the row. Neighbours among eight: the
    // second columns from a load one texel on.
    const int last = std::max(std::max(u0[0], u0[7]), std::max(u1[0], u1[7]));
    auto places = [&](int width, int end, bool second_too, __m256i& k0, __m256i& k1) {
        const __m256i from = _mm256_set1_epi32(end - (width - 1));
        k0 = _mm256_sub_epi32(c0, from), k1 = _mm256_sub_epi32(c1, from);
        const __m256i outside = _mm256_set1_epi32(-width);
        return end >= width - 1 && _mm256_testz_si256(second_too ? _mm256_or_si256(k0, k1) : k0, outside);
    };
    __m256i k0, k1, t0, t1, b0 = _mm256_setzero_si256(), b1 = b0;
    if (places(8, neighbours ? last - 1 : last, !neighbours, k0, k1)) {
        const int from = (neighbours ? last - 1 : last) - 7;
        auto pair = [&](const uint32_t* r, __m256i& x0, __m256i& x1) {
            const __m256i a = load(r + from);
            x0 = _mm256_permutevar8x32_epi32(a, k0);
            x1 = neighbours ? _mm256_permutevar8x32_epi32(load(r + from + 1), k0) : _mm256_permutevar8x32_epi32(a, k1);
        };
        pair(r0, t0, t1);
        if constexpr (TwoRows) pair(r1, b0, b1);
    } else if (places(16, last, true, k0, k1)) {
        const int from = last - 15;
        const __m256i seven = _mm256_set1_epi32(7), second0 = _mm256_cmpgt_epi32(k0, seven),
                      second1 = _mm256_cmpgt_epi32(k1, seven);
        auto pair = [&](const uint32_t* r, __m256i& x0, __m256i& x1) {
            const __m256i a = load(r + from), b = load(r + from + 8);
            x0 = pick(a, b, k0, second0), x1 = pick(a, b, k1, second1);
        };
        pair(r0, t0, t1);
        if constexpr (TwoRows) pair(r1, b0, b1);
    } else {
        return false;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), mixed<TwoRows>(t0, t1, b0, b1, load(wu), fv));
    return true;
}
} // namespace row8
#endif

} // namespace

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
#if defined(OT2_RASTER_AVX2_BUILD)
    // Eight at a time where their columns allow, else two.
    const __m256i fv8 = _mm256_set1_epi32(int(wv)); // a weight a pixel, as mix8 takes it
    for (; i + 8 <= n; i += 8) {
        const bool done = wv == 0 ? row8::window<false>(r0, r1, fv8, u0 + i, u1 + i, wu + i, out + i)
                                  : row8::window<true>(r0, r1, fv8, u0 + i, u1 + i, wu + i, out + i);
        if (!done)
            for (int j = i; j < i + 8; j += 2) store(two(j, j + 1), out + j, 2);
    }
#endif
    for (; i + 2 <= n; i += 2) store(two(i, i + 1), out + i, 2);
    if (i < n) store(two(i, i), out + i, 1);
}

namespace {

#if defined(OT2_RASTER_AVX2_BUILD)
namespace lanes8 {
// Lanes where x holds what its first lane holds.
inline __m256i as_first(__m256i x)
{
    return _mm256_cmpeq_epi32(x, _mm256_permutevar8x32_epi32(x, _mm256_setzero_si256()));
}

// The bilinear texels of eight pixels, packed: each pixel between the texel rows starting at
// r0 and r1 (indices into tex) by fv, columns c0 and c1 by fu. Every index fits a 32-bit lane.
// Gathers only: a load of each row and permutes where the eight share a row pair within
// eight columns measured slower on these spans, whose texel row changes along them: the
// guess between that and the gathers goes wrong too often.
// Four: only the first four pixels wanted (the end of a span), half the texels gathered; the
// other lanes' texels are of no use.
template <bool Four = false>
inline __m256i bilinear8(const uint32_t* tex, __m256i r0, __m256i r1, __m256i c0, __m256i c1, __m256i fu, __m256i fv)
{
    const int side = _mm256_movemask_epi8(_mm256_cmpeq_epi32(c1, _mm256_add_epi32(c0, _mm256_set1_epi32(1))));
    if ((Four ? side & 0xFFFF : side) == (Four ? 0xFFFF : -1)) {
        // Every pixel's two columns side by side (none wraps round the row): one 64-bit
        // element holds both, half the elements to gather. The shuffles leave the pixels in
        // the order 0, 1, 4, 5, 2, 3, 6, 7, which the weights follow and the result is put back from.
        const auto* base = reinterpret_cast<const long long*>(tex);
        auto row = [&](__m256i r, __m256i& left, __m256i& right) {
            const __m256i at = _mm256_add_epi32(r, c0);
            const __m256 lo = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(at), 4));
            const __m256 hi =
                Four ? lo : _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_extracti128_si256(at, 1), 4));
            left = _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
            right = _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
        };
        __m256i t00, t01, t10, t11;
        row(r0, t00, t01);
        row(r1, t10, t11);
        constexpr int order = _MM_SHUFFLE(3, 1, 2, 0); // 64-bit lanes 0, 2, 1, 3: its own inverse
        const __m256i mixed = mix8(t00, t01, t10, t11, _mm256_permute4x64_epi64(fu, order),
                                   _mm256_permute4x64_epi64(fv, order));
        return _mm256_permute4x64_epi64(mixed, order);
    }
    const int* base = reinterpret_cast<const int*>(tex);
    auto gather = [&](__m256i at) {
        if constexpr (Four) return _mm256_zextsi128_si256(_mm_i32gather_epi32(base, _mm256_castsi256_si128(at), 4));
        return _mm256_i32gather_epi32(base, at, 4);
    };
    return mix8(gather(_mm256_add_epi32(r0, c0)), gather(_mm256_add_epi32(r0, c1)), gather(_mm256_add_epi32(r1, c0)),
                gather(_mm256_add_epi32(r1, c1)), fu, fv);
}

// bilinear8's texels where eight pixels' texels lie in a window of the texture of eight
// columns and two or three rows - a magnified span's, whose texel row changes now and then along
// it: each row of the window loaded whole and permuted, no gathers. False, nothing given, where
// they do not: a pixel's second column not its first's neighbour, its second row not the row
// below its first, the columns wider than eight or the rows more than three. The texture is at
// least eight texels wide; r0, r1 are the rows' first texels (indices into tex), the first
// lane's and the last lane's row and column also at r_first, r_last, c_first, c_last.
inline bool window8(const uint32_t* tex, int width, __m256i r0, __m256i r1, __m256i c0, __m256i c1, int r_first,
                    int r_last, int c_first, int c_last, __m256i fu, __m256i fv, __m256i& texels)
{
    const __m256i pitch = _mm256_set1_epi32(width);
    const int top = std::min(r_first, r_last), from = std::min(std::min(c_first, c_last), width - 8);
    const __m256i k0 = _mm256_sub_epi32(c0, _mm256_set1_epi32(from)), k1 = _mm256_add_epi32(k0, _mm256_set1_epi32(1));
    // The lanes of the window's second row pair (their first row its middle row).
    const __m256i top_row = _mm256_set1_epi32(top), second = _mm256_cmpeq_epi32(r0, _mm256_add_epi32(top_row, pitch));
    const __m256i rows_ok = _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi32(r0, top_row), second),
                                             _mm256_cmpeq_epi32(r1, _mm256_add_epi32(r0, pitch)));
    const __m256i columns_ok = _mm256_cmpeq_epi32(c1, _mm256_add_epi32(c0, _mm256_set1_epi32(1)));
    // Every first column within the window, and its neighbour too (k0 and k0 + 1 in 0..7).
    if (_mm256_movemask_epi8(_mm256_and_si256(rows_ok, columns_ok)) != -1 ||
        !_mm256_testz_si256(_mm256_or_si256(k0, k1), _mm256_set1_epi32(~7)))
        return false;
    const uint32_t* row = tex + top + from;
    const __m256i a = load(row), b = load(row + width);
    const __m256i a0 = _mm256_permutevar8x32_epi32(a, k0), a1 = _mm256_permutevar8x32_epi32(a, k1);
    const __m256i b0 = _mm256_permutevar8x32_epi32(b, k0), b1 = _mm256_permutevar8x32_epi32(b, k1);
    if (_mm256_testz_si256(second, second)) {
        texels = mix8(a0, a1, b0, b1, fu, fv);
        return true;
    }
    // The third row is the second row of the pixels in the second pair: it lies in the texture.
    const __m256i c = load(row + 2 * size_t(width));
    const __m256i x0 = _mm256_permutevar8x32_epi32(c, k0), x1 = _mm256_permutevar8x32_epi32(c, k1);
    texels = mix8(_mm256_blendv_epi8(a0, b0, second), _mm256_blendv_epi8(a1, b1, second),
                  _mm256_blendv_epi8(b0, x0, second), _mm256_blendv_epi8(b1, x1, second), fu, fv);
    return true;
}
} // namespace lanes8
#endif

// The same with each pixel on its own rows (v0, v1 of `rows` rows of pitch texels) and weight wv.
void bilinear_pixels(const uint32_t* tex, size_t pitch, size_t rows, const int* v0, const int* v1, const uint32_t* wv,
                     const int* u0, const int* u1, const uint32_t* wu, int n, uint32_t* out)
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
#if defined(OT2_RASTER_AVX2_BUILD)
    // Eight pixels a round where every texel's index fits a 32-bit lane: the four neighbours
    // gathered, then the same mixes four pixels a register.
    if (pitch * rows <= size_t(INT32_MAX)) {
        using namespace lanes8;
        const __m256i p = _mm256_set1_epi32(int(pitch));
        for (; i + 8 <= n; i += 8) {
            const __m256i r0 = _mm256_mullo_epi32(load(v0 + i), p), r1 = _mm256_mullo_epi32(load(v1 + i), p);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), bilinear8(tex, r0, r1, load(u0 + i),
                                                                               load(u1 + i), load(wu + i), load(wv + i)));
        }
    }
#endif
    for (; i + 2 <= n; i += 2) store(two(i, i + 1), out + i, 2);
    if (i < n) store(two(i, i), out + i, 1);
}

#if defined(OT2_RASTER_AVX2_BUILD)
// TexelPlace<true, W, true>::at of eight coordinates c on a side of n texels: the same float
// operations in the same order, the first neighbours i0, second i1 and weights w.
template <int W>
struct Places8 {
    __m256 size, half = _mm256_set1_ps(0.5f), low = _mm256_set1_ps(-1.0e8f), high = _mm256_set1_ps(1.0e8f),
                 scale = _mm256_set1_ps(256.0f);
    __m256i last, one = _mm256_set1_epi32(1), top = _mm256_set1_epi32(256);
    explicit Places8(int n) : size(_mm256_set1_ps(float(n))), last(_mm256_set1_epi32(n - 1)) {}
    void at(__m256 c, __m256i& i0, __m256i& i1, __m256i& w) const
    {
        // max and min take their second operand where the first is not a number, as
        // limit_coord_lanes takes -range.
        const __m256 f = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(_mm256_mul_ps(c, size), half), low), high);
        // floor_int_lanes's value: f's floor is a float (f itself from 2^23 on) and, within
        // the limit, an int, so float(i) is the floor too.
        const __m256 below = _mm256_round_ps(f, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m256i i = _mm256_cvttps_epi32(below);
        w = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(f, below), scale)), top);
        i0 = wrap(i), i1 = wrap(_mm256_add_epi32(i, one));
    }
    __m256i wrap(__m256i i) const
    {
        if constexpr (W == WRAP_POW2) return _mm256_and_si256(i, last);
        return _mm256_max_epi32(_mm256_min_epi32(i, last), _mm256_setzero_si256());
    }
};

// Bilinear texels of a span whose texel row changes along it: turned sprites and the sky
// (constant rhw), and with Perspective an rhw of each pixel. Each eight pixels' coordinates
// and places in registers, then their texels: texel_span_lanes' arithmetic. Fills n rounded up
// to a multiple of 4.
template <int W, bool Perspective>
void bilinear_turned(const StageTexture& t, const Attr& a, const Attr& d, int n, uint32_t* out)
{
    static_assert(W != WRAP_MOD, "no remainder in lanes");
    const int c = t.coord;
    const float rhw = a.q != 0.0f ? 1.0f / a.q : 0.0f;
    const __m256 au = _mm256_set1_ps(a.uq[c]), du = _mm256_set1_ps(d.uq[c]), av = _mm256_set1_ps(a.vq[c]),
                 dv = _mm256_set1_ps(d.vq[c]), aq = _mm256_set1_ps(a.q), dq = _mm256_set1_ps(d.q),
                 eight = _mm256_set1_ps(8.0f), one = _mm256_set1_ps(1.0f);
    const __m256i pitch = _mm256_set1_epi32(t.w);
    const Places8<W> pu(t.w), pv(t.h);
    __m256 fi = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    auto rhw_of = [&](__m256 f) {
        if constexpr (!Perspective) return _mm256_set1_ps(rhw);
        // 1 / q where q is not 0 (not a number included, as q != 0.0f says), else 0.
        const __m256 q = _mm256_add_ps(aq, _mm256_mul_ps(dq, f));
        return _mm256_and_ps(_mm256_div_ps(one, q), _mm256_cmp_ps(q, _mm256_setzero_ps(), _CMP_NEQ_UQ));
    };
    alignas(32) int u0[CHUNK], u1[CHUNK], v0[CHUNK], v1[CHUNK];
    alignas(32) uint32_t wu[CHUNK], wv[CHUNK];
    auto put = [](void* p, __m256i x) { _mm256_store_si256(static_cast<__m256i*>(p), x); };
    for (int i = 0; i < n; i += 8) {
        __m256i x0, x1, x2, y0, y1, y2;
        const __m256 w = rhw_of(fi);
        pu.at(_mm256_mul_ps(_mm256_add_ps(au, _mm256_mul_ps(du, fi)), w), x0, x1, x2);
        pv.at(_mm256_mul_ps(_mm256_add_ps(av, _mm256_mul_ps(dv, fi)), w), y0, y1, y2);
        put(u0 + i, x0), put(u1 + i, x1), put(wu + i, x2);
        put(v0 + i, _mm256_mullo_epi32(y0, pitch)), put(v1 + i, _mm256_mullo_epi32(y1, pitch)), put(wv + i, y2);
        fi = _mm256_add_ps(fi, eight);
    }
    using lanes8::load;
    // Magnified far enough (the sky) that eight pixels mostly share their four texels: those
    // loaded once for all eight where they do, no gathers. With perspective (the galaxy's sphere
    // round the space battle, the planets) the same where the span's texel places move as
    // little from its first pixel to its last; and where they move up to a texel in four
    // pixels, eight pixels' texels lie in a window of eight columns and three rows, loaded and
    // permuted (window8). Spans that shrink the texture more go by gathers: there the windows
    // miss too often to pay.
    const int columns = std::abs(u0[n - 1] - u0[0]), rows = std::abs(v0[n - 1] - v0[0]) / t.w;
    const bool close = !Perspective ? std::fabs(d.uq[c] * rhw * float(t.w)) <= 1.0f / 16 &&
                                          std::fabs(d.vq[c] * rhw * float(t.h)) <= 1.0f / 16
                                    : 16 * columns <= n && 16 * rows <= n;
    const bool window = Perspective && t.w >= 8 && 4 * columns <= n && 4 * rows <= n;
    int i = 0;
    for (; i + 4 < n; i += 8) {
        const __m256i r0 = load(v0 + i), c0 = load(u0 + i);
        __m256i texels;
        auto shared = [&] {
            using lanes8::as_first;
            __m256i all = _mm256_and_si256(as_first(r0), as_first(c0));
            // Wrapped, the second neighbour follows from the first; clamped, -1 and 0 share
            // the first (0) but not the second.
            if constexpr (W == WRAP_CLAMP)
                all = _mm256_and_si256(all, _mm256_and_si256(as_first(load(v1 + i)), as_first(load(u1 + i))));
            return _mm256_movemask_epi8(all) == -1;
        };
        if (close && shared()) {
            const uint32_t* top = t.texels + v0[i];
            const uint32_t* bottom = t.texels + v1[i];
            const int left = u0[i], right = u1[i];
            texels = lanes8::mix8(_mm256_set1_epi32(int(top[left])), _mm256_set1_epi32(int(top[right])),
                                  _mm256_set1_epi32(int(bottom[left])), _mm256_set1_epi32(int(bottom[right])),
                                  load(wu + i), load(wv + i));
        } else if (!(window && lanes8::window8(t.texels, t.w, r0, load(v1 + i), c0, load(u1 + i), v0[i], v0[i + 7],
                                               u0[i], u0[i + 7], load(wu + i), load(wv + i), texels))) {
            texels = lanes8::bilinear8(t.texels, r0, load(v1 + i), c0, load(u1 + i), load(wu + i), load(wv + i));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), texels);
    }
    if (i < n) // four pixels or fewer left: half the gathers
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(lanes8::bilinear8<true>(
                                                                  t.texels, load(v0 + i), load(v1 + i), load(u0 + i),
                                                                  load(u1 + i), load(wu + i), load(wv + i))));
}
#endif
} // namespace
#endif

namespace {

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

template <bool Linear, int W>
void texel_span_lanes(const StageTexture& t, const Attr& a, const Attr& d, int n, uint32_t* out);

// Short spans of one texel row (or pair) with constant rhw (glyphs): one divide and one row
// for the span, the pixels one at a time.
template <bool Linear, int W>
void texel_span_one_row(const StageTexture& t, const Attr& a, const Attr& d, int n, uint32_t* out)
{
    const int c = t.coord;
    const float w = a.q != 0.0f ? 1.0f / a.q : 0.0f;
    using Place = TexelPlace<Linear, W>;
    const Place pv = Place::at(a.vq[c] * w, t.h); // a.vq + 0 * i is a.vq
    const uint32_t* r0 = t.texels + size_t(pv.i0) * size_t(t.w);
    const uint32_t* r1 = t.texels + size_t(pv.i1) * size_t(t.w);
    for (int i = 0; i < n; ++i) {
        const Place pu = Place::at((a.uq[c] + d.uq[c] * float(i)) * w, t.w);
        out[i] = fetch<Linear>(r0, r1, pu.i0, pu.i1, pu.weight, pv.weight);
    }
}

// The fast paths' texels: the coordinates and texel places of every pixel first, in loops
// without branches that vectorise, then the fetches; short spans of one texel row pixel by
// pixel. Same values as `sample`.
template <bool Linear, int W>
void texel_span_fast(const StageTexture& t, const Attr& a, const Attr& d, int n, uint32_t* out)
{
    if (n <= SHORT_SPAN && d.q == 0.0f && d.vq[t.coord] == 0.0f) return texel_span_one_row<Linear, W>(t, a, d, n, out);
    texel_span_lanes<Linear, W>(t, a, d, n, out);
}

template <bool Linear, int W>
void texel_span_lanes(const StageTexture& t, const Attr& a, const Attr& d, int n, uint32_t* out)
{
#if defined(OT2_RASTER_AVX2_BUILD)
    // Bilinear spans whose texel row changes: their places in registers, no remainders (every
    // texel index in a 32-bit lane).
    if constexpr (Linear && W != WRAP_MOD)
        if (size_t(t.w) * size_t(t.h) <= size_t(INT32_MAX)) {
            if (d.q != 0.0f) return bilinear_turned<W, true>(t, a, d, n, out);
            if (d.vq[t.coord] != 0.0f) return bilinear_turned<W, false>(t, a, d, n, out);
        }
#endif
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
        return gather_row<Linear>(
            {u0, u1, wu, t.texels + size_t(p.i0) * pitch, t.texels + size_t(p.i1) * pitch, p.weight}, n, out);
    }
    for (int i = 0; i < n; ++i) {
        const Place p = Place::at(v[i], t.h);
        v0[i] = p.i0, v1[i] = p.i1, wv[i] = p.weight;
    }
    if constexpr (Linear) {
#if defined(__SSE2__)
        return bilinear_pixels(t.texels, pitch, size_t(t.h), v0, v1, wv, u0, u1, wu, n, out);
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

} // namespace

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

} // namespace OT2_RASTER_ISA
} // namespace platform::raster_detail
