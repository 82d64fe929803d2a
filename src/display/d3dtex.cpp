/*
 * Builds a texture's mip surfaces from a BMP and frees them again, keeping the running total in
 * texture_bytes_in_use. texture_set_load reads and decodes the picture first, releases what the
 * set held, then works from the largest level down, shrinking one pixel buffer in place between
 * levels and fixing up each surface's alpha bits. Slots outside the built range point at the
 * nearest built surface, so one surface can stand in several slots. texture_set_release relies on
 * clearing all those slots before it frees the surface.
 */
#include "display/d3dtex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "display/bmp.h"
#include "display/ddutil.h"
#include "display/render_state.h"
#include "base/routines.h"

using namespace platform;

// Pixels whose colour bits are all zero become 0, alpha included; all others get every alpha bit
// set. With masks 0x7C00, 0x03E0, 0x001F and alpha 0x8000, the pixel 0x7C00 becomes 0xFC00 and
// 0x8000 becomes 0. Old alpha is ignored, so a second run changes nothing.
void surface_alpha_from_colour(Surface* s)
{
    if (!s || (s->format.bits != 16 && s->format.bits != 32)) return;
    const PixelFormat& f = s->format;
    const uint32_t colour = f.r_mask | f.g_mask | f.b_mask;
    for (int y = 0; y < s->height; ++y) {
        uint8_t* row = surface_row(s, y);
        for (int x = 0; x < s->width; ++x) {
            uint32_t p = f.bits == 16 ? reinterpret_cast<uint16_t*>(row)[x] : reinterpret_cast<uint32_t*>(row)[x];
            uint32_t v = p & ~f.a_mask & colour;
            p = v ? (v | f.a_mask) : 0;
            if (f.bits == 16)
                reinterpret_cast<uint16_t*>(row)[x] = uint16_t(p);
            else
                reinterpret_cast<uint32_t*>(row)[x] = p;
        }
    }
    surface_touch(s);
}

void surface_set_opaque(Surface* s)
{
    if (!s || (s->format.bits != 16 && s->format.bits != 32)) return;
    const uint32_t a = s->format.a_mask;
    for (int y = 0; y < s->height; ++y) {
        uint8_t* row = surface_row(s, y);
        for (int x = 0; x < s->width; ++x) {
            if (s->format.bits == 16)
                reinterpret_cast<uint16_t*>(row)[x] = uint16_t(reinterpret_cast<uint16_t*>(row)[x] | a);
            else
                reinterpret_cast<uint32_t*>(row)[x] |= a;
        }
    }
    surface_touch(s);
}

// Averages 2 x 2 blocks into the top left corner of the same buffer. row_length stays the full
// original width in pixels at each halving, and an odd last row or column is dropped.
void downsample_rgb24(uint8_t* p, int width, int height, int row_length)
{
    const size_t row = size_t(row_length) * 3;
    for (int i = 0; i < height / 2; ++i)
        for (int j = 0; j < width / 2; ++j)
            for (int c = 0; c < 3; ++c) {
                // Working in place holds because block (i, j) is written at or before the place it
                // was read from, and later blocks read only further on.
                const uint8_t* a = p + size_t(2 * i) * row + size_t(2 * j) * 3 + size_t(c);
                int sum = a[0] + a[3] + a[row] + a[row + 3];
                // Four bytes add up to 1020 at most, so the quarter fits a byte; 10, 20, 30 and 41
                // give 101 >> 2 = 25.
                p[size_t(i) * row + size_t(j) * 3 + size_t(c)] = uint8_t(sum >> 2);
            }
}

bool read_bmp_pixels(const std::vector<uint8_t>& file, const char* name, std::vector<uint8_t>& pixels, int* width,
                     int* height)
{
    BmpImage image;
    std::string error;
    if (!bmp_decode(file.data(), file.size(), image, error)) {
        log_print(5, "Bad texture %s: %s", name, error.c_str());
        return false;
    }
    pixels.resize(size_t(image.width) * size_t(image.height) * 3);
    // The alpha byte is dropped and the order becomes red, green, blue: 0xFF336699 is stored as
    // 0x33, 0x66, 0x99.
    for (size_t i = 0; i < image.argb.size(); ++i) {
        pixels[3 * i] = uint8_t(image.argb[i] >> 16);
        pixels[3 * i + 1] = uint8_t(image.argb[i] >> 8);
        pixels[3 * i + 2] = uint8_t(image.argb[i]);
    }
    *width = image.width;
    *height = image.height;
    return true;
}

// Overwrites the level pointers without releasing them, so a set that holds surfaces needs
// texture_set_release first. use_count, colour_keyed and pixel_format keep their values.
void texture_set_init(TextureSet* set)
{
    for (TextureLevel& l : set->levels) l = TextureLevel{};
    set->frame_u_step = set->frame_v_step = 0;
    set->frame_origins.clear();
    set->lowest_built_level = set->top_built_level = 0;
    set->lowest_level_to_build = set->top_level_to_build = 0;
    set->mipmapped = 0;
    set->frame_count = 0;
    set->discard = 0;
    set->video_memory = 0;
    set->spare_flag = 1;
}

void texture_set_release(TextureSet* set)
{
    for (int i = 0; i < TEXTURE_LEVELS; ++i) {
        Surface* s = set->levels[i].staging_surface;
        if (!s) continue;
        // Clear every slot that shares this surface before releasing it, or a later pass of the
        // loop would release it again.
        for (TextureLevel& l : set->levels)
            if (l.staging_surface == s) l.staging_surface = nullptr;
        surface_release(s);
    }
    const int bpp = set->pixel_format.bits / 8;
    for (int i = 0; i < TEXTURE_LEVELS; ++i) {
        Surface* s = set->levels[i].texture_surface;
        if (!s) continue;
        for (TextureLevel& l : set->levels)
            if (l.texture_surface == s) l.texture_surface = l.texture = nullptr;
        // Takes off what texture_set_load added, once per surface. It needs the pixel_format the
        // surfaces were made with, so that field may change only after a release.
        texture_bytes_in_use -= s->width * s->height * bpp;
        // The cache must not go on naming a surface that is about to be released.
        if (render_state_cache.bound_texture == s) set_texture_surface_cached(nullptr);
        surface_release(s);
    }
    for (TextureLevel& l : set->levels) l.texture = nullptr;
    set->frame_origins.clear();
}

namespace {
int highest_bit(uint32_t v)
{
    int n = 0;
    while (v >>= 1) ++n;
    return n;
}
} // namespace

int texture_set_load(TextureSet* set, DisplayDriver*, RasterDevice*, const char* name, int mipmapped, int frame_count,
                     int spare_flag, int)
{
    set->spare_flag = uint8_t(spare_flag);
    set->discard = 0;
    set->video_memory = 0;
    set->colour_keyed = 0;
    std::string path = name;
    std::vector<uint8_t> bytes;
    if (!read_picture_file(path, true, false, bytes)) {
        std::string keyed = path, opaque = path;
        // The fallback names differ in the last character only: wall.bmp is tried as wall.bmt,
        // which marks the set as colour keyed, then as wall.bmf.
        if (!keyed.empty()) keyed.back() = 't', opaque.back() = 'f';
        if (!path.empty() && read_picture_file(keyed, true, false, bytes)) {
            set->colour_keyed = 1;
            path = keyed;
        } else if (!path.empty() && read_picture_file(opaque, true, false, bytes)) {
            path = opaque;
        } else {
            log_print(5, "Texture not found: %s", name);
            return 0;
        }
    }
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    if (!read_bmp_pixels(bytes, path.c_str(), pixels, &width, &height)) return 0;
    const int row_length = width;
    set->mipmapped = uint8_t(mipmapped);
    // Released only now, so a missing or unreadable picture leaves the old surfaces in place.
    texture_set_release(set);
    set->frame_count = frame_count;
    // Level n has a longer side of 2^n pixels: 256 gives 8. With a max_texture_level of 8, a 1024
    // pixel side starts at 10 and is halved twice.
    int top = highest_bit(uint16_t(std::max(width, height)));
    while (max_texture_level < top) {
        downsample_rgb24(pixels.data(), width, height, row_length);
        width /= 2, height /= 2, --top;
    }
    // A picture smaller than 4 pixels builds its one level even with mip levels asked for.
    set->lowest_level_to_build = mipmapped ? std::min(2, top) : top;
    set->top_level_to_build = top;
    set->frame_origins.clear();
    if (frame_count > 0) {
        // Frames lie in a square grid, read row by row: 16 frames give n = 4 and a step of 0.25,
        // and frame 6 starts at u 0.5, v 0.25.
        int n = int(std::sqrt(double(frame_count)));
        float step = 1.0f / float(n);
        set->frame_u_step = set->frame_v_step = step;
        for (int i = 0; i < frame_count; ++i) {
            set->frame_origins.push_back(float(i % n) * step);
            set->frame_origins.push_back(float(i / n) * step);
        }
    } else {
        set->frame_origins = {0.0f, 0.0f};
        set->frame_u_step = set->frame_v_step = 1.0f;
    }
    // A bit count of 0 means that choose_texture_format found nothing fitting or has not run.
    set->pixel_format = texture_pixel_format.bits ? texture_pixel_format : FORMAT_565;
    const int bpp = set->pixel_format.bits / 8;
    std::vector<uint32_t> argb;
    for (int level = top; level >= set->lowest_level_to_build; --level) {
        const int w = std::max(width, 1), h = std::max(height, 1);
        TextureLevel& l = set->levels[level];
        l.width = w, l.height = h;
        l.texture_surface = surface_create(w, h, set->pixel_format);
        if (!l.texture_surface) {
            texture_set_release(set);
            return 0;
        }
        texture_bytes_in_use += w * h * bpp;
        argb.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = pixels.data() + (size_t(y) * size_t(row_length) + size_t(x)) * 3;
                argb[size_t(y) * size_t(w) + size_t(x)] =
                    0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            }
        surface_write_argb(l.texture_surface, 0, 0, w, h, argb.data(), w);
        if (set->colour_keyed)
            surface_alpha_from_colour(l.texture_surface);
        else
            surface_set_opaque(l.texture_surface);
        l.texture = l.texture_surface;
        downsample_rgb24(pixels.data(), width, height, row_length);
        width /= 2, height /= 2;
    }
    // Fill the unbuilt slots so that each index has a texture. With levels 2 to 8 built, slots 0
    // and 1 share level 2, and 9 to 15 share level 8.
    for (int level = 0; level < set->lowest_level_to_build; ++level) {
        set->levels[level] = set->levels[set->lowest_level_to_build];
        set->levels[level].spare = 0;
    }
    for (int level = top + 1; level < TEXTURE_LEVELS; ++level) {
        set->levels[level] = set->levels[top];
        set->levels[level].spare = 0;
    }
    set->lowest_built_level = set->lowest_level_to_build;
    set->top_built_level = top;
    return 1;
}
