// Display device: window, display mode, device, error names, pictures and surface copies.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"

namespace platform {
class RasterDevice;
}
struct ImageTile;

// ---- ddutil.cpp: display objects ----

// The driver object that stands for DirectDraw, its later interface and Direct3D.
struct DisplayDriver {
    std::string description;
};
// The device's viewport rectangle in pixels.
struct DisplayViewport {
    int x = 0, y = 0, width = 0, height = 0;
};

extern int main_window; // 1 once the window exists
extern DisplayDriver* direct_draw;
extern DisplayDriver* direct_draw4;
extern DisplayDriver* direct3d;
extern platform::Surface* primary_surface;
extern platform::Surface* back_buffer;
extern platform::Surface* z_buffer;
extern platform::RasterDevice* d3d_device;
extern DisplayViewport* d3d_viewport;

extern int display_width, display_height, display_bpp;
extern platform::PixelFormat z_buffer_format;
extern platform::PixelFormat texture_pixel_format;
extern uint8_t prefer_16bit_textures;
// The device honours colour keys on textures (the render tests may clear it).
extern uint8_t colour_key_textures;
extern int last_dd_result;
extern int arrow_cursor;

// The 16-bit pixel layout of the display.
struct ChannelLayoutEntry {
    int position = 0, bits = 0, mask = 0, scale_shift = 0;
};
struct ChannelLayout {
    ChannelLayoutEntry red, green, blue;
};
extern ChannelLayout channel_layout;
// Fills the layout from the channel masks of a 16-bit format (blue lowest, contiguous).
void compute_channel_layout(const platform::PixelFormat& f, ChannelLayout& out);

struct DdErrorName {
    int32_t code;
    const char* name;
};
constexpr int DD_ERROR_NAME_COUNT = 184;
extern const DdErrorName dd_error_names[DD_ERROR_NAME_COUNT];
// The name of a result, or "unknown error 0x%08X" for one the table lacks.
std::string dd_error_name(int32_t result);

bool create_main_window();
bool init_display();
bool set_display_mode(int width, int height, int bpp);
bool create_3d_device();
bool init_render_states();
void choose_texture_format(platform::RasterDevice* device, int spare, platform::PixelFormat* out);
int flip_screen();
// Shows the primary surface as it is (full-width videos draw straight onto it).
void present_primary_surface();
void release_display_objects(int all);
void release_display();
// Whether the display objects exist (the fatal and crash paths release them only then).
bool display_exists();
int check_dd_result(int result, const char* source, int line);
// The text of the box that reports a failed result.
std::string dd_result_text(int result, const char* source, int line);
#define CHECK_DD(result) check_dd_result((result), "ddutil", __LINE__)

// Texture formats the device offers (the stand-in's list; tests may replace it).
extern std::vector<platform::PixelFormat> offered_texture_formats;

// ---- ddutil_picture.cpp: pictures, picture tiles, bitmap loading and surface copies ----

void draw_image(int slot, int src_x, int src_y, int x, int y, int width, int height, int pixel_flag, int key_flag,
                uint32_t tint);
void load_bitmap_tiles(platform::Surface* source, int x, int y, int width, int height, ImageTile* tile, int key_flag);
void blit_bitmap_region(platform::Surface* source, int x, int y, int width, int height, ImageTile* tile, int key_flag);
void release_image_tile(ImageTile* tile);
void load_bitmap_surface(platform::Surface** out, const char* name, int system_memory, int through_archives);
void load_bitmap_surface_keyed(platform::Surface** out, const char* name, int system_memory, int through_archives);
// A surface in the display's format from the bytes of a BMP file; null (and a log line)
// when the file is not a picture this program reads.
platform::Surface* load_raw_dib_to_surface(const std::vector<uint8_t>& file, const char* name);
void set_colour_key(platform::Surface* surface, uint32_t key);
int draw_surface_region(platform::Surface* src, int sx, int sy, platform::Surface* dst, int x, int y, int w, int h,
                        int pixel_flag);
int blit_surface_region(platform::Surface* src, int sx, int sy, platform::Surface* dst, int x, int y, int w, int h,
                        int pixel_flag);
int blit_surface_scaled(platform::Surface* src, int sx, int sy, int sw, int sh, platform::Surface* dst, int x, int y,
                        int w, int h);

// Reads a picture file whole, through the data archives (a missing file is fatal there
// when `report_missing` is set) or from the disk. False when it is missing.
bool read_picture_file(const std::string& path, bool through_archives, bool report_missing, std::vector<uint8_t>& out);
