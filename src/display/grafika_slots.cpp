// Image slots and sprites.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/ddutil.h"
#include "display/grafika.h"
#include "platform/raster.h"
#include "base/file.h"
#include "base/screen_state.h"
#include "base/routines.h"

using namespace platform;

// Loads pictures into numbered slots and draws from them, as rectangles, full screen or as sprite
// frames. A slot gets its file name and flags before main; load_image then fills it from the file,
// or create_blank_image gives it an empty surface, and both add a grid of 64-pixel tiles. The
// loaded flag marks a filled slot, which must go through unload_image before it can take other
// contents. Sprite calls turn a number into a record, then a frame number into a source position,
// and end in draw_image. Clipped drawing reads the shared clip_rect, and select_image_target lends
// a raw slot's bytes to mouse_mask_map.
ImageSlot image_slots[IMAGE_SLOT_COUNT];
// The raw branch of load_image clears this once it has built its path, so setting it covers a
// single raw load.
uint8_t load_from_working_folder = 0;
SpriteRecord* current_sprite_table = nullptr;

namespace {

constexpr int RAW_HEADER = 800;
constexpr int RAW_SIZE = 640 * 480;

bool valid_slot(int slot) { return slot > 0 && slot < IMAGE_SLOT_COUNT; }

void make_tile_grid(ImageSlot& s, int width, int height)
{
    // Rounds up to whole tiles: 640x480 gives 10 columns and 8 rows, and a width of 64 gives 1
    // column where 65 gives 2.
    s.tile_columns = (width - 1) / 64 + 1;
    s.tile_rows = (height - 1) / 64 + 1;
    s.tiles = new ImageTile[size_t(s.tile_columns) * size_t(s.tile_rows)]();
}

SpriteRecord common(int sx, int sy, int x, int y, int w, int h, int stx, int sty, int per_row)
{
    // The shared sprites all come from slot 14 and start with state 1, not pressed and with no
    // redraw pending.
    return SpriteRecord{sx, sy, x, y, w, h, stx, sty, per_row, 14, 0, 1, 0, 0};
}

} // namespace

// Addressed from outside as 1000 plus the index. Entry 0 is blank: its slot is 0, so draw_frame
// refuses to draw sprite 1000.
SpriteRecord common_sprites[COMMON_SPRITE_COUNT] = {
    SpriteRecord{},
    common(0, 20, 0, 0, 15, 19, 15, 19, 4),
    common(61, 20, 0, 0, 15, 19, 15, 19, 4),
    common(21, 40, 619, 0, 21, 18, 43, 18, 3),
    common(14, 40, 612, 0, 21, 18, 43, 18, 3),
    common(0, 40, 598, 0, 21, 18, 43, 18, 3),
    common(0, 57, 0, 0, 49, 19, 49, 19, 13),
    common(0, 0, 0, 0, 640, 20, 640, 20, 1),
    common(2, 20, 2, 1, 13, 18, 13, 18, 1),
    common(15, 20, 15, 1, 15, 18, 15, 18, 1),
    common(30, 20, 30, 1, 21, 18, 21, 18, 1),
    common(51, 20, 51, 1, 23, 18, 23, 18, 1),
    common(78, 20, 2, 1, 13, 18, 13, 18, 1),
    common(91, 20, 15, 1, 15, 18, 15, 18, 1),
    common(106, 20, 30, 1, 21, 18, 21, 18, 1),
    common(127, 20, 51, 1, 23, 18, 23, 18, 1),
    common(156, 20, 2, 1, 13, 18, 13, 18, 1),
    common(167, 20, 15, 1, 15, 18, 15, 18, 1),
    common(182, 20, 30, 1, 21, 18, 21, 18, 1),
    common(203, 20, 51, 1, 23, 18, 23, 18, 1),
};

void init_image_slots()
{
    // clang-format off
    static const char* const names[IMAGE_SLOT_COUNT] = {
        "", "FUV6.BMP", "ZAJ.BMP", "TALAJ.BMP", "_ESEARCH.BMP", "_ESIGN.BMP", "_IPLOM.BMP", "_PYING.BMP",
        "_RADE.BMP", "_NFO.BMP", "_ESSAGES.BMP", "_PWAR.BMP", "_RWAR.BMP", "_PTIONS.BMP", "BRUSHOK.BMP",
        "ANIMBR_M.BMP", "ANIMBR_R.BMP", "COLONY_X.BMP", "_ESE_X.BMP", "DESIGN_X.BMP", "_IPLOM_X.BMP", "_PY_X.BMP",
        "_RADE_BR.BMP", "_NFO_X.BMP", "_ESSAG_X.BMP", "_PWAR_X.BMP", "_RWAR_X.BMP", "_PTION_X.BMP", "STAR_PL.BMP",
        "STAR_PL2.BMP", "KIJELOL.BMP", "STAR_M.RAW", "!! ANIMNAK KELL !!", "STAR_ICO.BMP", "_TAR_R.BMP",
        "HELPNEK KELL", "HELPNEK KELL", "HELPNEK KELL", "HELPNEK KELL", "HELPNEK KELL", "HELPNEK KELL",
        "HELPNEK KELL", "HELPNEK KELL", "HELPNEK KELL", "HELPNEK KELL", "HELPNEK KELL", "HELPNEK KELL",
        "HELPNEK KELL", "HELPNEK KELL", "HELPNEK KELL", "HELPNEK KELL", "SHADOWMAP", "_ESIG_U2.BMP",
        "_ESIG_U3.BMP", "_ESIG_U4.BMP", "_ESIG_U5.BMP", "_ESIG_U6.BMP", "_ESIG_U7.BMP", "_ESIG_U8.BMP",
        "_ESIG_U9.BMP", "_ESIG_UA.BMP", "_omb.bmp", "_ESIG_V2.BMP", "_ESIG_V3.BMP", "_ESIG_V4.BMP", "_ESIG_S1.BMP",
        "_ESIG_S2.BMP", "_ESIG_S3.BMP", "_ESIG_S4.BMP", "_ESIG_S5.BMP", "_ESIG_S6.BMP", "_ESIG_0.BMP",
        "_PY_Y.BMP", "_PY_1.BMP", "_PY_2.BMP", "_PY_3.BMP", "_PY_4.BMP", "_PY_5.BMP", "_PY_6.BMP", "_PY_7.BMP",
        "_PY_8.BMP", "_PYING2.BMP", "_RADE_EV.BMP", "_RADE_Y.BMP", "CHARSET.BMP", "_ULTI.BMP", "MULTI_X.BMP",
        "_AIN.BMP", "RESE_MSK.RAW", "_ESE_BCK.BMP", "_ESE_FRE.BMP", "MOUSE.BMP", "_AIN_X.BMP", "_RC.BMP",
        "_RC_X.BMP", "DES_MSK.RAW", "_PYING3.BMP", "STAR_W.BMP", "../MYPIC.BMP", "../EXTPIC1.BMP",
        "../EXTPIC2.BMP", "../EXTPIC3.BMP", "../EXTPIC4.BMP", "../EXTPIC5.BMP", "../EXTPIC6.BMP",
        "../EXTPIC7.BMP", "../EXTPIC8.BMP"};
    for (int i = 0; i < IMAGE_SLOT_COUNT; ++i) {
        ImageSlot& s = image_slots[i];
        std::snprintf(s.file_name, sizeof s.file_name, "%s", names[i]);
        // These three indices are the .RAW names in the table above, so they must move with them
        // if entries are inserted or removed.
        s.raw_screen = (i == 31 || i == 88 || i == 95) ? 1 : 0;
        // Slots 98 to 106 hold the "../" picture names and are marked as read from disk.
        s.from_disk = i >= 98 ? 1 : 0;
    }
    // clang-format on
}

namespace {
// The slot table is set up before main runs: every caller finds it ready.
struct SlotInit {
    // image_slots is defined earlier in the same source file, so it is already initialised when
    // this constructor fills it.
    SlotInit() { init_image_slots(); }
} slot_init;
} // namespace

// Changes the name alone. A slot that is already loaded keeps its old picture until it is unloaded
// and loaded again.
void set_image_name(int slot, const char* name)
{
    if (!valid_slot(slot) || !name) return;
    std::snprintf(image_slots[slot].file_name, sizeof image_slots[slot].file_name, "%s", name);
}

void set_image_file(int slot, const char* name, int through_archives)
{
    if (!valid_slot(slot)) return;
    set_image_name(slot, name);
    // The flag is the reverse of the argument: passing 0 for through_archives sets from_disk to 1.
    // It is updated even when a null name leaves the old file name in place.
    image_slots[slot].from_disk = through_archives == 0 ? 1 : 0;
}

// Does nothing for a loaded slot, so the drawing calls can use it on every draw. When a load
// fails, loaded stays 0 and the next call tries the file again.
void load_image(int slot)
{
    // Runs before the loaded test, so draws that load on demand call it even when the picture is
    // already there.
    run_update_game();
    if (!valid_slot(slot) || image_slots[slot].loaded) return;
    ImageSlot& s = image_slots[slot];
    int width = 0, height = 0;
    if (s.raw_screen) {
        std::string path = load_from_working_folder ? std::string(s.file_name) : std::string("screen\\") + s.file_name;
        load_from_working_folder = 0;
        log_print(1, "lkm %d, %s", slot, path.c_str());
        std::vector<uint8_t> bytes;
        read_picture_file(path, true, true, bytes);
        log_print(1, "closed");
        // The file must hold at least 800 + 307200 = 308000 bytes, or the copy below would read
        // past its end. Longer files pass and the excess is ignored.
        if (bytes.size() < size_t(RAW_HEADER + RAW_SIZE)) {
            log_print(5, "Bad raw screen %s: %zu bytes, %d needed", path.c_str(), bytes.size(), RAW_HEADER + RAW_SIZE);
            return;
        }
        // Owned by the slot and freed in unload_image. A raw slot has no surface, so the
        // surface-based calls below return null, zero or nothing for it.
        s.raw_map = new uint8_t[RAW_SIZE];
        std::memcpy(s.raw_map, bytes.data() + RAW_HEADER, RAW_SIZE);
        width = 640, height = 480;
    } else {
        load_bitmap_surface_keyed(&s.surface, s.file_name, 1, s.from_disk != 1);
        if (!s.surface) return;
        width = s.surface->width, height = s.surface->height;
    }
    s.loaded = 1;
    make_tile_grid(s, width, height);
    if (data_read_poll) data_read_poll();
}

// Frees what the slot owns but keeps its name and flags, so load_image can fill it again later.
void unload_image(int slot)
{
    if (!valid_slot(slot) || !image_slots[slot].loaded) return;
    ImageSlot& s = image_slots[slot];
    s.loaded = 0;
    // The grid size is needed to reach every tile, so the tiles are released before the array is
    // deleted and the counts are zeroed.
    for (int i = 0; i < s.tile_columns * s.tile_rows; ++i) release_image_tile(&s.tiles[i]);
    delete[] s.tiles;
    s.tiles = nullptr;
    s.tile_columns = s.tile_rows = 0;
    // mouse_mask_map may still point at this slot's bytes; it is emptied before they are deleted
    // so that it does not dangle.
    if (mouse_mask_map.pixels == s.raw_map && s.raw_map) mouse_mask_map = MouseMaskMap{};
    delete[] s.raw_map;
    s.raw_map = nullptr;
    surface_release(s.surface);
    s.surface = nullptr;
}

// Marks the slot loaded without reading a file, so later load_image calls leave the blank surface
// alone. A slot that is already loaded keeps its present size and contents.
void create_blank_image(int slot, int width, int height)
{
    run_update_game();
    if (!valid_slot(slot) || image_slots[slot].loaded) return;
    ImageSlot& s = image_slots[slot];
    // Matches the back buffer's pixel format, with 565 as the choice while there is no back
    // buffer.
    PixelFormat f = back_buffer ? back_buffer->format : FORMAT_565;
    s.surface = surface_create(width, height, f);
    if (!s.surface) return;
    set_colour_key(s.surface, 0);
    s.loaded = 1;
    make_tile_grid(s, width, height);
    if (data_read_poll) data_read_poll();
}

// Does not load the slot, and the slot keeps ownership of the surface: the pointer is good until
// unload_image.
Surface* get_image_surface(int slot) { return valid_slot(slot) ? image_slots[slot].surface : nullptr; }

void* lock_image(int slot)
{
    if (!valid_slot(slot) || !image_slots[slot].loaded || !image_slots[slot].surface) return nullptr;
    Surface* s = image_slots[slot].surface;
    SurfaceLock lock;
    if (surface_lock(s, &lock) != DD_OK) return nullptr;
    surface_unlock(s);
    return lock.bits;
}

int get_image_height(int slot)
{
    if (!valid_slot(slot) || !image_slots[slot].loaded || !image_slots[slot].surface) return 0;
    return image_slots[slot].surface->height;
}

void select_image_target(int slot)
{
    // The map borrows the slot's bytes, 640 to a row. The slot is not loaded here, so an unloaded
    // or bitmap slot gives a map with null pixels.
    if (valid_slot(slot)) mouse_mask_map = MouseMaskMap{image_slots[slot].raw_map, 640, 1};
}

// The screen surfaces live in system memory and are never lost: nothing to restore.
int restore_screen_surfaces() { return 0; }

void draw_image_at(int slot, int sx, int sy, int x, int y, int w, int h, int pixel_flag)
{
    load_image(slot);
    draw_image(slot, sx, sy, x, y, w, h, pixel_flag, 0, 0xFFFFFFFFu);
}

void draw_image_region(int slot, int sx, int sy, int x, int y, int w, int h)
{
    load_image(slot);
    // Slot 32 bypasses draw_image and its tiles: its surface goes straight to the back buffer, and
    // nothing is drawn if either is absent.
    if (slot == 32) {
        if (image_slots[32].surface && back_buffer)
            draw_surface_region(image_slots[32].surface, sx, sy, back_buffer, x, y, w, h, 0);
        return;
    }
    draw_image(slot, sx, sy, x, y, w, h, 0, 1, 0xFFFFFFFFu);
}

void draw_image_fullscreen(int slot, uint32_t tint)
{
    if (!valid_slot(slot) || !image_slots[slot].loaded) return;
    // The size is that of the display mode in real pixels, hence the pixel flag of 1.
    draw_image(slot, 0, 0, 0, 0, display_width, display_height, 1, 0, tint);
}

// Positions and sizes are in virtual units. For either slot number, -1 stands for the back buffer
// and 0 for the primary surface. A source picture is loaded on demand, but a destination slot must
// already have its surface.
void blend_image_rect(int src_slot, int sx, int sy, int dst_slot, int x, int y, int w, int h)
{
    if (src_slot > 0) load_image(src_slot);
    Surface* src = src_slot == -1 ? back_buffer : src_slot == 0 ? primary_surface : get_image_surface(src_slot);
    Surface* dst = dst_slot == -1 ? back_buffer : dst_slot == 0 ? primary_surface : get_image_surface(dst_slot);
    if (!src || !dst) return;
    // clip_rect is in inclusive real pixels, so it is converted before being compared with the
    // virtual rectangle.
    const int L = pixel_to_virtual_x(clip_rect.left), R = pixel_to_virtual_x(clip_rect.right);
    const int T = pixel_to_virtual_y(clip_rect.top), B = pixel_to_virtual_y(clip_rect.bottom);
    const int right = x + w - 1, bottom = y + h - 1;
    if (right < L || R < x || bottom < T || B < y) return;
    const int nx = std::max(x, L), ny = std::max(y, T);
    const int nr = std::min(right, R), nb = std::min(bottom, B);
    // The source moves by as much as the left and top edges were cut. With the clip's left edge at
    // 0, x = -10 and w = 30 give nx = 0, a source shift of 10 and a width of 20.
    blit_surface_region(src, sx + nx - x, sy + ny - y, dst, nx, ny, nr - nx + 1, nb - ny + 1, 0);
}

void copy_image_to_screen(int slot, int x, int y)
{
    if (!valid_slot(slot) || !image_slots[slot].loaded || !image_slots[slot].surface) return;
    Surface* s = image_slots[slot].surface;
    blend_image_rect(slot, 0, 0, -1, x, y, s->width, s->height);
}

namespace {

// Numbers from 1000 up pick the shared table, lower ones the current screen's table, whose entries
// count from 1. The current table carries no length, so n must lie within it.
const SpriteRecord* sprite(int n)
{
    if (n >= 1000) return (n - 1000 < COMMON_SPRITE_COUNT) ? &common_sprites[n - 1000] : nullptr;
    if (n <= 0 || !current_sprite_table) return nullptr;
    return &current_sprite_table[n];
}

void frame_source(const SpriteRecord& s, int frame, int& sx, int& sy)
{
    // A record with no frames per row counts as one per row, which avoids dividing by zero below.
    const int per_row = s.frames_per_row > 0 ? s.frames_per_row : 1;
    const int f = frame > 0 ? frame : 1;
    // Frames count from 1 and run along a row before moving down. For shared sprite 1003, frame 5
    // is offset 4 with 3 per row: column 1, row 1, so the source is 21 + 43 = 64, 40 + 18 = 58.
    sx = s.src_x + ((f - 1) % per_row) * s.step_x;
    sy = s.src_y + ((f - 1) / per_row) * s.step_y;
}

void draw_frame(int n, int frame, int x, int y, bool keyed, bool clipped)
{
    const SpriteRecord* s = sprite(n);
    if (!s || !valid_slot(s->slot)) return;
    load_image(s->slot);
    int sx, sy;
    frame_source(*s, frame, sx, sy);
    int w = s->width, h = s->height;
    if (clipped) {
        const int L = pixel_to_virtual_x(clip_rect.left), R = pixel_to_virtual_x(clip_rect.right);
        const int T = pixel_to_virtual_y(clip_rect.top), B = pixel_to_virtual_y(clip_rect.bottom);
        const int right = x + w - 1, bottom = y + h - 1;
        if (right < L || R < x || bottom < T || B < y) return;
        const int nx = std::max(x, L), ny = std::max(y, T);
        // Must come before x and y are replaced, as the source shift is measured from the
        // unclipped position.
        sx += nx - x, sy += ny - y;
        w = std::min(R, right) - nx + 1, h = std::min(B, bottom) - ny + 1;
        x = nx, y = ny;
    }
    draw_image(s->slot, sx, sy, x, y, w, h, 0, keyed ? 1 : 0, 0xFFFFFFFFu);
}

} // namespace

void draw_sprite(int n)
{
    if (const SpriteRecord* s = sprite(n)) draw_frame(n, 1, s->x, s->y, false, false);
}
void draw_sprite_keyed(int n)
{
    if (const SpriteRecord* s = sprite(n)) draw_frame(n, 1, s->x, s->y, true, false);
}
// The given position replaces the one in the record; draw_frame does the lookup and ignores an
// unknown number.
void draw_sprite_keyed_at(int n, int x, int y) { draw_frame(n, 1, x, y, true, false); }
void draw_sprite_frame_keyed(int n, int frame)
{
    if (const SpriteRecord* s = sprite(n)) draw_frame(n, frame, s->x, s->y, true, false);
}
void draw_sprite_frame_clipped(int n, int frame, int x, int y) { draw_frame(n, frame, x, y, false, true); }
void draw_sprite_frame_clipped_keyed(int n, int frame, int x, int y) { draw_frame(n, frame, x, y, true, true); }
