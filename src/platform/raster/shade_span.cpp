// Span shading, the general path: any stages, the alpha test, any blend factors, specular
// and fog, each a pass over the chunk's channels. The fused loops (shade_fused.cpp) give the
// same pixels for the states they take.
#include "platform/raster/raster_internal.h"

#include <cstring>

namespace platform::raster_detail {
// Per-pixel state lives in arrays of CHUNK entries that each pass reads and rewrites: depth
// decides which pixels live, the texture stages build the current colour, then come key and alpha
// test, specular and fog, blending, packing and the masked store. A failed test only clears the
// pixel's live entry, so later passes still compute it and the stores leave it out. The inline
// namespace keeps the symbols of each instruction set's build apart.
inline namespace OT2_RASTER_ISA {

namespace {

// Channel arrays of one chunk of pixels.
struct Channels {
    int32_t r[CHUNK], g[CHUNK], b[CHUNK], a[CHUNK];
};

// Each value is worked out from the start rather than summed step by step, so rounding error does
// not build up: start 10, step 0.5 gives 12 at pixel 4. A channel with no step is clamped once and
// filled.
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

// Indices run r, g, b, and anything else gives alpha. Callers that write through the result cast
// the const away, which is valid only for Channels not themselves const.
const int32_t* channel(const Channels& c, int ch) { return ch == 0 ? c.r : ch == 1 ? c.g : ch == 2 ? c.b : c.a; }

// `out` may be one of the arguments: memcpy must not be given overlapping arrays, so a select onto
// itself is skipped, and the product reads each entry before writing it.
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

} // namespace

// `a` holds the values at pixel x0 and `d` their change per pixel. Past the two hand-offs below, n
// must not exceed CHUNK, the size of every array here.
void shade_span(const Pipeline& p, int y, int x0, int n, const Attr& a, const Attr& d)
{
    // Short spans, and spans of any length of the states the long loop takes, go fused.
    if (p.fused && (n <= FUSED_MAX || p.long_fused)) {
        p.fused(p, y, x0, n, a, d);
        return;
    }
    // A null result means no special loop for these two stages, and the general passes go on.
    if (p.stages == 2)
        if (const SpanFn two = two_texture_span(p)) return two(p, y, x0, n, a, d);
    uint8_t live[CHUNK];
    uint16_t zv[CHUNK] = {};
    uint32_t texel[RASTER_STAGES][CHUNK];
    if (!p.ztest) std::memset(live, 1, size_t(n)); // the depth test sets every entry
    // Null without a depth surface, and the depth test reads it unchecked, so p.ztest must imply
    // one.
    uint16_t* zrow = p.depth_surface ? reinterpret_cast<uint16_t*>(surface_row(p.depth_surface, y)) + x0 : nullptr;
    bool any_dead = false;

    if (p.ztest) {
        for (int i = 0; i < n; ++i) {
            float z = a.z + d.z * float(i);
            int zi = depth_value(z);
            zv[i] = uint16_t(zi);
        }
        // With 5 of 8 pixels alive the span goes on and any_dead selects the masked store; with
        // none it ends before any texture is sampled.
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
    // The current colour starts as the diffuse one, so a first stage that asks for D3DTA_CURRENT
    // reads diffuse.
    for (int ch = 0; ch < 4; ++ch)
        std::memcpy(const_cast<int32_t*>(channel(cur, ch)), channel(diffuse, ch), sizeof(int32_t) * size_t(n));
    for (int s = 0; s < p.stages; ++s) {
        // `tex` is shared by the stages. One without a texture leaves the previous stage's texels
        // in it, which is why src checks uses_texture before handing it out.
        if (p.uses_texture[s]) {
            const uint32_t* tx = texel[s];
            for (int i = 0; i < n; ++i) {
                tex.r[i] = int32_t((tx[i] >> 16) & 0xFF);
                tex.g[i] = int32_t((tx[i] >> 8) & 0xFF);
                tex.b[i] = int32_t(tx[i] & 0xFF);
                tex.a[i] = int32_t(tx[i] >> 24);
            }
        }
        // Whatever is neither diffuse nor an available texture reads the current colour.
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
        // Arguments may be `cur` itself. That works in place because each pass reads and writes
        // the same one channel.
        for (int ch = 0; ch < 3; ++ch)
            apply_op(p.colour_op[s], channel(c1, ch), channel(c2, ch), const_cast<int32_t*>(channel(cur, ch)), n);
        std::memcpy(cur.a, alpha, sizeof(int32_t) * size_t(n));
    }

    // Alpha is masked off: texel 0xFF000000 is dropped, 0xFF000001 stays. The key reads stage 0's
    // texels, so that stage must have a texture.
    if (p.colour_key)
        for (int i = 0; i < n; ++i)
            if ((texel[0][i] & 0x00FFFFFFu) == 0) live[i] = 0, any_dead = true;
    // Tests the alpha left by the last stage; specular and fog below change only the colour.
    if (p.alpha_test)
        for (int i = 0; i < n; ++i)
            if (!compare(p.alpha_func, cur.a[i], p.alpha_ref)) live[i] = 0, any_dead = true;

    // Specular is added before fog, so fog also covers the highlight. The specular alpha is the
    // fog factor: 255 keeps the pixel's colour, 0 leaves the fog colour.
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
    // Both pointers address the same row; only the one matching the target's pixel size may be
    // used.
    uint16_t* row16 = reinterpret_cast<uint16_t*>(row) + x0;
    uint32_t* row32 = reinterpret_cast<uint32_t*>(row) + x0;
    if (p.blend) {
        Channels dst;
        switch (p.target) {
        case TargetKind::R565:
            for (int i = 0; i < n; ++i) {
                // The top bits are repeated below, so full intensity stays full: red 31 gives 248
                // | 7 = 255, green 63 gives 252 | 3 = 255.
                int32_t v = row16[i], r = v >> 11, g = (v >> 5) & 63, b = v & 31;
                dst.r[i] = (r << 3) | (r >> 2), dst.g[i] = (g << 2) | (g >> 4), dst.b[i] = (b << 3) | (b >> 2);
            }
            break;
        case TargetKind::R555:
            for (int i = 0; i < n; ++i) {
                // Red needs its mask here, as bit 15 is not part of the colour.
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
        // The destination's alpha is never loaded, so dst.a holds nothing usable.
        blend_channel(p.src_blend, p.dst_blend, cur.r, cur.a, dst.r, n);
        blend_channel(p.src_blend, p.dst_blend, cur.g, cur.a, dst.g, n);
        blend_channel(p.src_blend, p.dst_blend, cur.b, cur.a, dst.b, n);
    }

    uint32_t packed[CHUNK];
    switch (p.target) {
    case TargetKind::R565:
        // The pattern follows the pixel's position on the surface, not in the chunk, so it runs on
        // unbroken where one span ends and the next begins.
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
        // Channels must lie within 0 to 255, or one would spill into its neighbour. The top byte
        // is written as zero.
        for (int i = 0; i < n; ++i) packed[i] = uint32_t(cur.r[i] << 16 | cur.g[i] << 8 | cur.b[i]);
        break;
    }
    // The unmasked stores ignore `live`, so any step that clears an entry must also set any_dead.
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
    // Depth goes last, once the key and alpha test have cleared their pixels, so the holes of a
    // cut-out texture do not hide what is drawn behind them later. Without the depth test zv holds
    // no depths, and nothing is written.
    if (p.ztest && p.zwrite) {
        for (int i = 0; i < n; ++i)
            if (live[i]) zrow[i] = zv[i];
    }
}

} // namespace OT2_RASTER_ISA
} // namespace platform::raster_detail
