// The rasterizer's types that the device and every build of its stages share: the draw
// call's pipeline, the span and attribute types, the row sets, and the table of a build's
// stage entry points. No code here is built for a particular instruction set.
#pragma once
#include <cstdint>

#include "platform/raster.h"

namespace platform::raster_detail {

constexpr int CHUNK = 64;
constexpr int FUSED_MAX = 16; // longest span the fused loop takes
static_assert(CHUNK % 8 == 0 && FUSED_MAX % 4 == 0, "span arrays hold whole lanes");

struct Attr;
struct StageTexture;
// Texels of a span of n pixels from texture coordinate set `coord`, one sampler per filter and
// address mode so the pixel loop carries no state branches. `out` has room for n rounded up to
// a multiple of 4 (the fast paths fill whole lanes).
using TexelSpanFn = void (*)(const StageTexture&, const Attr&, const Attr&, int n, uint32_t* out);

struct StageTexture {
    const uint32_t* texels = nullptr;
    int w = 0, h = 0;
    bool pow2 = false;
    bool clamp = false;
    bool linear = false;
    int coord = 0;
    TexelSpanFn span = nullptr;
    // Row r's first and last column not black at 2r, 2r + 1 (first > last: none); null where
    // the draw call has no use for them.
    const int32_t* shown = nullptr;
};

enum class TargetKind { R565, R555, X888 };

struct Attr {
    float z, q;
    float uq[2], vq[2];
    float d[4]; // diffuse r, g, b, a
    float s[4]; // specular r, g, b, a
};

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
    // Every pixel takes the first's columns (a texture coordinate that does not change along
    // the row: one texel stretched over it).
    bool uniform = false;
};

enum { LONG_ALPHA_TEXTURE, LONG_ALPHA_PRODUCT, LONG_ALPHA_DIFFUSE };

struct Pipeline;
struct RasterIsa;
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
    // 0 no blending, 1 added (ONE, ONE), 2 alpha-blended (SRCALPHA, INVSRCALPHA), 3 any other.
    int blend_kind = 0;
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
    const RasterIsa* isa = nullptr; // the build of the stages that draws the call
    // Triangle spans no pixel of which can pass the depth test are dropped before their
    // pixels (a LESS or LESSEQUAL test; depth_early_out.h).
    bool early_out = false;
};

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

using Vertex = RasterDevice::Vertex;

// The entry points of one build of the stages (raster_internal.h), so the device draws with
// the build it picked for the call.
struct RasterIsa {
    TexelSpanFn (*texel_span_for)(const StageTexture& t, bool fast);
    SpanFn (*fused_span)(bool textured, bool ztest, int blend, int target);
    LongSpanFn (*long_span)(bool ztest, int blend, int target);
    void (*draw_triangle)(const Pipeline& p, const Vertex& v0, const Vertex& v1, const Vertex& v2, const Rows& rows);
    void (*draw_line)(const Pipeline& p, const Vertex& a, const Vertex& b, const Rows& rows);
    void (*draw_point)(const Pipeline& p, const Vertex& a, const Rows& rows);
    void (*draw_quad)(const Pipeline& p, const Vertex* const* v, const Rows& rows);
};

// Baseline x86-64 (SSE2), and where the compiler can build it, AVX2: the same operations in
// the same order (no fused multiply-add), so the same pixels. The AVX2 build rests on GCC's
// target pragma, which clang does not take (it builds the baseline only).
extern const RasterIsa raster_isa_sse2;
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define OT2_RASTER_HAVE_AVX2 1
extern const RasterIsa raster_isa_avx2;
#endif

// render_state.cpp: everything a draw call needs from the device's states.
void prepare_pipeline(Pipeline& p, const uint32_t* rs, const uint32_t (*tss_)[D3DTSS_COUNT], Surface* const* textures_,
                      Surface* target_, Surface* depth_, Rect viewport);

// The build of the stages a draw call made now uses (see raster_set_avx2).
const RasterIsa& current_isa();

// Moves whenever a setting that prepare_pipeline reads besides the device's own states
// changes (fast paths, depth early-out, AVX2): a pipeline prepared before it is stale.
uint32_t pipeline_settings_serial();

} // namespace platform::raster_detail
