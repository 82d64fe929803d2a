// Pictures drawn as 64x64 texture tiles, bitmap loading and the block copies between surfaces.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "display/bmp.h"
#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "platform/fs.h"
#include "platform/raster.h"
#include "base/file.h"
#include "base/routines.h"

using namespace platform;

namespace {

// Tiles are square with this side in pixels. The literal 128 in draw_image is twice this number,
// so that 1/128 is half a texel, and has to change with it.
constexpr int TILE = 64;

// Gives loaded pictures the pixel format of the back buffer. Before that exists, the format for
// display_bpp is used, and 565 when that depth yields a format with no bits.
PixelFormat picture_format()
{
    if (back_buffer) return back_buffer->format;
    PixelFormat f = display_format_for_bpp(display_bpp);
    return f.bits ? f : FORMAT_565;
}

int bytes_per_pixel(const PixelFormat& f) { return f.bits / 8; }

// Copies a region of the source into a staging surface of the texture format, then fixes
// its alpha: black transparent with the key flag, else opaque.
void fill_tile(Surface* source, int x, int y, int w, int h, Surface* texture, int key_flag)
{
    std::vector<uint32_t> argb(size_t(w) * size_t(h), 0xFF000000u);
    // A 64-pixel tile at y = 448 of a source 480 high gets ch = 32, so only its upper half is
    // read. Either value drops to zero or below when the tile starts past the source, and then
    // nothing is read.
    int cw = std::min(w, source->width - x), ch = std::min(h, source->height - y);
    if (cw > 0 && ch > 0) surface_read_argb(source, x, y, cw, ch, argb.data(), w);
    // Outside the source the tile stays black (transparent when keyed).
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (i >= cw || j >= ch) argb[size_t(j) * size_t(w) + size_t(i)] = 0xFF000000u;
    surface_write_argb(texture, 0, 0, w, h, argb.data(), w);
    // The alpha comes last because it is worked out from the pixels just written to the texture.
    if (key_flag)
        surface_alpha_from_colour(texture);
    else
        surface_set_opaque(texture);
}

} // namespace

// Creates the texture of a tile and fills it. The old texture_surface pointer is overwritten, so
// the tile must not own a surface yet; blit_bitmap_region refills one that does.
void load_bitmap_tiles(Surface* source, int x, int y, int w, int h, ImageTile* tile, int key_flag)
{
    if (!source || !tile) return;
    tile->texture_surface = surface_create(w, h, texture_pixel_format.bits ? texture_pixel_format : FORMAT_565);
    if (!tile->texture_surface) check_dd_result(DDERR_OUTOFMEMORY, "ddutil", __LINE__);
    // release_image_tile subtracts the same product of width, height and pixel size, which keeps
    // the running total balanced.
    texture_bytes_in_use += w * h * bytes_per_pixel(tile->texture_surface->format);
    tile->texture = tile->texture_surface;
    fill_tile(source, x, y, w, h, tile->texture_surface, key_flag);
    tile->ready = 1;
}

// Refills the existing texture in place, so neither the surface nor the byte count changes. A
// region larger than the texture is cut to the texture's size.
void blit_bitmap_region(Surface* source, int x, int y, int w, int h, ImageTile* tile, int key_flag)
{
    if (!source || !tile || !tile->texture_surface) return;
    fill_tile(source, x, y, std::min(w, tile->texture_surface->width), std::min(h, tile->texture_surface->height),
              tile->texture_surface, key_flag);
    tile->ready = 1;
}

// Frees the texture and returns the tile to its empty state, from which draw_image builds it again
// on demand. Releasing an empty tile does nothing harmful, since only the fields are cleared.
void release_image_tile(ImageTile* tile)
{
    if (!tile) return;
    if (tile->texture_surface) {
        Surface* s = tile->texture_surface;
        texture_bytes_in_use -= s->width * s->height * bytes_per_pixel(s->format);
        // Unbinding has to come before the release, or the state cache would go on holding a
        // pointer to a surface that is gone.
        if (render_state_cache.bound_texture == s) set_texture_surface_cached(nullptr);
        surface_release(s);
    }
    tile->texture_surface = nullptr;
    tile->texture = nullptr;
    tile->ready = 0;
}

// Draws the part of a picture at (sx, sy) by cutting it along the 64-pixel tile grid and drawing
// one quad per tile touched. Tile textures are made at their first use. The key flag decides a
// tile's alpha when it is filled, and a later draw with another flag does not refill it.
void draw_image(int slot, int sx, int sy, int x, int y, int w, int h, int pixel_flag, int key_flag, uint32_t tint)
{
    if (slot <= 0 || slot >= IMAGE_SLOT_COUNT || !d3d_device) return;
    ImageSlot& s = image_slots[slot];
    if (!s.loaded || !s.surface) return;
    begin_scene_once();
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, 0);
    // Culling must be off because the two triangles of each quad, 0-1-2 and 1-2-3, wind in
    // opposite directions.
    set_render_state_cached(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    set_render_state_cached(D3DRENDERSTATE_FOGENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, key_flag ? 1 : 0);
    set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, key_flag ? 1 : 0);
    set_stage0_state_cached(D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    set_stage0_state_cached(D3DTSS_MINFILTER, D3DTFN_LINEAR);
    set_stage0_state_cached(D3DTSS_MAGFILTER, D3DTFG_LINEAR);

    // Offset from source to screen coordinates. With sx = 100 and x = 10, dx is -90: column 1
    // would span -26 to 38, is cut to start at 10, and its ul becomes 36/64, leaving the 28 source
    // pixels that belong there.
    const int dx = x - sx, dy = y - sy;
    // Virtual coordinates run over 640 by 480, and these factors send 639 and 479 to the last
    // pixel column and row.
    const float sxw = float(display_width - 1) / 639.0f, syh = float(display_height - 1) / 479.0f;
    // The inclusive bound takes in a partly covered last tile. When sy + h is a multiple of 64 it
    // also visits a row of zero height, which may lie past the picture and is then stopped by the
    // check against tile_rows.
    for (int r = sy / TILE; r <= (sy + h) / TILE; ++r) {
        for (int c = sx / TILE; c <= (sx + w) / TILE; ++c) {
            float top = float(TILE * r + dy), bottom = float(TILE * r + TILE + dy), vt = 0, vb = 1;
            if (top < float(y)) top = float(y), vt = float(sy % TILE) / TILE;
            if (bottom > float(y + h)) bottom = float(y + h), vb = float((sy + h) % TILE) / TILE;
            float left = float(TILE * c + dx), right = float(TILE * c + TILE + dx), ul = 0, ur = 1;
            if (left < float(x)) left = float(x), ul = float(sx % TILE) / TILE;
            if (right > float(x + w)) right = float(x + w), ur = float((sx + w) % TILE) / TILE;
            // Edges are scaled rather than sizes, so the right edge of one tile and the left edge
            // of the next get the same value and leave no seam.
            if (!pixel_flag) left *= sxw, right *= sxw, top *= syh, bottom *= syh;
            left = float(int(left)), right = float(int(right)), top = float(int(top)), bottom = float(int(bottom));
            if (half_texel_offset) {
                // Spreads the texel centres over the pixels. For 64 texels on 128 pixels the step
                // is 63/127 texel, so the first pixel samples at 0.5 and the last at 63.5, never
                // reaching beyond the tile's border.
                float pw = right - left, ph = bottom - top, su = (ur - ul) * TILE, sv = (vb - vt) * TILE;
                if (pw > 1) ur = ul + pw * ((su - 1) / (pw - 1)) / TILE;
                if (ph > 1) vb = vt + ph * ((sv - 1) / (ph - 1)) / TILE;
                ul += 1.0f / 128, vt += 1.0f / 128, ur += 1.0f / 128, vb += 1.0f / 128;
            }
            TLVertex v[4] = {{left, top, 0.5f, 0.5f, tint, 0, ul, vt},
                             {right, top, 0.5f, 0.5f, tint, 0, ur, vt},
                             {left, bottom, 0.5f, 0.5f, tint, 0, ul, vb},
                             {right, bottom, 0.5f, 0.5f, tint, 0, ur, vb}};
            uint16_t idx[6] = {0, 1, 2, 1, 2, 3};
            frame_stats.other_faces += 2;
            if (c >= s.tile_columns || r >= s.tile_rows) continue;
            ImageTile& tile = s.tiles[r * s.tile_columns + c];
            // No texture means the tile was never built or was released; a texture with ready at 0
            // means only its pixels are out of date.
            if (!tile.texture)
                load_bitmap_tiles(s.surface, TILE * c, TILE * r, TILE, TILE, &tile, key_flag);
            else if (!tile.ready)
                blit_bitmap_region(s.surface, TILE * c, TILE * r, TILE, TILE, &tile, key_flag);
            set_texture_surface_cached(tile.texture);
            check_dd_result(d3d_device->draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 4, idx, 6,
                                                               D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT),
                            "ddutil", __LINE__);
        }
    }
}

bool read_picture_file(const std::string& path, bool through_archives, bool report_missing, std::vector<uint8_t>& out)
{
    if (through_archives) {
        DataFile fd;
        if (!open_data_file(path, fd, report_missing ? 1 : 0)) return false;
        // The bytes are copied out because the archive's buffer goes with datafile_close.
        out.assign(fd.data.get(), fd.data.get() + fd.size);
        datafile_close(fd);
        return true;
    }
    std::string real = resolve_path(path);
    FILE* f = std::fopen(real.c_str(), "rb");
    if (!f) return false;
    // An empty file still counts as found: the result is true with no bytes, and the decoder is
    // left to refuse it.
    out.clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

// Pictures go from the file straight into a surface of the picture format: no device-dependent
// bitmap is made and then stretched or copied onto a surface. Every caller of those steps (the
// loading here, and the message screen's galaxy picture, which lives in an image slot drawn
// with draw_image) needs only the whole picture on a surface at its own size, which this gives.
Surface* load_raw_dib_to_surface(const std::vector<uint8_t>& file, const char* name)
{
    BmpImage image;
    std::string error;
    if (!bmp_decode(file.data(), file.size(), image, error)) {
        log_print(5, "Bad picture %s: %s", name, error.c_str());
        return nullptr;
    }
    // Whatever depth the file has, the decoder hands over 32-bit pixels and the write below
    // converts them. The caller owns the returned surface.
    Surface* s = surface_create(image.width, image.height, picture_format());
    if (!s) return nullptr;
    surface_write_argb(s, 0, 0, image.width, image.height, image.argb.data(), image.width);
    return s;
}

void load_bitmap_surface(Surface** out, const char* name, int, int through_archives)
{
    *out = nullptr;
    std::string path;
    // Three characters are dropped, the two dots and the separator, so "..\a.bmp" becomes "a.bmp".
    // The length test keeps name + 3 within the string.
    if (std::strlen(name) > 2 && name[0] == '.' && name[1] == '.')
        path = name + 3;
    else if (load_from_working_folder)
        path = name;
    else
        path = std::string("screen\\") + name;
    std::vector<uint8_t> bytes;
    // load_from_working_folder overrides the archives and sends the load to the disk.
    if (through_archives && !load_from_working_folder) {
        read_picture_file(path, true, true, bytes);
        *out = load_raw_dib_to_surface(bytes, path.c_str());
        return;
    }
    if (!read_picture_file(path, false, false, bytes))
        fatal_error("Unable to load bitmap: %s (error code:%d)", name, ENOENT);
    // The flag serves a single load; the next one looks in the archives or the screen folder
    // again.
    load_from_working_folder = 0;
    *out = load_raw_dib_to_surface(bytes, path.c_str());
}

void load_bitmap_surface_keyed(Surface** out, const char* name, int system_memory, int through_archives)
{
    load_bitmap_surface(out, name, system_memory, through_archives);
    // The surface is null when the file could not be decoded. Key 0 makes pixels of value 0,
    // black, transparent.
    if (*out) set_colour_key(*out, 0);
}

void set_colour_key(Surface* surface, uint32_t key)
{
    if (surface) surface_set_colour_key(surface, key, key);
}

namespace {

// Repeats the copy while the surface is busy. After a lost surface it restores the screen surfaces
// and returns 0 without copying again, so the caller sees no error and the picture appears with
// its next draw.
int retry_copy(Surface* dst, const std::function<int32_t()>& copy)
{
    int32_t r;
    do r = copy();
    while (r == DDERR_WASSTILLDRAWING);
    if (r == DDERR_SURFACELOST) {
        restore_screen_surfaces();
        return 0;
    }
    (void)dst;
    return r;
}

int block_copy(Surface* src, int sx, int sy, Surface* dst, int x, int y, int w, int h, int pixel_flag, bool key)
{
    // The fast copy cannot stretch, so it serves only sizes that scaling leaves alone. At 1024
    // pixels across, a width of 100 becomes 160 and takes the scaled path. That path converts the
    // coordinates itself, so it must be left to do so before x and y are changed below.
    if (!pixel_flag && (virtual_to_pixel_x(w) != w || virtual_to_pixel_y(h) != h))
        return blit_surface_scaled(src, sx, sy, w, h, dst, x, y, w, h);
    if (!pixel_flag) x = virtual_to_pixel_x(x), y = virtual_to_pixel_y(y);
    return retry_copy(dst, [&] { return surface_blt_fast(dst, x, y, src, Rect{sx, sy, sx + w, sy + h}, key); });
}

} // namespace

int draw_surface_region(Surface* src, int sx, int sy, Surface* dst, int x, int y, int w, int h, int pixel_flag)
{
    return block_copy(src, sx, sy, dst, x, y, w, h, pixel_flag, true);
}

int blit_surface_region(Surface* src, int sx, int sy, Surface* dst, int x, int y, int w, int h, int pixel_flag)
{
    return block_copy(src, sx, sy, dst, x, y, w, h, pixel_flag, false);
}

int blit_surface_scaled(Surface* src, int sx, int sy, int sw, int sh, Surface* dst, int x, int y, int w, int h)
{
    const int X = virtual_to_pixel_x(x), Y = virtual_to_pixel_y(y);
    // Position and size are converted separately, so a piece has the same pixel size wherever it
    // stands.
    const Rect d{X, Y, X + virtual_to_pixel_x(w), Y + virtual_to_pixel_y(h)};
    return retry_copy(dst, [&] { return surface_blt_scaled(dst, d, src, Rect{sx, sy, sx + sw, sy + sh}, true); });
}
