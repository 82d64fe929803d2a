// Textured spans added or alpha-blended into a 565 target (the sprites, glows and nebulae of
// the star map and the menu): with the texels fetched first, the rest in one pass over the
// span a register of pixels at a time - the texture times the diffuse (flat or Gouraud), the
// alpha, the blend with the target, the dither, the pack and the store - each byte of a
// colour in a 16-bit lane, a channel a register. The long span's arithmetic, pixel for pixel.
#include "platform/raster/raster_internal.h"
#include "platform/raster/pixel_lanes.h"

#include <algorithm>

namespace platform::raster_detail {
inline namespace OT2_RASTER_ISA {

#if defined(__SSE2__)
namespace {

using L = RowLanes;
using V = L::V;
constexpr int N = L::N;

// Two registers of 32-bit lanes (pixels 0..N/2-1, N/2..N-1) whose values fit 16 bits signed
// as one of 16-bit lanes in the row's order.
inline V narrow(V lo, V hi) { return L::in_order(L::packs32(lo, hi)); }
inline V load32(const int32_t* p) { return narrow(L::load(p), L::load(p + N / 2)); }

enum DepthKind { DEPTH_NONE, DEPTH_PIXELS, DEPTH_ROW };

// texels, z.live and z.zv have room for N entries (those past n are not used).
template <int Blend, bool Gouraud, int Depth>
void blend_pass(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d, const uint32_t* texels,
                const BlendRowTests& z, const RowColumns* given)
{
    static_assert(Blend == 1 || Blend == 2);
    uint16_t* row = reinterpret_cast<uint16_t*>(surface_row(p.target_surface, y)) + x0;
    uint16_t* zrow = Depth == DEPTH_NONE ? nullptr : z.zrow;
    const int32_t* live = Depth == DEPTH_PIXELS ? z.live : nullptr;
    const int32_t* zv = Depth == DEPTH_PIXELS ? z.zv : nullptr;
    const bool zwrite = zrow && z.write;
    const bool drop_black = z.key || (Blend == 1 && !zwrite);
    const V zero = L::set1(0), all = L::set1(-1), c255 = L::set1(255);
    const V z_from = L::set1(z.lo), z_span = L::set1(z.hi - z.lo), z_new = L::set1(z.zi);
    const V z_flip = z.outside ? all : zero;
    const V rgb = L::set1_32(0x00FFFFFFu);
    const V top5 = L::set1(p.dither ? 31 : 32), top6 = L::set1(p.dither ? 63 : 64);
    V flat[4];
    for (int ch = 0; ch < 4; ++ch) flat[ch] = L::set1(clamp255(a.d[ch]));
    // The stage's alpha: the texture's, its product with the diffuse's, or the diffuse's.
    const int alpha_kind = p.long_alpha;
    // A diffuse alpha of 255 (the sky's) keeps the source whole and none of the target:
    // mul255 by 255 gives the colour back, by 0 gives 0, so the mix is left out.
    const bool opaque = Blend == 2 && !Gouraud && alpha_kind == LONG_ALPHA_DIFFUSE && clamp255(a.d[3]) == 255;
    // The dither pattern's row and first column for the span's first triangle and its second
    // (pixels from `split` on), chosen lane by lane.
    const int split = given ? std::min(given->split, n) : n;
    int pattern_row[2] = {0, 0}, pattern_column[2] = {0, 0};
    if (p.dither) {
        const int tri_dx[2] = {triangle_dither_dx, given ? given->dither_dx : 0};
        const int tri_dy[2] = {triangle_dither_dy, given ? given->dither_dy : 0};
        for (int k = 0; k < 2; ++k)
            pattern_row[k] = (y + p.dither_dy + tri_dy[k]) & 3, pattern_column[k] = (x0 + p.dither_dx + tri_dx[k]) & 3;
    }
    // Pixels i..i+N-1 (those of `lanes`) of the rows at cp, zp and of texels tp, live lp, depths vp.
    // Inlined where it is used: called, it would rebuild its constants every register.
    auto block = [&](int i, V lanes, uint16_t* cp, uint16_t* zp, const uint32_t* tp, const int32_t* lp,
                     const int32_t* vp) __attribute__((always_inline)) {
        V pass = lanes, z_old = zero, z_put = z_new;
        if constexpr (Depth == DEPTH_ROW) {
            if (zp) {
                z_old = L::load(zp);
                pass = L::and_(pass, L::xor_(L::eq(L::subs_u(L::sub(z_old, z_from), z_span), zero), z_flip));
            }
        } else if constexpr (Depth == DEPTH_PIXELS) {
            if (lp) pass = L::andnot(L::eq(load32(lp), zero), pass);
            if (zwrite) z_old = L::load(zp), z_put = L::in_order(L::narrow_u16(L::load(vp), L::load(vp + N / 2)));
        }
        // The texels split so that their channels and masks come in the row's order.
        V t0, t1;
        L::split32(tp, t0, t1);
        // Black texels keyed out; or added with no depth to write, which leaves the pixel as
        // it is: a register of them is passed over.
        if (drop_black) {
            const V k0 = L::eq32(L::and_(t0, rgb), zero), k1 = L::eq32(L::and_(t1, rgb), zero);
            pass = L::andnot(L::packs32(k0, k1), pass);
        }
        if (L::none(pass)) return;
        V c[4];
        texel_channels_packed<L>(t0, t1, c);
        V dc[4] = {flat[0], flat[1], flat[2], flat[3]};
        if constexpr (Gouraud) {
            const Ramps ramps(i, Ramps::InRowOrder{});
            for (int ch = 0; ch < 4; ++ch) dc[ch] = ramps.of(a.d[ch], d.d[ch]);
        }
        for (int ch = 0; ch < 3; ++ch) c[ch] = mul255_lanes<L>(c[ch], dc[ch]);
        const V old = L::load(cp);
        // The target's colour as 0..255 channels.
        auto target = [&](V(&dst)[3]) __attribute__((always_inline))
        {
            const V r5 = L::srli(old, 11), g6 = L::and_(L::srli(old, 5), L::set1(63)), b5 = L::and_(old, L::set1(31));
            dst[0] = L::or_(L::slli(r5, 3), L::srli(r5, 2)), dst[1] = L::or_(L::slli(g6, 2), L::srli(g6, 4));
            dst[2] = L::or_(L::slli(b5, 3), L::srli(b5, 2));
        };
        if constexpr (Blend == 1) {
            V dst[3];
            target(dst);
            for (int ch = 0; ch < 3; ++ch) c[ch] = L::min(L::add(c[ch], dst[ch]), c255);
        } else if (!opaque) {
            V dst[3];
            target(dst);
            const V alpha = alpha_kind == LONG_ALPHA_TEXTURE   ? c[3]
                            : alpha_kind == LONG_ALPHA_PRODUCT ? mul255_lanes<L>(c[3], dc[3])
                                                               : dc[3];
            const V rest = L::sub(c255, alpha);
            for (int ch = 0; ch < 3; ++ch)
                c[ch] = L::min(L::add(mul255_lanes<L>(c[ch], alpha), mul255_lanes<L>(dst[ch], rest)), c255);
        }
        // Dithered: each channel's level from the biases of the lanes' columns; else no bias
        // and tops of 32 and 64, the channels' top bits.
        V f5 = zero, f6 = zero;
        if (p.dither) {
            auto bias = [&](int bits) {
                const V first = L::load(DITHER_LANES.of[bits][pattern_row[0]][(pattern_column[0] + i) & 3]);
                if (split >= n) return first;
                const V second = L::load(DITHER_LANES.of[bits][pattern_row[1]][(pattern_column[1] + i) & 3]);
                return select_lanes<L>(L::gt(L::add(L::index(), L::set1(i - split)), all), second, first);
            };
            f5 = bias(0), f6 = bias(1);
        }
        const V packed = pack_565<L>({c[0], c[1], c[2]}, top5, top6, f5, f6);
        // Every pixel written back, kept or replaced (this thread's row).
        L::store(cp, select_lanes<L>(pass, packed, old));
        if (zwrite) L::store(zp, select_lanes<L>(pass, z_put, z_old));
    };
    auto at = [&](int i, V lanes) __attribute__((always_inline)) {
        block(i, lanes, row + i, zrow ? zrow + i : nullptr, texels + i, live ? live + i : nullptr, zv ? zv + i : nullptr);
    };
    int i = 0;
    for (; i + N <= n; i += N) at(i, all);
    if (i == n) return;
    if (n >= N) {
        // The last pixels: the register that ends with the span, its lanes before them left
        // as they are (already drawn).
        return at(n - N, L::gt(L::index(), L::set1(N - 1 - (n - i))));
    }
    // A span shorter than a register: its lanes alone. In the rows where the register fits
    // (this thread's row: nobody else writes the pixels past the span meanwhile), else from
    // copies of them.
    const V lanes = L::gt(L::set1(n), L::index());
    const bool fits = x0 + N <= p.target_surface->width && (!zrow || x0 + N <= p.depth_surface->width);
    if (fits) return at(0, lanes);
    alignas(32) uint16_t z_copy[N] = {}, c_copy[N] = {};
    for (int j = 0; j < n; ++j) {
        c_copy[j] = row[j];
        if (zrow) z_copy[j] = zrow[j];
    }
    block(0, lanes, c_copy, zrow ? z_copy : nullptr, texels, live, zv);
    for (int j = 0; j < n; ++j) {
        row[j] = c_copy[j];
        if (zwrite) zrow[j] = z_copy[j];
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
