// Span shading, the fast loops: spans of at most one stage, specialised on the draw call's
// depth test, blend and target so the pixel loop carries no state branches, and longer spans
// in passes that vectorise (the lit, fogged ground and models; long rows of quads). Same
// pixels as the channel passes.
#include "platform/compiler.h"
#include "platform/raster/raster_internal.h"
#include "platform/raster/lanes16.h"

#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::raster_detail {
inline namespace OT2_RASTER_ISA {

const DitherTables dither_tables;

namespace {

// mul255 in 16-bit arithmetic, for loops that vectorise: with t = a * b + 128 (under 65536),
// (t + (t >> 8)) >> 8 is the high half of t * 257 for every such t, one multiply-high a
// register instead of two shifts and an add.
inline uint16_t mul255_16(uint16_t a, uint16_t b)
{
    const uint16_t t = uint16_t(a * b + 128);
    return uint16_t((uint32_t(t) * 257u) >> 16);
}
static_assert([] {
    for (uint32_t t = 0; t < 65536; ++t)
        if (((t + (t >> 8)) >> 8) != ((t * 257u) >> 16)) return false;
    return true;
}(), "the multiply-high gives mul255's rounding");

// clamp255's value, without a branch (select_float).
inline int clamp255_lanes(float f)
{
    const float g = select_float(f > 0.0f, f, 0.0f); // not a number gives 0
    return int(select_float(g >= 255.0f, 255.0f, g));
}

constexpr bool dither_biases_match()
{
    for (int bits = 5; bits <= 6; ++bits)
        for (int k = 0; k < 16; ++k) {
            const int bias = dither_bias(k, bits), top = (1 << bits) - 1;
            if (bias < 0 || 255 * top + bias > 32767) return false; // fits a signed 16-bit lane
            for (int v = 0; v < 256; ++v)
                if (dither_level(v, k, bits) != (v * top + bias) >> 8) return false;
        }
    return true;
}
static_assert(dither_biases_match(), "the lanes' dither gives the tables' levels");

#if defined(__SSE2__)
// The levels of a register of values; `bias` holds each lane's dither_bias.
template <int Bits, class O>
inline typename O::V dither_levels(typename O::V v, typename O::V bias)
{
    return O::srli(O::add(O::mul(v, O::set1((1 << Bits) - 1)), bias), 8);
}

// Pixels i.. of the channel rows `out` dithered and packed a register at a time while one
// fits before `to`, pixel from + j with entry[j & 3] (i - from a multiple of 4). Returns the
// first pixel not packed.
template <int Target, class O>
inline int pack_dithered(const uint16_t (&out)[3][CHUNK], uint16_t* packed, int i, int to, const int (&entry)[4])
{
    constexpr int width = int(sizeof(typename O::V) / sizeof(uint16_t));
    constexpr bool six = Target == int(TargetKind::R565);
    alignas(32) int16_t t5[width], tg[width];
    for (int j = 0; j < width; ++j)
        t5[j] = DITHER_BIASES.of[0][entry[j & 3]], tg[j] = DITHER_BIASES.of[six ? 1 : 0][entry[j & 3]];
    const auto bias5 = O::load(t5), bias_g = O::load(tg);
    for (; i + width <= to; i += width) {
        const auto r = dither_levels<5, O>(O::load(&out[0][i]), bias5), b = dither_levels<5, O>(O::load(&out[2][i]), bias5);
        const auto g = dither_levels<six ? 6 : 5, O>(O::load(&out[1][i]), bias_g);
        O::store(packed + i, O::or_(O::or_(O::slli(r, six ? 11 : 10), O::slli(g, 5)), b));
    }
    return i;
}
#endif

// 16-bit colours a register.
#if defined(OT2_RASTER_AVX2_BUILD)
constexpr int LANES = 16;
#else
constexpr int LANES = 8;
#endif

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

// The packed pixels of a span and their depths (`zrow` null: none) stored where they pass the
// tests; every pixel is written back, kept or replaced, without a branch, so the loops
// vectorise (the rows are this thread's: nobody else writes them meanwhile). Inlined: its
// arrays are the caller's, which the compiler then knows apart from the rows.
template <class Pixel>
OT2_ALWAYS_INLINE void store_passing(Pixel* row, const Pixel* packed, uint16_t* zrow, const int32_t* zv,
                                     const int32_t* live, int n, bool any_dead)
{
    if (!any_dead) {
        for (int i = 0; i < n; ++i) row[i] = packed[i];
        if (zrow)
            for (int i = 0; i < n; ++i) zrow[i] = uint16_t(zv[i]);
    } else {
        for (int i = 0; i < n; ++i) row[i] = live[i] ? packed[i] : row[i];
        if (zrow)
            for (int i = 0; i < n; ++i) zrow[i] = live[i] ? uint16_t(zv[i]) : zrow[i];
    }
}

// Longer spans of the states `long_fused` admits: a textured stage whose colour is the
// texture's times the diffuse, or the diffuse alone, with specular and fog only when nothing
// is blended (`SpecularFog`: the lit, fogged ground and models); and of one vertex colour
// (a.d + 0 * i is a.d). The depth test, colour key and texels of the chunk first, then passes
// over the pixels with the states as constants. The arithmetic of the channel passes: same
// pixels.
// With `given`, the texels come from those columns (with the texture's filter) instead.
// TwoTextures: a second textured stage times the first's colour (the textured ground).
// SpecularFog and TwoTextures onto the targets of lit_target go through lit_span (the same
// pixels in one pass) instead.
template <bool Textured, bool ZTest, int Blend, int Target, bool SpecularFog = false, bool TwoTextures = false>
void shade_span_long(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d,
                     const RowColumns* given = nullptr)
{
    static_assert(!SpecularFog || Blend == 0);
    static_assert(!TwoTextures || (Textured && SpecularFog));
    int32_t live[CHUNK], zv[CHUNK];
    // The target row on its way in while the depths and texels are worked out.
    constexpr size_t pixel_bytes = Target == int(TargetKind::X888) ? 4 : 2;
    prefetch_bytes(surface_row(p.target_surface, y) + size_t(x0) * pixel_bytes, size_t(n) * pixel_bytes);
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
            alive = key_out_black(texels, live, n, ZTest);
            if (!alive) return;
        }
    }
#if defined(__SSE2__)
    // Added or alpha-blended into 565: the rest in one pass (blend_565.cpp).
    if constexpr (Textured && !SpecularFog && (Blend == 1 || Blend == 2) && Target == int(TargetKind::R565)) {
        BlendRowTests tests;
        tests.zrow = zrow, tests.write = ZTest && p.zwrite, tests.zv = zv;
        tests.live = alive != n ? live : nullptr;
        return blend_565_span(Blend, p, y, x0, n, a, d, texels, tests, given);
    }
#endif
    uint32_t texels1[TwoTextures ? CHUNK : 1];
    if constexpr (TwoTextures) p.tex[1].span(p.tex[1], a, d, n, texels1);
    const bool any_dead = alive != n;
    const bool zwrite = ZTest && p.zwrite;
    uint8_t* row = surface_row(p.target_surface, y);
    uint16_t* row16 = reinterpret_cast<uint16_t*>(row) + x0;
    uint32_t* row32 = reinterpret_cast<uint32_t*>(row) + x0;
    const int flat_dc[4] = {clamp255(a.d[0]), clamp255(a.d[1]), clamp255(a.d[2]), clamp255(a.d[3])};
    // The alpha the stage gives, chosen by masks (LONG_ALPHA_*), no branch in the loop.
    uint16_t alpha_mask[3] = {0, 0, 0};
    alpha_mask[p.long_alpha] = 0xFFFF;
    const uint16_t fog_colour[3] = {uint16_t(p.fog_r), uint16_t(p.fog_g), uint16_t(p.fog_b)};
    const DitherRow dither(p, y, x0);
    auto store = [&](int i, uint32_t v) {
        if constexpr (Target == int(TargetKind::X888))
            row32[i] = v;
        else
            row16[i] = uint16_t(v);
        if (zwrite) zrow[i] = uint16_t(zv[i]);
    };
    // Gouraud: the diffuse interpolated at every pixel (clamp255's values).
    const bool gouraud = d.d[0] != 0.0f || d.d[1] != 0.0f || d.d[2] != 0.0f || d.d[3] != 0.0f;
    // Specular and Fog: the states of SpecularFog, as constants, so a pass does only the work
    // its states ask for.
    auto pixels = [&]<bool Dither, bool Gouraud, bool Specular, bool Fog>() {
        if constexpr (!Textured && Blend == 0 && !SpecularFog && !Gouraud) {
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
        // Whole lanes (the pixels past the span from zeros, their colours unused), the target's
        // pixels from a copy of the span's: of sixteen where a register holds sixteen, so no
        // pixel is left to the loop's one-at-a-time end.
        const int lanes = Blend == 3 ? n : (n + LANES - 1) & ~(LANES - 1);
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
            for (int j = 0; j < LANES - 1; ++j) // the texels past the span: zeros, no call for a short gap
                if (n + j < lanes) {
                    texels[n + j] = 0;
                    if constexpr (TwoTextures) texels1[n + j] = 0;
                }
        uint16_t out[3][CHUNK];
        uint32_t out32[CHUNK]; // the packed colours of a 32-bit target
        static_assert(std::endian::native == std::endian::little, "texel bytes are read in memory order");
        const auto* texel_bytes = reinterpret_cast<const uint8_t*>(texels);
        const auto* texel1_bytes = reinterpret_cast<const uint8_t*>(texels1);
        for (int i = 0; i < lanes; ++i) {
            uint16_t c[4] = {uint16_t(flat_dc[0]), uint16_t(flat_dc[1]), uint16_t(flat_dc[2]), uint16_t(flat_dc[3])};
            if constexpr (Gouraud)
                for (int ch = 0; ch < 4; ++ch) c[ch] = uint16_t(clamp255_lanes(a.d[ch] + d.d[ch] * float(i)));
            if constexpr (Textured) {
                // The texel's bytes: blue, green, red, alpha.
                const uint8_t* t = texel_bytes + 4 * i;
                c[0] = mul255_16(t[2], c[0]);
                c[1] = mul255_16(t[1], c[1]);
                c[2] = mul255_16(t[0], c[2]);
                const uint16_t ta = t[3];
                c[3] = uint16_t((ta & alpha_mask[0]) | (mul255_16(ta, c[3]) & alpha_mask[1]) | (c[3] & alpha_mask[2]));
            }
            if constexpr (TwoTextures) { // the alpha is read by nothing: neither blended nor tested
                const uint8_t* t = texel1_bytes + 4 * i;
                c[0] = mul255_16(t[2], c[0]);
                c[1] = mul255_16(t[1], c[1]);
                c[2] = mul255_16(t[0], c[2]);
            }
            // The specular colour added, then the fog by the specular alpha, as the channel
            // passes do (a.s + 0 * i is a.s: no special case for constant rows).
            if constexpr (Specular)
                for (int ch = 0; ch < 3; ++ch)
                    c[ch] = std::min<uint16_t>(
                        255, uint16_t(c[ch] + uint16_t(clamp255_lanes(a.s[ch] + d.s[ch] * float(i)))));
            if constexpr (Fog) {
                const uint16_t f = uint16_t(clamp255_lanes(a.s[3] + d.s[3] * float(i))), g = uint16_t(255 - f);
                for (int ch = 0; ch < 3; ++ch)
                    c[ch] = uint16_t(mul255_16(c[ch], f) + mul255_16(fog_colour[ch], g));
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
            if constexpr (Target == int(TargetKind::X888))
                out32[i] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
            else
                out[0][i] = c[0], out[1][i] = c[1], out[2][i] = c[2];
        }
        if constexpr (Target == int(TargetKind::X888)) {
            store_passing(row32, out32, zwrite ? zrow : nullptr, zv, live, n, any_dead);
        } else {
            // Packed (and dithered) without branches, then stored where the pixel passes.
            uint16_t packed[CHUNK];
            if constexpr (Dither) {
                // Four columns at a time: each of the four reads its own tables.
                auto pack_from = [&](int from, int to, const DitherRow& rd) {
                    int i = from;
                    // Whole registers where the colours of the lanes past `to` exist: the
                    // packed pixels there are the next pass's to overwrite, or nobody's.
                    [[maybe_unused]] auto whole = [&](int width) {
                        const int end = from + ((to - from + width - 1) & ~(width - 1));
                        return Blend != 3 && end <= lanes ? end : to;
                    };
#if defined(OT2_RASTER_AVX2_BUILD)
                    i = pack_dithered<Target, Lanes16x16>(out, packed, i, whole(16), rd.entry);
#endif
#if defined(__SSE2__)
                    // A register at a time, the levels worked out instead of looked up.
                    i = pack_dithered<Target, Lanes16x8>(out, packed, i, whole(8), rd.entry);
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
            store_passing(row16, packed, zwrite ? zrow : nullptr, zv, live, n, any_dead);
        }
    };
    auto lit = [&]<bool Dither, bool Gouraud>() {
        if constexpr (SpecularFog) {
            if (p.specular && p.fog) return pixels.template operator()<Dither, Gouraud, true, true>();
            if (p.specular) return pixels.template operator()<Dither, Gouraud, true, false>();
            if (p.fog) return pixels.template operator()<Dither, Gouraud, false, true>();
        }
        pixels.template operator()<Dither, Gouraud, false, false>();
    };
    const bool dithered = Target != int(TargetKind::X888) && p.dither;
    if (gouraud)
        dithered ? lit.template operator()<true, true>() : lit.template operator()<false, true>();
    else
        dithered ? lit.template operator()<true, false>() : lit.template operator()<false, false>();
}

// The lit spans onto the targets lit_span takes, where the build has its registers.
constexpr bool lit_target(int target)
{
#if defined(__SSE2__)
    return target == int(TargetKind::R565) || target == int(TargetKind::X888);
#else
    return false;
#endif
}

// The same arithmetic as the channel passes below, one pixel at a time and specialised
// on the states of the draw call, so the loop carries no state branches: same pixels.
// Spans of the long loop's states from this many pixels take it: its passes over whole lanes
// cost less than the pixels one by one.
constexpr int LONG_FROM = 6;

template <bool Textured, bool ZTest, int Blend, int Target>
void shade_span_fused(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d)
{
    uint16_t* zrow = ZTest ? reinterpret_cast<uint16_t*>(surface_row(p.depth_surface, y)) + x0 : nullptr;
    uint8_t* row = surface_row(p.target_surface, y);
    uint16_t* row16 = reinterpret_cast<uint16_t*>(row) + x0;
    uint32_t* row32 = reinterpret_cast<uint32_t*>(row) + x0;
    if (n > FUSED_MAX || (p.long_fused && n >= LONG_FROM)) {
        if constexpr (Blend == 0)
            if (p.specular || p.fog) {
                if constexpr (lit_target(Target))
                    return lit_span<Target, Textured, ZTest, false>(p, y, x0, n, a, d);
                else
                    return shade_span_long<Textured, ZTest, Blend, Target, true>(p, y, x0, n, a, d);
            }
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
            zi = depth_value(z);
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

// Spans of two textured stages (see two_texture_span).
template <bool ZTest, int Target>
void shade_span_two_textures(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d)
{
    if constexpr (lit_target(Target))
        lit_span<Target, true, ZTest, true>(p, y, x0, n, a, d);
    else
        shade_span_long<true, ZTest, 0, Target, true, true>(p, y, x0, n, a, d);
}

struct PickFused {
    template <bool T, bool Z, int B, int Tg> static SpanFn at() { return &shade_span_fused<T, Z, B, Tg>; }
};

// What shade_span_fused gives a longer textured span without specular or fog, its texels
// from given columns.
struct PickLong {
    template <bool T, bool Z, int B, int Tg> static LongSpanFn at() { return &shade_span_long<T, Z, B, Tg>; }
};

} // namespace

SpanFn fused_span(bool textured, bool ztest, int blend, int target)
{
    return span_for_states<PickFused>(textured, ztest, blend, target);
}

LongSpanFn long_span(bool ztest, int blend, int target)
{
    return span_for_states<PickLong>(true, ztest, blend, target);
}

SpanFn two_texture_span(const Pipeline& p)
{
    // Any op but a select multiplies its arguments; an argument not the texture reads the
    // colour so far (the diffuse at the first stage, the current colour at the second).
    auto times_texture = [&](int s) {
        return p.uses_texture[s] && p.colour_op[s] != D3DTOP_SELECTARG1 && p.colour_op[s] != D3DTOP_SELECTARG2 &&
               (p.colour_arg1[s] == D3DTA_TEXTURE) != (p.colour_arg2[s] == D3DTA_TEXTURE);
    };
    const uint32_t other = p.colour_arg1[1] == D3DTA_TEXTURE ? p.colour_arg2[1] : p.colour_arg1[1];
    if (!p.fast || p.stages != 2 || p.blend || p.alpha_test || !times_texture(0) || !times_texture(1) ||
        other == D3DTA_DIFFUSE)
        return nullptr;
    switch (p.target) {
    case TargetKind::R565:
        return p.ztest ? &shade_span_two_textures<true, int(TargetKind::R565)>
                       : &shade_span_two_textures<false, int(TargetKind::R565)>;
    case TargetKind::R555:
        return p.ztest ? &shade_span_two_textures<true, int(TargetKind::R555)>
                       : &shade_span_two_textures<false, int(TargetKind::R555)>;
    default:
        return p.ztest ? &shade_span_two_textures<true, int(TargetKind::X888)>
                       : &shade_span_two_textures<false, int(TargetKind::X888)>;
    }
}

} // namespace OT2_RASTER_ISA
} // namespace platform::raster_detail
