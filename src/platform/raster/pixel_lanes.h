// Pieces of the one-pass rows that shade a register of pixels at a time (the sprite rows of
// quads.cpp, the lit rows of lit_span.cpp): each byte of a colour in a 16-bit lane, a channel
// a register, with the fused span's arithmetic; and their 565 pack.
#pragma once
#include "platform/raster/lanes16.h"

#if defined(__SSE2__)
namespace platform::raster_detail {
inline namespace OT2_RASTER_ISA {

// The widest registers the build has.
#if defined(OT2_RASTER_AVX2_BUILD)
using RowLanes = Lanes16x16;
#else
using RowLanes = Lanes16x8;
#endif

// The interpolated colours of a register of pixels: clamp255 of a + d * i for pixels i.. i +
// N - 1, the float operations of the fused span (a multiply, then an add: no contraction).
struct Ramps {
    using V = RowLanes::V;
    static constexpr int N = RowLanes::N;
    // What vector operators lack, by the width's instructions.
#if defined(OT2_RASTER_AVX2_BUILD)
    using F = __m256;
    static F max(F a, F b) { return _mm256_max_ps(a, b); }
    static F min(F a, F b) { return _mm256_min_ps(a, b); }
    static V pack(F a, F b) { return _mm256_packs_epi32(_mm256_cvttps_epi32(a), _mm256_cvttps_epi32(b)); }
    static F index(int from) { return float(from) + _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7); }
    // The pixels whose pack is in the row's order (split32's).
    static F row_index(int from, int half) { return float(from + 4 * half) + _mm256_setr_ps(0, 1, 2, 3, 8, 9, 10, 11); }
#else
    using F = __m128;
    static F max(F a, F b) { return _mm_max_ps(a, b); }
    static F min(F a, F b) { return _mm_min_ps(a, b); }
    static V pack(F a, F b) { return _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b)); }
    static F index(int from) { return float(from) + _mm_setr_ps(0, 1, 2, 3); }
    static F row_index(int from, int half) { return index(from + 4 * half); }
#endif
    F at[2]; // the pixels' indices in the span, as floats (exact)
    // From pixel `from` of the span on, in the order of a pack of two registers (in_order puts
    // them in the row's).
    explicit Ramps(int from = 0) : at{index(from), index(from + N / 2)} {}
    // The same in the row's order.
    struct InRowOrder {};
    Ramps(int from, InRowOrder) : at{row_index(from, 0), row_index(from, 1)} {}
    void next() { at[0] += float(N), at[1] += float(N); }
    // clamp255_lanes: max(f, 0) is 0 for not a number (the second operand when unordered),
    // then min(g, 255) is g >= 255 ? 255 : g.
    V of(float a, float d) const
    {
        auto one = [&](F i) { return min(max(a + d * i, F{}), F{} + 255.0f); };
        return pack(one(at[0]), one(at[1]));
    }
};

// mul255 of two registers of 0..255 (a * b + 128 stays under 65536), its own shifts and adds
// (a multiply-high by 257 gives the same and measured no faster).
template <class L>
inline typename L::V mul255_lanes(typename L::V a, typename L::V b)
{
    const typename L::V t = L::add(L::mul(a, b), L::set1(128));
    return L::srli(L::add(t, L::srli(t, 8)), 8);
}

// The red, green and blue of sixteen texels (or eight: t0 and t1 hold half the pixels each,
// their bytes blue, green, red, alpha), and with four channels their alpha, a channel a
// register in the order of a pack of t0's and t1's 32-bit lanes (packs32: in_order puts it in
// the row's).
template <class L, int K>
inline void texel_channels_packed(typename L::V t0, typename L::V t1, typename L::V (&c)[K])
{
    static_assert(K == 3 || K == 4);
    const typename L::V zero = L::set1(0);
    const auto p01 = L::lo8(t0, zero), p23 = L::hi8(t0, zero), p45 = L::lo8(t1, zero), p67 = L::hi8(t1, zero);
    const auto a0 = L::lo16(p01, p23), a1 = L::hi16(p01, p23), b0 = L::lo16(p45, p67), b1 = L::hi16(p45, p67);
    const auto bg_a = L::lo16(a0, a1), ra_a = L::hi16(a0, a1); // blue 0-3 green 0-3, red 0-3 alpha 0-3
    const auto bg_b = L::lo16(b0, b1), ra_b = L::hi16(b0, b1);
    c[0] = L::lo64(ra_a, ra_b), c[1] = L::hi64(bg_a, bg_b), c[2] = L::lo64(bg_a, bg_b);
    if constexpr (K == 4) c[3] = L::hi64(ra_a, ra_b);
}

// The same in the row's order.
template <class L, int K>
inline void texel_channels(typename L::V t0, typename L::V t1, typename L::V (&c)[K])
{
    texel_channels_packed<L>(t0, t1, c);
    for (auto& v : c) v = L::in_order(v);
}

// The dither's biases of a register of pixels (5 bits, 6 bits) on each pattern row, from each
// column of the pattern: lane k of [bits][row][column] is the bias of column + k.
struct DitherBiasLanes {
    alignas(32) int16_t of[2][4][4][16];
    constexpr DitherBiasLanes() : of{}
    {
        for (int b = 0; b < 2; ++b)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    for (int k = 0; k < 16; ++k) of[b][r][c][k] = DITHER_BIASES.of[b][BAYER4[r][(c + k) & 3]];
    }
};
constexpr DitherBiasLanes DITHER_LANES;

// What a register of 565 pixels is packed with: each channel's level is
// (v * top + bias) >> 8. Dithered, the tops are 31 and 63 and the biases (DITHER_BIASES)
// those of the row's columns from x0 in the pattern of a triangle offset by (dx, dy);
// without the dither 32 and 64 and none: v * 32 >> 8 is v >> 3, the channel's top bits.
template <class L>
struct DitherLanes {
    typename L::V five = L::set1(0), six = L::set1(0), top5, top6;
    DitherLanes(const Pipeline& p, int y, int x0, int dx, int dy)
    {
        if (p.dither) {
            const int row = (y + p.dither_dy + dy) & 3, column = (x0 + p.dither_dx + dx) & 3;
            five = L::load(DITHER_LANES.of[0][row][column]), six = L::load(DITHER_LANES.of[1][row][column]);
        }
        top5 = L::set1(p.dither ? 31 : 32), top6 = L::set1(p.dither ? 63 : 64);
    }
};

template <class L>
inline typename L::V level_lanes(typename L::V v, typename L::V top, typename L::V bias)
{
    return L::srli(L::add(L::mul(v, top), bias), 8);
}

// A register of 565 pixels from channels of 0..255, with the tops of DitherLanes and the
// biases `five` and `six` of its lanes.
template <class L>
inline typename L::V pack_565(const typename L::V (&c)[3], typename L::V top5, typename L::V top6, typename L::V five,
                              typename L::V six)
{
    return L::or_(L::or_(L::slli(level_lanes<L>(c[0], top5, five), 11), L::slli(level_lanes<L>(c[1], top6, six), 5)),
                  level_lanes<L>(c[2], top5, five));
}

// The lanes of `on` where `pass` is set, those of `off` elsewhere.
template <class L>
inline typename L::V select_lanes(typename L::V pass, typename L::V on, typename L::V off)
{
    return L::or_(L::and_(pass, on), L::andnot(pass, off));
}

} // namespace OT2_RASTER_ISA
} // namespace platform::raster_detail
#endif
