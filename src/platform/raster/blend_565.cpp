// Textured spans added or alpha-blended into a 565 target (the sprites, glows and nebulae of
// the star map and the menu): with the texels fetched first, the rest in one pass over the
// span a register of pixels at a time - the texture times the diffuse (flat or Gouraud), the
// alpha, the blend with the target, the dither, the pack and the store - each byte of a
// colour in a 16-bit lane, a channel a register. The long span's arithmetic, pixel for pixel.
#include "platform/raster/raster_internal.h"
#include "platform/raster/lanes16.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(OT2_RASTER_AVX2_BUILD)
#include <immintrin.h>
#endif

namespace platform::raster_detail {
inline namespace OT2_RASTER_ISA {

#if defined(__SSE2__)
namespace {

// The widest registers the build has, and what those lanes need beyond Lanes16: 32-bit lanes
// narrowed to 16 in the row's order, the high half of a 16-bit product, the diffuse of a
// register of pixels worked out in floats.
#if defined(OT2_RASTER_AVX2_BUILD)
using L = Lanes16x16;
inline L::V mulhi_u(L::V a, L::V b) { return _mm256_mulhi_epu16(a, b); }
inline L::V low_halves(L::V a) { return _mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16); }
// clamp255_lanes of a + step * (i + lane) for half a register's pixels.
inline L::V clamped_half(float a, float step, int i)
{
    const __m256 f = _mm256_add_ps(
        _mm256_set1_ps(a), _mm256_mul_ps(_mm256_set1_ps(step),
                                         _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(i),
                                                                             _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)))));
    const __m256 g = _mm256_and_ps(_mm256_cmp_ps(f, _mm256_setzero_ps(), _CMP_GT_OQ), f); // not a number: 0
    return _mm256_cvttps_epi32(_mm256_min_ps(g, _mm256_set1_ps(255.0f)));
}
#else
using L = Lanes16x8;
inline L::V mulhi_u(L::V a, L::V b) { return _mm_mulhi_epu16(a, b); }
inline L::V low_halves(L::V a) { return _mm_srai_epi32(_mm_slli_epi32(a, 16), 16); }
inline L::V clamped_half(float a, float step, int i)
{
    const __m128 f = _mm_add_ps(_mm_set1_ps(a), _mm_mul_ps(_mm_set1_ps(step),
                                                           _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(i),
                                                                                         _mm_setr_epi32(0, 1, 2, 3)))));
    const __m128 g = _mm_and_ps(_mm_cmpgt_ps(f, _mm_setzero_ps()), f);
    return _mm_cvttps_epi32(_mm_min_ps(g, _mm_set1_ps(255.0f)));
}
#endif
using V = L::V;
constexpr int N = L::N;

// Two registers of 32-bit lanes (pixels 0..N/2-1, N/2..N-1) whose values fit 16 bits signed
// as one of 16-bit lanes in the row's order.
inline V narrow(V lo, V hi) { return L::in_order(L::packs32(lo, hi)); }
// The same of any 16-bit values (depths up to 65535): their low halves, sign extended first.
inline V narrow_bits(V lo, V hi) { return narrow(low_halves(lo), low_halves(hi)); }
inline V load32(const int32_t* p) { return narrow(L::load(p), L::load(p + N / 2)); }

// mul255 of lanes under 256: (t + (t >> 8)) >> 8 of t = a b + 128 is t * 257's high half.
inline V mul255_lanes(V a, V b) { return mulhi_u(L::add(L::mul(a, b), L::set1(128)), L::set1(257)); }

// The diffuse channel of pixels i.. of a Gouraud span.
inline V gouraud(float a, float step, int i) { return narrow(clamped_half(a, step, i), clamped_half(a, step, i + N / 2)); }

enum DepthKind { DEPTH_NONE, DEPTH_PIXELS, DEPTH_ROW };

template <int Blend, bool Gouraud, int Depth>
void blend_pass(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d, const uint32_t* texels,
                const BlendRowTests& z, const RowColumns* given)
{
    static_assert(Blend == 1 || Blend == 2);
    uint16_t* row = reinterpret_cast<uint16_t*>(surface_row(p.target_surface, y)) + x0;
    uint16_t* zrow = Depth == DEPTH_NONE ? nullptr : z.zrow;
    const bool zwrite = zrow && z.write;
    const V zero = L::set1(0), all = L::set1(-1), c255 = L::set1(255);
    const V z_from = L::set1(z.lo), z_span = L::set1(z.hi - z.lo), z_new = L::set1(z.zi);
    const V z_flip = z.outside ? all : zero;
    const V rgb = L::set1_32(0x00FFFFFFu);
    V flat[4];
    for (int ch = 0; ch < 4; ++ch) flat[ch] = L::set1(clamp255(a.d[ch]));
    // The stage's alpha: the texture's, its product with the diffuse's, or the diffuse's.
    const int alpha_kind = p.long_alpha;
    // The dither's biases of the span's columns for its first triangle and the second (pixels
    // from `split` on), chosen lane by lane.
    const int split = given ? std::min(given->split, n) : n;
    V bias5[2] = {zero, zero}, bias6[2] = {zero, zero};
    if (p.dither) {
        const int tri_dx[2] = {triangle_dither_dx, given ? given->dither_dx : 0};
        const int tri_dy[2] = {triangle_dither_dy, given ? given->dither_dy : 0};
        for (int k = 0; k < (split < n ? 2 : 1); ++k) {
            const uint8_t* bayer = BAYER4[(y + p.dither_dy + tri_dy[k]) & 3];
            int16_t b5[4], b6[4];
            for (int j = 0; j < 4; ++j) {
                const int e = bayer[(x0 + j + p.dither_dx + tri_dx[k]) & 3];
                b5[j] = DITHER_BIASES.of[0][e], b6[j] = DITHER_BIASES.of[1][e];
            }
            bias5[k] = L::set4(b5), bias6[k] = L::set4(b6);
        }
    }
    // Pixels i..i+N-1 from the given rows (copies for a last register of fewer pixels).
    auto block = [&](int i, uint16_t* cp, uint16_t* zp, const uint32_t* tp, const int32_t* lp, const int32_t* vp) {
        V pass = all, z_old = zero, z_put = z_new;
        if constexpr (Depth == DEPTH_ROW) {
            if (zp) {
                z_old = L::load(zp);
                pass = L::xor_(L::eq(L::subs_u(L::sub(z_old, z_from), z_span), zero), z_flip);
            }
        } else if constexpr (Depth == DEPTH_PIXELS) {
            if (lp) pass = L::xor_(L::eq(load32(lp), zero), all);
            if (zwrite) z_old = L::load(zp), z_put = narrow_bits(L::load(vp), L::load(vp + N / 2));
        }
        const V t0 = L::load(tp), t1 = L::load(tp + N / 2);
        if (z.key) { // black texels keyed out
            const V k0 = L::eq32(L::and_(t0, rgb), zero), k1 = L::eq32(L::and_(t1, rgb), zero);
            pass = L::andnot(narrow(k0, k1), pass);
        }
        if (L::none(pass)) return;
        // Channels: the texels' bytes (blue, green, red, alpha) into registers of a channel.
        const V p01 = L::lo8(t0, zero), p23 = L::hi8(t0, zero), p45 = L::lo8(t1, zero), p67 = L::hi8(t1, zero);
        const V a0 = L::lo16(p01, p23), a1 = L::hi16(p01, p23), b0 = L::lo16(p45, p67), b1 = L::hi16(p45, p67);
        const V bg_a = L::lo16(a0, a1), ra_a = L::hi16(a0, a1); // blue 0-3 green 0-3, red 0-3 alpha 0-3
        const V bg_b = L::lo16(b0, b1), ra_b = L::hi16(b0, b1);
        V c[4] = {L::in_order(L::lo64(ra_a, ra_b)), L::in_order(L::hi64(bg_a, bg_b)),
                  L::in_order(L::lo64(bg_a, bg_b)), L::in_order(L::hi64(ra_a, ra_b))};
        V dc[4] = {flat[0], flat[1], flat[2], flat[3]};
        if constexpr (Gouraud)
            for (int ch = 0; ch < 4; ++ch) dc[ch] = gouraud(a.d[ch], d.d[ch], i);
        for (int ch = 0; ch < 3; ++ch) c[ch] = mul255_lanes(c[ch], dc[ch]);
        // The target's colour as 0..255 channels.
        const V old = L::load(cp);
        const V r5 = L::srli(old, 11), g6 = L::and_(L::srli(old, 5), L::set1(63)), b5 = L::and_(old, L::set1(31));
        const V dst[3] = {L::or_(L::slli(r5, 3), L::srli(r5, 2)), L::or_(L::slli(g6, 2), L::srli(g6, 4)),
                          L::or_(L::slli(b5, 3), L::srli(b5, 2))};
        if constexpr (Blend == 1) {
            for (int ch = 0; ch < 3; ++ch) c[ch] = L::min(L::add(c[ch], dst[ch]), c255);
        } else {
            const V alpha = alpha_kind == LONG_ALPHA_TEXTURE   ? c[3]
                            : alpha_kind == LONG_ALPHA_PRODUCT ? mul255_lanes(c[3], dc[3])
                                                               : dc[3];
            const V rest = L::sub(c255, alpha);
            for (int ch = 0; ch < 3; ++ch)
                c[ch] = L::min(L::add(mul255_lanes(c[ch], alpha), mul255_lanes(dst[ch], rest)), c255);
        }
        V packed;
        if (p.dither) {
            const V second = L::gt(L::add(L::index(), L::set1(i - split)), all);
            auto pick = [&](const V (&b)[2]) { return L::or_(L::andnot(second, b[0]), L::and_(second, b[1])); };
            auto level = [&](V v, int top, V b) { return L::srli(L::add(L::mul(v, L::set1(top)), b), 8); };
            const V f5 = pick(bias5), f6 = pick(bias6);
            packed = L::or_(L::or_(L::slli(level(c[0], 31, f5), 11), L::slli(level(c[1], 63, f6), 5)), level(c[2], 31, f5));
        } else {
            packed = L::or_(L::or_(L::slli(L::srli(c[0], 3), 11), L::slli(L::srli(c[1], 2), 5)), L::srli(c[2], 3));
        }
        // Every pixel written back, kept or replaced (this thread's row).
        L::store(cp, L::or_(L::and_(pass, packed), L::andnot(pass, old)));
        if (zwrite) L::store(zp, L::or_(L::and_(pass, z_put), L::andnot(pass, z_old)));
    };
    const int32_t* live = Depth == DEPTH_PIXELS ? z.live : nullptr;
    int i = 0;
    for (; i + N <= n; i += N)
        block(i, row + i, zrow ? zrow + i : nullptr, texels + i, live ? live + i : nullptr, z.zv ? z.zv + i : nullptr);
    if (i < n) {
        // A last register of fewer pixels: from copies of the rows, the lanes past the span
        // keyed out or failing.
        const int count = n - i;
        alignas(32) uint16_t z_copy[N] = {}, c_copy[N] = {};
        alignas(32) uint32_t t_copy[N] = {};
        alignas(32) int32_t live_copy[N] = {}, zv_copy[N] = {};
        std::copy(row + i, row + n, c_copy);
        std::copy(texels + i, texels + n, t_copy);
        if (zrow) std::copy(zrow + i, zrow + n, z_copy);
        if (z.zv && Depth == DEPTH_PIXELS) std::copy(z.zv + i, z.zv + n, zv_copy);
        // Lanes past the span: no pixel (a row's depth test might pass them, nothing else
        // reads them).
        if (live)
            std::copy(live + i, live + n, live_copy);
        else
            std::fill(live_copy, live_copy + count, 1);
        block(i, c_copy, zrow ? z_copy : nullptr, t_copy, live || Depth == DEPTH_PIXELS ? live_copy : nullptr, zv_copy);
        std::copy(c_copy, c_copy + count, row + i);
        if (zwrite) std::copy(z_copy, z_copy + count, zrow + i);
    }
}

} // namespace

void blend_565_span(int blend, const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d,
                    const uint32_t* texels, const BlendRowTests& z, const RowColumns* given)
{
    const bool gouraud = d.d[0] != 0.0f || d.d[1] != 0.0f || d.d[2] != 0.0f || d.d[3] != 0.0f;
    const int depth = z.row && z.zrow ? DEPTH_ROW : z.live || (z.zrow && z.write) ? DEPTH_PIXELS : DEPTH_NONE;
    auto by_depth = [&]<int B, bool G>() {
        switch (depth) {
        case DEPTH_ROW: return blend_pass<B, G, DEPTH_ROW>(p, y, x0, n, a, d, texels, z, given);
        case DEPTH_PIXELS: return blend_pass<B, G, DEPTH_PIXELS>(p, y, x0, n, a, d, texels, z, given);
        default: return blend_pass<B, G, DEPTH_NONE>(p, y, x0, n, a, d, texels, z, given);
        }
    };
    auto by_gouraud = [&]<int B>() {
        gouraud ? by_depth.template operator()<B, true>() : by_depth.template operator()<B, false>();
    };
    blend == 1 ? by_gouraud.template operator()<1>() : by_gouraud.template operator()<2>();
}
#endif

} // namespace OT2_RASTER_ISA
} // namespace platform::raster_detail
