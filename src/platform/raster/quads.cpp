// Screen-aligned quads (text, sprites, 2D layers): the two triangles of a rectangle walked in
// one pass, their rows shaded with what stays the same from row to row worked out once.
#include "platform/raster/raster_internal.h"
#include "platform/raster/lanes16.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace platform::raster_detail {
inline namespace OT2_RASTER_ISA {

// Rows of screen-aligned quads drawn with one textured stage times the colour (text, sprites):
// where colour, rhw, depth and v are constant along every row of a triangle, its rows are
// shaded here with the arithmetic of the fused span, pixel for pixel, whatever their length,
// and what stays the same from row to row (the texel columns of rows that start at the same
// place) is worked out once.

// float(i) for the columns of a chunk: loaded a register at a time, where converting them
// costs the fill loop a scalar insert per column.
struct ColumnIndex {
    alignas(32) float of[CHUNK];
    constexpr ColumnIndex() : of{}
    {
        for (int i = 0; i < CHUNK; ++i) of[i] = float(i);
    }
};
inline constexpr ColumnIndex COLUMN_INDEX;

// Texel columns of a span (u0, u1, wu of RowColumns), kept for the next span that starts
// at the same texture coordinate with the same steps.
struct ColumnCache {
    uint32_t key[3] = {~0u, ~0u, ~0u};
    int columns = 0;
    bool uniform = false; // a step of 0: every column the first's
    int u0[CHUNK], u1[CHUNK];
    uint32_t wu[CHUNK];
    // Those of n pixels from a (steps d) at rhw 1 / w: texel_span_fast's places.
    template <bool Linear, int W>
    void fill(const StageTexture& t, const Attr& a, const Attr& d, float w, int n)
    {
        const int c = t.coord;
        const uint32_t k[3] = {std::bit_cast<uint32_t>(a.uq[c]), std::bit_cast<uint32_t>(d.uq[c]),
                               std::bit_cast<uint32_t>(w)};
        if (k[0] == key[0] && k[1] == key[1] && k[2] == key[2]) {
            if (n <= columns) return;
            // A row longer than the last with the same start (the triangle widening along a
            // quad's diagonal): the chunk's every column, so the rows after it find theirs.
            n = CHUNK;
        }
        // Whole blocks of eight (the last few columns unused): the loop is the vector loop
        // alone, with no one-at-a-time end (the short rows of a quad's pieces would spend
        // most of their time there).
        n = std::min(CHUNK, (n + 7) & ~7);
        // In locals: read through the references, they might alias the columns written, and
        // the loop would not vectorise.
        const float start = a.uq[c], step = d.uq[c];
        const int size = t.w;
        auto places = [&]<bool Limited>() {
            using Lanes = TexelPlace<Linear, W, true, Limited>; // without branches
            for (int b = 0; b < n; b += 8)
                for (int i = b; i < b + 8; ++i) {
                    const Lanes pu = Lanes::at((start + step * COLUMN_INDEX.of[i]) * w, size);
                    u0[i] = pu.i0, u1[i] = pu.i1, wu[i] = pu.weight;
                }
        };
        // Each step of a column's coordinate is rounded monotonically, so the coordinates lie
        // between the first's and the last's: where both are within the limit, so is every one.
        auto inside = [&](float i) {
            const float f = (start + step * i) * w * float(size) - (Linear ? 0.5f : 0.0f);
            return f > -TexelPlace<Linear, W>::LIMIT && f < TexelPlace<Linear, W>::LIMIT;
        };
        if (inside(0.0f) && inside(COLUMN_INDEX.of[n - 1]))
            places.template operator()<false>();
        else
            places.template operator()<true>();
        std::copy(k, k + 3, key);
        columns = n;
        uniform = step == 0.0f; // start + 0 * i is start
    }
};

struct QuadRows {
    // The texel columns of the last row that started at their key.
    ColumnCache row;
    // 1 / rhw (0 for 0), the texel span's, kept for the next row of the same rhw (a sprite's
    // every row): the divide would start each row's chain to its texel row.
    bool rhw_ready = false;
    uint32_t rhw_key = 0;
    float rhw_w = 0;
    float w_of(float q)
    {
        if (!rhw_ready || std::bit_cast<uint32_t>(q) != rhw_key) {
            rhw_w = q != 0.0f ? 1.0f / q : 0.0f;
            rhw_key = std::bit_cast<uint32_t>(q);
            rhw_ready = true;
        }
        return rhw_w;
    }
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

namespace {

// With one depth zi for a row, the depth test passes where the stored depth lies in lo..hi
// (outside it for not-equal); lo > hi: nowhere.
void depth_pass_range(uint32_t zfunc, int zi, int& lo, int& hi)
{
    lo = 0, hi = 65535;
    switch (zfunc) {
    case D3DCMP_NEVER: lo = 1, hi = 0; break;
    case D3DCMP_LESS: lo = zi + 1; break;
    case D3DCMP_EQUAL:
    case D3DCMP_NOTEQUAL: lo = hi = zi; break;
    case D3DCMP_LESSEQUAL: lo = zi; break;
    case D3DCMP_GREATER: hi = zi - 1; break;
    case D3DCMP_GREATEREQUAL: hi = zi; break;
    default: break;
    }
}

#if defined(__SSE2__)
// The tests of a row of one depth (a's) from x0 on; false where no pixel can pass.
bool row_tests(const Pipeline& p, int y, int x0, const Attr& a, BlendRowTests& z)
{
    if (p.ztest && p.depth_surface) {
        z.row = true;
        z.zi = depth_value(a.z);
        depth_pass_range(p.zfunc, z.zi, z.lo, z.hi);
        z.outside = p.zfunc == D3DCMP_NOTEQUAL;
        if (z.lo > z.hi && !z.outside) return false; // no stored depth lets a pixel through
        z.write = p.zwrite;
        z.zrow = reinterpret_cast<uint16_t*>(surface_row(p.depth_surface, y)) + x0;
    }
    z.key = p.colour_key;
    return true;
}

// Whether black texels leave the target as it is in the rows of the 565 blend pass: keyed
// out, or added with no depth to write.
bool black_drops_out(const Pipeline& p, int blend)
{
    return p.colour_key || (blend == 1 && !(p.ztest && p.depth_surface && p.zwrite));
}

// Where black drops out: the pixels from..to-1 of a row of n that may show, the others
// reading only black texels (the four of a bilinear pixel, of the rows its weight reads),
// whose mix is black.
template <bool Linear>
void shown_pixels(const StageTexture& t, const RowColumns& r, int n, int& from, int& to)
{
    from = 0, to = n;
    if (!t.shown) return;
    int first = 0, last = -1;
    auto take = [&](const uint32_t* row) {
        const int32_t* s = t.shown + 2 * ((row - t.texels) / t.w);
        if (s[0] > s[1]) return;
        if (first > last)
            first = s[0], last = s[1];
        else
            first = std::min(first, s[0]), last = std::max(last, s[1]);
    };
    take(r.r0);
    if (Linear && r.wv != 0) take(r.r1);
    if (first == 0 && last == t.w - 1) return; // every column shows
    from = 0, to = 0;
    if (first > last) return;
    if (r.uniform) { // every pixel the first's
        const bool shows = (r.u0[0] >= first && r.u0[0] <= last) || (Linear && r.u1[0] >= first && r.u1[0] <= last);
        to = shows ? n : 0;
        return;
    }
    // The first and the last shown among count pixels of columns c0, c1 (count: none).
    const uint32_t lo = uint32_t(first), span = uint32_t(last - first);
    auto shows = [&](const int* c0, const int* c1, int i) {
        return uint32_t(c0[i]) - lo <= span || (Linear && uint32_t(c1[i]) - lo <= span);
    };
#if defined(OT2_RASTER_AVX2_BUILD)
    // Eight pixels' shown lanes (bit j: pixel i + j): unsigned c - lo <= span as a signed compare
    // of both sides with the top bit flipped.
    const __m256i from_lo = _mm256_set1_epi32(int(lo)), flip = _mm256_set1_epi32(int(0x80000000u)),
                  top = _mm256_set1_epi32(int(span ^ 0x80000000u));
    auto shown8 = [&](const int* c0, const int* c1, int i) {
        auto outside = [&](const int* c) {
            const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + i));
            return _mm256_cmpgt_epi32(_mm256_xor_si256(_mm256_sub_epi32(at, from_lo), flip), top);
        };
        __m256i out = outside(c0);
        if (Linear) out = _mm256_and_si256(out, outside(c1));
        return ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(out))) & 0xFFu;
    };
#endif
    auto first_of = [&](const int* c0, const int* c1, int count) {
        int i = 0;
#if defined(OT2_RASTER_AVX2_BUILD)
        for (; i + 8 <= count; i += 8)
            if (const unsigned m = shown8(c0, c1, i)) return i + std::countr_zero(m);
#endif
        for (; i < count; ++i)
            if (shows(c0, c1, i)) return i;
        return count;
    };
    auto last_of = [&](const int* c0, const int* c1, int count) {
        int i = count;
#if defined(OT2_RASTER_AVX2_BUILD)
        for (; i >= 8; i -= 8)
            if (const unsigned m = shown8(c0, c1, i - 8)) return i - 8 + 31 - std::countl_zero(m);
#endif
        for (; i > 0; --i)
            if (shows(c0, c1, i - 1)) return i - 1;
        return count;
    };
    const int split = std::clamp(r.split, 0, n);
    // The first from the left, then the last from the right: each part's columns on their own.
    from = first_of(r.u0, r.u1, split);
    if (from == split) from = split + first_of(r.u0b, r.u1b, n - split);
    if (from == n) return void(to = n);
    int at = n - split > 0 ? last_of(r.u0b, r.u1b, n - split) : n - split;
    if (at < n - split) {
        to = split + at + 1;
    } else {
        at = last_of(r.u0, r.u1, split);
        to = at + 1; // from < n: some pixel shows
    }
}

// r from its pixel `from` on.
RowColumns columns_from(const RowColumns& r, int from)
{
    RowColumns o = r;
    if (from == 0) return o;
    if (from < r.split) {
        if (!r.uniform) o.u0 += from, o.u1 += from, o.wu += from;
        o.split = r.split - from;
    } else {
        if (!r.uniform) o.u0b += from - r.split, o.u1b += from - r.split, o.wub += from - r.split;
        o.u0 = o.u0b, o.u1 = o.u1b, o.wu = o.wub;
        o.split = 0;
    }
    return o;
}

// The texels of a row of n, where black drops out only those of its pixels from..to-1 that may
// show (black elsewhere, which is what they mix to).
template <bool Linear>
void gather_shown(const StageTexture& t, const RowColumns& r, int n, uint32_t* out, int& from, int& to)
{
    shown_pixels<Linear>(t, r, n, from, to);
    std::fill(out, out + from, 0u);
    std::fill(out + to, out + n, 0u);
    if (from < to) gather_row<Linear>(columns_from(r, from), to - from, out + from);
}

template <bool Linear>
void blend_565_row(const Pipeline& p, int blend, int y, int x0, int n, const Attr& a, const Attr& d,
                   const RowColumns& given);
#endif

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
        q.zi = depth_value(a.z);
        depth_pass_range(p.zfunc, q.zi, q.z_lo, q.z_hi);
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
#if defined(__SSE2__)
    // Rows of a register's width or more: cheaper a register at a time than pixel by pixel
    // (blended by the alpha where the long span's alpha stands for the stage's).
    if ((Blend == 1 || (Blend == 2 && p.long_fused)) && Target == int(TargetKind::R565) && n >= 8) {
        RowColumns given{u0, u1, wu, r0, r1, pv.weight};
        given.uniform = q.row.uniform;
        return blend_565_row<Linear>(p, Blend, y, x0, n, a, d, given);
    }
#endif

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

#if defined(__SSE2__)
// A long row of a sprite quad added or alpha-blended into a 565 target (the star map's and the
// menu's glows): its depth, colour and texel row are its first pixel's (rows_constant), so one
// depth is tested for the row; the texels gathered, then blend_565_span's one pass.
template <bool Linear>
void blend_565_row(const Pipeline& p, int blend, int y, int x0, int n, const Attr& a, const Attr& d,
                   const RowColumns& given)
{
    // Where black drops out, the row's black ends (a glow's rim) are left as they are.
    int from = 0, to = n;
    if (black_drops_out(p, blend)) {
        shown_pixels<Linear>(p.tex[0], given, n, from, to);
        if (from >= to) return;
    }
    const RowColumns shown = columns_from(given, from);
    x0 += from, n = to - from;
    BlendRowTests z;
    if (!row_tests(p, y, x0, a, z)) return;
    // The rows' depths and colours on their way in while the texels are fetched (a pass a
    // register at a time does too little between its loads to hide their misses).
    prefetch_bytes(surface_row(p.target_surface, y) + size_t(x0) * 2, size_t(n) * 2);
    if (z.zrow) prefetch_bytes(z.zrow, size_t(n) * 2);
    alignas(32) uint32_t texels[CHUNK];
    gather_row<Linear>(shown, n, texels);
    blend_565_span(blend, p, y, x0, n, a, d, texels, z, &shown);
}
#endif

// A long row of a quad from given texel columns: added or alpha-blended into a 565 target
// above, else the fused long span.
template <bool Linear>
void long_row(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d, const RowColumns& given)
{
#if defined(__SSE2__)
    if ((p.blend_kind == 1 || p.blend_kind == 2) && p.target == TargetKind::R565)
        return blend_565_row<Linear>(p, p.blend_kind, y, x0, n, a, d, given);
#endif
    p.fused_long(p, y, x0, n, a, d, &given);
}

// A chunk (the slot-th of its row) of a longer row of such a quad, shaded as shade_span
// shades it, with the texel columns of the chunk's slot.
template <bool Linear, int W>
void quad_chunk(const Pipeline& p, QuadRows& q, int slot, int y, int x0, int n, const Attr& a, const Attr& d)
{
    const StageTexture& t = p.tex[0];
    // texel_span_fast's one divide and one texel row (or pair).
    const float w = q.w_of(a.q);
    ColumnCache& cols = q.chunk[std::min(slot, QuadRows::CHUNK_SLOTS - 1)];
    cols.fill<Linear, W>(t, a, d, w, n);
    const TexelPlace<Linear, W> pv = TexelPlace<Linear, W>::at_inlined(a.vq[t.coord] * w, t.h);
    const uint32_t *r0 = t.texels + size_t(pv.i0) * size_t(t.w), *r1 = t.texels + size_t(pv.i1) * size_t(t.w);
    RowColumns given{cols.u0, cols.u1, cols.wu, r0, r1, pv.weight};
    given.uniform = cols.uniform;
    long_row<Linear>(p, y, x0, n, a, d, given);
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
    const int blend = p.blend_kind;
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
    const float w = q[first].w_of(a.q); // quad_chunk's
    using Place = TexelPlace<Linear, W>;
    const Place pv = Place::at_inlined(a.vq[tex.coord] * w, tex.h);
    if (!same(a.vq[tex.coord], b.vq[tex.coord])) {
        const Place pb = Place::at_inlined(b.vq[tex.coord] * w, tex.h);
        if (pv.i0 != pb.i0 || pv.i1 != pb.i1 || pv.weight != pb.weight) return false;
    }
    // Slot 0: the columns a one-chunk row of each triangle keeps.
    ColumnCache &ca = q[first].chunk[0], &cb = q[second].chunk[0];
    ca.fill<Linear, W>(tex, a, t[first].step, w, split);
    cb.fill<Linear, W>(tex, b, t[second].step, w, n - split);
    RowColumns given{ca.u0,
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
    given.uniform = ca.uniform && cb.uniform && ca.u0[0] == cb.u0[0] && ca.u1[0] == cb.u1[0] && ca.wu[0] == cb.wu[0];
    triangle_dither_dx = t[first].dither_dx;
    triangle_dither_dy = t[first].dither_dy;
    long_row<Linear>(p, y, xl[first], n, a, t[first].step, given);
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

#if defined(__SSE2__)
// The longest row drawn in one pass by quad_wide_row (longer ones go chunk by chunk).
constexpr int WIDE_MAX = 1024;

using QuadWideFn = bool (*)(const Pipeline&, QuadRows (&)[2], TrianglePlan (&)[2], int y, const bool (&on)[2],
                            const int (&xl)[2], const int (&xr)[2]);

// A row of a sprite quad longer than a chunk added or alpha-blended into a 565 target, its
// piece of either triangle or both side by side: each chunk's texels gathered as quad_chunk
// gathers them, from the columns of its slot, then one blend pass over the row (the second
// piece's pixels with their own dither), where chunk by chunk would pay a call, a depth
// set-up and an unaligned end for each. False, nothing drawn, where the pieces do not
// meet or their depth or colour differ (from rounding): those take the chunks one by one.
template <bool Linear, int W>
bool quad_wide_row(const Pipeline& p, QuadRows (&q)[2], TrianglePlan (&t)[2], int y, const bool (&on)[2],
                   const int (&xl)[2], const int (&xr)[2])
{
    int order[2] = {on[0] ? 0 : 1, 1}, pieces = 1;
    if (on[0] && on[1]) {
        order[0] = xl[0] < xl[1] ? 0 : 1, order[1] = 1 - order[0], pieces = 2;
        if (xr[order[0]] != xl[order[1]]) return false;
    }
    const int x0 = xl[order[0]], n = xr[order[pieces - 1]] - x0;
    if (n <= CHUNK || n > WIDE_MAX) return false;
    const bool depth = p.ztest && p.depth_surface;
    prefetch_bytes(surface_row(p.target_surface, y) + size_t(x0) * 2, size_t(n) * 2);
    if (depth) prefetch_bytes(surface_row(p.depth_surface, y) + size_t(x0) * 2, size_t(n) * 2);
    auto same = [](float x, float y) { return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y); };
    const StageTexture& tex = p.tex[0];
    using Place = TexelPlace<Linear, W>;
    alignas(32) uint32_t texels[WIDE_MAX];
    Attr first{};
    // Attribute indices among Attr's floats (start_at's).
    constexpr int jz = offsetof(Attr, z) / sizeof(float), jq = offsetof(Attr, q) / sizeof(float),
                  jd = offsetof(Attr, d) / sizeof(float);
    const int ju = int(offsetof(Attr, uq) / sizeof(float)) + tex.coord,
              jv = int(offsetof(Attr, vq) / sizeof(float)) + tex.coord;
    // The rhw and texel row of the last chunk that started afresh, for the next with the
    // same (the second piece's, mostly).
    bool placed = false;
    float placed_q = 0, placed_v = 0, w = 0;
    RowColumns given{nullptr, nullptr, nullptr, nullptr, nullptr, 0};
    const bool black = black_drops_out(p, p.blend_kind);
    int shown_from = black ? n : 0, shown_to = black ? 0 : n;
    for (int j = 0; j < pieces; ++j) {
        TrianglePlan& tk = t[order[j]];
        QuadRows& qk = q[order[j]];
        const int from = xl[order[j]], to = xr[order[j]];
        // What does not change along the row (rhw, depth, colour, texel row: no slope in x)
        // is the same at every chunk's start as at the first's: only u is worked out again.
        const bool flat = tk.ddx[jq] == 0.0 && tk.ddx[jv] == 0.0 && (!depth || tk.ddx[jz] == 0.0) &&
                          tk.ddx[jd] == 0.0 && tk.ddx[jd + 1] == 0.0 && tk.ddx[jd + 2] == 0.0 && tk.ddx[jd + 3] == 0.0;
        for (int x = from; x < to; x += CHUNK) {
            const int m = std::min(CHUNK, to - x);
            Attr& a = tk.start;
            if (x == from || !flat) {
                start_at(tk, x, y);
                if (x == x0)
                    first = a;
                else {
                    // The blend pass takes the first chunk's depth and colour for the row.
                    if (depth && !same(a.z, first.z)) return false;
                    for (int ch = 0; ch < 4; ++ch)
                        if (!same(a.d[ch], first.d[ch])) return false;
                }
                if (!placed || !same(a.q, placed_q) || !same(a.vq[tex.coord], placed_v)) {
                    w = qk.w_of(a.q); // quad_chunk's
                    const Place pv = Place::at_inlined(a.vq[tex.coord] * w, tex.h);
                    given.r0 = tex.texels + size_t(pv.i0) * size_t(tex.w);
                    given.r1 = tex.texels + size_t(pv.i1) * size_t(tex.w);
                    given.wv = pv.weight;
                    placed = true, placed_q = a.q, placed_v = a.vq[tex.coord];
                }
            } else if (tk.ddx[ju] != 0.0) {
                (&a.z)[ju] = plane_value(tk, ju, double(x) - tk.px0, double(y) - tk.py0);
            }
            ColumnCache& cols = qk.chunk[std::min((x - from) / CHUNK, QuadRows::CHUNK_SLOTS - 1)];
            cols.fill<Linear, W>(tex, a, tk.step, w, m);
            given.u0 = cols.u0, given.u1 = cols.u1, given.wu = cols.wu;
            given.uniform = cols.uniform;
            if (black) {
                int from, to;
                gather_shown<Linear>(tex, given, m, texels + (x - x0), from, to);
                if (from < to) shown_from = std::min(shown_from, int(x - x0) + from), shown_to = int(x - x0) + to;
            } else {
                gather_row<Linear>(given, m, texels + (x - x0));
            }
        }
    }
    // Where black drops out, the row's black ends are left as they are.
    if (shown_from >= shown_to) return true;
    BlendRowTests z;
    if (!row_tests(p, y, x0 + shown_from, first, z)) return true;
    // Only the split and the second piece's dither are read from it.
    RowColumns second{};
    second.split = std::max((pieces == 2 ? xr[order[0]] - x0 : n) - shown_from, 0);
    second.dither_dx = t[order[pieces - 1]].dither_dx;
    second.dither_dy = t[order[pieces - 1]].dither_dy;
    triangle_dither_dx = t[order[0]].dither_dx;
    triangle_dither_dy = t[order[0]].dither_dy;
    blend_565_span(p.blend_kind, p, y, x0 + shown_from, shown_to - shown_from, first, t[order[0]].step,
                   texels + shown_from, z, &second);
    return true;
}

struct PickQuadWide {
    template <bool L, int W> static QuadWideFn at() { return &quad_wide_row<L, W>; }
};

// The wide-row function for a draw call's states, null where they are not those (quad_chunk's
// states with a 565 target, added or alpha-blended).
QuadWideFn quad_wide_for(const Pipeline& p)
{
    const bool blend = p.blend_kind == 1 || p.blend_kind == 2;
    if (!p.long_fused || !p.fused_long || !blend || p.target != TargetKind::R565) return nullptr;
    return for_filter_and_wrap<PickQuadWide>(p.tex[0]);
}
#endif

} // namespace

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
#if defined(__SSE2__)
    const QuadWideFn wide = (row_fn[0] || row_fn[1]) && quad_long ? quad_wide_for(p) : nullptr;
#endif
    const int y0 = !live[0] ? t[1].y0 : !live[1] ? t[0].y0 : std::min(t[0].y0, t[1].y0);
    const int y1 = !live[0] ? t[1].y1 : !live[1] ? t[0].y1 : std::max(t[0].y1, t[1].y1);
    // Built in place: a default walk overwritten costs more than the walk itself on a glyph.
    auto walk_of = [&](int k) { return live[k] ? SideWalk(t[k].e) : SideWalk(); };
    SideWalk walk[2] = {walk_of(0), walk_of(1)};
    for (int y = rows.first_from(y0); y <= y1;) {
        const int last = int(std::min<int64_t>(y1, rows.stripe_last(y)));
        for (int k = 0; k < 2; ++k)
            if (live[k]) walk[k].start(y);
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
#if defined(__SSE2__)
            if (wide && (on[0] || on[1]) && (!on[0] || row_fn[0]) && (!on[1] || row_fn[1]) &&
                wide(p, q, t, y, on, xl, xr))
                continue;
#endif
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

} // namespace OT2_RASTER_ISA
} // namespace platform::raster_detail
