// 2D graphics in the virtual 640x480 space: primitives and the clip rectangle, palette
// colours and the flat-quad queue, bitmap-font text, image slots and sprites, and the
// back-buffer access of screenshots and work surfaces.
#pragma once
#include <cstdint>
#include <string>

#include "platform/raster.h"

// ---- grafika.cpp: virtual coordinates and the clip rectangle ----

// Virtual 640x480 units to pixels of the display mode (multiply first, truncate).
int virtual_to_pixel_x(int v);
int virtual_to_pixel_y(int v);
// Pixels back to virtual units (multiply first, truncate).
int pixel_to_virtual_x(int p);
int pixel_to_virtual_y(int p);

struct ClipRect {
    int left = 0, right = 0, top = 0, bottom = 0; // real pixels, inclusive
};
extern ClipRect clip_rect;
void apply_clip_viewport();

// ---- grafika.cpp: raw primitives ----

void draw_point(int x, int y, int r, int g, int b, int additive);
void draw_line(int x1, int y1, int x2, int y2, uint32_t argb, int additive);
void fill_rect(int x, int y, int w, int h, int colour, int pixel_flag);
void fill_rect_translucent(int x, int y, int w, int h, int colour, int alpha, int pixel_flag);
void fill_rect_argb(int x, int y, int w, int h, uint32_t argb, int spare, int pixel_flag);

// ---- grafika.cpp: palette colours, wrappers and the flat-quad queue ----

constexpr int PALETTE_COLOURS = 43;
extern const uint8_t palette_colours[PALETTE_COLOURS][4];
extern int intensity_percent;
// The palette colour scaled by `intensity_percent`, as 0x00RRGGBB.
uint32_t palette_rgb(int colour);

void fill_rect_wrapper(int x, int y, int w, int h, int colour, int pixel_flag);
void draw_point_simple(int x, int y, int r, int g, int b);
void draw_line_dimmed(int x1, int y1, int x2, int y2, int colour, int alpha);
void draw_screen_line(float x1, float y1, float x2, float y2, float colour, int alpha);
void draw_rect_outline(int x, int y, int w, int h, int colour);
void draw_frame_quads(float x, float y, float w, float h, int r, int g, int b, int a, int pixel_flag);
void draw_rounded_box(float x, float y, float w, float h, int r, int g, int b, int a, int pixel_flag, float u_scale,
                      float v_scale, float u_offset, float v_offset);
void draw_rounded_border(float x, float y, float w, float h, int r, int g, int b, int a, int pixel_flag, float u_scale,
                         float v_scale, float u_offset, float v_offset);
void draw_panel_box(float x, float y, float w, float h, int fr, int fg, int fb, int fa, int br, int bg, int bb, int ba,
                    int pixel_flag, float u_scale, float v_scale, float u_offset, float v_offset);
void draw_text(const char* text, int x, int y, int length, int size, int flags, int colour);
void draw_number(int n, int x, int y, int length, int size, int flags, int colour);
void draw_number_alt(int n, int x, int y, int length, int size, int flags, int colour);

struct FlatQuad {
    float x, y, w, h;
    uint32_t colour; // transparency in the top byte, then R, G, B
    uint8_t layer;
    float u_scale, v_scale, u_offset, v_offset;
    uint8_t pixel_flag;
};
constexpr int FLAT_QUAD_MAX = 500;
extern FlatQuad flat_quads[FLAT_QUAD_MAX];
extern int flat_quad_count;
extern int quad_layer;
// The look asked of the panel boxes drawn next: 1 normal, 2 pop-up menu. Callers set it around
// their call and back to 1; both looks are drawn alike so far.
extern int panel_box_style;

// The pre-transformed vertex of the 2D triangle and line lists (32 bytes).
using TLVertex = platform::D3DTLVERTEX;
constexpr int TRIANGLE_VERTEX_MAX = 3000;
extern TLVertex triangle_vertices[TRIANGLE_VERTEX_MAX];
extern int triangle_vertex_count;

void queue_flat_quad(float x, float y, float w, float h, int r, int g, int b, int a, int pixel_flag, float u_scale,
                     float v_scale, float u_offset, float v_offset);
void queue_triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour, float u_scale,
                    float v_scale, float u_offset, float v_offset, int pixel_flag);
void flush_triangles(int layer);
void add_line_segment(TLVertex* list, int& count, float x1, float y1, uint32_t colour1, float x2, float y2,
                      uint32_t colour2);

// ---- grafika.cpp: back-buffer access ----

extern uint8_t* screen_pixels;
extern int screen_pixel_width, screen_pixel_height, screen_pitch;
extern int ScreenPixelMeret; // bytes per pixel of the locked back buffer
bool lock_back_buffer();
void unlock_back_buffer();
uint32_t read_screen_pixel(int x, int y); // 0x00BBGGRR
void copy_screen_row(int x, int y, int count, void* destination);
void fill_bytes(void* pointer, int count, uint8_t value);
void fill_words16(void* pointer, int count, uint16_t value);
void fill_words32(void* pointer, int count, uint32_t value);
void copy_words32(const void* source, void* destination, int count);

// ---- ddutil_text.cpp: bitmap-font text ----

struct FontSize {
    int advance, height, cell_width, cell_height, top_row, per_row;
};
extern const FontSize font_sizes[5]; // index 1 to 4
constexpr int GLYPH_COUNT = 162;
extern const uint8_t glyph_order_default[GLYPH_COUNT];
extern const uint8_t* const glyph_order_hungarian;
extern uint8_t glyph_map[256];
extern bool glyph_map_built;
void KiirStr(const char* text, int x, int y, int hossz, int meret, int flags, int colour);
// The text with every byte that has no cell in the font (it would draw as a blank) made "?",
// for text from outside the game (chat lines, nicks).
std::string with_font_glyphs(const char* text);

// ---- ddutil_text.cpp, grafika_slots.cpp: image slots and sprites ----

struct ImageTile {
    platform::Surface* texture_surface = nullptr;
    platform::Surface* texture = nullptr; // what the device binds
    uint8_t ready = 0;
    int spare = 0;
};
extern ImageTile font_tile;

struct ImageSlot {
    char file_name[256] = {};
    uint8_t raw_screen = 0;
    uint8_t loaded = 0;
    platform::Surface* surface = nullptr; // bitmap and blank slots
    uint8_t* raw_map = nullptr;           // raw slots: 640 x 480 bytes
    int from_disk = 0;
    int tile_columns = 0, tile_rows = 0;
    ImageTile* tiles = nullptr;
};
constexpr int IMAGE_SLOT_COUNT = 107; // slot 0 means no picture
extern ImageSlot image_slots[IMAGE_SLOT_COUNT];
extern uint8_t load_from_working_folder;
// The default file names and flags of every slot (done once at start).
void init_image_slots();

struct SpriteRecord {
    int32_t src_x, src_y, x, y, width, height, step_x, step_y, frames_per_row, slot;
    int32_t spare;
    int32_t state;
    uint8_t pressed;
    int32_t redraw;
};
extern SpriteRecord* current_sprite_table;
constexpr int COMMON_SPRITE_COUNT = 20;
extern SpriteRecord common_sprites[COMMON_SPRITE_COUNT];

void set_image_name(int slot, const char* name);
void set_image_file(int slot, const char* name, int through_archives);
void load_image(int slot);
void unload_image(int slot);
void create_blank_image(int slot, int width, int height);
platform::Surface* get_image_surface(int slot);
void* lock_image(int slot);
int get_image_height(int slot);
void select_image_target(int slot);
int restore_screen_surfaces();

void draw_image_at(int slot, int src_x, int src_y, int x, int y, int width, int height, int pixel_flag);
void draw_image_region(int slot, int src_x, int src_y, int x, int y, int width, int height);
void draw_image_fullscreen(int slot, uint32_t tint);
void copy_image_to_screen(int slot, int x, int y);
void blend_image_rect(int src_slot, int src_x, int src_y, int dst_slot, int x, int y, int width, int height);

void draw_sprite(int n);
void draw_sprite_keyed(int n);
void draw_sprite_keyed_at(int n, int x, int y);
void draw_sprite_frame_keyed(int n, int frame);
void draw_sprite_frame_clipped(int n, int frame, int x, int y);
void draw_sprite_frame_clipped_keyed(int n, int frame, int x, int y);
