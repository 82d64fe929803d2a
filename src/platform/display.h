// The DirectDraw stand-in: one software driver, display modes, surfaces in system memory,
// lock/unlock, block copies with colour key, colour fill, and presenting the back surface
// (gamma ramp applied) through the window. Nothing here touches the desktop.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Results, with the values of the DirectDraw headers the game's error table names.
constexpr int32_t DD_OK = 0;
constexpr int32_t DDERR_GENERIC = int32_t(0x80004005u);
constexpr int32_t DDERR_INVALIDPARAMS = int32_t(0x80070057u);
constexpr int32_t DDERR_OUTOFMEMORY = int32_t(0x8007000Eu);
constexpr int32_t DDERR_INVALIDRECT = int32_t(0x88760000u + 150);
constexpr int32_t DDERR_INVALIDPIXELFORMAT = int32_t(0x88760000u + 145);
constexpr int32_t DDERR_SURFACEBUSY = int32_t(0x88760000u + 430);
constexpr int32_t DDERR_NOTLOCKED = int32_t(0x88760000u + 584);
constexpr int32_t DDERR_SURFACELOST = int32_t(0x88760000u + 450);
constexpr int32_t DDERR_WASSTILLDRAWING = int32_t(0x88760000u + 540);
constexpr int32_t DDERR_UNSUPPORTEDMODE = int32_t(0x88760000u + 590);

// The one driver this stand-in offers.
constexpr const char* DISPLAY_DRIVER_NAME = "Orvandel Software Display";
std::vector<std::string> display_drivers();

// A pixel format by its channel masks; `bits` is 16 or 32.
struct PixelFormat {
    int bits = 0;
    uint32_t r_mask = 0, g_mask = 0, b_mask = 0, a_mask = 0;
    bool operator==(const PixelFormat&) const = default;
};
constexpr PixelFormat FORMAT_565{16, 0xF800, 0x07E0, 0x001F, 0};
constexpr PixelFormat FORMAT_555{16, 0x7C00, 0x03E0, 0x001F, 0};
constexpr PixelFormat FORMAT_1555{16, 0x7C00, 0x03E0, 0x001F, 0x8000};
constexpr PixelFormat FORMAT_4444{16, 0x0F00, 0x00F0, 0x000F, 0xF000};
constexpr PixelFormat FORMAT_X888{32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0};
constexpr PixelFormat FORMAT_8888{32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
constexpr PixelFormat FORMAT_Z16{16, 0, 0, 0, 0};

// 8-bit channels <-> a pixel word of the format. Unpacking widens by repeating the top bits,
// so full intensity stays 255; a format without alpha reads as opaque.
uint32_t pack_argb(const PixelFormat& f, uint32_t argb);
uint32_t unpack_argb(const PixelFormat& f, uint32_t pixel);

// Texture formats offered, in the order of enumeration: 565, 1555, 4444, 8888.
std::vector<PixelFormat> texture_formats();

struct DisplayMode {
    int width, height, bpp;
};
// Modes offered; bpp 16 is 5-6-5, 15 is 5-5-5 (asked for explicitly), 32 is X8R8G8B8.
std::vector<DisplayMode> display_modes();
// The pixel format of a mode's depth, or bits 0 for a depth not offered.
PixelFormat display_format_for_bpp(int bpp);

struct Rect {
    int left, top, right, bottom; // right and bottom exclusive
};

// A surface in system memory. Rows are `pitch` bytes apart.
struct Surface {
    int width = 0, height = 0, pitch = 0;
    PixelFormat format{};
    std::vector<uint8_t> pixels;
    bool colour_key_set = false;
    uint32_t colour_key_low = 0, colour_key_high = 0; // raw pixel values
    int lock_count = 0;
    uint32_t version = 0; // grows at every unlock and write, so texture caches know to refresh
    // Texture view: the pixels as 0xAARRGGBB, rebuilt when `version` moved on.
    std::vector<uint32_t> argb_cache;
    uint32_t argb_cache_version = ~0u;
    // The view's first and last column of each row whose colour is not black (first > last:
    // none), the rasterizer's, kept for the same version as the view.
    std::vector<int32_t> shown_columns;
    uint32_t shown_columns_version = ~0u;
};

// Creates a width x height surface, cleared to 0. Null for a size or format not supported.
Surface* surface_create(int width, int height, const PixelFormat& format);
void surface_release(Surface* surface);

struct SurfaceLock {
    uint8_t* bits = nullptr;
    int pitch = 0;
};
int32_t surface_lock(Surface* surface, SurfaceLock* out);
int32_t surface_unlock(Surface* surface);
// Pixel row y (no lock needed by the stand-in's own code).
inline uint8_t* surface_row(Surface* s, int y) { return s->pixels.data() + size_t(y) * size_t(s->pitch); }
inline const uint8_t* surface_row(const Surface* s, int y) { return s->pixels.data() + size_t(y) * size_t(s->pitch); }

void surface_set_colour_key(Surface* surface, uint32_t low, uint32_t high);
void surface_clear_colour_key(Surface* surface);

// Copies the source rectangle to (x, y) of the destination, unscaled; with `use_key` source
// pixels inside the source colour key are skipped. Both surfaces need the same format. The
// rectangle is clipped to both surfaces.
int32_t surface_blt_fast(Surface* dst, int x, int y, const Surface* src, const Rect& src_rect, bool use_key);
// Stretched copy (nearest pixel) of the source rectangle onto the destination rectangle.
int32_t surface_blt_scaled(Surface* dst, const Rect& dst_rect, const Surface* src, const Rect& src_rect, bool use_key);
// Fills the rectangle (null: the whole surface) with the raw pixel value.
int32_t surface_fill(Surface* dst, const Rect* rect, uint32_t value);

// Writes / reads w x h pixels as 0xAARRGGBB at (x, y), clipped to the surface.
void surface_write_argb(Surface* dst, int x, int y, int w, int h, const uint32_t* argb, int stride);
void surface_read_argb(const Surface* src, int x, int y, int w, int h, uint32_t* argb, int stride);
// The pixels as 0xAARRGGBB, kept up to date with the surface's `version`.
const uint32_t* surface_argb_view(Surface* surface);
// Marks the pixels as changed (after writing them directly).
inline void surface_touch(Surface* surface) { ++surface->version; }

// Called with a surface before the functions above (and presenting) read or change its pixels,
// so drawing still queued for it can finish first (null: none).
using SurfaceWaitHook = void (*)(const Surface*);
void set_surface_wait_hook(SurfaceWaitHook hook);

// Runs job(context, y0, y1) over the rows [0, rows) of `after`, parts of them on other threads
// that wait for work, each row once the drawing still queued there is done, and returns when
// all are done (null: the caller waits for `after`, then runs every row itself). Presenting
// converts its rows so. With `done`, it returns without waiting and done(done_context) runs
// once all rows are, on whichever thread ran the last of them; until then `after` and
// `writes` (null: none) wait for the job as for drawing still queued.
using RowJob = void (*)(void* context, int y0, int y1);
using RowsDone = void (*)(void* context);
using RowRunner = void (*)(const Surface* after, int rows, RowJob job, void* context, RowsDone done, void* done_context,
                           const Surface* writes);
void set_row_runner(RowRunner runner);

// Gamma ramp applied when presenting (256 16-bit entries per channel); identity at start.
void display_set_gamma_ramp(const uint16_t* red, const uint16_t* green, const uint16_t* blue);
void display_reset_gamma_ramp();

// Converts a back surface (16 or 32 bits) to rows of 0x00RRGGBB with the gamma ramp applied.
void display_convert_for_present(const Surface* back, uint32_t* out, int out_pitch_pixels);
// Shows the back surface in the window (scaled there). With `keep` (a surface of back's size
// and format) its pixels become back's too, in the same pass over them: the flip's copy of
// the shown frame.
void display_present(const Surface* back, Surface* keep = nullptr);

} // namespace platform
