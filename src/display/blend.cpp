// Additive blending with saturation, and the screen snapshot pictures (image slots 52 to 54).
#include "display/blend.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "display/ddutil.h"
#include "display/grafika.h"
#include "base/routines.h"

namespace {

// One 16-bit pixel plus a colour, channel by channel through the display's layout. The
// layout is read once per call, not per pixel.
struct Blend565 {
    int rp, rm, rs, gp, gm, gs, bp, bm, bs;
    Blend565()
    {
        const ChannelLayout& c = channel_layout;
        rp = c.red.position, rm = c.red.mask, rs = c.red.scale_shift;
        gp = c.green.position, gm = c.green.mask, gs = c.green.scale_shift;
        bp = c.blue.position, bm = c.blue.mask, bs = c.blue.scale_shift;
    }
    static int channel(int word, int position, int mask, int shift, int add)
    {
        int v = (((word >> position) & mask) << shift) + add;
        if (v > 255) v = 255;
        return (v >> shift) << position;
    }
    uint16_t operator()(uint16_t p, int blue, int green, int red) const
    {
        return static_cast<uint16_t>(channel(p, rp, rm, rs, red) + channel(p, gp, gm, gs, green) +
                                     channel(p, bp, bm, bs, blue));
    }
};

inline uint8_t add_saturated(uint8_t byte, int add)
{
    int v = byte + add;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// Bytes 0 to 2 hold blue, green and red; a fourth byte is left alone.
inline void add_bgr(uint8_t* p, int blue, int green, int red)
{
    p[0] = add_saturated(p[0], blue);
    p[1] = add_saturated(p[1], green);
    p[2] = add_saturated(p[2], red);
}

} // namespace

void blend_add_call(void* /*buffer*/, int /*pitch*/, int x, int y, int blue, int green, int red)
{
    draw_point(x, y, red, green, blue, 1);
}

void blend_add_pixel(int bytes_per_pixel, void* pixels, int row_width, int x, int y, int blue, int green, int red)
{
    if (!pixels) return;
    uint8_t* p = static_cast<uint8_t*>(pixels) +
                 static_cast<ptrdiff_t>(bytes_per_pixel) * (static_cast<ptrdiff_t>(y) * row_width + x);
    if (bytes_per_pixel == 2) {
        uint16_t word;
        std::memcpy(&word, p, 2);
        word = Blend565()(word, blue, green, red);
        std::memcpy(p, &word, 2);
    } else {
        add_bgr(p, blue, green, red);
    }
}

void blend_add_rect(int bytes_per_pixel, void* pixels, const uint8_t* source, int count, int rows)
{
    if (!pixels || !source || count <= 0 || rows <= 0) return;
    const size_t n = static_cast<size_t>(count) * static_cast<size_t>(rows);
    uint8_t* p = static_cast<uint8_t*>(pixels);
    if (bytes_per_pixel == 2) {
        const Blend565 blend;
        for (size_t i = 0; i < n; ++i, p += 2, source += 3) {
            uint16_t word;
            std::memcpy(&word, p, 2);
            word = blend(word, source[2], source[1], source[0]);
            std::memcpy(p, &word, 2);
        }
    } else {
        for (size_t i = 0; i < n; ++i, p += bytes_per_pixel, source += 3) add_bgr(p, source[2], source[1], source[0]);
    }
}

void create_work_surface(int n)
{
    if (n < 1 || n > 3) {
        log_print(5, "create_work_surface: no snapshot %d", n);
        return;
    }
    const int slot = 51 + n;
    ImageSlot& s = image_slots[slot];
    // A slot that already holds a picture of another size or format (its default file, or
    // a snapshot of an earlier display mode) is made afresh: the rows below would not fit.
    if (s.loaded && (!s.surface || !back_buffer || s.surface->width != display_width ||
                     s.surface->height != display_height || !(s.surface->format == back_buffer->format)))
        unload_image(slot);
    create_blank_image(slot, display_width, display_height);
    if (!s.loaded || !s.surface) return;
    const int pitch = s.surface->pitch;
    for (int i = 0; i < s.tile_columns * s.tile_rows; ++i) s.tiles[i].ready = 0;
    auto* pixels = static_cast<uint8_t*>(lock_image(slot));
    if (!pixels || !lock_back_buffer()) return;
    const int rows = std::min(display_height, s.surface->height);
    for (int y = 0; y < rows; ++y) copy_screen_row(0, y, display_width, pixels + static_cast<size_t>(y) * pitch);
    unlock_back_buffer();
    platform::surface_touch(s.surface);
}
