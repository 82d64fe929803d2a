/*
 * Keeps 16-bit and 32-bit pixel surfaces in memory, copies, scales and fills them, and converts a
 * finished back surface to 0x00RRGGBB for the window. Drawing may still be queued on a surface, so
 * code that touches pixels goes through wait_for first, and code that has written them raises the
 * surface's version, which tells surface_argb_view that its cached copy is stale. Presenting packs
 * the surface, the look-up tables and the target into a PresentJob, whose rows are converted on
 * the calling thread or by the installed row runner.
 */
#include "platform/display.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/window.h"

namespace platform {
namespace {

struct Channel {
    int shift = 0;
    int bits = 0;
};

// Counts the zero bits below the mask and then the run of ones: 0x07E0 gives shift 5 and 6 bits.
// An empty mask has to return early, as the first loop would never find a set bit.
Channel channel_of(uint32_t mask)
{
    Channel c;
    if (mask == 0) return c;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++c.shift;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++c.bits;
    }
    return c;
}

// Keeps the top bits of an 8-bit level and moves them into place: 200 in a 5-bit channel at shift
// 11 becomes 25, then 25 << 11 = 51200.
uint32_t narrow(uint32_t v8, Channel c)
{
    if (c.bits == 0) return 0;
    return (c.bits >= 8 ? v8 << (c.bits - 8) : v8 >> (8 - c.bits)) << c.shift;
}

// `missing` is the result for a format that lacks the channel; unpack_argb passes 255 for alpha,
// so pixels without alpha come out opaque, and 0 for the colours.
uint32_t widen(uint32_t pixel, Channel c, uint32_t missing)
{
    if (c.bits == 0) return missing;
    uint32_t v = (pixel >> c.shift) & ((1u << c.bits) - 1u);
    if (c.bits >= 8) return v >> (c.bits - 8);
    // Repeat the top bits so that the largest value becomes 255.
    uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
        out = (out << c.bits) | v;
        filled += c.bits;
    }
    // Drops the surplus low bits. A 5-bit 25 is 825 after two rounds (25 << 5 | 25) with 10 bits
    // filled, and 825 >> 2 = 206.
    return out >> (filled - 8);
}

uint16_t gamma_ramp[3][256];
// Starts true while the ramp array still holds zeros: shown returns early on it, where reading the
// unset ramp would turn every colour black.
bool gamma_identity = true;
uint32_t gamma_version = 0; // moves at every change of the ramp

// What presenting shows for each pixel value, made again when the back surface's format or the
// ramp changed: a 16-bit format's every value as 0x00RRGGBB, and for 32-bit ones each channel's
// level as shown, in its place. One look-up a pixel (or three) instead of unpacking each.
struct PresentTables {
    PixelFormat format{};
    // Differs from the global's starting 0, so the first request builds the tables whatever the
    // format.
    uint32_t gamma_version = ~0u;
    std::vector<uint32_t> pixel16;
    uint32_t red[256], green[256], blue[256];
};
PresentTables present_tables;

uint32_t shown(uint32_t rgb)
{
    if (gamma_identity) return rgb;
    // Ramp entries are 16 bits wide and only their high byte is shown: 0x8040 shows as 0x80.
    return uint32_t(gamma_ramp[0][(rgb >> 16) & 0xFF] >> 8) << 16 |
           uint32_t(gamma_ramp[1][(rgb >> 8) & 0xFF] >> 8) << 8 | uint32_t(gamma_ramp[2][rgb & 0xFF] >> 8);
}

bool is_x888_layout(const PixelFormat& f)
{
    return f.bits == 32 && f.r_mask == 0x00FF0000u && f.g_mask == 0xFF00u && f.b_mask == 0xFFu;
}

// Returns the one shared set and rebuilds it in place when the format or the ramp version differs.
// Rows of an earlier present must therefore be converted before this is called, or they would read
// half-changed tables.
const PresentTables& present_tables_for(const PixelFormat& f)
{
    PresentTables& t = present_tables;
    if (t.format == f && t.gamma_version == gamma_version) return t;
    t.format = f;
    t.gamma_version = gamma_version;
    if (f.bits == 16) {
        t.pixel16.resize(65536);
        for (uint32_t v = 0; v < 65536; ++v) t.pixel16[v] = shown(unpack_argb(f, v) & 0x00FFFFFFu);
    }
    for (uint32_t i = 0; i < 256; ++i) {
        // The mask matters when the ramp lifts black: with entry 0 at 0x1000, shown(i << 16) also
        // carries 0x10 in green and blue, which would spoil the OR of the three look-ups.
        t.red[i] = shown(i << 16) & 0xFF0000u;
        t.green[i] = shown(i << 8) & 0xFF00u;
        t.blue[i] = shown(i) & 0xFFu;
    }
    return t;
}

void surface_changed(Surface* s) { ++s->version; }

SurfaceWaitHook wait_hook = nullptr;
RowRunner row_runner = nullptr;

void wait_for(const Surface* s)
{
    if (wait_hook && s) wait_hook(s);
}

// Trims the source rectangle to its surface, then to the room in dst. A negative dx moves the left
// edge instead: dx -10 with columns 0 to 64 becomes dx 0 with columns 10 to 64. At dx 600 on a 640
// wide dst, 40 columns remain. False means nothing is left to copy.
bool clip_copy(int& dx, int& dy, Rect& src, const Surface* dst, const Surface* s)
{
    src.left = std::max(src.left, 0);
    src.top = std::max(src.top, 0);
    src.right = std::min(src.right, s->width);
    src.bottom = std::min(src.bottom, s->height);
    if (dx < 0) {
        src.left -= dx;
        dx = 0;
    }
    if (dy < 0) {
        src.top -= dy;
        dy = 0;
    }
    src.right = std::min(src.right, src.left + (dst->width - dx));
    src.bottom = std::min(src.bottom, src.top + (dst->height - dy));
    return src.right > src.left && src.bottom > src.top;
}

// Expects a rectangle already cut by clip_copy, as it checks no bounds, and a T as wide as the
// surfaces' pixels. With `key`, source values from low to high, both included, leave the
// destination pixel as it was.
template <typename T>
void copy_rows(Surface* dst, int dx, int dy, const Surface* src, const Rect& r, bool key)
{
    const int w = r.right - r.left;
    const T lo = T(src->colour_key_low), hi = T(src->colour_key_high);
    for (int y = r.top; y < r.bottom; ++y) {
        const T* s = reinterpret_cast<const T*>(surface_row(src, y)) + r.left;
        T* d = reinterpret_cast<T*>(surface_row(dst, dy + y - r.top)) + dx;
        if (!key) {
            std::memmove(d, s, size_t(w) * sizeof(T));
            continue;
        }
        for (int x = 0; x < w; ++x)
            if (s[x] < lo || s[x] > hi) d[x] = s[x];
    }
}

// Walks the destination and picks the nearest source pixel for each place, rounding down: 2
// columns stretched to 4 read columns 0, 0, 1, 1. The offset is taken from the unclipped edge, so
// a picture partly off the surface keeps its scale. The divisions need a destination rectangle
// that is not empty.
template <typename T>
void scale_rows(Surface* dst, const Rect& d, const Surface* src, const Rect& s, bool key)
{
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    const T lo = T(src->colour_key_low), hi = T(src->colour_key_high);
    for (int y = std::max(d.top, 0); y < std::min(d.bottom, dst->height); ++y) {
        // 64 bits hold the product of offset and source height, which could overflow an int for
        // large rectangles.
        int sy = s.top + int(int64_t(y - d.top) * sh / dh);
        if (sy < 0 || sy >= src->height) continue;
        const T* srow = reinterpret_cast<const T*>(surface_row(src, sy));
        T* drow = reinterpret_cast<T*>(surface_row(dst, y));
        for (int x = std::max(d.left, 0); x < std::min(d.right, dst->width); ++x) {
            int sx = s.left + int(int64_t(x - d.left) * sw / dw);
            if (sx < 0 || sx >= src->width) continue;
            T v = srow[sx];
            if (key && v >= lo && v <= hi) continue;
            drow[x] = v;
        }
    }
}

} // namespace

std::vector<std::string> display_drivers() { return {DISPLAY_DRIVER_NAME}; }

// Low bits are cut, not rounded. For 5-6-5, 0xFFFF8000 becomes 0xF800 | 0x0400 = 0xFC00 and its
// alpha is lost.
uint32_t pack_argb(const PixelFormat& f, uint32_t argb)
{
    if (f == FORMAT_565) return ((argb >> 8) & 0xF800u) | ((argb >> 5) & 0x07E0u) | ((argb >> 3) & 0x001Fu);
    if (is_x888_layout(f)) return f.a_mask ? argb : (argb & 0x00FFFFFFu);
    return narrow(argb >> 24, channel_of(f.a_mask)) | narrow((argb >> 16) & 0xFF, channel_of(f.r_mask)) |
           narrow((argb >> 8) & 0xFF, channel_of(f.g_mask)) | narrow(argb & 0xFF, channel_of(f.b_mask));
}

// Widened levels need not match what was packed: 0xFC00 holds green 32, which becomes 128 | 2 =
// 130, so the result is 0xFFFF8200.
uint32_t unpack_argb(const PixelFormat& f, uint32_t p)
{
    if (f == FORMAT_565) {
        uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
        return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
    }
    if (is_x888_layout(f)) return f.a_mask ? p : (p | 0xFF000000u);
    return (widen(p, channel_of(f.a_mask), 255) << 24) | (widen(p, channel_of(f.r_mask), 0) << 16) |
           (widen(p, channel_of(f.g_mask), 0) << 8) | widen(p, channel_of(f.b_mask), 0);
}

std::vector<PixelFormat> texture_formats() { return {FORMAT_565, FORMAT_1555, FORMAT_4444, FORMAT_8888}; }

std::vector<DisplayMode> display_modes()
{
    std::vector<DisplayMode> modes;
    for (int bpp : {16, 32})
        for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1280, 1024}})
            modes.push_back({w, h, bpp});
    return modes;
}

PixelFormat display_format_for_bpp(int bpp)
{
    switch (bpp) {
    case 15: return FORMAT_555;
    case 16: return FORMAT_565;
    case 32: return FORMAT_X888;
    default: return PixelFormat{};
    }
}

Surface* surface_create(int width, int height, const PixelFormat& format)
{
    // The size limit also bounds the memory: at 32 bits a row takes at most 32768 bytes and a
    // surface 256 MiB.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return nullptr;
    if (format.bits != 16 && format.bits != 32) return nullptr;
    auto* s = new Surface;
    s->width = width;
    s->height = height;
    s->format = format;
    // Rows padded to 16 bytes keeps every row start aligned for the span loops.
    s->pitch = (width * format.bits / 8 + 15) & ~15;
    s->pixels.assign(size_t(s->pitch) * size_t(height), 0);
    return s;
}

void set_surface_wait_hook(SurfaceWaitHook hook) { wait_hook = hook; }

void set_row_runner(RowRunner runner) { row_runner = runner; }

void surface_release(Surface* surface)
{
    wait_for(surface);
    delete surface;
}

int32_t surface_lock(Surface* surface, SurfaceLock* out)
{
    if (!surface || !out) return DDERR_INVALIDPARAMS;
    wait_for(surface);
    ++surface->lock_count;
    out->bits = surface->pixels.data();
    out->pitch = surface->pitch;
    return DD_OK;
}

int32_t surface_unlock(Surface* surface)
{
    if (!surface) return DDERR_INVALIDPARAMS;
    if (surface->lock_count <= 0) return DDERR_NOTLOCKED;
    --surface->lock_count;
    // The caller writes through the pointer between lock and unlock, so the version moves here,
    // even if the caller only read.
    surface_changed(surface);
    return DD_OK;
}

void surface_set_colour_key(Surface* surface, uint32_t low, uint32_t high)
{
    surface->colour_key_set = true;
    surface->colour_key_low = low;
    surface->colour_key_high = high;
}

void surface_clear_colour_key(Surface* surface) { surface->colour_key_set = false; }

int32_t surface_blt_fast(Surface* dst, int x, int y, const Surface* src, const Rect& src_rect, bool use_key)
{
    if (!dst || !src) return DDERR_INVALIDPARAMS;
    wait_for(dst);
    wait_for(src);
    // The row loops move raw pixel values without converting them, so both surfaces need the same
    // format.
    if (!(dst->format == src->format)) return DDERR_INVALIDPIXELFORMAT;
    if (src_rect.right < src_rect.left || src_rect.bottom < src_rect.top) return DDERR_INVALIDRECT;
    Rect r = src_rect;
    bool key = use_key && src->colour_key_set;
    // A copy that falls wholly outside is a success, and the version stays as it was because no
    // pixel changed.
    if (!clip_copy(x, y, r, dst, src)) return DD_OK;
    if (dst->format.bits == 16)
        copy_rows<uint16_t>(dst, x, y, src, r, key);
    else
        copy_rows<uint32_t>(dst, x, y, src, r, key);
    surface_changed(dst);
    return DD_OK;
}

int32_t surface_blt_scaled(Surface* dst, const Rect& dst_rect, const Surface* src, const Rect& src_rect, bool use_key)
{
    if (!dst || !src) return DDERR_INVALIDPARAMS;
    wait_for(dst);
    wait_for(src);
    if (!(dst->format == src->format)) return DDERR_INVALIDPIXELFORMAT;
    // Empty rectangles are refused here, unlike in surface_blt_fast, because scale_rows divides by
    // the destination's width and height.
    if (dst_rect.right <= dst_rect.left || dst_rect.bottom <= dst_rect.top) return DDERR_INVALIDRECT;
    if (src_rect.right <= src_rect.left || src_rect.bottom <= src_rect.top) return DDERR_INVALIDRECT;
    bool key = use_key && src->colour_key_set;
    if (dst->format.bits == 16)
        scale_rows<uint16_t>(dst, dst_rect, src, src_rect, key);
    else
        scale_rows<uint32_t>(dst, dst_rect, src, src_rect, key);
    surface_changed(dst);
    return DD_OK;
}

int32_t surface_fill(Surface* dst, const Rect* rect, uint32_t value)
{
    if (!dst) return DDERR_INVALIDPARAMS;
    wait_for(dst);
    Rect r = rect ? *rect : Rect{0, 0, dst->width, dst->height};
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, dst->width);
    r.bottom = std::min(r.bottom, dst->height);
    for (int y = r.top; y < r.bottom; ++y) {
        if (dst->format.bits == 16) {
            auto* row = reinterpret_cast<uint16_t*>(surface_row(dst, y));
            // The max turns a span that lies outside into an empty one: columns 700 to 750 on a
            // 640 wide surface are cut to 700 and 640, and filling 700 to 700 writes nothing.
            std::fill(row + r.left, row + std::max(r.left, r.right), uint16_t(value));
        } else {
            auto* row = reinterpret_cast<uint32_t*>(surface_row(dst, y));
            std::fill(row + r.left, row + std::max(r.left, r.right), value);
        }
    }
    surface_changed(dst);
    return DD_OK;
}

// `stride` counts pixels, not bytes. The source index uses the unclipped i and j, so a picture
// hanging over an edge loses that part without shifting. Pixels are replaced, not blended.
void surface_write_argb(Surface* dst, int x, int y, int w, int h, const uint32_t* argb, int stride)
{
    wait_for(dst);
    for (int j = 0; j < h; ++j) {
        int ty = y + j;
        if (ty < 0 || ty >= dst->height) continue;
        for (int i = 0; i < w; ++i) {
            int tx = x + i;
            if (tx < 0 || tx >= dst->width) continue;
            uint32_t v = pack_argb(dst->format, argb[size_t(j) * size_t(stride) + size_t(i)]);
            if (dst->format.bits == 16)
                reinterpret_cast<uint16_t*>(surface_row(dst, ty))[tx] = uint16_t(v);
            else
                reinterpret_cast<uint32_t*>(surface_row(dst, ty))[tx] = v;
        }
    }
    surface_changed(dst);
}

void surface_read_argb(const Surface* src, int x, int y, int w, int h, uint32_t* argb, int stride)
{
    wait_for(src);
    for (int j = 0; j < h; ++j) {
        int ty = y + j;
        for (int i = 0; i < w; ++i) {
            int tx = x + i;
            // Places outside the surface read as 0, transparent black, so the caller's whole w by
            // h block is filled.
            uint32_t v = 0;
            if (tx >= 0 && tx < src->width && ty >= 0 && ty < src->height) {
                uint32_t p = src->format.bits == 16 ? reinterpret_cast<const uint16_t*>(surface_row(src, ty))[tx]
                                                    : reinterpret_cast<const uint32_t*>(surface_row(src, ty))[tx];
                v = unpack_argb(src->format, p);
            }
            argb[size_t(j) * size_t(stride) + size_t(i)] = v;
        }
    }
}

// Converts the whole surface again only when its version has moved or the cache has the wrong
// size, as an empty one has. The pointer leads into the surface's own cache, so a later refresh
// overwrites what it shows and releasing the surface ends it.
const uint32_t* surface_argb_view(Surface* s)
{
    if (s->argb_cache_version != s->version || s->argb_cache.size() != size_t(s->width) * size_t(s->height)) {
        wait_for(s); // drawing still queued may read the old view
        s->argb_cache.resize(size_t(s->width) * size_t(s->height));
        surface_read_argb(s, 0, 0, s->width, s->height, s->argb_cache.data(), s->width);
        s->argb_cache_version = s->version;
    }
    return s->argb_cache.data();
}

void display_set_gamma_ramp(const uint16_t* red, const uint16_t* green, const uint16_t* blue)
{
    std::memcpy(gamma_ramp[0], red, sizeof gamma_ramp[0]);
    std::memcpy(gamma_ramp[1], green, sizeof gamma_ramp[1]);
    std::memcpy(gamma_ramp[2], blue, sizeof gamma_ramp[2]);
    // Only high bytes are compared because shown uses nothing else: 0x80FF at index 128 still
    // counts as identity and keeps the faster conversion paths.
    gamma_identity = true;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            if ((gamma_ramp[c][i] >> 8) != i) gamma_identity = false;
    ++gamma_version;
}

void display_reset_gamma_ramp()
{
    // Times 257 repeats the byte in both halves: 128 becomes 0x8080 and 255 becomes 65535.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) gamma_ramp[c][i] = uint16_t(i * 257);
    gamma_identity = true;
    ++gamma_version;
}

namespace {

// What a present converts, all of it taken when it starts: the ramp may change while the rows
// are still converted on other threads.
struct PresentJob {
    const Surface* back;
    // Points at the shared set rather than a copy, so the set must not be rebuilt until this job's
    // last row is done.
    const PresentTables* tables;
    uint32_t* out; // null: no conversion
    // In pixels, since it is added to a uint32_t pointer; display_present divides the window's
    // byte pitch by 4 for it.
    size_t out_pitch;
    Surface* keep; // null: no copy
    bool identity; // the identity ramp
};

// 5-6-5 pixels as 0x00RRGGBB, each field widened as unpack_argb widens it (its top bits
// repeated below it), eight a step: twice as fast as the table, which only a ramp needs.
void convert_565_row(const uint16_t* row, uint32_t* out, int w)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i m6 = _mm_set1_epi16(63), m5 = _mm_set1_epi16(31);
    for (; x + 8 <= w; x += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i r5 = _mm_srli_epi16(p, 11);
        const __m128i g6 = _mm_and_si128(_mm_srli_epi16(p, 5), m6);
        const __m128i b5 = _mm_and_si128(p, m5);
        const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
        const __m128i g8 = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
        const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
        const __m128i gb = _mm_or_si128(_mm_slli_epi16(g8, 8), b8);
        // Interleaving puts gb in the low and r8 in the high half of each 32-bit pixel, giving
        // 0x00RRGGBB. The low four pixels go out here, the high four next.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(gb, r8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(gb, r8));
    }
#endif
    // Takes the pixels left after the groups of eight, 5 of them at width 13, or the whole row
    // without SSE2.
    for (; x < w; ++x) out[x] = unpack_argb(FORMAT_565, row[x]) & 0x00FFFFFFu;
}

// Handles rows y0 up to but not including y1. A call writes only its own rows and just reads the
// job, so separate ranges can run on different threads at once.
void present_rows(void* context, int y0, int y1)
{
    const PresentJob& job = *static_cast<const PresentJob*>(context);
    const Surface* back = job.back;
    const PixelFormat& f = back->format;
    const PresentTables& t = *job.tables;
    const int w = back->width;
    for (int y = y0; y < y1; ++y) {
        // Copies the full pitch, padding included, which fits because display_present drops a
        // `keep` of another size or format.
        if (job.keep) std::memcpy(surface_row(job.keep, y), surface_row(back, y), size_t(back->pitch));
        if (!job.out) continue;
        uint32_t* o = job.out + size_t(y) * job.out_pitch;
        if (f.bits == 16) {
            const auto* row = reinterpret_cast<const uint16_t*>(surface_row(back, y));
            if (f == FORMAT_565 && job.identity) {
                convert_565_row(row, o, w);
                continue;
            }
            const uint32_t* lut = t.pixel16.data();
            for (int x = 0; x < w; ++x) o[x] = lut[row[x]];
            continue;
        }
        const auto* row = reinterpret_cast<const uint32_t*>(surface_row(back, y));
        const auto through_tables = [&t](uint32_t v) {
            return t.red[(v >> 16) & 0xFF] | t.green[(v >> 8) & 0xFF] | t.blue[v & 0xFF];
        };
        if (is_x888_layout(f) && job.identity) {
            for (int x = 0; x < w; ++x) o[x] = row[x] & 0x00FFFFFFu;
        } else if (is_x888_layout(f)) {
            for (int x = 0; x < w; ++x) o[x] = through_tables(row[x]);
        } else {
            // Other 32-bit layouts are first brought to 8-bit RGB, since the tables are indexed by
            // those levels; under the identity ramp the tables return them unchanged.
            for (int x = 0; x < w; ++x) o[x] = through_tables(unpack_argb(f, row[x]));
        }
    }
}

void run_present_job(PresentJob& job)
{
    if (job.keep) wait_for(job.keep);
    // The job is a local variable of the caller, so this path relies on the runner having finished
    // with it on return.
    if (row_runner) return row_runner(job.back, job.back->height, present_rows, &job, nullptr, nullptr, nullptr);
    wait_for(job.back);
    present_rows(&job, 0, job.back->height);
}

// The frame queued for the window: the window waits for it to be shown before the next.
PresentJob queued_present;

void show_queued_present(void*) { window_show_queued_frame(); }

// After any queued frame's conversion, which may still read the tables (window_lock_frame
// waits for it).
PresentJob present_job(const Surface* back, uint32_t* out, size_t out_pitch, Surface* keep)
{
    return PresentJob{back, &present_tables_for(back->format), out, out_pitch, keep, gamma_identity};
}

} // namespace

void display_convert_for_present(const Surface* back, uint32_t* out, int out_pitch)
{
    // Building the job may rebuild the shared tables, so a queued frame that still reads them has
    // to finish first.
    window_wait_for_queued_frame();
    PresentJob job = present_job(back, out, size_t(out_pitch), nullptr);
    run_present_job(job);
}

void display_present(const Surface* back, Surface* keep)
{
    if (!back) return;
    // A `keep` that does not match is ignored, not reported: the frame is still presented, only
    // without the copy.
    if (keep && (keep->width != back->width || keep->height != back->height || !(keep->format == back->format)))
        keep = nullptr;
    int pitch = 0;
    // Converted straight into the window's pixels; headless nothing is shown, nothing converted.
    uint32_t* frame = window_lock_frame(back->width, back->height, pitch);
    PresentJob job = present_job(back, frame, size_t(pitch) / 4, keep);
    if (frame && row_runner && window_frame_can_be_queued()) {
        // Into our own image: the drawing threads convert the rows as they finish drawing them
        // and the last one shows the frame, while this thread goes on to the next.
        if (keep) wait_for(keep);
        // The rows may be converted after this function has returned, when the local job is gone,
        // so the runner gets a copy that outlives the call.
        queued_present = job;
        // Comes before the rows are handed out, because the last of them may finish, and show the
        // frame, before row_runner returns.
        window_queue_frame();
        row_runner(back, back->height, present_rows, &queued_present, show_queued_present, nullptr, keep);
    } else if (frame || keep) {
        // Also runs without a window frame when `keep` is wanted: present_rows then copies the
        // rows and converts nothing.
        run_present_job(job);
    } else {
        wait_for(back); // the frame is drawn when it is presented, shown or not
    }
    if (keep) surface_touch(keep);
    window_present_frame();
}

} // namespace platform
