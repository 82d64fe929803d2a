// Screen-aligned quads (text, sprites, 2D layers): the two triangles of a rectangle walked in
// one pass, their rows shaded with what stays the same from row to row worked out once.
#include "platform/raster/raster_internal.h"
#include "platform/raster/pixel_lanes.h"

#include <algorithm>
#include <bit>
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
        using Lanes = TexelPlace<Linear, W, true>; // without branches
        // In locals: read through the references, they might alias the columns written, and
        // the loop would not vectorise.
        const float start = a.uq[c], step = d.uq[c];
        const int size = t.w;
        for (int b = 0; b < n; b += 8)
            for (int i = b; i < b + 8; ++i) {
                const Lanes pu = Lanes::at((start + step * float(i)) * w, size);
                u0[i] = pu.i0, u1[i] = pu.i1, wu[i] = pu.weight;
            }
        std::copy(k, k + 3, key);
        columns = n;
        uniform = step == 0.0f; // start + 0 * i is start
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
template <bool Linear>
void add_565_row(const Pipeline& p, int y, int x0, int n, const Attr& a, const RowColumns& given);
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
    // Rows of a register's width or more: cheaper a register at a time than pixel by pixel.
    if (Blend == 1 && Target == int(TargetKind::R565) && n >= 8) {
        RowColumns given{u0, u1, wu, r0, r1, pv.weight};
        given.uniform = q.row.uniform;
        return add_565_row<Linear>(p, y, x0, n, a, given);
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
// A long row of a sprite quad added to a 565 target (the star map's and the menu's glows):
// shade_span_long's arithmetic, pixel for pixel, in one pass over the row a register of
// pixels at a time (each byte of a colour in a 16-bit lane, a channel a register) instead of
// a pass a stage. The row's depth, colour and texel row are its first pixel's (rows_constant).
template <bool Linear>
void add_565_row(const Pipeline& p, int y, int x0, int n, const Attr& a, const RowColumns& given)
{
    using L = RowLanes;
    using V = typename L::V;
    constexpr int N = L::N;
    const bool ztest = p.ztest && p.depth_surface;
    const int zi = ztest ? depth_value(a.z) : 0;
    int z_lo = 0, z_hi = 65535;
    if (ztest) depth_pass_range(p.zfunc, zi, z_lo, z_hi);
    const bool z_outside = ztest && p.zfunc == D3DCMP_NOTEQUAL;
    if (z_lo > z_hi && !z_outside) return; // no stored depth lets a pixel through
    const bool zwrite = ztest && p.zwrite;
    uint16_t* zrow = ztest ? reinterpret_cast<uint16_t*>(surface_row(p.depth_surface, y)) + x0 : nullptr;
    uint16_t* row = reinterpret_cast<uint16_t*>(surface_row(p.target_surface, y)) + x0;
    const V zero = L::set1(0), all = L::set1(-1);
    const V z_from = L::set1(z_lo), z_span = L::set1(z_hi - z_lo), z_new = L::set1(zi), z_flip = z_outside ? all : zero;
    // The lanes whose stored depth lets the pixel through.
    auto z_pass = [&](V z) { return L::xor_(L::eq(L::subs_u(L::sub(z, z_from), z_span), zero), z_flip); };
    // The rows' depths and colours on their way in while the texels are fetched (a pass a
    // register at a time does too little between its loads to hide their misses).
    prefetch_bytes(row, size_t(n) * 2);
    if (zrow) prefetch_bytes(zrow, size_t(n) * 2);
    alignas(32) uint32_t texels[CHUNK + N];
    gather_row<Linear>(given, n, texels);
    std::fill(texels + n, texels + n + N, 0u); // a last register's lanes past the row
    const V diffuse[3] = {L::set1(clamp255(a.d[0])), L::set1(clamp255(a.d[1])), L::set1(clamp255(a.d[2]))};
    const V c255 = L::set1(255), rgb = L::set1_32(0x00FFFFFFu);
    // The dither's biases of the row's columns for the first triangle and the second (pixels
    // from `split` on), chosen lane by lane.
    const int split = std::min(given.split, n);
    const DitherLanes<L> first(p, y, x0, triangle_dither_dx, triangle_dither_dy);
    const DitherLanes<L> second = split < n ? DitherLanes<L>(p, y, x0, given.dither_dx, given.dither_dy) : first;
    for (int i = 0; i < n; i += N) {
        // A last register of fewer pixels from copies of the rows.
        const int count = std::min(N, n - i);
        alignas(32) uint16_t z_copy[N], c_copy[N];
        uint16_t *zp = zrow ? zrow + i : nullptr, *cp = row + i;
        if (count < N) {
            for (int j = 0; j < N; ++j) {
                z_copy[j] = zp && j < count ? zp[j] : 0;
                c_copy[j] = j < count ? cp[j] : 0;
            }
            zp = zp ? z_copy : nullptr, cp = c_copy;
        }
        V pass = all, z_old = zero;
        if (zp) {
            z_old = L::load(zp);
            pass = z_pass(z_old);
        }
        const V t0 = L::load(texels + i), t1 = L::load(texels + i + N / 2);
        if (p.colour_key) { // black texels keyed out
            const V k0 = L::eq32(L::and_(t0, rgb), zero), k1 = L::eq32(L::and_(t1, rgb), zero);
            pass = L::andnot(L::in_order(L::packs32(k0, k1)), pass);
        }
        if (L::none(pass)) continue;
        V c[3];
        texel_channels<L>(t0, t1, c);
        // The target's colour as 0..255 channels.
        const V old = L::load(cp);
        const V r5 = L::srli(old, 11), g6 = L::and_(L::srli(old, 5), L::set1(63)), b5 = L::and_(old, L::set1(31));
        const V dst[3] = {L::or_(L::slli(r5, 3), L::srli(r5, 2)), L::or_(L::slli(g6, 2), L::srli(g6, 4)),
                          L::or_(L::slli(b5, 3), L::srli(b5, 2))};
        // mul255 of texel and diffuse, then the sum clamped.
        for (int ch = 0; ch < 3; ++ch) c[ch] = L::min(L::add(mul255_lanes<L>(c[ch], diffuse[ch]), dst[ch]), c255);
        // The second triangle's biases from `split` on.
        const V from_split = L::gt(L::add(L::index(), L::set1(i - split)), all);
        const V packed = pack_565<L>(c, first, select_lanes<L>(from_split, second.five, first.five),
                                     select_lanes<L>(from_split, second.six, first.six));
        // Every pixel written back, kept or replaced (this thread's row).
        L::store(cp, select_lanes<L>(pass, packed, old));
        if (zwrite) L::store(zp, select_lanes<L>(pass, z_new, z_old));
        if (count < N)
            for (int j = 0; j < count; ++j) {
                row[i + j] = c_copy[j];
                if (zwrite) zrow[i + j] = z_copy[j];
            }
    }
}
#endif

// A long row of a quad from given texel columns: added to a 565 target above, else the fused
// long span.
template <bool Linear>
void long_row(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d, const RowColumns& given)
{
#if defined(__SSE2__)
    if (p.blend && p.src_blend == D3DBLEND_ONE && p.dst_blend == D3DBLEND_ONE && p.target == TargetKind::R565)
        return add_565_row<Linear>(p, y, x0, n, a, given);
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
    const float w = a.q != 0.0f ? 1.0f / a.q : 0.0f;
    ColumnCache& cols = q.chunk[std::min(slot, QuadRows::CHUNK_SLOTS - 1)];
    cols.fill<Linear, W>(t, a, d, w, n);
    const TexelPlace<Linear, W, true> pv = TexelPlace<Linear, W, true>::at(a.vq[t.coord] * w, t.h);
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

} // namespace OT2_RASTER_ISA
} // namespace platform::raster_detail
