// Triangle set-up and edge walking: snapped vertices, attribute planes over the triangle, the
// columns each row covers, in chunks to the span shaders; lines and points.
#include "platform/raster/raster_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/compiler.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(OT2_RASTER_AVX2_BUILD)
#include <immintrin.h>
#endif

namespace platform::raster_detail {
inline namespace OT2_RASTER_ISA {

namespace {

void colour_channels(uint32_t c, float out[4])
{
    out[0] = float((c >> 16) & 0xFF);
    out[1] = float((c >> 8) & 0xFF);
    out[2] = float(c & 0xFF);
    out[3] = float(c >> 24);
}

// Per-vertex attribute values in the order of Attr.
void vertex_attrs(const RasterDevice::Vertex& v, float out[ATTRS])
{
    out[0] = v.z;
    out[1] = v.rhw;
    out[2] = v.uv[0][0] * v.rhw;
    out[3] = v.uv[1][0] * v.rhw;
    out[4] = v.uv[0][1] * v.rhw;
    out[5] = v.uv[1][1] * v.rhw;
    colour_channels(v.diffuse, out + 6);
    colour_channels(v.specular, out + 10);
}

// The farthest depth stored under n pixels of a row.
int farthest_stored(const uint16_t* zrow, int n)
{
#if defined(OT2_RASTER_AVX2_BUILD)
    if (n >= 16) {
        __m256i m = _mm256_setzero_si256();
        int i = 0;
        for (; i + 16 <= n; i += 16)
            m = _mm256_max_epu16(m, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zrow + i)));
        // The last pixels again with some before them: a maximum does not mind.
        if (i < n) m = _mm256_max_epu16(m, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zrow + n - 16)));
        __m128i h = _mm_max_epu16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
        h = _mm_max_epu16(h, _mm_srli_si128(h, 8));
        h = _mm_max_epu16(h, _mm_srli_si128(h, 4));
        h = _mm_max_epu16(h, _mm_srli_si128(h, 2));
        return _mm_cvtsi128_si32(h) & 0xFFFF;
    }
#endif
#if defined(__SSE2__)
    if (n >= 8) {
        // Unsigned maxima through signed ones: every depth less 32768.
        const __m128i bias = _mm_set1_epi16(int16_t(-32768));
        __m128i m = bias;
        int i = 0;
        for (; i + 8 <= n; i += 8)
            m = _mm_max_epi16(m, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(zrow + i)), bias));
        if (i < n)
            m = _mm_max_epi16(m, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(zrow + n - 8)), bias));
        m = _mm_max_epi16(m, _mm_srli_si128(m, 8));
        m = _mm_max_epi16(m, _mm_srli_si128(m, 4));
        m = _mm_max_epi16(m, _mm_srli_si128(m, 2));
        return (_mm_cvtsi128_si32(m) & 0xFFFF) ^ 0x8000;
    }
#endif
    int most = 0;
    for (int i = 0; i < n; ++i) most = std::max(most, int(zrow[i]));
    return most;
}

// Whether no pixel of the chunk of n pixels over `zrow` (its stored depths) can pass the
// depth test: its nearest depth, as the span computes its depths (start_at's start, then one
// step a pixel; the depths only grow or only shrink along it), is beyond every depth stored
// under it. `z_varies`: the triangle's depth is not the same at every pixel. (dx, dy): the
// chunk's (x, y) from the plan's first vertex, as start_at takes them.
OT2_ALWAYS_INLINE bool chunk_hidden(const Pipeline& p, const TrianglePlan& t, bool z_varies, const uint16_t* zrow,
                                    int n, double dx, double dy)
{
    float z0 = t.start.z;
    if (z_varies) z0 = float(t.f0[0] + t.ddx[0] * dx + t.ddy[0] * dy);
    const float z1 = z0 + t.step.z * float(n - 1);
    if (std::isnan(z0) || std::isnan(z1)) return false; // such depths store as 0: no early-out
    // Hidden when every stored depth is below `limit`: LESSEQUAL passes a depth up to the
    // stored one, LESS only below it.
    const int limit = depth_value(std::min(z0, z1)) + (p.zfunc == D3DCMP_LESS ? 1 : 0);
    // Its ends first: a span drawn in front of what is there shows at once.
    if (zrow[0] >= limit || zrow[n - 1] >= limit) return false;
    return farthest_stored(zrow, n) < limit;
}

// A stored depth at which any chunk of the triangle would show (chunk_hidden's limit for
// its farthest vertex), so that a chunk with one at either end skips chunk_hidden's
// arithmetic; beyond every depth (no such skip) when a vertex depth is not a number. Only a
// bound: where it errs, a hidden chunk is drawn, every pixel of it fails the depth test and
// nothing changes.
int shows_at(const Pipeline& p, const Vertex& v0, const Vertex& v1, const Vertex& v2)
{
    if (std::isnan(v0.z) || std::isnan(v1.z) || std::isnan(v2.z)) return 65536;
    return depth_value(std::max({v0.z, v1.z, v2.z})) + (p.zfunc == D3DCMP_LESS ? 1 : 0);
}

// A planned triangle's start values at a pixel, start_at's for every attribute at once: each
// varying one's f0 + ddx * dx + ddy * dy, the same operations in the same order in lanes of
// doubles, and the others as planned. For the triangles of many rows: its set-up costs more
// than start_at on a few.
struct StartLanes {
    static constexpr int N = 16; // the attributes, in whole registers
    static_assert(ATTRS <= N && sizeof(Attr) == ATTRS * sizeof(float));
    alignas(32) double f0[N], ddx[N], ddy[N];
    alignas(16) float planned[N];
    alignas(16) int32_t varies[N];
    void set(const TrianglePlan& t)
    {
        std::fill_n(f0, N, 0.0), std::fill_n(ddx, N, 0.0), std::fill_n(ddy, N, 0.0);
        std::fill_n(planned, N, 0.0f), std::fill_n(varies, N, 0);
        std::memcpy(planned, &t.start, sizeof(Attr));
        for (int u = 0; u < t.n_varying; ++u) {
            const int j = t.varying[u];
            f0[j] = t.f0[j], ddx[j] = t.ddx[j], ddy[j] = t.ddy[j];
            varies[j] = -1;
        }
    }
    // The start values at (dx, dy) from the plan's first vertex.
    void at(double dx, double dy, Attr& out) const
    {
        using Doubles = double OT2_VECTOR_SIZE(32);
        using Floats = float OT2_VECTOR_SIZE(16);
        using Bits = int32_t OT2_VECTOR_SIZE(16);
        alignas(16) float s[N];
        for (int k = 0; k < N; k += 4) {
            Doubles a, x, y;
            std::memcpy(&a, f0 + k, sizeof a);
            std::memcpy(&x, ddx + k, sizeof x);
            std::memcpy(&y, ddy + k, sizeof y);
            const Floats v = __builtin_convertvector(a + x * dx + y * dy, Floats);
            Bits keep, was;
            std::memcpy(&keep, varies + k, sizeof keep);
            std::memcpy(&was, planned + k, sizeof was);
            const Bits r = (Bits(v) & keep) | (was & ~keep);
            std::memcpy(s + k, &r, sizeof r);
        }
        std::memcpy(&out, s, sizeof(Attr));
    }
};

// EdgeWalk's rows behind SideWalk's face: the general path's (fast paths off), which the
// tests hold SideWalk's rows to.
class EveryEdgeWalk {
public:
    explicit EveryEdgeWalk(const Edge (&e)[3]) : e_(e) {}
    void start(int y) { walk_.start(e_, y); }
    bool row(int y, int64_t& xl, int64_t& xr) { return walk_.row(y, xl, xr); }

private:
    const Edge (&e_)[3];
    EdgeWalk walk_;
};

} // namespace

// Plans the triangle of vertices v at snapped positions X, Y. False: it draws nothing on
// our rows.
bool plan_triangle(const Pipeline& p, const Vertex* const* v, const int64_t* X, const int64_t* Y, const Rows& rows,
                   TrianglePlan& t)
{
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return false;
    if (p.dither) {
        // Overlapping sprites of one call each start the pattern elsewhere, taken from where
        // the triangle lies, so every thread and every run picks the same offset.
        const uint64_t h = uint64_t(X[0]) * 0x9E3779B97F4A7C15ull ^ uint64_t(Y[0]) * 0xC2B2AE3D27D4EB4Full ^
                           uint64_t(X[1]) * 0x165667B19E3779F9ull;
        triangle_dither_dx = t.dither_dx = int(h >> 60) & 3;
        triangle_dither_dy = t.dither_dy = int(h >> 62) & 3;
    }
    // Positive area is clockwise on the screen (y grows downward).
    if ((p.cull == D3DCULL_CCW && area < 0) || (p.cull == D3DCULL_CW && area > 0)) return false;
    int order[3] = {0, 1, 2};
    if (area < 0) {
        std::swap(order[1], order[2]);
        area = -area;
    }

    t.depth_only = p.black_adds_nothing && ((v[0]->diffuse | v[1]->diffuse | v[2]->diffuse) & 0x00FFFFFFu) == 0;
    if (t.depth_only && !p.zwrite) return false; // nothing it draws can change a pixel

    const int64_t ymin = std::min({Y[0], Y[1], Y[2]}), ymax = std::max({Y[0], Y[1], Y[2]});
    t.y0 = int(std::max<int64_t>(ceil_div(ymin, 16), p.viewport.top));
    t.y1 = int(std::min<int64_t>(floor_div(ymax, 16), p.viewport.bottom - 1));
    if (t.y0 > t.y1) return false;
    if (rows.first_from(t.y0) > t.y1) return false;

    // The attributes the spans read; the others stay zero.
    int used[ATTRS], n_used = 0;
    if (p.ztest) used[n_used++] = 0;
    if (p.uv_sets) used[n_used++] = 1;
    for (int k = 0; k < 2; ++k)
        if (p.uv_sets & (1u << k)) used[n_used++] = 2 + k, used[n_used++] = 4 + k;
    for (int j = 6; j < 10; ++j) used[n_used++] = j;
    if (p.needs_specular)
        for (int j = 10; j < ATTRS; ++j) used[n_used++] = j;

    // Attribute planes from the snapped positions, in pixels. Flat shading takes every
    // colour from the first vertex as given.
    float attrs[3][ATTRS];
    for (int i = 0; i < 3; ++i) vertex_attrs(*v[i], attrs[i]);
    double px[3], py[3];
    const float* fa[3];
    for (int k = 0; k < 3; ++k) {
        const int i = order[k];
        px[k] = double(X[i]) / 16.0;
        py[k] = double(Y[i]) / 16.0;
        fa[k] = attrs[i];
    }
    const double area_px = double(area) / 256.0;
    float* sp = &t.step.z;
    float* st = &t.start.z;
    for (int u = 0; u < n_used; ++u) {
        const int j = used[u];
        const bool colour = p.flat && j >= 6;
        const double f0 = colour ? attrs[0][j] : fa[0][j];
        const double d1 = colour ? 0.0 : fa[1][j] - f0, d2 = colour ? 0.0 : fa[2][j] - f0;
        t.f0[j] = f0;
        // A zero over the (positive) area is that zero, sign and all: no division.
        const double nx = d1 * (py[2] - py[0]) - d2 * (py[1] - py[0]);
        const double ny = d2 * (px[1] - px[0]) - d1 * (px[2] - px[0]);
        t.ddx[j] = nx == 0.0 ? nx : nx / area_px;
        t.ddy[j] = ny == 0.0 ? ny : ny / area_px;
        sp[j] = float(t.ddx[j]);
        // An attribute equal at the three vertices has zero slopes: its start is f0 at every
        // pixel (at most the sign of a zero differs, which no span reads), so it is set once.
        if (t.ddx[j] == 0.0 && t.ddy[j] == 0.0)
            st[j] = float(f0);
        else
            t.varying[t.n_varying++] = j;
    }
    t.px0 = px[0];
    t.py0 = py[0];
    for (int k = 0; k < 3; ++k) {
        int a = order[k], b = order[(k + 1) % 3];
        t.e[k] = {X[a], Y[a], X[b], Y[b], -16 * (Y[b] - Y[a]), 16 * (X[b] - X[a])};
    }
    return true;
}

void draw_triangle(const Pipeline& p, const Vertex& v0, const Vertex& v1, const Vertex& v2, const Rows& rows)
{
    const Vertex* v[3] = {&v0, &v1, &v2};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i)
        if (!snap(*v[i], X[i], Y[i])) return;
    TrianglePlan t;
    if (!plan_triangle(p, v, X, Y, rows, t)) return;
    // The depth is the plan's first attribute when tested: varying, it is the first that varies.
    const bool z_varies = t.n_varying > 0 && t.varying[0] == 0;
    // Start values in lanes for a triangle of many rows and attributes (on the fast paths:
    // the general path's start_at is what the tests hold them to).
    StartLanes lanes;
    const bool in_lanes = p.fast && t.n_varying >= 4 && t.y1 - t.y0 >= 16;
    if (in_lanes) lanes.set(t);
    // On the fast paths: chunk_hidden only below shows_at, and the next row's depths asked
    // for while this row is drawn (where the chunk check reads them first thing; the star
    // map's other depth-tested sprites ran slower for it).
    const int shown = p.early_out && p.fast ? shows_at(p, v0, v1, v2) : 65536;
    const bool prefetch = p.fast && p.early_out;
    auto each_row = [&]<class Walk>(Walk walk) {
        for (int y = rows.first_from(t.y0); y <= t.y1;) {
            const int last = int(std::min<int64_t>(t.y1, rows.stripe_last(y)));
            walk.start(y);
            for (; y <= last; ++y) {
                int64_t xl = p.viewport.left, xr = p.viewport.right;
                if (!walk.row(y, xl, xr)) continue;
                const uint16_t* zrow = p.ztest ? reinterpret_cast<const uint16_t*>(surface_row(p.depth_surface, y)) : nullptr;
                if (prefetch && y < last)
                    prefetch_bytes(reinterpret_cast<const uint16_t*>(surface_row(p.depth_surface, y + 1)) + xl,
                                   size_t(xr - xl) * sizeof(uint16_t));
                // The row in chunks, each from its own start values (shade_row's).
                const double dy = double(y) - t.py0;
                for (int x = int(xl); x < int(xr); x += CHUNK) {
                    const int n = std::min(CHUNK, int(xr) - x);
                    const double dx = double(x) - t.px0;
                    if (p.early_out && zrow[x] < shown && zrow[x + n - 1] < shown &&
                        chunk_hidden(p, t, z_varies, zrow + x, n, dx, dy))
                        continue;
                    if (in_lanes)
                        lanes.at(dx, dy, t.start);
                    else
                        start_at(t, x, y);
                    if (t.depth_only)
                        depth_span(p, y, x, n, t.start, t.step);
                    else
                        shade_span(p, y, x, n, t.start, t.step);
                }
            }
            if (last >= t.y1) break;
            y = rows.first_from(last + 1);
        }
    };
    if (p.fast)
        each_row(SideWalk(t.e));
    else
        each_row(EveryEdgeWalk(t.e));
}

void draw_line(const Pipeline& p, const Vertex& a, const Vertex& b, const Rows& rows)
{
    // The pattern starts where the call puts it, not where this thread's last triangle did.
    triangle_dither_dx = triangle_dither_dy = 0;
    float dx = b.x - a.x, dy = b.y - a.y;
    if (!(std::fabs(dx) < COORD_LIMIT) || !(std::fabs(dy) < COORD_LIMIT)) return;
    bool major_x = std::fabs(dx) >= std::fabs(dy);
    float from = major_x ? a.x : a.y, to = major_x ? b.x : b.y, len = major_x ? dx : dy;
    if (len == 0.0f) return;
    int i0 = floor_int(from + 0.5f), i1 = floor_int(to + 0.5f);
    if (i0 == i1) return;
    int dir = i1 > i0 ? 1 : -1;
    float fa[ATTRS], fb[ATTRS];
    vertex_attrs(a, fa);
    vertex_attrs(b, fb);
    if (p.flat)
        for (int j = 6; j < ATTRS; ++j) fb[j] = fa[j];
    Attr zero{};
    const Rect& vp = p.viewport;
    // The line's k-th pixel (of count, from i0 on): its place along the line, and the minor
    // coordinate there.
    const int count = (i1 - i0) * dir;
    auto t_of = [&](int k) { return std::clamp((float(i0 + k * dir) - from) / len, 0.0f, 1.0f); };
    auto minor = [&](int k) { return floor_int((major_x ? a.y + t_of(k) * dy : a.x + t_of(k) * dx) + 0.5f); };
    auto plot = [&](int k) {
        const float t = t_of(k);
        const int i = i0 + k * dir, o = minor(k);
        const int x = major_x ? i : o, y = major_x ? o : i;
        if (x < vp.left || x >= vp.right || y < vp.top || y >= vp.bottom || !rows.has(y)) return;
        Attr at;
        float* s = &at.z;
        for (int j = 0; j < ATTRS; ++j) s[j] = fa[j] + (fb[j] - fa[j]) * t;
        shade_span(p, y, x, 1, at, zero);
    };
    if (rows.count == 1) {
        for (int k = 0; k < count; ++k) plot(k);
        return;
    }
    // Our rows only (each pixel of a line is its own, so their order does not matter): a
    // line's row is its major coordinate, or its minor one, which runs one way along it (t
    // grows from pixel to pixel, each step rounded monotonically); the pixels of each stripe
    // of our rows are found by halving.
    const int row_first = major_x ? std::min(minor(0), minor(count - 1)) : std::min(i0, i0 + (count - 1) * dir);
    const int row_last = major_x ? std::max(minor(0), minor(count - 1)) : std::max(i0, i0 + (count - 1) * dir);
    const bool rising = major_x ? minor(count - 1) >= minor(0) : dir > 0;
    auto row_of = [&](int k) { return major_x ? minor(k) : i0 + k * dir; };
    // The first pixel from which `past` holds (it holds from some pixel on, or nowhere: count).
    auto first_where = [&](auto past) {
        int lo = 0, hi = count;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (past(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    for (int y = rows.first_from(std::max({row_first, vp.top, 0})); y <= std::min(row_last, vp.bottom - 1);) {
        const int last = int(std::min<int64_t>(rows.stripe_last(y), row_last));
        // The pixels whose row lies in y..last.
        const int k0 = rising ? first_where([&](int k) { return row_of(k) >= y; })
                              : first_where([&](int k) { return row_of(k) <= last; });
        const int k1 = rising ? first_where([&](int k) { return row_of(k) > last; })
                              : first_where([&](int k) { return row_of(k) < y; });
        for (int k = k0; k < k1; ++k) plot(k);
        if (last >= row_last) break;
        y = rows.first_from(last + 1);
    }
}

void draw_point(const Pipeline& p, const Vertex& a, const Rows& rows)
{
    triangle_dither_dx = triangle_dither_dy = 0;
    if (!(std::fabs(a.x) < COORD_LIMIT) || !(std::fabs(a.y) < COORD_LIMIT)) return;
    int x = floor_int(a.x + 0.5f), y = floor_int(a.y + 0.5f);
    const Rect& vp = p.viewport;
    if (x < vp.left || x >= vp.right || y < vp.top || y >= vp.bottom || !rows.has(y)) return;
    Attr at, zero{};
    vertex_attrs(a, &at.z);
    shade_span(p, y, x, 1, at, zero);
}

} // namespace OT2_RASTER_ISA

#define OT2_RASTER_TABLE_OF(isa) raster_isa_##isa
#define OT2_RASTER_TABLE(isa)    OT2_RASTER_TABLE_OF(isa)
const RasterIsa OT2_RASTER_TABLE(OT2_RASTER_ISA) = {&texel_span_for, &fused_span, &long_span, &draw_triangle,
                                                    &draw_line,      &draw_point, &draw_quad};
} // namespace platform::raster_detail
