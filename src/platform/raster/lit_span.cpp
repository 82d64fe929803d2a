// Longer spans of the lit ground and models onto a 565 or 32-bit target, nothing blended:
// after the depth test and the texel fetch, one pass a register of pixels at a time from the
// texels and the interpolated diffuse, specular and fog to the (dithered) masked store of
// colour and depth. The fused long span's arithmetic, pixel for pixel.
#include "platform/compiler.h"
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

// The pass keeps a register's pixels in the order a signed pack of two registers of 32-bit
// lanes (its first pixels, then the rest) gives them: that of the depth test's rows and of
// texel_channels_packed. in_order puts them in the row's.

// The pixels of a register, from channels of 0..255, stored; with `masked`, written back
// kept or replaced where `pass`: 565 with the dither, or 32-bit. `row_pass` is `pass` in the
// row's order.
template <int Target>
struct PixelOut;

template <>
struct PixelOut<int(TargetKind::R565)> {
    using Pixel = uint16_t;
    DitherLanes<L> dither;
    PixelOut(const Pipeline& p, int y, int x0) : dither(p, y, x0, triangle_dither_dx, triangle_dither_dy) {}
    void store(Pixel* to, const V (&c)[3], V, V row_pass, bool masked) const
    {
        const V packed = L::in_order(pack_565<L>(c, dither.top5, dither.top6, dither.five, dither.six));
        L::store(to, masked ? select_lanes<L>(row_pass, packed, L::load(to)) : packed);
    }
};

template <>
struct PixelOut<int(TargetKind::X888)> {
    using Pixel = uint32_t;
    PixelOut(const Pipeline&, int, int) {}
    void store(Pixel* to, const V (&c)[3], V pass, V, bool masked) const
    {
        // Blue and green in a lane, red beside them: red << 16 | green << 8 | blue a pixel, the
        // first pixels' and the rest's in the row's order.
        const V bg = L::or_(c[2], L::slli(c[1], 8));
        const V pixels[2] = {L::lo16(bg, c[0]), L::hi16(bg, c[0])},
                masks[2] = {L::lo16(pass, pass), L::hi16(pass, pass)};
        for (int k = 0; k < 2; ++k) {
            Pixel* at = to + k * N / 2;
            L::store(at, masked ? select_lanes<L>(masks[k], pixels[k], L::load(at)) : pixels[k]);
        }
    }
};

// With `Specular`, a specular colour that adds something; with `Fog`, a fog factor under 255
// somewhere. Each flat where its steps are 0 (a.s + 0 * i is a.s).
template <int Target, bool Textured, bool ZTest, bool TwoTextures, bool Gouraud, bool Specular, bool Fog>
void lit_pass(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d, const uint32_t* texels,
              const uint32_t* texels1, const int32_t* zv, const int32_t* live, bool any_dead)
{
    using Out = PixelOut<Target>;
    using Pixel = typename Out::Pixel;
    Pixel* row = reinterpret_cast<Pixel*>(surface_row(p.target_surface, y)) + x0;
    const bool zwrite = ZTest && p.zwrite;
    uint16_t* zrow = zwrite ? reinterpret_cast<uint16_t*>(surface_row(p.depth_surface, y)) + x0 : nullptr;
    const V zero = L::set1(0), all = L::set1(-1), c255 = L::set1(255);
    const V flat[3] = {L::set1(clamp255(a.d[0])), L::set1(clamp255(a.d[1])), L::set1(clamp255(a.d[2]))};
    const bool specular_steps = d.s[0] != 0.0f || d.s[1] != 0.0f || d.s[2] != 0.0f, fog_steps = d.s[3] != 0.0f;
    const V specular[3] = {L::set1(clamp255(a.s[0])), L::set1(clamp255(a.s[1])), L::set1(clamp255(a.s[2]))};
    const V fog_colour[3] = {L::set1(p.fog_r), L::set1(p.fog_g), L::set1(p.fog_b)};
    const V fog = L::set1(clamp255(a.s[3])), fog_left = L::sub(c255, fog);
    const V fog_part[3] = {mul255_lanes<L>(fog_colour[0], fog_left), mul255_lanes<L>(fog_colour[1], fog_left),
                           mul255_lanes<L>(fog_colour[2], fog_left)};
    const Out out(p, y, x0);
    // The lanes' pixel numbers in the pass's order.
    alignas(32) static constexpr int32_t numbers[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const V lane_number = L::packs32(L::load(numbers), L::load(numbers + N / 2));
    // A last register of fewer pixels keeps the pixels past the span where the rows have them
    // (this thread's rows: nobody else writes them meanwhile), else goes through copies.
    int row_end = p.target_surface->width;
    if (zwrite) row_end = std::min(row_end, p.depth_surface->width);
    Ramps ramps;
    for (int i = 0; i < n; i += N, ramps.next()) {
        const int count = std::min(N, n - i);
        const bool copies = count < N && x0 + i + N > row_end;
        alignas(32) Pixel c_copy[N];
        alignas(32) uint16_t z_copy[N];
        Pixel* cp = row + i;
        uint16_t* zp = zwrite ? zrow + i : nullptr;
        if (copies) {
            for (int j = 0; j < N; ++j) {
                c_copy[j] = j < count ? cp[j] : 0;
                z_copy[j] = zp && j < count ? zp[j] : 0;
            }
            cp = c_copy, zp = zp ? z_copy : nullptr;
        }
        const bool masked = any_dead || (count < N && !copies);
        V pass = all, row_pass = all;
        if (any_dead) {
            pass = L::gt(L::packs32(L::load(live + i), L::load(live + i + N / 2)), zero);
            if (L::none(pass)) continue;
        }
        if (masked) {
            if (count < N) pass = L::and_(pass, L::gt(L::set1(count), lane_number));
            row_pass = L::in_order(pass);
        }
        V c[3];
        for (int ch = 0; ch < 3; ++ch) c[ch] = Gouraud ? ramps.of(a.d[ch], d.d[ch]) : flat[ch];
        if constexpr (Textured) {
            V t[3];
            texel_channels_packed<L>(L::load(texels + i), L::load(texels + i + N / 2), t);
            for (int ch = 0; ch < 3; ++ch) c[ch] = mul255_lanes<L>(t[ch], c[ch]);
        }
        if constexpr (TwoTextures) {
            V t[3];
            texel_channels_packed<L>(L::load(texels1 + i), L::load(texels1 + i + N / 2), t);
            for (int ch = 0; ch < 3; ++ch) c[ch] = mul255_lanes<L>(t[ch], c[ch]);
        }
        // The specular colour added, then the fog by the specular alpha.
        if constexpr (Specular)
            for (int ch = 0; ch < 3; ++ch)
                c[ch] = L::min(L::add(c[ch], specular_steps ? ramps.of(a.s[ch], d.s[ch]) : specular[ch]), c255);
        if constexpr (Fog) {
            if (fog_steps) {
                const V f = ramps.of(a.s[3], d.s[3]), g = L::sub(c255, f);
                for (int ch = 0; ch < 3; ++ch)
                    c[ch] = L::add(mul255_lanes<L>(c[ch], f), mul255_lanes<L>(fog_colour[ch], g));
            } else {
                for (int ch = 0; ch < 3; ++ch) c[ch] = L::add(mul255_lanes<L>(c[ch], fog), fog_part[ch]);
            }
        }
        out.store(cp, c, pass, row_pass, masked);
        if (zwrite) {
            const V z = L::in_order(L::narrow_u16(L::load(zv + i), L::load(zv + i + N / 2)));
            L::store(zp, masked ? select_lanes<L>(row_pass, z, L::load(zp)) : z);
        }
        if (copies)
            for (int j = 0; j < count; ++j) {
                row[i + j] = c_copy[j];
                if (zwrite) zrow[i + j] = z_copy[j];
            }
    }
}

} // namespace

template <int Target, bool Textured, bool ZTest, bool TwoTextures>
void lit_span(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d)
{
    static_assert(!TwoTextures || Textured);
    // The target row on its way in while the depths and texels are worked out.
    constexpr size_t pixel_bytes = Target == int(TargetKind::X888) ? 4 : 2;
    prefetch_bytes(surface_row(p.target_surface, y) + size_t(x0) * pixel_bytes, size_t(n) * pixel_bytes);
    // Room for a last register's lanes past the span, zeros where a pass reads them.
    alignas(32) int32_t live[CHUNK + N], zv[CHUNK + N];
    int alive = n;
    if constexpr (ZTest) {
        const uint16_t* zrow = reinterpret_cast<uint16_t*>(surface_row(p.depth_surface, y)) + x0;
        alive = depth_test(p.zfunc, zrow, n, a, d, zv, live);
        if (!alive) return;
        std::fill(zv + n, zv + n + N, 0);
    }
    alignas(32) uint32_t texels[Textured ? CHUNK + N : 1], texels1[TwoTextures ? CHUNK + N : 1];
    if constexpr (Textured) {
        p.tex[0].span(p.tex[0], a, d, n, texels);
        if (p.colour_key) {
            alive = key_out_black(texels, live, n, ZTest);
            if (!alive) return;
        }
        std::fill(texels + n, texels + n + N, 0u);
    }
    if constexpr (TwoTextures) {
        p.tex[1].span(p.tex[1], a, d, n, texels1);
        std::fill(texels1 + n, texels1 + n + N, 0u);
    }
    const bool any_dead = alive != n;
    if (any_dead) std::fill(live + n, live + n + N, 0);
    // The states as constants, so a pass does only the work they ask for. A diffuse of steps
    // 0 is the flat one (a.d + 0 * i is a.d; the alpha is nobody's here). Adding a flat
    // specular of 0 keeps every colour, and so does a flat fog factor of 255 (mul255(c, 255)
    // is c, and the fog colour's part 0).
    const bool gouraud = d.d[0] != 0.0f || d.d[1] != 0.0f || d.d[2] != 0.0f;
    const bool specular = p.specular && (d.s[0] != 0.0f || d.s[1] != 0.0f || d.s[2] != 0.0f || clamp255(a.s[0]) != 0 ||
                                         clamp255(a.s[1]) != 0 || clamp255(a.s[2]) != 0);
    const bool fog = p.fog && (d.s[3] != 0.0f || clamp255(a.s[3]) != 255);
    auto lit = [&]<bool Gouraud>() {
        auto pass = [&]<bool Specular, bool Fog>() {
            lit_pass<Target, Textured, ZTest, TwoTextures, Gouraud, Specular, Fog>(p, y, x0, n, a, d, texels, texels1,
                                                                                   zv, live, any_dead);
        };
        if (specular && fog) return pass.template operator()<true, true>();
        if (specular) return pass.template operator()<true, false>();
        if (fog) return pass.template operator()<false, true>();
        pass.template operator()<false, false>();
    };
    gouraud ? lit.template operator()<true>() : lit.template operator()<false>();
}

template void lit_span<int(TargetKind::R565), false, false, false>(const Pipeline&, int, int, int, const Attr&,
                                                                   const Attr&);
template void lit_span<int(TargetKind::R565), false, true, false>(const Pipeline&, int, int, int, const Attr&,
                                                                  const Attr&);
template void lit_span<int(TargetKind::R565), true, false, false>(const Pipeline&, int, int, int, const Attr&,
                                                                  const Attr&);
template void lit_span<int(TargetKind::R565), true, true, false>(const Pipeline&, int, int, int, const Attr&,
                                                                 const Attr&);
template void lit_span<int(TargetKind::R565), true, false, true>(const Pipeline&, int, int, int, const Attr&,
                                                                 const Attr&);
template void lit_span<int(TargetKind::R565), true, true, true>(const Pipeline&, int, int, int, const Attr&,
                                                                const Attr&);
template void lit_span<int(TargetKind::X888), false, false, false>(const Pipeline&, int, int, int, const Attr&,
                                                                   const Attr&);
template void lit_span<int(TargetKind::X888), false, true, false>(const Pipeline&, int, int, int, const Attr&,
                                                                  const Attr&);
template void lit_span<int(TargetKind::X888), true, false, false>(const Pipeline&, int, int, int, const Attr&,
                                                                  const Attr&);
template void lit_span<int(TargetKind::X888), true, true, false>(const Pipeline&, int, int, int, const Attr&,
                                                                 const Attr&);
template void lit_span<int(TargetKind::X888), true, false, true>(const Pipeline&, int, int, int, const Attr&,
                                                                 const Attr&);
template void lit_span<int(TargetKind::X888), true, true, true>(const Pipeline&, int, int, int, const Attr&,
                                                                const Attr&);
#endif

} // namespace OT2_RASTER_ISA
} // namespace platform::raster_detail
